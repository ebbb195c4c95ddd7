// The four character entities of the engine: their body nodes and part
// models, alternate faces, shadows, sound rings and rumble, and the
// per-entity globals behind them. Body nodes, part models, faces, shadow
// models, shadow nodes and sound rings lie back to back up to the entity
// codes.
#pragma once

#include <cstdint>

#include "game/engine/audio_records.h"
#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::engine {

using xlate::ArrayField;
using xlate::Block;
using xlate::Field;

inline constexpr uint32_t kEntities = 4;
inline constexpr uint32_t kEntityParts = 23;

// The 23 scene nodes of one entity (node 0 the root, 1..19 the body parts,
// 20..22 the attachments).
struct EntityNodes {
    static constexpr uint32_t size = kEntityParts * SceneNode::size;
    static constexpr xlate::RecordAt<SceneNode, 0, kEntityParts> nodes{};
};
// The 23 part models of one entity, part i at +40i.
struct EntityRecord {
    static constexpr uint32_t size = kEntityParts * ModelRecord::size;
    static constexpr xlate::RecordAt<ModelRecord, 0, kEntityParts> parts{};
};
// Alternate face image: texel block and palette block.
using AlternateFace = ImagePair;

// `VoiceRing`: the next voice index (0..2) and three voice records.
struct VoiceRing {
    static constexpr uint32_t size = 40;
    static constexpr Field<int32_t, 0> next{};
    static constexpr xlate::RecordAt<Voice, 4, 3> voice{};
};
static_assert(VoiceRing::voice.end == VoiceRing::size);
inline constexpr uint32_t kEntityRings = 4;
inline constexpr uint32_t kEffectRing = 4; // menus, HUD and pause
inline constexpr uint32_t kStereoRing = 5; // ambience and crowd

inline constexpr Block<EntityNodes, 0x8004B8C0, kEntities> kBodyNodes{};
inline constexpr Block<EntityRecord, 0x800507D0, kEntities> kEntityRecords{};
inline constexpr Block<AlternateFace, 0x80051630, kEntities> kAlternateFaces{};
inline constexpr Block<EntityRecord, 0x80051650, kEntities> kShadowModels{};
inline constexpr Block<EntityNodes, 0x800524B0, kEntities> kShadowNodes{};
inline constexpr Block<VoiceRing, 0x800573C0, 6> kVoiceRings{};

// Per-entity globals.
struct EntityCodes {
    static constexpr uint32_t size = 0x38;
    // Character code (-1 none): bits 8-12 group, (code - 1) & 31 member.
    static constexpr ArrayField<int16_t, 0x00, kEntities> code{};
    static constexpr ArrayField<int16_t, 0x08, kEntities * 3> cleared{};
    static constexpr ArrayField<int16_t, 0x20, kEntities> variant{};      // -1 none
    static constexpr ArrayField<int16_t, 0x28, kEntities> second_index{}; // -1 none
    static constexpr ArrayField<uint8_t, 0x30, kEntities> alternate_face{};
    static constexpr ArrayField<uint8_t, 0x34, kEntities> body_byte{};
};
inline constexpr Block<EntityCodes, 0x800574B0> kEntityCodes{};
static_assert(kBodyNodes.end == kEntityRecords.address && kEntityRecords.end == kAlternateFaces.address &&
                  kAlternateFaces.end == kShadowModels.address && kShadowModels.end == kShadowNodes.address &&
                  kShadowNodes.end == kVoiceRings.address && kVoiceRings.end == kEntityCodes.address,
              "the entity blocks follow one another");

// Heap blocks owned by the entity, one word per part; 0 = none.
struct EntityBlocks {
    static constexpr uint32_t size = kEntityParts * 4;
    static constexpr ArrayField<uint32_t, 0, kEntityParts> block{};
};
inline constexpr Block<EntityBlocks, 0x800574E8, kEntities> kEntityBlocks{};
static_assert(kEntityCodes.end == kEntityBlocks.address);

// Rumble pattern per controller port.
enum class RumbleState : uint8_t { motor_on = 0x80, pulses_mask = 0x7F };
struct RumblePattern {
    static constexpr uint32_t size = 4;
    static constexpr Field<uint8_t, 0> state{}; // RumbleState
    static constexpr Field<int8_t, 1> on_frames{};
    static constexpr Field<int8_t, 2> off_frames{};
    static constexpr Field<int8_t, 3> countdown{};
};
inline constexpr Block<RumblePattern, 0x80057658, 4> kRumblePatterns{};
static_assert(kEntityBlocks.end <= kRumblePatterns.address);

// `JointMesh`: an extra mesh of one body node whose list is rebuilt on
// request, textured with the node's part image.
struct JointMesh {
    static constexpr uint32_t size = 32;
    static constexpr Field<int16_t, 0x00> unused{};
    static constexpr Field<int16_t, 0x02> next_buffer{}; // 0..2
    static constexpr Field<uint32_t, 0x04> faces{};      // 4 bytes per face: flag, three vertex indices
    static constexpr Field<uint32_t, 0x08> model_file{};
    static constexpr Field<uint32_t, 0x0C> directions{}; // three floats per vertex
    static constexpr ArrayField<uint32_t, 0x10, 3> buffers{};
    static constexpr Field<uint32_t, 0x1C> draw_record{};
};
struct EntityJointMeshes {
    static constexpr uint32_t size = kEntityParts * JointMesh::size;
    static constexpr xlate::RecordAt<JointMesh, 0, kEntityParts> meshes{};
};
inline constexpr Block<EntityJointMeshes, 0x80057670, kEntities> kJointMeshes{};
static_assert(kRumblePatterns.end <= kJointMeshes.address);

// Music fading state, and the rumble driver's last argument (s16).
struct MusicFade {
    static constexpr uint32_t size = 16;
    static constexpr Field<float, 0x0> restore_level{};
    static constexpr Field<float, 0x4> level{};
    static constexpr Field<float, 0x8> step{};
    static constexpr Field<int16_t, 0xC> rumble_argument{};
};
inline constexpr Block<MusicFade, 0x8004B8B0> kMusicFade{};
static_assert(kMusicFade.end <= kBodyNodes.address);

// A part image's texel header as the mark stamp reads it: a palette of 256
// entries means 8-bit texels, any other 4-bit ones.
struct StampedImageHeader {
    static constexpr uint32_t size = 8; // texels follow
    static constexpr Field<uint8_t, 0> width{};
    static constexpr Field<uint8_t, 1> height{};
    static constexpr Field<uint16_t, 2> palette_entries{};
};

// `CharacterVariant` (signed halfwords).
enum class VariantWord : uint16_t { body_type = 0x7F, mark_flag = 0x80, head_set = 0xF00, size_class = 0x7000 };
struct CharacterVariant {
    static constexpr uint32_t size = 0x4A;
    static constexpr Field<uint16_t, 0x00> word{}; // VariantWord
    static constexpr ArrayField<int16_t, 0x02, 17, 4> palette{};
    static constexpr ArrayField<int16_t, 0x04, 17, 4> texels{};
    static constexpr Field<int16_t, 0x46> attachment_palette{};
    static constexpr Field<int16_t, 0x48> attachment_texels{};
};
// `HeadSet` (signed halfwords): models of parts 4, 5 and 20, their images
// and the alternate face (palette 0 = none).
struct HeadSet {
    static constexpr uint32_t size = 0x16;
    static constexpr ArrayField<int16_t, 0x00, 3> model{};
    static constexpr ArrayField<int16_t, 0x06, 3, 4> palette{};
    static constexpr ArrayField<int16_t, 0x08, 3, 4> texels{};
    static constexpr Field<int16_t, 0x12> face_palette{};
    static constexpr Field<int16_t, 0x14> face_texels{};
};

} // namespace brx::engine
