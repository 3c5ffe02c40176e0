#include "qelcore/Threads.h"

#include "qelcore/Debug.h"

#include <chrono>

namespace qelcore::threads {

bool RecursiveMutex::Lock(const char* name, int32_t timeoutMs) {
    if (timeoutMs < 0) {
        mMutex.lock();
        return true;
    }
    while (!mMutex.try_lock_for(std::chrono::milliseconds(timeoutMs))) {
        std::string message = "RecursiveMutex";
        if (!mName.empty()) message += " '" + mName + "'";
        message += " not acquired within " + std::to_string(timeoutMs) + " ms";
        if (name) message += std::string(" by ") + name;
        message += "; still waiting";
        debug::DoSimpleAssert(__FILE__, __LINE__, "RecursiveMutex::Lock", "locked", message);
    }
    return true;
}

void RecursiveMutex::Unlock() { mMutex.unlock(); }

void Gate::Open() {
    {
        std::lock_guard lock(mMutex);
        mOpen = true;
    }
    mChanged.notify_all();
}

void Gate::Close() {
    std::lock_guard lock(mMutex);
    mOpen = false;
}

bool Gate::IsOpen() const {
    std::lock_guard lock(mMutex);
    return mOpen;
}

bool Gate::Pass(int32_t timeoutMs) {
    std::unique_lock lock(mMutex);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs),
                             [this] { return mOpen; });
}

}  // namespace qelcore::threads
