// The match's flat layers: the text record drawer's and the rectangle's
// words, a text drawn through the RDP model, the display objects, the text
// layer's list rotation and hidden flag, the bound of its 4,096-byte lists,
// the scaled display object and the uncalled frame of the further records,
// and the pause layer's set-up and release.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "display_list/commands.h"
#include "front_end_fixture.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "game/engine/sprites.h"
#include "game/engine/text_records.h"
#include "game/engine/textures.h"
#include "game/match/layer_records.h"
#include "game/match/layers.h"
#include "game/match/match_loop_records.h"
#include "game/match/match_text.h"
#include "hud_fixture.h"
#include "list_opening.h"
#include "testsupport/rdp_model.h"
#include "xlate/function_lookup.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::ModelRecord;
using engine::SceneNode;
using engine::TextBox;
using front_end::test::on_call;
using front_end::test::trace;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

// The drawers take the address of a cursor word, not of a list: kCursor holds where the next
// command goes, and each drawer moves it past what it appended. The tests read that word back to
// learn how many bytes were written. The list starts 4,096 bytes after it.
constexpr uint32_t kCursor = 0x80480000;
constexpr uint32_t kList = 0x80481000;
constexpr uint32_t kRecord = 0x80482000;
constexpr uint32_t kBox = 0x80482100;
constexpr uint32_t kImage = 0x80482200;
constexpr uint32_t kPalettes = 0x80483000;
constexpr uint32_t kOpening = 0x80484000;
constexpr uint32_t kTextWidth = 16;
constexpr uint32_t kTextHeight = 8;
// The band is drawn from two pixels above this to 26 below it, so with 100 its rectangle runs from
// 98 to 126.
constexpr int16_t kBandTop = 100;

// A four-bit palette index that changes by 3 along a row and by 1 down a column, so a picture
// shifted by one texel either way gives other values. Texel (2, 1) is 7, and texel (5, 1) wraps
// from 16 to 0.
uint8_t text_texel(uint32_t x, uint32_t y) {
    return static_cast<uint8_t>((x * 3 + y) & 0xF);
}

// The set-up, frame and release through the function lookup: the binary
// links calls of them by name to notes, for the scene's and loop's tests.
xlate_func_t* layer_routine(uint32_t address) {
    return xlate::get_function(address);
}

// Fixture for the drawers that append to a list through a cursor. It lays down a palette for each
// style, one 16 x 8 four-bit picture with its text box, and a cursor at kList, so a test only has
// to fill in a record and call the drawer.
class Layers : public HudFixture {
protected:
    void SetUp() override {
        HudFixture::SetUp();
        for (uint32_t s = 0; s < rom::kStylePalettes.count; s++) {
            // The table holds pointers, and each palette takes 0x20 bytes, 16 colours of two
            // bytes. A colour carries its style in the top digit and its index in the lowest, so
            // entry 3 of style 5 is 0x5003 and a palette taken from the wrong style shows at once.
            ram.set_u32(rom::kStylePalettes.address + 4 * s, kPalettes + 0x20 * s);
            for (uint32_t k = 0; k < 16; k++) {
                ram.set_u16(kPalettes + 0x20 * s + 2 * k, static_cast<uint16_t>(0x1000 * s + k));
            }
        }
        for (uint32_t y = 0; y < kTextHeight; y++) {
            for (uint32_t x = 0; x < kTextWidth; x += 2) {
                // Two texels share a byte, the left one in the high half, so a row takes 8 bytes.
                // The first byte packs texels 0 and 3 as 0x03.
                ram.set_u8(kImage + y * kTextWidth / 2 + x / 2,
                           static_cast<uint8_t>(text_texel(x, y) << 4 | text_texel(x + 1, y)));
            }
        }
        xlate::write(ram, kBox, TextBox::image, kImage);
        xlate::write(ram, kBox, TextBox::width, static_cast<uint16_t>(kTextWidth));
        xlate::write(ram, kBox, TextBox::height, static_cast<uint16_t>(kTextHeight));
        // The text is narrower than its 16-texel image, and odd on purpose for the anchor cases:
        // half of 11 is 5.5, which makes the truncation of the left edge visible.
        xlate::write(ram, kBox, TextBox::text_width, uint16_t{11});
        // The two layers get different words, so a set-up that read the other layer's word would
        // be noticed. The text layer's one is expected again as its draw record's depth bias.
        ram.set_u32(rom::kTextLayerRecordWord.address, 0x41000000);
        ram.set_u32(rom::kPauseLayerRecordWord.address, 0x42000000);
        ram.set_u32(kCursor, kList);
    }
    void text_record(int16_t style, int16_t anchor, int16_t x, int16_t y) {
        xlate::write(ram, kRecord, TextRecord::style, style);
        xlate::write(ram, kRecord, TextRecord::anchor, anchor);
        xlate::write(ram, kRecord, TextRecord::x, x);
        xlate::write(ram, kRecord, TextRecord::y, y);
        xlate::write(ram, kRecord, TextRecord::box, kBox);
    }
    void rectangle(uint32_t cursor, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom) {
        // Four arguments go in registers and the fifth, the bottom edge, on the stack, as the MIPS
        // calling convention has it.
        xlate::test::call(func_80098E40, ram, with_stack(regs(cursor, left, top, right), {bottom}));
    }
    // Reads the half-open range from..to, so the length of an expected vector must be exactly the
    // byte count divided by four.
    std::vector<uint32_t> words(uint32_t from, uint32_t to) const {
        std::vector<uint32_t> out;
        for (uint32_t at = from; at < to; at += 4) {
            out.push_back(ram.u32(at));
        }
        return out;
    }
    // The drawers leave a list open, so this writes an end command at the cursor before walking
    // it. The cursor word itself is not moved, and checks of how far a drawer got still hold
    // afterwards.
    xlate::test::DisplayListWalk close_and_walk() {
        const uint32_t at = ram.u32(kCursor);
        ram.set_u32(at, display_list::end_list().w0);
        ram.set_u32(at + 4, 0);
        return front_end::test::walk_called_list(ram, kList, kOpening);
    }
    // Looks the pointer up afresh on each call, which lets the release test see it become 0.
    uint32_t text_list(uint32_t b) const { return xlate::read(ram, kTextLayerLists.address, LayerLists::buffer[b]); }
};

TEST_F(Layers, ATextRecordLoadsItsStylesPaletteAndDrawsItsImageByItsAnchor) {
    struct Case {
        int16_t style, anchor;
        uint32_t left; // 100 - anchor x 5.5, truncated by the block loop
    };
    // With a text width of 11 and x at 100, anchor 1 gives 100 - 5.5 = 94.5, cut to 94, and anchor
    // 2 gives 100 - 11 = 89. The style changes along with the anchor so that the palette address
    // differs from case to case.
    for (const Case c : {Case{0, 0, 100}, Case{1, 1, 94}, Case{5, 2, 89}}) {
        SCOPED_TRACE(c.anchor);
        ram.set_u32(kCursor, kList);
        text_record(c.style, c.anchor, 100, 50);
        xlate::test::call(func_80098B84, ram, regs(kCursor, kRecord));
        const uint32_t palette = kPalettes + 0x20 * static_cast<uint32_t>(c.style);
        // These 24 words are the fixed 96-byte opening of a drawn record. Between the cases only
        // the palette's address differs, given without its 0x80000000 base. Other tests add this
        // 96 to find what follows a text.
        EXPECT_EQ(
            words(kList, kList + 96),
            (std::vector<uint32_t>{0xFC5196A3, 0x112CFE7F, 0xB900031D, 0x0F0A7008, 0xFD100000, palette - 0x80000000,
                                   0xE8000000, 0,          0xF5000100, 0x07000000, 0xE6000000, 0,
                                   0xF0000000, 0x0703C000, 0xE7000000, 0,          0xFA000000, 0x000000FF,
                                   0xFB000000, 0xFFFFFFFF, 0xBA000C02, 0,          0xBA001301, 0}));
        // One 64 x 32 block holds the whole image.
        EXPECT_EQ(ram.u32(kCursor), kList + 96 + engine::kSpriteBlockBytes);
        const auto walk = close_and_walk();
        ASSERT_TRUE(walk.ok()) << walk.error;
        // The image is 16 x 8 texels at half a byte each, 64 bytes, and the palette is 16 colours
        // of two bytes, 32.
        xlate::test::RdpModel model(ram, {{kImage, kTextWidth * kTextHeight / 2}, {palette, 32}});
        const auto run = model.run(walk.commands);
        ASSERT_TRUE(run.ok()) << run.error;
        for (uint32_t k = 0; k < 16; k++) {
            // Compares the colours the model holds after the run with those in memory, which
            // proves that the load took place and not just that its command was written.
            EXPECT_EQ(model.palette_colour(k), ram.u16(palette + 2 * k)) << k;
        }
        // The image covers its width and height from the left edge the
        // anchor gives; the block loop starts half a texel back, so pixel n
        // samples texel n - 1 (the first clamped to 0).
        for (uint32_t y = 0; y < kTextHeight; y++) {
            // The columns just outside the image must stay untouched, on the left and, in the next
            // line, 16 pixels further on. An edge rounded to 95 instead of 94 would fail here or
            // at the count of 1 below.
            EXPECT_EQ(model.canvas().at(c.left - 1, 50 + y).count, 0u) << y;
            EXPECT_EQ(model.canvas().at(c.left + kTextWidth, 50 + y).count, 0u) << y;
            for (uint32_t x = 0; x < kTextWidth; x++) {
                const auto& p = model.canvas().at(c.left + x, 50 + y);
                // A count of exactly 1 means that no pixel is missed and none is drawn twice.
                ASSERT_EQ(p.count, 1u) << x << ", " << y;
                // Because of the half-texel start, pixels 0 and 1 both show texel 0, and pixel (3,
                // 2) shows texel (2, 1), which is 7. The same shift applies down the rows.
                EXPECT_EQ(p.texel, text_texel(x == 0 ? 0 : x - 1, y == 0 ? 0 : y - 1)) << x << ", " << y;
            }
        }
        EXPECT_EQ(model.canvas().at(c.left, 50 + kTextHeight).count, 0u);
    }
}

TEST_F(Layers, AHiddenRecordAppendsNothing) {
    text_record(kHiddenStyle, 1, 100, 50);
    // The marker word catches a drawer that writes commands but leaves the cursor where it was,
    // which the cursor check alone would miss.
    ram.set_u32(kList, 0x5A5A5A5A);
    xlate::test::call(func_80098B84, ram, regs(kCursor, kRecord));
    EXPECT_EQ(ram.u32(kCursor), kList);
    EXPECT_EQ(ram.u32(kList), 0x5A5A5A5Au);
}

TEST_F(Layers, ARectangleIsTranslucentBlackWithItsCornersMaskedToTenBits) {
    struct Case {
        uint32_t left, top, right, bottom;
        uint32_t w0, w1;
    };
    // The command's first word holds the right and bottom corner and its second the left and top,
    // x shifted by 14 and y by 2. 340 << 14 is 0x550000, hence 0xF6550000 before the bottom edge
    // is added.
    const Case cases[] = {
        {140, 117, 340, 123, 0xF6550000 | (123 << 2), (140 << 14) | (117 << 2)},
        // Negative and oversized corners lose their high bits.
        {0xFFFFFFFE, 0x400 + 5, 0x7FF, 30, 0xF6000000 | (0x3FF << 14) | (30 << 2), (0x3FE << 14) | (5 << 2)},
    };
    for (const Case& c : cases) {
        ram.set_u32(kCursor, kList);
        rectangle(kCursor, c.left, c.top, c.right, c.bottom);
        // Five commands make up a rectangle, 40 bytes, with the rectangle itself at byte 24. The
        // callout tests rely on both numbers to find the band and what comes after it.
        EXPECT_EQ(words(kList, kList + 40), (std::vector<uint32_t>{0xFA000000, 0x00000080, 0xB900031D, 0x00504240,
                                                                   0xFCFFFFFF, 0xFFFDF6FB, c.w0, c.w1, 0xE7000000, 0}));
        EXPECT_EQ(ram.u32(kCursor), kList + 40);
        // The oversized case has a right edge of 0x7FF, beyond the 480-pixel width, so only its
        // words are compared and its list is not walked.
        if (c.right < 480) {
            const auto walk = close_and_walk();
            EXPECT_TRUE(walk.ok()) << walk.error;
        }
    }
}

TEST_F(Layers, ADisplayObjectDrawsItsImageAsTwoTrianglesThroughTheFaceList) {
    constexpr uint32_t kObject = 0x80485000;
    constexpr uint32_t kPair = 0x80485100;
    // The call alone must leave a usable object: four vertices, a list of two faces and a 1 x 1
    // size that stands until a picture is attached.
    xlate::test::call(func_80098F04, ram, regs(kObject));
    EXPECT_EQ(xlate::read(ram, kObject, ModelRecord::loaded), 1);
    EXPECT_EQ(xlate::read(ram, kObject, ModelRecord::face_count), 2);
    EXPECT_EQ(xlate::read(ram, kObject, ModelRecord::vertex_count), 4);
    EXPECT_EQ(xlate::read(ram, kObject, ModelRecord::texture_width), 1);
    EXPECT_EQ(xlate::read(ram, kObject, ModelRecord::texture_height), 1);
    const uint32_t vertices = xlate::read(ram, kObject, ModelRecord::vertices);
    const uint32_t faces = xlate::read(ram, kObject, ModelRecord::face_list);
    // Addresses in a list have their top three bits cleared, hence the 0x1FFFFFFF mask. The
    // triangle command holds doubled vertex numbers: 0, 2, 4 and 4, 2, 6 are vertices 0, 1, 2 and
    // 2, 1, 3, which fits the corner order left top, left bottom, right top, right bottom.
    EXPECT_EQ(words(faces, faces + 48),
              (std::vector<uint32_t>{0xBA000E02, 0x0000C000, 0x0400103F, vertices & 0x1FFFFFFF, 0xB1000204, 0x00040206,
                                     0xE7000000, 0, 0xBA000E02, 0x00008000, 0xB8000000, 0}));
    // A picture of the HUD's files as the image pair.
    xlate::test::call(func_80007AC0, ram, regs(kPair, 649, 648));
    xlate::test::call(xlate::get_function(0x80099018), ram, regs(kObject, kPair));
    EXPECT_EQ(xlate::read(ram, kObject, ModelRecord::texels), 0u);
    EXPECT_EQ(xlate::read(ram, kObject, ModelRecord::palette), 0u);
    const uint32_t list = xlate::read(ram, kObject, ModelRecord::display_list);
    EXPECT_EQ(words(list, list + 16), (std::vector<uint32_t>{0xB900031D, 0x00504240, 0xFC121824, 0xFF33FFFF}));
    xlate::test::DisplayListRules rules;
    // Four vertices of 16 bytes make the 64 bytes that the walk is told to accept as vertex data.
    rules.vertex_blocks = {{vertices, 64}};
    const auto walk = front_end::test::walk_called_list(ram, list, kOpening, rules);
    ASSERT_TRUE(walk.ok()) << walk.error;
}

TEST_F(Layers, AScaledObjectIsCentredOnItsPointAndCalledFromTheList) {
    constexpr uint32_t kObject = 0x80485000;
    xlate::test::call(func_80098F04, ram, regs(kObject));
    // A 16 x 8 picture attached.
    xlate::write(ram, kObject, ModelRecord::texture_width, int16_t{16});
    xlate::write(ram, kObject, ModelRecord::texture_height, int16_t{8});
    struct Case {
        float scale;
        uint32_t alpha;
        int16_t left, top, right, bottom;
    };
    // The point (100, 50) is the centre, and the half sizes are picture size x scale / 2. At scale
    // 2 they are 16 and 8, giving 84 to 116 and 42 to 58; at 0.5 they are 4 and 2. An alpha of
    // 0x1FF keeps only its low byte, 0xFF.
    for (const Case c :
         {Case{2.0f, 0x80, 84, 42, 116, 58}, Case{1.0f, 0x1FF, 92, 46, 108, 54}, Case{0.5f, 0, 96, 48, 104, 52}}) {
        SCOPED_TRACE(c.scale);
        ram.set_u32(kCursor, kList);
        // The fifth and sixth arguments travel on the stack as plain words, so the float scale is
        // passed by its bit pattern.
        xlate::test::call(func_80099094, ram,
                          with_stack(regs(kObject, kCursor, 100, 50), {std::bit_cast<uint32_t>(c.scale), c.alpha}));
        const uint32_t v = xlate::read(ram, kObject, ModelRecord::vertices);
        const std::array<std::pair<int16_t, int16_t>, 4> corners{
            {{c.left, c.top}, {c.left, c.bottom}, {c.right, c.top}, {c.right, c.bottom}}};
        for (uint32_t k = 0; k < 4; k++) {
            const uint32_t at = v + k * engine::RspVertex::size;
            EXPECT_EQ(xlate::read(ram, at, engine::RspVertex::x), corners[k].first) << k;
            EXPECT_EQ(xlate::read(ram, at, engine::RspVertex::y), corners[k].second) << k;
            // White at the alpha's low byte.
            EXPECT_EQ(ram.u32(at + 12), 0xFFFFFF00u | (c.alpha & 0xFF)) << k;
        }
        const uint32_t list = xlate::read(ram, kObject, ModelRecord::display_list);
        // The drawer puts the corners into the object's own vertices and adds just one 8-byte call
        // of the object's list to the caller's.
        EXPECT_EQ(words(kList, kList + 8), (std::vector<uint32_t>{0x06000000, list & 0x1FFFFFFF}));
        EXPECT_EQ(ram.u32(kCursor), kList + 8);
        const auto walk = close_and_walk();
        ASSERT_TRUE(walk.ok()) << walk.error;
    }
}

TEST_F(Layers, TheUncalledByteClearReturnsItsAddressAndKeepsItsValue) {
    ram.set_u8(kList, 0x77);
    xlate::test::CallArgs args = regs(kList, 0x1234);
    // The stack pointer is fixed here so that the test can look at the word 4 bytes above it, the
    // place the calling convention reserves for the second argument. The routine stores 0x1234
    // there.
    args.sp = 0x80490000;
    const auto r = xlate::test::call(func_800992E0, ram, args);
    EXPECT_EQ(r.v0_u32(), kList);
    EXPECT_EQ(ram.u8(kList), 0);
    EXPECT_EQ(ram.u32(0x80490004), 0x1234u);
}

// Fixture for the complete text layer. It runs the layer's real set-up, which allocates three
// lists, and frame() then runs one frame of it. The tests find the list just drawn through the
// scene node or by its number.
class TextLayer : public Layers {
protected:
    void SetUp() override {
        Layers::SetUp();
        // The callout positions must be in place before the set-up runs, since it copies them into
        // the records: x is 200, 210 and 220 for a participant's three records.
        for (uint32_t k = 0; k < 3; k++) {
            ram.set_u16(rom::kCalloutX.address + 2 * k, static_cast<uint16_t>(200 + 10 * k));
        }
        for (uint32_t k = 0; k < 2; k++) {
            ram.set_u16(rom::kCalloutY.address + 2 * k, static_cast<uint16_t>(kBandTop - 20 + 4 * k));
        }
        ram.set_u16(rom::kCalloutBandTop.address, static_cast<uint16_t>(kBandTop));
        // Taken before the set-up allocates anything, so the release test can compare against it.
        free_before_set_up = heap_free_bytes(ram);
        xlate::test::call(layer_routine(0x8009A108), ram, {});
    }
    void frame() { xlate::test::call(layer_routine(0x8009A2F0), ram, {}); }
    uint32_t free_before_set_up = 0;
};

TEST_F(TextLayer, TheSetUpMakesAHiddenLayerWithThreeEndedListsAndItsRecords) {
    const uint32_t node = kTextLayerNode.address;
    EXPECT_TRUE(hidden(ram, node));
    EXPECT_EQ(xlate::read(ram, node, SceneNode::fixed), 1);
    const uint32_t record = xlate::read(ram, node, SceneNode::first_record);
    EXPECT_EQ(ram.u32(xlate::address_of(record, engine::DrawRecord::depth_bias)), 0x41000000u);
    EXPECT_EQ(xlate::read(ram, record, engine::DrawRecord::view_position[2]), 100.0f);
    for (uint32_t b = 0; b < kLayerListCount; b++) {
        // A list that has not been drawn yet already begins with an end command, so a scene that
        // runs it early finds an empty list and not heap leftovers.
        EXPECT_NE(text_list(b), 0u);
        EXPECT_EQ(words(text_list(b), text_list(b) + 8), (std::vector<uint32_t>{0xB8000000, 0}));
    }
    EXPECT_EQ(xlate::read(ram, kCallout.address, CalloutState::shown), -1);
    for (uint32_t r = 0; r < kCalloutRecords.count; r++) {
        EXPECT_EQ(xlate::read(ram, kCalloutRecords.at(r), TextRecord::style), kHiddenStyle) << r;
        // Records come in threes, one group per participant, and the x positions repeat in each
        // group. Record 5, used below as 3 + 2, is therefore the third record of participant 1,
        // with x at 220.
        EXPECT_EQ(xlate::read(ram, kCalloutRecords.at(r), TextRecord::x), 200 + 10 * (r % 3)) << r;
    }
    EXPECT_EQ(xlate::read(ram, kLineState.address, LineState::marker), -1);
    EXPECT_EQ(xlate::read(ram, kLines.at(0), TextRecord::y), 140);
    EXPECT_NE(xlate::read(ram, kLines.at(0), LineText::buffer), 0u);
    // The orthographic 480 x 240 view: x from 0..480 to -1..1, y flipped.
    EXPECT_FLOAT_EQ(xlate::read(ram, node, SceneNode::draw_matrix[0]), 2.0f / 480.0f);
    EXPECT_FLOAT_EQ(xlate::read(ram, node, SceneNode::draw_matrix[5]), -2.0f / 240.0f);
}

TEST_F(TextLayer, FramesRotateThroughTheThreeListsAndAnEmptyOneHidesTheLayer) {
    const uint32_t node = kTextLayerNode.address;
    // Four frames, so that the last one comes back to list 0 and must write over the empty list
    // left there by the first.
    for (uint32_t f = 0; f < 4; f++) {
        SCOPED_TRACE(f);
        // The callout asked for from the second frame on: its band draws.
        if (f == 1) {
            xlate::test::call(func_800996CC, ram, regs(1));
        }
        frame();
        const uint32_t list = text_list(f % 3);
        EXPECT_EQ(xlate::read(ram, node, SceneNode::display_list), list);
        // The index names the list of the next frame: it moves on after the drawing, and goes 1,
        // 2, 0, 1 over these four frames.
        EXPECT_EQ(xlate::read(ram, kTextLayerIndex), (f + 1) % 3);
        EXPECT_EQ(hidden(ram, node), f == 0);
        // The end sits at byte 0 when nothing is drawn and at byte 40 behind the band alone. The
        // name adds nothing yet, since the band is still opening in these frames.
        EXPECT_EQ(ram.u32(list + (f == 0 ? 0 : 40)), 0xB8000000u);
    }
}

TEST_F(TextLayer, AFullListEndsEarlyWithOneLineAndNothingPastItsBuffer) {
    // A name of 8 x 8 blocks: 96 + 64 x 80 bytes do not fit after the band.
    xlate::write(ram, kBox, TextBox::width, uint16_t{8 * 64});
    xlate::write(ram, kBox, TextBox::height, uint16_t{8 * 32});
    xlate::write(ram, kCalloutRecords.at(3 + 2), TextRecord::box, kBox);
    xlate::test::call(func_800996CC, ram, regs(1));
    // The name stays hidden while the band opens, so these nine frames draw the band alone. The
    // tenth is the first to draw the name, and as 9 mod 3 is 0 it writes list 0, the one examined
    // below.
    for (int f = 0; f < 9; f++) {
        frame();
    }
    const uint32_t list = text_list(0);
    // The 64 bytes behind the buffer are copied before the tenth frame and compared after it, so
    // an overrun into the neighbouring memory is caught even though its contents are unknown.
    const std::vector<uint32_t> after = words(list + kLayerListBytes, list + kLayerListBytes + 64);
    testing::internal::CaptureStderr();
    frame();
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("text layer list"), std::string::npos) << log;
    EXPECT_EQ(words(list + kLayerListBytes, list + kLayerListBytes + 64), after);
    // The band, then the end in the last slot.
    EXPECT_EQ(ram.u32(list + 32), 0xE7000000u);
    EXPECT_EQ(words(list + kLayerListBytes - 8, list + kLayerListBytes), (std::vector<uint32_t>{0xB8000000, 0}));
    // The walk goes through the whole shortened list, so whatever stands between the band and the
    // final end must also be well formed.
    const auto walk = front_end::test::walk_called_list(ram, list, kOpening);
    ASSERT_TRUE(walk.ok()) << walk.error;
}

TEST_F(TextLayer, TheReleaseGivesBackTheListsAndReleasesTheRecords) {
    xlate::test::call(layer_routine(0x8009A290), ram, {});
    // The node must let go of its list as well, or it would still point into memory that has been
    // given back.
    EXPECT_EQ(xlate::read(ram, kTextLayerNode.address, SceneNode::display_list), 0u);
    for (uint32_t b = 0; b < kLayerListCount; b++) {
        EXPECT_EQ(text_list(b), 0u);
    }
    // Equal free bytes mean that all the set-up took has come back, the line's text buffer
    // included and not just the three lists.
    EXPECT_EQ(heap_free_bytes(ram), free_before_set_up);
}

TEST_F(TextLayer, TheUncalledFurtherFrameDrawsTheShownRecordsThenBothObjectsAtRecordsZeroAndOne) {
    const uint32_t node = kTextLayerNode.address;
    for (uint32_t k = 0; k < kFurtherRecords; k++) {
        xlate::write(ram, kFurtherTexts.at(k), TextRecord::x, static_cast<int16_t>(40 + 60 * k));
        xlate::write(ram, kFurtherTexts.at(k), TextRecord::y, static_cast<int16_t>(30 + 10 * k));
    }
    // Record 3 shown: its commands, then the two objects' calls.
    xlate::write(ram, kFurtherTexts.at(3), TextRecord::style, int16_t{0});
    xlate::write(ram, kFurtherTexts.at(3), TextRecord::box, kBox);
    // Starting from index 1 shows that this frame shares the rotation with the ordinary one: it
    // draws list 1 and leaves 2 behind.
    xlate::write(ram, kTextLayerIndex, uint8_t{1});
    xlate::test::call(func_80099AA4, ram, {});
    const uint32_t list = text_list(1);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::display_list), list);
    EXPECT_EQ(xlate::read(ram, kTextLayerIndex), 2);
    EXPECT_FALSE(hidden(ram, node));
    EXPECT_EQ(ram.u32(list), 0xFC5196A3u);
    // The image fits one block, so the objects' calls start right after one text's 96 bytes and
    // that block. This also shows that the other records, left hidden, appended nothing.
    const uint32_t calls = list + 96 + engine::kSpriteBlockBytes;
    // Banner objects 4 and 5 belong to this frame; the end-of-match line uses the lower ones by
    // player slot.
    const uint32_t objects[] = {kBannerObjectRecords.at(4), kBannerObjectRecords.at(5)};
    EXPECT_EQ(words(calls, calls + 24),
              (std::vector<uint32_t>{0x06000000, xlate::read(ram, objects[0], ModelRecord::display_list) & 0x1FFFFFFF,
                                     0x06000000, xlate::read(ram, objects[1], ModelRecord::display_list) & 0x1FFFFFFF,
                                     0xB8000000, 0}));
    // Plain quads, 1 x 1 at scale 1, centred: the near corner half a unit
    // back, truncated, from the record's point.
    for (uint32_t j = 0; j < 2; j++) {
        const uint32_t v = xlate::read(ram, objects[j], ModelRecord::vertices);
        EXPECT_EQ(xlate::read(ram, v, engine::RspVertex::x), static_cast<int16_t>(39 + 60 * j)) << j;
        EXPECT_EQ(xlate::read(ram, v, engine::RspVertex::y), static_cast<int16_t>(29 + 10 * j)) << j;
    }
    const auto walk = front_end::test::walk_called_list(ram, list, kOpening);
    ASSERT_TRUE(walk.ok()) << walk.error;
}

TEST_F(TextLayer, AScaledObjectThatDoesNotFitIsLeftOutOfAFullList) {
    const uint32_t list = text_list(0);
    const uint32_t object = kBannerObjectRecords.at(4);
    // Sixteen bytes are left, two command slots. The drawer already counts the list as full here:
    // it writes nothing and moves the cursor to the last slot, where a frame puts the end command.
    const uint32_t tail = list + kLayerListBytes - 16;
    ram.set_words(tail, {0x11111111, 0x22222222, 0x33333333, 0x44444444});
    ram.set_u32(kCursor, tail);
    xlate::test::call(func_80099094, ram, with_stack(regs(object, kCursor, 100, 50), {0x3F800000, 0xFF}));
    // The cursor at the full mark; the last two slots as they were.
    EXPECT_EQ(ram.u32(kCursor), tail + 8);
    EXPECT_EQ(words(tail, tail + 16), (std::vector<uint32_t>{0x11111111, 0x22222222, 0x33333333, 0x44444444}));
}

// Fixture for the callout band. Asking for a participant only sets the state; the frames that
// follow do the opening and closing, so each test alternates ask() with a known number of frames.
class Callout : public TextLayer {
protected:
    void SetUp() override {
        TextLayer::SetUp();
        // Participant 1's name.
        xlate::write(ram, kCalloutRecords.at(3 + 2), TextRecord::box, kBox);
        xlate::write(ram, kCalloutHalfWidth, int16_t{0});
    }
    // -1 asks for nobody, so the number has to be sign-extended into its register like a real
    // negative argument.
    void ask(int32_t i) { xlate::test::call(func_800996CC, ram, regs(sx(static_cast<uint32_t>(i)))); }
    int16_t width() const { return xlate::read(ram, kCalloutHalfWidth); }
    // The band's rectangle in this frame's list: its first command after
    // the three of the rectangle's modes.
    std::vector<uint32_t> band_words() const {
        const uint32_t list = xlate::read(ram, kTextLayerNode.address, SceneNode::display_list);
        return words(list + 24, list + 32);
    }
    // The band grows from the middle of the 480-pixel screen: w = 24 spans 215 to 264, and w = 239
    // spans 0 to 479, the full width. A larger w would turn the left edge negative, which is why
    // the half width stops there.
    static std::vector<uint32_t> band_of(int16_t w) {
        const auto right = static_cast<uint32_t>(240 + w);
        const auto left = static_cast<uint32_t>(239 - w);
        return {0xF6000000 | (right << 14) | ((kBandTop + 26u) << 2), (left << 14) | ((kBandTop - 2u) << 2)};
    }
};

TEST_F(Callout, TheBandOpensInTenFramesThenShowsTheNameWithOneSound) {
    ask(1);
    for (int16_t f = 1; f <= 12; f++) {
        SCOPED_TRACE(f);
        frame();
        // The width grows before the band is drawn, so the first frame already shows 24. The ninth
        // reaches 216 and the tenth is held at 239 instead of 240.
        const int16_t w = f < 10 ? static_cast<int16_t>(24 * f) : 239;
        EXPECT_EQ(width(), w);
        EXPECT_EQ(band_words(), band_of(w));
        // The name's style turns from hidden to 0 in the same frame that completes the band, not
        // one later.
        EXPECT_EQ(xlate::read(ram, kCalloutRecords.at(5), TextRecord::style), f < 10 ? kHiddenStyle : 0);
        EXPECT_FALSE(hidden(ram, kTextLayerNode.address));
    }
    // Twelve frames were run and the band was fully open in three of them, so a single call shows
    // that the sound is tied to the moment of opening and not to the open state.
    EXPECT_EQ(calls_of(0x8000D978).size(), 1u);
    EXPECT_EQ(calls_of(0x8000D978)[0].a0, 0x412u);
    EXPECT_EQ(xlate::read(ram, kCallout.address, CalloutState::frames), 12);
    // The name is drawn after the band: its combiner follows the band's sync.
    const uint32_t list = xlate::read(ram, kTextLayerNode.address, SceneNode::display_list);
    EXPECT_EQ(ram.u32(list + 40), 0xFC5196A3u);
    const auto walk = front_end::test::walk_called_list(ram, list, kOpening);
    EXPECT_TRUE(walk.ok()) << walk.error;
}

TEST_F(Callout, AskingAgainKeepsTheBandAndAnotherParticipantRestartsIt) {
    ask(1);
    for (int f = 0; f < 4; f++) {
        frame();
    }
    // Four frames brought the width to 96. If asking for the same participant started over, the
    // next frame would give 24 and not 120.
    ask(1);
    frame();
    EXPECT_EQ(width(), 120);
    ask(2);
    // Participant 1's records are hidden again.
    EXPECT_EQ(xlate::read(ram, kCalloutRecords.at(5), TextRecord::style), kHiddenStyle);
    frame();
    EXPECT_EQ(width(), 24);
    EXPECT_EQ(xlate::read(ram, kCallout.address, CalloutState::frames), 1);
}

TEST_F(Callout, AskingForNoneClosesTheBandBy24AFrameAndThenDrawsNothing) {
    ask(1);
    for (int f = 0; f < 10; f++) {
        frame();
    }
    ask(-1);
    // Closing draws first and narrows afterwards, the reverse of opening: the first frame still
    // shows 239, and the tenth shows 239 - 9 x 24 = 23. That same frame then takes the width down
    // to 0, not to -1, and the next has nothing to draw.
    for (const int16_t w : {239, 215, 191, 167, 143, 119, 95, 71, 47, 23}) {
        frame();
        EXPECT_EQ(band_words(), band_of(w)) << w;
    }
    EXPECT_EQ(width(), 0);
    frame();
    EXPECT_TRUE(hidden(ram, kTextLayerNode.address));
}

// The end-of-match line over synthetic fixed texts and names "<N1>" to
// "<N4>" (their marked parts N1 to N4) for record ids 1 to 4.
class EndLine : public TextLayer {
protected:
    static constexpr uint32_t kNames = 0x80489000;

    void SetUp() override {
        TextLayer::SetUp();
        // Each fixed text gets a short mark of its own at its offset, so the built line spells out
        // which texts were chosen and in what order. The closest offsets are 4 bytes apart, so a
        // mark may have at most three characters before its ending zero.
        const std::pair<uint32_t, const char*> texts[] = {
            {0x00, "P:"}, {0x18, "&"},  {0x1C, "+"}, {0x20, "W2"}, {0x28, "W1"}, {0x30, "D2"}, {0x38, "P2"},
            {0x3C, "O:"}, {0x54, "L:"}, {0x70, "!"}, {0x78, "?"},  {0x84, "D"},  {0x8C, "X"}};
        for (const auto& [offset, t] : texts) {
            put_text(rom::kEndLineTexts.address + offset, t);
        }
        for (uint32_t n = 1; n <= 4; n++) {
            put_text(kNames + 0x100 * n, "<N" + std::to_string(n) + ">");
        }
        // Stands in for the name lookup: the record id arrives in the first argument register and
        // the name's address goes back in the result register. Id 3 gives kNames + 0x300, which
        // holds "<N3>".
        on_call(0x80029568, [](uint8_t*, xlate_context* ctx) { ctx->r2 = kNames + 0x100 * (ctx->r4 & 0xF); });
        on_call(0x80028E90, [](uint8_t*, xlate_context* ctx) { ctx->r2 = kBox; });
    }
    void put_text(uint32_t at, const std::string& t) {
        for (std::size_t i = 0; i < t.size(); i++) {
            ram.set_u8(at + static_cast<uint32_t>(i), static_cast<uint8_t>(t[i]));
        }
        ram.set_u8(at + static_cast<uint32_t>(t.size()), 0);
    }
    // Slots 0..3 by their controller words, -1 leaving a slot empty.
    void slots(std::array<int32_t, 4> controllers) {
        std::array<PositionValues, 4> p{};
        for (uint32_t i = 0; i < 4; i++) {
            // Slot i gets record id i + 1, so slot 2 is N3 in the expected lines. A controller
            // word of 0 is a computer player, and 1 to 4 are humans.
            p[i] = controllers[i] < 0 ? PositionValues{} : PositionValues{static_cast<int32_t>(i + 1), controllers[i]};
        }
        brx::test::write_player_setup(ram, p);
    }
    // Sets the match result in the rules and has the line built. The value ends up as the line's
    // marker, which is how a test can tell which call produced the line.
    std::string build(uint32_t flags, uint16_t type, int16_t value = 7) {
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, flags);
        xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::type_a, type);
        xlate::test::call(xlate::get_function(0x80099D40), ram, regs(value));
        return line();
    }
    std::string line() const {
        std::string out;
        for (uint32_t at = xlate::read(ram, kLines.at(0), LineText::buffer); ram.u8(at) != 0; at++) {
            out.push_back(static_cast<char>(ram.u8(at)));
        }
        return out;
    }
};

TEST_F(EndLine, TheLineNamesTheWinnerOrTheHumanLoserOrTheWinningSide) {
    struct Case {
        const char* name;
        std::array<int32_t, 4> controllers;
        uint32_t flags;
        uint16_t type;
        const char* want;
        int16_t y;
    };
    // The low four bits of the flags mark winning slots and the next four losing ones. 0x12 has
    // slot 1 win and slot 0 lose; that winner is a computer, so the line names N1 as the loser. In
    // 0x34 two humans lose, and the winner N3 is named instead. Type 0x200 plays in sides, and
    // 0x400 switches to the other set of texts.
    const Case cases[] = {
        {"singles win", {1, 2, -1, -1}, 0x21, 0, "N1!", 140},
        {"singles draw", {1, 2, -1, -1}, 0, 0, "D", 140},
        {"draw with 0x400", {1, 2, -1, -1}, 0x400, 0, "X", 140},
        {"a computer's win names the human", {1, 0, -1, -1}, 0x12, 0, "N1?", 140},
        {"the same with 0x400", {1, 0, -1, -1}, 0x412, 0, "L:N1X", 140},
        {"two human losers name the winner", {1, 2, 0, -1}, 0x34, 0, "N3!", 140},
        {"a computer's win with 0x400", {1, 2, 0, -1}, 0x434, 0, "O:N3X", 140},
        {"team win", {1, 2, 3, 4}, 0xC2, 0x200, "N1&N2W2", 140},
        {"team win with 0x400", {1, 2, 3, 4}, 0x4C2, 0x200, "P:N1&+N2P2", 110},
        {"a side of one", {1, -1, 3, 4}, 0xC1, 0x200, "N1W1", 140},
        {"sides, nobody won", {1, 2, 3, 4}, 0, 0x200, "D2", 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        slots(c.controllers);
        // A marker other than -1 makes the routine return without a change, so it has to be reset
        // before each case. The y is put back too, because the long team line moves it to 110.
        xlate::write(ram, kLineState.address, LineState::marker, int16_t{-1});
        xlate::write(ram, kLines.at(0), TextRecord::y, int16_t{140});
        xlate::write(ram, kLines.at(0), TextRecord::style, kHiddenStyle);
        EXPECT_EQ(build(c.flags, c.type), c.want);
        EXPECT_EQ(xlate::read(ram, kLines.at(0), TextRecord::y), c.y);
        EXPECT_EQ(xlate::read(ram, kLines.at(0), TextRecord::style), 0);
        EXPECT_EQ(xlate::read(ram, kLines.at(0), TextRecord::box), kBox);
        EXPECT_EQ(xlate::read(ram, kLineState.address, LineState::marker), 7);
    }
}

TEST_F(EndLine, BannersGoToWinnerAndLosersAndASecondCallChangesNothing) {
    // A computer winner, a computer loser and a human loser.
    slots({0, 0, 1, -1});
    xlate::write(ram, kHudFlags.address, HudFlags::panels_on, int16_t{1});
    // 0x52 marks slot 1 as winner and slots 0 and 2 as losers. Only slot 2 is human, so the line
    // names N3 as loser.
    EXPECT_EQ(build(0x52, 0), "N3?");
    const auto banners = calls_of(0x80099018);
    // One banner per occupied slot, with the slot number as object number: image 0 goes to the
    // winner in slot 1 and image 1 to the losers in slots 0 and 2. The empty slot 3 gets none.
    ASSERT_EQ(banners.size(), 3u);
    EXPECT_EQ(banners[0].a0, kBannerObjectRecords.at(0));
    EXPECT_EQ(banners[0].a1, kBannerImages.at(1));
    EXPECT_EQ(banners[1].a0, kBannerObjectRecords.at(1));
    EXPECT_EQ(banners[1].a1, kBannerImages.at(0));
    EXPECT_EQ(banners[2].a0, kBannerObjectRecords.at(2));
    EXPECT_EQ(banners[2].a1, kBannerImages.at(1));
    EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::panels_on), 0);
    // Drawn from now on.
    frame();
    EXPECT_FALSE(hidden(ram, kTextLayerNode.address));
    xlate::write(ram, kHudFlags.address, HudFlags::panels_on, int16_t{1});
    // Flags, type and value all differ from the first call, and still the line, the banners, the
    // marker and the panels flag stay as they were.
    EXPECT_EQ(build(0x21, 0x200, 9), "N3?");
    EXPECT_EQ(calls_of(0x80099018).size(), 3u);
    EXPECT_EQ(xlate::read(ram, kLineState.address, LineState::marker), 7);
    EXPECT_EQ(xlate::read(ram, kHudFlags.address, HudFlags::panels_on), 1);
}

TEST_F(EndLine, ALineLongerThanItsBufferIsCutAt63CharactersWithOneLine) {
    slots({1, 2, 3, 4});
    const std::string long_name(40, 'Z');
    put_text(kNames + 0x100, "<" + long_name + ">");
    put_text(kNames + 0x200, "<" + long_name + ">");
    const uint32_t buffer = xlate::read(ram, kLines.at(0), LineText::buffer);
    // Copied before the line is built, to show afterwards that the cut line did not spill past its
    // buffer.
    const std::vector<uint32_t> after = words(buffer + kLineBytes, buffer + kLineBytes + 16);
    testing::internal::CaptureStderr();
    const std::string got = build(0x02, 0x200);
    const std::string log = testing::internal::GetCapturedStderr();
    // The two names with their joining text make 40 + 1 + 40 = 81 characters. The cut keeps 63 of
    // them, the whole first name, the "&" and 22 letters of the second, and byte 63 holds the
    // ending zero.
    EXPECT_EQ(got, (long_name + "&" + long_name).substr(0, 63));
    EXPECT_EQ(ram.u8(buffer + 63), 0);
    EXPECT_EQ(words(buffer + kLineBytes, buffer + kLineBytes + 16), after);
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("end-of-match line cut"), std::string::npos) << log;
}

} // namespace
} // namespace brx::match::test
