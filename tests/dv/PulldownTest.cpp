// 24p DV written with 2:3 pulldown through the loaded module: a still the host delivers with a
// repeat count lasts as long as its frames would, so the video keeps time with the audio.
#include "support/MovieCheck.h"
#include "support/ModuleExport.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using scrivel_test::FourCC;

constexpr int64_t kFrame23976 = 10594584000;

struct StillCase {
    const char* what;
    std::map<int32_t, int32_t> runs;  // first frame index and length of each still
    int32_t frames;
    bool mergeFields;
    uint32_t duration;  // in the track's 1/2997 s
    uint32_t samples;
};

// The duration and sample count of the movie's video track.
std::pair<uint32_t, uint32_t> VideoTiming(const std::string& path) {
    const scrivel_test::Movie movie = scrivel_test::ReadMovie(path);
    const scrivel_test::Box stbl = movie.Track(0).At("mdia/minf/stbl");
    const scrivel_test::Box stts = stbl.Child(FourCC("stts"));
    uint32_t duration = 0, samples = 0;
    for (uint32_t e = 0; e < stts.U32(4); ++e) {
        samples += stts.U32(8 + 8 * e);
        duration += stts.U32(8 + 8 * e) * stts.U32(12 + 8 * e);
    }
    return {duration, samples};
}

class PulldownStillTest : public scrivel_test::MovieTest {};

TEST_F(PulldownStillTest, AnExpandedStillLastsAsLongAsItsFramesAfterPulldown) {
    const StillCase cases[] = {
        {"four frames and a still of four", {{4, 4}}, 8, true, 1000, 6},
        {"the same without merged fields", {{4, 4}}, 8, false, 1000, 6},
        {"single frames only", {}, 8, true, 1000, 10},
        // Six frames make seven output frames; the still begins on the doubled one, whose first
        // field is merged from the frame before: one sample of it, then one of the rest.
        {"a still that begins on the doubled frame", {{6, 4}}, 10, true, 1200, 9},
        {"a still of nine", {{3, 9}}, 12, true, 1500, 5},
    };
    for (const StillCase& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host host;
        hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
        host.Params().SetInt("CRVNExpandStills", 1);
        host.Export().renderScript.runs = c.runs;
        if (!c.mergeFields) host.Export().exportInfo[15] = 1;
        const std::string path = PathOf("still.mov");
        moduletest::VideoExport v{FourCC("pr24"), 720, 480, kFrame23976, c.frames};
        ASSERT_EQ(moduletest::ExportVideo(host, plugin, v, path), 0);

        const auto [duration, samples] = VideoTiming(path);
        EXPECT_EQ(duration, c.duration);
        EXPECT_EQ(samples, c.samples);
        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "codec_tag_string"), "dvc ");
        EXPECT_EQ(scrivel_test::StreamValue(probe, 0, "duration_ts"), std::to_string(c.duration));
        EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
    }
}

}  // namespace
