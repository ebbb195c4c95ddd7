// The text printer over fixture fonts whose glyphs are bars, corners and
// dots, so that every expected image is written by hand: both fonts, pairs
// and the fallback, '#' '$' '@', the marked parts, mirrored and upward text,
// the measured sizes; then the box cache, string slots, numbers, the heap's
// refusal, the palette list and the position query. Images are also left as
// PNG files for looking.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "file_rom_fixture.h"
#include "game/engine/heap.h"
#include "game/engine/text.h"
#include "game/engine/text_records.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/files.h"
#include "testsupport/png_writer.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kTexts = 0x80110000; // texts, 0x100 apart
// One row of a large glyph, 24 bits; trims the complement of ink, which is taken in 32 bits.
constexpr uint32_t kAllBits = 0xFFFFFF;

// 14-pixel glyphs: 0 dot (0,0); 1 'I' bar at its column 2; 2 'L' corner of
// three columns; 3 '-' twelve columns on row 7; 4 'E' end below first.
Bytes small_font() {
    // A record is 30 bytes: two of header, then 14 rows of 16 bits. A clear bit is ink, so 0xFF
    // throughout means blank.
    Bytes f(5 * 30, 0xFF);
    // ink gives a row with its leftmost column in bit 15 and is stored inverted. columns holds the
    // first column in the high digit and the column after the last in the low one: 0x23 is column
    // 2 alone, 0x0C is columns 0 to 11.
    const auto set = [&](uint32_t g, uint8_t columns, auto ink) {
        f[g * 30] = 0;
        f[g * 30 + 1] = columns;
        for (uint32_t r = 0; r < 14; r++) {
            const uint16_t bits = static_cast<uint16_t>(~ink(r));
            f[g * 30 + 2 + 2 * r] = static_cast<uint8_t>(bits >> 8);
            f[g * 30 + 3 + 2 * r] = static_cast<uint8_t>(bits);
        }
    };
    set(0, 0x01, [](uint32_t r) { return r == 0 ? 0x8000u : 0u; });
    set(1, 0x23, [](uint32_t) { return 0x2000u; });
    set(2, 0x03, [](uint32_t r) { return r == 13 ? 0xE000u : 0x8000u; });
    set(3, 0x0C, [](uint32_t r) { return r == 7 ? 0xFFF0u : 0u; });
    set(4, 0x50, [](uint32_t) { return 0xFFFFu; });
    return f;
}

// 24-pixel glyphs: 0 dot on record row 0; 1 'I' bar at column 0; 2 a corner;
// 3 '-' thirteen columns on record row 11.
Bytes large_font() {
    // A record is 72 bytes: three of header, then 23 rows of 24 bits, again with clear bits as
    // ink. First and end column have a byte each here, end being one past the last.
    Bytes f(4 * 72, 0xFF);
    const auto set = [&](uint32_t g, uint8_t first, uint8_t end, auto ink) {
        f[g * 72] = first;
        f[g * 72 + 1] = end;
        for (uint32_t r = 0; r < 23; r++) {
            const uint32_t bits = ~ink(r) & kAllBits;
            f[g * 72 + 3 + 3 * r] = static_cast<uint8_t>(bits >> 16);
            f[g * 72 + 4 + 3 * r] = static_cast<uint8_t>(bits >> 8);
            f[g * 72 + 5 + 3 * r] = static_cast<uint8_t>(bits);
        }
    };
    set(0, 0, 1, [](uint32_t r) { return r == 0 ? 0x800000u : 0u; });
    set(1, 0, 1, [](uint32_t) { return 0x800000u; });
    set(2, 0, 3, [](uint32_t r) { return r == 22 ? 0xE00000u : 0x800000u; });
    set(3, 0, 13, [](uint32_t r) { return r == 11 ? 0xFFF800u : 0u; });
    return f;
}

// The constructor places tables and fonts, and the tests print through create, then read the box
// record or its image with rows. Glyph numbers, character strings and pair lists share one order,
// so a change to one needs the others changed too.
class TextPrinter : public ::testing::Test {
protected:
    TextPrinter() {
        put(rom::kSmallCharacters.address, "?IL-E");
        put(rom::kLargeCharacters.address, "?IL-");
        // The order of the glyphs as two-byte codes: 0x82 0x49 is entry 1, 'I'. A zero pair ends
        // the list; the large one takes four pairs and gets its own zero.
        const uint8_t pairs[] = {0x81, 0x3F, 0x82, 0x49, 0x82, 0x4C, 0x82, 0x2D, 0x82, 0x45, 0, 0};
        ram.set_bytes(rom::kSmallPairs.address, pairs);
        ram.set_bytes(rom::kLargePairs.address, std::span(pairs).subspan(0, 8));
        ram.set_u16(rom::kLargePairs.address + 8, 0);
        // Fallbacks: a dot at column 1 of row 0 (14) or record row 0 (24).
        Bytes small_fallback(30, 0xFF);
        small_fallback[1] = 0x02;
        small_fallback[2] = 0xBF;
        ram.set_bytes(rom::kSmallFallbackGlyph.address, small_fallback);
        Bytes large_fallback(72, 0xFF);
        large_fallback[0] = 0;
        large_fallback[1] = 2;
        large_fallback[3] = 0xBF;
        ram.set_bytes(rom::kLargeFallbackGlyph.address, large_fallback);
        // Icon of slot 1 ('$0'): 5 at its top left, 6 at (19, 13), 9 at (20, 0) which is not drawn.
        ram.fill(rom::kTextIcons.address, 17 * 256, 0);
        // An icon is 16 rows of 16 bytes, 32 pixels wide, of which 20 are drawn. The 9 at column
        // 20 would show up if one more were.
        const uint32_t icon = rom::kTextIcons.address + 256;
        ram.set_u8(icon, 0x50);
        ram.set_u8(icon + 13 * 16 + 9, 0x06);
        ram.set_u8(icon + 10, 0x90);
        // Every digit prints as 'I', so a number's width depends on its digit count alone.
        put(rom::kDigitCharacters.address, "IIIIIIIIIIIIIIII", false);
        ram.set_u8(rom::kDecimalSeparator.address, 'L');
        put(rom::kNumberSuffixes.address + 0x24, "");
        ram.set_words(rom::kTextPaletteSetup.address, {0xB8000000, 0});
        load_file_rom(ram, FileTableWriter().plain(1, small_font()).plain(2, large_font()));
        call(func_8002910C, ram, {});
    }
    void put(uint32_t at, std::string_view text, bool terminate = true) {
        for (std::size_t i = 0; i < text.size(); i++) {
            ram.set_u8(at + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
        }
        if (terminate) {
            ram.set_u8(at + static_cast<uint32_t>(text.size()), 0);
        }
    }
    // The address returned is also the key of a box made from it. Using n again overwrites the
    // text, so texts needed side by side take different numbers; each has room for 255 characters
    // and the terminator.
    uint32_t text(uint32_t n, std::string_view t) {
        put(kTexts + 0x100 * n, t);
        return kTexts + 0x100 * n;
    }
    uint32_t create(uint32_t key, uint32_t flags) { return call(func_80028E90, ram, regs(sx(key), flags)).v0_u32(); }
    // Rows of the box's image, '.' for 0 and a hex digit otherwise.
    std::vector<std::string> rows(uint32_t box) const {
        const uint32_t image = xlate::read(ram, box, TextBox::image);
        const uint32_t w = xlate::read(ram, box, TextBox::width), h = xlate::read(ram, box, TextBox::height);
        std::vector<std::string> out;
        for (uint32_t y = 0; y < h; y++) {
            std::string row;
            for (uint32_t x = 0; x < w; x++) {
                const uint8_t b = ram.u8(image + y * w / 2 + x / 2);
                const uint8_t v = x % 2 == 0 ? b >> 4 : b & 15;
                row.push_back(v == 0 ? '.' : "0123456789ABCDEF"[v]);
            }
            out.push_back(row);
        }
        return out;
    }
    void save_png(uint32_t box, const std::string& name) const {
        const std::vector<std::string> r = rows(box);
        xlate::test::RgbImage image =
            xlate::test::make_rgb_image(static_cast<uint32_t>(r[0].size()), static_cast<uint32_t>(r.size()));
        for (uint32_t y = 0; y < r.size(); y++) {
            for (uint32_t x = 0; x < r[y].size(); x++) {
                const uint8_t v =
                    static_cast<uint8_t>(r[y][x] == '.' ? 0 : 17 * std::stoi(std::string(1, r[y][x]), nullptr, 16));
                image.set(x, y, v, v, v);
            }
        }
        EXPECT_EQ(xlate::test::write_png(pictures_ / (name + ".png"), image), xlate::test::PngError::None);
    }
    void expect_image(uint32_t box, const std::vector<std::string>& expected, const std::string& name) {
        // Leaves this helper only, not the calling test; it keeps rows from reading a record at
        // address 0.
        ASSERT_NE(box, 0u) << name;
        EXPECT_EQ(rows(box), expected) << name;
        save_png(box, name);
    }
    // n rows of `row`.
    static std::vector<std::string> repeat(std::size_t n, const std::string& row) { return {n, row}; }
    static std::vector<std::string> join(std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    }
    xlate::test::Rdram ram;
    // The test's pictures, for looking at what it drew.
    const std::filesystem::path pictures_ = xlate::test::fresh_dir("text_printer");
};

// A normal glyph advances by its columns plus 1, and the text width is the line's advances plus 1:
// "-" is 12 + 1 + 1 = 14. A line takes 14 rows, or 24 with flag 0x100, and the box has one row
// more. Flag 0x80 gives glyphs a fixed advance of 14 or 24: "II" is 2 * 14 + 1 = 29.
TEST_F(TextPrinter, MeasuredSizes) {
    struct Case {
        std::string_view text;
        uint32_t flags;
        uint16_t width, height, text_width;
    };
    // Box widths are multiples of 16: a text of 14 still fits 16 while 15 already takes 32, and
    // flag 0x01 pushes 14 to 32 too.
    const Case cases[] = {
        {"I", 0, 16, 15, 3},        {"I\nI", 0, 16, 29, 3},   {"I", 0x100, 16, 25, 3},   {"I\nI", 0x100, 16, 49, 3},
        {"-", 0, 16, 15, 14},       {"-#1", 0, 32, 15, 15},   {"-", 0x01, 32, 15, 14},   {"-", 0x101, 48, 25, 15},
        {"", 0, 16, 15, 1},         {"II", 0x80, 32, 15, 29}, {"II", 0x180, 64, 25, 49}, {"E", 0, 16, 15, 5},
        {"I{II}", 0x40, 16, 15, 5}, {"I\n", 0x40, 16, 15, 1}, {"$0", 0, 32, 15, 21},
    };
    uint32_t n = 0;
    for (const Case& c : cases) {
        const uint32_t b = create(text(n++, c.text), c.flags);
        ASSERT_NE(b, 0u);
        EXPECT_EQ(xlate::read(ram, b, TextBox::width), c.width) << c.text << " " << c.flags;
        EXPECT_EQ(xlate::read(ram, b, TextBox::height), c.height) << c.text << " " << c.flags;
        EXPECT_EQ(xlate::read(ram, b, TextBox::text_width), c.text_width) << c.text << " " << c.flags;
        EXPECT_EQ(xlate::read(ram, b, TextBox::image_bytes), c.width * c.height / 2u);
    }
}

TEST_F(TextPrinter, GlyphsAdvancesAndCorners) {
    // 'I' at 0, '#5' to 7, 'L' at 7.
    expect_image(create(text(0, "I#5L"), 0),
                 join(join(repeat(13, "F......F........"), {"F......FFF......"}), {"................"}), "bar_corner");
    // '#' with 'z', 'Z' and '!' advance 35, 35 and 0.
    const uint32_t b = create(text(1, "#z#Z#!I"), 0);
    // 35 + 35 + 0, then 2 for 'I' and the closing 1; the bar of 'I' is therefore at column 70.
    EXPECT_EQ(xlate::read(ram, b, TextBox::text_width), 73);
    EXPECT_EQ(rows(b)[5][70], 'F');
    // The two-byte form of 'I', and a pair missing from the list: the fallback dot.
    expect_image(create(text(2, "\x82\x49\x83\x01"), 0),
                 join(join({"F..F............"}, repeat(13, "F...............")), {"................"}), "pairs");
}

TEST_F(TextPrinter, ColourAppliesAfterItsPairAndIconsKeepTheirOwn) {
    // 'I' takes 2 columns each time and the icon 20: bars at 0, 2 and 24, icon from 4 to 23. Its 5
    // lands on 4 and its 6 on 4 + 19 = 23; the 9 would hit column 24.
    std::vector<std::string> expected = repeat(15, std::string(32, '.'));
    for (uint32_t y = 0; y < 14; y++) {
        expected[y][0] = 'F';
        expected[y][2] = 'B';
        expected[y][24] = 'B';
    }
    expected[0][4] = '5';
    expected[13][23] = '6';
    expect_image(create(text(0, "I@GI$0I"), 0), expected, "colour_icon");
    // Every print starts with 'W' again; '@R' gives 7.
    const uint32_t b = create(text(1, "@RI"), 0);
    EXPECT_EQ(rows(b)[0][0], '7');
    EXPECT_EQ(rows(create(text(2, "I"), 0))[0][0], 'F');
}

TEST_F(TextPrinter, MarkedPartsInNormalAndMarkedMode) {
    // Prints the marked text with flags and the plain text without, in slots n and n + 1, so calls
    // must step n by two.
    const auto same_as = [&](std::string_view t, uint32_t flags, std::string_view plain, uint32_t n) {
        const uint32_t a = create(text(n, t), flags);
        const uint32_t b = create(text(n + 1, plain), 0);
        EXPECT_EQ(rows(a), rows(b)) << t << " " << flags;
        EXPECT_EQ(xlate::read(ram, a, TextBox::text_width), xlate::read(ram, b, TextBox::text_width)) << t;
    };
    // Parts in {} show up only with flag 0x40, parts in <> in both modes; with 0x40 the text
    // outside the marks is hidden.
    same_as("IL{I-}", 0, "IL", 0);
    same_as("IL{I-}", 0x40, "I-", 2);
    same_as("I<L>-", 0, "IL-", 4);
    same_as("I<L>-", 0x40, "L", 6);
}

// In the mirrored image 'I' has its bar at column 7; the pen then moves 2 to column 5, and the
// foot of 'L' runs left to 3.
TEST_F(TextPrinter, MirroredUpwardAndLargeText) {
    // Pen starts at 7 (measured 6 + 1) and moves left; glyphs draw right to left.
    expect_image(create(text(0, "IL"), 0x10),
                 join(join(repeat(13, ".....F.F........"), {"...FFF.F........"}), {"................"}), "mirrored");
    // Upward: the first line on the bottom, the second above it.
    std::vector<std::string> up = join(join(repeat(13, "F..............."), {"FFF............."}),
                                       join(repeat(14, "F..............."), {"................"}));
    expect_image(create(text(1, "I\nL"), 0x20), up, "upward");
    // The 23 record rows start on image row 1, so the box of 25 keeps one blank row above and one
    // below.
    std::vector<std::string> large = join({"................"}, repeat(23, "F..............."));
    large.push_back("................");
    expect_image(create(text(2, "I"), 0x100), large, "large");
    expect_image(create(text(3, "\x83\x01"), 0x100),
                 join(join({"................", ".F.............."}, repeat(23, "................")), {}),
                 "large_fallback");
}

TEST_F(TextPrinter, SameTextHitsTheCacheWithoutDrawing) {
    const uint32_t t = text(0, "IL");
    const uint32_t b = create(t, 0);
    ASSERT_NE(b, 0u);
    const uint32_t image = xlate::read(ram, b, TextBox::image);
    ram.set_u8(image + 5, 0x33); // a redraw would clear this
    EXPECT_EQ(create(t, 0), b);
    EXPECT_EQ(ram.u8(image + 5), 0x33);
    EXPECT_EQ(create(t, 0x10000), b) << "only the low 16 bits are flags";
    EXPECT_NE(create(t, 0x04), b) << "other flags";
    // Same address, length and flags, so only the contents can tell the texts apart. Both boxes
    // now carry the key t.
    ram.set_u8(t + 1, 'I');
    const uint32_t changed = create(t, 0);
    EXPECT_NE(changed, b) << "one changed byte";
    EXPECT_EQ(xlate::read(ram, changed, TextBox::key), t);
    // A free box has key 0, so 0 is refused as a text and matches no box here.
    EXPECT_EQ(create(0, 0), 0u);
    call(func_80029030, ram, regs(0, 0)); // frees nothing
    EXPECT_EQ(xlate::read(ram, b, TextBox::key), t);
}

TEST_F(TextPrinter, KeyLengthAndChecksum) {
    // Byte i is shifted left by i % 8 and added: the 9 at index 8 starts over at weight 1, and
    // 0xFF counts as 255, not -1, giving 510.
    const uint32_t t = text(0, "\x01\x02\x03\x04\x05\x06\x07\x08\x09\xFF");
    const uint32_t record = 0x80120000;
    ram.set_u32(record, t);
    call(func_80027740, ram, regs(sx(record)));
    // 1 + 4 + 12 + 32 + 80 + 192 + 448 + 1024 + 9 + 0xFF * 2
    EXPECT_EQ(ram.u16(record + 0x14), 10);
    EXPECT_EQ(ram.u16(record + 0x16), 1 + 4 + 12 + 32 + 80 + 192 + 448 + 1024 + 9 + 0x1FE);
    ram.set_u32(record, kNumberKeyBit | 5);
    call(func_80027740, ram, regs(sx(record)));
    EXPECT_EQ(ram.u16(record + 0x14), 0);
    EXPECT_EQ(ram.u16(record + 0x16), 0);
}

TEST_F(TextPrinter, NumberWordsAreKeyedByTheWordAndPrintNegativeFrom0x80000) {
    // Digits are all 'I' (2 pixels); '-' is 13 pixels on row 7.
    const uint32_t positive = create(kNumberKeyBit | 524287, 0);
    const uint32_t negative = create(kNumberKeyBit | 0x80000, 0);
    ASSERT_NE(positive, 0u);
    ASSERT_NE(negative, 0u);
    EXPECT_EQ(xlate::read(ram, positive, TextBox::text_width), 13); // six digits
    EXPECT_EQ(xlate::read(ram, negative, TextBox::text_width), 26); // '-' and six digits
    EXPECT_EQ(xlate::read(ram, negative, TextBox::key), kNumberKeyBit | 0x80000);
    EXPECT_EQ(xlate::read(ram, negative, TextBox::length), 0);
    EXPECT_EQ(rows(negative)[7].substr(0, 14), "FFFFFFFFFFFF.F") << "'-' leads";
    EXPECT_EQ(create(kNumberKeyBit | 0x80000, 0), negative);
    EXPECT_NE(create(kNumberKeyBit | 0x80000, 0x2000), negative);
    call(func_80029030, ram, regs(sx(kNumberKeyBit | 0x80000), 0));
    EXPECT_EQ(xlate::read(ram, negative, TextBox::key), 0u);
}

TEST_F(TextPrinter, AllBoxesInUseAndHeapFailureGiveNoBox) {
    for (uint32_t i = 0; i < kTextBoxCount; i++) {
        ASSERT_NE(create(text(i, "I"), static_cast<uint32_t>(i)), 0u) << i; // flags tell them apart
    }
    EXPECT_EQ(create(text(0, "I"), 0x200), 0u);
    EXPECT_EQ(call(func_80028D40, ram, regs(sx(kTexts), 0x200)).v0_u32(), 0u);
    // Free one; then fill the heap so that its image cannot be had.
    const uint32_t first = xlate::read(ram, kTextWords.address, TextWords::boxes);
    call(func_80028FCC, ram, regs(sx(first)));
    // Large requests first, small ones last: the image just freed is 16 * 15 / 2 = 120 bytes, too
    // small a gap for 0x100 but still enough for the new 'L'. Only the 0x10 requests fill it up.
    while (call(func_800007F4, ram, regs(0x10000)).v0_u32() != 0) {
    }
    while (call(func_800007F4, ram, regs(0x100)).v0_u32() != 0) {
    }
    while (call(func_800007F4, ram, regs(0x10)).v0_u32() != 0) {
    }
    EXPECT_EQ(create(text(1, "L"), 0), 0u);
    // The failed call must leave the box free; a key without an image would keep it from being
    // used again.
    EXPECT_EQ(xlate::read(ram, first, TextBox::key), 0u);
    EXPECT_EQ(xlate::read(ram, first, TextBox::image), 0u);
}

TEST_F(TextPrinter, FreeingABoxReleasesTheStringSlotOfItsText) {
    // func_80027464 claims a slot under two keys and func_800273A4 finds it again. A slot whose
    // first key is 0 is free, so a first key of 0 is refused.
    const uint32_t slot = call(func_80027464, ram, regs(11, 22)).v0_u32();
    const uint32_t second = call(func_80027464, ram, regs(33, 44)).v0_u32();
    ASSERT_NE(slot, 0u);
    EXPECT_EQ(second, slot + StringSlot::size);
    EXPECT_EQ(call(func_800273A4, ram, regs(11, 22)).v0_u32(), slot);
    EXPECT_EQ(call(func_80027464, ram, regs(0, 22)).v0_u32(), 0u);
    put(slot, "IL");
    call(func_80028FCC, ram, regs(sx(create(slot, 0))));
    EXPECT_EQ(xlate::read(ram, slot, StringSlot::key_a), 0u);
    EXPECT_EQ(ram.u8(slot), 0);
    // A text inside the second slot releases that slot and leaves the third alone.
    const uint32_t third = call(func_80027464, ram, regs(55, 66)).v0_u32();
    ASSERT_EQ(third, slot); // the first free one
    // Late in the slot, so the release has to go by address range and not just by the slot's first
    // byte.
    put(second + 0x7C, "I");
    call(func_80028FCC, ram, regs(sx(create(second + 0x7C, 0))));
    EXPECT_EQ(xlate::read(ram, second, StringSlot::key_a), 0u);
    EXPECT_EQ(xlate::read(ram, third, StringSlot::key_a), 55u);
    // The keys are all new, so each call needs a free slot, and the count is exact: one call more
    // gets 0.
    for (uint32_t i = 1; i < kStringSlotCount; i++) { // the third holds one
        ASSERT_NE(call(func_80027464, ram, regs(100 + i, 1)).v0_u32(), 0u) << i;
    }
    EXPECT_EQ(call(func_80027464, ram, regs(999, 1)).v0_u32(), 0u);
}

TEST_F(TextPrinter, PaletteListIsSevenCommands) {
    constexpr uint32_t kPointer = 0x80120000, kList = 0x80120100;
    ram.set_u32(kPointer, kList);
    call(func_80029070, ram, regs(sx(kPointer)));
    EXPECT_EQ(ram.u32(kPointer), kList + 56);
    const uint32_t expected[] = {0x06000000, 0x00034AD0, 0xFD100000, 0x80034B00, 0xE8000000, 0,          0xF5000100,
                                 0x07000000, 0xE6000000, 0,          0xF0000000, 0x0703C000, 0xE7000000, 0};
    for (uint32_t i = 0; i < 14; i++) {
        EXPECT_EQ(ram.u32(kList + 4 * i), expected[i]) << i;
    }
    // The seven commands do not end the list, so the walker needs this one to stop.
    ram.set_words(kList + 56, {0xB8000000, 0});
    const xlate::test::DisplayListWalk walk = xlate::test::walk_display_list(ram, kList);
    EXPECT_TRUE(walk.ok()) << walk.error;
}

TEST_F(TextPrinter, PositionQuery) {
    const uint32_t t = text(0, "IL@G{I}\n");
    // The high half of the result is the advance, the low half the x before the character; n
    // counts bytes of the text. Marks and hidden characters count 4 each, '@G' 0. With 0x40 the
    // 'I' at byte 5 is at 4 + 4 + 0 + 4 = 12.
    const auto query = [&](uint32_t n, uint32_t flags = 0) {
        return call(func_80028614, ram, regs(sx(t), flags, n)).v0_u32();
    };
    EXPECT_EQ(query(0), 2u << 16 | 0);
    EXPECT_EQ(query(1), 4u << 16 | 2);
    EXPECT_EQ(query(2), 0u << 16 | 6);  // '@G'
    EXPECT_EQ(query(4), 4u << 16 | 6);  // '{'
    EXPECT_EQ(query(5), 4u << 16 | 10); // hidden 'I'
    EXPECT_EQ(query(8), 2u << 16 | 0);  // after the line feed: the terminator as glyph 0
    EXPECT_EQ(query(100), 2u << 16 | 0);
    EXPECT_EQ(query(5, 0x40), 2u << 16 | 12); // visible in marked mode
    // Being hidden, it does not start a new line, so x goes on: 12 + 2 + 4 = 18.
    EXPECT_EQ(query(7, 0x40), 4u << 16 | 18); // hidden line feed
}

TEST_F(TextPrinter, EndFreesEverythingBackToTheHeap) {
    // Both boxes are left in use, so their images have to be given back by func_8002924C.
    create(text(0, "IL"), 0);
    create(text(1, "I"), 0x1F);
    call(func_8002924C, ram, {});
    // Everything returned: one block as big as the whole heap fits again.
    EXPECT_NE(call(func_800007F4, ram, regs(0x1F0000)).v0_u32(), 0u);
}

} // namespace

} // namespace brx::test
