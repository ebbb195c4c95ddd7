// Joint meshes: an extra mesh on a body node of an entity, textured with
// the node's part image, whose list is rebuilt on request with the faces
// that turn away from the node's reference point left out. Three list
// buffers are filled in turn, so the one being drawn is never rewritten.
#include <cstdint>
#include <cstdio>

#include "display_list/commands.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/file_table.h"
#include "game/engine/file_table_records.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/vector_records.h"
#include "game/system_library/matrix_kit.h"
#include "mesh_lists.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::engine;
namespace dl = display_list;

namespace {

// Each entity and node has a mesh record that owns a model file, a face table, a direction table
// and three list buffers, all heap blocks. func_8000F594 must zero these records before the first
// load, because a nonzero word is taken for a block to free. func_8000F2A8 loads a mesh and takes
// over one of the node's draw records; func_8000EE00 then writes the texture set-up, refreshes the
// directions, tests the faces and puts the finished list into that draw record. func_8000F630
// gives the blocks back, after which a rebuild is refused until the next load.
constexpr uint32_t kBuffers = 3;
// Room for the commands that are not faces: the texture set-up, the closing sync and the end. The
// face part of a buffer is sized at one command a face, though a pair of faces shares one.
constexpr uint32_t kListSlack = 512;
constexpr uint32_t kDirectionBytes = 12;
constexpr uint32_t kFaceBytes = 4;
constexpr uint8_t kVertexCountMask = xlate::bits(ModelFileFlags::vertex_count_mask);
constexpr uint32_t kChainLimit = 512; // the draw-record pool holds no more
// Addresses in the image commands go to the display hardware, which needs them without the
// processor's segment bit.
constexpr uint32_t kPhysicalMask = ~kKseg0;

uint32_t mesh_of(uint32_t n, uint32_t m) {
    return EntityJointMeshes::meshes.at(kJointMeshes.at(n), m);
}
uint32_t part_record(uint32_t n, uint32_t m) {
    return kEntityRecords.at(n) + ModelRecord::size * m;
}
uint32_t body_node(uint32_t n, uint32_t m) {
    return EntityNodes::nodes.at(kBodyNodes.at(n), m);
}

// Entity and node as signed halfwords; the entity is taken mod 4, a node
// outside the body is refused.
bool mesh_arguments(const xlate_context* ctx, const char* routine, uint32_t& n, uint32_t& m) {
    n = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & (kEntities - 1);
    const int16_t node = static_cast<int16_t>(arg(ctx, 1));
    if (node < 0 || node >= static_cast<int16_t>(kEntityParts)) {
        std::fprintf(stderr, "[brx] %s: node %d is outside the body; nothing done\n", routine, node);
        return false;
    }
    m = static_cast<uint32_t>(node);
    return true;
}

void replace_block(uint8_t* rdram, xlate_context* ctx, uint32_t mesh, uint32_t offset, uint32_t size,
                   const char* routine) {
    const uint32_t old = xlate::rd_u32(rdram, mesh + offset);
    if (old != 0) {
        // The old block goes back first so that its space can serve the new one; its contents are
        // lost. The word holds a stale address until the next statement, which either stores a
        // real block or ends the process.
        call(func_800008FC, rdram, ctx, old);
    }
    xlate::wr_u32(rdram, mesh + offset, block_or_exit(call(func_800007F4, rdram, ctx, size), routine, size));
}

// Frame of the direction walk: outgoing arguments, then the transformed point.
constexpr uint32_t kPoint = 0x20, kDirectionFrame = 0x30;

void transform_into(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t matrix, const Vec3& p,
                    uint32_t out) {
    // The matrix and the point's three coordinates fill the four register arguments, so the
    // addresses for the result go on the stack. The floats travel as their bit patterns.
    for (uint32_t a = 0; a < 3; a++) {
        stack.set_argument(rdram, a, out + 4 * a);
    }
    call(func_80013950, rdram, ctx, matrix, float_word(p.x), float_word(p.y), float_word(p.z));
}

// Directions of func_8000EB7C; an index at or past `limit` (the mesh's
// vertex count) is not written.
void write_directions(uint8_t* rdram, xlate_context* ctx, uint32_t node, uint32_t out, uint32_t limit) {
    // A node without records returns early and leaves the directions as they were.
    uint32_t record = xlate::read(rdram, node, SceneNode::first_record);
    if (record == 0) {
        return;
    }
    const StackFrame stack(ctx, kDirectionFrame);
    const uint32_t point = stack.at(kPoint);
    const Vec3 centroid{xlate::read(rdram, record, DrawRecord::centroid, 0),
                        xlate::read(rdram, record, DrawRecord::centroid, 1),
                        xlate::read(rdram, record, DrawRecord::centroid, 2)};
    // The reference point is the first record's centroid, carried through the node's own global
    // matrix. Every direction below is measured from it, also those of later records in the chain.
    transform_into(rdram, ctx, stack, xlate::address_of(node, SceneNode::global_matrix[0]), centroid, point);
    const Vec3 origin = read_vec3f(rdram, point);
    for (uint32_t k = 0; record != 0 && k < kChainLimit; k++, record = xlate::read(rdram, record, DrawRecord::next)) {
        const uint32_t owner = xlate::read(rdram, record, DrawRecord::node);
        const int32_t count = xlate::read(rdram, record, DrawRecord::range_count);
        const int32_t first = xlate::read(rdram, record, DrawRecord::range_slot);
        const uint32_t vertices = xlate::read(rdram, record, DrawRecord::range_vertices);
        for (int32_t i = 0; i < count; i++) {
            const int32_t index = first + i;
            // The direction table is a heap block of exactly `limit` entries for a loaded mesh, so
            // a write past it would damage the next block. A range at slot 5 with 3 vertices fills
            // entries 5 to 7, from byte 60 on; with a limit of 7 the last is skipped.
            if (index < 0 || static_cast<uint32_t>(index) >= limit) {
                continue;
            }
            const uint32_t v = vertices + RspVertex::size * static_cast<uint32_t>(i);
            const Vec3 p{static_cast<float>(xlate::read(rdram, v, RspVertex::x)),
                         static_cast<float>(xlate::read(rdram, v, RspVertex::y)),
                         static_cast<float>(xlate::read(rdram, v, RspVertex::z))};
            // The record names the node whose matrix moves its vertices, and that may differ from
            // the node asked for. Both points have to be in the same global space before they are
            // subtracted.
            transform_into(rdram, ctx, stack, xlate::address_of(owner, SceneNode::global_matrix[0]), p, point);
            const Vec3 q = read_vec3f(rdram, point);
            const uint32_t slot = out + kDirectionBytes * static_cast<uint32_t>(index);
            write_vec3f(rdram, slot, {q.x - origin.x, q.y - origin.y, q.z - origin.z});
            call(func_80013B60, rdram, ctx, slot, slot + 4, slot + 8);
        }
    }
}

uint32_t doubled(uint8_t index) {
    // Triangle commands carry each vertex index times two, in one byte. Vertices 1, 2 and 3 pack
    // to 0x020406.
    return (static_cast<uint32_t>(index) * 2) & 0xFF;
}
uint32_t triangle(const uint8_t (&v)[3]) {
    return doubled(v[0]) << 16 | doubled(v[1]) << 8 | doubled(v[2]);
}

} // namespace

extern "C" void func_8000E5F0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    ListWriter list(rdram, arg(ctx, 1));
    const uint32_t h = xlate::read(rdram, record, ModelRecord::texels);
    const uint32_t log_w = xlate::read(rdram, h, ImageFileHeader::log2_width);
    const uint32_t log_h = xlate::read(rdram, h, ImageFileHeader::log2_height);
    const int16_t w = static_cast<int16_t>(1u << (log_w & 31));
    const int16_t ht = static_cast<int16_t>(1u << (log_h & 31));
    xlate::write(rdram, record, ModelRecord::texture_width, w);
    xlate::write(rdram, record, ModelRecord::texture_height, ht);
    const bool eight_bit = xlate::read(rdram, h, ImageFileHeader::format) == kImageFormat8Bit;
    const uint32_t cms = xlate::read(rdram, h, ImageFileHeader::clamp_s) & 3;
    const uint32_t cmt = xlate::read(rdram, h, ImageFileHeader::clamp_t) & 3;
    const uint32_t masks = log_w & 0xF, maskt = log_h & 0xF;
    // Wrap modes and size masks for both axes in one word, used for the load tile and the drawing
    // tile alike. With cmt 2, maskt 6, cms 0 and masks 5 it is 0x98050.
    const uint32_t tile_modes = cmt << 18 | maskt << 14 | cms << 8 | masks << 4;
    const int32_t texels = static_cast<int32_t>(w) * ht;
    const int32_t t = eight_bit ? (texels + 1) >> 1 : (texels + 3) >> 2;
    const int32_t line = eight_bit ? (w + 7) >> 3 : ((w >> 1) + 7) >> 3;
    const int32_t words = eight_bit ? w >> 3 : w >> 4;
    // The load takes its last unit, not a count, and is capped at 2048 units: t 1024 gives 1023.
    const uint32_t lrs = static_cast<uint32_t>(t < 2048 ? t - 1 : 2047) & 0xFFF;
    // This is 2048 divided by the words in a row, rounded up: 4 words give 2051 / 4 = 512. A 4-bit
    // image 8 texels wide has no whole word in a row, and the fixed 2048 avoids a division by
    // zero.
    const uint32_t dxt = static_cast<uint32_t>(words >= 1 ? (words + 2047) / words : 2048) & 0xFFF;

    list.put(0xB900031D, 0x0F0A7008);
    list.put(0xFC15FE2B, 0xFFFFF3F9);
    list.put(dl::command(dl::kTextureImage) | 0x100000,
             xlate::read(rdram, record, ModelRecord::palette) & kPhysicalMask);
    list.put(dl::command(dl::kTileSync), 0);
    list.put(dl::command(dl::kSetTile) | 0x100, 0x07000000);
    list.put(dl::command(dl::kLoadSync), 0);
    // The count field, from bit 14 up, holds the entries less one: 255 for the 8-bit palette and
    // 15 for the 4-bit one.
    list.put(dl::command(dl::kLoadTlut), eight_bit ? 0x073FC000 : 0x0703C000);
    list.put(dl::command(dl::kPipeSync), 0);
    list.put(dl::command(dl::kTextureImage) | 0x500000, (h + ImageFileHeader::size) & kPhysicalMask);
    list.put(dl::command(dl::kSetTile) | 0x500000, 0x07000000 | tile_modes);
    list.put(dl::command(dl::kLoadSync), 0);
    list.put(dl::command(dl::kLoadBlock), 0x07000000 | lrs << 12 | dxt);
    list.put(dl::command(dl::kPipeSync), 0);
    list.put((eight_bit ? 0xF5480000 : 0xF5400000) | (static_cast<uint32_t>(line) & 0x1FF) << 9, tile_modes);
    // The tile's far corner is in quarter texels: a width of 64 gives 63 * 4 = 252.
    list.put(dl::command(dl::kSetTileSize),
             ((static_cast<uint32_t>((w - 1) * 4) & 0xFFC) << 12) | (static_cast<uint32_t>((ht - 1) * 4) & 0xFFC));
    // The result is the address of the end command, not the one after it. The list is complete as
    // it stands, and a caller can also go on writing there, replacing the end with its own
    // commands.
    const uint32_t end = list.at();
    list.put(dl::command(dl::kEndList), 0);
    ctx->r2 = xlate::n64_reg(end);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000E5F0, 0x58C, func_8000E5F0);

extern "C" void func_8000EB7C(uint8_t* rdram, xlate_context* ctx) {
    // No limit applies here: the caller's table must have room for the highest index in the
    // chain's ranges, at 12 bytes an entry.
    write_directions(rdram, ctx, arg(ctx, 0), arg(ctx, 1), UINT32_MAX);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000EB7C, 0x1A4, func_8000EB7C);

extern "C" void func_8000ED20(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t out = arg(ctx, 0);
    const uint32_t face = arg(ctx, 1);
    const uint32_t dirs = arg(ctx, 2);
    const Vec3 d1 = read_vec3f(rdram, dirs + kDirectionBytes * xlate::rd_u8(rdram, face + 1));
    const Vec3 d2 = read_vec3f(rdram, dirs + kDirectionBytes * xlate::rd_u8(rdram, face + 2));
    const Vec3 d3 = read_vec3f(rdram, dirs + kDirectionBytes * xlate::rd_u8(rdram, face + 3));
    // The normal is the cross product of two successive edges, so the order of the vertices sets
    // its side, and its length is left as it comes. Directions (0,0,0), (1,0,0), (1,1,0) give
    // (0,0,1); two equal corners give zero.
    const Vec3 a{d2.x - d1.x, d2.y - d1.y, d2.z - d1.z};
    const Vec3 b{d3.x - d2.x, d3.y - d2.y, d3.z - d2.z};
    write_vec3f(rdram, out, {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000ED20, 0xE0, func_8000ED20);

// Frame of the rebuild: outgoing arguments, the normal and the mean direction.
constexpr uint32_t kNormal = 0x18, kMean = 0x28, kRebuildFrame = 0x38;

// A mesh never loaded has no buffer to write, and one whose draw-record
// word is 0 hands its list to nobody.
extern "C" void func_8000EE00(uint8_t* rdram, xlate_context* ctx) {
    uint32_t n = 0, m = 0;
    if (!mesh_arguments(ctx, "func_8000EE00", n, m)) {
        return;
    }
    const uint32_t mesh = mesh_of(n, m);
    const uint32_t file = xlate::read(rdram, mesh, JointMesh::model_file);
    const int32_t next = xlate::read(rdram, mesh, JointMesh::next_buffer);
    // The double remainder keeps the index in 0 to 2 for a negative word too: -1 gives (-1 + 3) %
    // 3 = 2.
    const uint32_t d = static_cast<uint32_t>((next % 3 + 3) % 3);
    const uint32_t buffer = xlate::read(rdram, mesh, JointMesh::buffers, d);
    if (file == 0 || buffer == 0) {
        std::fprintf(stderr, "[brx] func_8000EE00: entity %u node %u has no mesh loaded; nothing done\n", n, m);
        return;
    }
    const StackFrame stack(ctx, kRebuildFrame);
    // Writing starts on the end command of the texture set-up, so the first command added below
    // takes its place.
    ListWriter list(rdram, call(func_8000E5F0, rdram, ctx, part_record(n, m), buffer));
    const uint32_t dirs = xlate::read(rdram, mesh, JointMesh::directions);
    const uint32_t vertex_count = xlate::read(rdram, file, ModelFileHeader::flags) & kVertexCountMask;
    write_directions(rdram, ctx, body_node(n, m), dirs, vertex_count);

    const uint32_t faces = xlate::read(rdram, mesh, JointMesh::faces);
    const uint32_t face_count = xlate::read(rdram, file, ModelFileHeader::face_count);
    // Kept faces go out in pairs, the first waiting in `held` for the second. Five kept faces make
    // two double commands, and the one left over is written after the loop.
    bool pending = false;
    uint8_t held[3] = {};
    for (uint32_t f = 0; f < face_count; f++) {
        const uint32_t entry = faces + kFaceBytes * f;
        const uint8_t v[3] = {xlate::rd_u8(rdram, entry + 1), xlate::rd_u8(rdram, entry + 2),
                              xlate::rd_u8(rdram, entry + 3)};
        // Only faces that the load flagged with 1 are tested; the others are drawn whichever way
        // they face.
        if (xlate::rd_u8(rdram, entry) == 1) {
            call(func_8000ED20, rdram, ctx, stack.at(kNormal), entry, dirs);
            const Vec3 normal = read_vec3f(rdram, stack.at(kNormal));
            Vec3 sum{0.0f, 0.0f, 0.0f};
            for (const uint8_t i : v) {
                const Vec3 dir = read_vec3f(rdram, dirs + kDirectionBytes * i);
                sum = {sum.x + dir.x, sum.y + dir.y, sum.z + dir.z};
            }
            const uint32_t mean = stack.at(kMean);
            write_vec3f(rdram, mean, {sum.x / 3.0f, sum.y / 3.0f, sum.z / 3.0f});
            call(func_80013B60, rdram, ctx, mean, mean + 4, mean + 8);
            const Vec3 g = read_vec3f(rdram, mean);
            // The mean direction runs from the reference point out to the face, so a negative
            // product means the normal points back toward that point, and the face is dropped. A
            // normal of (0,0,1) with a mean of (0,0,-1) gives -1. A zero product, as from a face
            // without area, keeps the face.
            if (normal.x * g.x + normal.y * g.y + normal.z * g.z < 0.0f) {
                continue;
            }
        }
        if (!pending) {
            held[0] = v[0], held[1] = v[1], held[2] = v[2];
            pending = true;
            continue;
        }
        list.put(dl::command(dl::kTri2) | triangle(held), triangle(v));
        pending = false;
    }
    if (pending) {
        list.put(dl::command(dl::kTri1), triangle(held));
    }
    list.put(dl::command(dl::kPipeSync), 0);
    list.put(dl::command(dl::kEndList), 0);
    const uint32_t record = xlate::read(rdram, mesh, JointMesh::draw_record);
    if (record != 0) {
        // The draw record gets the buffer only after the end command is in it, so it never names a
        // half-written list. As the index then moves on by one, this buffer is rewritten at the
        // third rebuild from now.
        xlate::write(rdram, record, DrawRecord::display_list, buffer);
    }
    xlate::write(rdram, mesh, JointMesh::next_buffer, static_cast<int16_t>((d + 1) % kBuffers));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000EE00, 0x4A8, func_8000EE00);

constexpr uint32_t kInfo = 0x18, kLoadFrame = 0x28;

extern "C" void func_8000F2A8(uint8_t* rdram, xlate_context* ctx) {
    uint32_t n = 0, m = 0;
    if (!mesh_arguments(ctx, "func_8000F2A8", n, m)) {
        return;
    }
    const uint32_t id = arg(ctx, 2);
    const uint32_t mesh = mesh_of(n, m);
    const StackFrame stack(ctx, kLoadFrame);
    const uint32_t info = stack.at(kInfo);
    // The file's unpacked size has to be known before its block can be allocated, so the info is
    // fetched ahead of the contents.
    call(func_80004D24, rdram, ctx, info, id);
    const uint32_t size = xlate::read(rdram, info, FileInfo::unpacked_size);
    replace_block(rdram, ctx, mesh, JointMesh::model_file.offset, size, "func_8000F2A8");
    const uint32_t file = xlate::read(rdram, mesh, JointMesh::model_file);
    call(func_80004DDC, rdram, ctx, info, id, file);
    const uint8_t flags = xlate::read(rdram, file, ModelFileHeader::flags);
    // Only the vertex count stays in the flags byte, and the sizes and offsets below rely on that.
    // With 12 vertices and 20 faces, the directions take 144 bytes and the face table 80.
    xlate::write(rdram, file, ModelFileHeader::flags, flags & kVertexCountMask);
    const uint32_t v = xlate::read(rdram, file, ModelFileHeader::flags);
    const uint32_t f = xlate::read(rdram, file, ModelFileHeader::face_count);
    replace_block(rdram, ctx, mesh, JointMesh::faces.offset, f * kFaceBytes, "func_8000F2A8");
    replace_block(rdram, ctx, mesh, JointMesh::directions.offset, v * kDirectionBytes, "func_8000F2A8");
    for (uint32_t b = 0; b < kBuffers; b++) {
        replace_block(rdram, ctx, mesh, JointMesh::buffers.offset + 4 * b, f * dl::kCommandBytes + kListSlack,
                      "func_8000F2A8");
    }
    const uint32_t record = part_record(n, m);
    // The sum of the part's two range counts parts the mesh's vertex indices: a face with at least
    // one index below it is flagged for the direction test. With a sum of 8, face (3, 9, 10) gets
    // 1 and face (8, 9, 10) gets 0.
    const int32_t t = static_cast<int32_t>(xlate::read(rdram, record, ModelRecord::second_range_count)) +
                      xlate::read(rdram, record, ModelRecord::first_range_count);
    const uint32_t faces = xlate::read(rdram, mesh, JointMesh::faces);
    // The faces follow the vertices in the file. Each is copied behind a flag byte, which is why
    // the table has its own stride of 4.
    const uint32_t file_faces = file + ModelFileHeader::size + PackedVertex::size * v;
    for (uint32_t i = 0; i < f; i++) {
        bool tested = false;
        for (uint32_t k = 0; k < 3; k++) {
            const uint8_t index = xlate::rd_u8(rdram, file_faces + kPackedFaceSize * i + k);
            xlate::wr_u8(rdram, faces + kFaceBytes * i + 1 + k, index);
            tested = tested || static_cast<int32_t>(index) < t;
        }
        xlate::wr_u8(rdram, faces + kFaceBytes * i, tested ? 1 : 0);
    }
    uint32_t draw = xlate::read(rdram, body_node(n, m), SceneNode::first_record);
    for (uint32_t k = 0; draw != 0 && k < kChainLimit; k++) {
        const uint32_t next = xlate::read(rdram, draw, DrawRecord::next);
        // The walk stops at the first record that has a list, or at the last record if none has,
        // which the check after the loop tells apart.
        if (xlate::read(rdram, draw, DrawRecord::display_list) != 0 || next == 0) {
            break;
        }
        draw = next;
    }
    if (draw != 0 && xlate::read(rdram, draw, DrawRecord::display_list) != 0) {
        // The record's former list is unlinked here, so it carries none until a rebuild puts in
        // one of the mesh's buffers. If no record had a list, the mesh keeps the draw record word
        // it had.
        xlate::write(rdram, draw, DrawRecord::display_list, 0u);
        xlate::write(rdram, mesh, JointMesh::draw_record, draw);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000F2A8, 0x2EC, func_8000F2A8);

extern "C" void func_8000F594(uint8_t* rdram, xlate_context*) {
    for (uint32_t n = 0; n < kEntities; n++) {
        for (uint32_t m = 0; m < kEntityParts; m++) {
            const uint32_t mesh = mesh_of(n, m);
            xlate::write(rdram, mesh, JointMesh::unused, int16_t{0});
            xlate::write(rdram, mesh, JointMesh::next_buffer, int16_t{0});
            // The block words are zeroed without being freed. Over loaded meshes this would lose
            // their blocks for good, so func_8000F630 has to come first there.
            xlate::write(rdram, mesh, JointMesh::faces, 0u);
            xlate::write(rdram, mesh, JointMesh::model_file, 0u);
            xlate::write(rdram, mesh, JointMesh::directions, 0u);
            for (uint32_t b = 0; b < kBuffers; b++) {
                xlate::write(rdram, mesh, JointMesh::buffers, b, 0u);
            }
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000F594, 0x9C, func_8000F594);

extern "C" void func_8000F630(uint8_t* rdram, xlate_context* ctx) {
    for (uint32_t n = 0; n < kEntities; n++) {
        for (uint32_t m = 0; m < kEntityParts; m++) {
            const uint32_t mesh = mesh_of(n, m);
            for (const uint32_t offset :
                 {JointMesh::model_file.offset, JointMesh::faces.offset, JointMesh::directions.offset,
                  JointMesh::buffers.offset, JointMesh::buffers.offset + 4, JointMesh::buffers.offset + 8}) {
                const uint32_t block = xlate::rd_u32(rdram, mesh + offset);
                if (block != 0) {
                    call(func_800008FC, rdram, ctx, block);
                    // Zeroing the word after the free keeps a second call, or the next load, from
                    // freeing the same block again.
                    xlate::wr_u32(rdram, mesh + offset, 0);
                }
            }
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000F630, 0x120, func_8000F630);

extern "C" void func_8000F750(uint8_t*, xlate_context* ctx) {
    // Both return registers are set to fixed values, and no argument or memory is read.
    ctx->r2 = 4;
    ctx->r3 = 23;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000F750, 0xC, func_8000F750);
