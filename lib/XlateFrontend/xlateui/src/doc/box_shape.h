// The shape of a box's background and border: per-corner radii, per-side
// widths and colours, tessellated into the render interface's triangles.
#pragma once

#include <vector>

#include "xlateui/doc/element.h"
#include "xlateui/doc/render_interface.h"

namespace xlateui::doc {

struct Geometry {
    std::vector<Vertex> vertices;
    std::vector<int> indices;
    bool Empty() const { return indices.empty(); }
};

// Corners in the order top-left, top-right, bottom-right, bottom-left;
// sides indexed by BoxEdge.
struct BoxShape {
    float left = 0, top = 0, right = 0, bottom = 0; // border box
    float border[4] = {0, 0, 0, 0};
    Vector2f radii[4]; // horizontal and vertical radius of each corner
};

// The element's border box at `at` with its four radii in context pixels:
// dp times the ratio, percentages of the border box's width (horizontal)
// and height (vertical). Radii whose sum passes a side's length all shrink
// by one factor, so the curves of one side never overlap.
BoxShape MakeBoxShape(const Element& e, Vector2f at, float dp_ratio);

// Straight line pieces per quarter of a corner of that radius, so that no
// chord strays more than a tenth of a pixel from the curve; 0 for a square
// corner.
int CornerSegments(Vector2f radius);

// The padding box's shape (the border's inner edge) filled in one colour.
void AppendBackground(const BoxShape& shape, Colourb colour, Geometry& out);
// The ring between the border and padding edges, each side in its own
// colour; two sides meet in a corner along the line from the outer to the
// inner corner, turned towards the wider side.
void AppendBorder(const BoxShape& shape, const Colourb colours[4], Geometry& out);

} // namespace xlateui::doc
