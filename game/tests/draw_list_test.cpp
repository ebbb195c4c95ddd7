// The draw list per frame: view positions and depth keys, the full stable sort
// and the single bubble pass, the view test and the screen-order test.
#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace brx::test {

namespace {

// The view pass, func_800022EC, refreshes each record's view position and depth key and then
// orders the list in RDRAM. The identity view-projection set here keeps the numbers easy to follow
// until a test replaces it.
class DrawList : public SceneTest {
protected:
    DrawList() { set_matrix(kViewProjectionMatrix, identity()); }

    // A registered record of its own node; a fixed node keeps its key at
    // bias x 1024 so the list order is set by the biases alone.
    uint32_t add(uint32_t index, float bias, bool fixed = true) {
        // The returned record address is what the list holds and what the order checks compare.
        // Passing fixed as false makes the pass compute the key from the node's matrices as well
        // as the bias.
        const uint32_t node = make_node(index);
        xlate::write(ram, node, SceneNode::fixed, fixed ? 1 : 0);
        const uint32_t r = attach(node);
        xlate::write(ram, r, DrawRecord::depth_bias, bias);
        register_node(node);
        return r;
    }
    void view_pass(int16_t sort) {
        CallArgs args;
        // Sign-extended in steps so that -1 arrives as a full register of ones, the way the game's
        // own code would pass a negative 16-bit argument.
        args.a0 = sx(static_cast<uint32_t>(static_cast<int32_t>(sort)));
        xlate_context ctx = xlate::test::make_context();
        call(func_800022EC, ram, ctx, args);
        EXPECT_EQ(static_cast<uint32_t>(ctx.r29), xlate::test::kDefaultTestSp);
    }
    std::vector<uint32_t> list() const {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < list_count(); i++) {
            out.push_back(list_entry(static_cast<uint32_t>(i)));
        }
        return out;
    }
    float key(uint32_t record) const { return xlate::read(ram, record, DrawRecord::depth_key); }
};

// Biases are in list order before the pass and expected holds positions in that list, because the
// record addresses are not known until the records are made.
struct OrderCase {
    const char* name;
    int16_t sort;
    std::vector<float> biases;      // in list order
    std::vector<uint32_t> expected; // indices into biases, in list order after the pass
};

TEST_F(DrawList, SortPutsLargerKeysFirstAndKeepsEqualKeysInOrder) {
    // One bubble pass goes from front to back and swaps when the later key is larger. From 1, 2,
    // 3, 4 the 1 is carried to the end, giving 2, 3, 4, 1, so the indices are 1, 2, 3, 0. Equal
    // keys are not swapped: 2, 2, 1, 3 becomes 2, 2, 3, 1, with the first two records in their old
    // order.
    const std::vector<OrderCase> cases = {
        {"one bubble pass", 0, {1, 2, 3, 4}, {1, 2, 3, 0}},
        {"full sort", 1, {1, 2, 3, 4}, {3, 2, 1, 0}},
        {"any non-zero sort flag", -1, {1, 2, 3, 4}, {3, 2, 1, 0}},
        {"stable on equal keys", 1, {1, 3, 2, 3, 1}, {1, 3, 2, 0, 4}},
        {"bubble pass leaves equal neighbours", 0, {2, 2, 1, 3}, {0, 1, 3, 2}},
        {"already sorted", 0, {4, 3, 3, 1}, {0, 1, 2, 3}},
        {"single entry", 1, {7}, {0}},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counts go back to zero so that each case starts with an empty pool and list.
        // Otherwise the earlier cases' records would be sorted along with the new ones.
        xlate::write(ram, kDrawRecordPoolCount, 0);
        xlate::write(ram, kDrawListCount, 0);
        std::vector<uint32_t> records;
        for (uint32_t i = 0; i < c.biases.size(); i++) {
            records.push_back(add(i, c.biases[i]));
        }
        view_pass(c.sort);
        std::vector<uint32_t> expected;
        for (uint32_t i : c.expected) {
            expected.push_back(records[i]);
        }
        EXPECT_EQ(list(), expected);
        // Multiplying by 1024 just moves the float's exponent, so the comparison can be exact.
        for (uint32_t i = 0; i < records.size(); i++) {
            EXPECT_EQ(key(records[i]), c.biases[i] * 1024.0f);
        }
    }
}

TEST_F(DrawList, BubblePassesConvergeOnTheSortedOrder) {
    std::vector<uint32_t> records;
    for (float bias : {1.0f, 2.0f, 3.0f, 4.0f}) {
        records.push_back(add(static_cast<uint32_t>(records.size()), bias));
    }
    // The list keeps its order between frames, so each pass continues the last: 1234 becomes 2341,
    // then 3421, then 4321. Four entries need at most three passes.
    for (int frame = 0; frame < 3; frame++) {
        view_pass(0);
    }
    EXPECT_EQ(list(), (std::vector<uint32_t>{records[3], records[2], records[1], records[0]}));
}

TEST_F(DrawList, KeyAddsDepthAndDistanceOffTheViewAxis) {
    // View-projection: a scale of 2. Node at (1.5, 2, 0.25) globally, centroid
    // at the origin: view position (3, 4, 0.5), key = 2 x 1024 + 512 + 5.
    set_matrix(kViewProjectionMatrix, scaling(2));
    const uint32_t r = add(0, 2.0f, false);
    const uint32_t node = xlate::read(ram, r, DrawRecord::node);
    set_matrix(xlate::address_of(node, SceneNode::global_matrix), translation(1.5f, 2, 0.25f));
    view_pass(1);
    // The expected draw matrix is the global matrix times the view-projection. The scale is
    // applied after the translation and so doubles it: 1.5, 2, 0.25 become 3, 4, 0.5 in elements
    // 12 to 14.
    Matrix draw = scaling(2);
    draw[12] = 3;
    draw[13] = 4;
    draw[14] = 0.5f;
    EXPECT_EQ(matrix(xlate::address_of(node, SceneNode::draw_matrix)), draw);
    EXPECT_EQ(vector(xlate::address_of(r, DrawRecord::view_position)), (std::array<float, 3>{3, 4, 0.5f}));
    // The three terms are the bias times 1024, the depth 0.5 times 1024, and the distance from the
    // view axis, the square root of 3 * 3 + 4 * 4.
    EXPECT_EQ(key(r), 2048.0f + 512.0f + 5.0f);
}

TEST_F(DrawList, KeyTermsAreAddedBiasFirst) {
    // 2^24 + 1 + 1 rounds back to 2^24 term by term; adding the depth and
    // the distance first would give 2^24 + 2.
    const uint32_t r = add(0, 16384.0f, false);
    // Each small term is made exactly 1: the depth is 1/1024 times 1024 and the distance off the
    // axis is 1. The bias term, 16384 * 1024, is 2^24, where neighbouring floats are 2 apart and a
    // single added 1 is lost.
    set_vector(xlate::address_of(r, DrawRecord::centroid), 1.0f, 0.0f, 1.0f / 1024.0f);
    view_pass(1);
    EXPECT_EQ(key(r), 16777216.0f);
}

TEST_F(DrawList, FixedNodeKeepsItsDrawMatrixAndViewPosition) {
    const uint32_t r = add(0, 0.5f, true);
    const uint32_t node = xlate::read(ram, r, DrawRecord::node);
    // The matrices and the view position are given values that disagree, so recomputing any of
    // them would show. The key stays at 0.5 * 1024 = 512, so the stored depth of 9 does not enter
    // it either.
    set_matrix(xlate::address_of(node, SceneNode::global_matrix), translation(10, 20, 30));
    set_matrix(xlate::address_of(node, SceneNode::draw_matrix), scaling(3));
    set_vector(xlate::address_of(r, DrawRecord::view_position), 7, 8, 9);
    view_pass(0);
    EXPECT_EQ(matrix(xlate::address_of(node, SceneNode::draw_matrix)), scaling(3));
    EXPECT_EQ(vector(xlate::address_of(r, DrawRecord::view_position)), (std::array<float, 3>{7, 8, 9}));
    EXPECT_EQ(key(r), 512.0f);
}

TEST_F(DrawList, ListCountPastTheArrayIsHeldToIt) {
    for (uint32_t i = 0; i < kDrawRecordCapacity; i++) {
        add(i % 4, static_cast<float>(i));
        // Slot i is set to record i directly, because the records share just four nodes and the
        // test needs a known order in the full array. The biases rise with i, so the full sort
        // must reverse it.
        ram.set_u32(kDrawList + 4 * i, pool_record(i));
    }
    xlate::write(ram, kDrawListCount, 600);
    const uint32_t after = kDrawList + 4 * kDrawRecordCapacity;
    // The 16 bytes behind the array are saved before the pass. If the count of 600 were taken as
    // it stands, the sort would read and move words from there.
    const std::vector<uint8_t> before = ram.bytes(after, 0x10);
    view_pass(1);
    EXPECT_EQ(ram.bytes(after, 0x10), before);
    EXPECT_EQ(list_entry(0), pool_record(kDrawRecordCapacity - 1));
    EXPECT_EQ(list_entry(kDrawRecordCapacity - 1), pool_record(0));
}

struct ViewCase {
    const char* name;
    float x, y, z;
    bool visible;
};

TEST_F(DrawList, ViewTestKeepsPointsInFrontAndWithinTheView) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // The expected results follow from a depth of z + 150: a point is kept when the depth is
    // positive and neither |x| nor |y| exceeds 1.5 times it. At z = -50 the depth is 100, so 150
    // is still inside and 150.5 is out. Comparisons with NaN are false, and the test wants such a
    // point rejected.
    const std::vector<ViewCase> cases = {
        {"on the axis", 0, 0, 0, true},
        {"at the eye", 0, 0, -150, false},
        {"behind the eye", 0, 0, -200, false},
        {"right edge", 150, 0, -50, true},    // 150 / 100 = 1.5
        {"past the right edge", 151, 0, -50, false},
        {"left edge", -150, 0, -50, true},
        {"bottom edge", 0, -150, -50, true},
        {"past the top edge", 0, 150.5f, -50, false},
        {"far away", 1000, -1000, 10000, true},
        {"not a number", nan, 0, 0, false},
    };
    for (const ViewCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The record is not attached to a node or registered; just its view position is filled in
        // before the call.
        const uint32_t r = pool_record(0);
        set_vector(xlate::address_of(r, DrawRecord::view_position), c.x, c.y, c.z);
        CallArgs args;
        args.a0 = sx(r);
        EXPECT_EQ(call(func_8000252C, ram, args).v0, c.visible ? 1u : 0u);
    }
}

struct ScreenCase {
    const char* name;
    std::array<float, 3> p, q;
    bool q_further_right;
};

TEST_F(DrawList, ScreenOrderComparesProjectedX) {
    // Screen x takes column 0 of the matrix, depth column 2; y feeds x through
    // row 1 here, so a transposed reading shows.
    Matrix m = identity();
    m[4 * 1 + 0] = 1;  // x += y
    m[4 * 3 + 0] = 2;  // x += 2
    m[4 * 3 + 2] = -1; // depth -= 1 (then + 1000)
    set_matrix(kViewProjectionMatrix, m);
    // Both points are divided by their depth plus 1000 before they are compared. With y at 5, q's
    // x is 0 + 5 + 2 = 7 over 999 against p's 2 over 999, so q is further right. In the last case
    // q has the larger x but also the larger depth and ends up further left. The comparison is
    // strict, so equal points give 0.
    const std::vector<ScreenCase> cases = {
        {"q right of p", {0, 0, 0}, {10, 0, 0}, true},
        {"q left of p", {10, 0, 0}, {0, 0, 0}, false},
        {"same point", {3, 3, 3}, {3, 3, 3}, false},
        {"y moves x", {0, 0, 0}, {0, 5, 0}, true},
        {"depth shrinks x", {6, 0, 0}, {10, 0, 1000}, false}, // 8/999 against 12/1999
    };
    for (const ScreenCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The two points lie 0x10 apart, which leaves room for three floats of 12 bytes each
        // without overlap. The function receives their addresses, not their values.
        set_vector(kPoint, c.p[0], c.p[1], c.p[2]);
        set_vector(kPoint + 0x10, c.q[0], c.q[1], c.q[2]);
        CallArgs args;
        args.a0 = sx(kPoint);
        args.a1 = sx(kPoint + 0x10);
        EXPECT_EQ(call(func_800020EC, ram, args).v0, c.q_further_right ? 1u : 0u);
    }
}

} // namespace

} // namespace brx::test
