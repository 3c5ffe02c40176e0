// The host's audio renderers (Sequence Audio suite) and the output tracks' layouts (Export
// Audio Param suite): the sequence's audio as a tone per channel.
#include "ExportHost.h"
#include "sdk/ExportAudioParamSuite.h"
#include "qelmediatypes/TickTime.h"

#include <algorithm>
#include <cmath>

namespace hostsim {

namespace {

constexpr double kTicksPerSecond = double(qelmediatypes::kTicksPerSecond);
constexpr double kPi = 3.14159265358979323846;

}  // namespace

// Channel 0 sounds at 100 Hz, channel 1 at 160 Hz, and so on in steps of 60, so swapped channels
// can be told apart. The phase comes from the absolute sample index, so blocks rendered one after
// another join without a break.
float AudioToneSample(int32_t channel, int64_t sampleIndex, double sampleRate) {
    const double frequency = 100.0 + 60.0 * channel;
    return float(0.5 * std::sin(2.0 * kPi * frequency * double(sampleIndex) / sampleRate));
}

// Whole ticks, with any fraction cut off: 48000 samples a second give 254016000000 / 48000 =
// 5292000. A rate of zero or less gives 0, which RenderAudio turns into an error before it divides
// by it.
int64_t AudioSampleDurationTicks(double sampleRate) {
    return sampleRate > 0 ? int64_t(kTicksPerSecond / sampleRate) : 0;
}

std::vector<ExportHost::AudioRenderCall> ExportHost::AudioRenderCalls() const {
    std::lock_guard lock(mMutex);
    return mAudioRenderCalls;
}

int32_t ExportHost::AudioTrackLayoutQueries() const {
    std::lock_guard lock(mMutex);
    return mAudioTrackLayoutQueries;
}

zpResult ExportHost::GetAudioTrackLayout(uint32_t, int32_t trackIndex, int32_t* channelCount, int32_t* labels) {
    std::lock_guard lock(mMutex);
    ++mAudioTrackLayoutQueries;
    if (!channelCount || !labels || trackIndex < 0 || trackIndex >= audioTrackCount) return kZpResultError;
    // A result set for this track wins over its layout and leaves both outputs untouched.
    if (auto it = audioTrackLayoutResults.find(trackIndex); it != audioTrackLayoutResults.end()) return it->second;
    static const std::vector<int32_t> kStereo{kZpAudioChannelLabel_FrontLeft, kZpAudioChannelLabel_FrontRight};
    const auto it = audioTrackLayouts.find(trackIndex);
    // A track with no layout of its own is stereo, so the count can be raised without adding a
    // layout for each track.
    const std::vector<int32_t>& layout = it != audioTrackLayouts.end() ? it->second : kStereo;
    // *channelCount comes in as the room in `labels` and goes out as the channels written. The
    // size is widened to a signed type so that a negative room is refused rather than read as a
    // huge one.
    if (int64_t(layout.size()) > *channelCount) return kZpResultError;  // no room: nothing read
    std::copy(layout.begin(), layout.end(), labels);
    *channelCount = int32_t(layout.size());
    return kZpResultSuccess;
}

zpResult ExportHost::RenderAudio(uint32_t id, uint32_t sampleFrames, float* const* channelBuffers,
                                 int32_t clipAudio) {
    std::lock_guard lock(mMutex);
    const auto renderer = std::find_if(mAudioRenderers.begin(), mAudioRenderers.end(),
                                       [&](const AudioRenderer& r) { return r.id == id && !r.released; });
    if (renderer == mAudioRenderers.end() || !channelBuffers) return kZpResultError;
    const int64_t sampleDuration = AudioSampleDurationTicks(renderer->sampleRate);
    if (sampleDuration <= 0) return kZpResultError;
    // The first call for a renderer starts at its start time in samples: one second in at 48000 is
    // sample 48000. Later calls find the stored position, which try_emplace leaves alone.
    auto position = mAudioRenderPositions.try_emplace(id, renderer->startTime / sampleDuration).first;

    // The call's index, taken before it is added, is its key in audioRenderResults. A call failed
    // that way is recorded but does not move the position on.
    const size_t call = mAudioRenderCalls.size();
    mAudioRenderCalls.push_back({id, sampleFrames, clipAudio, position->second});
    if (auto it = audioRenderResults.find(call); it != audioRenderResults.end()) return it->second;
    // All the buffers are checked before the first is written, so a null one fails the call with
    // none partly filled.
    for (int32_t c = 0; c < renderer->channelCount; ++c)
        if (!channelBuffers[c]) return kZpResultError;

    // A negative sequenceAudioEnd means the audio has no end; otherwise samples from the end on
    // are silent.
    const int64_t end = sequenceAudioEnd >= 0 ? sequenceAudioEnd / sampleDuration : INT64_MAX;
    for (int32_t c = 0; c < renderer->channelCount; ++c) {
        float* out = channelBuffers[c];
        for (uint32_t k = 0; k < sampleFrames; ++k) {
            const int64_t n = position->second + k;
            float v = n < end ? AudioToneSample(c, n, renderer->sampleRate) : 0.0f;
            if (clipAudio) v = std::clamp(v, -1.0f, 1.0f);
            out[k] = v;
        }
    }
    // Moved on only after the last channel, since each channel reads from the same starting
    // position.
    position->second += sampleFrames;
    return kZpResultSuccess;
}

}  // namespace hostsim
