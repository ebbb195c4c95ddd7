// The roster grid filled from a page with locked, excluded and used-up
// records, a page that shows nothing, a page past sixteen records, and the
// lockable mask with its unlock after a won series.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/roster_records.h"
#include "game/front_end/roster_grid.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;
using E = engine::SetupEntry;
using G = engine::GameSetupRecord;

// The hooks on this routine decide which records the mode admits: it gets the record id in r4, and
// an answer of 0 refuses the record.
constexpr uint32_t kModeTest = 0x800B0E8C;

// Works on screen 23, whose elements 1 to 16 are the grid's cells, 17 the preview and 18 and 19
// the left and right arrows.
class RosterGrid : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        // A record of -1 marks an entry that uses nothing, so no variant counts as taken until a
        // test calls take().
        for (uint32_t i = 0; i < 16; i++) {
            write(ram, G::entries.at(engine::kGameSetup.address, i), E::record, int16_t{-1});
        }
        for (uint32_t c = 0; c < 20; c++) {
            // Each element gets its own height, so a y of 10 x c proves that cell c was placed
            // from its own definition.
            write(ram, definition(23, c), ElementDefinition::y, static_cast<int16_t>(10 * c));
            // Everything starts invisible; a cell or arrow found visible later was therefore shown
            // by the fill or by the test.
            set_flags(23, c, xlate::bits(ElementFlags::invisible));
        }
        // In this mode the arrows may show. Mode 0x12, used further down, is the series that hides
        // them.
        set_mode(0x11);
    }
    void write_page(uint32_t count) {
        std::vector<brx::test::RosterEntry> records;
        for (uint32_t k = 0; k < count; k++) {
            // Record k has id 0x101 + k and character number k, so 0x104 is character 3. The cell
            // types checked below are built from that number.
            records.push_back({static_cast<uint16_t>(0x101 + k), static_cast<uint8_t>(k), "N", "S"});
        }
        brx::test::write_roster_page(ram, 0, 0x80200000, records);
    }
    // Zero-terminated ids of the lockable records.
    void write_lockable(std::vector<uint16_t> ids) {
        // The position in this list is the record's bit in the available mask. With 0x102 and
        // 0x104 listed, a mask of 0x2 frees 0x104 and leaves 0x102 locked. An empty list is just
        // the zero and locks nothing.
        ids.push_back(0);
        for (uint32_t n = 0; n < ids.size(); n++) {
            ram.set_u16(engine::kRosterIdList + 2 * n, ids[n]);
        }
    }
    // Makes setup entry i use one variant of a record, which the fill then treats as occupied.
    void take(uint32_t i, int16_t id, uint8_t variant) {
        write(ram, G::entries.at(engine::kGameSetup.address, i), E::record, id);
        write(ram, G::entries.at(engine::kGameSetup.address, i), E::variant, variant);
    }
    // Past the recorder the callers' tests trace it through, so the hooks
    // answer its own calls.
    void fill(int32_t d) { call(xlate::get_function(0x800B1964), ram, regs(23, sx(static_cast<uint32_t>(d)))); }
    uint16_t type(uint32_t k) const { return read(ram, element(23, k), ScreenElement::type); }
    uint16_t value(uint32_t k) const { return read(ram, element(23, k), ScreenElement::value); }
};

TEST_F(RosterGrid, APageFillsItsCellsWithTheAvailableAllowedRecordsInOrder) {
    write_page(6);
    write_lockable({0x102, 0x104});
    write(ram, engine::kGameSetup.address, G::available, uint16_t{0x2}); // 0x104 only
    // Refuses 0x105 and admits all others with -1. Together with the locked 0x102 this leaves four
    // of the six records.
    on_call(kModeTest, [](uint8_t*, xlate_context* ctx) { ctx->r2 = ctx->r4 == 0x105 ? 0 : sx(0xFFFFFFFF); });
    // All four variants of 0x103 are taken, so its cell is shown but dimmed.
    for (uint8_t v = 0; v < 4; v++) {
        take(v, 0x103, v);
    }
    // Just variant 0 of 0x106 is taken, so its cell has to offer variant 1.
    take(4, 0x106, 0);
    write(ram, engine::kGameSetup.address, G::grid_cell, int16_t{2});
    write(ram, engine::kGameSetup.address, G::variant, int16_t{3});
    fill(1);

    const std::vector<uint16_t> types{type(1), type(2), type(3), type(4)};
    // The type is 0x5000 plus the character number x 16 plus the first free variant: 0x106 is
    // character 5 with variant 1, giving 0x5051.
    EXPECT_EQ(types, (std::vector<uint16_t>{0x5000, 0x5020, 0x5030, 0x5051}));
    const std::vector<uint16_t> values{value(1), value(2), value(3), value(4)};
    EXPECT_EQ(values, (std::vector<uint16_t>{0x101, 0x103, 0x104, 0x106}));
    EXPECT_EQ(flags(23, 1), 0);
    EXPECT_EQ(flags(23, 2), xlate::bits(ElementFlags::dimmed)) << "every variant in use";
    for (uint32_t c = 1; c <= 4; c++) {
        EXPECT_EQ(read(ram, element(23, c), ScreenElement::y), 10.0f * c);
        EXPECT_EQ(read(ram, element(23, c), ScreenElement::alpha), 255);
    }
    for (uint32_t c = 5; c <= 16; c++) {
        EXPECT_EQ(flags(23, c), xlate::bits(ElementFlags::invisible)) << c;
        EXPECT_EQ(read(ram, element(23, c), ScreenElement::alpha), 0) << c;
    }
    EXPECT_EQ(type(0), 0x5300);
    // grid_cell counts from 0 and the cells start at element 1, so 2 puts the cursor on element 3.
    // That cell holds 0x104, which the preview takes over below.
    EXPECT_EQ(cursor(23), 3);
    // The variant of 3 left from before does not carry over to the newly filled page.
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::variant), 0);
    EXPECT_EQ(value(17), 0x104);
    EXPECT_EQ(flags(23, 17), xlate::bits(ElementFlags::invisible));
    EXPECT_EQ(read(ram, element(23, 17), ScreenElement::slot_offset), 128);
    EXPECT_EQ(flags(23, 18), 0);
    EXPECT_EQ(flags(23, 19), 0);
    EXPECT_EQ(read(ram, kMenuInputWords.address, MenuInputWords::slide), -144);
}

TEST_F(RosterGrid, APageWithEveryRecordRefusedHidesEveryCellAndPutsTheCursorLeftOfTheRightArrow) {
    write_page(5);
    write_lockable({});
    // Every record is refused, so the fill has no cell on which to place the cursor.
    on_call(kModeTest, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    // With no cell to stand on, the cursor takes the left neighbour from element 19's definition.
    // The link is set to 18, and 18 is made visible, so the result is known.
    write(ram, definition(23, 19), ElementDefinition::left, uint8_t{18});
    set_flags(23, 18, 0);
    write(ram, engine::kGameSetup.address, G::grid_cell, int16_t{1});
    fill(0);
    for (uint32_t c = 1; c <= 16; c++) {
        EXPECT_EQ(flags(23, c), xlate::bits(ElementFlags::invisible)) << c;
    }
    EXPECT_EQ(cursor(23), 18);
    // A screen being left keeps its cells and places the cursor against the
    // full sixteen.
    write(ram, engine::kGameSetup.address, G::grid_cell, int16_t{5});
    fill(-1);
    EXPECT_EQ(cursor(23), 6);
    EXPECT_EQ(read(ram, element(23, 6), ScreenElement::alpha), 0);
    // A series hides both arrows.
    set_mode(0x12);
    fill(0);
    EXPECT_EQ(flags(23, 18), xlate::bits(ElementFlags::invisible));
    EXPECT_EQ(flags(23, 19), xlate::bits(ElementFlags::invisible));
}

TEST_F(RosterGrid, ASeventeenthQualifyingRecordIsLeftOutAndSaidOnce) {
    // Ids run from 0x101 to 0x112. The sixteenth is 0x110 with character 15, hence the type 0x50F0
    // in the last cell.
    write_page(18);
    write_lockable({});
    // The element after the last cell is the preview. The marker shows whether a seventeenth
    // record was written over it.
    write(ram, element(23, 17), ScreenElement::type, uint16_t{0x1234});
    testing::internal::CaptureStderr();
    // Two fills meet the same surplus, but the log may hold one line.
    fill(0);
    fill(0);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_EQ(value(16), 0x110);
    EXPECT_EQ(type(16), 0x50F0);
    EXPECT_EQ(type(17), 0x1234) << "the preview element stays";
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << log;
    EXPECT_NE(log.find("more than 16 records"), std::string::npos) << log;
}

TEST_F(RosterGrid, TheMaskLocksOnlyListedRecordsAndTheUnlockSetsItsBitOnce) {
    write_page(4);
    write_lockable({0x101, 0x103});
    // The answer is 0 for a locked record and -1 for one that can be used, not 1.
    auto available = [&](uint32_t id) { return call(func_800B17B4, ram, regs(id)).v0_s32(); };
    EXPECT_EQ(available(0x103), 0);
    EXPECT_EQ(available(0x102), -1) << "not lockable";
    // An unlock for a record that is not on the list has no bit to set, so the mask must stay 0.
    call(func_800B1808, ram, regs(0x102));
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::available), 0);

    // The descriptor's byte +3 names character 2, record 0x103.
    ram.set_u8(kDescriptor + 3, 2);
    // The 9 is a leftover that the call must clear even when it unlocks nothing.
    ram.set_u32(kScratchWords + 8, 9);
    EXPECT_EQ(call(func_800B18D0, ram, regs(4)).v0_s32(), 0) << "bit 2 keeps it locked";
    EXPECT_EQ(ram.u32(kScratchWords + 8), 0u);
    // The first successful call returns 1, sets bit 1, since 0x103 is second in the list, and
    // leaves the id in the first scratch word. A repeat finds the bit set, returns 0 and clears
    // that word.
    EXPECT_EQ(call(func_800B18D0, ram, regs(1)).v0_s32(), 1);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::available), 0x2);
    EXPECT_EQ(ram.u32(kScratchWords), 0x103u);
    EXPECT_EQ(call(func_800B18D0, ram, regs(1)).v0_s32(), 0);
    EXPECT_EQ(ram.u32(kScratchWords), 0u);
    EXPECT_EQ(available(0x103), -1);

    // In 0x3232 bit 1 is set in all four hexadecimal digits and bit 0 in the two 3s, which agrees
    // with 4 for argument 1 and 2 for argument 0.
    write(ram, engine::kGameSetup.address, G::completed, 0x3232u);
    EXPECT_EQ(call(func_800B1854, ram, regs(1)).v0_s32(), 4);
    EXPECT_EQ(call(func_800B1854, ram, regs(0)).v0_s32(), 2);
}

} // namespace
} // namespace brx::front_end::test
