/*
 * Collects one track's sample sizes, durations, sync numbers, composition offsets, flags and
 * chunks in compact form, then writes them as the sample table boxes. Add extends all the tables
 * in step and raises mCount last, because the earlier steps use it as the number of samples
 * already present. GrowLast and MoveLast amend only the newest sample, and both need at least one.
 */
#include "SampleTable.h"


namespace QT::detail {

void SampleTable::Add(uint64_t offset, uint32_t size, uint32_t count, uint32_t duration,
                      bool sync, uint8_t flag, int32_t compositionOffset, bool joinChunk) {
    // The first differing size expands the single value into a list: three samples of 100 followed
    // by two of 40 give 100, 100, 100, 40, 40.
    if (mUniform && mCount > 0 && size != mUniformSize) {
        mSizes.assign(mCount, mUniformSize);
        mUniform = false;
    }
    if (mUniform)
        mUniformSize = size;
    else
        mSizes.insert(mSizes.end(), count, size);

    if (!mDurations.empty() && mDurations.back().duration == duration)
        mDurations.back().count += count;
    else
        mDurations.push_back({count, duration});
    mDuration += uint64_t(count) * duration;

    // Until now every sample was a sync sample, so their numbers are filled in. Three sync
    // samples, one that isn't and another sync one give 1, 2, 3, 5.
    if (!sync && mAllSync) {
        mSyncSamples.reserve(mCount);
        for (uint32_t i = 1; i <= mCount; ++i) mSyncSamples.push_back(i);
        mAllSync = false;
    }
    if (!mAllSync && sync)
        for (uint32_t i = 1; i <= count; ++i) mSyncSamples.push_back(mCount + i);

    if (compositionOffset < mLeastOffset) mLeastOffset = compositionOffset;
    // Earlier samples get one run of zeros, so that the run counts add up to mCount. Offsets 0, 0,
    // 20 become runs {2, 0} and {1, 20}.
    if (compositionOffset != 0 && mOffsets.empty() && mCount > 0) mOffsets.push_back({mCount, 0});
    if (compositionOffset != 0 || !mOffsets.empty()) {
        if (!mOffsets.empty() && mOffsets.back().offset == compositionOffset)
            mOffsets.back().count += count;
        else
            mOffsets.push_back({count, compositionOffset});
    }

    if (flag != 0 && !mHasFlags) {
        mFlags.assign(mCount, 0);
        mHasFlags = true;
    }
    if (mHasFlags) mFlags.insert(mFlags.end(), count, flag);

    if (joinChunk && !mChunks.empty())
        mChunks.back().samples += count;
    else
        mChunks.push_back({offset, count});
    mCount += count;
}

void SampleTable::GrowLast(uint32_t extra) {
    // A lone sample can simply change the shared size; with more, the others must keep theirs.
    // Growing the last of three 100-byte samples by 20 gives 100, 100, 120.
    if (mUniform && mCount > 1) {
        mSizes.assign(mCount, mUniformSize);
        mUniform = false;
    }
    if (mUniform)
        mUniformSize += extra;
    else
        mSizes.back() += extra;
}

void SampleTable::MoveLast(uint64_t offset) {
    // A chunk left without samples is dropped, so none is listed empty.
    if (--mChunks.back().samples == 0) mChunks.pop_back();
    mChunks.push_back({offset, 1});
}

void SampleTable::Write(BoxBuilder& b) const {
    size_t box = b.OpenFull(FourCC("stts"), 0, 0);
    b.U32(static_cast<uint32_t>(mDurations.size()));
    for (const DurationRun& r : mDurations) {
        b.U32(r.count);
        b.U32(r.duration);
    }
    b.Close(box);

    if (!mOffsets.empty()) {
        // Every reader takes offsets that are not negative: presentation is delayed instead
        // (the edit list starts the track at its first sample's offset).
        const int64_t delay = PresentationDelay();
        box = b.OpenFull(FourCC("ctts"), 0, 0);
        b.U32(static_cast<uint32_t>(mOffsets.size()));
        for (const OffsetRun& r : mOffsets) {
            b.U32(r.count);
            // Offsets 0, 40 and -10 give a delay of 10 and are written as 10, 50 and 0. The
            // largest possible sum, 2147483647 + 2147483648, still fits 32 bits.
            b.U32(static_cast<uint32_t>(r.offset + delay));
        }
        b.Close(box);
    }

    // Without this box readers take every sample as a sync sample.
    if (!mAllSync) {
        box = b.OpenFull(FourCC("stss"), 0, 0);
        b.U32(static_cast<uint32_t>(mSyncSamples.size()));
        for (uint32_t s : mSyncSamples) b.U32(s);
        b.Close(box);
    }

    if (mHasFlags) {
        box = b.OpenFull(FourCC("sdtp"), 0, 0);
        b.Bytes(mFlags.data(), mFlags.size());
        b.Close(box);
    }

    box = b.OpenFull(FourCC("stsc"), 0, 0);
    const size_t countAt = b.Size();
    b.U32(0);
    uint32_t entries = 0;
    for (size_t i = 0; i < mChunks.size(); ++i) {
        // An entry holds until the next one, so only changes are written: chunks of 4, 4, 4 and 2
        // samples give entries for chunks 1 and 4. The count is patched in afterwards.
        if (i > 0 && mChunks[i].samples == mChunks[i - 1].samples) continue;
        b.U32(static_cast<uint32_t>(i + 1));  // first chunk
        b.U32(mChunks[i].samples);
        b.U32(1);  // sample description
        ++entries;
    }
    b.PatchU32(countAt, entries);
    b.Close(box);

    box = b.OpenFull(FourCC("stsz"), 0, 0);
    // A size other than 0 applies to all samples and no list follows; 0 announces the list.
    b.U32(mUniform ? mUniformSize : 0);
    b.U32(mCount);
    if (!mUniform)
        for (uint32_t s : mSizes) b.U32(s);
    b.Close(box);

    // Chunks only ever go later in the file, so the last offset is the largest.
    const bool large = !mChunks.empty() && mChunks.back().offset > UINT32_MAX;
    box = b.OpenFull(large ? FourCC("co64") : FourCC("stco"), 0, 0);
    b.U32(static_cast<uint32_t>(mChunks.size()));
    for (const Chunk& c : mChunks) {
        if (large)
            b.U64(c.offset);
        else
            b.U32(static_cast<uint32_t>(c.offset));
    }
    b.Close(box);
}

}  // namespace QT::detail
