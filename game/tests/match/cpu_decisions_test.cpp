// The CPU's decision state as a table over the decision tree, with the
// match's generator seeded so that its rolls come out as each case needs
// and every choice list planted as one distinctive entry; the opponent's
// situation as a low skill misreads it; and the choice-list walk over
// thresholds around a known roll, its end entry and a list without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/hand_over_records.h"
#include "game/match/cpu.h"
#include "game/match/cpu_records.h"
#include "game/match/participant_records.h"
#include "game/match/random.h"
#include "game/match/random_records.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "participant_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using engine::kMatchRules;
using engine::MatchRules;
using front_end::test::on_call;
using front_end::test::trace;
using C = CpuContext;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// The tests read back which state a decision chose from the first argument of the traced calls to
// this routine, not from the context.
constexpr uint32_t kSetState = 0x800DF1D4;
// The first argument of each traced call is the chance asked for, so the list of calls shows which
// rolls a decision made and in what order.
constexpr uint32_t kChance = 0x800A0410;
// The match generator's own seed stays fixed; only the library seed is varied when a run of rolls
// is searched for.
constexpr uint32_t kMatchSeed = 10;
// The bound is exclusive and the search starts at 1. A row with many or narrow rolls needs more
// tries, since every roll has to fit at once.
constexpr uint32_t kMostSeeds = 200000;
// The library seed for the choice-list walks. The walk over thresholds asserts that the roll it
// gives is above 2 and below 990; another seed has to meet that too.
constexpr uint32_t kSeed = 174325;
// The state every planted list names; its flags are the list's low halfword.
constexpr int16_t kListState = 47;

// From here to kMeterFull the values are bits of a participant's flags_b and go into own_b and
// opp_b. A zone bit without kActive describes somebody waiting there, which several team cases
// depend on.
constexpr uint32_t kActive = 0x02;
constexpr uint32_t kInside = 0x04;
constexpr uint32_t kEdge = 0x08;
constexpr uint32_t kOutside = 0x10;
constexpr uint32_t kEliminated = 0x100;
constexpr uint32_t kMeterFull = 0x1000;
// This and kAllAtOnce are values for the rules' type_a, while kAllFourActive goes into type_b.
constexpr uint16_t kTeams = 0x200;
constexpr uint16_t kAllAtOnce = 0x400;
constexpr uint16_t kAllFourActive = 0x40;

// The group bits tell the decision where the two stand relative to each other. They all lie above
// the low halfword of the context's flags, so outcome() can mask them away and see only what the
// decision added. They are planted independently of the zone bits in flags_b, so a table row has
// to set both to describe a consistent situation.
constexpr uint32_t kSameZone = 0x10000;
constexpr uint32_t kInsideOppEdge = 0x20000;
constexpr uint32_t kInsideOppOut = 0x40000;
constexpr uint32_t kEdgeOppInside = 0x80000;
constexpr uint32_t kBothEdge = 0x100000;
constexpr uint32_t kEdgeOppOut = 0x200000;
constexpr uint32_t kOutOppInside = 0x400000;
constexpr uint32_t kOutOppEdge = 0x800000;
constexpr uint32_t kBothOut = 0x1000000;

// Distinct values of the doubles, so each comparison shows which it used.
struct Limit {
    // Held by reference because only the address of the ROM entry is needed; SetUp writes the
    // value there.
    const rom::RomData& data;
    double value;
};
// Each limit is written over the ROM's double before each test. The table then probes both sides
// of it in steps of a half, which float and double both hold exactly: with 600.0 planted, a
// distance of 600.5 is beyond the limit and 600.0 is not. Changing a value here means moving the
// distances of the cases that probe it.
const Limit kLimits[] = {
    {rom::kCpuFarApproachDistance, 400.0},  {rom::kCpuCloseDistance, 80.0},
    {rom::kCpuAllAtOnceDistanceIn, 600.0},  {rom::kCpuAllAtOnceDistanceOut, 300.0},
    {rom::kCpuSituation10SkillFactor, 0.5}, {rom::kCpuSituation6Distance, 150.0},
    {rom::kCpuSituation8ReachMargin, 20.0}, {rom::kCpuSituation9Distance, 120.0},
    {rom::kCpuSituation11Distance, 140.0},  {rom::kCpuSituation12Distance, 130.0},
    {rom::kCpuSituation14Distance, 110.0},  {rom::kCpuCornerDistanceIn, 250.0},
    {rom::kCpuCornerDistanceOut, 90.0},
};
// The opponent's reach toward the own participant: the terms make it 30,
// the margin above 50.
constexpr double kReachSquared = 900.0;

// One expected call of the chance routine: the chance it must be asked with, and the result the
// seeding has to bring about.
struct Roll {
    int16_t chance;
    // True means the draw is at or below the chance, so a chance of 0 still comes up on a draw of
    // 0.
    bool comes_up;
};

// Sets up participant 0 deciding against participant 1 and supplies the tools the tests share.
// Lists and limits are planted in memory, a seed is searched that produces the wanted rolls, the
// routine runs, and outcome() and args_of() turn the traced calls and the context into values to
// compare. Seeding also clears the trace, so it has to come before the call under test and not
// after it.
class CpuDecisions : public MatchFixture {
protected:
    void SetUp() override {
        map();
        brx::test::write_four_participants(ram);
        // Start health equal to current health means that nobody has lost any yet; the hand-over
        // case raises the start value to create a loss.
        for (uint32_t i = 0; i < kParticipants; i++) {
            write(ram, kStartHealth.at(i), HalfEntry::value, read(ram, record(i), R::health));
        }
        // The decision routines are called without arguments and find both participants and the
        // context through these words, so they must be in place before any call.
        const uint32_t w = kCpuWorkWords.address;
        write(ram, w, CpuWorkWords::own, record(0));
        write(ram, w, CpuWorkWords::opponent, record(1));
        write(ram, w, CpuWorkWords::context, context());
        // Each list becomes a single end entry, so the walk takes it whatever the roll. All lists
        // name the same state and differ only in the flags, which carry the low half of the list's
        // own address: the list at 0x800E760C adds 0x760C. That is how outcome() tells which list
        // was chosen.
        for (const rom::RomData* list : rom::kCpuChoiceLists) {
            plant(list->address, {{kChoiceListEnd, kListState, static_cast<uint16_t>(list->address)}});
        }
        // Done after the lists and before any test body, so a test sees the planted limits and not
        // the ROM's values.
        for (const Limit& l : kLimits) {
            ram.set_f64(l.data.address, l.value);
        }
        // The squared reach of 900 gives a reach of 30. With the planted margin of 20 the sum is
        // 50, which is why the situation 8 cases use true distances of 50.0 and 50.5.
        place_geometry_constants(ram, {1.0, 0.0, 1.0, kReachSquared});
    }

    static uint32_t context() { return kCpuContexts.at(0); }

    // One choice-list entry as the tests write it: a threshold compared with the roll, then the
    // state and the flags to take when the walk stops there.
    struct Entry {
        int16_t threshold, state;
        uint16_t flags;
    };
    // Writes the entries one after another from the given address and adds no end entry of its
    // own, so the caller passes one wherever the walk should find it.
    void plant(uint32_t list, const std::vector<Entry>& entries) {
        for (size_t k = 0; k < entries.size(); k++) {
            const uint32_t e = list + ChoiceEntry::size * static_cast<uint32_t>(k);
            write(ram, e, ChoiceEntry::threshold, entries[k].threshold);
            write(ram, e, ChoiceEntry::state, entries[k].state);
            write(ram, e, ChoiceEntry::flags, entries[k].flags);
        }
    }

    // Puts the generator into a state that depends only on the library seed, so the same seed
    // gives the same draws each time.
    void seed_generator(uint32_t library_seed) {
        // The library seed has to be written first, because setting up the match generator below
        // may already draw from the library.
        ram.set_u32(syslib::kRandomSeed, library_seed);
        xlate::test::call(func_800A02D4, ram, regs(kMatchSeed));
        // Drops the calls traced so far, so that a later comparison counts only what the routine
        // under test did.
        front_end::test::reset_trace();
    }
    // Takes one value from the generator and so moves it on; whoever needs the same value again
    // has to reseed or use peek().
    int16_t draw() { return static_cast<int16_t>(xlate::test::call(func_800A039C, ram, {}).v0_s32()); }

    // Seeds the generator from the first library seed whose next draws give
    // these outcomes at these chances, in order.
    void seed_for(const std::vector<Roll>& rolls) {
        // A plain search: seed, draw once for each roll, and compare. For the rolls {100, false}
        // and {500, true} it needs a first draw above 100 and a second of at most 500. An empty
        // list of rolls fits at once with seed 1.
        for (uint32_t seed = 1; seed < kMostSeeds; seed++) {
            seed_generator(seed);
            bool fits = true;
            for (const Roll& r : rolls) {
                // The && skips further draws after the first mismatch. That costs nothing, as the
                // seed is already rejected and the next round seeds afresh.
                fits = fits && (draw() <= r.chance) == r.comes_up;
            }
            if (fits) {
                // The trial draws have used up the very values that were wanted, so the generator
                // is seeded again to put them back in front of the decision. This also empties the
                // trace.
                seed_generator(seed);
                return;
            }
        }
        // FAIL returns from the function it stands in, which is why this helper has to return
        // void.
        FAIL() << "no library seed below " << kMostSeeds << " gives the rolls";
    }
    // The next draw, the generator left as it was.
    int16_t peek() {
        // The whole generator record is saved byte by byte, because a draw changes it in place.
        std::vector<uint8_t> saved(MatchGenerator::size);
        for (uint32_t k = 0; k < saved.size(); k++) {
            saved[k] = ram.u8(kMatchGenerator.address + k);
        }
        // The library's seed is part of the state as well. Restoring only the match generator
        // could make the following draws differ from the peeked one.
        const uint32_t library = ram.u32(syslib::kRandomSeed);
        const int16_t v = draw();
        for (uint32_t k = 0; k < saved.size(); k++) {
            ram.set_u8(kMatchGenerator.address + k, saved[k]);
        }
        ram.set_u32(syslib::kRandomSeed, library);
        // The draw made here must not show up among the calls a test checks.
        front_end::test::reset_trace();
        return v;
    }

    // The first argument of each traced call to the address, in call order. An empty result means
    // the routine was not called, and tests compare against that too.
    static std::vector<int32_t> args_of(uint32_t address) {
        std::vector<int32_t> out;
        for (const front_end::test::TracedCall& c : calls_of(address)) {
            out.push_back(static_cast<int32_t>(c.a0));
        }
        return out;
    }
    // The chances alone, widened to the type args_of() returns, so the two vectors can be compared
    // directly.
    static std::vector<int32_t> chances_of(const std::vector<Roll>& rolls) {
        std::vector<int32_t> out;
        for (const Roll& r : rolls) {
            out.push_back(r.chance);
        }
        return out;
    }

    // What the decision did: the list it chose, the states it set, the
    // flags it added, a press of 0x0001, the mode mark.
    std::string outcome() {
        // Collects the result in a fixed order (list or states with flags, then press, then mark),
        // and the want strings of the table have to follow that order and spelling.
        const std::vector<int32_t> states = args_of(kSetState);
        // The low half leaves out the group bits that the case itself planted.
        const uint32_t low = read(ram, context(), C::flags) & 0xFFFF;
        std::string out;
        char text[64];
        // Bit 0x4000 is set in the low half of each list address the table expects, such as
        // 0x7568, but not in small flags such as 0x2. Both conditions are needed, since the launch
        // cases set state 47 directly: without list flags they must read as "state 47" and not as
        // a list.
        if ((low & 0x4000) != 0 && states == std::vector<int32_t>{kListState}) {
            std::snprintf(text, sizeof text, "list 0x800E%04X", low);
            out = text;
        } else {
            // All states are printed, so a decision that set two in a row would show both and fail
            // its case.
            for (int32_t s : states) {
                out += (out.empty() ? "" : " ") + std::string("state ") + std::to_string(s);
            }
            // The text starts with a blank because flags are expected behind a state, as in "state
            // 7 flags 0x2".
            if (low != 0) {
                std::snprintf(text, sizeof text, " flags 0x%X", low);
                out += text;
            }
        }
        if (read(ram, context(), C::pressed) != 0) {
            std::snprintf(text, sizeof text, "%spress 0x%04X", out.empty() ? "" : " ",
                          read(ram, context(), C::pressed));
            out += text;
        }
        // The mark stands beside a state or alone; "17 in no zone" expects "mark 4" without any
        // state.
        if (read(ram, context(), C::mode_mark) != 0) {
            out += (out.empty() ? "" : " ") + std::string("mark ") + std::to_string(read(ram, context(), C::mode_mark));
        }
        // A name for the empty result, so that a case can demand that the decision does nothing.
        return out.empty() ? "nothing" : out;
    }
};

// Participant 0 decides against participant 1, which is also the one it
// faces (+0x343).
struct Case {
    // The defaults describe two active participants inside, 150 apart, the opponent standing. A
    // row names only what differs, so changing a default shifts every row that relies on it.
    // Designated initializers must keep the order of these fields.
    const char* name;
    int16_t own_situation = 1;
    uint32_t group = kSameZone;
    uint32_t own_b = kActive | kInside;
    uint32_t opp_b = kActive | kInside;
    uint16_t type_a = 0, type_b = 0;
    // 0 means that no count rule applies, in which case being out leads to a roll of 100 instead
    // of a look at the counts left.
    uint8_t count_rule = 0;
    int8_t counts_left = 9;
    int16_t opp_situation = 1;
    // The first is the distance as the CPU perceives it, the second the true planar one. They are
    // separate so that a case shows which of the two a branch compares.
    float d = 150.0f, t = 150.0f;
    int16_t skill = 500;
    // These go into the context, not into the participants' records; the record's health matters
    // only for start_health_lost.
    int16_t own_health = 300, opp_health = 300, opp_value = 50;
    int16_t opp_action = 1, opp_step = 0;
    uint32_t opp_contact = 0;
    int16_t corner_side = 2; // the opponent's corner index
    float corner = 0.0f;     // own distance to corner 2; corner 3 is at 1000
    uint32_t abilities = 0, partner_a = 0;
    int16_t last_hit = 0;
    // Added to the health in participant 0's record to form the start health. A value of 51 lets
    // the team case hand over to its partner, and 0 means no loss.
    int16_t start_health_lost = 0;
    // Every roll the decision makes must be listed, in order, because the chances asked for are
    // compared with this list as well. Leaving it empty claims that the case is settled without a
    // roll.
    std::vector<Roll> rolls{};
    // Compared as text with outcome(), so blanks, hex digits and order all count.
    const char* want = "";
};

// The rows follow the branches of the decision, and neighbouring rows often differ in one value
// that crosses a limit. With a count rule and 5 counts left, one who is out goes to state 21
// without rolling; with 6 left a roll of 500 follows and the list at 0x800E760C is taken. When a
// branch gains or loses a roll, the rows passing through it need new rolls even if their result
// stays the same.
const Case kTree[] = {
    // The decision by the own situation.
    {.name = "own situation 15", .own_situation = 15, .want = "state 38"},
    {.name = "own situation 16", .own_situation = 16, .want = "state 14"},
    {.name = "own situation 19", .own_situation = 19, .want = "state 46"},
    {.name = "own situation 2 stays in state 0", .own_situation = 2, .want = "nothing"},
    {.name = "no group bit", .group = 0, .want = "nothing"},
    // The outside check first.
    {.name = "out, no count rule, roll 100",
     .group = kBothOut,
     .own_b = kActive | kOutside,
     .opp_b = kActive | kOutside,
     .rolls = {{100, true}},
     .want = "state 21"},
    {.name = "out, no count rule, roll 100 fails",
     .group = kBothOut,
     .own_b = kActive | kOutside,
     .opp_b = kActive | kOutside,
     .rolls = {{100, false}, {500, true}},
     .want = "list 0x800E760C"},
    {.name = "out with 5 counts left",
     .group = kBothOut,
     .own_b = kActive | kOutside,
     .opp_b = kActive | kOutside,
     .count_rule = 2,
     .counts_left = 5,
     .want = "state 21"},
    {.name = "out with 6 counts left",
     .group = kBothOut,
     .own_b = kActive | kOutside,
     .opp_b = kActive | kOutside,
     .count_rule = 2,
     .counts_left = 6,
     .rolls = {{500, true}},
     .want = "list 0x800E760C"},
    {.name = "out but eliminated",
     .group = kBothOut,
     .own_b = kOutside | kEliminated,
     .opp_b = kActive | kOutside,
     .rolls = {{500, true}},
     .want = "list 0x800E760C"},
    // The first 0x0001 check (all at once).
    {.name = "all at once, inside beyond its limit", .type_a = kAllAtOnce, .d = 600.5f, .want = "press 0x0001"},
    {.name = "all at once, inside at its limit",
     .type_a = kAllAtOnce,
     .d = 600.0f,
     .rolls = {{250, true}},
     .want = "state 26"},
    {.name = "all at once, out beyond the other limit",
     .group = kBothOut,
     .own_b = kActive | kOutside,
     .type_a = kAllAtOnce,
     .d = 300.5f,
     .rolls = {{100, false}},
     .want = "press 0x0001"},
    {.name = "all at once, no zone, the faced one eliminated",
     .group = kBothOut,
     .own_b = kActive,
     .opp_b = kEliminated,
     .type_a = kAllAtOnce,
     .want = "press 0x0001"},
    {.name = "all at once, no zone, within the limit",
     .group = kBothOut,
     .own_b = kActive,
     .opp_b = kActive,
     .type_a = kAllAtOnce,
     .d = 300.0f,
     .want = "state 25"},
    // The second 0x0001 check (teams).
    {.name = "teams, both waiting on the edge",
     .group = kBothEdge,
     .own_b = kEdge,
     .opp_b = kEdge,
     .type_a = kTeams,
     .want = "press 0x0001"},
    {.name = "teams, active inside against one neither active nor inside",
     .group = kInsideOppEdge,
     .opp_b = kEdge,
     .type_a = kTeams,
     .want = "press 0x0001"},
    {.name = "teams, waiting on the edge against an active one",
     .group = kBothEdge,
     .own_b = kEdge,
     .opp_b = kEdge | kActive,
     .type_a = kTeams,
     .want = "state 44"},
    {.name = "teams with all four active: no press, no state 44",
     .group = kBothEdge,
     .own_b = kEdge,
     .opp_b = kEdge,
     .type_a = kTeams,
     .type_b = kAllFourActive,
     .rolls = {{200, false}, {500, true}},
     .want = "list 0x800E760C"},
    {.name = "teams, the hand-over to the partner",
     .type_a = kTeams,
     .start_health_lost = 51,
     .rolls = {{250, true}},
     .want = "state 45"},
    // The rest of the same-zone routine.
    {.name = "edge, roll 200 and roll 800",
     .group = kBothEdge,
     .own_b = kActive | kEdge,
     .opp_b = kActive | kEdge,
     .rolls = {{200, true}, {800, true}},
     .want = "state 21"},
    {.name = "edge, roll 200, roll 800 fails",
     .group = kBothEdge,
     .own_b = kActive | kEdge,
     .opp_b = kActive | kEdge,
     .rolls = {{200, true}, {800, false}},
     .want = "state 22"},
    {.name = "opponent situation 17", .opp_situation = 17, .corner = 250.5f, .want = "state 39 mark 4"},
    {.name = "d exactly 200.0 is not far", .d = 200.0f, .rolls = {{500, false}}, .want = "list 0x800E7568"},
    {.name = "far but not beyond the far approach", .d = 400.0f, .want = "state 25"},
    {.name = "beyond the far approach, roll 250", .d = 400.5f, .rolls = {{250, true}}, .want = "state 26"},
    {.name = "beyond the far approach, roll 250 fails", .d = 400.5f, .rolls = {{250, false}}, .want = "state 25"},
    {.name = "standing opponent, close", .d = 79.5f, .rolls = {{500, false}}, .want = "list 0x800E75A4"},
    {.name = "standing opponent, at the close limit", .d = 80.0f, .rolls = {{500, false}}, .want = "list 0x800E75D4"},
    {.name = "standing opponent, just below 160", .d = 159.5f, .rolls = {{500, false}}, .want = "list 0x800E75D4"},
    {.name = "standing opponent, at 160", .d = 160.0f, .rolls = {{500, false}}, .want = "list 0x800E7568"},
    {.name = "from the edge against one inside",
     .group = kInsideOppEdge,
     .opp_b = kActive | kEdge,
     .rolls = {{500, true}},
     .want = "list 0x800E760C"},
    // The situation as read.
    {.name = "situation 7 read as it is", .opp_situation = 7, .rolls = {{500, true}}, .want = "list 0x800E7568"},
    {.name = "situation 15", .opp_situation = 15, .rolls = {{500, true}}, .want = "list 0x800E7568"},
    {.name = "situation 2", .opp_situation = 2, .rolls = {{500, true}}, .want = "list 0x800E762C"},
    {.name = "situation 18 read as it is", .opp_situation = 18, .rolls = {{500, true}}, .want = "list 0x800E762C"},
    {.name = "situation 6 misread as 10",
     .opp_situation = 6,
     .d = 161.0f,
     .rolls = {{500, false}},
     .want = "list 0x800E76E0"},
    // Opponent situation 6.
    {.name = "6, far", .opp_situation = 6, .d = 150.5f, .rolls = {{500, true}}, .want = "list 0x800E775C"},
    {.name = "6, roll 300, own health below 200",
     .opp_situation = 6,
     .own_health = 199,
     .rolls = {{500, true}, {300, true}},
     .want = "state 32"},
    {.name = "6, roll 300, own health 200",
     .opp_situation = 6,
     .own_health = 200,
     .rolls = {{500, true}, {300, true}},
     .want = "state 31"},
    {.name = "6, roll 300 fails",
     .opp_situation = 6,
     .own_health = 199,
     .rolls = {{500, true}, {300, false}},
     .want = "state 31"},
    // Opponent situation 8.
    {.name = "8, last damage 19 gives the chance 50",
     .opp_situation = 8,
     .own_health = 119,
     .opp_value = 91,
     .last_hit = 19,
     .rolls = {{500, true}, {50, true}},
     .want = "state 34"},
    {.name = "8, last damage 10 gives the chance 50",
     .opp_situation = 8,
     .own_health = 119,
     .opp_value = 91,
     .last_hit = 10,
     .rolls = {{500, true}, {50, true}},
     .want = "state 34"},
    {.name = "8, last damage 9 gives the chance 0, then roll 150",
     .opp_situation = 8,
     .own_health = 119,
     .opp_health = 24,
     .opp_value = 91,
     .last_hit = 9,
     .rolls = {{500, true}, {0, false}, {150, true}},
     .want = "state 5"},
    {.name = "8, meter full: no state 5",
     .own_b = kActive | kInside | kMeterFull,
     .opp_situation = 8,
     .t = 50.5f,
     .opp_health = 24,
     .opp_value = 91,
     .rolls = {{500, true}},
     .want = "state 33"},
    {.name = "8, reach plus margin below the true distance",
     .opp_situation = 8,
     .t = 50.5f,
     .rolls = {{500, true}},
     .want = "state 33"},
    {.name = "8, true distance at the reach, roll 50",
     .opp_situation = 8,
     .t = 50.0f,
     .opp_value = 91,
     .rolls = {{500, true}, {50, true}},
     .want = "state 36"},
    {.name = "8, skill 100",
     .opp_situation = 8,
     .t = 50.0f,
     .skill = 100,
     .rolls = {{100, true}},
     .want = "list 0x800E7788"},
    {.name = "8, skill 99",
     .opp_situation = 8,
     .t = 50.0f,
     .skill = 99,
     .rolls = {{99, true}},
     .want = "list 0x800E77AC"},
    // Opponent situations 9 and 13.
    {.name = "9, value 91 gives the chance 120",
     .opp_situation = 9,
     .own_health = 119,
     .opp_value = 91,
     .rolls = {{500, true}, {120, true}},
     .want = "state 34"},
    {.name = "9, true distance beyond its limit",
     .opp_situation = 9,
     .t = 120.5f,
     .rolls = {{500, true}},
     .want = "state 33"},
    {.name = "13 gives state 19", .opp_situation = 13, .t = 120.0f, .rolls = {{500, true}}, .want = "state 19"},
    {.name = "9, skill 100",
     .opp_situation = 9,
     .t = 120.0f,
     .skill = 100,
     .rolls = {{100, true}},
     .want = "list 0x800E77D0"},
    {.name = "9, skill 99",
     .opp_situation = 9,
     .t = 120.0f,
     .skill = 99,
     .rolls = {{99, true}},
     .want = "list 0x800E77E8"},
    // Opponent situation 10.
    {.name = "10, beyond 200", .opp_situation = 10, .d = 200.5f, .want = "state 25"},
    {.name = "10 beyond 160", .opp_situation = 10, .d = 160.5f, .rolls = {{500, true}}, .want = "list 0x800E76E0"},
    {.name = "10 within 160, the contact chance",
     .opp_situation = 10,
     .skill = 301,
     .opp_action = 61,
     .opp_contact = 0x02,
     .rolls = {{301, true}, {150, true}},
     .want = "list 0x800E7730"},
    {.name = "10 within 160, action 61 without the contact bit",
     .opp_situation = 10,
     .skill = 301,
     .opp_action = 61,
     .rolls = {{301, true}, {150, true}},
     .want = "list 0x800E7718"},
    {.name = "10 within 160, the contact chance fails",
     .opp_situation = 10,
     .skill = 301,
     .opp_action = 61,
     .opp_contact = 0x02,
     .rolls = {{301, true}, {150, false}},
     .want = "list 0x800E7718"},
    // Opponent situation 11.
    {.name = "11 beyond 100, skill roll",
     .opp_situation = 11,
     .d = 100.5f,
     .rolls = {{500, true}, {500, true}},
     .want = "state 7 flags 0x2"},
    {.name = "11 beyond its limit, skill roll fails",
     .opp_situation = 11,
     .d = 140.5f,
     .rolls = {{500, true}, {500, false}},
     .want = "state 33"},
    {.name = "11 at 100, skill 100",
     .opp_situation = 11,
     .d = 100.0f,
     .skill = 100,
     .rolls = {{100, true}},
     .want = "list 0x800E7808"},
    {.name = "11 at 100, skill 99",
     .opp_situation = 11,
     .d = 100.0f,
     .skill = 99,
     .rolls = {{99, true}},
     .want = "list 0x800E7820"},
    // Opponent situation 12.
    {.name = "12 beyond its limit", .opp_situation = 12, .d = 130.5f, .rolls = {{500, true}}, .want = "state 33"},
    {.name = "12, skill 99",
     .opp_situation = 12,
     .d = 130.0f,
     .skill = 99,
     .rolls = {{99, true}},
     .want = "list 0x800E7850"},
    {.name = "12, skill 100",
     .opp_situation = 12,
     .d = 130.0f,
     .skill = 100,
     .rolls = {{100, true}},
     .want = "list 0x800E7838"},
    // Opponent situation 14.
    {.name = "14, skill roll beyond its limit",
     .opp_situation = 14,
     .d = 110.5f,
     .rolls = {{500, true}, {500, true}},
     .want = "state 35"},
    {.name = "14, skill roll at its limit, then roll 50",
     .opp_situation = 14,
     .d = 110.0f,
     .opp_health = 49,
     .opp_value = 61,
     .rolls = {{500, true}, {500, true}, {50, true}},
     .want = "state 34"},
    {.name = "14, value above 30",
     .opp_situation = 14,
     .opp_value = 31,
     .rolls = {{500, true}, {500, false}},
     .want = "list 0x800E7868"},
    {.name = "14, value 30",
     .opp_situation = 14,
     .opp_value = 30,
     .rolls = {{500, true}, {500, false}},
     .want = "list 0x800E7874"},
    // Opponent situation 17 (at a corner).
    {.name = "17 inside, the corner within 200 at step 3",
     .opp_situation = 17,
     .opp_action = 9,
     .opp_step = 3,
     .corner = 199.5f,
     .rolls = {{500, true}},
     .want = "state 41 mark 4"},
    {.name = "17 inside, the corner at 200, step 3",
     .opp_situation = 17,
     .opp_action = 9,
     .opp_step = 3,
     .corner = 200.0f,
     .rolls = {{500, true}},
     .want = "state 42 mark 4"},
    {.name = "17 inside, the corner at 200, step 7",
     .opp_situation = 17,
     .opp_action = 9,
     .opp_step = 7,
     .corner = 200.0f,
     .rolls = {{500, true}},
     .want = "state 40 mark 4"},
    {.name = "17 inside, step 4, the skill roll fails, the second too",
     .opp_situation = 17,
     .opp_action = 9,
     .opp_step = 4,
     .corner = 100.0f,
     .rolls = {{500, false}, {500, false}},
     .want = "state 39 mark 4"},
    {.name = "17 inside, step 5, skill roll",
     .opp_situation = 17,
     .opp_action = 9,
     .opp_step = 5,
     .corner = 100.0f,
     .rolls = {{500, true}},
     .want = "state 40 mark 4"},
    {.name = "17 on the edge",
     .group = kBothEdge,
     .own_b = kActive | kEdge,
     .opp_situation = 17,
     .rolls = {{200, false}},
     .want = "state 40 mark 4"},
    {.name = "17 out, the corner below its limit",
     .group = kOutOppInside,
     .own_b = kActive | kOutside,
     .opp_situation = 17,
     .corner = 89.5f,
     .rolls = {{100, false}},
     .want = "state 40 mark 4"},
    {.name = "17 out, the corner at its limit",
     .group = kOutOppInside,
     .own_b = kActive | kOutside,
     .opp_situation = 17,
     .corner = 90.0f,
     .rolls = {{100, false}},
     .want = "state 39 mark 4"},
    {.name = "17 with no corner takes the last corner's distance",
     .opp_situation = 17,
     .corner_side = -1,
     .corner = 100.0f,
     .want = "state 39 mark 4"},
    {.name = "17 in no zone", .group = kOutOppInside, .own_b = kActive, .opp_situation = 17, .want = "mark 4"},
    // Own inside, opponent out.
    {.name = "inside against one out, 4 counts left",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .count_rule = 1,
     .counts_left = 4,
     .want = "list 0x800E765C"},
    {.name = "inside against one out, 5 counts left",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .count_rule = 1,
     .counts_left = 5,
     .want = "list 0x800E7638"},
    {.name = "short launch beyond 280 at situation 9",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .opp_situation = 9,
     .d = 280.5f,
     .opp_value = 61,
     .abilities = 0x100,
     .rolls = {{200, true}},
     .want = "state 47"},
    {.name = "short launch at 280",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .opp_situation = 9,
     .d = 280.0f,
     .opp_value = 61,
     .abilities = 0x100,
     .rolls = {{200, true}},
     .want = "list 0x800E7638"},
    {.name = "both launch bits take the short limit",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .d = 300.0f,
     .abilities = 0x300,
     .rolls = {{50, true}},
     .want = "state 47"},
    {.name = "long launch beyond 490 at situation 1",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .d = 490.5f,
     .abilities = 0x200,
     .rolls = {{50, true}},
     .want = "state 47"},
    {.name = "long launch at 490",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .d = 490.0f,
     .abilities = 0x200,
     .rolls = {{50, true}},
     .want = "list 0x800E7638"},
    {.name = "no launch ability",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .d = 490.5f,
     .abilities = 0x400,
     .want = "list 0x800E7638"},
    {.name = "inside against one out, all at once",
     .group = kInsideOppOut,
     .opp_b = kActive | kOutside,
     .type_a = kAllAtOnce,
     .d = 600.5f,
     .want = "press 0x0001"},
    // Own on the edge.
    {.name = "edge against one out", .group = kEdgeOppOut, .own_b = kActive | kEdge, .want = "state 21"},
    {.name = "edge against one out, both waiting",
     .group = kEdgeOppOut,
     .own_b = kEdge,
     .opp_b = kEdge,
     .type_a = kTeams,
     .want = "press 0x0001"},
    {.name = "waiting on the edge against one inside",
     .group = kEdgeOppInside,
     .own_b = kEdge,
     .type_a = kTeams,
     .want = "list 0x800E7674"},
    {.name = "waiting on the edge while the partner holds someone",
     .group = kEdgeOppInside,
     .own_b = kEdge,
     .type_a = kTeams,
     .partner_a = 0x800,
     .want = "state 21"},
    {.name = "active on the edge against one inside",
     .group = kEdgeOppInside,
     .own_b = kActive | kEdge,
     .type_a = kTeams,
     .want = "state 21"},
    {.name = "on the edge against one inside, no teams", .group = kEdgeOppInside, .own_b = kEdge, .want = "state 21"},
    // Own out.
    {.name = "out against one inside, roll 100",
     .group = kOutOppInside,
     .own_b = kActive | kOutside,
     .rolls = {{100, true}},
     .want = "state 21"},
    {.name = "out against one inside",
     .group = kOutOppInside,
     .own_b = kActive | kOutside,
     .rolls = {{100, false}},
     .want = "list 0x800E768C"},
    {.name = "out against one on the edge",
     .group = kOutOppEdge,
     .own_b = kActive | kOutside,
     .opp_b = kActive | kEdge,
     .rolls = {{100, false}},
     .want = "list 0x800E76A4"},
    {.name = "out against one on the edge, 3 counts left",
     .group = kOutOppEdge,
     .own_b = kActive | kOutside,
     .opp_b = kActive | kEdge,
     .count_rule = 3,
     .counts_left = 3,
     .want = "state 21"},
};

TEST_F(CpuDecisions, TheDecisionTreeDownToItsChoiceLists) {
    for (const Case& c : kTree) {
        SCOPED_TRACE(c.name);
        const uint32_t k = context();
        // Cases run in one test on the same memory, so a press, a mark or flags left by the
        // previous case would be reported as this one's. The whole context is cleared before its
        // fields are filled in.
        for (uint32_t i = 0; i < C::size; i += 4) {
            ram.set_u32(k + i, 0);
        }
        write(ram, k, C::own_situation, c.own_situation);
        write(ram, k, C::opponent_situation, c.opp_situation);
        // Only the group bit is set at the start, so a low bit found afterwards was added by the
        // decision.
        write(ram, k, C::flags, c.group);
        write(ram, k, C::skill, c.skill);
        // Perceived and true distance are written separately. The rows for opponent situations 8
        // and 9 move the true one across 50 and 120 while the perceived one stays at 150.
        write(ram, k, C::perceived_distance, c.d);
        write(ram, k, C::planar_distance, c.t);
        write(ram, k, C::own_health, c.own_health);
        write(ram, k, C::opponent_health, c.opp_health);
        // At situation 14 this value selects the list: 31 leads to 0x800E7868 and 30 to
        // 0x800E7874.
        write(ram, k, C::opponent_struggle, c.opp_value);
        write(ram, k, C::corner_distance, 2, c.corner);
        // Corner 3 is the last one and lies beyond the inside limit of 250. The row without a
        // corner index sets corner 2 to 100 but still expects state 39 without a roll, which shows
        // that the distance of 1000 was used.
        write(ram, k, C::corner_distance, 3, 1000.0f);
        // The whole word is replaced, so no flag of the fixture or of an earlier case remains.
        write(ram, record(0), R::flags_b, c.own_b);
        write(ram, record(1), R::flags_b, c.opp_b);
        write(ram, record(0), R::partner_flags_a, c.partner_a);
        // The abilities live in the profile block that the record points to, so the pointer is
        // read first.
        write(ram, read(ram, record(0), R::profile), ProfileBlock::abilities, c.abilities);
        // Measured from the record's health, not from own_health, so the loss is the same whatever
        // health the context shows.
        write(ram, kStartHealth.at(0), HalfEntry::value,
              static_cast<int16_t>(read(ram, record(0), R::health) + c.start_health_lost));
        write(ram, record(1), R::action, c.opp_action);
        write(ram, record(1), R::step, c.opp_step);
        // Together with action 61 the bit 0x02 brings in an extra roll at 150; without it the walk
        // goes straight to the list at 0x800E7718.
        write(ram, record(1), R::contact_descriptor, c.opp_contact);
        write(ram, record(1), R::target_side, c.corner_side);
        // Indexed by the opponent. At situation 8 it feeds a chance that moves in steps: 10 and 19
        // both give 50, while 9 gives 0.
        write(ram, kLastHitAmount.at(1), HalfEntry::value, c.last_hit);
        write(ram, kMatchRules.address, MatchRules::type_a, c.type_a);
        write(ram, kMatchRules.address, MatchRules::type_b, c.type_b);
        write(ram, kMatchRules.address, MatchRules::outside_count, c.count_rule);
        // The count matters only with a count rule, and its limit depends on the branch: 5 left
        // sends one who is out back in, while one inside against an opponent out changes lists
        // between 5 and 4.
        write(ram, kMatchGlobals.address, MatchGlobals::outside_counts_left, c.counts_left);
        // The last step before the call, since it leaves the wanted draws next in line and the
        // trace empty.
        seed_for(c.rolls);

        xlate::test::call(func_800B5A8C, ram, {});
        EXPECT_EQ(outcome(), c.want);
        // The right result by the wrong rolls still fails here. For a case without rolls this
        // demands that no chance was asked for at all.
        EXPECT_EQ(args_of(kChance), chances_of(c.rolls));
    }
}

// Calls the routine that reads the opponent's situation on its own and checks both its answer and
// the rolls it made, each at a chance equal to the skill.
TEST_F(CpuDecisions, ALowSkillMisreadsTheRelatedSituations) {
    struct Case {
        int16_t situation, skill;
        std::vector<Roll> rolls;
        int32_t read_as;
    };
    // A first roll that comes up keeps the situation. If it fails, 6 and 10 are taken for each
    // other, while 7 and 18 roll a second time: 7 with both rolls failing reads as 6, and with the
    // second coming up as 10. Situation 12 has no related one, so it stays 12 even when its roll
    // fails.
    const Case cases[] = {
        {6, 500, {{500, true}}, 6},
        {6, 500, {{500, false}}, 10},
        {10, 500, {{500, false}}, 6},
        {7, 500, {{500, false}, {500, true}}, 10},
        {7, 500, {{500, false}, {500, false}}, 6},
        {18, 500, {{500, false}, {500, true}}, 10},
        {18, 500, {{500, true}}, 18},
        {12, 500, {{500, false}}, 12},
        // A skill of 0 reads right only on a roll of 0.
        {6, 0, {{0, false}}, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "situation " << c.situation << ", skill " << c.skill);
        // Only the situation and the skill change from case to case; the routine gets everything
        // else as SetUp left it.
        write(ram, context(), C::opponent_situation, c.situation);
        write(ram, context(), C::skill, c.skill);
        seed_for(c.rolls);
        EXPECT_EQ(xlate::test::call(func_800B649C, ram, {}).v0_s32(), c.read_as);
        EXPECT_EQ(args_of(kChance), chances_of(c.rolls));
    }
}

// Calls the three checks directly, because the tree shows only their effect and not the result by
// which each says whether the decision is already made.
TEST_F(CpuDecisions, TheChecksSayWhetherTheyActed) {
    // Out with 5 counts left: back in at once; the presses need their rules.
    write(ram, record(0), R::flags_b, kActive | kOutside);
    // Any value other than 0 turns the count rule on. The first check then goes by the counts left
    // and needs no roll, so this test does no seeding.
    write(ram, kMatchRules.address, MatchRules::outside_count, uint8_t{1});
    write(ram, kMatchGlobals.address, MatchGlobals::outside_counts_left, int8_t{5});
    // 700 is beyond both all-at-once limits, 600 inside and 300 out, so a press that does not
    // happen below is due to the missing rule and not to the distance.
    write(ram, context(), C::perceived_distance, 700.0f);
    EXPECT_EQ(xlate::test::call(func_800B6598, ram, {}).v0_u32(), 1u);
    EXPECT_EQ(args_of(kSetState), std::vector<int32_t>{21});
    // Neither rule type is set yet, so both press checks report 0 and must leave the pressed word
    // alone.
    EXPECT_EQ(xlate::test::call(func_800B665C, ram, {}).v0_u32(), 0u);
    EXPECT_EQ(xlate::test::call(func_800B67A0, ram, {}).v0_u32(), 0u);
    EXPECT_EQ(read(ram, context(), C::pressed), 0);

    // One count above the limit of 5: the same participant in the same place is now not sent back
    // in.
    write(ram, kMatchGlobals.address, MatchGlobals::outside_counts_left, int8_t{6});
    EXPECT_EQ(xlate::test::call(func_800B6598, ram, {}).v0_u32(), 0u);
    // With this rule added and nothing else changed, the check that reported 0 before now acts.
    write(ram, kMatchRules.address, MatchRules::type_a, kAllAtOnce);
    EXPECT_EQ(xlate::test::call(func_800B665C, ram, {}).v0_u32(), 1u);
    EXPECT_EQ(read(ram, context(), C::pressed), 0x0001);
}

// Learns the coming roll first and builds the thresholds around it, so that exact equality and a
// distance of one can be tested without fixing the roll's value here.
TEST_F(CpuDecisions, TheChoiceWalkStopsAtTheFirstThresholdAtOrAboveTheRoll) {
    seed_generator(kSeed);
    const auto r = static_cast<int16_t>(peek());
    // Keeps the threshold two below the roll at 1 or more, so none of the computed ones can turn
    // into the -1 that ends a list.
    ASSERT_GT(r, 2);
    // Leaves room above the roll for the thresholds that are to lie beyond it.
    ASSERT_LT(r, 990);
    struct Case {
        const char* name;
        std::vector<Entry> list;
        int32_t state;
        uint32_t flags;
    };
    // A threshold relative to the roll: with a roll of 500, at(-1) is 499 and is passed, while
    // at(0) is 500 and stops the walk.
    const auto at = [r](int d) { return static_cast<int16_t>(r + d); };
    // Each entry has its own state within a list, so the state shows where the walk stopped. In
    // the second list the thresholds two and one below the roll are passed and the one above it
    // gives state 6. The -5 entry shows that only -1 ends a list and that other negative values
    // are merely low thresholds.
    const Case cases[] = {
        {"the first at the roll", {{at(0), 3, 0x1}, {at(5), 4, 0x2}, {-1, 5, 0x4}}, 3, 0x1},
        {"passing those below", {{at(-2), 3, 0x1}, {at(-1), 4, 0x2}, {at(1), 6, 0x2}, {-1, 5, 0x4}}, 6, 0x2},
        {"a threshold at the roll", {{at(-1), 3, 0x1}, {at(0), 4, 0x6}, {-1, 5, 0x4}}, 4, 0x6},
        {"other negative thresholds are below every roll", {{-5, 3, 0x1}, {-1, 5, 0x4}}, 5, 0x4},
        {"every threshold below the roll ends on the -1 entry",
         {{at(-2), 3, 0x1}, {at(-1), 4, 0x2}, {-1, 9, 0x5}},
         9,
         0x5},
    };
    // The walk gets the list's address as its argument, so one list's place serves for all cases.
    const uint32_t list = rom::kCpuChoicesStandingFar.address;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plant(list, c.list);
        // Removes the flags that the previous case added, leaving a known group bit to be found
        // again at the end.
        write(ram, context(), C::flags, kSameZone);
        // The walk uses up the roll, so each case needs the same seed again to meet the value the
        // thresholds were built around.
        seed_generator(kSeed);
        // The flags are added after the state change, which clears them.
        uint32_t flags_at_change = 0;
        // The hook reads the context at the moment of the state change, which the values after the
        // walk could not show.
        on_call(kSetState, [&](uint8_t*, xlate_context*) { flags_at_change = read(ram, context(), C::flags); });
        xlate::test::call(func_800DF298, ram, regs(list));
        EXPECT_EQ(args_of(kSetState), std::vector<int32_t>{c.state});
        // Still the bare group bit: had the walk added the entry's flags earlier, they would
        // appear here, and the state change would wipe them.
        EXPECT_EQ(flags_at_change, kSameZone);
        // The entry's flags are joined to what is there and do not replace it; the second case
        // ends with 0x10002.
        EXPECT_EQ(read(ram, context(), C::flags), kSameZone | c.flags);
    }
}

// Covers the bound of the walk: a list in which nothing stops it must not lead into the memory
// behind it.
TEST_F(CpuDecisions, AListWithoutItsEndEntryEndsOnItsOwnLastEntry) {
    // Every entry of the list below every roll, and the next list ready to
    // be read on: the walk stops at the list's last entry.
    const rom::RomData& damaged = rom::kCpuChoicesStanding;
    std::vector<Entry> entries;
    for (uint32_t k = 0; k < damaged.count; k++) {
        // A threshold of -2 is below any roll but is not the end mark, so every entry is passed.
        // States counting up from 10 tell which entry was taken in the end.
        entries.push_back({-2, static_cast<int16_t>(10 + k), 0});
    }
    plant(damaged.address, entries);
    // Read on, the walk would stop at a -1 in the gap and take state 40.
    plant(damaged.end(), {{kChoiceListEnd, 40, 0}});
    // The roll's value does not matter here, as no threshold reaches it; seeding keeps the run
    // repeatable and the trace empty.
    seed_generator(kSeed);
    xlate::test::call(func_800DF298, ram, regs(damaged.address));
    // The last entry has index count - 1, so a list of four would give state 13. State 40 would
    // mean that the walk had read past the end.
    EXPECT_EQ(args_of(kSetState), std::vector<int32_t>{static_cast<int32_t>(10 + damaged.count - 1)});
}

} // namespace
} // namespace brx::match::test
