// Model files into ModelRecords: vertices expanded to the RSP's 16-byte form,
// faces paired into two-triangle commands, and a main list that sets the
// untextured render state and branches to the faces.
#include "game/engine/models.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "mesh_lists.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;

namespace {

constexpr uint8_t kVertexCountMask = static_cast<uint8_t>(ModelFileFlags::vertex_count_mask);
constexpr uint8_t kLit = static_cast<uint8_t>(ModelFileFlags::lit);
// Texel coordinates are 10.5 fixed point; a quarter texel is added.
constexpr uint32_t kTexelShift = 5;
// The OR acts as an addition because the shift by kTexelShift leaves the low five bits clear; 8 of
// 32 steps is a quarter.
constexpr uint32_t kQuarterTexel = 8;

// Opaque surface in both blender cycles; shade times shade alpha.
constexpr uint32_t kOpaqueSurface = 0x0F0A4000;
constexpr uint32_t kShadeCombineHigh = 0xFC45FE8B;
constexpr uint32_t kShadeCombineLow = 0xFFFFF9FC;

// Triangle commands hold vertex indices doubled. Masking to seven bits first keeps each doubled
// index within its byte (127 becomes 254) and leaves the top byte free for a command; indices 1,
// 2, 3 give 0x00020406.
uint32_t face_bytes(uint32_t i0, uint32_t i1, uint32_t i2) {
    return (((i0 & 0x7F) * 2) << 16) | (((i1 & 0x7F) * 2) << 8) | ((i2 & 0x7F) * 2);
}

uint32_t face_word(const uint8_t* rdram, uint32_t face) {
    return face_bytes(xlate::rd_u8(rdram, face), xlate::rd_u8(rdram, face + 1), xlate::rd_u8(rdram, face + 2));
}

uint32_t allocate(uint8_t* rdram, xlate_context* ctx, uint32_t size) {
    return block_or_exit(call(func_800007F4, rdram, ctx, size), "func_80005D20", size);
}

} // namespace

// Face list: two triangles per command, an odd last face alone, then a pipe
// sync and the end.
extern "C" void func_80005AE0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const uint32_t file = arg(ctx, 1);
    const int32_t faces = xlate::read(rdram, record, ModelRecord::face_count);
    // The whole flags byte is taken as the vertex count, which holds only because func_80005D20
    // writes the masked count back before calling here. With the lit bit still in it, first_face
    // would miss the faces, which directly follow the packed vertices.
    const uint32_t vertices = xlate::read(rdram, file, ModelFileHeader::flags);
    const uint32_t first_face = file + ModelFileHeader::size + kPackedVertexSize * vertices;
    const uint32_t list_block = xlate::read(rdram, record, ModelRecord::face_list);
    ListWriter list(rdram, block_or_exit(list_block, "func_80005AE0", 16));
    int32_t k = 0;
    // Stopping at faces - 1 keeps a pair from reaching past the last face. Five faces give pairs
    // at k = 0 and 2 and leave face 4 for the single command below; one face or none skips the
    // loop.
    for (; k < faces - 1; k += 2) {
        const uint32_t face = first_face + kPackedFaceSize * static_cast<uint32_t>(k);
        list.put(display_list::command(display_list::kTri2) | face_word(rdram, face),
                 face_word(rdram, face + kPackedFaceSize));
    }
    if ((faces & 1) != 0) {
        const uint32_t face = first_face + kPackedFaceSize * static_cast<uint32_t>(faces - 1);
        list.put(display_list::command(display_list::kTri1), face_word(rdram, face));
    }
    list.put(display_list::command(display_list::kPipeSync), 0);
    list.put(display_list::command(display_list::kEndList), 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005AE0, 0x134, func_80005AE0);

// Vertex expansion: scaled signed coordinates around the file's bases, texel
// coordinates in 10.5 fixed point, colour bytes copied, alpha 255.
extern "C" void func_80005C14(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t destination = arg(ctx, 0);
    const uint32_t file = arg(ctx, 1);
    // Stored as one less, so a zero in the file means a scale of one.
    const int32_t scale = xlate::read(rdram, file, ModelFileHeader::scale_minus_one) + 1;
    const uint32_t count = xlate::read(rdram, file, ModelFileHeader::flags) & kVertexCountMask;
    const int32_t bases[3] = {xlate::read(rdram, file, ModelFileHeader::x_base),
                              xlate::read(rdram, file, ModelFileHeader::y_base),
                              xlate::read(rdram, file, ModelFileHeader::z_base)};
    // One byte holds both bases, each a multiple of 16: the high nibble for s, the low one for t.
    // 0x3A gives s_base 48 and t_base 160.
    const uint32_t texture_bases = xlate::read(rdram, file, ModelFileHeader::texture_bases);
    const uint32_t s_base = texture_bases & 0xF0;
    const uint32_t t_base = (texture_bases & 0x0F) * 16;
    for (uint32_t i = 0; i < count; i++) {
        const uint32_t in = file + ModelFileHeader::size + PackedVertex::size * i;
        const uint32_t out = destination + RspVertex::size * i;
        const auto coordinate = [&](uint32_t c) {
            // The base counts in steps of 16 packed units and is added before scaling: packed 5,
            // base 2 and scale 4 give (5 + 32) * 4 = 148. The result has to fit a signed halfword,
            // as the cast drops the higher bits.
            return static_cast<int16_t>((xlate::read(rdram, in, PackedVertex::position, c) + 16 * bases[c]) * scale);
        };
        xlate::write(rdram, out, RspVertex::x, coordinate(0));
        xlate::write(rdram, out, RspVertex::y, coordinate(1));
        xlate::write(rdram, out, RspVertex::z, coordinate(2));
        xlate::write(rdram, out, RspVertex::flag, uint16_t{0});
        // A packed 3 with a base of 16 gives 19 << 5 = 608, and 616 with the quarter texel, which
        // reads as 19.25 texels.
        const uint32_t s = ((xlate::read(rdram, in, PackedVertex::s) + s_base) << kTexelShift) | kQuarterTexel;
        const uint32_t t = ((xlate::read(rdram, in, PackedVertex::t) + t_base) << kTexelShift) | kQuarterTexel;
        xlate::write(rdram, out, RspVertex::s, static_cast<int16_t>(s));
        xlate::write(rdram, out, RspVertex::t, static_cast<int16_t>(t));
        xlate::write(rdram, out, RspVertex::red, xlate::read(rdram, in, PackedVertex::colour, 0));
        xlate::write(rdram, out, RspVertex::green, xlate::read(rdram, in, PackedVertex::colour, 1));
        xlate::write(rdram, out, RspVertex::blue, xlate::read(rdram, in, PackedVertex::colour, 2));
        xlate::write(rdram, out, RspVertex::alpha, uint8_t{0xFF});
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005C14, 0x10C, func_80005C14);

// Model load: header bytes into the record, then vertices, face list and
// main list in their own heap blocks; the file buffer goes back at the end.
extern "C" void func_80005D20(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    // Takes off the sign extension func_80005E7C puts on: id -1 arrives as 0xFFFFFFFF and is
    // looked up as 0xFFFF.
    const uint32_t id = arg(ctx, 1) & 0xFFFF;
    const StackFrame stack(ctx, 0x40);
    const uint32_t info = stack.at(0x18);
    const uint32_t loaded = stack.at(0x28);

    call(func_80004D24, rdram, ctx, info, id);
    const uint32_t unpacked = xlate::read(rdram, info, FileInfo::unpacked_size);
    const uint32_t file = allocate(rdram, ctx, unpacked);
    call(func_80004DDC, rdram, ctx, loaded, id, file);

    const uint8_t flags = xlate::read(rdram, file, ModelFileHeader::flags);
    xlate::write(rdram, record, ModelRecord::lit, flags & kLit);
    // func_80005AE0 reads this byte as a plain count, so the lit bit must be gone before the face
    // list is built. The local copy in flags still has it.
    xlate::write(rdram, file, ModelFileHeader::flags, flags & kVertexCountMask);
    const uint8_t vertices = flags & kVertexCountMask;
    const uint8_t bound = xlate::read(rdram, file, ModelFileHeader::bound_counts);
    xlate::write(rdram, record, ModelRecord::loaded, 1);
    xlate::write(rdram, record, ModelRecord::vertex_count, vertices);
    xlate::write(rdram, record, ModelRecord::face_count, xlate::read(rdram, file, ModelFileHeader::face_count));
    // Two counts share a byte: 0x52 gives 5 for the first range and 2 for the second.
    xlate::write(rdram, record, ModelRecord::first_range_count, bound >> 4);
    xlate::write(rdram, record, ModelRecord::second_range_count, bound & 0x0F);

    // Without vertices no block is taken and the record's pointer keeps what it held before, zero
    // if func_80005E44 cleared the record. The same goes for both list pointers when there are no
    // faces.
    if (vertices > 0) {
        const uint32_t block = allocate(rdram, ctx, vertices * RspVertex::size);
        xlate::write(rdram, record, ModelRecord::vertices, block);
        call(func_80005C14, rdram, ctx, block, file);
    }
    const int32_t faces = xlate::read(rdram, record, ModelRecord::face_count);
    if (faces > 0) {
        // Eight bytes for each pair and room for five more commands, of which an odd face, the
        // sync and the end use at most three. Five faces get 2 * 8 + 40 = 56 bytes and fill 40.
        const uint32_t face_list_bytes = static_cast<uint32_t>(faces / 2) * 8 + 40;
        // Both blocks must be in the record before the two list builders run, as these are given
        // the record and not the block addresses.
        xlate::write(rdram, record, ModelRecord::face_list, allocate(rdram, ctx, face_list_bytes));
        xlate::write(rdram, record, ModelRecord::display_list, allocate(rdram, ctx, kMainListBytes));
        call(func_80005AE0, rdram, ctx, record, file);
        call(func_80007304, rdram, ctx, record);
    }
    // The file can go only now: the vertex expansion and the face list both read packed data from
    // it.
    call(func_800008FC, rdram, ctx, file);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005D20, 0x124, func_80005D20);

// Puts a record into its empty state by zeroing counts and pointers. It frees nothing, so blocks
// the record still owns must be released beforehand or their addresses are lost. The lit field is
// left alone; func_80005D20 sets it on every load.
extern "C" void func_80005E44(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    xlate::write(rdram, record, ModelRecord::loaded, uint8_t{0});
    xlate::write(rdram, record, ModelRecord::face_count, int8_t{0});
    xlate::write(rdram, record, ModelRecord::vertex_count, int8_t{0});
    xlate::write(rdram, record, ModelRecord::first_slot, int8_t{0});
    xlate::write(rdram, record, ModelRecord::first_range_count, int8_t{0});
    xlate::write(rdram, record, ModelRecord::second_range_count, int8_t{0});
    xlate::write(rdram, record, ModelRecord::vertices, 0u);
    xlate::write(rdram, record, ModelRecord::display_list, 0u);
    xlate::write(rdram, record, ModelRecord::face_list, 0u);
    xlate::write(rdram, record, ModelRecord::texels, 0u);
    xlate::write(rdram, record, ModelRecord::palette, 0u);
    xlate::write(rdram, record, ModelRecord::first_range_record, 0u);
    xlate::write(rdram, record, ModelRecord::second_range_record, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005E44, 0x38, func_80005E44);

// The load as every caller uses it, with the id as a signed halfword.
extern "C" void func_80005E7C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    call(func_80005D20, rdram, ctx, arg(ctx, 0), id);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005E7C, 0x30, func_80005E7C);

// Main list of an untextured model.
extern "C" void func_80007304(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    ListWriter list = main_list_writer(rdram, record, "func_80007304");
    put_vertex_cull(list, rdram, record);
    // The state goes ahead of the faces because the face list holds triangles, a sync and the end,
    // but no render state of its own.
    list.put(kRenderModeCommand, kOpaqueSurface);
    list.put(kShadeCombineHigh, kShadeCombineLow);
    put_faces_or_end(list, rdram, record);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80007304, 0x100, func_80007304);
