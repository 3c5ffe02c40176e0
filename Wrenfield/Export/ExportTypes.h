// Records of one export that several steps share. Each is completed by the step that owns it.
#pragma once

#include "Gravis/BinaryData.h"
#include "Quillet/VideoFrame.h"
#include "qelcore/RefCounted.h"
#include "qelmediatypes/PixelRatio.h"
#include "sdk/SmartRenderingSuite.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Pallant {
class H264Codec;
struct H26xOutputStream;
}

namespace Wrenfield {

// The settings of one export, read once when it starts. What only video or only audio needs
// keeps its initial value when the request lacks that medium.
struct ExportSettings {
    std::u16string outputPath;
    std::u16string moviePath;  // where the movie is written until it is finished
    uint8_t hasVideo = 0;
    uint8_t hasAudio = 0;
    int64_t startTime = 0;  // ticks
    int64_t endTime = 0;    // a cancelled export's is moved back to the end of what was written
    bool cutShort = false;  // cancelled: nothing that starts at endTime belongs to the movie
    int64_t ticksPerSecond = 0;
    uint32_t videoCodec = 0;
    int32_t videoQuality = 0;
    int32_t bitDepthCode = 0;
    uint8_t deepColor = 0;
    uint8_t pulldown24p = 0;
    uint8_t mergeFields = 0;
    int32_t width = 0;
    int32_t height = 0;
    int64_t frameDuration = 0;  // ticks
    uint32_t movieTimescale = 0;
    uint32_t sampleDuration = 0;  // one frame, in movie timescale units
    uint32_t callbackPixelFormat = 0;  // what the frame callback queues for writing
    uint8_t frameProcessing = 0;  // the callback turns each frame into callbackPixelFormat itself
    uint8_t dvFramesFit = 0;  // DV output whose frames are of its own DV format (DVFramesFitOutput)
    uint8_t expandStills = 0;
    int32_t keyFrameInterval = 0;
    uint32_t pixelAspectNumerator = 0;
    uint32_t pixelAspectDenominator = 0;
    int32_t fieldType = 0;  // 0 progressive, 1 and 2 the interlaced orders
    uint32_t audioCodec = 0;
    int32_t sampleRate = 0;
    int32_t sampleTypeCode = 0;
};

// One entry of the frame queue: a delivered frame (or a run of identical frames) waiting to be
// written in index order.
struct FrameQueueEntry {
    GV::IVideoFrameRef frame;  // empty when the host delivered no frame buffer
    int32_t repeatCount = 0;   // frames this entry stands for
    int32_t frameIndex = 0;    // the key it was filed under
    uint32_t sampleValue = 0;  // handed to the movie writer with the sample (the H.26x picture number)
    uint8_t sampleFlags = 0;   // handed to the movie writer with the sample (the H.26x picture flags)
    uint8_t newSample = 1;     // 0: the bytes continue the sample written just before
};

// A converted frame parked for the H.26x encoder; the encoder feed disposes its frame buffer.
struct H26xFrameEntry {
    int32_t repeatCount = 0;
    void* frameBuffer = nullptr;  // the host's frame buffer handle
};

// A sequence marker as the chapter track needs it, in the order the host walks the markers.
struct MarkerRecord {
    int64_t start = 0;           // ticks
    std::u16string chapterName;  // empty: the marker is no chapter
};

// The CEA-608 caption data of one time, in the order the host gives it (ascending time).
struct CaptionEntry {
    int64_t time = 0;      // ticks
    GV::BinaryData bytes;  // as the host delivered them: byte pairs of field 1, then field 2
};

// A source segment the host can deliver compressed, as it registered it.
using SmartRenderSegment = ::SmartRenderSegment;

}  // namespace Wrenfield
