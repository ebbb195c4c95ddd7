// The on-screen keyboard's edits of texts in RDRAM, one frame of input each:
// typing at the limit, deletes in an empty text, on a text's zero byte and
// inside it, a gap in a full text; the scrolling table's wrap from its last
// page, NEXT by text kind and START landing on END.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "game/front_end/keyboard.h"
#include "game/front_end/pak_save_image_records.h"
#include "menu_fixture.h"
#include "menu_words.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using N = NameEntryState;
using W = RecordWorkArea;
using namespace menu;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// A keyboard frame also returns this number while the entry stays on its own screen, so the tests
// compare the result with 31.
constexpr uint32_t kScreen = 31;
constexpr uint32_t kTable = 0x80330000;

class Keyboard : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // Every table's row r, column x shows 'a' + r (the gaps '-').
        for (uint32_t r = 0; r < 6; r++) {
            // A row takes 20 bytes. Bytes 5, 6, 12 and 13 are gaps, so a test must put the cursor
            // on another column to type a letter.
            for (uint32_t b = 0; b < 20; b++) {
                ram.set_u8(kTable + 20 * r + b,
                           static_cast<uint8_t>(b == 5 || b == 6 || b == 12 || b == 13 ? '-' : 'a' + r));
            }
        }
        // The keyboard gets its table's address from this routine; the result is sign-extended as
        // a 32-bit value in a 64-bit register.
        on_call(0x800956A8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kTable); });
        write(ram, kMenuGlobals.address, MenuGlobals::screen, int16_t{kScreen});
    }
    // Asking for a buffer also selects the text: N::field is left at this kind. set_text and text
    // both go through here, so a frame after set_text edits the text just set.
    uint32_t buffer_of(int32_t kind) {
        set(N::field, kind);
        return call(xlate::get_function(0x800B395C), ram, regs()).v0_u32();
    }
    void set_text(int32_t kind, const std::string& text, int32_t cursor) {
        const uint32_t b = buffer_of(kind);
        // All 17 bytes are written, so the text ends in a zero byte and nothing of a longer text
        // from the case before is left behind it.
        for (uint32_t i = 0; i < 17; i++) {
            ram.set_u8(b + i, i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
        set(N::text_cursor, cursor);
    }
    std::string text(int32_t kind) {
        const uint32_t b = buffer_of(kind);
        std::string s;
        // The bound ends the read even if an edit has overwritten the closing zero byte.
        for (uint32_t i = 0; i < 17 && ram.u8(b + i) != 0; i++) {
            s += static_cast<char>(ram.u8(b + i));
        }
        return s;
    }
    void set(auto field, int32_t v) { write(ram, kScratchWords, field, v); }
    int32_t get(auto field) const { return read(ram, kScratchWords, field); }
    // Both button words are written for each frame, so a button from the last call cannot act
    // again. The result is the screen to go to, or the keyboard's own.
    int32_t frame(uint16_t pressed, uint16_t repeat = 0) {
        write(ram, kMenuPad.address, MenuPad::pressed, pressed);
        write(ram, kMenuPad.address, MenuPad::repeat, repeat);
        return call(xlate::get_function(0x800B3FA0), ram, regs()).v0_s32();
    }
};

TEST_F(Keyboard, EditsOfTextBuffers) {
    struct Case {
        const char* what;
        int32_t kind;
        std::string text;
        int32_t cursor;
        uint16_t pressed;
        std::string want;
        int32_t want_cursor;
    };
    // With the key at column 3, row 0 the typed character is 'a'. Kind 3 holds 14 characters, so
    // at cursor 13 the N is replaced and the cursor stays; kind 4 holds 15, so cursor 14 is its
    // last place. The gap case puts 'a' before C, moves the rest right and drops the N. A delete
    // on the zero byte takes the character before it and steps back, while one inside the text
    // takes the character under the cursor.
    const Case cases[] = {
        {"typing at the limit", 3, "ABCDEFGHIJKLMN", 13, kButtonA, "ABCDEFGHIJKLMa", 13},
        {"typing moves on", 0, "AB", 2, kButtonA, "ABa", 3},
        {"variant name's limit", 4, "ABCDEFGHIJKLMN", 14, kButtonA, "ABCDEFGHIJKLMNa", 14},
        {"delete in an empty text", 1, "", 0, kButtonB, "", 0},
        {"delete on the zero byte", 2, "AB", 2, kButtonB, "A", 1},
        {"delete inside", 5, "ABC", 1, kButtonB, "AC", 1},
        {"a gap in a full text", 0, "ABCDEFGHIJKLMN", 2, kButtonCUp, "ABaCDEFGHIJKLM", 3},
        {"R stops at the end", 0, "AB", 2, kButtonR, "AB", 2},
        {"R moves on", 0, "AB", 1, kButtonR, "AB", 2},
        {"L stops at 0", 0, "AB", 0, kButtonL, "AB", 0},
    };
    for (const Case& c : cases) {
        set(N::column, 3);
        set(N::row, 0);
        set_text(c.kind, c.text, c.cursor);
        EXPECT_EQ(frame(c.pressed), 31) << c.what;
        EXPECT_EQ(text(c.kind), c.want) << c.what;
        EXPECT_EQ(get(N::text_cursor), c.want_cursor) << c.what;
    }
}

TEST_F(Keyboard, DownFromRowFiveOfTheLastPageWrapsToTheFirstRow) {
    // Element 0 has to be of the table's type here, because its value holds the first table row in
    // view.
    write(ram, element(kScreen, 0), ScreenElement::type, uint16_t{0x7C83});
    set(N::table_rows, 10);
    struct Case {
        int32_t first, row, repeat, want_first, want_row;
    };
    // Ten rows with six in view give first rows 0 to 4. Down from row 5 scrolls 2 to 3, but at 4
    // it goes to the top, 0 and 0. Up from the top goes to 4 and 5.
    const Case cases[] = {
        {4, 5, kButtonDown, 0, 0},
        {2, 5, kButtonDown, 3, 5},
        {0, 0, kButtonUp, 4, 5},
        {3, 0, kButtonUp, 2, 0},
    };
    for (const Case& c : cases) {
        set(N::column, 7);
        write(ram, element(kScreen, 0), ScreenElement::value, static_cast<uint16_t>(c.first));
        set(N::row, c.row);
        // The cursor moves on the repeat word; no button is newly pressed.
        frame(0, static_cast<uint16_t>(c.repeat));
        EXPECT_EQ(read(ram, element(kScreen, 0), ScreenElement::value), c.want_first);
        EXPECT_EQ(get(N::row), c.want_row);
        EXPECT_EQ(read(ram, kMenuFrameWords.address, MenuFrameWords::sound), kSoundCursor);
    }
}

TEST_F(Keyboard, NextLeavesForTheSingleTextsAndStepsThroughTheProfilesThree) {
    // The second number is the text that follows, or -1 where NEXT leaves the keyboard. The
    // profile's texts go from 1 to 0 to 2.
    const std::pair<int32_t, int32_t> cases[] = {{3, -1}, {4, -1}, {5, -1}, {1, 0}, {0, 2}};
    for (const auto& [kind, next] : cases) {
        set(N::column, 15);
        set(N::row, 4);
        set(N::field, kind);
        set(N::text_cursor, 3);
        // 512 is the result on leaving; a step to another text stays on screen 31 and puts the
        // text cursor, set to 3 above, back to 0.
        EXPECT_EQ(frame(kButtonA), next < 0 ? 512 : 31) << "kind " << kind;
        if (next >= 0) {
            EXPECT_EQ(get(N::field), next);
            EXPECT_EQ(get(N::text_cursor), 0);
        }
    }
}

TEST_F(Keyboard, StartLandsOnEndWithoutTyping) {
    set(N::column, 2);
    set(N::row, 1);
    set_text(0, "AB", 2);
    // A is pressed in the same frame, on a letter key. START takes the frame, so the text must
    // still be "AB" afterwards.
    EXPECT_EQ(frame(kButtonStart | kButtonA), 31);
    EXPECT_EQ(get(N::column), 15);
    EXPECT_EQ(get(N::row), 5);
    EXPECT_EQ(text(0), "AB");
    // END hands over to the profile's end of entry.
    on_call(0x800B3E48, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(30); });
    // Now A alone acts on the key START moved to, and the frame passes on the result of the
    // routine answered above.
    EXPECT_EQ(frame(kButtonA), 30);
    EXPECT_EQ(cursor(kScreen), 6);
}

TEST_F(Keyboard, AVariantNameIsTakenAtMostFifteenCharactersLongAndCopiedBackWithoutTheNickname) {
    const uint32_t name = kRecordWorkArea.address + W::second_text;
    const uint32_t nickname = kRecordWorkArea.address + W::third_text;
    const std::string longer = "ABCDEFGHIJKLMNOP"; // 16, running into the nickname
    // No zero byte is written after the 16 characters, so the entry has to stop by its own limit
    // and not at the end of the string.
    for (uint32_t i = 0; i < 16; i++) {
        ram.set_u8(name + i, static_cast<uint8_t>(longer[i]));
    }
    ram.set_u8(nickname, 'Q');
    // Argument 2 opens the entry for kind 4, which takes A to O and leaves out the P.
    call(xlate::get_function(0x800B3550), ram, regs(2));
    EXPECT_EQ(get(N::field), 4);
    EXPECT_EQ(text(4), "ABCDEFGHIJKLMNO");
    // Copying back puts the closing zero over the P at byte 15, the name's last byte; the
    // nickname's first byte must keep its Q.
    call(xlate::get_function(0x800B3B9C), ram, regs(0));
    EXPECT_EQ(ram.u8(name + 15), 0);
    EXPECT_EQ(ram.u8(nickname), 'Q');
    EXPECT_EQ(get(N::copied_back), 1);
}

} // namespace
} // namespace brx::front_end::test
