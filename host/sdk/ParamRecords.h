// Host records of the export parameters.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

#pragma pack(push, 1)
// One parameter's record: a range, the value, and its flags. Value fields hold, at their start,
// an i32, a double, an i64 tick count or a numerator/denominator pair, by parameter type.
struct ParamValueRecord {
    int32_t version;
    uint8_t minimum[128];
    uint8_t maximum[128];
    uint8_t value[128];
    uint8_t reserved388[512];
    int32_t disabled;
    int32_t hidden;
    uint8_t reserved908[12];
    int32_t optionalEnabled;
};
#pragma pack(pop)
static_assert(sizeof(ParamValueRecord) == 924);
static_assert(offsetof(ParamValueRecord, minimum) == 4);
static_assert(offsetof(ParamValueRecord, maximum) == 132);
static_assert(offsetof(ParamValueRecord, value) == 260);
static_assert(offsetof(ParamValueRecord, disabled) == 900);
static_assert(offsetof(ParamValueRecord, hidden) == 904);
static_assert(offsetof(ParamValueRecord, optionalEnabled) == 920);
