// The scaled text quads by anchor and width, message n's quad with the
// anchor from the stack, and what the drawers do when the image cache is
// full and no text image comes.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/element_drawers.h"
#include "game/front_end/image_cache_records.h"
#include "image_fixture.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

using TextQuads = DrawerFixture;

TEST_F(TextQuads, TheAnchorCentresOrMirrorsTheTextAndTheScaleSetsItsWidth) {
    struct Case {
        const char* what;
        int16_t width;
        int32_t k, anchor;
        int16_t left, right, s_left, s_right;
    };
    const Case cases[] = {
        {"centred", 127, 42, 0, -42, 42, 0, 127},   {"growing right", 64, 42, -1, 0, 42, 64, 0},
        {"growing left", 64, 42, 5, -42, 0, 64, 0}, {"no width", 0, 42, 0, 0, 0, 0, 0},
        {"truncated", 100, 10, -1, 0, 15, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        reset();
        box(c.width, 64, 12);
        run(0x80099A1C, regs(kDrawerCell, kDrawerBox, static_cast<uint32_t>(c.k), static_cast<uint32_t>(c.anchor)));
        const auto sl = static_cast<int16_t>(32 * c.s_left), sr = static_cast<int16_t>(32 * c.s_right);
        EXPECT_EQ(pool_vertices(), (std::vector<Vertex>{{c.left, -6, 0, sl, 0, 0x000000FF},
                                                        {c.right, -6, 0, sr, 0, 0xFFFFFFFF},
                                                        {c.left, 6, 0, sl, 384, 0xFFFFFFFF},
                                                        {c.right, 6, 0, sr, 384, 0x000000FF}}));
        EXPECT_EQ(written(), (std::vector<uint32_t>{0x0400103F, kPoolStart & 0x1FFFFFFF, 0xB1020604, 0x00020400}));
        const auto walk = walked();
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
}

TEST_F(TextQuads, MessageQuadsLoadTheMessageAndPassTheStackedAnchor) {
    box(64, 64, 12);
    on_call(0x80095718, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kDrawerBox); });
    run(0x80099C80, with_stack(regs(kDrawerCell, 618, 42, 0x10), {static_cast<uint32_t>(-1)}));
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].a1, 618u);
    EXPECT_EQ(trace()[0].a2, 0x18u);
    const auto v = pool_vertices();
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].x, 0);
    EXPECT_EQ(v[1].x, 42);
    // No text image: nothing is drawn, nothing read at address 0.
    reset();
    run(0x80099A1C, regs(kDrawerCell, 0, 42, 0));
    EXPECT_TRUE(written().empty());
    EXPECT_EQ(pool_used(), 0u);
}

// Every entry of the image cache taken: the label, the message and the text
// quad keep what they appended before the missing image and add nothing that
// needs it.
class FullImageCache : public ImageFixture {};

TEST_F(FullImageCache, LabelsMessagesAndTextQuadsSkipWhatNeedsTheMissingImage) {
    start(FileTableWriter{});
    for (uint32_t i = 0; i < kImageCacheEntries; i++) {
        xlate::write(ram, kImageCache.at(i), ImageCacheEntry::key, static_cast<int32_t>(1 + i));
    }
    constexpr uint32_t kElement = 0x80150000;
    ram.fill(kElement, ScreenElement::size, 0);
    xlate::write(ram, kScreenDriver.address, ScreenDriver::vertex_pointer, kPoolStart);
    xlate::test::call(func_8009B438, ram, regs(kCell, kElement, text(0, "II"), 0));
    const std::vector<uint32_t> w = written();
    ASSERT_EQ(w.size(), 16u) << "the backing and the colours only";
    EXPECT_EQ(w[14], 0xFC5196A3u);
    EXPECT_EQ(xlate::read(ram, kScreenDriver.address, ScreenDriver::vertex_pointer), kPoolStart);
    open_list();
    xlate::test::call(func_80099A1C, ram, regs(kCell, 0, 42, 0));
    EXPECT_TRUE(untouched());
    // A message fitted to quad 0: its texture coordinates and quad need the
    // image's sizes.
    constexpr uint32_t kMessage = 700;
    ram.set_u32(rom::kMessages.address + 4 * kMessage, text(1, "I"));
    open_list();
    xlate::test::call(func_8009D2C0, ram, regs(kCell, 0x10000 + kMessage));
    EXPECT_TRUE(untouched());
}

} // namespace
} // namespace brx::front_end::test
