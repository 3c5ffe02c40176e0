// The host's "Tavrel Export Param Suite" suite, version 7.
#pragma once

#include "sdk/ParamRecords.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportParamSuiteName[] = "Tavrel Export Param Suite";
inline constexpr int32_t kExportParamSuiteVersion = 7;

// Slot N is member N; slots are added as the plug-in's callers need them.
struct zpExportParamSuite {
    void* unused0;
    void* unused1;
    void* unused2;
    void* unused3;
    void* unused4;
    void* unused5;
    // Slot 6: reads one parameter's whole record. Non-zero: no such parameter.
    zpResult (*GetParamValue)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                              ParamValueRecord* record);
};
