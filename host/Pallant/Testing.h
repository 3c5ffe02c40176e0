// Test hooks of Pallant. The plug-in never includes this header.
#pragma once

#include "Pallant/Compressor.h"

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

}  // namespace Pallant::testing
