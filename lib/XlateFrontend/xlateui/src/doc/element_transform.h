// An element's transform property as a matrix in context pixels, composed
// with its ancestors' for the render interface's SetTransform.
#pragma once

#include <optional>

#include "xlateui/doc/element.h"

namespace xlateui::doc {

// a x b: b applies to a point first.
Matrix4f Multiply(const Matrix4f& a, const Matrix4f& b);
bool IsIdentity(const Matrix4f& m);

// The element's own transform about the centre of its border box at `at`
// (context pixels): its primitives in order, the last one applying first
// as in a CSS transform list. Translations in dp are times the ratio,
// percentages of the border box's width and height; rotations in degrees,
// clockwise on screen. The identity without a transform.
Matrix4f GetLocalTransform(const Element& e, Vector2f at, float dp_ratio);

// The point that m takes to `p` (m's 2D part inverted); nullopt when m
// flattens the plane (a scale of 0).
std::optional<Vector2f> InverseTransformPoint(const Matrix4f& m, Vector2f p);

struct Bounds {
    float left, top, right, bottom;
};
// The axis-aligned box around the rectangle's four corners under m.
Bounds TransformBounds(const Matrix4f& m, const Bounds& r);

} // namespace xlateui::doc
