// Models on scene nodes: a loaded ModelRecord is drawn through its node's
// draw record, a vertex range loaded at the record's first slot. A model's
// vertices may be spread over three nodes so one mesh bends; a multi-part
// model is an array of records drawn by one list.
#include "game/engine/model_binding.h"

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "game/engine/models.h"
#include "game/engine/scene.h"
#include "game/engine/scene_records.h"
#include "game/engine/textures.h"
#include "game/system_library/matrix_kit.h"
#include "mesh_lists.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;
namespace dl = display_list;

namespace {

// Puts loaded models on scene nodes and takes them off again, with the ModelRecord holding the
// blocks and the node's draw records pointing into them. A single model is loaded and bound in one
// step or bound alone, may then have its vertices spread over three nodes, and is released through
// its node. A multi-part model is loaded together with one combined list, shown whole or part by
// part, and released as an array plus that list. The record's loaded flag guards the release, and
// a freed pointer word is zeroed so that it is not freed again.
void free_word(uint8_t* rdram, xlate_context* ctx, uint32_t at) {
    const uint32_t block = xlate::rd_u32(rdram, at);
    if (block != 0) {
        call(func_800008FC, rdram, ctx, block);
        xlate::wr_u32(rdram, at, 0);
    }
}

// Frees the five blocks a loaded record holds: vertices, main list, face
// list, texels, palette. The range records at + 0x20 and + 0x24 stay.
void free_record_blocks(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    // The loop depends on the five pointers being consecutive words, vertices first and palette
    // last. A field placed between them would be passed to the free routine as a block address.
    for (uint32_t at = ModelRecord::vertices.offset; at <= ModelRecord::palette.offset; at += 4) {
        free_word(rdram, ctx, record + at);
    }
}

// Zero means the node has no draw record. Callers test for it before writing, because the field
// offsets would otherwise be applied to address 0.
uint32_t first_record(const uint8_t* rdram, uint32_t node) {
    return xlate::read(rdram, node, SceneNode::first_record);
}

// Multi-part list: texture edge surface, texel colour and alpha.
constexpr uint32_t kTextureEdgeSurface = 0x0F0A7008;
constexpr uint32_t kTexelCombineHigh = 0xFCFFFFFF;
constexpr uint32_t kTexelCombineLow = 0xFFFCF279;
// Three parts ask for 3 * 32 + 64 = 160 bytes. The builder writes two commands at the head, one at
// the end and at most two per part, 72 bytes at eight bytes a command, so commands added there
// must stay within these two sizes.
constexpr uint32_t kPartListFixedBytes = 64;
constexpr uint32_t kPartListBytesPerPart = 32;

uint32_t part(uint32_t records, uint32_t index) {
    return records + index * ModelRecord::size;
}

} // namespace

// Binds a loaded record to a node: its vertices as the node's range, its
// main list (or its face list) as the list drawn after the chain's loads.
extern "C" void func_80005EA4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t record = arg(ctx, 1);
    // In order: parent, first child, next sibling. The third is the fifth argument and so comes
    // from the caller's stack, read before this function opens its own frame.
    const uint32_t links[3] = {arg(ctx, 2), arg(ctx, 3), stack_word(rdram, ctx, 0)};
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, node, SceneNode::lit, xlate::read(rdram, record, ModelRecord::lit));
    const uint32_t vertices = xlate::read(rdram, record, ModelRecord::vertices);
    xlate::write(rdram, node, SceneNode::vertices, vertices);
    const int32_t count = xlate::read(rdram, record, ModelRecord::vertex_count);
    // The chain is set up for the vertex count first, and the first draw record is read only after
    // this call, so that the range goes into the record the node has now.
    call(func_80001808, rdram, ctx, node, widened(count));
    // With the pool used up the node has no record to carry the range.
    const uint32_t d = first_record(rdram, node);
    if (d != 0) {
        xlate::write(rdram, d, DrawRecord::kind, DrawRecordKind::range);
        xlate::write(rdram, d, DrawRecord::range_vertices, vertices);
        xlate::write(rdram, d, DrawRecord::range_count, static_cast<int16_t>(count));
        xlate::write(rdram, d, DrawRecord::range_slot,
                     static_cast<int16_t>(xlate::read(rdram, record, ModelRecord::first_slot)));
        const uint32_t main = xlate::read(rdram, record, ModelRecord::display_list);
        const uint32_t faces = xlate::read(rdram, record, ModelRecord::face_list);
        // The main list wins because it is the one that carries the set-up commands, and
        // put_faces_or_end gives such a list its branch to the faces. The face list is used
        // directly only when there is no main list; with neither, the draw record's list word is
        // left as it was.
        if (main != 0) {
            xlate::write(rdram, d, DrawRecord::display_list, main);
        } else if (faces != 0) {
            xlate::write(rdram, d, DrawRecord::display_list, faces);
        }
    }
    call(func_800017AC, rdram, ctx, node);
    // The links are stored after both node calls, so these values are the ones that stand. They
    // are written even when the node got no draw record, which keeps the node in the scene tree.
    xlate::write(rdram, node, SceneNode::parent, links[0]);
    xlate::write(rdram, node, SceneNode::first_child, links[1]);
    xlate::write(rdram, node, SceneNode::next_sibling, links[2]);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005EA4, 0xB8, func_80005EA4);

// Loads the model with the given id into the record and binds it to the node in one step. The load
// has to come first, since the bind copies the vertex address, count and lists out of the record.
// The id is taken as a signed 16-bit value.
extern "C" void func_80005FA0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t record = arg(ctx, 1);
    const uint32_t id = widened(static_cast<int16_t>(arg(ctx, 2)));
    const uint32_t link0 = arg(ctx, 3);
    const uint32_t link1 = stack_word(rdram, ctx, 0);
    const uint32_t link2 = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80005E7C, rdram, ctx, record, id);
    // The bind reads its third link from the stack, so the word must be in this frame's argument
    // area before the call.
    stack.set_argument(rdram, 0, link2);
    call(func_80005EA4, rdram, ctx, node, record, link0, link1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005FA0, 0x58, func_80005FA0);

// Passes the layer and position on to the node, then handles the record. Only the low byte of the
// layer counts, so 0x101 arrives as 1, and z travels on the stack because the four argument
// registers are taken.
extern "C" void func_80005F5C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t record = arg(ctx, 1);
    const uint32_t layer = arg(ctx, 2) & 0xFF;
    const uint32_t x = arg(ctx, 3);
    const uint32_t y = stack_word(rdram, ctx, 0);
    const uint32_t z = stack_word(rdram, ctx, 1);
    const StackFrame stack(ctx, kCallFrame);
    stack.set_argument(rdram, 0, z);
    call(func_80001730, rdram, ctx, node, layer, x, y);
    call(func_80005E44, rdram, ctx, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005F5C, 0x44, func_80005F5C);

// Passes the node's local matrix on with x and z as given and zero for the middle coordinate. The
// values travel as raw float words, hence float_word for the constant.
extern "C" void func_80005FF8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t x = arg(ctx, 1);
    const uint32_t z = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80013170, rdram, ctx, xlate::address_of(node, SceneNode::local_matrix), x, float_word(0.0f), z);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005FF8, 0x38, func_80005FF8);

// Replaces the node's own list without freeing the one that was there. func_80006788 later frees
// whatever block this word holds, so the list given here must be a separate heap block and not one
// of the record's five, which that release also frees.
extern "C" void func_80006780(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, arg(ctx, 0), SceneNode::display_list, arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006780, 0x8, func_80006780);

// A kind-1 range of `count` vertices from `first`, loaded at slot `first`.
extern "C" void func_800065E8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t d = arg(ctx, 0);
    const uint32_t vertices = arg(ctx, 1);
    const int16_t count = static_cast<int16_t>(arg(ctx, 2));
    const int16_t first = static_cast<int16_t>(arg(ctx, 3));
    xlate::write(rdram, d, DrawRecord::kind, DrawRecordKind::range);
    xlate::write(rdram, d, DrawRecord::range_count, count);
    xlate::write(rdram, d, DrawRecord::range_slot, first);
    // Vertex i of the array goes to slot i, so the face list's indices stay right however the
    // vertices are divided. With first = 4 and 16-byte vertices the range starts 64 bytes in. An
    // empty range gets address 0 instead of a pointer it does not use.
    const uint32_t start = vertices + static_cast<uint32_t>(first) * dl::kVertexBytes;
    xlate::write(rdram, d, DrawRecord::range_vertices, count == 0 ? 0u : start);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800065E8, 0x48, func_800065E8);

// Spreads the record's vertices: 0 .. A-1 follow the first node, A .. A+B-1
// the middle node, the rest the node itself. The two extra draw records are
// kept in the model record and re-linked by a later spread.
extern "C" void func_80006630(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t record = arg(ctx, 1);
    const uint32_t middle_node = arg(ctx, 2);
    const uint32_t first_node = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    const int32_t a = xlate::read(rdram, record, ModelRecord::first_range_count);
    const int32_t b = xlate::read(rdram, record, ModelRecord::second_range_count);
    const int32_t v = xlate::read(rdram, record, ModelRecord::vertex_count);
    const uint32_t vertices = xlate::read(rdram, record, ModelRecord::vertices);
    // Without two positive counts there is nothing to spread. Extra records left from an earlier
    // spread are emptied so they load no vertices, and the node's own record is not touched.
    if (b <= 0 || a <= 0) {
        const uint32_t extras[2] = {xlate::read(rdram, record, ModelRecord::second_range_record),
                                    xlate::read(rdram, record, ModelRecord::first_range_record)};
        for (const uint32_t extra : extras) {
            if (extra != 0) {
                call(func_800065E8, rdram, ctx, extra, vertices, 0, 0);
            }
        }
        return;
    }
    const uint32_t d = first_record(rdram, node);
    if (d == 0) {
        return; // not bound: there is no chain to spread over
    }
    // The chain runs from the node's record to the middle one and then to the first one. A kept
    // record is linked back in by its next word, while a missing one is requested for this node
    // and remembered. If the pool gives none, zero is stored and a later spread asks again.
    uint32_t middle = xlate::read(rdram, record, ModelRecord::second_range_record);
    if (middle == 0) {
        middle = call(func_80001860, rdram, ctx, node);
        xlate::write(rdram, record, ModelRecord::second_range_record, middle);
    } else {
        xlate::write(rdram, d, DrawRecord::next, middle);
    }
    uint32_t first = xlate::read(rdram, record, ModelRecord::first_range_record);
    if (first == 0) {
        first = call(func_80001860, rdram, ctx, node);
        xlate::write(rdram, record, ModelRecord::first_range_record, first);
    } else if (middle != 0) {
        xlate::write(rdram, middle, DrawRecord::next, first);
    }
    // With 12 vertices, A = 3 and B = 4, the node's record takes 5 from vertex 7, the middle one 4
    // from vertex 3 and the first one 3 from vertex 0. Together they fill slots 0 to 11 once.
    call(func_800065E8, rdram, ctx, d, vertices, widened(v - (a + b)), widened(a + b));
    // A record the used-up pool could not give is left out.
    if (middle != 0) {
        // The draw record names the node whose movement its vertices follow. The node's own record
        // needs no such write.
        xlate::write(rdram, middle, DrawRecord::node, middle_node);
        call(func_800065E8, rdram, ctx, middle, vertices, widened(b), widened(a));
    }
    if (first != 0) {
        xlate::write(rdram, first, DrawRecord::node, first_node);
        call(func_800065E8, rdram, ctx, first, vertices, widened(a), 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006630, 0x150, func_80006630);

// Releases a bound record: the node's list, then the record's blocks. The
// pool records stay with the record; a second release does nothing.
extern "C" void func_80006788(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t record = arg(ctx, 1);
    if (xlate::read(rdram, record, ModelRecord::loaded) == 0) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, record, ModelRecord::loaded, uint8_t{0});
    // The node's list is separate from the lists in the record: binding puts those into the draw
    // record, not into this word. It may be zero, which free_word skips.
    free_word(rdram, ctx, xlate::address_of(node, SceneNode::display_list));
    // The node's count drops to zero before the vertex block it referred to is freed.
    call(func_80001808, rdram, ctx, node, 0);
    free_record_blocks(rdram, ctx, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80006788, 0x1AC, func_80006788);

// Releases a record without touching any node, as needed for the parts of a multi-part model. The
// flag is cleared on the first call, so a repeated call or a record that was never loaded frees
// nothing.
extern "C" void func_80008324(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    if (xlate::read(rdram, record, ModelRecord::loaded) == 0) {
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, record, ModelRecord::loaded, uint8_t{0});
    free_record_blocks(rdram, ctx, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008324, 0xAC, func_80008324);

// Loads n parts (textured where an image id is given) and writes the one
// list that draws them: each part's vertices at its slot, then its list.
extern "C" void func_80008774(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t records = arg(ctx, 0);
    const uint32_t model_ids = arg(ctx, 1);
    const uint32_t image_ids = arg(ctx, 2);
    const int32_t n = static_cast<int32_t>(arg(ctx, 3));
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t size = static_cast<uint32_t>(n) * kPartListBytesPerPart + kPartListFixedBytes;
    // The list block is obtained before any part is loaded. A failed allocation ends the process
    // here, so the code below can write without checking.
    const uint32_t block = block_or_exit(call(func_800007F4, rdram, ctx, size), "func_80008774", size);
    for (int32_t i = 0; i < n; i++) {
        const uint32_t rec = part(records, static_cast<uint32_t>(i));
        const int16_t model = xlate::rd_s16(rdram, model_ids + 2 * static_cast<uint32_t>(i));
        const int16_t image = xlate::rd_s16(rdram, image_ids + 2 * static_cast<uint32_t>(i));
        call(func_80005E7C, rdram, ctx, rec, widened(model));
        // Image id 0 marks a part without a texture. Otherwise the routine gets the following id
        // and then the id itself, so image 6 passes 7 and 6.
        if (image != 0) {
            call(func_80006584, rdram, ctx, rec, widened(image + 1), widened(image));
        }
    }
    ListWriter list(rdram, block);
    list.put(kRenderModeCommand, kTextureEdgeSurface);
    list.put(kTexelCombineHigh, kTexelCombineLow);
    // A second pass is needed because the list stores addresses and counts that the loads above
    // put into the records.
    for (int32_t i = 0; i < n; i++) {
        const uint32_t rec = part(records, static_cast<uint32_t>(i));
        // A part without faces adds no commands, but it stays loaded and is still released with
        // the others.
        if (xlate::read(rdram, rec, ModelRecord::face_count) <= 0) {
            continue;
        }
        const uint32_t vertices = xlate::read(rdram, rec, ModelRecord::vertices);
        if (vertices != 0) {
            const int32_t v = xlate::read(rdram, rec, ModelRecord::vertex_count);
            const int32_t first = xlate::read(rdram, rec, ModelRecord::first_slot);
            // The vertices are loaded just before the part's own list runs, so parts may use the
            // same slots one after another.
            list.put(dl::vertex_load(first, v), physical(rdram, ctx, vertices));
        }
        const uint32_t main = xlate::read(rdram, rec, ModelRecord::display_list);
        const uint32_t target = main != 0 ? main : xlate::read(rdram, rec, ModelRecord::face_list);
        if (target != 0) {
            // This is a call and not a branch, so drawing returns here for the next part.
            // Subtracting the segment base gives the physical address: 0x80123450 becomes
            // 0x00123450.
            list.put(dl::display_list_call(), target - kKseg0);
        }
    }
    list.put(dl::command(dl::kEndList), 0);
    // The caller now owns the list and hands it to func_8000896C together with the records.
    ctx->r2 = xlate::n64_reg(block);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008774, 0x1F8, func_80008774);

// Undoes func_80008774 and needs the same records, list and part count. The parts are guarded by
// their loaded flags but the list is not, so this must run once per built list. Nodes still
// holding the list's address are not cleared.
extern "C" void func_8000896C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t records = arg(ctx, 0);
    const uint32_t list = arg(ctx, 1);
    const int32_t n = static_cast<int32_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kCallFrame);
    for (int32_t i = 0; i < n; i++) {
        call(func_80008324, rdram, ctx, part(records, static_cast<uint32_t>(i)));
    }
    call(func_800008FC, rdram, ctx, list);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000896C, 0x68, func_8000896C);

// The whole multi-part model drawn from one node, by its list alone.
extern "C" void func_800089D4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t rec = part(arg(ctx, 1), arg(ctx, 3));
    const uint32_t list = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    // The combined list loads the vertices of its parts itself, which is why the draw record below
    // gets the node kind and no range. The index argument only selects the part whose vertices and
    // count are noted on the node.
    xlate::write(rdram, node, SceneNode::display_list, list);
    xlate::write(rdram, node, SceneNode::vertices, xlate::read(rdram, rec, ModelRecord::vertices));
    call(func_80001808, rdram, ctx, node, widened(xlate::read(rdram, rec, ModelRecord::vertex_count)));
    const uint32_t d = first_record(rdram, node);
    if (d != 0) {
        xlate::write(rdram, d, DrawRecord::kind, DrawRecordKind::node);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800089D4, 0x5C, func_800089D4);

// One part of a multi-part model as the node's kind-1 range.
extern "C" void func_80008A30(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t rec = part(arg(ctx, 1), arg(ctx, 3));
    const uint32_t list = arg(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    xlate::write(rdram, node, SceneNode::lit, xlate::read(rdram, rec, ModelRecord::lit));
    const uint32_t vertices = xlate::read(rdram, rec, ModelRecord::vertices);
    // The count is a signed byte, so a part has at most 127 vertices; it is widened for the call
    // and for the draw record's 16-bit field.
    const int8_t count = xlate::read(rdram, rec, ModelRecord::vertex_count);
    xlate::write(rdram, node, SceneNode::vertices, vertices);
    call(func_80001808, rdram, ctx, node, widened(count));
    const uint32_t d = first_record(rdram, node);
    // Without a draw record the node keeps its lighting and vertex address, but no range or list
    // is attached.
    if (d == 0) {
        return;
    }
    xlate::write(rdram, d, DrawRecord::kind, DrawRecordKind::range);
    xlate::write(rdram, d, DrawRecord::range_vertices, vertices);
    xlate::write(rdram, d, DrawRecord::range_count, static_cast<int16_t>(count));
    xlate::write(rdram, d, DrawRecord::range_slot,
                 static_cast<int16_t>(xlate::read(rdram, rec, ModelRecord::first_slot)));
    // The list comes from the caller and is stored even when zero, unlike in func_80005EA4, which
    // picks one from the record. The node's tree links are left alone here.
    xlate::write(rdram, d, DrawRecord::display_list, list);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80008A30, 0x90, func_80008A30);
