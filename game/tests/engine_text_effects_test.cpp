// Text image effects on small hand-made images: the slant's row shifts of
// both fonts, the bold stroke at and away from a row's start, the fill that
// needs three neighbours of 15 and the outline around values 2..15.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kBox = 0x80100000;
constexpr uint32_t kImage = 0x80100100;

// Each test calls make_box, plants pixels, runs one effect on the box record and reads the image
// back. A pixel takes four bits, two to a byte, and the left one is in the high half.
class TextEffects : public ::testing::Test {
protected:
    // Has to run before pixel or set_pixel: both take the row stride from width_, and while that
    // is 0 every row lands on row 0.
    void make_box(uint16_t width, uint16_t height) {
        width_ = width;
        xlate::write(ram, kBox, TextBox::image, kImage);
        xlate::write(ram, kBox, TextBox::width, width);
        xlate::write(ram, kBox, TextBox::height, height);
        // Zeroing also wipes what an earlier case drew at the same address, which the looping
        // tests rely on.
        ram.fill(kImage, width * height / 2u + 64u, 0);
    }
    uint8_t pixel(uint32_t x, uint32_t y) const {
        // Widths must be even for rows to start on a byte. With width 32, (10, 1) is the high half
        // of byte 16 + 5 = 21.
        const uint8_t b = ram.u8(kImage + y * width_ / 2 + x / 2);
        return x % 2 == 0 ? b >> 4 : b & 15;
    }
    void set_pixel(uint32_t x, uint32_t y, uint8_t v) {
        const uint32_t at = kImage + y * width_ / 2 + x / 2;
        const uint8_t b = ram.u8(at);
        ram.set_u8(at, x % 2 == 0 ? static_cast<uint8_t>((b & 0x0F) | v << 4) : static_cast<uint8_t>((b & 0xF0) | v));
    }
    xlate::test::Rdram ram;
    uint32_t width_ = 0;
};

TEST_F(TextEffects, SlantShiftsEachRowByItsPlaceInTheLine) {
    const std::vector<uint32_t> small = {3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0};
    const std::vector<uint32_t> large = {5, 5, 5, 5, 4, 4, 4, 4, 3, 3, 3, 3, 2, 2, 2, 2, 1, 1, 1, 1, 0, 0, 0, 0};
    for (const bool is_large : {false, true}) {
        const std::vector<uint32_t>& shifts = is_large ? large : small;
        // The second line proves that the shift restarts: row 14 of the small font moves by 3
        // again, like row 0.
        const uint32_t rows = static_cast<uint32_t>(shifts.size()) * 2; // two lines
        make_box(32, static_cast<uint16_t>(rows));
        for (uint32_t y = 0; y < rows; y++) {
            set_pixel(0, y, 7);
            set_pixel(1, y, 9);
            set_pixel(10, y, 15);
            set_pixel(31, y, 4); // shifted out at the right
        }
        call(func_8002891C, ram, regs(sx(kBox), is_large ? 0x100 : 0));
        for (uint32_t y = 0; y < rows; y++) {
            const uint32_t m = shifts[y % shifts.size()];
            // Always above m, so the 7 from column 0 is lost on every row, and the 9 from column 1
            // survives only odd shifts. For m = 3 the limit is 4: the 7 lands on 3 and goes, the 9
            // lands on 4 and stays.
            const uint32_t dropped_below = 2 * (m / 2 + 1); // pixels left of this are cleared
            for (uint32_t x = 0; x < 32; x++) {
                uint8_t expected = 0;
                if (x == 10 + m) {
                    expected = 15;
                } else if (x == m + 1 && x >= dropped_below) {
                    expected = 9;
                } else if (x == m && x >= dropped_below) {
                    expected = 7;
                } else if (x == 31 && m == 0) {
                    expected = 4;
                }
                EXPECT_EQ(pixel(x, y), expected) << "large " << is_large << " x " << x << " y " << y;
            }
            EXPECT_EQ(ram.u8(kImage + y * 16), 0) << y;
        }
    }
}

TEST_F(TextEffects, SlantOfANarrowRowClearsIt) {
    make_box(4, 2); // two bytes a row: a shift of 2 or more leaves nothing
    ram.set_u8(kImage, 0xFF);
    ram.set_u8(kImage + 1, 0xFF);
    call(func_8002891C, ram, regs(sx(kBox), 0));
    EXPECT_EQ(ram.u8(kImage), 0);
    EXPECT_EQ(ram.u8(kImage + 1), 0);
}

TEST_F(TextEffects, BoldWidensValue15ToTheLeft) {
    struct Case {
        std::vector<uint8_t> row, expected;
    };
    // A 15 in a high half fills the whole byte to its left (column 4 inks 2 and 3), except from
    // byte 1, where column 0 stays clear. A 15 in a low half inks just the high half of its own
    // byte.
    const Case cases[] = {
        {{0x00, 0x00, 0xF0, 0x00}, {0x00, 0xFF, 0xF0, 0x00}},
        {{0x00, 0xF0, 0x00, 0x00}, {0x0F, 0xF0, 0x00, 0x00}}, // at the row's start
        {{0x00, 0x00, 0xE0, 0x00}, {0x00, 0x00, 0xE0, 0x00}}, // only 15 widens
        {{0x00, 0x0F, 0x00, 0x00}, {0x00, 0xFF, 0x00, 0x00}},
        {{0x00, 0x00, 0x00, 0x0F}, {0x00, 0x00, 0x00, 0xFF}},
    };
    for (const Case& c : cases) {
        make_box(8, 1);
        ram.set_bytes(kImage, c.row);
        call(func_80028B1C, ram, regs(sx(kBox)));
        EXPECT_EQ(ram.bytes(kImage, 4), c.expected);
    }
}

TEST_F(TextEffects, FillNeedsThreeNeighboursOf15) {
    make_box(8, 5);
    // (2,1) has neighbours 15 left, right and below; (5,3) only two.
    set_pixel(1, 1, 15);
    set_pixel(3, 1, 15);
    set_pixel(2, 2, 15);
    set_pixel(4, 3, 15);
    set_pixel(6, 3, 15);
    set_pixel(5, 4, 14);
    call(func_800287EC, ram, regs(sx(kBox)));
    EXPECT_EQ(pixel(2, 1), 3);
    EXPECT_EQ(pixel(5, 3), 0);
    // Byte 2 of row 3 holds columns 4 and 5, so the low digit is the count for (5,3). The high
    // digit is for (4,3), which has no neighbour of 15.
    EXPECT_EQ(call(func_80028194, ram, regs(sx(kBox), 2, 3, 0xFF)).v0_u32(), 0x02u); // (5,3): two
}

TEST_F(TextEffects, OutlineAroundValues2To15ButNot1) {
    make_box(16, 5);
    set_pixel(3, 2, 2);
    // Outline pixels are written as 1, so a 1 must not grow an outline of its own, or the outline
    // would spread.
    set_pixel(11, 2, 1);
    call(func_80028BF8, ram, regs(sx(kBox)));
    for (uint32_t y = 0; y < 5; y++) {
        for (uint32_t x = 0; x < 16; x++) {
            uint8_t expected = 0;
            if (x == 3 && y == 2) {
                expected = 2;
            } else if ((x == 2 || x == 4) && y == 2) {
                expected = 1;
            } else if (x == 3 && (y == 1 || y == 3)) {
                expected = 1;
            } else if (x == 11 && y == 2) {
                expected = 1;
            }
            EXPECT_EQ(pixel(x, y), expected) << x << "," << y;
        }
    }
}

} // namespace

} // namespace brx::test
