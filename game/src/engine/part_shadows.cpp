// The shadow of an entity: one flat blob per body part under a tree of its
// own, stretched from the part's centre toward a reference point of the part
// and laid on the floor height inside or outside the raised square; and the
// kinds that show or hide an entity's body and shadow nodes.
#include <bit>
#include <cstdint>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/model_binding.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/engine/textures.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/trigonometry.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

// Blobs are numbered 1 to 19 like the body parts they follow. Node and model 0 are the root, so a
// shadow tree takes twenty of each.
constexpr uint32_t kBlobs = 19;
constexpr uint32_t kShadowLayer = 4;
constexpr uint8_t kHidden = 128;
constexpr int16_t kBlobModel = 1008, kBlobTexels = 1009, kBlobPalette = 1010;
constexpr float kBlobDepthBias = 100.0f;
constexpr float kRaisedFloorDrop = 20.0f;
constexpr double kSixtyFourth = 1.0 / 64.0;
constexpr uint32_t kAttachmentNode = 20;
constexpr uint32_t kLastBodyNode = 22;
constexpr uint32_t kPivotBone = 3;

uint32_t node(uint32_t nodes, uint32_t j) {
    return nodes + SceneNode::size * j;
}
uint32_t model(uint32_t models, uint32_t j) {
    return models + ModelRecord::size * j;
}
// Brings a halfword, negative ones included, to an index below kEntities; the mask works as a wrap
// only while kEntities is a power of two.
uint32_t entity_of(uint32_t value) {
    return static_cast<uint32_t>(static_cast<int16_t>(value)) & (kEntities - 1);
}
// This table starts at part 1, so j must not be 0. The two length tables below are indexed by j
// itself.
uint8_t shadow_mode(const uint8_t* rdram, uint32_t j) {
    return xlate::rd_u8(rdram, rom::kShadowModes.address + (j - 1));
}
uint8_t minimum_length(const uint8_t* rdram, uint32_t j) {
    return xlate::rd_u8(rdram, rom::kShadowMinimumLengths.address + j);
}
float length_factor(const uint8_t* rdram, uint32_t j) {
    return xlate::rd_f32(rdram, rom::kShadowLengthFactors.address + 4 * j);
}
uint32_t bone(uint32_t n, uint32_t b) {
    return CharacterBones::bones.at(kCharacterBones.at(n), b);
}
uint32_t body_node(uint32_t n, uint32_t j) {
    return EntityNodes::nodes.at(kBodyNodes.at(n), j);
}

void set_up_node(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t at, uint32_t record) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, 0);
    call(func_80005F5C, rdram, ctx, at, record, kShadowLayer, 0);
}

// Frame: outgoing arguments, the x and z a transform writes, S and R.
constexpr uint32_t kOutX = 0x18, kOutZ = 0x1C, kScale = 0x20, kTurn = 0x60, kPoseFrame = 0xA0;

// The reference point of a part transformed by its body node's global
// matrix, x negated.
void transformed_point(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t matrix,
                       const float (&p)[3], float& x, float& z) {
    // The callee writes x and z through these two stack addresses. The bones' global x has the
    // opposite sign to that of the node matrices, so x is negated here to be comparable with
    // global_centre.
    stack.set_argument(rdram, 0, stack.at(kOutX));
    stack.set_argument(rdram, 1, stack.at(kOutZ));
    call(func_800090C8, rdram, ctx, matrix, float_word(p[0]), float_word(p[1]), float_word(p[2]));
    x = -xlate::rd_f32(rdram, stack.at(kOutX));
    z = xlate::rd_f32(rdram, stack.at(kOutZ));
}

} // namespace

// Builds a flat tree: every blob is a child of node 0 and is chained to the next one. Each has its
// own model record, though all are given the same model, texel and palette ids.
extern "C" void func_8000D0B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t nodes = arg(ctx, 0);
    const uint32_t models = arg(ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    set_up_node(rdram, ctx, stack, node(nodes, 0), model(models, 0));
    xlate::write(rdram, node(nodes, 0), SceneNode::first_child, node(nodes, 1));
    for (uint32_t j = 1; j <= kBlobs; j++) {
        const uint32_t blob = node(nodes, j);
        set_up_node(rdram, ctx, stack, blob, model(models, j));
        stack.set_argument(rdram, 0, 0);
        stack.set_argument(rdram, 1, node(nodes, j + 1));
        call(func_80005FA0, rdram, ctx, blob, model(models, j), kBlobModel, node(nodes, 0));
        call(func_80006540, rdram, ctx, model(models, j), kBlobTexels, kBlobPalette);
        call(func_80006F6C, rdram, ctx, model(models, j));
        // A node the used-up record pool left without a record has no bias to set.
        const uint32_t record = xlate::read(rdram, blob, SceneNode::first_record);
        if (record != 0) {
            xlate::write(rdram, record, DrawRecord::depth_bias, kBlobDepthBias);
        }
        // Mode 0 marks a part without a shadow. func_8000D23C skips such blobs and never writes
        // their layer, so the value set here keeps them hidden.
        if (shadow_mode(rdram, j) == 0) {
            xlate::write(rdram, blob, SceneNode::layer, kHidden);
        }
    }
    // In the loop the last blob is handed node 20 as its successor, one past the tree, so the
    // chain has to be ended here.
    xlate::write(rdram, node(nodes, kBlobs), SceneNode::next_sibling, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D0B0, 0x12C, func_8000D0B0);

// Goes over the same twenty node and model pairs that func_8000D0B0 set up, the root included.
extern "C" void func_8000D1DC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t nodes = arg(ctx, 0);
    const uint32_t models = arg(ctx, 1);
    for (uint32_t j = 0; j <= kBlobs; j++) {
        call(func_80006788, rdram, ctx, node(nodes, j), model(models, j));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D1DC, 0x60, func_8000D1DC);

// The two floor heights pass through as raw float words, which func_8000D23C turns back into
// floats. The blobs are posed before the root goes to func_80002274.
extern "C" void func_8000CB24(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity_of(arg(ctx, 0));
    const uint32_t inside = arg(ctx, 1);
    const uint32_t outside = arg(ctx, 2);
    const uint32_t root = kShadowNodes.at(n);
    call(func_8000D23C, rdram, ctx, root, n, inside, outside);
    call(func_80002274, rdram, ctx, root);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000CB24, 0x68, func_8000CB24);

// Answers 1 when x in f12 and z in f14 both lie strictly within the half size of the origin, so a
// point on the edge counts as outside. The sign convention of x makes no difference.
extern "C" void func_8000CCBC(uint8_t* rdram, xlate_context* ctx) {
    const double half = xlate::rd_f64(rdram, rom::kRaisedFloorHalfSize.address);
    const float x = ctx->f12.fl < 0.0f ? -ctx->f12.fl : ctx->f12.fl;
    const float z = ctx->f14.fl < 0.0f ? -ctx->f14.fl : ctx->f14.fl;
    ctx->r2 = static_cast<double>(x) < half && static_cast<double>(z) < half ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000CCBC, 0x4C, func_8000CCBC);

// Modes above 4 keep the reference point of the part before (0.0 before
// part 1).
extern "C" void func_8000D23C(uint8_t* rdram, xlate_context* ctx) {
    using B = BoneRecord;
    const uint32_t nodes = arg(ctx, 0);
    const uint32_t n = entity_of(arg(ctx, 1));
    const float inside = std::bit_cast<float>(arg(ctx, 2));
    const float outside = std::bit_cast<float>(arg(ctx, 3));
    const StackFrame stack(ctx, kPoseFrame);
    const uint32_t scale = stack.at(kScale);
    const uint32_t turn = stack.at(kTurn);
    float xr = 0.0f, zr = 0.0f;
    for (uint32_t j = 1; j <= kBlobs; j++) {
        const uint8_t mode = shadow_mode(rdram, j);
        if (mode == 0) {
            continue;
        }
        const uint32_t b = bone(n, j);
        const uint32_t body = body_node(n, j);
        const uint32_t global = xlate::address_of(body, SceneNode::global_matrix[0]);
        // The point is the middle of one side of the bone's box, at its minimum x for mode 1 or
        // minimum z for mode 3. A centre of (2, 5, 1) with a minimum x of -4 gives (-4, 5, 1) in
        // mode 1.
        if (mode == 1 || mode == 3) {
            float p[3] = {xlate::read(rdram, b, B::box_centre, 0), xlate::read(rdram, b, B::box_centre, 1),
                          xlate::read(rdram, b, B::box_centre, 2)};
            const uint32_t axis = mode == 1 ? 0 : 2;
            p[axis] = xlate::read(rdram, b, B::box_min, axis);
            transformed_point(rdram, ctx, stack, global, p, xr, zr);
        } else if (mode == 2 || mode == 4) {
            // Pivots are already global and need no matrix. Mode 2 takes the part's own, mode 4
            // that of bone 3.
            const uint32_t from = mode == 2 ? b : bone(n, kPivotBone);
            xr = xlate::read(rdram, from, B::global_pivot, 0);
            zr = xlate::read(rdram, from, B::global_pivot, 2);
        }
        const float cx = xlate::read(rdram, b, B::global_centre, 0);
        const float cy = xlate::read(rdram, b, B::global_centre, 1);
        const float cz = xlate::read(rdram, b, B::global_centre, 2);
        const float dx = xr - cx;
        const float dz = zr - cz;

        ctx->f12.fl = dz;
        ctx->f14.fl = dx;
        func_80005208(rdram, ctx);
        // Both helpers answer in f0, so the angle has to be worked out before the next call
        // replaces it.
        const float angle = static_cast<float>(static_cast<double>(ctx->f0.fl) /
                                               xlate::rd_f64(rdram, rom::kShadowDegreeDivisor.address));

        ctx->f12.fl = dz * dz + dx * dx;
        func_80013BF0(rdram, ctx);
        const float stretched = length_factor(rdram, j) * ctx->f0.fl;
        const uint32_t least = minimum_length(rdram, j);
        // Only the low eight bits are kept, so the length runs from 0 to 255; 300 would become 44
        // before the minimum is applied.
        uint32_t length = static_cast<uint32_t>(xlate::round_w(stretched)) & 0xFF;
        // The minimum is also the blob's width, so a blob is never shorter than it is wide, even
        // when the reference point falls on the centre.
        if (length < least) {
            length = least;
        }

        ctx->f12.fl = cx;
        ctx->f14.fl = cz;
        func_8000CCBC(rdram, ctx);
        // Being over the raised square is not enough: with inside at 100, a centre at height 85
        // uses the raised floor, while one at 79 is too far below it and uses outside.
        const float y = result(ctx) == 1 && cy >= inside - kRaisedFloorDrop ? inside : outside;

        const uint32_t blob = node(nodes, j);
        xlate::write(rdram, blob, SceneNode::layer, xlate::read(rdram, body, SceneNode::layer));
        // The stretch lies along x until the turn is applied: a length of 96 and a minimum of 32
        // give scales of 1.5 and 0.5.
        const float sx = static_cast<float>(static_cast<double>(length) * kSixtyFourth);
        const float sz = static_cast<float>(static_cast<double>(least) * kSixtyFourth);
        call(func_8001C710, rdram, ctx, scale, float_word(sx), float_word(1.0f), float_word(sz));
        call(func_80008D54, rdram, ctx, turn, float_word(angle));
        const uint32_t local = xlate::address_of(blob, SceneNode::local_matrix[0]);
        call(func_80002004, rdram, ctx, scale, turn, local);
        // The position comes after the product, which is written to the same local matrix. The
        // centre's x is negated to return to the nodes' sign.
        call(func_80008D34, rdram, ctx, local, float_word(-cx), float_word(y), float_word(cz));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000D23C, 0x430, func_8000D23C);

// Writes the kind to body nodes 1 to 22 and then copies the shadow layers from them, so the body
// loop must come first. With kind 128 both are hidden; blobs of mode 0 stay hidden whatever the
// kind.
extern "C" void func_8000CEB8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = entity_of(arg(ctx, 0));
    const uint8_t kind = static_cast<uint8_t>(arg(ctx, 1));
    for (uint32_t i = 1; i <= kLastBodyNode; i++) {
        xlate::write(rdram, body_node(n, i), SceneNode::layer, kind);
    }
    // An attachment node without a parent is hidden even when the body is shown. This has to
    // follow the loop, which has just overwritten its layer.
    if (xlate::read(rdram, body_node(n, kAttachmentNode), SceneNode::parent) == 0) {
        xlate::write(rdram, body_node(n, kAttachmentNode), SceneNode::layer, kHidden);
    }
    const uint32_t shadows = kShadowNodes.at(n);
    for (uint32_t j = 1; j <= kBlobs; j++) {
        const uint8_t shown =
            shadow_mode(rdram, j) != 0 ? xlate::read(rdram, body_node(n, j), SceneNode::layer) : kHidden;
        xlate::write(rdram, node(shadows, j), SceneNode::layer, shown);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000CEB8, 0x1F8, func_8000CEB8);
