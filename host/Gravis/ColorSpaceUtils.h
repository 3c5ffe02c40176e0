// The host's colour-space utilities.
#pragma once

namespace GV {

struct ColorSpaceUtils {
    // Whether the host runs its newer colour management, under which frame requests carry no
    // colour space of their own.
    static bool IsNewColorManagementEnabled();
};

}  // namespace GV
