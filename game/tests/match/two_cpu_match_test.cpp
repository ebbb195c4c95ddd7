// A singles match of two CPU participants from its set-up to its decision
// through the real phases, control loop, dispatcher, state handlers and CPU
// routines, over the test game's action table, CPU routine table and CPU
// decision data: which handlers and CPU states each participant enters, the
// contexts' states, phases and commands frame by frame, and the perceived
// values within their spread on every CPU entry.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "cpu_decision_fixture.h"
#include "file_rom_fixture.h"
#include "front_end_fixture.h"
#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/match/cpu_records.h"
#include "game/match/match_setup.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "game/match/phases.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "match_pending.h"
#include "motion_fixture.h"
#include "move_fixture.h"
#include "serial_fixture.h"
#include "table_fixture.h"
#include "table_lists.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using brx::test::Bytes;
using brx::test::FileTableWriter;
using brx::test::PositionValues;
using engine::kMatchRules;
using engine::MatchRules;
using engine::MatchTypeA;
using front_end::test::on_call;
using front_end::test::on_every_call;
using front_end::test::trace;
using C = CpuContext;
using G = MatchGlobals;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr uint32_t kG = kMatchGlobals.address;
constexpr uint32_t kCpuSetUp = 0x800B5590;
constexpr uint32_t kCpuEntry = 0x800B5780;
constexpr uint16_t kPadA = xlate::bits(engine::PadButtons::a);

// Handlers and CPU state routines.
constexpr uint32_t kStanding = 0x800A7EE4;
constexpr uint32_t kGuard = 0x800ACF6C;
constexpr uint32_t kWaitingPose = 0x800B02D8;
constexpr uint32_t kPoseSequence = 0x800B0300;
constexpr uint32_t kDecisionState = 0x800DF9E8;
constexpr uint32_t kNoEntry = 0;
// The hold entry's routines the lock-up and the second hold call.
constexpr uint32_t kHolderSetUp = 0x800C3C6C;
constexpr uint32_t kHeldSetUp = 0x800C421C;
constexpr uint32_t kHoldTimer = 0x800C46EC;

// What the dispatcher and the CPU entry reach through the function lookup:
// each entry is counted for the participant that steps, then run.
using Counts = std::map<uint32_t, std::array<int, kParticipants>>;
Counts& entered() {
    static Counts counts;
    return counts;
}
void count_entry(uint8_t* rdram, uint32_t address) {
    const auto i = static_cast<uint32_t>(read(rdram, kCurrentIndex.address, CurrentIndex::index));
    entered()[address][i & 3]++;
}
template <uint32_t A>
xlate_func_t* real_entry = nullptr;
template <uint32_t A>
void counted_entry(uint8_t* rdram, xlate_context* ctx) {
    count_entry(rdram, A);
    real_entry<A>(rdram, ctx);
}
// An action id whose table entry is 0: counted under 0 with the id noted,
// and the step ends, where the program's lookup would end the run.
std::set<int>& ids_without_entry() {
    static std::set<int> ids;
    return ids;
}
void no_entry(uint8_t* rdram, xlate_context*) {
    count_entry(rdram, kNoEntry);
    const auto i = static_cast<uint32_t>(read(rdram, kCurrentIndex.address, CurrentIndex::index));
    ids_without_entry().insert(read(rdram, record(i & 3), R::action));
}

struct Redirect {
    uint32_t address;
    xlate_func_t** real;
    xlate_func_t* counted;
};
#define BRX_REDIRECT(a) Redirect{0x##a, &real_entry<0x##a>, &counted_entry<0x##a>},
const Redirect kRedirects[] = {BRX_ACTION_STUBS(BRX_REDIRECT) BRX_ACTION_HANDLERS(BRX_REDIRECT)
                                   BRX_CPU_STATES(BRX_REDIRECT)};
#undef BRX_REDIRECT

// What a case adds to the test game's data, whose move sets are empty:
// move 0 of both sets, the move every command of a plain lock-up selects
// (the test game's lock-up tables name move 0 alone), with its flags and
// kind; a second step for every move, whose animation the one taking the
// move plays, and the stance and posture it ends in; held sides that press and have
// their first press ready a counter; and how far the paired starts reach.
struct Planted {
    uint32_t move_flags = 0;  // MoveFlags of move 0
    uint8_t kind = 0;         // move 0's kind, which the paired hit resolution reads
    int received_stance = -1; // the stance step 1 ends in, -1 no second step of their own
    bool ready_counters = false;
    double pair_margin = brx::test::kPairReachMargin; // past the reach radius
    uint8_t received_posture = 0;                     // the posture step 1 ends in
};

constexpr uint16_t kCommonMoveFile = 221;
constexpr float kStartX = 60.0f;
constexpr uint32_t kFileBases = 0x80500000; // past the heap
constexpr int16_t kCrossingFrames = 10;
constexpr int16_t kStrikeFrames = 12;
constexpr uint8_t kReceivedStep = 1;
constexpr int32_t kReceivedAnimation = 3458 + kReceivedStep;

class TwoCpuMatch : public MatchFixture {
protected:
    void SetUp() override {
        map();
        free_effect_slots(ram);
        front_end::test::record_only({0x8000DE1C});
        start_scripted_pads(ram);
        load_data_files();
        brx::test::write_action_table(ram);
        brx::test::write_cpu_table(ram);
        brx::test::write_cpu_decision_data(ram);
        place_match_tables();
        brx::test::write_player_setup(
            ram, {PositionValues{0x101, 1}, PositionValues{0x102, 2}, PositionValues{}, PositionValues{}});
        // Singles with both slots under the CPU, a time limit of one minute.
        write(ram, kMatchRules.address, MatchRules::type_a,
              static_cast<uint16_t>(xlate::bits(MatchTypeA::singles) | xlate::bits(MatchTypeA::cpu_0) |
                                    xlate::bits(MatchTypeA::cpu_1)));
        write(ram, kMatchRules.address, MatchRules::time_limit, uint8_t{1});
        ram.set_u8(rom::kTimeLimitMinutes.address, 1);
        run_cpu_and_pose();
        count_entries();
    }

    void TearDown() override {
        for (const auto& [address, real] : redirected) {
            xlate::loaded_functions().set(address, real);
        }
        xlate::loaded_functions().erase(kNoEntry);
        stop_scripted_pads(ram);
    }

    // The arena, the geometry's constants, the end rules' bits, the
    // entrances' focus and bits, the CPU masks of the four slots, and the
    // starts 120 apart on the x axis.
    void place_match_tables() {
        place_arena_regions(ram);
        place_geometry_constants(ram, {1.0, 0.0, 1.0, 2500.0});
        for (uint32_t i = 0; i < kParticipants; i++) {
            ram.set_u16(rom::kWinnerBits.address + 2 * i, static_cast<uint16_t>(1u << i));
            ram.set_u16(rom::kLoserBits.address + 2 * i, static_cast<uint16_t>(0x10u << i));
            ram.set_u16(rom::kFocusCodes.address + 2 * i, static_cast<uint16_t>((i + 1) << 8));
            ram.set_u16(rom::kEntranceDoneBits.address + 2 * i, static_cast<uint16_t>(0x04 << i));
            ram.set_u16(rom::kEntranceStartBits.address + 2 * i, static_cast<uint16_t>(0x40 << i));
            ram.set_u16(rom::kCpuMasks.address + 2 * i, static_cast<uint16_t>(1u << i));
        }
        brx::test::write_arena_motion(ram);
        brx::test::place_zone_crossing_animations(ram, kCrossingFrames);
        brx::test::place_strike_animations(ram, kStrikeFrames);
        ram.set_f32(rom::kSinglesStarts.address, -kStartX);
        ram.set_f32(rom::kSinglesStarts.address + 8, kStartX);
        // The CPU walks up to a downed opponent until the paired starts reach it.
        for (uint32_t k = 0; k < rom::kPairReachMargins.count; k++) {
            ram.set_f64(rom::kPairReachMargins.address + 8 * k, planted.pair_margin);
        }
        ram.set_f64(rom::kCpuSituation8ReachMargin.address, planted.pair_margin);
        if (planted.received_stance >= 0) {
            brx::test::AnimationFile taken;
            taken.frames = kStrikeFrames;
            taken.kind = static_cast<uint8_t>(planted.received_stance);
            brx::test::AnimInfoFields info;
            info.low = planted.received_posture;
            brx::test::place_animation(ram, kReceivedAnimation, taken, info);
        }
        if (planted.ready_counters) {
            // A held side presses on a roll of its skill each frame, and the
            // first press it makes readies its counter whatever the meter.
            for (uint32_t k = 0; k < rom::kReaction16Factors.count; k++) {
                ram.set_f32(rom::kReaction16Factors.address + 4 * k, 1.0f);
            }
            ram.set_f64(rom::kReaction16Multiplier.address, 1.0);
            ram.set_u16(rom::kSituationKind1.address + 2, 1000);
        }
    }

    // The binary notes the CPU's set-up and entry where the set-up and the
    // control loop call them by name; here they run. No skeleton is posed:
    // the pose update puts every bone of a participant at its position, so
    // its body points follow it.
    void run_cpu_and_pose() {
        on_call(kCpuSetUp, [](uint8_t* rdram, xlate_context* ctx) { xlate::get_function(kCpuSetUp)(rdram, ctx); });
        on_call(kCpuEntry, [this](uint8_t* rdram, xlate_context* ctx) {
            const auto i = static_cast<uint32_t>(read(rdram, kCurrentIndex.address, CurrentIndex::index));
            const int16_t before = read(rdram, kCpuContexts.at(i), C::state);
            xlate::get_function(kCpuEntry)(rdram, ctx);
            check_perception();
            note_entry(i, before != read(rdram, kCpuContexts.at(i), C::state));
        });
        // The hold entry's set-ups and its timer, called from inside the hold
        // routines, are counted as entries are.
        for (const uint32_t a : {kHolderSetUp, kHeldSetUp, kHoldTimer}) {
            on_every_call(a, [a](uint8_t* rdram, xlate_context* ctx) {
                count_entry(rdram, a);
                xlate::get_function(a)(rdram, ctx);
            });
        }
        on_call(kPoseUpdate, [](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t i = arg(ctx, 0) & 3;
            for (uint32_t k = 0; k < engine::kBoneCount; k++) {
                const uint32_t bone = engine::CharacterBones::bones.at(engine::kCharacterBones.at(i), k);
                xlate::write(rdram, bone, engine::BoneRecord::global_centre, 0, read(rdram, record(i), R::x));
                xlate::write(rdram, bone, engine::BoneRecord::global_centre, 1, 0.0f);
                xlate::write(rdram, bone, engine::BoneRecord::global_centre, 2, read(rdram, record(i), R::z));
            }
        });
    }

    void count_entries() {
        entered().clear();
        ids_without_entry().clear();
        for (const Redirect& r : kRedirects) {
            *r.real = xlate::loaded_functions().find(r.address);
            ASSERT_NE(*r.real, nullptr) << std::hex << r.address;
            xlate::loaded_functions().set(r.address, r.counted);
            redirected.emplace_back(r.address, *r.real);
        }
        xlate::loaded_functions().set(kNoEntry, &no_entry);
    }
    std::vector<std::pair<uint32_t, xlate_func_t*>> redirected;

    // A profile of size class 1, which walks the steps of row 1, with the
    // ability bits a test gives.
    Bytes profile() const {
        Bytes p(ProfileBlock::size, 0);
        p[ProfileBlock::size_class.offset] = 1;
        for (uint32_t k = 0; k < 4; k++) {
            p[ProfileBlock::abilities.offset + k] = static_cast<uint8_t>(abilities >> (24 - 8 * k));
        }
        return p;
    }
    uint32_t abilities = 0;

    void load_data_files() {
        FileTableWriter files;
        files.plain(kCommonMoveFile, Bytes{0, 0});
        ram.set_u32(rom::kSelectionFileBases.address + 4, kFileBases);
        for (uint16_t n = 0; n < 2; n++) {
            const auto first = static_cast<uint16_t>(300 + 10 * n);
            ram.set_u16(kFileBases + 2 * n, first);
            files.plain(first, profile());
            files.plain(static_cast<uint16_t>(first + 1), brx::test::move_set_file(planted.move_flags, planted.kind));
            files.plain(static_cast<uint16_t>(first + 2), step_animations());
            files.plain(static_cast<uint16_t>(first + 3), Bytes{0, 0});
        }
        brx::test::load_file_rom(ram, files);
    }
    Planted planted;

    // Steps 0 and 1 of every move (the test game's moves all start at step
    // entry 0): the strike animation, then the one the taker plays.
    Bytes step_animations() const {
        if (planted.received_stance < 0) {
            return Bytes{0, 0};
        }
        return Bytes{0, 0, 0, kReceivedStep};
    }

    // Each perceived value of the entry that just ran lies within half its
    // spread of the true value, the spread the smaller of value x (1 - skill
    // / K1) and value x fraction; truncated halfwords may lie one below, and
    // what falls below 0 is 0.
    void check_perception() {
        const auto i = static_cast<uint32_t>(read(ram, kCurrentIndex.address, CurrentIndex::index));
        const auto o = static_cast<uint32_t>(read(ram, kG, G::opponent_index));
        const uint32_t c = kCpuContexts.at(i);
        const double skill = read(ram, c, C::skill);
        const auto half_spread = [&](float a) {
            const auto narrowed = static_cast<float>(1.0 - skill / brx::test::kCpuSkillScale);
            return std::abs(std::min(a * narrowed, a * brx::test::kCpuSpreadFraction) / 2.0f);
        };
        const auto within = [&](const char* what, double perceived, float truth, double below) {
            const float h = half_spread(truth);
            const double lowest = std::max(0.0, truth - h - below);
            const double highest = std::max(0.0, static_cast<double>(truth + h));
            if (perceived < lowest || perceived > highest) {
                ADD_FAILURE() << frame << ": participant " << i << "'s " << what << " " << perceived << " against "
                              << truth;
            }
            noisy += perceived != truth ? 1 : 0;
        };
        const uint32_t own = record(i);
        const uint32_t opp = record(o);
        within("health", read(ram, c, C::own_health), read(ram, own, R::health), 1);
        within("opponent's health", read(ram, c, C::opponent_health), read(ram, opp, R::health), 1);
        within("meter", read(ram, c, C::own_meter), read(ram, own, R::meter), 1);
        within("opponent's meter", read(ram, c, C::opponent_meter), read(ram, opp, R::meter), 1);
        within("value", read(ram, c, C::own_struggle), read(ram, own, R::struggle_countdown), 1);
        within("opponent's value", read(ram, c, C::opponent_struggle), read(ram, opp, R::struggle_countdown), 1);
        const uint32_t a = R::body_points.at(own, kReferencePoint);
        const uint32_t b = R::body_points.at(opp, kReferencePoint);
        const float dx = read(ram, b, BodyPoint::x) - read(ram, a, BodyPoint::x);
        const float dy = read(ram, b, BodyPoint::y) - read(ram, a, BodyPoint::y);
        within("distance", read(ram, c, C::perceived_distance), std::sqrt(dx * dx + dy * dy), 0.01);
        entries++;
    }

    // The CPU entries of each frame by participant: how many ran, and whether
    // the first changed the CPU's state.
    struct FrameEntries {
        std::array<int, 2> count{};
        std::array<bool, 2> first_changed{};
        std::array<bool, 2> held_by_other{}; // at the frame's end
    };
    std::vector<FrameEntries> per_frame;
    FrameEntries& this_frame() {
        if (per_frame.size() <= static_cast<size_t>(frame)) {
            per_frame.resize(static_cast<size_t>(frame) + 1);
        }
        return per_frame[static_cast<size_t>(frame)];
    }
    void note_entry(uint32_t i, bool changed_state) {
        if (i > 1) {
            return;
        }
        FrameEntries& f = this_frame();
        if (f.count[i]++ == 0) {
            f.first_changed[i] = changed_state;
        }
    }
    // Whether each participant ends the frame held in a pair the other drives.
    void note_pairs() {
        FrameEntries& f = this_frame();
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t other = record(1 - i);
            const bool drives = (read(ram, other, R::flags_b) & xlate::bits(FlagsB::drives_pair)) != 0;
            f.held_by_other[i] = drives && read(ram, other, R::first_held) == i;
        }
    }

    // The action changes each participant made from frame to frame.
    void note_turns() {
        for (uint32_t i = 0; i < 2; i++) {
            const int16_t a = read(ram, record(i), R::action);
            if (frame > 0 && a != last_action[i]) {
                turns.emplace(last_action[i], a);
            }
            last_action[i] = a;
        }
    }
    std::array<int16_t, 2> last_action{};
    std::set<std::pair<int, int>> turns;

    // The frame's line when it differs from the one before: frame, phase |
    // each CPU's state, phase, held and pressed commands, stick, and its
    // participant's action and step.
    void changed() {
        char part[64];
        std::snprintf(part, sizeof part, "p%d", read(ram, kG, G::phase));
        std::string line = part;
        for (uint32_t i = 0; i < 2; i++) {
            const uint32_t c = kCpuContexts.at(i);
            std::snprintf(part, sizeof part, " | %d %d %X %X %X a%d %d", read(ram, c, C::state), read(ram, c, C::phase),
                          read(ram, c, C::held), read(ram, c, C::pressed), read(ram, c, C::stick),
                          read(ram, record(i), R::action), read(ram, record(i), R::step));

            line += part;
        }
        if (line != last_line) {
            lines.push_back(std::to_string(frame) + " " + line);
            last_line = line;
        }
    }

    // The set-up, then frames of the phase machine after the pad reading
    // until the result screen's first frame; A on the free port every 20
    // frames of the entrances cuts each entrance's poses short, as the
    // program's pads do. Each phase with its frames.
    std::vector<std::pair<uint8_t, int>> run(int limit) {
        std::vector<std::pair<uint8_t, int>> phases;
        xlate::test::call(func_800B07C0, ram, {});
        for (frame = 0; frame < limit; frame++) {
            const uint8_t p = read(ram, kG, G::phase);
            if (p == 7) {
                break;
            }
            if (phases.empty() || phases.back().first != p) {
                phases.emplace_back(p, 0);
            }
            phases.back().second++;
            brx::test::scripted_input().ports[3].buttons = p == 2 && frame % 20 == 0 ? kPadA : 0;
            xlate::test::call(func_8000544C, ram, {});
            xlate::test::call(func_800B099C, ram, {});
            note_pairs();
            note_turns();
            changed();
        }
        return phases;
    }

    int calls(uint32_t address, uint32_t i) const {
        const auto it = entered().find(address);
        return it == entered().end() ? 0 : it->second[i];
    }

    // Each participant's CPU entry runs once a frame, with two exceptions: a
    // state routine that changes the state has the entry run again in the
    // same step, and a step that pairs its opponent with it (a lock-up or a
    // hold) marks the opponent as stepped, so a participant that the other
    // pairs before its own turn misses that frame's entry.
    void check_entries_per_frame() {
        ASSERT_EQ(per_frame.size(), static_cast<size_t>(frame));
        for (size_t f = 0; f < per_frame.size(); f++) {
            const FrameEntries& e = per_frame[f];
            for (uint32_t i = 0; i < 2; i++) {
                const bool sound = e.count[i] == 1 || (e.count[i] == 2 && e.first_changed[i]) ||
                                   (e.count[i] == 0 && e.held_by_other[i]);
                EXPECT_TRUE(sound) << "frame " << f << ": participant " << i << " entered " << e.count[i] << " times";
                missed += e.count[i] == 0 ? 1 : 0;
            }
        }
    }

    // The pending rows the trace shows, by address.
    static std::vector<uint32_t> pending_reached() {
        std::vector<uint32_t> out;
        for (const front_end::test::TracedCall& c : trace()) {
            for (const front_end::test::PendingRoutine& row : match_pending_routines()) {
                if (c.address == row.address && std::find(out.begin(), out.end(), c.address) == out.end()) {
                    out.push_back(c.address);
                }
            }
        }
        return out;
    }

    int frame = 0;
    int entries = 0;
    int missed = 0; // entries missed on the frames a pair began
    int noisy = 0;
    std::vector<std::string> lines;
    std::string last_line;
};

// A whole match per choice of the standing lists: the handlers and CPU
// states the participants enter, and each match runs to the time limit's
// decision without an action id without an entry or a pending row. The
// test game's participants walk the steps of size class 1 over the small
// arena; its move sets are empty, so every own move plays the one strike
// animation, which reaches but takes no health, unless a case plants moves.
struct ChoiceCase {
    const char* name;
    int16_t standing_state;
    int stop_posture;                       // the posture the movement's stop animation ends in, -1 none
    std::vector<uint32_t> entered;          // by both participants
    int16_t approach = -1;                  // the state the lists of a given distance choose, -1 the standing state
    std::vector<uint32_t> either;           // by one participant at least
    uint32_t abilities = 0;                 // both profiles' ability bits
    std::vector<std::pair<int, int>> turns; // action changes made once at least, from and to
    std::vector<brx::test::CpuChoice> lists = {}; // further lists with the state they choose
    Planted planted = {};
    bool edge_masks = false; // the walk step's edge masks (write_walk_edge_masks)
};
void PrintTo(const ChoiceCase& c, std::ostream* os) {
    *os << c.name;
}

constexpr uint32_t kMovement = 0x800A888C;
constexpr uint32_t kPostureSettle = 0x800ABA58;
constexpr uint32_t kStickMove = 0x800AA614;
constexpr uint32_t kKneeling = 0x800AC57C;
constexpr uint32_t kStance = 0x800AD6D4;
constexpr uint32_t kKneelingState = 0x800E3D18; // state 37, forced by the own situation 9
constexpr int32_t kMovementStop = 0xB6E;        // the animation of the movement's stop
constexpr uint32_t kTurnBack = 0x800A9580;
constexpr uint32_t kMarkingStrike = 0x800A9858;
constexpr uint32_t kCornerClimb = 0x800A9940;
constexpr uint32_t kChargedStrike = 0x800AB170;    // 0x1D
constexpr uint32_t kChainedStrike = 0x800AB198;    // 0x1F
constexpr uint32_t kFullCharge = 0x800AB210;       // 0x1E
constexpr uint32_t kHighStrike = 0x800AD724;       // 0x3D
constexpr uint32_t kLockUpLeader = 0x800AD74C;     // 0x3E
constexpr uint32_t kLockUpHeld = 0x800AD774;       // 0x3F
constexpr uint32_t kSecondHoldLeader = 0x800AD79C; // 0x40
constexpr uint32_t kSecondHoldHeld = 0x800AD7C4;   // 0x41
constexpr uint32_t kExchangeAttacker = 0x800AD7EC; // 0x42
constexpr uint32_t kExchangeDefender = 0x800ADA38; // 0x43
constexpr uint32_t kStrikeInProgress = 0x800AE400; // 0x4C
constexpr uint32_t kThrownInPlace = 0x800B0168;    // 0x4D
constexpr uint32_t kFlyingAttack = 0x800AEE20;     // 0x5D..0x61
constexpr uint32_t kDragHolder = 0x800ACECC;       // 0x35
constexpr uint32_t kDragHeld = 0x800ACEF4;         // 0x36
constexpr uint32_t kSecondHolder = 0x800ACF1C;     // 0x37
constexpr uint32_t kWornDown = 0x800ACF44;         // 0x38
constexpr uint32_t kEdgeAttack58 = 0x800AED58;     // 0x58, at an opponent on the floor outside
constexpr uint32_t kApproach = 20;                 // the state that walks toward the opponent until within 100
// The pairs' handlers on a downed partner, and the pair the paired-move code
// resolves into.
constexpr uint32_t kFourSideMover = 0x800ACD3C;        // 0x2B
constexpr uint32_t kFourSidePartner = 0x800ACD64;      // 0x2C
constexpr uint32_t kSideTurnMover = 0x800ACD8C;        // 0x2D
constexpr uint32_t kSideTurnPartner = 0x800ACDB4;      // 0x2E
constexpr uint32_t kSidePlacementMover = 0x800ACDDC;   // 0x2F
constexpr uint32_t kSidePlacementPartner = 0x800ACE04; // 0x30
constexpr uint32_t kCodedStrike = 0x800AE7E8;          // 0x51
constexpr uint32_t kThrownAlongPath = 0x800AEB30;      // 0x52
// The first stance in which a knock-down lays its participant down.
constexpr int kLowStance = 7;
constexpr uint32_t kEdgeCrossing = 0x800A8F94; // 0x04
// What the strikes' contacts lead both participants through: the lock-up and
// the second hold, whose commands give the exchange (0x42/0x43) and the
// strike with its thrown partner (0x4C/0x4D).
const std::vector<uint32_t> kHoldsAndExchanges = {
    kHighStrike,       kLockUpLeader,     kLockUpHeld,    kSecondHoldLeader, kSecondHoldHeld, kExchangeAttacker,
    kExchangeDefender, kStrikeInProgress, kThrownInPlace, kHolderSetUp,      kHeldSetUp,      kHoldTimer};
// The lock-up's leader performs (0x42) what its held side takes (0x43), the
// second hold's leader strikes (0x4C) its thrown partner (0x4D), and both
// settle after.
const std::vector<std::pair<int, int>> kHoldTurns = {{0x3E, 0x42}, {0x3F, 0x43}, {0x40, 0x4C},
                                                     {0x41, 0x4D}, {0x42, 0x27}, {0x43, 0x27}};
// The second hold turned around: its held side strikes, its leader is thrown.
const std::vector<std::pair<int, int>> kHoldTurnedAround = {{0x40, 0x4D}, {0x41, 0x4C}};

// The exchange's defender goes down, and the other starts pair `mover` from
// standing with the downed one as its partner `mover` + 1.
std::vector<std::pair<int, int>> downed_pair(int mover) {
    return {{0x43, 0x28}, {0x01, mover}, {0x28, mover + 1}};
}
// The test game's moves given a second step that ends lying down, and
// paired starts and a CPU that reach a downed opponent from 60 beyond the
// reach radius: the exchange's bodies stay more than the 70 apart the
// motion's margin gives.
const Planted kDowning{0, 0, kLowStance, false, 60.0};

template <typename T>
std::vector<T> join(std::vector<T> a, const std::vector<T>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class StandingChoices : public TwoCpuMatch, public ::testing::WithParamInterface<ChoiceCase> {
protected:
    void SetUp() override {
        abilities = GetParam().abilities;
        planted = GetParam().planted;
        TwoCpuMatch::SetUp();
    }
};

TEST_P(StandingChoices, RunToTheTimeLimitsDecision) {
    const ChoiceCase& c = GetParam();
    std::vector<brx::test::CpuChoice> choices;
    for (const brx::test::CpuChoice& k : brx::test::cpu_choices()) {
        const bool any_distance = k.list == rom::kCpuChoicesStanding.address;
        choices.push_back({k.list, c.approach < 0 || any_distance ? c.standing_state : c.approach});
    }
    choices.insert(choices.end(), c.lists.begin(), c.lists.end());
    brx::test::write_cpu_decision_data(ram, choices);
    if (c.edge_masks) {
        brx::test::write_walk_edge_masks(ram);
    }
    if (c.stop_posture >= 0) {
        brx::test::AnimationFile stop;
        stop.kind = static_cast<uint8_t>(c.stop_posture);
        brx::test::place_animation(ram, kMovementStop, stop);
    }
    const auto phases = run(2500);
    // Set-up, 31 frames of opening, the entrances of 1 and then 0 cut by the
    // presses, 16 frames to the start, the minute of the running match, the
    // winner phase.
    const std::vector<std::pair<uint8_t, int>> want = {{0, 1}, {1, 31}, {2, 31}, {4, 16}, {5, 1800}, {6, 1}};
    EXPECT_EQ(phases, want);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), 0x104800u);
    EXPECT_EQ(pending_reached(), std::vector<uint32_t>{});
    EXPECT_EQ(calls(kNoEntry, 0) + calls(kNoEntry, 1), 0);
    EXPECT_EQ(ids_without_entry(), std::set<int>{});

    const uint32_t state = brx::test::cpu_state_routines()[static_cast<uint32_t>(c.standing_state)];
    for (uint32_t i = 0; i < 2; i++) {
        SCOPED_TRACE(i);
        const uint32_t context = kCpuContexts.at(i);
        EXPECT_EQ(read(ram, context, C::level), 0);
        const int16_t skill = read(ram, context, C::skill);
        EXPECT_GE(skill, brx::test::kCpuBaseSkills[0] - 30);
        EXPECT_LT(skill, brx::test::kCpuBaseSkills[0] + 30);
        for (const uint32_t address : {kWaitingPose, kPoseSequence, kStanding, kDecisionState}) {
            EXPECT_GT(calls(address, i), 0) << std::hex << address;
        }
        if (c.approach < 0) {
            EXPECT_GT(calls(state, i), 0) << std::hex << state;
        }
        for (const uint32_t address : c.entered) {
            EXPECT_GT(calls(address, i), 0) << std::hex << address;
        }
    }
    for (const uint32_t address : c.either) {
        EXPECT_GT(calls(address, 0) + calls(address, 1), 0) << std::hex << address;
    }
    for (const auto& [from, to] : c.turns) {
        EXPECT_TRUE(turns.contains({from, to})) << std::hex << "0x" << from << " to 0x" << to;
    }
    // Every frame from the first runs both entries but where a state change
    // runs one again or a pair skips one; the noise moved most perceived
    // values off the true ones.
    check_entries_per_frame();
    EXPECT_GE(entries, 2 * (1 + 31 + 31 + 16 + 1800) - missed);
    EXPECT_GT(noisy, entries);
}

// The test game's own lists guard; a retreat (30) and a corner run (26)
// press the corner command with directions into the movement, whose stop
// settles the posture: standing again, or kneeling (posture 3), whose own
// situation forces the CPU's reaction state 37, or the stance (posture 1);
// state 24 pushes the stick into the stick move. The strike states hold
// 0x8000 (1, 2) into the charged strike 0x3D or 0x4000 (3, 6) into 0x1D,
// whose eight held frames (6) give the full charge 0x1E; a release against
// a walking opponent (43 after a retreat) gives 0x1F. State 7 runs into the
// run step's strike 0x07, and walkers that meet turn back (0x05). Walked
// within reach (state 20 for the lists of a distance), a 0x3D that reaches
// an opponent early in its own charge locks up (0x3E/0x3F), one in the
// active window of its blow, both healthy, takes the second hold
// (0x40/0x41), which its held side may turn around; their follow-ups take
// both participants through the exchange (0x42/0x43) and the strike with
// its thrown partner (0x4C/0x4D). A 0x1D is locked up as the held side.
// State 8's corner start climbs (0x09), which without a full meter or the
// ability to climb from the edge zone fails into the posture settle; with
// that ability it reaches the top and, no button holding the wait there,
// launches the flying attack at once (0x5D against an opponent inside that
// cannot be taken), which touches nobody and settles.
// The last rows plant data the test game lacks. With move 0 open to a
// counter and held sides that ready theirs, a lock-up's move is reversed on
// the attacker's reversal frame: the attacker takes 0x43 and its defender
// 0x42 with the lead. With a second step that lays the taker down, the
// exchange's defender goes down (0x28) and can be taken, and the CPU against
// a downed opponent (situation 8) walks in and starts a pair on it: the
// guard state 10 the side turn 0x2D/0x2E, state 5's corner command the side
// placement 0x2F/0x30 into its hold 0x31/0x32, state 36's edge command the
// four-side move 0x2B/0x2C. With move 0 of kind 136 the exchange resolves
// into the strike chosen by the paired-move code (0x51) and its partner
// thrown along the path (0x52). With move 0 answered (a bit of its paired
// kind) the exchange hands both to a hold: the drag hold (0x35/0x36), or
// with the paired bit the one that wears its held side down (0x37/0x38).
// With the walk step's edge masks a retreat by a side heading that meets the
// edge across its way crosses it (0x04, crossing the edge) and walks back in
// (0x03 at its walking step), where the pressed directions stop it; without
// them it grinds along the edge until they do.
// No CPU state takes a participant out of the inside while its opponent is
// in (the crossing turns it back, state 21 holds the way back in, state 22
// the direction toward the opponent, states 23 and 47 ask for an opponent
// already out), so the last row sends the thrown one out: with a taken
// move ending on the floor outside, the partner thrown along the path
// (0x52) lands outside, and the one inside, in state 23 at an opponent out,
// presses A toward it, which starts the edge attack 0x58 toward that side.
INSTANTIATE_TEST_SUITE_P(
    TwoCpuMatch, StandingChoices,
    ::testing::Values(
        ChoiceCase{"Guard", 10, -1, {kGuard}}, ChoiceCase{"Retreat", 30, -1, {kMovement, kPostureSettle}},
        ChoiceCase{"CornerRun", 26, -1, {kMovement, kPostureSettle}},
        ChoiceCase{"RetreatIntoKneeling", 30, 3, {kMovement, kPostureSettle, kKneeling, kKneelingState}},
        ChoiceCase{"RetreatIntoStance", 30, 1, {kMovement, kPostureSettle, kStance}},
        ChoiceCase{"Stick", 24, -1, {kStickMove}}, ChoiceCase{"HighStrike", 1, -1, {kHighStrike, kPostureSettle}},
        ChoiceCase{
            "HighStrikeIntoLockUp", 1, -1, kHoldsAndExchanges, kApproach, {}, 0, join(kHoldTurns, kHoldTurnedAround)},
        ChoiceCase{"LowStrike",
                   3,
                   -1,
                   join({kChargedStrike}, kHoldsAndExchanges),
                   -1,
                   {},
                   0,
                   join(kHoldTurns, {{0x1D, 0x3F}})},
        ChoiceCase{"FullCharge", 6, -1, {kChargedStrike, kFullCharge, kPostureSettle}},
        ChoiceCase{"RunStrike", 7, -1, {kMovement, kMarkingStrike, kPostureSettle}, -1, {kTurnBack}},
        ChoiceCase{"ChargeAgainstTheMoving", 43, -1, {kChargedStrike, kChainedStrike, kMovement}, 30},
        ChoiceCase{"HighStrikeIntoSecondHold",
                   2,
                   -1,
                   kHoldsAndExchanges,
                   kApproach,
                   {},
                   0,
                   join(kHoldTurns, kHoldTurnedAround)},
        ChoiceCase{"CornerClimb", 8, -1, {kMovement, kPostureSettle}, -1, {kCornerClimb}, 0, {{0x09, 0x27}}},
        ChoiceCase{"CornerClimbIntoFlyingAttack",
                   8,
                   -1,
                   {kMovement, kPostureSettle},
                   -1,
                   {kCornerClimb, kFlyingAttack},
                   xlate::bits(Abilities::corner_from_edge),
                   {{0x09, 0x5D}, {0x5D, 0x27}}},
        ChoiceCase{"LockUpReversed",
                   1,
                   -1,
                   kHoldsAndExchanges,
                   kApproach,
                   {},
                   0,
                   {{0x42, 0x43}, {0x43, 0x42}},
                   {},
                   Planted{xlate::bits(MoveFlags::counter_window), 0, -1, true}},
        ChoiceCase{"DownedIntoSideTurn",
                   1,
                   -1,
                   {},
                   kApproach,
                   {kExchangeAttacker, kExchangeDefender, kSideTurnMover, kSideTurnPartner},
                   0,
                   downed_pair(0x2D),
                   {{rom::kCpuChoicesSituation8Skilled.address, 10}},
                   kDowning},
        ChoiceCase{"DownedIntoSidePlacement",
                   1,
                   -1,
                   {},
                   kApproach,
                   {kExchangeAttacker, kExchangeDefender, kSidePlacementMover, kSidePlacementPartner},
                   0,
                   join(downed_pair(0x2F), {{0x2F, 0x31}, {0x30, 0x32}}),
                   {{rom::kCpuChoicesSituation8Skilled.address, 5}},
                   kDowning},
        ChoiceCase{"DownedIntoFourSideMove",
                   1,
                   -1,
                   {},
                   kApproach,
                   {kExchangeAttacker, kExchangeDefender, kFourSideMover, kFourSidePartner},
                   0,
                   join(downed_pair(0x2B), {{0x2C, 0x28}}),
                   {{rom::kCpuChoicesSituation8Skilled.address, 36}},
                   kDowning},
        ChoiceCase{"ExchangeIntoPairedMoveCode",
                   1,
                   -1,
                   {},
                   kApproach,
                   {kExchangeAttacker, kExchangeDefender, kCodedStrike, kThrownAlongPath},
                   0,
                   {{0x42, 0x51}, {0x43, 0x52}},
                   {},
                   Planted{0, 136, -1, false}},
        ChoiceCase{"RetreatAcrossTheEdge",
                   30,
                   -1,
                   {kMovement, kEdgeCrossing, kPostureSettle},
                   -1,
                   {},
                   0,
                   {{0x03, 0x04}, {0x04, 0x03}},
                   {},
                   {},
                   true},
        ChoiceCase{"ExchangeIntoDragHold",
                   1,
                   -1,
                   {},
                   kApproach,
                   {kExchangeAttacker, kExchangeDefender, kDragHolder, kDragHeld},
                   0,
                   {{0x42, 0x35}, {0x43, 0x36}},
                   {},
                   Planted{0x800, 0, -1, false}},
        ChoiceCase{"ExchangeIntoWearingHold",
                   1,
                   -1,
                   {},
                   kApproach,
                   {kExchangeAttacker, kExchangeDefender, kSecondHolder, kWornDown},
                   0,
                   {{0x42, 0x37}, {0x43, 0x38}},
                   {},
                   Planted{xlate::bits(MoveFlags::paired), 0, -1, false}},
        ChoiceCase{"EdgeAttackAtAnOpponentOutside",
                   1,
                   -1,
                   {},
                   kApproach,
                   {kExchangeAttacker, kExchangeDefender, kCodedStrike, kThrownAlongPath, kEdgeAttack58},
                   0,
                   {{0x42, 0x51}, {0x43, 0x52}, {0x01, 0x58}},
                   {{rom::kCpuChoicesOpponentOut.address, 23}},
                   Planted{0, 136, 0, false, brx::test::kPairReachMargin, brx::test::kOutsidePosture}}),
    [](const ::testing::TestParamInfo<ChoiceCase>& info) { return std::string(info.param.name); });

// The contexts frame by frame, derived from the rules: in the entrances the
// waiting pose and the pose sequence mark their participant as posing, so
// its entry runs no state routine, and situation 0 would decide nothing;
// each participant's release into standing (1 at 62, 0 at 63) leaves the
// mark for the next frame's entry. Standing against a standing opponent,
// state 0 takes the one state of the standing lists, 10: a frame of state
// 10 at phase 0 without commands, a frame holding the guard command 0x0010,
// a frame that finds its own action is not 45 and sets state 0. Before the
// running match's first frame raises the start bit the standing handler
// starts nothing; from frame 79 the held guard starts action 57, raised 5
// frames and lowered 6. A guarding or standing-up participant (situation 18)
// decides nothing, and against a guarding opponent every read of it leads to
// a list that keeps state 0. Participant 1 steps first on the frames 4k + 1:
// at 93 its guard has started before 0 decides, so 0 waits it out and from
// 105 both decide on the same frame, a cycle of 13 frames to the minute's
// end at 1878, where the winner phase keeps the guard.
TEST_F(TwoCpuMatch, ContextsFollowTheTraceDerivedByHand) {
    run(2500);
    std::vector<std::string> want = {
        "0 p1 | 0 0 0 0 0 a0 2 | 0 0 0 0 0 a0 2",      "31 p2 | 0 0 0 0 0 a0 2 | 0 0 0 0 0 a0 2",
        "32 p2 | 0 0 0 0 0 a0 2 | 0 0 0 0 0 a116 0",   "33 p2 | 0 0 0 0 0 a0 2 | 0 0 0 0 0 a116 1",
        "41 p2 | 0 0 0 0 0 a0 2 | 0 0 0 0 0 a0 1",     "42 p2 | 0 0 0 0 0 a116 0 | 0 0 0 0 0 a0 2",
        "43 p2 | 0 0 0 0 0 a116 1 | 0 0 0 0 0 a0 2",   "61 p2 | 0 0 0 0 0 a0 1 | 0 0 0 0 0 a0 2",
        "62 p4 | 0 0 0 0 0 a0 2 | 0 0 0 0 0 a1 0",     "63 p4 | 0 0 0 0 0 a1 0 | 0 0 0 0 0 a1 0",
        "64 p4 | 0 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0",    "65 p4 | 10 0 0 0 0 a1 0 | 10 1 10 0 0 a1 0",
        "66 p4 | 10 1 10 0 0 a1 0 | 0 0 0 0 0 a1 0",   "67 p4 | 0 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0",
        "68 p4 | 10 0 0 0 0 a1 0 | 10 1 10 0 0 a1 0",  "69 p4 | 10 1 10 0 0 a1 0 | 0 0 0 0 0 a1 0",
        "70 p4 | 0 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0",    "71 p4 | 10 0 0 0 0 a1 0 | 10 1 10 0 0 a1 0",
        "72 p4 | 10 1 10 0 0 a1 0 | 0 0 0 0 0 a1 0",   "73 p4 | 0 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0",
        "74 p4 | 10 0 0 0 0 a1 0 | 10 1 10 0 0 a1 0",  "75 p4 | 10 1 10 0 0 a1 0 | 0 0 0 0 0 a1 0",
        "76 p4 | 0 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0",    "77 p4 | 10 0 0 0 0 a1 0 | 10 1 10 0 0 a1 0",
        "78 p5 | 10 1 10 0 0 a1 0 | 0 0 0 0 0 a1 0",   "79 p5 | 0 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0",
        "80 p5 | 10 0 0 0 0 a1 0 | 10 1 10 0 0 a57 1", "81 p5 | 10 1 10 0 0 a57 1 | 0 0 0 0 0 a57 1",
        "82 p5 | 0 0 0 0 0 a57 1 | 0 0 0 0 0 a57 1",   "85 p5 | 0 0 0 0 0 a57 1 | 0 0 0 0 0 a57 2",
        "86 p5 | 0 0 0 0 0 a57 2 | 0 0 0 0 0 a57 2",   "91 p5 | 0 0 0 0 0 a57 2 | 0 0 0 0 0 a1 0",
        "92 p5 | 0 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0",    "93 p5 | 0 0 0 0 0 a1 0 | 10 1 10 0 0 a57 1",
        "94 p5 | 0 0 0 0 0 a1 0 | 0 0 0 0 0 a57 1",    "98 p5 | 0 0 0 0 0 a1 0 | 0 0 0 0 0 a57 2",
        "104 p5 | 0 0 0 0 0 a1 0 | 0 0 0 0 0 a1 0",
    };
    for (int d = 105; d + 12 < 1878; d += 13) {
        for (const auto& [offset, both] :
             {std::pair{0, "10 0 0 0 0 a1 0"}, std::pair{1, "10 1 10 0 0 a57 1"}, std::pair{2, "0 0 0 0 0 a57 1"},
              std::pair{6, "0 0 0 0 0 a57 2"}, std::pair{12, "0 0 0 0 0 a1 0"}}) {
            want.push_back(std::to_string(d + offset) + " p5 | " + both + " | " + both);
        }
    }
    for (const char* line :
         {"1873 p5 | 10 0 0 0 0 a1 0 | 10 0 0 0 0 a1 0", "1874 p5 | 10 1 10 0 0 a57 1 | 10 1 10 0 0 a57 1",
          "1875 p5 | 0 0 0 0 0 a57 1 | 0 0 0 0 0 a57 1", "1878 p6 | 0 0 0 0 0 a57 1 | 0 0 0 0 0 a57 1",
          "1879 p7 | 0 0 0 0 0 a57 2 | 0 0 0 0 0 a57 2"}) {
        want.push_back(line);
    }
    EXPECT_EQ(lines, want);
}
} // namespace
} // namespace brx::match::test
