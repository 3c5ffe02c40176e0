// Test hooks of the colour-space utilities. The plug-in never includes this header.
#pragma once

namespace GV::testing {

// What IsNewColorManagementEnabled answers; false unless a test says otherwise.
void SetNewColorManagementEnabled(bool enabled);

}  // namespace GV::testing
