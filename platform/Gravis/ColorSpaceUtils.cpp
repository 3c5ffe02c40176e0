/*
 * Keeps one process-wide switch, off until the testing setter changes it, which threads may read
 * and set without a lock.
 */
#include "Gravis/ColorSpaceUtils.h"

#include "Gravis/ColorSpaceTesting.h"

#include <atomic>

namespace GV {

namespace {
std::atomic<bool> sNewColorManagement{false};
}  // namespace

bool ColorSpaceUtils::IsNewColorManagementEnabled() { return sNewColorManagement.load(std::memory_order_acquire); }

void testing::SetNewColorManagementEnabled(bool enabled) {
    sNewColorManagement.store(enabled, std::memory_order_release);
}

}  // namespace GV
