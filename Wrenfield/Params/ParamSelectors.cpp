// The parameter selectors: the default parameters of a new instance (3), the post-processing
// of a stored or matched set (4) and the reaction to one changed parameter (5).
#include "Export/FramePipeline.h"
#include "KMX/KMX.h"
#include "Pallant/CodecFactory.h"
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "Module/Wrenfield.h"
#include "sdk/ExportRecords.h"

#include <cstring>

namespace Wrenfield {

namespace {

// The fields of the parameter selectors' record the handlers read.
struct ParamSelectorFields {
    uint32_t exporterID = 0;
    InstanceRecord* instance = nullptr;
    // Selectors 4 and 5 fill this; for selector 3 it stays 0, and GenerateDefaultParams passes its
    // own rebuild choice instead.
    int32_t rebuild = 0;
    // Filled for selector 4 alone, so the other two handlers see 0 here.
    int32_t matchSource = 0;
    char changed[257] = {};  // the changed identifier, at most its 256 bytes, terminated here
};

// Copies each field out by its offset in the raw record, so nothing depends on the record's
// alignment. Fields the given selector doesn't read keep their zero defaults.
ParamSelectorFields ReadSelectorRecord(const void* record, int32_t selector) {
    ParamSelectorFields r;
    const auto* bytes = static_cast<const unsigned char*>(record);
    std::memcpy(&r.exporterID, bytes + offsetof(zpParamSelectorRecord, exporterID), 4);
    std::memcpy(&r.instance, bytes + offsetof(zpParamSelectorRecord, instanceData), sizeof r.instance);
    if (selector == 3) return r;
    std::memcpy(&r.rebuild, bytes + offsetof(zpParamSelectorRecord, rebuildAll), 4);
    if (selector == 4) std::memcpy(&r.matchSource, bytes + offsetof(zpParamSelectorRecord, doMatchSource), 4);
    if (selector == 5) std::memcpy(r.changed, bytes + offsetof(zpParamSelectorRecord, changedParamIdentifier), 256);
    return r;
}

// Hands a parameter selector's instance record to the steps it runs, for the selector's call.
class DialogCall {
public:
    // Publishes the instance and the new-set flag as exporter members, so steps that receive just
    // the exporter ID can still reach them.
    DialogCall(Wrenfield& exporter, InstanceRecord* instance, bool newSet) : mExporter(exporter) {
        exporter.mDialogInstance = instance;
        exporter.mMakingDefaultParams = newSet;
    }
    // Runs on every return path of a handler. It clears the members rather than restoring earlier
    // values, so two of these must not be nested on one exporter: the inner one would wipe the
    // outer one's instance.
    ~DialogCall() {
        mExporter.mDialogInstance = nullptr;
        mExporter.mMakingDefaultParams = false;
    }
    // A copy's destructor would clear the exporter's members while the first object is still in
    // use.
    DialogCall(const DialogCall&) = delete;
    DialogCall& operator=(const DialogCall&) = delete;

private:
    Wrenfield& mExporter;
};

bool DNxAvailable() { return Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd")); }

// Bit tested in the four-byte CRVNVideoMatchSource word: 0x81 asks for codec matching, 0x01
// doesn't.
constexpr uint32_t kMatchSourceVideoCodec = 0x80;

}  // namespace

// Reads the whole record, replaces the value and writes it back, so the range, hidden and disabled
// fields survive. The instance's lastVideoCodec is not touched; callers that need it set it
// themselves.
void Wrenfield::WriteVideoCodec(uint32_t exporterID, uint32_t codec) {
    ParamValueRecord record = ReadParamRecord(mExportParamSuite, exporterID, mParamGroup, kVideoCodecParam);
    SetParamFieldValue(record.value, int32_t(codec));
    if (mExportParamSuite && mExportParamSuite->SetParamValue)
        mExportParamSuite->SetParamValue(exporterID, mParamGroup, kVideoCodecParam, &record);
}

// Order matters here: groups are added first, then the codec lists are filled, then a codec is
// chosen, and only after that are the lists and states that depend on it built.
zpResult Wrenfield::GenerateDefaultParams(zpStdParams*, void* record) {
    const ParamSelectorFields r = ReadSelectorRecord(record, 3);
    if (!r.instance) return kZpResultError;
    const DialogCall call(*this, r.instance, true);
    const uint32_t id = r.exporterID;
    const zpExportStdParamSuite* standard = mExportStdParamSuite;
    const bool hasStandard = standard && standard->AddStandardParams;
    if (hasStandard) standard->AddStandardParams(id, 0);
    if (KMX::GetApplicationType() == 1) {
        if (hasStandard) standard->AddStandardParams(id, 1);
        SetParamHidden(id, kAudioCodecParam, false);
    } else if (hasStandard) {
        standard->AddStandardParams(id, 11);
    }
    H26xAddParams(id);
    AddLegacyParamGroups(id);
    r.instance->bitDepthChoices = {0, 1, 2, 3};
    FillVideoCodecList(id);
    FillAudioCodecList(id);
    // Must precede the GetVideoCodecParam call below, which reads this value back to build the
    // codec-dependent lists.
    WriteVideoCodec(id, FourCC("rle "));
    VRAddParams(id);
    VRPostProcessParams(id);
    SetParamNamesAndGroups(id);
    UpdateCodecDependentLists(id, GetVideoCodecParam(id), *r.instance);
    FillParamValueLists(id, *r.instance);
    mExporterID = id;
    if (DNxAvailable()) DNxAddParams(id);
    // Copies the host's lists before UpdateParamStates uses them. With no copies yet, FitList
    // would find no entry names and leave the lists unfitted. Once the copies are filled, later
    // calls in the process return at once.
    CacheAspectAndFrameRateLists(mExporterID);
    // With true, a codec that forces uncompressed audio also sets the audio codec to 0 and
    // disables it.
    UpdateParamStates(id, true);
    return kZpResultSuccess;
}

zpResult Wrenfield::PostProcessParams(zpStdParams*, void* record) {
    const ParamSelectorFields r = ReadSelectorRecord(record, 4);
    if (!r.instance) return kZpResultError;
    const DialogCall call(*this, r.instance, false);
    const uint32_t id = r.exporterID;
    r.instance->channelChoicesBuiltFor = -1;
    if (DNxAvailable()) {
        zpResult exists = kZpResultSuccess;
        // Read only for its result code: a set without this parameter gets the DNx parameters
        // added, and a set that has it doesn't get them twice.
        ReadParamRecord(mExportParamSuite, id, 0, "CRVNVideoResolution", &exists);
        if (exists != kZpResultSuccess) DNxAddParams(id);
    }
    uint32_t codec = GetVideoCodecParam(id);
    AddChannelLayoutGroup(mExportParamSuite, id);
    AddAudioBitrateGroup(id);
    SetParamNamesAndGroups(id);
    H26xPostProcessParams(id);
    if (IsH26xCodec(codec)) {
        H26xMatchSourceVideoParams(id, r.matchSource != 0);
        H26xPostProcessBitrateParams(id);
    } else {
        H26xSetParamsHidden(id, true);
    }
    if (r.matchSource != 0) {
        GV::BinaryData flags;
        GetArbData(flags, mExportParamSuite, id, mParamGroup, "CRVNVideoMatchSource");
        // Stays 0 when the stored data isn't exactly four bytes, so the codec is then left alone.
        uint32_t word = 0;
        if (flags.GetSize() == 4) std::memcpy(&word, flags.GetData(), 4);
        // A source that matches no codec keeps the current one: that is no failure.
        if (word & kMatchSourceVideoCodec) MatchSourceCodec(id);
    }
    // Read again because source matching may have replaced the codec fetched earlier.
    codec = GetVideoCodecParam(id);
    // A set with no codec falls back to "rle ". The local copy is changed too, since the steps
    // below use it.
    if (codec == 0) {
        WriteVideoCodec(id, FourCC("rle "));
        codec = FourCC("rle ");
    }
    // ValidateParamChanged compares against this to notice a switch to or from CFHD, so a loaded
    // set has to record its codec here.
    r.instance->lastVideoCodec = codec;
    // A nonzero result skips the state update and is returned to the host, but the VR step still
    // runs.
    const int32_t result = UpdateCodecDependentLists(id, codec, *r.instance);
    if (result == 0) UpdateParamStates(id, r.rebuild != 0);
    VRPostProcessParams(id);
    return result;
}

zpResult Wrenfield::ValidateParamChanged(zpStdParams*, void* record) {
    const ParamSelectorFields r = ReadSelectorRecord(record, 5);
    if (!r.instance) return kZpResultError;
    const DialogCall call(*this, r.instance, false);
    const uint32_t id = r.exporterID;
    const auto changed = [&](const char* identifier) { return Utf8StringsEqual(r.changed, identifier); };
    // Taken before the steps below can alter the bit depth, as SnapVideoBitDepth needs the earlier
    // choice at the end.
    const int32_t bitDepth = GetVideoBitDepth(id);
    const uint32_t codec = GetVideoCodecParam(id);
    const bool isDNx = IsDNxCodec(codec);
    bool snap = false;
    // The H.26x rules run for H.264 output only.
    if (codec == FourCC("avc1")) {
        H26xSetParamsHidden(id, false);
        H26xOnValidateParamChanged(id, record, r.instance->h26xSaved);
    } else {
        H26xSetParamsHidden(id, true);
        // With CFHD at depth 5, a change to any parameter requests the snap, not just a codec
        // change.
        snap = codec == FourCC("CFHD") && bitDepth == 5;
    }

    if (changed(kVideoCodecParam)) {
        ParamValueRecord quality = ReadParamRecord(mExportParamSuite, id, mParamGroup, kVideoQualityParam);
        if (Pallant::CodecFactory::IsDecompressorAvailable(FourCC("CFHD"), 5)) {
            // Has to be evaluated before lastVideoCodec is overwritten further down.
            const bool wasCineForm = r.instance->lastVideoCodec == FourCC("CFHD");
            // CFHD uses a quality range of 1 to 5, other codecs 0 to 100. Going from avc1 at 80 to
            // CFHD gives 4, and going back gives 100, whatever was chosen in between. Switching
            // between two other codecs, or choosing CFHD again, keeps the value.
            if (codec == FourCC("CFHD")) {
                SetParamFieldValue(quality.minimum, int32_t(1));
                SetParamFieldValue(quality.maximum, int32_t(5));
                if (!wasCineForm) SetParamFieldValue(quality.value, int32_t(4));
            } else if (wasCineForm) {
                SetParamFieldValue(quality.minimum, int32_t(0));
                SetParamFieldValue(quality.maximum, int32_t(100));
                SetParamFieldValue(quality.value, int32_t(100));
            }
        }
        if (mExportParamSuite && mExportParamSuite->SetParamValue)
            mExportParamSuite->SetParamValue(id, mParamGroup, kVideoQualityParam, &quality);
        r.instance->lastVideoCodec = codec;
        if (IsH26xCodec(codec)) H26xSetBitrateEncodingList(id);
        if (DNxAvailable()) DNxPostProcessParams(id, isDNx, false);
        if (isDNx) {
            mDNxParamHelper.ValidateResolution(id, mParamGroup, mExportParamSuite);
            DNxUpdateResolutionDependentParams(id);
        }
        snap = true;
        UpdateCodecDependentLists(id, codec, *r.instance);
    }
    if (changed("CRVNVideoResolution") && DNxAvailable()) DNxUpdateResolutionDependentParams(id);
    if (isDNx && changed("CRVNDNxHDAlphaType")) DNxUpdateBitDepthForAlpha(id);

    const bool audioCodec = changed(kAudioCodecParam), channels = changed(kAudioNumChannelsParam);
    const bool trackLayout = changed(kAudioTrackLayoutParam), configuration = changed(kAudioChannelConfigurationParam);
    if (audioCodec || channels || trackLayout) {
        UpdateAudioChannelOptions(id, GetAudioCodec(id), *r.instance);
        FillParamValueLists(id, *r.instance);
    }
    // A track layout change alone doesn't refresh the bitrates, while a sample rate or
    // configuration change does so without rebuilding the channel options.
    if (audioCodec || channels || configuration || changed(kAudioRatePerSecondParam)) {
        auto* bytes = static_cast<unsigned char*>(record);
        int32_t rebuildTree = 0;
        // Starts from the host's own flag and writes the result back, so the host receives
        // whatever the bitrate update decides.
        std::memcpy(&rebuildTree, bytes + offsetof(zpParamSelectorRecord, rebuildParamTree), 4);
        UpdateAudioBitrateList(id, &rebuildTree);
        std::memcpy(bytes + offsetof(zpParamSelectorRecord, rebuildParamTree), &rebuildTree, 4);
        if (configuration) UpdateMonoDiscreteEnabled(id);
    }
    UpdateParamStates(id, r.rebuild != 0);
    if (snap) SnapVideoBitDepth(id, bitDepth);
    // Follows UpdateParamStates, which clamps the width to the codec's limits, so the adjustment
    // works on the clamped value.
    AdjustWidthForCodec(id, GetVideoCodecParam(id));
    VROnParamChanged(id, record);
    return kZpResultSuccess;
}

}  // namespace Wrenfield
