// Mode descriptors: the choice of one, the shuffled field of random
// entrants, a series' next match and the line-ups of a descriptor match.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "descriptor_fixture.h"
#include "game/front_end/mode_descriptors.h"
#include "game/system_library/addresses.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;
using G = engine::GameSetupRecord;

class ModeDescriptors : public DescriptorFixture {
protected:
    int32_t run(uint32_t address, int32_t a0 = 0, uint32_t a1 = 0) {
        return call(xlate::get_function(address), ram, regs(sx(static_cast<uint32_t>(a0)), a1)).v0_s32();
    }
    std::vector<uint32_t> entrants() const {
        std::vector<uint32_t> out;
        for (uint32_t k = 0; k < 44; k++) {
            out.push_back(read(ram, engine::kWinLoss.at(k), engine::WinLossRecord::total));
        }
        return out;
    }
    int16_t entry_count() const { return read(ram, engine::kGameSetup.address, G::entry_count); }
};

// The field: entrants 1..m, every other word 0.
std::vector<uint32_t> field(std::vector<uint32_t> ids) {
    std::vector<uint32_t> out(44, 0);
    for (size_t k = 0; k < ids.size(); k++) {
        out[k + 1] = ids[k];
    }
    return out;
}

// Page 1's eligible records are 0x101, 0x104, 0x106, 0x108 and 0x10A (0x102
// and 0x103 are fixed, 0x105 taken, 0x107 lockable, 0x109 character 0).
// From seed 0 the draws are 1, 10 | 451, 815860 | 708256005, 884264318 |
// 1321863, 308239976 | 736035081, 706170482; mod 5 the swaps are (1, 0),
// (1, 0), (0, 3), (3, 1), (1, 2), leaving 0x108, 0x106, 0x101, 0x104, 0x10A.
TEST_F(ModeDescriptors, TheSeededShuffleGivesTheFieldWorkedOutByHand) {
    for (uint32_t k = 0; k < 44; k++) {
        write(ram, engine::kWinLoss.at(k), engine::WinLossRecord::total, 0x77u);
    }
    ram.set_u32(syslib::kRandomSeed, 0);
    run(0x800B1120);
    EXPECT_EQ(entrants(), field({0x108, 0x106, 0x101, 0x104, 0x10A}));
    EXPECT_EQ(entry_count(), 5);
    EXPECT_EQ(ram.u32(syslib::kRandomSeed), 706170482u);
}

struct FieldCase {
    const char* name;
    uint32_t page;
    uint16_t mode;
    std::vector<int16_t> more_taken; // entries 1, 2, ...
    std::vector<uint32_t> field;
    int16_t count;
    uint32_t seed_after;
};

TEST_F(ModeDescriptors, EmptyOneAndOddFieldsAndTheAllCharactersPage) {
    const FieldCase cases[] = {
        {"no candidate", 2, 0x8011, {}, {}, 0, 0},
        // One swap of the entrant with itself still draws twice.
        {"one candidate", 3, 0x8011, {}, {0x301}, 1, 10},
        // Swaps (1, 1), (1, 1), (0, 2); the last entrant has no partner.
        {"odd count in pairs", 1, 0x8021, {0x108, 0x10A}, {0x106, 0x104, 0x101}, 1, 884264318},
        // Page 4 gathers records of every page by character number; the two
        // swaps (1, 0) and (1, 0) undo each other.
        {"all characters", 4, 0x8011, {0x104, 0x106, 0x108, 0x10A}, {0x101, 0x301}, 2, 815860},
    };
    for (const FieldCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t i = 1; i < 16; i++) {
            set_entry(i, i <= c.more_taken.size() ? c.more_taken[i - 1] : -1, 0, 0);
        }
        choose(c.page, 0, c.mode);
        ram.set_u32(syslib::kRandomSeed, 0);
        run(0x800B1120);
        EXPECT_EQ(entrants(), field(c.field));
        EXPECT_EQ(entry_count(), c.count);
        EXPECT_EQ(ram.u32(syslib::kRandomSeed), c.seed_after);
    }
}

struct ChoiceCase {
    uint32_t code;
    int16_t page;
    uint32_t descriptor;
    uint16_t mode;
};

// The descriptor named by page and index sets the mode and its preset;
// flag 0x2000 shows page 5 whatever the code's page.
TEST_F(ModeDescriptors, ChoosingADescriptorSetsPageModeAndPreset) {
    write_option_tables(0xFF);
    const ChoiceCase cases[] = {
        {0x10, 1, descriptor(1, 0), 0x8011},
        {0x11, 5, descriptor(1, 1), 0xA021},
        {0x20, 2, descriptor(2, 0), 0x8011},
    };
    write(ram, kMenuGlobals.address, MenuGlobals::screen, int16_t{7});
    for (const ChoiceCase& c : cases) {
        SCOPED_TRACE(c.code);
        reset_trace();
        record_only({0x800AED1C});
        EXPECT_EQ(run(0x800B13F8, static_cast<int32_t>(c.code)), 7);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page), c.page);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page_entry),
                  engine::kRosterPages.at(static_cast<uint32_t>(c.page)));
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::descriptor), c.descriptor);
        EXPECT_EQ(mode(), c.mode);
        // Preset row page + 2: 0x10 x row + k at option k.
        const uint32_t row = (c.code >> 4) + 2;
        EXPECT_EQ(read(ram, engine::kOptions.address, engine::OptionBytes::match, 0), 0x10 * row);
        EXPECT_EQ(arguments_of(0x800AED1C), std::vector<uint32_t>{0});
    }
}

TEST_F(ModeDescriptors, ASeriesGoesOnToItsNextMatchOnTheParticipantScreen) {
    record_only({0x800AED1C, 0x800AF4A0});
    write(ram, kMenuGlobals.address, MenuGlobals::series_item, 3);
    write(ram, kMenuGlobals.address, MenuGlobals::screen, int16_t{17});
    write(ram, record(17), FrontEndScreen::position, int16_t{4});
    write(ram, engine::kGameSetup.address, G::first_participant, 9);
    EXPECT_EQ(run(0x800B14B4), 22);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::first_participant), 0);
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::second_participant), 3);
    EXPECT_EQ(read(ram, record(22), FrontEndScreen::position), 5);
    for (uint32_t k = 0; k < 4; k++) {
        EXPECT_EQ(read(ram, kScratchWords, NoticeWords::word, k), -1) << k;
    }
    // The positions' fill builds the rules; the level commit then runs.
    EXPECT_EQ(traced_names(), names({"func_800AED1C", "func_800AFF34", "func_800AF4A0"}));
    EXPECT_EQ(arguments_of(0x800AED1C), std::vector<uint32_t>{0});
}

constexpr Position kEmpty{-1, -1, -1, -1, 5};

struct LineUpCase {
    const char* name;
    uint32_t routine;
    uint16_t mode;
    uint32_t descriptor; // on page 1
    int32_t n;
    std::array<Position, 4> positions;
};

// Entries 0..3 hold 0x105, 0x106 (variant 2), 0x102 and 0x104, each with
// controller 1; the descriptors fix 0x102 and 0x103, or 0x102 twice.
TEST_F(ModeDescriptors, DescriptorMatchesLineUpTheEntriesAgainstFixedCharactersOrAPlaceholder) {
    const LineUpCase cases[] = {
        {"single", 0x800B1558, 0x8011, 0, 0, {{{0, 0x105, 0, 1, 5}, {0, 0x102, 0, 0, 5}, kEmpty, kEmpty}}},
        {"single, the first fixed one plays",
         0x800B1558,
         0x8011,
         0,
         2,
         {{{2, 0x102, 0, 1, 5}, {0, 0x103, 0, 0, 5}, kEmpty, kEmpty}}},
        {"single, the same record twice",
         0x800B1558,
         0x8011,
         2,
         2,
         {{{2, 0x102, 0, 1, 5}, {0, 0x102, 1, 0, 5}, kEmpty, kEmpty}}},
        {"single, no entry", 0x800B1558, 0x8011, 0, -1, {{kEmpty, {0, 0x102, 0, 0, 5}, kEmpty, kEmpty}}},
        {"pairs",
         0x800B1558,
         0x8021,
         0,
         1,
         {{{2, 0x102, 0, 1, 5}, {2, 0x104, 0, 1, 5}, {0, 0x102, 0, 0, 5}, {0, 0x103, 0, 0, 5}}}},
        {"placeholder", 0x800B16D8, 0x8011, 0, 0, {{{1, 0x105, 0, 1, 5}, {0, 0x401, 0, 0, 5}, kEmpty, kEmpty}}},
        {"second placeholder", 0x800B16D8, 0x8011, 0, -1, {{{1, 0x105, 0, 1, 5}, {0, 0x501, 0, 0, 5}, kEmpty, kEmpty}}},
        {"placeholder, pairs",
         0x800B16D8,
         0x8021,
         0,
         0,
         {{{2, 0x105, 0, 1, 5}, {2, 0x106, 2, 1, 5}, {0, 0x401, 0, 0, 5}, {0, 0x103, 0, 0, 5}}}},
    };
    set_entry(1, 0x106, 2, 1);
    set_entry(2, 0x102, 0, 1);
    set_entry(3, 0x104, 0, 1);
    for (const LineUpCase& c : cases) {
        SCOPED_TRACE(c.name);
        reset_trace();
        choose(1, c.descriptor, c.mode);
        run(c.routine, c.n);
        EXPECT_EQ(positions(), std::vector<Position>(c.positions.begin(), c.positions.end()));
        EXPECT_EQ(arguments_of(0x800AFF34).size(), 1u) << "the rules are built";
    }
}

// A record and its pair go into entries 2 x slot and 2 x slot + 1; one
// already in entry 0 or 1 gives way to those entries' partners.
TEST_F(ModeDescriptors, ARecordAndItsPairFillTwoEntries) {
    set_entry(1, 0x106, 2, 1);
    struct Case {
        uint32_t slot, id;
        int16_t first, second;
    };
    const Case cases[] = {{1, 0x103, 0x103, 0x104}, {2, 0x104, 0x104, 0x103}, {1, 0x105, 0x106, 0x105}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        run(0x800B1010, static_cast<int32_t>(c.slot), c.id);
        const int16_t ids[] = {c.first, c.second};
        for (uint32_t k = 0; k < 2; k++) {
            const uint32_t e = entry(2 * c.slot + k);
            EXPECT_EQ(read(ram, e, engine::SetupEntry::record), ids[k]) << k;
            EXPECT_EQ(read(ram, e, engine::SetupEntry::page), 1);
            EXPECT_EQ(read(ram, e, engine::SetupEntry::variant), 0);
            EXPECT_EQ(read(ram, e, engine::SetupEntry::controller), 0);
            EXPECT_EQ(read(ram, e, engine::SetupEntry::damage_level), 5);
        }
    }
}

} // namespace
} // namespace brx::front_end::test
