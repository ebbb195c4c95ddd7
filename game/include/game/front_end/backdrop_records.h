// The front end's 3D backdrop: the decorative nodes, the fixed node, the 48
// sparkles with their two display lists each, their placement on the ring,
// the seven-vertex fan every sparkle is drawn from, the fan's buffer and angle
// words, the backdrop's constants, and the display lists of the overlay's
// data the nodes point to.
#pragma once

#include <cstdint>

#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::front_end {

using xlate::ArrayField;
using xlate::Block;
using xlate::Field;

inline constexpr uint32_t kSparkles = 48;
inline constexpr uint32_t kDecorationGroups = 4;
inline constexpr uint32_t kGroupNodes = 3;
inline constexpr uint32_t kFanVertices = 8; // the centre, six rim points, one spare
inline constexpr uint32_t kSparkleListCommands = 5;
inline constexpr uint32_t kDrawHidden = 0x80; // bit of a DrawRecord's first word: not drawn this frame

struct Sparkle {
    static constexpr uint32_t size = 352;
    static constexpr xlate::RecordAt<engine::SceneNode, 0x00> node{};
    // The display list for fan buffer b from word 16 b (+0xE0 + 64 b).
    static constexpr ArrayField<uint32_t, 0xE0, 32> list_words{};
};
inline constexpr Block<Sparkle, 0x800D7E30, kSparkles> kSparkleRecords{};

struct SparklePlacement {
    static constexpr uint32_t size = 16;
    static constexpr Field<int32_t, 0x0> phase{}; // 0..400
    static constexpr Field<int32_t, 0x4> speed{}; // 2..6
    static constexpr Field<float, 0x8> x{};
    static constexpr Field<float, 0xC> z{};
};
inline constexpr Block<SparklePlacement, 0x800DC030, kSparkles> kSparklePlacements{};
inline constexpr Block<engine::SceneNode, 0x800DC330> kFixedNode{};
// Fan buffer b's vertex v at 8 b + v.
inline constexpr Block<engine::RspVertex, 0x800DC410, 2 * kFanVertices> kFanBuffers{};
static_assert(Sparkle::list_words.end == Sparkle::size);
static_assert(kSparklePlacements.end <= kFixedNode.address && kFixedNode.end <= kFanBuffers.address);

struct DecorationGroups {
    static constexpr uint32_t size = 16;
    static constexpr ArrayField<uint32_t, 0x0, kDecorationGroups> third_node{};
};
inline constexpr Block<DecorationGroups, 0x800DC510> kDecorationGroupNodes{};
static_assert(kFanBuffers.end <= kDecorationGroupNodes.address);

// Words of the overlay's data.
struct FanState {
    static constexpr uint32_t size = 8;
    static constexpr Field<int32_t, 0x0> buffer{}; // 0 or 1, flipped every animated frame
    static constexpr Field<int32_t, 0x4> angle{};  // +1 every animated frame
};
inline constexpr Block<FanState, 0x800C3D30> kFanState{};

struct BackdropConstants {
    static constexpr uint32_t size = 0x28;
    static constexpr Field<double, 0x00> fan_divisor{};
    static constexpr Field<double, 0x08> fan_scale{};
    static constexpr Field<double, 0x10> ring_step{}; // divided by 48
    static constexpr Field<double, 0x18> alpha_scale{};
    static constexpr Field<double, 0x20> group_step{};
};
inline constexpr Block<BackdropConstants, 0x800D7260> kBackdropConstants{};

// Display lists and vertex words of the overlay's data.
inline constexpr uint32_t kSparkleVertexWord = 0x800C3BC0;
inline constexpr uint32_t kFixedNodeList = 0x800C3CB0;
inline constexpr uint32_t kFanList = 0x800C3CF8;
inline constexpr uint32_t kLastDecorationVertices = 0x800C7960;
inline constexpr uint32_t kLastDecorationList = 0x800C8368;
struct DecorationNode {
    uint32_t vertices;
    uint32_t lists[kDecorationGroups]; // by group
    uint32_t layer;
};
inline constexpr DecorationNode kDecorationNodes[kGroupNodes] = {
    {0x800C7290, {0x800C8540, 0x800C84E0, 0x800C85A0, 0x800C84E0}, 8},
    {0x800C7408, {0x800C8600, 0x800C8600, 0x800C8600, 0x800C8600}, 12},
    {0x800C8248, {0x800C8660, 0x800C8660, 0x800C8660, 0x800C8660}, 5},
};

} // namespace brx::front_end
