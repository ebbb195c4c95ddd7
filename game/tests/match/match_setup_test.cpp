// The match's set-up: the data files by selection in their order, and the
// records from the slots' entries and the rules: sides, partners, opponents,
// start positions, CPU control and the facing toward the opponent.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <utility>
#include <vector>

#include "front_end_fixture.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/match_setup.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::kMatchRules;
using engine::kPlayerSetup;
using engine::MatchRules;
using engine::PlayerSetup;
using engine::SlotEntry;
using front_end::test::on_call;
using front_end::test::record_only;
using front_end::test::trace;
using front_end::test::TracedCall;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

// The tests read its second argument as the file's number and its third as the destination.
constexpr uint32_t kFileLoad = 0x80004DDC;
constexpr uint32_t kRelation = 0x8009FB94;
// A free place in memory for one group's table of file numbers; the data-load test points the
// group's entry at it.
constexpr uint32_t kBases = 0x80300000;

// Takes the address of a record's x field, not of the record, so the field's offset in record 0 is
// subtracted before dividing by the record size.
uint32_t index_of(uint32_t record_x) {
    return (record_x - xlate::address_of(kParticipantRecords.address, R::x)) / R::size;
}

class MatchSetUp : public MatchFixture {
protected:
    void SetUp() override {
        map();
        record_only({kFileLoad});
        // The relation's heading names both ends: 16 x own + opponent.
        on_call(kRelation, [](uint8_t* rdram, xlate_context* ctx) {
            // Participant 2 against opponent 3 gives 16 x 2 + 3 = 35, so one number shows both
            // which records were compared and in which order. It goes into the fourth word of the
            // result block.
            const auto heading = static_cast<int32_t>(16 * index_of(brx::arg(ctx, 0)) + index_of(brx::arg(ctx, 1)));
            xlate::wr_u32(rdram, brx::arg(ctx, 2) + 0xC, static_cast<uint32_t>(heading));
        });
        for (uint32_t i = 0; i < kParticipants; i++) {
            // Each participant gets a CPU bit of its own, 1, 2, 4 or 8, while the side masks are
            // shared by pairs: 0x10 for participants 0 and 1, 0x20 for 2 and 3. The rules' type_a
            // is tested against these.
            ram.set_u16(rom::kCpuMasks.address + 2 * i, static_cast<uint16_t>(1u << i));
            ram.set_u16(rom::kFirstSideMasks.address + 2 * i, i < 2 ? uint16_t{0x10} : uint16_t{0x20});
            for (const uint32_t table : {rom::kSinglesStarts.address, rom::kTeamStarts.address}) {
                // Each start names its table and row: participant 2 starts at (21, 22) in the
                // singles table and at (1021, 1022) in the team table. Rows are 8 bytes, x and
                // then z.
                const float base = table == rom::kTeamStarts.address ? 1000.0f : 0.0f;
                ram.set_u32(table + 8 * i, std::bit_cast<uint32_t>(base + 10.0f * static_cast<float>(i) + 1.0f));
                ram.set_u32(table + 8 * i + 4, std::bit_cast<uint32_t>(base + 10.0f * static_cast<float>(i) + 2.0f));
            }
        }
    }
    void slots(std::array<PositionValues, 4> positions) { brx::test::write_player_setup(ram, positions); }
    void rules(uint16_t a, uint16_t b = 0) {
        write(ram, kMatchRules.address, MatchRules::type_a, a);
        write(ram, kMatchRules.address, MatchRules::type_b, b);
    }
    void fill() { xlate::test::call(xlate::get_function(0x800B3400), ram, {}); }
    uint32_t flags_b(uint32_t i) { return read(ram, record(i), R::flags_b); }
};

TEST_F(MatchSetUp, TheDataLoadClearsTheStateAndLoadsTheCommonSetThenEachFilledSlotsFourFiles) {
    // The three fields start nonzero, so the zeros expected after the load prove that it clears
    // them.
    write(ram, kMatchGlobals.address, MatchGlobals::state, uint8_t{0xE0});
    write(ram, kMatchGlobals.address, MatchGlobals::phase, uint8_t{7});
    write(ram, kMatchGlobals.address, MatchGlobals::variant_choice, uint16_t{1});
    // Group 2's selections 1 and 2 have their files from 300 and 500.
    ram.set_u32(rom::kSelectionFileBases.address + 8, kBases);
    // The table holds halfwords and selections count from 1: selection 1 reads offset 0 and
    // selection 2 reads offset 2.
    ram.set_u16(kBases, 300);
    ram.set_u16(kBases + 2, 500);
    // The upper byte is the group and the lower the selection, so slot 0 with 0x202 loads from 500
    // and slot 2 with 0x201 from 300. The larger base comes first, which shows that the order
    // follows the slots and not the file numbers.
    slots({PositionValues{0x202, 1}, PositionValues{}, PositionValues{0x201, 2}, PositionValues{}});
    xlate::test::call(xlate::get_function(0x800B07C0), ram, {});
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::state), 0);
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::phase), 0);
    EXPECT_EQ(read(ram, kMatchGlobals.address, MatchGlobals::variant_choice), 0);
    std::vector<std::pair<uint32_t, uint32_t>> loads;
    // Each traced call is taken as a load, so any other routine that reached the trace would make
    // the lists differ.
    for (const TracedCall& c : trace()) {
        loads.emplace_back(c.a1, c.a2);
    }
    // The common file leads, then each filled slot has four files in a row from its base. Slot 2's
    // second destination is written out in bytes, two strides of 5336 past the start.
    const std::vector<std::pair<uint32_t, uint32_t>> want = {
        {221, 0x800F8608},
        {500, kProfiles.at(0)},
        {501, MoveSet::entries.at(kMoveSets.at(0))},
        {502, kStepAnimations.at(0)},
        {503, kMoveVariants.at(0)},
        {300, kProfiles.at(2)},
        {301, 0x800F32A8 + 2 * 5336},
        {302, kStepAnimations.at(2)},
        {303, kMoveVariants.at(2)},
    };
    EXPECT_EQ(loads, want);
}

// Each record from its slot's entry: health twice, the attributes in the
// entry's order, the weakest attribute, the status bits; the rest of its
// basics, also for an empty slot; the per-participant resets in order.
TEST_F(MatchSetUp, ARecordTakesItsEntryAndItsBasicsAlsoWhenTheSlotIsEmpty) {
    slots({PositionValues{0x101, 1}, PositionValues{0x102, 2}, PositionValues{}, PositionValues{}});
    const uint32_t e = PlayerSetup::slots.at(kPlayerSetup.address, 1);
    write(ram, e, SlotEntry::status, uint8_t{0x3});
    // 0xF0 is above 127, so a health byte read as signed would arrive as -16 and not 240.
    write(ram, e, SlotEntry::health, uint8_t{0xF0});
    // 0x100 selects singles, 0x2 is participant 1's CPU mask, and 0x10 is the first-side mask it
    // shares with participant 0.
    rules(0x100 | 0x2 | 0x10);
    // Stale values in an empty slot's record: the set-up must replace them with action 0 and meter
    // 50.
    write(ram, record(3), R::action, int16_t{7});
    write(ram, record(3), R::meter, int16_t{3});
    write(ram, engine::kMatchStats.at(1), engine::MatchStatsTable::count, 57, 9u);
    write(ram, engine::kMatchCounters.address, engine::MatchCounters::counter, 9, uint8_t{4});
    fill();

    const uint32_t r = record(1);
    EXPECT_EQ(read(ram, r, R::index), 1);
    EXPECT_EQ(read(ram, r, R::slot_code), 0x102);
    EXPECT_EQ(read(ram, r, R::health), 0xF0);
    EXPECT_EQ(read(ram, r, R::health_ceiling), 0xF0);
    // Entry bytes 1..5 are attributes 0, 2, 3, 1, 4: 70..74 land as 70, 73, 71, 72, 74.
    const int8_t attributes[5] = {70, 73, 71, 72, 74};
    for (uint32_t k = 0; k < 5; k++) {
        EXPECT_EQ(read(ram, r, R::attributes, k), attributes[k]) << k;
    }
    // The lowest attribute is the 70 at index 0, and the number kept for it is 1, not 0.
    EXPECT_EQ(read(ram, kWeakestAttribute.at(1), ByteEntry::value), 1);
    EXPECT_EQ(read(ram, r, R::flags_a), xlate::bits(FlagsA::carried_status));
    // The whole word is compared, so a bit set beyond these five fails too.
    EXPECT_EQ(flags_b(1), xlate::bits(FlagsB::cpu) | xlate::bits(FlagsB::first_side) |
                              xlate::bits(FlagsB::special_condition) | xlate::bits(FlagsB::active) |
                              xlate::bits(FlagsB::inside));
    EXPECT_EQ(read(ram, r, R::profile), kProfiles.at(1));
    EXPECT_EQ(read(ram, kStanding.at(1), HalfEntry::value), 30);
    EXPECT_EQ(read(ram, engine::kMatchStats.at(1), engine::MatchStatsTable::count, 57), 0u);
    EXPECT_EQ(read(ram, engine::kMatchCounters.address, engine::MatchCounters::counter, 9), 0);

    const uint32_t empty = record(3);
    EXPECT_EQ(read(ram, empty, R::index), 3);
    // An empty slot still gets its index, but its slot code is -1.
    EXPECT_EQ(read(ram, empty, R::slot_code), -1);
    EXPECT_EQ(read(ram, empty, R::meter), 50);
    EXPECT_EQ(read(ram, empty, R::action), 0);
    EXPECT_EQ(read(ram, empty, R::y), 90.0f);
    EXPECT_EQ(read(ram, empty, R::first_held), 0xFF);
    EXPECT_EQ(read(ram, empty, R::second_held), 0xFF);

    std::vector<std::pair<uint32_t, uint32_t>> calls;
    for (const TracedCall& c : trace()) {
        // The register still holds whatever was there before, so it is replaced by 0 to keep the
        // comparison steady.
        calls.emplace_back(c.address, c.address == 0x800DD74C ? 0 : c.a0); // it takes no argument
    }
    std::vector<std::pair<uint32_t, uint32_t>> want;
    for (uint32_t i = 0; i < kParticipants; i++) {
        // The first two resets take the record's address and the last two the participant's index.
        // All four run for one participant before the next one starts.
        want.insert(want.end(), {{0x800A06F8, record(i)}, {0x800A08D4, record(i)}, {0x800C95E0, i}, {0x800B5590, i}});
    }
    for (uint32_t i = 0; i < kParticipants; i++) {
        // The relations form a second pass after all the resets, and each is recognised by the
        // address of its own participant's x.
        want.emplace_back(kRelation, xlate::address_of(record(i), R::x));
    }
    want.emplace_back(0x800DD74C, 0u);
    EXPECT_EQ(calls, want);
}

// Sides by the rules: active and inside bits, partner, opponent, start
// position, CPU control by a shared pad, and the heading the relation to the
// opponent gives.
TEST_F(MatchSetUp, SidesPartnersOpponentsAndStartsByTheRules) {
    // b is the whole flags word. A partner of -1 stands for a field that the set-up must leave
    // unwritten.
    struct Expect {
        uint32_t b;
        int partner, opponent;
        float x, z;
    };
    struct Case {
        const char* name;
        uint16_t a, b;
        bool slot_3;
        std::array<int32_t, 4> pads;
        std::array<Expect, 4> want;
    };
    constexpr uint32_t AI = 0x6, I = 0x4, C = 0x1;
    // Without teams, 0 faces 1 and 2 faces 3. In teams the pairs are 0 with 1 and 2 with 3; both
    // of a pair face the other pair's first member, unless 0x40 makes all active and pairs 0 with
    // 2 and 1 with 3. A pad shared within a pair gives the second member C. With slot 3 empty,
    // participant 2 is its own partner and starts at (11, 12), the singles table's row 1.
    const Case cases[] = {
        {"singles",
         0x100,
         0,
         false,
         {1, 2, 0, 0},
         {{{AI, -1, 1, 1, 2}, {AI, -1, 0, 11, 12}, {AI, -1, 3, 21, 22}, {AI, -1, 2, 31, 32}}}},
        {"all at once",
         0x400,
         0,
         true,
         {1, 2, 3, 4},
         {{{AI, -1, 1, 1, 2}, {AI, -1, 0, 11, 12}, {AI, -1, 3, 21, 22}, {AI, -1, 2, 31, 32}}}},
        {"teams",
         0x200,
         0,
         true,
         {1, 1, 2, 3},
         {{{AI, 1, 2, 1001, 1002}, {I | C, 0, 2, 1011, 1012}, {AI, 3, 0, 1021, 1022}, {I, 2, 0, 1031, 1032}}}},
        {"teams, slot 3 empty",
         0x200,
         0,
         false,
         {1, 2, 3, 0},
         {{{AI, 1, 2, 1001, 1002}, {I, 0, 2, 1011, 1012}, {AI, 2, 0, 11, 12}, {I, 2, 0, 1031, 1032}}}},
        {"teams, all active",
         0x200,
         0x40,
         true,
         {1, 2, 3, 3},
         {{{AI, 1, 2, 1001, 1002}, {AI, 0, 3, 1011, 1012}, {AI, 3, 0, 1021, 1022}, {AI | C, 2, 1, 1031, 1032}}}},
        {"teams, all active, slot 3 empty",
         0x200,
         0x40,
         false,
         {1, 1, 3, 0},
         {{{AI, 1, 2, 1001, 1002}, {AI | C, 0, 2, 1011, 1012}, {AI, 2, 0, 11, 12}, {AI, 2, 1, 1031, 1032}}}},
    };
    // The cases share one memory, so each fill must overwrite what the case before it left in the
    // records.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<PositionValues, 4> positions{};
        for (uint32_t i = 0; i < kParticipants; i++) {
            positions[i] = PositionValues{0x101 + static_cast<int32_t>(i), c.pads[i]};
        }
        if (!c.slot_3) {
            positions[3] = PositionValues{};
        }
        slots(positions);
        if (!c.slot_3) {
            // Port 0 matches none of the ports in the team cases, so the empty slot cannot count
            // as sharing its partner's pad.
            write(ram, kPlayerSetup.address, PlayerSetup::pad_port[3], 0);
        }
        rules(c.a, c.b);
        for (uint32_t i = 0; i < kParticipants; i++) {
            // 0xEE is not a participant's number, so in the cases without teams it must still be
            // there after the fill.
            write(ram, record(i), R::partner, uint8_t{0xEE});
        }
        fill();
        for (uint32_t i = 0; i < kParticipants; i++) {
            SCOPED_TRACE(i);
            const Expect& w = c.want[i];
            EXPECT_EQ(flags_b(i), w.b);
            EXPECT_EQ(read(ram, record(i), R::partner), w.partner < 0 ? 0xEE : w.partner);
            EXPECT_EQ(read(ram, record(i), R::opponent), w.opponent);
            EXPECT_EQ(read(ram, record(i), R::x), w.x);
            EXPECT_EQ(read(ram, record(i), R::z), w.z);
            // In the teams case participant 1 faces 2, so its heading is 16 + 2 = 18; a relation
            // taken before the opponent was chosen would give another number.
            EXPECT_EQ(read(ram, record(i), R::heading), static_cast<int32_t>(16 * i) + w.opponent);
        }
    }
}

} // namespace
} // namespace brx::match::test
