// One track's sample tables. Every table grows in amortised constant time per sample, and
// tables that only repeat one value (sizes, sync samples, composition offsets, dependency
// flags) are kept as that value until a sample differs.
#pragma once

#include <cstdint>
#include <vector>

#include "Boxes.h"

namespace QT::detail {

class SampleTable {
public:
    // count samples of size bytes each, consecutive from offset, each lasting duration.
    // joinChunk: they continue the current chunk. The caller has checked that the counts fit.
    void Add(uint64_t offset, uint32_t size, uint32_t count, uint32_t duration, bool sync,
             uint8_t flag, int32_t compositionOffset, bool joinChunk);
    // The last sample grows by extra bytes (its chunk's bytes stay contiguous).
    void GrowLast(uint32_t extra);
    // The last sample now stands alone at offset, in a chunk of its own.
    void MoveLast(uint64_t offset);

    uint32_t Count() const { return mCount; }
    uint32_t SizeOf(uint32_t index) const { return mUniform ? mUniformSize : mSizes[index]; }
    uint64_t MediaDuration() const { return mDuration; }
    // How far presentation is delayed so that no composition offset is negative: the most
    // negative offset added, negated (0 when none is negative). 'ctts' is written with every
    // offset raised by it; the first sample's offset then tells where presentation begins.
    uint32_t PresentationDelay() const { return mLeastOffset < 0 ? uint32_t(-int64_t(mLeastOffset)) : 0; }
    int64_t FirstCompositionOffset() const { return (mOffsets.empty() ? 0 : mOffsets.front().offset) + PresentationDelay(); }

    // 'stts', 'ctts', 'stss', 'sdtp', 'stsc', 'stsz', 'stco' or 'co64'.
    void Write(BoxBuilder& b) const;

private:
    struct Chunk {
        uint64_t offset;
        uint32_t samples;
    };
    struct DurationRun {
        uint32_t count;
        uint32_t duration;
    };
    struct OffsetRun {
        uint32_t count;
        int32_t offset;
    };

    uint32_t mCount = 0;
    uint64_t mDuration = 0;
    bool mUniform = true;
    uint32_t mUniformSize = 0;
    std::vector<uint32_t> mSizes;           // once sizes differ
    std::vector<DurationRun> mDurations;
    bool mAllSync = true;
    std::vector<uint32_t> mSyncSamples;     // 1-based, once some sample is not a sync sample
    std::vector<OffsetRun> mOffsets;        // once some composition offset is not 0
    int32_t mLeastOffset = 0;
    bool mHasFlags = false;
    std::vector<uint8_t> mFlags;            // once some flag is not 0
    std::vector<Chunk> mChunks;
};

}  // namespace QT::detail
