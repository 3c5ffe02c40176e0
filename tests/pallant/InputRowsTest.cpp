// Float A,Y,U,V rows into 10-bit planes: each sample the nearest code (ties to even), clamped.
// v210 rows into 10-bit 4:2:2 planes: every sample where it belongs, nothing past the row.
#include "../../platform/Pallant/InputRows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using Pallant::detail::InputLayout;

// The code a float sample of the given scale (1023 for alpha, 1020 for video) must give.
uint16_t Expected(float sample, float scale) {
    return uint16_t(std::clamp<long>(std::lrint(sample * scale), 0, 1023));
}

TEST(InputRows, FloatSamplesBecomeTheNearestTenBitCodes) {
    constexpr float inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples = {0.0f, -0.0f, 1.0f, 0.5f / 1020, 1.5f / 1020, 2.5f / 1020, 1022.5f / 1020,
                                  1023.5f / 1020, 0.5f / 1023, 1022.5f / 1023, -0.5f / 1020, -1.0f, 2.0f, 1e30f,
                                  -1e30f, inf, -inf, std::nanf(""), 16.0f / 255, 235.0f / 255, 240.0f / 255};
    for (int i = 0; i <= 4096; ++i) samples.push_back(float(i) / 4096 * 1.01f - 0.005f);
    // Halfway between two codes, many of them exactly so once scaled.
    for (int code = 0; code < 1024; ++code)
        for (float scale : {1020.0f, 1023.0f}) samples.push_back((float(code) + 0.5f) / scale);
    const uint32_t width = uint32_t(samples.size());
    for (const bool alpha : {false, true}) {
        SCOPED_TRACE(alpha ? "with alpha" : "without alpha");
        AVFrame* frame = av_frame_alloc();
        frame->format = alpha ? AV_PIX_FMT_YUVA444P10LE : AV_PIX_FMT_YUV444P10LE;
        frame->width = int(width), frame->height = 1;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        // Pixel x carries sample x in every channel.
        std::vector<float> row(4 * size_t(width));
        for (uint32_t x = 0; x < width; ++x) std::fill_n(&row[4 * size_t(x)], 4, samples[x]);
        Pallant::detail::WriteRow(InputLayout::AYUV32f, reinterpret_cast<const uint8_t*>(row.data()), width, 0, frame);
        for (uint32_t x = 0; x < width; ++x) {
            for (int plane = 0; plane < 3; ++plane) {
                uint16_t got;
                std::memcpy(&got, frame->data[plane] + 2 * size_t(x), 2);
                EXPECT_EQ(got, Expected(samples[x], 1020.0f)) << "sample " << samples[x] << ", plane " << plane;
            }
            if (alpha) {
                uint16_t got;
                std::memcpy(&got, frame->data[3] + 2 * size_t(x), 2);
                EXPECT_EQ(got, Expected(samples[x], 1023.0f)) << "alpha " << samples[x];
            }
        }
        av_frame_free(&frame);
    }
}

TEST(InputRows, V210SamplesLandInTheirPlanesAndNothingPastTheRow) {
    std::mt19937 random(7);
    // Widths around the six-pixel groups, and one of a whole HD row.
    std::vector<uint32_t> widths;
    for (uint32_t w = 1; w <= 40; ++w) widths.push_back(w);
    widths.push_back(1920);
    constexpr uint16_t kUntouched = 0xEEEE;
    for (const uint32_t width : widths) {
        SCOPED_TRACE("width " + std::to_string(width));
        std::vector<uint8_t> row(16 * size_t((width + 5) / 6));
        for (uint8_t& b : row) b = uint8_t(random());
        // The sample at index i of the row's sequence Cb0 Y0 Cr0 Y1 Cb2 Y2 Cr2 Y3 ...
        const auto sample = [&row](size_t i) {
            uint32_t word;
            std::memcpy(&word, &row[4 * (i / 3)], 4);
            return uint16_t((word >> (10 * (i % 3))) & 0x3ff);
        };
        AVFrame* frame = av_frame_alloc();
        frame->format = AV_PIX_FMT_YUV422P10LE;
        frame->width = int(width), frame->height = 2;
        ASSERT_EQ(av_frame_get_buffer(frame, 0), 0);
        for (int plane = 0; plane < 3; ++plane)
            std::fill_n(reinterpret_cast<uint16_t*>(frame->data[plane]), frame->linesize[plane], kUntouched);
        Pallant::detail::WriteRow(InputLayout::V210, row.data(), width, 0, frame);
        const auto at = [frame](int plane, size_t x) {
            uint16_t v;
            std::memcpy(&v, frame->data[plane] + 2 * x, 2);
            return v;
        };
        for (size_t x = 0; x < width; ++x) ASSERT_EQ(at(0, x), sample(12 * (x / 6) + 2 * (x % 6) + 1)) << "luma " << x;
        const size_t pairs = (width + 1) / 2;
        for (size_t j = 0; j < pairs; ++j) {
            ASSERT_EQ(at(1, j), sample(12 * (j / 3) + 4 * (j % 3))) << "Cb " << j;
            ASSERT_EQ(at(2, j), sample(12 * (j / 3) + 4 * (j % 3) + 2)) << "Cr " << j;
        }
        // The rest of the first row and all of the second are as they were.
        for (size_t x = width; x < size_t(2 * frame->linesize[0]) / 2; ++x) ASSERT_EQ(at(0, x), kUntouched) << x;
        for (int plane = 1; plane < 3; ++plane)
            for (size_t j = pairs; j < size_t(2 * frame->linesize[plane]) / 2; ++j)
                ASSERT_EQ(at(plane, j), kUntouched) << "plane " << plane << ", " << j;
        av_frame_free(&frame);
    }
}

}  // namespace
