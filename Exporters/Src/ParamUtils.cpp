#include "ParamUtils.h"

#include "qelcore/String.h"

#include <memory>

ParamValueRecord ReadParamRecord(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                                 const char* identifier, zpResult* result) {
    ParamValueRecord record;
    std::memset(&record, 0, sizeof record);
    zpResult r = kZpResultError;
    if (paramSuite && paramSuite->GetParamValue)
        r = paramSuite->GetParamValue(exporterID, multiGroupIndex, identifier, &record);
    if (result) *result = r;
    return record;
}

void SetParamFlag(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t readGroup,
                  uint32_t writeGroup, const char* identifier, ParamFlag flag, bool on) {
    ParamValueRecord record = ReadParamRecord(paramSuite, exporterID, readGroup, identifier);
    const int32_t wanted = on ? 1 : 0;
    const int32_t stored = flag == ParamFlag::Disabled ? record.disabled : record.hidden;
    if (stored == wanted) return;
    if (flag == ParamFlag::Disabled)
        record.disabled = wanted;
    else
        record.hidden = wanted;
    if (paramSuite && paramSuite->SetParamValue)
        paramSuite->SetParamValue(exporterID, writeGroup, identifier, &record);
}

void GetArbData(GV::BinaryData& out, const zpExportParamSuite* paramSuite, uint32_t exporterID,
                uint32_t multiGroupIndex, const char* identifier) {
    out.Clear();
    if (!paramSuite || !paramSuite->GetParamArbData) return;
    int32_t count = 0;
    if (paramSuite->GetParamArbData(exporterID, multiGroupIndex, identifier, &count, nullptr) != kZpResultSuccess ||
        count < 1)
        return;
    const int32_t allocated = count;
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(allocated)]());
    if (paramSuite->GetParamArbData(exporterID, multiGroupIndex, identifier, &count, buffer.get()) != kZpResultSuccess)
        return;
    // The host may answer a larger count than it first reported: never read past the buffer.
    const int32_t copied = count < 0 ? 0 : (count > allocated ? allocated : count);
    out.Assign(buffer.get(), size_t(copied));
}

bool Utf8StringsEqual(const char* a, const char* b) {
    return qelcore::string::Std8ToUTF16String(a ? a : "") == qelcore::string::Std8ToUTF16String(b ? b : "");
}
