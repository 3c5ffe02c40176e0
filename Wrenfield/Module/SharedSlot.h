// A shared pointer that threads read and replace at once, with the load and store of an atomic.
// The standard library's atomic shared pointer of this compiler releases the lock of a load
// without ordering it before the next store, so a store can race with a load that ended before
// it; a plain mutex orders both, and a load costs no more than the reference it takes.
#pragma once

#include <memory>
#include <mutex>

namespace Wrenfield {

template <class T>
class SharedSlot {
public:
    std::shared_ptr<T> load() const {
        std::lock_guard lock(mMutex);
        return mValue;
    }
    void store(std::shared_ptr<T> value) {
        std::lock_guard lock(mMutex);
        mValue.swap(value);
    }

private:
    mutable std::mutex mMutex;
    std::shared_ptr<T> mValue;
};

}  // namespace Wrenfield
