// The numbers of the present thread's debug switches and the luminance
// average of its capture, without a device.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "queues/present_debug.h"
#include "queues/present_queue.h"

namespace Glint::test {
namespace {

TEST(PresentDebugNumbers, LeadingDecimalDigits) {
    struct Case {
        const char* text;
        uint32_t expected;
    };
    const Case cases[] = {
        {"600", 600}, {"12abc", 12}, {"", 0}, {"x5", 0}, {"-3", 0}, {" 7", 0}, {"99999999999", 0xFFFFFFFFu},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(leadingDecimal(c.text), c.expected) << c.text;
    }
}

TEST(PresentDebugNumbers, LuminanceTakesEveryEighthPixelOfEveryEighthRow) {
    // 16 x 9 pixels in rows of 64: only (0,0), (8,0), (0,8) and (8,8) count.
    const uint32_t width = 16, height = 9, rowWidth = 64;
    std::vector<uint8_t> pixels(rowWidth * height * 4, 200);
    for (uint32_t y : {0u, 8u}) {
        for (uint32_t x : {0u, 8u}) {
            uint8_t* p = &pixels[(y * rowWidth + x) * 4];
            p[0] = 30;
            p[1] = 60;
            p[2] = 90;
            p[3] = 255; // alpha is left out
        }
    }
    EXPECT_DOUBLE_EQ(presentLuminance(pixels.data(), width, height, rowWidth), 60.0);
}

} // namespace
} // namespace Glint::test
