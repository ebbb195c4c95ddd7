// The match scene over two- and four-participant set-ups: the set-up's and
// the release's order, the frame's places, cues, relight rotation, pause
// gating and hand-over, and the draw classes of body nodes at the
// boundaries of the inner and outer squares.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <string>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/animation_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/scene_records.h"
#include "game/match/camera_records.h"
#include "game/match/match_loop_records.h"
#include "game/match/match_scene.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using brx::test::PositionValues;
using engine::kBodyNodes;
using front_end::test::on_call;
using front_end::test::record_only;
using front_end::test::trace;
using front_end::test::traced_names;
using front_end::test::TracedCall;
using xlate::test::regs;
using xlate::test::sx;

// The central square's half-width (main-segment data) and the overlay's
// height threshold of the draw class.
constexpr double kRaisedHalf = 260.0;
// A node at exactly this height counts as raised: x = -229.9 with y = 50.0 is expected as class 4,
// while x = 224.0 with y = 49.9 gets the class of its side, 10.
constexpr double kClassHeight = 50.0;
constexpr uint32_t kCamera = kCameraRecord.address;

// The set-up, frame and release through the function lookup: the binary
// links calls of them by name to their recorders, for the loop's tests.
xlate_func_t* scene_routine(uint32_t address) {
    return xlate::get_function(address);
}

// The array compares with float equality, so a zero that was negated on its way through a record
// (-0.0f) still equals the expected 0.0f.
std::array<float, 3> axes(const engine::Vec3& v) {
    return {v.x, v.y, v.z};
}

std::vector<std::string> names(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

// The trace and the register arguments hold raw 32-bit words, so a float is passed and compared by
// its bit pattern. A plain conversion to an integer would give a different word.
uint32_t word(float f) {
    return std::bit_cast<uint32_t>(f);
}

// Joint k's place as the pose stores it: bone k + 1's global centre, x negated.
void place_joint(xlate::test::Rdram& ram, uint32_t slot, uint32_t k, float x, float y, float z) {
    // Joints count from 0 and bones from 0 too, but the joints start at bone 1, so bone 0 is left
    // untouched here.
    const uint32_t bone = engine::CharacterBones::bones.at(engine::kCharacterBones.at(slot), k + 1);
    const uint32_t at = xlate::address_of(bone, engine::BoneRecord::global_centre);
    // The frame undoes this sign: a joint placed at x = 12.5 is stored as -12.5 and must reach the
    // participant's point as 12.5 again. Dropping the negation here would mirror each x the tests
    // expect.
    engine::write_vec3f(ram, at, {-x, y, z});
}

// A test picks the filled slots with fill, then either runs the set-up routine or writes the
// participant count itself, because fill writes the slots' entries and not the scene's count.
class Scene : public MatchFixture {
protected:
    void SetUp() override {
        // The double is planted as two words, the upper half at the lower address: 50.0 has the
        // bits 0x4049000000000000, so the words are 0x40490000 and 0.
        plant_word(rom::kDrawClassHeight.address, static_cast<uint32_t>(std::bit_cast<uint64_t>(kClassHeight) >> 32));
        plant_word(rom::kDrawClassHeight.address + 4, static_cast<uint32_t>(std::bit_cast<uint64_t>(kClassHeight)));
        map();
        xlate::wr_f64(ram, rom::kRaisedFloorHalfSize.address, kRaisedHalf);
        install();
    }
    // The trace emptied and its hooks back, for the next frame of a test.
    void install() {
        // These routines are traced without a result of the fixture's choosing. The three hooks
        // after them set r2, because the code under test decides by what they return.
        record_only({0x800014B0, 0x80003388, 0x8000992C, 0x80006860, 0x80006934, 0x80010B18, 0x80091100, 0x80010F74,
                     0x8000C854, 0x80008D54, 0x80008D34, 0x80002274, 0x8000CB24, 0x80001730, 0x800080EC, 0x8000E3BC,
                     0x800916B4, 0x80001CD4, 0x80010C6C, 0x8000E498, 0x800022EC, 0x800033A0, 0x80003430, 0x8000CB8C,
                     0x800082D0, 0x8000E430, 0x800916D4, 0x80010F2C, 0x80009B14, 0x80091B80, 0x80091D14, 0x800921D0,
                     0x8009BDD4, 0x800952EC, 0x80095AF4, 0x80095B80});
        // The result carries the side's class in its low byte and 0x100 above it: side 0 gives
        // 0x10A, which a layer byte keeps as 10, and side 3 gives 0x10D, kept as 13. A raised node
        // past the inner square is classed by whether the result is zero.
        on_call(0x800110A0, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(0x100 + 10 + (ctx->r4 & 3)); });
        // This hook and the next capture the fixture and read its fields when they are called, so
        // a test can change event_sound or codes between frames without installing the hooks
        // again.
        on_call(0x8000E180, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(event_sound); });
        on_call(0x80009728, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(codes[ctx->r4 & 3]); });
    }
    // Each filled slot's entry has 1 in its upper halfword and a value of its own below: slot 0
    // holds 0x10101 and slot 2 holds 0x10303. The upper 1 shows whether a caller passes on the low
    // halfword alone.
    void fill(std::array<bool, 4> slots) {
        std::array<PositionValues, 4> p{};
        for (uint32_t i = 0; i < 4; i++) {
            p[i] = slots[i] ? PositionValues{static_cast<int32_t>(0x10000 + 0x101 * (i + 1)), 0} : PositionValues{};
        }
        brx::test::write_player_setup(ram, p);
        xlate::write(ram, engine::kPlayerSetup.address, engine::PlayerSetup::variant[1], 0x20003);
    }
    // Classes one point through node 4 of body 3 and returns the layer byte that the routine left
    // there.
    uint8_t classify(float x, float y, float z) {
        const uint32_t node = engine::EntityNodes::nodes.at(kBodyNodes.at(3), 4);
        // 0xEE is not among the expected classes, so a call that leaves the layer unwritten fails
        // the comparison instead of passing on an old value.
        xlate::write(ram, node, engine::SceneNode::layer, uint8_t{0xEE});
        xlate::test::call(func_8009BBC8, ram, regs(node, word(x), word(y), word(z)));
        return xlate::read(ram, node, engine::SceneNode::layer);
    }
    // The pause result is a signed halfword, widened with its sign as a register would hold it.
    void frame(int16_t pause) {
        xlate::test::call(scene_routine(0x8009B6A8), ram, regs(sx(static_cast<uint32_t>(pause))));
    }

    // Nonzero by default, which lets the arena step run; the pause test sets it to 0 to hold that
    // step.
    uint32_t event_sound = 1;
    std::array<uint32_t, 4> codes{};
};

// The whole sequence of traced calls is compared, so an extra, missing or swapped call fails.
// Slots 0 and 2 are filled with a gap between them, which tells a slot number from a running
// count.
TEST_F(Scene, SetUpBuildsTheFilledSlotsCharactersAndStartsTheCamera) {
    fill({true, false, true, false});
    // The option must come out as the second argument of func_80091100, next to the participant
    // count.
    xlate::write(ram, engine::kMatchRules.address, engine::MatchRules::scene_option, uint8_t{3});
    xlate::test::call(scene_routine(0x8009B310), ram, regs());
    const auto character = names({"func_8000C854", "func_80008D54", "func_80008D34", "func_80002274", "func_8000CB24"});
    std::vector<std::string> want =
        names({"func_800014B0", "func_80003388", "func_8000992C", "func_80006860", "func_80006860", "func_80006934",
               "func_80010B18", "func_80091100", "func_80091B80", "func_80010F74"});
    // One run of the five character calls for each filled slot, slot 0 first; the empty slots add
    // none.
    want.insert(want.end(), character.begin(), character.end());
    want.insert(want.end(), character.begin(), character.end());
    for (const char* n :
         {"func_80001730", "func_800080EC", "func_80002274", "func_8000E3BC", "func_800952EC", "func_8009A108"}) {
        want.emplace_back(n);
    }
    EXPECT_EQ(traced_names(), want);
    EXPECT_EQ(xlate::read(ram, kMatchScene.address, MatchScene::participant_count), 2);
    // Both routines take the number of filled slots, 2, and not the highest slot number plus one,
    // which would be 3.
    EXPECT_EQ(calls_of(0x800952EC)[0].a0, 2u);
    EXPECT_EQ(calls_of(0x80091100)[0].a0, 2u);
    EXPECT_EQ(calls_of(0x80091100)[0].a1, 3u);
    // The camera stores z negated: the eye at z = -500.
    EXPECT_EQ(axes(engine::read_vec3f(ram, CameraRecord::eye.at(kCamera))), (std::array{0.0f, 400.0f, -500.0f}));
    EXPECT_EQ(axes(engine::read_vec3f(ram, CameraRecord::target.at(kCamera))), (std::array{0.0f, 150.0f, 0.0f}));
    // The set-up makes two frames, and both get the same eye, so the second is checked for its z
    // as well as its address.
    const auto eyes = calls_of(0x80006860);
    EXPECT_EQ(eyes[0].a0, MatchScene::frames.at(kMatchScene.address, 0));
    EXPECT_EQ(eyes[1].a0, MatchScene::frames.at(kMatchScene.address, 1));
    EXPECT_EQ(eyes[1].a3, word(-500.0f));
    EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::zoom), 16.0f);
    EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::current[2]), 400.0f);
    EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::goal[1]), 400.0f);
    // Characters 0 and 2 by the low halfwords of record and variant, placed
    // raised at the centre.
    const auto created = calls_of(0x8000C854);
    // An assertion and not an expectation, because the lines below index the second entry and must
    // not run if it is absent.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].a0, 0u);
    // The entry is 0x10101, so 0x101 shows that the upper halfword was cut off; slot 2's 0x10303
    // gives 0x303 in the same way.
    EXPECT_EQ(created[0].a1, 0x101u);
    EXPECT_EQ(created[1].a0, 2u);
    EXPECT_EQ(created[1].a1, 0x303u);
    EXPECT_EQ(created[1].a2, 2u);
    EXPECT_EQ(xlate::read(ram, MatchScene::points.at(kMatchScene.address, 2), ParticipantPoint::y), 90.0f);
    // Entry 1 of the trace is the second filled slot, so its matrix belongs to body 2, not body 1.
    EXPECT_EQ(calls_of(0x80008D34)[1].a0, xlate::address_of(kBodyNodes.at(2), engine::SceneNode::local_matrix));
    EXPECT_EQ(calls_of(0x80008D34)[1].a2, word(90.0f));
    // The fade rectangle: kind 5, solid white.
    EXPECT_EQ(calls_of(0x80001730)[0].a1, 5u);
    EXPECT_EQ(calls_of(0x800080EC)[0].a3, 255u);
    EXPECT_EQ(xlate::read(ram, kMatchScene.address, MatchScene::fade_alpha), 255);
}

// The trace is reset for each of the four frames, so entry 0 in each list is that frame's own
// call.
TEST_F(Scene, AFrameTakesThePlacesRelightsOneCharacterInTurnAndHandsTheFrameOver) {
    fill({true, false, true, false});
    // The set-up is not run here, so the count must be written to agree with the two filled slots.
    xlate::write(ram, kMatchScene.address, MatchScene::participant_count, int16_t{2});
    place_joint(ram, 2, 0, 12.5f, 91.0f, -40.0f);
    std::vector<uint32_t> relit;
    std::vector<uint32_t> handed;
    for (int f = 0; f < 4; f++) {
        front_end::test::reset_trace();
        install();
        frame(0);
        relit.push_back(calls_of(0x80001CD4).at(0).a0);
        handed.push_back(calls_of(0x800033A0).at(0).a0);
    }
    // The turn follows the frame counter: even relights the first filled slot, 0, and odd the
    // second, 2. The counter is read after four frames, which leaves its parity as it was before
    // the first.
    const uint32_t first = xlate::read(ram, kSceneCounters.address, SceneCounters::frame_counter) % 2 == 0 ? 0 : 2;
    EXPECT_EQ(relit, (std::vector<uint32_t>{kBodyNodes.at(first), kBodyNodes.at(2 - first), kBodyNodes.at(first),
                                            kBodyNodes.at(2 - first)}));
    // Two frames alternate: the second hand-over differs from the first, and the third passes the
    // first one's address again.
    EXPECT_NE(handed[0], handed[1]);
    EXPECT_EQ(handed[0], handed[2]);
    const uint32_t p = MatchScene::points.at(kMatchScene.address, 2);
    EXPECT_EQ((std::array{xlate::read(ram, p, ParticipantPoint::x), xlate::read(ram, p, ParticipantPoint::y),
                          xlate::read(ram, p, ParticipantPoint::z)}),
              (std::array{12.5f, 91.0f, -40.0f}));
}

// Four participants: each is created, placed from its own joint 0 and
// classed every frame, and the relight visits them in turn, one a frame.
TEST_F(Scene, AFourParticipantSceneRelightsEachCharacterInTurn) {
    fill({true, true, true, true});
    xlate::test::call(scene_routine(0x8009B310), ram, regs());
    EXPECT_EQ(xlate::read(ram, kMatchScene.address, MatchScene::participant_count), 4);
    const auto created = calls_of(0x8000C854);
    ASSERT_EQ(created.size(), 4u);
    // The joints are placed after the set-up and differ by slot, so that a point taken from the
    // wrong character shows. Slot 3, for example, gets (30, 4, -15).
    for (uint32_t slot = 0; slot < 4; slot++) {
        EXPECT_EQ(created[slot].a0, slot);
        place_joint(ram, slot, 0, 10.0f * slot, 1.0f + slot, -5.0f * slot);
    }
    EXPECT_EQ(calls_of(0x800952EC)[0].a0, 4u);
    EXPECT_EQ(calls_of(0x80091100)[0].a0, 4u);
    // The counter picks the slot by its remainder over four participants: 6 leaves 2, so five
    // frames relight 2, 3, 0, 1 and, after the wrap, 2 again.
    xlate::write(ram, kSceneCounters.address, SceneCounters::frame_counter, 6);
    std::vector<uint32_t> relit;
    for (int f = 0; f < 5; f++) {
        front_end::test::reset_trace();
        install();
        frame(0);
        // Exactly one relight a frame, whereas func_8000CB24 must run for all four characters in
        // that same frame.
        ASSERT_EQ(calls_of(0x80001CD4).size(), 1u);
        relit.push_back(calls_of(0x80001CD4)[0].a0);
        EXPECT_EQ(calls_of(0x8000CB24).size(), 4u);
    }
    EXPECT_EQ(relit, (std::vector<uint32_t>{kBodyNodes.at(2), kBodyNodes.at(3), kBodyNodes.at(0), kBodyNodes.at(1),
                                            kBodyNodes.at(2)}));
    for (uint32_t slot = 0; slot < 4; slot++) {
        const uint32_t p = MatchScene::points.at(kMatchScene.address, slot);
        EXPECT_EQ((std::array{xlate::read(ram, p, ParticipantPoint::x), xlate::read(ram, p, ParticipantPoint::y),
                              xlate::read(ram, p, ParticipantPoint::z)}),
                  (std::array{10.0f * slot, 1.0f + slot, -5.0f * slot}))
            << slot;
    }
}

TEST_F(Scene, ThePauseResultHoldsTheArenaStepAndTheRopesButNotTheRest) {
    fill({true, true, false, false});
    xlate::write(ram, kMatchScene.address, MatchScene::participant_count, int16_t{2});
    // 16 is a multiple of 8 and event_sound is nonzero, so with no pause the arena step is due;
    // this is the case that the held ones below are measured against.
    xlate::write(ram, kSceneCounters.address, SceneCounters::frame_counter, 16);
    xlate::write(ram, kHudFlags.address, HudFlags::closing, int16_t{0});
    frame(0);
    EXPECT_EQ(calls_of(0x800916B4).size(), 1u);
    EXPECT_EQ(calls_of(0x80010C6C).size(), 1u);
    EXPECT_EQ(calls_of(0x8000E498)[0].a0, 0u);
    // Both nonzero results must hold the step, and the value itself is passed on: 3 arrives as 3
    // and is not reduced to 1.
    for (int16_t pause : {1, 3}) {
        front_end::test::reset_trace();
        install();
        // 24 is a multiple of 8 as well, so the pause result is the one condition left that can
        // hold the step.
        xlate::write(ram, kSceneCounters.address, SceneCounters::frame_counter, 24);
        frame(pause);
        EXPECT_EQ(calls_of(0x800916B4).size(), 0u);
        EXPECT_EQ(calls_of(0x80010C6C).size(), 0u);
        EXPECT_EQ(calls_of(0x8000E498)[0].a0, static_cast<uint32_t>(pause));
        // These five go on during a pause, among them the hand-over of the frame.
        for (uint32_t routine : {0x8009BDD4u, 0x8000CB24u, 0x800921D0u, 0x80095AF4u, 0x800033A0u}) {
            EXPECT_FALSE(calls_of(routine).empty()) << std::hex << routine;
        }
        EXPECT_EQ(calls_of(0x80095AF4)[0].a0, static_cast<uint32_t>(pause));
    }
    // The arena steps on every eighth frame while an event sound runs.
    front_end::test::reset_trace();
    install();
    // The counter below is 32, again a multiple of 8, so the hook's zero is what holds the step in
    // this frame.
    event_sound = 0;
    xlate::write(ram, kSceneCounters.address, SceneCounters::frame_counter, 32);
    frame(0);
    EXPECT_EQ(calls_of(0x800916B4).size(), 0u);
    xlate::write(ram, kHudFlags.address, HudFlags::closing, int16_t{1});
    event_sound = 1;
    // 33 is one past a multiple of 8, so no step is due even though event_sound is nonzero again.
    xlate::write(ram, kSceneCounters.address, SceneCounters::frame_counter, 33);
    frame(0);
    EXPECT_EQ(calls_of(0x800916B4).size(), 0u);
    // The trace was not reset between the last two frames, so the newest call is taken from the
    // back. With pause at 0, the 1 comes from the closing flag.
    EXPECT_EQ(calls_of(0x8000E498).back().a0, 1u);
}

// A cue is the code plus 19 in the low byte and the slot plus 1 in the byte above. Slots are tried
// in rising order and the first one with a code that raises a cue wins.
TEST_F(Scene, CuesComeFromTheAnimationsCameraCodes) {
    fill({true, false, true, true});
    xlate::write(ram, kMatchScene.address, MatchScene::participant_count, int16_t{3});
    for (uint32_t code = 0; code <= 15; code++) {
        SCOPED_TRACE(code);
        // Cleared for each code, because a nonzero cue is kept and would hide the next result.
        xlate::write(ram, kCamera, CameraRecord::cue, int16_t{0});
        // Slot 2 has the code under test and slot 3 a steady 1. When slot 2's code raises nothing,
        // slot 3's cue appears: 1 + 19 = 20, with 0x400 for slot 3.
        codes = {0, 0, code, 1};
        frame(0);
        const int16_t cue = xlate::read(ram, kCamera, CameraRecord::cue);
        if (code == 0 || (code >= 8 && code <= 11)) {
            // Slot 3's code 1 raises it then.
            EXPECT_EQ(cue, 20 | 0x400);
        } else {
            // For example, slot 2 with code 12 gives 31 | 0x300, which is 0x31F.
            EXPECT_EQ(cue, static_cast<int16_t>((code + 19) | 0x300));
        }
    }
    // A cue that is up stays.
    xlate::write(ram, kCamera, CameraRecord::cue, int16_t{0x11A});
    // Each filled slot now offers a cue; if the frame replaced the standing one, slot 0's code 3
    // would give 22 | 0x100, or 0x116.
    codes = {3, 0, 3, 3};
    frame(0);
    EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::cue), 0x11A);
}

TEST_F(Scene, DrawClassesAtTheSquaresBoundaries) {
    struct Case {
        float x, y, z;
        uint8_t kind;
    };
    // Inside 224 on both axes the class is 4 at any of the heights tried. From 224 on, a low node
    // takes its side's class: 10 for +x, 11 for +z, 12 for -z, 13 for -x. A raised node stays 4 up
    // to 230, is 5 from there to 260, and takes the side's class from 260 on.
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 4},     {223.9f, 0.0f, -223.9f, 4}, {224.0f, 100.0f, 0.0f, 4},  {224.0f, 49.9f, 0.0f, 10},
        {0.0f, 10.0f, 224.0f, 11}, {0.0f, 10.0f, -224.0f, 12}, {-224.0f, 10.0f, 0.0f, 13}, {-229.9f, 50.0f, 0.0f, 4},
        {230.0f, 50.0f, 0.0f, 5},  {0.0f, 400.0f, -259.0f, 5}, {260.0f, 100.0f, 0.0f, 10}, {-300.0f, 100.0f, 10.0f, 13},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(classify(c.x, c.y, c.z), c.kind) << c.x << ", " << c.y << ", " << c.z;
    }
    // A raised node on an unseen side.
    on_call(0x800110A0, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
    // The same point gave 5 while the hook returned a nonzero result; with 0 it drops to 1.
    EXPECT_EQ(classify(230.0f, 50.0f, 0.0f), 1);
    // A low node takes the result itself as its class, so a result of 0 gives 0.
    EXPECT_EQ(classify(224.0f, 49.0f, 0.0f), 0);
}

// Node n takes joint n - 1. Even joints stand at x = 0 and class as 4; odd ones stand at 240,
// raised and between 230 and 260, and class as 5. Neighbouring nodes therefore differ, and a shift
// by one joint would show.
TEST_F(Scene, TheBodyNodesTakeTheirJointsAndTheLastThreeFollowNodesFiveEightAndFifteen) {
    for (uint32_t k = 0; k < 22; k++) {
        const float x = k % 2 == 0 ? 0.0f : 240.0f;
        place_joint(ram, 1, k, x, 100.0f, 0.0f);
    }
    const uint32_t nodes = kBodyNodes.at(1);
    // Joints 19..21 would class nodes 20..22 as 4.
    place_joint(ram, 1, 19, 0.0f, 0.0f, 0.0f);
    xlate::test::call(func_8009BB00, ram, regs(nodes, 1));
    for (uint32_t n = 1; n <= 19; n++) {
        const uint8_t want = (n - 1) % 2 == 0 ? 4 : 5;
        EXPECT_EQ(xlate::read(ram, engine::EntityNodes::nodes.at(nodes, n), engine::SceneNode::layer), want) << n;
    }
    // Node 21 must match node 8, which has 5 from joint 7, while joint 20 would give 4. Node 22
    // must match node 15, which has 4 from joint 14, while joint 21 would give 5.
    for (const auto& [node, leader] : {std::pair{20u, 5u}, {21u, 8u}, {22u, 15u}}) {
        EXPECT_EQ(xlate::read(ram, engine::EntityNodes::nodes.at(nodes, node), engine::SceneNode::layer),
                  xlate::read(ram, engine::EntityNodes::nodes.at(nodes, leader), engine::SceneNode::layer));
    }
}

// Runs without the set-up before it, so the characters to free follow from the slots' entries: one
// func_8000CB8C for each filled slot.
TEST_F(Scene, ReleaseFreesWhatTheSetUpMadeInItsOrder) {
    fill({false, true, false, true});
    xlate::test::call(scene_routine(0x8009B988), ram, regs());
    EXPECT_EQ(traced_names(), names({"func_80003430", "func_8000CB8C", "func_8000CB8C", "func_80091D14",
                                     "func_800082D0", "func_8000E430", "func_800916D4", "func_80010F2C",
                                     "func_80009B14", "func_80095B80", "func_8009A290"}));
    // The second call carries slot number 3, not the running count 1.
    EXPECT_EQ(calls_of(0x8000CB8C)[1].a0, 3u);
    EXPECT_EQ(calls_of(0x800082D0)[0].a0, MatchScene::fade_node.at(kMatchScene.address));
}

} // namespace
} // namespace brx::match::test
