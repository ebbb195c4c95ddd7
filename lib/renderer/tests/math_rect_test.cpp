// Fixed-point rectangles: the null rectangle, intersections, inclusive
// containment and the pixel rounding rules.
#include <vector>

#include <gtest/gtest.h>

#include "math/fixed_point_rect.h"

namespace Glint::test {

namespace {

using R = FixedPointRect;

// The null rectangle has its edges inside out, left and top at the maximum and right and bottom at
// the minimum. Taking the smaller left and the larger right in a merge then yields the other
// rectangle unchanged, with no special case.
TEST(FixedPointRect, MergesAndIntersections) {
    const R a(0, 0, 40, 40);
    const R b(100, 100, 140, 140);
    struct Case {
        const char* name;
        R result;
        R expected;
    };
    R nullThenA = R::makeNull();
    nullThenA.merge(a);
    R aThenNull = a;
    aThenNull.merge(R::makeNull());
    R ab = a;
    ab.merge(b);
    const std::vector<Case> cases = {
        {"null merged with R gives R", nullThenA, a},
        {"R merged with null stays R", aThenNull, a},
        {"merge spans both", ab, R(0, 0, 140, 140)},
        {"overlap", a.intersection(R(20, 10, 60, 30)), R(20, 10, 40, 30)},
        {"disjoint", a.intersection(b), R(100, 100, 40, 40)},
        {"with null", a.intersection(R::makeNull()), R::makeNull()},
        {"null with R", R::makeNull().intersection(a), R::makeNull()},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.result, c.expected) << c.name;
    }
    const R disjoint = a.intersection(b);
    EXPECT_TRUE(disjoint.isNull());
    // The disjoint result (100, 100, 40, 40) is inside out but keeps its own edges. Test for it
    // with isNull, not by comparing with makeNull.
    EXPECT_NE(disjoint, R::makeNull());
    EXPECT_TRUE(R::makeNull().isNull());
    EXPECT_EQ(R::makeNull(), R(0x7FFFFFFF, 0x7FFFFFFF, INT32_MIN, INT32_MIN));
    R reset = a;
    reset.reset();
    EXPECT_EQ(reset, R::makeNull());
}

TEST(FixedPointRect, ContainmentAndEmptiness) {
    const R r(4, 8, 40, 80);
    struct Case {
        int32_t x, y;
        bool inside;
    };
    for (const Case& c :
         std::vector<Case>{{4, 8, true}, {40, 80, true}, {41, 80, false}, {3, 8, false}, {20, 81, false}}) {
        EXPECT_EQ(r.containsPoint(c.x, c.y), c.inside) << c.x << "," << c.y;
    }
    EXPECT_FALSE(R::makeNull().containsPoint(0, 0));
    EXPECT_TRUE(r.fullyContains(R(4, 8, 40, 80)));
    EXPECT_FALSE(r.fullyContains(R(4, 8, 44, 80)));
    EXPECT_TRUE(R(4, 4, 4, 8).isEmpty());
    // Zero width makes a rectangle empty; null needs an edge past its opposite.
    EXPECT_FALSE(R(4, 4, 4, 8).isNull());
    EXPECT_FALSE(r.isEmpty());
}

TEST(FixedPointRect, PixelRounding) {
    EXPECT_EQ(R(5, 0, 0, 0).leftPixels(false), 1);
    // Coordinates have two fraction bits: 5 is 1.25 pixels, which rounds down to 1 or up to 2.
    // Negative values round down as well, not towards zero, so -1 gives -1.
    EXPECT_EQ(R(5, 0, 0, 0).leftPixels(true), 2);
    EXPECT_EQ(R(-1, 0, 0, 0).leftPixels(false), -1);
    EXPECT_EQ(R(-1, 0, 0, 0).leftPixels(true), 0);
    EXPECT_EQ(R(4, 4, 12, 13).width(false, false), 2);
    EXPECT_EQ(R(4, 4, 12, 13).height(false, true), 3);
    // The null rectangle's edges round without overflowing.
    EXPECT_EQ(R::makeNull().leftPixels(true), 0x20000000);
    EXPECT_EQ(R(1, 1, 7, 7).scaled(2.0f, 2.0f), R(0, 0, 16, 16));
    // Edges are rounded outwards to whole pixels both before and after scaling. The right edge 9
    // is 2.25 pixels, becomes 3, scales to 4.5 and ends at 5 pixels, or 20.
    EXPECT_EQ(R(8, 8, 9, 9).scaled(1.5f, 0.5f), R(12, 4, 20, 8));
}

} // namespace

} // namespace Glint::test
