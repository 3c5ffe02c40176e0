// The Color Management suite as the host hands it out: the export side's colour codes, and the
// display names of the colour spaces the export dialog offers.
#include "ExportHost.h"
#include "Host.h"
#include "SuiteFaults.h"
#include "Suites.h"
#include "sdk/ColorManagementSuite.h"

#include <algorithm>

namespace hostsim {

namespace {

zpResult GetColorSpaceDisplayName(const char* colorSpaceName, char16_t* text) {
    if (!colorSpaceName || !text) return kZpResultError;
    const auto& names = Host::Current()->ColorSpaceNames();
    const auto it = names.find(colorSpaceName);
    if (it == names.end()) return kZpResultError;
    const size_t n = std::min(it->second.size(), size_t(kColorSpaceTextCapacity - 1));
    std::copy_n(it->second.begin(), n, text);
    text[n] = 0;
    return kZpResultSuccess;
}

}  // namespace

const void* FindColorManagementSuiteTable(const std::string& name, int32_t version) {
    if (name != kColorManagementSuiteName || version != kColorManagementSuiteVersion) return nullptr;
    static const zpColorManagementSuite sSuite = [] {
        zpColorManagementSuite s{};
        if (const auto* exportSide = static_cast<const zpColorManagementSuite*>(
                FindExportSuiteTable(kColorManagementSuiteName, kColorManagementSuiteVersion)))
            s = *exportSide;
        s.GetColorSpaceDisplayName = kCounted<GetColorSpaceDisplayName>;
        return s;
    }();
    return &sSuite;
}

}  // namespace hostsim
