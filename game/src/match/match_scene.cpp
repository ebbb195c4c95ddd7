// The match scene. The set-up builds graphics, camera, arena, effect slots,
// the characters of the filled player slots, the fade rectangle and the HUD;
// each frame takes the participants' places and camera cues from their
// poses, runs the camera, classes and relights the characters and hands the
// frame over; the release frees all of it.
#include "game/match/match_scene.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/camera.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/frame.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/ring_ropes.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/engine/sound_effects.h"
#include "game/engine/sprites.h"
#include "game/match/arena_unit.h"
#include "game/match/camera_records.h"
#include "game/match/effect_slots.h"
#include "game/match/hud.h"
#include "game/match/layers.h"
#include "game/match/match_camera.h"
#include "game/match/match_loop_records.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::BoneRecord;
using engine::CharacterBones;
using engine::SceneNode;

namespace {

constexpr uint32_t kScreenWidth = 480;
constexpr uint32_t kFadeKind = 5;
constexpr uint32_t kSolid = 255;
constexpr uint32_t kDepthSort = 1;
constexpr uint32_t kShellFrame = 0x28; // room for the stack arguments of the calls
// A character's point is put at this height or at 0, as func_8009BA34 decides; func_8000CB24 is
// handed both numbers.
constexpr float kRaisedHeight = 90.0f;
// Half sides of two squares centred on the origin, compared strictly with |x| and |z|. In the 6
// units between them, say at x = 227, a point counts as inside only from the height limit of
// func_8009BBC8 upwards.
constexpr float kInnerHalf = 224.0f;
constexpr float kOuterHalf = 230.0f;
// Covers nodes 1 to 19, since func_8009BB00 adds 1 to its index; node 0 gets no class there.
constexpr uint32_t kClassifiedNodes = 19;
constexpr int32_t kSceneStepEvery = 8;
// Nodes 20, 21 and 22 take the class of nodes 5, 8 and 15.
constexpr uint32_t kFollowers[][2] = {{20, 5}, {21, 8}, {22, 15}};

constexpr uint32_t kScene = kMatchScene.address;
constexpr uint32_t kCamera = kCameraRecord.address;

uint32_t point_of(uint32_t slot) {
    return MatchScene::points.at(kScene, slot);
}

// Selection 0 is a valid choice, so the test is >= 0 and a negative word means an empty slot.
// Set-up, frames and release each read the word afresh, so selections must not change while the
// scene exists: the release would otherwise skip a character that was built, or free one that was
// not.
bool filled(const uint8_t* rdram, uint32_t slot) {
    return xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::selection[slot]) >= 0;
}

// Joint k's place in the arena: bone k + 1's global centre, whose x the pose
// keeps negated.
engine::Vec3 joint(const uint8_t* rdram, uint32_t slot, uint32_t k) {
    // Bone 0 is skipped: k = 0 reads bone 1, and k = 18, the highest func_8009BB00 asks for, reads
    // bone 19.
    const uint32_t bone = CharacterBones::bones.at(engine::kCharacterBones.at(slot), k + 1);
    const uint32_t at = xlate::address_of(bone, BoneRecord::global_centre);
    return engine::read_vec3f(rdram, at);
}

float absolute(float v) {
    return v < 0.0f ? -v : v;
}

// The callee takes its two floats in f12 and f14 and answers in r2, so the registers are set by
// hand instead of through call. The low 32 bits are tested, and a nonzero value of whatever size
// counts as raised.
bool raised(uint8_t* rdram, xlate_context* ctx, float x, float z) {
    ctx->f12.fl = x;
    ctx->f14.fl = z;
    func_8000CCBC(rdram, ctx);
    return static_cast<uint32_t>(ctx->r2) != 0;
}

// The side of the square the point lies towards: 0 +x, 1 +z, 2 -z, 3 -x.
uint32_t side_of(float x, float z) {
    // The two diagonals x + z = 0 and x - z = 0 cut the square into four wedges. (100, 50) gives
    // 150 and 50, so 0; (-10, 300) gives 290 and -310, so 1. A zero sum or difference adds
    // nothing, so the centre and the corner (100, 100) both fall to side 0.
    return (x + z < 0.0f ? 2u : 0u) + (x - z < 0.0f ? 1u : 0u);
}

uint32_t visibility(uint8_t* rdram, xlate_context* ctx, float x, float z) {
    return call(func_800110A0, rdram, ctx, side_of(x, z));
}

// The eye travels in the argument registers after the frame record and the target in the three
// stack arguments, so the caller's stack frame must have room for them. Both are read from the
// camera record at the moment of the call; changes made to it later do not reach this frame
// record.
void set_eye_and_target(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t frame_record) {
    const engine::Vec3 eye = engine::read_vec3f(rdram, CameraRecord::eye.at(kCamera));
    const engine::Vec3 target = engine::read_vec3f(rdram, CameraRecord::target.at(kCamera));
    stack.set_argument(rdram, 0, float_word(target.x));
    stack.set_argument(rdram, 1, float_word(target.y));
    stack.set_argument(rdram, 2, float_word(target.z));
    call(func_80006860, rdram, ctx, frame_record, float_word(eye.x), float_word(eye.y), float_word(eye.z));
}

void start_camera(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    // The callee receives six floats: 0, 400, 500, 0, 150, 0. Under the MIPS o32 convention the
    // first two go in f12 and f14, the next two in the third and fourth argument registers and the
    // rest on the stack. The call repeats the first two as words to fill the argument registers
    // that f12 and f14 stand in for.
    ctx->f12.fl = 0.0f;
    ctx->f14.fl = 400.0f;
    stack.set_argument(rdram, 0, float_word(150.0f));
    stack.set_argument(rdram, 1, float_word(0.0f));
    call(func_8009BD88, rdram, ctx, float_word(0.0f), float_word(400.0f), float_word(500.0f), float_word(0.0f));
}

// The camera record's start: zoom 16, current and goal (0, 400, 400, 0, 0, 0).
void camera_start_values(uint8_t* rdram) {
    const float values[kCameraValues] = {0.0f, 400.0f, 400.0f, 0.0f, 0.0f, 0.0f};
    // Zero is what take_places_and_cues reads as no cue up, so a cue can be raised from the first
    // frame on.
    xlate::write(rdram, kCamera, CameraRecord::cue, int16_t{0});
    xlate::write(rdram, kCamera, CameraRecord::zoom, 16.0f);
    // Current and goal get the same numbers, so the camera starts with no distance to cover
    // between them.
    for (uint32_t k = 0; k < kCameraValues; k++) {
        xlate::write(rdram, kCamera, CameraRecord::current[k], values[k]);
        xlate::write(rdram, kCamera, CameraRecord::goal[k], values[k]);
    }
}

// Uses the same test as update_characters, whose running index therefore goes from 0 to this count
// minus 1. That match is what gives each character a turn at being relit.
int16_t count_participants(const uint8_t* rdram) {
    int16_t n = 0;
    for (uint32_t slot = 0; slot < engine::kPositions; slot++) {
        n = static_cast<int16_t>(n + (filled(rdram, slot) ? 1 : 0));
    }
    return n;
}

// Call it for filled slots only: the selection is passed on as the character's record number, and
// an empty slot would pass a negative one.
void create_character(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t slot) {
    const uint32_t point = point_of(slot);
    xlate::write(rdram, point, ParticipantPoint::x, 0.0f);
    xlate::write(rdram, point, ParticipantPoint::y, 0.0f);
    xlate::write(rdram, point, ParticipantPoint::z, 0.0f);
    xlate::write(rdram, point, ParticipantPoint::yaw, 0.0f);
    xlate::write(rdram, point, ParticipantPoint::word, 0u);
    const auto record =
        static_cast<int16_t>(xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::selection[slot]));
    const auto variant =
        static_cast<int16_t>(xlate::read(rdram, engine::kPlayerSetup.address, engine::PlayerSetup::variant[slot]));
    for (uint32_t i = 0; i < 3; i++) {
        stack.set_argument(rdram, i, 0);
    }
    call(func_8000C854, rdram, ctx, slot, widened(record), widened(variant), 0);
    const uint32_t nodes = engine::kBodyNodes.at(slot);
    // Needs the point zeroed above, because it reads x, z and yaw from there. The body starts at
    // the origin facing yaw 0, and its height is written back into the point.
    call(func_8009BA34, rdram, ctx, nodes, point);
    call(func_80002274, rdram, ctx, nodes);
    call(func_8000CB24, rdram, ctx, slot, float_word(kRaisedHeight), float_word(0.0f));
}

void create_fade_rectangle(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack) {
    const uint32_t node = MatchScene::fade_node.at(kScene);
    // The rectangle starts at full alpha, and the four colour arguments below are 255 too, so the
    // match opens under solid white. This agrees with the match loop, which begins with its white
    // fade-in pending.
    xlate::write(rdram, kScene, MatchScene::fade_alpha, static_cast<int16_t>(kSolid));
    stack.set_argument(rdram, 0, float_word(0.0f));
    call(func_80001730, rdram, ctx, node, kFadeKind, float_word(0.0f), float_word(0.0f));
    // Reuses the stack argument that held 0.0 for the call before, so it has to be written between
    // the two calls.
    stack.set_argument(rdram, 0, kSolid);
    call(func_800080EC, rdram, ctx, node, kSolid, kSolid, kSolid);
    call(func_80002274, rdram, ctx, node);
}

// The first filled slot whose animation has a camera code outside 8..11
// raises the cue while none is up: code + 19, the slot + 1 in bits 8..10.
void take_places_and_cues(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t e = 0; e < engine::kPositions; e++) {
        if (!filled(rdram, e)) {
            continue;
        }
        // Runs for each filled slot, whether or not a cue is up, so the points follow the bodies
        // on frames when no cue is taken.
        call(func_8009BAB0, rdram, ctx, point_of(e), e);
        const auto code = static_cast<int32_t>(call(func_80009728, rdram, ctx, e));
        // Read again for each slot, so a cue raised by a lower slot in this same loop blocks the
        // later ones.
        const int16_t cue = xlate::read(rdram, kCamera, CameraRecord::cue);
        if (cue == 0 && code != 0 && (code < 8 || code > 11)) {
            // Code 5 in slot 1 gives 24 | 0x200 = 0x218. The code plus 19 has to stay below 256,
            // or it would run into the slot bits.
            const auto raised_cue = static_cast<int16_t>((code + 19) | static_cast<int32_t>((e + 1) << 8));
            xlate::write(rdram, kCamera, CameraRecord::cue, raised_cue);
        }
    }
}

// Classes and poses every character; one of them is relit per frame in turn.
void update_characters(uint8_t* rdram, xlate_context* ctx, int32_t counter) {
    const int16_t count = xlate::read(rdram, kScene, MatchScene::participant_count);
    int32_t n = 0;
    for (uint32_t i = 0; i < engine::kPositions; i++) {
        if (!filled(rdram, i)) {
            continue;
        }
        const uint32_t nodes = engine::kBodyNodes.at(i);
        // The classes are taken from the bone centres as they stand before func_8000CB24 runs for
        // this character, just as its place was in take_places_and_cues.
        call(func_8009BB00, rdram, ctx, nodes, i);
        call(func_8000CB24, rdram, ctx, i, float_word(kRaisedHeight), float_word(0.0f));
        // With slots 0, 2 and 3 filled the count is 3; on frame 7, 7 % 3 = 1 picks the second
        // filled slot, which is slot 2. Testing the count first keeps the remainder from dividing
        // by zero.
        if (count != 0 && counter % count == n) {
            const uint32_t light_a = xlate::read(rdram, kSceneCounters.address, SceneCounters::light_a);
            const uint32_t light_b = xlate::read(rdram, kSceneCounters.address, SceneCounters::light_b);
            call(func_80001CD4, rdram, ctx, nodes, CameraRecord::light.at(kCamera), light_a, light_b);
        }
        // Counts filled slots only, since empty ones have already left through continue; using the
        // slot number instead would leave some characters without a turn.
        n++;
    }
}

} // namespace

extern "C" void func_8009B310(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kShellFrame);
    call(func_800014B0, rdram, ctx, kScreenWidth);
    call(func_80003388, rdram, ctx, MatchScene::frames.at(kScene, 0), MatchScene::frames.at(kScene, 1));
    func_8000992C(rdram, ctx);
    const int16_t count = count_participants(rdram);
    xlate::write(rdram, kScene, MatchScene::participant_count, count);
    start_camera(rdram, ctx, stack);
    // Both frame records get the view, because the parity that picks one is not reset here and
    // either may come first.
    set_eye_and_target(rdram, ctx, stack, MatchScene::frames.at(kScene, 0));
    set_eye_and_target(rdram, ctx, stack, MatchScene::frames.at(kScene, 1));
    // Prepares the same light that update_characters later hands over when it relights a
    // character.
    call(func_80006934, rdram, ctx, CameraRecord::light.at(kCamera), float_word(0.0f), float_word(400.0f),
         float_word(0.0f));
    camera_start_values(rdram);
    func_80010B18(rdram, ctx);
    const uint8_t arena = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::scene_option);
    call(func_80091100, rdram, ctx, widened(count), arena);
    func_80091B80(rdram, ctx);
    func_80010F74(rdram, ctx);
    for (uint32_t slot = 0; slot < engine::kPositions; slot++) {
        if (filled(rdram, slot)) {
            create_character(rdram, ctx, stack, slot);
        }
    }
    create_fade_rectangle(rdram, ctx, stack);
    func_8000E3BC(rdram, ctx);
    call(func_800952EC, rdram, ctx, widened(count));
    func_8009A108(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009B310, 0x398, func_8009B310);

extern "C" void func_8009B6A8(uint8_t* rdram, xlate_context* ctx) {
    const auto p = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kShellFrame);
    const int32_t parity = xlate::read(rdram, kSceneCounters.address, SceneCounters::parity);
    const int32_t counter = xlate::read(rdram, kSceneCounters.address, SceneCounters::frame_counter);
    // The parity's low bit picks one of the two frame records, and the flip at the end makes the
    // next frame use the other. The view set below and the hand-over near the end must use the
    // same record.
    const uint32_t frame_record = MatchScene::frames.at(kScene, static_cast<uint32_t>(parity & 1));
    // Places and cues come before func_8009BDD4, so a cue raised on this frame is already in the
    // camera record when it runs. The view is copied into the frame record after that call for the
    // same reason.
    take_places_and_cues(rdram, ctx);
    call(func_8009BDD4, rdram, ctx, widened(p));
    set_eye_and_target(rdram, ctx, stack, frame_record);
    func_80010F74(rdram, ctx);
    // func_8000E180 stands first in the condition and so is called on paused frames too; moving it
    // behind the other tests would skip it. The step itself needs p to be 0 and falls on frames 0,
    // 8, 16 and so on. The counter keeps running under the menu, so a multiple of 8 that passes
    // there is missed, not postponed.
    if (call(func_8000E180, rdram, ctx) != 0 && p == 0 && counter % kSceneStepEvery == 0) {
        func_800916B4(rdram, ctx);
    }
    update_characters(rdram, ctx, counter);
    if (p == 0) {
        func_80010C6C(rdram, ctx);
    }
    func_800921D0(rdram, ctx);
    const int16_t closing = xlate::read(rdram, kHudFlags.address, HudFlags::closing);
    // The value is nonzero while a menu is up or the HUD's closing flag is set, so either one is
    // enough.
    call(func_8000E498, rdram, ctx, widened(static_cast<int16_t>(p | closing)));
    call(func_800022EC, rdram, ctx, kDepthSort);
    call(func_80095AF4, rdram, ctx, widened(p));
    func_8009A2F0(rdram, ctx);
    call(func_800033A0, rdram, ctx, frame_record);
    xlate::write(rdram, kSceneCounters.address, SceneCounters::parity, parity ^ 1);
    xlate::write(rdram, kSceneCounters.address, SceneCounters::frame_counter, counter + 1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009B6A8, 0x2E0, func_8009B6A8);

extern "C" void func_8009B988(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    func_80003430(rdram, ctx);
    // Goes through the same slots that func_8009B310 built characters for, as long as the
    // selections are unchanged.
    for (uint32_t slot = 0; slot < engine::kPositions; slot++) {
        if (filled(rdram, slot)) {
            call(func_8000CB8C, rdram, ctx, slot);
        }
    }
    func_80091D14(rdram, ctx);
    call(func_800082D0, rdram, ctx, MatchScene::fade_node.at(kScene));
    func_8000E430(rdram, ctx);
    func_800916D4(rdram, ctx);
    func_80010F2C(rdram, ctx);
    func_80009B14(rdram, ctx);
    func_80095B80(rdram, ctx);
    func_8009A290(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009B988, 0xAC, func_8009B988);

extern "C" void func_8009BA34(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t root = arg(ctx, 0);
    const uint32_t point = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    const float x = xlate::read(rdram, point, ParticipantPoint::x);
    const float z = xlate::read(rdram, point, ParticipantPoint::z);
    // The height depends on x and z alone; a y already in the point is ignored and overwritten.
    const float y = raised(rdram, ctx, x, z) ? kRaisedHeight : 0.0f;
    xlate::write(rdram, point, ParticipantPoint::y, y);
    const uint32_t matrix = xlate::address_of(root, SceneNode::local_matrix);
    const float yaw = xlate::read(rdram, point, ParticipantPoint::yaw);
    call(func_80008D54, rdram, ctx, matrix, float_word(yaw));
    call(func_80008D34, rdram, ctx, matrix, float_word(x), float_word(y), float_word(z));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BA34, 0x7C, func_8009BA34);

extern "C" void func_8009BAB0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t point = arg(ctx, 0);
    const engine::Vec3 j = joint(rdram, arg(ctx, 1), 0);
    // The pose holds x negated, so it is turned back here: a bone at x = -120 puts the point at
    // 120. Yaw and the point's last word are left as they were, while y becomes the bone's height
    // in place of the one func_8009BA34 stored.
    xlate::write(rdram, point, ParticipantPoint::x, -j.x);
    xlate::write(rdram, point, ParticipantPoint::y, j.y);
    xlate::write(rdram, point, ParticipantPoint::z, j.z);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BAB0, 0x50, func_8009BAB0);

extern "C" void func_8009BB00(uint8_t* rdram, xlate_context* ctx) {
    // Both arguments are copied out first, because the calls in the loop load the same argument
    // registers with their own values.
    const uint32_t nodes = arg(ctx, 0);
    const uint32_t slot = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t k = 0; k < kClassifiedNodes; k++) {
        const engine::Vec3 j = joint(rdram, slot, k);
        const uint32_t node = engine::EntityNodes::nodes.at(nodes, k + 1);
        call(func_8009BBC8, rdram, ctx, node, float_word(-j.x), float_word(j.y), float_word(j.z));
    }
    // Has to follow the loop: the leaders 5, 8 and 15 lie within nodes 1 to 19 and hold this
    // frame's class only once it is done.
    for (const auto& [node, leader] : kFollowers) {
        const uint8_t layer = xlate::read(rdram, engine::EntityNodes::nodes.at(nodes, leader), SceneNode::layer);
        xlate::write(rdram, engine::EntityNodes::nodes.at(nodes, node), SceneNode::layer, layer);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BB00, 0xC8, func_8009BB00);

// Picks the node's draw class from its place. The tests run from the inner square outwards and the
// first that holds decides, so their order matters: the outer square is tried only for points that
// are not below the height limit.
extern "C" void func_8009BBC8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const float x = arg_float(ctx, 1);
    const float y = arg_float(ctx, 2);
    const float z = arg_float(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    uint32_t kind = 0;
    if (absolute(x) < kInnerHalf && absolute(z) < kInnerHalf) {
        // The limit is a 64-bit float in the ROM data, so y is widened for the comparison instead
        // of the limit being rounded to 32 bits, which could change the result for a height right
        // at the limit.
        kind = kClassInside;
    } else if (static_cast<double>(y) < xlate::rd_f64(rdram, rom::kDrawClassHeight.address)) {
        // Here the answer for the point's side is itself the class, whereas for raised points
        // below it only chooses between two classes.
        kind = visibility(rdram, ctx, x, z);
    } else if (absolute(x) < kOuterHalf && absolute(z) < kOuterHalf) {
        kind = kClassInside;
    } else if (raised(rdram, ctx, x, z)) {
        kind = visibility(rdram, ctx, x, z) != 0 ? kClassRaisedSeen : kClassRaisedUnseen;
    } else {
        kind = visibility(rdram, ctx, x, z);
    }
    // The layer is one byte, so a class has to fit in 0 to 255.
    xlate::write(rdram, node, SceneNode::layer, static_cast<uint8_t>(kind));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x8009BBC8, 0x1C0, func_8009BBC8);
