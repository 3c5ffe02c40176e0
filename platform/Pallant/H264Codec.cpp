// The H.264 encoder.
#include "Pallant/H264Codec.h"

namespace Pallant {

bool H264Codec::TestVideoSettingsChange(const qelmediatypes::FrameRate&, int32_t, int32_t,
                                        const qelmediatypes::PixelAspectRatio&, int32_t, int32_t, int32_t, int32_t,
                                        bool, bool, bool, const colorimetry_t&, int32_t, double, double, bool,
                                        int32_t, const zpSEIColorCodesRec&, bool) {
    return false;
}

}  // namespace Pallant
