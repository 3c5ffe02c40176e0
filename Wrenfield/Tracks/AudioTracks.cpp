// The export's audio: the output tracks' channel layouts, one PCM sound track per output
// track, and each pass's chunk of rendered audio converted and written to every track.
#include "Tracks/AudioConversion.h"
#include "Export/ExportResults.h"
#include "Gravis/AudioChannelLayouts.h"
#include "KMX/KMX.h"
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "Scrivel/QTWriter.h"
#include "Module/Wrenfield.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/SequenceAudioSuite.h"

#include <algorithm>
#include <limits>

namespace Wrenfield {

namespace {

namespace qmt = qelmediatypes;

// The channel buffers the write loop renders into.
constexpr uint64_t kRenderBuffers = 32;

// The output tracks the host holds; false when it cannot say (or has no such suite).
bool OutputTrackCount(const zpExportAudioParamSuite* suite, uint32_t exporterID, int32_t& count) {
    count = 0;
    return suite && suite->GetNumAudioTracks && suite->GetNumAudioTracks(exporterID, &count) >= 0;
}

// One output track's layout; empty when it cannot be read.
AudioChannelLayout ReadTrackLayout(const zpExportAudioParamSuite* suite, uint32_t exporterID, int32_t track) {
    if (!suite->GetAudioTrackLayout) return {};
    int32_t labels[kZpMaxAudioTrackChannels] = {};
    int32_t count = kZpMaxAudioTrackChannels;
    if (suite->GetAudioTrackLayout(exporterID, track, &count, labels) < 0) return {};
    return GV::SDKToBEAudioChannelLayout(std::min(count, kZpMaxAudioTrackChannels), labels);
}

bool SingleTrackRoad(const zpExportAudioParamSuite* suite) { return KMX::GetApplicationType() == 1 || !suite; }

// The stored kAudioNumChannelsParam, or the first entry of its value list when the list does
// not hold it.
int32_t StoredChannelCount(const zpExportParamSuite* suite, uint32_t exporterID, uint32_t group) {
    int32_t v = ParamFieldValue<int32_t>(ReadParamRecord(suite, exporterID, group, kAudioNumChannelsParam).value);
    const std::vector<ParamValueField> list = ReadValueList(suite, exporterID, group, kAudioNumChannelsParam);
    if (list.empty()) return v;
    for (const ParamValueField& field : list)
        if (ParamFieldValue<int32_t>(field.bytes) == v) return v;
    return ParamFieldValue<int32_t>(list.front().bytes);
}

}  // namespace

int32_t Wrenfield::GetSampleTypeCode() {
    static constexpr int32_t kCodes[] = {1, 3, 4, 5, 6};
    const int32_t v = ParamFieldValue<int32_t>(
        ReadParamRecord(mExportParamSuite, GetExporterID(), mParamGroup, kAudioSampleTypeParam).value);
    return v >= 0 && v < int32_t(std::size(kCodes)) ? kCodes[v] : 3;
}

int32_t Wrenfield::GetChannelCountCode(uint32_t exporterID, int32_t flag) const {
    const int32_t v = StoredChannelCount(mExportParamSuite, exporterID, mParamGroup);
    if (v == 1) return kZpAudioChannelType_Mono;
    if (v == 2) return kZpAudioChannelType_Stereo;
    if (flag == kFiveOneStoredAsCode ? v == kChannelCount51 : v == 6) return kZpAudioChannelType_51;
    return kZpAudioChannelType_Other;
}

AudioChannelLayout Wrenfield::ChannelCountCodeLayout(int32_t channelCountCode) {
    return GV::SDKAudioChannelTypeToBEAudioChannelLayout(channelCountCode);
}

AudioChannelLayout Wrenfield::SingleTrackChannelLayout(uint32_t exporterID, int32_t flag) const {
    const int32_t code = GetChannelCountCode(exporterID, flag);
    if (code != kZpAudioChannelType_Other) return ChannelCountCodeLayout(code);
    // Any other count is that many channels without position.
    const int32_t n = StoredChannelCount(mExportParamSuite, exporterID, mParamGroup);
    return n >= 1 && n <= kZpMaxAudioTrackChannels ? qmt::CreateMultichannelLayout(n) : AudioChannelLayout{};
}

AudioChannelLayout Wrenfield::GetTrackChannelLayout(uint32_t exporterID, int32_t flag,
                                                    int32_t outputTrackIndex) const {
    int32_t count = 0;
    if (!OutputTrackCount(mExportAudioParamSuite, exporterID, count)) return SingleTrackChannelLayout(exporterID, flag);
    if (outputTrackIndex < 0 || outputTrackIndex >= count) return {};
    return ReadTrackLayout(mExportAudioParamSuite, exporterID, outputTrackIndex);
}

AudioChannelLayout Wrenfield::GetAudioTrackLayouts(uint32_t exporterID) const {
    int32_t count = 0;
    if (!OutputTrackCount(mExportAudioParamSuite, exporterID, count))
        return SingleTrackChannelLayout(exporterID, kFiveOneStoredAsCode);
    AudioChannelLayout all;
    for (int32_t i = 0; i < count; ++i) {
        const AudioChannelLayout track = ReadTrackLayout(mExportAudioParamSuite, exporterID, i);
        all.insert(all.end(), track.begin(), track.end());
    }
    return all;
}

void Wrenfield::GetAudioChannelLabels(int32_t* labels, int32_t& count) {
    const uint32_t id = GetExporterID();
    size_t channels = GetAudioTrackLayouts(id).size();
    // The one track written on the single-track road must find all its channels rendered.
    if (SingleTrackRoad(mExportAudioParamSuite))
        channels = std::max(channels, SingleTrackChannelLayout(id, kFiveOneStoredAsCode).size());
    const qmt::AudioChannelLayout layout =
        qmt::CreateMultichannelLayout(int32_t(std::min<size_t>(channels, kRenderBuffers)));
    GV::BEToSDKAudioChannelLayout(layout, count, labels);
    mAudioRendererChannels = count;
}

zpResult Wrenfield::AddAudioTrack(const AudioChannelLayout& layout, bool monoDiscrete, int32_t outputTrackIndex,
                                  QT::QTWriter& writer, uint64_t chunkSize, std::vector<uint64_t>& audioTracks,
                                  uint32_t& largestChunkBytes) {
    // The channel maps run beside the handle list; a new list starts them afresh.
    mAudioChannelMaps.resize(audioTracks.size());
    uint64_t offset = 0;
    for (const auto& map : mAudioChannelMaps) offset += map.size();

    std::vector<uint64_t> map;
    BuildChannelRemap(layout, offset, map);
    const auto trackFailed = [&] {
        audioTracks.push_back(0);
        mAudioChannelMaps.emplace_back();
        return kResultTrackFailed;
    };
    // A track without channels, or one with channels past the rendered buffers, is refused
    // before anything is written or read.
    if (layout.empty() || std::any_of(map.begin(), map.end(), [](uint64_t i) { return i >= kRenderBuffers; }))
        return trackFailed();

    const uint32_t channels = layout == qmt::CreateMonoChannelLayout()     ? 1
                              : layout == qmt::CreateStereoChannelLayout() ? 2
                                                                           : uint32_t(layout.size());
    const int32_t code = mSettings.sampleTypeCode;
    const uint64_t chunkBytes = uint64_t(channels) * BytesPerSampleForType(code) * chunkSize;
    if (chunkBytes > std::numeric_limits<uint32_t>::max()) return trackFailed();
    largestChunkBytes = std::max(largestChunkBytes, uint32_t(chunkBytes));

    const uint32_t rate = mSettings.sampleRate > 0 ? uint32_t(mSettings.sampleRate) : 0;
    const auto description = QT::CreateSoundDescription(outputTrackIndex, int32_t(channels), double(rate),
                                                        SoundDescriptionTypeForCode(code), layout, monoDiscrete);
    uint64_t track = 0;
    const int32_t r = writer.AddTrack(QT::kTrackSound, rate, 0, 0, description, &track);
    audioTracks.push_back(track);
    mAudioChannelMaps.push_back(std::move(map));
    return r < 0 ? kResultTrackFailed : kZpResultSuccess;
}

zpResult Wrenfield::WriteAudioChunk(QT::QTWriter& writer, uint64_t chunkSize, const std::vector<uint64_t>& audioTracks,
                                    float* const* channelBuffers, uint8_t* byteBuffer) {
    const ExportSettings& s = mSettings;
    const uint64_t current = uint64_t(mAudioPosition);
    const uint64_t end = uint64_t(GetAudioEndSample());
    if (!s.hasAudio || mStop.load() != 0 || mAudioPosition >= GetAudioEndSample()) return kZpResultSuccess;
    const uint64_t count = std::min(chunkSize, end - current);

    // The chunk may not end after the next video frame still to be written.
    if (s.hasVideo && mNextFrameToWrite < GetEndFrameIndex() && s.movieTimescale != 0) {
        const uint64_t videoEnd =
            (uint64_t(mNextFrameToWrite) + 1) * uint64_t(s.sampleRate) * s.sampleDuration / s.movieTimescale;
        if (videoEnd < current + count) return kZpResultSuccess;
    }

    // Every track's channels must be among those the renderer fills.
    if (mAudioChannelMaps.size() < audioTracks.size()) return kResultTrackFailed;
    for (size_t i = 0; i < audioTracks.size(); ++i)
        for (uint64_t index : mAudioChannelMaps[i])
            if (index >= kRenderBuffers || index >= uint64_t(std::max(mAudioRendererChannels, 0)))
                return kResultTrackFailed;

    if (!mSequenceAudioSuite || !mSequenceAudioSuite->GetAudio) return kZpResultError;
    // An audio chunk ends the video track's run of samples: the ProRes run limit counts anew.
    mVideoSamplesSinceFlush = 0;
    const int32_t code = s.sampleTypeCode;
    const zpResult rendered = mSequenceAudioSuite->GetAudio(uint32_t(mAudioRendererID), uint32_t(count),
                                                            channelBuffers, IsFloatSampleType(code) ? 0 : 1);
    if (rendered != kZpResultSuccess) {
        mAudioPosition += int64_t(count);
        return rendered;
    }

    zpResult result = kZpResultSuccess;
    const uint64_t bytesPerSample = BytesPerSampleForType(code);
    for (size_t i = 0; i < audioTracks.size(); ++i) {
        const std::vector<uint64_t>& map = mAudioChannelMaps[i];
        InterleaveAudioSamples(count, code, uint32_t(map.size()), map.data(), channelBuffers, byteBuffer);
        if (writer.AddSample(audioTracks[i], byteBuffer, map.size() * count * bytesPerSample, uint32_t(count), 1, 0,
                             0, 0) < 0) {
            result = kResultWriteFailed;
            break;
        }
    }
    mAudioPosition += int64_t(count);
    return result;
}

}  // namespace Wrenfield
