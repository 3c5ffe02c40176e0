// Field types of interlaced and progressive video.
#pragma once

#include <cstdint>
#include <string>

namespace qelmediatypes {

// 0 progressive, 1 upper field first, 2 lower field first.
inline constexpr int32_t kFieldType_Progressive = 0;
inline constexpr int32_t kFieldType_UpperFirst = 1;
inline constexpr int32_t kFieldType_LowerFirst = 2;

// The localised name of a field type, as the host's field-order list shows it; empty for a
// value that is none of the three.
std::u16string FieldTypeDescription(int32_t fieldType);

}  // namespace qelmediatypes
