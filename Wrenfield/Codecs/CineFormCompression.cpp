/*
 * Makes CineForm samples for the export in two ways: it encodes a delivered picture, or it takes a
 * delivered sample that is already compressed and rewrites the metadata in it. Both ways get their
 * values from ReadTimecodeSource and CineFormValuesOfFrame, so timecode, timebase and GUID follow
 * the same rules. An encoded picture gets them through the encoder's metadata handle, a delivered
 * sample by a walk over the tuples of its metadata chunk. Both need the codec to be available and
 * otherwise leave the output frame empty.
 */
#include "CFHDEncoder/CFHDEncoder.h"
#include "Codecs/CineFormMetadata.h"
#include "Codecs/ExternalCompressors.h"
#include "Export/FramePipeline.h"
#include "Pallant/CodecFactory.h"
#include "ParamUtils.h"
#include "Export/PixelFormatUtils.h"
#include "Pixwold/Pixwold.h"
#include "Module/Wrenfield.h"
#include "qelmediatypes/PixelFormatProperties.h"
#include "qelmediatypes/TickTime.h"
#include "qelmediatypes/Timecode.h"
#include "sdk/ExportInfoSuite.h"
#include "sdk/MemoryManagerSuite.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <vector>

namespace Wrenfield {

namespace {

using qelmediatypes::PixelFormat;
using qelmediatypes::PixelFormatName;

// Stands in for a duration of 0, so that the divisions by a frame duration never divide by zero.
constexpr int64_t kLargestDuration = std::numeric_limits<int64_t>::max();
const PixelFormat kArgb16{PixelFormatName("Argb"), 0x82124};

constexpr uint32_t kTagTimecode = CFHD_MetadataTag("TIMC");
constexpr uint32_t kTagTimebase = CFHD_MetadataTag("TIMB");
constexpr uint32_t kTagDropFrame = CFHD_MetadataTag("TIMD");
constexpr uint32_t kTagFrameNumber = CFHD_MetadataTag("UFRM");
constexpr uint32_t kTagChannel = CFHD_MetadataTag("VCHN");
constexpr uint32_t kTagGuid = CFHD_MetadataTag("GUID");
// Metadata value types.
constexpr uint32_t kTypeText = 1, kTypeUnsigned32 = 2, kTypeByte = 4, kTypeGuid = 7;

bool CineFormAvailable() { return Pallant::CodecFactory::IsDecompressorAvailable(FourCC("CFHD"), 5); }

// Copies the bytes because a sample pointer need not be aligned for a 32-bit read; the value comes
// out in the machine's byte order.
uint32_t LoadU32(const uint8_t* p) {
    uint32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

// Closes what was opened, on every way out.
struct EncoderCloser {
    CFHD_EncoderRef encoder = nullptr;
    CFHD_MetadataRef metadata = nullptr;
    // A handle that is null is skipped, which is why a failed open sets its handle back to null
    // before returning.
    ~EncoderCloser() {
        if (metadata) CFHD_MetadataClose(metadata);
        if (encoder) CFHD_CloseEncoder(encoder);
    }
};

struct EncoderSettings {
    CFHD_PixelFormat input = kCFHD_PixelFormat2VUY;
    CFHD_EncodedFormat encoded = kCFHD_EncodedFormatYUV422;
    uint32_t flags = 0;
    uint32_t quality = 1;
};

// Codes other than 2 and 3 (stored settings of another codec) are encoded as 4:2:2 without
// flags; their rows are those of the render format, which is v210 with deep colour as for code 2.
EncoderSettings SettingsFor(const ExportSettings& s) {
    EncoderSettings e;
    // Quality 0 is encoded as 1. With code 2 and a height of 576 it therefore gets both the quick
    // and the standard definition flag.
    e.quality = s.videoQuality == 0 ? 1u : uint32_t(s.videoQuality);
    if (s.bitDepthCode != 3) e.input = s.deepColor ? kCFHD_PixelFormatV210 : kCFHD_PixelFormat2VUY;
    if (s.bitDepthCode == 2) {
        e.flags = (e.quality == 1 || e.quality == 2 ? kCFHD_EncodingFlagsQuick : 0u) |
                  (s.height <= 576 ? kCFHD_EncodingFlagsStandardDefinition : 0u);
    } else if (s.bitDepthCode == 3) {
        e.input = s.deepColor ? kCFHD_PixelFormatB64A : kCFHD_PixelFormatBGRA;
        e.encoded = kCFHD_EncodedFormatRGBA4444;
    }
    return e;
}

bool AddTimecode(CFHD_MetadataRef m, const std::array<char, 11>& text) {
    return CFHD_MetadataAdd(m, kTagTimecode, kTypeText, text.size(), text.data(), false) == kCFHD_ErrorOkay;
}
bool AddFrameNumber(CFHD_MetadataRef m, uint32_t frame) {
    return CFHD_MetadataAdd(m, kTagFrameNumber, kTypeUnsigned32, sizeof frame, &frame, false) == kCFHD_ErrorOkay;
}
bool AddGuid(CFHD_MetadataRef m, const std::array<uint8_t, 16>& guid) {
    return CFHD_MetadataAdd(m, kTagGuid, kTypeGuid, guid.size(), guid.data(), false) == kCFHD_ErrorOkay;
}

}  // namespace

TimecodeSource ReadTimecodeSource(const Wrenfield& exporter) {
    TimecodeSource source{0, exporter.mSettings.frameDuration, false};
    const zpExportInfoSuite* info = exporter.mExportInfoSuite;
    // The host's answer carries a pointer to the record at byte 4. That offset is not aligned for
    // a 64-bit pointer, so the pointer is copied out with memcpy and not read through a cast.
    alignas(8) uint8_t answer[16] = {};
    if (info && info->GetExportSourceInfo &&
        info->GetExportSourceInfo(exporter.GetExporterID(), kExportInfoTimecodeSource, answer) == kZpResultSuccess) {
        zpExportTimecodeSourceRec* record = nullptr;
        std::memcpy(&record, answer + 4, sizeof record);
        if (record) {
            // The values are copied before the record is disposed of through the host's memory
            // suite; nothing may read the record after that.
            source = {record->startTime, record->frameDuration, record->dropFrame != 0};
            const zpMemoryManagerSuite* memory = exporter.mMemoryManagerSuite;
            if (memory && memory->PrDisposePtr) memory->PrDisposePtr(record);
        }
    }
    if (source.frameDuration == 0) source.frameDuration = kLargestDuration;
    return source;
}

std::array<char, 11> CineFormTimecodeText(int64_t time, int64_t frameDuration) {
    if (frameDuration == 0) frameDuration = kLargestDuration;
    // A negative duration gives rate 0.0, the same rate that stands for having no timecode.
    const double rate = frameDuration > 0 ? double(qelmediatypes::kTicksPerSecond) / double(frameDuration) : 0.0;
    const qelmediatypes::TimeDisplay display = qelmediatypes::GetTimeDisplayForFrameRate(rate, false, false, 102, false);
    int32_t h = 0, m = 0, s = 0, f = 0;
    if (!qelmediatypes::TimeToHMSF(time, rate, display, h, m, s, f)) h = m = s = f = 0;
    char text[16];
    // The remainders keep hours and frames to two digits, so the text fills exactly the 11
    // characters copied below: hour 101 is written as 01.
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", h % 100, m, s, f % 100);
    std::array<char, 11> out{};
    std::memcpy(out.data(), text, out.size());
    return out;
}

uint8_t CineFormTimebase(int64_t frameDuration) {
    if (frameDuration <= 0) frameDuration = kLargestDuration;
    // Adding 0.5 before the truncation rounds to the nearest integer: 29.97 gives 30.47 and so 30,
    // 23.976 gives 24.
    return uint8_t(int64_t(std::trunc(double(qelmediatypes::kTicksPerSecond) / double(frameDuration) + 0.5)));
}

CineFormSampleValues CineFormValuesOfFrame(const TimecodeSource& source, int32_t frameIndex,
                                           const std::array<uint8_t, 16>& guid) {
    CineFormSampleValues v;
    // Index 0 gives the source's start time itself. The frame number below counts from the start
    // of the export and does not include that start time.
    const int64_t time = qelmediatypes::TickTime(source.startTime).AddFrames(frameIndex, source.frameDuration).Ticks();
    v.timecode = CineFormTimecodeText(time, source.frameDuration);
    v.timebase = CineFormTimebase(source.frameDuration);
    v.dropFrame = source.dropFrame ? 1 : 0;
    v.frameNumber = uint32_t(frameIndex);
    v.guid = guid;
    return v;
}

std::optional<CineFormChunk> FindCineFormMetadataChunk(const uint8_t* sample, size_t size) {
    if (!sample) return std::nullopt;
    const size_t searchEnd = std::min(kCFHD_MetadataChunkSearchBytes, size);
    for (size_t offset = 0; offset + 4 <= searchEnd; offset += 4) {
        if (sample[offset] != 0xBF || sample[offset + 1] != 0xFE) continue;
        // The two bytes after the marker are a big-endian count of 4-byte words, and the size
        // includes the 4-byte header. Bytes 00 40 mean 64 words, so 256 bytes. The mask keeps 16
        // bits, so a count of 0x4000 becomes 0 and is refused below.
        const size_t chunkSize = ((size_t(sample[offset + 2]) << 8 | sample[offset + 3]) * 4) & 0xFFFF;
        // The first marker decides: a bad size ends the search instead of moving on to a later
        // marker. The subtraction can't wrap, as the loop keeps offset + 4 within the sample.
        if (chunkSize < 4 || chunkSize > size - offset) return std::nullopt;
        // A chunk of 256 bytes at offset 1000 gets the limit 1024 and the end 1256.
        return CineFormChunk{offset, std::min(kCFHD_MetadataChunkSearchBytes, offset + chunkSize), offset + chunkSize};
    }
    return std::nullopt;
}

bool PatchCineFormMetadataChunk(uint8_t* sample, size_t size, const CineFormSampleValues& values) {
    const std::optional<CineFormChunk> chunk = FindCineFormMetadataChunk(sample, size);
    if (!chunk) return false;
    struct Write {
        size_t at;
        const void* bytes;
        size_t size;
    };
    // Writes are only collected during the walk and applied after it, so a bad tuple found late
    // still leaves the sample untouched. The entries point into `values` and at `frameNumber`,
    // which both outlive the list.
    std::vector<Write> writes;
    const uint32_t frameNumber = values.frameNumber;
    const bool dropFrame = CineFormTimebaseHasDropFrame(values.timebase);
    uint32_t rewritten = 0;  // one bit per tag of the four that count
    size_t pos = chunk->offset + 4;
    // The limit bounds where a tuple starts; its header and value must lie inside the chunk.
    while (pos < chunk->limit && pos + 8 <= chunk->end && std::popcount(rewritten) < 4) {
        const uint32_t tag = LoadU32(sample + pos);
        // Only the low 24 bits are the size; the top byte of the word is left out.
        const size_t valueSize = LoadU32(sample + pos + 4) & 0xFFFFFF;
        const size_t at = pos + 8;
        // Compared by subtraction, which can't wrap because the loop has checked that the 8-byte
        // header fits before the end.
        if (valueSize > chunk->end - at) return false;  // runs past the chunk
        Write w{at, nullptr, 0};
        // TIMD and unknown tags leave this at 0, so they don't count towards the four that end the
        // walk.
        uint32_t bit = 0;
        if (tag == kTagTimebase) w = {at, &values.timebase, 1}, bit = 1;
        else if (tag == kTagTimecode) w = {at, values.timecode.data(), values.timecode.size()}, bit = 2;
        else if (tag == kTagGuid) w = {at, values.guid.data(), values.guid.size()}, bit = 4;
        else if (tag == kTagFrameNumber) w = {at, &frameNumber, sizeof frameNumber}, bit = 8;
        else if (tag == kTagDropFrame && dropFrame) w = {at, &values.dropFrame, 1};
        if (w.bytes) {
            if (valueSize < w.size) return false;  // too small for its value
            writes.push_back(w);
        }
        rewritten |= bit;
        // Values are padded to 4 bytes: an 11-byte timecode takes 12, and its tuple 20 with the
        // header. Padding can carry the position past the end, which the loop condition catches.
        pos = at + ((valueSize + 3) & ~size_t(3));
    }
    for (const Write& w : writes) std::memcpy(sample + w.at, w.bytes, w.size);
    return !writes.empty();
}

void Convert15To16BitInPlace(const GV::IVideoFrameRef& frame) {
    if (!frame) return;
    const PixelFormat format = frame->GetPixelFormat();
    const uint32_t p = format.flags;
    // Other formats pass through unchanged, so the caller can hand over every converted frame
    // without checking its format first.
    if (!qelmediatypes::IsPackedFamily(p) || (p & 0x1800) != 0 || GetBitsPerChannel(format) != 16) return;
    uint8_t* pixels = nullptr;
    int32_t rowBytes = 0;
    if (!FrameRows(frame, pixels, rowBytes)) return;
    PW_Convert_15u_To_16u_InPlace(pixels, rowBytes, frame->GetWidth(), frame->GetHeight());
}

// Encodes one picture with an encoder and a metadata handle opened for this call alone. The
// metadata is filled before the encoder is prepared, updated with the frame's values, and attached
// before the encode. Any failing step returns with `out` empty.
void Wrenfield::MakeCineFormCompressedFrame(GV::IVideoFrameRef& out, void* frameBuffer, int32_t frameIndex) {
    out.Reset();
    if (!CineFormAvailable()) return;
    DeliveredBuffer delivered;
    if (!ReadDeliveredBuffer(*this, frameBuffer, delivered)) return;
    const ExportSettings& s = mSettings;

    // 16-bit ARGB is converted from the last row up, and widened from the host's 15-bit range.
    const bool argb16 = mRenderPixelFormat == kArgb16;
    const uint8_t* source = delivered.pixels;
    int32_t rowBytes = delivered.rowBytes;
    GV::IVideoFrameRef temporary;
    // 16-bit ARGB takes this path even when the formats match, because the flip and the widening
    // need a buffer other than the host's. `source` then points into `temporary`, which has to
    // live until the encode is done.
    if (delivered.format != mRenderPixelFormat || argb16) {
        if (!ConvertIntoTemporary(*this, delivered, mRenderPixelFormat,
                                  {int32_t(s.pixelAspectNumerator), int32_t(s.pixelAspectDenominator)}, argb16,
                                  temporary, source, rowBytes))
            return;
        Convert15To16BitInPlace(temporary);
    }
    const EncoderSettings settings = SettingsFor(s);

    EncoderCloser open;
    if (CFHD_OpenEncoder(&open.encoder, nullptr) != kCFHD_ErrorOkay) {
        open.encoder = nullptr;
        return;
    }
    if (CFHD_MetadataOpen(&open.metadata) != kCFHD_ErrorOkay) {
        open.metadata = nullptr;
        return;
    }
    CFHD_MetadataRef m = open.metadata;
    const TimecodeSource timecode = ReadTimecodeSource(*this);
    const std::array<uint8_t, 16> guid = mExportGuid.GetPlatformGUID();
    // Index 0 gives the values at the start of the export; the timebase and the drop-frame flag
    // depend only on the source and hold for every frame.
    const CineFormSampleValues start = CineFormValuesOfFrame(timecode, 0, guid);
    const uint32_t channel = 1;
    bool added = AddTimecode(m, start.timecode) &&
                 CFHD_MetadataAdd(m, kTagTimebase, kTypeByte, 1, &start.timebase, false) == kCFHD_ErrorOkay;
    if (added && CineFormTimebaseHasDropFrame(start.timebase))
        added = CFHD_MetadataAdd(m, kTagDropFrame, kTypeByte, 1, &start.dropFrame, false) == kCFHD_ErrorOkay;
    added = added && AddFrameNumber(m, uint32_t(frameIndex)) &&
            CFHD_MetadataAdd(m, kTagChannel, kTypeUnsigned32, sizeof channel, &channel, false) == kCFHD_ErrorOkay &&
            AddGuid(m, guid);
    if (!added || CFHD_PrepareToEncode(open.encoder, uint32_t(s.width), uint32_t(s.height), settings.input,
                                       settings.encoded, settings.flags, settings.quality) != kCFHD_ErrorOkay)
        return;

    // The frame's own timecode replaces the start's.
    const CineFormSampleValues frame = CineFormValuesOfFrame(timecode, frameIndex, guid);
    if (!AddTimecode(m, frame.timecode) || !AddFrameNumber(m, frame.frameNumber) || !AddGuid(m, guid)) return;

    void* data = nullptr;
    size_t size = 0;
    if (CFHD_MetadataAttach(open.encoder, m) != kCFHD_ErrorOkay ||
        CFHD_EncodeSample(open.encoder, source, rowBytes) != kCFHD_ErrorOkay ||
        CFHD_GetSampleData(open.encoder, &data, &size) != kCFHD_ErrorOkay || !data || size == 0)
        return;
    const PixelFormat compressed = qelmediatypes::LookupPixelFormat(CompressedFrameFormatName(FourCC("CFHD")));
    // Copies the sample while the encoder is still open; `open` closes it on return, and `data`
    // must not be used after that.
    CopyIntoCustomFrame(out, compressed, uint32_t(s.width), uint32_t(s.height), data, size, kUnknownPixelAspect,
                        kRec709ColorSpace);
}

void Wrenfield::PatchCineFormSampleMetadata(GV::IVideoFrameRef& out, void* frameBuffer, int32_t frameIndex) {
    out.Reset();
    if (!CineFormAvailable()) return;
    const GV::IVideoFrameRef delivered = QL::GetVideoFrameFromVixel(frameBuffer);
    const QL::IVideoFrameMemoryAccess* memory = QL::GetMemoryAccess(delivered);
    // A sample that can't be read or patched is handed on as delivered, so the export still gets
    // its frame.
    if (!memory || !memory->GetPixelAddress() || memory->GetRowBytes() <= 0) {
        out = delivered;
        return;
    }
    const uint8_t* bytes = memory->GetPixelAddress();
    // The compressed sample lies in the frame as a single row, so its row bytes are the size of
    // the whole sample.
    const size_t size = size_t(memory->GetRowBytes());
    const CineFormSampleValues values =
        CineFormValuesOfFrame(ReadTimecodeSource(*this), frameIndex, mExportGuid.GetPlatformGUID());
    // The rewrite goes into a copy of the delivered bytes: the host may serve one buffer for
    // several frames.
    std::vector<uint8_t> patched(bytes, bytes + size);
    if (!PatchCineFormMetadataChunk(patched.data(), patched.size(), values)) {
        out = delivered;
        return;
    }
    // Format, dimensions, aspect ratio and colour space come from the delivered frame; only the
    // metadata bytes differ.
    CopyIntoCustomFrame(out, delivered->GetPixelFormat(), delivered->GetWidth(), delivered->GetHeight(), patched.data(),
                        size, delivered->GetPixelAspectRatio(), delivered->GetColorSpace());
}

}  // namespace Wrenfield
