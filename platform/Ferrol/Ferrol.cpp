#include "Ferrol/Ferrol.h"

#include "Ferrol/Testing.h"

#include <atomic>

namespace RL {

namespace {
std::atomic<bool> sZeroCopy{false};  // no accelerator on this platform
}  // namespace

bool EnableAfterburnerZeroCopy() { return sZeroCopy.load(std::memory_order_acquire); }

void testing::SetAfterburnerZeroCopy(bool enabled) { sZeroCopy.store(enabled, std::memory_order_release); }

}  // namespace RL
