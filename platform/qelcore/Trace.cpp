#include "qelcore/Trace.h"

#include "qelcore/System.h"
#include "qelcore/Testing.h"

#include <unistd.h>

#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace qelcore {

namespace {

struct TraceState {
    std::mutex mutex;
    std::map<std::string, int32_t> levels;
    std::atomic<uint64_t> changeCount{1};
    std::atomic<size_t> queries{0};
    std::vector<testing::TraceLine> lines;
    std::map<std::string, std::string> markers;
    std::vector<testing::TrailMarkerEvent> markerEvents;
    std::atomic<uint32_t> cpuOverride{0};
    std::atomic<uint64_t> memoryOverride{0};
};

TraceState& State() {
    static TraceState* s = new TraceState;
    return *s;
}

}  // namespace

uint64_t debug::TraceChangeCount() { return State().changeCount.load(std::memory_order_acquire); }

bool debug::TraceEnabled(const char* category, int32_t level, bool) {
    TraceState& s = State();
    s.queries.fetch_add(1, std::memory_order_relaxed);
    std::lock_guard lock(s.mutex);
    auto it = s.levels.find(category ? category : "");
    return it != s.levels.end() && level <= it->second;
}

void debug::Trace(const char* category, int32_t level, const std::string& text) {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    s.lines.push_back({category ? category : "", level, text});
}

void debug::SetTraceLevel(const std::string& category, int32_t level) {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    if (level > 0) {
        s.levels[category] = level;
    } else {
        s.levels.erase(category);
    }
    s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

void debug::vimble::TrailMarker(const std::string& key, const utility::StringValue& value) {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    s.markers[key] = value.text;
    s.markerEvents.push_back({key, value.text, false});
}

void debug::vimble::RemoveTrailMarker(const std::string& key) {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    s.markers.erase(key);
    s.markerEvents.push_back({key, "", true});
}

uint32_t utility::CPUCount() {
    if (uint32_t n = State().cpuOverride.load()) return n;
    const unsigned n = std::thread::hardware_concurrency();
    return n ? n : 1;
}

uint64_t utility::TotalPhysicalMemory() {
    if (uint64_t n = State().memoryOverride.load()) return n;
    const long pages = sysconf(_SC_PHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    return pages > 0 && pageSize > 0 ? uint64_t(pages) * uint64_t(pageSize) : 0;
}

void utility::SetCPUCountOverride(uint32_t count) { State().cpuOverride.store(count); }
void utility::SetTotalPhysicalMemoryOverride(uint64_t bytes) { State().memoryOverride.store(bytes); }

std::vector<testing::TraceLine> testing::TraceLines() {
    std::lock_guard lock(State().mutex);
    return State().lines;
}

void testing::ClearTraceLines() {
    std::lock_guard lock(State().mutex);
    State().lines.clear();
}

void testing::ClearTraceLevels() {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    s.levels.clear();
    s.changeCount.fetch_add(1, std::memory_order_acq_rel);
}

std::vector<testing::TrailMarkerEvent> testing::TrailMarkerEvents() {
    std::lock_guard lock(State().mutex);
    return State().markerEvents;
}

void testing::ClearTrailMarkers() {
    TraceState& s = State();
    std::lock_guard lock(s.mutex);
    s.markers.clear();
    s.markerEvents.clear();
}

size_t testing::TraceEnabledQueryCount() { return State().queries.load(); }

std::string testing::TrailMarkerText(const std::string& key) {
    std::lock_guard lock(State().mutex);
    auto it = State().markers.find(key);
    return it == State().markers.end() ? std::string() : it->second;
}

}  // namespace qelcore
