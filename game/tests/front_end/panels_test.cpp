// The curtains with and without their edge lines, the name strips and the
// set-up panel, and the text-item renderer's key classes, each item sent to
// its drawer.
#include <gtest/gtest.h>

#include <vector>

#include "display_list/commands.h"
#include "front_end_trace.h"
#include "game/engine/text_records.h"
#include "game/front_end/image_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/panel_records.h"
#include "game/front_end/panels.h"
#include "game/front_end/text_item_records.h"
#include "game/rom_data.h"
#include "list_opening.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdp_model.h"
#include "xlate/calling.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;
using xlate::test::with_stack;

// The cell holds the address where the next command goes. A routine given the cell appends there
// and moves it on, so the words from kList up to the cell's value are what was written.
constexpr uint32_t kCell = 0x80130000;
constexpr uint32_t kList = 0x80140000;
constexpr uint32_t kDescriptor = 0x80150000;
constexpr uint32_t kItems = 0x80150010;
constexpr uint32_t kAny = 0xFFFFFFFF;
constexpr uint32_t kTextBox = 0x80151000;
constexpr uint32_t kName = 0x80152000;
constexpr uint32_t kLayout = 0x80153000;
constexpr uint32_t kOpening = 0x80154000;

// The routines run through the function lookup, so the trace holds their calls.
class Panels : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        map();
        reset();
    }
    // Called again before each case of a loop, so the trace and the list start empty. A marked
    // drawer leaves two words in the list, a zero and its own address, which shows where among the
    // commands it was called; a recorded one leaves just its entry in the trace.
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
    // What the cell holds, ended and walked.
    xlate::test::DisplayListWalk walked() {
        // The end command is written at the cell's address but the cell is not moved, so written()
        // gives the same words before and after a walk.
        const uint32_t end = ram.u32(kCell);
        ram.set_u32(end, dl::end_list().w0);
        ram.set_u32(end + 4, 0);
        return walk_called_list(
            ram, kList, kOpening,
            {.vertex_blocks = {
                 {rom::kBlitVertices.address, rom::kBlitVertices.end() - rom::kBlitVertices.address},
                 {rom::kFrameVertices.address, rom::kFrameVertices.end() - rom::kFrameVertices.address}}});
    }
};

TEST_F(Panels, CurtainsFrameTheOpeningAndDrawEdgeLinesOnlyWhileItIsOpen) {
    struct Case {
        int16_t a, b;
        bool lines;
    };
    // The opening runs from a to b. Equal positions and crossed ones, such as 150 and 100, both
    // count as closed.
    for (const Case& c : {Case{40, 200, true}, Case{120, 120, false}, Case{150, 100, false}}) {
        SCOPED_TRACE(c.a);
        reset();
        write(ram, kOverlayLayers.address, OverlayLayers::position_a, c.a);
        write(ram, kOverlayLayers.address, OverlayLayers::position_b, c.b);
        run(0x8009104C, regs(kCell));
        // Screen positions are in quarter pixels: 40 becomes 160 and 200 becomes 800.
        const auto a4 = static_cast<uint32_t>(4 * c.a), b4 = static_cast<uint32_t>(4 * c.b);
        // A 0xB218 command moves one loaded vertex on the screen. Its low half is twice the slot
        // and its second word holds x above y. Slots 2 and 3 go to x 0 and 480 (0x780 / 4) at
        // height a, slots 4 and 5 to the same x at height b. The two 0xB1 commands then draw the
        // quads of slots 0 to 3 and 4 to 7, whose outer edges stay where the called list put them.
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
        // One line at each edge of the opening, a before b, and none when it is closed.
        EXPECT_EQ(lines, c.lines ? (Lines{{0, 40}, {0, 200}}) : Lines{});
    }
}

// A name of `width` texels over a stride of 304 and 20 rows, drawn at
// (200, 120) after the caller's load of the eight vertex slots.
TEST_F(Panels, NameStripsSpreadTheirPairsAndLoadEachChunkOfTheName) {
    struct Pair {
        int16_t x, s;
    };
    // The line is the bytes of a row at two texels each, rounded up to 8. The 100 columns take 50
    // bytes and so 7 words, the last 140 columns of the 300 take 70 bytes and so 9, and 160
    // columns take 80 bytes, exactly 10.
    struct Case {
        uint16_t width;
        std::vector<Pair> pairs; // the closing pair last
        uint32_t line;           // of the last chunk, in 64-bit words
    };
    constexpr uint32_t kStride = 304, kRows = 20;
    const Case cases[] = {
        {100, {{141, 0}, {259, 99 * 32}}, 7},               // 118 pixels from cx - 59
        {300, {{123, 0}, {205, 5120}, {277, 299 * 32}}, 9}, // 154 pixels, a step of 24640 / 300
        {160, {{123, 0}, {277, 159 * 32}}, 10},             // one chunk, 154 pixels
    };
    // The step from pair to pair is this span over the width, and 24640 is 160 * 154. For 300
    // texels 24640 / 300 = 82.13 is cut to 82, so the second pair stands at 123 + 82 = 205 with s
    // at texel 160, which is 5120 in units of 1/32.
    ram.set_f64(rom::kNameStripSpan.address, 24640.0);
    for (uint32_t i = 0; i < kStride / 2 * kRows; i++) {
        // A row is 152 bytes. With the row number added, each row starts 41 above the one before,
        // modulo 256 (152 * 7 + 1 = 1065), so a chunk taken from the wrong row shows as well as
        // one from the wrong column.
        ram.set_u8(kName + i, static_cast<uint8_t>(i * 7 + i / 152));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.width);
        reset();
        write(ram, kTextBox, engine::TextBox::image, kName);
        write(ram, kTextBox, engine::TextBox::width, static_cast<uint16_t>(kStride));
        write(ram, kTextBox, engine::TextBox::height, static_cast<uint16_t>(kRows));
        write(ram, kTextBox, engine::TextBox::text_width, c.width);
        // The routine moves vertices that its caller has loaded, so the load is planted at the
        // head of the list and the cell starts behind it. The list holds physical addresses, hence
        // the mask.
        ram.set_u32(kList, dl::vertex_load(0, 8));
        ram.set_u32(kList + 4, rom::kBlitVertices.address & 0x1FFFFFFF);
        ram.set_u32(kCell, kList + 8);
        run(0x8009312C, regs(kCell, kTextBox, 200, 120));
        const auto walk = walked();
        ASSERT_TRUE(walk.ok()) << walk.error;
        // The model is given the two ranges the commands read: the 3040 bytes of the name and
        // eight vertices of 16 bytes.
        xlate::test::RdpModel model(ram, {{kName, kStride / 2 * kRows}, {rom::kBlitVertices.address, 128}});
        const auto run = model.run(walk.commands);
        ASSERT_TRUE(run.ok()) << run.error;
        // Chunk k is the quad between pairs k and k + 1.
        const auto& triangles = model.triangles();
        ASSERT_EQ(triangles.size(), 2 * (c.pairs.size() - 1));
        for (uint32_t k = 0; k + 1 < c.pairs.size(); k++) {
            for (const auto& t : {triangles[2 * k], triangles[2 * k + 1]}) {
                for (const auto& v : t.vertices) {
                    EXPECT_TRUE(v.screen_set);
                }
            }
            // The names follow the slot order checked just below. Pair k owns slots 2k, its top,
            // and 2k + 1, its bottom, so neighbouring chunks share a pair and eight slots are
            // enough for three chunks.
            const auto& [right_top, right_bottom, left_bottom] = triangles[2 * k].vertices;
            const auto& left_top = triangles[2 * k + 1].vertices[2];
            EXPECT_EQ(triangles[2 * k].slots, (std::array<uint32_t, 3>{2 * k + 2, 2 * k + 3, 2 * k + 1}));
            EXPECT_EQ(triangles[2 * k + 1].slots, (std::array<uint32_t, 3>{2 * k + 2, 2 * k + 1, 2 * k}));
            EXPECT_EQ(left_top.screen_x, 4 * c.pairs[k].x);
            EXPECT_EQ(left_bottom.screen_x, 4 * c.pairs[k].x);
            EXPECT_EQ(right_top.screen_x, 4 * c.pairs[k + 1].x);
            EXPECT_EQ(right_bottom.screen_x, 4 * c.pairs[k + 1].x);
            // The strip is centred on y: 20 rows around 120 run from 110 to 130.
            EXPECT_EQ(left_top.screen_y, 4 * 110);
            EXPECT_EQ(left_bottom.screen_y, 4 * 130);
            EXPECT_EQ(left_top.s, c.pairs[k].s);
            EXPECT_EQ(right_bottom.s, c.pairs[k + 1].s);
            EXPECT_EQ(left_top.t, 0);
            EXPECT_EQ(left_bottom.t, 19 * 32);
        }
        // The last chunk's tile: its columns drawn 4-bit from texture memory,
        // which holds that chunk of each row of the name.
        const uint32_t first = 160 * static_cast<uint32_t>(c.pairs.size() - 2);
        // The last column is included. 300 texels give min(320, 299) = 299, and 160 texels give
        // min(160, 159) = 159.
        const uint32_t last = std::min(first + 160, c.width - 1u);
        const auto& tile = model.tile(0);
        EXPECT_EQ(tile.tile.size, 0u);
        EXPECT_EQ(tile.tile.line, c.line);
        EXPECT_EQ(tile.size.uls, 4 * first);
        EXPECT_EQ(tile.size.lrs, 4 * last);
        EXPECT_EQ(tile.size.lrt, 4 * 19u);
        const uint32_t line = tile.tile.line * 8;
        for (uint32_t row = 0; row < kRows; row++) {
            for (uint32_t column = first; column <= last; column++) {
                // Texture memory holds odd rows with the two halves of each 8-byte word exchanged,
                // hence the 4. With 9 words to a row, the first byte of row 1 is at 72 ^ 4 = 76.
                const uint32_t at = (row * line + (column - first) / 2) ^ (row % 2 != 0 ? 4 : 0);
                ASSERT_EQ(model.tmem(at), ram.u8(kName + row * kStride / 2 + column / 2)) << row << ", " << column;
            }
        }
    }
}

// Participants 0, 2 and 3 of a layout with a scale of 16; the name of slot 3
// has no key and slot 2's text is not in the cache.
TEST_F(Panels, TheSetUpPanelPlacesEachParticipantsPortraitAndName) {
    // Entry 1, with x and y both zero, gets no calls. Entry 3 has a zero x too, but its y is 6 and
    // it is drawn.
    const int16_t layout[4][3] = {{-35, -17, 40}, {0, 0, 9}, {-3, 20, -8}, {0, 6, 0}};
    for (uint32_t i = 0; i < kPanelPositions; i++) {
        const uint32_t at = kLayout + PanelPosition::size * i;
        write(ram, at, PanelPosition::x, layout[i][0]);
        write(ram, at, PanelPosition::y, layout[i][1]);
        write(ram, at, PanelPosition::name_dy, layout[i][2]);
    }
    ram.set_f64(rom::kPanelPositionScale.address, 16.0);
    record_only({0x8009312C});
    std::vector<std::vector<uint32_t>> stacked; // the stack arguments of the frame and the portraits
    // The trace keeps the four register arguments, so what these drawers get on the stack is
    // collected here.
    for (const uint32_t drawer : {0x800935C4u, 0x800927A4u}) {
        on_call(drawer, [&stacked, drawer](uint8_t* rdram, xlate_context* ctx) {
            stacked.push_back({xlate::stack_word(rdram, ctx, 0)});
            if (drawer == 0x800927A4) {
                stacked.back().push_back(xlate::stack_word(rdram, ctx, 1));
                stacked.back().push_back(xlate::stack_word(rdram, ctx, 2));
            }
        });
    }
    on_call(0x800A36E8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::test::sx(kLayout); });
    on_call(0x800A5CB0, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 50 + ctx->r4; });
    // A key of 0 for slot 3 means no text lookup follows, and the 0 for 0x702 below means slot 2
    // is looked up but not drawn. That leaves slot 0 as the one name strip.
    on_call(0x800A5CE8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = ctx->r4 == 3 ? 0 : 0x700 + ctx->r4; });
    on_call(0x800B65E4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = ctx->r4 == 0x702 ? 0 : kTextBox + ctx->r4; });
    run(0x80093880, regs(kCell, 0x12C, 0xC8));
    // x: trunc(x * 106 / 16 + 240 - 50) for portraits, without the 50 for
    // names, truncating toward zero; y: a signed y * 34 / 32 plus 68 or 102.
    struct Call {
        uint32_t address;
        std::vector<uint32_t> args;
    };
    const auto minus_41 = static_cast<uint32_t>(-41);
    // Slot 0 has x -35: -35 * 106 / 16 = -231.875, plus 190 is -41.875, cut to -41 where rounding
    // down would give -42. Its name has 240 in place of 190 and lands on 8. Its y of -17 gives
    // -578 / 32, cut to -18 before the 68 is added, so 50. The portraits come first and the names
    // after them, each pass asking for the layout again.
    const Call want[] = {
        {0x800935C4, {kCell, 201, 83, 77}},
        {0x800A36E8, {}},
        {0x800A5CB0, {0}},
        {0x800927A4, {kCell, 50, minus_41, 50}},
        {0x800A5CB0, {2}},
        {0x800927A4, {kCell, 52, 170, 89}},
        {0x800A5CB0, {3}},
        {0x800927A4, {kCell, 53, 190, 74}},
        {0x800A36E8, {}},
        {0x800A5CE8, {0}},
        {0x800B65E4, {0x700, 0x108}},
        {0x8009312C, {kCell, kTextBox + 0x700, 8, 126}},
        {0x800A5CE8, {2}},
        {0x800B65E4, {0x702, 0x108}},
        {0x800A5CE8, {3}},
    };
    ASSERT_EQ(trace().size(), std::size(want));
    for (uint32_t i = 0; i < std::size(want); i++) {
        SCOPED_TRACE(i);
        const TracedCall& t = trace()[i];
        EXPECT_EQ(t.address, want[i].address);
        const uint32_t got[] = {t.a0, t.a1, t.a2, t.a3};
        for (uint32_t a = 0; a < want[i].args.size(); a++) {
            EXPECT_EQ(got[a], want[i].args[a]) << "a" << a;
        }
    }
    using Words = std::vector<std::vector<uint32_t>>;
    EXPECT_EQ(stacked, (Words{{50}, {100, 69, 0}, {100, 69, 0}, {100, 69, 0}}));
    // The colours, the portraits' frame vertices, the names' eight and the
    // text palette's seven commands.
    auto words = written();
    ASSERT_EQ(words.size(), 8u + 14u);
    // The list calls the text palette's set-up, so an end command is planted there for the walk to
    // come back from.
    ram.set_u32(rom::kTextPaletteSetup.address, dl::end_list().w0);
    const auto walk = walked();
    EXPECT_TRUE(walk.ok()) << walk.error;
    // The low half of a vertex load holds the count times 0x400 plus the byte length less one:
    // 0x34CF is 13 vertices in 208 bytes, 0x207F is 8 in 128.
    EXPECT_EQ(std::vector<uint32_t>(words.begin(), words.begin() + 10),
              (std::vector<uint32_t>{0xFA000000, 0x2C2C2CC8, 0xFB000000, 0xFFFFFF00, 0x040034CF, 0x000CEB60, 0x0400207F,
                                     0x000CEAE0, 0x06000000, rom::kTextPaletteSetup.address & 0x1FFFFFFF}));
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
    // The top bits of a key pick the class. Where a drawer is given the key itself, bit 0x10000000
    // is taken off first: 0x90000123 arrives as 0x80000123. Small keys are sorted by number. 302
    // and 310 both arrive as 2, counted from 300 and from 308, 314 is a picture record and 400 a
    // message.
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
    // The picture is centred on the item: a width of 40 moves x back by 20, and a height of 17
    // moves y back by 8, the half cut down.
    write(ram, picture5, PictureRecord::width, uint16_t{40});
    write(ram, picture5, PictureRecord::height, uint16_t{17});
    // The messages are a table of 4-byte addresses, so key 400 is looked up 1600 bytes in.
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
        // The renderer's third argument becomes the low byte of the first colour, here 0x80. The
        // two colours come before the item's own commands.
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
    // The portraits start behind the last picture, so their x shows how far the label moved on: 60
    // pixels for label 0, 72 for label 2 with its second picture. Label 0x82 is the one whose
    // picture is shifted, 4 pixels right and 4 up.
    const Case cases[] = {
        {-3, {{278, 10}, {288, 82}}, 102}, {0xC5, {{274, 10}}, 82},  {0, {{276, 10}}, 70},
        {2, {{276, 10}, {287, 62}}, 82},   {0x41, {{282, 10}}, 114}, {0x82, {{285, 14}}, 68},
        {0x83, {{284, 10}}, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        reset();
        record_only({0x800927A4});
        // One routine answers both questions: a negative member asks for the label, 0 to 4 for the
        // id in that place. The label is sign-extended, so -3 stays negative in the 64-bit
        // register.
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
        // The zero ids are skipped and leave no gap: member 2 stands 32 pixels after member 0,
        // although member 1 lies between them.
        EXPECT_EQ(portraits, (P{{7, c.portraits_x}, {9, c.portraits_x + 32}}));
    }
}

TEST_F(Panels, AFramedPictureStillLoadingLeavesTheListAsItWas) {
    // The loaders put commands down before they find the image missing.
    auto loading = [](uint8_t* rdram, xlate_context* ctx) {
        // Acts as a loader that has put down one 8-byte command and then answers 0 for a missing
        // image.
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
        // The drawer has to put the cell back to where it was before the loader ran, or half a
        // picture's commands would stay in the list. The single traced call shows that nothing was
        // drawn after the failure.
        EXPECT_EQ(ram.u32(kCell), kList) << mode;
        EXPECT_EQ(trace().size(), 1u);
    }
    reset();
    on_call(0x800B7344, loading);
    run(0x800935C4, with_stack(regs(kCell, 201, 83, 77), {50}));
    EXPECT_EQ(ram.u32(kCell), kList) << "the frame picture";
}

TEST_F(Panels, TheFramePictureIsStretchedOverItsRectangle) {
    ram.set_u16(rom::kFramePicture.address, 0x1D5);
    on_call(0x800B7344, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
    run(0x800935C4, with_stack(regs(kCell, 201, 83, 77), {50}));
    // The arguments are x 201, y 83, width 77 and, on the stack, height 50. In quarter pixels the
    // corners are 804 (0x324) and 1112 (0x458) across, 332 (0x14C) and 532 (0x214) down. The
    // hooked loader answers 1 without writing, so these words are the drawer's own: four vertices
    // loaded, each moved to a corner, a list called and two triangles drawn.
    EXPECT_EQ(written(), (std::vector<uint32_t>{0x0400103F, 0x000CEAE0, 0xB2180000, 0x0324014C, 0xB2180002, 0x0458014C,
                                                0xB2180004, 0x03240214, 0xB2180006, 0x04580214, 0x06000000, 0x000CEA90,
                                                0xB1020604, 0x00020400}));
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].a0, kCell);
    EXPECT_EQ(trace()[0].a1, 0x1D5u);
}

} // namespace
} // namespace brx::front_end::test
