// qelcore's locks, gates and weak references.
#include "qelcore/RefCounted.h"
#include "qelcore/Testing.h"
#include "qelcore/Threads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using qelcore::threads::Gate;
using qelcore::threads::RecursiveMutex;
using qelcore::utility::RefCountedObjectWithWeakPtr;
using qelcore::utility::RefPtr;

TEST(RecursiveMutex, LockPastItsLimitReportsAndStillOwnsTheMutex) {
    RecursiveMutex mutex("frames");
    qelcore::testing::ClearAssertReports();
    std::atomic<bool> held{false};
    std::thread holder([&] {
        mutex.Lock(nullptr, 1000);
        mutex.Lock(nullptr, 1000);  // recursive
        held = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(120));
        mutex.Unlock();
        mutex.Unlock();
    });
    while (!held) std::this_thread::yield();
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
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        gate.Open();
    });
    EXPECT_TRUE(gate.Pass(10000));
    opener.join();
    gate.Close();
    EXPECT_FALSE(gate.IsOpen());
}

class Counted : public RefCountedObjectWithWeakPtr {
public:
    explicit Counted(std::atomic<int>& destroyed) : mDestroyed(destroyed) {}
    ~Counted() override { ++mDestroyed; }

private:
    std::atomic<int>& mDestroyed;
};

TEST(WeakIdentity, LockRacingTheLastReleaseNeverReturnsADyingObject) {
    for (int round = 0; round < 200; ++round) {
        std::atomic<int> destroyed{0};
        auto* object = new Counted(destroyed);
        object->AddRefCount();
        const uint64_t id = object->GetWeakID();
        std::atomic<int> locks{0};
        std::thread locker([&] {
            for (int i = 0; i < 50; ++i) {
                if (auto* p = RefCountedObjectWithWeakPtr::Lock(id)) {
                    ++locks;
                    p->ReleaseRefCount();
                }
            }
        });
        object->ReleaseRefCount();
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
