// The process-wide suite cache and SDK string copies, called directly.
#include "Host.h"
#include "ZpSuiteCache.h"
#include "sdk/VixelSuite.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using hostsim::Host;

// A marker that is never dereferenced. It differs from null, so a test can tell an out pointer
// that was left alone from one that was set to null.
const void* const kUntouched = reinterpret_cast<const void*>(0x1234);

// Compares names by their text, while the cache tells them apart by address. Calls made for two
// copies of the same name are therefore added up here.
size_t HostCallsFor(const Host& host, const std::string& name) {
    size_t n = 0;
    for (const auto& a : host.Acquisitions()) n += a.name == name;
    return n;
}

// Depends on no basic suite being registered when it starts. The out pointer must keep its old
// value, unlike after a failure that comes from the host.
TEST(SuiteCache, WithoutARegisteredBasicSuiteNothingIsAcquired) {
    Host host;
    const void* suite = kUntouched;
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite), kZpResultSuiteUnavailable);
    EXPECT_EQ(suite, kUntouched);
    EXPECT_TRUE(host.Acquisitions().empty());
}

TEST(SuiteCache, OneHostCallPerKey) {
    Host host;
    SetBasicSuite(host.BasicSuite());

    const void* first = nullptr;
    const void* second = nullptr;
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &first), 0);
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &second), 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(HostCallsFor(host, kVixelSuiteName), 1u);

    // Another version is another entry.
    const void* other = nullptr;
    AcquireSuite(kVixelSuiteName, 3, &other);
    AcquireSuite(kVixelSuiteName, 4, &other);
    AcquireSuite(kVixelSuiteName, 4, &other);
    // One call for the default version, one for 3 and one for 4, while the repeated 4 comes from
    // the cache. The sum holds only while kVixelSuiteVersion is neither 3 nor 4.
    EXPECT_EQ(HostCallsFor(host, kVixelSuiteName), 3u);

    // The key is the name's address, not its text.
    static const char sameText[] = "Zephrin Vixel Suite";
    // If both names had the same address, the next acquisition would be a cache hit and the count
    // of 4 could not be reached.
    ASSERT_NE(static_cast<const void*>(sameText), static_cast<const void*>(kVixelSuiteName));
    AcquireSuite(sameText, kVixelSuiteVersion, &other);
    EXPECT_EQ(HostCallsFor(host, kVixelSuiteName), 4u);
}

TEST(SuiteCache, AFailedAcquisitionIsCachedWithItsNullPointer) {
    Host host;
    SetBasicSuite(host.BasicSuite());
    // A static array keeps one address for both calls, which the cache needs to see them as the
    // same key.
    static const char kCaptioning[] = "Captioning Suite";
    host.SetSuiteFault(kCaptioning, hostsim::SuiteFault::Missing);
    const void* suite = kUntouched;
    EXPECT_EQ(AcquireSuite(kCaptioning, 3, &suite), Host::kSuiteMissingResult);
    EXPECT_EQ(suite, nullptr);
    // Set back to the marker so that the null below proves a cache hit writes the pointer too.
    suite = kUntouched;
    // The host's error code is given only once: the cached entry answers 0 with a null pointer,
    // and the host is not asked again.
    EXPECT_EQ(AcquireSuite(kCaptioning, 3, &suite), 0);
    EXPECT_EQ(suite, nullptr) << "callers must test the pointer as well as the result";
    EXPECT_EQ(HostCallsFor(host, kCaptioning), 1u);
}

TEST(SuiteCache, NullOutPointerAsksTheHostNothing) {
    Host host;
    SetBasicSuite(host.BasicSuite());
    // The cast gives the null a type, since AcquireSuite is also called with typed out pointers
    // such as the string suite's.
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, static_cast<const void**>(nullptr)),
              kZpResultSuiteUnavailable);
    EXPECT_TRUE(host.Acquisitions().empty());
}

// Stands in for a second host. Had it replaced the first basic suite, the acquisition in the next
// test would fail with a null pointer.
zpResult RefuseEverything(const char*, int32_t, const void** suite) {
    *suite = nullptr;
    return kZpResultError;
}

TEST(SuiteCache, TheFirstBasicSuiteStaysAndEveryRegistrationCounts) {
    Host host;
    zpBasicSuite refusing{RefuseEverything, nullptr};
    SetBasicSuite(host.BasicSuite());
    SetBasicSuite(&refusing);
    // The second registration is ignored as a source of suites but still counts as a holder.
    EXPECT_EQ(zpsuitecache::testing::HolderCount(), 2);
    const void* suite = nullptr;
    EXPECT_EQ(AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite), 0);
    EXPECT_NE(suite, nullptr);
}

// Eight threads make 1600 calls on a key that nobody has acquired yet, so the first calls race to
// fill the entry. Each caller must get a usable pointer, including those that arrive while the
// host is being asked.
TEST(SuiteCache, ConcurrentCallersShareOneHostCall) {
    Host host;
    SetBasicSuite(host.BasicSuite());
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    const void* expected = nullptr;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                const void* suite = nullptr;
                if (AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &suite) != 0 || !suite) ++mismatches;
            }
        });
    }
    // The counter and the host's list of acquisitions are read only after every thread has
    // finished.
    for (auto& t : threads) t.join();
    AcquireSuite(kVixelSuiteName, kVixelSuiteVersion, &expected);
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(HostCallsFor(host, kVixelSuiteName), 1u);
}

// A string suite whose two passes answer as a test tells it to.
struct FakeStringSuite {
    // The suite holds a plain function pointer with no context argument, so the answers have to
    // live in statics. Each case sets them again before its call.
    static inline zpResult firstResult = 0;
    static inline int32_t firstLength = 0;
    static inline zpResult secondResult = 0;
    static inline std::u16string content;
    static inline int calls = 0;
    static inline int32_t secondLength = -1;

    static zpResult Copy(const void*, char16_t* buffer, int32_t* length) {
        ++calls;
        // A null buffer marks the first pass, which only asks for the length.
        if (!buffer) {
            *length = firstLength;
            return firstResult;
        }
        secondLength = *length;
        // Stops at the shorter of the buffer and the content, so a case may report more units than
        // it supplies: 6 against the 3 of "abc".
        for (int32_t i = 0; i < *length && i < int32_t(content.size()); ++i) buffer[i] = content[size_t(i)];
        return secondResult;
    }

    static zpStringSuite Suite() {
        zpStringSuite s{};
        s.CopySDKStringToUTF16 = Copy;
        calls = 0;
        return s;
    }
};

struct StringCase {
    const char* what;
    zpResult first;
    int32_t length;
    zpResult second;
    std::u16string content;
    zpResult result;
    std::u16string out;
};

TEST(SDKStringToUTF16, TwoPasses) {
    // The first case reports 6 units with a null at index 2, so the result ends there as "ab". The
    // explicit length in its constructor keeps the text after that null. With "xyz" there is no
    // terminator, and all 3 reported units are taken.
    const StringCase cases[] = {
        {"length answer 0x800a0001", kZpResultStringLengthAnswer, 6, 0, std::u16string(u"ab\0cde", 6), 0, u"ab"},
        {"plain success", 0, 4, 0, u"Main", 0, u"Main"},
        {"full buffer without terminator", 0, 3, 0, u"xyz", 0, u"xyz"},
        {"length 0", 0, 0, 0, u"", 0, u""},
        {"first pass fails", kZpResultError, 6, 0, u"abc", kZpResultStringCopyFailed, u"old"},
        {"second pass fails", 0, 6, kZpResultError, u"abc", kZpResultStringCopyFailed, u"old"},
    };
    for (const StringCase& c : cases) {
        SCOPED_TRACE(c.what);
        zpStringSuite suite = FakeStringSuite::Suite();
        FakeStringSuite::firstResult = c.first;
        FakeStringSuite::firstLength = c.length;
        FakeStringSuite::secondResult = c.second;
        FakeStringSuite::content = c.content;
        // Old content shows both rules: a failed copy leaves it as it was, and a successful copy
        // of length 0 replaces it with an empty string.
        std::u16string out = u"old";
        EXPECT_EQ(SDKStringToUTF16(&suite, nullptr, out), c.result);
        EXPECT_EQ(out, c.out);
        // Only these two answers to the first pass lead to a second. For length 0 the check also
        // proves that the second pass is made, because the case before it left 3 here.
        if (c.first == 0 || c.first == kZpResultStringLengthAnswer) {
            EXPECT_EQ(FakeStringSuite::secondLength, c.length) << "the second pass gets the reported length";
        }
    }
    std::u16string out = u"old";
    // A null suite, as a cached failure would hand out, gives the copy error and leaves the output
    // alone.
    EXPECT_EQ(SDKStringToUTF16(nullptr, nullptr, out), kZpResultStringCopyFailed);
    EXPECT_EQ(out, u"old");
}

TEST(SDKStringToUTF16, ThroughTheHostsStringSuite) {
    Host host;
    SetBasicSuite(host.BasicSuite());
    const zpStringSuite* strings = nullptr;
    // ASSERT, because the next step needs the suite pointer.
    ASSERT_EQ(AcquireSuite(kStringSuiteName, kStringSuiteVersion, &strings), 0);
    std::u16string out;
    EXPECT_EQ(SDKStringToUTF16(strings, host.MakeSDKString(u"Square Pixels (1.0)"), out), 0);
    EXPECT_EQ(out, u"Square Pixels (1.0)");
}

}  // namespace
