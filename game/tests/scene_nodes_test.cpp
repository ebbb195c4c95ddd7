// Scene nodes and records: node set-up, the 512-record pool, record chains,
// centroids, registration in the draw list, the scene product and the global
// matrices down the tree.
#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace brx::test {

namespace {

// Drives the game's node and record routines on raw memory and checks the fields they leave
// behind. A node gets its first record from the pool through attach, more join its chain through
// append or func_800018B4, and register_node enters the first record in the draw list. The pool
// hands records out by a running count, so the tests predict addresses with pool_record and
// sometimes set the count by hand. The last two tests cover the matrix product and the global
// matrices of a tree.
TEST_F(SceneTest, NodeSetUpClearsLinksPlacesNodeAndKeepsVertexCount) {
    const uint32_t node = node_at(0);
    // With 0xA5 in each byte, a zero read back must come from the routine, and the vertex count
    // that still reads 0xA5 shows a field it leaves alone.
    ram.fill(node, SceneNode::size, 0xA5);
    CallArgs args;
    args.a0 = sx(node);
    args.a1 = 0x1206; // only the low byte is the layer
    args.a2 = float_word(1.5f);
    args.a3 = float_word(-2.0f);
    args.stack = {float_word(8.0f)};
    xlate_context ctx = xlate::test::make_context();
    call(func_80001730, ram, ctx, args);

    for (uint32_t field :
         {SceneNode::parent.offset, SceneNode::first_child.offset, SceneNode::next_sibling.offset,
          SceneNode::vertices.offset, SceneNode::display_list.offset, SceneNode::first_record.offset}) {
        EXPECT_EQ(ram.u32(node + field), 0u) << "field 0x" << std::hex << field;
    }
    EXPECT_EQ(xlate::read(ram, node, SceneNode::layer), 0x06);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::fixed), 0);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::lit), 0);
    EXPECT_EQ(ram.u8(xlate::address_of(node, SceneNode::vertex_count)), 0xA5);
    EXPECT_EQ(matrix(xlate::address_of(node, SceneNode::local_matrix)), translation(1.5f, -2.0f, 8.0f));
    EXPECT_EQ(matrix(xlate::address_of(node, SceneNode::global_matrix)), identity());
    EXPECT_EQ(matrix(xlate::address_of(node, SceneNode::draw_matrix)), identity());
    EXPECT_EQ(static_cast<uint32_t>(ctx.r29), xlate::test::kDefaultTestSp);
}

TEST_F(SceneTest, PoolHandsOutClearedRecordsInOrder) {
    ram.fill(kPool, 3 * DrawRecord::size, 0xEE);
    for (uint32_t i = 0; i < 3; i++) {
        const uint32_t r = take_record();
        ASSERT_EQ(r, pool_record(i));
        for (uint32_t field :
             {DrawRecord::kind.offset, DrawRecord::node.offset, DrawRecord::next.offset,
              DrawRecord::range_vertices.offset, DrawRecord::display_list.offset, DrawRecord::depth_bias.offset}) {
            EXPECT_EQ(ram.u32(r + field), 0u) << "field 0x" << std::hex << field;
        }
        EXPECT_EQ(xlate::read(ram, r, DrawRecord::range_count), 0);
        EXPECT_EQ(xlate::read(ram, r, DrawRecord::range_slot), 0);
        // What the view pass writes before anything reads it is left alone.
        EXPECT_EQ(ram.u32(xlate::address_of(r, DrawRecord::depth_key)), 0xEEEEEEEEu);
    }
    EXPECT_EQ(pool_count(), 3);
}

TEST_F(SceneTest, PoolStopsAtItsLastRecord) {
    const uint32_t pool_end = pool_record(kDrawRecordCapacity);
    // These are the first bytes past the pool; clearing a 513th record would wipe part of the
    // pattern.
    ram.fill(pool_end, 0x100, 0x5C);
    for (uint32_t i = 0; i < kDrawRecordCapacity; i++) {
        ASSERT_EQ(take_record(), pool_record(i));
    }
    // A full pool answers 0 and the count stays at 512, so asking again does not move it past the
    // end.
    EXPECT_EQ(take_record(), 0u);
    EXPECT_EQ(pool_count(), 512);
    const std::vector<uint8_t> beyond = ram.bytes(pool_end, 0x100);
    EXPECT_EQ(beyond, std::vector<uint8_t>(0x100, 0x5C));

    // A node asking for its first record then stays as it was.
    const uint32_t node = make_node(0);
    EXPECT_EQ(attach(node, 4), 0u);
    EXPECT_EQ(ram.u8(xlate::address_of(node, SceneNode::vertex_count)), 0);
}

// A pool address of zero means there is nothing to hand out. The count has to stay at 0 too, or
// record 0 would be passed over once the pool is there.
TEST_F(SceneTest, PoolNotYetAllocatedGivesNoRecord) {
    ram.set_u32(kDrawRecordPoolWord, 0);
    EXPECT_EQ(take_record(), 0u);
    EXPECT_EQ(pool_count(), 0);
}

TEST_F(SceneTest, FirstRecordIsTakenOnceAndCutsItsChain) {
    const uint32_t node = make_node(0);
    xlate::write(ram, node, SceneNode::display_list, 0x80250000);
    const uint32_t first = attach(node, 3);
    ASSERT_EQ(first, pool_record(0));
    EXPECT_EQ(xlate::read(ram, first, DrawRecord::node), node);
    EXPECT_EQ(xlate::read(ram, first, DrawRecord::next), 0u);
    EXPECT_EQ(xlate::read(ram, first, DrawRecord::display_list), 0x80250000u);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::vertex_count), 3);

    const uint32_t second = append(node);
    ASSERT_EQ(xlate::read(ram, first, DrawRecord::next), second);
    // Re-attaching keeps the record, copies the node's list as it is now and
    // drops the rest of the chain.
    xlate::write(ram, node, SceneNode::display_list, 0);
    // The node already has a record, so none is taken. 0xFE lands in a signed byte and reads back
    // as -2.
    EXPECT_EQ(attach(node, 0xFE), first);
    EXPECT_EQ(xlate::read(ram, first, DrawRecord::next), 0u);
    EXPECT_EQ(xlate::read(ram, first, DrawRecord::display_list), 0u);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::vertex_count), -2);
    // Two were taken in all: re-attaching used none, and the record cut from the chain is not
    // given back.
    EXPECT_EQ(pool_count(), 2);
}

TEST_F(SceneTest, RecordsJoinTheChainAtEitherEnd) {
    const uint32_t node = make_node(0);
    const uint32_t first = attach(node);
    const uint32_t a = append(node);
    const uint32_t b = append(node);
    CallArgs args;
    args.a0 = sx(node);
    const uint32_t front = call(func_800018B4, ram, args).v0_u32();

    std::vector<uint32_t> chain;
    // Four records are expected; the limit of 8 ends the walk if the links form a loop.
    for (uint32_t r = xlate::read(ram, node, SceneNode::first_record); r != 0 && chain.size() < 8;
         r = xlate::read(ram, r, DrawRecord::next)) {
        chain.push_back(r);
        EXPECT_EQ(xlate::read(ram, r, DrawRecord::node), node);
    }
    EXPECT_EQ(chain, (std::vector<uint32_t>{front, first, a, b}));
}

// append needs a first record to add to; without one it returns 0 and the pool count does not
// move.
TEST_F(SceneTest, AppendingToANodeWithoutRecordsTakesNothing) {
    const uint32_t node = make_node(0);
    EXPECT_EQ(append(node), 0u);
    EXPECT_EQ(pool_count(), 0);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::first_record), 0u);
}

struct Vertex {
    int16_t x, y, z;
};

// count goes into the node on its own and need not match the size of vertices, so a case can hold
// more vertices than are counted, or a count of zero or less.
struct CentroidCase {
    const char* name;
    int8_t count;
    std::vector<Vertex> vertices;
    std::array<float, 3> centroid;
};

// (1 + 2) / 2 is 1.5 and becomes 1; (-1 - 2) / 2 becomes -1, where rounding down would give -2.
// The three large x values add up to 90001, past 16 bits, and a third of that is cut to 30000.
TEST_F(SceneTest, CentroidAveragesVerticesTruncatingTowardZero) {
    const std::vector<CentroidCase> cases = {
        {"one vertex", 1, {{-7, 32767, -32768}}, {-7, 32767, -32768}},
        {"halves drop", 2, {{1, 2, 3}, {2, 3, 4}}, {1, 2, 3}},
        {"negative halves drop toward zero", 2, {{-1, -2, -3}, {-2, -3, -4}}, {-1, -2, -3}},
        {"sums past 16 bits", 3, {{30000, -30000, 1}, {30000, -30000, 1}, {30001, -30002, 1}}, {30000, -30000, 1}},
        {"only the counted vertices", 1, {{4, 4, 4}, {100, 100, 100}}, {4, 4, 4}},
        {"count zero", 0, {{9, 9, 9}}, {0, 0, 0}},
        {"negative count", -3, {{9, 9, 9}}, {0, 0, 0}},
    };
    for (const CentroidCase& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t node = make_node(0);
        for (uint32_t i = 0; i < c.vertices.size(); i++) {
            const uint32_t v = kVertices + i * RspVertex::size;
            xlate::write(ram, v, RspVertex::x, static_cast<uint16_t>(c.vertices[i].x));
            xlate::write(ram, v, RspVertex::y, static_cast<uint16_t>(c.vertices[i].y));
            xlate::write(ram, v, RspVertex::z, static_cast<uint16_t>(c.vertices[i].z));
        }
        xlate::write(ram, node, SceneNode::vertices, kVertices);
        xlate::write(ram, kDrawRecordPoolCount, 0);
        // Attaching computes the centroid of every record of the chain.
        const uint32_t first = attach(node);
        const uint32_t second = append(node);
        // The marker 55 matches no expected component, so the cases with a count of zero or less
        // prove that zeros are written, not that nothing happened.
        set_vector(xlate::address_of(first, DrawRecord::centroid), 55, 55, 55);
        set_vector(xlate::address_of(second, DrawRecord::centroid), 55, 55, 55);
        // Has to follow attach, which stores its own vertex count argument, here 0, in the node.
        xlate::write(ram, node, SceneNode::vertex_count, static_cast<uint8_t>(c.count));
        CallArgs args;
        args.a0 = sx(node);
        call(func_80001C94, ram, args);
        EXPECT_EQ(vector(xlate::address_of(first, DrawRecord::centroid)), c.centroid);
        EXPECT_EQ(vector(xlate::address_of(second, DrawRecord::centroid)), c.centroid);
    }
}

// The node counts 5 vertices but its vertices pointer is 0. That differs from a count of zero,
// which sets the centroid to the origin: without a block, the old value stays.
TEST_F(SceneTest, CentroidWithoutVertexBlockKeepsTheOldOne) {
    const uint32_t node = make_node(0);
    const uint32_t r = attach(node, 5);
    set_vector(xlate::address_of(r, DrawRecord::centroid), 1.0f, -2.0f, 3.0f);
    CallArgs args;
    args.a0 = sx(r);
    call(func_80001948, ram, args);
    EXPECT_EQ(vector(xlate::address_of(r, DrawRecord::centroid)), (std::array<float, 3>{1.0f, -2.0f, 3.0f}));
}

// The list holds records, not nodes, in the order of first registration. Registering a again after
// b shows that the search for a duplicate goes back past the latest entry.
TEST_F(SceneTest, RegisteringANodeTwiceLeavesOneEntry) {
    const uint32_t a = make_node(0);
    const uint32_t b = make_node(1);
    const uint32_t ra = attach(a);
    const uint32_t rb = attach(b);
    register_node(a);
    register_node(b);
    register_node(a);
    register_node(b);
    EXPECT_EQ(list_count(), 2);
    EXPECT_EQ(list_entry(0), ra);
    EXPECT_EQ(list_entry(1), rb);
}

TEST_F(SceneTest, NodeWithoutRecordIsNotRegistered) {
    register_node(make_node(0));
    EXPECT_EQ(list_count(), 0);
}

TEST_F(SceneTest, FullDrawListTakesNoMoreEntries) {
    for (uint32_t i = 0; i < kDrawRecordCapacity; i++) {
        ram.set_u32(kDrawList + 4 * i, pool_record(i));
    }
    xlate::write(ram, kDrawListCount, static_cast<uint16_t>(kDrawRecordCapacity));
    // Leaves one record in the pool, so attach succeeds and brings the count from 511 to 512.
    xlate::write(ram, kDrawRecordPoolCount, static_cast<uint16_t>(kDrawRecordCapacity - 1));
    const uint32_t node = make_node(0);
    attach(node);
    register_node(node);
    EXPECT_EQ(list_count(), 512);
    // The word after the list holds the pool count; an entry 513 would land there.
    EXPECT_EQ(pool_count(), 512);
}

TEST_F(SceneTest, ProductSumsEachElementInRowOrderFromZero) {
    const uint32_t a = kPoint;
    const uint32_t b = kPoint + 0x40;
    const uint32_t out = kPoint + 0x80;
    // Row 0 against column 0: 2^24 + 1 + 1 rounds back to 2^24 term by term,
    // where summing the small terms first would give 2^24 + 2. Row 1 against
    // column 1 is a sum of negative zeros, +0 only when the sum starts at 0.
    Matrix ma = {16777216.0f, 1, 1, 0, -1, -1, -1, -1, 1, 2, 3, 4, 0, 0, 0, 1};
    Matrix mb = {1, 0, 5, 0, 1, 0, 6, 0, 1, 0, 7, 0, 0, 0, 8, 1};
    set_matrix(a, ma);
    set_matrix(b, mb);
    CallArgs args;
    args.a0 = sx(a);
    args.a1 = sx(b);
    args.a2 = sx(out);
    call(func_80002004, ram, args);
    const Matrix r = matrix(out);
    EXPECT_EQ(r[0], 16777216.0f);
    // Compared as bits, because as floats -0 and +0 are equal.
    EXPECT_EQ(ram.u32(out + 4 * 5), 0u) << "+0, not -0";
    // Row 2 of a against column 2 of b is 5 + 12 + 21 + 32 = 70. With the operands swapped it
    // would be 22, so this also fixes the order of the product.
    EXPECT_EQ(r[4 * 2 + 2], 1 * 5 + 2 * 6 + 3 * 7 + 4 * 8.0f);
    EXPECT_EQ(r[4 * 3 + 3], 1.0f);
    EXPECT_EQ(r[4 * 3 + 2], 8.0f);
}

TEST_F(SceneTest, GlobalMatricesFollowTheTreeFromRootToLeaves) {
    // root -> {left -> leaf, right}; a second root beside the first.
    const uint32_t root = make_node(0);
    const uint32_t left = make_node(1);
    const uint32_t right = make_node(2);
    const uint32_t leaf = make_node(3);
    const uint32_t other = make_node(4);
    link_child(root, left);
    link_child(root, right);
    link_child(left, leaf);
    xlate::write(ram, root, SceneNode::next_sibling, other);
    set_matrix(xlate::address_of(root, SceneNode::local_matrix), translation(100, 0, 0));
    set_matrix(xlate::address_of(left, SceneNode::local_matrix), scaling(2));
    set_matrix(xlate::address_of(right, SceneNode::local_matrix), translation(0, 5, 0));
    // Ends at (102, 4, 6): doubled by left to (2, 4, 6), then moved 100 along x by root.
    set_matrix(xlate::address_of(leaf, SceneNode::local_matrix), translation(1, 2, 3));
    set_matrix(xlate::address_of(other, SceneNode::local_matrix), translation(-1, -1, -1));
    for (uint32_t n : {root, left, right, leaf, other}) {
        // Replaces the identity from make_node. A child's result depends on its parent's global
        // matrix, so a walk that reached the child first would multiply by this filler instead of
        // the parent's result.
        ram.fill(xlate::address_of(n, SceneNode::global_matrix), 64, 0x7F);
    }
    CallArgs args;
    args.a0 = sx(root);
    call(func_80002274, ram, args);

    EXPECT_EQ(matrix(xlate::address_of(root, SceneNode::global_matrix)), translation(100, 0, 0));
    Matrix left_global = scaling(2);
    left_global[12] = 100;
    EXPECT_EQ(matrix(xlate::address_of(left, SceneNode::global_matrix)), left_global);
    // The scale of left must not carry over to its sibling; if it did, y would be 10.
    EXPECT_EQ(matrix(xlate::address_of(right, SceneNode::global_matrix)), translation(100, 5, 0));
    // The leaf's local is applied first, then its parent's scale and shift.
    EXPECT_EQ(matrix(xlate::address_of(leaf, SceneNode::global_matrix)),
              (Matrix{2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 102, 4, 6, 1}));
    // other has no parent, so its global matrix is its local one; root's shift would have made x
    // 99.
    EXPECT_EQ(matrix(xlate::address_of(other, SceneNode::global_matrix)), translation(-1, -1, -1));
}

} // namespace

} // namespace brx::test
