#include "DNxParamHelper.h"

#include "FramePipeline.h"
#include "Pallant/DNxHD.h"
#include "ParamUtils.h"

namespace {

int32_t ReadIntParam(const zpExportParamSuite* paramSuite, uint32_t exporterID, uint32_t multiGroupIndex,
                     const char* identifier) {
    return ParamFieldValue<int32_t>(ReadParamRecord(paramSuite, exporterID, multiGroupIndex, identifier).value);
}

}  // namespace

void DNxParamHelper::ValidateResolution(uint32_t exporterID, uint32_t multiGroupIndex,
                                        const zpExportParamSuite* paramSuite) const {
    ParamValueRecord record = ReadParamRecord(paramSuite, exporterID, multiGroupIndex, kDNxResolutionParam);
    const uint32_t index = ParamFieldValue<uint32_t>(record.value);
    if (index == kDNxMatchSourceIndex || Pallant::GetCompressionInfoFromIndex(index)) return;
    uint32_t count = 0;
    const Pallant::DNxHDCompressionInfo* infos = Pallant::GetAllCompressionInfos(&count);
    if (!infos || count == 0) return;
    for (uint32_t i = 0; i < count; ++i) {
        if (infos[i].compressionID == Pallant::kDNxCompressionID_Default) {
            SetParamFieldValue(record.value, infos[i].index);
            break;
        }
    }
    if (paramSuite && paramSuite->SetParamValue)
        paramSuite->SetParamValue(exporterID, multiGroupIndex, kDNxResolutionParam, &record);
}

uint32_t DNxParamHelper::GetCompressionID(uint32_t exporterID, uint32_t multiGroupIndex,
                                          const zpExportParamSuite* paramSuite) const {
    if (Wrenfield::IsDNxHDFourCC(uint32_t(ReadIntParam(paramSuite, exporterID, multiGroupIndex, "CRVNVideoCodec"))))
        ValidateResolution(exporterID, multiGroupIndex, paramSuite);
    const uint32_t index = uint32_t(ReadIntParam(paramSuite, exporterID, multiGroupIndex, kDNxResolutionParam));
    if (index == kDNxMatchSourceIndex) return Pallant::kDNxCompressionID_MatchSource;
    const Pallant::DNxHDCompressionInfo* info = Pallant::GetCompressionInfoFromIndex(index);
    return info ? info->compressionID : 0;
}

qelmediatypes::PixelFormat DNxParamHelper::GetPreferredPixelFormat(uint32_t exporterID, uint32_t multiGroupIndex,
                                                                   const zpExportParamSuite* paramSuite) const {
    return Pallant::GetPreferredPixelFormat(GetCompressionID(exporterID, multiGroupIndex, paramSuite),
                                            ReadIntParam(paramSuite, exporterID, multiGroupIndex, kDNxAlphaTypeParam));
}
