// Test hooks of Gravis. The plug-in never includes this header.
#pragma once

namespace GV::testing {

void SetGPUAccelerationAvailable(bool available);

}  // namespace GV::testing
