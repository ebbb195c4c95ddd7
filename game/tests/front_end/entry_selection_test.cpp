// The entry setters, the taken test and the variant steps, the panel layout
// and the result of a position, and the getters over a two-entry set-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine_fixture.h"
#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/roster_records.h"
#include "game/front_end/entry_selection.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;
using E = engine::SetupEntry;
using G = engine::GameSetupRecord;
using P = engine::PlayerSetup;

// With this bit in the mode word a free variant no longer helps: one entry that holds the record
// in variant 0 refuses all four variants, and so does entry 0 when it holds the record in variant
// 1.
constexpr uint16_t kDescriptorBit = 0x8000;

// Starts each test with sixteen empty entries. A test plants records with take(), sets the mode
// and then calls a routine through run(); the routines read the entries and the mode from ram, so
// the planting has to come first.
class EntrySelection : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        map();
        for (uint32_t i = 0; i < 16; i++) {
            write(ram, entry(i), E::record, int16_t{-1});
        }
    }
    static uint32_t entry(uint32_t i) { return G::entries.at(engine::kGameSetup.address, i); }
    void set_mode(uint16_t m) { write(ram, engine::kGameSetup.address, G::mode, m); }
    void take(uint32_t i, int16_t id, uint8_t variant) {
        write(ram, entry(i), E::record, id);
        write(ram, entry(i), E::variant, variant);
    }
    // A getter other routines' tests answer sits among the traced routines;
    // its own tests reach it through the function lookup, past the recorder.
    static xlate_func_t* real(uint32_t address) { return xlate::get_function(address); }
    // Negative arguments come in as uint32_t, so 0xFFFFFFFF reaches the routine as -1. An address
    // in v0 comes back negative, which is why the callers cast the expected address to int32_t.
    int32_t run(xlate_func_t* fn, uint32_t a0 = 0, uint32_t a1 = 0, uint32_t a2 = 0) {
        return call(fn, ram, regs(sx(a0), sx(a1), sx(a2))).v0_s32();
    }
};

TEST_F(EntrySelection, TheSettersFillAnEntryAndDropItsRecordOnce) {
    // The four registers carry entry, page, record and variant; damage level and controller follow
    // on the stack.
    xlate::test::CallArgs args = regs(3, 2, 0x105, 1);
    args.stack = {7, 2};
    call(func_800A5AC4, ram, args);
    EXPECT_EQ(read(ram, entry(3), E::page), 2);
    EXPECT_EQ(read(ram, entry(3), E::record), 0x105);
    EXPECT_EQ(read(ram, entry(3), E::variant), 1);
    EXPECT_EQ(read(ram, entry(3), E::damage_level), 7);
    EXPECT_EQ(read(ram, entry(3), E::controller), 2);

    args = regs(3, 4, 0x106, 3);
    args.stack = {5, 9};
    call(func_800A5A9C, ram, args);
    EXPECT_EQ(read(ram, entry(3), E::record), 0x106);
    EXPECT_EQ(read(ram, entry(3), E::damage_level), 5);
    EXPECT_EQ(read(ram, entry(3), E::controller), 2) << "the short setter leaves the controller";

    // A drop negates the record id. The second pass finds -0x106 already there and has to leave
    // it, where a plain negation would bring 0x106 back.
    for (int16_t expected : {-0x106, -0x106}) {
        run(func_800A5AF4, 3);
        EXPECT_EQ(read(ram, entry(3), E::record), expected);
    }
    EXPECT_EQ(run(func_800A5A34), 0);
    take(0, 0x101, 0);
    take(15, 0x102, 0);
    take(7, 0, 0);
    EXPECT_EQ(run(func_800A5A34), 2) << "record 0 and the dropped entry do not count";
}

// The entries holding record 0x105 and the answers expected: -1 in first_free means that no
// variant is left, while a step that finds none gives back the variant it started from.
struct VariantCase {
    const char* name;
    std::vector<uint8_t> taken; // variants of record 0x105 in entries 1, 2, ...
    bool descriptor;
    bool in_entry_0;
    int32_t first_free;
    int32_t up_from_1;   // func_800A5988(0x105, 1, +1)
    int32_t down_from_1; // func_800A5988(0x105, 1, -1)
};

TEST_F(EntrySelection, VariantsAreTakenPerEntryAndTheStepsWrapToTheNextFreeOne) {
    // With 0 and 2 taken, a step up from 1 passes 2 and gives 3; a step down passes 0, wraps and
    // gives 3 as well. With 0, 2 and 3 taken, both directions come round to 1.
    const VariantCase cases[] = {
        {"none taken", {}, false, false, 0, 2, 0},
        {"one taken", {0}, false, false, 1, 2, 3},
        {"two taken", {0, 2}, false, false, 1, 3, 3},
        {"three taken", {0, 2, 3}, false, false, 1, 1, 1},
        {"all four", {0, 1, 2, 3}, false, false, -1, 1, 1},
        {"descriptor, none", {}, true, false, 0, 2, 0},
        {"descriptor, in a later entry", {2}, true, false, -1, 1, 1},
        {"descriptor, entry 0's record", {}, true, true, -1, 1, 1},
    };
    for (const VariantCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The set-up runs again for each case, since entries filled by the case before would still
        // take variants.
        SetUp();
        set_mode(c.descriptor ? kDescriptorBit : 0x11);
        // Another record in the same variants takes none of them; entry 0's
        // record in variant 1 is refused only by the descriptor's rule.
        take(0, c.in_entry_0 ? 0x105 : 0x104, c.in_entry_0 ? 1 : 0);
        for (uint32_t k = 0; k < c.taken.size(); k++) {
            // Under the descriptor bit the entry gets variant 0 whatever the case lists, so the
            // row that lists 2 tests how an entry in variant 0 refuses the other variants too.
            take(1 + k, 0x105, c.descriptor ? 0 : c.taken[k]);
        }
        EXPECT_EQ(run(func_800A58EC, 0x105), c.first_free);
        EXPECT_EQ(run(func_800A5988, 0x105, 1, 1), c.up_from_1);
        EXPECT_EQ(run(func_800A5988, 0x105, 1, static_cast<uint32_t>(-1)), c.down_from_1);
    }
}

TEST_F(EntrySelection, TheTakenTestAnswersFreeForAVariantPastTheFourthAndVariantZeroInADescriptor) {
    take(4, 0x105, 4);
    EXPECT_EQ(run(func_800A5800, 0x105, 4), 0);
    take(5, 0x105, 0);
    set_mode(kDescriptorBit);
    // No entry holds variant 3, and the answer is -1, taken, all the same, as entry 5 holds the
    // record in variant 0.
    EXPECT_EQ(run(func_800A5800, 0x105, 3), -1);
    EXPECT_EQ(run(func_800A5800, 0x106, 0), 0);
}

TEST_F(EntrySelection, ThePanelLayoutFollowsTheClassAndAnEntryInADialogMatch) {
    const uint32_t base = rom::kPanelLayouts.address;
    // The layouts stand 24 bytes apart. Mode bits 0x10, 0x20, 0x40 and 0x80 pick the first four;
    // the two modes with none of them get the fifth, at 96.
    const std::array<std::pair<uint16_t, uint32_t>, 6> cases{{
        {0x11, base},
        {0x21, base + 24},
        {0x41, base + 48},
        {0x81, base + 72},
        {0x01, base + 96},
        {0x06, base + 96},
    }};
    for (const auto& [m, layout] : cases) {
        set_mode(m);
        EXPECT_EQ(run(real(0x800A36E8)), static_cast<int32_t>(layout)) << std::hex << m;
    }
    // One filled entry moves mode 0x06 on to the sixth layout, at 120, but leaves mode 0x01 at the
    // fifth, so the choice needs both the mode and the entry.
    take(2, 0x101, 0);
    set_mode(0x06);
    EXPECT_EQ(run(real(0x800A36E8)), static_cast<int32_t>(base + 120));
    set_mode(0x01);
    EXPECT_EQ(run(real(0x800A36E8)), static_cast<int32_t>(base + 96));
}

struct ResultCase {
    uint16_t mode;
    uint32_t rules;
    std::array<int32_t, 4> results;
};

TEST_F(EntrySelection, APositionsResultComesFromTheSideBitsThenTheSingleWinners) {
    // Result 1 goes to the positions the flags name, 2 to the others, and 3 to all four when no
    // flag applies. In mode 0x21, 0x102 names positions 2 and 3 by its 0x100 and the 0x002 is
    // passed over. Mode 0x11 ignores 0x200 and 0x004. In mode 0x83, 0x003 names position 0, the
    // lower bit first.
    const ResultCase cases[] = {
        {0x21, 0x102, {2, 2, 1, 1}}, {0x21, 0x201, {1, 1, 2, 2}}, {0x21, 0x001, {1, 2, 2, 2}},
        {0x21, 0x000, {3, 3, 3, 3}}, {0x11, 0x200, {3, 3, 3, 3}}, {0x11, 0x002, {2, 1, 2, 2}},
        {0x11, 0x004, {3, 3, 3, 3}}, {0x83, 0x004, {2, 2, 1, 2}}, {0x83, 0x008, {2, 2, 2, 1}},
        {0x83, 0x003, {1, 2, 2, 2}}, {0x83, 0x000, {3, 3, 3, 3}},
    };
    for (const ResultCase& c : cases) {
        set_mode(c.mode);
        write(ram, engine::kMatchRules.address, engine::MatchRules::rule_flags, c.rules);
        for (uint32_t n = 0; n < 4; n++) {
            EXPECT_EQ(run(func_800A5D4C, n), c.results[n]) << std::hex << c.mode << " " << c.rules << " " << n;
        }
    }
}

TEST_F(EntrySelection, TheNextSlotSkipsSlotsWithoutAControllerAndWrapsToZero) {
    const std::array<int32_t, 4> controllers{0, 1, -1, -1};
    for (uint32_t q = 0; q < 4; q++) {
        write(ram, engine::kPlayerSetup.address, P::controller, q, controllers[q]);
    }
    const uint32_t back = static_cast<uint32_t>(-1);
    // Going back from 0 wraps and passes 3 and 2, both without a controller, to reach 1. From 3
    // the step back gives 2 although that slot holds -1: the skipping shows at the wrap, not on
    // the plain step down.
    EXPECT_EQ(run(func_800A5E74, 0, back), 1);
    EXPECT_EQ(run(func_800A5E74, 3, back), 2);
    EXPECT_EQ(run(func_800A5E74, 1, 1), 0);
    EXPECT_EQ(run(func_800A5E74, 0, 1), 1);
    EXPECT_EQ(run(func_800A5E74, 3, 1), 0);
    EXPECT_EQ(run(func_800A5E74, back, 1), 0);
    write(ram, engine::kPlayerSetup.address, P::controller, 1, -1);
    EXPECT_EQ(run(func_800A5E74, 0, back), 0);
}

// Entries 0 and 1 hold records 0x101 and 0x102, and the player slots hold them crosswise, so a
// record or name getter that reads the wrong table gives the other record's answer.
class EntryGetters : public EntrySelection {
protected:
    void SetUp() override {
        EntrySelection::SetUp();
        const brx::test::RosterEntry records[] = {{0x101, 3, "Ann", "A"}, {0x102, 4, "Bea", "B"}};
        brx::test::write_roster_page(ram, 0, 0x80200000, records);
        for (uint32_t p = 1; p < engine::kRosterPageCount; p++) {
            write(ram, engine::kRosterPages.at(p), engine::RosterPage::count, 0u);
        }
        // Number 7 serves record 0x101, both in entry 0's variant 2 and in slot 1's variant 3;
        // number 8, for 0x102, holds 0 to call up the stand-by image.
        ram.set_u16(engine::kRosterImageNumbers + 2 * 7, 40);
        ram.set_u16(engine::kRosterImageNumbers + 2 * 8, 0);
        take(0, 0x101, 2);
        write(ram, entry(0), E::controller, uint8_t{1});
        take(1, 0x102, 0);
        write(ram, entry(1), E::controller, uint8_t{2});
        write(ram, engine::kPlayerSetup.address, P::record, 0, 0x102);
        write(ram, engine::kPlayerSetup.address, P::record, 1, 0x101);
        write(ram, engine::kPlayerSetup.address, P::variant, 1, 3);
        write(ram, engine::kPlayerSetup.address, P::controller, 1, 2);
        write(ram, engine::kPlayerSetup.address, P::damage_level, 1, 6);
    }
    uint32_t name_of(uint32_t position) const {
        const uint32_t record =
            ram.u32(read(ram, engine::kRosterPages.at(0), engine::RosterPage::records) + 4 * position);
        return read(ram, record, engine::RosterRecord::name);
    }
};

TEST_F(EntryGetters, TheEntriesGiveTheirRecordsNamesImagesAndControllers) {
    set_mode(0x11);
    EXPECT_EQ(run(real(0x800A5B1C), 0), static_cast<int32_t>(name_of(0)));
    EXPECT_EQ(run(real(0x800A5B50), 1), static_cast<int32_t>(name_of(1)));
    EXPECT_EQ(run(func_800A5B84, 0), 40);
    EXPECT_EQ(run(func_800A5BB0, 0), 41);
    EXPECT_EQ(run(func_800A5BDC, 1), 2);
    EXPECT_EQ(run(func_800A5BDC, 2), 0) << "the empty entry";
    EXPECT_EQ(run(func_800A5BF0, 1), 2) << "one against one: side 1 is entry 1";
    EXPECT_EQ(run(real(0x800A5C28), 1), static_cast<int32_t>(name_of(1)));
    set_mode(0x21);
    EXPECT_EQ(run(func_800A5BF0, 1), 0) << "pairs: side 1 is entry 2";
    EXPECT_EQ(run(func_800A5BF0, 0), 1);

    // The joining routine is replaced by a fixed answer, so the test checks which two names go in
    // and that the answer comes out, not the joined text.
    on_call(0x800945A8, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0x80300000; });
    EXPECT_EQ(run(real(0x800A5C28), 0), 0x80300000) << "a pair's names joined";
    const auto join = std::ranges::find(trace(), 0x800945A8u, &TracedCall::address);
    ASSERT_NE(join, trace().end());
    EXPECT_EQ(join->a0, name_of(0));
    EXPECT_EQ(join->a1, name_of(1));
}

TEST_F(EntryGetters, ThePlayerSlotsGiveTheirWordsAndTheStandByImageForImageZero) {
    EXPECT_EQ(run(func_800A5C9C, 1), 0x101);
    EXPECT_EQ(run(func_800A5CB0, 1), 40);
    // Slot 0 holds 0x102, whose image number was planted as 0, and 166 is given in its place.
    EXPECT_EQ(run(func_800A5CB0, 0), 166);
    EXPECT_EQ(run(func_800A5CE8, 0), static_cast<int32_t>(name_of(1)));
    EXPECT_EQ(run(func_800A5D24, 1), 2);
    EXPECT_EQ(run(func_800A5D38, 1), 6);
}

} // namespace
} // namespace brx::front_end::test
