// The arena scene unit that both overlays carry: the same code over two
// address sets, one in each overlay's BSS and data. A set names the unit's
// state halves, its node and model-record arrays, its four display objects,
// the ring of four nodes and the constant tables of its overlay's data.
#pragma once

#include <cstdint>

#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::arena {

using xlate::Field;

inline constexpr uint32_t kArenaSlots = 23;
inline constexpr uint32_t kArenas = 4;
inline constexpr uint32_t kRingNodes = 4;
inline constexpr uint32_t kCornerGroups = 4;
inline constexpr uint32_t kCornerParts = 3;
inline constexpr int16_t kRaisedVariant = 2;
// The files of the raised fixture and of the corner groups' fixtures, which
// no table names.
inline constexpr int16_t kRaisedModel = 991;
inline constexpr int16_t kRaisedPalette = 992;
inline constexpr int16_t kRaisedTexels = 993;
inline constexpr int16_t kFixtureModel = 985;

struct ArenaState {
    static constexpr uint32_t size = 6;
    static constexpr Field<int16_t, 0x0> count{};   // node and model-record slots the release visits
    static constexpr Field<int16_t, 0x2> variant{}; // 1 unless the build asked for the raised fixture
    static constexpr Field<int16_t, 0x4> index{};   // arena 0..3
};

// A display object: its part records, one per part, and the word before
// them holding the display-list block the model loader returned.
struct DisplayObject {
    uint32_t handle;
    uint32_t parts;
};

struct ArenaUnit {
    uint32_t state;  // ArenaState
    uint32_t nodes;  // kArenaSlots SceneNodes
    uint32_t models; // kArenaSlots ModelRecords
    DisplayObject a, b, c, d;
    uint32_t ring_root;   // the four children follow it
    uint32_t ring_toggle; // s32: non-zero shows C this frame
    // Constant tables of the overlay's data.
    uint32_t a_images;           // kArenas words, 0 = no object A
    uint32_t a_models;           // five s16 model file ids
    uint32_t b_images;           // kArenas words
    uint32_t b_models;           // two s16 model file ids
    uint32_t part_heights;       // kCornerParts bytes
    uint32_t alternative;        // kArenas bytes: non-zero takes the alternative parts
    uint32_t part_models;        // kCornerParts s16, the alternative after them
    uint32_t part_texels;        // kCornerParts s16, the alternative after them
    uint32_t part_palettes;      // kCornerGroups x kCornerParts s16
    uint32_t raised_part_counts; // kArenas signed bytes
    uint32_t raised_models;      // kArenas words each
    uint32_t raised_c_images;
    uint32_t raised_d_images;
    uint32_t ring_models;
    uint32_t ring_c_images;
    uint32_t ring_d_images;
    uint32_t raised_depth; // f32 for the raised fixture's DrawRecord
    uint32_t corner_step;  // f64 degrees between corner groups
    uint32_t ring_depth;   // f32 for the ring nodes' DrawRecords
    uint32_t ring_step;    // f64 degrees between ring nodes
};

inline constexpr ArenaUnit kMatchArena{
    .state = 0x800EB810,
    .nodes = 0x800E9938,
    .models = 0x800EAD00,
    .a = {0x800EB098, 0x800EB0A0},
    .b = {0x800EB168, 0x800EB170},
    .c = {0x800EB1C0, 0x800EB1C8},
    .d = {0x800EB4E8, 0x800EB4F0},
    .ring_root = 0x800E9410,
    .ring_toggle = 0x800E63D4,
    .a_images = 0x800E6348,
    .a_models = 0x800E62C4,
    .b_images = 0x800E6360,
    .b_models = 0x800E6358,
    .part_heights = 0x800E6284,
    .alternative = 0x800E6288,
    .part_models = 0x800E628C,
    .part_texels = 0x800E629C,
    .part_palettes = 0x800E62AC,
    .raised_part_counts = 0x800E6370,
    .raised_models = 0x800E6374,
    .raised_c_images = 0x800E6384,
    .raised_d_images = 0x800E6394,
    .ring_models = 0x800E63A4,
    .ring_c_images = 0x800E63B4,
    .ring_d_images = 0x800E63C4,
    .raised_depth = 0x800E6820,
    .corner_step = 0x800E6828,
    .ring_depth = 0x800E6830,
    .ring_step = 0x800E6838,
};

inline constexpr ArenaUnit kFrontEndArena{
    .state = 0x800E62B0,
    .nodes = 0x800E43D8,
    .models = 0x800E57A0,
    .a = {0x800E5B38, 0x800E5B40},
    .b = {0x800E5C08, 0x800E5C10},
    .c = {0x800E5C60, 0x800E5C68},
    .d = {0x800E5F88, 0x800E5F90},
    .ring_root = 0x800E3EB0,
    .ring_toggle = 0x800D7174,
    .a_images = 0x800D70E8,
    .a_models = 0x800D7064,
    .b_images = 0x800D7100,
    .b_models = 0x800D70F8,
    .part_heights = 0x800D7024,
    .alternative = 0x800D7028,
    .part_models = 0x800D702C,
    .part_texels = 0x800D703C,
    .part_palettes = 0x800D704C,
    .raised_part_counts = 0x800D7110,
    .raised_models = 0x800D7114,
    .raised_c_images = 0x800D7124,
    .raised_d_images = 0x800D7134,
    .ring_models = 0x800D7144,
    .ring_c_images = 0x800D7154,
    .ring_d_images = 0x800D7164,
    .raised_depth = 0x800D7DD0,
    .corner_step = 0x800D7DD8,
    .ring_depth = 0x800D7DE0,
    .ring_step = 0x800D7DE8,
};

// The arrays end where the next record starts, in both sets.
static_assert(kMatchArena.nodes + kArenaSlots * engine::SceneNode::size <= kMatchArena.models);
static_assert(kMatchArena.models + kArenaSlots * engine::ModelRecord::size <= kMatchArena.a.handle);
static_assert(kFrontEndArena.nodes + kArenaSlots * engine::SceneNode::size <= kFrontEndArena.models);
static_assert(kFrontEndArena.models + kArenaSlots * engine::ModelRecord::size <= kFrontEndArena.a.handle);
static_assert(kMatchArena.ring_root + (kRingNodes + 1) * engine::SceneNode::size <= kMatchArena.nodes);
static_assert(kFrontEndArena.ring_root + (kRingNodes + 1) * engine::SceneNode::size <= kFrontEndArena.nodes);

} // namespace brx::arena
