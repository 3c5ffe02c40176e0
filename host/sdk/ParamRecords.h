// Host records of the export parameters.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

// Parameter type codes.
inline constexpr int32_t kParamTypeBool = 1;
inline constexpr int32_t kParamTypeInt = 2;
inline constexpr int32_t kParamTypeFloat = 3;
inline constexpr int32_t kParamTypeInt64 = 4;
inline constexpr int32_t kParamTypeTime = 5;
inline constexpr int32_t kParamTypeText = 6;
// New-parameter flag: the host shows an enable check box.
inline constexpr int32_t kParamFlagOptional = 0x40;

#pragma pack(push, 1)
// One value: an i32, a double, an i64 tick count or a numerator/denominator pair at its start.
struct ParamValueField {
    uint8_t bytes[128];
};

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

// The record that adds one parameter.
struct NewParamRecord {
    int32_t version;
    char identifier[256];
    char16_t name[256];
    int32_t type;
    int32_t flags;
    ParamValueRecord value;
};
#pragma pack(pop)
static_assert(sizeof(ParamValueField) == 128);
static_assert(sizeof(ParamValueRecord) == 924);
static_assert(offsetof(ParamValueRecord, minimum) == 4);
static_assert(offsetof(ParamValueRecord, maximum) == 132);
static_assert(offsetof(ParamValueRecord, value) == 260);
static_assert(offsetof(ParamValueRecord, reserved388) == 388);
static_assert(offsetof(ParamValueRecord, disabled) == 900);
static_assert(offsetof(ParamValueRecord, hidden) == 904);
static_assert(offsetof(ParamValueRecord, optionalEnabled) == 920);
static_assert(sizeof(NewParamRecord) == 1704);
static_assert(offsetof(NewParamRecord, identifier) == 4);
static_assert(offsetof(NewParamRecord, name) == 260);
static_assert(offsetof(NewParamRecord, type) == 772);
static_assert(offsetof(NewParamRecord, flags) == 776);
static_assert(offsetof(NewParamRecord, value) == 780);
static_assert(offsetof(NewParamRecord, value) + offsetof(ParamValueRecord, minimum) == 784);
static_assert(offsetof(NewParamRecord, value) + offsetof(ParamValueRecord, maximum) == 912);
static_assert(offsetof(NewParamRecord, value) + offsetof(ParamValueRecord, value) == 1040);
static_assert(offsetof(NewParamRecord, value) + offsetof(ParamValueRecord, disabled) == 1680);
static_assert(offsetof(NewParamRecord, value) + offsetof(ParamValueRecord, hidden) == 1684);
