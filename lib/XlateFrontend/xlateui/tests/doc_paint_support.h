// Fixtures of the painting tests: a context at a dp ratio drawn by the
// CPU rasteriser, absolutely placed boxes, the four-side setters, and a
// render interface that records transforms and scissors.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "doc_support.h"
#include "kestrel/clock.h"

namespace xlateui::doc::test {

// Gives the painting tests their scenes, box helpers and a recording renderer. A test builds a
// PaintScene, adds boxes, sets colours, borders and radii on them, and calls Draw, which lays out,
// clears and paints into the raster. Tests that care about matrices or scissors hand a
// TransformRecorder to a context instead and read its list of draws. The side arrays run top,
// right, bottom, left, and the setters index them in step with the caller's arrays.
inline const PropertyId kBorderWidthIds[4] = {PropertyId::BorderTopWidth, PropertyId::BorderRightWidth,
                                              PropertyId::BorderBottomWidth, PropertyId::BorderLeftWidth};
inline const PropertyId kBorderColorIds[4] = {PropertyId::BorderTopColor, PropertyId::BorderRightColor,
                                              PropertyId::BorderBottomColor, PropertyId::BorderLeftColor};
// Top-left, top-right, bottom-right, bottom-left.
inline const PropertyId kRadiusIds[4] = {PropertyId::BorderTopLeftRadius, PropertyId::BorderTopRightRadius,
                                         PropertyId::BorderBottomRightRadius, PropertyId::BorderBottomLeftRadius};

// An absolutely placed box of that border-box size (all in one unit).
inline Element* AddBox(Element* parent, const std::string& id, float left, float top, float width, float height,
                       Unit unit = Unit::Px) {
    ElementPtr element = parent->GetOwnerDocument()->CreateElement("div");
    element->SetId(id);
    element->SetProperty(PropertyId::Position, Property::Keyword(style::Position::Absolute));
    // With border-box sizing, a border set later takes its room from inside the given width and
    // height, so the outer edges stay where the test put them.
    element->SetProperty(PropertyId::BoxSizing, Property::Keyword(style::BoxSizing::BorderBox));
    element->SetProperty(PropertyId::Left, Property(left, unit));
    element->SetProperty(PropertyId::Top, Property(top, unit));
    element->SetProperty(PropertyId::Width, Property(width, unit));
    element->SetProperty(PropertyId::Height, Property(height, unit));
    // The parent takes ownership here; the returned pointer is for setting further properties and
    // is good as long as the element lives.
    return parent->AppendChild(std::move(element));
}

struct PaintScene {
    Context context;
    CpuRenderInterface raster;
    ElementDocument* document = nullptr;

    // The context and the raster share one size, so layout coordinates in px are also pixel
    // coordinates for GetPixel.
    PaintScene(int width, int height, float dp_ratio = 1) : context("paint", {width, height}), raster(width, height) {
        context.SetDensityIndependentPixelRatio(dp_ratio);
        context.SetRenderInterface(&raster);
        // As the toolkit does: the OS layer's clock, which ManualClock moves.
        context.SetClock(kestrel::time_since_start);
        document = context.CreateDocument();
        document->SetProperty(PropertyId::Width, Property(100, Unit::Percent));
        document->SetProperty(PropertyId::Height, Property(100, Unit::Percent));
        document->Show(ModalFlag::None, FocusFlag::Document);
    }

    // This builds the element without laying it out. Sizes, offsets and scroll ranges need a
    // context Update first, which Draw does and tests without drawing call themselves.
    Element* Add(Element* parent, const std::string& id, float left, float top, float width, float height,
                 Unit unit = Unit::Px) {
        return AddBox(parent, id, left, top, width, height, unit);
    }

    // Update comes first so that Render paints the current properties. Clearing in between keeps a
    // second Draw from blending over the frame before it.
    void Draw(Colourb clear = {0, 0, 0, 255}) {
        context.Update();
        raster.Clear(clear);
        context.Render();
    }
};

inline void SetBackground(Element* e, Colourb colour) {
    e->SetProperty(PropertyId::BackgroundColor, Property::Colour(colour));
}

// Both arrays need four entries in the order top, right, bottom, left. The unit applies to the
// widths of all four sides.
inline void SetBorder(Element* e, const float widths[4], const Colourb colours[4], Unit unit = Unit::Px) {
    for (int i = 0; i < 4; i++) {
        e->SetProperty(kBorderWidthIds[i], Property(widths[i], unit));
        e->SetProperty(kBorderColorIds[i], Property::Colour(colours[i]));
    }
}

inline void SetRadii(Element* e, const Property& radius) {
    for (PropertyId id : kRadiusIds) {
        e->SetProperty(id, radius);
    }
}

// Records what painting asks besides the triangles' pixels.
class TransformRecorder final : public RenderInterfaceCompatibility {
public:
    // A snapshot of one geometry call together with the transform and scissor in force at that
    // moment. The rectangle is copied even while the scissor is off, so check the flag before
    // reading it.
    struct Draw {
        std::vector<Vertex> vertices;
        std::optional<Matrix4f> transform; // nullopt: the identity
        bool scissor = false;
        int scissor_rect[4] = {0, 0, 0, 0};
    };

    // The vertices are copied because the pointer belongs to the caller. Indices, texture and
    // translation are dropped, so the recorded positions are the ones passed in, without the
    // translation added.
    void RenderGeometry(Vertex* vertices, int num_vertices, int*, int, TextureHandle, const Vector2f&) override {
        Draw draw{std::vector<Vertex>(vertices, vertices + num_vertices), transform_, scissor_, {}};
        std::copy(rect_, rect_ + 4, draw.scissor_rect);
        draws.push_back(std::move(draw));
    }
    void EnableScissorRegion(bool enable) override { scissor_ = enable; }
    void SetScissorRegion(int x, int y, int width, int height) override {
        rect_[0] = x, rect_[1] = y, rect_[2] = width, rect_[3] = height;
    }
    bool LoadTexture(TextureHandle&, Vector2i&, const std::string&) override { return false; }
    // No texture is ever made: the handle is set to 0 and the call reports failure, so a recorded
    // scene should consist of plain coloured geometry.
    bool GenerateTexture(TextureHandle& handle, const unsigned char*, const Vector2i&) override {
        handle = 0;
        return false;
    }
    void ReleaseTexture(TextureHandle) override {}
    // The matrix is copied, and null, which stands for the identity, becomes nullopt. The counter
    // goes up in both cases.
    void SetTransform(const Matrix4f* transform) override {
        transform_ = transform ? std::optional<Matrix4f>(*transform) : std::nullopt;
        transform_calls++;
    }

    // The draws and the call counter pile up over frames and nothing here resets them, so use a
    // fresh recorder for each count.
    std::vector<Draw> draws;
    int transform_calls = 0;
    // The last state given.
    std::optional<Matrix4f> transform_;
    bool scissor_ = false;
    int rect_[4] = {0, 0, 0, 0};
};

} // namespace xlateui::doc::test
