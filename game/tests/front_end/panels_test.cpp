// The curtains with and without their edge lines, and the text-item
// renderer's key classes, each item sent to its drawer.
#include <gtest/gtest.h>

#include <vector>

#include "front_end_trace.h"
#include "game/front_end/image_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/panels.h"
#include "game/front_end/text_item_records.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using xlate::write;
using xlate::test::regs;

constexpr uint32_t kCell = 0x80130000;
constexpr uint32_t kList = 0x80140000;
constexpr uint32_t kDescriptor = 0x80150000;
constexpr uint32_t kItems = 0x80150010;
constexpr uint32_t kAny = 0xFFFFFFFF;

// The routines run through the function lookup, so the trace holds their calls.
class Panels : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        map();
        reset();
    }
    void reset() {
        reset_trace();
        record_only({0x80090F30, 0x80091DA0, 0x8009257C, 0x8009262C, 0x80096614});
        mark_only({0x80092AE0, 0x80092C6C, 0x80092F90});
        ram.set_u32(kCell, kList);
    }
    void run(uint32_t address, const xlate::test::CallArgs& args) {
        xlate::test::call(xlate::get_function(address), ram, args);
    }
    std::vector<uint32_t> written() const {
        std::vector<uint32_t> words;
        for (uint32_t at = kList; at < ram.u32(kCell); at += 4) {
            words.push_back(ram.u32(at));
        }
        return words;
    }
};

TEST_F(Panels, CurtainsFrameTheOpeningAndDrawEdgeLinesOnlyWhileItIsOpen) {
    struct Case {
        int16_t a, b;
        bool lines;
    };
    for (const Case& c : {Case{40, 200, true}, Case{120, 120, false}, Case{150, 100, false}}) {
        SCOPED_TRACE(c.a);
        reset();
        write(ram, kOverlayLayers.address, OverlayLayers::position_a, c.a);
        write(ram, kOverlayLayers.address, OverlayLayers::position_b, c.b);
        run(0x8009104C, regs(kCell));
        const auto a4 = static_cast<uint32_t>(4 * c.a), b4 = static_cast<uint32_t>(4 * c.b);
        std::vector<uint32_t> want = {0x06000000,      0x000CEC38, 0xB2180004, a4,         0xB2180006,
                                      0x07800000 | a4, 0xB2180008, b4,         0xB218000A, 0x07800000 | b4,
                                      0xB1020604,      0x00020400, 0xB10A0E0C, 0x000A0C08};
        if (c.lines) {
            want.insert(want.end(), {0xFA000000, 0xFFFFFFFF});
        }
        EXPECT_EQ(written(), want);
        std::vector<std::pair<uint32_t, uint32_t>> lines;
        for (const TracedCall& t : trace()) {
            EXPECT_EQ(t.address, 0x80090F30u);
            EXPECT_EQ(t.a1, 0x01000000u);
            lines.emplace_back(t.a2, t.a3);
        }
        using Lines = std::vector<std::pair<uint32_t, uint32_t>>;
        EXPECT_EQ(lines, c.lines ? (Lines{{0, 40}, {0, 200}}) : Lines{});
    }
}

TEST_F(Panels, TheRendererSendsEachKeyClassToItsDrawer) {
    struct Case {
        uint32_t key, options;
        TracedCall call; // kAny: not checked
        std::vector<uint32_t> extra;
    };
    constexpr uint32_t x = 100, y = 60;
    constexpr uint32_t kMessage = 0x80160000;
    const uint32_t picture5 = rom::kPictureRecords.address + 8 * 5;
    const Case cases[] = {
        {0x80000123, 0, {0x8009257C, kCell, 0x80000123, x, y}, {}},
        {0x90000123, 0, {0x8009257C, kCell, 0x80000123, x, y}, {}},
        {0x11000010, 0, {0x80096614, y, 0xFFFFFFFF, kAny, kAny}, {}},
        {0x01000020, 0, {0x80096614, 0xFFFFFFFF, y, kAny, kAny}, {}},
        {0x11000001, 30, {0x80090F30, kCell, 0x01000001, x, y}, {0xFA000000, 0xFFFFFF80}},
        {0x01000002, 30, {0x80090F30, kCell, 0x01000002, x, y}, {0xFA000000, 0xFFFFFF80}},
        {0x18000234, 0, {0x80092AE0, kCell, 0x234, x, y}, {0x00000000, 0x80092AE0}},
        {0x10000005, 0x60000, {0x80091DA0, kCell, picture5, x - 20, y - 8}, {}},
        {314, 0, {0x80091DA0, kCell, rom::kPictureRecords.address + 8 * 314, x, y}, {}},
        {0x1000012E, 0, {0x80092C6C, kCell, 2, x, y}, {0x00000000, 0x80092C6C}},
        {310, 0, {0x80092F90, kCell, 2, x, y}, {0x00000000, 0x80092F90}},
        {313, 0, {0x8009262C, kCell, x, y, 0x80}, {}},
        {400, 0, {0x8009257C, kCell, kMessage, x, y}, {}},
    };
    write(ram, picture5, PictureRecord::width, uint16_t{40});
    write(ram, picture5, PictureRecord::height, uint16_t{17});
    ram.set_u32(rom::kMessages.address + 4 * 400, kMessage);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.key);
        reset();
        write(ram, kDescriptor, TextItemDescriptor::items, kItems);
        write(ram, kDescriptor, TextItemDescriptor::count, 1u);
        write(ram, kItems, TextItem::key, c.key);
        write(ram, kItems, TextItem::x, static_cast<uint16_t>(x));
        write(ram, kItems, TextItem::y, static_cast<uint16_t>(y));
        write(ram, kItems, TextItem::options, c.options);
        run(0x80093B38, regs(kCell, kDescriptor, 0x80, 4));
        ASSERT_EQ(trace().size(), 1u);
        const TracedCall& t = trace()[0];
        EXPECT_EQ(t.address, c.call.address);
        const uint32_t got[] = {t.a0, t.a1, t.a2, t.a3}, want[] = {c.call.a0, c.call.a1, c.call.a2, c.call.a3};
        for (int i = 0; i < 4; i++) {
            if (want[i] != kAny) {
                EXPECT_EQ(got[i], want[i]) << "a" << i;
            }
        }
        std::vector<uint32_t> words = {0xFA000000, 0x80, 0xFB000000, 0xFFFFFF00};
        words.insert(words.end(), c.extra.begin(), c.extra.end());
        EXPECT_EQ(written(), words);
    }

    // No items: only the two colours.
    reset();
    write(ram, kDescriptor, TextItemDescriptor::count, 0u);
    run(0x80093B38, regs(kCell, kDescriptor, 0x40, 0));
    EXPECT_TRUE(trace().empty());
    EXPECT_EQ(written(), (std::vector<uint32_t>{0xFA000000, 0x40, 0xFB000000, 0xFFFFFF00}));
}

TEST_F(Panels, SlotLabelsDrawTheirPicturesAndAdvanceBeforeTheMemberPortraits) {
    struct Case {
        int32_t label;
        std::vector<std::pair<uint32_t, uint32_t>> pictures; // picture, x
        uint32_t portraits_x;
    };
    const Case cases[] = {
        {-3, {{278, 10}, {288, 82}}, 102}, {0xC5, {{274, 10}}, 82},  {0, {{276, 10}}, 70},
        {2, {{276, 10}, {287, 62}}, 82},   {0x41, {{282, 10}}, 114}, {0x82, {{285, 14}}, 68},
        {0x83, {{284, 10}}, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset();
        record_only({0x800927A4});
        on_call(0x800A5FCC, [label = c.label](uint8_t*, xlate_context* ctx) {
            const auto member = static_cast<int32_t>(ctx->r5);
            const int32_t ids[] = {7, 0, 9, 0, 0};
            ctx->r2 = xlate::test::sx(static_cast<uint32_t>(member < 0 ? label : ids[member]));
        });
        xlate::test::CallArgs args = regs(kCell, 1, 10, 50);
        args.stack = {255};
        run(0x80092C6C, args);
        std::vector<std::pair<uint32_t, uint32_t>> pictures;
        std::vector<std::pair<uint32_t, uint32_t>> portraits;
        for (const TracedCall& t : trace()) {
            if (t.address == 0x80091DA0) {
                pictures.emplace_back((t.a1 - rom::kPictureRecords.address) / 8, t.a2);
                EXPECT_EQ(t.a3, c.label == 0x82 ? 46u : 50u);
            } else if (t.address == 0x800927A4) {
                portraits.emplace_back(t.a1, t.a2);
                EXPECT_EQ(t.a3, 52u);
            }
        }
        EXPECT_EQ(pictures, c.pictures);
        using P = std::vector<std::pair<uint32_t, uint32_t>>;
        EXPECT_EQ(portraits, (P{{7, c.portraits_x}, {9, c.portraits_x + 32}}));
    }
}

TEST_F(Panels, AFramedPictureStillLoadingLeavesTheListAsItWas) {
    // The loaders put commands down before they find the image missing.
    auto loading = [](uint8_t* rdram, xlate_context* ctx) {
        const auto cell = static_cast<uint32_t>(ctx->r4);
        xlate::wr_u32(rdram, cell, xlate::rd_u32(rdram, cell) + 8);
        ctx->r2 = 0;
    };
    for (const uint32_t mode : {0u, 1u}) {
        reset();
        on_call(0x800B7244, loading);
        on_call(0x800B7344, loading);
        xlate::test::CallArgs args = regs(kCell, 12, 10, 20);
        args.stack = {100, 69, mode};
        run(0x800927A4, args);
        EXPECT_EQ(ram.u32(kCell), kList) << mode;
        EXPECT_EQ(trace().size(), 1u);
    }
}

} // namespace
} // namespace brx::front_end::test
