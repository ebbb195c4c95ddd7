// The per-transform interpolation: when translation, rotation, scale and
// skew move, and the blend on decompositions or element by element.
#include <cmath>
#include <limits>
#include <numbers>

#include <gtest/gtest.h>

#include "interpolation/transform_interpolation.h"

namespace Glint::test {

namespace {

// Matrices act on row vectors, so the translation stands in row 3, which is where the tests below
// read it.
Matrix4 translated(float x, float y = 0.0f, float z = 0.0f) {
    return makeTranslationMatrix(Vector4{x, y, z, 0.0f});
}

Matrix4 scaled(float x, float y, float z) {
    Matrix4 m = identityMatrix();
    m[0][0] = x;
    m[1][1] = y;
    m[2][2] = z;
    return m;
}

// For results that went through a decomposition and back and so carry rounding. Where the current
// matrix is to be returned untouched, the tests compare exactly instead.
void expectNear(const Matrix4& a, const Matrix4& b, float tolerance = 1e-4f) {
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            EXPECT_NEAR(a[r][c], b[r][c], tolerance) << "[" << r << "][" << c << "]";
        }
    }
}

// The decision needs history: the step of the frame before is kept in the state and the new step
// is judged against it. Mode 2 is the automatic choice, 1 forces the interpolation and 0 forbids
// it. From a step of 1, a step of 4 is accepted and one of 50 refused; from rest, 4e-6 is accepted
// and 100 refused.
TEST(TransformInterpolation, TranslationFollowsSteadyMotionAndNotAStartOrAJump) {
    struct Case {
        const char* name;
        float before; // the movement of the frame before, along x
        float now;
        uint8_t mode;
        bool interpolated;
    };
    const Case cases[] = {
        {"a start from rest", 0.0f, 100.0f, 2, false},
        {"a start shorter than 5e-6", 0.0f, 4e-6f, 2, true},
        {"steady motion", 100.0f, 100.0f, 2, true},
        {"a reversal", 100.0f, -100.0f, 2, false},
        {"a jump past ten times the last step", 1.0f, 50.0f, 2, false},
        {"a step within five units", 1.0f, 4.0f, 2, true},
        {"always", 0.0f, 100.0f, 1, true},
        {"never", 100.0f, 100.0f, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TransformInterpolationState s;
        // The first call uses mode 2 whatever the case's mode is, because that is the mode that
        // records a step for the second call to compare with.
        s.decideTranslation(translated(0), translated(c.before), 2);
        s.decideTranslation(translated(c.before), translated(c.before + c.now), c.mode);
        EXPECT_EQ(s.interpolateTranslation, c.interpolated);
        // The sum is written out in the order the matrices are built and subtracted, so the
        // rounding agrees. Modes 0 and 1 leave a delta of zero, even after the first call recorded
        // 100.
        EXPECT_EQ(s.translationDelta.x, c.mode == 2 ? c.before + c.now - c.before : 0.0f);
    }
}

// Mode 2 for scale or skew follows the rotation's mode, not its result: a rotation forced on with
// mode 1 does move, yet automatic scale and skew stay still. A forced mode 1 moves them even with
// the rotation off.
TEST(TransformInterpolation, AutomaticScaleAndSkewMoveOnlyWithAutomaticRotation) {
    struct Case {
        uint8_t rotation, scale, skew;
        bool r, s, k;
    };
    const Case cases[] = {{1, 2, 2, true, false, false},
                          {2, 2, 0, true, true, false},
                          {0, 2, 2, false, false, false},
                          {2, 1, 2, true, true, true},
                          {0, 1, 1, false, true, true}};
    for (const Case& c : cases) {
        TransformInterpolationState s;
        // Two equal matrices, so an automatic rotation finds no change to object to and the
        // outcome depends on the modes alone.
        s.decideRotationScaleSkew(identityMatrix(), identityMatrix(), c.rotation, c.scale, c.skew);
        EXPECT_EQ(s.interpolateRotation, c.r) << int(c.rotation) << int(c.scale) << int(c.skew);
        EXPECT_EQ(s.interpolateScale, c.s) << int(c.rotation) << int(c.scale) << int(c.skew);
        EXPECT_EQ(s.interpolateSkew, c.k) << int(c.rotation) << int(c.scale) << int(c.skew);
    }
}

// Both frames stored as a matched pair would store them, every component on.
TransformInterpolationState storedPair(const Matrix4& previous, const Matrix4& current) {
    TransformInterpolationState s;
    // The previous frame is stored first and the current one last. The two stores fill the two
    // slots, and interpolate takes the later one as the end at weight 1.
    s.storeDecomposition(previous, true);
    s.decideTranslation(previous, current, 1);
    s.decideRotationScaleSkew(previous, current, 1, 1, 1);
    s.decidePerspective(1);
    s.storeDecomposition(current, true);
    return s;
}

TEST(TransformInterpolation, TheEndsOfTheBlendAreTheTwoFramesAlsoWithOneSideMirrored) {
    // With row vectors the left factor acts first: scale, then turn, then move. The translation is
    // therefore not scaled or turned and can be read from row 3 unchanged.
    const Matrix4 turned = multiplyMatrix(makeRotationMatrixY(0.4f), translated(10, -4, 2));
    const Matrix4 turnedMore =
        multiplyMatrix(multiplyMatrix(scaled(2, 2, 2), makeRotationMatrixY(0.9f)), translated(20, 0, 6));
    // A scale of -1 on one axis gives a negative determinant, which a rotation with positive
    // scales cannot reproduce. The mirrored matrix takes a turn at being the previous and the
    // current one.
    const Matrix4 mirrored = multiplyMatrix(multiplyMatrix(scaled(-1, 1, 1), makeRotationMatrixX(0.5f)), translated(3));
    const std::pair<Matrix4, Matrix4> pairs[] = {{turned, turnedMore}, {turned, mirrored}, {mirrored, turnedMore}};
    for (const auto& [previous, current] : pairs) {
        const TransformInterpolationState s = storedPair(previous, current);
        // Checked first, because with a broken slot interpolate would return the current matrix
        // and the comparisons below would say little about the blend.
        ASSERT_TRUE(s.slots[0].valid && s.slots[1].valid);
        expectNear(s.interpolate(0.0f, previous, current), previous);
        expectNear(s.interpolate(1.0f, previous, current), current);
    }
    // Half-way: the translation and the scale half-way, the turn between
    // the two about the same axis.
    const TransformInterpolationState s = storedPair(turned, turnedMore);
    const Matrix4 half = s.interpolate(0.5f, turned, turnedMore);
    // Half-way between (10, -4, 2) and (20, 0, 6) is (15, -2, 4).
    EXPECT_NEAR(half[3][0], 15.0f, 1e-4f);
    EXPECT_NEAR(half[3][1], -2.0f, 1e-4f);
    EXPECT_NEAR(half[3][2], 4.0f, 1e-4f);
    // A turn about y spreads the x scale over two elements of row 0, so their length gives it
    // back: (1 + 2) / 2 = 1.5. The y scale is not touched by that turn and is read directly.
    EXPECT_NEAR(std::hypot(half[0][0], half[0][2]), 1.5f, 1e-4f);
    EXPECT_NEAR(half[1][1], 1.5f, 1e-4f);
    const float angle = std::atan2(-half[0][2], half[0][0]);
    // The angle must lie between the two turns of 0.4 and 0.9. Its sign is dropped, so the check
    // does not depend on the direction makeRotationMatrixY turns in.
    EXPECT_GT(std::fabs(angle), 0.4f);
    EXPECT_LT(std::fabs(angle), 0.9f);
}

TEST(TransformInterpolation, RotationsHalfATurnApartNegateTheCurrentQuaternion) {
    DecomposedTransform previous(identityMatrix());
    DecomposedTransform current(makeRotationMatrixX(std::numbers::pi_v<float>));
    // Set by hand, since pi as a float is not exact and the decomposed quaternion could end up
    // slightly to either side of a zero dot product.
    current.rotation = Vector4{1, 0, 0, 0}; // the dot with (0, 0, 0, 1) is exactly 0
    const DecomposedTransform half = interpolateDecomposed(previous, current, 0.5f, {.rotation = true});
    // theta is 90 degrees: k = sin 45 / sin 90 towards (-1, 0, 0, 0).
    const float k = std::sin(std::numbers::pi_v<float> / 4);
    // The two parts are weighted k and 1 - k and then normalized, which is not the even split of a
    // plain half-way turn: k = 0.7071 and n = 0.7654 give x = -0.924 and w = 0.383.
    const float n = std::hypot(k, 1.0f - k);
    EXPECT_NEAR(half.rotation.x, -k / n, 1e-6f);
    EXPECT_NEAR(half.rotation.w, (1.0f - k) / n, 1e-6f);
    EXPECT_TRUE(half.valid);
    // Components without their flag take the current value.
    EXPECT_EQ(half.translation, current.translation);
}

// Without a decomposition the rotation flag governs the whole upper 3x3 part and the translation
// flag row 3. At weight 0.25 the translation goes from 0 to 2.5, while the scale stays at the
// current 3 until the rotation flag is on, and is then 1 + 0.25 * 2 = 1.5.
TEST(TransformInterpolation, WithoutDecompositionTheBlendIsElementWise) {
    const Matrix4 previous = multiplyMatrix(scaled(1, 1, 1), translated(0, 8));
    const Matrix4 current = multiplyMatrix(scaled(3, 3, 3), translated(10, 8));
    TransformInterpolationState s;
    s.storeDecomposition(previous, false);
    s.decideTranslation(previous, current, 1);
    s.decideRotationScaleSkew(previous, current, 0, 1, 1); // scale and skew have no effect here
    s.storeDecomposition(current, false);
    EXPECT_FALSE(s.decomposed);
    const Matrix4 m = s.interpolate(0.25f, previous, current);
    EXPECT_EQ(m[0][0], 3.0f);
    EXPECT_EQ(m[3][0], 2.5f);
    EXPECT_EQ(m[3][1], 8.0f);
    // The flag is set directly on the state; the same stored pair then blends its 3x3 part, with
    // no new decision or store.
    s.interpolateRotation = true;
    EXPECT_EQ(s.interpolate(0.25f, previous, current)[0][0], 1.5f);
}

TEST(TransformInterpolation, ABrokenMatrixIsNotInterpolated) {
    constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
    constexpr float kInf = std::numeric_limits<float>::infinity();
    const Matrix4 current = translated(4, 5, 6);
    for (const float bad : {kNaN, kInf}) {
        Matrix4 previous = translated(1);
        // The bad element is in the 3x3 part, outside the translation, so the translation decision
        // alone does not come across it.
        previous[1][2] = bad;
        for (const bool decompose : {true, false}) {
            TransformInterpolationState s;
            s.storeDecomposition(previous, decompose);
            s.decideTranslation(previous, current, 1);
            s.decideRotationScaleSkew(previous, current, 1, 1, 1);
            s.storeDecomposition(current, decompose);
            // Exact equality: the translation is forced on and would give x = 2.5, so a result of
            // 4 shows that the whole matrix is left alone, in both the decomposed and the
            // element-wise form.
            EXPECT_EQ(s.interpolate(0.5f, previous, current), current) << bad << decompose;
        }
    }
}

} // namespace

} // namespace Glint::test
