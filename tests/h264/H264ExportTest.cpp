// H.264 exports through the loaded module, read by ffprobe, ffmpeg and GStreamer.
#include "compressors/CompressorTestSupport.h"
#include "scrivel/MovieCheck.h"
#include "support/ModuleExport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using scrivel_test::StreamValue;

constexpr int64_t k25 = 10160640000;

struct H264Settings {
    int32_t profile = 3, level = 41, encoding = 2;
    double target = 4, max = 6;
    int32_t keyframes = 0;  // 0: the encoder's own interval
};

void StoreSettings(hostsim::Host& host, const H264Settings& h) {
    hostsim::ParamStore& p = host.Params();
    p.SetInt("CRVNVideoMPEGProfile", h.profile);
    p.SetInt("CRVNVideoMPEGProfileLevel", h.level);
    p.SetInt("CRVNVideoBitrateEncoding", h.encoding);
    p.SetDouble("CRVNVideoTargetBitrate", h.target);
    p.SetDouble("CRVNVideoMaxBitrate", h.max);
    if (h.keyframes > 0) {
        ParamValueRecord r{};
        std::memcpy(r.value, &h.keyframes, sizeof h.keyframes);
        r.optionalEnabled = 1;
        p.Set("CRVNKeyframeEvery", r);
    }
}

class H264ExportTest : public scrivel_test::MovieTest {};

TEST_F(H264ExportTest, HighProfileMovieIsReadAsH264) {
    hostsim::Host host;
    hostsim::PluginModule plugin(WRENFIELD_KMX_PATH);
    StoreSettings(host, {});
    const std::string path = PathOf("high.mov");
    ASSERT_EQ(moduletest::ExportVideo(host, plugin, {FourCC("avc1"), 320, 240, k25, 30}, path), 0);
    EXPECT_EQ(host.Export().FrameBuffers().Outstanding(), 0u);
    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path);
    EXPECT_EQ(StreamValue(probe, 0, "codec_name"), "h264");
    EXPECT_EQ(StreamValue(probe, 0, "profile"), "High");
    EXPECT_EQ(StreamValue(probe, 0, "level"), "41");
    EXPECT_EQ(StreamValue(probe, 0, "nb_frames"), "30");
    EXPECT_EQ(scrivel_test::DecodeErrors(path), "");
}

}  // namespace
