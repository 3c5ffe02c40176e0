// The codec library's H.264/HEVC encoders.
#pragma once

#include "qelmediatypes/FrameRate.h"
#include "qelmediatypes/PixelRatio.h"
#include "sdk/ColorRecords.h"

#include <cstdint>

namespace Pallant {

class H26xCodec {
public:
    virtual ~H26xCodec() = default;
};

class H264Codec : public H26xCodec {
public:
    // Whether an encoder would have to change these settings to encode them (true: they
    // exceed what the profile and level allow). Makes no encoder.
    static bool TestVideoSettingsChange(const qelmediatypes::FrameRate& frameRate, int32_t width, int32_t height,
                                        const qelmediatypes::PixelAspectRatio& pixelAspect, int32_t fieldType,
                                        int32_t tvStandard, int32_t profile, int32_t level, bool rec2020,
                                        bool hdrTransfer, bool hdr10, const colorimetry_t& hdr10Metadata,
                                        int32_t bitrateEncoding, double targetMbps, double maxMbps,
                                        bool keyframeOptionalEnabled, int32_t keyframeInterval,
                                        const zpSEIColorCodesRec& colorCodes, bool colorManagement);
};

}  // namespace Pallant
