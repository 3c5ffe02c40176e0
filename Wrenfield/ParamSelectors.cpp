// The default-parameters and post-processing selectors, as far as the export dialog's own
// parameters, lists and states go.
#include "KMX/KMX.h"
#include "Pallant/CodecFactory.h"
#include "ParamUtils.h"
#include "Wrenfield.h"

#include <cstring>

namespace Wrenfield {

namespace {

// The parameter selectors' record: exporter id at 0, the instance record's pointer at 4
// (unaligned), the rebuild flag at 0x14 and the match-source request at 0x18.
struct ParamSelectorRecord {
    uint32_t exporterID = 0;
    InstanceRecord* instance = nullptr;
    int32_t rebuild = 0;
    int32_t matchSource = 0;
};

// The fields are copied with memcpy because the pointer at offset 4 is not aligned for a direct
// load. Without withFlags the bytes from 0x14 on are not touched and both flags stay 0.
ParamSelectorRecord ReadSelectorRecord(const void* record, bool withFlags) {
    ParamSelectorRecord r;
    const auto* bytes = static_cast<const unsigned char*>(record);
    std::memcpy(&r.exporterID, bytes, 4);
    std::memcpy(&r.instance, bytes + 4, sizeof r.instance);
    if (withFlags) {
        std::memcpy(&r.rebuild, bytes + 0x14, 4);
        std::memcpy(&r.matchSource, bytes + 0x18, 4);
    }
    return r;
}

bool DNxAvailable() { return Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd")); }

}  // namespace

// Builds a new parameter set: the host's standard parameters first, then the exporter's own
// groups, lists and names, and last the states that depend on them. A null instance pointer ends
// the call before anything is added.
zpResult Wrenfield::GenerateDefaultParams(zpStdParams*, void* record) {
    const ParamSelectorRecord r = ReadSelectorRecord(record, false);
    if (!r.instance) return kZpResultError;
    const uint32_t id = r.exporterID;
    const zpExportStdParamSuite* standard = mExportStdParamSuite;
    const bool hasStandard = standard && standard->AddStandardParams;
    if (hasStandard) standard->AddStandardParams(id, 0);
    if (KMX::GetApplicationType() == 1) {
        if (hasStandard) standard->AddStandardParams(id, 1);
        SetParamHidden(id, "CRVNAudioCodec", false);
    } else if (hasStandard) {
        standard->AddStandardParams(id, 11);
    }
    H26xAddParams(id);
    AddLegacyParamGroups(id);
    r.instance->bitDepthChoices = {0, 1, 2, 3};
    FillVideoCodecList(id);
    FillAudioCodecList(id);
    // The default codec is stored before UpdateCodecDependentLists runs below, since that call is
    // given whatever codec GetVideoCodecParam answers by then. The trailing space is part of the
    // four-character code.
    ParamValueRecord codec = ReadParamRecord(mExportParamSuite, id, 0, "CRVNVideoCodec");
    SetParamFieldValue(codec.value, int32_t(FourCC("rle ")));
    if (mExportParamSuite && mExportParamSuite->SetParamValue)
        mExportParamSuite->SetParamValue(id, 0, "CRVNVideoCodec", &codec);
    VRAddParams(id);
    VRPostProcessParams(id);
    SetParamNamesAndGroups(id);
    UpdateCodecDependentLists(id, GetVideoCodecParam(id), *r.instance);
    FillParamValueLists(id, *r.instance);
    mExporterID = id;
    if (DNxAvailable()) DNxAddParams(id);
    CacheAspectAndFrameRateLists(mExporterID);
    UpdateParamStates(id, true);
    return kZpResultSuccess;
}

// Brings an existing set up to date: missing parts are added, names and lists are refreshed, and
// then the codec's dependent lists are rebuilt. The result returned is the one from
// UpdateCodecDependentLists.
zpResult Wrenfield::PostProcessParams(zpStdParams*, void* record) {
    const ParamSelectorRecord r = ReadSelectorRecord(record, true);
    if (!r.instance) return kZpResultError;
    const uint32_t id = r.exporterID;
    // UpdateAudioChannelOptions skips its work while this field equals the audio codec, so -1
    // makes its next call build the channel choices again.
    r.instance->channelChoicesBuiltFor = -1;
    if (DNxAvailable()) {
        zpResult exists = kZpResultSuccess;
        // The read is only a test for presence: any result other than success is taken to mean
        // that the set has no DNx parameters yet.
        ReadParamRecord(mExportParamSuite, id, 0, "CRVNVideoResolution", &exists);
        if (exists != kZpResultSuccess) DNxAddParams(id);
    }
    AddChannelLayoutGroup(mExportParamSuite, id);
    AddAudioBitrateGroup(id);
    SetParamNamesAndGroups(id);
    H26xPostProcessParams(id, r.matchSource != 0);
    // (Matching the codec to the source comes with source matching.)
    uint32_t codec = GetVideoCodecParam(id);
    // With no codec chosen, the default is stored and also used for the rest of this pass, so the
    // lists below are built for the same codec that the parameter holds.
    if (codec == 0) {
        ParamValueRecord stored = ReadParamRecord(mExportParamSuite, id, 0, "CRVNVideoCodec");
        SetParamFieldValue(stored.value, int32_t(FourCC("rle ")));
        if (mExportParamSuite && mExportParamSuite->SetParamValue)
            mExportParamSuite->SetParamValue(id, 0, "CRVNVideoCodec", &stored);
        codec = FourCC("rle ");
    }
    r.instance->lastVideoCodec = codec;
    const int32_t result = UpdateCodecDependentLists(id, codec, *r.instance);
    // The states are refreshed only when the dependent lists were updated without an error.
    if (result == 0) UpdateParamStates(id, r.rebuild != 0);
    VRPostProcessParams(id);
    return result;
}

}  // namespace Wrenfield
