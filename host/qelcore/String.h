// Text conversions.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace qelcore::string {

std::u16string AsciiToUTF16(const std::string& ascii);
// UTF-8 to UTF-16; malformed bytes become U+FFFD.
std::u16string Std8ToUTF16String(const std::string& utf8);
std::string UTF16ToStd8String(const std::u16string& utf16);

// Replaces each placeholder "@0" to "@9" with the replacement of that number. An empty
// replacement removes its placeholder.
std::u16string ReplaceInString(const std::u16string& text, const std::array<std::u16string, 10>& replacements);

// Decimal text of a number: rounded to at most maxFractionDigits, trailing zeros trimmed down
// to minFractionDigits, '.' as the decimal point and no digit grouping, whatever the process
// locale. The flag words are accepted for the callers' sake and change nothing.
std::u16string NumberToString(double value, int32_t minFractionDigits, int32_t maxFractionDigits,
                              uint32_t flags, uint32_t flagMask);

}  // namespace qelcore::string
