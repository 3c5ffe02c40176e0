// The file as a whole: a movie past 4 GiB, and reading a finished movie box back with
// Dorrin::FindMovieAtoms, intact and damaged.
#include <sys/resource.h>
#include <unistd.h>

#include <cstring>

#include "Dorrin/FindMovieAtoms.h"
#include "support/MovieCheck.h"
#include "Scrivel/Testing.h"

namespace scrivel_test {
namespace {

// Builds movies with the writer and checks the finished files. The first test pushes the media
// past the 32-bit range, then looks at the boxes, the probe and the decoded frames. The other
// tests share a fixture whose Find leaves the results of Dorrin::FindMovieAtoms in members. Where
// a test moves or damages a movie, the good file is searched first, because the new files are cut
// from its bytes at the offsets which that search left in the members.
std::vector<uint8_t> Frame(uint8_t seed) {
    std::vector<uint8_t> f(16 * 16 * 3);
    for (size_t i = 0; i < f.size(); ++i) f[i] = static_cast<uint8_t>(seed * 31 + i);
    return f;
}

// Sample bytes past 4 GiB are skipped (a sparse file), the frames around them are real.
TEST_F(MovieTest, MoviePastFourGiBUses64BitOffsetsAndSizes) {
    auto w = OpenWriter("large.mov", 25, 4);
    uint64_t v = 0, a = 0;
    ASSERT_EQ(w->AddTrack(QT::kTrackVideo, 25, 16, 16,
                          QT::CreateImageDescription(FourCC("raw "), u"", 16, 16, 24, 0, {1, 1}), &v), 0);
    ASSERT_EQ(w->AddTrack(QT::kTrackSound, 48000, 0, 0,
                          QT::CreateSoundDescription(0, 8, 48000, QT::kSoundFloat32LE, {}, false), &a), 0);
    const auto f0 = Frame(0), f1 = Frame(1), f2 = Frame(2);
    ASSERT_EQ(w->AddSample(v, f0.data(), f0.size(), 1, 1, 0, 0, 0), 0);
    QT::testing::SetSparseSampleWrites(true);
    const std::vector<uint8_t> chunk(64u << 20);
    // Eight channels of 4-byte floats make 32 bytes per sample frame, so a 64 MiB buffer holds
    // 2097152 sample frames.
    constexpr uint32_t kFrames = (64u << 20) / 32;
    // 65 buffers of 64 MiB are 4362076160 bytes, one buffer more than 2^32, so even the start of
    // the last one lies above the 32-bit range. Each buffer is flushed on its own, and the checks
    // below expect 65 chunks for the 65 rounds.
    for (int i = 0; i < 65; ++i) {
        ASSERT_EQ(w->AddSample(a, chunk.data(), chunk.size(), kFrames, 1, 0, 0, 0), 0);
        ASSERT_EQ(w->FlushTrack(a), 0);
    }
    // Has to be off again before the last two frames are added, since their bytes are compared
    // after decoding.
    QT::testing::SetSparseSampleWrites(false);
    ASSERT_EQ(w->AddSample(v, f1.data(), f1.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->AddSample(v, f2.data(), f2.size(), 1, 1, 0, 0, 0), 0);
    ASSERT_EQ(w->Finish(), 0);

    const std::string path = PathOf("large.mov");
    const uint64_t media = 3 * f0.size() + 65 * chunk.size();
    // The first 20 bytes are the 'ftyp' box. The media box header follows with 4 bytes of size, 4
    // of type and 8 of 64-bit size, so the sample bytes start at 36 and the box counts its own 16
    // header bytes.
    const auto head = ReadFile(path, 0, 36);
    EXPECT_EQ(Be32At(head, 20), 1u);  // 64-bit size in the place of 'wide'
    EXPECT_EQ(Be32At(head, 24), FourCC("mdat"));
    EXPECT_EQ((uint64_t(Be32At(head, 28)) << 32) | Be32At(head, 32), 16 + media);

    const Movie m = ReadMovie(path);
    EXPECT_EQ(m.fileOffset, 36 + media);
    EXPECT_EQ(m.fileOffset + m.moov.size(), std::filesystem::file_size(path));
    EXPECT_TRUE(m.Track(0).At("mdia/minf/stbl/co64"));
    EXPECT_TRUE(m.Track(1).At("mdia/minf/stbl/co64"));
    const Box stsc = m.Track(1).At("mdia/minf/stbl/stsc");
    EXPECT_EQ(stsc.U32(4), 1u);  // one run: 65 chunks of kFrames samples
    EXPECT_EQ(stsc.U32(12), kFrames);
    EXPECT_EQ(m.Track(1).At("mdia/minf/stbl/co64").U32(4), 65u);
    const Box mdhd = m.Track(1).At("mdia/mdhd");
    // 65 * 2097152 = 136314880 still fits 32 bits, so the duration can be read as one word even
    // though the media size cannot.
    EXPECT_EQ(mdhd.U32(16), 65 * kFrames);

    const Probe p = ProbeMovie(path);
    EXPECT_EQ(StreamValue(p, 0, "nb_frames"), "3");
    EXPECT_EQ(StreamValue(p, 1, "duration_ts"), std::to_string(uint64_t(65) * kFrames));
    std::vector<uint8_t> frames = f0;
    frames.insert(frames.end(), f1.begin(), f1.end());
    frames.insert(frames.end(), f2.begin(), f2.end());
    // The first frame lies before the sound and the other two behind it, so equal pixels show that
    // offsets on both sides of 4 GiB lead to the right bytes.
    EXPECT_EQ(DecodeRaw(path, "0:v:0", "-f rawvideo -pix_fmt rgb24"), frames);
}

// ---- FindMovieAtoms

class FindMovieAtomsTest : public MovieTest {
protected:
    // A movie of a video, a sound, a timecode and a text track.
    std::string WriteMovie() {
        auto w = OpenWriter("movie.mov", 25);
        uint64_t v = 0, a = 0, tc = 0, text = 0;
        // EXPECT and not ASSERT: the fatal checks of GoogleTest return without a value, which a
        // function returning a string cannot do.
        EXPECT_EQ(w->AddTrack(QT::kTrackVideo, 25, 16, 16,
                              QT::CreateImageDescription(FourCC("raw "), u"", 16, 16, 24, 0, {1, 1}), &v), 0);
        EXPECT_EQ(w->AddTrack(QT::kTrackSound, 48000, 0, 0,
                              QT::CreateSoundDescription(0, 2, 48000, QT::kSoundSInt24LE, {1, 2}, false), &a), 0);
        EXPECT_EQ(w->AddTrack(QT::kTrackTimecode, 25, 0, 0, QT::CreateTimecodeDescription(25, 1, 25, false), &tc), 0);
        EXPECT_EQ(w->AddTrack(QT::kTrackText, 25, 0, 0, QT::CreateTextDescription(), &text), 0);
        const auto f = Frame(3);
        // One video frame of sound: 48000 / 25 = 1920 sample frames of two 3-byte channels, 6
        // bytes each.
        const std::vector<uint8_t> pcm(6 * 1920);
        const uint8_t zero[4] = {};
        EXPECT_EQ(w->AddSample(v, f.data(), f.size(), 1, 1, 0, 0, 0), 0);
        EXPECT_EQ(w->AddSample(a, pcm.data(), pcm.size(), 1920, 1, 0, 0, 0), 0);
        EXPECT_EQ(w->AddSample(tc, zero, 4, 1, 1, 0, 0, 0), 0);
        EXPECT_EQ(w->AddTextSample(text, u"One", 1), 0);
        EXPECT_EQ(w->Finish(), 0);
        return PathOf("movie.mov");
    }

    // The UTF-16 copy is a named local because the pointer from c_str() must stay valid during the
    // call. Each call works on the same members, so a test copies what it needs before it calls
    // again.
    int32_t Find(const std::string& path) {
        const std::u16string p = U16(path);
        return Dorrin::FindMovieAtoms(p.c_str(), mMoov, mOffset, mSize, mTracks);
    }

    // Tests as false when there is no result; otherwise it leads to the bytes of the movie box,
    // with its 8-byte header.
    Dorrin::MovieBuffer mMoov;
    uint64_t mOffset = 0;
    uint32_t mSize = 0;
    // The trakOffset values count from the start of the movie box, not of the file; add mOffset to
    // get a file position.
    std::vector<Dorrin::TrackInfoRec> mTracks;
};

TEST_F(FindMovieAtomsTest, ListsTheTracksOfTheMovieBoxInFileOrder) {
    const std::string path = WriteMovie();
    ASSERT_EQ(Find(path), 0);
    const auto file = ReadFile(path);
    ASSERT_TRUE(mMoov);
    ASSERT_EQ(mMoov->size(), mSize);
    EXPECT_EQ(mOffset + mSize, file.size());  // the movie box is last
    EXPECT_TRUE(std::equal(mMoov->begin(), mMoov->end(), file.begin() + static_cast<std::ptrdiff_t>(mOffset)));
    ASSERT_EQ(mTracks.size(), 4u);
    const uint32_t handlers[] = {FourCC("vide"), FourCC("soun"), FourCC("tmcd"), FourCC("text")};
    // Each track must begin at or after the end of the one before, which rules out overlaps as
    // well as a wrong order.
    uint32_t previousEnd = 0;
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(mTracks[i].handlerType, handlers[i]);
        EXPECT_EQ(Be32At(*mMoov, mTracks[i].trakOffset), mTracks[i].trakSize);
        EXPECT_EQ(Be32At(*mMoov, mTracks[i].trakOffset + 4), FourCC("trak"));
        EXPECT_GE(mTracks[i].trakOffset, previousEnd);
        previousEnd = mTracks[i].trakOffset + mTracks[i].trakSize;
    }
    EXPECT_LE(previousEnd, mSize);
}

TEST_F(FindMovieAtomsTest, SkipsFreeSpaceAndFindsAMovieBoxBeforeTheMedia) {
    const std::string path = WriteMovie();
    ASSERT_EQ(Find(path), 0);
    const auto file = ReadFile(path);
    // A copy, because the second Find below replaces what mMoov holds.
    const std::vector<uint8_t> moov(*mMoov);
    // ftyp, a 'free' box holding a stale movie box, the movie box, then the media data.
    std::vector<uint8_t> moved(file.begin(), file.begin() + 20);
    std::vector<uint8_t> stale = moov;
    ASSERT_GE(stale.size(), 8u);
    // Only the type changes. The size stays right and the track boxes stay inside, so a search
    // that looked into free space, or scanned for track codes, would meet a second set of tracks.
    stale[4] = 'f', stale[5] = 'r', stale[6] = 'e', stale[7] = 'e';
    moved.insert(moved.end(), stale.begin(), stale.end());
    moved.insert(moved.end(), moov.begin(), moov.end());
    // The media boxes now sit further back than the sample offsets in the copied movie box say.
    // That does not matter here, as nothing decodes this file.
    moved.insert(moved.end(), file.begin() + 20, file.begin() + static_cast<std::ptrdiff_t>(mOffset));
    WriteFile(PathOf("moved.mov"), moved);
    ASSERT_EQ(Find(PathOf("moved.mov")), 0);
    EXPECT_EQ(mOffset, 20 + moov.size());
    EXPECT_EQ(*mMoov, moov);
    EXPECT_EQ(mTracks.size(), 4u);
}

TEST_F(FindMovieAtomsTest, DamagedFilesGiveAnErrorAndNoOutputs) {
    const std::string path = WriteMovie();
    ASSERT_EQ(Find(path), 0);
    const auto file = ReadFile(path);
    const size_t moov = mOffset;
    // Sum of two bases: the movie box in the file, then the track within that box.
    const size_t trak = moov + mTracks[1].trakOffset;
    // The 'mdia' of that track: the first child after 'tkhd' and 'edts'.
    size_t mdia = trak + 8;
    while (Be32At(file, mdia + 4) != FourCC("mdia")) mdia += Be32At(file, mdia);

    struct Case {
        const char* what;
        size_t at;       // none: no change
        uint32_t value;  // written big-endian at 'at'
        size_t truncateTo;
        int32_t expected;
    };
    const size_t keep = file.size(), none = SIZE_MAX;
    // Filled while mSize and mTracks still describe the good file. The movie box ends the file, so
    // a size of mSize + 1 is already one byte too long. A track or 'mdia' given the whole size of
    // its parent overruns it, since it starts behind the parent's header. Sizes 7 and 4 are less
    // than the 8 header bytes. In the box format, 0 means up to the end of the file and 1
    // announces a 64-bit size.
    const Case cases[] = {
        {"truncated inside the movie box", none, 0, keep - 10, Dorrin::kErrDamaged},
        {"movie box of size 0", moov, 0, keep, Dorrin::kErrUnsupported},
        {"movie box of 64-bit size", moov, 1, keep, Dorrin::kErrUnsupported},
        {"movie box past the end", moov, mSize + 1, keep, Dorrin::kErrDamaged},
        {"top-level box below its header", 0, 4, keep, Dorrin::kErrDamaged},
        {"track past the movie box", trak, mSize, keep, Dorrin::kErrDamaged},
        {"track below its header", trak, 7, keep, Dorrin::kErrDamaged},
        {"media box past its track", mdia, mTracks[1].trakSize, keep, Dorrin::kErrDamaged},
        {"no movie box", none, 0, moov, Dorrin::kErrNoMovie},
        {"a few stray bytes after the media", none, 0, moov + 5, Dorrin::kErrDamaged},
    };
    for (const Case& c : cases) {
        // A fresh copy for each case, so that damage does not add up.
        std::vector<uint8_t> bad(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(c.truncateTo));
        if (c.at != none)
            for (int i = 0; i < 4; ++i) bad[c.at + i] = static_cast<uint8_t>(c.value >> (24 - 8 * i));
        WriteFile(PathOf("bad.mov"), bad);
        mMoov.reset();
        mTracks.clear();
        // A marker value: finding 77 afterwards shows that the failed call left the offset alone.
        mOffset = 77;
        EXPECT_EQ(Find(PathOf("bad.mov")), c.expected) << c.what;
        EXPECT_FALSE(mMoov) << c.what;
        EXPECT_TRUE(mTracks.empty()) << c.what;
        EXPECT_EQ(mOffset, 77u) << c.what;
    }
    EXPECT_EQ(Find(PathOf("missing.mov")), Dorrin::kErrOpen);
    // Called directly, as Find always passes a valid string pointer.
    EXPECT_EQ(Dorrin::FindMovieAtoms(nullptr, mMoov, mOffset, mSize, mTracks), Dorrin::kErrInvalidArgument);
}

// A movie box that claims nearly 4 GiB in a sparse file of that length is refused before any
// of it is read: the process takes no memory for it.
TEST_F(FindMovieAtomsTest, AMovieBoxAboveTheMaximumIsRefusedBeforeItIsRead) {
    struct rusage before {};
    getrusage(RUSAGE_SELF, &before);
    // The smallest size over the limit, and one close to the top of the 32-bit range.
    for (const uint32_t claimed : {Dorrin::kMaxMovieBoxSize + 1, 0xFFFFFFF0u}) {
        const std::string path = PathOf("sparse.mov");
        std::vector<uint8_t> head = {0, 0, 0, 8, 'f', 'r', 'e', 'e', 0, 0, 0, 0, 'm', 'o', 'o', 'v'};
        for (int i = 0; i < 4; ++i) head[8 + i] = static_cast<uint8_t>(claimed >> (24 - 8 * i));
        WriteFile(path, head);
        // Stretches the file to the 8-byte 'free' box plus the claimed size. The box therefore
        // ends exactly at the end of the file, and the refusal must come from the limit and not
        // from a box that runs past the end.
        ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(8 + uint64_t(claimed))), 0);
        mOffset = 77;
        EXPECT_EQ(Find(path), Dorrin::kErrUnsupported) << claimed;
        EXPECT_FALSE(mMoov);
        EXPECT_EQ(mOffset, 77u);
    }
    struct rusage after {};
    getrusage(RUSAGE_SELF, &after);
    // On Linux ru_maxrss is the peak in kilobytes, so the bound allows the peak to grow by less
    // than 64 MiB.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 64 * 1024) << "kilobytes taken while refusing";
}

}  // namespace
}  // namespace scrivel_test
