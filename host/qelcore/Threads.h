// Locks and gates.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>

namespace qelcore::threads {

// A recursive mutex whose Lock waits at most a given time before it reports an assertion.
// Lock never returns without owning the mutex: past the limit it reports and keeps waiting,
// so every Lock is matched by exactly one Unlock.
class RecursiveMutex {
public:
    RecursiveMutex() = default;
    explicit RecursiveMutex(std::string name) : mName(std::move(name)) {}
    RecursiveMutex(const RecursiveMutex&) = delete;
    RecursiveMutex& operator=(const RecursiveMutex&) = delete;

    // name: who is locking, for the report (may be null). Always returns true.
    bool Lock(const char* name, int32_t timeoutMs);
    void Unlock();

private:
    std::recursive_timed_mutex mMutex;
    std::string mName;
};

// Holds a RecursiveMutex for a scope.
class RecursiveMutexLock {
public:
    RecursiveMutexLock(RecursiveMutex& m, int32_t timeoutMs = 60000, const char* name = nullptr)
        : mMutex(m) {
        mMutex.Lock(name, timeoutMs);
    }
    ~RecursiveMutexLock() { mMutex.Unlock(); }
    RecursiveMutexLock(const RecursiveMutexLock&) = delete;
    RecursiveMutexLock& operator=(const RecursiveMutexLock&) = delete;

private:
    RecursiveMutex& mMutex;
};

// A gate that threads pass while it is open. It starts closed.
class Gate {
public:
    void Open();
    void Close();
    bool IsOpen() const;
    // Waits until the gate is open or the time passes; true when it was open.
    bool Pass(int32_t timeoutMs);

private:
    mutable std::mutex mMutex;
    std::condition_variable mChanged;
    bool mOpen = false;
};

}  // namespace qelcore::threads
