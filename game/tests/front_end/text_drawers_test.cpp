// The text and picture drawers: one table of fade levels, text flags and
// sizes against the arguments that reach the blits, through the dispatcher
// of the three text paths, and the drawers that draw nothing.
#include <gtest/gtest.h>

#include <vector>

#include "front_end_trace.h"
#include "game/engine/text_records.h"
#include "game/front_end/image_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/text_drawers.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/calling.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using engine::TextBox;
using xlate::write;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

// The cell holds the address where the next display list command goes. Drawers write there and
// move it on, so an unchanged cell means that nothing was drawn.
constexpr uint32_t kCell = 0x80130000;
constexpr uint32_t kList = 0x80140000;
constexpr uint32_t kBox = 0x80150000;
constexpr uint32_t kTexels = 0x80160000;
constexpr uint32_t kRecord = 0x80170000;
constexpr uint32_t kKey = 0x80180000;
// The two blits at the end of the text paths. Both are hooked, so a test sees which one was chosen
// and with what arguments, and the list holds just the drawer's own commands.
constexpr uint32_t kBanded = 0x80091208;
constexpr uint32_t kVertex = 0x8009184C;

struct Blit {
    uint32_t address;
    std::vector<int32_t> words; // a2, a3 and the five stack arguments
    bool operator==(const Blit&) const = default;
};

// The drawers run through the function lookup, so the hooks answer their calls.
class TextDrawers : public brx::test::OverlayFixture {
protected:
    // The hooks stay for the whole test, while blits grows with each call, so a test that runs
    // several cases has to clear it between them.
    void SetUp() override {
        map();
        reset_trace();
        ram.set_u32(kCell, kList);
        for (const uint32_t blit : {kBanded, kVertex}) {
            on_call(blit, [this, blit](uint8_t* rdram, xlate_context* ctx) {
                // The words are kept signed because a centred text wider than its place starts at
                // a negative position, such as 100 - 211 = -111.
                Blit b{blit, {static_cast<int32_t>(ctx->r6), static_cast<int32_t>(ctx->r7)}};
                for (uint32_t i = 0; i < 5; i++) {
                    b.words.push_back(static_cast<int32_t>(xlate::stack_word(rdram, ctx, i)));
                }
                blits.push_back(b);
            });
        }
        answer(kBox);
    }
    // The hook stands for the image look-up. An image of 0 means that it is not loaded yet.
    void answer(uint32_t image) {
        on_call(0x800B65E4, [image](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(image); });
    }
    // The stride goes into the box's width field and the visible text's width into text_width, so
    // the two can differ.
    void box(int32_t stride, int32_t height, int32_t width) {
        write(ram, kBox, TextBox::image, kTexels);
        write(ram, kBox, TextBox::width, static_cast<uint16_t>(stride));
        write(ram, kBox, TextBox::height, static_cast<uint16_t>(height));
        write(ram, kBox, TextBox::text_width, static_cast<uint16_t>(width));
    }
    void run(uint32_t address, const CallArgs& args) { xlate::test::call(xlate::get_function(address), ram, args); }

    std::vector<Blit> blits;
};

TEST_F(TextDrawers, FadeLevelFlagsAndSizeGiveTheBlitsArguments) {
    struct Case {
        const char* what;
        int32_t a;
        uint32_t tflags, flags2;
        int32_t stride, height, width;
        std::vector<Blit> blits;
    };
    // Alignments add up. Flags 0x500 move x by 25 for the centre and 50 for the right, 100 - 75 =
    // 25, and y by 12 to 38. The banded blit's last word is the drawn height, doubled from 25 to
    // 50 at level 0. The soft zoom enlarges by a quarter instead, 60 by 20 to 75 by 25. A reveal
    // at 128 shows half the stride, 32 of 64, at half the text's width, 24 of 48. A stride or row
    // count of 0 leaves nothing to reveal, so no blit is made.
    const Case cases[] = {
        {"25 rows at 255", 255, 0, 0, 64, 25, 50, {{kBanded, {0, 100, 50, 64, 25, 64, 25}}}},
        {"25 rows at 0", 0, 0, 0, 64, 25, 50, {{kBanded, {0, 100, 50, 64, 25, 64, 50}}}},
        {"centred and right", 255, 0, 0x500, 64, 25, 50, {{kBanded, {0, 25, 38, 64, 25, 64, 25}}}},
        {"centred across, bottom", 255, 0x60000, 0x200, 64, 25, 50, {{kBanded, {0, 75, 13, 64, 25, 64, 25}}}},
        {"widened, doubled, capped",
         255,
         0x10100,
         0x10,
         304,
         20,
         300,
         {{kVertex, {100 - 211, 50 - 9, 300, 20, 423, 18, 304}}}},
        {"capped, no zoom", 0, 0x10100, 0x30, 304, 20, 300, {{kVertex, {100 - 210, 50 - 9, 300, 20, 420, 18, 304}}}},
        {"soft zoom at 0", 0, 0x10000, 0, 64, 20, 60, {{kVertex, {100 - 37, 50 - 12, 60, 20, 75, 25, 64}}}},
        {"revealed at 0", 0, 0x80000, 0, 64, 20, 64, {}},
        {"revealed at 255", 255, 0x80000, 0, 64, 20, 64, {{kVertex, {100 - 32, 50 - 10, 64, 20, 64, 20, 64}}}},
        {"half from the left", 128, 0x80000, 0, 64, 20, 48, {{kVertex, {100 - 24, 50 - 10, 32, 20, 24, 20, 64}}}},
        {"revealed with no stride", 128, 0x80000, 0, 0, 20, 48, {}},
        {"revealed with no rows", 128, 0x80000, 0x200, 64, 0, 48, {}},
        {"half from the bottom",
         128,
         0x80000,
         0x200,
         64,
         20,
         64,
         {{kVertex, {100 - 32, 50 + 10 - 10, 64, 10, 64, 10, 64}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        blits.clear();
        box(c.stride, c.height, c.width);
        // The first four arguments travel in registers, and the level and both flag words on the
        // stack.
        run(0x8009257C, with_stack(regs(kCell, kKey, 100, 50), {static_cast<uint32_t>(c.a), c.tflags, c.flags2}));
        EXPECT_EQ(blits, c.blits);
    }
}

TEST_F(TextDrawers, TheCaptionIsCentredAcrossAndStaysCentredWhileTaller) {
    write(ram, kOverlayLayers.address, OverlayLayers::caption, kKey);
    box(496, 20, 481);
    run(0x80093744, regs(kCell, 255));
    box(96, 20, 80);
    run(0x80093744, regs(kCell, 0));
    // The place follows from the stride and the drawn rows, not from the text's width: x is 248 -
    // 496 / 2 = 0 and 248 - 96 / 2 = 200, y is 26 - 20 / 2 = 16 and 26 - 40 / 2 = 6. Doubling the
    // rows at level 0 thus moves the top up by 10.
    EXPECT_EQ(blits,
              (std::vector<Blit>{{kBanded, {0, 0, 16, 496, 20, 496, 20}}, {kBanded, {0, 200, 6, 96, 20, 96, 40}}}));
    ASSERT_EQ(trace()[0].address, 0x800B65E4u);
    EXPECT_EQ(trace()[0].a0, kKey);
    EXPECT_EQ(trace()[0].a1, 8u);
    EXPECT_EQ(ram.u32(kList), 0xFA000000u);
    EXPECT_EQ(ram.u32(kList + 4), 0x000000FFu) << "black with alpha a";
}

TEST_F(TextDrawers, APictureIsDrawnTallerWhileFadingAndNotAtAllAtZeroOrWhileLoading) {
    write(ram, kRecord, PictureRecord::key, uint16_t{77});
    write(ram, kRecord, PictureRecord::width, uint16_t{32});
    write(ram, kRecord, PictureRecord::height, uint16_t{30});
    answer(kTexels);
    run(0x80091DA0, with_stack(regs(kCell, kRecord, 10, 20), {128}));
    // At level 128 the 30 rows are drawn as 45, half-way between 30 and 60.
    EXPECT_EQ(blits, (std::vector<Blit>{{kBanded, {0, 10, 20, 32, 30, 32, 45}}}));
    EXPECT_EQ(trace()[0].a0, 77u);
    // The frame list first, the RGBA16 look-up after.
    EXPECT_EQ(ram.u32(kList), 0x06000000u);
    EXPECT_EQ(ram.u32(kList + 8), 0xBA000E02u);
    EXPECT_EQ(ram.u32(kList + 12), 0x00008000u);

    // Level 0 with the image present, then full level without an image: either one alone has to
    // stop the drawing.
    for (const auto& [a, image] : {std::pair{0u, kTexels}, std::pair{255u, 0u}}) {
        blits.clear();
        answer(image);
        // The first picture moved the cell on. It is put back to the start so that the comparison
        // below shows whether a command was added.
        ram.set_u32(kCell, kList);
        run(0x80091DA0, with_stack(regs(kCell, kRecord, 10, 20), {a}));
        EXPECT_TRUE(blits.empty());
        EXPECT_EQ(ram.u32(kCell), kList);
    }
}

} // namespace
} // namespace brx::front_end::test
