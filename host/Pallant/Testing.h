// Test hooks of Pallant. The plug-in never includes this header.
#pragma once

#include "Pallant/Compressor.h"
#include "Pallant/H264Codec.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Pallant::testing {

enum class Availability { Installed, Available, Unavailable };

// Overrides the answer for one code; Installed goes back to what the codec library provides.
// An Unavailable compressor code also makes CodecFactory::MakeCompressor answer empty.
void SetCompressorAvailability(uint32_t fourCC, Availability availability);
void SetDecompressorAvailability(uint32_t fourCC, Availability availability);
// Every code goes back to Installed, compressors and decompressors alike.
void ClearAvailabilityOverrides();

// While set, CodecFactory::MakeCompressor answers what the factory makes (a test codec).
// An empty function restores the codec library's compressors.
using CompressorFactory = std::function<std::shared_ptr<Compressor>(uint32_t codecType)>;
void SetCompressorFactory(CompressorFactory factory);

// Compressors initialised from now on that encode a picture in bands of rows (ProRes,
// Animation) cut it into bands of this many lines, even where their frames cannot be
// joined; one at least the height encodes the whole picture at once. 0 restores each
// codec's own bands.
void SetCompressionBandLines(uint32_t lines);

// Whether compressors initialised from now on cut a picture's last rows into parts, so that
// the threads sharing its rows end together (true, the default), or keep every band whole rows.
void SetCompressionRowCuts(bool cut);

// While set, H264Codec::TestVideoSettingsChange answers what the function answers for its
// size, rate, profile, level and bitrates. An empty function restores the library's rule.
void SetVideoSettingsChangeTest(std::function<bool(int32_t width, int32_t height, double fps, int32_t profile, int32_t level, double targetMbps, double maxMbps)> test);

// While set, H264Codec::Create answers what the factory makes (a test encoder). An empty
// function restores the library's libx264 encoder.
using H264CodecFactory = std::function<std::shared_ptr<H264Codec>()>;
void SetH264CodecFactory(H264CodecFactory factory);

}  // namespace Pallant::testing
