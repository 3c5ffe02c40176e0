// The base of the short-lived parameter helpers: read-modify-write of single parameters
// through the host's Export Param suite. Built on the stack for one host call, never copied.
#pragma once

#include "sdk/ExportParamSuite.h"

#include <cstdint>
#include <string>
#include <vector>

class ParamSuiteHelper {
public:
    virtual ~ParamSuiteHelper();
    ParamSuiteHelper(const ParamSuiteHelper&) = delete;
    ParamSuiteHelper& operator=(const ParamSuiteHelper&) = delete;

    void SetIntParamValue(const char* identifier, int32_t value, uint32_t multiGroupIndex);
    void SetInt64ParamValue(const char* identifier, int64_t value, uint32_t multiGroupIndex);
    // Adds a group under `parent` (null: the top level) named by the localised `nameKey`.
    void AddParamGroup(const char* group, const char* parent, const char* nameKey, uint8_t flag1, uint8_t flag2,
                       uint8_t flag3, uint32_t multiGroupIndex);
    // Adds an integer (boolean) parameter with range 0 to 0 and the default, into `group`.
    void AddIntParam(const char* identifier, int32_t defaultValue, const char* group, uint32_t multiGroupIndex);
    void AddBoolParam(const char* identifier, bool defaultValue, const char* group, uint32_t multiGroupIndex);
    // Equal length and equal UTF-16 units; no case folding.
    static bool IsSameParamId(const char* a, const char* b);
    // Writes the record only when the stored flag is not already the wanted 0 or 1.
    void SetParamDisabled(const char* identifier, bool disabled, uint32_t multiGroupIndex);
    // Takes the text over: it is empty afterwards.
    void SetParamDescription(const char* identifier, std::u16string& text, uint32_t multiGroupIndex);
    // Sets the range and clamps the value into it (raised to the minimum, then lowered to the
    // maximum); the record is always written. True when the value changed.
    bool SetIntParamRange(const char* identifier, int32_t minimum, int32_t maximum, uint32_t multiGroupIndex);
    bool SetFloatParamRange(const char* identifier, double minimum, double maximum, uint32_t multiGroupIndex);
    void SetParamName(const char* identifier, const char* nameKey, uint32_t multiGroupIndex);
    // Rebuilds the value list in the given order with the localised names. A stored value not
    // in the new list becomes the first entry; a count below 1 changes nothing.
    void SetIntParamValueList(const char* identifier, int32_t count, const int32_t* values,
                              const char* const* nameKeys);
    // The entries of a value list in list order (ReadValueList).
    std::vector<ParamValueField> ListFields(const char* identifier) const;

protected:
    ParamSuiteHelper(uint32_t exporterID, const zpExportParamSuite* paramSuite)
        : mExporterID(exporterID), mParamSuite(paramSuite) {}

    ParamValueRecord Read(const char* identifier, uint32_t multiGroupIndex) const;
    void Write(const char* identifier, const ParamValueRecord& record, uint32_t multiGroupIndex) const;

    uint32_t mExporterID;
    const zpExportParamSuite* mParamSuite;  // borrowed from the exporter object

private:
    template <class T>
    bool SetRange(const char* identifier, T minimum, T maximum, uint32_t multiGroupIndex);
};
