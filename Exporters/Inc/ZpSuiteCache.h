// Host suites: the per-object acquisition, the process-wide suite cache and SDK strings.
#pragma once

#include "sdk/BasicSuite.h"
#include "sdk/StringSuite.h"

#include <atomic>
#include <string>

// Registers the host's basic suite for the process. The first one registered stays;
// each call adds a holder.
void SetBasicSuite(zpBasicSuite* basicSuite);

// Acquires a suite through the process-wide cache, from any thread.
//
// The cache keys on the ADDRESS of `name` and on `version`: pass only the suite-name literals
// of host/sdk (static storage), never a buffer. A failed acquisition is cached as well, so a
// later call answers 0 with the pointer the host wrote (possibly null): test the pointer too.
// Without a registered basic suite, or with a null `suite`, the result is
// kZpResultSuiteUnavailable and `suite` is untouched.
zpResult AcquireSuite(const char* name, int32_t version, const void** suite);

template <class Suite>
zpResult AcquireSuite(const char* name, int32_t version, const Suite** suite) {
    const void* p = suite ? *suite : nullptr;
    zpResult r = AcquireSuite(name, version, suite ? &p : nullptr);
    if (suite) *suite = static_cast<const Suite*>(p);
    return r;
}

// A suite kept for the process in `slot`: the one held there, else acquired (null when the host
// has none) and stored. Written only by exchange, so any thread may ask.
template <class Suite>
const Suite* CachedProcessSuite(std::atomic<const Suite*>& slot, const char* name, int32_t version) {
    if (const Suite* suite = slot.load()) return suite;
    const Suite* suite = nullptr;
    if (AcquireSuite(name, version, &suite) != kZpResultSuccess) suite = nullptr;
    slot.exchange(suite);
    return suite;
}

// Copies a host SDK string to UTF-16 in two passes (length, then copy). `out` changes only
// on success; the result is 0 or kZpResultStringCopyFailed.
zpResult SDKStringToUTF16(const zpStringSuite* stringSuite, const void* sdkString,
                          std::u16string& out);

namespace zpsuitecache::testing {
// How many start-ups registered a basic suite.
int32_t HolderCount();
// Forgets the basic suite, its holders and every cached suite, as before the first start-up.
void Reset();
}  // namespace zpsuitecache::testing
