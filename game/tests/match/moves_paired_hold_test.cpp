// The paired hold, leader and partner in one frame from their stubs with
// scripted pads and a third participant: the escape into 0x4C/0x4D with
// its links, the finish, a grip that fails at the start, interference
// against either side with both animation sets, and the finish beating an
// interference that arrives in the same frame.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/calling.h"
#include "game/engine/hand_over_records.h"
#include "game/match/action_records.h"
#include "game/match/moves/hold_outcome.h"
#include "game/match/moves/paired_hold.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using R = ParticipantRecord;
using HO = moves::HoldOutcome;
using front_end::test::on_every_call;
using xlate::read;
using xlate::write;

constexpr int16_t kLeader = 0x66, kPartner = 0x67, kThird = 0x10;
constexpr int16_t kEscapedLeads = 0x4C, kEscapedFrom = 0x4D;
constexpr uint16_t kButtonA = 0x8000, kButtonB = 0x4000;
constexpr uint32_t kSituation = 0x8009EBF0, kDamage = 0x8009DF20, kCommonMove = 0x800A649C;
// The escape move 0x72's steps 0 and 1 in the partner's step table.
constexpr int16_t kEscapeMove = 0x72;
constexpr int16_t kEscapeStep0 = 3458 + 200, kEscapeStep1 = 3458 + 201;
constexpr int16_t kThirdsMoveCode = 77;

void stay(uint8_t*, xlate_context*) {}

class PairedHold : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_arena_regions(ram);
        point(kLeader, 0x800AF280);
        point(kPartner, 0x800AF2A8);
        use_routine(0x27, 0, stay);
        use_routine(kEscapedLeads, 1, stay);
        use_routine(kEscapedFrom, 2, stay);
        use_routine(kThird, 3, [this](uint8_t*, xlate_context*) { interfere(); });
        // Pad A gives command 0x10, B 0x8000.
        for (uint32_t port = 0; port < 4; port++) {
            write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, 0, uint8_t{1});
            write(ram, engine::kPortAssignments.at(port), engine::PortAssignment::button, 1, uint8_t{2});
        }
        ram.set_u16(rom::kSlotCommandBits.address, uint16_t{0x10});
        ram.set_u16(rom::kSlotCommandBits.address + 2, uint16_t{0x8000});
        // Starts 3 frames, the grip long, every ending 2 frames.
        for (int16_t id = 0xD4C; id <= 0xD5B; id++) {
            animation(id, id == 0xD4E || id == 0xD4F ? 200 : id <= 0xD4D ? 3 : 2);
        }
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * kEscapeMove, 20);
        write(ram, kStepAnimations.at(1), StepAnimationTable::step, 20, int16_t{200});
        write(ram, kStepAnimations.at(1), StepAnimationTable::step, 21, int16_t{201});
        animation(kEscapeStep0, 5);
        animation(kEscapeStep1, 5);
        on_every_call(kSituation, [this](uint8_t*, xlate_context* ctx) {
            situations++;
            ctx->r2 = grips ? 1 : 0;
        });
        on_every_call(kDamage, [this](uint8_t*, xlate_context* ctx) {
            hits.push_back(index_of(arg(ctx, 0)) + "," + index_of(arg(ctx, 1)) + ">" + index_of(arg(ctx, 2)));
        });
        on_every_call(kCommonMove, [](uint8_t*, xlate_context*) {});
        start();
    }
    // The leader 0 holds the partner 1; the partner's escape rating is
    // (300 - 292) / 2 = 4. Participant 2 stands apart in an action of its
    // own, its move giving code 77.
    void start() {
        place_pair(kLeader);
        write(ram, record(1), R::action, kPartner);
        write(ram, record(0), R::flags_b, xlate::bits(FlagsB::drives_pair) | xlate::bits(FlagsB::inside));
        write(ram, record(1), R::flags_b, xlate::bits(FlagsB::inside));
        write(ram, record(0), R::first_held, uint8_t{1});
        write(ram, record(2), R::slot_code, int16_t{0x303});
        write(ram, record(2), R::action, kThird);
        write(ram, xlate::address_of(record(2), R::move), MoveParameters::given_move_code, kThirdsMoveCode);
        for (uint32_t i = 0; i < 3; i++) {
            write(ram, record(i), R::heading, 0);
            write(ram, record(i), R::meter, int16_t{0});
            write(ram, record(i), R::health, int16_t{292});
            write(ram, record(i), R::struggle_countdown, int16_t{0});
            write(ram, record(i), R::received_move_code, int16_t{-1});
            place(i, 100.0f * static_cast<float>(i == 2), 30.0f * static_cast<float>(i == 1));
        }
        situations = 0;
        hits.clear();
        interference_at = 0;
        frame_count = 0;
    }
    void point(int16_t action, uint32_t stub) {
        write(ram, kActionTable.at(static_cast<uint32_t>(action)), ActionEntry::function, stub);
    }
    void place(uint32_t i, float x, float z) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
        brx::test::pose_skeleton(ram, i);
    }
    static std::string index_of(uint32_t r) { return std::to_string((r - kParticipantRecords.address) / R::size); }
    // What the contact reaction does when participant 2 touches one side of
    // the hold: the touched one links it, and the leader's word gets the bit.
    void interfere() {
        if (++frame_count != interference_at) {
            return;
        }
        const uint32_t l = record(0);
        const uint32_t touched = record(against_partner ? 1 : 0);
        write(ram, touched, R::first_link, uint8_t{2});
        const uint32_t turned = xlate::bits(FlagsB::quarter_turn_off);
        for (const uint32_t r : {l, record(1)}) {
            const uint32_t b = read(ram, r, R::flags_b);
            write(ram, r, R::flags_b, this->turned ? b | turned : b & ~turned);
        }
        if (against_partner) {
            write(ram, touched, R::second_link, uint8_t{2});
            write(ram, touched, R::opponent, int8_t{0});
            raise(l, HO::partner_hit);
        } else {
            // The leader's opponent word names participant 2 from now on.
            write(ram, l, R::opponent, int8_t{2});
            raise(l, HO::leader_hit);
        }
    }
    void raise(uint32_t r, HO bit) {
        write(ram, r, R::action_scratch, static_cast<int16_t>(read(ram, r, R::action_scratch) | xlate::bits(bit)));
    }
    static void push_stick(uint32_t port, bool pushed) {
        brx::test::scripted_input().ports[port].x = pushed ? 1.0f : 0.0f;
    }
    FrameRecorder recorder() const {
        return FrameRecorder{{0, 1},
                             {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch),
                              watch("c", R::struggle_countdown), watch("n", R::animation)}};
    }

    bool grips = true;
    int situations = 0;
    std::vector<std::string> hits; // "attacker,move owner>hit one"
    int interference_at = 0;       // participant 2's call that interferes, 0 never
    int frame_count = 0;
    bool against_partner = false;
    bool turned = false;
};

// Starts of 3 frames, the partner's counter 4 from f4: it drops below 0 in
// f9 after the leader's call; in f10 the leader plays the escape move's
// step 1 in place and the partner turns the pair into 0x4C and 0x4D, which
// both run from f11.
TEST_F(PairedHold, WithoutPressesThePartnerEscapesAndLeadsThePairIntoTheEscape) {
    FrameRecorder r = recorder();
    frames(11, &r);
    const std::vector<std::string> want = {
        "f1 | 0: a=102 s=1 g=0 c=0 n=3404 | 1: a=103 s=1 g=0 c=0 n=3405",
        "f2 | 0: a=102 s=1 g=0 c=0 n=3404 | 1: a=103 s=1 g=0 c=0 n=3405",
        "f3 | 0: a=102 s=1 g=0 c=0 n=3404 | 1: a=103 s=1 g=0 c=0 n=3405",
        "f4 | 0: a=102 s=2 g=0 c=0 n=3406 | 1: a=103 s=2 g=0 c=4 n=3407",
        "f5 | 0: a=102 s=2 g=0 c=0 n=3406 | 1: a=103 s=2 g=0 c=3 n=3407",
        "f6 | 0: a=102 s=2 g=0 c=0 n=3406 | 1: a=103 s=2 g=0 c=2 n=3407",
        "f7 | 0: a=102 s=2 g=0 c=0 n=3406 | 1: a=103 s=2 g=0 c=1 n=3407",
        "f8 | 0: a=102 s=2 g=0 c=0 n=3406 | 1: a=103 s=2 g=0 c=0 n=3407",
        "f9 | 0: a=102 s=2 g=2 c=0 n=3406 | 1: a=103 s=2 g=0 c=-1 n=3407",
        "f10 | 0: a=77 s=0 g=0 c=0 n=3659 | 1: a=76 s=0 g=0 c=-1 n=3658",
        "f11 | 0: a=77 s=0 g=0 c=0 n=3659 | 1: a=76 s=0 g=0 c=-1 n=3658",
    };
    EXPECT_EQ(r.lines(), want);
    std::vector<std::string> pair_runs = runs;
    std::erase_if(pair_runs, [](const std::string& run) { return run.find(" 2:") != std::string::npos; });
    EXPECT_EQ(pair_runs, (std::vector<std::string>{"f11 1:0x4C", "f11 0:0x4D"}));
    EXPECT_EQ(situations, 1);
    // The partner leads now; the former leader is linked to it.
    EXPECT_NE(read(ram, record(1), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    EXPECT_EQ(read(ram, record(1), R::first_held), 0);
    EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
    EXPECT_EQ(read(ram, record(0), R::first_link), 1);
    EXPECT_EQ(read(ram, record(0), R::opponent), 1);
    EXPECT_EQ(read(ram, kPairedHoldPartner.at(0), ByteEntry::value), 1);
}

// The stick puts the run-out counter back to 0 each frame; without it the
// partner escapes.
TEST_F(PairedHold, TheStickKeepsThePartnerInTheGrip) {
    push_stick(1, true);
    frames(14);
    EXPECT_EQ(read(ram, record(1), R::struggle_countdown), 0);
    EXPECT_EQ(read(ram, record(0), R::action_scratch), 0);
    EXPECT_EQ(read(ram, record(1), R::step), 2);
    push_stick(1, false);
    frames(2);
    EXPECT_EQ(read(ram, record(0), R::action_scratch), xlate::bits(HO::broke_free));
}

TEST_F(PairedHold, TheGripSteersThePairByTheHeldBits) {
    for (const bool turning : {false, true}) {
        SCOPED_TRACE(turning);
        start();
        frames(4);
        hold(0, turning ? kButtonB : uint16_t{0});
        frames(4);
        hold(0, 0);
        EXPECT_EQ(read(ram, record(0), R::heading) != 0, turning);
        EXPECT_EQ(read(ram, record(0), R::step), 2);
    }
}

// How the hold ends, frame by frame from the grip: the finish, interference
// against either side raised by participant 2 in f6 and seen in f7 (with
// the turned set by flags B 0x800000), and the finish pressed for the frame
// that also sees an interference bit.
TEST_F(PairedHold, TheFinishAndTheInterferenceEndTheHoldOnTheirSteps) {
    struct Case {
        const char* name;
        int press_before = 0;
        int interference = 0;
        bool partner = false, turned = false;
        std::vector<std::string> want;
        std::vector<std::string> hits;
        int16_t received = -1; // the partner's, set by the knock-out test
    };
    const Case cases[] = {
        {.name = "finish in f6",
         .press_before = 5,
         .want = {"f6 | 0: a=102 s=3 g=1 n=3408 k=0 | 1: a=103 s=3 g=0 n=3409 k=0",
                  "f7 | 0: a=102 s=3 g=1 n=3408 k=0 | 1: a=103 s=3 g=0 n=3409 k=0",
                  "f8 | 0: a=39 s=0 g=0 n=3408 k=0 | 1: a=39 s=0 g=0 n=3409 k=0",
                  "f9 | 0: a=39 s=0 g=0 n=3408 k=0 | 1: a=39 s=0 g=0 n=3409 k=0"}},
        {.name = "against the leader: the leader falls",
         .interference = 6,
         .want = {"f6 | 0: a=102 s=2 g=4 n=3406 k=0 | 1: a=103 s=2 g=0 n=3407 k=0",
                  "f7 | 0: a=102 s=5 g=4 n=3410 k=0 | 1: a=103 s=5 g=0 n=3411 k=0",
                  "f8 | 0: a=102 s=5 g=4 n=3410 k=0 | 1: a=103 s=5 g=0 n=3411 k=0",
                  "f9 | 0: a=39 s=0 g=0 n=3410 k=1 | 1: a=39 s=0 g=0 n=3411 k=0"},
         .hits = {"2,2>0"}},
        {.name = "against the partner: the partner falls",
         .interference = 6,
         .partner = true,
         .want = {"f6 | 0: a=102 s=2 g=16 n=3406 k=0 | 1: a=103 s=2 g=0 n=3407 k=0",
                  "f7 | 0: a=102 s=4 g=16 n=3414 k=0 | 1: a=103 s=4 g=0 n=3415 k=0",
                  "f8 | 0: a=102 s=4 g=16 n=3414 k=0 | 1: a=103 s=4 g=0 n=3415 k=0",
                  "f9 | 0: a=39 s=0 g=0 n=3414 k=0 | 1: a=39 s=0 g=0 n=3415 k=1"},
         .hits = {"2,2>1"},
         .received = kThirdsMoveCode},
        {.name = "against the partner, turned",
         .interference = 6,
         .partner = true,
         .turned = true,
         .want = {"f6 | 0: a=102 s=2 g=16 n=3406 k=0 | 1: a=103 s=2 g=0 n=3407 k=0",
                  "f7 | 0: a=102 s=4 g=16 n=3416 k=0 | 1: a=103 s=4 g=0 n=3417 k=0",
                  "f8 | 0: a=102 s=4 g=16 n=3416 k=0 | 1: a=103 s=4 g=0 n=3417 k=0",
                  "f9 | 0: a=39 s=0 g=0 n=3416 k=0 | 1: a=39 s=0 g=0 n=3417 k=1"},
         .hits = {"2,2>1"},
         .received = kThirdsMoveCode},
        {.name = "against the leader, turned: one set",
         .interference = 6,
         .turned = true,
         .want = {"f6 | 0: a=102 s=2 g=4 n=3406 k=0 | 1: a=103 s=2 g=0 n=3407 k=0",
                  "f7 | 0: a=102 s=5 g=4 n=3410 k=0 | 1: a=103 s=5 g=0 n=3411 k=0",
                  "f8 | 0: a=102 s=5 g=4 n=3410 k=0 | 1: a=103 s=5 g=0 n=3411 k=0",
                  "f9 | 0: a=39 s=0 g=0 n=3410 k=1 | 1: a=39 s=0 g=0 n=3411 k=0"},
         .hits = {"2,2>0"}},
        {.name = "finish and interference in one frame: the finish",
         .press_before = 5,
         .interference = 5,
         .partner = true,
         .want = {"f6 | 0: a=102 s=3 g=17 n=3408 k=0 | 1: a=103 s=3 g=0 n=3409 k=0",
                  "f7 | 0: a=102 s=3 g=17 n=3408 k=0 | 1: a=103 s=3 g=0 n=3409 k=0",
                  "f8 | 0: a=39 s=0 g=0 n=3408 k=0 | 1: a=39 s=0 g=0 n=3409 k=0",
                  "f9 | 0: a=39 s=0 g=0 n=3408 k=0 | 1: a=39 s=0 g=0 n=3409 k=0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        start();
        interference_at = c.interference;
        against_partner = c.partner;
        turned = c.turned;
        FrameRecorder r{{0, 1},
                        {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch),
                         watch("n", R::animation), watch_a("k", FlagsA::knocked_down)}};
        for (int f = 1; f <= 9; f++) {
            if (f == c.press_before) {
                hold(0, kButtonA);
            }
            frames(1, &r);
        }
        hold(0, 0);
        EXPECT_EQ(std::vector<std::string>(r.lines().begin() + 5, r.lines().end()), c.want);
        EXPECT_EQ(hits, c.hits);
        EXPECT_EQ(read(ram, record(1), R::received_move_code), c.received);
        EXPECT_EQ(read(ram, kPairedHoldPartner.at(0), ByteEntry::value), 1);
        EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
        EXPECT_EQ(read(ram, record(0), R::flags_b) & xlate::bits(FlagsB::drives_pair), 0u);
    }
}

// A grip that fails is tested once, in the leader's step 0, and marks the
// word before the partner's first call: the partner never grips, and the
// leader falls under common move 0x25.
TEST_F(PairedHold, AFailedStartKnocksTheLeaderDownAndThePartnerNeverGrips) {
    grips = false;
    FrameRecorder r{{0, 1},
                    {watch("a", R::action), watch("s", R::step), watch("g", R::action_scratch),
                     watch("c", R::struggle_countdown), watch("n", R::animation), watch_a("k", FlagsA::knocked_down)}};
    frames(4, &r);
    const std::vector<std::string> want = {
        "f1 | 0: a=102 s=6 g=8 c=0 n=3418 k=0 | 1: a=103 s=6 g=0 c=0 n=3419 k=0",
        "f2 | 0: a=102 s=6 g=8 c=0 n=3418 k=0 | 1: a=103 s=6 g=0 c=0 n=3419 k=0",
        "f3 | 0: a=39 s=0 g=0 c=0 n=3418 k=1 | 1: a=39 s=0 g=0 c=0 n=3419 k=0",
        "f4 | 0: a=39 s=0 g=0 c=0 n=3418 k=1 | 1: a=39 s=0 g=0 c=0 n=3419 k=0",
    };
    EXPECT_EQ(r.lines(), want);
    EXPECT_EQ(situations, 1);
    EXPECT_EQ(hits, (std::vector<std::string>{"0,1>0"}));
    EXPECT_EQ(read(ram, record(0), R::first_held), 0xFF);
}

} // namespace
} // namespace brx::match::test
