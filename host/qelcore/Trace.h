// The host's trace facility: categories with levels, trace blocks and trail markers.
#pragma once

#include "qelcore/StringValue.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace qelcore::debug {

// Moves whenever the enabled categories change.
uint64_t TraceChangeCount();
// Whether `category` is traced at `level`. `isCategoryName` says that `category` names a category.
bool TraceEnabled(const char* category, int32_t level, bool isCategoryName);
void Trace(const char* category, int32_t level, const std::string& text);

// The host's side: which categories are traced, up to which level (0 turns one off).
void SetTraceLevel(const std::string& category, int32_t level);

// A call site's cached answer of TraceEnabled, asked again only when the change count moves.
class TraceSwitch {
public:
    TraceSwitch(const char* category, int32_t level) : mCategory(category), mLevel(level) {}
    bool Enabled() {
        const uint64_t count = TraceChangeCount();
        if (count != mSeen.load(std::memory_order_acquire)) {
            mEnabled.store(TraceEnabled(mCategory, mLevel, true), std::memory_order_release);
            mSeen.store(count, std::memory_order_release);
        }
        return mEnabled.load(std::memory_order_acquire);
    }
    const char* Category() const { return mCategory; }
    int32_t Level() const { return mLevel; }

private:
    const char* mCategory;
    int32_t mLevel;
    std::atomic<uint64_t> mSeen{~uint64_t(0)};
    std::atomic<bool> mEnabled{false};
};

namespace vimble {
// Breadcrumbs kept for crash reports: one text per key.
void TrailMarker(const std::string& key, const qelcore::utility::StringValue& value);
void RemoveTrailMarker(const std::string& key);
}  // namespace vimble

}  // namespace qelcore::debug
