// Scene nodes and their draw records: node set-up, the record pool, record
// chains, centroids, registration in the frame's draw list, and the global
// matrices down the node tree.
#include <cstdint>

#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/memory.h"
#include "scene_calls.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using namespace brx::engine::scene_calls;

namespace {

uint32_t first_record(const uint8_t* rdram, uint32_t node) {
    return xlate::read(rdram, node, SceneNode::first_record);
}

uint32_t next_record(const uint8_t* rdram, uint32_t record) {
    return xlate::read(rdram, record, DrawRecord::next);
}

// The pool's next record, or 0 once its 512 records are taken (or before the
// scene set-up has allocated it): the game never gets there, and a record
// past the pool would lie in someone else's memory.
uint32_t take_record(uint8_t* rdram, xlate_context* ctx) {
    return call(func_800018E8, rdram, ctx);
}

} // namespace

// Prepares a node the overlays created: no links, no vertices, no display
// list, no records; placed at (x, y, z) relative to its parent.
extern "C" void func_80001730(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint8_t layer = static_cast<uint8_t>(arg(ctx, 1));
    const uint32_t x = arg(ctx, 2);
    const uint32_t y = arg(ctx, 3);
    const uint32_t z = stack_word(rdram, ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, node, SceneNode::parent, 0);
    xlate::write(rdram, node, SceneNode::first_child, 0);
    xlate::write(rdram, node, SceneNode::next_sibling, 0);
    xlate::write(rdram, node, SceneNode::vertices, 0);
    xlate::write(rdram, node, SceneNode::display_list, 0);
    xlate::write(rdram, node, SceneNode::first_record, 0);
    xlate::write(rdram, node, SceneNode::fixed, 0);
    xlate::write(rdram, node, SceneNode::lit, 0);
    xlate::write(rdram, node, SceneNode::layer, layer);
    call(func_80013170, rdram, ctx, xlate::address_of(node, SceneNode::local_matrix), x, y, z);
    call(func_80013310, rdram, ctx, xlate::address_of(node, SceneNode::global_matrix));
    call(func_80013310, rdram, ctx, xlate::address_of(node, SceneNode::draw_matrix));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001730, 0x7C, func_80001730);

// Adds the node's first record to the frame's draw list, once.
extern "C" void func_800017AC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = first_record(rdram, arg(ctx, 0));
    const int16_t count = xlate::read(rdram, kDrawListCount);
    // A node without records has nothing to draw, and a null entry would
    // stop the view pass; a full list has no room.
    if (record == 0 || count < 0 || count >= static_cast<int16_t>(kDrawRecordCapacity)) {
        return;
    }
    for (int16_t i = 0; i < count; i++) {
        if (xlate::rd_u32(rdram, kDrawList + 4 * static_cast<uint32_t>(i)) == record) {
            return;
        }
    }
    xlate::wr_u32(rdram, kDrawList + 4 * static_cast<uint32_t>(count), record);
    xlate::write(rdram, kDrawListCount, static_cast<int16_t>(count + 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800017AC, 0x5C, func_800017AC);

// Gives a node its draw record (the pool's next one on first use) for a vertex
// block of `count` vertices, drawing the node's display list. Any records
// chained behind it are dropped from the chain.
extern "C" void func_80001808(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint8_t count = static_cast<uint8_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kCallFrame);
    uint32_t record = first_record(rdram, node);
    if (record == 0) {
        record = take_record(rdram, ctx);
        if (record == 0) {
            return;
        }
        xlate::write(rdram, node, SceneNode::first_record, record);
    }
    xlate::write(rdram, node, SceneNode::vertex_count, count);
    xlate::write(rdram, record, DrawRecord::next, 0);
    xlate::write(rdram, record, DrawRecord::node, node);
    xlate::write(rdram, record, DrawRecord::display_list, xlate::read(rdram, node, SceneNode::display_list));
    call(func_80001C94, rdram, ctx, node);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001808, 0x58, func_80001808);

// Adds a record behind the last of the node's chain; v0 = the record, or 0
// when the node has no first record yet or the pool is used up.
extern "C" void func_80001860(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    uint32_t last = first_record(rdram, node);
    // The chain must exist: appending to nothing is a caller's fault, and
    // taking a record for it would lose that record.
    if (last == 0) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t record = take_record(rdram, ctx);
    if (record == 0) {
        return;
    }
    xlate::write(rdram, record, DrawRecord::node, node);
    while (next_record(rdram, last) != 0) {
        last = next_record(rdram, last);
    }
    xlate::write(rdram, last, DrawRecord::next, record);
    ctx->r2 = xlate::n64_reg(record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001860, 0x54, func_80001860);

// Puts a new record in front of the node's chain; v0 = the record (0 when the
// pool is used up). Unused by the game.
extern "C" void func_800018B4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = take_record(rdram, ctx);
    if (record == 0) {
        return;
    }
    xlate::write(rdram, record, DrawRecord::node, node);
    xlate::write(rdram, record, DrawRecord::next, first_record(rdram, node));
    xlate::write(rdram, node, SceneNode::first_record, record);
    ctx->r2 = xlate::n64_reg(record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800018B4, 0x34, func_800018B4);

// Takes the pool's next draw record, cleared of everything the collection
// and the display-list builder read before they are set.
extern "C" void func_800018E8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pool = xlate::rd_u32(rdram, kDrawRecordPoolWord);
    const int16_t taken = xlate::read(rdram, kDrawRecordPoolCount);
    if (pool == 0 || taken < 0 || taken >= static_cast<int16_t>(kDrawRecordCapacity)) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t record = pool + static_cast<uint32_t>(taken) * DrawRecord::size;
    xlate::write(rdram, kDrawRecordPoolCount, static_cast<int16_t>(taken + 1));
    xlate::write(rdram, record, DrawRecord::kind, DrawRecordKind::node);
    xlate::write(rdram, record, DrawRecord::node, 0);
    xlate::write(rdram, record, DrawRecord::next, 0);
    xlate::write(rdram, record, DrawRecord::range_count, 0);
    xlate::write(rdram, record, DrawRecord::range_slot, 0);
    xlate::write(rdram, record, DrawRecord::range_vertices, 0);
    xlate::write(rdram, record, DrawRecord::display_list, 0);
    xlate::write(rdram, record, DrawRecord::depth_bias, 0.0f);
    ctx->r2 = xlate::n64_reg(record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800018E8, 0x60, func_800018E8);

// Centroid of the node's vertex block in model space, the point whose view
// position sorts the record. A node without a vertex block keeps the old one.
extern "C" void func_80001948(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t node = xlate::read(rdram, record, DrawRecord::node);
    const uint32_t vertices = xlate::read(rdram, node, SceneNode::vertices);
    if (vertices == 0) {
        return;
    }
    const int8_t count = xlate::read(rdram, node, SceneNode::vertex_count);
    int64_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; i++) {
        const uint32_t v = vertices + static_cast<uint32_t>(i) * RspVertex::size;
        sum[0] += xlate::read(rdram, v, RspVertex::x);
        sum[1] += xlate::read(rdram, v, RspVertex::y);
        sum[2] += xlate::read(rdram, v, RspVertex::z);
    }
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t axis = 0; axis < 3; axis++) {
        if (count != 0) {
            const auto divisor = static_cast<uint64_t>(static_cast<int64_t>(count));
            const auto dividend = static_cast<uint64_t>(sum[axis]);
            call(func_8001358C, rdram, ctx, static_cast<uint32_t>(dividend >> 32), static_cast<uint32_t>(dividend),
                 static_cast<uint32_t>(divisor >> 32), static_cast<uint32_t>(divisor));
            sum[axis] = static_cast<int64_t>(result64(ctx));
        }
        xlate::wr_f32(rdram, xlate::address_of(record, DrawRecord::centroid) + 4 * axis, static_cast<float>(sum[axis]));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001948, 0x34C, func_80001948);

// Centroids of every record of the node's chain.
extern "C" void func_80001C94(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t r = first_record(rdram, arg(ctx, 0)); r != 0; r = next_record(rdram, r)) {
        call(func_80001948, rdram, ctx, r);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001C94, 0x40, func_80001C94);

// The scene code's own float product, out = a x b, summed from a zero so that
// a row of negative zeros gives +0.
extern "C" void func_80002004(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t a = arg(ctx, 0);
    const uint32_t b = arg(ctx, 1);
    const uint32_t out = arg(ctx, 2);
    using brx::syslib::matrix_element;
    for (uint32_t i = 0; i < 4; i++) {
        for (uint32_t j = 0; j < 4; j++) {
            float sum = 0.0f;
            for (uint32_t k = 0; k < 4; k++) {
                sum += xlate::rd_f32(rdram, a + matrix_element(i, k)) * xlate::rd_f32(rdram, b + matrix_element(k, j));
            }
            xlate::wr_f32(rdram, out + matrix_element(i, j), sum);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80002004, 0xE8, func_80002004);

// Global matrices of a sibling chain and everything below it, parents first.
extern "C" void func_80002274(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t node = arg(ctx, 0); node != 0; node = xlate::read(rdram, node, SceneNode::next_sibling)) {
        const uint32_t parent = xlate::read(rdram, node, SceneNode::parent);
        if (parent != 0) {
            multiply(rdram, ctx, xlate::address_of(node, SceneNode::local_matrix),
                     xlate::address_of(parent, SceneNode::global_matrix),
                     xlate::address_of(node, SceneNode::global_matrix));
        } else {
            for (uint32_t w = 0; w < brx::syslib::kMatrixBytes; w += 4) {
                xlate::wr_u32(rdram, xlate::address_of(node, SceneNode::global_matrix) + w,
                              xlate::rd_u32(rdram, xlate::address_of(node, SceneNode::local_matrix) + w));
            }
        }
        const uint32_t child = xlate::read(rdram, node, SceneNode::first_child);
        if (child != 0) {
            call(func_80002274, rdram, ctx, child);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80002274, 0x78, func_80002274);
