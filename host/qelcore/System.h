// The machine, as the host sees it.
#pragma once

#include <cstdint>

namespace qelcore::utility {

uint32_t CPUCount();
uint64_t TotalPhysicalMemory();

// The host's side: a value above 0 replaces what the machine reports.
void SetCPUCountOverride(uint32_t count);
void SetTotalPhysicalMemoryOverride(uint64_t bytes);

}  // namespace qelcore::utility
