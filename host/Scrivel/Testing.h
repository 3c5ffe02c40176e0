// Test hooks of the movie writer. The plug-in never includes this header.
// The hooks are process-wide and apply to every writer.
#pragma once

#include <cstdint>

namespace QT::testing {

// The next Open fails with this result (negative) without touching the file system.
void FailNextOpen(int32_t result);

// From now on, at most this many more bytes reach any movie file; the write that would
// pass the limit writes up to it and then fails as if the disk were full.
void FailWritesAfter(uint64_t bytes);

// Sample bytes are not written but skipped, leaving a hole in the file (reads as zeros).
// Lets a test make a movie past 4 GiB quickly. Headers and the 'moov' are written as usual.
void SetSparseSampleWrites(bool sparse);

// Counts the writers' calls (Open, AddTrack, AddSample, AppendToLastSample, FlushTrack,
// AddTextSample, SetTrackUserData, AddMovieUserData, AddTrackReference, SetTrackStartOffset,
// Finish) and every write to a movie file, over all writers, from 1. Call number n fails with
// result (negative) without doing anything: a call as a write error would fail it, so the writer
// refuses every later sample and Finish closes the file without a 'moov' and answers the error.
// n = 0: no call fails.
void FailCall(uint64_t n, int32_t result);
// The calls and writes counted since the last ClearFaults.
uint64_t CountedCalls();

// Removes every fault and the sparse mode, and restarts the count of calls.
void ClearFaults();

}  // namespace QT::testing
