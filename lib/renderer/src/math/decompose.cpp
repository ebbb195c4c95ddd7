// Decomposition of a matrix into translation, rotation, scale, skew and
// perspective, and back; the frame interpolation blends the components.
#include <cmath>

#include "math/matrix.h"

namespace Glint {

namespace {

constexpr float kEpsilon = 1.1920929e-7f; // 2^-23

struct Vec3 {
    float x, y, z;
    float& operator[](int i) { return (&x)[i]; }
    float operator[](int i) const { return (&x)[i]; }
};

float dot(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return Vec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(const Vec3& v) {
    return std::sqrt(dot(v, v));
}
Vec3 scaled(const Vec3& v, float s) {
    return Vec3{v.x * s, v.y * s, v.z * s};
}
Vec3 minus(const Vec3& a, const Vec3& b) {
    return Vec3{a.x - b.x, a.y - b.y, a.z - b.z};
}

// Cofactor expansion; det is returned beside the inverse (which is only
// meaningful when det is not 0).
Matrix4 inverse(const Matrix4& m, float& det) {
    // a[4 * r + c] is m[r][c] and inv is numbered the same way, so Matrix4 has to stay sixteen
    // contiguous floats in row order.
    const float* a = &m[0].x;
    float inv[16];
    inv[0] = a[5] * a[10] * a[15] - a[5] * a[11] * a[14] - a[9] * a[6] * a[15] + a[9] * a[7] * a[14] +
             a[13] * a[6] * a[11] - a[13] * a[7] * a[10];
    inv[4] = -a[4] * a[10] * a[15] + a[4] * a[11] * a[14] + a[8] * a[6] * a[15] - a[8] * a[7] * a[14] -
             a[12] * a[6] * a[11] + a[12] * a[7] * a[10];
    inv[8] = a[4] * a[9] * a[15] - a[4] * a[11] * a[13] - a[8] * a[5] * a[15] + a[8] * a[7] * a[13] +
             a[12] * a[5] * a[11] - a[12] * a[7] * a[9];
    inv[12] = -a[4] * a[9] * a[14] + a[4] * a[10] * a[13] + a[8] * a[5] * a[14] - a[8] * a[6] * a[13] -
              a[12] * a[5] * a[10] + a[12] * a[6] * a[9];
    inv[1] = -a[1] * a[10] * a[15] + a[1] * a[11] * a[14] + a[9] * a[2] * a[15] - a[9] * a[3] * a[14] -
             a[13] * a[2] * a[11] + a[13] * a[3] * a[10];
    inv[5] = a[0] * a[10] * a[15] - a[0] * a[11] * a[14] - a[8] * a[2] * a[15] + a[8] * a[3] * a[14] +
             a[12] * a[2] * a[11] - a[12] * a[3] * a[10];
    inv[9] = -a[0] * a[9] * a[15] + a[0] * a[11] * a[13] + a[8] * a[1] * a[15] - a[8] * a[3] * a[13] -
             a[12] * a[1] * a[11] + a[12] * a[3] * a[9];
    inv[13] = a[0] * a[9] * a[14] - a[0] * a[10] * a[13] - a[8] * a[1] * a[14] + a[8] * a[2] * a[13] +
              a[12] * a[1] * a[10] - a[12] * a[2] * a[9];
    inv[2] = a[1] * a[6] * a[15] - a[1] * a[7] * a[14] - a[5] * a[2] * a[15] + a[5] * a[3] * a[14] +
             a[13] * a[2] * a[7] - a[13] * a[3] * a[6];
    inv[6] = -a[0] * a[6] * a[15] + a[0] * a[7] * a[14] + a[4] * a[2] * a[15] - a[4] * a[3] * a[14] -
             a[12] * a[2] * a[7] + a[12] * a[3] * a[6];
    inv[10] = a[0] * a[5] * a[15] - a[0] * a[7] * a[13] - a[4] * a[1] * a[15] + a[4] * a[3] * a[13] +
              a[12] * a[1] * a[7] - a[12] * a[3] * a[5];
    inv[14] = -a[0] * a[5] * a[14] + a[0] * a[6] * a[13] + a[4] * a[1] * a[14] - a[4] * a[2] * a[13] -
              a[12] * a[1] * a[6] + a[12] * a[2] * a[5];
    inv[3] = -a[1] * a[6] * a[11] + a[1] * a[7] * a[10] + a[5] * a[2] * a[11] - a[5] * a[3] * a[10] -
             a[9] * a[2] * a[7] + a[9] * a[3] * a[6];
    inv[7] = a[0] * a[6] * a[11] - a[0] * a[7] * a[10] - a[4] * a[2] * a[11] + a[4] * a[3] * a[10] +
             a[8] * a[2] * a[7] - a[8] * a[3] * a[6];
    inv[11] = -a[0] * a[5] * a[11] + a[0] * a[7] * a[9] + a[4] * a[1] * a[11] - a[4] * a[3] * a[9] -
              a[8] * a[1] * a[7] + a[8] * a[3] * a[5];
    inv[15] = a[0] * a[5] * a[10] - a[0] * a[6] * a[9] - a[4] * a[1] * a[10] + a[4] * a[2] * a[9] + a[8] * a[1] * a[6] -
              a[8] * a[2] * a[5];
    // Expansion along the first row, reusing the cofactors already stored in the first column of
    // inv. The division comes without a test, so decomposeMatrix checks det before it uses the
    // result.
    det = a[0] * inv[0] + a[1] * inv[4] + a[2] * inv[8] + a[3] * inv[12];
    Matrix4 out;
    for (int i = 0; i < 16; i++) {
        out[i / 4][i % 4] = inv[i] / det;
    }
    return out;
}

// Solves q * p = (fourth column of n) for p, the column composeMatrix later puts into its
// perspective matrix. With identity axes, translation (0, 0, 5) and fourth column (0, 0, 0.5, 1),
// the last row of the inverse is (0, 0, -5, 1), so p is (0, 0, 0.5, -1.5).
Vector4 perspectiveOf(const Matrix4& n, const Matrix4& inverseQ) {
    // Row vector times the transpose of the inverse: component c is the dot
    // of the vector with row c of the inverse.
    const Vector4 v{n[0][3], n[1][3], n[2][3], n[3][3]};
    Vector4 out;
    for (int c = 0; c < 4; c++) {
        out[c] = v.x * inverseQ[c][0] + v.y * inverseQ[c][1] + v.z * inverseQ[c][2] + v.w * inverseQ[c][3];
    }
    return out;
}

// Expects orthonormal rows without mirroring, in the layout composeMatrix rebuilds. There,
// opposite off-diagonal elements differ by four times w times one component, so dividing by 4w
// yields x, y and z. The identity has trace 3: root is 2, w is 1 and the rest are 0.
Vector4 quaternionOf(const Vec3 (&rows)[3]) {
    Vector4 q;
    const float trace = rows[0].x + rows[1].y + rows[2].z;
    if (trace > 0.0f) {
        float root = std::sqrt(trace + 1.0f);
        q.w = 0.5f * root;
        root = 0.5f / root;
        q.x = root * (rows[1].z - rows[2].y);
        q.y = root * (rows[2].x - rows[0].z);
        q.z = root * (rows[0].y - rows[1].x);
        return q;
    }
    // With a trace of 0 or less, w may be close to 0 and useless as a divisor, so the largest
    // diagonal element picks the component to divide by. A half turn about x has diagonal (1, -1,
    // -1): i stays 0, root is 2, x is 1 and w is 0.
    int i = 0;
    if (rows[1].y > rows[0].x) {
        i = 1;
    }
    if (rows[2].z > rows[i][i]) {
        i = 2;
    }
    // j and k follow i cyclically; swapping them would reverse the sign of w and so the sense of
    // the rotation.
    const int j = (i + 1) % 3;
    const int k = (j + 1) % 3;
    float root = std::sqrt(rows[i][i] - rows[j][j] - rows[k][k] + 1.0f);
    q[i] = 0.5f * root;
    root = 0.5f / root;
    q[j] = root * (rows[i][j] + rows[j][i]);
    q[k] = root * (rows[i][k] + rows[k][i]);
    q.w = root * (rows[j][k] - rows[k][j]);
    return q;
}

} // namespace

Matrix4 invertMatrix(const Matrix4& m, float& determinant) {
    return inverse(m, determinant);
}

// Peels off perspective, then translation, then orthogonalises the three upper rows to separate
// scale and skew from rotation. Both failure returns come before the first output is written, so
// on false the caller's values are unchanged.
bool decomposeMatrix(const Matrix4& m, Vector4& rotation, Vector4& scale, Vector4& skew, Vector4& translation,
                     Vector4& perspective, bool& flipped) {
    // The whole matrix is divided by this element, so composing the parts gives m / m[3][3], not m
    // itself: with 2 in the corner, every element comes back halved.
    if (std::fabs(m[3][3]) < kEpsilon) {
        return false;
    }
    Matrix4 n;
    for (int r = 0; r < 4; r++) {
        for (int c = 0; c < 4; c++) {
            n[r][c] = m[r][c] / m[3][3];
        }
    }
    // q is n without its perspective column, so its determinant is that of the upper 3x3 part. A
    // value near 0 means dependent rows, which would make a scale below 0 and its reciprocal
    // infinite. The limit applies to the product of the scales: a uniform scale of 0.004 gives
    // 6.4e-8 and is refused too.
    Matrix4 q = n;
    q[0][3] = q[1][3] = q[2][3] = 0.0f;
    q[3][3] = 1.0f;
    float det = 0.0f;
    const Matrix4 inverseQ = inverse(q, det);
    if (std::fabs(det) < kEpsilon) {
        return false;
    }
    if (std::fabs(n[0][3]) < kEpsilon && std::fabs(n[1][3]) < kEpsilon && std::fabs(n[2][3]) < kEpsilon) {
        perspective = Vector4{0.0f, 0.0f, 0.0f, 1.0f};
    } else {
        perspective = perspectiveOf(n, inverseQ);
    }
    translation = Vector4{n[3][0], n[3][1], n[3][2], 0.0f};

    Vec3 rows[3] = {{n[0][0], n[0][1], n[0][2]}, {n[1][0], n[1][1], n[1][2]}, {n[2][0], n[2][1], n[2][2]}};
    scale = Vector4{};
    skew = Vector4{};
    // Gram-Schmidt: each row loses its share along the earlier rows before its own length is
    // taken, so the order of these steps matters.
    scale.x = length(rows[0]);
    rows[0] = scaled(rows[0], 1.0f / scale.x);
    skew.z = dot(rows[0], rows[1]);
    rows[1] = minus(rows[1], scaled(rows[0], skew.z));
    scale.y = length(rows[1]);
    rows[1] = scaled(rows[1], 1.0f / scale.y);
    // The skew was measured against the unscaled row, while composeMatrix applies skew before
    // scale. Rows (2, 0, 0) and (3, 4, 0) give skew.z 3 and scale.y 4, stored as 0.75; composing
    // returns 4 * (0.75, 1, 0) = (3, 4, 0).
    skew.z /= scale.y;
    skew.y = dot(rows[0], rows[2]);
    rows[2] = minus(rows[2], scaled(rows[0], skew.y));
    skew.x = dot(rows[1], rows[2]);
    rows[2] = minus(rows[2], scaled(rows[1], skew.x));
    scale.z = length(rows[2]);
    rows[2] = scaled(rows[2], 1.0f / scale.z);
    skew.y /= scale.z;
    skew.x /= scale.z;

    // A negative triple product means the axes are mirrored, which no quaternion can express.
    // Negating three rows turns the determinant positive, and negating the scales with them keeps
    // each product; the skews need no change.
    flipped = dot(rows[0], cross(rows[1], rows[2])) < 0.0f;
    if (flipped) {
        scale = Vector4{-scale.x, -scale.y, -scale.z, 0.0f};
        for (Vec3& row : rows) {
            row = scaled(row, -1.0f);
        }
    }
    rotation = quaternionOf(rows);
    return true;
}

// The rotation has to be a unit quaternion, since the formulas below do not normalise it; blended
// values must be normalised beforehand.
Matrix4 composeMatrix(const Vector4& rotation, const Vector4& scale, const Vector4& skew, const Vector4& translation,
                      const Vector4& perspective) {
    Matrix4 p = identityMatrix();
    for (int r = 0; r < 4; r++) {
        p[r][3] = perspective[r];
    }
    const Matrix4 t = makeTranslationMatrix(translation);
    const float x = rotation.x, y = rotation.y, z = rotation.z, w = rotation.w;
    Matrix4 rot;
    rot[0] = Vector4{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), 0};
    rot[1] = Vector4{2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), 0};
    rot[2] = Vector4{2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), 0};
    rot[3] = Vector4{0, 0, 0, 1};

    // Vectors are rows, so the leftmost factor acts first: rotation, translation, perspective.
    // Skew and scale are multiplied on from the left afterwards and thus act before the rotation.
    Matrix4 m = multiplyMatrix(multiplyMatrix(rot, t), p);
    // The skews go on in the order x, y, z. Row 2 must take its share of row 1 while that row is
    // still a pure axis; applying skew.z first would mix row 0 into it.
    if (skew.x != 0.0f) {
        Matrix4 k = identityMatrix();
        k[2][1] = skew.x;
        m = multiplyMatrix(k, m);
    }
    if (skew.y != 0.0f) {
        Matrix4 k = identityMatrix();
        k[2][0] = skew.y;
        m = multiplyMatrix(k, m);
    }
    if (skew.z != 0.0f) {
        Matrix4 k = identityMatrix();
        k[1][0] = skew.z;
        m = multiplyMatrix(k, m);
    }
    // Only the three axis rows are scaled. Row 3 holds the translation, and decomposeMatrix leaves
    // scale.w at 0, which would erase it.
    for (int r = 0; r < 3; r++) {
        const float s = scale[r];
        m[r] = Vector4{m[r].x * s, m[r].y * s, m[r].z * s, m[r].w * s};
    }
    return m;
}

} // namespace Glint
