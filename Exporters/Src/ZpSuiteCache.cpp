/*
 * Holds one host basic suite and the suites acquired through it, shared by the whole process under
 * one recursive mutex. SetBasicSuite has to run before AcquireSuite, which answers that the suite
 * is unavailable until a basic suite is stored. SDKStringToUTF16 stands apart from that state and
 * works on the string suite it is given.
 */
#include "ZpSuiteCache.h"

#include "qelcore/Threads.h"

#include <atomic>
#include <map>
#include <memory>
#include <utility>

namespace {

constexpr int32_t kCacheLockTimeoutMs = 60000;

struct SuiteCache {
    std::map<std::pair<uint64_t, int32_t>, const void*> suites;
    // Read without the lock by AcquireSuite's first check, so it is atomic.
    std::atomic<zpBasicSuite*> basicSuite{nullptr};
    int32_t holderCount = 0;
    qelcore::threads::RecursiveMutex mutex;
};

SuiteCache sSuiteCache;

}  // namespace

void SetBasicSuite(zpBasicSuite* basicSuite) {
    qelcore::threads::RecursiveMutexLock lock(sSuiteCache.mutex, kCacheLockTimeoutMs);
    ++sSuiteCache.holderCount;
    // The first non-null pointer stays until Reset; later calls only raise the holder count.
    if (!sSuiteCache.basicSuite.load(std::memory_order_acquire))
        sSuiteCache.basicSuite.store(basicSuite, std::memory_order_release);
}

zpResult AcquireSuite(const char* name, int32_t version, const void** suite) {
    zpBasicSuite* basic = sSuiteCache.basicSuite.load(std::memory_order_acquire);
    if (!basic || !suite) return kZpResultSuiteUnavailable;

    qelcore::threads::RecursiveMutexLock lock(sSuiteCache.mutex, kCacheLockTimeoutMs);
    // The key holds the address of the name, not its text, so equal names at different addresses
    // get entries of their own.
    const auto key = std::make_pair(static_cast<uint64_t>(reinterpret_cast<uintptr_t>(name)), version);
    if (auto it = sSuiteCache.suites.find(key); it != sSuiteCache.suites.end()) {
        *suite = it->second;
        return kZpResultSuccess;
    }
    const zpResult r = basic->AcquireSuite(name, version, suite);
    sSuiteCache.suites[key] = *suite;
    return r;
}

zpResult SDKStringToUTF16(const zpStringSuite* stringSuite, const void* sdkString,
                          std::u16string& out) {
    if (!stringSuite) return kZpResultStringCopyFailed;
    int32_t length = 0;
    zpResult r = stringSuite->CopySDKStringToUTF16(sdkString, nullptr, &length);
    // A call without a buffer asks for the length, so the length answer counts as success here.
    if (r != kZpResultSuccess && r != kZpResultStringLengthAnswer) return kZpResultStringCopyFailed;
    if (length < 0) return kZpResultStringCopyFailed;

    // One unit more than the length, all zeroed, so the assign below finds a terminator even when
    // the copy writes none.
    std::unique_ptr<char16_t[]> buffer(new char16_t[size_t(length) + 1]());
    r = stringSuite->CopySDKStringToUTF16(sdkString, buffer.get(), &length);
    if (r != kZpResultSuccess) return kZpResultStringCopyFailed;
    out.assign(buffer.get());  // the units before the first zero unit
    return kZpResultSuccess;
}

int32_t zpsuitecache::testing::HolderCount() {
    qelcore::threads::RecursiveMutexLock lock(sSuiteCache.mutex);
    return sSuiteCache.holderCount;
}

void zpsuitecache::testing::Reset() {
    qelcore::threads::RecursiveMutexLock lock(sSuiteCache.mutex);
    sSuiteCache.suites.clear();
    sSuiteCache.basicSuite.store(nullptr, std::memory_order_release);
    sSuiteCache.holderCount = 0;
}
