// The host's side of an export: the output file, its renderers, the source it knows, and what
// it showed the user. Owned by the Host.
#pragma once

#include "sdk/ColorRecords.h"
#include "sdk/SequenceRenderSuite.h"
#include "sdk/ZpTypes.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace hostsim {

struct ShownMessage {
    int32_t kind = 0;  // 2 warning, 3 error; 0 a source warning
    std::u16string title;
    std::u16string text;
};

struct VideoRenderer {
    uint32_t id = 0;
    uint32_t exporterID = 0;
    int64_t frameDuration = 0;
    zpAsyncRenderCompletionProc callback = nullptr;
    uint64_t context = 0;
    bool released = false;
};

struct AudioRenderer {
    uint32_t id = 0;
    uint32_t exporterID = 0;
    int64_t startTime = 0;
    int32_t channelCount = 0;
    std::vector<int32_t> channelLabels;
    float sampleRate = 0;
    bool released = false;
};

class ExportHost {
public:
    // The output file the export request names.
    static constexpr uint32_t kFileReference = 7;
    std::u16string outputPath = u"/tmp/wrenfield-export.mov";

    // The legacy suite, and what it answers (no answer: the exact ratio of a second to a frame).
    bool hasLegacySuite = true;
    std::optional<std::pair<int32_t, int32_t>> legacyAnswer;

    // Export-information answers by query: the 32-bit value the host writes at byte 4.
    std::map<int32_t, int32_t> exportInfo;

    // The colour codes the colour-management suite gives for any export colour space, and the
    // colour space it was last asked about.
    zpSEIColorCodesRec colorCodes{1, 1, 1, 8, 0, 0, 0};
    uint8_t lastColorSpace[16] = {};

    // The export's source.
    bool hasSourceInfo = false;
    uint32_t sourceVideoCodec = 0;

    // Failures to inject.
    zpResult videoRendererResult = 0;
    zpResult registerCallbackResult = 0;
    zpResult audioRendererResult = 0;

    // What happened.
    std::vector<ShownMessage> Messages() const;
    std::vector<VideoRenderer> VideoRenderers() const;
    std::vector<AudioRenderer> AudioRenderers() const;

    // Called by the suites.
    void Show(ShownMessage message);
    zpResult MakeVideoRenderer(uint32_t exporterID, uint32_t* id, int64_t frameDuration);
    zpResult ReleaseVideoRenderer(uint32_t exporterID, uint32_t id);
    zpResult SetCallback(uint32_t id, zpAsyncRenderCompletionProc proc, uint64_t context);
    zpResult MakeAudioRenderer(uint32_t exporterID, int64_t startTime, int32_t channelCount,
                               const int32_t* labels, float sampleRate, uint32_t* id);
    zpResult ReleaseAudioRenderer(uint32_t exporterID, uint32_t id);

private:
    mutable std::mutex mMutex;
    std::vector<ShownMessage> mMessages;
    std::vector<VideoRenderer> mVideoRenderers;
    std::vector<AudioRenderer> mAudioRenderers;
    uint32_t mNextID = 100;
};

// The suite table this side of the host has for a name and version, or null.
const void* FindExportSuiteTable(const std::string& name, int32_t version);

}  // namespace hostsim
