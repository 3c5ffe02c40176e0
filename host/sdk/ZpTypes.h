// Basic types and results of the host's exporter interface.
#pragma once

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

// A four-character code: the bytes, most significant first, spell the code.
constexpr uint32_t FourCC(const char (&c)[5]) {
    return (uint32_t(uint8_t(c[0])) << 24) | (uint32_t(uint8_t(c[1])) << 16) |
           (uint32_t(uint8_t(c[2])) << 8) | uint32_t(uint8_t(c[3]));
}

// The four characters a code spells, most significant byte first.
inline std::string FourCCText(uint32_t code) {
    return {char(code >> 24), char(code >> 16), char(code >> 8), char(code)};
}
