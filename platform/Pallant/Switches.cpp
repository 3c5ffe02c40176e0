/*
 * Keeps two process-wide on/off switches in atomics, so threads may read and set them without a
 * lock. Queued disk writes start on; more queued renders start off.
 */
#include "Pallant/Switches.h"

#include <atomic>

namespace Pallant {

namespace {
std::atomic<bool> sQueuedDiskWrites{true};
std::atomic<bool> sMoreQueuedRenders{false};
}  // namespace

bool EnableQueuedDiskWritesForQuickTime() { return sQueuedDiskWrites.load(); }
bool EnableMoreQueuedRendersForQuickTime() { return sMoreQueuedRenders.load(); }
void SetEnableQueuedDiskWritesForQuickTime(bool enable) { sQueuedDiskWrites.store(enable); }
void SetEnableMoreQueuedRendersForQuickTime(bool enable) { sMoreQueuedRenders.store(enable); }

}  // namespace Pallant
