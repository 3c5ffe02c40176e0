#include "qelcore/RefCounted.h"

#include "qelcore/Testing.h"

#include <mutex>
#include <unordered_map>

namespace qelcore::utility {

namespace {

// The live objects by weak identity. An object leaves the registry when its count
// reaches zero, before its destructor runs.
struct WeakRegistry {
    std::mutex mutex;
    std::unordered_map<uint64_t, const RefCountedObjectWithWeakPtr*> objects;
    uint64_t nextID = 1;
};

WeakRegistry& Registry() {
    static WeakRegistry* registry = new WeakRegistry;  // outlives every static object
    return *registry;
}

}  // namespace

struct WeakRegistryAccess {
    static uint64_t Register(const RefCountedObjectWithWeakPtr* object) {
        WeakRegistry& r = Registry();
        std::lock_guard lock(r.mutex);
        const uint64_t id = r.nextID++;
        r.objects.emplace(id, object);
        return id;
    }
};

RefCountedInterface::~RefCountedInterface() = default;

RefCountedObjectWithWeakPtr::RefCountedObjectWithWeakPtr()
    : mWeakID(WeakRegistryAccess::Register(this)) {}

RefCountedObjectWithWeakPtr::~RefCountedObjectWithWeakPtr() {
    // Normally gone already (the last release removed it); an object destroyed without
    // ever being referenced, or by a constructor that threw, is removed here.
    WeakRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    r.objects.erase(mWeakID);
}

void RefCountedObjectWithWeakPtr::AddRefCount() const {
    mRefCount.fetch_add(1, std::memory_order_relaxed);
}

void RefCountedObjectWithWeakPtr::ReleaseRefCount() const {
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    {
        WeakRegistry& r = Registry();
        std::lock_guard lock(r.mutex);
        r.objects.erase(mWeakID);
    }
    delete this;
}

bool RefCountedObjectWithWeakPtr::DestructOnMainThread() const { return false; }

RefCountedObjectWithWeakPtr* RefCountedObjectWithWeakPtr::Lock(uint64_t weakID) {
    WeakRegistry& r = Registry();
    std::lock_guard lock(r.mutex);
    auto it = r.objects.find(weakID);
    if (it == r.objects.end()) return nullptr;
    const RefCountedObjectWithWeakPtr* object = it->second;
    // Take a reference only while the object still has one: a count that reached zero
    // means its last release is on the way to the destructor.
    int32_t count = object->mRefCount.load(std::memory_order_acquire);
    while (count > 0) {
        if (object->mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_acq_rel))
            return const_cast<RefCountedObjectWithWeakPtr*>(object);
    }
    return nullptr;
}

}  // namespace qelcore::utility

size_t qelcore::testing::LiveWeakObjectCount() {
    auto& r = utility::Registry();
    std::lock_guard lock(r.mutex);
    return r.objects.size();
}
