// Scene nodes, their draw records, the draw list and the RSP vertices the
// lighting pass writes.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

// A float 4x4 matrix in the matrix kit's layout.
inline constexpr uint32_t kMatrixFloats = 16;

// Layer byte: bit 6 does not count when layers are compared; a node with
// bit 7 set is never collected.
inline constexpr uint8_t kSceneLayerIgnoredBit = 0x40;
inline constexpr uint8_t kSceneLayerHidden = 0x80;

// `SceneNode`, 220 bytes, owned by the code that creates it.
struct SceneNode {
    static constexpr uint32_t size = 220;
    static constexpr xlate::Field<uint32_t, 0x00> parent{}; // 0 = root
    static constexpr xlate::Field<uint32_t, 0x04> first_child{};
    static constexpr xlate::Field<uint32_t, 0x08> next_sibling{};
    static constexpr xlate::Field<uint32_t, 0x0C> vertices{};     // 16-byte RspVertex records, 0 = none
    static constexpr xlate::Field<uint32_t, 0x10> display_list{}; // 0 = none
    static constexpr xlate::Field<uint32_t, 0x14> first_record{}; // DrawRecord chain, 0 = none
    static constexpr xlate::Field<uint8_t, 0x18> layer{};
    static constexpr xlate::Field<uint8_t, 0x19> fixed{}; // the view pass leaves the node alone
    static constexpr xlate::Field<uint8_t, 0x1A> lit{};   // the lighting pass writes intensities
    static constexpr xlate::Field<int8_t, 0x1B> vertex_count{};
    static constexpr xlate::ArrayField<float, 0x1C, kMatrixFloats> local_matrix{};
    static constexpr xlate::ArrayField<float, 0x5C, kMatrixFloats> global_matrix{};
    static constexpr xlate::ArrayField<float, 0x9C, kMatrixFloats> draw_matrix{}; // global x view-projection
};
static_assert(SceneNode::local_matrix.end == SceneNode::global_matrix.offset);
static_assert(SceneNode::draw_matrix.end == SceneNode::size);

// Values of DrawRecord::kind.
enum class DrawRecordKind : uint32_t {
    node = 0,  // the node drawn whole
    range = 1, // a vertex range, culled by the view test
};

// A fixed-point matrix as the RSP loads it: 64 bytes.
inline constexpr uint32_t kFixedMatrixSize = 64;

// Bit of a DrawRecord's first word: the record is not drawn this frame.
inline constexpr uint32_t kDrawRecordNotDrawn = 0x80;

// `DrawRecord`, 184 bytes, taken from the pool and never returned singly.
struct DrawRecord {
    static constexpr uint32_t size = 184;
    static constexpr xlate::Field<DrawRecordKind, 0x00> kind{};
    static constexpr xlate::Field<uint32_t, 0x04> node{};
    static constexpr xlate::Field<uint32_t, 0x08> next{};
    static constexpr xlate::ArrayField<float, 0x0C, 3> centroid{};      // x, y, z in model space
    static constexpr xlate::ArrayField<float, 0x18, 3> view_position{}; // x, y, z after the draw matrix
    static constexpr xlate::Field<float, 0x24> depth_bias{};
    static constexpr xlate::Field<float, 0x28> depth_key{}; // larger keys sort first
    static constexpr xlate::Field<int16_t, 0x2C> range_count{};
    static constexpr xlate::Field<int16_t, 0x2E> range_slot{};      // first RSP vertex slot
    static constexpr xlate::Field<uint32_t, 0x30> range_vertices{}; // 0 = no range
    static constexpr xlate::Field<uint32_t, 0x34> display_list{};   // 0 = none
    // Fixed-point matrices for matrix slots 0 and 1.
    static constexpr xlate::ArrayField<uint32_t, 0x38, kFixedMatrixSize / 4> fixed_matrix0{};
    static constexpr xlate::ArrayField<uint32_t, 0x78, kFixedMatrixSize / 4> fixed_matrix1{};
};
static_assert(DrawRecord::fixed_matrix0.end == DrawRecord::fixed_matrix1.offset);
static_assert(DrawRecord::fixed_matrix1.end == DrawRecord::size);

// RSP vertex, 16 bytes: x, y, z; signed normal bytes of lit vertices and the
// intensity byte the lighting pass writes.
struct RspVertex {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<int16_t, 0x0> x{};
    static constexpr xlate::Field<int16_t, 0x2> y{};
    static constexpr xlate::Field<int16_t, 0x4> z{};
    static constexpr xlate::Field<int8_t, 0xC> normal_x{};
    static constexpr xlate::Field<int8_t, 0xD> normal_y{};
    static constexpr xlate::Field<int8_t, 0xE> normal_z{};
    static constexpr xlate::Field<uint8_t, 0xF> intensity{};
    // The rest of the vertex as the screen vertex writer fills it: the flag
    // halfword, texel s and t, and the colour in the normal and intensity bytes.
    static constexpr xlate::Field<uint16_t, 0x6> flag{};
    static constexpr xlate::Field<int16_t, 0x8> s{};
    static constexpr xlate::Field<int16_t, 0xA> t{};
    static constexpr xlate::Field<uint8_t, 0xC> red{};
    static constexpr xlate::Field<uint8_t, 0xD> green{};
    static constexpr xlate::Field<uint8_t, 0xE> blue{};
    static constexpr xlate::Field<uint8_t, 0xF> alpha{};
};

// The record pool (its address, allocated once at the first scene set-up)
// and the draw list; both counts are reset at every scene set-up.
inline constexpr uint32_t kDrawRecordCapacity = 512; // pool and list alike
inline constexpr uint32_t kDrawRecordPoolWord = 0x80041058;
inline constexpr xlate::Global<int16_t, 0x80041860> kDrawRecordPoolCount{};
inline constexpr uint32_t kDrawList = 0x80041060; // u32 record addresses
inline constexpr xlate::Global<int16_t, 0x80041862> kDrawListCount{};
static_assert(kDrawList + 4 * kDrawRecordCapacity == kDrawRecordPoolCount.address);

// `SceneLight`, the light of the lighting pass: its position in global
// coordinates, the intensity scale and the ambient intensity.
struct SceneLight {
    static constexpr uint32_t size = 0xE;
    static constexpr xlate::ArrayField<float, 0x0, 3> position{}; // x, y, z
    static constexpr xlate::Field<uint8_t, 0xC> scale{};
    static constexpr xlate::Field<uint8_t, 0xD> ambient{};
};
static_assert(SceneLight::ambient.end == SceneLight::size);
inline constexpr xlate::Block<SceneLight, 0x80042C70> kLightBlock{};
inline constexpr uint32_t kLightPosition = xlate::address_of(kLightBlock.address, SceneLight::position);

// The camera's view-projection matrix.
inline constexpr uint32_t kViewProjectionMatrix = 0x80042C80;
static_assert(kLightBlock.end <= kViewProjectionMatrix);

} // namespace brx::engine
