// Sample descriptions of the QuickTime movie writer: what a track's samples are.
//
// The factories never answer null but for an allocation failure. Values that cannot make a
// valid description are kept, and QTWriter::AddTrack refuses the description with
// kErrInvalidDescription, so a caller that does not check the factory's answer still gets a
// clean failure.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "qelmediatypes/PixelRatio.h"

namespace QT {

// Common base of every description; QTWriter::AddTrack takes any of them and checks that it
// fits the track type.
class QTDescription {
public:
    virtual ~QTDescription() = default;
};

// A video sample description (a visual sample entry). The setters answer 0, or
// kErrInvalidArgument for a null pointer with a non-zero size or a zero denominator.
class QTImageDescription : public QTDescription {
public:
    // A 'colr' atom of type 'nclc' with these code points.
    virtual int32_t SetColorTag(uint16_t primaries, uint16_t transfer, uint16_t matrix) = 0;
    // A 'clap' atom: aperture width and height and the offsets of its centre, each N/D.
    virtual int32_t SetCleanAperture(int32_t widthN, int32_t widthD, int32_t heightN,
                                     int32_t heightD, int32_t hOffsetN, int32_t hOffsetD,
                                     int32_t vOffsetN, int32_t vOffsetD) = 0;
    // The decoder configuration record of the codec. It becomes an 'hvcC' atom when the data
    // format is 'hvc1', 'hev1' or 'HEVC', else an 'avcC' atom. A second call replaces the first.
    virtual int32_t AddDecoderConfiguration(const void* bytes, uint32_t size) = 0;
    // The spatial-quality field of the sample entry (0 until set).
    virtual int32_t SetSpatialQuality(uint32_t quality) = 0;
    // A child atom of the sample entry: the writer adds the 8-byte header, so the atom is
    // [size][code][bytes]. Extensions are written in the order they were added.
    virtual int32_t AddExtension(uint32_t code, const void* bytes, uint32_t size) = 0;
    // The sample-entry type (the codec code passed to CreateImageDescription until set);
    // the last call wins.
    virtual int32_t SetDataFormat(uint32_t code) = 0;
    // The vendor field of the sample entry (0 until set).
    virtual int32_t SetVendor(uint32_t code) = 0;
    // The frame-count field of the sample entry (frames per sample, 1 until set; 1..65535).
    virtual int32_t SetFrameCount(int32_t frames) = 0;
    // The revision-level field of the sample entry (0 until set; 0..65535).
    virtual int32_t SetRevisionLevel(int32_t revision) = 0;
};

// Sound: PCM samples, one QuickTime sample per sample frame.
class QTSoundDescription : public QTDescription {};
// Timecode: a 'tmcd' sample entry.
class QTTimecodeDescription : public QTDescription {};
// Text (used for chapter tracks): a 'text' sample entry.
class QTTextDescription : public QTDescription {};
// CEA-608 closed captions: a 'c608' sample entry.
class QTClosedCaptionDescription : public QTDescription {};

// codecCode: the sample-entry type (data format), such as 'apcn' or 'raw '. name: the
// compressor name (may be null or empty); it is stored as at most 31 bytes of 8-bit text,
// characters above 0x7E becoming '?'. width, height: 1..65535. depth: 1..32 (24 or 32 for
// RGB without or with alpha). fieldType: 0 progressive, 1 upper field first, 2 lower field
// first ('fiel'); other values are invalid. pixelAspectRatio: the 'pasp' atom (both terms
// must be positive).
std::shared_ptr<QTImageDescription> CreateImageDescription(
    uint32_t codecCode, const char16_t* name, int32_t width, int32_t height, int32_t depth,
    int32_t fieldType, qelmediatypes::PixelAspectRatio pixelAspectRatio);

// Sound sample types.
enum SoundSampleType : int32_t {
    kSoundUInt8 = 1,      // 'raw '
    kSoundSInt8 = 2,      // 'twos'
    kSoundSInt16LE = 3,   // 'sowt'
    kSoundSInt24LE = 4,   // 'lpcm'
    kSoundSInt32LE = 5,   // 'lpcm'
    kSoundFloat32LE = 6,  // 'lpcm'
    kSoundSInt16BE = 11,  // 'twos'
    kSoundSInt24BE = 12,  // 'lpcm'
    kSoundSInt32BE = 13,  // 'lpcm'
    kSoundFloat32BE = 14, // 'lpcm'
};
// Any other sample type (-1 included, and 10) makes an invalid description.

// Channel descriptions: one channel label per channel, in the order of the channels in a
// sample frame (1 left, 2 right, 3 centre, 4 LFE, 5 left surround, 6 right surround, ...).
using ChannelDescriptions = std::vector<uint32_t>;

// outputTrackIndex: the 0-based output track this description is for (kept with the
// description; it does not change the file). channels: 1..65535, and the number of channel
// descriptions when any are given. sampleRate: positive. The sample entry is a version-0
// description ('raw ', 'twos', 'sowt') for 8- and 16-bit samples with at most 2 channels at a
// rate below 65536 Hz, and a version-2 'lpcm' description otherwise. Every entry carries a
// 'chan' atom: the channel descriptions, or, when none are given or monoDiscrete is set
// (every channel is a discrete mono channel), a layout of that many discrete channels.
std::shared_ptr<QTSoundDescription> CreateSoundDescription(int32_t outputTrackIndex,
                                                           int32_t channels, double sampleRate,
                                                           int32_t sampleType,
                                                           const ChannelDescriptions& channelDescriptions,
                                                           bool monoDiscrete);

// timescale and frameDuration: positive; framesPerSecond: 1..255 (the counter's frames per
// second, such as 30 for 2997/100).
std::shared_ptr<QTTimecodeDescription> CreateTimecodeDescription(int32_t timescale,
                                                                 int32_t frameDuration,
                                                                 int32_t framesPerSecond,
                                                                 bool dropFrame);

std::shared_ptr<QTTextDescription> CreateTextDescription();
std::shared_ptr<QTClosedCaptionDescription> CreateClosedCaptionDescription();

}  // namespace QT
