// The host's Exporter Usage Reporting suite: every report is kept as received.
#include "ExportHost.h"
#include "Host.h"
#include "SuiteFaults.h"
#include "qelcore/String.h"
#include "sdk/ExporterUsageReportingSuite.h"

namespace hostsim {

// Returns a copy made under the lock, so the caller can walk it while further reports arrive.
std::vector<UsageReport> ExportHost::UsageReports() const {
    std::lock_guard lock(mMutex);
    return mUsageReports;
}

// Keeps the report before answering, so it is stored even when usageReportResult is set to a
// failure.
zpResult ExportHost::ReportUsage(UsageReport report) {
    std::lock_guard lock(mMutex);
    mUsageReports.push_back(std::move(report));
    return usageReportResult;
}

namespace {

ExportHost& E() { return Host::Current()->Export(); }

// A null text becomes an empty string and never reaches the conversion.
std::string Text16(const char16_t* text) { return text ? qelcore::string::UTF16ToStd8String(text) : std::string(); }

// The first number in the braces is the kind of report: 0 video codec, 1 audio codec, 3 bit depth,
// 4 encoder, 5 chroma. Members that do not apply to a kind are zero or empty.
zpResult ReportVideoCodec(uint32_t exporterID, const char16_t* text, uint32_t code) {
    return E().ReportUsage({0, exporterID, code, 0, Text16(text)});
}
zpResult ReportAudioCodec(uint32_t exporterID, const char16_t* text, uint32_t code) {
    return E().ReportUsage({1, exporterID, code, 0, Text16(text)});
}
zpResult ReportVideoBitDepth(uint32_t exporterID, uint32_t bits) {
    return E().ReportUsage({3, exporterID, 0, bits, {}});
}
zpResult ReportEncoder(uint32_t exporterID, const char* text) {
    // A std::string must not be built from a null pointer, hence the empty text.
    return E().ReportUsage({4, exporterID, 0, 0, text ? text : ""});
}
zpResult ReportChroma(uint32_t exporterID, const char* text) {
    return E().ReportUsage({5, exporterID, 0, 0, text ? text : ""});
}

// A counted call that is made to fail never gets to ReportUsage, so no report is kept for it.
const zpExporterUsageReportingSuite sUsageReporting = [] {
    zpExporterUsageReportingSuite s{};
    s.ReportVideoCodec = kCounted<ReportVideoCodec>;
    s.ReportAudioCodec = kCounted<ReportAudioCodec>;
    s.ReportVideoBitDepth = kCounted<ReportVideoBitDepth>;
    s.ReportEncoder = kCounted<ReportEncoder>;
    s.ReportChroma = kCounted<ReportChroma>;
    return s;
}();

}  // namespace

const void* FindUsageReportingSuiteTable(const std::string& name, int32_t version) {
    return name == kExporterUsageReportingSuiteName && version == kExporterUsageReportingSuiteVersion
               ? &sUsageReporting
               : nullptr;
}

}  // namespace hostsim
