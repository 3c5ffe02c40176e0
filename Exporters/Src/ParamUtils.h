// Reading parameter records and raw parameter bytes through the Export Param suite.
#pragma once

#include "Gravis/BinaryData.h"
#include "sdk/ExportParamSuite.h"

#include <cstring>

// A parameter's record, read into a zeroed record. With no suite, or for a parameter the host
// does not have, it stays zeroed. `result` receives the suite's answer (non-zero without a suite).
ParamValueRecord ReadParamRecord(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                                 const char* identifier, zpResult* result = nullptr);

// The value field's content at its start.
template <class T>
T ParamFieldValue(const uint8_t (&field)[128]) {
    T v;
    std::memcpy(&v, field, sizeof v);
    return v;
}
template <class T>
void SetParamFieldValue(uint8_t (&field)[128], T v) {
    std::memcpy(field, &v, sizeof v);
}

enum class ParamFlag { Disabled, Hidden };
// Reads the record (group `readGroup`) and, only when the stored flag is not already the wanted
// 0 or 1, stores it and writes the record back (group `writeGroup`). Also for group identifiers.
void SetParamFlag(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t readGroup,
                  uint32_t writeGroup, const char* identifier, ParamFlag flag, bool on);

// The parameter's raw bytes; empty when the host has none or reports an error. At most the
// size first reported is copied, whatever the host answers the second time.
void GetArbData(GV::BinaryData& out, const zpExportParamSuite* paramSuite, uint32_t exporterID,
                uint32_t multiGroupIndex, const char* identifier);

// Whether two NUL-terminated identifiers are equal after conversion from UTF-8 to UTF-16.
bool Utf8StringsEqual(const char* a, const char* b);
