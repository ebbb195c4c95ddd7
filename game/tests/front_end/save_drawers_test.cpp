// The save-record and text-entry drawers: entry fields by parameter with
// the text cursor, the character grid's cursor and page, the record card's
// widths, the record name and the working record's texts.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "drawer_fixture.h"
#include "game/front_end/pak_save_image_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;

// Both loaders take what they load as their second argument, a message number here and a text
// address for the one below, so loaded_by() can read either.
constexpr uint32_t kMessageLoader = 0x80095718;
constexpr uint32_t kTextLoader = 0x800B7A24;
constexpr uint32_t kOwnerName = 0x80300000;
// The edited texts lie in this area at offsets 0, 0x28 and 0x38.
constexpr uint32_t kWorkArea = 0x80061040;

class SaveDrawers : public DrawerFixture {
protected:
    // Sets the four words of the entry state the drawers read. The field word decides which entry
    // field gets the text cursor, and column and row place the cursor in the character grid.
    void entry_words(int32_t column, int32_t row, int32_t field, int32_t cursor) {
        write(ram, kScratchWords, NameEntryState::column, column);
        write(ram, kScratchWords, NameEntryState::row, row);
        write(ram, kScratchWords, NameEntryState::field, field);
        write(ram, kScratchWords, NameEntryState::text_cursor, cursor);
    }
    // Keeps the order of the calls, so a comparison checks the sequence of labels and texts as
    // well as their presence.
    std::vector<uint32_t> loaded_by(uint32_t loader) const {
        std::vector<uint32_t> a;
        for (const TracedCall& t : trace()) {
            if (t.address == loader) {
                a.push_back(t.a1);
            }
        }
        return a;
    }
};

TEST_F(SaveDrawers, EntryFieldsShowTheirLabelAndValueInTheirBoxAndNothingPastTen) {
    struct Case {
        uint16_t p;
        uint32_t label;
        std::optional<uint32_t> text;
        uint32_t corner;
    };
    // The low byte of the element type is the parameter. It selects the label's message, the
    // text's address and the first vertex of the box: 6, 8 or 10. Parameter 8 takes its text from
    // the address that the hooked 0x800BBB68 returns, and 9 and 10 have a label but no text.
    const Case cases[] = {
        {0, 705, kWorkArea, 6},        {1, 691, kWorkArea + 0x28, 6},  {2, 692, kWorkArea + 0x38, 6},
        {3, 706, kWorkArea, 6},        {4, 832, kWorkArea, 8},         {5, 832, kWorkArea, 10},
        {6, 831, kWorkArea + 0x28, 8}, {7, 831, kWorkArea + 0x38, 10}, {8, 706, kOwnerName, 6},
        {9, 691, std::nullopt, 0},     {10, 692, std::nullopt, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        reset();
        // The loaders answer 0, so the commands checked here do not depend on any loaded image.
        answer({kMessageLoader, kTextLoader}, 0);
        on_call(0x800BBB68, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kOwnerName); });
        // Field 20 matches none of the parameters, so no text cursor adds commands or vertices.
        entry_words(0, 0, 20, 0);
        element(static_cast<uint16_t>(0x7D00 | c.p));
        run(0x800A0034, regs(kDrawerCell, kDrawerElement));
        EXPECT_EQ(loaded_by(kMessageLoader), std::vector<uint32_t>{c.label});
        const auto texts = loaded_by(kTextLoader);
        const auto cmd = commands();
        if (c.text) {
            EXPECT_EQ(texts, std::vector<uint32_t>{*c.text});
            const uint32_t q = c.corner;
            // The box is two triangles between vertices q and q + 1 and the shared vertices 4 and
            // 5. For a field with a text this same command has to appear twice.
            const dl::CommandWords box = dl::triangles({q, q + 1, 5}, {q, 5, 4});
            EXPECT_EQ(std::count(cmd.begin(), cmd.end(), box), 2);
        } else {
            EXPECT_TRUE(texts.empty());
            EXPECT_EQ(cmd.size(), 9u); // backing, label, their colours and combines
        }
    }
    reset();
    // Parameter 11 is the first one past the table; the drawer must leave the display list
    // untouched.
    element(0x7D0B);
    run(0x800A0034, regs(kDrawerCell, kDrawerElement));
    EXPECT_TRUE(written().empty());
}

TEST_F(SaveDrawers, TheTextCursorBlinksUnderTheEditedCharacterOfAFieldWithAText) {
    struct Case {
        uint16_t p;
        int32_t field;
        uint8_t blink;
        bool shown;
    };
    // A pulse of 0x3F hides the cursor, while 0x40 and 0x80 show it. The fourth row edits another
    // field, and the fifth edits a field without a text; both stay without a cursor in spite of a
    // pulse of 0xC0.
    for (const Case& c : {Case{1, 1, 0x40, true}, Case{1, 1, 0x80, true}, Case{1, 1, 0x3F, false},
                          Case{1, 2, 0xC0, false}, Case{9, 9, 0xC0, false}}) {
        SCOPED_TRACE(c.p);
        reset();
        answer({kMessageLoader, kTextLoader}, 0);
        // The hooked measurement packs two numbers into one word: the character's width, 8, in the
        // high half and its start, 24, in the low half. The corners below follow from them.
        on_call(0x80028614, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(8u << 16 | 24u); });
        entry_words(0, 0, c.field, 3);
        write(ram, kScreenDriver.address, ScreenDriver::pulse, c.blink);
        element(static_cast<uint16_t>(0x7D00 | c.p));
        run(0x800A0034, regs(kDrawerCell, kDrawerElement));
        if (!c.shown) {
            // The vertex pool is used for the cursor alone here, so an untouched pool proves that
            // none was drawn.
            EXPECT_EQ(pool_used(), 0u);
            continue;
        }
        // The measurement gets the field's own text and the cursor's position of 3, and it is the
        // first call traced.
        EXPECT_EQ(trace()[0].a0, kWorkArea + 0x28);
        EXPECT_EQ(trace()[0].a2, 3u);
        // x 24 x 210 / 240 = 21 to 32 x 210 / 240 + 1 = 29.
        EXPECT_EQ(pool_vertices(), (std::vector<Vertex>{{21, -6, 0, 0, 0, 0xFFFFFFFF},
                                                        {29, -6, 0, 0, 0, 0xFFFFFFFF},
                                                        {21, 8, 0, 0, 0, 0xFFFFFFFF},
                                                        {29, 8, 0, 0, 0, 0xFFFFFFFF}}));
        EXPECT_TRUE(has(commands(), {0xB1222624, 0x00222420}));
    }
}

TEST_F(SaveDrawers, TheGridCursorStandsByColumnWithOrWithoutTheMarkerAndAPendingPageDropsTheCommands) {
    struct Case {
        uint16_t type;
        int32_t column;
        std::optional<int32_t> x;
    };
    // The same column stands at a different x for type 0x7C80, which has the marker: column 4
    // moves from 11 to 23. Column 15 has no cursor at all.
    for (const Case& c : {Case{0x7C00, 4, 11}, Case{0x7C00, 5, 29}, Case{0x7C80, 4, 23}, Case{0x7C80, 5, 35},
                          Case{0x7C00, 10, 95}, Case{0x7C00, 15, std::nullopt}}) {
        SCOPED_TRACE(c.column);
        reset();
        box(100, 256, 84);
        // The image getter must answer with a real image; with 0 the whole drawing is dropped, as
        // the end of the test shows.
        answer({kImageGetter}, kDrawerBox);
        on_call(0x800956A8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(0x80300000); });
        entry_words(c.column, 2, 0, 0);
        element(c.type, 3);
        run(0x8009F360, regs(kDrawerCell, kDrawerElement));
        const auto cmd = commands();
        const dl::CommandWords ring = dl::primitive_colour(0xC8C8C896);
        if (!c.x) {
            EXPECT_EQ(pool_used(), 0u);
            EXPECT_FALSE(has(cmd, ring));
        } else {
            const auto v = pool_vertices();
            ASSERT_EQ(v.size(), 8u);
            // The ring reaches 6 to the left and 7 to the right of x, and from 5 above to 8 below
            // the row's 24. For x 11 that is 5 to 18 across and 19 to 32 down.
            EXPECT_EQ(v[0].x, *c.x - 6);
            EXPECT_EQ(v[0].y, 24 - 5);
            EXPECT_EQ(v[7].x, *c.x + 7);
            EXPECT_EQ(v[7].y, 24 + 8);
            EXPECT_TRUE(has(cmd, ring));
        }
        // Six bands of 14 rows of the page.
        EXPECT_TRUE(has(cmd, {0xF4000000 | 56 * 5, 0x071FE000 | 56 * 6}));
        EXPECT_TRUE(has(cmd, {0xB1161A18, 0x00161814}));
        EXPECT_EQ(trace()[0].address, 0x800956A8u);
        // The page is looked up with the element's type and value, and the address it returns is
        // what the image getter is asked for next.
        EXPECT_EQ(trace()[0].a0, c.type);
        EXPECT_EQ(trace()[0].a1, 3u);
        EXPECT_EQ(trace()[1].a0, 0x80300000u);
    }
    // Not ready: the cell keeps its pointer, the pool its advance.
    reset();
    answer({kImageGetter}, 0);
    on_call(0x800956A8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    entry_words(3, 0, 0, 0);
    element(0x7C00);
    run(0x8009F360, regs(kDrawerCell, kDrawerElement));
    EXPECT_TRUE(written().empty());
    // The eight vertices of 16 bytes are taken from the pool before the image turns out to be
    // missing, so 128 bytes stay used although no command is written.
    EXPECT_EQ(pool_used(), 8u * 16);
}

TEST_F(SaveDrawers, TheRecordCardStretchesTextsFrom99TexelsAndAnEmptyRecordShowsOnlyItsBacking) {
    struct Case {
        int16_t width;
        uint32_t text; // what the text loader gives
        bool stretched;
    };
    // With no text image (the cache full) the texts' quads 1 and 3 are left
    // out and nothing reads a width at address 0; the captions stay.
    for (const Case& c : {Case{98, kDrawerBox, false}, Case{99, kDrawerBox, true}, Case{200, 0, false}}) {
        SCOPED_TRACE(c.width);
        reset();
        box(c.width);
        answer({kMessageLoader}, kDrawerBox);
        answer({kTextLoader}, c.text);
        // A record that is not empty; the 0 answered at the end of the test takes the early way
        // out.
        on_call(0x800BC344, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 2; });
        on_call(0x800BC294, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(0x80300000); });
        on_call(0x800BC2EC, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(0x80300100); });
        element(0x7903);
        run(0x800A08AC, regs(kDrawerCell, kDrawerElement));
        const auto cmd = commands();
        // The width becomes a texture coordinate in 1/32 texels in the high half of the word: 99 x
        // 32 = 3168, or 0x0C60, makes 0x0C600000.
        const uint32_t s = static_cast<uint32_t>(c.width) << 21;
        EXPECT_EQ(has(cmd, {0xB214000A, s}) && has(cmd, {0xB214000E, s | 0x1C0}), c.stretched);
        EXPECT_EQ(has(cmd, {0xB214001A, s}) && has(cmd, {0xB214001E, s | 0x1C0}), c.stretched);
        EXPECT_EQ(loaded_by(kMessageLoader), (std::vector<uint32_t>{708, 454}));
        // Both texts are requested even when the loader answers 0; the missing image affects just
        // the quads drawn afterwards.
        EXPECT_EQ(loaded_by(kTextLoader), (std::vector<uint32_t>{0x80300000, 0x80300100}));
        EXPECT_TRUE(has(cmd, {0xB1020604, 0x00020400}) && has(cmd, {0xB1121614, 0x00121410}));
        EXPECT_EQ(has(cmd, {0xB10A0E0C, 0x000A0C08}), c.text != 0);
        EXPECT_EQ(has(cmd, {0xB11A1E1C, 0x001A1C18}), c.text != 0);
        // With no image the list ends in a no-op that carries the text loader's address, in place
        // of the second text's quad.
        const dl::CommandWords last = c.text != 0 ? dl::CommandWords{0xB11A1E1C, 0x001A1C18}
                                                  : dl::CommandWords{dl::command(dl::kSpNoop), kTextLoader};
        EXPECT_EQ(cmd.back(), last);
    }
    reset();
    on_call(0x800BC344, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    element(0x7903);
    run(0x800A08AC, regs(kDrawerCell, kDrawerElement));
    // An empty record gets a colour, one nested display list and a second colour, and no captions.
    EXPECT_EQ(commands(), (std::vector<dl::CommandWords>{
                              {0xFA000000, 0x6464644B}, {0x06000000, 0x000D4F70}, {0xFA000000, 0xC8C8C896}}));
}

TEST_F(SaveDrawers, RecordNamesShowTheirTextOrTheSlotsMessageAndTheWorkingRecordItsTwoTexts) {
    constexpr uint32_t kRecord = 0x80300000;
    // The element's value matters just for an empty name, where it chooses between messages 701
    // and 702.
    for (const uint16_t value : {0, 1}) {
        for (const uint8_t first : {uint8_t{0}, uint8_t{'A'}}) {
            reset();
            answer({kTextLoader, 0x80099A1C, 0x80099C80}, kDrawerBox);
            on_call(0x800BC254, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kRecord); });
            // The first byte decides whether the record has a name: 0 leads to the message, and
            // any other start has the record's own address loaded as text.
            ram.set_u8(kRecord, first);
            element(0x7805, value);
            run(0x8009F16C, regs(kDrawerCell, kDrawerElement));
            // The low byte of type 0x7805 is the slot number passed to the record lookup.
            EXPECT_EQ(trace()[0].a0, 5u);
            if (first != 0) {
                EXPECT_EQ(loaded_by(kTextLoader), std::vector<uint32_t>{kRecord});
                // The image the loader returned is what goes on to be drawn, not the text's
                // address.
                EXPECT_EQ(loaded_by(0x80099A1C), std::vector<uint32_t>{kDrawerBox});
            } else {
                EXPECT_EQ(loaded_by(0x80099C80), std::vector<uint32_t>{value != 0 ? 702u : 701u});
            }
        }
    }
    reset();
    answer({kTextLoader}, 0);
    run(0x800A05E4, regs(kDrawerCell, kDrawerElement));
    EXPECT_EQ(loaded_by(kTextLoader), (std::vector<uint32_t>{kWorkArea + 0x28, kWorkArea + 0x38}));
    // The loader answers 0 here, and the drawer still has to end with exactly 18 commands.
    EXPECT_EQ(commands().size(), 3u + 4 + 3 + 2 * 4);
}

} // namespace
} // namespace brx::front_end::test
