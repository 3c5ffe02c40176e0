// Reference-counted objects with weak identities.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace qelcore::utility {

// The virtual base of every reference-counted object.
class RefCountedInterface {
public:
    virtual void AddRefCount() const = 0;
    virtual void ReleaseRefCount() const = 0;

protected:
    virtual ~RefCountedInterface();
};

// An intrusive count and a process-unique weak identity. Lock(weakId) finds a live
// object by its identity from any thread; once the last reference has gone, the identity
// no longer finds it, even while its destructor still runs on another thread.
class RefCountedObjectWithWeakPtr : public virtual RefCountedInterface {
public:
    RefCountedObjectWithWeakPtr();
    RefCountedObjectWithWeakPtr(const RefCountedObjectWithWeakPtr&) = delete;
    RefCountedObjectWithWeakPtr& operator=(const RefCountedObjectWithWeakPtr&) = delete;

    void AddRefCount() const override;
    void ReleaseRefCount() const override;

    virtual bool DestructOnMainThread() const;

    uint64_t GetWeakID() const { return mWeakID; }
    int32_t GetRefCount() const { return mRefCount.load(std::memory_order_acquire); }

    // A strong reference (already counted) to the live object with this identity, or null.
    // The caller releases it with ReleaseRefCount (or adopts it into a RefPtr).
    static RefCountedObjectWithWeakPtr* Lock(uint64_t weakID);

protected:
    ~RefCountedObjectWithWeakPtr() override;

private:
    friend struct WeakRegistryAccess;
    mutable std::atomic<int32_t> mRefCount{0};
    const uint64_t mWeakID;
};

// An intrusive strong reference.
template <class T>
class RefPtr {
public:
    RefPtr() = default;
    explicit RefPtr(T* p) : mPtr(p) {
        if (mPtr) mPtr->AddRefCount();
    }
    static RefPtr Adopt(T* p) {
        RefPtr r;
        r.mPtr = p;
        return r;
    }
    RefPtr(const RefPtr& o) : RefPtr(o.mPtr) {}
    RefPtr(RefPtr&& o) noexcept : mPtr(std::exchange(o.mPtr, nullptr)) {}
    RefPtr& operator=(RefPtr o) noexcept {
        std::swap(mPtr, o.mPtr);
        return *this;
    }
    ~RefPtr() { Reset(); }

    void Reset() {
        if (T* p = std::exchange(mPtr, nullptr)) p->ReleaseRefCount();
    }
    T* Get() const { return mPtr; }
    T* operator->() const { return mPtr; }
    T& operator*() const { return *mPtr; }
    explicit operator bool() const { return mPtr != nullptr; }

private:
    T* mPtr = nullptr;
};

}  // namespace qelcore::utility
