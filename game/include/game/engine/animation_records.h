// Character animation: the per-character streaming slots, their bone
// records, the animation info table and the play record that callers keep
// inside their own records.
#pragma once

#include <cstdint>

#include "game/engine/scene_records.h"
#include "kestrel/os_records.h"
#include "xlate/record.h"

namespace brx::engine {

using xlate::ArrayField;
using xlate::Field;

// Filled by func_800097EC inside a caller's record. The match reads the
// same bytes under its own names (the aliases below).
struct AnimPlayRecord {
    static constexpr uint32_t size = 24;
    static constexpr Field<uint32_t, 0> turn{}; // 4096ths of a turn
    static constexpr Field<uint8_t, 4> frame_count{};
    static constexpr Field<uint8_t, 5> info_flag{}; // AnimInfo byte 1 bit 7
    static constexpr Field<uint8_t, 6> info_low{};  // AnimInfo byte 0 bits 0-3
    static constexpr Field<uint8_t, 7> kind{};
    static constexpr ArrayField<uint8_t, 8, 11> timing{}; // AnimInfo bytes 3-13
    static constexpr Field<uint8_t, 19> info_byte_2{};
    static constexpr Field<uint8_t, 20> animation_class{};
    static constexpr ArrayField<uint8_t, 21, 2> info_tail{}; // AnimInfo bytes 14, 15

    // The match's names.
    static constexpr auto loop_flag = info_flag;
    static constexpr auto end_posture = info_low;
    static constexpr auto posture_code = kind; // of the finished animation
    static constexpr auto end_stance = kind;
    static constexpr uint32_t marked_frame = 1;       // timing index of +0x361, read by the CPU
    static constexpr uint32_t guard_window_first = 4; // timing index of +0x364
    static constexpr uint32_t reversal_frame = 6;     // timing index of +0x366
    static constexpr uint32_t key_frame = 7;          // timing index of +0x367
    static constexpr uint32_t flight_first = 8;       // timing index of +0x368: the flight window
    static constexpr uint32_t flight_last = 9;        // and of +0x369
};

// One entry of the animation info table (ROM file 618), per animation index.
struct AnimInfo {
    static constexpr uint32_t size = 32;
    static constexpr Field<uint8_t, 0> class_and_low{};
    static constexpr Field<uint8_t, 1> flag_byte{};
    static constexpr Field<uint8_t, 2> byte_2{};
    static constexpr ArrayField<uint8_t, 3, 11> timing{};
    static constexpr ArrayField<uint8_t, 14, 2> tail{};
    static constexpr ArrayField<uint8_t, 16, 8, 2> event_frame{};
    static constexpr ArrayField<uint8_t, 17, 8, 2> event_code{}; // 0 = no event
};

inline constexpr int32_t kFirstAnimationFile = 2901;
inline constexpr uint32_t kAnimationCount = 2598;
// Rotation word of a bone entry: bit 31 position present, bit 30 short.
enum class BoneEntryWord : uint32_t { short_position = 0x40000000, position = 0x80000000 };
inline constexpr uint32_t kKeyFrameBytes = 98;

// A bone: rotations and positions, the vertex box of its part and the
// global points the pose update derives (floats).
struct BoneRecord {
    static constexpr uint32_t size = 124;
    static constexpr ArrayField<float, 0x00, 3> rotation{}; // degrees
    static constexpr ArrayField<float, 0x0C, 3> position{};
    static constexpr ArrayField<float, 0x18, 3> previous_rotation{};
    static constexpr ArrayField<float, 0x24, 3> previous_position{};
    static constexpr ArrayField<float, 0x30, 3> box_min{};
    static constexpr ArrayField<float, 0x3C, 3> box_max{};
    static constexpr ArrayField<float, 0x48, 3> box_centre{};
    static constexpr ArrayField<float, 0x54, 3> global_centre{}; // x negated
    static constexpr ArrayField<float, 0x60, 3> pivot{};
    static constexpr ArrayField<float, 0x6C, 3> global_pivot{}; // x negated
    static constexpr Field<float, 0x78> heading{};              // degrees
};
inline constexpr uint32_t kBoneCount = 23;
struct CharacterBones {
    static constexpr uint32_t size = kBoneCount * BoneRecord::size;
    static constexpr xlate::RecordAt<BoneRecord, 0, kBoneCount> bones{};
};

// One animation stream per character: the queue takes the stream's DMA
// completions, the request is the stream's PI read (priority 0, replying to
// the slot's own queue).
struct CharacterSlot {
    static constexpr uint32_t size = 140;
    static constexpr Field<uint8_t, 0x00> first_update{};
    static constexpr Field<uint8_t, 0x01> restart{};
    static constexpr Field<int16_t, 0x02> streaming{}; // -1 none
    static constexpr Field<uint32_t, 0x04> read_pointer{};
    static constexpr Field<uint32_t, 0x08> next_rom{};
    static constexpr Field<uint32_t, 0x0C> write_pointer{};
    static constexpr Field<uint32_t, 0x10> bytes_left{};
    static constexpr Field<int16_t, 0x14> playing{};      // -1 none
    static constexpr Field<int16_t, 0x16> last_decoded{}; // -1 none
    static constexpr ArrayField<float, 0x18, 16> scale_matrix{};
    static constexpr xlate::RecordAt<kestrel::OSMesgQueue, 0x58> queue{};
    static constexpr xlate::RecordAt<kestrel::OSIoMesg, 0x70> request{};
    static constexpr Field<uint32_t, 0x88> message{}; // the queue's one message
};
static_assert(CharacterSlot::scale_matrix.end == CharacterSlot::queue.offset &&
              CharacterSlot::queue.end == CharacterSlot::request.offset &&
              CharacterSlot::request.end == CharacterSlot::message.offset);

inline constexpr uint32_t kCharacters = 4;
inline constexpr xlate::Block<CharacterSlot, 0x80047BE8, kCharacters> kCharacterSlots{};

// Words that keep the header table (word i = the first four bytes of
// animation file 2,901 + i) and the info table; heap blocks.
struct AnimationTableWords {
    static constexpr uint32_t size = 8;
    static constexpr Field<uint32_t, 0> headers{};
    static constexpr Field<uint32_t, 4> infos{};
};
inline constexpr xlate::Block<AnimationTableWords, 0x80047E18> kAnimationTableWords{};
static_assert(kCharacterSlots.end == kAnimationTableWords.address, "the table words follow the slots");

inline constexpr xlate::Block<CharacterBones, 0x80047E20, kCharacters> kCharacterBones{};

// Streaming globals: the cartridge handle, the stream buffers (26,752-byte
// heap blocks), the key-frame scratch and the last absolute position.
inline constexpr uint32_t kStreamCartHandle = 0x80047BD0;
struct StreamBufferWords {
    static constexpr uint32_t size = 16;
    static constexpr ArrayField<uint32_t, 0, 4> buffer{};
};
inline constexpr xlate::Block<StreamBufferWords, 0x80047BD8> kStreamBuffers{};
static_assert(kStreamBuffers.end == kCharacterSlots.address);
struct KeyFrameScratch {
    static constexpr uint32_t size = 19 * 12;
    static constexpr ArrayField<float, 0, 19 * 3> values{};
};
inline constexpr xlate::Block<KeyFrameScratch, 0x8004B67C> kNextPositions{};
inline constexpr xlate::Block<KeyFrameScratch, 0x8004B794> kNextRotations{};
struct AnimationGlobals {
    static constexpr uint32_t size = 0x10;
    static constexpr Field<uint16_t, 0x0> sound_events{}; // 0x8004B89C, 1 after set-up
    static constexpr ArrayField<float, 0x4, 3> last_position{};
};
inline constexpr xlate::Block<AnimationGlobals, 0x8004B89C> kAnimationGlobals{};

// ---- Pose update ---------------------------------------------------------------

// Per-bone float 4x4 matrices: the scratch rotation-and-translation of the
// character being posed (bone b at +64b) and the pre-translations by the
// negated joint positions, built at initialisation.
struct BoneMatrices {
    static constexpr uint32_t size = kBoneCount * 64;
    static constexpr ArrayField<float, 0, kBoneCount * 16> values{};
};
inline constexpr xlate::Block<BoneMatrices, 0x8004AAF0> kBoneScratchMatrices{};
inline constexpr xlate::Block<BoneMatrices, 0x8004B0B0> kBonePreTranslations{};
static_assert(kBoneScratchMatrices.end == kBonePreTranslations.address);

// Rope contacts started by a character's animation events: per contact
// bone code k (0..7) the rope (-1 none) and the ring side recorded with it.
inline constexpr uint32_t kContactCodes = 8;
struct ContactRow {
    static constexpr uint32_t size = kContactCodes;
    static constexpr ArrayField<int8_t, 0, kContactCodes> entry{};
};
inline constexpr xlate::Block<ContactRow, 0x8004AAB0, kCharacters> kContactRopes{};
inline constexpr xlate::Block<ContactRow, 0x8004AAD0, kCharacters> kContactSides{};
static_assert(kContactRopes.end == kContactSides.address && kContactSides.end == kBoneScratchMatrices.address);

// The position record a caller hands to the pose update.
struct PosePosition {
    static constexpr uint32_t size = 16;
    static constexpr ArrayField<float, 0, 3> position{};
    static constexpr Field<int32_t, 0x0C> heading{}; // 4096ths of a turn
};
// Low byte of the pose update's sixth argument.
enum class PoseFlags : uint8_t { root_follow = 0x1, transition = 0x2, keep_previous = 0x4 };

// ---- Ring ropes ----------------------------------------------------------------

inline constexpr uint32_t kRopeSets = 4;
inline constexpr uint32_t kRopesPerSet = 3;
inline constexpr uint32_t kRopeColumns = 7;
inline constexpr uint32_t kRopeStrips = 6;
inline constexpr uint32_t kRopeCorners = 4;
inline constexpr uint32_t kRopeVertices = kRopeColumns * kRopesPerSet * kRopeCorners; // 84

// One rope's motion: the reaction kind, the frames left in the phase, the
// peak's along position and the deflections with their targets and steps.
struct RopeState {
    static constexpr uint32_t size = 40;
    static constexpr Field<int16_t, 0x00> kind{};
    static constexpr Field<int16_t, 0x02> frames{};
    static constexpr Field<float, 0x04> along{};
    static constexpr Field<float, 0x08> vertical{};
    static constexpr Field<float, 0x0C> outward{};
    static constexpr Field<float, 0x14> vertical_target{};
    static constexpr Field<float, 0x18> outward_target{};
    static constexpr Field<float, 0x20> vertical_step{};
    static constexpr Field<float, 0x24> outward_step{};
};
// Set k, rope L at 120k + 40L.
inline constexpr xlate::Block<RopeState, 0x80058600, kRopeSets * kRopesPerSet> kRopeStates{};

// The entity and bone code leaning on rope L of side s (at 12s + 4L).
struct RopeContact {
    static constexpr uint32_t size = 4;
    static constexpr Field<int16_t, 0> entity{};    // negative = none
    static constexpr Field<int16_t, 2> bone_code{}; // 0 = none
};
inline constexpr xlate::Block<RopeContact, 0x800587E0, kRopeSets * kRopesPerSet> kRopeContacts{};
static_assert(kRopeStates.end == kRopeContacts.address);

// A set's six strip draw records and its seven column depths.
struct RopeSide {
    static constexpr uint32_t size = 40;
    static constexpr ArrayField<uint32_t, 0x00, kRopeStrips> strip{};
    static constexpr ArrayField<int16_t, 0x18, kRopeColumns> column_depth{};
};
inline constexpr xlate::Block<RopeSide, 0x80058560, kRopeSets> kRopeSides{};
// Scene node k draws set k: vertex buffer at +0x0C, strip list at +0x10.
inline constexpr xlate::Block<SceneNode, 0x800581F0, kRopeSets> kRopeSideNodes{};
static_assert(kRopeSideNodes.end <= kRopeSides.address && kRopeSides.end <= kRopeStates.address);

// Visibility word per side of the ring: 5 seen, 0 not.
struct RopeVisibility {
    static constexpr uint32_t size = 16;
    static constexpr ArrayField<uint32_t, 0, 4> word{};
};
inline constexpr xlate::Block<RopeVisibility, 0x80058810> kRopeVisibility{};
static_assert(kRopeContacts.end <= kRopeVisibility.address);

} // namespace brx::engine
