// Matrix operations: decomposition and its inverse, the projection
// measures, the RSP's 16.16 layout and the highlight-colour generator.
#include <cmath>
#include <numbers>
#include <vector>

#include <gtest/gtest.h>

#include "math/matrix.h"
#include "math/random.h"
#include "testsupport/rdram_fixture.h"

namespace Glint::test {

namespace {

// Checks the matrix operations on inputs whose answers can be worked out by hand, along with the
// random generator. Small matrices, often made by the scaling helper, are decomposed and composed
// again, or measured as projections. The fixed-point test instead reads its matrix out of RDRAM.
// Results are compared exactly where the arithmetic is exact and within a tolerance where rounding
// enters.
Matrix4 scaling(float x, float y, float z) {
    Matrix4 m = identityMatrix();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

TEST(Matrix, DecomposeEdgeCases) {
    const DecomposedTransform id(identityMatrix());
    ASSERT_TRUE(id.valid);
    EXPECT_EQ(id.rotation, (Vector4{0, 0, 0, 1}));
    EXPECT_EQ(id.scale, (Vector4{1, 1, 1, 0}));
    EXPECT_EQ(id.skew, Vector4{});
    EXPECT_EQ(id.translation, Vector4{});
    EXPECT_EQ(id.perspective, (Vector4{0, 0, 0, 1}));
    EXPECT_FALSE(id.flipped);

    const DecomposedTransform mirrored(scaling(-2, 3, 4));
    ASSERT_TRUE(mirrored.valid);
    EXPECT_TRUE(mirrored.flipped);
    // The determinant is -24, so all three scales are negated, not just x. Dividing the rows by
    // -2, -3 and -4 leaves diag(1, -1, -1), a proper rotation that a quaternion can hold.
    EXPECT_EQ(mirrored.scale, (Vector4{-2, -3, -4, 0}));

    Matrix4 perspective = identityMatrix();
    perspective[2][3] = -1.0f;
    // This makes the last row all zero, so the whole matrix is singular although its upper 3x3
    // part is still the identity.
    perspective[3][3] = 0.0f;
    EXPECT_FALSE(DecomposedTransform(perspective).valid);
    EXPECT_FALSE(DecomposedTransform(scaling(1, 0, 1)).valid) << "singular 3x3";
}

TEST(Matrix, DecomposeThenComposeGivesTheMatrixBack) {
    Matrix4 skewed = identityMatrix();
    skewed[1][0] = 0.5f;
    skewed[2][1] = -0.25f;
    // The mirrored case needs the negated scales. The half turn about x has a 3x3 trace of -1,
    // which puts the quaternion's w at about 0, so a rotation extracted by dividing by w alone
    // would fail there.
    const std::vector<Matrix4> cases = {
        identityMatrix(),
        makeTranslationMatrix(Vector4{10, -20, 30, 0}),
        multiplyMatrix(makeRotationMatrixY(0.7f), makeTranslationMatrix(Vector4{1, 2, 3, 0})),
        multiplyMatrix(scaling(2, 3, 0.5f), makeRotationMatrixX(-1.2f)),
        multiplyMatrix(scaling(-1, 1, 1), makeRotationMatrixY(2.5f)),
        multiplyMatrix(skewed, makeRotationMatrixX(0.3f)),
        multiplyMatrix(makeRotationMatrixX(std::numbers::pi_v<float>), scaling(4, 4, 4)),
    };
    for (std::size_t i = 0; i < cases.size(); i++) {
        const DecomposedTransform d(cases[i]);
        ASSERT_TRUE(d.valid) << "matrix " << i;
        const Matrix4 back = composeMatrix(d.rotation, d.scale, d.skew, d.translation, d.perspective);
        EXPECT_LT(matrixDistanceL1(back, cases[i]), 1e-4f) << "matrix " << i;
    }
}

TEST(Matrix, ProjectionMeasuresOfAPerspectiveMatrix) {
    const float n = 0.5f, f = 100.0f, fov = 1.0f;
    Matrix4 p{};
    p[0][0] = 1.0f / std::tan(fov / 2) / 1.3333f;
    p[1][1] = 1.0f / std::tan(fov / 2);
    // With these numbers [2][2] is -1.01005 and [3][2] is -1.00503. The planes follow as -1.00503
    // / (-1.01005 - 1) = 0.5 and -1.00503 / (-1.01005 + 1) = 100. The second divisor is a small
    // difference that magnifies rounding, hence the wider tolerance for the far plane.
    p[2][2] = -(f + n) / (f - n);
    p[2][3] = -1.0f;
    p[3][2] = -2.0f * f * n / (f - n);
    EXPECT_NEAR(projectionNearPlane(p), n, 1e-4f);
    EXPECT_NEAR(projectionFarPlane(p), f, 1e-2f);
    EXPECT_NEAR(projectionFieldOfView(p), fov, 1e-5f);
    EXPECT_FALSE(hasPerspectiveW(p));
    EXPECT_FALSE(isAffineMatrix(p));
    EXPECT_TRUE(isAffineMatrix(makeTranslationMatrix(Vector4{1, 2, 3, 0})));
    // NaN is the one value that differs from itself, so comparing two equal calls detects it.
    EXPECT_EQ(projectionNearPlane(Matrix4{}) != projectionNearPlane(Matrix4{}), true) << "0/0 stays NaN";
}

TEST(Matrix, SmallOperations) {
    // (1, 1) = 0.25 * (4, 0) + 0.5 * (0, 2): the results weight the second and third corners.
    const Vector4 uv =
        barycentricCoordinates(Vector4{1, 1, 0, 0}, Vector4{0, 0, 0, 0}, Vector4{4, 0, 0, 0}, Vector4{0, 2, 0, 0});
    EXPECT_FLOAT_EQ(uv.x, 0.25f);
    EXPECT_FLOAT_EQ(uv.y, 0.5f);
    const Matrix4 half = lerpMatrix(identityMatrix(), scaling(3, 3, 3), 0.5f);
    EXPECT_EQ(half[1][1], 2.0f);
    EXPECT_FLOAT_EQ(matrixTrace3(normalizeMatrixRows(matrixToRotationRows(scaling(5, 2, 7)))), 3.0f);
    EXPECT_TRUE(isIdentityMatrix(identityMatrix()));
    EXPECT_FALSE(isIdentityMatrix(half));
    Matrix4 w = identityMatrix();
    w[3][3] = 0.5f;
    EXPECT_TRUE(hasPerspectiveW(w));
}

TEST(Matrix, RspFixedPointLayout) {
    xlate::test::Rdram rdram;
    constexpr uint32_t address = 0x2000;
    // The sixteen integer halves come first, row by row, and the sixteen fractions follow 32 bytes
    // later. Element (row, column) is half 4 * row + column of each block, so the diagonal falls
    // on 0, 5, 10 and 15.
    std::vector<uint16_t> halves(32, 0);
    for (int i = 0; i < 4; i++) {
        halves[5 * i] = 1; // integer parts of the diagonal
    }
    for (int i = 0; i < 32; i++) {
        rdram.set_u16(0x80000000 | (address + 2 * i), halves[i]);
    }
    EXPECT_EQ(RspFixedMatrix::toFloatMatrix(rdram.base(), address), identityMatrix());
    // Element (1, 2): integer -1, fraction 0x8000.
    rdram.set_u16(0x80000000 | (address + 2 * 6), 0xFFFF);
    rdram.set_u16(0x80000000 | (address + 32 + 2 * 6), 0x8000);
    const Matrix4 m = RspFixedMatrix::toFloatMatrix(rdram.base(), address);
    EXPECT_EQ(m[1][2], -0.5f);
    EXPECT_EQ(m[1][1], 1.0f);

    Matrix4 e = identityMatrix();
    e[0][1] = 2.75f;
    EXPECT_EQ(setMatrixIntegerPart(e, 0, 1, -3), -2.25f); // 0xFFFD0000 | 0xC000
    // Works on the value stored by the call before: -2.25 is integer -3 plus 0.75, and replacing
    // the fraction by 0.25 gives -2.75.
    EXPECT_EQ(setMatrixFractionPart(e, 0, 1, 0x4000), -2.75f);
}

TEST(Random, FirstValuesFromStateZero) {
    Random r;
    const float first = r.next();
    EXPECT_EQ(r.state, 1013904223u);
    // The low 24 bits fit a float exactly, so the division by 2^24 loses nothing and the result
    // stays below 1.
    EXPECT_EQ(first, static_cast<float>(1013904223u & 0xFFFFFF) / 16777216.0f);
    EXPECT_NEAR(first, 0.4334f, 1e-4f);
    const float second = r.next();
    // Unsigned multiplication wraps modulo 2^32, which the generator relies on.
    EXPECT_EQ(r.state, 1013904223u * 1664525u + 1013904223u);
    EXPECT_GE(second, 0.0f);
    EXPECT_LT(second, 1.0f);
}

} // namespace

} // namespace Glint::test
