// The export's sound tracks and audio chunks on an exporter object with the host simulator and
// the real movie writer; the movies are read back with ffprobe and decoded with ffmpeg.
#include "Host.h"
#include "KMX/KMX.h"
#include "PluginModule.h"
#include "Scrivel/QTWriter.h"
#include "Scrivel/Testing.h"
#include "Module/Wrenfield.h"
#include "support/ModuleExport.h"
#include "support/MovieCheck.h"
#include "sdk/ExportAudioParamSuite.h"
#include "sdk/ExportRecords.h"
#include "sdk/ExporterInfoRecord.h"
#include "sdk/SequenceAudioSuite.h"
#include "support/FrameDurations.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <cstring>
#include <string>
#include <vector>

namespace {

using scrivel_test::StreamValue;

// Divides evenly by the sample rates used below, so sample positions convert to ticks without
// rounding: one sample at 48000 is 5292000 ticks.
constexpr int64_t kTicksPerSecond = 254016000000;
using testsupport::kFrame25;
constexpr int32_t L = kZpAudioChannelLabel_FrontLeft, R = kZpAudioChannelLabel_FrontRight,
                  C = kZpAudioChannelLabel_FrontCenter, LFE = kZpAudioChannelLabel_LowFrequency,
                  Ls = kZpAudioChannelLabel_BackLeft, Rs = kZpAudioChannelLabel_BackRight,
                  D = kZpAudioChannelLabel_Discrete;

// The largest difference a decoded sample may have from the rendered tone: one step of the type.
double Tolerance(int32_t code) {
    switch (code) {
        case 1: return 1.0 / 128 + 1e-6;
        case 3: return 1.0 / 32768 + 1e-7;
        case 4: return 1.0 / 8388608 + 1e-7;
        case 5: return 1e-7;
        // Float samples (code 6) end up here and must come back exactly.
        default: return 0;
    }
}

// Decodes audio stream `stream` as float and compares every sample with the tone of the
// renderer channel its channel was taken from.
void ExpectTones(const std::string& path, int stream, const std::vector<uint64_t>& channelSources, int32_t code,
                 int32_t rate, int64_t firstSample, int64_t samples) {
    const std::vector<uint8_t> raw =
        scrivel_test::DecodeRaw(path, "0:a:" + std::to_string(stream), "-f f32le -c:a pcm_f32le");
    const size_t channels = channelSources.size();
    // Must stop here on a wrong size, because the loop below indexes raw by the expected sample
    // count.
    ASSERT_EQ(raw.size(), size_t(samples) * channels * 4) << "stream " << stream;
    int64_t mismatches = 0;
    for (int64_t k = 0; k < samples; ++k) {
        for (size_t c = 0; c < channels; ++c) {
            float got;
            std::memcpy(&got, &raw[(size_t(k) * channels + c) * 4], 4);
            // The tone depends on the absolute sample position, so a chunk that is lost, repeated
            // or shifted shows up as a mismatch and not only a swapped channel.
            const float want = hostsim::AudioToneSample(int32_t(channelSources[c]), firstSample + k, rate);
            // The counter rises only for samples out of tolerance, and only the first is
            // described, so a broken stream does not flood the log.
            if (std::fabs(double(got) - double(want)) > Tolerance(code) && mismatches++ == 0)
                ADD_FAILURE() << "stream " << stream << " sample " << k << " channel " << c << ": " << got
                              << ", the tone of renderer channel " << channelSources[c] << " is " << want;
        }
    }
    EXPECT_EQ(mismatches, 0);
}

// Drives an exporter object directly, without the plug-in's entry point. A test calls Prepare,
// opens a writer, calls AddTracks and then Chunk or WriteAll, in that order, because each step
// uses what the one before left in the members.
class AudioTracksTest : public scrivel_test::MovieTest {
protected:
    void SetUp() override {
        MovieTest::SetUp();
        request.exporterID = host.ExporterID();
        request.fileReference = hostsim::ExportHost::kFileReference;
    }
    void TearDown() override {
        // The application type and the writer's faults are not held by the fixture, so they are
        // reset here to keep them from reaching the next test.
        KMX::SetApplicationType(0);
        QT::testing::ClearFaults();
        MovieTest::TearDown();
    }

    // A fresh exporter object exporting `samples` sample frames of audio from `firstSample`,
    // with the audio renderer made as the export run makes it.
    void Prepare(int32_t rate, int32_t code, int64_t samples, int64_t firstSample = 0) {
        x = Wrenfield::Wrenfield::Reference(new Wrenfield::Wrenfield);
        // Comes first because the renderer below is made through a suite pointer of this object.
        x->AcquireSuites(host.StdParams());
        x->mExportRequest = &request;
        x->mSettings.hasAudio = 1;
        x->mSettings.sampleRate = rate;
        x->mSettings.sampleTypeCode = code;
        // Positions count sample frames at the export's rate, and the end is exclusive: 60000
        // samples from 96000 end at 156000.
        x->mAudioStart = x->mAudioPosition = firstSample;
        x->mAudioEnd = firstSample + samples;
        // The count goes in as the room for labels and comes back as the number of channels the
        // renderer is made with.
        int32_t labels[32] = {};
        int32_t count = 32;
        x->GetAudioChannelLabels(labels, count);
        uint32_t id = 0;
        // The renderer wants its start in ticks: sample 96000 at 48000 is two seconds, or
        // 508032000000 ticks.
        const int64_t start = firstSample * hostsim::AudioSampleDurationTicks(rate);
        ASSERT_EQ(x->mSequenceAudioSuite->MakeAudioRenderer(host.ExporterID(), start, count, labels, 6, float(rate), 3,
                                                            &id),
                  0);
        x->mAudioRendererID = int32_t(id);
    }

    // The sound tracks as the movie writer adds them; the first failure's result.
    zpResult AddTracks(QT::QTWriter& w, uint64_t chunk) {
        const uint32_t id = x->GetExporterID();
        const zpExportAudioParamSuite* suite = x->mExportAudioParamSuite;
        // The batch encoder (type 1) and a host without the suite both get a single track, whose
        // layout comes from the channel setting and not from the host's tracks.
        if (KMX::GetApplicationType() == 1 || !suite)
            return x->AddAudioTrack(x->SingleTrackChannelLayout(id, 1), false, 0, w, chunk, tracks, largest);
        // Starts at 1, so one track is still set up if the call sets no count.
        int32_t count = 1;
        suite->GetNumAudioTracks(id, &count);
        for (int32_t i = 0; i < count; ++i) {
            // The value 5 of this setting stands for mono-discrete tracks.
            const bool monoDiscrete = x->GetIntParam(id, "CRVNAudioStreamMonoDiscrete") == 5;
            if (const zpResult r =
                    x->AddAudioTrack(x->GetTrackChannelLayout(id, 1, i), monoDiscrete, i, w, chunk, tracks, largest))
                return r;
        }
        return 0;
    }

    // One chunk into the buffers the movie writer keeps.
    zpResult Chunk(QT::QTWriter& w, uint64_t chunk) {
        // Empty channels mark the first chunk. The buffers then keep their size, so a test that
        // changes the rate or the tracks must clear channels before its next chunk. AddTracks has
        // to run earlier, because it supplies the byte size in largest.
        if (channels.empty()) {
            channels.assign(32, std::vector<float>(chunk));
            for (size_t c = 0; c < 32; ++c) pointers[c] = channels[c].data();
            bytes.resize(largest);
        }
        return x->WriteAudioChunk(w, chunk, tracks, pointers, bytes.data());
    }

    // Tracks and chunks until the audio is done or a chunk fails; the chunks' last result.
    zpResult WriteAll(QT::QTWriter& w, uint64_t chunk) {
        zpResult r = 0;
        // A chunk that is held back returns 0 without moving the position, so the pass limit ends
        // a loop that makes no progress. A result of 0 therefore does not prove that all audio was
        // written, and callers compare the position too.
        for (int pass = 0; r == 0 && x->mAudioPosition < x->mAudioEnd && pass < 100; ++pass) r = Chunk(w, chunk);
        return r;
    }

    // Declared before x, so x gives up its exporter before the request it points to and this host
    // are destroyed.
    hostsim::Host host;
    ExportRequestRecord request{};
    Wrenfield::Wrenfield::Reference x;
    std::vector<uint64_t> tracks;
    uint32_t largest = 0;
    std::vector<std::vector<float>> channels;
    // Points into the vectors of channels, so it is valid only until those are cleared or
    // refilled.
    float* pointers[32] = {};
    std::vector<uint8_t> bytes;
};

struct ExpectedStream {
    std::string layout;             // as ffprobe names it; empty: not checked
    std::vector<uint64_t> sources;  // the renderer channel of each channel, in file order
    std::vector<uint32_t> labels;   // the 'chan' channel labels; empty: a layout of discrete channels
};

// The layout tag and the channel labels of a sound track's 'chan' atom.
std::pair<uint32_t, std::vector<uint32_t>> ChannelAtom(const scrivel_test::Movie& movie, size_t track) {
    const scrivel_test::Box stsd = movie.Track(track).At("mdia/minf/stbl/stsd");
    const std::vector<uint8_t>& m = movie.moov;
    const uint8_t code[] = {'c', 'h', 'a', 'n'};
    const auto end = m.begin() + long(stsd.offset + stsd.size);
    const auto at = std::search(m.begin() + long(stsd.offset), end, std::begin(code), std::end(code));
    // Without the atom the tag is ~0u, which equals no tag the tests expect.
    if (!stsd || at == end) return {~0u, {}};
    const auto u32 = [](auto p) { return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3]; };
    std::vector<uint32_t> labels(u32(at + 16));
    for (size_t i = 0; i < labels.size(); ++i) labels[i] = u32(at + 20 + long(20 * i));
    return {u32(at + 8), labels};
}

struct MovieCase {
    const char* what;
    int32_t applicationType;
    bool audioParamSuite;
    std::vector<std::vector<int32_t>> hostTracks;  // SDK labels of each output track
    int32_t storedChannels;                       // "CRVNAudioNumChannels"; 0: not set
    bool monoDiscrete;
    int32_t code, rate;
    int64_t samples, firstSample;
    const char* codec;
    std::vector<ExpectedStream> streams;
};

// The expected sources follow from the track's offset and the host's 5.1 order. In the second case
// the stereo track takes renderer channels 0 and 1, so the 5.1 track starts at 2. Its order L C R
// Ls Rs LFE has places 0 2 1 4 5 3, which gives 2 4 3 6 7 5.
TEST_F(AudioTracksTest, EveryTrackSetUpGivesReadableTracksOfTheRenderedTones) {
    const MovieCase cases[] = {
        {"stereo, 16-bit, a partial last chunk", 0, true, {{L, R}}, 0, false, 3, 48000, 120000, 0,
         "pcm_s16le", {{"stereo", {0, 1}, {1, 2}}}},
        // ffprobe names a 5.1 layout only in its own channel order.
        {"stereo and 5.1 in L C R Ls Rs LFE, 24-bit, from a later start", 0, true,
         {{L, R}, {L, C, R, Ls, Rs, LFE}}, 0, false, 4, 48000, 60000, 96000, "pcm_s24le",
         {{"stereo", {0, 1}, {1, 2}}, {"", {2, 4, 3, 6, 7, 5}, {1, 3, 2, 5, 6, 4}}}},
        {"two discrete mono tracks, float", 0, true, {{C}, {C}}, 0, true, 6, 44100, 50000, 0, "pcm_f32le",
         {{"", {0}, {}}, {"", {1}, {}}}},
        {"labelled mono and discrete tracks, 8-bit", 0, true, {{C}, {D, D, D}}, 0, false, 1, 22050, 30000, 0,
         "pcm_u8", {{"mono", {0}, {3}}, {"", {1, 2, 3}, {0x10000, 0x10001, 0x10002}}}},
        {"the batch encoder: one 5.1 track from the channel setting, 32-bit", 1, true, {{L, R}}, -51, false, 5, 48000,
         50000, 0, "pcm_s32le", {{"5.1", {0, 1, 2, 3, 4, 5}, {1, 2, 3, 4, 5, 6}}}},
        {"no output tracks from the host: 6 discrete channels, 16-bit", 0, false, {}, 6, false, 3, 32000, 40000, 0,
         "pcm_s16le", {{"", {0, 1, 2, 3, 4, 5}, {0x10000, 0x10001, 0x10002, 0x10003, 0x10004, 0x10005}}}},
    };
    for (const MovieCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh host keeps settings and recorded calls from leaking between cases. Prepare still
        // passes the fixture's host, so the tests rely on the suites answering from the newest
        // one.
        hostsim::Host caseHost;
        caseHost.Export().audioTrackCount = int32_t(c.hostTracks.size());
        for (size_t i = 0; i < c.hostTracks.size(); ++i) caseHost.Export().audioTrackLayouts[int32_t(i)] = c.hostTracks[i];
        // Without the suite, AddTracks takes its single-track path, and the stored count of 6
        // becomes six discrete channels.
        if (!c.audioParamSuite) caseHost.SetSuiteFault(kExportAudioParamSuiteName, hostsim::SuiteFault::Missing);
        if (c.storedChannels) caseHost.Params().SetInt("CRVNAudioNumChannels", c.storedChannels);
        caseHost.Params().SetInt("CRVNAudioStreamMonoDiscrete", c.monoDiscrete ? 5 : 1);
        // Must come before Prepare, because the renderer's channel count depends on the
        // application type.
        KMX::SetApplicationType(c.applicationType);
        // The members carry over from the previous case. Buffers left from a 22050-sample chunk
        // would be too short for one of 48000.
        tracks.clear();
        channels.clear();
        largest = 0;
        Prepare(c.rate, c.code, c.samples, c.firstSample);

        const std::string path = PathOf(std::to_string(&c - cases) + ".mov");
        const auto w = QT::CreateQTWriter();
        ASSERT_EQ(w->Open(scrivel_test::U16(path).c_str(), uint32_t(c.rate), 0), 0);
        // One second per chunk, so the first case's 120000 samples make two full chunks and one of
        // 24000.
        const uint64_t chunk = uint64_t(c.rate);
        ASSERT_EQ(AddTracks(*w, chunk), 0);
        EXPECT_EQ(WriteAll(*w, chunk), 0);
        // Needed beside the result above, since WriteAll also returns 0 when it runs out of
        // passes.
        EXPECT_EQ(x->mAudioPosition, x->mAudioEnd);
        ASSERT_EQ(w->Finish(), 0);

        const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path, false);
        // Streams count from zero, so this index is one past the last expected stream and must not
        // exist.
        ASSERT_EQ(probe.count("streams.stream." + std::to_string(c.streams.size()) + ".codec_type"), 0u);
        for (size_t s = 0; s < c.streams.size(); ++s) {
            SCOPED_TRACE(s);
            const int i = int(s);
            EXPECT_EQ(StreamValue(probe, i, "codec_type"), "audio");
            EXPECT_EQ(StreamValue(probe, i, "codec_name"), c.codec);
            EXPECT_EQ(StreamValue(probe, i, "sample_rate"), std::to_string(c.rate));
            EXPECT_EQ(StreamValue(probe, i, "channels"), std::to_string(c.streams[s].sources.size()));
            if (!c.streams[s].layout.empty()) {
                EXPECT_EQ(StreamValue(probe, i, "channel_layout"), c.streams[s].layout);
            }
            EXPECT_EQ(StreamValue(probe, i, "duration_ts"), std::to_string(c.samples));
            ExpectTones(path, i, c.streams[s].sources, c.code, c.rate, c.firstSample, c.samples);
        }
        // The channel descriptions ffprobe does not show; mono-discrete tracks are discrete channels.
        const scrivel_test::Movie movie = scrivel_test::ReadMovie(path);
        for (size_t s = 0; s < c.streams.size(); ++s) {
            const auto [tag, labels] = ChannelAtom(movie, s);
            const std::vector<uint32_t>& want = c.streams[s].labels;
            // Discrete tracks have no labels and put the channel count in the low half of the tag,
            // so one channel gives 147 << 16 | 1. Other tracks have tag 0 and one label for each
            // channel.
            EXPECT_EQ(tag, want.empty() ? (147u << 16 | uint32_t(c.streams[s].sources.size())) : 0u) << s;
            EXPECT_EQ(labels, want) << s;
        }
    }
}

// At 25 frames per second a frame lasts 1920 samples, so a chunk of 48000 covers 25 frames. It may
// go out only once its end is no later than the end of the next frame to write. For the first
// chunk that is frame 24, since 25 * 1920 = 48000.
TEST_F(AudioTracksTest, AudioStaysWithinOneFrameOfTheWrittenVideo) {
    Prepare(48000, 3, 2 * 48000 + 500);
    x->mSettings.hasVideo = 1;
    x->mSettings.movieTimescale = 25;
    x->mSettings.sampleDuration = 1;
    x->mFirstFrame = x->mNextFrameToWrite = 0;
    // The 96500 samples are 50 whole frames and 500 samples more, which need a 51st frame.
    x->mEndFrame = 51;
    const auto w = OpenWriter("gate.mov", 25);
    ASSERT_EQ(AddTracks(*w, 48000), 0);
    // Goes one step past the last frame, to the state where all video is written. The position
    // limit is not checked there, as no frame follows.
    for (int32_t next = 0; next <= 51; ++next) {
        x->mNextFrameToWrite = next;
        ASSERT_EQ(Chunk(*w, 48000), 0);
        if (next < 51) {
            EXPECT_LE(x->mAudioPosition, (next + 1) * 1920) << "video written up to frame " << next;
        }
        if (next == 24) {
            EXPECT_EQ(x->mAudioPosition, 48000) << "the chunk ends with the next frame: written";
        }
    }
    EXPECT_EQ(x->mAudioPosition, 96500);
    // The three calls are two of 48000 samples and one of the last 500.
    EXPECT_EQ(host.Export().AudioRenderCalls().size(), 3u) << "a chunk held back is not rendered";
    EXPECT_EQ(w->Finish(), 0);
}

// Code 3 stands for integer samples, which need clipping, and code 6 for float samples, which keep
// values beyond full scale.
TEST_F(AudioTracksTest, RenderCallsAskForTheChunkWithClippingForIntegerSamples) {
    for (int32_t code : {3, 6}) {
        hostsim::Host caseHost;
        Prepare(48000, code, 48000 + 100);
        const auto w = OpenWriter(std::to_string(code) + ".mov", 48000);
        ASSERT_EQ(AddTracks(*w, 48000), 0);
        EXPECT_EQ(WriteAll(*w, 48000), 0);
        const auto calls = caseHost.Export().AudioRenderCalls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].sampleFrames, 48000u);
        EXPECT_EQ(calls[1].sampleFrames, 100u) << "exactly what is left";
        EXPECT_EQ(calls[1].firstSample, 48000);
        EXPECT_EQ(calls[0].clipAudio, code == 6 ? 0 : 1);
        EXPECT_EQ(w->Finish(), 0);
        // The next code has another sample size, so its tracks and buffers must be made anew.
        tracks.clear();
        channels.clear();
    }
}

TEST_F(AudioTracksTest, FailuresOfTheRendererAndTheWriter) {
    {
        SCOPED_TRACE("render failure: the audio position still moves on");
        hostsim::Host caseHost;
        // Only the first render call fails, with a result that must reach the caller unchanged.
        caseHost.Export().audioRenderResults = {{0, -5}};
        Prepare(48000, 3, 96000);
        const auto w = OpenWriter("render.mov", 48000);
        ASSERT_EQ(AddTracks(*w, 48000), 0);
        EXPECT_EQ(Chunk(*w, 48000), -5);
        // After a failure the position stands at the next chunk, so calling again would not repeat
        // the failed second.
        EXPECT_EQ(x->mAudioPosition, 48000);
        // Nothing went wrong in the writer, so the movie can still be finished.
        EXPECT_EQ(w->Finish(), 0);
    }
    tracks.clear();
    channels.clear();
    {
        SCOPED_TRACE("a sample that cannot be written");
        hostsim::Host caseHost;
        caseHost.Export().audioTrackCount = 2;
        Prepare(48000, 3, 96000);
        const auto w = OpenWriter("write.mov", 48000);
        ASSERT_EQ(AddTracks(*w, 48000), 0);
        // Set only after the tracks are added, so the fault strikes the samples and not the
        // set-up.
        QT::testing::FailWritesAfter(1000);
        EXPECT_EQ(Chunk(*w, 48000), 4);
        EXPECT_EQ(x->mAudioPosition, 48000);
        // Unlike a render failure, a failed write stays with the writer and makes Finish fail too.
        EXPECT_NE(w->Finish(), 0);
    }
}

// Two tracks of 16 channels fill the renderer's 32 buffers exactly and are accepted. The stereo
// track after them would need channels 32 and 33 and ends the set-up. In the other case the host
// fails to give the layout of the second track.
TEST_F(AudioTracksTest, TracksThatCannotBeWrittenEndTheSetUpWith3) {
    struct Case {
        const char* what;
        std::vector<std::vector<int32_t>> hostTracks;
        std::map<int32_t, zpResult> layoutResults;
        size_t goodTracks;  // added before the failing one
    };
    const std::vector<int32_t> sixteen(16, D);
    const Case cases[] = {
        {"a layout that cannot be read", {{L, R}, {L, R}}, {{1, -1}}, 1},
        {"more channels than the renderer's 32 buffers", {sixteen, sixteen, {L, R}}, {}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host caseHost;
        caseHost.Export().audioTrackCount = int32_t(c.hostTracks.size());
        for (size_t i = 0; i < c.hostTracks.size(); ++i) caseHost.Export().audioTrackLayouts[int32_t(i)] = c.hostTracks[i];
        caseHost.Export().audioTrackLayoutResults = c.layoutResults;
        tracks.clear();
        Prepare(48000, 3, 48000);
        const auto w = OpenWriter("tracks.mov", 48000);
        EXPECT_EQ(AddTracks(*w, 48000), 3);
        ASSERT_EQ(tracks.size(), c.goodTracks + 1) << "the failed track's handle is kept too";
        // A zero handle marks the failed track, so the size of tracks alone does not tell how many
        // tracks the movie has.
        EXPECT_EQ(tracks.back(), 0u);
        EXPECT_EQ(w->Finish(), 0);
    }
    {
        SCOPED_TRACE("a track needing more channels than the renderer makes: nothing rendered or read");
        hostsim::Host caseHost;
        tracks.clear();
        channels.clear();
        Prepare(48000, 3, 48000);
        const auto w = OpenWriter("renderer.mov", 48000);
        ASSERT_EQ(AddTracks(*w, 48000), 0);
        // Lowered after the set-up succeeded, so the check made for each chunk is what fails here,
        // not the one in AddAudioTrack. It must come before rendering, as the empty call list
        // shows.
        x->mAudioRendererChannels = 1;
        EXPECT_EQ(Chunk(*w, 48000), 3);
        EXPECT_TRUE(caseHost.Export().AudioRenderCalls().empty());
        EXPECT_EQ(w->Finish(), 0);
    }
}

// The renderer needs the larger of two counts: the channels of all host tracks together and those
// of the track written. One stereo track written as 5.1 needs 6 rather than 2, and two stereo
// tracks written as mono need 4 rather than 1. Sixteen, sixteen and two make 34, which is cut to
// 32.
TEST_F(AudioTracksTest, TheRendererCoversEveryOutputTrackAndTheTrackWritten) {
    struct Case {
        const char* what;
        int32_t applicationType;
        int32_t trackCountResult;
        std::vector<std::vector<int32_t>> hostTracks;
        int32_t storedChannels;
        int32_t channels;
    };
    const std::vector<int32_t> sixteen(16, D);
    const Case cases[] = {
        {"stereo and 5.1 tracks", 0, 0, {{L, R}, {L, R, C, LFE, Ls, Rs}}, 2, 8},
        {"the batch encoder writes 5.1 from one stereo track", 1, 0, {{L, R}}, -51, 6},
        {"the batch encoder writes mono from two stereo tracks", 1, 0, {{L, R}, {L, R}}, 1, 4},
        {"no more than 32", 0, 0, {sixteen, sixteen, {L, R}}, 2, 32},
        {"a failed track count: the channel setting", 0, -1, {{L, R}}, 12, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hostsim::Host caseHost;
        caseHost.Export().audioTrackCount = int32_t(c.hostTracks.size());
        // With a failed count the host's tracks are not used, and the stored 12 decides alone.
        caseHost.Export().audioTrackCountResult = c.trackCountResult;
        for (size_t i = 0; i < c.hostTracks.size(); ++i) caseHost.Export().audioTrackLayouts[int32_t(i)] = c.hostTracks[i];
        caseHost.Params().SetInt("CRVNAudioNumChannels", c.storedChannels);
        KMX::SetApplicationType(c.applicationType);
        Prepare(48000, 3, 48000);
        const auto renderers = caseHost.Export().AudioRenderers();
        ASSERT_EQ(renderers.size(), 1u);
        EXPECT_EQ(renderers[0].channelCount, c.channels);
        // The renderer is asked for discrete channels whatever the tracks' layouts are. The order
        // within a track is settled later by the channel map.
        EXPECT_EQ(renderers[0].channelLabels, std::vector<int32_t>(size_t(c.channels), D));
    }
}

// The two expected codes belong to the two values of the function's second argument and differ
// only for 6 and -51: 6 gives 3 and 4, -51 gives 4 and 3. If the setting has a list of allowed
// values and the stored one is not in it, the first of the list counts. So 7 with {2, 1} is
// treated as 2.
TEST_F(AudioTracksTest, ChannelCountCodeAndSampleTypeCodeFromTheSettings) {
    struct Case {
        int32_t stored;
        std::vector<int32_t> list;
        int32_t flag0, flag1;
    };
    const Case cases[] = {
        {1, {}, 1, 1},        {2, {}, 2, 2},       {6, {}, 3, 4},         {-51, {}, 4, 3},  {8, {}, 4, 4},
        {-51, {1, 2, -51}, 4, 3}, {6, {1, 2, -51}, 1, 1}, {7, {2, 1}, 2, 2}, {0, {}, 4, 4},
    };
    for (const Case& c : cases) {
        hostsim::Host caseHost;
        caseHost.Params().SetInt("CRVNAudioNumChannels", c.stored);
        for (int32_t v : c.list) {
            ParamValueField field{};
            // The list takes raw value fields, so the integer is copied into the field's bytes.
            std::memcpy(field.bytes, &v, 4);
            caseHost.Params().AddConstrainedValuePair(caseHost.ExporterID(), 0, "CRVNAudioNumChannels", &field, u"");
        }
        Prepare(48000, 3, 0);
        EXPECT_EQ(x->GetChannelCountCode(caseHost.ExporterID(), 0), c.flag0) << c.stored;
        EXPECT_EQ(x->GetChannelCountCode(caseHost.ExporterID(), 1), c.flag1) << c.stored;
    }
    // Stored values 0 to 4 pick codes 1, 3, 4, 5 and 6, passing over signed 8-bit. Values on
    // either side of that range fall back to 3, which is 16-bit.
    const std::pair<int32_t, int32_t> types[] = {{0, 1}, {1, 3}, {2, 4}, {3, 5}, {4, 6}, {5, 3}, {-1, 3}};
    for (const auto& [stored, code] : types) {
        // The case hosts are gone by now, so this part relies on the fixture's own host answering
        // again.
        host.Params().SetInt("CRVNAudioSampleType", stored);
        EXPECT_EQ(x->GetSampleTypeCode(), code) << stored;
    }
}

// The whole road through the module: an audio-only export with two output tracks.
TEST_F(AudioTracksTest, AnAudioOnlyExportThroughTheModule) {
    hostsim::PluginModule plugin{WRENFIELD_KMX_PATH};
    // The module has to be started before the export call. It makes its own exporter, so the
    // fixture's x stays unused here.
    moduletest::Startup(host, plugin);
    const std::string path = PathOf("export.mov");
    host.Export().outputPath = scrivel_test::U16(path);
    host.Export().audioTrackCount = 2;
    host.Export().audioTrackLayouts = {{0, {L, R}}, {1, {L, C, R, Ls, Rs, LFE}}};
    host.Params().SetInt("CRVNAudioRatePerSecond", 48000);
    host.Params().SetInt("CRVNAudioSampleType", 1);  // 16-bit
    request.exportAudio = 1;
    // Starting at half a second makes the first sample 24000 at 48000, and 2.5 seconds make 120000
    // samples. ExpectTones gets both numbers below, so a start that is ignored would shift every
    // tone.
    request.startTime = kTicksPerSecond / 2;
    request.endTime = request.startTime + 5 * kTicksPerSecond / 2;  // 2.5 s
    ASSERT_EQ(plugin.Call(host, 9, &request), 0);

    const scrivel_test::Probe probe = scrivel_test::ProbeMovie(path, false);
    EXPECT_EQ(StreamValue(probe, 0, "channel_layout"), "stereo");
    EXPECT_EQ(StreamValue(probe, 1, "channels"), "6");
    for (int s : {0, 1}) {
        EXPECT_EQ(StreamValue(probe, s, "codec_name"), "pcm_s16le");
        EXPECT_EQ(StreamValue(probe, s, "duration_ts"), "120000");
    }
    ExpectTones(path, 0, {0, 1}, 3, 48000, 24000, 120000);
    ExpectTones(path, 1, {2, 4, 3, 6, 7, 5}, 3, 48000, 24000, 120000);
    // The module must release the renderer it made by the time the export call returns.
    EXPECT_TRUE(host.Export().AudioRenderers().at(0).released);
}

}  // namespace
