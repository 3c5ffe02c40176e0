/*
 * Starts from two requests per processor and lowers that number by the memory the frames would
 * take, but never below one; a non-zero debug override is answered before any of this is computed.
 */
#include "Export/ExporterCalcMaxRequests.h"

#include "Module/DebugSettings.h"
#include "qelcore/System.h"
#include "qelcore/Trace.h"

#include <algorithm>

namespace Wrenfield {

int32_t ExporterCalcMaxRequests(uint32_t width, uint32_t height, int32_t depth, bool allowMore) {
    const int32_t override =
        GetDebugInt(qelcore::debug::DebugDatabase::Get(), kDebugOverrideMaxRequests, 0);
    // A negative override would stop every request: one request at least.
    if (override != 0) return std::max(override, 1);

    constexpr uint64_t kDefaultCap = 314572800;  // 300 MiB
    // A 1920 x 1080 frame takes 8294400 bytes, or 33177600 when depth is not 0, so the 300 MiB cap
    // allows 37 or 9 requests. A frame of zero size makes need 0, and then neither division by
    // frameBytes runs.
    const uint64_t frameBytes = uint64_t(height) * uint64_t(width) * 4 * (depth != 0 ? 4 : 1);
    const uint64_t budget = qelcore::utility::TotalPhysicalMemory() * 10 / 100;
    const uint64_t perProcessor = 2 * uint64_t(qelcore::utility::CPUCount());

    uint64_t n = perProcessor;
    const uint64_t need = n * frameBytes;
    if (need > budget) n = budget / frameBytes;
    if (!allowMore && std::min(need, budget) > kDefaultCap) n = kDefaultCap / frameBytes;
    n = std::max<uint64_t>(std::min(n, perProcessor), 1);

    static qelcore::debug::TraceSwitch trace("ExporterCalcMaxRequests", 6);
    if (trace.Enabled()) {
        qelcore::debug::Trace(trace.Category(), trace.Level(),
                              "ExporterCalcMaxRequests number of max requests: " + std::to_string(n) + "\r\n");
    }
    return static_cast<int32_t>(std::min<uint64_t>(n, INT32_MAX));
}

}  // namespace Wrenfield
