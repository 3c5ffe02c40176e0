/*
 * Reads and edits one exporter's parameter records and value lists, always at index 0, through the
 * exporter id and suite kept in the base class.
 */
#include "Params/DialogParams.h"


namespace Wrenfield {

void DialogParamHelper::WriteZeroRecord(const char* identifier, int32_t value) const {
    ParamValueRecord record;
    // The memset also clears padding bytes, which plain initialisation need not do.
    std::memset(&record, 0, sizeof record);
    SetParamFieldValue(record.value, value);
    Write(identifier, record, 0);
}

zpResult DialogParamHelper::ClearList(const char* identifier) const {
    return ClearParamList(mParamSuite, mExporterID, 0, identifier);
}

zpResult DialogParamHelper::AddEntry(const char* identifier, const ParamValueField& value,
                                     const std::u16string& name) const {
    return AddParamListEntry(mParamSuite, mExporterID, 0, identifier, value, name);
}

zpResult DialogParamHelper::AddIntEntry(const char* identifier, int32_t value, const std::u16string& name) const {
    return AddEntry(identifier, MakeParamField(value), name);
}

// A list without entries gives an empty vector, which UpdateAudioChannelConfiguration treats as no
// restriction on the channel count.
std::vector<int32_t> DialogParamHelper::IntList(const char* identifier) const {
    std::vector<int32_t> values;
    for (const ParamValueField& field : ListFields(identifier)) values.push_back(ParamFieldValue<int32_t>(field.bytes));
    return values;
}

}  // namespace Wrenfield
