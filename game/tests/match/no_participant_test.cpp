// The no-participant sequence over the real fades, with synthetic animation
// frame counts: the frame each scene starts on, its cue, characters and
// poses, the falling character of scene 2, the transition through black, a
// held button ending it (remembered through the black), the switches, the
// PlayerSetup words it leaves and the song it asks for.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/sound_requests_records.h"
#include "game/match/camera_records.h"
#include "game/match/effect_slot_records.h"
#include "game/match/no_participant.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/calling.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using front_end::test::record_only;
using xlate::test::regs;

constexpr uint32_t kFadeRecord = 0x80300000;
constexpr uint32_t kEffectRecord = 0x80300100;
constexpr uint32_t kEffectAttach = 0x80008A30;
constexpr uint32_t kRebuild = 0x8000CD08;
constexpr uint32_t kImageReload = 0x8000CE84;
constexpr uint32_t kDrain = 0x800033E8;
constexpr uint32_t kSongRequest = 0x8000E218;
constexpr uint32_t kSceneRelease = 0x8009B988;
constexpr int kFrameLimit = 2000;

// Frame counts of the scripted animations.
const std::map<uint32_t, int32_t> kFrameCounts = {
    {5495, 50}, {5438, 60}, {2901, 45}, {5496, 30}, {5162, 40}, {3182, 10}, {3184, 20}, {3976, 30},
    {3977, 30}, {3922, 25}, {3923, 25}, {4120, 35}, {4121, 35}, {5497, 50}, {5498, 50},
};

// The frames, counted from 0 by the scene updates, on which each scene
// starts. The white fade-in runs from 255 by 8, so the black fade-out of
// scene 2 (from frame 105 of the scene) starts from 15 and ends on its 31st
// frame; the fade back from black takes the first 31 frames of scene 4.
// Scenes 4 to 7 last their first animation's frame count; scene 8 starts
// the closing fade 32 frames before its own ends (frame 18 of 50), and the
// fade from 15 to white ends the sequence 31 frames later.
struct SceneStart {
    int scene;
    int frame;
    int16_t cue;
};
constexpr SceneStart kSceneStarts[] = {
    {0, 0, 5},      {1, 151, 6},    {2, 271, 0x8A}, {4, 406, 0x93},
    {5, 446, 0x88}, {6, 476, 0x87}, {7, 501, 0x89}, {8, 536, 0x8E},
};
constexpr int kFramesWithoutButton = 585;

struct Play {
    int frame;
    uint32_t slot, animation, at;
    float x, y, z;
    int32_t heading;
    uint32_t look_at, flags;
};

struct Frame {
    int16_t cue;
    uint16_t sound_events;
    int16_t crowd_gate;
};

class NoParticipant : public MatchFixture {
protected:
    void SetUp() override {
        record_only({0x80005874, 0x8000DCBC, kSongRequest, kDrain, kRebuild, kImageReload, 0x800080EC, kSceneRelease,
                     kEffectAttach});
        ram.set_f32(rom::kDropStartY.address, 34.0f);
        ram.set_f64(rom::kDropLowestY.address, 10.0);
        ram.set_f64(rom::kDropStepY.address, 20.0);
        xlate::write(ram, engine::kAnimationGlobals.address, engine::AnimationGlobals::sound_events, uint16_t{7});
        xlate::write(ram, engine::kCrowdStateBlock.address, engine::CrowdState::gate, int16_t{7});
        // The scene's set-up: a solid fade rectangle and free effect slots.
        on_call(0x8009B310, [this](uint8_t*, xlate_context*) {
            xlate::write(ram, MatchScene::fade_node.at(kMatchScene.address), engine::SceneNode::first_record,
                         kFadeRecord);
            xlate::write(ram, kMatchScene.address, MatchScene::fade_alpha, int16_t{255});
            xlate::write(ram, kEffectNodes.at(0), engine::SceneNode::first_record, kEffectRecord);
            xlate::write(ram, kEffectSlotRecords.at(0), EffectSlot::owner, int8_t{-1});
            xlate::write(ram, kEffectSlotRecords.at(0), EffectSlot::model, int8_t{-1});
            set_up_calls++;
        });
        on_call(0x8000544C, [this](uint8_t*, xlate_context* ctx) {
            pad_reads.push_back(ctx->r4);
            for (uint32_t port = 0; port < engine::kPortCount; port++) {
                const bool held = held_on.contains(frame) && held_on.at(frame) == port;
                xlate::write(ram, engine::kPadRecordBlock.at(port), engine::PadRecord::held,
                             static_cast<uint16_t>(held ? 0x0020 : 0));
            }
        });
        on_call(0x80009678, [](uint8_t*, xlate_context* ctx) {
            const auto it = kFrameCounts.find(static_cast<uint32_t>(ctx->r4));
            ctx->r2 = it == kFrameCounts.end() ? 1 : it->second;
        });
        on_call(kPoseUpdate, [this](uint8_t* rdram, xlate_context* ctx) {
            const auto block = static_cast<uint32_t>(ctx->r7);
            plays.push_back({frame, static_cast<uint32_t>(ctx->r4), static_cast<uint32_t>(ctx->r5),
                             static_cast<uint32_t>(ctx->r6), xlate::read(ram, block, engine::PosePosition::position[0]),
                             xlate::read(ram, block, engine::PosePosition::position[1]),
                             xlate::read(ram, block, engine::PosePosition::position[2]),
                             xlate::read(ram, block, engine::PosePosition::heading), xlate::stack_word(rdram, ctx, 0),
                             xlate::stack_word(rdram, ctx, 1)});
        });
        on_call(0x8000DB2C, [this](uint8_t*, xlate_context* ctx) {
            sounds.push_back({frame, static_cast<int>(ctx->r4)});
        });
        on_call(0x8000DCBC, [this](uint8_t*, xlate_context*) { stops.push_back(frame); });
        on_call(0x8009B6A8, [this](uint8_t*, xlate_context* ctx) {
            EXPECT_EQ(ctx->r4, 0u);
            frames.push_back(
                {xlate::read(ram, kCameraRecord.address, CameraRecord::cue),
                 xlate::read(ram, engine::kAnimationGlobals.address, engine::AnimationGlobals::sound_events),
                 xlate::read(ram, engine::kCrowdStateBlock.address, engine::CrowdState::gate)});
            owners.push_back(xlate::read(ram, kEffectSlotRecords.at(0), EffectSlot::owner));
            if (++frame == kFrameLimit) {
                ADD_FAILURE() << "the sequence did not end";
                held_on[frame] = 0;
            }
        });
    }

    void run() { xlate::test::call(func_800903D8, ram, regs()); }

    // The first frame whose cue is `cue`, from `from` on.
    int first_with_cue(int16_t cue, int from) const {
        for (int f = from; f < static_cast<int>(frames.size()); f++) {
            if (frames[static_cast<std::size_t>(f)].cue == cue) {
                return f;
            }
        }
        return -1;
    }
    std::vector<Play> plays_of(uint32_t slot, int from, int to) const {
        std::vector<Play> out;
        for (const Play& p : plays) {
            if (p.slot == slot && p.frame >= from && p.frame < to) {
                out.push_back(p);
            }
        }
        return out;
    }
    std::vector<int> sound_frames(int id) const {
        std::vector<int> out;
        for (const auto& [f, s] : sounds) {
            if (s == id) {
                out.push_back(f);
            }
        }
        return out;
    }

    std::map<int, uint32_t> held_on; // frame -> port holding a button
    int frame = 0;
    int set_up_calls = 0;
    std::vector<uint64_t> pad_reads;
    std::vector<Play> plays;
    std::vector<std::pair<int, int>> sounds;
    std::vector<int> stops;
    std::vector<Frame> frames;
    std::vector<int8_t> owners;
};

TEST_F(NoParticipant, EachSceneStartsOnItsFrameWithItsCueAndTheLastSceneFadesToWhite) {
    run();
    ASSERT_EQ(static_cast<int>(frames.size()), kFramesWithoutButton);
    EXPECT_EQ(set_up_calls, 1);
    EXPECT_EQ(calls_of(kSceneRelease).size(), 1u);
    for (const SceneStart& s : kSceneStarts) {
        SCOPED_TRACE(s.scene);
        EXPECT_EQ(first_with_cue(s.cue, 0), s.frame);
        // Scene 0 writes its cue every frame; the others write theirs once
        // and it holds to the next scene.
        const int next = &s == std::end(kSceneStarts) - 1 ? kFramesWithoutButton : (&s + 1)->frame;
        for (int f = s.frame; f < next; f++) {
            ASSERT_EQ(frames[static_cast<std::size_t>(f)].cue, s.cue) << f;
        }
    }
    // The drain before every scene from 2 on, and the rebuilds: each slot's
    // record and variant, then its images in both phases.
    const auto drains = calls_of(kDrain);
    ASSERT_EQ(drains.size(), 6u);
    struct Rebuilt {
        uint32_t slot, record, variant;
    };
    const Rebuilt rebuilt[] = {{1, 0x102, 0}, {0, 1, 1},     {1, 0x101, 0}, {0, 0x10D, 0}, {1, 3, 0}, {0, 6, 0},
                               {1, 0x10B, 0}, {0, 0x102, 0}, {1, 4, 0},     {0, 0x103, 0}, {1, 7, 0}};
    const auto rebuilds = calls_of(kRebuild);
    const auto reloads = calls_of(kImageReload);
    ASSERT_EQ(rebuilds.size(), std::size(rebuilt));
    ASSERT_EQ(reloads.size(), 2 * std::size(rebuilt));
    for (std::size_t k = 0; k < std::size(rebuilt); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(rebuilds[k].a0, rebuilt[k].slot);
        EXPECT_EQ(rebuilds[k].a1, rebuilt[k].record);
        EXPECT_EQ(rebuilds[k].a2, rebuilt[k].variant);
        EXPECT_EQ(rebuilds[k].a3, 0u);
        EXPECT_EQ(reloads[2 * k].a0, rebuilt[k].slot);
        EXPECT_EQ(reloads[2 * k].a1, 0u);
        EXPECT_EQ(reloads[2 * k + 1].a1, 1u);
    }
    // Scene 4 turns slot 1 to its second animation when slot 0 is at 27.
    const auto four = plays_of(1, 406, 446);
    ASSERT_EQ(four.size(), 40u);
    EXPECT_EQ(four[26].animation, 3182u);
    EXPECT_EQ(four[27].animation, 3184u);
    EXPECT_EQ(four[27].at, 0u);
    // 3182 loops over its ten frames.
    EXPECT_EQ(four[10].at, 0u);
    // Every pose update passes no look-at pair and no flags.
    for (const Play& p : plays) {
        ASSERT_EQ(p.look_at, 0u);
        ASSERT_EQ(p.flags, 0u);
    }
}

TEST_F(NoParticipant, TheScenesPoseTheirCharactersAndLoopTheFirstScenesAnimations) {
    run();
    struct Pose {
        int frame;
        uint32_t slot, animation;
        float x, y, z;
        int32_t heading;
    };
    const Pose poses[] = {
        {0, 0, 5495, 0.0f, 90.0f, 0.0f, 512},       {0, 1, 5438, 340.0f, 0.0f, 200.0f, 2560},
        {151, 0, 2901, 0.0f, 90.0f, 0.0f, 512},     {271, 0, 2901, -150.0f, 90.0f, -200.0f, 0},
        {406, 0, 5162, 0.0f, 90.0f, 40.0f, 2048},   {406, 1, 3182, 0.0f, 90.0f, -40.0f, 2348},
        {446, 0, 3976, 100.0f, 90.0f, 40.0f, 2048}, {446, 1, 3977, 100.0f, 90.0f, -40.0f, 0},
        {476, 0, 3922, 0.0f, 90.0f, 40.0f, 2048},   {476, 1, 3923, 0.0f, 90.0f, -40.0f, 0},
        {501, 0, 4120, -100.0f, 90.0f, 0.0f, 2048}, {501, 1, 4121, -100.0f, 90.0f, -53.5f, 2048},
        {536, 0, 5497, 100.0f, 90.0f, 40.0f, 2048}, {536, 1, 5498, 100.0f, 90.0f, -40.0f, 0},
    };
    for (const Pose& want : poses) {
        SCOPED_TRACE(testing::Message() << want.frame << " slot " << want.slot);
        const auto got = plays_of(want.slot, want.frame, want.frame + 1);
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0].animation, want.animation);
        EXPECT_EQ(got[0].x, want.x);
        EXPECT_EQ(got[0].y, want.y);
        EXPECT_EQ(got[0].z, want.z);
        EXPECT_EQ(got[0].heading, want.heading);
        // Each scene from 4 on starts both slots at frame 0.
        if (want.frame >= 406) {
            EXPECT_EQ(got[0].at, 0u);
        }
    }
    // Scenes 0 and 1 loop their animations, the slots' frames carried from
    // one scene into the next.
    const auto slot0 = plays_of(0, 0, 271);
    ASSERT_EQ(slot0.size(), 271u);
    EXPECT_EQ(slot0[49].at, 49u);
    EXPECT_EQ(slot0[50].at, 0u);
    EXPECT_EQ(slot0[150].at, 0u);
    EXPECT_EQ(slot0[151].at, 1u);
    EXPECT_EQ(slot0[151].animation, 2901u);
    EXPECT_EQ(slot0[194].at, 44u);
    EXPECT_EQ(slot0[195].at, 0u);
    const auto slot1 = plays_of(1, 0, 271);
    EXPECT_EQ(slot1[60].at, 0u);
    EXPECT_EQ(slot1[151].at, 31u);
    // The five scenes from 4 on: the first animation runs to its count.
    const auto scene5 = plays_of(0, 446, 476);
    ASSERT_EQ(scene5.size(), 30u);
    EXPECT_EQ(scene5.back().at, 29u);
}

TEST_F(NoParticipant, SceneTwosCharacterFallsAndStepsOnlyAtTheStepHeight) {
    run();
    const auto fall = plays_of(1, 271, 406);
    ASSERT_FALSE(fall.empty());
    // From 34 by 7: 27, 20 (a step), 13, 6 below 10 gives 90; from 90 the
    // step height comes every twelfth frame.
    const float ys[] = {27.0f, 20.0f, 13.0f, 90.0f, 83.0f, 76.0f, 69.0f, 62.0f,
                        55.0f, 48.0f, 41.0f, 34.0f, 27.0f, 20.0f, 13.0f, 90.0f};
    const uint32_t ats[] = {0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};
    for (std::size_t k = 0; k < std::size(ys); k++) {
        SCOPED_TRACE(k);
        EXPECT_EQ(fall[k].animation, 5496u);
        EXPECT_EQ(fall[k].y, ys[k]);
        EXPECT_EQ(fall[k].at, ats[k]);
        EXPECT_EQ(fall[k].heading, 2048);
    }
    // Effect slot 0 is held by participant 1 through scene 2 and given back
    // on the frame scene 4 is reached.
    EXPECT_EQ(owners[270], -1);
    EXPECT_EQ(owners[271], 1);
    EXPECT_EQ(owners[404], 1);
    EXPECT_EQ(owners[405], -1);
    const auto attached = calls_of(kEffectAttach);
    ASSERT_EQ(attached.size(), 1u);
    EXPECT_EQ(attached[0].a0, kEffectNodes.at(0));
    EXPECT_EQ(xlate::read(ram, kEffectSlotRecords.at(0), EffectSlot::model), -1);
}

TEST_F(NoParticipant, SwitchesSoundsSongAndThePlayerSetupItLeaves) {
    run();
    // Both switches cleared at the start; the animation events come back
    // with the black, the crowd only at the end.
    EXPECT_EQ(frames.front().sound_events, 0);
    EXPECT_EQ(frames.front().crowd_gate, 0);
    EXPECT_EQ(frames[404].sound_events, 0);
    EXPECT_EQ(frames[405].sound_events, 1);
    EXPECT_EQ(frames.back().crowd_gate, 0);
    EXPECT_EQ(xlate::read(ram, engine::kCrowdStateBlock.address, engine::CrowdState::gate), 1);
    // The opening sounds, then 188 and 190 with scene 4 (nothing pressed).
    EXPECT_EQ(sounds, (std::vector<std::pair<int, int>>{{0, 187}, {0, 189}, {406, 188}, {406, 190}}));
    EXPECT_TRUE(stops.empty());
    // Song 0 requested every frame and no other; the pads read every frame.
    const auto songs = calls_of(kSongRequest);
    ASSERT_EQ(songs.size(), frames.size());
    for (const auto& s : songs) {
        ASSERT_EQ(s.a0, 0u);
        ASSERT_EQ(s.a1, 1u);
    }
    EXPECT_EQ(pad_reads.size(), frames.size());
    EXPECT_TRUE(std::ranges::all_of(pad_reads, [](uint64_t a0) { return a0 == 1; }));
    ASSERT_EQ(calls_of(0x80005874).size(), 1u);
    EXPECT_EQ(calls_of(0x80005874)[0].a0, 15u);
    const uint32_t setup = engine::kPlayerSetup.address;
    EXPECT_EQ(xlate::read(ram, setup, engine::PlayerSetup::record[0]), 0x103);
    EXPECT_EQ(xlate::read(ram, setup, engine::PlayerSetup::record[1]), 1);
    EXPECT_EQ(xlate::read(ram, setup, engine::PlayerSetup::record[2]), -1);
    EXPECT_EQ(xlate::read(ram, setup, engine::PlayerSetup::record[3]), -1);
    EXPECT_EQ(xlate::read(ram, setup, engine::PlayerSetup::variant[0]), 0);
    EXPECT_EQ(xlate::read(ram, setup, engine::PlayerSetup::variant[1]), 1);
}

TEST_F(NoParticipant, AHeldButtonEndsItWithAFadeToWhiteUnlessTheBlackRuns) {
    struct Case {
        const char* name;
        int held_at;
        uint32_t port;
        int stops_at;       // the frame the press is taken on
        bool ending_sounds; // 188 and 190 with the press
        int frames;
    };
    // A press at frame 10 finds the fade-in at 175: white again 10 frames
    // later; a later one finds it at 15, white 30 frames later. A press in
    // scene 2's black is taken on the first frame after
    // the fade back from black, whose last call (frame 437) ends it: from
    // 15, white 31 frames later.
    const Case cases[] = {
        {"in scene 0", 10, 0, 10, true, 21},
        {"in scene 1 on port 3", 200, 3, 200, true, 200 + 31},
        {"in scene 2's black", 380, 2, 438, false, 469},
        {"in scene 5", 450, 1, 450, false, 450 + 31},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        front_end::test::reset_trace();
        frame = 0;
        set_up_calls = 0;
        frames.clear();
        plays.clear();
        sounds.clear();
        stops.clear();
        owners.clear();
        pad_reads.clear();
        held_on = {{c.held_at, c.port}};
        SetUp();
        run();
        EXPECT_EQ(static_cast<int>(frames.size()), c.frames);
        EXPECT_EQ(stops, (std::vector<int>{c.stops_at, c.stops_at}));
        EXPECT_EQ(sound_frames(188).size(), 1u);
        if (c.ending_sounds) {
            EXPECT_EQ(sound_frames(188), std::vector<int>{c.stops_at});
            EXPECT_EQ(sound_frames(190), std::vector<int>{c.stops_at});
        }
        EXPECT_EQ(calls_of(kSceneRelease).size(), 1u);
        EXPECT_EQ(xlate::read(ram, engine::kCrowdStateBlock.address, engine::CrowdState::gate), 1);
    }
}

} // namespace
} // namespace brx::match::test
