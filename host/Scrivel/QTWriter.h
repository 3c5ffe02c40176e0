// The QuickTime movie writer.
//
// File layout: 'ftyp' ('qt  '), 'wide', 'mdat' written as the samples come, then 'moov' at
// the end. The 'mdat' gets its real size at Finish (a 64-bit size, taking the place of
// 'wide', when it passes 4 GiB); every box of the 'moov' has a 32-bit size. Chunk offsets are
// 'stco', or 'co64' for a track with an offset past 4 GiB. Media data never moves after
// Finish.
//
// One thread at a time may call a writer. Sample bytes are copied (or written) before a call
// returns. With queued disk-write buffers, a write error may be met after the call that
// handed over the bytes: it is then answered by the next call that writes, and by Finish.
// After a write error the writer refuses further samples, and Finish closes the file
// without completing the movie and answers the error.
#pragma once

#include <cstdint>
#include <memory>

#include "Scrivel/QTDescriptions.h"
#include "Scrivel/QTResults.h"

namespace QT {

enum TrackType : int32_t {
    kTrackVideo = 256,
    kTrackSound = 257,
    kTrackTimecode = 258,
    kTrackClosedCaption = 259,
    kTrackText = 260,
};

enum TrackReferenceKind : int32_t {
    kReferenceTimecode = 256,  // 'tmcd'
    kReferenceChapter = 257,   // 'chap'
};

class QTWriter {
public:
    virtual ~QTWriter() = default;

    // Creates (or truncates) the file and sets the movie timescale (positive).
    // queuedDiskWriteBuffers > 0: sample bytes are copied into up to that many buffers of
    // 2 MiB each, which a writer thread writes in order while the caller goes on; the caller
    // waits only when every buffer is full. 0 or less: every call writes directly.
    // Failures: kErrWrongState (already open or finished), kErrInvalidArgument (null path,
    // timescale 0), kErrPathNotFound (empty path, missing folder), kErrAccessDenied (see
    // QTResults.h), kErrIO. After a failed Open the writer may be opened again.
    virtual int32_t Open(const char16_t* path, uint32_t movieTimescale,
                         int32_t queuedDiskWriteBuffers) = 0;

    // Adds a track of a TrackType with the media timescale (positive) and the track width
    // and height (0..65535; used for video and closed captions, 0 for the others). The
    // description must be of the track's kind and valid. *outTrack receives a non-zero
    // handle (0 on failure).
    virtual int32_t AddTrack(int32_t type, uint32_t timescale, uint32_t width, uint32_t height,
                             const std::shared_ptr<QTDescription>& description,
                             uint64_t* outTrack) = 0;

    // Appends count samples (positive) of size / count bytes each (size must divide evenly
    // and be positive; for sound, size must be count x the bytes of one sample frame), each
    // lasting duration (0..2^32-1) in the track timescale. reserved must be 0.
    //
    // value and flag: flag is the sample's dependency byte of the ISO 'sdtp' box (0x20 depends
    // on no other sample, 0x10 depends on others, 0x08 no other sample depends on it); 0 means
    // not given. value is the sample's presentation number (its position in display order,
    // counted from 0), read only when flag is non-zero.
    // - Sync samples: a sample is a sync sample when flag is 0, or when its flag says it
    //   depends on no other sample (0x20 set, 0x10 clear). 'stss' is written only when some
    //   sample is not a sync sample.
    // - 'sdtp' is written, one flag byte per sample, when some sample has a non-zero flag.
    // - Composition offset of a sample with a non-zero flag: (value - decode index) x duration,
    //   the decode index counting the track's samples from 0. It may be negative (a picture
    //   shown before one decoded earlier). 'ctts' is written only when some offset is not 0.
    // The bytes join the track's current chunk when they follow the track's previous sample
    // directly in the file and FlushTrack was not called since; else they start a chunk.
    virtual int32_t AddSample(uint64_t track, const void* bytes, uint64_t size, uint32_t count,
                              int64_t duration, int64_t reserved, uint32_t value,
                              uint8_t flag) = 0;

    // Adds bytes (size > 0) to the end of the track's last sample: the same sample, grown.
    // When other bytes were written after that sample, the sample is written again, whole,
    // at the end of the media data, so its bytes stay contiguous (the old copy is left
    // unused). kErrInvalidArgument for a sound track or a track without samples.
    virtual int32_t AppendToLastSample(uint64_t track, const void* bytes, uint64_t size) = 0;

    // Ends the track's current chunk; its next sample starts a new one.
    virtual int32_t FlushTrack(uint64_t track) = 0;

    // A text sample (text tracks only): a 16-bit byte length, the text as UTF-8 (at most 65535
    // bytes) and an 'encd' atom naming UTF-8. text: zero-terminated UTF-16, not null.
    virtual int32_t AddTextSample(uint64_t track, const char16_t* text, int64_t duration) = 0;

    // A track or movie 'udta' item, written as [size][code][bytes]. Items are kept in the
    // order they were added.
    virtual int32_t SetTrackUserData(uint64_t track, uint32_t code, const void* bytes,
                                     uint32_t size) = 0;
    virtual int32_t AddMovieUserData(uint32_t code, const void* bytes, uint32_t size) = 0;

    // A 'tref' entry of a TrackReferenceKind in the from track, naming the to track. A
    // reference given twice is kept once. kErrInvalidArgument for a track referring to itself.
    virtual int32_t AddTrackReference(uint64_t from, uint64_t to, int32_t kind) = 0;

    // The track begins after an empty span of offset (>= 0) units of the track timescale: its
    // edit list starts with an empty edit of that length (in the movie timescale, rounded to
    // the nearest unit). The last call wins.
    virtual int32_t SetTrackStartOffset(uint64_t track, int64_t offset) = 0;

    // Writes the queued bytes and the 'moov', sets the 'mdat' size and closes the file.
    // Allowed once, after a successful Open; answers the first write error met, if any.
    virtual int32_t Finish() = 0;

    // The movie duration in the movie timescale: over all tracks, the start offset plus the
    // media duration, each converted from the track timescale rounding up. 0 before Open and
    // after Finish.
    virtual int64_t GetDuration() = 0;
};

// A new, closed writer (null only when memory runs out). Releasing an open writer without
// Finish closes the file as it stands, without a 'moov'.
std::shared_ptr<QTWriter> CreateQTWriter();

}  // namespace QT
