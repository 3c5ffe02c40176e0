// The static description of one of the exporter's own parameters.
#pragma once
#include "ParamIDs.h"

#include <cstdint>

namespace Wrenfield {

// Three members side by side; only the one of the parameter's type is used.
struct ParamCell {
    int32_t i = 0;     // boolean and integer
    double d = 0;      // floating point
    int64_t l = 0;     // 64-bit types
};

struct ParamDefinition {
    char identifier[256];
    int32_t type;
    int32_t flags;  // kParamFlagOptional: shown with an enable check box
    ParamCell minimum;
    ParamCell maximum;
    ParamCell defaultValue;
    int32_t disabled;
    int32_t hidden;
    char parentGroup[256];
};

// The migration marker in kAudioTrackLayoutParam: the legacy channel settings were moved into
// the host's audio tracks.
inline constexpr int32_t kAudioTrackLayoutMigrated = 65535;
// The channel-count code of 5.1.
inline constexpr int32_t kChannelCount51 = -51;
// How a reading of the stored channel count takes 5.1: as the six channels a host counts, or as
// this exporter's code kChannelCount51 (how the export stores it).
inline constexpr int32_t kFiveOneStoredAsSix = 0;
inline constexpr int32_t kFiveOneStoredAsCode = 1;
// Channel and track counts the dialog takes from the host.
inline constexpr int32_t kMaxDialogChannels = 32;

}  // namespace Wrenfield
