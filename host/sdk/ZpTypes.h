// Basic types and results of the host's exporter interface.
#pragma once

#include "qelcore/FourCharCode.h"

#include <cstdint>
#include <string>
#include <cstring>

using zpResult = int32_t;

inline constexpr zpResult kZpResultSuccess = 0;
inline constexpr zpResult kZpResultUnsupported = -100;
inline constexpr zpResult kZpResultError = 3;
// No suite can be had: no basic suite is known.
inline constexpr zpResult kZpResultSuiteUnavailable = static_cast<zpResult>(0x21416371u);
// Copying an SDK string failed.
inline constexpr zpResult kZpResultStringCopyFailed = static_cast<zpResult>(0xa00f0001u);
// The string suite's answer to a length query that is accepted as well as success.
inline constexpr zpResult kZpResultStringLengthAnswer = static_cast<zpResult>(0x800a0001u);

using qelcore::FourCC;
using qelcore::FourCCText;
