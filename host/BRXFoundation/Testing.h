// Test hooks of BRX::File. The plug-in never includes this header.
// The hooks are process-wide and apply to every file opened through BRX::File.
#pragma once

#include <cstdint>

namespace BRX::testing {

// The next Open fails with this result (negative) without touching the file system.
void FailNextOpen(int32_t result);

// From now on at most this many more bytes are written; the write that would pass the limit
// writes up to it and then fails as if the disk were full, or, with reportSuccess, answers
// success with the short count it wrote.
void FailWritesAfter(uint64_t bytes, bool reportSuccess = false);

// After this many more successful positionings every SetFilePointer fails.
void FailPositioningAfter(uint32_t calls);

// Removes every fault.
void ClearFaults();

}  // namespace BRX::testing
