/*
 * Keeps a process-wide record of trace blocks that the test functions at the end can inspect. A
 * begin call files the block under a fresh ID, and the matching end call removes it and raises a
 * count kept per provider. All functions share one recorder and touch its maps only under its
 * mutex, so calls may come from several threads.
 */
#include "qelcore/TraceRecorder.h"

#include "qelcore/TraceRecorderTesting.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <unordered_map>

namespace qelcore::debug::tracerecorder {

namespace {

// Copies of the texts: a block may outlive the module that opened it, and with it that
// module's strings.
struct OpenBlock {
    std::string provider;
    std::string name;
    int64_t number;
};

struct Recorder {
    std::mutex mutex;
    std::map<std::string, int32_t> providers;
    std::unordered_map<uint64_t, OpenBlock> open;
    std::map<std::string, size_t> closed;
    // Starts at 1 because AddBlockEnd takes 0 to mean that there is no block.
    std::atomic<uint64_t> nextID{1};
};

Recorder& TheRecorder() {
    static Recorder* r = new Recorder;  // outlives every static object
    return *r;
}

}  // namespace

void RegisterBlockProvider(const char* providerName, const BlockProviderRef&, int32_t level) {
    if (!providerName) return;
    Recorder& r = TheRecorder();
    std::lock_guard lock(r.mutex);
    // emplace leaves an existing entry alone, so the first level registered for a name stays.
    r.providers.emplace(providerName, level);
}

uint64_t AddBlockBegin(const char* providerName, const utility::ImmutableString& name, int64_t number) {
    Recorder& r = TheRecorder();
    const uint64_t id = r.nextID.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(r.mutex);
    r.open.emplace(id, OpenBlock{providerName ? providerName : "", name.Str(), number});
    return id;
}

void AddBlockEnd(uint64_t blockID) {
    if (blockID == 0) return;
    Recorder& r = TheRecorder();
    std::lock_guard lock(r.mutex);
    auto it = r.open.find(blockID);
    // An ID that is unknown, already ended or cleared is ignored and not counted.
    if (it == r.open.end()) return;
    // Count before erasing: the provider string lives in the entry that erase destroys.
    ++r.closed[it->second.provider];
    r.open.erase(it);
}

}  // namespace qelcore::debug::tracerecorder

namespace qelcore::testing {

std::vector<TraceBlock> OpenTraceBlocks() {
    auto& r = debug::tracerecorder::TheRecorder();
    std::lock_guard lock(r.mutex);
    std::vector<std::pair<uint64_t, TraceBlock>> blocks;
    for (const auto& [id, b] : r.open) blocks.push_back({id, {b.provider, b.name, b.number}});
    // The hash map has no useful order. IDs only rise, so sorting by them gives the order in which
    // they were handed out.
    std::sort(blocks.begin(), blocks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<TraceBlock> out;
    for (auto& [id, b] : blocks) out.push_back(std::move(b));
    return out;
}

size_t ClosedTraceBlockCount(const std::string& provider) {
    auto& r = debug::tracerecorder::TheRecorder();
    std::lock_guard lock(r.mutex);
    auto it = r.closed.find(provider);
    return it == r.closed.end() ? 0 : it->second;
}

int32_t TraceBlockProviderLevel(const std::string& provider) {
    auto& r = debug::tracerecorder::TheRecorder();
    std::lock_guard lock(r.mutex);
    auto it = r.providers.find(provider);
    return it == r.providers.end() ? 0 : it->second;
}

// Keeps the providers and nextID, so an ID from before the clear cannot match a later block.
void ClearTraceBlocks() {
    auto& r = debug::tracerecorder::TheRecorder();
    std::lock_guard lock(r.mutex);
    r.open.clear();
    r.closed.clear();
}

}  // namespace qelcore::testing
