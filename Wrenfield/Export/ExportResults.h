// The export's own result codes, and the wait limit of its locks.
#pragma once

#include "sdk/ZpTypes.h"

namespace Wrenfield {

inline constexpr zpResult kResultCancelled = 1;           // through the progress report
inline constexpr zpResult kResultTrackFailed = 3;         // a writer call failed (a track, a reference)
inline constexpr zpResult kResultWriteFailed = 4;         // opening the file, or a sample write, failed
inline constexpr zpResult kResultNothingToExport = 6;
inline constexpr zpResult kResultNotMade = 7;             // no writer, description or buffer was made
inline constexpr zpResult kResultAccessDenied = 10;       // the file cannot be created (0xA00F0005)
inline constexpr zpResult kResultFrameWithoutData = 19;   // a queued frame without data
inline constexpr zpResult kResultProRes4444FromH264 = 20;
inline constexpr zpResult kResultEncoderRefused = 21;     // the H.264 encoder refused its settings or a frame (shown)
inline constexpr zpResult kResultDNxAlphaUnsupported = 22;  // an alpha the DNx compressor does not write
inline constexpr zpResult kResultVideoCodecMissing = 27;
inline constexpr zpResult kResultAudioCodecMissing = 28;

// The audio sample rates an export takes, in Hz.
inline constexpr int32_t kLowestAudioRate = 1;
inline constexpr int32_t kHighestAudioRate = 768000;

// Every lock of the exporter's recursive mutexes waits at most this long.
inline constexpr int32_t kLockLimitMs = 60000;

}  // namespace Wrenfield
