// A scripted H.264 encoder for the exporter's side of the encoder: it records what it is asked
// and reports the access units a test gives it, through the callback the exporter installed.
#pragma once

#include "Pallant/H264Codec.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace h264test {

// Every Init argument, as text where a record is passed, so a whole call compares at once.
struct InitCall {
    bool hasVideo, audioOnly;
    int64_t ticksPerFrame;
    int32_t width, height, aspectNum, aspectDen, fieldType, tvStandard, profile, level, reserved11;
    bool hdr10;
    std::string hdr10Metadata;
    int32_t bitrateEncoding;
    double target, max;
    bool keyframeIntervalSet;
    int32_t keyframeInterval;
    bool audioEncoder;
    int32_t multiplexer, compatibility, reserved22;
    std::u16string texts;
    int32_t reserved27;
    bool bPictures, hardware, rec2020, hdrTransfer;
    std::string colorCodes;
    bool colorManagement;
    int64_t sourceStartFrame;
    uint64_t reserved35;
    int64_t start, end;
    bool frameBufferCreator;
    int64_t ticksPerFrameAgain;
    int32_t burnIn;
    bool reserved41;
    // The callback and its context were installed when Init was called.
    bool callbackInstalled;
    const void* context;
};
std::string Text(const InitCall& c);
std::string Bytes(const void* data, size_t size);

// One access unit the encoder reports: its bytes, picture type and time stamp. The stream
// stops giving bytes after `delivered` of them (all by default).
struct ScriptedUnit {
    std::vector<uint8_t> bytes;
    uint16_t pictureType = Pallant::kH26xPictureSync;
    uint64_t timeStamp = 0;
    size_t delivered = SIZE_MAX;
};

struct Push {
    const void* pixels;
    int32_t rowBytes, width, height;
};

class FakeEncoder : public Pallant::H264Codec {
public:
    FakeEncoder();

    int32_t Init(bool hasVideo, bool audioOnly, const qelmediatypes::FrameRate& frameRate, int32_t width,
                 int32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect, int32_t fieldType,
                 int32_t tvStandard, int32_t profile, int32_t level, int32_t reserved11, bool hdr10,
                 const colorimetry_t& hdr10Metadata, int32_t bitrateEncoding, double targetMbps, double maxMbps,
                 bool keyframeIntervalSet, int32_t keyframeInterval,
                 const std::shared_ptr<Pallant::H26xAudioEncoder>& audioEncoder, int32_t multiplexer,
                 int32_t streamCompatibility, int32_t reserved22, const std::u16string& text23,
                 const std::u16string& text24, const std::u16string& text25, const std::u16string& text26,
                 int32_t reserved27, bool bPictures, bool hardware, bool rec2020, bool hdrTransfer,
                 const zpSEIColorCodesRec& colorCodes, bool colorManagement, int64_t sourceStartFrame,
                 uint64_t reserved35, const qelmediatypes::TickTime& start, const qelmediatypes::TickTime& end,
                 const Pallant::H26xFrameBufferCreatorSuite* frameBufferCreator,
                 qelmediatypes::FrameRate frameRateAgain, int32_t burnInType, bool reserved41) override;
    int32_t StartVideoPass(int32_t pass) override;
    int32_t Finish(int32_t flags) override;
    int32_t GetDecoderConfiguration(void* destination, uint32_t* size) override;
    int32_t PushVideoFrame(const void* pixels, int32_t rowBytes, int32_t width, int32_t height) override;

    // Reports one unit now, as the encoder does while a push or Finish runs.
    void Report(const ScriptedUnit& unit);

    // What to answer and report.
    int32_t initResult = 0;
    int32_t passResult = 0;
    uint32_t inputPixelFormat = 0x37767975;  // 'uyv7'
    std::vector<int32_t> pushResults;         // by push; 0 past the end
    std::deque<ScriptedUnit> unitPerPush;     // each push reports the next, when there is one
    std::vector<ScriptedUnit> unitsAtFinish;  // reported by Finish before the end of the stream
    std::vector<uint8_t> decoderConfiguration{1, 0x64, 0, 0x29, 0xff, 0xe0, 0};

    // What was asked.
    std::vector<InitCall> inits;
    std::vector<std::string> calls;  // "init", "pass N", "push", "finish", in order
    std::vector<Push> pushes;

private:
    ScriptedUnit mCurrent;
    size_t mRead = 0;
    struct Stream : Pallant::H26xOutputStream {
        FakeEncoder* owner = nullptr;
    };
    Pallant::H26xOutputStreamFunctions mFunctions{};
    Stream mStream;
};

}  // namespace h264test
