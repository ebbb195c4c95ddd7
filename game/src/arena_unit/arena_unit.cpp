// The arena around the characters: two model objects chosen by the arena
// index, four corner groups turned about the vertical axis one step apart,
// an optional raised fixture and a ring of four nodes whose display object
// changes every frame. The same code runs in both overlays over their own
// records and tables.
#include "game/arena_unit/arena_unit.h"

#include "game/calling.h"
#include "game/engine/model_binding.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/engine/textures.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/memory.h"
#include "xlate/rdram.h"

namespace brx::arena {

namespace {

using engine::DrawRecord;
using engine::ModelRecord;
using engine::SceneNode;

// Part counts of the display objects. The release passes the same counts as the build, so a change
// here reaches both sides.
constexpr uint32_t kAParts = 5;
constexpr uint32_t kBParts = 2;
constexpr uint32_t kRingParts = 3;
constexpr uint32_t kBaseDrawable = 2;
constexpr uint8_t kBaseKind = 6;
constexpr uint8_t kPartKind = 3;
constexpr uint8_t kFixtureKind = 5;
constexpr float kRaisedHeight = 500.0f;
constexpr float kHalfTurn = 180.0f;
// The stack arguments of the node calls, then the group's turn.
constexpr uint32_t kTurnMatrix = 0x18;
// Room for the outgoing arguments, the 64-byte matrix and 8 bytes more: 24 + 64 + 8 = 96 bytes.
constexpr uint32_t kBuildFrame = kTurnMatrix + 64 + 8;

uint32_t node(const ArenaUnit& u, uint32_t slot) {
    return u.nodes + slot * SceneNode::size;
}
uint32_t record(const ArenaUnit& u, uint32_t slot) {
    return u.models + slot * ModelRecord::size;
}
// Index 0 is the ring's root itself; the nodes that are drawn count from 1 to kRingNodes.
uint32_t ring_node(const ArenaUnit& u, uint32_t j) {
    return u.ring_root + j * SceneNode::size;
}
uint32_t local(uint32_t n) {
    return xlate::address_of(n, SceneNode::local_matrix[0]);
}

int16_t state(const uint8_t* rdram, const ArenaUnit& u, auto field) {
    return xlate::read(rdram, u.state, field);
}
// Entries are 4 bytes wide, so entry 3 lies at byte 12. An entry of 0 in the object A table means
// the arena has no such object.
uint32_t table_word(const uint8_t* rdram, uint32_t table, int32_t i) {
    return xlate::rd_u32(rdram, table + 4 * static_cast<uint32_t>(i));
}
int16_t table_half(const uint8_t* rdram, uint32_t table, uint32_t i) {
    return static_cast<int16_t>(xlate::rd_u16(rdram, table + 2 * i));
}

// A node at (x, y, z) bound to a cleared model record.
void set_up(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t n, uint32_t rec, uint8_t kind,
            float y = 0.0f) {
    // y and z go on the stack as the fifth and sixth arguments, after the node, record, kind and x
    // in registers. Floats are passed as their bit patterns.
    stack.set_argument(rdram, 0, float_word(y));
    stack.set_argument(rdram, 1, float_word(0.0f));
    call(func_80005F5C, rdram, ctx, n, rec, kind, float_word(0.0f));
}

// Gives a node its model file and its place in the tree. A parent or sibling of 0 means no link;
// the sibling travels on the stack.
void load_model(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t n, uint32_t rec, int16_t file,
                uint32_t parent, uint32_t sibling) {
    stack.set_argument(rdram, 0, 0);
    stack.set_argument(rdram, 1, sibling);
    call(func_80005FA0, rdram, ctx, n, rec, widened(file), parent);
}

// Callers read this only after the node has been given its model or display object, since they
// write straight through the address it returns.
uint32_t draw_record(const uint8_t* rdram, uint32_t n) {
    return xlate::read(rdram, n, SceneNode::first_record);
}

// Builds the whole turn matrix at the address given: build_corner passes uninitialised stack
// memory. On a node's local matrix it therefore replaces what the set-up call left there.
void turn(uint8_t* rdram, xlate_context* ctx, uint32_t matrix, float degrees) {
    call(func_80008D54, rdram, ctx, matrix, float_word(degrees));
}

// Slot 1 of the raised variant: a fixture 500 units up, the base's child.
void build_raised(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const ArenaUnit& u) {
    // The parent passed below is 0; the link from the base down to this node is written by build
    // before it calls here.
    const uint32_t n = node(u, 1);
    stack.set_argument(rdram, 0, float_word(kRaisedHeight));
    stack.set_argument(rdram, 1, float_word(0.0f));
    call(func_80005F5C, rdram, ctx, n, record(u, 1), 0u, float_word(0.0f));
    load_model(rdram, ctx, stack, n, record(u, 1), kRaisedModel, 0, 0);
    call(func_80006540, rdram, ctx, record(u, 1), widened(kRaisedTexels), widened(kRaisedPalette));
    const uint32_t dr = draw_record(rdram, n);
    xlate::write(rdram, dr, DrawRecord::depth_bias, xlate::rd_f32(rdram, u.raised_depth));
    xlate::write(rdram, dr, DrawRecord::kind, engine::DrawRecordKind::node);
}

// Group p from slot first: three stacked parts, the top node carrying
// object B and the fixture node below it.
void build_corner(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, const ArenaUnit& u, uint32_t p,
                  uint32_t first, int32_t arena, uint32_t b_list) {
    // One matrix on the stack serves the whole group. Group 0 gets a turn of 0 degrees, group 3
    // three steps; the product is formed in double and narrowed only at the end.
    const uint32_t r = stack.at(kTurnMatrix);
    turn(rdram, ctx, r, static_cast<float>(static_cast<double>(p) * xlate::rd_f64(rdram, u.corner_step)));
    const bool alternative = xlate::rd_u8(rdram, u.alternative + static_cast<uint32_t>(arena)) != 0;
    // The alternative set follows the normal one in the model and texel tables: with three parts,
    // part 1 reads entry 4 instead of 1. Palettes go by group instead, so part 1 of group 2 reads
    // entry 7.
    const uint32_t pick = alternative ? kCornerParts : 0;
    for (uint32_t j = 0; j < kCornerParts; j++) {
        const uint32_t n = node(u, first + j);
        const float height = static_cast<float>(xlate::rd_u8(rdram, u.part_heights + j));
        set_up(rdram, ctx, stack, n, record(u, first + j), kPartKind, height);
        // Each part names the next slot as its sibling, so the last part leads on to the top node
        // and the chain must stay in slot order.
        load_model(rdram, ctx, stack, n, record(u, first + j), table_half(rdram, u.part_models, pick + j), 0,
                   node(u, first + j + 1));
        call(func_80006540, rdram, ctx, record(u, first + j), widened(table_half(rdram, u.part_texels, pick + j)),
             widened(table_half(rdram, u.part_palettes, kCornerParts * p + j)));
        // Applies the group's turn to the matrix set_up has just placed at its height, so this has
        // to come after set_up.
        call(func_800139F0, rdram, ctx, local(n), r, local(n));
    }
    const uint32_t top = node(u, first + kCornerParts);
    const uint32_t fixture = node(u, first + kCornerParts + 1);
    set_up(rdram, ctx, stack, top, record(u, first + kCornerParts), 0);
    call(func_800089D4, rdram, ctx, top, u.b.parts, xlate::rd_u32(rdram, u.b.handle), 0u);
    call(func_800017AC, rdram, ctx, top);
    // The links are written by hand here, as this node does not go through load_model. The sibling
    // is the first slot of the next group or, for the last group, the empty slot at the end.
    xlate::write(rdram, top, SceneNode::parent, 0u);
    xlate::write(rdram, top, SceneNode::first_child, fixture);
    xlate::write(rdram, top, SceneNode::next_sibling, node(u, first + kCornerParts + 2));
    // The top node stands at the origin, so its local matrix is simply the group's turn, copied
    // over whole. The fixture hangs below it and needs no turn of its own.
    call(func_80012CA0, rdram, ctx, r, local(top), 64u);

    set_up(rdram, ctx, stack, fixture, record(u, first + kCornerParts + 1), kFixtureKind);
    load_model(rdram, ctx, stack, fixture, record(u, first + kCornerParts + 1), kFixtureModel, top, 0);
    // The second halfword of the arena's object B image list gives the fixture's palette, and the
    // number after it the texels: 40 there means palette 40 and texels 41.
    const int16_t g = table_half(rdram, b_list, 1);
    call(func_80006540, rdram, ctx, record(u, first + kCornerParts + 1), widened(static_cast<int16_t>(g + 1)),
         widened(g));
    xlate::write(rdram, draw_record(rdram, fixture), DrawRecord::kind, engine::DrawRecordKind::node);
}

} // namespace

// Expects the variant in a0 and the arena index in a1, both read before the first call can
// overwrite the registers. The index and variant are stored before the ring callback runs, because
// build_ring picks its tables by them.
void build(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& u, xlate_func_t* ring) {
    const auto variant = static_cast<int32_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kBuildFrame);
    xlate::write(rdram, u.state, ArenaState::index, static_cast<int16_t>(arg(ctx, 1)));
    // An index of kArenas or more falls back to arena 0. Everything later reads the stored value,
    // not the argument.
    if (state(rdram, u, ArenaState::index) >= static_cast<int16_t>(kArenas)) {
        xlate::write(rdram, u.state, ArenaState::index, int16_t{0});
    }
    const int32_t i = state(rdram, u, ArenaState::index);
    const uint32_t a_list = table_word(rdram, u.a_images, i);
    if (a_list != 0) {
        xlate::wr_u32(rdram, u.a.handle, call(func_80008774, rdram, ctx, u.a.parts, u.a_models, a_list, kAParts));
    }
    const uint32_t b_list = table_word(rdram, u.b_images, i);
    xlate::wr_u32(rdram, u.b.handle, call(func_80008774, rdram, ctx, u.b.parts, u.b_models, b_list, kBParts));
    const bool raised = variant == kRaisedVariant;
    // The stored value is 0 for the raised variant and 1 for any other; build_ring and
    // release_ring test it against 1.
    xlate::write(rdram, u.state, ArenaState::variant, static_cast<int16_t>(raised ? 0 : 1));

    const uint32_t base = node(u, 0);
    set_up(rdram, ctx, stack, base, record(u, 0), kBaseKind);
    // Without object A the base still exists as a node, so the links and the slot numbering stay
    // the same.
    if (a_list != 0) {
        call(func_800089D4, rdram, ctx, base, u.a.parts, xlate::rd_u32(rdram, u.a.handle), kBaseDrawable);
        call(func_800017AC, rdram, ctx, base);
    }
    xlate::write(rdram, base, SceneNode::next_sibling, node(u, 1));
    turn(rdram, ctx, local(base), kHalfTurn);
    uint32_t first = 1;
    if (raised) {
        // Slot 1 now hangs below the base instead of beside it, so the corner groups move up by
        // one slot and the base's sibling becomes slot 2.
        xlate::write(rdram, base, SceneNode::next_sibling, node(u, 2));
        xlate::write(rdram, base, SceneNode::first_child, node(u, 1));
        build_raised(rdram, ctx, stack, u);
        first = 2;
    }
    for (uint32_t p = 0; p < kCornerGroups; p++) {
        build_corner(rdram, ctx, stack, u, p, first + (kCornerParts + 2) * p, i, b_list);
    }
    // The slot after the last stays empty; the release visits it too.
    const uint32_t used = first + (kCornerParts + 2) * kCornerGroups;
    // With four groups of five slots, the plain variant uses slots 0 to 20 and stores 22; the
    // raised one uses 0 to 21 and stores 23.
    xlate::write(rdram, u.state, ArenaState::count, static_cast<int16_t>(used + 1));
    // Runs only once every link and local matrix below and beside the base is in place.
    call(func_80002274, rdram, ctx, base);
    ring(rdram, ctx);
}

void build_ring(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& u) {
    const StackFrame stack(ctx, kCallFrame + 8);
    const int32_t i = state(rdram, u, ArenaState::index);
    uint32_t parts = kRingParts;
    uint32_t models = u.ring_models, c_images = u.ring_c_images, d_images = u.ring_d_images;
    // The raised variant has its own model and image tables and a part count for each arena, held
    // as a signed byte; otherwise the count is 3.
    if (state(rdram, u, ArenaState::variant) != 1) {
        parts = widened(static_cast<int8_t>(xlate::rd_u8(rdram, u.raised_part_counts + static_cast<uint32_t>(i))));
        models = u.raised_models;
        c_images = u.raised_c_images;
        d_images = u.raised_d_images;
    }
    const uint32_t model_list = table_word(rdram, models, i);
    // Objects C and D share the model list and part count and differ only in their images, which
    // lets step_ring swap one for the other on the same nodes.
    xlate::wr_u32(rdram, u.c.handle,
                  call(func_80008774, rdram, ctx, u.c.parts, model_list, table_word(rdram, c_images, i), parts));
    xlate::wr_u32(rdram, u.d.handle,
                  call(func_80008774, rdram, ctx, u.d.parts, model_list, table_word(rdram, d_images, i), parts));

    stack.set_argument(rdram, 0, float_word(0.0f));
    call(func_80001730, rdram, ctx, u.ring_root, 0u, float_word(0.0f), float_word(0.0f));
    xlate::write(rdram, u.ring_root, SceneNode::first_child, ring_node(u, 1));
    const double step = xlate::rd_f64(rdram, u.ring_step);
    // Nodes hang below the root as a sibling chain ended by 0. Counting from 1 puts the first node
    // one step round, where corner group 0 is not turned at all.
    for (uint32_t j = 1; j <= kRingNodes; j++) {
        const uint32_t n = ring_node(u, j);
        stack.set_argument(rdram, 0, float_word(0.0f));
        call(func_80001730, rdram, ctx, n, 0u, float_word(0.0f), float_word(0.0f));
        call(func_800089D4, rdram, ctx, n, u.c.parts, xlate::rd_u32(rdram, u.c.handle), 0u);
        call(func_800017AC, rdram, ctx, n);
        xlate::write(rdram, draw_record(rdram, n), DrawRecord::depth_bias, xlate::rd_f32(rdram, u.ring_depth));
        xlate::write(rdram, n, SceneNode::parent, u.ring_root);
        xlate::write(rdram, n, SceneNode::next_sibling, j < kRingNodes ? ring_node(u, j + 1) : 0u);
        turn(rdram, ctx, local(n), static_cast<float>(static_cast<double>(j) * step));
    }
    call(func_80002274, rdram, ctx, u.ring_root);
}

// Needs both handles live, so it belongs between build_ring and release_ring. A toggle of 0 shows
// object D and becomes 1, the next call shows C and sets it back to 0.
void step_ring(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& u) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t toggle = xlate::rd_u32(rdram, u.ring_toggle);
    const uint32_t list = xlate::rd_u32(rdram, toggle != 0 ? u.c.handle : u.d.handle);
    for (uint32_t j = 1; j <= kRingNodes; j++) {
        call(func_80006780, rdram, ctx, ring_node(u, j), list);
    }
    xlate::wr_u32(rdram, u.ring_toggle, toggle ^ 1);
}

// Takes the nodes down first and then the display objects they were bound to. The state must still
// hold what build stored: the count bounds the loop and the index tells whether object A was made.
void release(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& u, xlate_func_t* ring) {
    const StackFrame stack(ctx, kCallFrame);
    const int16_t count = state(rdram, u, ArenaState::count);
    for (int32_t n = 0; n < count; n++) {
        call(func_80006788, rdram, ctx, node(u, static_cast<uint32_t>(n)), record(u, static_cast<uint32_t>(n)));
    }
    if (table_word(rdram, u.a_images, state(rdram, u, ArenaState::index)) != 0) {
        call(func_8000896C, rdram, ctx, u.a.parts, xlate::rd_u32(rdram, u.a.handle), kAParts);
    }
    call(func_8000896C, rdram, ctx, u.b.parts, xlate::rd_u32(rdram, u.b.handle), kBParts);
    ring(rdram, ctx);
}

// Works out the part count again by the same rule as build_ring, so the variant and index must not
// change in between. Both handles are cleared once their objects are released.
void release_ring(uint8_t* rdram, xlate_context* ctx, const ArenaUnit& u) {
    const StackFrame stack(ctx, kCallFrame);
    uint32_t parts = kRingParts;
    if (state(rdram, u, ArenaState::variant) != 1) {
        const auto i = static_cast<uint32_t>(state(rdram, u, ArenaState::index));
        parts = widened(static_cast<int8_t>(xlate::rd_u8(rdram, u.raised_part_counts + i)));
    }
    call(func_8000896C, rdram, ctx, u.c.parts, xlate::rd_u32(rdram, u.c.handle), parts);
    call(func_8000896C, rdram, ctx, u.d.parts, xlate::rd_u32(rdram, u.d.handle), parts);
    xlate::wr_u32(rdram, u.c.handle, 0);
    xlate::wr_u32(rdram, u.d.handle, 0);
}

} // namespace brx::arena
