// The frame's draw list: the view pass that places every registered record in
// view space and gives it a depth key, the sort by that key (far first), the
// view test of the collection, and the screen-order test.
#include <cstdint>

#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/system_library/matrix_kit.h"
#include "scene_calls.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using namespace brx::engine::scene_calls;

namespace {

// Depth keys weigh the depth bias and the view depth by this factor.
constexpr float kDepthKeyScale = 1024.0f;
// The view test's eye distance behind the projection and its half-width in
// units of depth.
constexpr float kViewTestEyeDistance = 150.0f;
constexpr double kViewTestHalfWidth = 1.5;
// The screen-order test's depth offset.
constexpr float kScreenOrderDepthOffset = 1000.0f;

// Frame of the view pass: the point transform's three stack arguments.
constexpr uint32_t kViewPassFrame = 0x28;

// The list's count as the loops may use it: never past the 512 entries.
int32_t list_count(const uint8_t* rdram) {
    const int32_t count = xlate::read(rdram, kDrawListCount);
    if (count < 0) {
        return 0;
    }
    return count > static_cast<int32_t>(kDrawRecordCapacity) ? static_cast<int32_t>(kDrawRecordCapacity) : count;
}

uint32_t entry_address(int32_t i) { return kDrawList + 4 * static_cast<uint32_t>(i); }

uint32_t entry(const uint8_t* rdram, int32_t i) { return xlate::rd_u32(rdram, entry_address(i)); }

float key_of(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, DrawRecord::depth_key);
}

float abs_of(float v) { return v < 0.0f ? -v : v; }

// Places one registered record: draw matrix of its node, view position of the
// centroid, and the key (bias and depth, plus the distance off the view axis).
void place_record(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record) {
    float key = xlate::read(rdram, record, DrawRecord::depth_bias) * kDepthKeyScale;
    xlate::write(rdram, record, DrawRecord::depth_key, key);
    const uint32_t node = xlate::read(rdram, record, DrawRecord::node);
    if (xlate::read(rdram, node, SceneNode::fixed) != 0) {
        return;
    }
    multiply(rdram, ctx, xlate::address_of(node, SceneNode::global_matrix), kViewProjectionMatrix,
             xlate::address_of(node, SceneNode::draw_matrix));
    transform_point(
        rdram, ctx, stack, xlate::address_of(node, SceneNode::draw_matrix),
        xlate::read(rdram, record, DrawRecord::centroid, 0), xlate::read(rdram, record, DrawRecord::centroid, 1),
        xlate::read(rdram, record, DrawRecord::centroid, 2), xlate::address_of(record, DrawRecord::view_position));
    const float vx = xlate::read(rdram, record, DrawRecord::view_position, 0);
    const float vy = xlate::read(rdram, record, DrawRecord::view_position, 1);
    const float vz = xlate::read(rdram, record, DrawRecord::view_position, 2);
    key = (key + vz * kDepthKeyScale) + square_root(rdram, ctx, vx * vx + vy * vy);
    xlate::write(rdram, record, DrawRecord::depth_key, key);
}

// Stable: an entry passes its predecessor only on a strictly greater key.
void insertion_sort(uint8_t* rdram) {
    const int32_t count = list_count(rdram);
    for (int32_t i = 1; i < count; i++) {
        const uint32_t moving = entry(rdram, i);
        const float key = key_of(rdram, moving);
        int32_t j = i;
        while (j > 0 && key > key_of(rdram, entry(rdram, j - 1))) {
            xlate::wr_u32(rdram, entry_address(j), entry(rdram, j - 1));
            j--;
        }
        xlate::wr_u32(rdram, entry_address(j), moving);
    }
}

void bubble_pass(uint8_t* rdram) {
    const int32_t count = list_count(rdram);
    for (int32_t i = 1; i < count; i++) {
        const uint32_t before = entry(rdram, i - 1);
        const uint32_t here = entry(rdram, i);
        if (key_of(rdram, here) > key_of(rdram, before)) {
            xlate::wr_u32(rdram, entry_address(i - 1), here);
            xlate::wr_u32(rdram, entry_address(i), before);
        }
    }
}

struct ScreenPoint {
    float x, z;
};

// Screen x and depth of a point through the view-projection matrix.
ScreenPoint screen_point(const uint8_t* rdram, uint32_t p) {
    using brx::syslib::matrix_element;
    const auto m = [rdram](uint32_t row, uint32_t column) {
        return xlate::rd_f32(rdram, kViewProjectionMatrix + matrix_element(row, column));
    };
    const float x = xlate::rd_f32(rdram, p);
    const float y = xlate::rd_f32(rdram, p + 4);
    const float z = xlate::rd_f32(rdram, p + 8);
    const float sx = ((m(0, 0) * x + m(1, 0) * y) + m(2, 0) * z) + m(3, 0);
    const float sz = (((m(0, 2) * x + m(1, 2) * y) + m(2, 2) * z) + m(3, 2)) + kScreenOrderDepthOffset;
    return {sx, sz};
}

} // namespace

// The frame's view pass over the draw list, then a full sort (sort != 0) or
// a single bubble pass that converges over a few frames.
extern "C" void func_800022EC(uint8_t* rdram, xlate_context* ctx) {
    const int16_t sort = static_cast<int16_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kViewPassFrame);
    // The count is read again after every entry, as the game's loop does.
    for (int32_t i = 0; i < list_count(rdram); i++) {
        place_record(rdram, ctx, stack, entry(rdram, i));
    }
    if (sort != 0) {
        insertion_sort(rdram);
    } else {
        bubble_pass(rdram);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800022EC, 0x240, func_800022EC);

// Whether a record's view position lies in front of the eye and within the
// view's width and height; v0 = 1 when it does.
extern "C" void func_8000252C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const float vx = xlate::read(rdram, record, DrawRecord::view_position, 0);
    const float vy = xlate::read(rdram, record, DrawRecord::view_position, 1);
    const float vz = xlate::read(rdram, record, DrawRecord::view_position, 2);
    const float d = vz + kViewTestEyeDistance;
    bool visible = false;
    if (d > 0.0f) {
        const float qx = vx / d;
        const float qy = vy / d;
        visible = static_cast<double>(abs_of(qx)) <= kViewTestHalfWidth &&
                  static_cast<double>(abs_of(qy)) <= kViewTestHalfWidth;
    }
    ctx->r2 = visible ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000252C, 0x94, func_8000252C);

// Whether point q lies further right on the screen than point p; v0 = 1 then.
extern "C" void func_800020EC(uint8_t* rdram, xlate_context* ctx) {
    const ScreenPoint p = screen_point(rdram, arg(ctx, 0));
    const ScreenPoint q = screen_point(rdram, arg(ctx, 1));
    ctx->r2 = q.x / q.z > p.x / p.z ? 1 : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800020EC, 0x188, func_800020EC);
