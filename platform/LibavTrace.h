// What libavcodec, libavformat and libswscale report goes to the host's trace (category
// "libav"), never to the terminal: the libraries that use them route it before their first call.
#pragma once

#include "qelcore/Trace.h"

extern "C" {
#include <libavutil/log.h>
}

#include <cstdarg>
#include <mutex>

namespace platform_libav {

inline constexpr const char* kTraceCategory = "libav";
inline constexpr int32_t kTraceLevel = 5;

inline void TraceLine(void* object, int level, const char* format, va_list arguments) {
    static qelcore::debug::TraceSwitch traced(kTraceCategory, kTraceLevel);
    if (level > av_log_get_level() || !traced.Enabled()) return;
    char line[1024];
    int printPrefix = 1;
    av_log_format_line2(object, level, format, arguments, line, sizeof line, &printPrefix);
    qelcore::debug::Trace(kTraceCategory, kTraceLevel, line);
}

inline void RouteLogToTrace() {
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(TraceLine); });
}

}  // namespace platform_libav
