/*
 * Changes single export parameters by reading the host's whole record, altering one field and
 * writing the record back, so the other fields keep what the host had stored. The methods share
 * the exporter ID and the borrowed suite pointer and reach the host through the ParamUtils
 * functions or a suite slot checked just before the call. Without a suite, reads give zeroed
 * records and writes do nothing. Value lists are read and rebuilt in group 0, while the other
 * methods take the group from the caller.
 */
#include "ParamSuiteHelper.h"

#include "ParamUtils.h"

#include <algorithm>

namespace {

// T has to be the type the host keeps in the field, since the bytes are copied unconverted. With
// range 1 to 10, a value of 0 becomes 1 and the result is true; 5 stays and gives false. If the
// minimum exceeds the maximum, the maximum wins because it is tested last.
template <class T>
bool ClampValue(ParamValueRecord& record, T minimum, T maximum) {
    SetParamFieldValue(record.minimum, minimum);
    SetParamFieldValue(record.maximum, maximum);
    T value = ParamFieldValue<T>(record.value);
    bool changed = false;
    if (value < minimum) value = minimum, changed = true;
    if (value > maximum) value = maximum, changed = true;
    if (changed) SetParamFieldValue(record.value, value);
    return changed;
}

}  // namespace

ParamSuiteHelper::~ParamSuiteHelper() = default;

// The suite's result is dropped here, so a parameter that could not be read looks the same as one
// holding 0.
ParamValueRecord ParamSuiteHelper::Read(const char* identifier, uint32_t multiGroupIndex) const {
    return ReadParamRecord(mParamSuite, mExporterID, multiGroupIndex, identifier);
}

void ParamSuiteHelper::Write(const char* identifier, const ParamValueRecord& record, uint32_t multiGroupIndex) const {
    WriteParamRecord(mParamSuite, mExporterID, multiGroupIndex, identifier, record);
}

// The value is written without a check against the record's range; use SetIntParamRange to clamp.
void ParamSuiteHelper::SetIntParamValue(const char* identifier, int32_t value, uint32_t multiGroupIndex) {
    ParamValueRecord record = Read(identifier, multiGroupIndex);
    SetParamFieldValue(record.value, value);
    Write(identifier, record, multiGroupIndex);
}

void ParamSuiteHelper::SetInt64ParamValue(const char* identifier, int64_t value, uint32_t multiGroupIndex) {
    ParamValueRecord record = Read(identifier, multiGroupIndex);
    // Replaces eight bytes of the field where the int32_t version replaces four, so the method has
    // to match the parameter's width.
    SetParamFieldValue(record.value, value);
    Write(identifier, record, multiGroupIndex);
}

void ParamSuiteHelper::AddParamGroup(const char* group, const char* parent, const char* nameKey, uint8_t flag1,
                                     uint8_t flag2, uint8_t flag3, uint32_t multiGroupIndex) {
    const std::u16string name = LocalizedText(nameKey);
    // The suite takes the parent before the group, the reverse of this method's order.
    if (mParamSuite && mParamSuite->AddParamGroup)
        mParamSuite->AddParamGroup(mExporterID, multiGroupIndex, parent, group, name.c_str(), flag1, flag2, flag3);
}

void ParamSuiteHelper::AddIntParam(const char* identifier, int32_t defaultValue, const char* group,
                                   uint32_t multiGroupIndex) {
    const NewParamRecord record = MakeNewParamRecord(identifier, kParamTypeInt, defaultValue);
    if (mParamSuite && mParamSuite->AddParam) mParamSuite->AddParam(mExporterID, multiGroupIndex, group, &record);
}

void ParamSuiteHelper::AddBoolParam(const char* identifier, bool defaultValue, const char* group,
                                    uint32_t multiGroupIndex) {
    // A boolean travels as the integer 0 or 1; the type code alone tells it from an integer
    // parameter.
    const NewParamRecord record = MakeNewParamRecord(identifier, kParamTypeBool, defaultValue ? 1 : 0);
    if (mParamSuite && mParamSuite->AddParam) mParamSuite->AddParam(mExporterID, multiGroupIndex, group, &record);
}

// A null identifier counts as an empty one, so null equals "".
bool ParamSuiteHelper::IsSameParamId(const char* a, const char* b) {
    return Utf8StringsEqual(a, b);
}

void ParamSuiteHelper::SetParamDisabled(const char* identifier, bool disabled, uint32_t multiGroupIndex) {
    SetParamFlag(mParamSuite, mExporterID, multiGroupIndex, multiGroupIndex, identifier, ParamFlag::Disabled, disabled);
}

void ParamSuiteHelper::SetParamDescription(const char* identifier, std::u16string& text, uint32_t multiGroupIndex) {
    const std::u16string taken = std::move(text);
    // A moved-from string has an unspecified content, so the promised empty text needs this call.
    // It happens with or without a suite.
    text.clear();
    if (mParamSuite && mParamSuite->SetParamDescription)
        mParamSuite->SetParamDescription(mExporterID, multiGroupIndex, identifier, taken.c_str());
}

// Private and instantiated in this file for int32_t and double, so the definition can stay out of
// the header.
template <class T>
bool ParamSuiteHelper::SetRange(const char* identifier, T minimum, T maximum, uint32_t multiGroupIndex) {
    ParamValueRecord record = Read(identifier, multiGroupIndex);
    const bool changed = ClampValue(record, minimum, maximum);
    Write(identifier, record, multiGroupIndex);
    return changed;
}

bool ParamSuiteHelper::SetIntParamRange(const char* identifier, int32_t minimum, int32_t maximum,
                                        uint32_t multiGroupIndex) {
    return SetRange(identifier, minimum, maximum, multiGroupIndex);
}

bool ParamSuiteHelper::SetFloatParamRange(const char* identifier, double minimum, double maximum,
                                          uint32_t multiGroupIndex) {
    return SetRange(identifier, minimum, maximum, multiGroupIndex);
}

void ParamSuiteHelper::SetParamName(const char* identifier, const char* nameKey, uint32_t multiGroupIndex) {
    const std::u16string name = LocalizedText(nameKey);
    if (mParamSuite && mParamSuite->SetParamName)
        mParamSuite->SetParamName(mExporterID, multiGroupIndex, identifier, name.c_str());
}

// With values 1, 2, 3, a stored 2 is left alone, while a stored 5 is replaced by 1. A null
// `nameKeys` gives each entry the text of an empty key.
void ParamSuiteHelper::SetIntParamValueList(const char* identifier, int32_t count, const int32_t* values,
                                            const char* const* nameKeys) {
    if (count < 1 || !values) return;
    // Taken before the list is emptied, so the later comparison uses the value stored before the
    // rebuild.
    const int32_t current = ParamFieldValue<int32_t>(Read(identifier, 0).value);
    ClearParamList(mParamSuite, mExporterID, 0, identifier);
    bool listed = false;
    for (int32_t i = 0; i < count; ++i) {
        AddParamListEntry(mParamSuite, mExporterID, 0, identifier, MakeParamField(values[i]),
                          LocalizedText(nameKeys ? nameKeys[i] : nullptr));
        listed = listed || values[i] == current;
    }
    if (!listed) SetIntParamValue(identifier, values[0], 0);
}

// Entry i of the result is the host's entry i, which callers rely on when they ask for a name by
// index.
std::vector<ParamValueField> ParamSuiteHelper::ListFields(const char* identifier) const {
    return ReadValueList(mParamSuite, mExporterID, 0, identifier);
}
