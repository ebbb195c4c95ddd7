/*
 * Builds, multiplies, compares, blends and measures 4x4 float matrices, and moves elements between
 * float and 16.16 fixed point. Nothing is kept between calls but one constant identity, which the
 * translation and rotation builders copy and then patch. matrixToRotationRows makes the input that
 * normalizeMatrixRows and matrixTrace3 take. The two half setters share truncateFixed: element to
 * fixed point, swap 16 bits, back to float.
 */
#include "math/matrix.h"

#include <cmath>

#include "xlate/rdram.h"

namespace Glint {

const Matrix4& identityMatrix() {
    static const Matrix4 identity = [] {
        Matrix4 m;
        for (int i = 0; i < 4; i++) {
            m[i][i] = 1.0f;
        }
        return m;
    }();
    return identity;
}

// Under the row-vector convention the product applies a first and b second, so swapping the
// arguments changes the result.
Matrix4 multiplyMatrix(const Matrix4& a, const Matrix4& b) {
    Matrix4 out;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            out[r][c] = a[r][0] * b[0][c] + a[r][1] * b[1][c] + a[r][2] * b[2][c] + a[r][3] * b[3][c];
        }
    }
    return out;
}

Matrix4 makeTranslationMatrix(const Vector4& t) {
    Matrix4 m = identityMatrix();
    m[3] = Vector4{t.x, t.y, t.z, 1.0f};
    return m;
}

// At a quarter turn row 0 becomes (0, 0, 1), so +x goes to +z and +z to -x.
Matrix4 makeRotationMatrixY(float angle) {
    Matrix4 m = identityMatrix();
    m[0][0] = std::cos(angle);
    m[0][2] = std::sin(angle);
    m[2][0] = -std::sin(angle);
    m[2][2] = std::cos(angle);
    return m;
}

Matrix4 makeRotationMatrixX(float angle) {
    Matrix4 m = identityMatrix();
    m[1][1] = std::cos(angle);
    m[1][2] = -std::sin(angle);
    m[2][1] = std::sin(angle);
    m[2][2] = std::cos(angle);
    return m;
}

RotationRows matrixToRotationRows(const Matrix4& m) {
    RotationRows rows;
    for (int r = 0; r < 3; r++) {
        rows.rows[r] = Vector4{m[r][0], m[r][1], m[r][2], 0.0f};
    }
    return rows;
}

// Rows must have non-zero length, since the division is unguarded.
RotationRows normalizeMatrixRows(const RotationRows& rows) {
    RotationRows out;
    for (int r = 0; r < 3; r++) {
        const Vector4& v = rows.rows[r];
        const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
        out.rows[r] = Vector4{v.x / length, v.y / length, v.z / length, v.w / length};
    }
    return out;
}

// For a pure rotation this is 1 + 2 cos(angle), whatever the axis.
float matrixTrace3(const RotationRows& rows) {
    return rows.rows[0].x + rows.rows[1].y + rows.rows[2].z;
}

float matrixDistanceL1(const Matrix4& a, const Matrix4& b) {
    float sum = 0.0f;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            sum += std::fabs(a[r][c] - b[r][c]);
        }
    }
    return sum;
}

bool isAffineMatrix(const Matrix4& m) {
    return m[0][3] == 0.0f && m[1][3] == 0.0f && m[2][3] == 0.0f && m[3][3] == 1.0f;
}

bool isIdentityMatrix(const Matrix4& m) {
    return m == identityMatrix();
}

// Looks at m33 alone: 0 (a plain perspective matrix) and 1 (an affine one) both give false, 2
// gives true.
bool hasPerspectiveW(const Matrix4& m) {
    return std::fabs(m[3][3]) >= 1e-6f && std::fabs(1.0f - m[3][3]) >= 1e-6f;
}

Matrix4 lerpMatrix(const Matrix4& a, const Matrix4& b, float t) {
    Matrix4 out;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            out[r][c] = a[r][c] + (b[r][c] - a[r][c]) * t;
        }
    }
    return out;
}

// Plain comparisons rather than fmax: a NaN of a degenerate matrix passes
// through instead of turning into the bound.
float projectionNearPlane(const Matrix4& p) {
    // With near 1 and far 3, m22 is -2 and m32 is -3: this gives -3 / -3 = 1, and the far plane
    // below gives -3 / -1 = 3.
    const float n = (p[3][2] + p[3][3]) / (p[2][2] + p[2][3]);
    return n < 1e-5f ? 1e-5f : n;
}

float projectionFarPlane(const Matrix4& p) {
    const float f = (p[3][2] - p[3][3]) / (p[2][2] - p[2][3]);
    return f < 1e-4f ? 1e-4f : f;
}

float projectionFieldOfView(const Matrix4& p) {
    // The full angle in radians; m11 = 1 with m23 = -1 gives 2 atan(1), a right angle.
    const float fov = 2.0f * std::atan(-p[2][3] / p[1][1]);
    return fov < 0.01f ? 0.01f : fov;
}

Vector4 barycentricCoordinates(const Vector4& p, const Vector4& t0, const Vector4& t1, const Vector4& t2) {
    const float e1x = t1.x - t0.x, e1y = t1.y - t0.y;
    const float e2x = t2.x - t0.x, e2y = t2.y - t0.y;
    const float px = p.x - t0.x, py = p.y - t0.y;
    // Twice the signed area, so the triangle must not be degenerate. Winding cancels out in the
    // quotients. For (0,0), (4,0), (0,2) and p = (1,1), det is 8, u is 2/8 and v is 4/8.
    const float det = e1x * e2y - e2x * e1y;
    const float u = (px * e2y - e2x * py) / det;
    const float v = (e1x * py - px * e1y) / det;
    return Vector4{u, v, 0.0f, 0.0f};
}

Matrix4 RspFixedMatrix::toFloatMatrix(const uint8_t* rdram, uint32_t address) {
    // KSEG0 view: the accessors swap the two halfwords of every word.
    const uint32_t base = xlate::kRdramWindowStart | address;
    Matrix4 m;
    for (uint32_t i = 0; i < 16; i++) {
        const int32_t integer = xlate::rd_s16(rdram, base + 2 * i);
        const uint32_t fraction = xlate::rd_u16(rdram, base + 32 + 2 * i);
        // The fraction counts upwards even for negative values: -1.5 is integer half -2 with
        // fraction 0x8000. Shifting as unsigned keeps the sign bits intact.
        m[static_cast<int>(i / 4)][static_cast<int>(i % 4)] =
            static_cast<float>(static_cast<int32_t>(static_cast<uint32_t>(integer) << 16 | fraction)) / 65536.0f;
    }
    return m;
}

namespace {

int32_t truncateFixed(float element) {
    const double scaled = static_cast<double>(element) * 65536.0;
    // The negated tests saturate before the cast, which would be undefined out of range; NaN lands
    // here too.
    if (!(scaled > -2147483648.0)) {
        return INT32_MIN;
    }
    if (!(scaled < 2147483647.0)) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(scaled);
}

} // namespace

// Only the low 16 bits of value survive the shift. Setting 3 on 1.5 turns 0x00018000 into
// 0x00038000, which is 3.5.
float setMatrixIntegerPart(Matrix4& m, int row, int column, int32_t value) {
    const uint32_t bits =
        static_cast<uint32_t>(value) << 16 | (static_cast<uint32_t>(truncateFixed(m[row][column])) & 0xFFFFu);
    m[row][column] = static_cast<float>(static_cast<int32_t>(bits)) / 65536.0f;
    return m[row][column];
}

float setMatrixFractionPart(Matrix4& m, int row, int column, int32_t value) {
    const uint32_t bits =
        (static_cast<uint32_t>(value) & 0xFFFFu) | (static_cast<uint32_t>(truncateFixed(m[row][column])) & 0xFFFF0000u);
    m[row][column] = static_cast<float>(static_cast<int32_t>(bits)) / 65536.0f;
    return m[row][column];
}

} // namespace Glint
