// The codec library's H.264/HEVC encoders.
//
// One encoder encodes one video stream: Init with the stream's settings, StartVideoPass,
// PushVideoFrame once per frame in presentation order, then Finish. Every encoded access
// unit is reported through the event callback, synchronously on the thread that pushed or
// finished, while the callback reads the unit from the output stream it is given.
#pragma once

#include "qelmediatypes/FrameRate.h"
#include "qelmediatypes/PixelRatio.h"
#include "qelmediatypes/TickTime.h"
#include "sdk/ColorRecords.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace Pallant {

// Events of the encoder callback.
inline constexpr uint32_t kH26xEventSampleReady = 0xF0001;  // one access unit waits in the stream
inline constexpr uint32_t kH26xEventEndOfStream = 0xF0080;  // Finish has reported every unit

// Picture types of a reported access unit.
enum H26xPictureType : uint16_t {
    kH26xPictureSync = 1,        // an IDR picture: decodes on its own
    kH26xPicturePredicted = 2,   // any other picture later pictures may refer to
    kH26xPictureDisposable = 3,  // a picture no other picture refers to
};

// The event data of kH26xEventSampleReady.
#pragma pack(push, 1)
struct H26xEventData {
    uint32_t reserved0 = 0;
    uint16_t pictureType = 0;  // H26xPictureType
    uint8_t reserved6[18] = {};
    uint64_t timeStamp = 0;  // presentation time in 1/27000000 s, the first pushed frame at 0
};
#pragma pack(pop)
static_assert(offsetof(H26xEventData, pictureType) == 4);
static_assert(offsetof(H26xEventData, timeStamp) == 24);
static_assert(sizeof(H26xEventData) == 32);

inline constexpr uint64_t kH26xTimeStampsPerSecond = 27000000;

struct H26xOutputStream;

// The output stream's operations, in slot order.
struct H26xOutputStreamFunctions {
    // Slot 0: the bytes of the current access unit not read yet.
    uint32_t (*available)(const H26xOutputStream* stream);
    void* unused1;
    void* unused2;
    // Slot 3: copies up to size bytes of the current unit to destination; returns the count copied
    // (0 once the unit is read whole).
    uint32_t (*read)(H26xOutputStream* stream, void* destination, uint32_t size);
};

// The stream an event callback reads the reported unit from. The unit is an Annex B byte
// stream whose start codes are all four bytes long (00 00 00 01); parameter sets are not
// repeated in it (they are in the decoder configuration).
struct H26xOutputStream {
    const H26xOutputStreamFunctions* functions = nullptr;
    void* context = nullptr;  // the encoder's event context
};

// The event callback: (stream, the encoder, event, event data or null). Its result is ignored.
using H26xEventCallback = int32_t (*)(H26xOutputStream* stream, void* encoder, uint32_t event,
                                      const void* eventData);

// An audio encoder the codec library multiplexes with the video; the exporter passes none.
class H26xAudioEncoder;

// A frame-buffer creator suite of the host; the exporter passes none.
struct H26xFrameBufferCreatorSuite;

// Results of the encoder operations.
enum H26xResult : int32_t {
    kH26xOK = 0,
    kH26xErrNotInitialized = -1,   // an operation before a successful Init or StartVideoPass
    kH26xErrInvalidArgument = -2,  // a setting or frame the encoder cannot take
    kH26xErrUnavailable = -3,      // the library has no such encoder
    kH26xErrCodec = -4,            // the encoder refused to open or to encode
    kH26xErrFinished = -5,         // a push after Finish
    kH26xErrBufferTooSmall = -6,
};

// The input pixel format before a successful Init: 'badf', which no host format is.
inline constexpr uint32_t kH26xNoInputPixelFormat = 0x62616466;

class H26xCodec {
public:
    H26xCodec();
    virtual ~H26xCodec();
    H26xCodec(const H26xCodec&) = delete;
    H26xCodec& operator=(const H26xCodec&) = delete;

    // Set by the owner before Init: called with every event, context in the stream's context.
    H26xEventCallback mEventCallback = nullptr;
    void* mEventContext = nullptr;
    // After a successful Init: the host SDK pixel format the frames must be pushed in, a
    // single-plane packed format. kH26xNoInputPixelFormat before or after a failed Init.
    uint32_t mInputPixelFormat = kH26xNoInputPixelFormat;

    // Prepares the encoder. Arguments:
    //  hasVideo; audioOnly (must be false); frame rate (ticks a frame; INT64_MAX for none);
    //  width, height; pixel aspect; field type (0 progressive, 1 upper first, 2 lower first);
    //  tvStandard (0 NTSC, 1 PAL); profile (0 Baseline, 1 Main, 2 or 3 High, 4 High 10 with
    //  10-bit input); level (ten times the level; 100 for none); reserved11; hdr10 (write
    //  hdr10Metadata as mastering display and content light level SEI when it is present);
    //  hdr10Metadata; bitrateEncoding (0 constant, 1 or 2 variable); targetMbps;
    //  maxMbps (variable only); keyframeIntervalSet, keyframeInterval (frames between key
    //  frames when set, else the encoder's own choice); audioEncoder (unused); multiplexer and
    //  streamCompatibility (four-character codes, unused); reserved22; four texts (unused);
    //  reserved27; bPictures (pictures may be encoded with B-pictures; not in Baseline);
    //  hardware (asks for a hardware encoder; without one the software encoder encodes);
    //  rec2020 (BT.2020 primaries); hdrTransfer (an HDR transfer function); colorCodes (ITU-T
    //  H.273 primaries, transfer and matrix, written in the VUI; a matrix of 5 or 6 takes
    //  Rec. 601 input); colorManagement; sourceStartFrame; reserved35; start, end (the export
    //  range; unused); frameBufferCreator (unused);
    //  frameRate again; burnInType (0); reserved41.
    // Sizes must be even (interlaced: heights a multiple of 4). Returns kH26xOK or a negative
    // H26xResult. The decoder configuration is ready after it.
    virtual int32_t Init(bool hasVideo, bool audioOnly, const qelmediatypes::FrameRate& frameRate, int32_t width,
                         int32_t height, const qelmediatypes::PixelAspectRatio& pixelAspect, int32_t fieldType,
                         int32_t tvStandard, int32_t profile, int32_t level, int32_t reserved11, bool hdr10,
                         const colorimetry_t& hdr10Metadata, int32_t bitrateEncoding, double targetMbps,
                         double maxMbps, bool keyframeIntervalSet, int32_t keyframeInterval,
                         const std::shared_ptr<H26xAudioEncoder>& audioEncoder, int32_t multiplexer,
                         int32_t streamCompatibility, int32_t reserved22, const std::u16string& text23,
                         const std::u16string& text24, const std::u16string& text25,
                         const std::u16string& text26, int32_t reserved27, bool bPictures, bool hardware,
                         bool rec2020, bool hdrTransfer, const zpSEIColorCodesRec& colorCodes,
                         bool colorManagement, int64_t sourceStartFrame, uint64_t reserved35,
                         const qelmediatypes::TickTime& start, const qelmediatypes::TickTime& end,
                         const H26xFrameBufferCreatorSuite* frameBufferCreator,
                         qelmediatypes::FrameRate frameRateAgain, int32_t burnInType, bool reserved41) = 0;

    // Starts the only pass (0). Frames may be pushed after it.
    virtual int32_t StartVideoPass(int32_t pass) = 0;

    // Encodes every frame still held, reports each, then reports kH26xEventEndOfStream.
    // Once only; a second call returns kH26xErrFinished and reports nothing.
    virtual int32_t Finish(int32_t flags) = 0;

    // Slot 4: the decoder configuration ('avcC' contents, four-byte unit lengths). With no
    // destination *size receives the size; with one, *size is its room and receives the bytes
    // written. 0 on success; kH26xErrBufferTooSmall leaves *size the size needed.
    virtual int32_t GetDecoderConfiguration(void* destination, uint32_t* size) = 0;
};

class H264Codec : public H26xCodec {
public:
    // A libx264 encoder, or (in tests) what Pallant::testing::SetH264CodecFactory makes.
    static std::shared_ptr<H264Codec> Create();

    // Encodes one frame: pixels of height rows in the input pixel format. rowBytes < 0: the rows
    // are stored bottom-up and pixels is the top row (the last in memory). Every pushed frame
    // gives exactly one reported access unit, in decode order, at once or by Finish.
    virtual int32_t PushVideoFrame(const void* pixels, int32_t rowBytes, int32_t width, int32_t height) = 0;

    // Whether an encoder would have to change these settings to encode them (true: they
    // exceed what the profile and level allow). Makes no encoder.
    static bool TestVideoSettingsChange(const qelmediatypes::FrameRate& frameRate, int32_t width, int32_t height,
                                        const qelmediatypes::PixelAspectRatio& pixelAspect, int32_t fieldType,
                                        int32_t tvStandard, int32_t profile, int32_t level, bool rec2020,
                                        bool hdrTransfer, bool hdr10, const colorimetry_t& hdr10Metadata,
                                        int32_t bitrateEncoding, double targetMbps, double maxMbps,
                                        bool keyframeOptionalEnabled, int32_t keyframeInterval,
                                        const zpSEIColorCodesRec& colorCodes, bool colorManagement);
};

}  // namespace Pallant
