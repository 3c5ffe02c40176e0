// Switches of the codec library that exporters consult.
#pragma once

namespace Pallant {

// Whether QuickTime movies may be written through queued disk-write buffers.
bool EnableQueuedDiskWritesForQuickTime();
// Whether QuickTime exports may keep more rendered frames queued than the default cap allows.
bool EnableMoreQueuedRendersForQuickTime();

// The host's side.
void SetEnableQueuedDiskWritesForQuickTime(bool enable);
void SetEnableMoreQueuedRendersForQuickTime(bool enable);

}  // namespace Pallant
