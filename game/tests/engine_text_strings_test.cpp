// Text strings and numbers: copies and appends with the addresses the
// composers chain on, the two marked copies, '#' advance pairs, base-36
// values and the number formatter with its digit, separator and suffix tables.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "game/engine/text.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// The source and destination lie 0x400 bytes apart, well beyond the longest text used here, so a
// copy cannot run into its own source.
constexpr uint32_t kSource = 0x80100000;
constexpr uint32_t kDest = 0x80100400;
// Digits that are not ASCII digits, so that every one comes from the table.
constexpr std::string_view kDigits = "QRSTUVWXYZabcdef";

// Each test gets a fresh fixture, so the tables written by the constructor and the 0xEE filling
// are in place at its start whatever another test left behind.
class TextStrings : public ::testing::Test {
protected:
    TextStrings() {
        // The sixteen digit characters go in without a terminator, because the table is indexed by
        // digit and the byte after it belongs to something else.
        put(rom::kDigitCharacters.address, kDigits, false);
        ram.set_u8(rom::kDecimalSeparator.address, ',');
        // Entries are 4 bytes apart and each text takes 3 with its terminator, so the seventh
        // starts at offset 0x18. The longer "big" sits apart from them at 0x24.
        const char* suffixes[] = {"sg", "pt", "sh", "si", "sj", "sk", "sl"};
        for (uint32_t i = 0; i < 7; i++) {
            put(rom::kNumberSuffixes.address + 4 * i, suffixes[i]);
        }
        put(rom::kNumberSuffixes.address + 0x24, "big");
        // With 0xEE in place of zeros, a terminator that was never written, or a byte written too
        // far, shows up in the checks.
        ram.fill(kDest, 256, 0xEE);
    }
    void put(uint32_t at, std::string_view text, bool terminate = true) {
        for (std::size_t i = 0; i < text.size(); i++) {
            ram.set_u8(at + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
        }
        if (terminate) {
            ram.set_u8(at + static_cast<uint32_t>(text.size()), 0);
        }
    }
    // Takes an exact number of bytes, zeros included, for copies that write no terminator or where
    // the terminator itself is to be compared. string_at instead stops at the first zero and has
    // no other bound.
    std::string read(uint32_t at, uint32_t count) const {
        std::string out;
        for (uint32_t i = 0; i < count; i++) {
            out.push_back(static_cast<char>(ram.u8(at + i)));
        }
        return out;
    }
    std::string string_at(uint32_t at) const {
        std::string out;
        while (ram.u8(at) != 0) {
            out.push_back(static_cast<char>(ram.u8(at++)));
        }
        return out;
    }
    // The digits of a decimal string spelled with the table's characters.
    static std::string spelled(std::string_view decimal) {
        std::string out;
        for (char c : decimal) {
            // Signs, separators and suffix letters pass through unchanged, so "0,7pt" becomes
            // "Q,Xpt" and keeps its length.
            out.push_back(c >= '0' && c <= '9' ? kDigits[static_cast<std::size_t>(c - '0')] : c);
        }
        return out;
    }
    xlate::test::Rdram ram;
};

TEST_F(TextStrings, CopyAndAppendReturnWhereTheNextWriteGoes) {
    put(kSource, "abc");
    EXPECT_EQ(call(func_8002718C, ram, regs(sx(kDest), sx(kSource))).v0_u32(), kDest + 3);
    EXPECT_EQ(read(kDest, 4), std::string("abc\0", 4));
    put(kSource, "de");
    // The append finds the end of "abc" itself and returns kDest + 3, the place where "de" begins,
    // although the joined text now ends at kDest + 5.
    EXPECT_EQ(call(func_800271B4, ram, regs(sx(kDest), sx(kSource))).v0_u32(), kDest + 3);
    EXPECT_EQ(read(kDest, 6), std::string("abcde\0", 6));
    // An empty source still returns a usable address: the destination itself, with nothing to step
    // over.
    put(kSource, "");
    EXPECT_EQ(call(func_8002718C, ram, regs(sx(kDest), sx(kSource))).v0_u32(), kDest);
}

// Both copies run on the same source. Braces separate their outputs, while "a<b>c" shows that text
// in angle brackets goes to both and only the brackets are dropped.
TEST_F(TextStrings, MarkedCopiesSplitATextIntoItsParts) {
    struct Case {
        std::string_view text;
        std::string_view marked; // what the marked-parts copy writes
        std::string_view normal; // what the copy without '{..}' writes
    };
    const Case cases[] = {
        {"ab{cd}e", "cd", "abe"},
        {"a<b>c", "b", "abc"},
        {"x\x81\x7B{y}", "y", "x\x81\x7B"}, // a pair's second byte is no marker
        {"{\x90\x41}z", "\x90\x41", "z"},
        {"ab\x85", "", "ab"}, // a lead byte before the terminator ends the text
        {"{ab\x85", "ab", ""},
        {"", "", ""},
    };
    for (const Case& c : cases) {
        put(kSource, c.text);
        // Both copies write to kDest, so the bytes are reset before each one. The length comes
        // from the returned address, since there is no zero to search for.
        ram.fill(kDest, 32, 0xEE);
        const uint32_t end = call(func_800271EC, ram, regs(sx(kDest), sx(kSource))).v0_u32();
        EXPECT_EQ(read(kDest, end - kDest), c.marked) << c.text;
        EXPECT_EQ(ram.u8(end), 0xEE) << "no terminator: " << c.text;
        ram.fill(kDest, 32, 0xEE);
        const uint32_t end2 = call(func_8002729C, ram, regs(sx(kDest), sx(kSource))).v0_u32();
        EXPECT_EQ(read(kDest, end2 - kDest), c.normal) << c.text;
        EXPECT_EQ(ram.u8(end2), 0xEE) << c.text;
    }
}

// One pair carries at most 35, so 70 is split into 35 + 35 and 36 into 35 + 1. An exact 35 gets no
// trailing "#0", while zero and negative numbers still give one pair.
TEST_F(TextStrings, AdvancePairsInUpperCaseBase36) {
    const std::pair<int32_t, std::string_view> cases[] = {
        {70, "#Z#Z"}, {36, "#Z#1"}, {0, "#0"}, {10, "#A"}, {35, "#Z"}, {-3, "#0"},
    };
    for (const auto& [n, expected] : cases) {
        const uint32_t end = call(func_80027354, ram, regs(sx(kDest), sx(static_cast<uint32_t>(n)))).v0_u32();
        EXPECT_EQ(string_at(kDest), expected) << n;
        EXPECT_EQ(end, kDest + expected.size()) << n;
        EXPECT_EQ(ram.u8(end), 0) << n;
    }
}

TEST_F(TextStrings, Base36ValueAndDigitAddress) {
    // The cases include the neighbours just outside each range: '/' and ':' around the digits, '@'
    // and '[' around the capitals, '`' and '{' around the small letters. 0x135 keeps 0x35, which
    // is '5'.
    const std::pair<uint32_t, uint32_t> cases[] = {
        {'0', 0}, {'9', 9}, {'a', 10}, {'z', 35}, {'A', 10}, {'Z', 35}, {'[', 0},  {'`', 0},
        {'{', 0}, {'/', 0}, {':', 0},  {'@', 0},  {0x7F, 0}, {0x80, 0}, {0xFF, 0}, {0x135, 5}, // low byte counts
    };
    for (const auto& [c, v] : cases) {
        EXPECT_EQ(call(func_800276D4, ram, regs(c)).v0_u32(), v) << c;
    }
    EXPECT_EQ(call(func_80027178, ram, regs(3)).v0_u32(), rom::kDigitCharacters.address + 3);
    // Only the low four bits pick the digit: 0x1F gives 15, the last entry of the table.
    EXPECT_EQ(call(func_80027178, ram, regs(0x1F)).v0_u32(), rom::kDigitCharacters.address + 15);
}

TEST_F(TextStrings, NumberFormats) {
    struct Case {
        uint32_t value;
        uint32_t flags;
        std::string_view decimal; // before spelling with the digit table
    };
    // Bits 12 to 15 of the flags choose the suffix, and 0x2000 also sets the last digit behind the
    // separator, with a zero in front if needed. With bit 19 set the low 20 bits are a negative
    // number: 0xFFFFF is 0x100000 - 1, hence "-1".
    const Case cases[] = {
        {0, 0x0000, "0"},
        {0, 0x2000, "0,0pt"},
        {7, 0x2000, "0,7pt"},
        {1234, 0x2000, "123,4pt"},
        {1234, 0x0000, "1234"},
        {0xFFFFF, 0x0000, "-1"},
        {0x80000, 0x0000, "-524288"},
        {0x100000, 0x0000, "1048576"},
        {0xFFFFFFFF, 0x0000, "-1"},         // bit 19 set: 20-bit magnitude
        {0x80000005, 0x0000, "2147483653"}, // bit 19 clear: taken as unsigned
        {42, 0x1000, "42sg"},
        {42, 0x7000, "42sl"},
        {42, 0x8000, "42big"},
        {42, 0xF000, "42big"},
    };
    for (const Case& c : cases) {
        ram.fill(kDest, 64, 0xEE);
        const uint32_t end = call(func_8002849C, ram, regs(sx(kDest), sx(c.value), c.flags)).v0_u32();
        EXPECT_EQ(string_at(kDest), spelled(c.decimal)) << std::hex << c.value << " " << c.flags;
        // Spelling replaces one character by one, so the decimal's size is also the written
        // length, suffix included.
        EXPECT_EQ(end, kDest + c.decimal.size()) << c.value;
        EXPECT_EQ(ram.u8(end), 0);
    }
}

// The divisor is the largest power of ten not above the value, and at least 1, so that zero still
// prints a digit. Under 0x2000 it is at least 10, which yields the digit before the separator.
// 0xFFFFFFFF counts as unsigned here.
TEST_F(TextStrings, LeadingDivisorAndSuffixAddress) {
    const std::tuple<uint32_t, uint32_t, uint32_t> divisors[] = {
        {0, 0, 1},       {9, 0, 1},       {10, 0, 10},           {999, 0, 100},
        {0, 0x2000, 10}, {5, 0x2000, 10}, {1048576, 0, 1000000}, {0xFFFFFFFF, 0, 1000000000},
    };
    for (const auto& [m, flags, d] : divisors) {
        EXPECT_EQ(call(func_8002842C, ram, regs(m, flags)).v0_u32(), d) << m;
    }
    const uint32_t base = rom::kNumberSuffixes.address;
    // The offset is 4 * ((flags >> 12) - 1) for 1 to 7, so 0x7000 gives 0x18. Zero gives the same
    // entry as 0x8000, though the formatter adds no suffix for zero flags.
    const std::pair<uint32_t, uint32_t> suffixes[] = {
        {0x1000, base}, {0x2000, base + 4}, {0x7000, base + 0x18}, {0x8000, base + 0x24}, {0, base + 0x24},
    };
    for (const auto& [flags, at] : suffixes) {
        EXPECT_EQ(call(func_80028384, ram, regs(flags)).v0_u32(), at) << flags;
    }
}

} // namespace

} // namespace brx::test
