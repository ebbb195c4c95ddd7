// The lighting pass: intensity from the light direction at the first record's
// centroid and each vertex normal in global space, saturating at 255, over
// the flagged nodes of a tree.
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace brx::test {

namespace {

// Builds nodes with hand-written normals, runs the game's lighting routine over them and reads the
// intensity bytes back from the vertex blocks. lit_node places a node, its first record and that
// record's vertices; light stores the light position and makes the call. A test that needs its own
// centroid, matrix or links writes them between those two steps, since the routine takes them from
// memory when it runs.
constexpr uint32_t kLight = kPoint;
// 238 is none of the lit results expected here (40, 80, 100, 240, 255), so a byte that still holds
// it was not written by the pass.
constexpr uint8_t kUnlit = 0xEE;

struct Normal {
    int8_t x, y, z;
};

class SceneLighting : public SceneTest {
protected:
    // A lit node whose first record holds a range of vertices with these
    // normals, at kVertices + block * 0x100.
    uint32_t lit_node(uint32_t index, uint32_t block, const std::vector<Normal>& normals) {
        const uint32_t node = make_node(index);
        xlate::write(ram, node, SceneNode::lit, 1);
        const uint32_t r = attach(node);
        set_range(r, block, normals);
        return node;
    }
    void set_range(uint32_t record, uint32_t block, const std::vector<Normal>& normals) {
        const uint32_t vertices = range_vertices(block);
        for (uint32_t i = 0; i < normals.size(); i++) {
            const uint32_t v = vertices + i * RspVertex::size;
            xlate::write(ram, v, RspVertex::normal_x, static_cast<uint8_t>(normals[i].x));
            xlate::write(ram, v, RspVertex::normal_y, static_cast<uint8_t>(normals[i].y));
            xlate::write(ram, v, RspVertex::normal_z, static_cast<uint8_t>(normals[i].z));
            xlate::write(ram, v, RspVertex::intensity, kUnlit);
        }
        xlate::write(ram, record, DrawRecord::kind, DrawRecordKind::range);
        xlate::write(ram, record, DrawRecord::range_vertices, vertices);
        xlate::write(ram, record, DrawRecord::range_count, static_cast<uint16_t>(normals.size()));
    }
    static uint32_t range_vertices(uint32_t block) { return kVertices + block * 0x100; }
    uint8_t intensity(uint32_t block, uint32_t vertex) const {
        return xlate::read(ram, range_vertices(block) + vertex * RspVertex::size, RspVertex::intensity);
    }

    void light(uint32_t root, float x, float y, float z, uint8_t scale, uint8_t ambient) {
        set_vector(kLight, x, y, z);
        CallArgs args;
        args.a0 = sx(root);
        args.a1 = sx(kLight);
        args.a2 = 0x100u | scale; // only the low bytes count
        args.a3 = 0x300u | ambient;
        // The context is kept so that the stack pointer can be checked after the call; the routine
        // has to hand r29 back unchanged.
        xlate_context ctx = xlate::test::make_context();
        call(func_80001CD4, ram, ctx, args);
        EXPECT_EQ(static_cast<uint32_t>(ctx.r29), xlate::test::kDefaultTestSp);
    }
};

struct IntensityCase {
    const char* name;
    Normal normal;
    uint8_t scale, ambient;
    uint8_t expected;
};

// At full cosine, scale 200 and ambient 40 give 240, while 255 and 40 make 295, held at 255. A
// normal turned away counts as 0 rather than negative, leaving the ambient 40, and a normal of
// length 1 gives the same full cosine as one of length 64.
TEST_F(SceneLighting, IntensityIsAmbientPlusScaledCosineAndSaturates) {
    const std::vector<IntensityCase> cases = {
        {"facing the light saturates", {0, 0, 64}, 255, 40, 255},
        {"facing the light", {0, 0, 64}, 200, 40, 240},
        {"at 45 degrees, truncated", {0, 64, 64}, 100, 10, 80}, // 70.71 + 10
        {"edge on", {64, 0, 0}, 200, 40, 40},
        {"facing away", {0, 0, -64}, 200, 40, 40},
        {"bright ambient alone", {0, 0, -1}, 255, 255, 255},
        {"short normal", {0, 0, 1}, 100, 0, 100},
    };
    for (const IntensityCase& c : cases) {
        SCOPED_TRACE(c.name);
        xlate::write(ram, kDrawRecordPoolCount, 0);
        const uint32_t node = lit_node(0, 0, {c.normal});
        light(node, 0, 0, 64, c.scale, c.ambient);
        EXPECT_EQ(intensity(0, 0), c.expected);
    }
}

TEST_F(SceneLighting, LightGlobalsTakeTheArguments) {
    const uint32_t node = lit_node(0, 0, {{0, 0, 64}});
    light(node, 1.5f, -2.0f, 64.0f, 0x21, 0x43);
    EXPECT_EQ(vector(kLightPosition), (std::array<float, 3>{1.5f, -2.0f, 64.0f}));
    EXPECT_EQ(xlate::read(ram, kLightBlock.address, SceneLight::scale), 0x21);
    EXPECT_EQ(xlate::read(ram, kLightBlock.address, SceneLight::ambient), 0x43);
}

TEST_F(SceneLighting, NormalsAndLightDirectionAreTakenInGlobalSpace) {
    // Global matrix: x turns into z, z into -x, then a shift of 5 along x. The
    // light sits straight above the shifted centroid; only a normal turned
    // with the node faces it, and the shift must not tilt anything.
    const uint32_t node = lit_node(0, 0, {{64, 0, 0}, {0, 0, 64}});
    set_matrix(xlate::address_of(node, SceneNode::global_matrix), {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 5, 0, 0, 1});
    set_vector(xlate::address_of(xlate::read(ram, node, SceneNode::first_record), DrawRecord::centroid), 0, 0, 0);
    light(node, 5, 0, 64, 200, 40);
    // Turned, the first normal is (0, 0, 64), straight at the light. Had the shift of 5 been added
    // to it, the cosine would drop to about 0.997 and the result to 239.
    EXPECT_EQ(intensity(0, 0), 240);
    EXPECT_EQ(intensity(0, 1), 40);
}

TEST_F(SceneLighting, LightDirectionStartsAtTheFirstRecordsCentroid) {
    const uint32_t node = lit_node(0, 0, {{64, 0, 0}, {0, 0, 64}});
    // The light lies along +x from the centroid, not from the node's origin.
    set_vector(xlate::address_of(xlate::read(ram, node, SceneNode::first_record), DrawRecord::centroid), 0, 0, 64);
    // From the centroid the direction is (64, 0, 0), full on the first normal and edge on to the
    // second. Measured from the origin it would lie at 45 degrees to both and give 181 twice.
    light(node, 64, 0, 64, 200, 40);
    EXPECT_EQ(intensity(0, 0), 240);
    EXPECT_EQ(intensity(0, 1), 40);
}

TEST_F(SceneLighting, LaterRecordsOfAChainUseTheirOwnNodesMatrix) {
    // The empty range still leaves a first record in place, which append needs before it will add
    // another.
    const uint32_t node = lit_node(0, 0, {});
    const uint32_t other = make_node(1);
    set_matrix(xlate::address_of(other, SceneNode::global_matrix), {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 0, 1});
    const uint32_t w = append(node);
    xlate::write(ram, w, DrawRecord::node, other);
    set_range(w, 1, {{64, 0, 0}});
    light(node, 0, 0, 64, 200, 40);
    // Through the matrix of other, x turns into z and faces the light; with the identity matrix of
    // node it would be edge on and give 40.
    EXPECT_EQ(intensity(1, 0), 240);
}

TEST_F(SceneLighting, PassWalksTheTreeAndLightsOnlyFlaggedNodes) {
    // root (not flagged) -> {child, sibling}; a second root beside the first.
    const uint32_t root = lit_node(0, 0, {{0, 0, 64}});
    xlate::write(ram, root, SceneNode::lit, 0);
    const uint32_t child = lit_node(1, 1, {{0, 0, 64}});
    const uint32_t sibling = lit_node(2, 2, {{0, 0, 64}});
    const uint32_t beside = lit_node(3, 3, {{0, 0, 64}});
    const uint32_t bare = make_node(4); // flagged, without records
    xlate::write(ram, bare, SceneNode::lit, 1);
    link_child(root, child);
    link_child(root, sibling);
    link_child(child, bare);
    xlate::write(ram, root, SceneNode::next_sibling, beside);
    light(root, 0, 0, 64, 200, 40);
    // An unflagged node keeps its vertices as they were, yet the walk still goes down to its
    // children.
    EXPECT_EQ(intensity(0, 0), kUnlit);
    EXPECT_EQ(intensity(1, 0), 240);
    EXPECT_EQ(intensity(2, 0), 240);
    EXPECT_EQ(intensity(3, 0), 240);
}

// The block holds a vertex that faces the light, so a loop that ran even once would turn kUnlit
// into 240. The count is signed: -1 is stored as 0xFFFF and must not be taken as 65535 vertices.
TEST_F(SceneLighting, RangesWithoutVerticesAreLeftAlone) {
    for (int16_t count : {0, -1}) {
        SCOPED_TRACE(count);
        xlate::write(ram, kDrawRecordPoolCount, 0);
        const uint32_t node = lit_node(0, 0, {{0, 0, 64}});
        xlate::write(ram, xlate::read(ram, node, SceneNode::first_record), DrawRecord::range_count,
                     static_cast<uint16_t>(count));
        light(node, 0, 0, 64, 200, 40);
        EXPECT_EQ(intensity(0, 0), kUnlit);
    }
}

} // namespace

} // namespace brx::test
