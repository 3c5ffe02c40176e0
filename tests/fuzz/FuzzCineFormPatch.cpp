// The rewrite of a delivered CineForm sample's metadata: the input is the sample, as the host
// hands it over. Only the values of the tuples it names change; a sample it does not rewrite
// stays as it was.
#include "Codecs/CineFormMetadata.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Wrenfield::CineFormSampleValues values;
    std::memcpy(values.timecode.data(), "01:02:03:04", values.timecode.size());
    values.timebase = 30;  // with the drop-frame flag
    values.dropFrame = 1;
    values.frameNumber = 0x01020304;
    for (size_t i = 0; i < values.guid.size(); ++i) values.guid[i] = uint8_t(0xA0 + i);

    // A copy of exactly the sample's size, so that any read or write past it is caught.
    const std::unique_ptr<uint8_t[]> sample(new uint8_t[size ? size : 1]);
    if (size) std::memcpy(sample.get(), data, size);
    const std::optional<Wrenfield::CineFormChunk> chunk = Wrenfield::FindCineFormMetadataChunk(sample.get(), size);
    if (chunk && (chunk->offset % 4 != 0 || chunk->end > size || chunk->limit > chunk->end ||
                  chunk->offset + 4 > chunk->limit || chunk->limit > 1024))
        std::abort();
    const bool patched = Wrenfield::PatchCineFormMetadataChunk(sample.get(), size, values);
    if (patched && !chunk) std::abort();
    // Bytes outside the chunk never change; without a rewrite, none do.
    for (size_t i = 0; i < size; ++i) {
        const bool inChunk = patched && i >= chunk->offset + 4 && i < chunk->end;
        if (!inChunk && sample[i] != data[i]) std::abort();
    }
    return 0;
}
