// Test hooks of Ferrol. The plug-in never includes this header.
#pragma once

namespace RL::testing {

void SetAfterburnerZeroCopy(bool enabled);

}  // namespace RL::testing
