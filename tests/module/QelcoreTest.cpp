// qelcore's locks, gates and weak references.
#include "qelcore/RefCounted.h"
#include "qelcore/Testing.h"
#include "qelcore/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using qelcore::threads::Gate;
using qelcore::threads::RecursiveMutex;
using qelcore::utility::RefCountedObjectWithWeakPtr;
using qelcore::utility::RefPtr;

TEST(RecursiveMutex, LockPastItsLimitReportsAndStillOwnsTheMutex) {
    RecursiveMutex mutex("frames");
    // The checks below read reports[0], so reports left over from earlier tests have to be dropped
    // before the lock is contended.
    qelcore::testing::ClearAssertReports();
    std::atomic<bool> held{false};
    std::thread holder([&] {
        mutex.Lock(nullptr, 1000);
        mutex.Lock(nullptr, 1000);  // recursive
        // Set only once both locks are taken, so the main thread cannot reach its own Lock before
        // the holder owns the mutex.
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        // Each Lock needs its own Unlock: after the first one the holder still owns the mutex, and
        // the waiter gets it only after the second.
        mutex.Unlock();
        mutex.Unlock();
    });
    while (!held) std::this_thread::yield();
    // The limit of 20 has to run out during the 120 ms hold, or nothing is reported. Lock then
    // goes on waiting and still returns true, so the caller owes an Unlock as after any other
    // Lock.
    EXPECT_TRUE(mutex.Lock("waiter", 20));
    mutex.Unlock();
    holder.join();
    const auto reports = qelcore::testing::AssertReports();
    ASSERT_FALSE(reports.empty());
    EXPECT_NE(reports[0].message.find("'frames'"), std::string::npos) << reports[0].message;
    EXPECT_NE(reports[0].message.find("waiter"), std::string::npos) << reports[0].message;
}

TEST(Gate, StartsClosedAndLetsWaitersThroughWhenOpened) {
    Gate gate;
    EXPECT_FALSE(gate.Pass(1));
    std::thread opener([&] {
        // The pause makes it likely that the main thread is already waiting in Pass when the gate
        // opens, but the result must be true in either order.
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate.Open();
    });
    EXPECT_TRUE(gate.Pass(10000));
    opener.join();
    gate.Close();
    EXPECT_FALSE(gate.IsOpen());
}

// Counts destructions in a counter that belongs to the test, which therefore must outlive the
// object.
class Counted : public RefCountedObjectWithWeakPtr {
public:
    explicit Counted(std::atomic<int>& destroyed) : mDestroyed(destroyed) {}
    ~Counted() override { ++mDestroyed; }

private:
    std::atomic<int>& mDestroyed;
};

// The main thread gives up its reference while another thread keeps turning the weak ID into a
// pointer. Lock must either take a reference in time to keep the object alive or return null.
TEST(WeakIdentity, LockRacingTheLastReleaseNeverReturnsADyingObject) {
    // One round seldom hits the narrow moment between the last release and the destructor, so the
    // race is run many times.
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> destroyed{0};
        auto* object = new Counted(destroyed);
        object->AddRefCount();
        // Taken while the object is surely alive. The locker uses only this number, because the
        // raw pointer may dangle once the main thread has released.
        const uint64_t id = object->GetWeakID();
        std::atomic<int> locks{0};
        std::thread locker([&] {
            for (int i = 0; i < 50; ++i) {
                if (auto* p = RefCountedObjectWithWeakPtr::Lock(id)) {
                    ++locks;
                    // A successful Lock hands over a reference. Without this release the object
                    // would outlive the round and destroyed would stay 0.
                    p->ReleaseRefCount();
                }
            }
        });
        object->ReleaseRefCount();
        // The locker may hold the last reference, so the destructor may run on its thread. The
        // count is final only after the join.
        locker.join();
        EXPECT_EQ(destroyed.load(), 1);
        EXPECT_EQ(RefCountedObjectWithWeakPtr::Lock(id), nullptr);
    }
    EXPECT_EQ(qelcore::testing::LiveWeakObjectCount(), 0u);
}

TEST(WeakIdentity, IdentitiesAreUnique) {
    std::atomic<int> destroyed{0};
    RefPtr<Counted> a(new Counted(destroyed));
    RefPtr<Counted> b(new Counted(destroyed));
    EXPECT_NE(a->GetWeakID(), b->GetWeakID());
    a.Reset();
    b.Reset();
    EXPECT_EQ(destroyed.load(), 2);
}

}  // namespace

#include "qelcore/Localizer.h"
#include "qelcore/String.h"

#include <clocale>

namespace {

using namespace qelcore::string;

// The 1 and 3 act as the fewest and most fraction digits: 1.23456 rounds to 1.235, 9.9996 rounds
// to 10.000 and is trimmed to 10.0, and -0.0001 rounds to zero and loses its sign.
TEST(NumberToString, TrimsToTheFractionDigitsWhateverTheLocale) {
    std::setlocale(LC_ALL, "de_DE.UTF-8");  // a comma locale, where installed
    struct Case {
        double value;
        const char16_t* text;
    };
    const Case cases[] = {{12.5, u"12.5"},   {12.0, u"12.0"},     {0.0, u"0.0"},     {1234567.0, u"1234567.0"},
                          {1.23456, u"1.235"}, {-2.25, u"-2.25"}, {0.0004, u"0.0"},  {9.9996, u"10.0"},
                          {-0.0001, u"0.0"}};
    for (const Case& c : cases) EXPECT_EQ(NumberToString(c.value, 1, 3, 4, 31), c.text) << c.value;
    // With a minimum of 0 the decimal separator goes together with the last zero.
    EXPECT_EQ(NumberToString(7.0, 0, 2, 0, 0), u"7");
    // The locale is process-wide, so later tests would otherwise run with the comma.
    std::setlocale(LC_ALL, "C");
}

TEST(ReplaceInString, EveryPlaceholderTakesItsReplacement) {
    std::array<std::u16string, 10> r;
    r[0] = u"12.5";
    r[1] = u"x";
    EXPECT_EQ(ReplaceInString(u"Target @0 Mbps", r), u"Target 12.5 Mbps");
    // r[9] was never set, so @9 disappears and leaves the space and the full stop.
    EXPECT_EQ(ReplaceInString(u"@1@0@1 @9.", r), u"x12.5x .");
    EXPECT_EQ(ReplaceInString(u"a@ @x @", r), u"a@ @x @");
}

TEST(TextConversions, UTF8RoundTripAndMalformedBytes) {
    // The literal is split before the e because a hex escape takes in every hex digit that
    // follows. The text covers sequences of one to four bytes.
    const std::string utf8 = "Gr\xC3\xBC\xC3\x9F" "e \xE2\x82\xAC \xF0\x9F\x8E\xAC";
    const std::u16string utf16 = Std8ToUTF16String(utf8);
    EXPECT_EQ(utf16, u"Grüße € 🎬");
    EXPECT_EQ(UTF16ToStd8String(utf16), utf8);
    EXPECT_EQ(Std8ToUTF16String("a\xC3"), u"a\uFFFD");
    EXPECT_EQ(Std8ToUTF16String("\xC0\xAF"), u"\uFFFD\uFFFD") << "overlong forms are refused";
    EXPECT_EQ(AsciiToUTF16("mov"), u"mov");
}

TEST(Localizer, DefaultTextTranslationAndPlainText) {
    auto& l = qelcore::config::Localizer::Get();
    EXPECT_EQ(l.Localize("$$$/Tavrel/Exporters/Wrenfield/Name=QuickTime"), u"QuickTime");
    EXPECT_EQ(l.Localize("$$$/A/B=x=y"), u"x=y") << "the text after the first '='";
    EXPECT_EQ(l.Localize("plain"), u"plain");
    // The key is registered without the leading $$$/ and without the default text.
    qelcore::testing::SetTranslation("A/B", u"übersetzt");
    EXPECT_EQ(l.Localize("$$$/A/B=x=y"), u"übersetzt");
    qelcore::testing::ClearTranslations();
}

}  // namespace

#include "qelcore/Trace.h"

namespace {

TEST(TraceSwitch, AsksTheHostOnlyWhenTheEnabledCategoriesChange) {
    qelcore::debug::TraceSwitch traceSwitch("ExporterCalcMaxRequests", 6);
    EXPECT_FALSE(traceSwitch.Enabled());
    // The first Enabled call may have asked the host, so counting starts after it.
    const size_t asked = qelcore::testing::TraceEnabledQueryCount();
    EXPECT_FALSE(traceSwitch.Enabled());
    EXPECT_EQ(qelcore::testing::TraceEnabledQueryCount(), asked);
    qelcore::debug::SetTraceLevel("ExporterCalcMaxRequests", 5);
    EXPECT_FALSE(traceSwitch.Enabled()) << "level 6 is above the category's 5";
    qelcore::debug::SetTraceLevel("ExporterCalcMaxRequests", 6);
    EXPECT_TRUE(traceSwitch.Enabled());
    // Each of the two level changes costs one query at the next Enabled call; the repeated call
    // before them cost none.
    EXPECT_EQ(qelcore::testing::TraceEnabledQueryCount(), asked + 2);
}

}  // namespace

#include "qelcore/Guid.h"

namespace {

TEST(Guid, TextGivesItsBytesInOrderAndBadTextTheNullGuid) {
    using qelcore::utility::Guid;
    const Guid g = Guid::FromString("4374c860-32DC-4e16-aa17-0f8ebe6f10d4");
    // The bytes follow the text from left to right, so the first group 4374c860 gives 43 74 c8 60
    // with no swap to little-endian order.
    const uint8_t expected[16] = {0x43, 0x74, 0xc8, 0x60, 0x32, 0xdc, 0x4e, 0x16,
                                  0xaa, 0x17, 0x0f, 0x8e, 0xbe, 0x6f, 0x10, 0xd4};
    uint8_t bytes[16] = {};
    g.GuidToBytes(bytes);
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
    EXPECT_EQ(Guid::GuidFromBytes(expected), g);
    // In turn: empty, one digit short, one character too many, a wrong separator and a digit that
    // is not hexadecimal.
    for (const char* bad : {"", "4374c860-32dc-4e16-aa17-0f8ebe6f10d", "4374c860-32dc-4e16-aa17-0f8ebe6f10d4x",
                            "4374c860x32dc-4e16-aa17-0f8ebe6f10d4", "4374c860-32dc-4e16-aa17-0f8ebe6f10g4"})
        EXPECT_TRUE(Guid::FromString(bad).IsNull()) << bad;
}

}  // namespace
