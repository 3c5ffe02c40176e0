// Reading parameter records and raw parameter bytes through the Export Param suite.
#pragma once

#include "Gravis/BinaryData.h"
#include "sdk/ColorManagementSuite.h"
#include "sdk/ExportParamSuite.h"
#include "ParamIDs.h"

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

// A parameter's record, read into a zeroed record. With no suite, or for a parameter the host
// does not have, it stays zeroed. `result` receives the suite's answer (non-zero without a suite).
ParamValueRecord ReadParamRecord(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                                 const char* identifier, zpResult* result = nullptr);

// A parameter's value list in list order: each entry's value field, read into a zeroed field (a
// read the host fails leaves its entry zeroed, as every parameter read does). Empty without a
// suite or a list.
std::vector<ParamValueField> ReadValueList(const zpExportParamSuite* paramSuite, uint32_t exporterID,
                                           uint32_t multiGroupIndex, const char* identifier);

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

// The localised text of a "$$$/" key (a text that is no key comes back as it is; null is empty).
std::u16string LocalizedText(const char* key);

// The export colour spaces the host's colour management names, by H.26x code (1 is BT.2020).
inline constexpr const char* kH26xExportColorSpaces[] = {"BT.709", "BT.2020", "BT.2100 HLG", "BT.2100 PQ"};

// The host's display text of a colour space, always NUL-terminated: the suite's result, an
// error without the suite or its slot.
zpResult ColorSpaceDisplayName(const zpColorManagementSuite* colorSuite, const char* name,
                               char16_t (&text)[kColorSpaceTextCapacity]);

// A zeroed new-parameter record: version 1, the identifier (cut to 255 characters), the type,
// no flags, a value record of version 1 with range 0 to 0 and the default.
NewParamRecord MakeNewParamRecord(const char* identifier, int32_t type, int32_t defaultValue);

// Writes the whole record back; nothing without a suite.
void WriteParamRecord(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                      const char* identifier, const ParamValueRecord& record);

// Value lists: empty the list, append one (value, name) entry. The suite's result; 3 without
// the suite.
zpResult ClearParamList(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                        const char* identifier);
zpResult AddParamListEntry(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                           const char* identifier, const ParamValueField& value, const std::u16string& name);

// A zeroed value field holding `value` at its start.
template <class T>
ParamValueField MakeParamField(T value) {
    ParamValueField field;
    std::memset(&field, 0, sizeof field);
    std::memcpy(field.bytes, &value, sizeof value);
    return field;
}

// Frame durations in ticks, longest first: from the lowest frame rate to the highest.
using FrameDurationSet = std::set<int64_t, std::greater<int64_t>>;

// Appends one kVideoFPSParam entry per duration, in set order, named by its frame rate (one to
// three decimals; a duration of 0 or less, or the largest 64-bit value, shows as 0.0). The
// list is not cleared first. A stored duration (0 counts as the largest 64-bit value) that is
// not in the set becomes the set's first, the lowest rate; the parameter is enabled and its
// record always written. An empty set is a contract violation: it is reported as an assertion
// and raised as qelcore::config::LocalizedError, and nothing is added or written.
void AddVideoFrameRateConstraint(uint32_t exporterID, uint32_t multiGroupIndex, const zpExportParamSuite* paramSuite,
                                 const FrameDurationSet& inFrameRates);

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
