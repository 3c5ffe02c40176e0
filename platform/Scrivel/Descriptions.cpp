/*
 * Holds the media descriptions of a track and turns each into its QuickTime sample entry. The
 * factories store their arguments as they come and return null when memory runs out, while several
 * setters of the image description check their own values and return an error code. Valid() then
 * tests the values against what the file fields can hold, and Write relies on it, since it narrows
 * without checking. Each Write opens its entry with OpenEntry, appends the fields in file order
 * and closes nested boxes before the entry itself.
 */
#include "Descriptions.h"

#include <boost/locale/encoding_utf.hpp>

#include <cmath>
#include <new>
#include <string_view>

#include "Scrivel/QTResults.h"
#include "Scrivel/QTWriter.h"

namespace QT {
namespace detail {
namespace {

// The first 16 bytes of every sample entry: header, 6 reserved bytes, data reference 1.
size_t OpenEntry(BoxBuilder& b, uint32_t type) {
    // The offset is returned for the caller's Close. Size and type take 8 bytes, so 8 + 6 + 2
    // makes the 16.
    const size_t box = b.Open(type);
    b.Zeros(6);
    b.U16(1);
    return box;
}

// Reduces the name to printable ASCII of at most 31 characters, which with the length byte fills
// the 32-byte Pascal field. Each UTF-16 unit outside 0x20 to 0x7E becomes one '?', so a character
// stored as a surrogate pair gives two. Null gives an empty name.
std::string CompressorName(const char16_t* name) {
    std::string out;
    if (name == nullptr) return out;
    for (const char16_t* p = name; *p != 0 && out.size() < 31; ++p)
        out.push_back((*p >= 0x20 && *p <= 0x7E) ? static_cast<char>(*p) : '?');
    return out;
}

struct PcmFormat {
    uint32_t bits;
    bool isFloat, bigEndian, isSigned;
};

// The one table of supported sample types: Valid refuses what is not in it, and BytesPerFrame and
// Write take width and flags from it. When it returns false, f is untouched, so callers that go on
// must have initialized it.
bool PcmFormatFor(int32_t type, PcmFormat& f) {
    switch (type) {
    case kSoundUInt8: f = {8, false, false, false}; return true;
    case kSoundSInt8: f = {8, false, true, true}; return true;
    case kSoundSInt16LE: f = {16, false, false, true}; return true;
    case kSoundSInt24LE: f = {24, false, false, true}; return true;
    case kSoundSInt32LE: f = {32, false, false, true}; return true;
    case kSoundFloat32LE: f = {32, true, false, true}; return true;
    case kSoundSInt16BE: f = {16, false, true, true}; return true;
    case kSoundSInt24BE: f = {24, false, true, true}; return true;
    case kSoundSInt32BE: f = {32, false, true, true}; return true;
    case kSoundFloat32BE: f = {32, true, true, true}; return true;
    default: return false;
    }
}

}  // namespace

// Converts up to the terminating zero; null gives an empty string. Running out of memory throws
// here, unlike in the factories.
std::string ToUtf8(const char16_t* text) {
    if (text == nullptr) return {};
    const std::u16string_view view(text);
    return boost::locale::conv::utf_to_utf<char>(view.data(), view.data() + view.size());
}

// ---- video

ImageDescription::ImageDescription(uint32_t code, std::string name, int32_t width,
                                   int32_t height, int32_t depth, int32_t fieldType,
                                   qelmediatypes::PixelAspectRatio par)
    : mFormat(code), mName(std::move(name)), mWidth(width), mHeight(height), mDepth(depth),
      mFieldType(fieldType), mPar(par) {}

// Takes any values, and the last call wins. Until it is called, Write leaves out the 'colr' box.
int32_t ImageDescription::SetColorTag(uint16_t primaries, uint16_t transfer, uint16_t matrix) {
    mHasColor = true;
    mColor[0] = primaries;
    mColor[1] = transfer;
    mColor[2] = matrix;
    return kNoErr;
}

// The values are four fractions in the order of the 'clap' box. Offsets may be zero or negative,
// so only their denominators are checked. A refused call leaves an earlier aperture in force.
int32_t ImageDescription::SetCleanAperture(int32_t widthN, int32_t widthD, int32_t heightN,
                                           int32_t heightD, int32_t hOffsetN, int32_t hOffsetD,
                                           int32_t vOffsetN, int32_t vOffsetD) {
    if (widthN <= 0 || widthD <= 0 || heightN <= 0 || heightD <= 0 || hOffsetD <= 0 ||
        vOffsetD <= 0)
        return kErrInvalidArgument;
    const int32_t v[8] = {widthN, widthD, heightN, heightD, hOffsetN, hOffsetD, vOffsetN, vOffsetD};
    std::copy(std::begin(v), std::end(v), mClap);
    mHasClap = true;
    return kNoErr;
}

// Replaces an earlier configuration, whereas AddExtension appends. The bytes are copied, so the
// caller keeps its buffer.
int32_t ImageDescription::AddDecoderConfiguration(const void* bytes, uint32_t size) {
    if (bytes == nullptr || size == 0) return kErrInvalidArgument;
    try {
        const auto* p = static_cast<const uint8_t*>(bytes);
        mDecoderConfig.assign(p, p + size);
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kNoErr;
}

int32_t ImageDescription::SetSpatialQuality(uint32_t quality) {
    mSpatialQuality = quality;
    return kNoErr;
}

// Extensions are written in the order they were added, and a repeated code gives a repeated box.
// Null with size 0 is allowed and makes a box with only a header.
int32_t ImageDescription::AddExtension(uint32_t code, const void* bytes, uint32_t size) {
    if (bytes == nullptr && size != 0) return kErrInvalidArgument;
    // The box header adds 8 bytes, so a larger payload would not fit the 32-bit box size.
    if (size > UINT32_MAX - 8) return kErrTooLarge;
    try {
        const auto* p = static_cast<const uint8_t*>(bytes);
        mExtensions.push_back({code, std::vector<uint8_t>(p, p + size)});
    } catch (const std::bad_alloc&) {
        return kErrOutOfMemory;
    }
    return kNoErr;
}

// Changes the type of the entry and, through it, which decoder configuration box Write chooses.
int32_t ImageDescription::SetDataFormat(uint32_t code) {
    if (code == 0) return kErrInvalidArgument;
    mFormat = code;
    return kNoErr;
}

int32_t ImageDescription::SetVendor(uint32_t code) {
    mVendor = code;
    return kNoErr;
}

// The field is 16 bits wide, hence the upper limit of 65535.
int32_t ImageDescription::SetFrameCount(int32_t frames) {
    if (frames < 1 || frames > 0xFFFF) return kErrInvalidArgument;
    mFrameCount = static_cast<uint16_t>(frames);
    return kNoErr;
}

int32_t ImageDescription::SetRevisionLevel(int32_t revision) {
    if (revision < 0 || revision > 0xFFFF) return kErrInvalidArgument;
    mRevision = static_cast<uint16_t>(revision);
    return kNoErr;
}

int32_t ImageDescription::TrackType() const { return kTrackVideo; }

// Width and height stop at 65535 because Write casts them to 16 bits, where 65536 would go out as
// 0. The aspect ratio terms must be positive because they are written as unsigned numbers.
bool ImageDescription::Valid() const {
    return mFormat != 0 && mWidth >= 1 && mWidth <= 0xFFFF && mHeight >= 1 &&
           mHeight <= 0xFFFF && mDepth >= 1 && mDepth <= 32 && mFieldType >= 0 &&
           mFieldType <= 2 && mPar.numerator > 0 && mPar.denominator > 0;
}

// The fixed part is 86 bytes, 16 from OpenEntry and 70 here. Readers look for the child boxes
// right after it, so these fields cannot be resized or reordered. The track size parameters are
// not used.
void ImageDescription::Write(BoxBuilder& b, uint32_t, uint32_t) const {
    const size_t entry = OpenEntry(b, mFormat);
    b.U16(0);  // version
    b.U16(mRevision);
    b.U32(mVendor);
    b.U32(0);  // temporal quality
    b.U32(mSpatialQuality);
    b.U16(static_cast<uint16_t>(mWidth));
    b.U16(static_cast<uint16_t>(mHeight));
    b.U32(0x00480000);  // 72 dpi
    b.U32(0x00480000);
    b.U32(0);  // data size
    b.U16(mFrameCount);
    b.Pascal(mName, 32);
    b.U16(static_cast<uint16_t>(mDepth));
    b.I16(-1);  // no colour table

    if (!mDecoderConfig.empty()) {
        // These three codes get 'hvcC' and any other format gets 'avcC', so a codec with a
        // different configuration box has to supply it through AddExtension.
        const bool hevc = mFormat == FourCC("hvc1") || mFormat == FourCC("hev1") ||
                          mFormat == FourCC("HEVC");
        b.Leaf(hevc ? FourCC("hvcC") : FourCC("avcC"), mDecoderConfig.data(), mDecoderConfig.size());
    }
    for (const Extension& e : mExtensions) b.Leaf(e.code, e.bytes.data(), e.bytes.size());
    if (mHasColor) {
        const size_t colr = b.Open(FourCC("colr"));
        b.U32(FourCC("nclc"));
        for (uint16_t c : mColor) b.U16(c);
        b.Close(colr);
    }
    // Field order as readers take it: 1 = top field first, 6 = bottom field first.
    const size_t fiel = b.Open(FourCC("fiel"));
    // The first byte is the number of fields, the second their order: type 0 gives 1, 0, type 1
    // gives 2, 1 and type 2 gives 2, 6. The box is written for progressive pictures too.
    b.U8(mFieldType == 0 ? 1 : 2);
    b.U8(mFieldType == 0 ? 0 : (mFieldType == 1 ? 1 : 6));
    b.Close(fiel);
    const size_t pasp = b.Open(FourCC("pasp"));
    b.U32(static_cast<uint32_t>(mPar.numerator));
    b.U32(static_cast<uint32_t>(mPar.denominator));
    b.Close(pasp);
    if (mHasClap) {
        const size_t clap = b.Open(FourCC("clap"));
        for (int32_t v : mClap) b.I32(v);
        b.Close(clap);
    }
    b.Close(entry);
}

// ---- sound

SoundDescription::SoundDescription(int32_t outputTrack, int32_t channels, double rate,
                                   int32_t type, ChannelDescriptions labels, bool monoDiscrete)
    : mOutputTrack(outputTrack), mChannels(channels), mRate(rate), mType(type),
      mLabels(std::move(labels)), mMonoDiscrete(monoDiscrete) {}

int32_t SoundDescription::TrackType() const { return kTrackSound; }

// Labels must be absent or one per channel. The isfinite test refuses infinity, which would pass
// the test against 0. The channel limit keeps the count within the low 16 bits of the layout tag
// in Write.
bool SoundDescription::Valid() const {
    PcmFormat f;
    return PcmFormatFor(mType, f) && mChannels >= 1 && mChannels <= 0xFFFF &&
           std::isfinite(mRate) && mRate > 0 &&
           (mLabels.empty() || mLabels.size() == static_cast<size_t>(mChannels));
}

// 24-bit stereo gives 24 / 8 * 2 = 6 bytes; an unknown type gives 0.
uint32_t SoundDescription::BytesPerFrame() const {
    PcmFormat f{};
    if (!PcmFormatFor(mType, f)) return 0;
    return f.bits / 8 * static_cast<uint32_t>(mChannels);
}

void SoundDescription::Write(BoxBuilder& b, uint32_t, uint32_t) const {
    PcmFormat f{};
    // The result is not looked at: Valid() must have accepted mType before.
    PcmFormatFor(mType, f);
    // Version 0 is used for 8 and 16-bit integers in mono or stereo at a whole rate below 65536.
    // 16-bit stereo at 48000 qualifies; a rate of 96000 or 44100.5, 24-bit samples or six channels
    // lead to version 2.
    const bool v0 = f.bits <= 16 && !f.isFloat && mChannels <= 2 && mRate < 65536.0 &&
                    mRate == std::floor(mRate);
    uint32_t format = FourCC("lpcm");
    if (v0) {
        // 8-bit samples have no byte order, so here the code tells signed from unsigned. At 16
        // bits it tells big-endian from little-endian, which is why 'twos' appears in both
        // branches.
        if (f.bits == 8)
            format = f.isSigned ? FourCC("twos") : FourCC("raw ");
        else
            format = f.bigEndian ? FourCC("twos") : FourCC("sowt");
    }
    const size_t entry = OpenEntry(b, format);
    if (v0) {
        b.U16(0);  // version
        b.U16(0);  // revision
        b.U32(0);  // vendor
        b.U16(static_cast<uint16_t>(mChannels));
        b.U16(static_cast<uint16_t>(f.bits));
        b.U16(0);  // compression id
        b.U16(0);  // packet size
        // 16.16 fixed point: 48000 becomes 0xBB800000. A rate of 65536 would not fit the upper 16
        // bits, hence the limit in v0.
        b.U32(static_cast<uint32_t>(mRate) << 16);
    } else {
        b.U16(2);  // version
        b.U16(0);
        b.U32(0);
        // Version 2 wants fixed values in these old fields, whatever the sound is; the real rate,
        // channel count and bit depth follow the structure size.
        b.U16(3);
        b.U16(16);
        b.U16(0xFFFE);
        b.U16(0);
        b.U32(0x00010000);
        // Counted from the start of the entry: 36 bytes before this field, 4 for it and 32 after
        // it, up to the 'chan' box.
        b.U32(72);  // size of the structure without extensions
        b.F64(mRate);
        b.U32(static_cast<uint32_t>(mChannels));
        b.U32(0x7F000000);
        b.U32(f.bits);
        // 24-bit integers give 0x8 | 0x4 = 0xC in little-endian and 0xE in big-endian;
        // little-endian float gives 0x9. The table marks floats as signed, so the last test has to
        // exclude them.
        uint32_t flags = 0x8;  // packed
        if (f.isFloat) flags |= 0x1;
        if (f.bigEndian) flags |= 0x2;
        if (f.isSigned && !f.isFloat) flags |= 0x4;
        b.U32(flags);
        // With one sample frame per packet, the bytes of a packet are those of a frame.
        b.U32(BytesPerFrame());
        b.U32(1);  // sample frames per packet
    }
    const size_t chan = b.OpenFull(FourCC("chan"), 0, 0);
    // Stereo without labels gives the tag 0x00930002: 147 (0x93) in the high half, the channel
    // count in the low half. mMonoDiscrete selects this form even when labels are present.
    if (mLabels.empty() || mMonoDiscrete) {
        b.U32((147u << 16) | static_cast<uint32_t>(mChannels));  // discrete channels in order
        b.U32(0);
        b.U32(0);
    } else {
        b.U32(0);  // layout given by the channel descriptions
        b.U32(0);
        b.U32(static_cast<uint32_t>(mLabels.size()));
        for (uint32_t label : mLabels) {
            b.U32(label);
            b.U32(0);  // flags
            // Three 32-bit values, so each channel description takes 20 bytes.
            b.Zeros(12);  // coordinates
        }
    }
    b.Close(chan);
    b.Close(entry);
}

// ---- timecode, text, captions

TimecodeDescription::TimecodeDescription(int32_t timescale, int32_t frameDuration, int32_t fps,
                                         bool dropFrame)
    : mTimescale(timescale), mFrameDuration(frameDuration), mFps(fps), mDropFrame(dropFrame) {}

int32_t TimecodeDescription::TrackType() const { return kTrackTimecode; }

// The frame count per second is written as a single byte, hence the limit of 255.
bool TimecodeDescription::Valid() const {
    return mTimescale > 0 && mFrameDuration > 0 && mFps >= 1 && mFps <= 255;
}

// At 29.97 drop frame, timescale 30000, duration 1001 and 30 frames per second are written with
// flags 0x3: the exact rate lies in the first two, the whole number serves for counting.
void TimecodeDescription::Write(BoxBuilder& b, uint32_t, uint32_t) const {
    const size_t entry = OpenEntry(b, FourCC("tmcd"));
    b.U32(0);                            // reserved
    b.U32(0x2 | (mDropFrame ? 0x1 : 0));  // wraps at 24 hours; drop frame
    b.U32(static_cast<uint32_t>(mTimescale));
    b.U32(static_cast<uint32_t>(mFrameDuration));
    b.U8(static_cast<uint8_t>(mFps));
    b.U8(0);
    b.Close(entry);
}

int32_t TextDescription::TrackType() const { return kTrackText; }

// The description carries no settings, so the same 60 bytes are written each time: 16 from
// OpenEntry and 44 here, the last being the length byte of the empty font name.
void TextDescription::Write(BoxBuilder& b, uint32_t, uint32_t) const {
    const size_t entry = OpenEntry(b, FourCC("text"));
    b.U32(0);     // display flags
    b.U32(0);     // justification: left
    b.Zeros(6);   // background colour
    b.Zeros(8);   // default text box
    b.Zeros(8);   // reserved
    b.U16(0);     // font number
    b.U16(0);     // font face
    b.U8(0);      // reserved
    b.U16(0);     // reserved
    b.Zeros(6);   // foreground colour: black
    b.Pascal("");  // font name
    b.Close(entry);
}

int32_t ClosedCaptionDescription::TrackType() const { return kTrackClosedCaption; }

// The entry is just the 16 common bytes, with no fields of its own.
void ClosedCaptionDescription::Write(BoxBuilder& b, uint32_t, uint32_t) const {
    b.Close(OpenEntry(b, FourCC("c608")));
}

}  // namespace detail

// ---- factories

template <typename T, typename... A>
static std::shared_ptr<T> MakeShared(A&&... args) {
    // Covers the allocation and the constructor. Arguments are evaluated before this try is
    // entered, so a failure while building one is the caller's to catch.
    try {
        return std::make_shared<T>(std::forward<A>(args)...);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

std::shared_ptr<QTImageDescription> CreateImageDescription(
    uint32_t codecCode, const char16_t* name, int32_t width, int32_t height, int32_t depth,
    int32_t fieldType, qelmediatypes::PixelAspectRatio pixelAspectRatio) {
    // CompressorName runs before MakeShared is entered, so a bad_alloc from it has to be caught
    // here.
    try {
        return MakeShared<detail::ImageDescription>(codecCode, detail::CompressorName(name), width,
                                                    height, depth, fieldType, pixelAspectRatio);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// The labels are copied into the description. A wrong label count or sample type still gives an
// object; Valid() is what reports it.
std::shared_ptr<QTSoundDescription> CreateSoundDescription(int32_t outputTrackIndex,
                                                           int32_t channels, double sampleRate,
                                                           int32_t sampleType,
                                                           const ChannelDescriptions& channelDescriptions,
                                                           bool monoDiscrete) {
    try {
        return MakeShared<detail::SoundDescription>(outputTrackIndex, channels, sampleRate,
                                                    sampleType, channelDescriptions, monoDiscrete);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Values are not checked here: a zero timescale gives an object whose Valid() is false.
std::shared_ptr<QTTimecodeDescription> CreateTimecodeDescription(int32_t timescale,
                                                                 int32_t frameDuration,
                                                                 int32_t framesPerSecond,
                                                                 bool dropFrame) {
    return MakeShared<detail::TimecodeDescription>(timescale, frameDuration, framesPerSecond,
                                                   dropFrame);
}

std::shared_ptr<QTTextDescription> CreateTextDescription() {
    return MakeShared<detail::TextDescription>();
}

std::shared_ptr<QTClosedCaptionDescription> CreateClosedCaptionDescription() {
    return MakeShared<detail::ClosedCaptionDescription>();
}

}  // namespace QT
