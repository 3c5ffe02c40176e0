/*
 * Compresses delivered pictures to Animation, DNxHD and ProRes through Pallant codecs and wraps
 * the bytes in custom frames. Each frame maker takes the same path: read the host's buffer,
 * convert it into a temporary frame when the codec can't take it as it is, then compress under the
 * codec's mutex. The export holds one compressor in mExternalCompressor, made when a frame first
 * needs it and used again for later frames. A failure on the way leaves the output frame empty.
 * The helpers for reading, converting and copying frames also serve other codecs.
 */
#include "Codecs/ExternalCompressors.h"

#include "Export/ExportResults.h"
#include "Export/FramePipeline.h"
#include "Gravis/PixelFormats.h"
#include "Pallant/CodecFactory.h"
#include "Pallant/DNxHD.h"
#include "Pallant/ProRes.h"
#include "ParamUtils.h"
#include "Export/PixelFormatUtils.h"
#include "Pixwold/Pixwold.h"
#include "Module/Wrenfield.h"
#include "qelcore/TraceRecorder.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "sdk/VixelSuite.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Wrenfield {

// One mutex for each codec. It guards the making of the compressor and each compress call together
// with the copy of its output, so exports that use the same codec take turns.
qelcore::threads::RecursiveMutex AnimationCompressorMutex;
qelcore::threads::RecursiveMutex DNxHDCompressorMutex;
qelcore::threads::RecursiveMutex ProResCompressorMutex;

namespace {

namespace tr = qelcore::debug::tracerecorder;
using qelmediatypes::LookupPixelFormat;
using qelmediatypes::PixelFormat;
using qelmediatypes::PixelFormatName;

constexpr int32_t kConvertQuality = 4;
constexpr uint32_t kPictureCount = 1;
// Limits of a run of ProRes samples between flushes, in bytes and in samples; ProResFlushInterval
// applies whichever is reached first.
constexpr uint64_t kProResRunBytes = 4194304;
constexpr uint64_t kProResRunSamples = 120;

const PixelFormat sDNxCompressedFrameFormat = LookupPixelFormat(PixelFormatName("@Vdn"));

// The export's compressor; made by `make` under `mutex` when there is none yet.
template <class Make>
std::shared_ptr<IExternalCompressor> CompressorOf(Wrenfield& exporter, qelcore::threads::RecursiveMutex& mutex,
                                                  Make make) {
    // The first load avoids the lock once a compressor exists. The second, under the lock, keeps
    // two threads that both saw none from making one each.
    std::shared_ptr<IExternalCompressor> compressor = exporter.mExternalCompressor.load();
    if (compressor) return compressor;
    // The ProRes path gets here with this mutex already held, so the mutex has to be recursive.
    qelcore::threads::RecursiveMutexLock lock(mutex, kLockLimitMs);
    compressor = exporter.mExternalCompressor.load();
    if (!compressor) {
        compressor = make();
        exporter.mExternalCompressor.store(compressor);
    }
    return compressor;
}

// Compresses one picture and puts the bytes into a new frame of `format`; `out` stays empty
// when either fails. The caller holds the codec's lock, so the codec's bytes stay valid until
// they are copied.
void CompressIntoFrame(IExternalCompressor& compressor, const uint8_t* source, uint32_t size, int32_t rowBytes,
                       const ExportSettings& s, const PixelFormat& format,
                       const qelmediatypes::color::ColorSpace& colorSpace, GV::IVideoFrameRef& out) {
    void* output = nullptr;
    uint32_t outputSize = 0;
    if (!compressor.Compress(source, size, rowBytes, &output, &outputSize) || !output || outputSize == 0) return;
    // The codec returns a pointer to its own output record, not to the bytes; the bytes are
    // reached through the record's data pointer.
    const void* bytes = static_cast<const Pallant::CompressedOutput*>(output)->data;
    if (bytes)
        CopyIntoCustomFrame(out, format, uint32_t(s.width), uint32_t(s.height), bytes, outputSize, kUnknownPixelAspect,
                            colorSpace);
}

bool HasAlpha(int32_t bitDepthCode) { return bitDepthCode == 3 || bitDepthCode == 5; }

// The bytes of `height` rows `rowBytes` apart, when they fit a compress call.
bool PictureBytes(int32_t rowBytes, int32_t height, uint32_t& size) {
    // Computed in 64 bits, so neither the product nor the absolute value of the smallest stride
    // overflows. A bottom-up stride of -7680 over 1080 rows gives 8294400 bytes; a height of 0 or
    // less gives 0 and is refused.
    const uint64_t bytes = uint64_t(std::abs(int64_t(rowBytes))) * uint64_t(std::max(height, 0));
    if (bytes == 0 || bytes > std::numeric_limits<uint32_t>::max()) return false;
    size = uint32_t(bytes);
    return true;
}

}  // namespace

// Makes a frame that owns a copy of `size` bytes, so the source buffer may be reused after the
// call. On failure `out` is empty, never a frame that is only partly filled.
bool CopyIntoCustomFrame(GV::IVideoFrameRef& out, const PixelFormat& format, uint32_t width, uint32_t height,
                         const void* bytes, size_t size, const qelmediatypes::PixelAspectRatio& pixelAspect,
                         const qelmediatypes::color::ColorSpace& colorSpace) {
    out.Reset();
    if (QL::CreateCustomVideoFrame(out, format, width, height, size, pixelAspect, colorSpace) < 0) {
        out.Reset();
        return false;
    }
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(out);
    // The bytes are stored as one row, so that row has to hold all of them; otherwise the copy
    // would run past it.
    if (!memory || !memory->GetPixelAddress() || memory->GetRowBytes() < int64_t(size)) {
        out.Reset();
        return false;
    }
    std::memcpy(memory->GetPixelAddress(), bytes, size);
    return true;
}

// Fills `out` with the host's pixels without copying them. On false some fields may already be
// set, so the caller must not use any of them.
bool ReadDeliveredBuffer(const Wrenfield& exporter, void* frameBuffer, DeliveredBuffer& out) {
    const zpVixelSuite* vixels = exporter.mVixelSuite;
    if (!frameBuffer || !vixels || !vixels->GetPixelFormat || !vixels->GetPixels || !vixels->GetRowBytes) return false;
    uint32_t sdkFormat = 0;
    char* pixels = nullptr;
    if (vixels->GetPixelFormat(frameBuffer, &sdkFormat) != kZpResultSuccess ||
        vixels->GetPixels(frameBuffer, 0, &pixels) != kZpResultSuccess ||
        vixels->GetRowBytes(frameBuffer, &out.rowBytes) != kZpResultSuccess || !pixels || out.rowBytes == 0)
        return false;
    out.format = GV::SDKToBEPixelFormat(sdkFormat);
    out.pixels = reinterpret_cast<const uint8_t*>(pixels);
    out.frame = QL::GetVideoFrameFromVixel(frameBuffer);
    const ExportSettings& s = exporter.mSettings;
    // Later steps read the settings' width and height from this buffer, so a smaller frame is
    // refused; a larger one is accepted and only that part of it is read.
    return out.frame && out.frame->GetWidth() >= uint32_t(s.width) && out.frame->GetHeight() >= uint32_t(s.height);
}

// Gives the first row in memory and a positive row distance that fits 32 bits. On false both
// outputs keep their old values.
bool FrameRows(const GV::IVideoFrameRef& frame, uint8_t*& pixels, int32_t& rowBytes) {
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(frame);
    const QL::IVideoFrame2DPixelMemoryAccess* rows = QL::Get2DPixelMemoryAccess(frame);
    if (!memory || !rows || !memory->GetPixelAddress()) return false;
    const int64_t bytes = rows->GetRowBytes();
    if (bytes <= 0 || bytes > std::numeric_limits<int32_t>::max()) return false;
    pixels = memory->GetPixelAddress();
    rowBytes = int32_t(bytes);
    return true;
}

// Converts the delivered picture into a new frame of the export's size. `source` ends up pointing
// into `temporary`, so the caller has to keep that frame until the codec has read it. On failure
// `source` is unchanged, but `rowBytes` may not be.
bool ConvertIntoTemporary(const Wrenfield& exporter, const DeliveredBuffer& delivered, const PixelFormat& format,
                          const qelmediatypes::PixelAspectRatio& pixelAspect, bool bottomUp,
                          GV::IVideoFrameRef& temporary, const uint8_t*& source, int32_t& rowBytes) {
    const ExportSettings& s = exporter.mSettings;
    uint8_t* pixels = nullptr;
    if (QL::CreateVideoFrame(temporary, format, uint32_t(s.width), uint32_t(s.height), pixelAspect,
                             delivered.frame->GetColorSpace(), false, false) < 0 ||
        !FrameRows(temporary, pixels, rowBytes))
        return false;
    // For bottom-up output the writing starts at the last row and steps backwards. With 1080 rows
    // of 7680 bytes it begins at byte 1079 * 7680 = 8286720 and moves by -7680 each row.
    uint8_t* destination = bottomUp ? pixels + int64_t(s.height - 1) * rowBytes : pixels;
    if (PW_Convert(delivered.pixels, delivered.rowBytes, PW_QELPixelFormatToPWPixelFormat(delivered.format),
                   destination, bottomUp ? -int64_t(rowBytes) : rowBytes, PW_QELPixelFormatToPWPixelFormat(format),
                   uint32_t(s.width), uint32_t(s.height), kConvertQuality) != kPW_Success)
        return false;
    // Even after a bottom-up conversion this is the lowest address, matching the positive
    // `rowBytes`.
    source = pixels;
    return true;
}

ExternalCompressor::ExternalCompressor(std::shared_ptr<Pallant::Compressor> codec, const PixelFormat& defaultFormat)
    : mCodec(std::move(codec)), mDefaultFormat(defaultFormat) {}

ExternalCompressor::~ExternalCompressor() {
    // End is called only after an Initialize, so a codec that was made but never started is just
    // released.
    if (mInitialized && mCodec) mCodec->End();
}

// The codec's first supported input format wins; the default serves when there is no codec or its
// list is empty.
PixelFormat ExternalCompressor::GetPixelFormat() const {
    if (mCodec) {
        const std::vector<PixelFormat> formats = mCodec->GetSupportedInputFormats();
        if (!formats.empty()) return formats.front();
    }
    return mDefaultFormat;
}

// A format with name 0 and the properties that belong to that name counts as not given, and the
// codec's own choice takes its place.
PixelFormat ExternalCompressor::InputFormatFor(const PixelFormat& given) const {
    const PixelFormat empty{0, qelmediatypes::LookupPropertiesForName(0)};
    return given == empty ? GetPixelFormat() : given;
}

void ExternalCompressor::Initialize(uint32_t width, uint32_t height, uint8_t flag, uint32_t count,
                                    const PixelFormat& format, const Pallant::CodecParams& params) {
    // Without a codec the object still exists but stays uninitialized, and each Compress on it
    // returns false.
    if (!mCodec) return;
    mCodec->Initialize(width, height, flag, count, format, params);
    mInitialized = 1;
}

bool ExternalCompressor::Compress(const void* source, uint32_t size, int32_t rowBytes, void** output,
                                  uint32_t* outputSize) {
    if (!mCodec) return false;
    return mCodec->Compress(source, size, rowBytes, output, outputSize) == Pallant::kCompressorOK;
}

AnimationCompressor::AnimationCompressor(uint32_t width, uint32_t height, uint8_t alpha, uint32_t count,
                                         const PixelFormat& inputFormat)
    : ExternalCompressor(Pallant::CodecFactory::MakeCompressor(FourCC("anim")), {PixelFormatName("argb"), 0x82120}) {
    Initialize(width, height, alpha, count, InputFormatFor(inputFormat), {});
}

DNxHDCompressor::DNxHDCompressor(uint32_t width, uint32_t height, uint8_t flag, uint32_t count,
                                 const PixelFormat& inputFormat, uint32_t compressionID, int32_t alphaType)
    : ExternalCompressor(Pallant::CodecFactory::IsCompressorAvailable(FourCC("dnhd"))
                             ? Pallant::CodecFactory::MakeCompressor(FourCC("dnhd"))
                             : nullptr,
                         {PixelFormatName("bgra"), 0x80120}) {
    // Settled once, because the codec parameters and Initialize have to be given the same format.
    const PixelFormat format = InputFormatFor(inputFormat);
    Initialize(width, height, flag, count, format, Pallant::MakeDNxHDCodecParams(format, compressionID, 0, alphaType));
}

ProResExternalCompressor::ProResExternalCompressor(uint32_t width, uint32_t height, uint8_t alpha, uint32_t count,
                                                   const PixelFormat& inputFormat, int32_t fieldType,
                                                   uint32_t codecCode, uint16_t primaries, uint16_t transfer,
                                                   uint16_t matrix, uint32_t& targetFrameSize)
    : ExternalCompressor(Pallant::CodecFactory::MakeCompressor(codecCode), {PixelFormatName("Argb"), 0x82124}) {
    // Zeroed before the codec check, so that without a codec the caller reads 0 and sets up no
    // flushing.
    targetFrameSize = 0;
    if (!mCodec) return;
    Initialize(width, height, alpha, count, inputFormat,
               Pallant::MakeProResCompressorParams(fieldType, primaries, transfer, matrix));
    Pallant::GetProResTargetFrameSize(mCodec, &targetFrameSize);
}

// The number of samples between flushes, 0 for none. A target of 1000000 bytes gives 4194304 /
// 1000000 = 4; one of 20000 gives 209, which is cut to 120. A target above 4194304 bytes also
// gives 0.
uint64_t ProResFlushInterval(uint32_t targetFrameSize) {
    if (targetFrameSize == 0) return 0;
    return std::min(kProResRunBytes / targetFrameSize, kProResRunSamples);
}

const PixelFormat& DNxCompressedFrameFormat() { return sDNxCompressedFrameFormat; }

void Wrenfield::MakeAnimationCompressedFrame(GV::IVideoFrameRef& out, void* frameBuffer) {
    out.Reset();
    DeliveredBuffer delivered;
    if (!ReadDeliveredBuffer(*this, frameBuffer, delivered)) return;
    const ExportSettings& s = mSettings;
    const auto make = [this, &s]() -> std::shared_ptr<IExternalCompressor> {
        return std::make_shared<AnimationCompressor>(uint32_t(GetVideoWidthParam(GetExporterID())),
                                                     uint32_t(GetVideoHeightParam(GetExporterID())),
                                                     uint8_t(HasAlpha(s.bitDepthCode)), kPictureCount,
                                                     mRenderPixelFormat);
    };
    // A compressor the export already holds is used without looking at the codec parameter; the
    // parameter only decides whether a new one may be made.
    std::shared_ptr<IExternalCompressor> compressor = mExternalCompressor.load();
    if (!compressor && GetVideoCodecParam(GetExporterID()) == FourCC("rle "))
        compressor = CompressorOf(*this, AnimationCompressorMutex, make);
    if (!compressor) return;

    // Rows of a bottom-up format are written from the last row up; the codec then reads the
    // first row in memory as the bottom one.
    const bool bottomUp = PW_IsOriginBottomLeft(PW_QELPixelFormatToPWPixelFormat(mRenderPixelFormat));
    const uint8_t* source = delivered.pixels;
    int32_t rowBytes = delivered.rowBytes;
    GV::IVideoFrameRef temporary;
    // A bottom-up format is converted even when the delivered format matches, since that pass is
    // what puts the rows in the order described above.
    if ((delivered.format != mRenderPixelFormat || bottomUp) &&
        !ConvertIntoTemporary(*this, delivered, mRenderPixelFormat,
                              {int32_t(s.pixelAspectNumerator), int32_t(s.pixelAspectDenominator)}, bottomUp,
                              temporary, source, rowBytes))
        return;
    uint32_t size = 0;
    if (!PictureBytes(rowBytes, s.height, size)) return;
    // Taken only now, so the conversion above runs outside the lock and threads wait only for the
    // compression itself.
    qelcore::threads::RecursiveMutexLock lock(AnimationCompressorMutex, kLockLimitMs);
    CompressIntoFrame(*compressor, source, size, rowBytes, s, LookupPixelFormat(CompressedFrameFormatName(FourCC("rle "))),
                      kRec709ColorSpace, out);
}

void Wrenfield::MakeDNxHDCompressedFrame(GV::IVideoFrameRef& out, void* frameBuffer) {
    out.Reset();
    const ExportSettings& s = mSettings;
    // The render format as the host names it.
    const PixelFormat input = GV::SDKToBEPixelFormat(GV::BEToSDKPixelFormat(mRenderPixelFormat));
    const auto make = [this, &input]() -> std::shared_ptr<IExternalCompressor> {
        const uint32_t id = GetExporterID();
        // Read only when a compressor is made, as are the dimensions and the compression ID; later
        // frames use what it was built with.
        const int32_t alphaType =
            ParamFieldValue<int32_t>(ReadParamRecord(mExportParamSuite, id, mParamGroup, kDNxAlphaTypeParam).value);
        return std::make_shared<DNxHDCompressor>(uint32_t(GetVideoWidthParam(id)), uint32_t(GetVideoHeightParam(id)), 1,
                                                 kPictureCount, input,
                                                 mDNxParamHelper.GetEncodedCompressionID(id, mParamGroup, mExportParamSuite),
                                                 alphaType);
    };
    std::shared_ptr<IExternalCompressor> compressor = mExternalCompressor.load();
    if (!compressor && IsDNxCodec(GetVideoCodecParam(GetExporterID())))
        compressor = CompressorOf(*this, DNxHDCompressorMutex, make);
    if (!compressor) return;

    DeliveredBuffer delivered;
    if (!ReadDeliveredBuffer(*this, frameBuffer, delivered)) return;
    // The codec reads its rows top row first in every format.
    const uint8_t* source = delivered.pixels;
    int32_t rowBytes = delivered.rowBytes;
    GV::IVideoFrameRef temporary;
    // Compares the Pixwold formats, so two formats that map to the same Pixwold format are passed
    // on without a conversion.
    if (PW_QELPixelFormatToPWPixelFormat(delivered.format) != PW_QELPixelFormatToPWPixelFormat(input) &&
        !ConvertIntoTemporary(*this, delivered, input, qelmediatypes::kPixelAspectRatio_Square, false, temporary,
                              source, rowBytes))
        return;
    uint32_t size = 0;
    if (!PictureBytes(rowBytes, s.height, size)) return;
    qelcore::threads::RecursiveMutexLock lock(DNxHDCompressorMutex, kLockLimitMs);
    CompressIntoFrame(*compressor, source, size, rowBytes, s, sDNxCompressedFrameFormat, kRec709ColorSpace, out);
}

// Gives the codec's input in `source` and `rowBytes`: the host's own buffer when it can be used
// directly, otherwise a converted picture held by `temporary`. The caller has to keep both the
// frame buffer and `temporary` until compression is done.
bool PreProcessProResFrame(Wrenfield& exporter, void* frameBuffer, const uint8_t*& source, int32_t& rowBytes,
                           GV::IVideoFrameRef& temporary, int32_t frameIndex) {
    const tr::ScopedBlock block(kPreProcessProResFrameBlockProvider, PreProcessProResFrameBlockName(), frameIndex);
    DeliveredBuffer delivered;
    if (!ReadDeliveredBuffer(exporter, frameBuffer, delivered)) return false;
    source = delivered.pixels;
    rowBytes = delivered.rowBytes;
    const ExportSettings& s = exporter.mSettings;
    const PixelFormat& input = exporter.mRenderPixelFormat;
    uint32_t width = uint32_t(s.width);
    if (!NeedsCompressorConversion(delivered.format, input, width)) return true;

    uint8_t* pixels = nullptr;
    int32_t temporaryRowBytes = 0;
    // Rows of the packed 4:4:4 formats that are stored bottom up are written whole, pixel by
    // pixel: their memory need not be cleared first.
    const qelmediatypes::PixelAspectRatio aspect{int32_t(s.pixelAspectNumerator), int32_t(s.pixelAspectDenominator)};
    const int32_t made =
        qelmediatypes::IsBottomUpPacked(input.flags)
            ? QL::CreateVideoFrameForOverwrite(temporary, input, width, uint32_t(s.height), aspect,
                                               delivered.frame->GetColorSpace())
            : QL::CreateVideoFrame(temporary, input, width, uint32_t(s.height), aspect,
                                   delivered.frame->GetColorSpace(), false, false);
    if (made < 0 || !FrameRows(temporary, pixels, temporaryRowBytes)) return false;
    ConvertFrameForCompressor(delivered.format, delivered.pixels, delivered.rowBytes, uint32_t(s.width),
                              uint32_t(s.height), input, pixels, temporaryRowBytes);
    source = pixels;
    rowBytes = temporaryRowBytes;
    return true;
}

void MakeProResCompressedFrame(Wrenfield& exporter, GV::IVideoFrameRef& out, void* frameBuffer, int64_t frameTime) {
    out.Reset();
    const ExportSettings& s = exporter.mSettings;
    // Whole frames before this time: with a duration of 10, time 25 gives index 2. A duration of 0
    // or less gives 0 and avoids the division. The index only labels the trace blocks.
    const int32_t index = s.frameDuration > 0 ? int32_t(uint64_t(frameTime) / uint64_t(s.frameDuration)) : 0;
    const tr::ScopedBlock block(kMakeProResCompressedFrameBlockProvider, MakeProResCompressedFrameBlockName(), index);
    const uint8_t* source = nullptr;
    int32_t rowBytes = 0;
    GV::IVideoFrameRef temporary;
    if (!PreProcessProResFrame(exporter, frameBuffer, source, rowBytes, temporary, index)) return;
    uint32_t size = 0;
    if (!PictureBytes(rowBytes, s.height, size)) return;
    // The colour space of the delivered frame goes with the compressed one.
    const GV::IVideoFrameRef delivered = QL::GetVideoFrameFromVixel(frameBuffer);
    if (!delivered) return;

    // Held from here to the end, so the compressor is fetched or made and then used under one
    // lock, and its output is copied before another thread can compress.
    qelcore::threads::RecursiveMutexLock lock(ProResCompressorMutex, kLockLimitMs);
    const std::shared_ptr<IExternalCompressor> compressor = CompressorOf(exporter, ProResCompressorMutex, [&] {
        uint32_t targetFrameSize = 0;
        auto made = std::make_shared<ProResExternalCompressor>(
            uint32_t(s.width), uint32_t(s.height), uint8_t(HasAlpha(s.bitDepthCode)), kPictureCount,
            exporter.mRenderPixelFormat, s.fieldType, s.videoCodec, exporter.mColorPrimaries,
            exporter.mTransferCharacteristics, exporter.mMatrixCoefficients, targetFrameSize);
        // Runs only when the compressor is made. An interval of 0 leaves the export's flush fields
        // as they were.
        if (const uint64_t interval = ProResFlushInterval(targetFrameSize)) {
            exporter.mProResFlushEnabled = 1;
            exporter.mProResFlushInterval = interval;
        }
        return std::shared_ptr<IExternalCompressor>(std::move(made));
    });
    CompressIntoFrame(*compressor, source, size, rowBytes, s, LookupPixelFormat(CompressedFrameFormatName(s.videoCodec)),
                      delivered->GetColorSpace(), out);
}

}  // namespace Wrenfield
