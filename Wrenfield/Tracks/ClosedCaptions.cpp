// The sequence's CEA-608 closed captions: read from the host before the export, written as the
// movie's 'c608' caption track after it.
#include "Module/DebugSettings.h"
#include "Export/ExportResults.h"
#include "Scrivel/QTWriter.h"
#include "Tracks/TrackTiming.h"
#include "Module/Wrenfield.h"
#include "ZpSuiteCache.h"
#include "qelcore/String.h"
#include "qelmediatypes/Timecode.h"
#include "sdk/CaptioningSuite.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdio>
#include <memory>
#include <new>
#include <optional>

namespace Wrenfield {

namespace {

constexpr char kReadingCaptionsKey[] =
    "$$$/Tavrel/Exporters/Velquin/ReadingClosedCaptions=Reading Closed Captions: @0";

// The time shown while captions are read: timecode at 29.97 frames per second.
std::u16string ProgressTimecode(int64_t time) {
    constexpr double kRate = 30000.0 / 1001.0;
    const qelmediatypes::TimeDisplay display = qelmediatypes::GetTimeDisplayForFrameRate(kRate, false, false, 0, false);
    int32_t hours = 0, minutes = 0, seconds = 0, frames = 0;
    if (!qelmediatypes::TimeToHMSF(time, kRate, display, hours, minutes, seconds, frames)) return {};
    char text[48];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d:%02d", hours, minutes, seconds, frames);
    return qelcore::string::AsciiToUTF16(text);
}

// One caption sample: a 'cdat' atom with the field 1 byte pair and a 'cdt2' atom with the
// field 2 pair. Data too short for both pairs gives the null pair (0x80 0x80: nothing to show)
// in both, so the sample still holds its place in the track.
using CaptionSample = std::array<uint8_t, 20>;
CaptionSample MakeCaptionSample(const GV::BinaryData& bytes) {
    static constexpr uint8_t kNullPairs[4] = {0x80, 0x80, 0x80, 0x80};
    const uint8_t* pairs = bytes.GetSize() >= 4 ? bytes.GetData() : kNullPairs;
    return {0, 0, 0, 10, 'c', 'd', 'a', 't', pairs[0], pairs[1], 0, 0, 0, 10, 'c', 'd', 't', '2', pairs[2], pairs[3]};
}

}  // namespace

const zpCaptioningSuite* GetCaptioningSuite() {
    static std::atomic<const zpCaptioningSuite*> sSuite{nullptr};
    return CachedProcessSuite(sSuite, kCaptioningSuiteName, kCaptioningSuiteVersion);
}

zpResult Wrenfield::ReadClosedCaptions() {
    if (!mExportRequest || mExportRequest->exportClosedCaptions == 0) return kZpResultSuccess;
    const zpCaptioningSuite* suite = GetCaptioningSuite();
    if (!suite) return kZpResultSuccess;
    const uint32_t timeline = mExportRequest->timelineID;
    uint8_t hasCaptions = 0;
    if (suite->HasCaptions(timeline, &hasCaptions) != kZpResultSuccess || hasCaptions == 0) return kZpResultSuccess;
    uint64_t size = 1024;
    if (suite->GetLargestCaptionDataSize(timeline, &size) != kZpResultSuccess || size == 0) return kZpResultSuccess;
    const std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[size]);
    if (!buffer) return kZpResultSuccess;

    const uint32_t id = GetExporterID();
    const int64_t start = mExportRequest->startTime;
    const int64_t end = mExportRequest->endTime;
    std::u16string text;
    int64_t time = start - 1;
    while (time < end) {
        const int64_t asked = time;
        uint64_t count = 0;
        if (suite->GetNextCaptionData(timeline, &time, buffer.get(), &count) != kZpResultSuccess) break;
        // The host answers the data after the time asked; one that does not move on has no more.
        if (time <= asked) break;
        if (count == 0) continue;
        CaptionEntry entry;
        entry.time = time;
        entry.bytes.Assign(buffer.get(), size_t(std::min(count, size)));  // never past the buffer
        mCaptions.push_back(std::move(entry));

        zpResult answer = kZpResultSuccess;
        if (mExportProgressSuite)
            answer = mExportProgressSuite->SetProgressString(id, LocalizeWithArg(text, kReadingCaptionsKey,
                                                                                 ProgressTimecode(time)).c_str());
        if (answer == kZpResultSuccess) {
            const double done = end == start ? 0.0 : double(time - start) / double(end - start);
            answer = UpdateExportProgress(float(std::min(done, 0.99)));
        }
        // A cancel ends the reading only; the export's own progress report then sees it.
        if (answer == kExportProgressCancelled) break;
    }
    if (mExportProgressSuite) mExportProgressSuite->SetProgressString(id, u"");
    UpdateExportProgress(0);
    return kZpResultSuccess;
}

zpResult Wrenfield::AddClosedCaptionTrack(QT::QTWriter& writer, uint64_t& captionTrack) {
    const auto description = QT::CreateClosedCaptionDescription();
    if (!description) return kResultNotMade;
    if (writer.AddTrack(QT::kTrackClosedCaption, mSettings.movieTimescale, uint32_t(mSettings.width),
                        uint32_t(mSettings.height), description, &captionTrack) < 0)
        return kResultTrackFailed;
    return kZpResultSuccess;
}

zpResult Wrenfield::WriteClosedCaptionSamples(QT::QTWriter& writer, uint64_t captionTrack) {
    if (mCaptions.empty()) return kZpResultSuccess;
    const TrackTiming timing = TrackTiming::ForVideo(mSettings);
    std::optional<int64_t> leadingFrames;
    for (size_t i = 0; i < mCaptions.size(); ++i) {
        const CaptionEntry& caption = mCaptions[i];
        if (!timing.InRange(caption.time)) continue;
        if (!leadingFrames) leadingFrames = timing.FrameOf(caption.time);
        const int64_t next = i + 1 < mCaptions.size() ? mCaptions[i + 1].time : kNoNextItemTicks;
        const CaptionSample sample = MakeCaptionSample(caption.bytes);
        // A caption that cannot be written does not fail the export.
        writer.AddSample(captionTrack, sample.data(), sample.size(), 1, timing.Duration(caption.time, next), 0, 0, 0);
    }
    if (leadingFrames && *leadingFrames >= 1) writer.SetTrackStartOffset(captionTrack, timing.Units(*leadingFrames));
    return kZpResultSuccess;
}

}  // namespace Wrenfield
