// The values of a CineForm sample's metadata and the pass-through rewrite of a delivered
// sample's chunk, on crafted samples held in buffers of exactly their size (the sanitizer build
// reports any read or write past them).
#include "Codecs/CineFormMetadata.h"
#include "qelcore/Guid.h"
#include "qelmediatypes/TickTime.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using Wrenfield::CineFormSampleValues;

// Frame durations in ticks, at 254016000000 ticks a second: 25 x 10160640000 and 30 x 8467200000
// both give that sum, and k2997 is k30 x 1001 / 1000, a whole number too.
constexpr int64_t k25 = 10160640000, k2997 = 8475667200, k30 = 8467200000;
// Neither byte occurs in an opener (0xBF 0xFE) or in the values the patch cases write, so filler
// cannot pass for a chunk and a rewritten byte differs from what was there.
constexpr uint8_t kFiller = 0x11, kValueFiller = 0xEE;

TEST(CineFormValues, TimecodeTimebaseAndFrameNumberOfAFrame) {
    const std::array<uint8_t, 16> guid{1, 2, 3};
    struct Case {
        Wrenfield::TimecodeSource source;
        int32_t index;
        const char* timecode;
        uint8_t timebase;
    };
    const int64_t hour30 = 3600 * 30 * k30, hour25 = 3600 * 25 * k25;
    // The source's first number is the tick position of frame 0, to which the index adds whole
    // frames: an hour at 25 plus 26 frames is one second and one frame more, 01:00:01:01. At
    // 29.97, frame 1800 reads 00:01:00:00, where drop-frame numbering would read 00:01:00:02.
    const Case cases[] = {
        {{hour30, k30, false}, 0, "01:00:00:00", 30},
        {{hour30, k30, false}, 30, "01:00:01:00", 30},
        {{hour25, k25, false}, 26, "01:00:01:01", 25},
        // 29.97 counts 30 frames a second, without dropping numbers in the text.
        {{0, k2997, true}, 1800, "00:01:00:00", 30},
        {{0, 0, false}, 5, "00:00:00:00", 0},           // no rate: no timecode
        {{-k25, k25, false}, 0, "00:00:00:00", 25},     // before 0
        {{hour25 * 100, k25, false}, 0, "00:00:00:00", 25},  // hours past 99 wrap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.timecode);
        const CineFormSampleValues v = Wrenfield::CineFormValuesOfFrame(c.source, c.index, guid);
        // The text is exactly 11 characters with no terminating null, so the string is built from
        // the iterators and not from a char pointer.
        EXPECT_EQ(std::string(v.timecode.begin(), v.timecode.end()), c.timecode);
        EXPECT_EQ(v.timebase, c.timebase);
        EXPECT_EQ(v.dropFrame, c.source.dropFrame ? 1 : 0);
        // The frame number is the bare index; the source's start position moves only the timecode.
        EXPECT_EQ(v.frameNumber, uint32_t(c.index));
        EXPECT_EQ(v.guid, guid);
    }
    EXPECT_TRUE(Wrenfield::CineFormTimebaseHasDropFrame(Wrenfield::CineFormTimebase(k2997)));
    EXPECT_TRUE(Wrenfield::CineFormTimebaseHasDropFrame(Wrenfield::CineFormTimebase(k2997 / 2)));
    EXPECT_FALSE(Wrenfield::CineFormTimebaseHasDropFrame(Wrenfield::CineFormTimebase(k25)));
}

TEST(CineFormValues, TheGuidInPlatformLayoutAndFramesAddedWithoutOverflow) {
    qelcore::utility::Guid g;
    for (uint8_t i = 0; i < 16; ++i) g.bytes[i] = i;
    // The first three groups (4, 2 and 2 bytes) are byte-reversed, and the last 8 bytes keep their
    // order.
    const std::array<uint8_t, 16> platform{3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
    EXPECT_EQ(g.GetPlatformGUID(), platform);

    using qelmediatypes::TickTime;
    EXPECT_EQ(TickTime(100).AddFrames(3, 10).Ticks(), 130);
    EXPECT_EQ(TickTime(100).AddFrames(-3, 10).Ticks(), 70);
    // The product 2 x INT64_MAX already exceeds 64 bits, so the multiplication as well as the
    // addition has to stop at the limit instead of wrapping.
    EXPECT_EQ(TickTime(1).AddFrames(2, INT64_MAX).Ticks(), INT64_MAX);
    EXPECT_EQ(TickTime(-1).AddFrames(-2, INT64_MAX).Ticks(), INT64_MIN);
}

// A crafted sample: filler bytes, and a chunk opening at `offset` whose size field is
// `sizeWords` (the tuples' own size when negative).
struct Tuple {
    char tag[5];
    uint32_t size;  // the declared value size
};
struct CraftedSample {
    std::unique_ptr<uint8_t[]> bytes;
    size_t size = 0;
    // Same index as the tuples given to Craft. An entry can lie past `size` when its tuple does
    // not fit, so it is usable only for tuples known to be inside the sample.
    std::vector<size_t> valueOffsets;  // of each tuple
};

// Lays the tuples end to end after the 4-byte chunk header, writing only what fits in the buffer,
// so a case can declare more than the sample holds without Craft itself overrunning.
CraftedSample Craft(size_t size, size_t offset, int32_t sizeWords, const std::vector<Tuple>& tuples) {
    CraftedSample s;
    s.size = size;
    s.bytes.reset(new uint8_t[size]);
    std::memset(s.bytes.get(), kFiller, size);
    size_t pos = offset + 4;
    for (const Tuple& t : tuples) {
        // The top byte is the type (2 here) and the low 24 bits are the value size in bytes,
        // without padding.
        const uint32_t word = 2u << 24 | t.size;
        if (pos + 8 <= size) {
            std::memcpy(&s.bytes[pos], t.tag, 4);
            std::memcpy(&s.bytes[pos + 4], &word, 4);
        }
        s.valueOffsets.push_back(pos + 8);
        // Values are padded to 4 bytes, which keeps the next tag aligned: an 11-byte timecode
        // takes 12 bytes, so its tuple takes 20 with its header.
        const size_t padded = (t.size + 3) & ~3u;
        for (size_t i = pos + 8; i < pos + 8 + padded && i < size; ++i) s.bytes[i] = kValueFiller;
        pos += 8 + padded;
    }
    // The count is in 4-byte words and includes the chunk header, so a chunk without tuples has 1.
    const size_t words = sizeWords >= 0 ? size_t(sizeWords) : (pos - offset) / 4;
    if (offset + 4 <= size) {
        s.bytes[offset] = 0xBF, s.bytes[offset + 1] = 0xFE;
        // Big-endian and 16 bits wide, so larger counts lose their upper bits: the 16 MiB case has
        // 0x400006 words and stores 6, which ends the chunk at 16 + 24 = 40, right after the GUID
        // tuple's header.
        s.bytes[offset + 2] = uint8_t(words >> 8), s.bytes[offset + 3] = uint8_t(words);
    }
    return s;
}

// The bytes a rewrite puts into a tuple of that tag.
std::vector<uint8_t> ValueOf(const std::string& tag, const CineFormSampleValues& v) {
    if (tag == "TIMB") return {v.timebase};
    if (tag == "TIMD") return {v.dropFrame};
    if (tag == "TIMC") return {v.timecode.begin(), v.timecode.end()};
    if (tag == "GUID") return {v.guid.begin(), v.guid.end()};
    // Any tag not named above falls through to the frame number, so a case may list only tuples
    // with known tags in `rewritten`.
    std::vector<uint8_t> n(4);
    std::memcpy(n.data(), &v.frameNumber, 4);
    return n;
}

TEST(CineFormPatch, RewritesOnlyWithinTheSampleTheChunkAndEachTuple) {
    CineFormSampleValues values;
    std::memcpy(values.timecode.data(), "01:02:03:04", 11);
    values.dropFrame = 1;
    // Four different bytes, so a value written in the wrong byte order shows.
    values.frameNumber = 0x01020304;
    for (uint8_t i = 0; i < 16; ++i) values.guid[i] = uint8_t(0xA0 + i);
    const std::vector<Tuple> four = {{"TIMB", 1}, {"TIMC", 11}, {"GUID", 16}, {"UFRM", 4}};
    struct Case {
        const char* what;
        size_t size, offset;
        int32_t sizeWords;
        std::vector<Tuple> tuples;
        uint8_t timebase;
        std::vector<size_t> rewritten;  // tuples whose values are rewritten; none: the sample stays as it was
    };
    // A chunk with one bad tuple is left whole: where GUID declares 8 bytes, the valid TIMB before
    // it is not rewritten either. TIMD is rewritten at timebase 60 when it comes first, but stays
    // as it was at 25 or when it follows the other four. In the chunk at 980, GUID starts at 1016
    // and is rewritten up to 1040, while UFRM starts at 1040, past 1024, and is not.
    const Case cases[] = {
        {"no chunk", 2000, 4000, -1, {}, 30, {}},
        {"the four values, then TIMD, at 29.97", 200, 16, -1,
         {{"TIMB", 1}, {"TIMC", 11}, {"GUID", 16}, {"UFRM", 4}, {"TIMD", 1}}, 30, {0, 1, 2, 3}},
        {"TIMD first at 60", 200, 20, -1, {{"TIMD", 1}, {"TIMB", 1}, {"TIMC", 11}, {"GUID", 16}, {"UFRM", 4}}, 60,
         {0, 1, 2, 3, 4}},
        {"TIMD first at 25 is left", 200, 20, -1, {{"TIMD", 1}, {"TIMB", 1}, {"UFRM", 4}}, 25, {1, 2}},
        {"other tags are skipped", 200, 0, -1, {{"VCHN", 4}, {"ABCD", 7}, {"UFRM", 4}}, 25, {2}},
        {"a size field of 4 words at 16 is walked to 32", 200, 16, 4, {{"TIMB", 1}, {"UFRM", 4}}, 25, {0}},
        {"a chunk at 1000 is found", 1100, 1000, -1, {{"UFRM", 4}}, 25, {0}},
        // The first 1024 bytes bound where a tuple starts, not where its value ends.
        {"a tuple starting below 1024 whose value runs past it", 1100, 1012, -1, {{"UFRM", 4}}, 25, {0}},
        {"a header running across 1024", 1100, 1016, -1, {{"UFRM", 4}}, 25, {0}},
        {"a chunk across 1024: its tuples below are rewritten, those from 1024 on are not", 1200, 980, -1,
         {{"TIMB", 1}, {"TIMC", 11}, {"GUID", 16}, {"UFRM", 4}}, 25, {0, 1, 2}},
        {"a value across 1024 past the chunk's end leaves the sample", 1100, 1012, 4, {{"GUID", 16}}, 25, {}},
        {"an opener at 1024 is not looked at", 1100, 1024, -1, {{"UFRM", 4}}, 25, {}},
        {"a chunk opening at the sample's end", 20, 16, -1, {}, 25, {}},
        {"a chunk longer than the sample", 40, 16, 16, {{"UFRM", 4}, {"TIMB", 1}, {"GUID", 16}}, 25, {}},
        {"a sample shorter than a chunk header", 3, 0, -1, {}, 25, {}},
        {"a tuple declaring more than the chunk holds", 200, 16, 8, {{"TIMB", 1}, {"TIMC", 0x100}}, 25, {}},
        {"a tuple declaring 16 MiB", 200, 16, -1, {{"TIMB", 1}, {"GUID", 0xFFFFFF}}, 25, {}},
        {"a GUID too small for its value", 200, 16, -1, {{"TIMB", 1}, {"GUID", 8}}, 25, {}},
        {"a timecode too small for its value", 200, 16, -1, {{"TIMC", 8}, {"UFRM", 4}}, 25, {}},
        {"a tag found twice gets the value twice", 200, 16, -1,
         {{"TIMC", 11}, {"TIMB", 1}, {"TIMC", 11}, {"GUID", 16}, {"UFRM", 4}}, 25, {0, 1, 2, 3, 4}},
        {"a larger tuple gets its value at its start", 200, 16, -1, {{"UFRM", 8}, {"TIMB", 4}}, 25, {0, 1}},
        {"a chunk of only a header", 200, 16, 1, four, 25, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CraftedSample s = Craft(c.size, c.offset, c.sizeWords, c.tuples);
        const std::vector<uint8_t> before(s.bytes.get(), s.bytes.get() + s.size);
        CineFormSampleValues v = values;
        v.timebase = c.timebase;
        // The return value tells whether anything was written, so it has to be false for each case
        // that leaves the sample alone.
        EXPECT_EQ(Wrenfield::PatchCineFormMetadataChunk(s.bytes.get(), s.size, v), !c.rewritten.empty());
        std::vector<uint8_t> expected = before;
        for (size_t i : c.rewritten) {
            const std::vector<uint8_t> value = ValueOf(c.tuples[i].tag, v);
            std::copy(value.begin(), value.end(), expected.begin() + ptrdiff_t(s.valueOffsets[i]));
        }
        // Comparing the whole sample also catches writes to headers, padding, skipped tuples and
        // the unused end of a larger tuple.
        EXPECT_EQ(std::vector<uint8_t>(s.bytes.get(), s.bytes.get() + s.size), expected);
    }
}

TEST(CineFormPatch, FindsTheFirstAlignedOpenerOnly) {
    CraftedSample s = Craft(64, 8, -1, {{"UFRM", 4}});
    s.bytes[2] = 0xBF, s.bytes[3] = 0xFE;  // not on a 4-byte boundary
    const std::optional<Wrenfield::CineFormChunk> chunk = Wrenfield::FindCineFormMetadataChunk(s.bytes.get(), s.size);
    ASSERT_TRUE(chunk);
    EXPECT_EQ(chunk->offset, 8u);
    // The chunk takes 4 bytes of header, 8 of tuple header and 4 of value, 16 in all. It ends
    // below 1024, so limit and end agree.
    EXPECT_EQ(chunk->limit, 8u + 16u);
    EXPECT_EQ(chunk->end, 8u + 16u);
    EXPECT_FALSE(Wrenfield::FindCineFormMetadataChunk(nullptr, 64));
    // A chunk across byte 1024: its tuples start below 1024 and end by its own end.
    CraftedSample across = Craft(1200, 1000, -1, {{"GUID", 16}, {"UFRM", 4}});
    const std::optional<Wrenfield::CineFormChunk> wide =
        Wrenfield::FindCineFormMetadataChunk(across.bytes.get(), across.size);
    ASSERT_TRUE(wide);
    // The GUID tuple takes 24 bytes and UFRM 12, so the chunk ends at 1040, while the limit for
    // tuple starts stays at 1024.
    EXPECT_EQ(wide->limit, 1024u);
    EXPECT_EQ(wide->end, 1000u + 4 + 24 + 12);
}

}  // namespace
