// The descriptions behind the public interfaces, and their sample entries.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "Boxes.h"
#include "Scrivel/QTDescriptions.h"

namespace QT::detail {

// What every description gives the writer.
class Entry {
public:
    virtual ~Entry() = default;
    // One of the kTrack constants, fixed for each class.
    virtual int32_t TrackType() const = 0;
    // Must be true before Write is called, since Write casts values to their file widths and does
    // not report errors.
    virtual bool Valid() const = 0;
    // Writes the sample entry (one child of 'stsd').
    virtual void Write(BoxBuilder& b, uint32_t trackWidth, uint32_t trackHeight) const = 0;
};

// A child box kept as type and payload; BoxBuilder::Leaf adds the 8-byte header on writing.
struct Extension {
    uint32_t code;
    std::vector<uint8_t> bytes;
};

// One object serves two sides: the caller fills it through QTImageDescription and the writer reads
// it through Entry. Nothing is locked, so setters must not run while Write does.
class ImageDescription final : public QTImageDescription, public Entry {
public:
    // Stores everything unchecked. A name longer than 31 bytes would be cut by Pascal on writing.
    ImageDescription(uint32_t code, std::string name, int32_t width, int32_t height,
                     int32_t depth, int32_t fieldType, qelmediatypes::PixelAspectRatio par);

    int32_t SetColorTag(uint16_t primaries, uint16_t transfer, uint16_t matrix) override;
    int32_t SetCleanAperture(int32_t widthN, int32_t widthD, int32_t heightN, int32_t heightD,
                             int32_t hOffsetN, int32_t hOffsetD, int32_t vOffsetN,
                             int32_t vOffsetD) override;
    int32_t AddDecoderConfiguration(const void* bytes, uint32_t size) override;
    int32_t SetSpatialQuality(uint32_t quality) override;
    int32_t AddExtension(uint32_t code, const void* bytes, uint32_t size) override;
    int32_t SetDataFormat(uint32_t code) override;
    int32_t SetVendor(uint32_t code) override;
    int32_t SetFrameCount(int32_t frames) override;
    int32_t SetRevisionLevel(int32_t revision) override;

    int32_t TrackType() const override;
    bool Valid() const override;
    void Write(BoxBuilder& b, uint32_t trackWidth, uint32_t trackHeight) const override;

private:
    uint32_t mFormat;
    std::string mName;
    // mFieldType is 0 for progressive; 1 and 2 are the two field orders that Write puts in 'fiel'.
    int32_t mWidth, mHeight, mDepth, mFieldType;
    qelmediatypes::PixelAspectRatio mPar;
    uint32_t mVendor = 0;
    uint32_t mSpatialQuality = 0;
    // Starts at 1, the least SetFrameCount accepts, so a description is writable without that
    // call.
    uint16_t mFrameCount = 1;
    uint16_t mRevision = 0;
    // A separate flag is needed because SetColorTag accepts zeros, so the values cannot show
    // whether they were set.
    bool mHasColor = false;
    uint16_t mColor[3] = {};
    bool mHasClap = false;
    // Numerator and denominator pairs for width, height, horizontal and vertical offset; written
    // only when mHasClap is set.
    int32_t mClap[8] = {};
    // Empty means no configuration box; AddDecoderConfiguration refuses zero bytes, so it cannot
    // be set to empty.
    std::vector<uint8_t> mDecoderConfig;
    std::vector<Extension> mExtensions;
};

// Stores the sample type as given; the entry's code and version are worked out from type, channels
// and rate on each Write.
class SoundDescription final : public QTSoundDescription, public Entry {
public:
    SoundDescription(int32_t outputTrack, int32_t channels, double rate, int32_t type,
                     ChannelDescriptions labels, bool monoDiscrete);
    int32_t TrackType() const override;
    bool Valid() const override;
    void Write(BoxBuilder& b, uint32_t trackWidth, uint32_t trackHeight) const override;
    // Bytes of one sample frame (all channels).
    uint32_t BytesPerFrame() const;

private:
    [[maybe_unused]] int32_t mOutputTrack;  // the output track it was made for; nothing reads it yet
    int32_t mChannels;
    // A double, so fractional rates survive; Write sends them out in the version 2 entry.
    double mRate;
    int32_t mType;
    // Empty, or one label for each channel, written in this order.
    ChannelDescriptions mLabels;
    // When true, the labels are left out on writing and the channels are declared as discrete.
    bool mMonoDiscrete;
};

class TimecodeDescription final : public QTTimecodeDescription, public Entry {
public:
    TimecodeDescription(int32_t timescale, int32_t frameDuration, int32_t fps, bool dropFrame);
    int32_t TrackType() const override;
    bool Valid() const override;
    void Write(BoxBuilder& b, uint32_t trackWidth, uint32_t trackHeight) const override;

private:
    // mTimescale / mFrameDuration is the exact rate, such as 30000 / 1001 for 29.97, and mFps the
    // whole number of frames counted per second, here 30.
    int32_t mTimescale, mFrameDuration, mFps;
    bool mDropFrame;
};

// Has no fields, so there is nothing for Valid to refuse.
class TextDescription final : public QTTextDescription, public Entry {
public:
    int32_t TrackType() const override;
    bool Valid() const override { return true; }
    void Write(BoxBuilder& b, uint32_t trackWidth, uint32_t trackHeight) const override;
};

// Stateless like TextDescription; only the track type and the entry's code tell it apart for a
// reader of the file.
class ClosedCaptionDescription final : public QTClosedCaptionDescription, public Entry {
public:
    int32_t TrackType() const override;
    bool Valid() const override { return true; }
    void Write(BoxBuilder& b, uint32_t trackWidth, uint32_t trackHeight) const override;
};

// UTF-16 (zero-terminated) to UTF-8.
std::string ToUtf8(const char16_t* text);

}  // namespace QT::detail
