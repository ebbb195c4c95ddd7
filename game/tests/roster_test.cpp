// The roster's look-ups over a six-page roster (an id in two pages, pairs,
// default records for what is absent), the field accessors, and the variant
// table: built once, names cut to their fields, the parameter bytes taken
// from the hook's buffer in their order, copies and the heap running out.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/entity_hooks.h"
#include "game/engine/heap.h"
#include "game/engine/roster.h"
#include "game/engine/roster_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// SetUp lays the six pages upward from here, and kDefaultName sits 0x1F00 bytes further on. The
// default name is written after the pages, so entries that grew past that distance would be
// overwritten by it.
constexpr uint32_t kArea = 0x80150000;
constexpr uint32_t kDefaultName = 0x80151F00;
// No page holds this id, so a look-up that returns it must have ended at the default record.
constexpr uint16_t kDefaultId = 0x7EE;
constexpr uint16_t kShared = 0x101;                                          // in page 0 (index 1) and page 5 (index 0)
const std::string kLongDisplay = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd"; // 40 bytes
const std::string kLongMarked = "marked-part-of-twenty";                     // 21 bytes
// Both parts are too long for a variant: 40 bytes against a display field of 32, and 21 marked
// bytes against 16. One entry thus exercises both cuts.
const std::string kLongName = kLongDisplay + "{" + kLongMarked + "}";

// The look-up cases depend on the oddities in these pages. Page 2 is empty, kShared appears under
// numbers 1 and 20, and number 2 belongs to both 0x102 and 0x141. Numbers 9 and 30 are absent, and
// the tests use them as misses, so an entry added with either number would break them.
std::vector<RosterEntry> page_entries(uint32_t page) {
    switch (page) {
        case 0:
            return {{0x100, 0, "Ace {AC}", "a"}, {kShared, 1, "Bo<B>", "b"}, {0x102, 2, "Cy", "c"},
                    {0x103, 3, "Di", "d"},       {0x104, 4, "Ed", "e"},      {0x105, 5, "Fay", "f"}};
        case 1:
            return {{0x110, 10, "Gus", "g"}, {0x111, 11, "Hal", "h"}};
        case 2:
            return {};
        case 3:
            return {{0x130, 12, kLongName, "i"}};
        case 4:
            return {{0x140, 14, "Ivy", "j"}, {0x141, 2, "Cy again", "k"}};
        default:
            return {{kShared, 20, "Bo late", "l"}, {0x151, 21, "Jo", "m"}, {0x152, 22, "Ky", "n"}};
    }
}

// Every test starts with the six pages, the default record, the image numbers and the id list in
// memory, but no variant table. Tests that need the table call func_800298F0 themselves.
class Roster : public testing::Test {
protected:
    void SetUp() override {
        uint32_t area = kArea;
        for (uint32_t p = 0; p < kRosterPageCount; p++) {
            entries[p] = page_entries(p);
            // The value returned for one page, rounded up to a multiple of 16, is where the next
            // page starts; an end at 0x80150123 would give 0x80150130.
            area = (write_roster_page(ram, p, area, entries[p]) + 15) & ~15u;
        }
        // Clearing the whole record first makes the fields not set below read as zero. Image index
        // 2 is what lets a missed look-up show up as image number 0x502.
        ram.fill(kDefaultRosterRecord, RosterRecord::size, 0);
        xlate::write(ram, kDefaultRosterRecord, RosterRecord::id, kDefaultId);
        xlate::write(ram, kDefaultRosterRecord, RosterRecord::character, 43);
        xlate::write(ram, kDefaultRosterRecord, RosterRecord::image_index, 2);
        xlate::write(ram, kDefaultRosterRecord, RosterRecord::name, kDefaultName);
        const std::string name = "None{N}";
        // The loop runs one step past the last character to write the terminating zero, which the
        // reader of the name stops at.
        for (uint32_t i = 0; i <= name.size(); i++) {
            ram.set_u8(kDefaultName + i, i < name.size() ? name[i] : 0);
        }
        // Each image number carries its own index in the low bits, so a result shows which entry
        // was read: index 8 gives 0x508.
        for (uint32_t i = 0; i < 64; i++) {
            ram.set_u16(kRosterImageNumbers + 2 * i, static_cast<uint16_t>(0x500 + i));
        }
        // The list becomes 0x102, 0x112, 0x122, closed by the zero written after the loop. The
        // position cases count from 1, which leaves 0 free to mean that a value was not found.
        for (uint32_t i = 0; i < 3; i++) {
            ram.set_u16(kRosterIdList + 2 * i, static_cast<uint16_t>(0x102 + 0x10 * i));
        }
        ram.set_u16(kRosterIdList + 6, 0);
    }

    // Follows the page's pointer to its array of 4-byte record addresses and returns entry
    // `index`. The index is not checked against the page's count, so callers must name an entry
    // that page_entries really supplies.
    uint32_t record(uint32_t page, uint32_t index) const {
        return ram.u32(xlate::read(ram, kRosterPages.at(page), RosterPage::records) + 4 * index);
    }
    // Stops at the first zero byte or after `limit` bytes. A limit one larger than a field's text
    // therefore exposes a missing terminator as one extra character instead of hiding it.
    std::string text(uint32_t at, uint32_t limit = 64) const {
        std::string s;
        for (uint32_t i = 0; i < limit && ram.u8(at + i) != 0; i++) {
            s += static_cast<char>(ram.u8(at + i));
        }
        return s;
    }

    xlate::test::Rdram ram;
    std::array<std::vector<RosterEntry>, kRosterPageCount> entries;
};

TEST_F(Roster, LookUpsByIdNumberAndPosition) {
    struct Case {
        const char* what;
        xlate_func_t* fn;
        uint32_t a0, a1;
        // Page and index come back packed as page * 256 + index, so the last kShared, at page 5
        // and index 0, is 0x500. Where a record is returned instead, the expected value is its
        // address.
        uint32_t expected;
    };
    // Id 0x10100 has the low 16 bits of 0x100 and must still miss, so the whole argument counts.
    // With 0x1000 added, the index and page look-ups answer for the last page holding the id
    // instead of the first. Pairs are indices 0 and 1, 2 and 3, 4 and 5: 0x105 at index 5 gives
    // 0x104, while 0x152 at index 2 would need index 3 on a page of three, and gets the default
    // id.
    const Case cases[] = {
        {"first page of a shared id", func_800292E0, kShared, 0, 0 * 256 + 1},
        {"last page of a shared id", func_80029348, kShared, 0, 5 * 256 + 0},
        {"absent id", func_800292E0, 0x999, 0, 0xFFFFFFFF},
        {"id above 16 bits", func_800292E0, 0x10000 + 0x100, 0, 0xFFFFFFFF},
        {"index of a shared id", func_80029670, kShared, 0, 1},
        {"page of a shared id", func_800296B4, kShared, 0, 0},
        {"index with 0x1000", func_80029670, 0x1000 | kShared, 0, 0},
        {"page with 0x1000", func_800296B4, 0x1000 | kShared, 0, 5},
        {"index of an absent id", func_80029670, 0x999, 0, 0xFF},
        {"page of an absent id", func_800296B4, 0x1999, 0, 0xF},
        {"record by id", func_800293AC, 0x141, 0, record(4, 1)},
        {"record of an absent id", func_800293AC, 0x999, 0, kDefaultRosterRecord},
        {"first record of a number", func_80029404, 2, 0, record(0, 2)},
        {"number 44", func_80029404, 44, 0, kDefaultRosterRecord},
        {"number -1", func_80029404, 0xFFFFFFFF, 0, kDefaultRosterRecord},
        {"number no record has", func_80029404, 30, 0, kDefaultRosterRecord},
        {"position", func_80029484, 5, 2, record(5, 2)},
        {"page 6", func_80029484, 6, 0, kDefaultRosterRecord},
        {"negative page", func_80029484, 0xFFFFFFFF, 0, kDefaultRosterRecord},
        {"index = count", func_80029484, 1, 2, kDefaultRosterRecord},
        {"empty page", func_80029484, 2, 0, kDefaultRosterRecord},
        {"pair of index 0", func_800297C0, 0x100, 0, kShared},
        {"pair of index 5", func_800297C0, 0x105, 0, 0x104},
        {"pair past the page's end", func_800297C0, 0x152, 0, kDefaultId},
        {"pair of an absent id", func_800297C0, 0x999, 0, kDefaultId},
        {"list position 1", func_8002989C, 0x102, 0, 1},
        {"list position 3", func_8002989C, 0x122, 0, 3},
        {"list value 0", func_8002989C, 0, 0, 0},
        {"list value absent", func_8002989C, 0x999, 0, 0},
    };
    for (const Case& c : cases) {
        // The case's text is printed on failure, as the shared loop would otherwise not tell which
        // row went wrong.
        EXPECT_EQ(call(c.fn, ram, regs(sx(c.a0), sx(c.a1))).v0_u32(), c.expected) << c.what;
    }
}

TEST_F(Roster, FieldAccessorsReadTheRecordTheyFind) {
    const uint32_t r = record(1, 1); // 0x111, image index 8, flags 1
    // 0x0E is binary 1110: the low two bits hold 2, and bits 2 and 3 are both set. The accessors
    // return those two bits in place, as 4 and 8, not reduced to 1.
    xlate::write(ram, r, RosterRecord::flags, uint8_t{0x0E});
    // The two words differ in every byte, so reading the wrong offset cannot pass.
    xlate::write(ram, r, RosterRecord::word_10, 0x11223344u);
    xlate::write(ram, r, RosterRecord::word_14, 0x55667788u);
    struct Case {
        const char* what;
        xlate_func_t* fn;
        uint32_t a0, a1;
        uint32_t expected;
    };
    // The same record is reached by id 0x111, by number 11 and by page 1, index 1, so the variants
    // of an accessor must agree. Id 0x999 falls back to the default record's image index 2, hence
    // 0x502, and number 9 to its id.
    const Case cases[] = {
        {"image number", func_800294E0, 0x111, 0, 0x508},
        {"image number + 1", func_80029510, 0x111, 0, 0x509},
        {"image number by position", func_80029708, 1, 1, 0x508},
        {"image number + 1 by position", func_80029738, 1, 1, 0x509},
        {"default's image number", func_800294E0, 0x999, 0, 0x502},
        {"name", func_80029544, 0x111, 0, xlate::read(ram, r, RosterRecord::name)},
        {"name again", func_80029568, 0x111, 0, xlate::read(ram, r, RosterRecord::name)},
        {"second text", func_8002958C, 0x111, 0, xlate::read(ram, r, RosterRecord::second_text)},
        {"second text by position", func_8002976C, 1, 1, xlate::read(ram, r, RosterRecord::second_text)},
        {"word +0x10", func_800295B0, 0x111, 0, 0x11223344},
        {"word +0x14", func_800295D4, 0x111, 0, 0x55667788},
        {"two-bit value", func_800295F8, 0x111, 0, 2},
        {"two-bit value by position", func_80029790, 1, 1, 2},
        {"bit 2", func_80029620, 0x111, 0, 4},
        {"bit 3", func_80029648, 0x111, 0, 8},
        {"bit 2 clear", func_80029620, 0x110, 0, 0},
        {"character", func_80029830, 0x111, 0, 11},
        {"character by position", func_80029878, 1, 1, 11},
        {"id by position", func_80029854, 1, 1, 0x111},
        {"id by number", func_8002980C, 11, 0, 0x111},
        {"id of an absent number", func_8002980C, 9, 0, kDefaultId},
        {"variants", func_800296FC, 0x111, 0, 4},
        {"pass-through", func_800297B8, 0xCAFE1234, 0, 0xCAFE1234},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(call(c.fn, ram, regs(sx(c.a0), sx(c.a1))).v0_u32(), c.expected) << c.what;
    }
    // The word holds an address, not the value: the routine has to follow it and then read at
    // kRosterModeField.
    ram.set_u32(kRosterModeWord, 0x80154000);
    ram.set_u32(0x80154000 + kRosterModeField, 0xABCD0123);
    EXPECT_EQ(call(func_800298E0, ram, {}).v0_u32(), 0xABCD0123u);
}

TEST_F(Roster, HooksKeepTheirArgumentsInTheCallersSlotsAndReturnTheirValues) {
    struct Case {
        xlate_func_t* fn;
        // How many of the four argument registers the hook stores, counted from the first.
        uint32_t kept;
        int32_t result; // -1: leaves v0
    };
    const Case cases[] = {{func_8000B9D0, 1, 0},  {func_8000B9DC, 1, 0},  {func_8000B9E8, 3, -1}, {func_8000B9F8, 1, 1},
                          {func_8000BB24, 4, -1}, {func_8000BB38, 1, -1}, {func_8000BB40, 1, -1}};
    constexpr uint32_t kSp = 0x80600000;
    for (const Case& c : cases) {
        // The fill covers the four argument slots and the words above them, so a slot the hook
        // leaves alone still reads 0xEEEEEEEE.
        ram.fill(kSp, 0x20, 0xEE);
        xlate_context ctx = xlate::test::make_context(kSp);
        // A value that none of the hooks returns; finding it afterwards proves that the hook left
        // v0 alone.
        ctx.r2 = 77;
        xlate::test::CallArgs args = regs(0x11, 0x22, 0x33, 0x44);
        args.sp = kSp;
        const auto r = call(c.fn, ram, ctx, args);
        for (uint32_t i = 0; i < 4; i++) {
            // The arguments are multiples of 0x11, so slot 2 must hold 0x33 when the hook keeps
            // three or more.
            EXPECT_EQ(ram.u32(kSp + 4 * i), i < c.kept ? 0x11 * (i + 1) : 0xEEEEEEEE) << i;
        }
        // The word just above the four slots belongs to the caller and must survive.
        EXPECT_EQ(ram.u32(kSp + 0x10), 0xEEEEEEEEu);
        EXPECT_EQ(r.v0, c.result < 0 ? 77u : static_cast<uint64_t>(c.result));
        EXPECT_EQ(static_cast<uint32_t>(ctx.r29), kSp);
    }
}

TEST_F(Roster, TheTableIsBuiltOnceFromTheRecordsNames) {
    EXPECT_EQ(call(func_800298F0, ram, {}).v0_u32(), 1u);
    const uint32_t table = ram.u32(kRosterVariantTableWord);
    ASSERT_NE(table, 0u);
    // The second call returns 0 and keeps the address, so a caller can tell a fresh build from a
    // table that already existed.
    EXPECT_EQ(call(func_800298F0, ram, {}).v0_u32(), 0u);
    EXPECT_EQ(ram.u32(kRosterVariantTableWord), table);

    // Each number owns four consecutive rows of 56 bytes: variant 3 of number 11 is row 47, at
    // offset 2632.
    auto variant = [&](uint32_t n, uint32_t v) { return table + (4 * n + v) * RosterVariant::size; };
    EXPECT_EQ(call(func_80029934, ram, regs(11, 3)).v0_u32(), variant(11, 3));
    EXPECT_EQ(call(func_80029958, ram, regs(0x111, 2)).v0_u32(), variant(11, 2));
    for (uint32_t v = 0; v < 4; v++) {
        // Braces take their text out of the display name and into the marked name, so "Ace {AC}"
        // leaves "Ace " with its trailing space. Angle brackets copy the text to the marked name
        // but also keep it in the display name.
        EXPECT_EQ(text(variant(0, v)), "Ace ");
        EXPECT_EQ(text(variant(0, v) + RosterVariant::marked_name), "AC");
        EXPECT_EQ(text(variant(1, v)), "BoB"); // the markers are dropped, what they mark is kept
        EXPECT_EQ(text(variant(1, v) + RosterVariant::marked_name), "B");
        // Number 20's id is found in page 0 first, so it gets that record's names.
        EXPECT_EQ(text(variant(20, v)), "BoB");
        // Numbers no record carries get the default record's variants.
        EXPECT_EQ(text(variant(9, v)), "None");
        EXPECT_EQ(text(variant(9, v) + RosterVariant::marked_name), "N");
    }
}

TEST_F(Roster, LongNamesAreCutToTheirFieldsAndNothingPastThemIsWritten) {
    const uint32_t d = 0x80160000;
    // Two rows are filled, though only the first is the destination; the second catches a write
    // running past the end.
    ram.fill(d, 2 * RosterVariant::size, 0xAA);
    call(func_80029984, ram, regs(0x130, 1, d));
    // The limit of 33 reads one byte beyond the 32 that fit, so a name without its terminator
    // would fail here. The marked name below is checked the same way, with 17 for 16.
    EXPECT_EQ(text(d, 33), kLongDisplay.substr(0, 32));
    EXPECT_EQ(ram.u8(d + 32), 0);
    EXPECT_EQ(text(d + 33, 17), kLongMarked.substr(0, 16));
    EXPECT_EQ(ram.u8(d + 49), 0);
    // The last byte of the row is not written at all: names and terminators fill bytes 0 to 49,
    // the parameters 50 to 54.
    EXPECT_EQ(ram.u8(d + 55), 0xAA);
    for (uint32_t i = 0; i < RosterVariant::size; i++) {
        EXPECT_EQ(ram.u8(d + RosterVariant::size + i), 0xAA) << i;
    }
}

TEST_F(Roster, ParameterBytesComeFromTheHooksBufferInTheirOrder) {
    // Every byte of the stack below the caller's sp holds its own address's
    // low byte, so the parameter bytes name where they were read.
    constexpr uint32_t kSp = xlate::test::kDefaultTestSp;
    for (uint32_t a = kSp - 0x100; a < kSp; a++) {
        ram.set_u8(a, static_cast<uint8_t>(a));
    }
    const uint32_t d = 0x80160000;
    call(func_80029984, ram, regs(0x100, 2, d));
    // Byte 51 receives the lowest of five consecutive addresses and byte 50 the next one, so the
    // first two are swapped and the rest follow in order. With b0 = 0x48, bytes 50 to 54 read 49
    // 48 4A 4B 4C. Only the order is fixed here, not the buffer's place on the stack.
    const uint8_t b0 = ram.u8(d + 51);
    EXPECT_EQ(ram.u8(d + 50), static_cast<uint8_t>(b0 + 1));
    EXPECT_EQ(ram.u8(d + 52), static_cast<uint8_t>(b0 + 2));
    EXPECT_EQ(ram.u8(d + 53), static_cast<uint8_t>(b0 + 3));
    EXPECT_EQ(ram.u8(d + 54), static_cast<uint8_t>(b0 + 4));
}

TEST_F(Roster, CopiesIntoAndBetweenVariants) {
    call(func_800298F0, ram, {});
    const uint32_t table = ram.u32(kRosterVariantTableWord);
    auto variant = [&](uint32_t n, uint32_t v) { return table + (4 * n + v) * RosterVariant::size; };
    const uint32_t source = 0x80170000;
    for (uint32_t i = 0; i < RosterVariant::size; i++) {
        // Letters only, with no zero byte: the source's bytes at the terminator positions differ
        // from a real terminator, which shows below whether those positions were copied.
        ram.set_u8(source + i, static_cast<uint8_t>(0x41 + i % 26));
    }
    call(func_80029AB8, ram, regs(0x110, 0, source));
    EXPECT_EQ(ram.bytes(variant(10, 0), RosterVariant::size), ram.bytes(source, RosterVariant::size));
    // Row 2's parameters and terminator stand for rows 1 to 3 in the loop below, which relies on
    // the build having given all three rows the same ones.
    const auto params_before = ram.bytes(variant(10, 2) + 50, 6);
    const uint8_t name_end = ram.u8(variant(10, 2) + 32);
    call(func_80029AE8, ram, regs(0x110));
    // Row 0 is spread over the other three rows, but only the 32 and 16 name bytes. The byte after
    // the display name and the parameters stay as the build left them.
    for (uint32_t k = 1; k < 4; k++) {
        EXPECT_EQ(ram.bytes(variant(10, k), 32), ram.bytes(source, 32)) << k;
        EXPECT_EQ(ram.bytes(variant(10, k) + 33, 16), ram.bytes(source + 33, 16)) << k;
        EXPECT_EQ(ram.bytes(variant(10, k) + 50, 6), params_before) << k;
        EXPECT_EQ(ram.u8(variant(10, k) + 32), name_end) << k;
    }
    // The neighbouring number's rows must not be touched by the spread.
    EXPECT_EQ(text(variant(11, 1)), "Hal");
}

TEST_F(Roster, VariantWritesWithoutATableOrOutsideItWriteNothing) {
    const uint32_t source = 0x80170000;
    ram.fill(source, RosterVariant::size, 0x5A);
    // Without a table, a row address worked out from a zero pointer is just its offset, 40 * 56 =
    // 2240 for number 10. Comparing a table's length from the start of memory would reveal such a
    // write.
    const auto low = ram.bytes(0x80000000, 44 * 4 * RosterVariant::size);
    call(func_80029AB8, ram, regs(0x110, 0, source));
    call(func_80029AE8, ram, regs(0x110));
    call(func_80029A34, ram, {});
    EXPECT_EQ(ram.bytes(0x80000000, low.size()), low);

    call(func_800298F0, ram, {});
    const uint32_t table = ram.u32(kRosterVariantTableWord);
    const auto after = ram.bytes(table + kRosterVariantTableBytes, 4 * RosterVariant::size);
    // Variants run from 0 to 3, so 4 and -1 are the nearest values outside the range on either
    // side.
    call(func_80029AB8, ram, regs(0x110, 4, source));
    call(func_80029AB8, ram, regs(0x110, 0xFFFFFFFF, source));
    EXPECT_EQ(ram.bytes(table + kRosterVariantTableBytes, after.size()), after);
}

TEST(RosterDeathTest, AFullHeapEndsTheTablesBuildWithTheRoutineAndSize) {
    xlate::test::Rdram ram;
    // Takes blocks of 8192 bytes until the heap refuses one. The table needs 44 * 4 * 56 = 9856
    // bytes, more than the size just refused, so its allocation must fail too.
    while (call(func_800007F4, ram, regs(0x2000)).v0_u32() != 0) {
    }
    // The build ends the process, so it has to run in the child that EXPECT_EXIT starts; the
    // message is matched against the child's error output.
    EXPECT_EXIT(call(func_800298F0, ram, {}), testing::ExitedWithCode(1),
                "func_800298F0: the heap has no block of 9856 bytes");
}

} // namespace

} // namespace brx::test
