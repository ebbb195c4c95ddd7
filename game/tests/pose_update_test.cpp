// The pose update over a whole body: when it decodes, restarts and blends,
// the root and the bones' global points, root follow, the events of the next
// frame (sounds, rope reactions with the side rule, contacts started and
// ended), the transition blend and the heading against a C version run on
// the console's CPU, and the bones' vertex boxes and the character's scale.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <random>
#include <vector>

#include "animation_fixture.h"
#include "file_rom_fixture.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/ring_ropes.h"
#include "game/engine/scene.h"
#include "game/engine/sound_effects.h"
#include "game/rom_data.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "testsupport/rdram_fixture.h"
#include "trig_fixture.h"
#include "xlate/pi_dma.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::float_word;
using xlate::test::regs;
using xlate::test::sx;
using Form = BoneEntry::Form;

// Frame 2k shows key frame k and odd frames lie between two of them, so five frames need key
// frames 0, 1 and 2. Four frames end on an odd one, frame 3, which has no following frame to move
// toward.
constexpr int32_t kWalk = 3000;  // five frames, three key frames
constexpr int32_t kStep = 3001;  // four frames, two key frames
constexpr int32_t kStill = 3002; // bone 1 unturned, for root follow
// Guest addresses for test data: kPosition holds x, y and z as floats and, 12 bytes in, the
// heading as an integer. kLookAt starts 32 bytes later and holds two floats.
constexpr uint32_t kPosition = 0x80100000;
constexpr uint32_t kLookAt = 0x80100020;
constexpr uint32_t kPool = 0x80500000;
// Bits of the flags byte that pose passes as the second stack argument.
constexpr uint8_t kRootFollow = 1, kTransition = 2;

// The argument of test_key_frame identifies the key frame, and key_rotation rebuilds its rotations
// from it. walk uses 0 to 2 and step 5 and 6, so a bone's rotation tells which animation and key
// frame it came from.
AnimationFile walk() {
    AnimationFile f;
    f.frames = 5;
    f.key_frames = {test_key_frame(0), test_key_frame(1), test_key_frame(2)};
    return f;
}
AnimationFile step() {
    AnimationFile f;
    f.frames = 4;
    f.key_frames = {test_key_frame(5), test_key_frame(6)};
    return f;
}
// Entries start at bone 1, so k[0] is that bone's. With no rotation its translation simply adds to
// the root's position, which lets the root follow test work out the expected point by hand.
AnimationFile still() {
    AnimationFile f;
    f.frames = 2;
    KeyFrame k = test_key_frame(7);
    k[0] = BoneEntry{Form::absolute, 0, 0, 0, 40, 20, -10};
    f.key_frames = {k};
    return f;
}

// Four bodies in simulated console memory, built anew for each test. A test writes a position with
// place, runs the pose update with pose and reads bones, slots, ropes and voices back through the
// address helpers, which return guest addresses, not host pointers.
class PoseScene : public testing::Test {
protected:
    void SetUp() override {
        FileTableWriter files;
        AnimInfoFields walk_info;
        // An event is a frame and a code. It fires when the frame before it is decoded, so this
        // one sounds as soon as frame 0 is decoded.
        walk_info.events[0] = {1, 5};   // sound event 5
        walk_info.events[1] = {3, 200}; // rope reaction
        // The animation has five frames, so frame 5, which would have to be decoded to fire this,
        // never is.
        walk_info.events[2] = {6, 5};   // past the frame count
        add_animations(files, {{kWalk, walk()}, {kStep, step()}, {kStill, still()}}, {{kWalk, walk_info}});
        load_file_rom(ram, files);
        place_animation_data(ram, body_animation_data());
        place_sine_and_cosine(ram);
        ram.set_f32(rom::kSceneDegreeFactor.address, static_cast<float>(kPi / 180.0));
        ram.set_u32(kDrawRecordPoolWord, kPool);
        // A sound's pitch encodes its number, exactly representable as a float: sound 45 gets 1 +
        // 45/256 = 1.17578125. Tests read the pitch of a voice to learn which sound was started.
        for (uint32_t s = 0; s < rom::kSoundNumbers; s++) {
            ram.set_f32(rom::kSoundPitches.address + 4 * s, 1.0f + static_cast<float>(s) / 256.0f);
        }
        // Event sounds count from 1 and their tables from 0, hence e - 1. Event sound 5 finds
        // sound number 45 at index 4.
        for (uint32_t e = 1; e <= rom::kEventSounds; e++) {
            ram.set_u16(rom::kEventSoundNumbers.address + 2 * (e - 1), static_cast<uint16_t>(40 + e));
            ram.set_u8(rom::kEventVolumes.address + e - 1, 100);
            ram.set_u8(rom::kEventPitches.address + e - 1, 100);
        }
        ram.set_f64(rom::kEventVariantThreshold.address, -1e9);
        // Each side gets the rope set of its own number, so the tests can use a side as a set
        // index.
        for (uint32_t side = 0; side < 4; side++) {
            ram.set_u8(rom::kRopeSetOfSide.address + side, static_cast<uint8_t>(side));
        }
        // Codes from 200 index this table by code - 200, while codes 250 and 251 below use code -
        // 220. Code 202 would read byte 2, which is not set here.
        ram.set_u8(rom::kEventRopeBytes.address + 0, 1); // code 200: reaction 1
        ram.set_u8(rom::kEventRopeBytes.address + 1, 9); // code 201: reaction 9
        call(func_8000992C, ram, {});
        for (uint32_t n = 0; n < 4; n++) {
            build_body(n);
            call(func_8000DD24, ram, regs(n)); // voices without sounds: the library is never reached
        }
    }
    // Runs while ram still exists, since gtest destroys the fixture object only after TearDown.
    void TearDown() override { drain_stream_completions(ram); }

    // The body as its assembly links it: node 0 the root, 1..19 its
    // children, 20..22 under 5, 8 and 15; boxes and pivots per bone.
    void build_body(uint32_t n) {
        // All 23 nodes are set up before the links are written, so nothing this call writes to a
        // node can overwrite a link.
        for (uint32_t i = 0; i < 23; i++) {
            // sx extends the sign of a 32-bit value into the 64-bit register, the form MIPS code
            // expects for addresses from 0x80000000 up and for negative numbers.
            CallArgs args = regs(sx(node(n, i)), 4);
            args.stack = {0};
            call(func_80001730, ram, args);
        }
        // The root points only at node 1; the other children are reached through the sibling
        // chain.
        ram.set_u32(node(n, 0) + SceneNode::first_child.offset, node(n, 1));
        for (uint32_t i = 1; i <= 19; i++) {
            ram.set_u32(node(n, i) + SceneNode::parent.offset, node(n, 0));
            // Node 19 gets no next sibling, which ends the chain.
            if (i < 19) {
                ram.set_u32(node(n, i) + SceneNode::next_sibling.offset, node(n, i + 1));
            }
        }
        // Pairs of child and parent. Each of these parents has just the one child, so first_child
        // is enough and no sibling link is needed.
        const uint32_t under[3][2] = {{20, 5}, {21, 8}, {22, 15}};
        for (const auto& [child, parent] : under) {
            ram.set_u32(node(n, child) + SceneNode::parent.offset, node(n, parent));
            ram.set_u32(node(n, parent) + SceneNode::first_child.offset, node(n, child));
        }
        // The values follow the bone number, so data taken from the wrong bone shows: bone 1 has
        // centre (1, 2, -1) and bone 21 has (21, 42, -21). Bone 0, the root, gets none.
        for (uint32_t b = 1; b < 23; b++) {
            const float c = static_cast<float>(b);
            ram.set_floats(bone(n, b) + BoneRecord::box_centre.offset, std::array<float, 3>{c, 2 * c, -c});
            ram.set_floats(bone(n, b) + BoneRecord::pivot.offset, std::array<float, 3>{c, -3.0f, -c});
        }
        // Elements 0, 5, 10 and 15 are the diagonal. With the identity as scale matrix, global
        // points come out unscaled until a test writes its own scale.
        std::array<float, 16> identity{};
        for (uint32_t i = 0; i < 4; i++) {
            identity[5 * i] = 1.0f;
        }
        ram.set_floats(kCharacterSlots.at(n) + CharacterSlot::scale_matrix.offset, identity);
    }

    uint32_t node(uint32_t n, uint32_t i) const { return EntityNodes::nodes.at(kBodyNodes.at(n), i); }
    uint32_t bone(uint32_t n, uint32_t b) const { return CharacterBones::bones.at(kCharacterBones.at(n), b); }
    uint32_t slot(uint32_t n) const { return kCharacterSlots.at(n); }
    uint32_t buffer(uint32_t n) const { return ram.u32(kStreamBuffers.address + 4 * n); }
    uint32_t read_pointer(uint32_t n) const { return ram.u32(slot(n) + CharacterSlot::read_pointer.offset); }

    // The heading is an integer with 4096 units to a turn and becomes the root's heading in
    // degrees with the sign turned and half a turn taken off: 1024 gives -90 - 180 = -270, and
    // -2048 gives 180 - 180 = 0.
    void place(float x, float y, float z, int32_t heading) {
        ram.set_floats(kPosition, std::array<float, 3>{x, y, z});
        ram.set_u32(kPosition + 12, static_cast<uint32_t>(heading));
    }
    // Character, animation id, frame and position address travel in registers, the look-at address
    // and the flags on the stack. A look-at address of 0 means there is none. With kRootFollow the
    // call may write x and z back to kPosition, so a test that needs a known position calls place
    // again.
    void pose(uint32_t n, int32_t id, int32_t frame, uint8_t flags = 0, uint32_t look_at = 0) {
        CallArgs args = regs(n, static_cast<uint32_t>(id), sx(static_cast<uint32_t>(frame)), sx(kPosition));
        args.stack = {look_at, flags};
        call(func_80009D00, ram, args);
    }
    // The rotation in degrees is the first three floats of a bone record.
    std::array<float, 3> rotation(uint32_t n, uint32_t b) const { return ram.floats<3>(bone(n, b)); }
    // The expected rotation of bone b, which must be at least 1 because the entries start there.
    // 1024 units are a full turn, so 256 gives 90 degrees. The product is formed in double and
    // rounded to float once, which allows exact comparison.
    static std::array<float, 3> key_rotation(uint32_t k, uint32_t b) {
        const BoneEntry e = test_key_frame(k)[b - 1];
        return {static_cast<float>(e.rx * 360.0 / 1024.0), static_cast<float>(e.ry * 360.0 / 1024.0),
                static_cast<float>(e.rz * 360.0 / 1024.0)};
    }
    // The ring's first word moves on by one when a sound takes a voice, so it reads 0 before the
    // first sound and 1 after it. The voices start 4 bytes into the ring.
    int32_t ring_next(uint32_t n) const { return ram.s32(kVoiceRings.at(n)); }

    xlate::test::Rdram ram;
};

// The steps form one run on body 0: each row starts from the frame, read pointer and pose the row
// before left behind, so rows cannot be reordered or removed singly.
TEST_F(PoseScene, FramesDecodeOnceRestartOnFrameZeroAndStopAtTheCount) {
    struct Step {
        const char* name;
        int32_t id, frame;
        int16_t last;
        uint8_t restart;
        int32_t key_frame; // key frame whose rotations bone 3 holds; -1 none
        uint32_t read_at;  // read pointer after the call, in key frames
        uint32_t reads;    // ROM reads of the call
    };
    // The data is a stream, not indexed by frame. Frame 0 of a restart decodes key frame 0 and
    // leaves the pointer at 1; jumping straight to frame 4 then decodes key frame 1, not 2, and
    // moves it to 2. An odd frame only looks ahead: frame 1 leaves the pointer at 1, and frame 2
    // consumes that key frame without another ROM read.
    const Step steps[] = {
        {"a new id forces frame 0", kWalk, 3, 0, 0, 0, 1, 2},
        {"frame 0 again decodes nothing", kWalk, 0, 0, 0, 0, 1, 0},
        {"an odd frame moves toward the next key frame", kWalk, 1, 1, 0, -1, 1, 1},
        {"an even frame decodes the next key frame", kWalk, 2, 2, 0, 1, 2, 0},
        {"frame 0 restarts the loaded animation", kWalk, 0, 0, 1, 0, 1, 2},
        {"frame 4 decodes the key frame at the read pointer", kWalk, 4, 4, 1, 1, 2, 1},
        {"the frame count decodes nothing", kWalk, 5, 5, 1, -1, 2, 0},
        {"nor does a frame past it", kWalk, 9, 9, 1, -1, 2, 0},
        {"another id ignores the frame", kStep, 3, 0, 0, 5, 1, 2},
        {"an odd last frame decodes the key frame", kStep, 3, 3, 0, 6, 2, 0},
    };
    // A marker value: it must survive all the steps to show that bone 20 is left out.
    ram.set_floats(bone(0, 20) + BoneRecord::global_centre.offset, std::array<float, 3>{7.5f, 7.5f, 7.5f});
    // A contact written by hand: bone code 2 on rope 1 of side 3. It is held twice, in the
    // character's bytes by bone code and in rope entry 3 * 3 + 1 = 10, and ending it has to clear
    // both.
    ram.set_u8(kContactRopes.at(0) + 2, 1);
    ram.set_u8(kContactSides.at(0) + 2, 3);
    ram.set_u16(kRopeContacts.at(3 * 3 + 1), 0);
    ram.set_u16(kRopeContacts.at(3 * 3 + 1) + 2, 2);
    // x grows by 1 per step, so a root left over from the step before would not match, even where
    // no frame is decoded.
    float x = 10.0f;
    std::array<float, 3> before{};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        before = rotation(0, 3);
        place(x, 5.0f, -20.0f, 1024);
        // The counter runs on, so the reads of one call are a difference.
        const uint32_t reads = xlate::rom_read_count();
        pose(0, s.id, s.frame);
        EXPECT_EQ(xlate::rom_read_count() - reads, s.reads);
        EXPECT_EQ(ram.s16(slot(0) + CharacterSlot::last_decoded.offset), s.last);
        EXPECT_EQ(ram.u8(slot(0) + CharacterSlot::restart.offset), s.restart);
        EXPECT_EQ(ram.u8(slot(0) + CharacterSlot::first_update.offset), 0);
        // The read pointer moves 98 bytes per key frame from the start of the character's stream
        // buffer.
        EXPECT_EQ(read_pointer(0), buffer(0) + 98 * s.read_at);
        // Three outcomes: the rotations of a named key frame, an unchanged pose when the frame
        // lies at or past the count and nothing is read, or a pose between two key frames, of
        // which only the change is checked.
        if (s.key_frame >= 0) {
            EXPECT_EQ(rotation(0, 3), key_rotation(static_cast<uint32_t>(s.key_frame), 3));
        } else if (s.reads == 0) {
            EXPECT_EQ(rotation(0, 3), before) << "the pose is kept";
        } else {
            EXPECT_NE(rotation(0, 3), before);
        }
        // The root and the global points follow every call.
        EXPECT_EQ(ram.floats<3>(bone(0, 0) + BoneRecord::position.offset), (std::array<float, 3>{-x, 5.0f, -20.0f}));
        // Scene x is the negated position x, in the root's translation as in its bone record.
        EXPECT_EQ(ram.f32(node(0, 0) + SceneNode::local_matrix[12].offset), -x);
        EXPECT_EQ(ram.f32(bone(0, 0) + BoneRecord::heading.offset), -270.0f);
        // The heading of a bone below the root is the root's plus its own turn about y.
        EXPECT_EQ(ram.f32(bone(0, 4) + BoneRecord::heading.offset), -270.0f + rotation(0, 4)[1]);
        EXPECT_EQ(ram.floats<3>(bone(0, 20) + BoneRecord::global_centre.offset),
                  (std::array<float, 3>{7.5f, 7.5f, 7.5f}))
            << "bone 20 gets no global points";
        // Bone 21's centre goes through its node's global matrix, with the translation in elements
        // 12 to 14, and x is negated back to the sign of positions. The parentheses keep the order
        // of the float additions, since another order can round differently and the comparison is
        // exact.
        const std::array<float, 16> global = ram.floats<16>(node(0, 21) + SceneNode::global_matrix.offset);
        const float c = 21.0f, cy = 42.0f, cz = -21.0f;
        EXPECT_EQ(ram.f32(bone(0, 21) + BoneRecord::global_centre.offset),
                  -(((global[0] * c + global[4] * cy) + global[8] * cz) + global[12]));
        x += 1.0f;
    }
    EXPECT_EQ(ram.s8(kContactRopes.at(0) + 2), -1) << "the restart ended the contact";
    EXPECT_EQ(ram.s16(kRopeContacts.at(3 * 3 + 1) + 2), 0);
}

// One body runs through walk, whose events lie at frames 1, 3 and 6. The voice ring shows the
// sounds and the rope states show the reaction.
TEST_F(PoseScene, EventsOfTheNextFrameFireOnlyForDecodedFrames) {
    place(0.0f, 5.0f, 0.0f, 0);
    pose(1, kWalk, 0);
    EXPECT_EQ(ring_next(1), 1) << "event 5 at frame 1";
    const uint32_t voice = kVoiceRings.at(1) + 4;
    EXPECT_EQ(ram.f32(voice + Voice::pitch.offset), 1.0f + 45.0f / 256.0f) << "event sound 5 is sound 45";
    pose(1, kWalk, 0);
    EXPECT_EQ(ring_next(1), 1) << "nothing decoded, nothing fired";
    // Decoding frame 1 looks at frame 2, which has no event, so the ropes stay still.
    pose(1, kWalk, 1);
    EXPECT_EQ(ram.s16(kRopeStates.at(0)), 0);
    // Decoding frame 2 fires the rope reaction of frame 3.
    pose(1, kWalk, 2);
    // Reaction 1 on one side's set: rope 2 with six frames.
    int found = 0;
    // The side depends on where the pose puts bone 1, so the test only counts that exactly one of
    // the four sets reacts. Rope 2 of a set is entry 3 * set + 2.
    for (uint32_t set = 0; set < 4; set++) {
        if (ram.s16(kRopeStates.at(3 * set + 2)) == 1) {
            found++;
        }
    }
    EXPECT_EQ(found, 1);
    pose(1, kWalk, 5);
    EXPECT_EQ(ring_next(1), 1) << "frame 6's event needs frame 5 decoded";
    // A zero in this halfword turns sound events off. The last frame was 5, so frame 0 below is a
    // real restart that would otherwise sound the event of frame 1 and move the ring to 2.
    ram.set_u16(kAnimationGlobals.address, 0);
    pose(1, kWalk, 0);
    EXPECT_EQ(ring_next(1), 1) << "sound events off";
}

TEST_F(PoseScene, LookAtReplacesBoneFiveAndTransitionsBlendOnlyNewAnimations) {
    place(0.0f, 0.0f, 0.0f, 0);
    ram.set_floats(kLookAt, std::array<float, 2>{20.0f, -30.0f});
    pose(2, kWalk, 0, 0, kLookAt);
    // Bone 5 is not decoded here: its x is the look-at x plus 12.5, so 20 gives 32.5, its y is the
    // look-at y, and its z is 180.
    EXPECT_EQ(rotation(2, 5), (std::array<float, 3>{static_cast<float>(12.5 + 20.0), -30.0f, 180.0f}));
    EXPECT_EQ(rotation(2, 3), key_rotation(0, 3)) << "the first update has no previous pose";
    pose(2, kStep, 0, kTransition);
    EXPECT_NE(rotation(2, 3), key_rotation(5, 3)) << "a new animation blends from the last pose";
    // Moves the last decoded frame off 0. Without this call the next frame 0 would count as
    // already decoded and keep the pose, and no restart would be tested.
    pose(2, kStep, 2, kTransition);
    pose(2, kStep, 0, kTransition);
    EXPECT_EQ(rotation(2, 3), key_rotation(5, 3)) << "a restart does not blend";
}

// When a new animation puts node 1 somewhere else relative to the root, root follow shifts the
// position by the difference, so the body does not jump. Height is left alone.
TEST_F(PoseScene, RootFollowMovesXAndZOfThePositionOnANewAnimation) {
    // Scale 2, heading 0: the follow places node 1 without the scale.
    place(30.0f, 0.0f, 12.0f, -2048);
    std::array<float, 16> scale{};
    scale[0] = scale[5] = scale[10] = 2.0f;
    scale[15] = 1.0f;
    ram.set_floats(slot(3) + CharacterSlot::scale_matrix.offset, scale);
    pose(3, kWalk, 0, kRootFollow);
    EXPECT_EQ(ram.floats<3>(kPosition), (std::array<float, 3>{30.0f, 0.0f, 12.0f})) << "not on the first update";
    // Taken before the next call, which overwrites these global points with those of the new pose.
    const float old_x = ram.f32(bone(3, 1) + BoneRecord::global_centre.offset);
    const float old_z = ram.f32(bone(3, 1) + BoneRecord::global_centre[2].offset);
    pose(3, kStill, 0, kRootFollow);
    // Node 1 of the still animation: translation (40, 20, -10) less joint 1,
    // centre (1, 2, -1), root at last frame's (-30, 0, 12).
    const AnimationData data = body_animation_data();
    // The centre offset 1 and translation 40, less the joint's x, are added to the root's scene x
    // of -30; the outer minus returns the sum to the sign of positions. The scale of 2 does not
    // enter.
    const float new_x = -((1.0f + 40.0f - data.joints[2]) + -30.0f);
    const float new_z = -1.0f + -10.0f + 12.0f;
    // The position moves by old minus new. The tolerance allows for rounding, as the global points
    // come out of float matrix products.
    EXPECT_NEAR(ram.f32(kPosition), 30.0f + (old_x - new_x), 1e-3);
    EXPECT_EQ(ram.f32(kPosition + 4), 0.0f);
    EXPECT_NEAR(ram.f32(kPosition + 8), 12.0f + (old_z - new_z), 1e-3);
    // Were both equal, the checks above would also pass with no follow at all.
    EXPECT_NE(old_x, new_x);

    // A body whose node 1 has no parent yet is not followed.
    ram.set_u32(node(3, 1) + SceneNode::parent.offset, 0);
    // The follow above moved the position, so it is set again to make an unchanged one
    // recognisable.
    place(30.0f, 0.0f, 12.0f, -2048);
    pose(3, kWalk, 0, kRootFollow);
    EXPECT_EQ(ram.floats<3>(kPosition), (std::array<float, 3>{30.0f, 0.0f, 12.0f}));
}

// ---- Events called directly -------------------------------------------------------

class AnimationEvents : public PoseScene {
protected:
    // One event at frame 9 of an info entry the test rewrites.
    void fire(uint32_t n, uint8_t code) {
        // Entries of 32 bytes start at id 2901, so step's is number 100, 3200 bytes in. Bytes 16
        // and 17 are the frame and code of its first event. The slot's streaming id selects the
        // entry, and the call is given the event's own frame, 9, not the one before it.
        const uint32_t info = ram.u32(kAnimationTableWords.address + 4) + 32 * (kStep - 2901);
        ram.set_u8(info + 16, 9);
        ram.set_u8(info + 17, code);
        ram.set_u16(slot(n) + CharacterSlot::streaming.offset, kStep);
        call(func_8000B1B0, ram, regs(n, 9));
    }
    // Writes the global centre directly, without a pose. The side is judged in the ground plane,
    // so y stays 0.
    void bone_at(uint32_t n, uint32_t b, float x, float z) {
        ram.set_floats(bone(n, b) + BoneRecord::global_centre.offset, std::array<float, 3>{x, 0.0f, z});
    }
};

// Bone 1's larger coordinate and its sign give a first side: 0 for positive z, 1 for positive x, 2
// for negative z, 3 for negative x. The heading's sector asks for an even or odd side. If the
// first side does not fit, the sign of the other coordinate decides: (100, 10) is side 1, but at
// heading 0 an even side is wanted, and z = 10 makes it side 0.
TEST_F(AnimationEvents, ReactionsTakeTheSideOfBoneOneRefinedByTheHeading) {
    struct Case {
        float x, z, heading;
        uint8_t code;
        int32_t side; // -1: no reaction
        float along;
    };
    // Along is the coordinate that runs along the ropes: x on the even sides, z on the odd ones.
    // Reaction 9 ignores bone 1 and takes side (sector + 3) % 4, so sector 3 gives 2. The
    // remainder keeps its sign, so sector -4 gives -1, which is no side.
    const Case cases[] = {
        {100, 10, 0, 200, 0, 100},     // side 1, sector 0: odd to even, z >= 0
        {100, 10, -90, 200, 1, 10},    // side 1, sector 1 agrees
        {10, -100, 0, 200, 2, 10},     // side 2 agrees with sector 0
        {10, -100, -90, 200, 1, -100}, // even to odd, x >= 0
        {-10, 100, -90, 200, 3, 100},  // side 0 to odd, x < 0
        {-100, 10, 0, 200, 0, -100},   // side 3 to even, z >= 0
        {-100, -10, 0, 200, 2, -100},  // side 3 to even, z < 0
        {100, 10, -270, 201, 2, -220}, // reaction 9: sector 3 gives side 2
        {100, 10, 450, 201, -1, 0},    // sector -4 gives side -1: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.z << ", heading " << c.heading);
        // Cleared per case, or the reaction of an earlier case would count as an extra one.
        ram.fill(kRopeStates.address, kRopeStates.end - kRopeStates.address, 0);
        bone_at(0, 1, c.x, c.z);
        ram.set_f32(bone(0, 0) + BoneRecord::heading.offset, c.heading);
        fire(0, c.code);
        for (uint32_t set = 0; set < 4; set++) {
            const uint32_t r = kRopeStates.at(3 * set + 2);
            const bool chosen = static_cast<int32_t>(set) == c.side;
            // Reaction 9 also takes hold of the set before its own, wrapping round: side 2 brings
            // in set 1, and side 0 would bring in set 3. Reaction 1 stays on its one set.
            EXPECT_EQ(ram.s16(r),
                      chosen
                          ? (c.code == 200 ? 1 : 9)
                          : (c.code == 201 && c.side >= 0 && set == ((static_cast<uint32_t>(c.side) - 1) & 3) ? 9 : 0))
                << set;
            if (chosen) {
                // Sets 0 and 1 store the coordinate of reaction 1 negated, sets 2 and 3 store it
                // as it is: x = 100 on side 0 is stored as -100. For reaction 9 the table already
                // gives the stored value.
                const float along = c.code == 201 ? c.along : (set < 2 ? -c.along : c.along);
                EXPECT_EQ(ram.f32(r + RopeState::along.offset), along);
            }
        }
    }
    // Codes whose reaction kind is below 1 start nothing.
    ram.fill(kRopeStates.address, kRopeStates.end - kRopeStates.address, 0);
    // Code 202 reads a table byte that names no reaction, so all 12 rope states of 40 bytes must
    // stay zero.
    fire(0, 202);
    EXPECT_EQ(ram.bytes(kRopeStates.address, 12 * 40), std::vector<uint8_t>(12 * 40, 0));
}

// Follows one character through a series of contacts. The calls build on each other, because what
// a start ends depends on the rope and side recorded before it.
TEST_F(AnimationEvents, ContactsStartThenEndTheRecordedOneThenRecord) {
    // Bone codes 1 and 5 decide their side by bones 4 and 9.
    ram.set_u8(rom::kContactSideBones.address + 1, 4);
    ram.set_u8(rom::kContactSideBones.address + 5, 9);
    bone_at(2, 4, 100, 10);  // side 1
    bone_at(2, 9, -10, 100); // side 0
    // A rope's entry is two halfwords, and the second is the bone code in contact, 0 for none.
    // Ending a contact clears only that one: the first keeps its 2, the number of the character
    // firing here.
    const auto contact = [this](uint32_t side, uint32_t rope) {
        const uint32_t c = kRopeContacts.at(3 * side + rope);
        return std::array<int16_t, 2>{ram.s16(c), ram.s16(c + 2)};
    };
    fire(2, 222); // m = 1: bone code 1, rope 1
    EXPECT_EQ(contact(1, 1), (std::array<int16_t, 2>{2, 1}));
    EXPECT_EQ(ram.s8(kContactRopes.at(2) + 1), 1);
    EXPECT_EQ(ram.s8(kContactSides.at(2) + 1), 1);
    fire(2, 221); // bone code 1 again on rope 2: the old contact ends
    EXPECT_EQ(contact(1, 2), (std::array<int16_t, 2>{2, 1}));
    EXPECT_EQ(contact(1, 1), (std::array<int16_t, 2>{2, 0}));
    EXPECT_EQ(ram.s8(kContactRopes.at(2) + 1), 2);
    // The order decides the result: the start writes bone code 1 to the rope, then ending the
    // recorded contact, which is now this very rope and side, clears it to 0, and last the rope
    // number 2 is recorded. Ending first would leave the entry at 1.
    fire(2, 221); // the same rope and side: started and ended at once
    EXPECT_EQ(contact(1, 2), (std::array<int16_t, 2>{2, 0}));
    EXPECT_EQ(ram.s8(kContactRopes.at(2) + 1), 2) << "and recorded again";
    fire(2, 233); // m = 2: bone code 5, rope 0
    EXPECT_EQ(contact(0, 0), (std::array<int16_t, 2>{2, 5}));
    fire(2, 230); // ends 5, 6 and 7
    EXPECT_EQ(contact(0, 0), (std::array<int16_t, 2>{2, 0}));
    EXPECT_EQ(ram.s8(kContactRopes.at(2) + 5), -1);

    struct End {
        uint8_t start, end;
        uint32_t k;
    };
    // Code 250 finds its bone code in the table at byte 30, whereas code 220 ends bone code 1
    // without a table byte from the test.
    ram.set_u8(rom::kEventRopeBytes.address + 250 - 220, 5); // code 250 ends bone code 5
    const End ends[] = {{222, 220, 1}, {233, 250, 5}};
    for (const End& e : ends) {
        SCOPED_TRACE(e.end);
        fire(2, e.start);
        // Rope numbers are 0 or more and -1 means no contact. Checking the start first shows that
        // the -1 below comes from the end event and was not left over.
        EXPECT_GE(ram.s8(kContactRopes.at(2) + e.k), 0);
        fire(2, e.end);
        EXPECT_EQ(ram.s8(kContactRopes.at(2) + e.k), -1);
    }
    EXPECT_EQ(contact(1, 1), (std::array<int16_t, 2>{2, 0}));

    // Bytes that name no bone or no bone code lead nowhere.
    const std::vector<uint8_t> contacts = ram.bytes(kRopeContacts.address, 48);
    ram.set_u8(rom::kEventRopeBytes.address + 251 - 220, 9);
    fire(2, 251);
    // A body has bones 0 to 22, so bone 40 gives no centre to judge a side by.
    ram.set_u8(rom::kContactSideBones.address + 2, 40);
    fire(2, 225); // bone code 2
    EXPECT_EQ(ram.bytes(kRopeContacts.address, 48), contacts);
}

TEST_F(AnimationEvents, SoundSetEventsPlayTheCharactersSoundOfTheColumn) {
    constexpr uint32_t kTable = 0x80110000;
    // The high byte 2 selects the group's table, and the low byte 3, counted from 1, selects row
    // 2. Rows are 4 bytes with two sound numbers, so row 2, column 1 lies 10 bytes in, and code
    // 191 plays the 77 stored there.
    ram.set_u16(kEntityCodes.address + 2 * 3, 0x0203); // group 2, row 2
    ram.set_u32(rom::kSoundSetTables.address + 4 * 2, kTable);
    ram.set_u16(kTable + 4 * 2 + 2 * 1, 77);
    fire(3, 191);
    EXPECT_EQ(ring_next(3), 1);
    EXPECT_EQ(ram.f32(kVoiceRings.at(3) + 4 + Voice::pitch.offset), 1.0f + 77.0f / 256.0f);
}

// ---- Arithmetic against the reference ------------------------------------------------

TEST_F(PoseScene, TransitionBlendAndHeadingAgreeWithTheReference) {
    const AnimationData data = body_animation_data();
    // The fixed seed repeats the same cases from run to run.
    std::mt19937 random(4);
    std::uniform_real_distribution<float> angle(-180.0f, 180.0f), position(-200.0f, 200.0f);
    std::vector<uint32_t> input;
    // The constants lead the input as doubles, then come the number of cases and the cases. The
    // reference reads them by position, so the order must stay.
    for (double d : {180.0, 360.0, -180.0, 360.0, data.flip_threshold, data.sector_offset, data.sector_divisor}) {
        xlate::test::append_double(input, d);
    }
    std::vector<uint32_t> cases, got;
    uint32_t count = 0;
    for (uint32_t round = 0; round < 20; round++) {
        // Twenty rounds cover the five frames with flags 0 and 4, each of the ten pairs twice.
        const uint32_t f = round % 5;
        const uint8_t flags = round % 10 < 5 ? 0 : 4;
        // Twelve floats per bone: rotation and translation of the new pose, then rotation and
        // translation of the pose blended from. The call leaves its result in the first six. Entry
        // 0 stays zero so that bone numbers index directly.
        std::array<std::array<float, 12>, 20> bones{};
        for (uint32_t b = 1; b <= 19; b++) {
            for (float& v : bones[b]) {
                // Odd bones draw from the wider range, so their rotations differ by up to 400
                // degrees, where the even ones reach 360.
                v = b % 2 == 0 ? angle(random) : position(random);
            }
            if (round == 0 && b <= 4) {
                // Both beyond the threshold, only x, only z, neither.
                const float dx[4] = {100.0f, 100.0f, 10.0f, 91.0f}, dz[4] = {-100.0f, 10.0f, 100.0f, -89.0f};
                bones[b][6] = bones[b][0] + dx[b - 1];
                bones[b][8] = bones[b][2] + dz[b - 1];
            }
            ram.set_floats(bone(0, b), std::span<const float>(bones[b].data(), 12));
        }
        call(func_8000A7F0, ram, regs(0, f, flags));
        // On frame 0 with flags 0 the call first makes the old translations relative to bone 1:
        // its own x becomes 0, and bone 7's x loses the x of bone 1.
        if (f == 0 && flags == 0) {
            EXPECT_EQ(ram.f32(bone(0, 1) + 0x24), 0.0f);
            EXPECT_EQ(ram.f32(bone(0, 7) + 0x24), bones[7][9] - bones[1][9]);
            EXPECT_EQ(ram.f32(bone(0, 7) + 0x28), bones[7][10]) << "y is kept";
        }
        for (uint32_t b = 1; b <= 19; b++) {
            // Tag 1 marks a bone case, followed by the blend weight of the frame.
            cases.insert(cases.end(), {1, float_word(data.transition[f])});
            for (uint32_t a = 0; a < 3; a++) {
                cases.push_back(float_word(bones[b][a]));
            }
            for (uint32_t a = 0; a < 3; a++) {
                cases.push_back(float_word(bones[b][6 + a]));
            }
            for (uint32_t a = 0; a < 3; a++) {
                cases.push_back(float_word(bones[b][3 + a]));
            }
            for (uint32_t a = 0; a < 3; a++) {
                // The old translation is read back from memory, not taken from the random input,
                // because the call may have shifted it as checked above. The reference has to
                // blend from the same values.
                cases.push_back(ram.u32(bone(0, b) + 0x24 + 4 * a));
            }
            // Tells the reference whether the bone hangs directly on the root.
            cases.push_back(data.parents[b] == 0 ? 1 : 0);
            for (uint32_t a = 0; a < 6; a++) {
                got.push_back(ram.u32(bone(0, b) + 4 * a));
            }
            count++;
        }
    }
    // Headings through the pose update, and reaction 9 on the sector the
    // reference computes.
    std::uniform_int_distribution<int32_t> heading(-9000, 9000);
    // Zero, half a turn either way, both ends of a full turn and the smallest step; the random
    // headings reach beyond two turns each way.
    std::vector<int32_t> headings = {0, 2048, -2048, 4095, -4096, 1, 1365};
    for (int i = 0; i < 60; i++) {
        headings.push_back(heading(random));
    }
    std::vector<float> posed;
    for (int32_t h : headings) {
        place(0.0f, 0.0f, 0.0f, h);
        // Only the first of these calls decodes frame 0. The later ones keep the pose but still
        // set the root's heading, which is all that is read here.
        pose(1, kWalk, 0);
        posed.push_back(ram.f32(bone(1, 0) + BoneRecord::heading.offset));
        // Tag 2 marks a heading case with the integer heading as its only input.
        cases.insert(cases.end(), {2, static_cast<uint32_t>(h)});
        count++;
    }
    input.push_back(count);
    input.insert(input.end(), cases.begin(), cases.end());
    const std::vector<uint32_t> want = xlate::test::run_mips_reference("pose_blend", input);
    // The reference answers a bone case with six words and a heading case with two, the heading in
    // degrees and its sector. The bone cases come first, so heading i starts at got.size() + 2 *
    // i.
    ASSERT_EQ(want.size(), got.size() + 2 * headings.size());
    for (std::size_t i = 0; i < got.size(); i += 6) {
        ASSERT_EQ(std::vector<uint32_t>(got.begin() + i, got.begin() + i + 6),
                  std::vector<uint32_t>(want.begin() + i, want.begin() + i + 6))
            << "bone case " << i / 6;
    }
    for (std::size_t i = 0; i < headings.size(); i++) {
        SCOPED_TRACE(headings[i]);
        const uint32_t h = want[got.size() + 2 * i];
        const int32_t sector = static_cast<int32_t>(want[got.size() + 2 * i + 1]);
        EXPECT_EQ(float_word(posed[i]), h);
        // The same rule as for reaction 9 above: sector 0 gives side 3, sector 1 gives side 0, and
        // a negative remainder names no side.
        const int32_t side = (sector + 3) % 4;
        ram.fill(kRopeStates.address, kRopeStates.end - kRopeStates.address, 0);
        // The heading comes from the reference, so the sector is tested on exactly the input for
        // which the reference computed it.
        ram.set_u32(bone(1, 0) + BoneRecord::heading.offset, h);
        const uint32_t info = ram.u32(kAnimationTableWords.address + 4) + 32 * (kStep - 2901);
        ram.set_u8(info + 16, 9);
        ram.set_u8(info + 17, 201);
        ram.set_u16(slot(1) + CharacterSlot::streaming.offset, kStep);
        call(func_8000B1B0, ram, regs(1, 9));
        for (uint32_t set = 0; set < 4; set++) {
            const bool own = side >= 0 && set == static_cast<uint32_t>(side);
            if (own) {
                // Rope 0 of the chosen set must hold -220, which shows that the code arrived at
                // the same sector.
                EXPECT_EQ(ram.f32(kRopeStates.at(3 * set) + RopeState::along.offset), -220.0f) << set;
            }
        }
    }
    // Frames outside 0..4 have no weight and blend nothing.
    const std::vector<uint8_t> before = ram.bytes(bone(0, 1), 19 * BoneRecord::size);
    call(func_8000A7F0, ram, regs(0, 5, 0));
    // As a signed number this frame is -1, the other side of the valid range from 5.
    call(func_8000A7F0, ram, regs(0, sx(0xFFFFFFFF), 0));
    EXPECT_EQ(ram.bytes(bone(0, 1), 19 * BoneRecord::size), before);
}

// ---- Vertex boxes and scale -----------------------------------------------------------

TEST_F(PoseScene, VertexBoxesSumInSixtyFourBitsAndTruncateTowardZero) {
    constexpr uint32_t kVerts = 0x80120000, kOut = 0x80121000;
    // Two vertices sum to -7, and -7 / 2 drops the fraction toward zero to -3; rounding down would
    // give -4. All five sum to 32759, and a fifth of that, 6551.8, becomes 6551.
    const int16_t xs[] = {-3, -4, 32767, 32767, -32768};
    for (uint32_t i = 0; i < 5; i++) {
        ram.set_u16(kVerts + 16 * i, static_cast<uint16_t>(xs[i]));
        // A vertex takes 16 bytes, with x, y and z as signed halfwords in the first six.
        ram.set_u16(kVerts + 16 * i + 2, static_cast<uint16_t>(i * 10));
        ram.set_u16(kVerts + 16 * i + 4, static_cast<uint16_t>(-7));
    }
    struct Box {
        int8_t count;
        std::array<float, 9> want; // centre, min, max
    };
    const Box boxes[] = {
        {2, {-3.0f, 5.0f, -7.0f, -4.0f, 0.0f, -7.0f, -3.0f, 10.0f, -7.0f}}, // -7 / 2 is -3
        {5, {6551.0f, 20.0f, -7.0f, -32768.0f, 0.0f, -7.0f, 32767.0f, 40.0f, -7.0f}},
    };
    const uint32_t n = node(0, 6);
    ram.set_u32(n + SceneNode::vertices.offset, kVerts);
    for (const Box& b : boxes) {
        SCOPED_TRACE(static_cast<int>(b.count));
        ram.set_u8(n + SceneNode::vertex_count.offset, static_cast<uint8_t>(b.count));
        call(func_80009224, ram, regs(sx(n), sx(kOut), sx(kOut + 12), sx(kOut + 24)));
        EXPECT_EQ(ram.floats<9>(kOut), b.want);
    }
    // The fill marks all nine output floats, so any write for an empty list shows.
    ram.fill(kOut, 36, 0xAB);
    // The count is a signed byte. Read as unsigned, -3 would be 253 vertices.
    for (int8_t count : {int8_t{0}, int8_t{-3}}) {
        ram.set_u8(n + SceneNode::vertex_count.offset, static_cast<uint8_t>(count));
        call(func_80009224, ram, regs(sx(n), sx(kOut), sx(kOut + 12), sx(kOut + 24)));
    }
    EXPECT_EQ(ram.bytes(kOut, 36), std::vector<uint8_t>(36, 0xAB)) << "no vertices, nothing written";

    // Bone boxes of bones 1..22 but 20, with their pivots.
    for (uint32_t b = 1; b < 23; b++) {
        ram.set_u32(node(1, b) + SceneNode::vertices.offset, kVerts);
        ram.set_u8(node(1, b) + SceneNode::vertex_count.offset, 2);
    }
    // Bone 20 also has a node with vertices, so only skipping it on purpose keeps these marker
    // values.
    ram.set_floats(bone(1, 20) + BoneRecord::box_min.offset, std::array<float, 3>{9.0f, 9.0f, 9.0f});
    call(func_80009B78, ram, regs(1));
    EXPECT_EQ(ram.floats<3>(bone(1, 22) + BoneRecord::box_min.offset), (std::array<float, 3>{-4.0f, 0.0f, -7.0f}));
    // The pivot's y is 0, the box's minimum, and not the 5 of its centre.
    EXPECT_EQ(ram.floats<3>(bone(1, 22) + BoneRecord::pivot.offset), (std::array<float, 3>{-3.0f, 0.0f, -7.0f}));
    EXPECT_EQ(ram.floats<3>(bone(1, 20) + BoneRecord::box_min.offset), (std::array<float, 3>{9.0f, 9.0f, 9.0f}));
}

TEST_F(PoseScene, TheScaleComesFromTheVariantsSizeClass) {
    constexpr uint32_t kMembers = 0x80110000, kList = 0x80110100, kVariant = 0x80110200;
    for (uint32_t c = 0; c < 8; c++) {
        // Steps of an eighth are exact floats and differ per class, so the returned scale tells
        // which class was found: class 5 gives 0.5 + 0.625 = 1.125.
        ram.set_f32(rom::kSizeClassScales.address + 4 * c, 0.5f + 0.125f * static_cast<float>(c));
    }
    ram.set_u16(kEntityCodes.address + 2 * 2, 0x0104);   // group 1, member 3
    ram.set_u16(kEntityCodes.address + 0x20 + 2 * 2, 1); // variant 1
    // The lookup goes through three pointers: group 1 to its members, member 3 to its list of
    // variants, variant 1 to the record. The low byte 4 of the code counts from 1, hence member 3.
    // The size class is in the leading hex digit of the record's first halfword.
    ram.set_u32(rom::kCharacterVariants.address + 4 * 1, kMembers);
    ram.set_u32(kMembers + 4 * 3, kList);
    ram.set_u32(kList + 4 * 1, kVariant);
    ram.set_u16(kVariant, 0x5ABC); // size class 5
    EXPECT_EQ(call(func_8000B8B0, ram, regs(2)).f0, 0.5f + 0.625f);
    call(func_80009CA4, ram, regs(2));
    const std::array<float, 16> m = ram.floats<16>(slot(2) + CharacterSlot::scale_matrix.offset);
    // The scale fills the first three diagonal elements; the last stays 1, so translations are not
    // scaled.
    EXPECT_EQ(m, (std::array<float, 16>{1.125f, 0, 0, 0, 0, 1.125f, 0, 0, 0, 0, 1.125f, 0, 0, 0, 0, 1}));
    // A variant the lists do not reach is size class 0.
    ram.set_u16(kEntityCodes.address + 0x20 + 2 * 2, static_cast<uint16_t>(-1));
    // Variant -1 indexes the word just before the list. The zero pointer there leads to no record,
    // and the result falls back to class 0 with scale 0.5.
    ram.set_u32(kList - 4, 0);
    EXPECT_EQ(call(func_8000B8B0, ram, regs(2)).f0, 0.5f);
}

} // namespace

} // namespace brx::test
