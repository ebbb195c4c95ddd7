// Vertex loads over RDRAM scenes: the streams they append, the lights, fog
// and look-at records in force, the CPU positions, overrides, modification
// and the depth branches.
#include <gtest/gtest.h>

#include <limits>

#include "rsp_rdp_scene_fixture.h"
#include "xlate/rdram.h"

namespace Glint::test {
namespace {

using VertexTest = SceneFixture;

// A load is taken or dropped as one batch: 250 + 7 reaches 257, past the 256 slots, so not even
// the six vertices that would fit are appended, while 250 + 6 ends exactly at 256.
TEST_F(VertexTest, LoadsPastSlot255AreIgnoredWhole) {
    const struct {
        uint32_t first, count;
        std::size_t loaded;
    } cases[] = {{250, 7, 0}, {250, 6, 6}, {256, 1, 0}, {0, 0, 0}, {255, 1, 1}};
    for (const auto& c : cases) {
        const std::size_t before = data().worldIndices.size();
        rsp().setVertex(kVerticesAt, c.count, c.first);
        EXPECT_EQ(data().worldIndices.size() - before, c.loaded) << c.first << " + " << c.count;
        EXPECT_EQ(data().positions.size(), data().worldIndices.size() * 3);
        EXPECT_EQ(data().screenPositions.size(), data().worldIndices.size());
    }
    // The second case numbers its vertices 0 to 5 and puts 5 in slot 255; the last case appends
    // number 6 and overwrites that slot.
    EXPECT_EQ(rsp().vertexGlobalIndex[255], 6u);
}

// Slots and vertex numbers are separate: the batch goes to slots 4 and 5, but its data is appended
// to the streams as vertices 0 and 1.
TEST_F(VertexTest, StreamsPositionsAndTextureCoordinates) {
    writeVertices(kVerticesAt, {{1, -1, 0, 64, -32, 10, 20, 30, 40}, {0, 1, 1, 0, 0, 1, 2, 3, 4}});
    rsp().setTexture(0, 0, 1, 0x8000, 0xFFFF);
    rsp().setVertex(kVerticesAt, 2, 4);
    ASSERT_EQ(data().worldIndices.size(), 2u);
    EXPECT_EQ(data().positions, (std::vector<float>{1, -1, 0, 0, 1, 1}));
    EXPECT_EQ(data().normalColors, (std::vector<uint8_t>{10, 20, 30, 40, 1, 2, 3, 4}));
    EXPECT_EQ(data().velocities, std::vector<float>(6, 0.0f));
    EXPECT_EQ(data().texcoordVelocities, std::vector<float>(4, 0.0f));
    // s x scale x 2^-21: 64 x 0x8000 / 2^21 = 1; -32 x 0xFFFF / 2^21.
    EXPECT_FLOAT_EQ(data().texcoords[0], 1.0f);
    EXPECT_FLOAT_EQ(data().texcoords[1], static_cast<float>(-32.0 * 0xFFFF / 2097152.0));
    EXPECT_EQ(rsp().vertexGlobalIndex[4], 0u);
    EXPECT_EQ(rsp().vertexGlobalIndex[5], 1u);
    // Identity transforms: clip = (x, y, z, 1); screen through the viewport.
    EXPECT_EQ(data().transformedPositions[0], (Vector4{1, -1, 0, 1}));
    // The viewport is centred on (160, 120) and turns y over: x = 160 + 1 x 160 = 320, y = 120 + 1
    // x 120 = 240. A z of 0 lands at 0.5 and a z of 1 at 1.
    EXPECT_EQ(data().screenPositions[0], (Vector4{320, 240, 0.5f, 0}));
    EXPECT_EQ(data().screenPositions[1], (Vector4{160, 0, 1.0f, 0}));
    // The first batch records the projection and its viewport.
    EXPECT_EQ(pair().projectionCount, 1u);
    EXPECT_EQ(data().rspViewports.back().scale[0], 160.0f);
}

// A world transform is appended by the first load after a matrix change, not by every load, and
// each vertex stores the index of the one it was loaded under.
TEST_F(VertexTest, BatchesShareAWorldTransformUntilTheMatrixChanges) {
    writeVertices(kVerticesAt, {{1, 0, 0}, {0, 1, 0}});
    const std::size_t transforms = data().worldTransforms.size();
    rsp().setVertex(kVerticesAt, 2, 0);
    rsp().setVertex(kVerticesAt, 2, 2);
    EXPECT_EQ(data().worldTransforms.size(), transforms + 1);
    EXPECT_EQ(data().worldIndices, std::vector<uint16_t>(4, static_cast<uint16_t>(transforms)));
    writeMatrix(0x1200, 2.0f);
    rsp().matrix(0x1200, 0x2);
    rsp().setVertex(kVerticesAt, 1, 0);
    EXPECT_EQ(data().worldTransforms.size(), transforms + 2);
    EXPECT_EQ(data().worldIndices.back(), transforms + 1);
    EXPECT_EQ(data().screenPositions.back().x, 320.0f); // 2 x 1 / w 2 -> 1
}

// Light records are appended when a lit batch finds them changed, and each vertex keeps the start
// and length of its list. Setting lights alone writes no records to the workload.
TEST_F(VertexTest, LightsAreRecordedAtTheFirstLitBatch) {
    writeVertices(kVerticesAt, {{1, 0, 0}});
    writeLight(kLightsAt, 255, 0, 51, 0, 127, 0);
    writeLight(kLightsAt + 16, 10, 20, 30, 0, 0, 0);
    rsp().setLight(0, kLightsAt);
    rsp().setLight(1, kLightsAt + 16);
    // The count leaves out the ambient light, whose record follows the others: a count of 1 gives
    // a list of two.
    rsp().setLightCount(1);
    rsp().setVertex(kVerticesAt, 1, 0); // lighting off
    EXPECT_EQ(data().lightIndices.back(), 0u);
    EXPECT_EQ(data().lightCounts.back(), 0u);
    EXPECT_TRUE(data().rspLights.empty());

    rsp().setGeometryMode(kGeometryLighting);
    state.drawStatus.clear();
    rsp().setVertex(kVerticesAt, 1, 0);
    ASSERT_EQ(data().rspLights.size(), 2u);
    EXPECT_EQ(data().lightIndices.back(), 0u);
    EXPECT_EQ(data().lightCounts.back(), 2u);
    EXPECT_TRUE(state.drawStatus.isBitSet(static_cast<uint32_t>(DrawAttribute::Lights)));
    const RSPLight& l = data().rspLights[0];
    EXPECT_FLOAT_EQ(l.col[0], 1.0f);
    EXPECT_FLOAT_EQ(l.col[2], 0.2f);
    EXPECT_FLOAT_EQ(l.colc[0], 1.0f);
    // Directional: the raw direction bytes, unnormalised.
    EXPECT_EQ(l.posDir[1], 127.0f);
    EXPECT_EQ(l.kc, 0u);

    // Unchanged lights are not appended again; a change appends the list.
    rsp().setVertex(kVerticesAt, 1, 0);
    EXPECT_EQ(data().rspLights.size(), 2u);
    rsp().setLightColor(1, 0x40404000);
    rsp().setVertex(kVerticesAt, 1, 0);
    // One changed colour appends both records again, from index 2; the old pair stays for the
    // vertices loaded before. The new colour is then in record 3.
    EXPECT_EQ(data().rspLights.size(), 4u);
    EXPECT_EQ(data().lightIndices.back(), 2u);
    EXPECT_FLOAT_EQ(data().rspLights[3].col[0], 64.0f / 255.0f);
}

// Light numbers out of range must leave the records untouched, and an oversized count must be held
// down, or the next lit load would read past the eight records.
TEST_F(VertexTest, LightNumbersAndCountsStayInsideTheEightRecords) {
    writeLight(kLightsAt, 1, 2, 3, 4, 5, 6);
    const auto lights = rsp().lights;
    rsp().setLight(8, kLightsAt);
    rsp().setLightColor(200, 0xFFFFFFFF);
    EXPECT_EQ(rsp().lights, lights);
    // A move word of 0 gives 255 lights: held to 7, ambient the eighth.
    rsp().setLightCount(255);
    EXPECT_EQ(rsp().lightCount, 7);
    rsp().setGeometryMode(kGeometryLighting);
    writeVertices(kVerticesAt, {{1, 0, 0}});
    rsp().setVertex(kVerticesAt, 1, 0);
    EXPECT_EQ(data().rspLights.size(), 8u);
    EXPECT_EQ(data().lightCounts.back(), 8u);
}

TEST_F(VertexTest, PointLightsNeedTheMicrocodeAndTheGeometryBit) {
    writeLight(kLightsAt, 255, 255, 255, 0, 0, 0, 3);
    rdram.set_u16(kKseg0 | (kLightsAt + 8), static_cast<uint16_t>(-100));
    rdram.set_u16(kKseg0 | (kLightsAt + 10), 200);
    rdram.set_u16(kKseg0 | (kLightsAt + 12), 300);
    rdram.set_u8(kKseg0 | (kLightsAt + 7), 9);
    rdram.set_u8(kKseg0 | (kLightsAt + 14), 11);
    rsp().setLight(0, kLightsAt);
    rsp().setLightCount(1);
    rsp().setGeometryMode(kGeometryLighting | 0x00400000);
    writeVertices(kVerticesAt, {{1, 0, 0}});
    // No interpreter, so no table with point lighting: directional.
    rsp().setVertex(kVerticesAt, 1, 0);
    EXPECT_EQ(data().rspLights[0].kc, 0u);
    // The x of -100 is stored as 0xFF9C. Read as a direction it is the first byte alone, 0xFF or
    // -1; read as a position it would be -100.
    EXPECT_EQ(data().rspLights[0].posDir[0], static_cast<float>(static_cast<int8_t>(0xFF)));
}

// Fog and look-at indices are not plain positions in their lists. Fog counts from one, so the
// first record is index 1; look-at keeps the record number above two flag bits.
TEST_F(VertexTest, FogAndLookAtIndices) {
    writeVertices(kVerticesAt, {{1, 0, 0}});
    rsp().setFog(500, -300);
    rsp().setGeometryMode(kGeometryFog);
    rsp().setVertex(kVerticesAt, 1, 0);
    ASSERT_EQ(data().rspFogs.size(), 1u);
    EXPECT_EQ(data().rspFogs[0].mul, 500.0f);
    EXPECT_EQ(data().rspFogs[0].offset, -300.0f);
    EXPECT_EQ(data().fogIndices.back(), 1u);

    // Look-at from direction bytes, normalised; all zero stays zero.
    writeLight(kLightsAt, 0, 0, 0, 3, 4, 0);
    writeLight(kLightsAt + 16, 0, 0, 0, 0, 0, 0);
    rsp().setLookAt(0, kLightsAt);
    rsp().setLookAt(1, kLightsAt + 16);
    EXPECT_FLOAT_EQ(rsp().lookAtX[0], 0.6f);
    EXPECT_FLOAT_EQ(rsp().lookAtX[1], 0.8f);
    EXPECT_EQ(rsp().lookAtY[0], 0.0f);

    // Bit 0 marks texture generation, bit 1 its linear form, and the bits above hold the record
    // number. Without lighting the whole index is 0, even with the texture generation bit set.
    const struct {
        uint32_t mode;
        uint16_t lookAt;
    } cases[] = {{kGeometryTextureGen, 0},
                 {kGeometryLighting | kGeometryTextureGen, (0 << 2) | 1},
                 {kGeometryLighting | kGeometryTextureGen | kGeometryTextureGenLinear, (0 << 2) | 3}};
    for (const auto& c : cases) {
        rsp().clearGeometryMode(0xFFFFFFFF);
        rsp().setGeometryMode(c.mode);
        rsp().setVertex(kVerticesAt, 1, 0);
        EXPECT_EQ(data().lookAtIndices.back(), c.lookAt) << c.mode;
    }
    // Two cases used the look-at pair, but it did not change between them, so it was recorded
    // once.
    ASSERT_EQ(data().rspLookAts.size(), 1u);
    EXPECT_FLOAT_EQ(data().rspLookAts[0].x[1], 0.8f);
    // With texture generation the coordinates are the scales.
    rsp().setTexture(0, 0, 1, 1000, 2000);
    rsp().setVertex(kVerticesAt, 1, 0);
    EXPECT_EQ(data().texcoords[data().texcoords.size() - 2], 1000.0f);
    EXPECT_EQ(data().texcoords.back(), 2000.0f);
}

TEST_F(VertexTest, IndexedColourAndExtendedVertices) {
    // 12-byte vertices: x, y, z, a byte, the colour index, s, t.
    const uint32_t v = kKseg0 | kVerticesAt;
    rdram.set_u16(v, 1);
    rdram.set_u16(v + 2, 2);
    rdram.set_u16(v + 4, 3);
    // The index is a byte offset into the colour table: 8 finds the colour written 8 bytes past
    // the table's start.
    rdram.set_u8(v + 7, 8);
    rdram.set_u16(v + 8, 32);
    rdram.set_u16(v + 10, 64);
    rdram.set_u32(kKseg0 | (kLightsAt + 8), 0x11223344);
    rsp().setColorTable(kLightsAt);
    rsp().setTexture(0, 0, 1, 0xFFFF, 0xFFFF);
    rsp().setVertexIndexedColor(kVerticesAt, 1, 0);
    EXPECT_EQ(data().positions, (std::vector<float>{1, 2, 3}));
    EXPECT_EQ(data().normalColors, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0x44}));

    // 24 bytes: the vertex, then its previous position.
    writeVertex(kVerticesAt + 0x100, {10, 20, 30});
    rdram.set_u16(v + 0x110, 4);
    rdram.set_u16(v + 0x112, static_cast<uint16_t>(-5));
    rdram.set_u16(v + 0x114, 30);
    rsp().setVertexExtended(kVerticesAt + 0x100, 1, 1);
    // Velocity is the current position minus the previous one: 10 - 4 = 6, 20 - (-5) = 25, 30 - 30
    // = 0.
    EXPECT_EQ(std::vector<float>(data().velocities.end() - 3, data().velocities.end()), (std::vector<float>{6, 25, 0}));
    EXPECT_EQ(data().velocities.size(), 6u);
    EXPECT_EQ(data().positions.size(), 6u);
    EXPECT_EQ(rsp().vertexGlobalIndex[1], 1u);
}

// An override swaps vertex positions for packed floats, 12 bytes a vertex against 16 in the vertex
// format. If the range cannot be read in full, the whole batch keeps the positions from its
// vertices.
TEST_F(VertexTest, OverridesReplacePositionsOnlyInsideRDRAM) {
    writeVertices(kVerticesAt, {{1, 1, 1}, {2, 2, 2}});
    const uint32_t source = 0x4000;
    for (uint32_t i = 0; i < 9; i++) {
        rdram.set_f32(kKseg0 | (source + 4 * i), 0.5f * float(i));
    }
    // In the first case the batch is 16 bytes, one vertex, past the base, so reading starts 12
    // bytes into the source at float 3, value 1.5. In the last, two vertices need 24 bytes and
    // only 16 are left, so neither is replaced.
    const struct {
        const char* name;
        uint32_t source, base;
        bool extended;
        std::vector<float> positions;
    } cases[] = {
        // The batch sits one vertex past the base: floats 3 to 8.
        {"inside", source, kVerticesAt - 16, false, {1.5f, 2, 2.5f, 3, 3.5f, 4}},
        {"base above the vertices", source, kVerticesAt + 16, false, {1, 1, 1, 2, 2, 2}},
        // An extended address 16 bytes before the window's end.
        {"range leaves RDRAM", 0x9FFFFFF0, kVerticesAt, true, {1, 1, 1, 2, 2, 2}},
    };
    for (const auto& c : cases) {
        state.setExtendedRDRAM(c.extended);
        rsp().setVertexOverride(0, true, c.source, c.base);
        const std::size_t before = data().worldIndices.size();
        rsp().setVertex(kVerticesAt, 2, 0);
        EXPECT_EQ(std::vector<float>(data().positions.end() - 6, data().positions.end()), c.positions) << c.name;
        EXPECT_EQ(data().transformedPositions[before].x, c.positions[0]) << c.name;
    }
}

// A vertex that a triangle already uses must not change under it. The slot gets a copy at the end
// of the streams instead, and later changes go to that copy while no triangle uses it.
TEST_F(VertexTest, ModifyingAUsedVertexGivesItANewNumber) {
    writeVertices(kVerticesAt, {{0, 0, 0, 0, 0, 1, 2, 3, 4}, {1, 0, 0}, {0, 1, 0}});
    rsp().setVertex(kVerticesAt, 3, 0);
    rsp().drawTriangle(0, 1, 2);
    rsp().modifyVertex(0, 0x10, 0xAABBCCDD);
    EXPECT_EQ(rsp().vertexGlobalIndex[0], 3u);
    EXPECT_EQ(data().worldIndices.size(), 4u);
    EXPECT_EQ(data().faceIndices, (std::vector<uint32_t>{0, 1, 2}));
    // The triangle keeps vertex 0's colour.
    EXPECT_EQ(std::vector<uint8_t>(data().normalColors.begin(), data().normalColors.begin() + 4),
              (std::vector<uint8_t>{1, 2, 3, 4}));
    EXPECT_EQ(std::vector<uint8_t>(data().normalColors.end() - 4, data().normalColors.end()),
              (std::vector<uint8_t>{0xAA, 0xBB, 0xCC, 0xDD}));
    // Not used since: the same number is modified in place.
    rsp().modifyVertex(0, 0x14, 0x00400020);
    EXPECT_EQ(data().worldIndices.size(), 4u);
    // The word packs s above t: 0x0040 is 64 and 0x0020 is 32, and dividing by 32 gives 2 and 1.
    // Entries 6 and 7 belong to vertex 3.
    EXPECT_EQ(data().texcoords[6], 2.0f);
    EXPECT_EQ(data().texcoords[7], 1.0f);

    // The cases build on each other. 0x00280014 holds x 40 and y 20 in quarter pixels, so 10 and
    // 5; 0x00010000 / 65536 sets z to 1 and keeps x and y. A record starts with twice the vertex
    // number, plus one for z: 3 x 2 = 6, then 7. The last case changes nothing and records
    // nothing.
    const struct {
        uint32_t where, value;
        Vector4 screen;
        std::vector<uint32_t> record;
    } cases[] = {{0x18, 0x00280014, {10, 5, 0.5f, 0}, {6, 0x00280014}},
                 {0x1C, 0x00010000, {10, 5, 1.0f, 0}, {7, 0x00010000}},
                 {0x20, 0xFFFFFFFF, {10, 5, 1.0f, 0}, {}}};
    for (const auto& c : cases) {
        data().modifyRecords.clear();
        rsp().modifyVertex(0, c.where, c.value);
        EXPECT_EQ(data().screenPositions[3], c.screen) << c.where;
        EXPECT_EQ(data().modifyRecords, c.record) << c.where;
    }
    const std::size_t vertices = data().worldIndices.size();
    rsp().modifyVertex(256, 0x10, 0);
    EXPECT_EQ(data().worldIndices.size(), vertices);
}

// A taken branch returns the target less 8 bytes, the size of one command, and one not taken
// returns the list pointer it was given. The choice is a strict comparison with the vertex in the
// slot.
TEST_F(VertexTest, DepthBranchesCompareTheSlotsVertex) {
    writeVertices(kVerticesAt, {{0, 0, 0}, {0, 0, 0}});
    rsp().setVertex(kVerticesAt, 2, 0); // screen z 0.5, clip w 1
    data().screenPositions[1].z = std::numeric_limits<float>::quiet_NaN();
    const uint8_t* const list = rdram.base() + 0x8000;
    const uint8_t* const target = rdram.base() + 0x9000 - 8;
    // For z the vertex value is 0.5 x 1024 = 512, so 513 is taken and 512 is not; for w the value
    // 1 is compared directly. The NaN and out-of-range cases pass the largest compare value, so
    // only the NaN or the slot number can refuse them.
    const struct {
        const char* name;
        bool w;
        uint32_t slot, compare;
        bool taken;
    } cases[] = {
        {"z above", false, 0, 513u * 65536u, true},  // compare / 65536 > 0.5 x 1024
        {"z equal", false, 0, 512u * 65536u, false}, // strictly
        {"z NaN", false, 1, 0xFFFFFFFF, false},      // false on NaN
        {"z slot above 255", false, 300, 0xFFFFFFFF, false},
        {"w above", true, 0, 2, true},
        {"w equal", true, 0, 1, false},
        {"w slot above 255", true, 256, 0xFFFFFFFF, false},
    };
    for (const auto& c : cases) {
        const uint8_t* p =
            c.w ? rsp().branchW(0x9000, c.slot, c.compare, list) : rsp().branchZ(0x9000, c.slot, c.compare, list);
        EXPECT_EQ(p, c.taken ? target : list) << c.name;
    }
    rsp().setForceBranch(true);
    // A compare value of 0 would fail against 512, so only the force setting can take this branch.
    EXPECT_EQ(rsp().branchZ(0x9000, 0, 0, list), target);
}

} // namespace
} // namespace Glint::test
