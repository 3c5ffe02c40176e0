// Ferrol: zero-copy support of the Afterburner accelerator.
#pragma once

namespace RL {

// Whether frames of the accelerator can be used without a copy.
bool EnableAfterburnerZeroCopy();

}  // namespace RL
