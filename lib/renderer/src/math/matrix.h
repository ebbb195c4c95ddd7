// 4x4 float matrices stored row by row and applied to row vectors: a point p
// maps to p x M, the translation is row 3 and the perspective terms are
// column 3. Pure functions on values; any thread may use them.
#pragma once

#include <array>
#include <cstdint>

namespace Glint {

struct alignas(16) Vector4 {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float w = 0.0f;

    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
    bool operator==(const Vector4&) const = default;
};

struct alignas(16) Matrix4 {
    std::array<Vector4, 4> rows{};

    Vector4& operator[](int r) { return rows[r]; }
    const Vector4& operator[](int r) const { return rows[r]; }
    bool operator==(const Matrix4&) const = default;
};

// The upper-left 3x3 as three rows (fourth lanes 0).
struct RotationRows {
    std::array<Vector4, 3> rows{};
};

const Matrix4& identityMatrix();
Matrix4 multiplyMatrix(const Matrix4& a, const Matrix4& b);
Matrix4 makeTranslationMatrix(const Vector4& t);
Matrix4 makeRotationMatrixY(float angle);
Matrix4 makeRotationMatrixX(float angle);
RotationRows matrixToRotationRows(const Matrix4& m);
RotationRows normalizeMatrixRows(const RotationRows& rows);
float matrixTrace3(const RotationRows& rows);
float matrixDistanceL1(const Matrix4& a, const Matrix4& b);
bool isAffineMatrix(const Matrix4& m);
bool isIdentityMatrix(const Matrix4& m);
bool hasPerspectiveW(const Matrix4& m);
Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t);
// General inverse by cofactors; meaningful only when determinant is not 0.
Matrix4 invertMatrix(const Matrix4& m, float& determinant);

// Measures of an OpenGL-style perspective matrix in row-vector layout
// (m23 = -1, m33 = 0); each has a lower bound.
float projectionNearPlane(const Matrix4& p);
float projectionFarPlane(const Matrix4& p);
float projectionFieldOfView(const Matrix4& p);

// Weights (u, v) of the 2D point p in the triangle t0, t1, t2 (x and y only);
// t0 weighs 1 - u - v. Returned in x and y.
Vector4 barycentricCoordinates(const Vector4& p, const Vector4& t0, const Vector4& t1, const Vector4& t2);

// Translation, rotation (unit quaternion x, y, z, w), scale, skew (yz, xz,
// xy shears) and perspective. False for a degenerate matrix (m33 near 0 or
// a singular 3x3 part); the outputs are unspecified then.
bool decomposeMatrix(const Matrix4& m, Vector4& rotation, Vector4& scale, Vector4& skew, Vector4& translation,
                     Vector4& perspective, bool& flipped);
Matrix4 composeMatrix(const Vector4& rotation, const Vector4& scale, const Vector4& skew, const Vector4& translation,
                      const Vector4& perspective);

struct DecomposedTransform {
    Vector4 rotation;
    Vector4 scale;
    Vector4 skew;
    Vector4 translation;
    Vector4 perspective;
    bool flipped = false;
    bool valid = false;

    DecomposedTransform() = default;
    explicit DecomposedTransform(const Matrix4& m) {
        valid = decomposeMatrix(m, rotation, scale, skew, translation, perspective, flipped);
    }
};

// The RSP's 16.16 matrix in RDRAM: sixteen signed integer halves, then
// sixteen fraction halves, row by row, as console halfwords.
struct RspFixedMatrix {
    // rdram is the RDRAM base; address an RDRAM offset (or KSEG0 address).
    static Matrix4 toFloatMatrix(const uint8_t* rdram, uint32_t address);
};

// Replace one half of an element's 16.16 value; both return the new element.
float setMatrixIntegerPart(Matrix4& m, int row, int column, int32_t value);
float setMatrixFractionPart(Matrix4& m, int row, int column, int32_t value);

} // namespace Glint
