// Whole matches from their set-up to the hand-back through the data load
// over a ROM file table, the pad reading over scripted controllers, the phase
// machine, the control loop, the dispatcher and the action stubs, the
// participants' action a scripted move routine: a singles match decided by a
// pin count, its result screen skipped by START on pad 3 at its 91st frame,
// a teams match by elimination in which a counted-out member hands the side
// to its partner before an end request decides it, each rules kind's
// entrances up to the running match, the end rules, and the result screen
// skipped, run out or never reached after a leave.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "file_rom_fixture.h"
#include "front_end_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/match/camera_records.h"
#include "game/match/decisions.h"
#include "game/match/match_setup.h"
#include "game/match/move_records.h"
#include "game/match/participant_records.h"
#include "game/match/phases.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "serial_fixture.h"
#include "table_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using brx::test::Bytes;
using brx::test::FileTableWriter;
using brx::test::PositionValues;
using engine::kMatchRules;
using engine::kPlayerSetup;
using engine::MatchRules;
using engine::PlayerSetup;
using engine::ResultLogEntry;
using engine::SlotEntry;
using front_end::test::on_call;
using front_end::test::record_only;
using front_end::test::trace;
using front_end::test::TracedCall;
using G = MatchGlobals;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr uint32_t kG = kMatchGlobals.address;
constexpr uint32_t kStub = 0x800A9858; // calls kMove
constexpr uint32_t kMove = 0x800CC6D8;
constexpr uint32_t kFileBases = 0x80500000; // past the heap
constexpr uint16_t kCommonMoveFile = 221;
constexpr uint16_t kStart = 0x1000;

// Selection n of group 1 has its four files from 300 + 10 (n - 1); each
// file's two bytes name it.
uint16_t first_file(uint32_t n) {
    return static_cast<uint16_t>(300 + 10 * (n - 1));
}
Bytes named(uint16_t id) {
    return {static_cast<uint8_t>(id >> 8), static_cast<uint8_t>(id)};
}

class WholeMatch : public MatchFixture {
protected:
    void SetUp() override {
        map();
        free_effect_slots(ram);
        record_only({0x8000DE1C});
        start_scripted_pads(ram);
        load_data_files();
        brx::test::write_action_table(ram);
        // The participants keep the set-up's action 0, which the test's
        // scripted routine plays from entrance to end.
        write(ram, kActionTable.at(0), ActionEntry::function, kStub);
        for (uint32_t i = 0; i < kParticipants; i++) {
            ram.set_u16(rom::kWinnerBits.address + 2 * i, static_cast<uint16_t>(1u << i));
            ram.set_u16(rom::kLoserBits.address + 2 * i, static_cast<uint16_t>(0x10u << i));
            ram.set_u16(rom::kFocusCodes.address + 2 * i, static_cast<uint16_t>(0x100 * (i + 1)));
            ram.set_u16(rom::kCpuMasks.address + 2 * i, uint16_t{0});
        }
        brx::test::write_player_setup(
            ram, {PositionValues{0x101, 1}, PositionValues{0x102, 2}, PositionValues{}, PositionValues{}});
        write(ram, kMatchRules.address, MatchRules::type_a, uint16_t{0x100});
        on_call(kMove, [this](uint8_t*, xlate_context*) { act(); });
    }

    void TearDown() override { stop_scripted_pads(ram); }

    void load_data_files() {
        FileTableWriter files;
        files.plain(kCommonMoveFile, named(kCommonMoveFile));
        ram.set_u32(rom::kSelectionFileBases.address + 4, kFileBases);
        for (uint32_t n = 1; n <= kParticipants; n++) {
            ram.set_u16(kFileBases + 2 * (n - 1), first_file(n));
            for (uint16_t k = 0; k < 4; k++) {
                files.plain(static_cast<uint16_t>(first_file(n) + k), named(static_cast<uint16_t>(first_file(n) + k)));
            }
        }
        brx::test::load_file_rom(ram, files);
    }
    // Each filled slot's four files where the set-up puts them.
    void expect_files_of(uint32_t i, uint32_t n) {
        const uint32_t at[] = {kProfiles.at(i), MoveSet::entries.at(kMoveSets.at(i)), kStepAnimations.at(i),
                               kMoveVariants.at(i)};
        for (uint16_t k = 0; k < 4; k++) {
            EXPECT_EQ(ram.u16(at[k]), first_file(n) + k) << i;
        }
    }

    // The current participant's action this frame: its entrance once it is
    // allowed, the partners' walk to the edge, and in the running match the
    // test's deed for its n-th step.
    void act() {
        const auto i = static_cast<uint32_t>(read(ram, kCurrentIndex.address, CurrentIndex::index));
        const uint16_t bits = read(ram, kG, G::start_bits);
        const auto may = static_cast<uint16_t>(0x40 << i);
        const auto done = static_cast<uint16_t>(0x04 << i);
        if ((bits & may) != 0 && (bits & done) == 0) {
            write(ram, kG, G::start_bits, static_cast<uint16_t>(bits | done));
            entrances.emplace_back(frame, i);
        }
        const uint8_t p = read(ram, kG, G::phase);
        if (p == 3 && (i & 1) != 0) {
            set_b(i, FlagsB::edge_zone);
        }
        if (p == 5 && deed) {
            deed(i, ++running_steps[i]);
        }
    }
    void set_b(uint32_t i, FlagsB flag, bool on = true) {
        const uint32_t b = read(ram, record(i), R::flags_b) & ~xlate::bits(flag);
        write(ram, record(i), R::flags_b, b | (on ? xlate::bits(flag) : 0));
    }
    void pin(uint32_t who, uint32_t by) {
        set_b(who, FlagsB::pinned);
        write(ram, record(who), R::first_link, static_cast<uint8_t>(by));
        pinned_at = frame;
    }
    // An end request of `who` that gives the match to `winner`.
    void request_end(uint32_t who, uint32_t winner) {
        set_b(who, FlagsB::end_request_1000);
        write(ram, record(who), R::first_link, static_cast<uint8_t>(winner));
    }
    // The frame's line when it differs from the one before: frame [match
    // clock's seconds:ticks] phase, start bits | each participant's action,
    // step, flags A and flags B.
    void changed(std::vector<std::string>& lines, uint32_t participants = 2) {
        char part[64];
        std::snprintf(part, sizeof part, "p%d s%02X", read(ram, kG, G::phase), read(ram, kG, G::start_bits));
        std::string line = part;
        for (uint32_t i = 0; i < participants; i++) {
            std::snprintf(part, sizeof part, " | %d %d %X %X", read(ram, record(i), R::action),
                          read(ram, record(i), R::step), read(ram, record(i), R::flags_a),
                          read(ram, record(i), R::flags_b));
            line += part;
        }
        if (line != last_line) {
            const uint32_t clock = G::match_clock.at(kG);
            std::snprintf(part, sizeof part, "%d [%d:%d] ", frame, read(ram, clock, ClockRecord::seconds),
                          read(ram, clock, ClockRecord::ticks));
            lines.push_back(part + line);
            last_line = line;
        }
    }
    std::string last_line;

    // The frames of the calls of `address`.
    std::function<void(size_t)> note_calls(uint32_t address, std::vector<int>& at) {
        return [this, address, &at](size_t shown) {
            for (size_t k = shown; k < trace().size(); k++) {
                if (trace()[k].address == address) {
                    at.push_back(frame);
                }
            }
        };
    }

    // The data load before the first frame, then frames of the phase
    // machine after the pad reading until the match's end bit, START pressed on
    // pad 3 in the result screen's 91st frame; each phase with its frames.
    // After each frame `after` sees where the frame's calls begin in the trace.
    // With `stop_at`, the run ends before that phase's first frame.
    std::vector<std::pair<uint8_t, int>> run(int limit, const std::function<void(size_t)>& after = {},
                                             int stop_at = -1) {
        std::vector<std::pair<uint8_t, int>> phases;
        int result_frames = 0;
        xlate::test::call(func_800B07C0, ram, {});
        for (frame = 0; frame < limit && (read(ram, kG, G::state) & 0x80) == 0; frame++) {
            const uint8_t p = read(ram, kG, G::phase);
            if (p == stop_at) {
                break;
            }
            if (phases.empty() || phases.back().first != p) {
                phases.emplace_back(p, 0);
            }
            phases.back().second++;
            result_frames += p == 7 ? 1 : 0;
            // The pad reading hands on what the controllers held at the frame before.
            brx::test::scripted_input().ports[3].buttons = result_frames == start_at_result ? kStart : 0;
            xlate::test::call(func_8000544C, ram, {});
            const size_t shown = trace().size();
            xlate::test::call(func_800B099C, ram, {});
            if (after) {
                after(shown);
            }
        }
        return phases;
    }

    int frame = 0;
    // The result screen's frame whose START the next frame's pad reading sees;
    // -1 never.
    int start_at_result = 90;
    // By default participant 1 pins participant 0 at its fifth step.
    std::function<void(uint32_t i, int step)> deed = [this](uint32_t i, int step) {
        if (i == 1 && step == 5) {
            pin(0, 1);
        }
    };
    std::array<int, kParticipants> running_steps{};
    int pinned_at = -1;
    std::vector<std::pair<int, uint32_t>> entrances;
};

TEST_F(WholeMatch, ASinglesMatchRunsFromItsSetUpThroughAPinToTheHandBack) {
    std::vector<int> numbers_at;
    std::vector<std::string> changes;
    const auto phases = run(400, [&, numbers = note_calls(0x80097530, numbers_at)](size_t shown) {
        numbers(shown);
        changed(changes);
        // Every frame refreshes the body points first and ends with the
        // animation pass posing both participants.
        std::vector<uint32_t> frame_calls;
        for (size_t k = shown; k < trace().size(); k++) {
            const TracedCall& c = trace()[k];
            if (c.address == 0x800A1998 || c.address == kPoseUpdate) {
                frame_calls.push_back(c.address == kPoseUpdate ? c.a0 : c.address);
            }
        }
        EXPECT_EQ(frame_calls, (std::vector<uint32_t>{0x800A1998, 0, 1})) << frame;
        for (uint32_t i = 0; i < 2; i++) {
            EXPECT_EQ(read(ram, record(i), R::action), 0) << frame;
            EXPECT_NE(read(ram, record(i), R::flags_b) & xlate::bits(FlagsB::stepped_this_frame), 0u) << frame;
        }
    });
    // Set-up, 31 frames of opening, participant 1's entrance and then 0's,
    // 16 frames to the start, the running match to the count's third
    // second, the winner and 91 frames of results.
    const std::vector<std::pair<uint8_t, int>> want = {{0, 1}, {1, 31}, {2, 3}, {4, 16}, {5, 95}, {6, 1}, {7, 91}};
    EXPECT_EQ(phases, want);
    // Every participant steps each frame (flags B: stepped, inside, active,
    // and 0x400000 from the animation pass, as no animation plays);
    // 1 may enter at 32 (start bit 0x80) and does (0x08), then 0 (0x40,
    // 0x04); both in (0x01) open the 16-frame start, then the running match
    // (0x02) whose clock runs; 1 pins 0 (0x400) at 55; the third second of
    // the count decides at 145: 0 eliminated (0x100) and no longer active,
    // 1 the last winner (0x80); the winner phase guards both (flags A 0x04).
    const std::vector<std::string> trace_by_hand = {
        "0 [0:0] p1 s00 | 0 0 0 2400006 | 0 0 0 2400006",  "31 [0:0] p2 s00 | 0 0 0 2400006 | 0 0 0 2400006",
        "32 [0:0] p2 s88 | 0 0 0 2400006 | 0 0 0 2400006", "33 [0:0] p2 sCC | 0 0 0 2400006 | 0 0 0 2400006",
        "34 [0:0] p4 sCD | 0 0 0 2400006 | 0 0 0 2400006", "50 [0:0] p5 sCF | 0 0 0 2400006 | 0 0 0 2400006",
        "55 [0:5] p5 sCF | 0 0 0 2400406 | 0 0 0 2400006", "145 [3:5] p6 sCF | 0 0 0 2400504 | 0 0 0 2400086",
        "146 [3:5] p7 sCF | 0 0 4 2400504 | 0 0 4 2400086"};
    EXPECT_EQ(changes, trace_by_hand);
    EXPECT_EQ(entrances, (std::vector<std::pair<int, uint32_t>>{{32, 1}, {33, 0}}));
    EXPECT_EQ(pinned_at, 55);
    EXPECT_EQ(numbers_at, (std::vector<int>{85, 115, 145}));
    EXPECT_EQ(read(ram, kG, G::start_bits), 0xCF);
    // Seeded with 10 at the set-up; the match clock ran through the 95
    // frames of the running match.
    std::vector<uint32_t> seeds;
    for (const TracedCall& c : trace()) {
        if (c.address == 0x800A02D4) {
            seeds.push_back(c.a0);
        }
    }
    EXPECT_EQ(seeds, std::vector<uint32_t>{10});
    const uint32_t clock = G::match_clock.at(kG);
    EXPECT_EQ(read(ram, clock, ClockRecord::seconds), 3);
    EXPECT_EQ(read(ram, clock, ClockRecord::ticks), 5);

    EXPECT_EQ(ram.u16(MoveSet::entries.at(kCommonMoveSet.address)), kCommonMoveFile);
    expect_files_of(0, 1);
    expect_files_of(1, 2);

    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), 0x102000u | 0x2 | 0x10);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::end_record_count), 1);
    const uint32_t entry = MatchRules::end_records.at(kMatchRules.address, 0);
    EXPECT_EQ(read(ram, entry, ResultLogEntry::minutes), 0);
    EXPECT_EQ(read(ram, entry, ResultLogEntry::seconds), 3);
    EXPECT_EQ(read(ram, kG, G::presented), 1);
    EXPECT_EQ(read(ram, kCameraRecord.address, CameraRecord::cue), 0x200 | 0x23);
    EXPECT_NE(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::eliminated), 0u);
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t e = PlayerSetup::slots.at(kPlayerSetup.address, i);
        EXPECT_EQ(read(ram, e, SlotEntry::health), 200 - i);
        EXPECT_EQ(read(ram, e, SlotEntry::weakest), i);
        for (uint32_t k = 0; k < 5; k++) {
            EXPECT_EQ(read(ram, e, SlotEntry::attributes, k), static_cast<int8_t>(60 + 10 * i + k));
        }
    }
}

// A teams match by elimination: the entrances 2, 3, 0, 1, the partners 1 and
// 3 walking to the edge, participant 2 counted out of the arena and its
// partner taking over with the player, and an end request of participant 3
// deciding for the first side.
class TeamsMatch : public WholeMatch {
protected:
    void SetUp() override {
        WholeMatch::SetUp();
        // Participants 2 and 3 share pad 3; 3 waits in reserve under the CPU.
        brx::test::write_player_setup(ram, {PositionValues{0x101, 1}, PositionValues{0x102, 2},
                                            PositionValues{0x103, 3}, PositionValues{0x104, 3}});
        write(ram, kMatchRules.address, MatchRules::type_a, uint16_t{0x200});
        write(ram, kMatchRules.address, MatchRules::type_b, uint16_t{0x80});
        write(ram, kMatchRules.address, MatchRules::outside_count, uint8_t{1});
        ram.set_u8(rom::kOutsideCounts.address + 1, 1);
        for (uint32_t i = 0; i < kParticipants; i++) {
            ram.set_u16(rom::kFirstSideMasks.address + 2 * i, i < 2 ? uint16_t{0x200} : uint16_t{0});
        }
        deed = [this](uint32_t i, int step) {
            if (i == 2 && step == 3) {
                set_b(2, FlagsB::inside, false);
                set_b(2, FlagsB::outside);
            }
            if (i == 3 && has_taken_over() && ++steps_of_3 == 10) {
                request_end(3, 0);
            }
        };
    }
    bool has_taken_over() const { return (read(ram, record(3), R::flags_b) & xlate::bits(FlagsB::active)) != 0; }
    int steps_of_3 = 0;
};

TEST_F(TeamsMatch, ACountedOutMemberHandsTheSideAndThePlayerToItsPartner) {
    std::vector<std::string> changes;
    const auto phases = run(600, [&](size_t) { changed(changes, 4); });
    // Flags B: 0 and 1 on the first side (0x20000000), 0 and 2 active, 3
    // under the CPU (0x01), all inside, stepping and out of animation frames
    // (0x400000). The entrances 2, 3, 0, 1
    // (may and done bits 0x100/0x10 .. 0x80/0x08) and 0x01; the walk's
    // frame puts 1 and 3 at the edge (0x08); 2 steps out (0x10) at 40 and
    // the count-out eliminates it at 159 (0x100) and hands its player to 3:
    // 2 goes to the CPU, 3 is active and no longer under it; 3's end request
    // at 169 eliminates it and makes 0 the last winner (0x80), its partner 1
    // too once presented; the winner phase guards all four.
    const std::vector<std::string> trace_by_hand = {
        "0 [0:0] p1 s00 | 0 0 0 22400006 | 0 0 0 22400004 | 0 0 0 2400006 | 0 0 0 2400005",
        "31 [0:0] p2 s00 | 0 0 0 22400006 | 0 0 0 22400004 | 0 0 0 2400006 | 0 0 0 2400005",
        "32 [0:0] p2 s110 | 0 0 0 22400006 | 0 0 0 22400004 | 0 0 0 2400006 | 0 0 0 2400005",
        "33 [0:0] p2 s330 | 0 0 0 22400006 | 0 0 0 22400004 | 0 0 0 2400006 | 0 0 0 2400005",
        "34 [0:0] p2 s374 | 0 0 0 22400006 | 0 0 0 22400004 | 0 0 0 2400006 | 0 0 0 2400005",
        "35 [0:0] p2 s3FC | 0 0 0 22400006 | 0 0 0 22400004 | 0 0 0 2400006 | 0 0 0 2400005",
        "36 [0:0] p3 s3FD | 0 0 0 22400006 | 0 0 0 22400004 | 0 0 0 2400006 | 0 0 0 2400005",
        "37 [0:0] p5 s3FF | 0 0 0 22400006 | 0 0 0 2240000C | 0 0 0 2400006 | 0 0 0 240000D",
        "40 [0:3] p5 s3FF | 0 0 0 22400006 | 0 0 0 2240000C | 0 0 0 2400012 | 0 0 0 240000D",
        "159 [4:2] p5 s3FF | 0 0 0 22400006 | 0 0 0 2240000C | 0 0 0 2400111 | 0 0 0 240000E",
        "169 [4:12] p6 s3FF | 0 0 0 22400086 | 0 0 0 2240000C | 0 0 0 2400111 | 0 0 0 240010C",
        "170 [4:12] p7 s3FF | 0 0 4 22400086 | 0 0 4 2240008C | 0 0 4 2400111 | 0 0 4 240010C"};
    EXPECT_EQ(changes, trace_by_hand);
    std::vector<uint32_t> order;
    for (const auto& [f, i] : entrances) {
        order.push_back(i);
    }
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 3, 0, 1}));
    // Set-up, opening, four entrances, the walk to the edge in one frame,
    // the running match: two frames before 2 steps out in the third, whose
    // count then runs 120 frames from that one, then ten of 3's steps; the
    // winner and the results.
    const std::vector<std::pair<uint8_t, int>> want = {{0, 1}, {1, 31}, {2, 5}, {3, 1}, {5, 132}, {6, 1}, {7, 91}};
    EXPECT_EQ(phases, want);

    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::end_record_count), 2);
    const uint32_t first = MatchRules::end_records.at(kMatchRules.address, 0);
    const uint32_t second = MatchRules::end_records.at(kMatchRules.address, 1);
    EXPECT_EQ(read(ram, first, ResultLogEntry::rule_flags), 0x10000u | 0x40);
    EXPECT_EQ(read(ram, first, ResultLogEntry::value), -1);
    EXPECT_EQ(read(ram, second, ResultLogEntry::rule_flags), 0x101000u | 0x100 | 0x1 | 0x80);
    const uint32_t cpu = xlate::bits(FlagsB::cpu);
    EXPECT_EQ(read(ram, record(2), R::flags_b) & cpu, cpu);
    EXPECT_EQ(read(ram, record(3), R::flags_b) & cpu, 0u);
    EXPECT_EQ(read(ram, kG, G::presented), 0);
    EXPECT_NE(read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::last_winner), 0u);
}

// Each rules kind from its set-up to the running match: the entrances, each
// made by the participant's own step once it is allowed, in the kind's
// order; teams walk to the edge first unless all four are active.
struct EntranceCase {
    const char* name;
    uint16_t type_a, type_b;
    uint32_t players;
    std::vector<std::pair<int, uint32_t>> entrances; // frame, participant
    std::vector<std::pair<uint8_t, int>> phases;
};

void PrintTo(const EntranceCase& c, std::ostream* os) {
    *os << c.name;
}

class Entrances : public WholeMatch, public ::testing::WithParamInterface<EntranceCase> {};

TEST_P(Entrances, ComeInTheRulesKindsOrderUpToTheRunningMatch) {
    const EntranceCase& c = GetParam();
    std::array<PositionValues, 4> slots{};
    for (uint32_t i = 0; i < c.players; i++) {
        slots[i] = PositionValues{static_cast<int32_t>(0x101 + i), static_cast<int32_t>(i + 1)};
    }
    brx::test::write_player_setup(ram, slots);
    write(ram, kMatchRules.address, MatchRules::type_a, c.type_a);
    write(ram, kMatchRules.address, MatchRules::type_b, c.type_b);
    deed = {};
    EXPECT_EQ(run(300, {}, 5), c.phases);
    EXPECT_EQ(entrances, c.entrances);
    EXPECT_EQ(read(ram, kG, G::phase), 5);
    EXPECT_EQ(read(ram, kG, G::start_bits) & 0x3, 0x3);
    for (uint32_t i = 0; i < c.players; i++) {
        expect_files_of(i, i + 1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    WholeMatch, Entrances,
    ::testing::Values(
        EntranceCase{"Singles", 0x100, 0, 2, {{32, 1}, {33, 0}}, {{0, 1}, {1, 31}, {2, 3}, {4, 16}}},
        EntranceCase{"Teams", 0x200, 0, 4, {{32, 2}, {33, 3}, {34, 0}, {35, 1}}, {{0, 1}, {1, 31}, {2, 5}, {3, 1}}},
        EntranceCase{
            "TeamsAllActive", 0x200, 0x40, 4, {{32, 2}, {33, 3}, {34, 0}, {35, 1}}, {{0, 1}, {1, 31}, {2, 5}, {4, 16}}},
        EntranceCase{
            "AllAtOnce", 0x400, 0, 4, {{32, 3}, {33, 2}, {34, 1}, {35, 0}}, {{0, 1}, {1, 31}, {2, 5}, {4, 16}}}),
    [](const ::testing::TestParamInfo<EntranceCase>& info) { return std::string(info.param.name); });

// End rules of a singles match as whole-match rows: participant 1 pins 0 at
// its fifth step and lets go after a number of steps (a kick-out) before
// its end request gives the match to 0; or 0 steps outside under an outside
// count and later pins 1; or nobody pins and the time limit ends it. `calls_at` are the frames of the routine `watched`.
struct EndCase {
    const char* name;
    uint8_t time_limit, outside_count;
    int pin_at, let_go_at, end_at;     // steps of 1; -1 never
    int outside_at;                    // step of 0; -1 never
    std::vector<int16_t> let_go_clock; // the pin clock's seconds and ticks then
    uint32_t watched;
    std::vector<int> calls_at;
    int running_frames;
    uint32_t result_word;
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class EndRules : public WholeMatch, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndRules, DecideTheMatchAtTheirFrame) {
    const EndCase& c = GetParam();
    write(ram, kMatchRules.address, MatchRules::time_limit, c.time_limit);
    ram.set_u8(rom::kTimeLimitMinutes.address, 1);
    write(ram, kMatchRules.address, MatchRules::outside_count, c.outside_count);
    ram.set_u8(rom::kOutsideCounts.address + 1, 10);
    std::vector<int16_t> let_go_clock;
    bool pin_counted = false;
    deed = [&](uint32_t i, int step) {
        if (i == 1 && step == c.pin_at) {
            // Outside, 0 pins 1 instead.
            c.outside_at > 0 ? pin(1, 0) : pin(0, 1);
        }
        if (i == 0 && step == c.outside_at) {
            set_b(0, FlagsB::inside, false);
            set_b(0, FlagsB::outside);
        }
        pin_counted |= read(ram, kG, G::counted_participant) != -1;
        if (i == 1 && step == c.let_go_at) {
            const uint32_t clock = G::pin_clocks.at(kG, 0);
            let_go_clock = {read(ram, clock, ClockRecord::seconds), read(ram, clock, ClockRecord::ticks)};
            set_b(0, FlagsB::pinned, false);
        }
        if (i == 1 && step == c.end_at) {
            request_end(1, 0);
        }
    };
    std::vector<int> calls_at;
    const auto phases = run(3000, note_calls(c.watched, calls_at));
    ASSERT_GE(phases.size(), 5u);
    EXPECT_EQ(phases[4], (std::pair<uint8_t, int>{5, c.running_frames}));
    EXPECT_EQ(let_go_clock, c.let_go_clock);
    EXPECT_EQ(calls_at, c.calls_at);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), c.result_word);
    EXPECT_EQ(pin_counted, c.outside_at == -1 && c.pin_at != -1);
}

// Letting go at 2 s 20 ticks or later raises the near-count notice; the
// outside count's ten numbers come 2, 2, 2, 2, 2, 3, 3, 3, 4 and 4 seconds
// apart from 0's step out and a pin meanwhile starts no count; the time
// limit's minute is 1,800 running frames.
INSTANTIATE_TEST_SUITE_P(
    WholeMatch, EndRules,
    ::testing::Values(
        EndCase{"KickOutAtTwoSecondsNineteen", 0, 0, 5, 85, 90, -1, {2, 19}, 0x80098B04, {}, 90, 0x101000 | 0x21},
        EndCase{"KickOutAtTwoSecondsTwenty", 0, 0, 5, 86, 90, -1, {2, 20}, 0x80098B04, {136}, 90, 0x101000 | 0x21},
        EndCase{"OutsideCountOfTen",
                0,
                1,
                70,
                -1,
                -1,
                3,
                {},
                0x80097CB0,
                {112, 172, 232, 292, 352, 442, 532, 622, 742, 862},
                812,
                0x110000 | 0x12},
        EndCase{"TimeLimit", 1, 0, -1, -1, -1, -1, {}, 0x80097530, {}, 1800, 0x104800}),
    [](const ::testing::TestParamInfo<EndCase>& info) { return std::string(info.param.name); });

// Two end requests in one frame of an all-at-once match: both decisions are
// logged, the later one's word stays and the winner phase comes next frame.
TEST_F(WholeMatch, TwoEndChecksInOneFrameLeaveTheLaterWord) {
    brx::test::write_player_setup(
        ram, {PositionValues{0x101, 1}, PositionValues{0x102, 2}, PositionValues{0x103, 3}, PositionValues{0x104, 4}});
    write(ram, kMatchRules.address, MatchRules::type_a, uint16_t{0x400});
    int requested_at = -1;
    deed = [&](uint32_t i, int step) {
        if (step != 10) {
            return;
        }
        if (i == 0) {
            set_b(0, FlagsB::eliminated);
        }
        if (i == 1) {
            set_b(1, FlagsB::end_request_8000);
            write(ram, record(1), R::first_link, uint8_t{0});
            requested_at = frame;
        }
        if (i == 2) {
            request_end(2, 3);
        }
    };
    std::vector<int> winner_at;
    run(400, [&](size_t) {
        if (winner_at.empty() && read(ram, kG, G::phase) == 6) {
            winner_at.push_back(frame);
        }
    });
    EXPECT_EQ(winner_at, std::vector<int>{requested_at});
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::end_record_count), 2);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), 0x101000u | 0x8 | 0x40);
    EXPECT_EQ(read(ram, kG, G::presented), 3);
}

// The result screen of a singles match: START on pad 3 ends it after its 91st
// frame, without a button it runs its 900 frames, and both hand the results
// back into the set-up's slots. A match left through the pause menu's leave
// request runs on under the shell's fade-out with the leave's word and hands
// nothing back.
struct ResultCase {
    const char* name;
    int start_at; // the result screen's frame, -1 never
    bool leave;
    int limit;
    std::vector<std::pair<uint8_t, int>> phases;
    uint32_t result_word;
};
void PrintTo(const ResultCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultScreens : public WholeMatch, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultScreens, EndsTheMatchAndHandsBackUnlessItWasLeft) {
    const ResultCase& c = GetParam();
    start_at_result = c.start_at;
    // Once the set-up has read the slots, they are marked: only a hand-back
    // writes them again.
    constexpr uint8_t kUntouched = 0xEE;
    const auto mark_slots = [this](size_t) {
        for (uint32_t i = 0; frame == 0 && i < 2; i++) {
            write(ram, PlayerSetup::slots.at(kPlayerSetup.address, i), SlotEntry::weakest, kUntouched);
        }
    };
    if (c.leave) {
        deed = [this](uint32_t i, int step) {
            if (i == 1 && step == 5) {
                xlate::test::call(func_800B2158, ram, {});
            }
        };
    }
    EXPECT_EQ(run(c.limit, mark_slots), c.phases);
    EXPECT_EQ(read(ram, kG, G::state) & 0x80, c.leave ? 0 : 0x80);
    EXPECT_EQ(read(ram, kG, G::leave_requested), c.leave ? 1 : 0);
    EXPECT_EQ(read(ram, kMatchRules.address, MatchRules::result_word), c.result_word);
    for (uint32_t i = 0; i < 2; i++) {
        const uint32_t e = PlayerSetup::slots.at(kPlayerSetup.address, i);
        EXPECT_EQ(read(ram, e, SlotEntry::weakest), c.leave ? kUntouched : i) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(WholeMatch, ResultScreens,
                         ::testing::Values(ResultCase{"SkippedByStart",
                                                      90,
                                                      false,
                                                      2000,
                                                      {{0, 1}, {1, 31}, {2, 3}, {4, 16}, {5, 95}, {6, 1}, {7, 91}},
                                                      0x102000u | 0x2 | 0x10},
                                           ResultCase{"RunsItsNineHundredFrames",
                                                      -1,
                                                      false,
                                                      2000,
                                                      {{0, 1}, {1, 31}, {2, 3}, {4, 16}, {5, 95}, {6, 1}, {7, 900}},
                                                      0x102000u | 0x2 | 0x10},
                                           ResultCase{"LeftThroughThePauseMenu",
                                                      90,
                                                      true,
                                                      1200,
                                                      {{0, 1}, {1, 31}, {2, 3}, {4, 16}, {5, 1149}},
                                                      0x100800u}),
                         [](const ::testing::TestParamInfo<ResultCase>& info) { return std::string(info.param.name); });

} // namespace
} // namespace brx::match::test
