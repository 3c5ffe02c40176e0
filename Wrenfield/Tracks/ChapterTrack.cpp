// Sequence markers with a chapter name become the movie's chapter track: a text track that the
// video and audio tracks refer to, one text sample per chapter.
#include "Scrivel/QTWriter.h"
#include "Export/ExportResults.h"
#include "Tracks/TrackTiming.h"
#include "Module/Wrenfield.h"
#include "qelcore/String.h"
#include "sdk/MarkerSuite.h"

#include <optional>

namespace Wrenfield {

zpResult Wrenfield::ReadSequenceMarkers() {
    const zpGetBasicSuiteFunc getBasicSuite = mStdParams ? ZpGetBasicSuiteFunc(mStdParams) : nullptr;
    zpBasicSuite* basic = getBasicSuite ? getBasicSuite() : nullptr;
    if (!basic || !mExportRequest) return kZpResultSuccess;
    const void* p = nullptr;
    if (basic->AcquireSuite(kMarkerSuiteName, kMarkerSuiteVersion, &p) != kZpResultSuccess) return kZpResultSuccess;
    const auto* suite = static_cast<const zpMarkerSuite*>(p);
    if (!suite) return kZpResultSuccess;

    const uint32_t timeline = mExportRequest->timelineID;
    for (int64_t marker = suite->GetFirstMarker(timeline); marker != kNoMarker;
         marker = suite->GetNextMarker(timeline, marker)) {
        // A value is used only when the host answered it; a marker without a start has no place.
        MarkerRecord record;
        if (suite->GetMarkerValue(timeline, marker, kMarkerValueStart, &record.start) != kZpResultSuccess) continue;
        const char* name = nullptr;
        if (suite->GetMarkerValue(timeline, marker, kMarkerValueChapterName, &name) == kZpResultSuccess && name)
            record.chapterName = qelcore::string::Std8ToUTF16String(name);
        mMarkers.push_back(std::move(record));
    }
    return kZpResultSuccess;
}

zpResult Wrenfield::AddChapterTrack(QT::QTWriter& writer, uint32_t timescale, uint64_t videoTrack,
                                    const std::vector<uint64_t>& audioTracks, uint64_t& chapterTrack) {
    if (writer.AddTrack(QT::kTrackText, timescale, 0, 0, QT::CreateTextDescription(), &chapterTrack) < 0)
        return kResultTrackFailed;
    static constexpr char kTrackName[] = "Chapter Track";
    writer.SetTrackUserData(chapterTrack, FourCC("name"), kTrackName, sizeof kTrackName - 1);
    if (mSettings.hasVideo) writer.AddTrackReference(videoTrack, chapterTrack, QT::kReferenceChapter);
    for (uint64_t audioTrack : audioTracks)
        if (writer.AddTrackReference(audioTrack, chapterTrack, QT::kReferenceChapter) < 0) return kResultTrackFailed;
    return kZpResultSuccess;
}

zpResult Wrenfield::WriteChapterSamples(QT::QTWriter& writer, uint64_t chapterTrack) {
    if (mMarkers.empty()) return kZpResultSuccess;
    // Chapters take the caption samples' frame length, so they land at their marker times also
    // when the movie rate differs from the frame rate.
    const TrackTiming timing =
        mSettings.hasVideo ? TrackTiming::ForVideo(mSettings) : TrackTiming::ForAudioOnly(mSettings);

    // A chapter lasts until the next marker that is a chapter, whether or not that one is written.
    std::vector<int64_t> nextChapter(mMarkers.size(), kNoNextItemTicks);
    for (size_t i = mMarkers.size() - 1; i > 0; --i)
        nextChapter[i - 1] = mMarkers[i].chapterName.empty() ? nextChapter[i] : mMarkers[i].start;

    std::optional<int64_t> leadingFrames;
    for (size_t i = 0; i < mMarkers.size(); ++i) {
        const MarkerRecord& marker = mMarkers[i];
        if (marker.chapterName.empty() || !timing.InRange(marker.start)) continue;
        if (!leadingFrames) leadingFrames = timing.FrameOf(marker.start);
        if (writer.AddTextSample(chapterTrack, marker.chapterName.c_str(),
                                 timing.Duration(marker.start, nextChapter[i])) < 0)
            return kResultWriteFailed;
    }
    if (leadingFrames && *leadingFrames >= 1) writer.SetTrackStartOffset(chapterTrack, timing.Units(*leadingFrames));
    return kZpResultSuccess;
}

}  // namespace Wrenfield
