// Frame durations of the tests' sequences, in the host's ticks (254016000000 a second).
#pragma once

#include <cstdint>

namespace testsupport {

inline constexpr int64_t kFrame25 = 10160640000;

}  // namespace testsupport
