// The arithmetic that places a framebuffer pair's screen-space geometry in
// its scaled target: origins and their anchors, the pair's viewport
// constants, scissors and clear rectangles scaled around their origins, the
// pixel rectangle of a 3D viewport and the screen transform of a rectangle.
// Pure functions; the framebuffer renderer applies them per draw.
#pragma once

#include <cstdint>

#include "framebuffers/render_target_sizing.h"
#include "math/fixed_point_rect.h"
#include "shaders/shader_records.h"

namespace Glint {

// An origin below this anchors at W * v / 1024 pixels; this and above: none.
inline constexpr uint16_t kNoOrigin = 0x800;

// Target pixels; right and bottom exclusive.
struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;

    bool isEmpty() const { return left >= right || top >= bottom; }
    PixelRect intersection(const PixelRect& other) const;
    bool operator==(const PixelRect&) const = default;
};

inline bool hasOrigin(uint16_t origin) {
    return origin < kNoOrigin;
}
// Where an origin anchors, blended towards the image centre by weight; W / 2
// without an origin.
float originAnchor(uint16_t origin, uint32_t nativeWidth, float originWeight);

// A rectangle in quarter pixels to target pixels, scaled horizontally by
// horizontalScale around its edges' anchors. Edges with an origin snap down
// to a multiple of the rounded vertical scale (when that is at least 1) and
// move left by the misalignment. An inverted rectangle gives {0, 0, 0, 0}.
PixelRect scaleFixedRectWithOrigins(const FixedPointRect& rect, const ResolutionScale& scale, uint32_t nativeWidth,
                                    float horizontalScale, float originWeight, int32_t misalignment,
                                    uint16_t leftOrigin, uint16_t rightOrigin);

// What every draw of one pair shares.
struct PairGeometry {
    float baseScale = 1.0f; // horizontal scale of adapted screen-space geometry
    float viewportWidth = 0.0f;
    float viewportHeight = 0.0f;
    float half[2] = {};
    float pixelOffset[2] = {};
    float extend = 0.0f;
};

// sourceAspect / targetAspect applies only to pairs whose scissor bounds have
// the native image's aspect within 10%.
PairGeometry pairGeometry(const FixedPointRect& scissorBounds, uint32_t nativeWidth, uint32_t nativeHeight,
                          uint32_t targetHeight, const ResolutionScale& scale, float sourceAspect, float targetAspect);

// The screen transform of the draws of a perspective or orthographic projection.
struct ProjectionScreen {
    float scaleX = 1.0f;
    float horizontalScale = 1.0f; // for the draws' scissors
    float offsetX = 0.0f;
    PixelRect viewportRect; // the viewport in target pixels, scissors are cut to it
};

struct ProjectionInputs {
    RSPViewport viewport;
    int16_t clip[4] = {};
    uint16_t origin = kNoOrigin;
    FixedPointRect bounds;      // the projection's
    FixedPointRect pairScissor; // the pair's scissor bounds
    uint32_t nativeWidth = 0;
    ResolutionScale scale;
    float originWeight = 0.0f;
};

ProjectionScreen projectionScreen(const PairGeometry& geometry, const ProjectionInputs& inputs);

// The screen transform of one rectangle draw.
struct RectangleScreen {
    float screenScale[2] = {1.0f, 1.0f};
    float screenOffset[2] = {};
};

RectangleScreen rectangleScreen(const PairGeometry& geometry, const FixedPointRect& rect, uint16_t leftOrigin,
                                uint16_t rightOrigin, float xScale, float misalignment, uint32_t nativeWidth,
                                const ResolutionScale& scale, float originWeight);

} // namespace Glint
