// The per-transform interpolation decisions and the blend on decompositions
// (slerp for the rotation) or element by element.
#include "interpolation/transform_interpolation.h"

#include <algorithm>
#include <cmath>

namespace Glint {

namespace {

// Decides which components of a transform move between two game frames and blends them at a
// weight. The decide methods set the flags and storeDecomposition fills two alternating slots;
// both must be done for the current pair before interpolate reads them. The blend runs on the
// decompositions when both are valid, otherwise element by element on the matrices passed in.
// Non-finite input or output yields the current matrix.
constexpr float kTiny = 1e-6f;

float dot3(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
float dot4(const Vector4& a, const Vector4& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z + a.w * b.w;
}
float length3(const Vector4& v) {
    return std::sqrt(dot3(v, v));
}
Vector4 minus(const Vector4& a, const Vector4& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z, a.w - b.w};
}
float lerp(float a, float b, float t) {
    return a + (b - a) * t;
}
Vector4 lerp3(const Vector4& a, const Vector4& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), b.w};
}
Vector4 lerp4(const Vector4& a, const Vector4& b, float t) {
    return {lerp(a.x, b.x, t), lerp(a.y, b.y, t), lerp(a.z, b.z, t), lerp(a.w, b.w, t)};
}

Vector4 slerp(const Vector4& p, const Vector4& c, float t) {
    float d = dot4(p, c);
    Vector4 q = c;
    // q and -q are the same rotation, so the one on p's side is used and the blend takes the
    // shorter way round.
    if (!(d > 0.0f)) {
        q = {-c.x, -c.y, -c.z, -c.w};
        d = -d;
    }
    // Rounding can push the dot of two unit quaternions just past 1, where acos would give NaN.
    const float theta = std::acos(std::clamp(d, -1.0f, 1.0f));
    const float s = std::sin(theta);
    // Equal rotations have a zero sine; the plain weight avoids 0 / 0.
    const float k = s == 0.0f ? t : std::sin(t * theta) / s;
    Vector4 r{p.x + k * (q.x - p.x), p.y + k * (q.y - p.y), p.z + k * (q.z - p.z), p.w + k * (q.w - p.w)};
    const float n = std::sqrt(dot4(r, r));
    if (n > 0.0f) {
        r = {r.x / n, r.y / n, r.z / n, r.w / n};
    }
    return r;
}

// The rotation of Ha x R(q), Ha the half-turn about axis a.
Vector4 halfTurned(const Vector4& q, int axis) {
    // One +1 and two -1 on the diagonal have determinant 1, so h is a pure rotation.
    Matrix4 h = identityMatrix();
    for (int k = 0; k < 3; k++) {
        h[k][k] = k == axis ? 1.0f : -1.0f;
    }
    const Matrix4 r = composeMatrix(q, Vector4{1, 1, 1, 0}, Vector4{}, Vector4{}, Vector4{0, 0, 0, 1});
    return DecomposedTransform(multiplyMatrix(h, r)).rotation;
}

// A mirrored previous decomposition rewritten closer to the current one:
// the same matrix, its rotation turned half about the axis that brings it
// nearest, the other two scale factors negated.
void alignMirror(DecomposedTransform& p, const DecomposedTransform& c) {
    // The unturned rotation is the one to beat, and a tie keeps it. The absolute value counts q
    // and -q as equally near.
    float best = std::fabs(dot4(c.rotation, p.rotation));
    int winner = -1;
    Vector4 candidate{};
    for (int axis = 0; axis < 3; axis++) {
        const Vector4 q = halfTurned(p.rotation, axis);
        const float d = std::fabs(dot4(c.rotation, q));
        if (d > best) {
            best = d;
            winner = axis;
            candidate = q;
        }
    }
    if (winner < 0) {
        return;
    }
    p.rotation = candidate;
    for (int k = 0; k < 3; k++) {
        if (k != winner) {
            p.scale[k] = -p.scale[k];
        }
    }
}

} // namespace

bool isFiniteMatrix(const Matrix4& m) {
    for (const Vector4& row : m.rows) {
        for (int c = 0; c < 4; c++) {
            if (!std::isfinite(row[c])) {
                return false;
            }
        }
    }
    return true;
}

void TransformInterpolationState::decideTranslation(const Matrix4& previous, const Matrix4& current, uint8_t mode) {
    // The fixed modes drop the stored movement, so a later automatic decision starts without
    // history.
    if (mode != 2) {
        interpolateTranslation = mode == 1;
        translationDelta = Vector4{};
        return;
    }
    const Vector4 delta = minus(current[3], previous[3]);
    const float l = length3(delta);
    const float p = std::max(length3(translationDelta), kTiny);
    const float lm = std::max(l, kTiny);
    const float cosA = dot3(translationDelta, delta) / (p * lm);
    // Dividing by the cosine makes a turn count as a longer jump. After (2,0,0), a move of (6,0,0)
    // gives d = 6 and d / p = 3 and is interpolated; 6 units at a right angle give d = 6 / 1e-6
    // and are not. A zero last movement also has cosine 0, so then only a move below 5e-6 passes.
    const float d = l / std::max(cosA, kTiny);
    interpolateTranslation = d < 5.0f || d / p < 10.0f;
    // Stored whatever the decision was, because the next game frame is compared with this
    // movement.
    translationDelta = delta;
}

// The matrices are not looked at. Automatic scale and skew take effect only when rotation is
// automatic too: modes 2, 2, 0 turn rotation and scale on, modes 1, 2, 0 leave scale off.
void TransformInterpolationState::decideRotationScaleSkew(const Matrix4&, const Matrix4&, uint8_t rotationMode,
                                                          uint8_t scaleMode, uint8_t skewMode) {
    interpolateScale = scaleMode == 1;
    interpolateSkew = skewMode == 1;
    if (rotationMode != 2) {
        interpolateRotation = rotationMode == 1;
        return;
    }
    interpolateRotation = true;
    interpolateScale = interpolateScale || scaleMode == 2;
    interpolateSkew = interpolateSkew || skewMode == 2;
}

// Only mode 1 turns this on; automatic keeps the current perspective.
void TransformInterpolationState::decidePerspective(uint8_t mode) {
    interpolatePerspective = mode == 1;
}

void TransformInterpolationState::storeDecomposition(const Matrix4& matrix, bool decompose) {
    // xor 1 names the other of the two slots. A second call for the same game frame would push out
    // the previous decomposition.
    const uint8_t older = slotIndex ^ 1;
    slots[older] = decompose ? DecomposedTransform(matrix) : DecomposedTransform{};
    slotIndex = older;
    decomposed = decompose;
}

Matrix4 TransformInterpolationState::interpolate(float t, const Matrix4& previous, const Matrix4& current) const {
    // A broken matrix on either side: the pair is not interpolated.
    if (!isFiniteMatrix(previous) || !isFiniteMatrix(current) || !std::isfinite(t)) {
        return current;
    }
    const DecomposedTransform& c = slots[slotIndex];
    const DecomposedTransform& older = slots[slotIndex ^ 1];
    // Scale and skew have no say in the element-wise blend: its 3x3 part moves as a whole with the
    // rotation flag.
    if (!decomposed || !c.valid || !older.valid) {
        return blendMatrixComponents(previous, current, interpolateTranslation, interpolateRotation,
                                     interpolatePerspective, t);
    }
    // A copy is aligned, since the slots must stay as they are for further calls at other weights.
    DecomposedTransform p = older;
    if (p.flipped != c.flipped) {
        alignMirror(p, c);
    }
    const DecomposedTransform d = interpolateDecomposed(
        p, c, t,
        {interpolateTranslation, interpolateRotation, interpolateScale, interpolateSkew, interpolatePerspective});
    const Matrix4 m = composeMatrix(d.rotation, d.scale, d.skew, d.translation, d.perspective);
    return isFiniteMatrix(m) ? m : current;
}

void TransformInterpolationState::copyHistory(const TransformInterpolationState& other) {
    // The pairing belongs to this state and not to the inherited history, so both fields survive
    // the whole-object assignment.
    const uint32_t index = previousIndex;
    const bool wasMatched = matched;
    *this = other;
    previousIndex = index;
    matched = wasMatched;
}

DecomposedTransform interpolateDecomposed(const DecomposedTransform& previous, const DecomposedTransform& current,
                                          float t, const ComponentFlags& flags) {
    DecomposedTransform r = current;
    if (flags.translation) {
        r.translation = lerp3(previous.translation, current.translation, t);
    }
    if (flags.rotation) {
        r.rotation = slerp(previous.rotation, current.rotation, t);
    }
    if (flags.scale) {
        r.scale = lerp3(previous.scale, current.scale, t);
    }
    if (flags.skew) {
        r.skew = lerp3(previous.skew, current.skew, t);
    }
    if (flags.perspective) {
        r.perspective = lerp4(previous.perspective, current.perspective, t);
    }
    r.valid = true;
    r.flipped = false;
    return r;
}

Matrix4 blendMatrixComponents(const Matrix4& previous, const Matrix4& current, bool translation, bool rotation,
                              bool perspective, float t) {
    Matrix4 m = current;
    // Blending elements does not keep lengths: (1,0,0) and (0,1,0) at 0.5 give (0.5,0.5,0), about
    // 0.71 long.
    if (rotation) {
        for (int r = 0; r < 3; r++) {
            for (int c = 0; c < 3; c++) {
                m[r][c] = lerp(previous[r][c], current[r][c], t);
            }
        }
    }
    if (translation) {
        for (int c = 0; c < 3; c++) {
            m[3][c] = lerp(previous[3][c], current[3][c], t);
        }
    }
    if (perspective) {
        for (int r = 0; r < 4; r++) {
            m[r][3] = lerp(previous[r][3], current[r][3], t);
        }
    }
    return m;
}

} // namespace Glint
