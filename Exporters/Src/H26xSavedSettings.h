// The last H.264 frame size and duration that passed the level check, kept for one exporter
// instance from one host call to the next so that a refused change can be put back.
#pragma once

#include <cstdint>

struct H26xSavedSettings {
    int32_t width = 0;  // 0: nothing saved
    int32_t height = 0;
    int64_t duration = 0;
};
