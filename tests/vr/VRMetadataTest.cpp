// The VR boxes and the rewrite that adds them to a finished movie: their bytes, where they go,
// what a damaged movie gets (nothing), and what a failing write leaves (a movie that plays).
#include "BRXFoundation/Testing.h"
#include "Host.h"
#include "Tracks/VRMetadata.h"
#include "Params/VRParamsHelper.h"
#include "Module/Wrenfield.h"
#include "qelcore/Testing.h"
#include "qelcore/Trace.h"
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <locale>
#include <sstream>

namespace {

using scrivel_test::AddSoundTrack;
using scrivel_test::AddVideoTrack;
using scrivel_test::Be32At;
using scrivel_test::Box;
using scrivel_test::CommandResult;
using scrivel_test::DecodeErrors;
using scrivel_test::Movie;
using scrivel_test::MovieTest;
using scrivel_test::Probe;
using scrivel_test::ProbeMovie;
using scrivel_test::ReadFile;
using scrivel_test::ReadMovie;
using scrivel_test::RunCommand;
using scrivel_test::StreamValue;
using scrivel_test::U16;
using scrivel_test::WriteFile;
using Wrenfield::VRBox;
using Wrenfield::VRStatus;

// Tests the VR boxes at three levels that build on each other. The first tests compare the box
// bytes and the panorama numbers; the next splice a box into a movie box held in memory; the rest
// let AddVRBoxToMovie rewrite a file, at the end through the exporter's parameters. Movies come
// from WriteMovie, and many tests patch one big-endian field in them to stand for damage. Faults
// set through BRX::testing stay in force beyond a call, so the loops clear them before the next
// movie is written.
void PutBe32At(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

std::vector<uint8_t> SphericalBox() {
    return Wrenfield::MakeSphericalVideoBox(Wrenfield::MakeSphericalVideoXML("left-right", 16, 16, 360, 180));
}

std::vector<uint8_t> SpatialAudioBox() {
    const auto box = Wrenfield::MakeSpatialAudioBox();
    return {box.begin(), box.end()};
}

std::vector<uint8_t> BoxOf(VRBox kind) { return kind == VRBox::SphericalVideo ? SphericalBox() : SpatialAudioBox(); }

// The video samples as ffmpeg reads them, one checksum per frame (without the side data the
// VR boxes give the first packet).
std::string FrameMD5(const std::string& path) {
    // Packets are copied and not decoded, so the checksums cover the stored sample bytes and show
    // whether chunk offsets still lead to them. Lines without the side data part are kept whole,
    // because a failed find makes substr take everything.
    std::istringstream lines(RunCommand("ffmpeg -v error -i '" + path + "' -map 0:v -c copy -f framemd5 -").out);
    std::string out;
    for (std::string line; std::getline(lines, line);) out += line.substr(0, line.find(", S=")) + "\n";
    return out;
}

class VRMovieTest : public MovieTest {
protected:
    // Three 16x16 raw frames per video track and, with channels, a second of 16-bit sound.
    std::string WriteMovie(const std::string& name, int32_t channels = 4, int32_t videoTracks = 1) {
        // Video tracks are added before the sound track, so the sound track's index equals
        // videoTracks. With 4 or 6 channels the entry is an 'lpcm' one, with 2 channels a 'sowt'
        // one, which the sound tests rely on.
        auto w = OpenWriter(name, 25);
        std::vector<uint64_t> video;
        for (int32_t t = 0; t < videoTracks; ++t) video.push_back(AddVideoTrack(*w, FourCC("raw "), 16, 16, 24, 25));
        const uint64_t sound = channels > 0 ? AddSoundTrack(*w, QT::kSoundSInt16LE, channels, 48000, {}) : 0;
        for (uint8_t f = 0; f < 3; ++f) {
            std::vector<uint8_t> frame(16 * 16 * 3);
            // The pattern shifts by 40 from frame to frame (byte 0 is 0, 40, 80), so frames that
            // were swapped or read from a wrong place get other checksums.
            for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint8_t(i * 7 + f * 40);
            for (const uint64_t v : video) EXPECT_EQ(w->AddSample(v, frame.data(), frame.size(), 1, 1, 0, 0, 0), 0);
        }
        // A track ID of 0 stands for no sound track. Sound is written as 48000 samples of 2 bytes
        // per channel, so 4 channels take 384000 bytes.
        if (sound) {
            const std::vector<uint8_t> pcm(size_t(2 * channels) * 48000, 0x11);
            EXPECT_EQ(w->AddSample(sound, pcm.data(), pcm.size(), 48000, 1, 0, 0, 0), 0);
        }
        EXPECT_EQ(w->Finish(), 0);
        return PathOf(name);
    }

    // Rewrites the file in place, so a test that needs the earlier state must read the file or
    // write it again itself.
    static Wrenfield::VRRewrite Add(const std::string& path, VRBox kind) {
        return Wrenfield::AddVRBoxToMovie(U16(path), kind, BoxOf(kind));
    }
};

TEST(VRBoxes, TheSphericalVideoAndSpatialAudioBoxesAsLaidOut) {
    const std::string xml = Wrenfield::MakeSphericalVideoXML("top-bottom", 3840, 1920, 360, 180);
    EXPECT_EQ(xml,
              "<?xml version=\"1.0\"?><rdf:SphericalVideo xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\" "
              "xmlns:GSpherical=\"http://ns.google.com/videos/1.0/spherical/\">"
              "<GSpherical:Spherical>true</GSpherical:Spherical><GSpherical:Stitched>true</GSpherical:Stitched>"
              "<GSpherical:StitchingSoftware>Corvane Ferrant NX</GSpherical:StitchingSoftware>"
              "<GSpherical:ProjectionType>equirectangular</GSpherical:ProjectionType>"
              "<GSpherical:StereoMode>top-bottom</GSpherical:StereoMode>"
              "<GSpherical:FullPanoWidthPixels>3840</GSpherical:FullPanoWidthPixels>"
              "<GSpherical:FullPanoHeightPixels>1920</GSpherical:FullPanoHeightPixels>"
              "<GSpherical:CroppedAreaImageWidthPixels>3840</GSpherical:CroppedAreaImageWidthPixels>"
              "<GSpherical:CroppedAreaImageHeightPixels>1920</GSpherical:CroppedAreaImageHeightPixels>"
              "<GSpherical:CroppedAreaLeftPixels>0</GSpherical:CroppedAreaLeftPixels>"
              "<GSpherical:CroppedAreaTopPixels>0</GSpherical:CroppedAreaTopPixels></rdf:SphericalVideo>");
    const std::vector<uint8_t> box = Wrenfield::MakeSphericalVideoBox(xml);
    // The XML follows 8 bytes of box header and 16 bytes of identifier, with no terminator after
    // it. The size field counts the whole box, header included.
    ASSERT_EQ(box.size(), 24 + xml.size());
    EXPECT_EQ(Be32At(box, 0), box.size());
    EXPECT_EQ(Be32At(box, 4), FourCC("uuid"));
    const std::vector<uint8_t> uuid = {255, 204, 130, 99, 248, 85, 74, 147, 136, 20, 88, 122, 2, 82, 31, 221};
    EXPECT_EQ(std::vector<uint8_t>(box.begin() + 8, box.begin() + 24), uuid);
    EXPECT_EQ(std::string(box.begin() + 24, box.end()), xml);

    const std::array<uint8_t, 36> sa3d = {0, 0, 0, 36, 'S', 'A', '3', 'D', 0, 0, 0, 0, 0, 1, 0, 0, 0, 0,
                                          0, 4, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3};
    EXPECT_EQ(Wrenfield::MakeSpatialAudioBox(), sa3d);
}

TEST(VRBoxes, ThePanoramaFromTheFieldsOfViewInPlainDigits) {
    struct Case {
        int32_t width, height, hfov, vfov;
        Wrenfield::SphericalGeometry expected;
    };
    // The full size is the picture size times 360 or 180 over the field of view, and the offset is
    // half the difference. For 1920 pixels over 240 degrees that is 2880 and (2880 - 1920) / 2 =
    // 480. The offset is taken before the full size is cut to an integer: (3839.5 - 7679) / 2 =
    // -1919.75 gives -1919, whereas starting from 3839 would give -1920.
    const Case cases[] = {
        {3840, 1920, 360, 180, {3840, 1920, 0, 0}},
        {1920, 1920, 180, 180, {3840, 1920, 960, 0}},
        {1920, 1080, 240, 120, {2880, 1620, 480, 270}},
        {7679, 1080, 720, 180, {3839, 1080, -1919, 0}},  // a quotient of 3839.5 is not rounded up
        {1920, 960, 0, 0, {1920, 960, 0, 0}},            // no field of view: the whole sphere
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " " << c.hfov << "/" << c.vfov);
        const Wrenfield::SphericalGeometry g = Wrenfield::ComputeSphericalGeometry(c.width, c.height, c.hfov, c.vfov);
        EXPECT_EQ(g.fullWidth, c.expected.fullWidth);
        EXPECT_EQ(g.fullHeight, c.expected.fullHeight);
        EXPECT_EQ(g.left, c.expected.left);
        EXPECT_EQ(g.top, c.expected.top);
    }
    // A global locale that groups digits changes nothing.
    struct Grouping : std::numpunct<char> {
        char do_thousands_sep() const override { return '.'; }
        std::string do_grouping() const override { return "\3"; }
    };
    // The locale object owns the new facet and deletes it. The previous global locale is put back
    // before the checks, so neither their messages nor later tests run under the grouping one.
    const std::locale before = std::locale::global(std::locale(std::locale::classic(), new Grouping));
    const std::string xml = Wrenfield::MakeSphericalVideoXML("mono", 12000, 6000, 360, 180);
    const std::string negative = Wrenfield::MakeGSphericalIntElement("CroppedAreaLeftPixels", -1234567);
    std::locale::global(before);
    EXPECT_NE(xml.find("<GSpherical:FullPanoWidthPixels>12000</GSpherical:FullPanoWidthPixels>"), std::string::npos);
    EXPECT_EQ(negative, "<GSpherical:CroppedAreaLeftPixels>-1234567</GSpherical:CroppedAreaLeftPixels>");
}

TEST_F(VRMovieTest, EachBoxGoesInAtTheEndOfItsPlaceAndEveryEnclosingSizeGrows) {
    const Movie movie = ReadMovie(WriteMovie("two-video.mov", 4, 2));
    std::vector<Dorrin::TrackInfoRec> tracks;
    {
        Dorrin::MovieBuffer buf;
        uint64_t offset = 0;
        uint32_t size = 0;
        // The call also lists the tracks with their places in the movie box, and that list is what
        // SpliceVRBox works from. The offset and size are not needed here.
        ASSERT_EQ(Dorrin::FindMovieAtoms(U16(PathOf("two-video.mov")).c_str(), buf, offset, size, tracks), 0);
    }
    for (const VRBox kind : {VRBox::SphericalVideo, VRBox::SpatialAudio}) {
        const std::vector<uint8_t> box = BoxOf(kind);
        const Wrenfield::VRSplice s = Wrenfield::SpliceVRBox(movie.moov, tracks, kind, box);
        ASSERT_EQ(s.status, VRStatus::Added) << s.note;
        ASSERT_EQ(s.movieBox.size(), movie.moov.size() + box.size());
        // This Box refers to s.movieBox without copying it, so s has to live as long as moov and
        // the boxes taken from it.
        const Box moov{&s.movieBox, 0, s.movieBox.size(), FourCC("moov")};
        EXPECT_EQ(Be32At(s.movieBox, 0), s.movieBox.size());
        // The boxes down to the box's container, old and new.
        const size_t trackIndex = kind == VRBox::SphericalVideo ? 0 : 2;
        std::vector<Box> before{movie.Root(), movie.Track(trackIndex)};
        std::vector<Box> after{moov, moov.Child(FourCC("trak"), trackIndex)};
        if (kind == VRBox::SpatialAudio) {
            for (const uint32_t type : {FourCC("mdia"), FourCC("minf"), FourCC("stbl"), FourCC("stsd")}) {
                before.push_back(before.back().Child(type));
                after.push_back(after.back().Child(type));
            }
            // The children of 'stsd' begin after 8 bytes of version, flags and entry count, hence
            // the 8. The sample entry is the innermost box that has to grow for spatial audio.
            before.push_back(before.back().Children(8).at(0));
            after.push_back(after.back().Children(8).at(0));
            EXPECT_EQ(after.back().type, FourCC("lpcm"));
        }
        for (size_t i = 0; i < before.size(); ++i) {
            ASSERT_TRUE(after[i]) << i;
            // Each enclosing size must grow by exactly the added box. One left at its old value
            // would make a reader take the end of the new box for a sibling.
            EXPECT_EQ(after[i].size, before[i].size + box.size()) << i;
        }
        // A version-2 sound entry's own fields fill 64 bytes after its header.
        const Box added = after.back().Children(kind == VRBox::SpatialAudio ? 64 : 0).back();
        EXPECT_EQ(std::vector<uint8_t>(s.movieBox.begin() + std::ptrdiff_t(added.offset),
                                       s.movieBox.begin() + std::ptrdiff_t(added.offset + added.size)),
                  box);
        // Nothing else changes: the second video track is as it was.
        const Box second = moov.Child(FourCC("trak"), kind == VRBox::SphericalVideo ? 1 : 0);
        EXPECT_EQ(second.size, movie.Track(kind == VRBox::SphericalVideo ? 1 : 0).size);
    }
}

TEST_F(VRMovieTest, SpatialAudioGoesOnlyIntoAListedFourChannelEntry) {
    struct Case {
        const char* what;
        int32_t channels;
        uint32_t entryType;    // 0: as written
        int32_t patchChannels; // 0: as written
        VRStatus status;
        const char* note;
    };
    const Case cases[] = {
        {"4-channel 'lpcm'", 4, 0, 0, VRStatus::Added, ""},
        {"4-channel 'sowt'", 2, 0, 4, VRStatus::Added, ""},
        {"stereo 'sowt'", 2, 0, 0, VRStatus::NothingToAdd, "2 channels"},
        {"5.1 'lpcm'", 6, 0, 0, VRStatus::NothingToAdd, "6 channels"},
        {"an entry of another type", 4, FourCC("in24"), 0, VRStatus::NothingToAdd, "sample entry"},
        {"no sound track", 0, 0, 0, VRStatus::NothingToAdd, "no sound track"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteMovie("sound.mov", c.channels);
        Movie movie = ReadMovie(path);
        std::vector<Dorrin::TrackInfoRec> tracks;
        {
            Dorrin::MovieBuffer buf;
            uint64_t offset = 0;
            uint32_t size = 0;
            ASSERT_EQ(Dorrin::FindMovieAtoms(U16(path).c_str(), buf, offset, size, tracks), 0);
        }
        if (c.channels > 0) {
            const Box entry = movie.Track(1).At("mdia/minf/stbl/stsd").Children(8).at(0);
            // The type sits 4 bytes into the entry. The channel count is a 16-bit field at bytes
            // 24 and 25, so writing its low byte is enough for a small number. The patches keep
            // the sizes, so the track list read from the file still fits the changed bytes.
            if (c.entryType) PutBe32At(movie.moov, entry.offset + 4, c.entryType);
            if (c.patchChannels) movie.moov[entry.offset + 25] = uint8_t(c.patchChannels);
        }
        const Wrenfield::VRSplice s = Wrenfield::SpliceVRBox(movie.moov, tracks, VRBox::SpatialAudio, SpatialAudioBox());
        EXPECT_EQ(s.status, c.status) << s.note;
        // An empty note is found at position 0, so the cases that add a box pass here whatever the
        // note says.
        EXPECT_NE(s.note.find(c.note), std::string::npos) << s.note;
        if (s.status != VRStatus::Added) continue;
        const Box moov{&s.movieBox, 0, s.movieBox.size(), FourCC("moov")};
        const Box entry = moov.Child(FourCC("trak"), 1).At("mdia/minf/stbl/stsd").Children(8).at(0);
        // The added box is 36 bytes and ends the entry, so its type, 4 bytes in, starts 32 bytes
        // before the entry's end.
        EXPECT_EQ(Be32At(s.movieBox, entry.offset + entry.size - 32), FourCC("SA3D"));
    }
}

// Every box the walk reads is checked: a damaged movie gets no box and is left as it was.
TEST_F(VRMovieTest, ADamagedMovieIsRefusedAndLeftAsItWas) {
    const std::string path = WriteMovie("movie.mov");
    const Movie movie = ReadMovie(path);
    const auto file = ReadFile(path);
    // Box offsets count from the start of the movie box; adding its place in the file gives the
    // byte to patch.
    const size_t at = size_t(movie.fileOffset);
    const Box trak = movie.Track(1), mdia = trak.Child(FourCC("mdia")), minf = mdia.Child(FourCC("minf"));
    const Box stbl = minf.Child(FourCC("stbl")), stsd = stbl.Child(FourCC("stsd"));
    const Box entry = stsd.Children(8).at(0);
    struct Case {
        const char* what;
        size_t field;  // none: nothing patched
        uint32_t value;
        std::vector<uint8_t> appended;
        bool sphericalToo;  // the spherical box does not go below the track, so it meets only some
    };
    const size_t none = SIZE_MAX;
    // The sizes cover the special values (0 runs to the end, 1 announces a 64-bit size), one below
    // the 8-byte header, and ones reaching past the parent. 'stbl' given the size of 'minf' must
    // overrun it because it starts after the header of 'minf'. Three stray bytes are too few for a
    // box header.
    const Case cases[] = {
        {"a sample entry of size 0", at + entry.offset, 0, {}, false},
        {"a sample entry of size 7", at + entry.offset, 7, {}, false},
        {"a sample entry shorter than its fields", at + entry.offset, 20, {}, false},
        {"'minf' of size 7", at + minf.offset, 7, {}, false},
        {"'stbl' past its 'minf'", at + stbl.offset, uint32_t(minf.size), {}, false},
        {"'stsd' of a 64-bit size", at + stsd.offset, 1, {}, false},
        {"'mdia' of a 64-bit size", at + mdia.offset, 1, {}, true},
        {"a track past the movie box", at + trak.offset, uint32_t(movie.moov.size()), {}, true},
        {"the movie box past the file", at, uint32_t(movie.moov.size() + 1), {}, true},
        {"the movie box of size 0", at, 0, {}, true},
        {"the movie box of a 64-bit size", at, 1, {}, true},
        {"a box after the movie box running to the end", none, 0, {0, 0, 0, 0, 'f', 'r', 'e', 'e'}, true},
        {"a box after the movie box past the file", none, 0, {0, 0, 0, 99, 'f', 'r', 'e', 'e'}, true},
        {"stray bytes after the movie box", none, 0, {1, 2, 3}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bad = file;
        if (c.field != none) PutBe32At(bad, c.field, c.value);
        bad.insert(bad.end(), c.appended.begin(), c.appended.end());
        for (const VRBox kind : {VRBox::SpatialAudio, VRBox::SphericalVideo}) {
            // Written anew for each kind, because a rewrite that succeeds would change the movie
            // the next kind sees.
            WriteFile(PathOf("bad.mov"), bad);
            const Wrenfield::VRRewrite r = Add(PathOf("bad.mov"), kind);
            // For these cases the damage lies below what the spherical box needs, so its result is
            // left unchecked here.
            if (kind == VRBox::SphericalVideo && !c.sphericalToo) continue;
            EXPECT_EQ(r.status, VRStatus::Failed) << int(kind) << " " << r.note;
            EXPECT_EQ(ReadFile(PathOf("bad.mov")), bad) << int(kind);
        }
    }
}

// Whatever four bytes stand anywhere in the movie box, the splice stays inside it.
TEST_F(VRMovieTest, AnyCorruptSizeOrTrackRecordStaysInsideTheBuffer) {
    const std::string path = WriteMovie("movie.mov");
    const Movie movie = ReadMovie(path);
    std::vector<Dorrin::TrackInfoRec> tracks;
    {
        Dorrin::MovieBuffer buf;
        uint64_t offset = 0;
        uint32_t size = 0;
        ASSERT_EQ(Dorrin::FindMovieAtoms(U16(path).c_str(), buf, offset, size, tracks), 0);
    }
    for (const VRBox kind : {VRBox::SphericalVideo, VRBox::SpatialAudio}) {
        const std::vector<uint8_t> box = BoxOf(kind);
        // Steps by one byte and not by fields, so the values also land across two neighbouring
        // fields. The cost is the movie box size times six values, two kinds and two ways of
        // splicing, which is why the movie is tiny.
        for (size_t at = 0; at + 4 <= movie.moov.size(); ++at) {
            for (const uint32_t value : {0u, 1u, 7u, 8u, 0x7FFFFFFFu, 0xFFFFFFFFu}) {
                std::vector<uint8_t> bad = movie.moov;
                PutBe32At(bad, at, value);
                // The track list comes from the undamaged movie while the box is damaged, so the
                // two may disagree and the splice cannot rely on either. Any status is accepted;
                // only an added box has a size to check, and a read outside the buffer shows as a
                // crash or a sanitizer report.
                const Wrenfield::VRSplice s = Wrenfield::SpliceVRBox(bad, tracks, kind, box);
                if (s.status == VRStatus::Added) {
                    ASSERT_EQ(s.movieBox.size(), bad.size() + box.size());
                }
                // The same with the tracks listed from the damaged box itself.
                const Wrenfield::VRSplice listed = Wrenfield::SpliceVRBoxIntoMovieBox(bad, kind, box);
                if (listed.status == VRStatus::Added) {
                    ASSERT_EQ(listed.movieBox.size(), bad.size() + box.size());
                }
            }
        }
        // On the undamaged box both ways of finding the tracks must give the same bytes.
        EXPECT_EQ(Wrenfield::SpliceVRBoxIntoMovieBox(movie.moov, kind, box).movieBox,
                  Wrenfield::SpliceVRBox(movie.moov, tracks, kind, box).movieBox);
        // Track records that name no track, or more than the buffer.
        const uint32_t n = uint32_t(movie.moov.size());
        // The records end 4 bytes past the buffer, start at 8 with the full length, wrap in 32
        // bits (0xFFFFFFF0 + 0x20 is 0x10, which looks in range), point one byte into a track, or
        // have size 0.
        for (const Dorrin::TrackInfoRec wrong : std::vector<Dorrin::TrackInfoRec>{
                 {n - 4, 8, FourCC("vide")}, {8, n, FourCC("vide")}, {0xFFFFFFF0u, 0x20, FourCC("soun")},
                 {tracks[0].trakOffset + 1, tracks[0].trakSize, FourCC("vide")}, {tracks[1].trakOffset, 0, FourCC("soun")}}) {
            const std::vector<Dorrin::TrackInfoRec> one{wrong};
            // A wrong record is looked at only when its handler type suits the box, and then the
            // splice fails. Otherwise the list simply has no track of that kind, which is not an
            // error.
            EXPECT_EQ(Wrenfield::SpliceVRBox(movie.moov, one, kind, box).status,
                      wrong.handlerType == (kind == VRBox::SphericalVideo ? FourCC("vide") : FourCC("soun"))
                          ? VRStatus::Failed
                          : VRStatus::NothingToAdd);
        }
    }
}

TEST_F(VRMovieTest, TheEnlargedMovieBoxIsAppendedAndTheOldOneFreedWithTheSamplesWhereTheyWere) {
    struct Case {
        const char* what;
        std::vector<uint8_t> after;  // boxes after the movie box
    };
    for (const Case& c : {Case{"the movie box last", {}}, Case{"a free box after it", {0, 0, 0, 12, 'f', 'r', 'e', 'e', 0, 0, 0, 0}}}) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteMovie("movie.mov");
        std::vector<uint8_t> original = ReadFile(path);
        original.insert(original.end(), c.after.begin(), c.after.end());
        WriteFile(path, original);
        const Movie before = ReadMovie(path);
        const std::string frames = FrameMD5(path);
        ASSERT_FALSE(frames.empty());

        ASSERT_EQ(Add(path, VRBox::SphericalVideo).status, VRStatus::Added);
        const std::vector<uint8_t> once = ReadFile(path);
        // The whole enlarged movie box goes to the end and the old one keeps its space. Sample
        // data therefore does not move, and the chunk offsets copied into the new box stay right.
        ASSERT_EQ(once.size(), original.size() + before.moov.size() + SphericalBox().size());
        const size_t old = size_t(before.fileOffset);
        // Only the 4 type bytes of the old movie box may differ. Its size must stay, since readers
        // use it to step over the free space to whatever follows.
        EXPECT_TRUE(std::equal(original.begin(), original.begin() + std::ptrdiff_t(old + 4), once.begin()));
        EXPECT_EQ(Be32At(once, old + 4), FourCC("free")) << "the old movie box is free space of its own size";
        EXPECT_TRUE(std::equal(original.begin() + std::ptrdiff_t(old + 8), original.end(), once.begin() + std::ptrdiff_t(old + 8)));
        const Movie spherical = ReadMovie(path);
        EXPECT_EQ(spherical.fileOffset, original.size());

        ASSERT_EQ(Add(path, VRBox::SpatialAudio).status, VRStatus::Added);
        // The first rewrite's movie box is now freed in its turn and a third one is appended, so
        // the file grows by a full movie box per added box.
        EXPECT_EQ(ReadMovie(path).fileOffset, once.size()) << "the second box goes into the new movie box";
        const Probe probe = ProbeMovie(path);
        EXPECT_EQ(StreamValue(probe, 0, "side_data_list.side_data.0.side_data_type"), "Stereo 3D");
        EXPECT_EQ(StreamValue(probe, 0, "side_data_list.side_data.0.type"), "side by side");
        EXPECT_EQ(StreamValue(probe, 0, "side_data_list.side_data.1.projection"), "equirectangular");
        EXPECT_EQ(StreamValue(probe, 1, "channel_layout"), "ambisonic 1");
        EXPECT_EQ(FrameMD5(path), frames) << "the sample data is where it was";
        EXPECT_EQ(DecodeErrors(path), "");
        EXPECT_EQ(RunCommand("gst-launch-1.0 -q filesrc location='" + path + "' ! qtdemux ! decodebin ! fakesink").status, 0);
    }
}

TEST_F(VRMovieTest, ARewriteThatFailsAtAnyWriteOrPositioningLeavesAPlayableMovie) {
    const std::string source = WriteMovie("source.mov");
    const std::vector<uint8_t> original = ReadFile(source);
    const Movie movie = ReadMovie(source);
    const std::string frames = FrameMD5(source);
    ASSERT_EQ(RunCommand("ffprobe -v error -show_streams '" + source + "'").status, 0);
    const std::string path = PathOf("movie.mov");
    // Number of bytes the append writes. Turning the old type into 'free' takes 4 more, so a
    // budget of enlarged + 4 is the first that lets the rewrite finish.
    const uint64_t enlarged = movie.moov.size() + SphericalBox().size();
    // A failure at the very end leaves two whole movie boxes, the old one first, or a broken
    // old type before the enlarged one: either plays.
    const auto playsAsBefore = [&](const std::string& what) {
        const std::vector<uint8_t> after = ReadFile(path);
        if (after == original) return;
        EXPECT_EQ(after.size(), original.size() + enlarged) << what;
        const CommandResult probe = RunCommand("ffprobe -v error -show_streams '" + path + "'");
        EXPECT_EQ(probe.status, 0) << what << probe.out;
        EXPECT_NE(probe.out.find("codec_type=video"), std::string::npos) << what;
        EXPECT_EQ(FrameMD5(path), frames) << what;
    };
    // Tries each possible break point. Below enlarged the append is incomplete and must be cut
    // off, leaving the original bytes. From enlarged to enlarged + 3 the new box is whole but the
    // old type is partly written, so the file has grown and must still play. Odd budgets pass true
    // as the second argument, so both forms of the fault occur.
    for (uint64_t budget = 0; budget <= enlarged + 4; ++budget) {
        WriteFile(path, original);
        BRX::testing::FailWritesAfter(budget, budget % 2 == 1);
        const Wrenfield::VRRewrite r = Add(path, VRBox::SphericalVideo);
        // Cleared at once, so that the next round's movie is not written under the fault.
        BRX::testing::ClearFaults();
        if (budget == enlarged + 4) {
            EXPECT_EQ(r.status, VRStatus::Added);
            continue;
        }
        EXPECT_EQ(r.status, VRStatus::Failed) << budget;
        EXPECT_TRUE(r.movieIntact) << budget;
        if (budget < enlarged) {
            ASSERT_EQ(ReadFile(path), original) << "failed after " << budget << " bytes";
        } else {
            playsAsBefore("failed after " + std::to_string(budget) + " bytes");
        }
    }
    for (uint32_t positionings = 0; positionings < 2; ++positionings) {
        WriteFile(path, original);
        BRX::testing::FailPositioningAfter(positionings);
        EXPECT_EQ(Add(path, VRBox::SphericalVideo).status, VRStatus::Failed);
        BRX::testing::ClearFaults();
        playsAsBefore("positioning " + std::to_string(positionings));
    }
    // An append that fails and cannot be cut off again leaves part of a movie box at the end:
    // the movie is no longer taken as intact.
    WriteFile(path, original);
    BRX::testing::FailWritesAfter(100);
    // The one positioning allowed takes the write to the end of the file. The next, needed to cut
    // off the 100 bytes written, fails, so they stay and movieIntact must be false.
    BRX::testing::FailPositioningAfter(1);
    const Wrenfield::VRRewrite cutFails = Add(path, VRBox::SphericalVideo);
    BRX::testing::ClearFaults();
    EXPECT_EQ(cutFails.status, VRStatus::Failed);
    EXPECT_FALSE(cutFails.movieIntact);
    EXPECT_EQ(ReadFile(path).size(), original.size() + 100);

    WriteFile(path, original);
    BRX::testing::FailNextOpen(-43);
    EXPECT_EQ(Add(path, VRBox::SphericalVideo).status, VRStatus::Failed);
    EXPECT_EQ(ReadFile(path), original);
}

// The metadata step as the parameters ask for it, and its result in the export's.
class VRMetadataStep : public VRMovieTest {
protected:
    // The parameters describe a full sphere of 16x16 pixels, the picture size WriteMovie uses. The
    // object serves here mainly for its suites and, in the last test, for its own WriteVRMetadata.
    void SetUp() override {
        VRMovieTest::SetUp();
        object->AcquireSuites(host.StdParams());
        object->mExporterID = host.ExporterID();
        hostsim::ParamStore& p = host.Params();
        p.SetInt("CRVNVideoWidth", 16);
        p.SetInt("CRVNVideoHeight", 16);
        p.SetInt("CRVNVideoVRHFOV", 360);
        p.SetInt("CRVNVideoVRVFOV", 180);
    }
    // The integer goes into the first 4 bytes of the record's value and the rest stays zero.
    // Hidden is set through the same record because a hidden switch counts differently from one
    // that is off.
    void Set(const char* id, int32_t value, int32_t hidden = 0) {
        ParamValueRecord r{};
        std::memcpy(r.value, &value, 4);
        r.hidden = hidden;
        host.Params().Set(id, r);
    }
    int32_t Write(const std::string& path) {
        Wrenfield::VRParamsHelper helper(host.ExporterID(), 0, object->mExportParamSuite, host.BasicSuite(), true, true);
        return helper.WriteVRMetadata(U16(path));
    }
    // The boxes the movie carries: 'uuid' in the video track, 'SA3D' in the sound entry.
    static std::pair<bool, bool> BoxesIn(const std::string& path) {
        const Movie m = ReadMovie(path);
        const auto video = m.Track(0).Children();
        const auto entry = m.Track(1).At("mdia/minf/stbl/stsd").Children(8).at(0).Children(64);
        return {!video.empty() && video.back().type == FourCC("uuid"),
                !entry.empty() && entry.back().type == FourCC("SA3D")};
    }

    hostsim::Host host;
    Wrenfield::Wrenfield::Reference object{new Wrenfield::Wrenfield};
};

TEST_F(VRMetadataStep, WritesWhatTheParametersAskFor) {
    struct Case {
        const char* what;
        int32_t doExport, doExportHidden, ambi, layout;
        int32_t result;
        bool uuid, sa3d;
    };
    // Ambisonics needs the VR switch to be visible, though not on: hidden, it suppresses both
    // boxes and the result is still 0. Frame layout 3 is unknown and gives result 3 before
    // anything is written, so the requested sound box is missing as well.
    const Case cases[] = {
        {"VR video", 1, 0, 0, 2, 0, true, false},
        {"VR video with ambisonics", 1, 0, 1, 0, 0, true, true},
        {"ambisonics with the VR switch shown but off", 0, 0, 1, 0, 0, false, true},
        {"the VR switch hidden", 1, 1, 1, 0, 0, false, false},
        {"an unknown frame layout: no ambisonics either", 1, 0, 1, 3, 3, false, false},
        {"nothing asked for", 0, 0, 0, 0, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = WriteMovie("movie.mov");
        const std::vector<uint8_t> original = ReadFile(path);
        Set("CRVNVideoVRDoExport", c.doExport, c.doExportHidden);
        Set("CRVNAudioAmbiDoExport", c.ambi);
        Set("CRVNVideoVRStereoscopic", c.layout);
        EXPECT_EQ(Write(path), c.result);
        // When no box is expected the file must be identical byte for byte; an unchanged box list
        // alone would not show a needless rewrite.
        if (!c.uuid && !c.sa3d) {
            EXPECT_EQ(ReadFile(path), original);
            continue;
        }
        EXPECT_EQ(BoxesIn(path), std::make_pair(c.uuid, c.sa3d));
    }
}

// Ambisonics asked for, but the sound track is not 4-channel: no spatial-audio box claims
// anything about it, the export succeeds, and the trace says why.
TEST_F(VRMetadataStep, AmbisonicsForATrackOfAnotherLayoutAddsNoSpatialAudioAndTracesWhy) {
    qelcore::debug::SetTraceLevel("Wrenfield", 5);
    Set("CRVNVideoVRDoExport", 1);
    Set("CRVNAudioAmbiDoExport", 1);
    Set("CRVNVideoVRStereoscopic", 0);
    for (const int32_t channels : {2, 6}) {
        SCOPED_TRACE(channels);
        // Lines of the previous round are dropped, so the count of 1 below belongs to this channel
        // count alone.
        qelcore::testing::ClearTraceLines();
        const std::string path = WriteMovie("movie.mov", channels);
        EXPECT_EQ(Write(path), 0);
        // The video box is still added: the two are independent, and a sound track that does not
        // fit costs only its own box.
        EXPECT_EQ(BoxesIn(path), std::make_pair(true, false));
        const auto lines = qelcore::testing::TraceLines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines[0].text.find("spatial-audio metadata: the sound track has " + std::to_string(channels) +
                                     " channels"),
                  std::string::npos)
            << lines[0].text;
    }
}

TEST_F(VRMetadataStep, TheExportKeepsTheWritersResultUnlessTheVRStepFails) {
    const std::string path = PathOf("movie.mov");
    const std::vector<uint8_t> original = ReadFile(WriteMovie("movie.mov"));
    object->mSettings.moviePath = U16(path);
    Set("CRVNVideoVRStereoscopic", 0);
    struct Case {
        int32_t writer, doExport;
        bool openFails;
        int32_t expected;
    };
    // A VR failure gives 14 even when the writer had already returned 2; otherwise the writer's
    // result passes through unchanged.
    for (const Case c : {Case{2, 0, false, 2}, Case{2, 1, false, 2}, Case{0, 1, false, 0}, Case{2, 1, true, 14},
                         Case{0, 1, true, 14}}) {
        SCOPED_TRACE(testing::Message() << c.writer << " " << c.doExport << " " << c.openFails);
        WriteFile(path, original);
        Set("CRVNVideoVRDoExport", c.doExport);
        if (c.openFails) BRX::testing::FailNextOpen(-43);
        EXPECT_EQ(object->WriteVRMetadata(c.writer), c.expected);
        BRX::testing::ClearFaults();
        // The box is expected after a writer result of 2 as well, so the step must not be skipped
        // because the writer reported something.
        EXPECT_EQ(BoxesIn(path).first, c.doExport == 1 && !c.openFails);
    }
}

}  // namespace
