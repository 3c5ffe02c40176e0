// Records of one export that several steps share. Each is completed by the step that owns it.
#pragma once

#include "qelcore/RefCounted.h"
#include "qelmediatypes/PixelAspectRatio.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Pallant {
class H26xCodec;
}

namespace Wrenfield {

// The settings of one export, read once when it starts.
struct ExportSettings {
    std::u16string outputPath;
    bool exportVideo = false;
    bool exportAudio = false;
    int64_t startTime = 0;
    int64_t endTime = 0;
    int64_t ticksPerSecond = 0;
    uint32_t videoCodec = 0;
    int32_t quality = 0;
    int32_t bitDepthCode = 0;
    bool deepColor = false;
    bool pulldown24p = false;
    bool fieldMerge = false;
    int32_t width = 0;
    int32_t height = 0;
    int64_t frameDuration = 0;
    int32_t movieTimescale = 0;
    int32_t sampleDuration = 0;
    uint32_t callbackFrameFormat = 0;
    bool callbackFormatNeedsProcessing = false;
    int32_t stillExpansion = 0;
    int32_t keyFrameInterval = 0;
    qelmediatypes::PixelAspectRatio pixelAspectRatio{0, 0};
    int32_t fieldType = 0;
    uint32_t audioCodec = 0;
    double audioSampleRate = 0.0;
    int32_t sampleTypeCode = 0;
};

// One entry of the frame queue: a delivered frame waiting to be written in index order.
struct FrameQueueEntry {
    std::shared_ptr<void> frame;
    int32_t repeatCount = 0;
    int32_t frameIndex = 0;
    int64_t value = 0;
    bool flag1 = false;
    bool flag2 = false;
};

// A sample the H.26x encoder returned, waiting to be filed.
struct EncodedSampleEntry {
    std::shared_ptr<void> data;
    uint64_t size = 0;
    int64_t timestamp = 0;
    int64_t duration = 0;
    int32_t flags = 0;
};

// A converted frame parked for the H.26x encoder.
struct H26xFrameEntry {
    std::shared_ptr<void> frame;
    int32_t repeatCount = 0;
};

struct MarkerRecord {
    int64_t start = 0;
    int64_t duration = 0;
    std::u16string name;
};

struct CaptionEntry {
    int64_t start = 0;
    int64_t duration = 0;
    std::u16string text;
};

struct SmartRenderSegment {
    int32_t startFrame = 0;
    int32_t endFrame = 0;
};

// An encoder made once per export for Animation, DNxHD/DNxHR and ProRes output.
class IExternalCompressor {
public:
    virtual ~IExternalCompressor() = default;
};

}  // namespace Wrenfield
