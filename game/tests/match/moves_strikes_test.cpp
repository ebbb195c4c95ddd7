// The single strikes over real frames from their stubs: each member's move,
// animation, play mode, HUD code, the selector and strike kind reaching the
// contact test and the hit reaction, the body-box calls and the frame on
// which it ends, for a touch on the first active frame, on the last and
// none; the body-box correction by action; the charge, the corner approach
// and the attack mark.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/calling.h"
#include "game/match/action_records.h"
#include "game/match/moves/strikes.h"
#include "game/match/participant_records.h"
#include "game/rom_data.h"
#include "state_handler_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_every_call;
using xlate::read;
using xlate::write;
using xlate::test::regs;

// Runs the strike handlers frame by frame with the contact test, the hit reaction and the body-box
// call replaced by scripts that log their arguments. The contact script returns an opponent when
// the striker's animation time equals touch_at; the strike is then expected to pass that opponent
// on to the hit reaction. A test plants moves and animations, sets both participants up, starts a
// handler by its stub address and compares the logs and the striker's record. Record 0 strikes
// throughout. The logs keep growing until they are cleared, so a test with several rows empties
// the ones it compares.
constexpr uint32_t kContactTest = 0x800C98B8;
constexpr uint32_t kHitReaction = 0x800CA9B0;
constexpr uint32_t kBodyBox = 0x800A46F0;
// The strikes hand over to this action when they end, so the frame in which participant 0 reaches
// it is the frame the strike ended in.
constexpr int16_t kRest = 0x27;
// The step table stores animations relative to this number: animation 4126 is stored as 668.
constexpr int16_t kStepAnimationBase = 3458;
constexpr int16_t kFrames = 6; // every strike animation, active from 2 to 4
constexpr int16_t kFirstActive = 2, kLastActive = 4;
// No animation time is negative, so the contact script never matches it and returns -1 on each
// call.
constexpr int16_t kNoTouch = -1;
// The HUD code a strike leaves in +0x374: none (the test's mark stays), the
// one its move classifies, or a code forced.
constexpr int16_t kUnset = 99, kNoHud = -1, kClassified = 0;

// The animation time at which a strike ends: run_out at kFrames, 6, and last_frame one earlier, at
// 5.
enum class End { run_out, last_frame };

// Common ground of the strike tests: the scripted calls with their logs, and helpers that plant
// moves and run frames.
class Strikes : public StateHandlerFixture {
protected:
    void SetUp() override {
        StateHandlerFixture::SetUp();
        hand_over_to({kRest});
        // Logs "time:selector" and returns the touched index at the scripted time, otherwise -1. A
        // log of "0:14", "1:14" thus means two tests with selector 14 at times 0 and 1.
        on_every_call(kContactTest, [this](uint8_t* rdram, xlate_context* ctx) {
            const int16_t t = read(rdram, record(0), R::frame);
            contacts.push_back(std::to_string(t) + ":" + std::to_string(static_cast<int16_t>(arg(ctx, 1))));
            ctx->r2 = xlate::n64_reg(t == touch_at ? touched : -1);
        });
        // Logs "time:index:kind". The opponent arrives as a record address and is turned back into
        // its index, so the expected strings need no addresses.
        on_every_call(kHitReaction, [this](uint8_t* rdram, xlate_context* ctx) {
            hits.push_back(std::to_string(read(rdram, record(0), R::frame)) + ":" + std::to_string(index(arg(ctx, 1))) +
                           ":" + std::to_string(arg(ctx, 2)));
        });
        // Logs "time:divisor:edges:points". The divisor is the second argument and comes as a
        // float, the other two as integers.
        on_every_call(kBodyBox, [this](uint8_t* rdram, xlate_context* ctx) {
            const float divisor = arg_float(ctx, 1);
            boxes.push_back(std::to_string(read(rdram, record(0), R::frame)) + ":" + show_float(divisor) + ":" +
                            std::to_string(arg(ctx, 2)) + ":" + std::to_string(arg(ctx, 3)));
        });
    }
    // The reverse of record(i): the distance from record 0 divided by the record size. It holds
    // only for the start address of a record.
    static int index(uint32_t r) { return static_cast<int>((r - record(0)) / R::size); }
    // Own move `k` of participant 0 plays animation `a` as its step 0.
    void give_move(int16_t k, int16_t a) {
        // Move k gets k as its first step, and step k gets the animation. Each move has its own
        // step this way, so planting one does not disturb another.
        ram.set_u16(rom::kMoveFirstSteps.address + 2 * static_cast<uint32_t>(k), static_cast<uint16_t>(k));
        // Stored less the base, as a signed 16-bit value: for move 126 that is 4126 - 3458 = 668.
        write(ram, kStepAnimations.at(0), StepAnimationTable::step, static_cast<uint32_t>(k),
              static_cast<int16_t>(a - kStepAnimationBase));
        animation_ending(a, kFrames, 0, kFirstActive, kLastActive);
    }
    int32_t play_mode() const { return read(ram, kLastPlayMode.at(0), WordEntry::value); }
    // Frames until participant 0 rests, at most `limit`; the frame it rests in.
    int run_until_rest(int limit) {
        // Counts from 1, so the 0 returned when the limit is reached cannot be taken for a frame.
        for (int f = 1; f <= limit; f++) {
            frame();
            if (read(ram, record(0), R::action) == kRest) {
                return f;
            }
        }
        return 0;
    }

    int16_t touch_at = kNoTouch; // the striker's animation time the scripted opponent is touched at
    // The index the contact test returns on a touch; 1 is the opponent unless a test changes it.
    int32_t touched = 1;
    std::vector<std::string> contacts, hits, boxes;
};

// ---- The strike table ----------------------------------------------------------

struct Member {
    const char* name;
    uint32_t stub;
    int16_t action;
    // Extra planting for a member, run after the pair is placed. It is empty for those that need
    // none, and an empty function must not be called.
    std::function<void(xlate::test::Rdram&)> prepare;
    int16_t move, animation;
    int32_t mode;
    int16_t hud; // kNoHud, kClassified, or the last code forced
    int16_t selector;
    uint32_t kind;
    int play_frame;    // the frame the strike's animation starts in
    int16_t from;      // its first animation time with a contact test
    uint32_t box;      // the body-box point mask, 0 for the correction by action
    bool after_window; // the correction only past the active window (action 0x15)
    End end;
    bool approaches = false; // the charge's approach step corrects the body box on its own
};

// Strike animations by move: step 0 of own move k plays 4000 + k.
int16_t animation_of_move(int16_t k) {
    // Gives each move an animation of its own, so the animation found in the record also tells
    // which move was played.
    return static_cast<int16_t>(4000 + k);
}

TEST_F(Strikes, EachMemberStrikesOnceInItsWindowAndEndsByItsTest) {
    // The opponent stands 80 away, far below 1000, so the charged strike takes its near move 118.
    const auto far_at_1000 = [](xlate::test::Rdram& ram) { ram.set_f64(rom::kFarStrikeDistance.address, 1000.0); };
    // Entry 2 of the turns, 8 bytes in, is 0, which is the heading the striker is given below. No
    // turning frames come before the strike.
    const auto facing_corner_2 = [](xlate::test::Rdram& ram) {
        write(ram, record(0), R::target_side, int16_t{2});
        ram.set_u32(rom::kThrowTurns.address + 8, 0u); // already facing the corner's heading
    };
    // clang-format off
    const std::vector<Member> members = {
        // name, stub, action, prepare, move, animation, mode, HUD code, selector, kind,
        // play frame, from, box mask, after window, end
        {"action 0x1A's strike", 0x800AB148, 0x1A, {}, 130, animation_of_move(130), 0, kNoHud,
         14, 32, 1, 0, 14, false, End::run_out},
        {"the strike that learns", 0x800AB1C0, 0x1D, {}, 122, animation_of_move(122), 3, kClassified,
         1, 4, 1, 0, 0, false, End::run_out},
        {"the plain strike, corrected past its window", 0x800AB1E8, 0x15, {}, 157, animation_of_move(157), 3, kClassified,
         1, 256, 1, 0, 0, true, End::run_out},
        {"the common set's strike", 0x800AB210, 0x1D, {}, 20, 3247, 3, kNoHud,
         3, 512, 1, 1, 0, false, End::run_out},
        {"the chained strike", 0x800AB198, 0x1D, {}, 123, animation_of_move(123), 3, kClassified,
         1, 2, 1, 0, 0, false, End::last_frame},
        {"the charged strike released at once", 0x800AB170, 0x1D, far_at_1000, 118, animation_of_move(118), 3, kClassified,
         1, 1, 1, 1, 0, false, End::last_frame, true},
        {"the corner strike", 0x800AA5EC, 0x1D, facing_corner_2, 126, animation_of_move(126), 3, 0x26,
         1, 8, 2, 1, 0, false, End::last_frame},
        {"the marking strike", 0x800A9858, 0x1D, {}, 126, animation_of_move(126), 1, kClassified,
         1, 8, 1, 0, 0, false, End::run_out},
    };
    // clang-format on
    for (const int16_t k : {118, 122, 123, 126, 130, 157}) {
        give_move(k, animation_of_move(k));
    }
    animation_ending(3247, kFrames, 0, kFirstActive, kLastActive);
    // The corner strike plays 3001 while it turns and 3002 before the strike. As 3002 lasts one
    // frame and no turning is needed, its strike starts in frame 2 and not in frame 1.
    animation_ending(3001, 8, 0);
    animation_ending(3002, 1, 0);
    for (const Member& m : members) {
        // Both ends of the active window and no touch at all, to show that the contact tests stop
        // with a touch while the rest of the strike runs on.
        for (const int16_t touch : {kFirstActive, kLastActive, kNoTouch}) {
            SCOPED_TRACE(std::string(m.name) + ", touched at " + std::to_string(touch));
            place_pair(0x41);
            // Places the two face to face, 80 apart along z and both inside, so that distance,
            // heading and zone are the same for each member.
            for (uint32_t i = 0; i < 2; i++) {
                write(ram, record(i), R::x, 0.0f);
                write(ram, record(i), R::z, i == 0 ? 0.0f : 80.0f);
                write(ram, record(i), R::heading, i == 0 ? 0 : -2048);
                write(ram, record(i), R::flags_b, xlate::bits(FlagsB::inside));
            }
            if (m.prepare) {
                m.prepare(ram);
            }
            // The scripts only append, so calls of the row before would otherwise be compared with
            // this one.
            contacts.clear();
            hits.clear();
            boxes.clear();
            touch_at = touch;
            // A mark that none of the expected codes equals. Finding it afterwards shows that the
            // strike wrote no code.
            write(ram, record(0), R::last_result_code, kUnset);
            run_handler(m.action, m.stub);
            // The longest member ends in frame 7, so 20 frames leave ample room. A strike that
            // never ends gives 0 and fails the next check.
            const int end_frame = run_until_rest(20);

            const int16_t end_t = m.end == End::run_out ? kFrames : kFrames - 1;
            // The animation is at time 0 in the frame it starts in, so time t falls in frame
            // play_frame + t. A strike starting in frame 1 and running out ends in 7; the corner
            // strike, starting in 2 and ending at time 5, ends in 7 too.
            EXPECT_EQ(end_frame, m.play_frame + end_t);
            EXPECT_EQ(read(ram, record(0), R::move_index), m.move);
            EXPECT_EQ(read(ram, record(0), R::animation), m.animation);
            EXPECT_EQ(play_mode(), m.mode);
            const int16_t code = read(ram, record(0), R::last_result_code);
            if (m.hud == kNoHud) {
                EXPECT_EQ(code, kUnset);
            } else if (m.hud == kClassified) {
                // Only that a code was written is checked, not which one.
                EXPECT_NE(code, kUnset);
            } else {
                EXPECT_EQ(code, m.hud);
            }
            std::vector<std::string> want_contacts, want_boxes;
            // The approach corrects the box once, at time 0, before the strike's own corrections
            // begin.
            if (m.approaches) {
                want_boxes.push_back("0:1:0:2");
            }
            // The touch ends the testing, so its own time is the last one logged. For the first
            // member touched at 2 the log is 0:14, 1:14, 2:14. Untouched, it goes on to the end
            // time, past the active window.
            const int16_t last_test = touch == kNoTouch ? end_t : touch;
            for (int16_t t = m.from; t <= last_test; t++) {
                want_contacts.push_back(std::to_string(t) + ":" + std::to_string(m.selector));
            }
            // The correction does not depend on the touch and goes on to the end. The member that
            // waits for its window to pass gets it only at times 5 and 6.
            for (int16_t t = m.from; t <= end_t; t++) {
                if (!m.after_window || t > kLastActive) {
                    // A mask of 0 in the table means that the action chooses; for the actions used
                    // here, inside the ring, that gives 14.
                    want_boxes.push_back(std::to_string(t) + ":2:0:" + std::to_string(m.box == 0 ? 14u : m.box));
                }
            }
            EXPECT_EQ(contacts, want_contacts);
            // One hit at most, against participant 1 and with the member's kind: "2:1:32" for the
            // first member touched at 2.
            EXPECT_EQ(hits, touch == kNoTouch
                                ? std::vector<std::string>{}
                                : std::vector<std::string>{std::to_string(touch) + ":1:" + std::to_string(m.kind)});
            EXPECT_EQ(boxes, want_boxes);
        }
    }
}

// Two participants in reach: the one the contact test returns is hit, once,
// and the frames after test nobody.
TEST_F(Strikes, AStrikeTouchingTwoHitsOnlyTheOneTheContactTestReturns) {
    // Gives record 2 a participant, so that the returned index 2 names someone who is present.
    write(ram, record(2), R::slot_code, int16_t{0x303});
    write(ram, record(2), R::flags_b, xlate::bits(FlagsB::inside));
    give_move(157, animation_of_move(157));
    touched = 2;
    touch_at = 0;
    // Takes the place of the script from SetUp and returns a touch on each call. A strike that
    // went on testing would log more than the single "0" and hit again.
    on_every_call(kContactTest, [this](uint8_t* rdram, xlate_context* ctx) {
        contacts.push_back(std::to_string(read(rdram, record(0), R::frame)));
        ctx->r2 = static_cast<uint32_t>(touched); // both stand in reach on every frame
    });
    run_handler(0x1D, 0x800AB1E8);
    // Hitting someone on the first frame does not shorten the strike: it starts in frame 1 and
    // runs out 6 frames later.
    EXPECT_EQ(run_until_rest(10), kFrames + 1);
    EXPECT_EQ(contacts, std::vector<std::string>{"0"});
    EXPECT_EQ(hits, std::vector<std::string>{"0:2:256"});
}

// ---- Member details ------------------------------------------------------------

TEST_F(Strikes, TheBodyBoxCorrectionFollowsTheAction) {
    struct Case {
        int16_t action;
        bool outside;
        int16_t t;
        std::vector<std::string> want; // divisor:edges:points
    };
    // The mask 14 sets bits 1 to 3, and 1048574, which is 2^20 - 2, sets bits 1 to 19. Being
    // outside gives the wide mask whatever the action. Inside, 0x07, 0x1F, 0x20 and 0x4E change to
    // divisor 4 and the wide mask after the window, 0x15 corrects nothing until then, and 0x41 and
    // 0x24 correct nothing in their rows.
    const Case cases[] = {
        {0x1D, true, 0, {"2:0:1048574"}},
        {0x41, true, 3, {"2:0:1048574"}},
        {0x07, false, 4, {"2:0:14"}},
        {0x07, false, 5, {"4:0:1048574"}},
        {0x1E, false, 0, {"2:0:14"}},
        {0x1F, false, 5, {"4:0:1048574"}},
        {0x20, false, 5, {"4:0:1048574"}},
        {0x23, false, 4, {"2:0:14"}},
        {0x4E, false, 5, {"4:0:1048574"}},
        {0x4F, false, 1, {"2:0:14"}},
        {0x15, false, 1, {}},
        {0x15, false, 4, {}},
        {0x15, false, 5, {"2:0:14"}},
        {0x1D, false, 0, {"2:0:14"}},
        {0x21, false, 3, {"2:0:14"}},
        {0x22, false, 6, {"2:0:14"}},
        {0x41, false, 3, {}},
        {0x24, false, 6, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + " at " + std::to_string(c.t) + (c.outside ? " outside" : ""));
        boxes.clear();
        write(ram, record(0), R::action, c.action);
        write(ram, record(0), R::flags_b, xlate::bits(c.outside ? FlagsB::outside : FlagsB::inside));
        write(ram, record(0), R::frame, c.t);
        // The second timing byte is the last active frame. With 4 there, time 4 still belongs to
        // the window and time 5 is the first one past it.
        write(ram, R::play.at(record(0)), engine::AnimPlayRecord::timing, 1, uint8_t{kLastActive});
        xlate::test::call(func_800CC204, ram, regs(record(0)));
        std::vector<std::string> got;
        for (const std::string& b : boxes) {
            // Drops the time in front of the first colon, so "5:4:0:1048574" becomes
            // "4:0:1048574", the form of the table.
            got.push_back(b.substr(b.find(':') + 1));
        }
        EXPECT_EQ(got, c.want);
    }
}

TEST_F(Strikes, TheStrikeOfActions1Ato1CByActionAndTurnedSide) {
    struct Case {
        int16_t action;
        bool turned;
        int16_t move, selector;
    };
    // The turned side replaces all three moves with 133 but leaves the selectors alone. These do
    // not follow the order of the actions: 0x1B has 16 and 0x1C has 15.
    const Case cases[] = {{0x1A, false, 130, 14}, {0x1B, false, 131, 16}, {0x1C, false, 132, 15},
                          {0x1A, true, 133, 14},  {0x1B, true, 133, 16},  {0x1C, true, 133, 15}};
    for (const int16_t k : {130, 131, 132, 133}) {
        give_move(k, animation_of_move(k));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.action) + (c.turned ? " turned" : ""));
        place_pair(0x41);
        write(ram, record(0), R::flags_a, c.turned ? xlate::bits(FlagsA::turn_side) : 0u);
        contacts.clear();
        run_handler(c.action, 0x800AB148);
        frame();
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::animation), animation_of_move(c.move));
        // The contact test already runs in the frame that sets the strike up, at time 0.
        EXPECT_EQ(contacts, std::vector<std::string>{"0:" + std::to_string(c.selector)});
    }
}

// Entered in another action the strike has nothing to play: the frame does
// nothing.
TEST_F(Strikes, TheStrikeOfActions1Ato1CDoesNothingInAnotherAction) {
    // Action 0x1D has no move in this strike's choice of 0x1A to 0x1C, so the step stays at 0.
    run_handler(0x1D, 0x800AB148);
    frames(2);
    EXPECT_EQ(read(ram, record(0), R::step), 0);
    EXPECT_EQ(read(ram, record(0), R::animation), -1);
    EXPECT_EQ(contacts, std::vector<std::string>{});
}

TEST_F(Strikes, TheCommonSetsStrikeFollowsTheAnimationItPlays) {
    struct Case {
        int16_t action;
        bool light;
        int16_t animation, common_move;
    };
    // The action picks within a pair, 0x22 one above 0x1D, and the light object moves on to the
    // other pair: 3247 with move 20 becomes 3255 with move 23.
    const Case cases[] = {
        {0x1D, false, 3247, 20}, {0x22, false, 3248, 21}, {0x1D, true, 3255, 23}, {0x22, true, 3256, 24}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.animation));
        animation_ending(c.animation, kFrames, 0, kFirstActive, kLastActive);
        place_pair(0x41);
        write(ram, record(0), R::flags_a, c.light ? xlate::bits(FlagsA::light_object) : 0u);
        contacts.clear();
        run_handler(c.action, 0x800AB210);
        frame();
        EXPECT_EQ(read(ram, record(0), R::animation), c.animation);
        EXPECT_EQ(read(ram, record(0), R::move_index), c.common_move);
        EXPECT_EQ(read(ram, record(0), R::move_owner), 0); // the common set
        EXPECT_EQ(contacts, std::vector<std::string>{});   // the set-up only sets up
    }
}

// The chained strike's own move, with directions the next one; in its other
// form 5 and 6.
TEST_F(Strikes, TheChainedStrikesMoveByFormAndDirections) {
    struct Case {
        bool other_form;
        uint16_t directions;
        int16_t move;
    };
    // The base is 123, or 5 in the other form, and a held direction adds one. The last row holds
    // the whole low byte, 0x00FF, and still gets 123, so those bits do not count as directions.
    const Case cases[] = {{false, 0, 123}, {false, 0x0400, 124}, {true, 0, 5}, {true, 0x0800, 6}, {false, 0x00FF, 123}};
    for (const int16_t k : {5, 6, 123, 124}) {
        give_move(k, animation_of_move(k));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.move);
        place_pair(0x41);
        write(ram, record(0), R::flags_a, c.other_form ? xlate::bits(FlagsA::pair_33_34_ability) : 0u);
        // Written directly into the held-direction entry of participant 0 and not through the pad,
        // after the pair is placed.
        write(ram, kHeldDirections.at(0), HeldDirections::directions, c.directions);
        run_handler(0x1D, 0x800AB198);
        frame();
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::animation), animation_of_move(c.move));
        EXPECT_EQ(read(ram, record(0), R::step), 3);
    }
}

// ---- The charged strike --------------------------------------------------------

class ChargedRelease : public Strikes {
protected:
    // Adds the actions a charge can end in, so that changing to one of them is a plain hand-over,
    // and plants the moves of both forms. The far distance starts at 1000, which makes the release
    // a near strike.
    void SetUp() override {
        Strikes::SetUp();
        hand_over_to({kRest, 0x1E, 0x1F, 0x21, 0x22});
        for (const int16_t k : {0, 1, 2, 118, 119, 120, 121}) {
            give_move(k, animation_of_move(k));
        }
        set_far_distance(1000.0);
    }
    void set_far_distance(double d) { ram.set_f64(rom::kFarStrikeDistance.address, d); }
    // Participant 0 charges with B seen on its first `held` frames; the
    // frame after them sees it released.
    void charge(int held) {
        // A button reaches the handler one frame after it is set, hence the frame before the
        // handler starts. For 7 held frames the first sees the B of that frame, six more follow,
        // and the last of the seven still sees B although hold has already dropped it.
        hold(0, held > 0 ? kButtonB : 0);
        frame();
        run_handler(0x1D, 0x800AB170);
        // With nothing held no frame runs after the handler is installed, and frames(-1) is
        // avoided. The caller runs the frame that sees the release.
        if (held > 0) {
            frames(held - 1);
        }
        hold(0, 0);
        if (held > 0) {
            frame();
        }
    }
};

TEST_F(ChargedRelease, SevenHeldFramesStrikeAndTheEighthChangesTheAction) {
    struct Case {
        int held;
        uint32_t flags_a;
        int16_t action; // after the frame that ends the charge
        int16_t move;   // -1: none selected
    };
    // Seven held frames still strike, with move 118, while the eighth changes to 0x1E by itself.
    // With a carried object the full charge gives 0x22 and an immediate release 0x21; in neither
    // case is a move selected.
    const Case cases[] = {
        {7, 0, 0x1D, 118},
        {8, 0, 0x1E, -1},
        {8, xlate::bits(FlagsA::carrying_object), 0x22, -1},
        {0, xlate::bits(FlagsA::carrying_object), 0x21, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.held) + " held, flags A " + std::to_string(c.flags_a));
        place_pair(0x41);
        write(ram, record(1), R::z, 80.0f);
        // Planted so that a row expecting -1 shows that no move was chosen.
        write(ram, record(0), R::move_index, int16_t{-1});
        write(ram, record(0), R::flags_a, c.flags_a);
        charge(c.held);
        // At eight held frames the action has already changed within charge(). The shorter charges
        // need one more frame to see the button released.
        if (c.held < 8) {
            frame(); // the release
        }
        EXPECT_EQ(read(ram, record(0), R::action), c.action);
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        // The stance counter holds the number of frames that saw B, which also confirms the frame
        // count made by charge().
        EXPECT_EQ(read(ram, kHeldStanceB.at(0), HalfEntry::value), c.held);
    }
}

TEST_F(ChargedRelease, AMovingOpponentTurnsTheReleaseIntoAction1F) {
    // The opponent's own step sets it, after the striker's has cleared it.
    use_routine(kIdle, 0, [](uint8_t* rdram, xlate_context*) {
        const uint32_t o = record(1);
        write(rdram, o, R::flags_b, read(rdram, o, R::flags_b) | xlate::bits(FlagsB::moving));
    });
    // With no held frames this only installs the handler; the next frame is the one that releases.
    charge(0);
    frame();
    EXPECT_EQ(read(ram, record(0), R::action), 0x1F);
}

// The far strike only strictly beyond the image's distance; a direction
// held during the charge adds one.
TEST_F(ChargedRelease, TheFarStrikeOnlyBeyondTheImagesDistance) {
    // The values index the array of distances in the loop below, so both must keep the same order.
    enum class Far { at_the_distance, just_below_it, far_beyond, zero };
    struct Case {
        Far far;
        uint16_t held;
        bool other_form;
        int16_t move;
    };
    // The move is a base, 118 or 0 in the other form, plus 2 for the far strike and 1 for a held
    // direction: far with 0x0200 gives 118 + 3 = 121, or 3 in the other form. At exactly the
    // distance the strike is still the near one.
    const Case cases[] = {
        {Far::at_the_distance, 0, false, 118}, {Far::just_below_it, 0, false, 120},
        {Far::far_beyond, 0x0200, false, 119}, {Far::zero, 0x0200, false, 121},
        {Far::at_the_distance, 0, true, 0},    {Far::zero, 0x0200, true, 3},
    };
    // SetUp plants moves 0 to 2 of the other form; the far strike with a direction needs the
    // fourth.
    give_move(3, animation_of_move(3));
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.far)) + " dirs " + std::to_string(c.held));
        // The row before left the striker in its strike, so it goes back to the idle action before
        // the distance is measured.
        write(ram, record(0), R::action, kIdle);
        write(ram, record(0), R::flags_a, c.other_form ? xlate::bits(FlagsA::pair_33_34_ability) : 0u);
        // B charges only the plain form: the other form releases at once.
        hold(0, static_cast<uint16_t>(kButtonB | c.held));
        // Lets the frame work out the opponent's distance, which the limits below are built from,
        // and lets the buttons arrive before the handler starts.
        frame();
        const double distance = read(ram, kOpponentDistance);
        // The float distance converts to double exactly, and nextafter gives the next smaller
        // double. That is the closest limit which the distance still exceeds.
        const double far[] = {distance, std::nextafter(distance, 0.0), 1000.0, 0.0};
        set_far_distance(far[static_cast<int>(c.far)]);
        run_handler(0x1D, 0x800AB170);
        hold(0, 0);
        // The first frame still sees B and the direction, the second the release. The direction is
        // no longer held by then, so it must have been remembered from the charge.
        frames(2);
        // If the approach had moved the striker, the distance compared with the limit would not be
        // the one measured above.
        EXPECT_EQ(read(ram, kOpponentDistance), static_cast<float>(distance)); // the approach stepped nowhere
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(read(ram, record(0), R::step), 2);
    }
}

// ---- The corner strike ---------------------------------------------------------

// Re-placed on its corner every frame until it faces the corner's heading,
// turning 341 a frame; 3001 goes on without a restart. Driven into the
// corner, its HUD codes stay off and the mark is cleared.
TEST_F(Strikes, TheCornerStrikeIsReplacedEveryFrameUntilItFacesTheCorner) {
    // At 20 frames this animation outlasts the turning, so the change to 3002 comes from the
    // heading reached and not from the animation's end.
    animation_ending(3001, 20, 0);
    animation_ending(3002, 1, 0);
    give_move(126, animation_of_move(126));
    write(ram, record(0), R::target_side, int16_t{1});
    // Each side has two floats, x and z, so side 1 starts 8 bytes in. The turns hold one word for
    // each side, which puts its heading 4 bytes in.
    ram.set_u32(rom::kSidePoints.address + 8, xlate::float_word(250.0f));
    ram.set_u32(rom::kSidePoints.address + 12, xlate::float_word(-250.0f));
    ram.set_u32(rom::kThrowTurns.address + 4, 1000u);
    write(ram, record(0), R::flags_a, xlate::bits(FlagsA::corner_results_off));
    write(ram, record(0), R::last_result_code, kUnset);
    run_handler(0x1D, 0x800AA5EC);
    FrameRecorder corner{{0},
                         {watch("s", R::step), watch("n", R::animation), watch("t", R::frame), watch("x", R::x),
                          watch("z", R::z), watch("h", R::heading), watch_a("c", FlagsA::corner_results_off)}};
    for (int f = 0; f < 5; f++) {
        // The position is spoiled before each frame. An x of 250 in a line therefore means that
        // this very frame put the striker on its corner, and 0 that it did not.
        write(ram, record(0), R::x, 0.0f);
        write(ram, record(0), R::z, 0.0f);
        frames(1, &corner);
    }
    // The heading grows by 341 to 682, and the third step would give 1023 but stops at the
    // corner's 1000. That frame passes to 3002 and clears the mark, and the strike follows in the
    // next, no longer placed on the corner. Times read 1 in an animation's first frame because
    // they are recorded after the frame.
    const std::vector<std::string> want = {
        "f1 | 0: s=0 n=3001 t=1 x=250 z=-250 h=341 c=1",  "f2 | 0: s=0 n=3001 t=2 x=250 z=-250 h=682 c=1",
        "f3 | 0: s=1 n=3002 t=1 x=250 z=-250 h=1000 c=0", "f4 | 0: s=2 n=4126 t=1 x=0 z=0 h=1000 c=0",
        "f5 | 0: s=2 n=4126 t=2 x=0 z=0 h=1000 c=0",
    };
    EXPECT_EQ(corner.lines(), want);
    // Without the mark this strike leaves 0x26, as in the member table. Here the planted value
    // stays, although the mark is already cleared when the strike itself starts.
    EXPECT_EQ(read(ram, record(0), R::last_result_code), kUnset);
}

// ---- The marking strike --------------------------------------------------------

class MarkingStrike : public Strikes {
protected:
    // Plants the three moves this strike chooses between.
    void SetUp() override {
        Strikes::SetUp();
        for (const int16_t k : {125, 126, 128}) {
            give_move(k, animation_of_move(k));
        }
    }
    // Reads the mark from flags A, where it shares the word with other flags, so only its own bit
    // is tested.
    bool marked(uint32_t i) const { return (read(ram, record(i), R::flags_a) & xlate::bits(FlagsA::per_action)) != 0; }
};

// Participant 1 stands straight ahead (heading 0 from participant 0).
TEST_F(MarkingStrike, TheMarkGoesToOneAtATimeWithinAHeadingOf114) {
    struct Case {
        const char* name;
        uint32_t holder; // 4: nobody
        int32_t heading;
        uint32_t own_b, other_b;
        bool want;
    };
    constexpr uint32_t kIn = 0x04, kEdge = 0x08, kOut = 0x10;
    // The heading limit is exclusive on both sides: 113 and -113 pass, 114 and -114 do not. By
    // zone, inside goes with inside or the edge, outside goes with outside, and a striker on the
    // edge gets no mark even against another on the edge.
    const Case cases[] = {
        {"nobody holds it", 4, 0, kIn, kIn, true},
        {"another holds it", 1, 0, kIn, kIn, false},
        {"an absent record's mark counts for nothing", 3, 0, kIn, kIn, true},
        {"it holds it itself", 0, 0, kIn, kIn, true},
        {"heading 113", 4, 113, kIn, kIn, true},
        {"heading -113", 4, -113, kIn, kIn, true},
        {"heading 114", 4, 114, kIn, kIn, false},
        {"heading -114", 4, -114, kIn, kIn, false},
        {"heading 115", 4, 115, kIn, kIn, false},
        {"inside against the edge zone", 4, 0, kIn, kEdge, true},
        {"both outside", 4, 0, kOut, kOut, true},
        {"outside against inside", 4, 0, kOut, kIn, false},
        {"on the edge zone", 4, 0, kEdge, kEdge, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place_pair(0x41);
        for (uint32_t i = 0; i < 2; i++) {
            write(ram, record(i), R::x, 0.0f);
            write(ram, record(i), R::z, i == 0 ? 0.0f : 80.0f);
            // The opponent lies at heading 0, so the striker's own heading is its deviation from
            // the line to the opponent.
            write(ram, record(i), R::heading, i == 0 ? c.heading : -2048);
            write(ram, record(i), R::flags_b, i == 0 ? c.own_b : c.other_b);
            // Has to follow the position and heading, so that the skeleton is posed at the new
            // place and not where the row before left it.
            brx::test::pose_skeleton(ram, i);
        }
        // A holder of 4 is past the four records and means that nobody is marked, so it must not
        // be used as an index.
        if (c.holder < 4) {
            write(ram, record(c.holder), R::flags_a, xlate::bits(FlagsA::per_action));
        }
        const bool other_held = c.holder == 1 || c.holder == 3;
        run_handler(0x1D, 0x800A9858);
        frame();
        EXPECT_EQ(marked(0), c.want);
        // The strike neither takes the mark from another participant nor hands it on: record 1 has
        // it only where the row planted it.
        EXPECT_EQ(marked(1), c.holder == 1);
        EXPECT_EQ(other_held && c.holder == 1, marked(1));
    }
}

TEST_F(MarkingStrike, TheMoveFollowsTheOpponentAndTheKindTheMove) {
    struct Case {
        const char* name;
        uint32_t other_b;
        uint16_t other_intent, own_intent;
        int16_t other_action;
        int16_t move;
        uint32_t kind;
    };
    // An opponent in action 0x13 wins over the striker's own intent: with the same 0x04, action
    // 0x41 gives 125 and 0x13 gives 128. For a moving opponent both bits of 0x28 are needed, as
    // 0x20 alone gives 126. The kind follows the move, 16 for 128 and 8 for the other two.
    const Case cases[] = {
        {"an opponent moving to the corner window", 0x4004, 0x28, 0, 0x41, 128, 16},
        {"moving with only 0x20", 0x4004, 0x20, 0, 0x41, 126, 8},
        {"0x28 without moving", 0x0004, 0x28, 0, 0x41, 126, 8},
        {"an opponent in action 0x13", 0x0004, 0, 0x04, 0x13, 128, 16},
        {"toward its opponent", 0x0004, 0, 0x04, 0x41, 125, 8},
        {"otherwise", 0x0004, 0, 0x08, 0x41, 126, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place_pair(0x41);
        write(ram, record(1), R::z, 80.0f);
        write(ram, record(1), R::flags_b, c.other_b);
        write(ram, record(1), R::movement_intent, c.other_intent);
        write(ram, record(0), R::movement_intent, c.own_intent);
        // An empty routine for the opponent's action, so that its own step does not change the
        // flags and intent planted here.
        use_routine(c.other_action, 1, [](uint8_t*, xlate_context*) {});
        write(ram, record(1), R::action, c.other_action);
        hits.clear();
        // The first frame already touches, so one frame is enough to see both the move and the
        // kind that reaches the hit reaction.
        touch_at = 0;
        run_handler(0x1D, 0x800A9858);
        frame();
        EXPECT_EQ(read(ram, record(0), R::move_index), c.move);
        EXPECT_EQ(hits, std::vector<std::string>{"0:1:" + std::to_string(c.kind)});
    }
}

} // namespace
} // namespace brx::match::test
