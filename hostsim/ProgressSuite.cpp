// The host's Export Progress suite: what the plug-in reports, and the answers a test sets.
#include "ExportHost.h"
#include "Host.h"
#include "SuiteFaults.h"
#include "sdk/ExportProgressSuite.h"

namespace hostsim {

std::vector<float> ExportHost::ProgressReports() const {
    std::lock_guard lock(mMutex);
    return mProgressReports;
}

std::vector<std::u16string> ExportHost::ProgressTexts() const {
    std::lock_guard lock(mMutex);
    return mProgressTexts;
}

int32_t ExportHost::ResumeCount() const {
    std::lock_guard lock(mMutex);
    return mResumeCount;
}

zpResult ExportHost::ReportProgress(uint32_t, float fraction) {
    size_t report = 0;
    {
        std::lock_guard lock(mMutex);
        // The number of reports so far is this report's zero-based index, taken under the same
        // lock as the append so that no two reports share one. The third report gets 2, which is
        // also its key in progressAnswers.
        report = mProgressReports.size();
        mProgressReports.push_back(fraction);
    }
    // Outside the lock: the hook may ask the host anything.
    if (onProgress) onProgress(report, fraction);
    // Read after the hook, so a hook that asks for cancelling stops the export at this very
    // report. Cancelling wins over a scripted answer.
    if (cancelRequested.load()) return kExportProgressCancelled;
    std::lock_guard lock(mMutex);
    const auto it = progressAnswers.find(report);
    return it != progressAnswers.end() ? it->second : kZpResultSuccess;
}

zpResult ExportHost::ShowProgressText(uint32_t, const char16_t* text) {
    std::lock_guard lock(mMutex);
    mProgressTexts.push_back(text ? text : u"");
    return kZpResultSuccess;
}

// Only counts the call and returns at once; nothing here blocks.
zpResult ExportHost::WaitForResume(uint32_t) {
    std::lock_guard lock(mMutex);
    ++mResumeCount;
    return kZpResultSuccess;
}

namespace {

// Looked up on each call, so a host must be current whenever the plug-in uses the suite.
ExportHost& E() { return Host::Current()->Export(); }

zpResult SetProgressString(uint32_t exporterID, const char16_t* text) {
    return E().ShowProgressText(exporterID, text);
}
zpResult UpdateProgressPercent(uint32_t exporterID, float fraction) { return E().ReportProgress(exporterID, fraction); }
zpResult WaitForResume(uint32_t exporterID) { return E().WaitForResume(exporterID); }

const zpExportProgressSuite sProgress = [] {
    // Value-initialised, so an entry not assigned below is null.
    zpExportProgressSuite s{};
    s.SetProgressString = kCounted<SetProgressString>;
    s.UpdateProgressPercent = kCounted<UpdateProgressPercent>;
    s.WaitForResume = kCounted<WaitForResume>;
    return s;
}();

}  // namespace

// Name and version must both match exactly; a newer or older version gets null. The table is
// static, so the caller must not free it.
const void* FindProgressSuiteTable(const std::string& name, int32_t version) {
    return name == kExportProgressSuiteName && version == kExportProgressSuiteVersion ? &sProgress : nullptr;
}

}  // namespace hostsim
