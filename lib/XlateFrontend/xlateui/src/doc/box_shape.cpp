// Every corner is sampled at one list of angles along its quarter ellipse,
// split where its two sides meet; the background takes the inner points of
// those samples and the border strips take outer and inner pairs, so the
// background and the border share their edge vertex for vertex and no
// pixel between them is left out or blended twice.
#include "box_shape.h"

#include <algorithm>
#include <cmath>

namespace xlateui::doc {

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kQuarter = kPi / 2;
constexpr float kChordTolerance = 0.1f; // pixels
constexpr int kMaxCornerSegments = 64;

// Where each corner's quarter starts (y down): top-left at its left point.
constexpr float kCornerStart[4] = {kPi, 1.5f * kPi, 0, kQuarter};
// From the corner of the border box into the box.
constexpr float kInwardX[4] = {1, -1, -1, 1};
constexpr float kInwardY[4] = {1, 1, -1, -1};

float Resolve(const Property* p, float dp_ratio, float percent_base) {
    if (!p) {
        return 0;
    }
    const float value = p->GetFloat().value_or(0);
    if (!std::isfinite(value)) {
        return 0;
    }
    switch (p->unit) {
        case Unit::Px:
        case Unit::Number:
            return std::max(0.0f, value);
        case Unit::Dp:
            return std::max(0.0f, value * dp_ratio);
        case Unit::Percent:
            return std::max(0.0f, value * percent_base / 100);
        default:
            return 0;
    }
}

struct Corner {
    Vector2f outer_centre, outer_radius;
    Vector2f inner_centre, inner_radius;
    // Angles from the quarter's start; the first `split` + 1 belong to the
    // side before the corner, the rest (from `split` on) to the side after.
    std::vector<float> angles;
    int split = 0;
};

Corner MakeCorner(const BoxShape& s, int k) {
    const Vector2f corner{(k == 0 || k == 3) ? s.left : s.right, k < 2 ? s.top : s.bottom};
    // The side that runs into the corner before it (clockwise) and after it.
    const float before = s.border[(k + 3) % 4];
    const float after = s.border[k];
    const float width_x = (k == 0 || k == 2) ? before : after;
    const float width_y = (k == 0 || k == 2) ? after : before;
    const float ix = kInwardX[k];
    const float iy = kInwardY[k];
    Corner c;
    c.outer_radius = s.radii[k];
    c.outer_centre = {corner.x + ix * c.outer_radius.x, corner.y + iy * c.outer_radius.y};
    c.inner_radius = {std::max(0.0f, c.outer_radius.x - width_x), std::max(0.0f, c.outer_radius.y - width_y)};
    c.inner_centre = {corner.x + ix * (width_x + c.inner_radius.x), corner.y + iy * (width_y + c.inner_radius.y)};

    // The sides meet along the diagonal of the two widths: a side of width
    // 0 owns none of the corner.
    const float meet = (before <= 0 && after <= 0) ? kQuarter / 2 : kQuarter - std::atan2(after, before);
    const int segments = CornerSegments(c.outer_radius);
    const auto part = [segments](float angle) {
        return (segments == 0 || angle <= 0) ? 0
                                             : std::max(1, static_cast<int>(std::lround(segments * angle / kQuarter)));
    };
    const int first = part(meet);
    const int second = part(kQuarter - meet);
    for (int i = 0; i <= first; i++) {
        c.angles.push_back(first == 0 ? meet : meet * static_cast<float>(i) / static_cast<float>(first));
    }
    for (int i = 1; i <= second; i++) {
        c.angles.push_back(meet + (kQuarter - meet) * static_cast<float>(i) / static_cast<float>(second));
    }
    c.split = first;
    return c;
}

Vector2f OnEllipse(Vector2f centre, Vector2f radius, float angle) {
    return {centre.x + radius.x * std::cos(angle), centre.y + radius.y * std::sin(angle)};
}

struct Sample {
    Vector2f outer, inner;
};

Sample At(const Corner& c, int k, int index) {
    const float angle = kCornerStart[k] + c.angles[static_cast<size_t>(index)];
    return {OnEllipse(c.outer_centre, c.outer_radius, angle), OnEllipse(c.inner_centre, c.inner_radius, angle)};
}

void AppendStrip(const std::vector<Sample>& samples, Colourb colour, Geometry& out) {
    const int base = static_cast<int>(out.vertices.size());
    for (const Sample& s : samples) {
        out.vertices.push_back({s.outer, colour, {0, 0}});
        out.vertices.push_back({s.inner, colour, {0, 0}});
    }
    for (int i = 0; i + 1 < static_cast<int>(samples.size()); i++) {
        const int o0 = base + 2 * i;
        const int i0 = o0 + 1;
        const int o1 = o0 + 2;
        const int i1 = o0 + 3;
        for (int index : {o0, o1, i1, o0, i1, i0}) {
            out.indices.push_back(index);
        }
    }
}

} // namespace

BoxShape MakeBoxShape(const Element& e, Vector2f at, float dp_ratio) {
    const Box& box = e.GetBox();
    const Vector2f size = box.Size(BoxArea::Border);
    BoxShape s;
    s.left = at.x;
    s.top = at.y;
    s.right = at.x + size.x;
    s.bottom = at.y + size.y;
    for (int i = 0; i < 4; i++) {
        s.border[i] = box.border[i];
    }
    const PropertyId ids[4] = {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius,
                               PropertyId::BorderBottomRightRadius, PropertyId::BorderBottomLeftRadius};
    for (int k = 0; k < 4; k++) {
        const Property* p = e.GetProperty(ids[k]);
        s.radii[k] = {Resolve(p, dp_ratio, size.x), Resolve(p, dp_ratio, size.y)};
    }
    float factor = 1;
    const auto limit = [&factor](float length, float a, float b) {
        if (a + b > length && a + b > 0) {
            factor = std::min(factor, std::max(0.0f, length) / (a + b));
        }
    };
    limit(size.x, s.radii[0].x, s.radii[1].x);
    limit(size.y, s.radii[1].y, s.radii[2].y);
    limit(size.x, s.radii[2].x, s.radii[3].x);
    limit(size.y, s.radii[3].y, s.radii[0].y);
    for (Vector2f& r : s.radii) {
        r = {r.x * factor, r.y * factor};
        // A curve too flat to tell from a square corner is drawn square (as
        // is one of a box without a finite size).
        if (!(r.x >= 0.01f && r.y >= 0.01f && std::isfinite(r.x) && std::isfinite(r.y))) {
            r = {0, 0};
        }
    }
    return s;
}

int CornerSegments(Vector2f radius) {
    const float r = std::max(radius.x, radius.y);
    if (!(r > 0)) {
        return 0;
    }
    if (r <= kChordTolerance) {
        return 1;
    }
    // A chord over the angle t strays r * (1 - cos(t / 2)) from the curve.
    const float step = 2 * std::acos(1 - kChordTolerance / r);
    const float pieces = std::ceil(kQuarter / step); // infinite for an infinite radius
    return pieces >= kMaxCornerSegments ? kMaxCornerSegments : std::max(1, static_cast<int>(pieces));
}

void AppendBackground(const BoxShape& shape, Colourb colour, Geometry& out) {
    if (colour.alpha == 0 || shape.right <= shape.left || shape.bottom <= shape.top) {
        return;
    }
    std::vector<Vector2f> outline;
    for (int k = 0; k < 4; k++) {
        const Corner c = MakeCorner(shape, k);
        for (int i = 0; i < static_cast<int>(c.angles.size()); i++) {
            const Vector2f p = At(c, k, i).inner;
            if (outline.empty() || !(outline.back() == p)) {
                outline.push_back(p);
            }
        }
    }
    while (outline.size() > 1 && outline.back() == outline.front()) {
        outline.pop_back();
    }
    if (outline.size() < 3) {
        return;
    }
    // The padding box's shape is convex: a rectangle is two triangles, a
    // curved outline a fan from the centre (no slivers along the curves).
    const int base = static_cast<int>(out.vertices.size());
    const int count = static_cast<int>(outline.size());
    if (count == 4) {
        for (const Vector2f& p : outline) {
            out.vertices.push_back({p, colour, {0, 0}});
        }
        for (int index : {0, 1, 2, 0, 2, 3}) {
            out.indices.push_back(base + index);
        }
        return;
    }
    Vector2f centre;
    for (const Vector2f& p : outline) {
        centre = {centre.x + p.x / static_cast<float>(count), centre.y + p.y / static_cast<float>(count)};
        out.vertices.push_back({p, colour, {0, 0}});
    }
    out.vertices.push_back({centre, colour, {0, 0}});
    for (int i = 0; i < count; i++) {
        for (int index : {base + count, base + i, base + (i + 1) % count}) {
            out.indices.push_back(index);
        }
    }
}

void AppendBorder(const BoxShape& shape, const Colourb colours[4], Geometry& out) {
    Corner corners[4];
    for (int k = 0; k < 4; k++) {
        corners[k] = MakeCorner(shape, k);
    }
    // Side s runs from the end of corner s to the start of corner s + 1.
    for (int side = 0; side < 4; side++) {
        if (shape.border[side] <= 0 || colours[side].alpha == 0) {
            continue;
        }
        const int next = (side + 1) % 4;
        std::vector<Sample> samples;
        for (int i = corners[side].split; i < static_cast<int>(corners[side].angles.size()); i++) {
            samples.push_back(At(corners[side], side, i));
        }
        for (int i = 0; i <= corners[next].split; i++) {
            samples.push_back(At(corners[next], next, i));
        }
        AppendStrip(samples, colours[side], out);
    }
}

} // namespace xlateui::doc
