// A hand-made F3DEX display list in RDRAM, first accepted by the tests'
// display-list checker, then run through the interpreter with the real
// tables: the streams, records, draw calls and rectangles it leaves.
#include <gtest/gtest.h>

#include <cmath>

#include "display_list/commands.h"
#include "interpreter_tables_fixture.h"
#include "testsupport/display_list_checker.h"

namespace Glint::test {
namespace {

namespace dl = display_list;

// ORed into an RDRAM offset for the writes through the rdram helpers. The addresses inside the
// display list stay plain offsets, without this bit.
constexpr uint32_t kKseg0 = 0x80000000;
constexpr uint32_t kProjectionAt = 0x20000;
constexpr uint32_t kModelView1At = 0x20040;
constexpr uint32_t kModelView2At = 0x20080;
constexpr uint32_t kViewportAt = 0x20100;
constexpr uint32_t kSceneVerticesAt = 0x21000;
constexpr uint32_t kLightsAt = 0x22000;
constexpr uint32_t kSceneColorImageAt = 0x100000;
constexpr uint32_t kDepthImageAt = 0x140000;
// The viewport's z scale and z translation are both 511, so a vertex at depth 0 lands on this
// value and one at depth 0.5 on one and a half times it.
constexpr float kViewportZ = 511.0f / 1024.0f;

// F3DEX triangle words: slots times 2 in three bytes.
uint32_t tri(uint32_t a, uint32_t b, uint32_t c) {
    // Slot 3 becomes byte 6, so tri(0, 2, 1) is 0x000402. The top byte stays zero, which lets the
    // caller OR an opcode over the first triangle of a 0xB1 pair.
    return (2 * a) << 16 | (2 * b) << 8 | 2 * c;
}

// SetUp lays out everything the list points at and then the list itself, so a test has to start
// the F3DEX table, process kList and read the recorded workload through data() and pair().
class SceneTest : public TablesFixture {
protected:
    void SetUp() override {
        TablesFixture::SetUp();
        endList = 0xB8000000;
        // With an identity projection the modelview scale alone decides clip space: 1/64 takes the
        // first square's corners at 64 to 1, and 1/32 does the same for the lit batch's corners at
        // 32.
        writeDiagonal(kProjectionAt, {1, 1, 1, 1});
        writeDiagonal(kModelView1At, {1 / 64.0f, 1 / 64.0f, 1 / 64.0f, 1});
        writeDiagonal(kModelView2At, {1 / 32.0f, 1 / 32.0f, 1 / 32.0f, 1});
        // The x and y fields are in quarter pixels: 640 is 160 and 480 is 120. Scale and
        // translation are equal, so clip x from -1 to 1 covers 0 to 320 and clip y covers the 240
        // lines.
        const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
        for (uint32_t i = 0; i < 8; i++) {
            rdram.set_u16(kKseg0 | (kViewportAt + 2 * i), static_cast<uint16_t>(viewport[i]));
        }
        // x, y, z, flag, s, t, then colour bytes.
        const int16_t vertices[11][6] = {
            {-64, 64, 0, 0, 64, 128}, {64, 64, 0, 0, 0, 0},  {0, 0, 32, 0, 32, -64}, {0, -64, 0, 0, 0, 0},
            {-32, -32, 0, 0, 0, 0},   {32, -32, 0, 0, 0, 0}, {32, 32, 0, 0, 0, 0},   {-32, 32, 0, 0, 0, 0},
            {-32, 32, 0, 0, 0, 0},    {32, 32, 0, 0, 0, 0},  {0, 0, 0, 0, 0, 0},
        };
        // A vertex record is 16 bytes: six half-words, then the colour word at offset 12. The
        // batches therefore start at 0, 0x40 and 0x80 for vertices 0, 4 and 8.
        for (uint32_t v = 0; v < 11; v++) {
            const uint32_t a = kKseg0 | (kSceneVerticesAt + 16 * v);
            for (uint32_t k = 0; k < 6; k++) {
                rdram.set_u16(a + 2 * k, static_cast<uint16_t>(vertices[v][k]));
            }
            // The vertex number goes in the last colour byte, so a stream entry can be traced to
            // its source. Once lighting is on, the first three bytes serve as the normal instead.
            rdram.set_u32(a + 12, 0x10203000u | v);
        }
        // Light 0 directional from above, light 1 the ambient light; the
        // look-at records' direction bytes.
        put(kLightsAt, {0xFF800000, 0xFF800000, 0x007F0000, 0});
        // This record has colour 0x20 in each channel and no direction. It must follow the
        // directional light, because the ambient light sits just past the counted ones.
        put(kLightsAt + 16, {0x20202000, 0x20202000, 0, 0});
        put(kLightsAt + 0x40, {0, 0, 0x00007F00, 0}); // (0, 0, 127)
        put(kLightsAt + 0x60, {0, 0, 0x00810000, 0}); // (0, -127, 0)

        // Order matters here: a vertex load uses the matrices, fog, lights and modes in force at
        // that moment. The viewport and matrices come before the first load, and the lights,
        // look-at records, lighting bits and second modelview come before the third. The slots
        // loaded as 4 to 7 are never drawn. Both culling bits are cleared before front culling is
        // set, since 0xB7 only adds bits. The scissor and fill cycle come after the triangles and
        // affect just the rectangles.
        put(kList, {
                       dl::colour_image(dl::kImageFormatRgba, dl::kImageSize16, 320),
                       kSceneColorImageAt,
                       0xFE000000,
                       kDepthImageAt,
                       dl::move_mem(0x80, 16),
                       kViewportAt,
                       0x01030040,
                       kProjectionAt, // projection, load
                       0x01020040,
                       kModelView1At, // modelview, load
                       0xB7000000,
                       0x00012000, // fog, cull back
                       dl::move_word(8, 0),
                       0x01F4FE0C, // fog 500, -500
                       0xBB000001,
                       0x80008000, // texture on, scales 0.5
                       dl::vertex_load(0, 4),
                       kSceneVerticesAt, // slots 0 to 3
                       0xBF000000,
                       tri(0, 2, 1),
                       0xB1000000 | tri(0, 3, 2),
                       tri(1, 2, 3),
                       dl::vertex_load(4, 4),
                       kSceneVerticesAt + 0x40, // the same world transform
                       dl::move_mem(0x86, 16),
                       kLightsAt, // light 0
                       dl::move_mem(0x88, 16),
                       kLightsAt + 16, // light 1
                       dl::move_word(2, 0),
                       0x40, // one light and the ambient one
                       dl::move_mem(0x84, 16),
                       kLightsAt + 0x40, // look-at X
                       dl::move_mem(0x82, 16),
                       kLightsAt + 0x60, // look-at Y
                       0xB7000000,
                       0x00060000, // lighting, texture generation
                       0x01020040,
                       kModelView2At,
                       dl::vertex_load(0, 3),
                       kSceneVerticesAt + 0x80, // slots 0 to 2 again
                       0xB6000000,
                       0x00003000,
                       0xB7000000,
                       0x00001000, // front culling
                       0xBF000000,
                       tri(0, 1, 2),
                       0xED000000,
                       1280u << 12 | 960, // scissor 320 x 240
                       dl::other_mode_h(20, 2),
                       3u << 20, // fill cycle
                       0xF7000000,
                       0xFFFEFFFE,
                       dl::fill_rectangle(319, 239),
                       dl::rectangle_corner(0, 0),
                       dl::other_mode_h(20, 2),
                       0, // one cycle
                       0xE4000000 | 104u << 12 | 112,
                       40u << 12 | 80, // texture rectangle, tile 0
                       0xB4000000,
                       0x00200040, // s 1, t 2
                       0xB3000000,
                       0x04000400, // one texel a pixel
                       0xB8000000,
                       0,
                   });
    }

    // Writes a 4 x 4 matrix in split 16.16 form: sixteen integer halves, then sixteen fraction
    // halves 32 bytes later. Indices 0, 5, 10 and 15 are the diagonal, and i / 5 picks the entry
    // of d. 1/64 becomes 1024, stored as integer half 0 and fraction half 0x0400.
    void writeDiagonal(uint32_t address, std::array<float, 4> d) {
        for (uint32_t i = 0; i < 16; i++) {
            const float value = i % 5 == 0 ? d[i / 5] : 0.0f;
            const auto fixed = static_cast<int32_t>(std::lround(value * 65536.0));
            rdram.set_u16(kKseg0 | (address + 2 * i), static_cast<uint16_t>(static_cast<uint32_t>(fixed) >> 16));
            rdram.set_u16(kKseg0 | (address + 32 + 2 * i), static_cast<uint16_t>(fixed & 0xFFFF));
        }
    }

    DrawData& data() { return state.recordingWorkload().drawData; }
    FramebufferPair& pair() { return state.recordingWorkload().currentFramebufferPair(); }
};

TEST_F(SceneTest, TheCheckedListYieldsItsStreamsRecordsAndRectangles) {
    // The allowed vertex block is 0x100 bytes, room for sixteen records, and the eleven used take
    // 0xB0. A list the walker rejects ends the test here, before the interpreter reads it.
    const auto walk =
        xlate::test::walk_display_list(rdram.base(), kList, {.vertex_blocks = {{kSceneVerticesAt, 0x100}}});
    ASSERT_TRUE(walk.ok()) << walk.error;

    // The table has to be chosen before processing, because the list's opcodes mean something else
    // in F3DEX2 numbering: a vertex load is 0x04 here and 0x01 there.
    start(kSecondText, kSecondData, GBIFamily::F3DEX);
    interpreter.processDisplayLists(kList, rdram.base() + kList);
    state.flush();
    const DrawData& d = data();

    // Eleven vertices in three batches; the first two share a transform.
    ASSERT_EQ(d.worldIndices.size(), 11u);
    // The batches hold 4, 4 and 3 vertices. No matrix command lies between the first two loads, so
    // both use transform 1. The second modelview adds transform 2, and no vertex here refers to
    // entry 0.
    EXPECT_EQ(d.worldIndices, (std::vector<uint16_t>{1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2}));
    EXPECT_EQ(d.worldTransforms.size(), 3u);
    EXPECT_FLOAT_EQ(d.worldTransforms[2][0][0], 1 / 32.0f);
    // Positions are three floats a vertex and stay in model space: -64 is still -64, not the -1 it
    // becomes under the modelview.
    EXPECT_EQ(std::vector<float>(d.positions.begin(), d.positions.begin() + 6),
              (std::vector<float>{-64, 64, 0, 64, 64, 0}));
    // Four bytes a vertex, so bytes 8 to 11 belong to vertex 2, whose last byte is its number.
    EXPECT_EQ(std::vector<uint8_t>(d.normalColors.begin() + 8, d.normalColors.begin() + 12),
              (std::vector<uint8_t>{0x10, 0x20, 0x30, 2}));

    // CPU screen positions through the 320 x 240 viewport.
    const struct {
        // Vertex 1 has x = 64 / 64 = 1, giving 160 + 160 = 320, and y = 1, giving 120 - 120 = 0,
        // as screen y runs downwards. Vertex 2 has z = 32 / 64 = 0.5. Vertex 8 reaches the same
        // corner as vertex 0 from -32, through the 1/32 scale.
        uint32_t vertex;
        Vector4 screen;
    } screens[] = {{0, {0, 0, kViewportZ, 0}},
                   {1, {320, 0, kViewportZ, 0}},
                   {2, {160, 120, 0.5f * kViewportZ + kViewportZ, 0}},
                   {3, {160, 240, kViewportZ, 0}},
                   {8, {0, 0, kViewportZ, 0}},
                   {10, {160, 120, kViewportZ, 0}}};
    for (const auto& s : screens) {
        // Three lanes are compared; the fourth value in the table is filler.
        for (int c = 0; c < 3; c++) {
            EXPECT_NEAR(d.screenPositions[s.vertex][c], s.screen[c], 1e-4f) << s.vertex << " lane " << c;
        }
    }

    // Front culling reverses the last triangle.
    EXPECT_EQ(d.faceIndices, (std::vector<uint32_t>{0, 2, 1, 0, 3, 2, 1, 2, 3, 10, 9, 8}));

    // Fog throughout, lights and look-at only on the lit batch.
    ASSERT_EQ(d.rspFogs.size(), 1u);
    EXPECT_EQ(d.rspFogs[0].mul, 500.0f);
    EXPECT_EQ(d.rspFogs[0].offset, -500.0f);
    // The indices count from one: every vertex names the single fog record as 1.
    EXPECT_EQ(d.fogIndices, std::vector<uint16_t>(11, 1));
    ASSERT_EQ(d.rspLights.size(), 2u);
    // Colours are scaled from bytes to 0..1, here green 0x80, while the direction below keeps its
    // raw signed value of 127.
    EXPECT_FLOAT_EQ(d.rspLights[0].col[1], 128 / 255.0f);
    EXPECT_EQ(d.rspLights[0].posDir[1], 127.0f);
    EXPECT_FLOAT_EQ(d.rspLights[1].col[0], 32 / 255.0f);
    // Zero is no sign of an unlit vertex here: it is where the lights start. The counts below tell
    // lit from unlit, and 2 includes the ambient light.
    EXPECT_EQ(d.lightIndices, std::vector<uint16_t>(11, 0));
    EXPECT_EQ(d.lightCounts, (std::vector<uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 2}));
    ASSERT_EQ(d.rspLookAts.size(), 1u);
    // Unlike the light's direction, the look-at vectors are brought to unit length, so 127 reads
    // as 1 and 0x81, which is -127, as -1.
    EXPECT_FLOAT_EQ(d.rspLookAts[0].x[2], 1.0f);
    EXPECT_FLOAT_EQ(d.rspLookAts[0].y[1], -1.0f);
    // Here 0 does mean none, as the eight unlit vertices show, and the lit ones name the first
    // record as 1.
    EXPECT_EQ(d.lookAtIndices, (std::vector<uint16_t>{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1}));

    // Texture coordinates: s x 0.5 / 32 unlit; the scales with generation.
    EXPECT_EQ(std::vector<float>(d.texcoords.begin(), d.texcoords.begin() + 2), (std::vector<float>{1, 2}));
    // Vertex 2 has s = 32 and t = -64: 32 x 0.5 / 32 = 0.5 and -64 x 0.5 / 32 = -1, so the sign
    // survives.
    EXPECT_EQ(std::vector<float>(d.texcoords.begin() + 4, d.texcoords.begin() + 6), (std::vector<float>{0.5f, -1}));
    EXPECT_EQ(std::vector<float>(d.texcoords.end() - 2, d.texcoords.end()), (std::vector<float>{32768, 32768}));

    // An orthographic projection with both triangle calls, then the
    // rectangle projection with one call per rectangle.
    FramebufferPair& p = pair();
    ASSERT_EQ(p.projectionCount, 2u);
    EXPECT_EQ(p.projections[0].type, uint32_t(Projection::Orthographic));
    ASSERT_EQ(p.projections[0].drawCallCount, 2u);
    EXPECT_EQ(p.projections[0].drawCalls[0].triangleCount, 3u);
    EXPECT_EQ(p.projections[0].drawCalls[1].triangleCount, 1u);
    // The last triangle uses vertices 8 to 10, all on transform 2, so the range of its call starts
    // there.
    EXPECT_EQ(p.projections[0].drawCalls[1].minTransform, 2u);
    EXPECT_EQ(p.projections[1].type, uint32_t(Projection::Rectangle));
    ASSERT_EQ(p.projections[1].drawCallCount, 2u);
    const DrawCall& fill = p.projections[1].drawCalls[0];
    EXPECT_EQ(fill.rect.width(true, true), 320);
    EXPECT_EQ(fill.rect.height(true, true), 240);
    EXPECT_EQ(fill.fillColor, 0xFFFEFFFEu);
    const DrawCall& texture = p.projections[1].drawCalls[1];
    // Rectangles are held in quarter pixels, left, top, right, bottom: this one is (104 - 40) / 4
    // = 16 pixels wide and (112 - 80) / 4 = 8 high.
    EXPECT_EQ(texture.rect, FixedPointRect(40, 80, 104, 112));
    EXPECT_EQ(texture.textureOn, 1u);
    EXPECT_EQ(texture.scissor, FixedPointRect(0, 0, 1280, 960));

    // The drawn rectangles: the triangles' and the fill's, inside the scissors.
    EXPECT_EQ(p.drawColorRect, FixedPointRect(0, 0, 1280, 960));
    // The list's own scissor is 1280 x 960 and comes after the triangles, so this wider extent is
    // the one in force before that command.
    EXPECT_EQ(p.scissorRect, FixedPointRect(0, 0, 8192, 8192));
    EXPECT_EQ(p.colorAddress, kSceneColorImageAt);

    // Raw streams: two rectangles of six corners.
    ASSERT_EQ(d.rawPositions.size(), 48u);
    // Two rectangles of six corners with two coordinates each make 24 floats; the positions above
    // have four each, hence 48.
    ASSERT_EQ(d.rawTexcoords.size(), 24u);
    EXPECT_EQ(std::vector<float>(d.rawTexcoords.begin(), d.rawTexcoords.begin() + 12), std::vector<float>(12, 0.0f));
    // Starting at (1, 2), one texel a pixel over 16 x 8 pixels ends at (17, 10). The corners run
    // top left, top right, bottom left, then bottom right, top right, bottom left.
    EXPECT_EQ(std::vector<float>(d.rawTexcoords.begin() + 12, d.rawTexcoords.end()),
              (std::vector<float>{1, 2, 17, 2, 1, 10, 17, 10, 17, 2, 1, 10}));
}

} // namespace
} // namespace Glint::test
