// The exporter's timecode, chapter and caption steps driven on an exporter object over the
// host simulator, with the real movie writer; what they wrote is read back from the file.
#pragma once

#include "Host.h"
#include "Scrivel/QTWriter.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "support/FrameDurations.h"
#include "support/MovieCheck.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace tracks_test {

constexpr int64_t kSecond = 254016000000;
using testsupport::kFrame25;
constexpr int64_t kFrame23976 = 10594584000;

// The per-sample durations of a track, from its 'stts'.
inline std::vector<int64_t> SampleDurations(const scrivel_test::Box& trak) {
    std::vector<int64_t> out;
    const scrivel_test::Box stts = trak.At("mdia/minf/stbl/stts");
    if (!stts) return out;
    for (uint32_t e = 0; e < stts.U32(4); ++e)
        out.insert(out.end(), stts.U32(8 + 8 * e), stts.U32(12 + 8 * e));
    return out;
}

// The length of the empty edit a track starts with (its start offset), 0 when it has none.
inline int64_t LeadingEmptyEdit(const scrivel_test::Box& trak) {
    const scrivel_test::Box elst = trak.At("edts/elst");
    if (!elst || elst.U32(4) < 2 || elst.U32(12) != 0xFFFFFFFFu) return 0;
    return elst.U32(8);
}

class TrackTest : public scrivel_test::MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        SetBasicSuite(host.BasicSuite());
        request.exporterID = host.ExporterID();
        request.timelineID = host.Export().timeline.timelineID;
        Fresh();
    }

    // A new exporter object for the request, with a video export of 25 frames per second
    // (timescale 25, sample duration 1) from 0 to 10 seconds.
    void Fresh() {
        x = Wrenfield::Wrenfield::Reference(new Wrenfield::Wrenfield);
        x->AcquireSuites(host.StdParams());
        x->mExportRequest = &request;
        Video(kFrame25, 25, 1);
        Range(0, 10 * kSecond);
    }
    void Video(int64_t frameDuration, uint32_t timescale, uint32_t sampleDuration) {
        Wrenfield::ExportSettings& s = x->mSettings;
        s.hasVideo = 1;
        s.width = 720;
        s.height = 480;
        s.frameDuration = frameDuration;
        s.movieTimescale = timescale;
        s.sampleDuration = sampleDuration;
    }
    void AudioOnly(int32_t rate) {
        Wrenfield::ExportSettings& s = x->mSettings;
        s = {};
        s.hasAudio = 1;
        s.sampleRate = rate;
        Range(request.startTime, request.endTime);
    }
    void Range(int64_t start, int64_t end) {
        request.startTime = x->mSettings.startTime = start;
        request.endTime = x->mSettings.endTime = end;
    }
    // The timescale the movie and these tracks use.
    uint32_t Timescale() const {
        return x->mSettings.hasVideo ? x->mSettings.movieTimescale : uint32_t(x->mSettings.sampleRate);
    }

    hostsim::Host host;
    ExportRequestRecord request{};
    Wrenfield::Wrenfield::Reference x;
};

}  // namespace tracks_test
