// The sequence played when no participant was chosen: two characters the
// sequence places and animates itself through scripted scenes, the pair
// camera steered by cues, a transition through black into the last scenes,
// and a fade to white that a held button, the last scene or a scene past
// the script starts.
#include "game/match/no_participant.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/entities.h"
#include "game/engine/frame.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads.h"
#include "game/engine/pads_records.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sound_requests_records.h"
#include "game/match/camera_records.h"
#include "game/match/effect_slots.h"
#include "game/match/fades_clocks.h"
#include "game/match/match_scene.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::PosePosition;

namespace {

// The pose update's two stack words or the rebuild's three stack bytes,
// then the two pose blocks.
constexpr uint32_t kSequenceFrame = 0x48;
// Each block takes 16 bytes, three floats and a heading, one for each slot. They live in the stack
// frame because the pose call is given their address.
constexpr uint32_t kPoseBlocks[] = {0x20, 0x30};

constexpr uint32_t kPadsRead = 1;
constexpr uint32_t kSoundsGroup = 15;
constexpr int16_t kOpeningCue = 19;
constexpr int16_t kOpeningSounds[] = {187, 189};
constexpr int16_t kEndingSounds[] = {188, 190};
// A press in a scene before this one also starts the ending sounds.
constexpr int32_t kFirstQuietPressScene = 4;
constexpr uint32_t kWhite = 255;

// Compared with the count of frames within the scene. Scene zero counts from 0 and so lasts 151
// frames; scene one counts from 1 and lasts 120.
constexpr int32_t kSceneOneFrom = 150;
constexpr int32_t kSceneTwoAt = 120;
constexpr int32_t kBlackFrom = 105;
constexpr int32_t kSlotZeroTurnAt = 27;
constexpr int32_t kLastSceneLead = 32;
constexpr float kSceneTwoFall = 7.0f;
constexpr float kStandingY = 90.0f;

struct Pose {
    float x, y, z;
    int32_t heading;
};

// The cue, characters, animations and poses of scenes 5 to 8.
struct PairScene {
    // With x_only set, just the x of the poses is written. Scene 6 uses this: its other values
    // equal those of scene 5, so it relies on scene 5 having left them in the blocks.
    int16_t cue;
    int16_t records[2];
    int16_t animations[2];
    Pose poses[2];
    bool x_only;
};
// Indexed by the scene number minus 5, so the rows must stay in step with the cases 5 to 8 of
// scene_step.
constexpr PairScene kPairScenes[] = {
    {0x88, {0x10D, 3}, {3976, 3977}, {{100.0f, 90.0f, 40.0f, 2048}, {100.0f, 90.0f, -40.0f, 0}}, false},
    {0x87, {6, 0x10B}, {3922, 3923}, {{0.0f, 90.0f, 40.0f, 2048}, {0.0f, 90.0f, -40.0f, 0}}, true},
    {0x89, {0x102, 4}, {4120, 4121}, {{-100.0f, 90.0f, 0.0f, 2048}, {-100.0f, 90.0f, -53.5f, 2048}}, false},
    {0x8E, {0x103, 7}, {5497, 5498}, {{100.0f, 90.0f, 40.0f, 2048}, {100.0f, 90.0f, -40.0f, 0}}, false},
};
constexpr int32_t kFirstPairScene = 5;
constexpr int32_t kLastScene = 8;

// Holds the whole state of one showing. The script runs on scene_ and frame_in_scene_, each slot
// keeps its own animation frame, and the flags below decide which fade runs and whether a press
// counts.
class Sequence {
public:
    Sequence(uint8_t* rdram, xlate_context* ctx) : rdram_(rdram), ctx_(ctx), stack_(ctx, kSequenceFrame) {}

    // Does not return until the fade to white has finished. The gate closed by start is opened
    // again only here, after the loop.
    void run() {
        start();
        while (!done_) {
            frame();
        }
        xlate::write(rdram_, engine::kCrowdStateBlock.address, engine::CrowdState::gate, int16_t{1});
        func_8009B988(rdram_, ctx_);
    }

private:
    void start() {
        call(func_80005874, rdram_, ctx_, kSoundsGroup);
        const uint32_t setup = engine::kPlayerSetup.address;
        // Slots 0 and 1 get a record and a variant, the other two -1. This is written before the
        // call below and the first scene; later scenes exchange the characters with rebuild.
        xlate::write(rdram_, setup, engine::PlayerSetup::record[0], 0x103);
        xlate::write(rdram_, setup, engine::PlayerSetup::record[1], 1);
        xlate::write(rdram_, setup, engine::PlayerSetup::record[2], -1);
        xlate::write(rdram_, setup, engine::PlayerSetup::record[3], -1);
        xlate::write(rdram_, setup, engine::PlayerSetup::variant[0], 0);
        xlate::write(rdram_, setup, engine::PlayerSetup::variant[1], 1);
        slot_frame_[0] = 0;
        slot_frame_[1] = 0;
        func_8009B310(rdram_, ctx_);
        set_cue(kOpeningCue);
        // Stays 0 through the first three scenes; scene two sets it to 1 when its fade to black is
        // complete.
        xlate::write(rdram_, engine::kAnimationGlobals.address, engine::AnimationGlobals::sound_events, uint16_t{0});
        xlate::write(rdram_, engine::kCrowdStateBlock.address, engine::CrowdState::gate, int16_t{0});
        for (const int16_t s : kOpeningSounds) {
            call(func_8000DB2C, rdram_, ctx_, widened(s));
        }
    }

    // The order matters: input first, then fades, then the scene. A fade that the scene asks for
    // therefore starts on the next frame.
    void frame() {
        call(func_8000544C, rdram_, ctx_, kPadsRead);
        for (uint32_t port = 0; port < engine::kPortCount; port++) {
            if (xlate::read(rdram_, engine::kPadRecordBlock.at(port), engine::PadRecord::held) != 0) {
                button_seen_ = true;
            }
        }
        // The press is remembered and not cleared, so one made during the black transition takes
        // effect as soon as that is over.
        if (button_seen_ && !black_transition_ && !ending_) {
            ending_ = true;
            call(func_8000DCBC, rdram_, ctx_, 0);
            call(func_8000DCBC, rdram_, ctx_, 0);
            // From scene 4 on these sounds have already been started by the scene itself, so a
            // press there must not start them again.
            if (scene_ < kFirstQuietPressScene) {
                ending_sounds();
            }
        }
        // The opening fade is called until it reports 0, and is dropped as soon as the ending
        // begins, so that the two white fades do not run against each other.
        if (white_pending_ && !ending_) {
            white_pending_ = call(func_8009DDF0, rdram_, ctx_, kWhite, kWhite, kWhite) != 0;
        }
        if (black_pending_) {
            const bool running = call(func_8009DDF0, rdram_, ctx_, 0, 0, 0) != 0;
            // Both flags fall together when the fade out of black is done, which is also when a
            // press can start the ending again.
            black_pending_ = running;
            black_transition_ = running;
        }
        if (ending_ && call(func_8009DD58, rdram_, ctx_, kWhite, kWhite, kWhite) == 0) {
            // The rest of this frame still runs; the loop stops before the next one.
            done_ = true;
        }
        scene_step();
        frame_in_scene_++;
        call(func_8000E218, rdram_, ctx_, 0, 1);
        call(func_8009B6A8, rdram_, ctx_, 0);
    }

    void scene_step() {
        switch (scene_) {
            case 0:
                scene_zero();
                break;
            case 1:
                scene_one();
                break;
            case 2:
                scene_two();
                break;
            case 4:
                scene_four();
                break;
            case 5:
            case 6:
            case 7:
            case 8:
                pair_scene();
                break;
            // Scene two jumps straight to 4, so the usual way in is scene 9, after the last pair.
            // No slot is posed here.
            default: // 3 and past the script
                ending_ = true;
                break;
        }
    }

    void scene_zero() {
        // Cue and poses are written again on each frame of this scene, so it needs no first-frame
        // branch.
        set_cue(5);
        set_pose(0, {0.0f, 90.0f, 0.0f, 512});
        set_pose(1, {340.0f, 0.0f, 200.0f, 2560});
        play(0, 5495, true);
        play(1, 5438, true);
        if (frame_in_scene_ >= kSceneOneFrom) {
            next_scene(1);
        }
    }

    void scene_one() {
        if (first_frame()) {
            set_cue(6);
        }
        play(0, 2901, true);
        play(1, 5438, true);
        if (frame_in_scene_ >= kSceneTwoAt) {
            next_scene(2);
        }
    }

    void scene_two() {
        if (first_frame()) {
            func_800033E8(rdram_, ctx_);
            set_cue(0x8A);
            rebuild(1, 0x102, 0);
            call(func_80091DA8, rdram_, ctx_, 0, 1, 0, 0);
            set_pose(0, {-150.0f, 90.0f, -200.0f, 0});
            // The start height comes from the data, and the fall below works directly on the y
            // stored in this block.
            set_pose(1, {0.0f, xlate::rd_f32(rdram_, rom::kDropStartY.address), 0.0f, 2048});
            slot_frame_[1] = 0;
        }
        play(0, 2901, true);
        const uint32_t y = xlate::address_of(pose_block(1), PosePosition::position[1]);
        float fallen = xlate::rd_f32(rdram_, y) - kSceneTwoFall;
        // The block's y loses 7 a frame. Once the result drops under the data's limit it is put at
        // 90, the standing height.
        if (static_cast<double>(fallen) < xlate::rd_f64(rdram_, rom::kDropLowestY.address)) {
            fallen = kStandingY;
        }
        xlate::wr_f32(rdram_, y, fallen);
        pose_update(1, 5496);
        // An exact comparison: the animation advances only on frames where y equals the data's
        // value. Start height, fall per frame and limit together decide whether it is met, so
        // changing one of them can leave the slot on one frame.
        if (static_cast<double>(fallen) == xlate::rd_f64(rdram_, rom::kDropStepY.address)) {
            slot_frame_[1]++;
        }
        // From frame 105 the fade to black is called until it reports 0, and the flag holds back
        // presses meanwhile. If the ending has already begun, the scene keeps playing until white
        // is reached.
        if (frame_in_scene_ >= kBlackFrom && !ending_) {
            black_transition_ = true;
            if (call(func_8009DD58, rdram_, ctx_, 0, 0, 0) == 0) {
                call(func_80091DA8, rdram_, ctx_, 0, widened(-1), widened(-1), 0);
                xlate::write(rdram_, engine::kAnimationGlobals.address, engine::AnimationGlobals::sound_events,
                             uint16_t{1});
                next_scene(4);
            }
        }
    }

    void scene_four() {
        if (first_frame()) {
            animation_[0] = 5162;
            animation_[1] = 3182;
            // Picked up by the next frame, which then begins the fade out of black.
            black_pending_ = true;
            func_800033E8(rdram_, ctx_);
            set_cue(0x93);
            if (!ending_) {
                ending_sounds();
            }
            rebuild(0, 1, 1);
            rebuild(1, 0x101, 0);
            set_pose(0, {0.0f, 90.0f, 40.0f, 2048});
            set_pose(1, {0.0f, 90.0f, -40.0f, 2348});
            slot_frame_[0] = 0;
            slot_frame_[1] = 0;
        }
        // Slot 0 does not loop here, so its frame is 27 only once. Slot 1 changes from the looping
        // 3182 to 3184, played a single time from its start.
        if (slot_frame_[0] == kSlotZeroTurnAt) {
            animation_[1] = 3184;
            slot_frame_[1] = 0;
        }
        play(0, animation_[0], false);
        play(1, animation_[1], animation_[1] == 3182);
        // Slot 0 alone decides the length. The test follows the step forward in play: with a count
        // of 60 the frames 0 to 59 have been shown.
        if (slot_frame_[0] >= frame_count(animation_[0])) {
            next_scene(kFirstPairScene);
        }
    }

    void pair_scene() {
        const PairScene& s = kPairScenes[scene_ - kFirstPairScene];
        if (first_frame()) {
            func_800033E8(rdram_, ctx_);
            set_cue(s.cue);
            for (uint32_t slot = 0; slot < 2; slot++) {
                rebuild(slot, s.records[slot], 0);
            }
            for (uint32_t slot = 0; slot < 2; slot++) {
                if (s.x_only) {
                    xlate::write(rdram_, pose_block(slot), PosePosition::position[0], s.poses[slot].x);
                } else {
                    set_pose(slot, s.poses[slot]);
                }
                animation_[slot] = s.animations[slot];
            }
            slot_frame_[0] = 0;
            slot_frame_[1] = 0;
        }
        play(0, animation_[0], false);
        play(1, animation_[1], false);
        const int32_t count = frame_count(animation_[0]);
        // The ending is raised 32 frames early so that the fade begins while the pair still moves:
        // with a count of 100, at frame 68.
        if (scene_ == kLastScene && slot_frame_[0] >= count - kLastSceneLead) {
            ending_ = true;
        }
        if (slot_frame_[0] >= count) {
            next_scene(scene_ + 1);
        }
    }

    // The value is 1 and not 0, because next_scene clears the counter during scene_step and frame
    // adds one before the new scene runs.
    bool first_frame() const { return frame_in_scene_ == 1; }
    void next_scene(int32_t scene) {
        scene_ = scene;
        frame_in_scene_ = 0;
    }
    void set_cue(int16_t cue) { xlate::write(rdram_, kCameraRecord.address, CameraRecord::cue, cue); }
    void ending_sounds() {
        for (const int16_t s : kEndingSounds) {
            call(func_8000DB2C, rdram_, ctx_, widened(s));
        }
    }

    uint32_t pose_block(uint32_t slot) const { return stack_.at(kPoseBlocks[slot]); }
    void set_pose(uint32_t slot, const Pose& p) {
        const uint32_t block = pose_block(slot);
        xlate::write(rdram_, block, PosePosition::position[0], p.x);
        xlate::write(rdram_, block, PosePosition::position[1], p.y);
        xlate::write(rdram_, block, PosePosition::position[2], p.z);
        xlate::write(rdram_, block, PosePosition::heading, p.heading);
    }

    // The character of a slot rebuilt as another record, its images loaded
    // in both phases.
    void rebuild(uint32_t slot, int16_t record, uint32_t variant) {
        // The three arguments beyond the four passed in registers; they must be in place before
        // the call.
        for (uint32_t i = 0; i < 3; i++) {
            stack_.set_argument(rdram_, i, 0);
        }
        call(func_8000CD08, rdram_, ctx_, slot, widened(record), variant, 0);
        call(func_8000CE84, rdram_, ctx_, slot, 0);
        call(func_8000CE84, rdram_, ctx_, slot, 1);
    }

    int32_t frame_count(int16_t animation) {
        return static_cast<int32_t>(call(func_80009678, rdram_, ctx_, widened(animation)));
    }

    // The slot posed at its frame of the animation, the frame left as it is.
    void pose_update(uint32_t slot, int16_t animation) {
        stack_.set_argument(rdram_, 0, 0);
        stack_.set_argument(rdram_, 1, 0);
        call(func_80009D00, rdram_, ctx_, slot, widened(animation), static_cast<uint32_t>(slot_frame_[slot]),
             pose_block(slot));
    }

    // Posed, then one frame on; a looping play starts again at the
    // animation's frame count.
    void play(uint32_t slot, int16_t animation, bool looping) {
        // Posing comes before the step forward, so frame 0 is shown. With a count of 10 a looping
        // play shows 0 to 9 and returns to 0, while a single one goes on to 10, the value the
        // scenes test for their end.
        pose_update(slot, animation);
        slot_frame_[slot]++;
        // At or above, not equal: scene one gives slot 0 another animation without resetting its
        // frame, which may already be past the new count.
        if (looping && slot_frame_[slot] >= frame_count(animation)) {
            slot_frame_[slot] = 0;
        }
    }

    uint8_t* rdram_;
    xlate_context* ctx_;
    const StackFrame stack_;
    int32_t scene_ = 0;
    int32_t frame_in_scene_ = 0;
    // True from the start, so the sequence opens with the white fade.
    bool white_pending_ = true;
    bool black_pending_ = false;
    // Set from the beginning of the fade to black in scene two until scene four is fully visible.
    bool black_transition_ = false;
    bool button_seen_ = false;
    bool ending_ = false;
    bool done_ = false;
    int32_t slot_frame_[2] = {0, 0};
    // Used from scene four on; the earlier scenes name their animations directly.
    int16_t animation_[2] = {0, 0};
};

} // namespace

extern "C" void func_800903D8(uint8_t* rdram, xlate_context* ctx) {
    Sequence(rdram, ctx).run();
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800903D8, 0xD28, func_800903D8);
