// The host's Export Audio Param suite: the output audio tracks of the export.
#include "ExportHost.h"
#include "Host.h"
#include "SuiteFaults.h"
#include "sdk/ExportAudioParamSuite.h"

namespace hostsim {

// The lock is the one GetAudioTrackCount holds while it counts, so a reader on another thread gets
// a whole value.
int32_t ExportHost::AudioTrackCountQueries() const {
    std::lock_guard lock(mMutex);
    return mAudioTrackCountQueries;
}

// The query is counted before anything is checked, so a call with a null pointer or a result set
// to fail still shows in AudioTrackCountQueries.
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

void Record(int32_t slot, std::vector<int32_t> arguments) {
    Host::Current()->RecordSuiteCall({kExportAudioParamSuiteName, slot, std::move(arguments)});
}

// Slots 3, 5 and 8 are the host's own business: recorded, nothing more.
zpResult SetChannelLimit(uint32_t, int32_t limit) {
    Record(3, {limit});
    return kZpResultSuccess;
}
zpResult ApplyChannelLimit(uint32_t, int32_t limit) {
    Record(5, {limit});
    return kZpResultSuccess;
}
zpResult PrepareAudioTracks(uint32_t, int32_t a, int32_t b, void*) {
    Record(8, {a, b});
    return kZpResultSuccess;
}

// Keeps at most `count` output tracks: the list only shrinks.
zpResult KeepAudioTracks(uint32_t, int32_t count) {
    // Recorded ahead of the check, so a negative count is on record although it is refused with
    // -1.
    Record(4, {count});
    ExportHost& e = Host::Current()->Export();
    if (count < 0) return -1;
    if (count < e.audioTrackCount) {
        e.audioTrackCount = count;
        // Layouts are keyed by track index, so those from `count` up go with their tracks: cutting
        // four tracks to two erases entries 2 and 3. An entry left behind would describe a track
        // past the end of the list.
        e.audioTrackLayouts.erase(e.audioTrackLayouts.lower_bound(count), e.audioTrackLayouts.end());
    }
    return kZpResultSuccess;
}

// Writes one track's layout; writing the track after the last adds it.
zpResult SetAudioTrackLayout(uint32_t, int32_t track, int32_t channelCount, const int32_t* labels) {
    std::vector<int32_t> arguments{track, channelCount};
    // The labels are read only when the channel count is within 1 to kZpMaxAudioTrackChannels, as
    // a wrong count could run past the caller's array. Such a call is recorded with the track and
    // the count alone.
    if (labels && channelCount > 0 && channelCount <= kZpMaxAudioTrackChannels)
        arguments.insert(arguments.end(), labels, labels + channelCount);
    Record(7, arguments);
    // The result set on the host comes before the argument checks: when it is not success it is
    // returned even for bad arguments, and the tracks stay as they were.
    if (const zpResult refused = Host::Current()->AudioTrackWriteResult(); refused != kZpResultSuccess) return refused;
    ExportHost& e = Host::Current()->Export();
    // A track equal to the count is let through, as that is how one is added. With two tracks, 0
    // and 1 are rewritten, 2 is appended and 3 is refused, so the list never gets a gap here.
    if (!labels || channelCount < 1 || channelCount > kZpMaxAudioTrackChannels || track < 0 ||
        track > e.audioTrackCount)
        return -1;
    e.audioTrackLayouts[track].assign(labels, labels + channelCount);
    if (track == e.audioTrackCount) ++e.audioTrackCount;
    return kZpResultSuccess;
}

// The table starts out cleared, so a slot given no function here stays null. Each function set
// goes in through kCounted; one assigned directly would bypass that wrapper.
const zpExportAudioParamSuite sAudioParam = [] {
    zpExportAudioParamSuite s{};
    s.GetNumAudioTracks = kCounted<GetNumAudioTracks>;
    s.SetChannelLimit = kCounted<SetChannelLimit>;
    s.KeepAudioTracks = kCounted<KeepAudioTracks>;
    s.ApplyChannelLimit = kCounted<ApplyChannelLimit>;
    s.GetAudioTrackLayout = kCounted<GetAudioTrackLayout>;
    s.SetAudioTrackLayout = kCounted<SetAudioTrackLayout>;
    s.PrepareAudioTracks = kCounted<PrepareAudioTracks>;
    return s;
}();

}  // namespace

// The name is compared by its text, not by its address, and the version must match exactly;
// anything else answers null.
const void* FindAudioParamSuiteTable(const std::string& name, int32_t version) {
    return name == kExportAudioParamSuiteName && version == kExportAudioParamSuiteVersion ? &sAudioParam : nullptr;
}

}  // namespace hostsim
