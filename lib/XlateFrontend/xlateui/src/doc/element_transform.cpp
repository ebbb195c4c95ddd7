// Matrices are column-major like Matrix4f: element (row r, column c) is
// m[c * 4 + r]. Only the 2D affine part is ever filled.
#include "element_transform.h"

#include <algorithm>
#include <cmath>

namespace xlateui::doc {

namespace {

// Builds the matrix that places a transformed element, and maps rectangles and points through such
// matrices. GetLocalTransform turns each primitive into an affine matrix, multiplies them in list
// order and wraps the product so that it acts about the box's centre. TransformBounds maps a
// rectangle forward, while InverseTransformPoint takes a point back. The functions keep no state.
constexpr float kPi = 3.14159265358979f;

// Sets the six affine entries only; the others keep what a default Matrix4f holds.
Matrix4f Affine(float a, float b, float c, float d, float e, float f) {
    // x' = a x + c y + e, y' = b x + d y + f
    Matrix4f m;
    m.m[0] = a;
    m.m[1] = b;
    m.m[4] = c;
    m.m[5] = d;
    m.m[12] = e;
    m.m[13] = f;
    return m;
}

// Percentages need the base for their own axis: 50 percent of a 200 px width is 100 px, whatever
// the height. Units other than dp and percent pass through unchanged.
float Offset(float value, Unit unit, float dp_ratio, float percent_base) {
    switch (unit) {
        case Unit::Dp:
            return value * dp_ratio;
        case Unit::Percent:
            return value * percent_base / 100;
        default:
            return value;
    }
}

Matrix4f PrimitiveMatrix(const TransformPrimitive& p, Vector2f size, float dp_ratio) {
    switch (p.type) {
        case TransformType::Translate2D:
            return Affine(1, 0, 0, 1, Offset(p.values[0], p.unit, dp_ratio, size.x),
                          Offset(p.values[1], p.unit, dp_ratio, size.y));
        case TransformType::Scale2D:
            return Affine(p.values[0], 0, 0, p.values[1], 0, 0);
        case TransformType::Rotate2D: {
            // With y pointing down, 90 degrees gives c = 0 and s = 1, so (1, 0) goes to (0, 1): a
            // clockwise quarter turn.
            const float radians = p.values[0] * kPi / 180;
            const float c = std::cos(radians);
            const float s = std::sin(radians);
            return Affine(c, s, -s, c, 0, 0);
        }
    }
    return Matrix4f::Identity();
}

} // namespace

Matrix4f Multiply(const Matrix4f& a, const Matrix4f& b) {
    Matrix4f out;
    for (int column = 0; column < 4; column++) {
        for (int row = 0; row < 4; row++) {
            float sum = 0;
            for (int k = 0; k < 4; k++) {
                sum += a.m[k * 4 + row] * b.m[column * 4 + k];
            }
            out.m[column * 4 + row] = sum;
        }
    }
    return out;
}

// An exact comparison with no tolerance, so a matrix that is off by rounding counts as a
// transform.
bool IsIdentity(const Matrix4f& m) {
    return m.m == Matrix4f::Identity().m;
}

Matrix4f GetLocalTransform(const Element& e, Vector2f at, float dp_ratio) {
    const Property* p = e.GetProperty(PropertyId::Transform);
    const TransformPtr transform = p ? p->GetTransform() : nullptr;
    if (!transform || transform->primitives.empty()) {
        return Matrix4f::Identity();
    }
    const Vector2f size = e.GetBox().Size(BoxArea::Border);
    Matrix4f local;
    for (const TransformPrimitive& primitive : transform->primitives) {
        // A NaN or infinite value drops this primitive alone; the rest of the list still applies.
        const bool finite = std::isfinite(primitive.values[0]) && std::isfinite(primitive.values[1]);
        if (finite) {
            // Order matters: translate by 10 then scale by 2 in the list takes x = 5 to 20, not
            // 30.
            local = Multiply(local, PrimitiveMatrix(primitive, size, dp_ratio));
        }
    }
    if (IsIdentity(local)) {
        return local;
    }
    // For a box at x = 100 that is 50 wide, the origin is 125. A scale of 2 takes the left edge
    // from 100 to -25, then -50, then back to 75.
    const Vector2f origin{at.x + size.x / 2, at.y + size.y / 2};
    const Matrix4f to_origin = Affine(1, 0, 0, 1, -origin.x, -origin.y);
    const Matrix4f back = Affine(1, 0, 0, 1, origin.x, origin.y);
    return Multiply(back, Multiply(local, to_origin));
}

// All four corners are needed because a rotation can make any of them the extreme one: a 10 by 2
// rectangle at the origin turned by 90 degrees spans x from -2 to 0 and y from 0 to 10.
Bounds TransformBounds(const Matrix4f& m, const Bounds& r) {
    const Vector2f corners[4] = {m.TransformPoint({r.left, r.top}), m.TransformPoint({r.right, r.top}),
                                 m.TransformPoint({r.right, r.bottom}), m.TransformPoint({r.left, r.bottom})};
    Bounds out{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const Vector2f& c : corners) {
        out.left = std::min(out.left, c.x);
        out.top = std::min(out.top, c.y);
        out.right = std::max(out.right, c.x);
        out.bottom = std::max(out.bottom, c.y);
    }
    return out;
}

std::optional<Vector2f> InverseTransformPoint(const Matrix4f& m, Vector2f p) {
    const float a = m.m[0], b = m.m[1], c = m.m[4], d = m.m[5];
    const float det = a * d - b * c;
    // Dividing by a determinant this small would give huge or infinite coordinates.
    if (!std::isfinite(det) || std::fabs(det) < 1e-12f) {
        return std::nullopt;
    }
    const float x = p.x - m.m[12];
    const float y = p.y - m.m[13];
    // The translation is already removed, so this is the 2 by 2 inverse. With scale 2 and a shift
    // of 10, x = 30 becomes 20, then 2 * 20 / 4 = 10.
    return Vector2f{(d * x - c * y) / det, (a * y - b * x) / det};
}

} // namespace xlateui::doc
