// How each family's table decodes vertex loads, triangles, lights, fog,
// look-at, texture, modification, branches and rectangles: (family, w0, w1)
// to what the models and the State hold afterwards.
#include <string>

#include <gtest/gtest.h>

#include "interpreter_tables_fixture.h"

namespace Glint::test {
namespace {

using TableSetup = void (*)(GBI&);

GBI tableOf(TableSetup setup) {
    GBI gbi;
    setupRDP(gbi, false);
    setup(gbi);
    return gbi;
}

class GeometryTables : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        setF3DConstants(numbering);
        rsp().setGBI(numbering);
        rsp().clearGeometryMode(0xFFFFFFFF);
        for (uint32_t i = 0; i < 32; i++) {
            rdram.set_u16(kKseg0 | (kVertices + 16 * i), static_cast<uint16_t>(i + 1));
        }
    }
    DrawData& data() { return state.recordingWorkload().drawData; }
    // Eight vertices in slots 0 to 7.
    void loadEight() {
        base = static_cast<uint32_t>(data().worldIndices.size());
        rsp().setVertex(kVertices, 8, 0);
        data().faceIndices.clear();
    }
    // The face indices as slots of the last load.
    std::vector<uint32_t> slotsDrawn() {
        std::vector<uint32_t> slots;
        for (uint32_t n : data().faceIndices) {
            slots.push_back(n - base);
        }
        return slots;
    }

    static constexpr uint32_t kKseg0 = 0x80000000;
    static constexpr uint32_t kVertices = 0x00030000;
    GBI numbering;
    uint32_t base = 0;
};

TEST_F(GeometryTables, F3DTaskStartSetsLookAtAndFog) {
    start(kSecondText, kSecondData, GBIFamily::F3DEX);
    EXPECT_EQ(rsp().lookAtX[1], 1.0f);
    EXPECT_EQ(rsp().lookAtY[0], 1.0f);
    EXPECT_EQ(rsp().fogMultiplier, 256.0f);
    EXPECT_EQ(rsp().fogOffset, 0.0f);
    EXPECT_TRUE(rsp().lookAtChanged);
}

TEST_F(GeometryTables, AMicrocodeLoadOfAnUnknownPairEndsTheList) {
    start(kSecondText, kSecondData, GBIFamily::F3DEX);
    // 0xAF loads text at w1 with data at half-word 1: nothing known there.
    put(kList, {0xB4000000, 0x00300000, 0xAF000000, 0x00310000, 0xB7000000, 0x1, 0xB8000000, 0});
    testing::internal::CaptureStderr();
    interpreter.processDisplayLists(kList, rdram.base() + kList);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(interpreter.currentGBI(), nullptr);
    EXPECT_EQ(rsp().geometryMode(), 0u);
    // The list ends where the table went, not as one that left RDRAM.
    EXPECT_EQ(err.find("[brx][dl]"), std::string::npos) << err;
}

TEST_F(GeometryTables, VertexLoadsOfEachNumbering) {
    const struct {
        const char* name;
        TableSetup setup;
        uint32_t w0;
        uint32_t first, count;
    } cases[] = {
        {"F3D count - 1 at 20, slot at 16", setupF3D, 0x04250000 | 47, 5, 3},
        // The fields at their full widths: every count and slot bit set.
        {"F3D 16 at slot 0", setupF3D, 0x04F00000 | 256, 0, 16},
        {"F3D 1 at slot 15", setupF3D, 0x040F0000 | 16, 15, 1},
        {"Index5 count at 9, slot x 5 at 16", setupF3DIndex5, 0x04140000 | (3u << 9), 4, 3},
        {"F3DEX count at 10, slot at 17", setupF3DEX, 0x04000000 | (5u << 17) | (3u << 10) | 47, 5, 3},
        {"F3DEX 32 at slot 0", setupF3DEX, 0x04000000 | (32u << 10) | 511, 0, 32},
        {"F3DEX 1 at slot 31", setupF3DEX, 0x04000000 | (31u << 17) | (1u << 10) | 15, 31, 1},
        {"F3DEX2 count at 12, end at 1", setupF3DEX2, 0x01000000 | (3u << 12) | (8u << 1), 5, 3},
        {"F3DEX2 32 at slot 0", setupF3DEX2, 0x01000000 | (32u << 12) | (32u << 1), 0, 32},
        {"F3DEX2 1 at slot 31", setupF3DEX2, 0x01000000 | (1u << 12) | (32u << 1), 31, 1},
        {"F3DEX2 end below the count", setupF3DEX2, 0x01000000 | (3u << 12) | (2u << 1), 0, 0},
    };
    for (const auto& c : cases) {
        const GBI table = tableOf(c.setup);
        const std::size_t before = data().worldIndices.size();
        call(table, c.w0, kVertices);
        ASSERT_EQ(data().worldIndices.size() - before, c.count) << c.name;
        if (c.count != 0) {
            // Slot `first` holds the first vertex: x = 1; the last, x = count.
            EXPECT_EQ(data().positions[before * 3], 1.0f) << c.name;
            EXPECT_EQ(data().positions[(before + c.count - 1) * 3], float(c.count)) << c.name;
            EXPECT_EQ(rsp().vertexGlobalIndex[c.first + c.count - 1], before + c.count - 1) << c.name;
        }
    }
}

TEST_F(GeometryTables, TrianglesOfEachNumbering) {
    const auto f3dex = [](uint32_t a, uint32_t b, uint32_t c) { return a << 17 | b << 9 | c << 1; };
    const struct {
        const char* name;
        TableSetup setup;
        uint32_t w0, w1;
        std::vector<uint32_t> indices;
    } cases[] = {
        {"F3D triangle / 10", setupF3D, 0xBF000000, 10u << 16 | 20u << 8 | 30, {1, 2, 3}},
        {"F3D quad / 10", setupF3D, 0xB5000000, 10u << 24 | 20u << 16 | 30u << 8 | 40, {1, 2, 3, 1, 3, 4}},
        {"Index5 triangle / 5", setupF3DIndex5, 0xBF000000, 5u << 16 | 10u << 8 | 15, {1, 2, 3}},
        {"Index5 two triangles",
         setupF3DIndex5,
         0xB1000000 | 5u << 16 | 10u << 8 | 15,
         20u << 16 | 25u << 8 | 30,
         {1, 2, 3, 4, 5, 6}},
        {"Index5 quad / 5", setupF3DIndex5, 0xB5000000, 5u << 24 | 10u << 16 | 15u << 8 | 20, {1, 2, 3, 1, 3, 4}},
        {"F3DEX triangle", setupF3DEX, 0xBF000000, f3dex(1, 2, 3), {1, 2, 3}},
        {"F3DEX two triangles", setupF3DEX, 0xB1000000 | f3dex(1, 2, 3), f3dex(4, 5, 6), {1, 2, 3, 4, 5, 6}},
        {"F3DEX quad", setupF3DEX, 0xB5000000, 1u << 25 | 2u << 17 | 3u << 9 | 4u << 1, {1, 2, 3, 1, 3, 4}},
        {"F3DEX2 triangle", setupF3DEX2, 0x05000000 | f3dex(1, 2, 3), 0, {1, 2, 3}},
        {"F3DEX2 two triangles", setupF3DEX2, 0x06000000 | f3dex(1, 2, 3), f3dex(4, 5, 6), {1, 2, 3, 4, 5, 6}},
        {"F3DEX2 quad", setupF3DEX2, 0x07000000 | f3dex(1, 2, 3), f3dex(1, 3, 4), {1, 2, 3, 1, 3, 4}},
        // Four triangles: slots from the nibbles of w1's bytes, the third
        // from w0's nibbles, up to w1's highest non-zero byte.
        {"Tri4 one byte", setupF3DTri4, 0xB1000003, 0x00000021, {1, 2, 3}},
        {"Tri4 a zero byte below the highest", setupF3DTri4, 0xB1000054, 0x00320021, {1, 2, 4, 0, 0, 5, 2, 3, 0}},
        {"Tri4 w1 0 draws nothing", setupF3DTri4, 0xB1000054, 0, {}},
        {"ColorTable four triangles", setupF3DColorTable, 0xB1000003, 0x00000021, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        loadEight();
        call(tableOf(c.setup), c.w0, c.w1);
        EXPECT_EQ(slotsDrawn(), c.indices) << c.name;
    }
}

TEST_F(GeometryTables, LightsFogLookAtAndTexture) {
    // A light record with colour 0x102030 and direction (0, 127, 0).
    put(0x00040000, {0x10203000, 0x10203000, 0x007F0000, 0});
    const GBI f3d = tableOf(setupF3D);
    const GBI f3dex2 = tableOf(setupF3DEX2);
    const auto lightColor = [&](uint32_t n) { return rsp().lights[n][3]; }; // N64 byte 0

    // F3D: ((w1 >> 5) - 1) & 0xFF lights, held to 7.
    call(f3d, 0xBC000002, 0x60);
    EXPECT_EQ(rsp().lightCount, 2);
    call(f3d, 0xBC000002, 0);
    EXPECT_EQ(rsp().lightCount, 7);
    call(f3d, 0xBC000008, 0x01F4FE0C);
    EXPECT_EQ(rsp().fogMultiplier, 500.0f);
    EXPECT_EQ(rsp().fogOffset, -500.0f);
    call(f3d, 0xBC00600A, 0xAA000000); // light (0x60 >> 5) = 3
    EXPECT_EQ(lightColor(3), 0xAAu);
    const auto lights = rsp().lights;
    call(f3d, 0xBC01000A, 0xBB000000); // light 8: no such record
    EXPECT_EQ(rsp().lights, lights);
    call(f3d, 0x03880010, 0x00040000); // light 1
    EXPECT_EQ(lightColor(1), 0x10u);
    call(f3d, 0x03820010, 0x00040000); // look-at Y
    EXPECT_EQ(rsp().lookAtY[1], 1.0f);
    call(f3d, 0xBB001301, 0x80004000); // level 2, tile 3, on
    EXPECT_EQ(rsp().textureTile, 3u);
    EXPECT_EQ(rsp().textureLevels, 3u);
    EXPECT_EQ(rsp().textureOn, 1u);
    EXPECT_EQ(rsp().textureScaleS, 0x8000u);
    EXPECT_EQ(rsp().textureScaleT, 0x4000u);

    // F3DEX2 move memory 10: look-at X at 0, Y at 24, light 0 at 48.
    const struct {
        uint32_t offset;
        const float* lookAt;
        int light;
    } rows[] = {{0, rsp().lookAtX, -1}, {24, rsp().lookAtY, -1}, {48, nullptr, 0}, {48 + 24 * 7, nullptr, 7}};
    for (const auto& r : rows) {
        rsp().lookAtX[1] = rsp().lookAtY[1] = 0.0f;
        rsp().lights[0].fill(0);
        rsp().lights[7].fill(0);
        call(f3dex2, 0xDC00000A | (r.offset / 8) << 8, 0x00040000);
        if (r.lookAt != nullptr) {
            EXPECT_EQ(r.lookAt[1], 1.0f) << r.offset;
        } else {
            EXPECT_EQ(lightColor(static_cast<uint32_t>(r.light)), 0x10u) << r.offset;
        }
    }
    call(f3dex2, 0xDB020000, 48);
    EXPECT_EQ(rsp().lightCount, 2);
    call(f3dex2, 0xDB0A0018, 0xCC000000); // light 24 / 24 = 1
    EXPECT_EQ(lightColor(1), 0xCCu);
    call(f3dex2, 0xD7001203, 0x10002000); // on from bits 1..7
    EXPECT_EQ(rsp().textureOn, 1u);
    EXPECT_EQ(rsp().textureTile, 2u);
    EXPECT_EQ(rsp().textureLevels, 3u);
}

TEST_F(GeometryTables, ModificationAndBranches) {
    loadEight();
    const GBI f3d = tableOf(setupF3D);
    const GBI f3dex = tableOf(setupF3DEX);
    const GBI zex2 = tableOf(setupF3DZEX2);
    // F3D move word 12: slot offset / 40, attribute offset % 40.
    call(f3d, 0xBC00600C, 0x11223344); // 96 = slot 2, colour
    EXPECT_EQ(data().normalColors[(base + 2) * 4], 0x11u);
    call(f3dex, 0xB2140006, 0x00400020); // slot 3, texture coordinates
    EXPECT_EQ(data().texcoords[(base + 3) * 2], 2.0f);

    // Branches go to half-word 1 minus one command when they hold.
    data().screenPositions[base + 1].z = 0.0f;
    data().transformedPositions[base + 1].w = 1.0f;
    state.rdpHalf1 = 0x00050000;
    const std::ptrdiff_t toTarget = std::ptrdiff_t{0x50000} - kList - 8;
    EXPECT_EQ(call(f3dex, 0xB0000002, 0x00010000), toTarget);        // 1 > 0
    EXPECT_EQ(call(f3dex, 0xB0000002, 0), 0);                        // 0 > 0 fails
    EXPECT_EQ(call(f3dex, 0xB0000000 | (300u << 1), 0xFFFFFFFF), 0); // slot past 255
    EXPECT_EQ(call(zex2, 0x04000002, 2), toTarget);                  // w 1 < 2
    EXPECT_EQ(call(zex2, 0x04000002, 1), 0);
}

TEST_F(GeometryTables, RectanglesFromTheirWords) {
    const GBI table = tableOf(setupF3DEX);
    rdp().setOtherMode(3u << 20, 0); // fill cycle
    call(table, 0xF6000000 | 1276u << 12 | 956, 0);
    state.flush();
    FramebufferPair& pair = state.recordingWorkload().currentFramebufferPair();
    EXPECT_EQ(pair.drawColorRect, FixedPointRect(0, 0, 1279, 959));

    // Display list: the two commands after it carry s, t and the steps.
    rdp().setOtherMode(0, 0);
    put(kList,
        {0xE5000000 | 104u << 12 | 112, 0x03000000 | 40u << 12 | 80, 0xB4000000, 0x00200040, 0xB3000000, 0x04000400});
    const uint8_t* p = rdram.base() + kList;
    p = table.handlers[0xE5](state, p);
    EXPECT_EQ(p - rdram.base(), kList + 16);
    EXPECT_EQ(state.drawCall.textureTile, 3u);
    EXPECT_EQ(state.drawCall.rect, FixedPointRect(40, 80, 104, 112));
    const std::vector<float>& tc = state.recordingWorkload().drawData.rawTexcoords;
    // Flipped: the top-right corner takes (s0, t1).
    EXPECT_EQ(std::vector<float>(tc.end() - 10, tc.end() - 8), (std::vector<float>{1, 18}));

    // The RDP list carries them in the command's own third and fourth words.
    const GBI& rdpOnly = *interpreter.gbiManager().getRDPOnlyGBI();
    put(kList, {0x24000000 | 104u << 12 | 112, 0x01000000 | 40u << 12 | 80, 0x00200040, 0x04000400});
    p = rdram.base() + kList;
    p = rdpOnly.handlers[0x24](state, p);
    EXPECT_EQ(state.drawCall.textureTile, 1u);
    EXPECT_EQ(std::vector<float>(tc.end() - 10, tc.end() - 8), (std::vector<float>{17, 2}));
}

} // namespace
} // namespace Glint::test
