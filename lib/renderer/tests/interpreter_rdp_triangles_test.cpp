// The RDP's own triangle commands in RDP lists, encoded by hand from their
// layout: edges, then the shade, texture and depth blocks; each rebuilt
// into three vertices whose positions, colours and texture coordinates the
// workload's raw streams hold.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "interpreter_tables_fixture.h"

namespace Glint::test {
namespace {

constexpr uint32_t kTriangleList = 0x60000;

// A 16.16 value's integer and fraction halves.
uint32_t integerHalf(double v) {
    return (static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0)) >> 16) & 0xFFFF;
}
uint32_t fractionHalf(double v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0)) & 0xFFFF;
}
uint32_t fixed16(double v) {
    return static_cast<uint32_t>(static_cast<int32_t>(v * 65536.0));
}

struct Lane {
    double value = 0, dx = 0, de = 0;
};

struct RawTriangle {
    uint32_t opcode = 0x08;
    uint32_t tile = 0, levels = 0;
    int32_t yl = 0, ym = 0, yh = 0; // quarter rows
    double xl = 0, xh = 0, slopeH = 0;
    Lane shade[4];
    Lane texture[3];
    Lane depth; // raw integers

    // Four pairs of integer halves, then fractions, as the block lays them.
    static void block(std::vector<uint32_t>& w, const Lane* lanes, uint32_t count) {
        const auto pair = [&](auto half, double Lane::*field) {
            uint32_t h[4] = {};
            for (uint32_t i = 0; i < count; i++) {
                h[i] = half(lanes[i].*field);
            }
            w.push_back(h[0] << 16 | h[1]);
            w.push_back(h[2] << 16 | h[3]);
        };
        pair(integerHalf, &Lane::value);
        pair(integerHalf, &Lane::dx);
        pair(fractionHalf, &Lane::value);
        pair(fractionHalf, &Lane::dx);
        pair(integerHalf, &Lane::de);
        pair(integerHalf, &Lane::dx); // y gradient: not read
        pair(fractionHalf, &Lane::de);
        pair(fractionHalf, &Lane::dx);
    }
    std::vector<uint32_t> words() const {
        std::vector<uint32_t> w = {opcode << 24 | levels << 19 | tile << 16 | (static_cast<uint32_t>(yl) & 0xFFFF),
                                   (static_cast<uint32_t>(ym) & 0xFFFF) << 16 | (static_cast<uint32_t>(yh) & 0xFFFF),
                                   fixed16(xl),
                                   0,
                                   fixed16(xh),
                                   fixed16(slopeH),
                                   0,
                                   0};
        if (opcode & 4) {
            block(w, shade, 4);
        }
        if (opcode & 2) {
            block(w, texture, 3);
        }
        if (opcode & 1) {
            w.insert(w.end(), {static_cast<uint32_t>(static_cast<int32_t>(depth.value)),
                               static_cast<uint32_t>(static_cast<int32_t>(depth.dx)),
                               static_cast<uint32_t>(static_cast<int32_t>(depth.de)), 0});
        }
        return w;
    }
};

// Rows 2.25, 10 and 6: vertex 0 keeps yH's fraction, attributes count from
// row 2. The major edge runs from x 10 at row 2 with slope 2.
RawTriangle baseTriangle(uint32_t opcode) {
    RawTriangle t;
    t.opcode = opcode;
    t.tile = 5;
    t.levels = 2;
    t.yl = 40;
    t.ym = 24;
    t.yh = 9;
    t.xl = 50;
    t.xh = 10;
    t.slopeH = 2;
    t.shade[0] = {100, 2, 3};
    t.shade[1] = {10, 0.5, -1};
    t.shade[2] = {0, 0, 0};
    t.shade[3] = {255, 0, 0};
    t.texture[0] = {64, 1, 2};
    t.texture[1] = {32, 0, 4};
    t.texture[2] = {2, 0, 0};
    t.depth = {65536.0 * 16384, 65536.0 * 4, 65536.0 * 8};
    return t;
}

class RDPTriangles : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        rdp().setColorImage(0, 2, 320, 0x100000);
    }
    // Runs the words as one span, or as two split after `split` bytes.
    void runList(const std::vector<uint32_t>& w, uint32_t split = 0) {
        for (std::size_t i = 0; i < w.size(); i++) {
            rdram.set_u32(0x80000000 | (kTriangleList + 4 * static_cast<uint32_t>(i)), w[i]);
        }
        const uint8_t* first = rdram.base() + kTriangleList;
        const uint8_t* last = first + 4 * w.size();
        if (split == 0) {
            interpreter.processRDPLists(kTriangleList, first, last);
        } else {
            interpreter.processRDPLists(kTriangleList, first, first + split);
            interpreter.processRDPLists(kTriangleList + split, first + split, last);
        }
    }
    // The last three vertices' streams.
    std::vector<float> last(const std::vector<float>& stream, std::size_t perVertex) {
        return {stream.end() - static_cast<std::ptrdiff_t>(3 * perVertex), stream.end()};
    }
    DrawData& data() { return state.recordingWorkload().drawData; }
};

TEST_F(RDPTriangles, EdgesOnlyGiveBlackTransparentVerticesAtWOne) {
    runList(baseTriangle(0x08).words());
    ASSERT_EQ(data().rawPositions.size(), 12u);
    const std::vector<float> expected = {10.5f, 2.25f, 0, 1, 26, 10, 0, 1, 50, 6, 0, 1};
    EXPECT_EQ(last(data().rawPositions, 4), expected);
    EXPECT_EQ(last(data().rawColors, 4), std::vector<float>(12, 0.0f));
    EXPECT_EQ(last(data().rawTexcoords, 2), std::vector<float>(6, 0.0f));
    EXPECT_EQ(state.drawCall.textureTile, 5);
    EXPECT_EQ(state.drawCall.textureLevels, 3);
}

// Each opcode's blocks in their place: the depth block follows whichever of
// the shade and texture blocks come before it, and a block left out reads
// as zero colours, zero texture coordinates, w 1 or depth 0.
TEST_F(RDPTriangles, EveryOpcodeEvaluatesItsBlocksAtEachVertex) {
    // Offsets from row 2: 0.25, 8 and 4; the third vertex lies 32 columns
    // right of the major edge.
    const float rgba[12] = {100.75f, 9.75f, 0, 255, 124, 2, 0, 255, 176, 22, 0, 255};
    // s at the vertices 64.5, 80, 104; t 33, 64, 48; w 2.
    const float st[6] = {64.5f, 33, 80, 64, 104, 48};
    // (16384 + 8 x dy + 4 x dx) x 65536 x 2^-31.
    const float z[3] = {16386.0f / 32768.0f, 16448.0f / 32768.0f, 16544.0f / 32768.0f};
    const float xy[6] = {10.5f, 2.25f, 26, 10, 50, 6};
    struct Row {
        uint32_t opcode;
        bool perspective;
    };
    const Row rows[] = {{0x08, false}, {0x09, false}, {0x0A, false}, {0x0B, false}, {0x0C, false},
                        {0x0D, false}, {0x0E, false}, {0x0F, false}, {0x0A, true},  {0x0B, true},
                        {0x0E, true},  {0x0F, true},  {0x08, true},  {0x0D, true}};
    for (const Row row : rows) {
        SCOPED_TRACE(testing::Message() << std::hex << row.opcode << (row.perspective ? " perspective" : ""));
        rdp().setOtherMode(row.perspective ? 1u << 19 : 0u, 0);
        const std::vector<uint32_t> words = baseTriangle(row.opcode).words();
        ASSERT_EQ(words.size(),
                  8u + ((row.opcode & 4) ? 16 : 0) + ((row.opcode & 2) ? 16 : 0) + ((row.opcode & 1) ? 4 : 0));
        runList(words);
        const std::vector<float> colors = last(data().rawColors, 4);
        const std::vector<float> texcoords = last(data().rawTexcoords, 2);
        const std::vector<float> positions = last(data().rawPositions, 4);
        const bool shade = (row.opcode & 4) != 0, texture = (row.opcode & 2) != 0, depth = (row.opcode & 1) != 0;
        const float scale = row.perspective ? 1024.0f / 2.0f : 1.0f / 16.0f;
        for (int i = 0; i < 3; i++) {
            SCOPED_TRACE(i);
            for (int l = 0; l < 4; l++) {
                EXPECT_FLOAT_EQ(colors[4 * i + l], shade ? rgba[4 * i + l] / 255.0f : 0.0f);
            }
            EXPECT_FLOAT_EQ(texcoords[2 * i], texture ? st[2 * i] * scale : 0.0f);
            EXPECT_FLOAT_EQ(texcoords[2 * i + 1], texture ? st[2 * i + 1] * scale : 0.0f);
            EXPECT_FLOAT_EQ(positions[4 * i], xy[2 * i]);
            EXPECT_FLOAT_EQ(positions[4 * i + 1], xy[2 * i + 1]);
            EXPECT_FLOAT_EQ(positions[4 * i + 2], depth ? z[i] : 0.0f);
            EXPECT_FLOAT_EQ(positions[4 * i + 3], texture && row.perspective ? 65536000.0f / 2.0f : 1.0f);
        }
    }
}

// A w of 0 has no perspective divide: it counts as the smallest 16.16 step,
// so positions and texture coordinates stay finite.
TEST_F(RDPTriangles, AZeroWUnderPerspectiveStaysFinite) {
    rdp().setOtherMode(1u << 19, 0);
    RawTriangle zero = baseTriangle(0x0A);
    zero.texture[2] = {0, 0, 0};
    RawTriangle oneVertex = baseTriangle(0x0A);
    oneVertex.texture[2] = {-0.25, 0, 1}; // w 0 at vertex 0 only, 7.75 and 3.75 at the others
    for (const RawTriangle& t : {zero, oneVertex}) {
        runList(t.words());
        const std::vector<float> texcoords = last(data().rawTexcoords, 2);
        const std::vector<float> positions = last(data().rawPositions, 4);
        for (float v : texcoords) {
            EXPECT_TRUE(std::isfinite(v)) << v;
        }
        for (float v : positions) {
            EXPECT_TRUE(std::isfinite(v)) << v;
        }
        EXPECT_FLOAT_EQ(positions[3], 65536000.0f * 65536.0f);
        EXPECT_FLOAT_EQ(texcoords[0], 64.5f * 65536.0f * 1024.0f);
        EXPECT_FLOAT_EQ(texcoords[1], 33.0f * 65536.0f * 1024.0f);
    }
}

TEST_F(RDPTriangles, ACommandSplitAcrossTwoSpansIsDrawnOnce) {
    const std::vector<uint32_t> words = baseTriangle(0x0F).words();
    ASSERT_EQ(words.size(), 44u); // 22 commands of 8 bytes
    runList(words, 8 * 9);
    ASSERT_EQ(data().rawPositions.size(), 12u);
    EXPECT_FLOAT_EQ(data().rawColors[0], 100.75f / 255.0f);
    EXPECT_FLOAT_EQ(data().rawPositions[8], 50.0f);
}

} // namespace
} // namespace Glint::test
