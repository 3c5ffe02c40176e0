// The host's "Tavrel Export Param Suite" suite, version 7.
#pragma once

#include "sdk/ParamRecords.h"

// Suite names are passed by this one literal: the suite cache keys on its address.
inline constexpr char kExportParamSuiteName[] = "Tavrel Export Param Suite";
inline constexpr int32_t kExportParamSuiteVersion = 7;

// Slot N is member N; slots are added as the plug-in's callers need them. Every operation
// takes the exporter id and the multigroup index first and answers 0 on success (slot 12
// answers the count instead).
struct zpExportParamSuite {
    void* unused0;
    void* unused1;
    void* unused2;
    // Slot 3: adds one parameter to a group.
    zpResult (*AddParam)(uint32_t exporterID, uint32_t multiGroupIndex, const char* parentGroup,
                         const NewParamRecord* record);
    // Slot 4: adds a group; a null parent adds it at the top level.
    zpResult (*AddParamGroup)(uint32_t exporterID, uint32_t multiGroupIndex, const char* parentGroup,
                              const char* group, const char16_t* name, int32_t flag1, int32_t flag2,
                              int32_t flag3);
    // Slot 5: stores one parameter's whole record. Non-zero: no such parameter.
    zpResult (*SetParamValue)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                              const ParamValueRecord* record);
    // Slot 6: reads one parameter's whole record. Non-zero: no such parameter.
    zpResult (*GetParamValue)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                              ParamValueRecord* record);
    // Slot 7: the parameter's type code (kParamType...).
    zpResult (*GetParamType)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                             int32_t* type);
    void* unused8;
    // Slot 9: the display name of a parameter or group.
    zpResult (*SetParamName)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                             const char16_t* name);
    // Slot 10: appends one (value, display name) entry to the parameter's value list.
    zpResult (*AddConstrainedValuePair)(uint32_t exporterID, uint32_t multiGroupIndex,
                                        const char* identifier, const ParamValueField* value,
                                        const char16_t* name);
    // Slot 11: empties the parameter's value list.
    zpResult (*ClearConstrainedValues)(uint32_t exporterID, uint32_t multiGroupIndex,
                                       const char* identifier);
    // Slot 12: the number of entries of the parameter's value list.
    int32_t (*GetConstrainedListCount)(uint32_t exporterID, uint32_t multiGroupIndex,
                                       const char* identifier);
    // Slot 13: one entry's value.
    zpResult (*GetConstrainedValue)(uint32_t exporterID, uint32_t multiGroupIndex,
                                    const char* identifier, int32_t index, ParamValueField* value);
    // Slot 14: with a null buffer, the size of the parameter's raw bytes into *count; with a
    // buffer of *count bytes, the bytes.
    zpResult (*GetParamArbData)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                                int32_t* count, void* buffer);
    // Slot 15: stores the parameter's raw bytes.
    zpResult (*SetParamArbData)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                                int32_t count, const void* bytes);
    void* unused16;
    // Slot 17: a flag of the parameter's value list; what it does is the host's.
    zpResult (*SetConstrainedListFlag)(uint32_t exporterID, uint32_t multiGroupIndex,
                                       const char* identifier, int32_t flag);
    // Slot 18: one entry's display name as a host string (StringSuite slots 4 and 0).
    zpResult (*GetConstrainedValueName)(uint32_t exporterID, uint32_t multiGroupIndex,
                                        const char* identifier, int32_t index, const void** name);
    // Slot 19: the parameter's description.
    zpResult (*SetParamDescription)(uint32_t exporterID, uint32_t multiGroupIndex,
                                    const char* identifier, const char16_t* text);
    void* unused20;
    // Slot 21: moves a parameter between groups.
    zpResult (*MoveParamToGroup)(uint32_t exporterID, uint32_t multiGroupIndex, const char* identifier,
                                 const char* groupA, const char* groupB);
};
