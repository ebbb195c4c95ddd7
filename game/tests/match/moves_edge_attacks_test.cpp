// The edge attacks over real frames, each member through its own stub: a
// contact on the animation's last frame still hits and rests, no contact
// takes the miss; the attack window's flag, landing knock and body box; the
// zone left at the first attack frame; the aim's heading; the wait on the
// short walk; the side check with the direct blow; the approach jump and its
// failed landing.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "animation_fixture.h"
#include "game/calling.h"
#include "game/engine/animation_records.h"
#include "game/match/action_records.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "move_fixture.h"
#include "participant_fixture.h"
#include "serial_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using R = ParticipantRecord;
using xlate::read;
using xlate::write;

constexpr int16_t kStay = 0x10;
constexpr int16_t kOpen = 0x11; // sets can_be_taken, which the dispatcher clears each step
constexpr int16_t kRest = 0x27;
constexpr int16_t kStepAnimationBase = 3458;
constexpr int16_t kOwnJump = 0xBB6;
constexpr int16_t kFailedJump = 0xBB7;
constexpr int16_t kFrames = 6;
constexpr uint8_t kWindowFirst = 2;
constexpr uint8_t kWindowLast = 4;

constexpr uint32_t kAim = 0x800BC888;
constexpr uint32_t kFlight = 0x800BD244;
constexpr uint32_t kMiss = 0x800BD484;
constexpr uint32_t kContact = 0x800BD508;
constexpr uint32_t kShortWalk = 0x800B926C;
constexpr uint32_t kKnock = 0x800CA83C;
constexpr uint32_t kBodyBox = 0x800A46F0;
constexpr uint32_t kHit = 0x8009DF20;

constexpr uint32_t kIn = xlate::bits(FlagsB::inside);
constexpr uint32_t kEdge = xlate::bits(FlagsB::edge_zone);
constexpr uint32_t kOut = xlate::bits(FlagsB::outside);

// Each member on an action of its own (0x58 for the jump, whose thrown path
// is 7 frames onto the side's line at 183).
struct Member {
    const char* name;
    int16_t action;
    uint32_t stub;
};
constexpr Member kSideCheck{"side check", 0x57, 0x800AED30};
constexpr Member kJump{"approach jump", 0x58, 0x800AED58};
constexpr Member kOffEdge{"off the edge zone", 0x59, 0x800AED80};
constexpr Member kAimed{"aimed flight", 0x5A, 0x800AEDA8};
constexpr Member kTaking{"flight at a taken opponent", 0x5B, 0x800AEDD0};
constexpr Member kFromSideLine{"flight from the side line", 0x5C, 0x800AEDF8};

void stay(uint8_t*, xlate_context*) {}

class EdgeAttacks : public MoveFixture {
protected:
    void SetUp() override {
        MoveFixture::SetUp();
        place_pair(kStay);
        for (const Member& m : {kSideCheck, kJump, kOffEdge, kAimed, kTaking, kFromSideLine}) {
            write(ram, kActionTable.at(static_cast<uint32_t>(m.action)), ActionEntry::function, m.stub);
        }
        use_routine(kStay, 0, stay);
        use_routine(kRest, 0, stay);
        use_routine(kOpen, 3, [](uint8_t* rdram, xlate_context*) {
            const uint32_t r = read(rdram, kCurrentWords.address, CurrentWords::current);
            write(rdram, r, R::flags_b, read(rdram, r, R::flags_b) | xlate::bits(FlagsB::can_be_taken));
        });
        // Moves 172..180: step k of move m plays 3500 + 2 (m - 172) + k, six
        // frames with the attack window 2..4.
        for (int16_t m = 172; m <= 180; m++) {
            const auto first = static_cast<uint32_t>(2 * (m - 172) + 40);
            ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(m), static_cast<uint16_t>(first));
            for (uint32_t k = 0; k < 2; k++) {
                const int16_t id = move_animation(m, k);
                write(ram, kStepAnimations.at(0), StepAnimationTable::step, first + k,
                      static_cast<int16_t>(id - kStepAnimationBase));
                windowed(id, kStandingPosture);
            }
        }
        animation(kOwnJump, 10);
        animation(kFailedJump, 3);
        for (uint32_t k = 0; k < ProfileBlock::size; k++) {
            ram.set_u8(kProfiles.at(0) + k, 0);
        }
        // Facing no side heading: 512 off the nearest.
        for (uint32_t s = 0; s < 4; s++) {
            ram.set_u32(rom::kDiagonalHeadings.address + 4 * s, 1024 * s + 512);
        }
        place(0, 0.0f, 150.0f, 0);
        place(1, 0.0f, 230.0f, -2048);
        write(ram, record(0), R::flags_b, kIn);
        write(ram, record(1), R::flags_b, kIn);
        write(ram, record(0), R::target_side, int16_t{0});
        note(kFlight, "flight");
        note(kKnock, "knock");
        note(kBodyBox, "box");
        on_every_call(kMiss, [this](uint8_t*, xlate_context* ctx) { log("miss " + who(arg(ctx, 0))); });
        on_every_call(kHit, [this](uint8_t*, xlate_context* ctx) {
            log("hit " + who(arg(ctx, 0)) + who(arg(ctx, 1)) + who(arg(ctx, 2)));
        });
        on_every_call(kAim, [this](uint8_t*, xlate_context* ctx) {
            log("aim");
            ctx->r2 = 777;
        });
        on_every_call(kContact, [this](uint8_t* rdram, xlate_context* ctx) {
            const uint32_t r = arg(ctx, 0);
            ctx->r2 = contact && read(rdram, r, R::frames_left) <= 0 ? 1 : 0;
            if (ctx->r2 == 1) {
                log("contact");
            }
        });
        on_every_call(kShortWalk, [this](uint8_t*, xlate_context* ctx) {
            log("walk");
            ctx->r2 = walks_left > 0 ? 0 : 1;
            walks_left--;
        });
    }
    static constexpr uint8_t kStandingPosture = 2;
    static int16_t move_animation(int16_t move, uint32_t k) {
        return static_cast<int16_t>(3500 + 2 * (move - 172) + static_cast<int16_t>(k));
    }
    void windowed(int16_t id, uint8_t posture) {
        brx::test::AnimationFile file;
        file.frames = kFrames;
        brx::test::AnimInfoFields info;
        info.low = posture;
        info.timing[0] = kWindowFirst;
        info.timing[1] = kWindowLast;
        brx::test::place_animation(ram, id, file, info);
    }
    void place(uint32_t i, float x, float z, int32_t heading) {
        write(ram, record(i), R::x, x);
        write(ram, record(i), R::z, z);
        write(ram, record(i), R::heading, heading);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::x, x);
        write(ram, R::body_points.at(record(i), kReferencePoint), BodyPoint::z, z);
        brx::test::pose_skeleton(ram, i);
    }
    std::string who(uint32_t r) const { return std::to_string(read(ram, r, R::index)); }
    void log(const std::string& what) { calls.push_back("f" + std::to_string(at) + " " + what); }
    void note(uint32_t routine, const char* what) {
        on_every_call(routine, [this, what](uint8_t*, xlate_context*) { log(what); });
    }
    // Participant 0 in the member's action from frame 1, frames until it
    // rests or takes the miss (at most 40).
    void run(const Member& m) {
        write(ram, record(0), R::action, m.action);
        for (at = 1; at <= 40; at++) {
            frame();
            if (read(ram, record(0), R::action) == kRest || !calls.empty() && calls.back().ends_with("miss 0")) {
                return;
            }
        }
    }
    // One frame in the standing action first, so the pad reads in the member's first frame.
    void warm_up() {
        at = 0;
        frame();
    }
    // The calls of one kind, in order.
    std::vector<std::string> only(const std::string& what) const {
        std::vector<std::string> out;
        for (const std::string& c : calls) {
            if (c.substr(c.find(' ') + 1) == what) {
                out.push_back(c);
            }
        }
        return out;
    }
    void fresh() {
        front_end::test::reset_trace();
        front_end::test::record_only({kPoseUpdate});
        runs.clear();
        calls.clear();
        contact = false;
        walks_left = 0;
        SetUp();
    }
    int16_t action() const { return read(ram, record(0), R::action); }
    int16_t move() const { return read(ram, record(0), R::move_index); }

    std::vector<std::string> calls;
    bool contact = false;
    int walks_left = 0;
    int at = 0;
};

// Contact on the animation's last frame: the contact check runs before the
// end test, so the member rests in that frame; without contact the same
// frame takes the miss.
TEST_F(EdgeAttacks, AContactOnTheLastFrameHitsAndNoContactMisses) {
    struct Case {
        Member member;
        int16_t move;
        int end_frame;
    };
    const Case cases[] = {
        {kSideCheck, 172, 13}, // 6 frames of step 0's animation, then 6 of step 1's
        {kJump, 175, 17},      // the path ends in f8, the jump's 10 frames in f11, then 6
        {kOffEdge, 176, 7},    {kAimed, 177, 7}, {kTaking, 178, 7}, {kFromSideLine, 180, 7},
    };
    write(ram, kProfiles.at(0), ProfileBlock::abilities, xlate::bits(Abilities::edge_jump));
    for (const Case& c : cases) {
        for (const bool touches : {true, false}) {
            SCOPED_TRACE(std::string(c.member.name) + (touches ? ", contact" : ", no contact"));
            fresh();
            write(ram, kProfiles.at(0), ProfileBlock::abilities, xlate::bits(Abilities::edge_jump));
            contact = touches;
            run(c.member);
            EXPECT_EQ(move(), c.move);
            const std::string end = "f" + std::to_string(c.end_frame);
            if (touches) {
                EXPECT_EQ(action(), kRest);
                EXPECT_EQ(at, c.end_frame);
                EXPECT_EQ(only("contact"), std::vector<std::string>{end + " contact"});
                EXPECT_TRUE(only("miss 0").empty());
            } else {
                EXPECT_EQ(action(), c.member.action);
                EXPECT_EQ(only("miss 0"), std::vector<std::string>{end + " miss 0"});
            }
        }
    }
}

// The window's flag from the attack's start to the window's last frame,
// where the body box follows every frame; the landing knock every frame of
// the side check's attack, with guard excluded and the airborne hit word;
// the zone left at the first attack frame. Rows are the animation frame,
// the flag and the zone bits (in or on the edge zone, outside).
TEST_F(EdgeAttacks, TheAttackWindowTheLandingKnockAndTheZoneLeft) {
    struct Case {
        Member member;
        uint32_t zone_before;
        int first, last; // frames of the attack step
        std::vector<std::string> rows;
        std::vector<std::string> boxes;
        size_t knocks;
    };
    const Case cases[] = {
        {kOffEdge,
         kEdge,
         1,
         7,
         {"0+Z-", "1+Z-", "2+-O", "3+-O", "4--O", "5--O", "6--O"},
         {"f5 box", "f6 box", "f7 box"},
         0},
        // Step 1's animation starts in f7; the attack step runs from f8.
        {kSideCheck,
         kIn,
         8,
         13,
         {"1+Z-", "2+-O", "3+-O", "4--O", "5--O", "6--O"},
         {"f11 box", "f12 box", "f13 box"},
         6},
    };
    std::vector<uint32_t> knock_words;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.member.name);
        fresh();
        knock_words.clear();
        write(ram, record(0), R::flags_b, c.zone_before);
        on_every_call(kKnock, [&](uint8_t* rdram, xlate_context* ctx) {
            log("knock");
            EXPECT_EQ(arg(ctx, 2), 0x4u);
            EXPECT_EQ(arg(ctx, 3), 0u);
            knock_words.push_back(xlate::rd_u32(rdram, static_cast<uint32_t>(ctx->r29) + 0x10));
        });
        write(ram, record(0), R::action, c.member.action);
        std::vector<std::string> rows;
        for (at = 1; at <= c.last; at++) {
            // The frame the routine sees; before f1 the record holds none.
            const int16_t k = at == 1 ? int16_t{0} : read(ram, record(0), R::frame);
            frame();
            if (at >= c.first) {
                const uint32_t b = read(ram, record(0), R::flags_b);
                std::string zone = (b & (kIn | kEdge)) != 0 ? "Z" : "-";
                zone += (b & kOut) != 0 ? "O" : "-";
                const bool flag = (read(ram, record(0), R::flags_a) & xlate::bits(FlagsA::not_nearby)) != 0;
                rows.push_back(std::to_string(k) + (flag ? "+" : "-") + zone);
            }
        }
        EXPECT_EQ(rows, c.rows);
        EXPECT_EQ(only("box"), c.boxes);
        EXPECT_EQ(only("knock").size(), c.knocks);
        for (const uint32_t w : knock_words) {
            EXPECT_EQ(w, xlate::bits(HitDescriptor::airborne_1));
        }
    }
}

// The side check's body box waits for the standing end posture.
TEST_F(EdgeAttacks, TheSideChecksBodyBoxNeedsTheStandingPosture) {
    for (const uint8_t posture : {kStandingPosture, uint8_t{0}}) {
        SCOPED_TRACE(posture);
        fresh();
        windowed(move_animation(172, 1), posture);
        run(kSideCheck);
        EXPECT_EQ(only("box").size(), posture == kStandingPosture ? 3u : 0u);
    }
}

// Within 170 of a side heading the stick launches the direct blow for a
// participant able to, else move 173; at 171 it is move 172 whatever the
// stick.
TEST_F(EdgeAttacks, TheSideCheckWithinOneSevenZero) {
    struct Case {
        int32_t off;
        bool stick, able;
        int16_t move, step;
    };
    const Case cases[] = {
        {170, true, true, 174, 4},  {-170, true, true, 174, 4}, {170, false, true, 173, 1},
        {170, true, false, 173, 1}, {171, true, true, 172, 1},  {-171, true, true, 172, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.off);
        fresh();
        write(ram, kProfiles.at(0), ProfileBlock::abilities, c.able ? xlate::bits(Abilities::stick_launch) : 0u);
        // Side 2's heading is 2560, read as -1536 against the participant's.
        write(ram, record(0), R::heading, -1536 + c.off);
        brx::test::scripted_input().ports[0].x = c.stick ? 1.0f : 0.0f;
        warm_up();
        write(ram, record(0), R::action, kSideCheck.action);
        at = 1;
        frame();
        EXPECT_EQ(move(), c.move);
        EXPECT_EQ(read(ram, record(0), R::step), c.step);
        EXPECT_EQ(read(ram, record(0), R::animation), move_animation(c.move, 0));
    }
}

// The direct blow hurts the opponent at its end and rests.
TEST_F(EdgeAttacks, TheDirectBlowHurtsTheOpponentAtItsEnd) {
    write(ram, kProfiles.at(0), ProfileBlock::abilities, xlate::bits(Abilities::stick_launch));
    write(ram, record(0), R::heading, -1536);
    brx::test::scripted_input().ports[0].x = 1.0f;
    warm_up();
    run(kSideCheck);
    EXPECT_EQ(move(), 174);
    EXPECT_EQ(action(), kRest);
    EXPECT_EQ(at, 7);
    EXPECT_EQ(only("hit 001"), std::vector<std::string>{"f7 hit 001"});
    EXPECT_TRUE(only("contact").empty());
}

// The aim's heading turns only the member that flies on it; each flier
// runs its flight step from its attack step on, with its opponent.
TEST_F(EdgeAttacks, TheAimsHeadingAndTheFlightStep) {
    struct Case {
        Member member;
        int32_t heading;
    };
    for (const Case& c : {Case{kAimed, 777}, Case{kTaking, 0}, Case{kFromSideLine, 0}}) {
        SCOPED_TRACE(c.member.name);
        fresh();
        run(c.member);
        EXPECT_EQ(read(ram, record(0), R::heading), c.heading);
        EXPECT_EQ(only("aim"), std::vector<std::string>{"f1 aim"});
        EXPECT_EQ(only("flight").size(), 6u) << "f2..f7";
        EXPECT_EQ(only("flight").front(), "f2 flight");
    }
}

TEST_F(EdgeAttacks, TheTakingFlightPicks179AtAnOpponentThatCanBeTaken) {
    write(ram, record(1), R::action, kOpen);
    write(ram, record(1), R::flags_b, kIn | xlate::bits(FlagsB::can_be_taken));
    run(kTaking);
    EXPECT_EQ(move(), 179);
}

// The member from the side line waits, walking, until the short walk puts
// it on the line.
TEST_F(EdgeAttacks, TheFlightFromTheSideLineWaitsOnTheShortWalk) {
    walks_left = 3;
    run(kFromSideLine);
    EXPECT_EQ(only("walk"), (std::vector<std::string>{"f1 walk", "f2 walk", "f3 walk", "f4 walk"}));
    EXPECT_EQ(only("aim"), std::vector<std::string>{"f4 aim"});
    EXPECT_EQ(move(), 180);
    EXPECT_EQ(at, 10) << "started in f4, its 6 frames end in f10";
}

// Without its own jump the participant lands in the failed jump after the
// thrown path, and hurts itself with common move 14.
TEST_F(EdgeAttacks, AJumpWithoutTheOwnJumpFailsAndHurtsTheJumper) {
    run(kJump);
    EXPECT_EQ(action(), kRest);
    EXPECT_EQ(at, 11) << "the path's 7 frames end in f8, the failed jump's 3 in f11";
    EXPECT_NEAR(read(ram, record(0), R::z), 183.0f, 1e-3f) << "onto the side's line";
    EXPECT_EQ(move(), 14);
    EXPECT_EQ(only("hit 000"), std::vector<std::string>{"f11 hit 000"});
}

} // namespace
} // namespace brx::match::test
