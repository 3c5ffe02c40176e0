// The host's root suite and the standard-parameters record passed with every selector.
#pragma once

#include "sdk/ZpTypes.h"

#include <cstddef>

struct zpBasicSuite {
    // Slot 0: acquires the suite `name` (NUL-terminated ASCII) at `version` into *suite.
    zpResult (*AcquireSuite)(const char* name, int32_t version, const void** suite);
    // Slot 1: releases a suite.
    zpResult (*ReleaseSuite)(const char* name, int32_t version);
};

using zpGetBasicSuiteFunc = zpBasicSuite* (*)();

#pragma pack(push, 1)
// Packed: the function pointer sits at the unaligned offset 4.
struct zpStdParams {
    int32_t interfaceVersion;
    zpGetBasicSuiteFunc getBasicSuite;
};
#pragma pack(pop)
static_assert(sizeof(zpStdParams) == 12);
static_assert(offsetof(zpStdParams, getBasicSuite) == 4);

// Reads the record's basic-suite function without an unaligned access.
inline zpGetBasicSuiteFunc ZpGetBasicSuiteFunc(const zpStdParams* std) {
    zpGetBasicSuiteFunc f = nullptr;
    std::memcpy(&f, reinterpret_cast<const unsigned char*>(std) + offsetof(zpStdParams, getBasicSuite),
                sizeof f);
    return f;
}

inline int32_t ZpGetInterfaceVersion(const zpStdParams* std) {
    int32_t v = 0;
    std::memcpy(&v, std, sizeof v);
    return v;
}
