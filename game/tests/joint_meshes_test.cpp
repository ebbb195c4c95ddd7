// Joint meshes: the texture loads of the part image for each texel layout,
// the mesh loaded from its file taking over a draw record's list, the
// rebuild's facing test with pairs and single triangles, the three buffers in
// turn, clearing and freeing, and a full heap.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file_rom_fixture.h"
#include "game/engine/addresses.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/heap.h"
#include "game/engine/heap_records.h"
#include "game/engine/scene_records.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using namespace brx::engine;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

constexpr uint32_t kMeshRecord = 0x80140000;
constexpr uint32_t kTexels = 0x80141000;
constexpr uint32_t kMeshPalette = 0x80142000;
constexpr uint32_t kList = 0x80143000;
// At 8 bytes each, the texture commands take 120 bytes, so the geometry of a list starts at offset
// 0x78.
constexpr uint32_t kTextureCommands = 15;
constexpr uint16_t kMeshFile = 77;
constexpr uint32_t kEntity = 1, kNode = 3;

// Sizes are given as powers of two: log 5 is 32 texels. The header is 8 bytes and the texels
// follow it. Only the header is written, since the tests look at the commands and not at texel
// values.
void write_image(xlate::test::Rdram& ram, uint32_t record, bool eight_bit, uint8_t log_w, uint8_t log_h) {
    xlate::write(ram, record, ModelRecord::texels, kTexels);
    xlate::write(ram, record, ModelRecord::palette, kMeshPalette);
    ram.fill(kTexels, 8, 0);
    ram.set_u8(kTexels + 2, eight_bit ? 1 : 0);
    ram.set_u8(kTexels + 4, 2); // clamp S
    ram.set_u8(kTexels + 5, 1); // mirror T
    ram.set_u8(kTexels + 6, log_w);
    ram.set_u8(kTexels + 7, log_h);
}

std::vector<uint32_t> words(const xlate::test::Rdram& ram, uint32_t at, uint32_t count) {
    std::vector<uint32_t> w;
    for (uint32_t i = 0; i < count; i++) {
        w.push_back(ram.u32(at + 4 * i));
    }
    return w;
}

// Checks the words of the commands that load the palette and texels. Word 2 * i is the first half
// of command i, and word 2 * i + 1 its second half.
TEST(JointMeshTextures, LoadBlockAndLineFollowTheImage) {
    struct Case {
        const char* what;
        bool eight_bit;
        uint8_t log_w, log_h;
        uint32_t lrs, dxt, line;
    };
    // The line is the row size in 8-byte words, at least 1: 32 texels at 8 bits give 4, at 4 bits
    // 2. dxt is 2048 / line, so 4 gives 512. lrs is the number of 16-bit units less one: 32 x 32
    // at 8 bits is 1024 bytes, so 511. The 128 x 64 image would need 4095 and is held to 2047.
    const Case cases[] = {
        {"32 x 32 at 256 colours", true, 5, 5, 511, 512, 4},
        {"32 x 32 at 16 colours", false, 5, 5, 255, 1024, 2},
        {"4 x 32 at 256 colours", true, 2, 5, 63, 2048, 1},
        {"128 x 64 at 256 colours", true, 7, 6, 2047, 128, 16},
    };
    for (const Case& c : cases) {
        xlate::test::Rdram ram;
        write_image(ram, kMeshRecord, c.eight_bit, c.log_w, c.log_h);
        const uint32_t end = call(func_8000E5F0, ram, regs(kMeshRecord, kList)).v0_u32();
        // The returned address is that of the end command, which is word 30 below. A caller that
        // adds geometry writes from there, over the end.
        EXPECT_EQ(end, kList + 8 * kTextureCommands) << c.what;
        const std::vector<uint32_t> w = words(ram, kList, 2 * (kTextureCommands + 1));
        // Mirror T (1) is at bit 18, the height log at bit 14, clamp S (2) at bit 8 and the width
        // log at bit 4. For 32 x 32 this is 0x54250.
        const uint32_t modes = 1u << 18 | c.log_h << 14 | 2u << 8 | c.log_w << 4;
        // The commands hold addresses with the top bit taken off, here for the palette and below
        // for the texels.
        EXPECT_EQ(w[5], kMeshPalette & 0x7FFFFFFF) << c.what;
        // The last palette index is shifted left by 14: 255 gives 0x3FC000 and 15 gives 0x3C000.
        EXPECT_EQ(w[13], c.eight_bit ? 0x073FC000u : 0x0703C000u) << c.what;
        EXPECT_EQ(w[17], (kTexels + 8) & 0x7FFFFFFF) << c.what;
        EXPECT_EQ(w[19], 0x07000000 | modes) << c.what;
        EXPECT_EQ(w[23], 0x07000000 | c.lrs << 12 | c.dxt) << c.what;
        EXPECT_EQ(w[26], (c.eight_bit ? 0xF5480000 : 0xF5400000) | c.line << 9) << c.what;
        EXPECT_EQ(w[27], modes) << c.what;
        const uint32_t width = 1u << c.log_w, height = 1u << c.log_h;
        // The tile corner is in quarter texels: for a side of 32 it is 31 * 4 = 0x7C, once for
        // each axis.
        EXPECT_EQ(w[29], ((width - 1) * 4 & 0xFFC) << 12 | ((height - 1) * 4 & 0xFFC)) << c.what;
        EXPECT_EQ(w[30], 0xB8000000u) << c.what;
        EXPECT_EQ(xlate::read(ram, kMeshRecord, ModelRecord::texture_width), static_cast<int16_t>(width)) << c.what;
        EXPECT_EQ(xlate::read(ram, kMeshRecord, ModelRecord::texture_height), static_cast<int16_t>(height)) << c.what;
        const auto walk = xlate::test::walk_display_list(ram, kList);
        EXPECT_TRUE(walk.ok()) << c.what << ": " << walk.error;
    }
}

// A square of four vertices on the plane z = 10 in front of the node's
// reference point; faces wound so that they face it, or reversed.
ModelFileFields mesh_file(bool reversed) {
    ModelFileFields f;
    f.lit = true;
    f.vertices = {{0, 0, 10}, {5, 0, 10}, {5, 5, 10}, {0, 5, 10}};
    if (reversed) {
        // The third face is the only one without vertex 0 in both windings, which the threshold
        // case of 1 relies on.
        f.faces = {{0, 2, 1}, {0, 3, 2}, {1, 3, 2}};
    } else {
        f.faces = {{0, 1, 2}, {0, 2, 3}, {1, 2, 3}};
    }
    return f;
}

// Builds everything a mesh load reads: the file in ROM, the node's model record and image, the
// node with its matrix, the vertices, and two linked draw records. Loading the mesh only prepares
// it; func_8000EE00 then builds the display list that geometry() reads.
class JointMeshes : public testing::Test {
protected:
    static constexpr uint32_t kVerticesAt = 0x80150000;
    static constexpr uint32_t kFirst = 0x80151000, kSecond = 0x80151100;
    static constexpr uint32_t kOtherList = 0x80152000;

    void load(bool reversed, uint8_t threshold) {
        load_file_rom(ram, FileTableWriter().compressed(kMeshFile, model_file(mesh_file(reversed))));
        const uint32_t record = kEntityRecords.at(kEntity) + ModelRecord::size * kNode;
        write_image(ram, record, true, 5, 5);
        // The threshold decides which faces are tested: a face with a vertex index below it is
        // dropped when turned away, and the others are drawn untested.
        ram.set_u8(record + 4, threshold);
        ram.set_u8(record + 5, 0);
        const uint32_t node = EntityNodes::nodes.at(kBodyNodes.at(kEntity), kNode);
        ram.fill(node, SceneNode::size, 0);
        // One float every 20 bytes is the diagonal of a 4 x 4 matrix, so the node has the identity
        // and the vertices stay where they are.
        for (uint32_t i = 0; i < 4; i++) {
            ram.set_f32(xlate::address_of(node, SceneNode::global_matrix[0]) + 20 * i, 1.0f);
        }
        const int16_t xy[4][3] = {{0, 0, 10}, {5, 0, 10}, {5, 5, 10}, {0, 5, 10}};
        for (uint32_t i = 0; i < 4; i++) {
            ram.set_u16(kVerticesAt + 16 * i, static_cast<uint16_t>(xy[i][0]));
            ram.set_u16(kVerticesAt + 16 * i + 2, static_cast<uint16_t>(xy[i][1]));
            ram.set_u16(kVerticesAt + 16 * i + 4, static_cast<uint16_t>(xy[i][2]));
        }
        // The first record has a range of four vertices but no list, the second has a list. The
        // load must therefore follow the next link to find the record it takes over.
        for (const uint32_t r : {kFirst, kSecond}) {
            ram.fill(r, DrawRecord::size, 0);
            xlate::write(ram, r, DrawRecord::node, node);
        }
        xlate::write(ram, node, SceneNode::first_record, kFirst);
        xlate::write(ram, kFirst, DrawRecord::next, kSecond);
        xlate::write(ram, kFirst, DrawRecord::range_count, int16_t{4});
        xlate::write(ram, kFirst, DrawRecord::range_vertices, kVerticesAt);
        xlate::write(ram, kSecond, DrawRecord::display_list, kOtherList);
        call(func_8000F2A8, ram, regs(kEntity, kNode, kMeshFile));
    }
    uint32_t mesh() const { return EntityJointMeshes::meshes.at(kJointMeshes.at(kEntity), kNode); }
    // The commands after the texture loads of the list the record now has.
    std::vector<uint32_t> geometry() const {
        const uint32_t list = xlate::read(ram, kSecond, DrawRecord::display_list);
        std::vector<uint32_t> w;
        // Reads up to and including the end command. The size limit stops the loop on a list
        // without one, and the comparison in the test then fails.
        for (uint32_t at = list + 8 * kTextureCommands;; at += 8) {
            w.push_back(ram.u32(at));
            w.push_back(ram.u32(at + 4));
            if (ram.u32(at) == 0xB8000000 || w.size() > 64) {
                return w;
            }
        }
    }

    xlate::test::Rdram ram;
};

// The list of the record taken over is zero after the load; it stays so until a rebuild puts in
// one of the mesh's own buffers.
TEST_F(JointMeshes, LoadingTakesOverTheFirstRecordWithAList) {
    load(false, 0);
    const uint32_t j = mesh();
    EXPECT_EQ(xlate::read(ram, j, JointMesh::draw_record), kSecond);
    EXPECT_EQ(xlate::read(ram, kSecond, DrawRecord::display_list), 0u);
    const uint32_t file = xlate::read(ram, j, JointMesh::model_file);
    EXPECT_EQ(ram.u8(file + 1), 4) << "the lit bit is cleared";
    // Each face is one word with an index per byte, the top byte zero: {0, 2, 3} is stored as
    // 0x00000203.
    EXPECT_EQ(words(ram, xlate::read(ram, j, JointMesh::faces), 3),
              (std::vector<uint32_t>{0x00000102, 0x00000203, 0x00010203}));
}

TEST_F(JointMeshes, FacesTurnedAwayAreLeftOutAndTheRestGoInPairs) {
    struct Case {
        const char* what;
        bool reversed;
        uint8_t threshold;
        std::vector<uint32_t> geometry;
    };
    // Indices are doubled in the commands: {0, 2, 1} becomes 00 04 02. Two faces share a 0xB1
    // command, and an odd one left over goes in a 0xBF command. With a threshold of 1 the two
    // reversed faces that use vertex 0 are tested and dropped, while {1, 3, 2} stays, as 02 06 04.
    // When no face is left, only the two closing commands remain.
    const Case cases[] = {
        {"untested", true, 0, {0xB1000402, 0x00000604, 0xBF000000, 0x00020604, 0xE7000000, 0, 0xB8000000, 0}},
        {"facing", false, 100, {0xB1000204, 0x00000406, 0xBF000000, 0x00020406, 0xE7000000, 0, 0xB8000000, 0}},
        {"turned away", true, 100, {0xE7000000, 0, 0xB8000000, 0}},
        {"only the face without a vertex below 1", true, 1, {0xBF000000, 0x00020604, 0xE7000000, 0, 0xB8000000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load(c.reversed, c.threshold);
        // Read before the rebuild, because the rebuild moves on to the next buffer.
        const int16_t d = xlate::read(ram, mesh(), JointMesh::next_buffer);
        call(func_8000EE00, ram, regs(kEntity, kNode));
        EXPECT_EQ(geometry(), c.geometry);
        const uint32_t list = xlate::read(ram, kSecond, DrawRecord::display_list);
        EXPECT_EQ(list, xlate::read(ram, mesh(), JointMesh::buffers, static_cast<uint32_t>(d)));
        // Triangles draw from the vertex slots the node's own list loads, so
        // only a list without them walks on its own.
        const auto walk = xlate::test::walk_display_list(ram, list);
        if (c.geometry.size() == 4) {
            EXPECT_TRUE(walk.ok()) << walk.error;
        }
        // Frees this case's mesh blocks before the next case loads its own.
        call(func_8000F630, ram, {});
    }
}

TEST_F(JointMeshes, RebuildsFillTheThreeBuffersInTurn) {
    load(false, 0);
    const uint32_t j = mesh();
    // After buffer 2 the index goes back to 0, so a list is only written over by the third rebuild
    // after its own.
    for (const uint32_t expected : {0u, 1u, 2u, 0u, 1u}) {
        call(func_8000EE00, ram, regs(kEntity, kNode));
        EXPECT_EQ(xlate::read(ram, kSecond, DrawRecord::display_list),
                  xlate::read(ram, j, JointMesh::buffers, expected));
        EXPECT_EQ(xlate::read(ram, j, JointMesh::next_buffer), static_cast<int16_t>((expected + 1) % 3));
    }
}

TEST_F(JointMeshes, ANodeWithoutAListKeepsThePreviousRecordAndNoRecordGetsNothing) {
    load(false, 0);
    const uint32_t j = mesh();
    // A record that is not linked to the node, so finding it again after the load shows that the
    // old value was kept.
    ram.fill(0x80160000, DrawRecord::size, 0);
    xlate::write(ram, j, JointMesh::draw_record, 0x80160000u);
    xlate::write(ram, kSecond, DrawRecord::display_list, 0u);
    call(func_8000F2A8, ram, regs(kEntity, kNode, kMeshFile));
    EXPECT_EQ(xlate::read(ram, j, JointMesh::draw_record), 0x80160000u);

    // With a zero record there is nowhere to put the list. The start of memory is compared to
    // notice a store through that zero, and the buffer index moves on all the same.
    xlate::write(ram, j, JointMesh::draw_record, 0u);
    const auto low = ram.bytes(0x80000000, 0x40);
    call(func_8000EE00, ram, regs(kEntity, kNode));
    EXPECT_EQ(ram.bytes(0x80000000, 0x40), low);
    EXPECT_EQ(xlate::read(ram, j, JointMesh::next_buffer), 1);
}

TEST_F(JointMeshes, ClearingKeepsTheRecordWordAndFreeingReturnsEveryBlock) {
    load(false, 0);
    load(false, 0); // a second load frees what the first took
    // Taken after both loads, so the difference below is what one mesh holds: six heap blocks.
    const int32_t loaded = ram.s32(kHeapBlocksInUse);
    call(func_8000F630, ram, {});
    EXPECT_EQ(ram.s32(kHeapBlocksInUse), loaded - 6);
    const uint32_t j = mesh();
    EXPECT_EQ(words(ram, j, 7), std::vector<uint32_t>(7, 0));
    // The record word lies outside the seven words cleared above and still names the record found
    // by the load.
    EXPECT_EQ(xlate::read(ram, j, JointMesh::draw_record), kSecond);

    // The table is filled with a pattern first, so words that were cleared can be told from words
    // that were left alone. For each of the 4 x 23 meshes the first seven words become zero and
    // the word at 0x1C keeps the pattern.
    ram.fill(kJointMeshes.address, kJointMeshes.end - kJointMeshes.address, 0x5A);
    call(func_8000F594, ram, {});
    for (uint32_t n = 0; n < 4; n++) {
        for (uint32_t m = 0; m < 23; m++) {
            const uint32_t r = EntityJointMeshes::meshes.at(kJointMeshes.at(n), m);
            EXPECT_EQ(words(ram, r, 7), std::vector<uint32_t>(7, 0));
            EXPECT_EQ(ram.u32(r + 0x1C), 0x5A5A5A5Au);
        }
    }
    // The returned values equal the bounds of the two loops above, entities in v0 and nodes in v1.
    const auto r = call(func_8000F750, ram, {});
    EXPECT_EQ(r.v0, 4u);
    EXPECT_EQ(r.v1, 23u);
}

TEST(JointMeshesDeathTest, AFullHeapEndsTheLoadWithTheRoutineAndSize) {
    xlate::test::Rdram ram;
    load_file_rom(ram, FileTableWriter().compressed(kMeshFile, model_file(mesh_file(false))));
    // Stops when no free block can hold 0x2000 bytes. Smaller free blocks may remain, so the
    // pattern below leaves the size of the refused request open.
    while (call(func_800007F4, ram, regs(0x2000)).v0_u32() != 0) {
    }
    EXPECT_EXIT(call(func_8000F2A8, ram, regs(kEntity, kNode, kMeshFile)), testing::ExitedWithCode(1),
                "func_8000F2A8: the heap has no block of [0-9]+ bytes");
}

} // namespace

} // namespace brx::test
