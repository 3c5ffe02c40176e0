// H.264 output: the encoder's set-up, its feed in frame order, and the road of its encoded
// samples into the frame queue.
#include "Export/ExportResults.h"
#include "Export/FramePipeline.h"
#include "Codecs/H26xEncoding.h"
#include "Pallant/H264Codec.h"
#include "ParamIDs.h"
#include "ParamUtils.h"
#include "Pixwold/Pixwold.h"
#include "Scrivel/QTDescriptions.h"
#include "Codecs/StartCodes.h"
#include "Module/VideoCodecCatalogue.h"
#include "Module/Wrenfield.h"
#include "qelcore/Localizer.h"
#include "qelcore/String.h"
#include "qelmediatypes/PixelFormatProperties.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <numeric>
#include <string>
#include <vector>

namespace Wrenfield {

namespace {

// Holds the product of two 64-bit factors in PictureNumber, which can be wider than 64 bits;
// `__extension__` keeps pedantic builds from objecting to the non-standard type.
__extension__ typedef unsigned __int128 Wide;

// Pieces the encoder's stream is read in.
constexpr uint32_t kSampleCopyPiece = 0x80000;

// Every type other than predicted and disposable falls to the default and is marked as depending
// on nothing.
uint8_t DependencyFlags(uint16_t pictureType) {
    switch (pictureType) {
    case Pallant::kH26xPicturePredicted: return 0x10;   // depends on others
    case Pallant::kH26xPictureDisposable: return 0x08;  // no other sample depends on it
    default: return 0x20;                               // depends on no other sample
    }
}

// What the encoder refused, in words: the setting it cannot take where one is plain, else the
// settings it was given.
std::string RefusedH26xSettings(int32_t result, const ExportSettings& s, int32_t profile, int32_t level,
                                double targetMbps, double maxMbps) {
    // Apart from the missing encoder, the cause is worked out from the settings and not from
    // `result`, so the order of the tests decides which one is named when several apply. An odd
    // size wins over a bad profile, for instance.
    const auto mbps = [](double v) {
        return qelcore::string::UTF16ToStd8String(qelcore::string::NumberToString(v, 0, 3, 0, 0)) + " Mbps";
    };
    const bool interlaced = s.fieldType == 1 || s.fieldType == 2;
    const std::string size = std::to_string(s.width) + "x" + std::to_string(s.height);
    if (result == Pallant::kH26xErrUnavailable) return "there is no H.264 encoder on this system";
    // A height of 1082 passes here when progressive (1082 % 2 is 0) but is named as the cause when
    // interlaced (1082 % 4 is 2).
    if (s.width % 2 != 0 || s.height % (interlaced ? 4 : 2) != 0)
        return "the frame size " + size + " (H.264 takes an even width and height" +
               (interlaced ? ", and interlaced a height that is a multiple of 4)" : ")");
    if (profile < 0 || profile > 4) return "the profile " + std::to_string(profile);
    if (targetMbps <= 0) return "a target bitrate of " + mbps(targetMbps);
    // With no single setting to blame, the message lists them all with the encoder's own result
    // number.
    return "these settings (" + size + (interlaced ? " interlaced" : "") + ", profile " + std::to_string(profile) +
           ", level " + std::to_string(level) + ", target " + mbps(targetMbps) + ", maximum " + mbps(maxMbps) +
           "; its result " + std::to_string(result) + ")";
}

}  // namespace

// The frame number of a time stamp in 1/27000000 s, a quarter frame early rounding down:
// (ts x N + D x 27000000 / 4) / (D x 27000000) with N/D the frame rate in lowest terms.
int64_t PictureNumber(uint64_t timeStamp, int64_t ticksPerSecond, int64_t frameDuration) {
    // Both values become factors of the division below, so a rate that is zero or negative yields
    // picture 0 instead of a division by zero.
    if (ticksPerSecond <= 0 || frameDuration <= 0) return 0;
    const int64_t g = std::gcd(ticksPerSecond, frameDuration);
    const Wide n = Wide(uint64_t(ticksPerSecond / g)), d = Wide(uint64_t(frameDuration / g));
    const Wide unit = d * Pallant::kH26xTimeStampsPerSecond;
    // With 30000 ticks per second and a frame duration of 1001, `unit` is 27027000000. Frame 1 is
    // due at stamp 900900, which gives 1.25 and so 1. A stamp of 675675, a quarter frame early,
    // gives exactly 1, while 675674 still belongs to picture 0. The quarter absorbs stamps that
    // were rounded slightly below their frame.
    return int64_t(uint64_t((Wide(timeStamp) * n + unit / 4) / unit));
}

// Creates the encoder, attaches its callback, gathers the parameters and only then calls Init and
// StartVideoPass. A refusal by either is shown to the user here and returned as
// kResultEncoderRefused; a missing encoder or input format returns kResultNotMade without a
// message.
zpResult Wrenfield::SetUpH26xEncoder() {
    const ExportSettings& s = mSettings;
    const uint32_t id = GetExporterID();
    mH26xEncoder = Pallant::H264Codec::Create();
    if (!mH26xEncoder) return kResultNotMade;
    Pallant::H264Codec& encoder = *mH26xEncoder;
    encoder.mEventCallback = &Wrenfield::H26xEncoderEventCallback;
    encoder.mEventContext = this;

    const std::unique_ptr<H26xParamHelper> helper = MakeH26xParamHelper(id);
    // These initial values are what the encoder gets when no helper exists for the export;
    // otherwise the helper may overwrite them.
    colorimetry_t hdr10{};
    zpSEIColorCodesRec colorCodes{1, 1, 1, 8, 0, 0, 0};
    if (helper) {
        helper->GetHDR10Metadata(hdr10);
        helper->GetExportColorimetry(colorCodes);
    }
    const auto record = [&](const char* identifier) {
        return ReadParamRecord(mExportParamSuite, id, mParamGroup, identifier);
    };
    const auto intParam = [&](const char* identifier) { return ParamFieldValue<int32_t>(record(identifier).value); };
    const auto doubleParam = [&](const char* identifier) { return ParamFieldValue<double>(record(identifier).value); };
    // One colour description per movie: the movie's colour tag is the stream's, and the HDR10
    // mastering and light levels go only into a stream of an HDR transfer.
    mColorPrimaries = uint16_t(colorCodes.colorPrimaries);
    mTransferCharacteristics = uint16_t(colorCodes.transferCharacteristics);
    mMatrixCoefficients = uint16_t(colorCodes.matrixCoefficients);
    // This gates the HDR10 flag given to Init: with any other transfer code the flag is false even
    // if the HDR10 parameter is on.
    const bool hdrStream = colorCodes.transferCharacteristics == 16 || colorCodes.transferCharacteristics == 18;
    const bool keyframeIntervalSet = record(kKeyframeEveryParam).optionalEnabled != 0;
    // The two fallbacks go to the encoder directly when there is no helper, and are handed to the
    // helper as its input when there is one.
    const bool rec2020Fallback = intParam(kH26xRec2020Param) != 0;
    const bool hdrFallback = intParam(kH26xHDRParam) != 0;
    // A zero frame duration is replaced by the largest value, so that no rate is built from zero.
    const qelmediatypes::FrameRate rate(s.frameDuration != 0 ? s.frameDuration
                                                             : std::numeric_limits<int64_t>::max());
    const std::u16string none;

    const int32_t r = encoder.Init(
        s.hasVideo != 0, false, rate, s.width, s.height, GetPixelAspectRatio(), s.fieldType,
        intParam(kH26xTVStandardParam), intParam(kH26xProfileParam), intParam(kH26xLevelParam), 0,
        intParam(kH26xHDR10Param) != 0 && hdrStream, hdr10, intParam(kBitrateEncodingParam), doubleParam(kTargetBitrateParam),
        doubleParam(kMaxBitrateParam), keyframeIntervalSet, s.keyFrameInterval, {},
        intParam(kH26xMultiplexerParam), intParam(kH26xMuxStreamCompatibilityParam), 0, none, none, none, none, 0,
        true, helper && helper->IsHardwareEncodingSelected(),
        helper ? helper->IsRec2020Primaries(rec2020Fallback) : rec2020Fallback,
        helper ? helper->IsHDRTransfer(hdrFallback) : hdrFallback, colorCodes, sColorManagementSupported,
        helper ? helper->GetSourceStartFrame() : 0, 0, qelmediatypes::TickTime(s.startTime),
        qelmediatypes::TickTime(s.endTime), nullptr, rate, 0, false);
    // Frames are requested in the input format the encoder names: without one there is no export.
    if (r != 0) {
        // The user is told what was refused, as the host shows an export's error.
        const std::string what = RefusedH26xSettings(r, s, intParam(kH26xProfileParam), intParam(kH26xLevelParam),
                                                     doubleParam(kTargetBitrateParam), doubleParam(kMaxBitrateParam));
        ShowH26xError("$$$/Tavrel/Exporters/Wrenfield/H264EncoderRefused=The H.264 encoder cannot take @0.", what);
        return kResultEncoderRefused;
    }
    // The field is read only after Init has succeeded, and before the pass starts, so an encoder
    // without an input format is never started.
    if (encoder.mInputPixelFormat == Pallant::kH26xNoInputPixelFormat) return kResultNotMade;
    if (const int32_t started = encoder.StartVideoPass(0); started != 0) {
        ShowH26xError("$$$/Tavrel/Exporters/Wrenfield/H264EncoderNotStarted=The H.264 encoder could not start (@0).",
                      "its result " + std::to_string(started));
        return kResultEncoderRefused;
    }
    return kZpResultSuccess;
}

// `key` carries a text with the placeholder @0, and `detail` takes its place. The replacement
// happens after localising, so that a translation can put the detail wherever its sentence needs
// it.
void Wrenfield::ShowH26xError(const char* key, const std::string& detail) {
    auto& localizer = qelcore::config::Localizer::Get();
    const std::u16string title =
        localizer.Localize("$$$/Tavrel/Exporters/Wrenfield/H264EncoderErrorTitle=Corvane Ferrant");
    const std::u16string text =
        qelcore::string::ReplaceInString(localizer.Localize(key), {qelcore::string::Std8ToUTF16String(detail)});
    // Without the suite or its function nothing is shown; callers still report the failure through
    // their own result code.
    if (mExporterUtilitySuite && mExporterUtilitySuite->ShowMessage)
        mExporterUtilitySuite->ShowMessage(GetExporterID(), 3, title.c_str(), text.c_str());
}

// Results of zero or more pass through unchanged. A negative one is shown to the user and becomes
// kResultEncoderRefused.
zpResult Wrenfield::ReportH26xFeedFailure(zpResult result) {
    if (result >= 0) return result;
    // FeedH26xEncoder counts a push before it looks at its result, so the frame just refused is
    // one below the counter: with first frame 100 and 5 fed, it is frame 104.
    ShowH26xError("$$$/Tavrel/Exporters/Wrenfield/H264EncoderFailed=The H.264 encoder could not encode frame @0.",
                  std::to_string(mFirstFrame + mH26xFramesFed - 1) + " (its result " + std::to_string(result) + ")");
    return kResultEncoderRefused;
}

// Asks for the size with a null buffer first, then fetches the bytes. If either call fails, the
// description is left without a configuration and no error is raised.
void Wrenfield::AddH26xDecoderConfiguration(QT::QTImageDescription& description) {
    if (!mH26xEncoder) return;
    uint32_t size = 0;
    // The all-ones size is refused together with zero, since it would otherwise ask for a buffer
    // of almost 4 GiB.
    if (mH26xEncoder->GetDecoderConfiguration(nullptr, &size) != 0 || size == 0 || size == uint32_t(-1)) return;
    std::vector<uint8_t> bytes(size);
    // The second call may change `size`. A smaller value shortens what is added; a larger one is
    // refused because it would read past the buffer.
    if (mH26xEncoder->GetDecoderConfiguration(bytes.data(), &size) == 0 && size <= bytes.size())
        description.AddDecoderConfiguration(bytes.data(), size);
}

// Takes at most one waiting entry per call and pushes it to the encoder, so frames that arrive out
// of order still go in by index. The buffer taken from the map belongs to this call, which must
// dispose of it whatever the push returns.
zpResult Wrenfield::FeedH26xEncoder() {
    if (mStop.load(std::memory_order_acquire)) return kZpResultSuccess;
    if (!mH26xEncoder) return kResultNotMade;
    // Shares its once-flag with FinishH26xEncoding, so the encoder's Finish runs a single time
    // whichever of the two gets there first.
    const auto finish = [this] { std::call_once(mH26xFinishGuard, [this] { mH26xEncoder->Finish(0); }); };
    const int32_t end = GetEndFrameIndex();
    H26xFrameEntry entry;
    {
        qelcore::threads::RecursiveMutexLock lock(mH26xFrameLock, kLockLimitMs);
        // The counter rises per push, not per entry: if frame 100 is first and has a repeat count
        // of 3, the next index looked for is 103.
        const int32_t next = mFirstFrame + mH26xFramesFed;
        if (next >= end) {
            finish();
            return kZpResultSuccess;
        }
        const auto it = mH26xFrames.find(next);
        // A gap is not an error: the next frame has not arrived yet, and later ones stay in the
        // map until a call finds it.
        if (it == mH26xFrames.end()) return kZpResultSuccess;
        entry = it->second;
        // Erased under the same lock as the lookup, so no other call can take and dispose of the
        // same buffer.
        mH26xFrames.erase(it);
    }

    char* pixels = nullptr;
    zpRect bounds{0, 0, 0, 0};
    int32_t rowBytes = 0;
    const zpVixelSuite* vixels = mVixelSuite;
    if (vixels && entry.frameBuffer) {
        if (vixels->GetPixels) vixels->GetPixels(entry.frameBuffer, 0, &pixels);
        if (vixels->GetBounds) vixels->GetBounds(entry.frameBuffer, &bounds);
        if (vixels->GetRowBytes) vixels->GetRowBytes(entry.frameBuffer, &rowBytes);
    }
    // Widened before subtracting, so that extreme bounds cannot overflow 32 bits; the test below
    // then refuses sizes that would not fit the encoder's int32_t arguments.
    const int64_t width = int64_t(bounds.right) - bounds.left, height = int64_t(bounds.bottom) - bounds.top;
    zpResult result = kZpResultSuccess;
    if (!pixels || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX || rowBytes == 0) {
        // Nothing the encoder could take: never pushed.
        result = kResultFrameWithoutData;
    } else {
        // The encoder is given the picture from its top row down. For a bottom-up buffer that row
        // is last in memory, so the pointer moves there and the stride turns negative: 1080 rows
        // of 7680 bytes start 8286720 bytes in and step by -7680.
        if (PW_IsOriginBottomLeft(PW_QELPixelFormatToPWPixelFormat(mRenderPixelFormat))) {
            pixels += (height - 1) * int64_t(rowBytes);
            rowBytes = -rowBytes;
        }
        // A repeat count of zero or less still means one push.
        const int32_t pushes = std::max(entry.repeatCount, 1);
        for (int32_t i = 0; i < pushes; ++i) {
            result = mH26xEncoder->PushVideoFrame(pixels, rowBytes, int32_t(width), int32_t(height));
            ++mH26xFramesFed;
            // Tested before the result, so reaching the end finishes the encoder even if this last
            // push failed, and it cuts off repeats that would run past the end. The push's result
            // is still returned.
            if (mFirstFrame + mH26xFramesFed >= end) {
                finish();
                break;
            }
            if (result != 0) break;
        }
    }
    if (vixels && vixels->DisposeFrameBuffer && entry.frameBuffer) vixels->DisposeFrameBuffer(entry.frameBuffer);
    // Lowered once per entry taken, however many times it was pushed, and only after its buffer
    // has gone back to the host.
    mFramesInFlight.fetch_sub(1, std::memory_order_acq_rel);
    return result;
}

// Ends the encoder if FeedH26xEncoder has not already done so, then gives back the buffers of
// frames that were never fed, for example after a stop. Does nothing for other codecs.
void Wrenfield::FinishH26xEncoding() {
    if (mSettings.videoCodec != FourCC("avc1") && mSettings.videoCodec != FourCC("HEVC")) return;
    if (mH26xEncoder) std::call_once(mH26xFinishGuard, [this] { mH26xEncoder->Finish(0); });
    qelcore::threads::RecursiveMutexLock lock(mH26xFrameLock, kLockLimitMs);
    for (auto& [index, entry] : mH26xFrames)
        if (entry.frameBuffer && mVixelSuite && mVixelSuite->DisposeFrameBuffer)
            mVixelSuite->DisposeFrameBuffer(entry.frameBuffer);
    mH26xFrames.clear();
}

// The exporter is found through the stream's context; the callback's own context argument is
// ignored. It returns 0 on every path, so a failure reaches the export through mFirstError and
// mStop instead.
int32_t Wrenfield::H26xEncoderEventCallback(Pallant::H26xOutputStream* stream, void*, uint32_t event,
                                            const void* eventData) {
    Wrenfield* exporter = stream ? static_cast<Wrenfield*>(stream->context) : nullptr;
    if (!exporter) return 0;
    if (event == Pallant::kH26xEventSampleReady) {
        Pallant::H26xEventData data;
        if (eventData) std::memcpy(&data, eventData, sizeof data);
        exporter->OnEncodedSample(stream, data.timeStamp, data.pictureType, false);
    } else if (event == Pallant::kH26xEventEndOfStream) {
        // The zeros are placeholders: OnEncodedSample returns before reading them at the end of
        // the stream.
        exporter->OnEncodedSample(stream, 0, 0, true);
    }
    return 0;
}

// Copies one encoded sample into a frame of its own, turns its start codes into lengths and adds
// it to the group of its picture. The group stays in mEncodedSampleQueue until a sample of another
// picture or the end of the stream shows that it is complete.
void Wrenfield::OnEncodedSample(Pallant::H26xOutputStream* stream, uint64_t timeStamp, uint16_t pictureType,
                                bool endOfStream) {
    if (endOfStream) {
        // No further picture will come to push out the last group, so it is released here; without
        // this the final picture would be missing.
        ReleasePendingEncodedSample();
        return;
    }
    // A failure here ends the export: the first error is kept and the writer loop stops.
    const auto fail = [this](zpResult error) {
        int32_t none = 0;
        mFirstError.compare_exchange_strong(none, error);
        mStop.exchange(1);
    };
    if (!stream || !stream->functions || !stream->functions->available || !stream->functions->read) return;
    const Pallant::H26xOutputStreamFunctions& io = *stream->functions;
    const uint32_t n = io.available(stream);
    if (n == 0) return;
    const ExportSettings& s = mSettings;
    if (s.frameDuration <= 0) return fail(kZpResultError);

    const qelmediatypes::PixelFormat format =
        qelmediatypes::LookupPixelFormat(CompressedFrameFormatName(s.videoCodec));
    // Yields a frame only when its row is exactly `size` bytes long, so the returned address can
    // be filled to that length. An empty frame is the sign of failure.
    const auto makeFrame = [&](uint64_t size, uint8_t*& bytes) {
        GV::IVideoFrameRef frame;
        bytes = nullptr;
        if (QL::CreateCustomVideoFrame(frame, format, uint32_t(s.width), uint32_t(s.height), size,
                                       qelmediatypes::kPixelAspectRatio_Unknown, {}) < 0)
            return GV::IVideoFrameRef();
        const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
        if (!memory || !memory->GetPixelAddress() || uint64_t(memory->GetRowBytes()) != size) return GV::IVideoFrameRef();
        bytes = memory->GetPixelAddress();
        return frame;
    };
    uint8_t* bytes = nullptr;
    GV::IVideoFrameRef frame = makeFrame(n, bytes);
    if (!frame) return fail(kResultNotMade);

    uint32_t copied = 0;
    while (copied < n) {
        const uint32_t available = io.available(stream);
        if (available == 0) break;
        // With 1200000 bytes all available, the pieces are 524288, 524288 and 151424.
        const uint32_t piece = std::min({available, kSampleCopyPiece, n - copied});
        const uint32_t got = io.read(stream, bytes + copied, piece);
        if (got == 0) break;
        // Limited to the piece asked for, so a read that reports more cannot carry `copied` past
        // the frame's end.
        copied += std::min(got, piece);
    }
    // A sample shorter than announced is never written with bytes it did not deliver.
    if (copied < n) return fail(kZpResultError);

    // A sample of four bytes or fewer is queued as it came, without conversion.
    if (n > 4) {
        const size_t size = LengthPrefixedSize(bytes, n);
        if (size != n) {
            // Three-byte start codes: the lengths take more room than the codes did.
            uint8_t* grown = nullptr;
            GV::IVideoFrameRef larger = makeFrame(size, grown);
            if (!larger) return fail(kResultNotMade);
            std::memcpy(grown, bytes, n);
            // `frame` and `bytes` must change together: the conversion below has to work on the
            // frame that will be queued.
            frame = larger;
            bytes = grown;
        }
        // Given the original `n` even when the frame has grown, because the bytes still to be
        // converted fill only that much of it.
        ConvertStartCodesToLengths(bytes, n);
    }

    const int64_t picture = PictureNumber(timeStamp, s.ticksPerSecond, s.frameDuration);
    FrameQueueEntry entry;
    entry.frame = frame;
    entry.repeatCount = 0;
    // The index follows the order of delivery, while `sampleValue` keeps the picture's place in
    // time. If pictures 0, 3, 1, 2 arrive in that order with first frame 0, they get indices 0, 1,
    // 2, 3.
    entry.frameIndex = mFirstFrame + mH26xSamplesReleased;
    entry.sampleValue = uint32_t(picture);
    entry.sampleFlags = DependencyFlags(pictureType);
    entry.newSample = 1;
    if (picture == mH26xLastPictureNumber) {
        // A further sample of the picture being collected.
        entry.newSample = 0;
        // Every sample of a group carries the flags of its first one, whatever its own picture
        // type says.
        if (!mEncodedSampleQueue.empty()) entry.sampleFlags = mEncodedSampleQueue.front().sampleFlags;
    } else {
        if (!mEncodedSampleQueue.empty()) {
            ReleasePendingEncodedSample();
            // Releasing the previous group raised the counter, so the index set above now belongs
            // to that group and has to be worked out again.
            entry.frameIndex = mFirstFrame + mH26xSamplesReleased;
        }
        mH26xLastPictureNumber = picture;
    }
    mEncodedSampleQueue.push_back(std::move(entry));
}

// Moves the collected group into mFrameQueue under its first sample's index. An empty queue is
// ignored, so the end of the stream can call this without checking.
void Wrenfield::ReleasePendingEncodedSample() {
    if (mEncodedSampleQueue.empty()) return;
    bool filed = false;
    // Read before the move, after which the queue's contents can no longer be relied on.
    const int32_t index = mEncodedSampleQueue.front().frameIndex;
    {
        qelcore::threads::RecursiveMutexLock lock(mFrameQueueLock, kLockLimitMs);
        // Moved only when filed; try_emplace leaves it as it is otherwise.
        filed = mFrameQueue.try_emplace(index, std::move(mEncodedSampleQueue)).second;
    }
    if (!filed) {
        // Another group already holds the index: this one would be lost.
        int32_t none = 0;
        mFirstError.compare_exchange_strong(none, kZpResultError);
        mStop.exchange(1);
    }
    ++mH26xSamplesReleased;
    // A moved-from queue has no guaranteed contents, and one that was not filed is still full;
    // clearing covers both, so the next picture starts a fresh group.
    mEncodedSampleQueue.clear();
    // Opened last, once the group is in the map or the stop flag is set, so that whatever waits on
    // the gate finds the new state.
    mRequestGate.Open();
}

}  // namespace Wrenfield
