// Reading back the metadata chunk of a CineForm sample, as a reader of the movie would.
#pragma once

#include "Codecs/CineFormMetadata.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace cineform_test {

struct TupleValue {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
    friend bool operator==(const TupleValue&, const TupleValue&) = default;
};

// The chunk's tuples that start below its limit, by tag (none without a chunk); a tag found
// twice, or a tuple that runs past the chunk, fails the test.
inline std::map<std::string, TupleValue> ChunkTuples(const std::vector<uint8_t>& sample) {
    std::map<std::string, TupleValue> tuples;
    const std::optional<Wrenfield::CineFormChunk> chunk = Wrenfield::FindCineFormMetadataChunk(sample.data(), sample.size());
    if (!chunk) return tuples;
    for (size_t pos = chunk->offset + 4; pos < chunk->limit && pos + 8 <= chunk->end;) {
        uint32_t word = 0;
        std::memcpy(&word, &sample[pos + 4], 4);
        const size_t size = word & 0xFFFFFF;
        const std::string tag(sample.begin() + ptrdiff_t(pos), sample.begin() + ptrdiff_t(pos) + 4);
        EXPECT_LE(pos + 8 + size, chunk->end) << tag;
        if (pos + 8 + size > chunk->end) break;
        EXPECT_FALSE(tuples.count(tag)) << tag << " twice";
        tuples[tag] = {word >> 24, {sample.begin() + ptrdiff_t(pos) + 8, sample.begin() + ptrdiff_t(pos + 8 + size)}};
        pos += 8 + ((size + 3) & ~size_t(3));
    }
    return tuples;
}

}  // namespace cineform_test
