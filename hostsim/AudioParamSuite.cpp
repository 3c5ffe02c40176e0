// The host's Export Audio Param suite: the output audio tracks of the export.
#include "ExportHost.h"
#include "Host.h"
#include "sdk/ExportAudioParamSuite.h"

namespace hostsim {

int32_t ExportHost::AudioTrackCountQueries() const {
    std::lock_guard lock(mMutex);
    return mAudioTrackCountQueries;
}

zpResult ExportHost::GetAudioTrackCount(uint32_t, int32_t* count) {
    std::lock_guard lock(mMutex);
    ++mAudioTrackCountQueries;
    if (!count) return kZpResultError;
    if (audioTrackCountResult != kZpResultSuccess) return audioTrackCountResult;  // count untouched
    *count = audioTrackCount;
    return kZpResultSuccess;
}

namespace {

zpResult GetNumAudioTracks(uint32_t exporterID, int32_t* count) {
    return Host::Current()->Export().GetAudioTrackCount(exporterID, count);
}
zpResult GetAudioTrackLayout(uint32_t exporterID, int32_t trackIndex, int32_t* channelCount, int32_t* labels) {
    return Host::Current()->Export().GetAudioTrackLayout(exporterID, trackIndex, channelCount, labels);
}

const zpExportAudioParamSuite sAudioParam = [] {
    zpExportAudioParamSuite s{};
    s.GetNumAudioTracks = GetNumAudioTracks;
    s.GetAudioTrackLayout = GetAudioTrackLayout;
    return s;
}();

}  // namespace

const void* FindAudioParamSuiteTable(const std::string& name, int32_t version) {
    return name == kExportAudioParamSuiteName && version == kExportAudioParamSuiteVersion ? &sAudioParam : nullptr;
}

}  // namespace hostsim
