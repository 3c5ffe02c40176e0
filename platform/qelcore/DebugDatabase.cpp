#include "qelcore/DebugDatabase.h"

#include "qelcore/Testing.h"

#include <atomic>
#include <map>
#include <mutex>

namespace qelcore::debug {

namespace {

struct Store {
    mutable std::mutex mutex;
    std::map<std::string, std::string> entries;
    std::atomic<int64_t> changeCount{0};
    mutable std::atomic<size_t> reads{0};
};

Store& TheStore() {
    static Store* store = new Store;
    return *store;
}

}  // namespace

DebugDatabase& DebugDatabase::Get() {
    static DebugDatabase database;
    return database;
}

std::string DebugDatabase::GetEntry(const std::string& key, const std::string& defaultText) const {
    Store& s = TheStore();
    s.reads.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(s.mutex);
    auto it = s.entries.find(key);
    return it == s.entries.end() ? defaultText : it->second;
}

int64_t DebugDatabase::GetChangeCount() const {
    return TheStore().changeCount.load(std::memory_order_acquire);
}

void DebugDatabase::SetEntry(const std::string& key, const std::string& text) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    s.entries[key] = text;
    s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

void DebugDatabase::RemoveEntry(const std::string& key) {
    Store& s = TheStore();
    std::lock_guard lock(s.mutex);
    if (s.entries.erase(key)) s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace qelcore::debug

size_t qelcore::testing::DebugDatabaseReadCount() {
    return debug::TheStore().reads.load();
}

void qelcore::testing::ClearDebugDatabase() {
    debug::Store& s = debug::TheStore();
    std::lock_guard lock(s.mutex);
    s.entries.clear();
    s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}
