// Backgrounds and borders as one tessellated shape per box and text as
// textured quads from the glyph atlas, in tree order. Opacity scales the
// vertex alpha of the box and everything under it (there is no offscreen
// group: overlapping children show through each other). Each element's
// transform is composed with its ancestors' and handed to SetTransform
// before its draws. Overflow other than visible clips the children to the
// padding box, through the scissor: under a transform, to the screen box
// around the transformed padding box. Glyph quads sit on whole pixels, so
// the nearest-texel sampling copies the raster as it is.
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "box_shape.h"
#include "element_transform.h"
#include "replaced_element.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/input_control.h"

namespace xlateui::doc {

namespace {

// Edges in screen pixels with y growing downwards. Rect serves as the clip that Paint hands down
// the tree and that SetClip turns into a scissor.
struct Rect {
    float left, top, right, bottom;
    // Edges that meet count as empty, and so do crossed edges, which is how Intersect reports two
    // rects that don't overlap.
    bool Empty() const { return right <= left || bottom <= top; }
};

// Disjoint rects give crossed edges instead of a special value: 0..10 with 20..30 has left 20 and
// right 10. Check Empty before taking a width from the result.
Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// Visibility is asked of documents alone; for other elements display: none is the one thing that
// hides them here. PrepareSubtree and Paint share this test, so both skip the same subtrees.
bool IsHidden(const Element& e) {
    return e.GetComputedValues().display == style::Display::None ||
           (dynamic_cast<const ElementDocument*>(&e) && !e.IsVisible());
}

void PrepareSubtree(const Element& e, GlyphAtlas& atlas) {
    if (IsHidden(e)) {
        return;
    }
    if (const auto* text = dynamic_cast<const ElementText*>(&e)) {
        const ComputedValues v = text->GetComputedValues();
        for (const PlacedGlyph& g : text->GetGlyphs()) {
            // Called for its side effect of entering the glyph. Face, glyph, size and weight must
            // be the same four values PaintText passes, or painting would look up entries that
            // were not prepared.
            atlas.Get(g.face, g.glyph, v.font_size, v.font_weight);
        }
        return;
    }
    for (int i = 0; i < e.GetNumChildren(); i++) {
        PrepareSubtree(*e.GetChild(i), atlas);
    }
}

// Rounds to nearest: alpha 255 at opacity 0.5 is 127.5 and becomes 128. Opacity has to be within 0
// to 1, since a product above 255 doesn't fit the uint8_t.
Colourb Faded(Colourb colour, float opacity) {
    colour.alpha = static_cast<uint8_t>(std::lround(colour.alpha * opacity));
    return colour;
}

// Paints one document in one pass: Paint walks the tree, PaintRaised replays what the walk put
// aside, and Finish resets the render interface. It mirrors the transform and scissor last sent,
// so nothing else may change these on the interface between the calls.
class Painter {
public:
    Painter(RenderInterfaceCompatibility& render, Vector2i dimensions, GlyphAtlas& atlas, float dp_ratio)
        : render_(render), atlas_(atlas),
          dp_(dp_ratio), screen_{0, 0, static_cast<float>(dimensions.x), static_cast<float>(dimensions.y)} {}

    // The order of the steps is the stacking order: own box, picture, selection, children, caret,
    // scrollbars. Opacity, clip and transform come from the parent; the element's own are worked
    // in here and passed to its children.
    void Paint(const Element& e, float opacity, const Rect& clip, const Matrix4f& parent_transform) {
        if (IsHidden(e)) {
            return;
        }
        // Puts a raised element aside with its whole subtree. The entry holds the inherited
        // opacity, before the element's own is multiplied in, so that the replay applies it once.
        // The comparison with raising_ lets the replay through instead of queueing the element
        // again.
        if (e.IsRaised() && &e != raising_) {
            raised_.push_back({&e, opacity, clip, parent_transform});
            return;
        }
        const ComputedValues v = e.GetComputedValues();
        // Opacity multiplies down the tree: 0.5 inside 0.5 paints at 0.25.
        opacity *= v.opacity;
        // Returning here also keeps raised descendants out of the queue, as the walk doesn't reach
        // them.
        if (opacity <= 0) {
            return; // nothing under it can show
        }
        const Vector2f at = e.GetAbsoluteOffset(BoxArea::Border);
        // Text is a leaf without background, transform or clip of its own, so it draws with what
        // its parent gave it.
        if (const auto* text = dynamic_cast<const ElementText*>(&e)) {
            if (Visible(e, at, parent_transform, clip)) {
                SetTransform(parent_transform);
                SetClip(clip);
                PaintText(*text, v, opacity);
            }
            return;
        }
        const Matrix4f local = GetLocalTransform(e, at, dp_);
        // Without a transform of its own the element passes the parent's matrix on unchanged, and
        // SetTransform then finds nothing new to send.
        const Matrix4f transform = IsIdentity(local) ? parent_transform : Multiply(parent_transform, local);
        const BoxShape shape = MakeBoxShape(e, at, dp_);
        const bool visible = Visible(e, at, transform, clip);
        if (visible) {
            PaintBox(shape, v, opacity, transform, clip);
        }
        if (GetReplacedKind(e) != ReplacedKind::None) {
            PaintReplaced(e, v, opacity, transform, clip, visible);
        }

        Rect inner = clip;
        // One axis other than visible is enough to clip both.
        if (v.overflow_x != style::Overflow::Visible || v.overflow_y != style::Overflow::Visible) {
            const Box& box = e.GetBox();
            // The border widths are indexed top, right, bottom, left. Taking them off the border
            // box gives the padding box, which is then transformed, because clips are kept in
            // screen space.
            const Bounds padding =
                TransformBounds(transform, {shape.left + box.border[3], shape.top + box.border[0],
                                            shape.right - box.border[1], shape.bottom - box.border[2]});
            // Intersecting with the inherited clip means a nested box can narrow the visible area
            // but not widen it.
            inner = Intersect(clip, {padding.left, padding.top, padding.right, padding.bottom});
        }
        // A focused field's selection lies under its text, its caret over it.
        const auto* field = dynamic_cast<const ElementFormControlInput*>(&e);
        const bool focused_field = field && field->GetContext() && field->GetContext()->GetFocusElement() == field;
        if (focused_field) {
            Colourb selection = v.color;
            // A see-through version of the text colour: alpha 255 becomes 89, which Faded then
            // scales by the opacity.
            selection.alpha = static_cast<uint8_t>(selection.alpha * 0.35f);
            PaintRect(field->GetSelectionRect(), Faded(selection, opacity), transform, inner);
        }
        for (int i = 0; i < e.GetNumChildren(); i++) {
            Paint(*e.GetChild(i), opacity, inner, transform);
        }
        if (focused_field) {
            PaintRect(field->GetCaretRect(), Faded(v.color, opacity), transform, inner);
        }
        // Scrollbars come after the children and the caret, so they lie over the content. An axis
        // without a bar gives null.
        for (int axis = 0; axis < 2; axis++) {
            if (const Element* bar = e.GetScrollbar(axis)) {
                Paint(*bar, opacity, inner, transform);
            }
        }
    }

    // Raised elements after the rest, in the order they were reached, with
    // what their ancestors gave them; one raised inside another comes after.
    void PaintRaised() {
        // Paint may append to raised_ while this runs, when a raised element holds another. The
        // size is therefore read again on each turn, and the entry is copied because growth can
        // move the vector's storage.
        for (size_t i = 0; i < raised_.size(); i++) {
            const Raised r = raised_[i];
            raising_ = r.element;
            Paint(*r.element, r.opacity, r.clip, r.parent_transform);
        }
        raising_ = nullptr;
        raised_.clear();
    }

    // Leaves the render interface without scissor or transform for whatever is drawn next.
    void Finish() {
        if (scissor_on_) {
            render_.EnableScissorRegion(false);
        }
        SetTransform(Matrix4f::Identity());
    }

    const Rect& Screen() const { return screen_; }

private:
    // The arguments of a postponed Paint call. Clip and transform are copies, since the originals
    // are locals of a Paint call that has returned by the time of the replay. The element is not
    // owned and must stay alive until PaintRaised is done.
    struct Raised {
        const Element* element;
        float opacity;
        Rect clip;
        Matrix4f parent_transform;
    };
    std::vector<Raised> raised_;
    // The element PaintRaised is replaying at the moment, null during the first walk.
    const Element* raising_ = nullptr;

    // Whether the border box reaches into the clip on screen: boxes scrolled
    // out of view cost no geometry (their children are still visited, as
    // they may overflow the box).
    static bool Visible(const Element& e, Vector2f at, const Matrix4f& transform, const Rect& clip) {
        const Vector2f size = e.GetBox().Size(BoxArea::Border);
        const Bounds b = TransformBounds(transform, {at.x, at.y, at.x + size.x, at.y + size.y});
        // A box that merely touches the clip's edge, or has no width or height, counts as not
        // visible.
        return !Intersect(clip, {b.left, b.top, b.right, b.bottom}).Empty();
    }

    void PaintBox(const BoxShape& shape, const ComputedValues& v, float opacity, const Matrix4f& transform,
                  const Rect& clip) {
        Colourb sides[4];
        for (int i = 0; i < 4; i++) {
            sides[i] = Faded(v.border_color[i], opacity);
        }
        // clear keeps the capacity, so after the first few boxes the buffers rarely have to grow.
        geometry_.vertices.clear();
        geometry_.indices.clear();
        // The background goes in first: triangles of one draw blend in index order, so the border
        // ends up on top of it.
        AppendBackground(shape, Faded(v.background_color, opacity), geometry_);
        AppendBorder(shape, sides, geometry_);
        // Tested before the state calls, so that a box with nothing to draw sends none.
        if (geometry_.Empty()) {
            return;
        }
        SetTransform(transform);
        SetClip(clip);
        // Texture 0 means untextured. The vertices already hold absolute positions, hence the zero
        // translation.
        render_.RenderGeometry(geometry_.vertices.data(), static_cast<int>(geometry_.vertices.size()),
                               geometry_.indices.data(), static_cast<int>(geometry_.indices.size()), 0, {0, 0});
    }

    // The picture over the content box, multiplied by image-color. Asked
    // for even out of view, so that scrolling keeps its texture.
    void PaintReplaced(const Element& e, const ComputedValues& v, float opacity, const Matrix4f& transform,
                       const Rect& clip, bool visible) {
        const Vector2f at = e.GetAbsoluteOffset(BoxArea::Content);
        const Vector2f size = e.GetBox().Size(BoxArea::Content);
        // The raster size is the content box rounded to whole pixels; a side under half a pixel
        // becomes 0, and nothing is drawn.
        const Vector2i pixels{static_cast<int>(std::lround(size.x)), static_cast<int>(std::lround(size.y))};
        // Has to stay ahead of the early return below, which also covers pictures out of view.
        const ImageStore::Texture* texture = GetReplacedTexture(e, pixels);
        const Colourb colour = Faded(v.image_color, opacity);
        if (!texture || !visible || colour.alpha == 0 || pixels.x <= 0 || pixels.y <= 0) {
            return;
        }
        // An svg's raster is exactly its box in pixels: whole-pixel corners
        // copy it texel for texel.
        float left = at.x, top = at.y, right = at.x + size.x, bottom = at.y + size.y;
        // With x at 10.4 and a width of 20.3 the quad runs from 10 to 30, as wide as the 20 pixel
        // raster. Other pictures keep their fractional box and are stretched to it.
        if (GetReplacedKind(e) == ReplacedKind::Svg) {
            left = std::round(at.x), top = std::round(at.y);
            right = left + static_cast<float>(pixels.x), bottom = top + static_cast<float>(pixels.y);
        }
        Vertex quad[4] = {{{left, top}, colour, {0, 0}},
                          {{right, top}, colour, {1, 0}},
                          {{right, bottom}, colour, {1, 1}},
                          {{left, bottom}, colour, {0, 1}}};
        // Two triangles that share the diagonal from top left to bottom right; the corners go
        // round from the top left.
        int indices[6] = {0, 1, 2, 0, 2, 3};
        SetTransform(transform);
        SetClip(clip);
        render_.RenderGeometry(quad, 4, indices, 6, texture->handle, {0, 0});
    }

    // A plain filled quad for the selection and the caret. An empty rect draws nothing, so the
    // caller need not check whether the field has either to show.
    void PaintRect(const FieldRect& rect, Colourb colour, const Matrix4f& transform, const Rect& clip) {
        if (rect.Empty() || colour.alpha == 0) {
            return;
        }
        Vertex quad[4] = {{{rect.left, rect.top}, colour, {0, 0}},
                          {{rect.right, rect.top}, colour, {0, 0}},
                          {{rect.right, rect.bottom}, colour, {0, 0}},
                          {{rect.left, rect.bottom}, colour, {0, 0}}};
        int indices[6] = {0, 1, 2, 0, 2, 3};
        SetTransform(transform);
        SetClip(clip);
        render_.RenderGeometry(quad, 4, indices, 6, 0, {0, 0});
    }

    // The identity goes over as null, and only changes are passed on.
    void SetTransform(const Matrix4f& transform) {
        if (transform.m == transform_.m) {
            return;
        }
        transform_ = transform;
        // The pointer is to the member, which outlives this call, and not to the caller's matrix.
        render_.SetTransform(IsIdentity(transform) ? nullptr : &transform_);
    }

    // Maps a clip to scissor state with as few calls as possible. A clip that covers the screen
    // switches the scissor off; the last region stays remembered, so coming back to it needs just
    // the enabling call.
    void SetClip(const Rect& clip) {
        const bool whole = clip.left <= screen_.left && clip.top <= screen_.top && clip.right >= screen_.right &&
                           clip.bottom >= screen_.bottom;
        if (whole) {
            if (scissor_on_) {
                render_.EnableScissorRegion(false);
                scissor_on_ = false;
            }
            return;
        }
        // Rounds outwards so that partly covered pixels stay in: 10.2 to 20.6 gives x 10 and width
        // 11.
        const int x = static_cast<int>(std::floor(clip.left));
        const int y = static_cast<int>(std::floor(clip.top));
        // Crossed edges from Intersect would give a negative size; they become a scissor of size
        // 0.
        const int w = std::max(0, static_cast<int>(std::ceil(clip.right)) - x);
        const int h = std::max(0, static_cast<int>(std::ceil(clip.bottom)) - y);
        if (!scissor_on_) {
            render_.EnableScissorRegion(true);
            scissor_on_ = true;
        }
        // The flag matters for the first region: the remembered values start as zeros, and a
        // region of all zeros would pass for one already sent.
        if (!have_scissor_ || x != sx_ || y != sy_ || w != sw_ || h != sh_) {
            render_.SetScissorRegion(x, y, w, h);
            have_scissor_ = true;
            sx_ = x, sy_ = y, sw_ = w, sh_ = h;
        }
    }

    // One draw per atlas page the text uses, in the text's colour.
    void PaintText(const ElementText& text, const ComputedValues& v, float opacity) {
        // Transform and clip are not set here, unlike in the other draw methods; Paint does that
        // just before the call.
        const Colourb colour = Faded(v.color, opacity);
        if (colour.alpha == 0 || text.GetGlyphs().empty()) {
            return;
        }
        const Vector2f at = text.GetAbsoluteOffset(BoxArea::Border);
        const float page_size = static_cast<float>(atlas_.GetPageSize());
        // One vertex list per page, sized before the loop.
        std::vector<std::vector<Vertex>> vertices(atlas_.GetPageCount());
        for (const PlacedGlyph& g : text.GetGlyphs()) {
            const GlyphAtlas::Entry& entry = atlas_.Get(g.face, g.glyph, v.font_size, v.font_weight);
            // Skips glyphs without a page, and those on a page that the Get above added after the
            // lists were sized.
            if (entry.page < 0 || entry.page >= static_cast<int>(vertices.size())) {
                continue;
            }
            // The sum is rounded, not its parts: 10.3 + 5.4 is 15.7 and goes to 16, where rounding
            // each would give 15. The bearings are added afterwards and are whole, so the quad
            // stays on whole pixels.
            const float left = std::round(at.x + g.pen.x) + static_cast<float>(entry.left);
            // The top bearing counts upwards from the baseline while y grows downwards, hence the
            // subtraction.
            const float top = std::round(at.y + g.pen.y) - static_cast<float>(entry.top);
            const float right = left + static_cast<float>(entry.width);
            const float bottom = top + static_cast<float>(entry.height);
            // Texel positions become fractions of the page: x 256 on a page 1024 wide is 0.25.
            const float u0 = static_cast<float>(entry.x) / page_size;
            const float v0 = static_cast<float>(entry.y) / page_size;
            const float u1 = static_cast<float>(entry.x + entry.width) / page_size;
            const float v1 = static_cast<float>(entry.y + entry.height) / page_size;
            std::vector<Vertex>& out = vertices[entry.page];
            // Four vertices per glyph, in this order; the index loop below steps by four and
            // depends on it.
            out.push_back({{left, top}, colour, {u0, v0}});
            out.push_back({{right, top}, colour, {u1, v0}});
            out.push_back({{right, bottom}, colour, {u1, v1}});
            out.push_back({{left, bottom}, colour, {u0, v1}});
        }
        for (size_t page = 0; page < vertices.size(); page++) {
            std::vector<Vertex>& quads = vertices[page];
            const TextureHandle texture = atlas_.GetPageTexture(static_cast<int>(page));
            if (quads.empty() || texture == 0) {
                continue; // a page the render interface refused draws nothing
            }
            std::vector<int> indices;
            indices.reserve(quads.size() / 4 * 6);
            for (int q = 0; q < static_cast<int>(quads.size()); q += 4) {
                // The second glyph, with q at 4, gets 4, 5, 6, 4, 6, 7.
                for (int k : {0, 1, 2, 0, 2, 3}) {
                    indices.push_back(q + k);
                }
            }
            render_.RenderGeometry(quads.data(), static_cast<int>(quads.size()), indices.data(),
                                   static_cast<int>(indices.size()), texture, {0, 0});
        }
    }

    RenderInterfaceCompatibility& render_;
    GlyphAtlas& atlas_;
    float dp_;
    Rect screen_;
    Matrix4f transform_; // the one the render interface has
    Geometry geometry_;  // reused by every box
    bool scissor_on_ = false;
    bool have_scissor_ = false;
    int sx_ = 0, sy_ = 0, sw_ = 0, sh_ = 0;
};

} // namespace

void PrepareText(const ElementDocument& document, GlyphAtlas& atlas) {
    PrepareSubtree(document, atlas);
}

void PaintDocument(const ElementDocument& document, RenderInterfaceCompatibility& render, Vector2i dimensions,
                   GlyphAtlas& atlas) {
    const Context* context = document.GetContext();
    // A document outside any context is painted at a ratio of 1.
    Painter painter(render, dimensions, atlas, context ? context->GetDensityIndependentPixelRatio() : 1.0f);
    // Painting starts fully opaque, clipped to the screen and untransformed.
    painter.Paint(document, 1.0f, painter.Screen(), Matrix4f::Identity());
    painter.PaintRaised();
    painter.Finish();
}

} // namespace xlateui::doc
