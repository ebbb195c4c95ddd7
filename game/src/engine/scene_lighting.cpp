// The lighting pass: one point light and an ambient term written into the
// intensity byte of every vertex of the flagged nodes' record ranges.
#include <cstdint>

#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/engine/vector_records.h"
#include "scene_calls.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using namespace brx::engine::scene_calls;

namespace {

// Frame of the pass: stack arguments of the point transform, then three
// vectors the matrix kit writes through their addresses.
constexpr uint32_t kPoint = 0x20;  // transformed point, then the light direction
constexpr uint32_t kOrigin = 0x30; // the node's origin in global space
constexpr uint32_t kNormal = 0x40; // a vertex normal in global space
constexpr uint32_t kLightingFrame = 0x58;

// The intensity byte for a lit vertex stays within a byte, and a value the
// conversion cannot hold saturates with it.
constexpr int32_t kBrightest = 255;

uint8_t intensity(float dot, uint8_t scale, uint8_t ambient) {
    if (dot <= 0.0f) {
        return ambient;
    }
    const int32_t lit = xlate::trunc_w(dot * static_cast<float>(scale) + static_cast<float>(ambient));
    return static_cast<uint8_t>(lit > kBrightest ? kBrightest : lit);
}

// Lights the ranges of every record of a flagged node's chain from the light
// direction seen from the first record's centroid.
void light_node(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t node, uint32_t first) {
    const uint32_t point = stack.at(kPoint);
    const uint32_t origin = stack.at(kOrigin);
    const uint32_t normal = stack.at(kNormal);
    const Vec3 centroid = read_vec3f(rdram, xlate::address_of(first, DrawRecord::centroid));
    transform_point(rdram, ctx, stack, xlate::address_of(node, SceneNode::global_matrix), centroid.x, centroid.y,
                    centroid.z, point);
    const Vec3 light = read_vec3f(rdram, kLightPosition);
    const Vec3 at = read_vec3f(rdram, point);
    write_vec3f(rdram, point, {light.x - at.x, light.y - at.y, light.z - at.z});
    normalise(rdram, ctx, point);
    const Vec3 l = read_vec3f(rdram, point);
    const uint8_t scale = xlate::read(rdram, kLightBlock.address, SceneLight::scale);
    const uint8_t ambient = xlate::read(rdram, kLightBlock.address, SceneLight::ambient);

    for (uint32_t w = first; w != 0; w = xlate::read(rdram, w, DrawRecord::next)) {
        const uint32_t global = xlate::address_of(xlate::read(rdram, w, DrawRecord::node), SceneNode::global_matrix);
        transform_point(rdram, ctx, stack, global, 0.0f, 0.0f, 0.0f, origin);
        const Vec3 o = read_vec3f(rdram, origin);
        const int16_t count = xlate::read(rdram, w, DrawRecord::range_count);
        const uint32_t vertices = xlate::read(rdram, w, DrawRecord::range_vertices);
        // A record without a range (address 0) has no vertices to light.
        for (int32_t i = 0; vertices != 0 && i < count; i++) {
            const uint32_t v = vertices + static_cast<uint32_t>(i) * RspVertex::size;
            transform_point(rdram, ctx, stack, global, static_cast<float>(xlate::read(rdram, v, RspVertex::normal_x)),
                            static_cast<float>(xlate::read(rdram, v, RspVertex::normal_y)),
                            static_cast<float>(xlate::read(rdram, v, RspVertex::normal_z)), normal);
            const Vec3 t = read_vec3f(rdram, normal);
            write_vec3f(rdram, normal, {t.x - o.x, t.y - o.y, t.z - o.z});
            normalise(rdram, ctx, normal);
            const Vec3 n = read_vec3f(rdram, normal);
            const float dot = (n.y * l.y + n.x * l.x) + n.z * l.z;
            xlate::write(rdram, v, RspVertex::intensity, intensity(dot, scale, ambient));
        }
    }
}

} // namespace

// Sets the light for the frame and lights the tree below `root`.
extern "C" void func_80001CD4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t root = arg(ctx, 0);
    const uint32_t light = arg(ctx, 1);
    for (uint32_t w = 0; w < 12; w += 4) {
        xlate::wr_u32(rdram, kLightPosition + w, xlate::rd_u32(rdram, light + w));
    }
    xlate::write(rdram, kLightBlock.address, SceneLight::scale, static_cast<uint8_t>(arg(ctx, 2)));
    xlate::write(rdram, kLightBlock.address, SceneLight::ambient, static_cast<uint8_t>(arg(ctx, 3)));
    const StackFrame stack(ctx, kCallFrame);
    call(func_80001D2C, rdram, ctx, root);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001CD4, 0x58, func_80001CD4);

// Lighting pass over a sibling chain and everything below it.
extern "C" void func_80001D2C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kLightingFrame);
    for (uint32_t node = arg(ctx, 0); node != 0; node = xlate::read(rdram, node, SceneNode::next_sibling)) {
        const uint32_t first = xlate::read(rdram, node, SceneNode::first_record);
        if (first != 0 && xlate::read(rdram, node, SceneNode::lit) != 0) {
            light_node(rdram, ctx, stack, node, first);
        }
        const uint32_t child = xlate::read(rdram, node, SceneNode::first_child);
        if (child != 0) {
            call(func_80001D2C, rdram, ctx, child);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001D2C, 0x2D8, func_80001D2C);
