// Backgrounds and borders as rectangles and text as textured quads from
// the glyph atlas, in tree order; overflow other than visible clips the
// children to the padding box. Glyph quads sit on whole pixels, so the
// nearest-texel sampling copies the raster as it is.
#include "paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace xlateui::doc {

namespace {

struct Rect {
    float left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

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
            atlas.Get(g.face, g.glyph, v.font_size, v.font_weight);
        }
        return;
    }
    for (int i = 0; i < e.GetNumChildren(); i++) {
        PrepareSubtree(*e.GetChild(i), atlas);
    }
}

class Painter {
public:
    Painter(RenderInterfaceCompatibility& render, Vector2i dimensions, GlyphAtlas& atlas)
        : render_(render),
          atlas_(atlas), screen_{0, 0, static_cast<float>(dimensions.x), static_cast<float>(dimensions.y)} {}

    void Paint(const Element& e, float opacity, const Rect& clip) {
        if (IsHidden(e)) {
            return;
        }
        const ComputedValues v = e.GetComputedValues();
        opacity *= v.opacity;
        SetClip(clip);
        if (const auto* text = dynamic_cast<const ElementText*>(&e)) {
            PaintText(*text, v, opacity);
            return;
        }
        const Box& box = e.GetBox();
        const Vector2f at = e.GetAbsoluteOffset(BoxArea::Border);
        const Vector2f size = box.Size(BoxArea::Border);
        const Rect border{at.x, at.y, at.x + size.x, at.y + size.y};
        const Rect padding{border.left + box.border[3], border.top + box.border[0], border.right - box.border[1],
                           border.bottom - box.border[2]};
        Fill(padding, v.background_color, opacity);
        Fill({border.left, border.top, border.right, padding.top}, v.border_color[0], opacity);
        Fill({border.left, padding.bottom, border.right, border.bottom}, v.border_color[2], opacity);
        Fill({border.left, padding.top, padding.left, padding.bottom}, v.border_color[3], opacity);
        Fill({padding.right, padding.top, border.right, padding.bottom}, v.border_color[1], opacity);

        const bool clips = v.overflow_x != style::Overflow::Visible || v.overflow_y != style::Overflow::Visible;
        const Rect inner = clips ? Intersect(clip, padding) : clip;
        for (int i = 0; i < e.GetNumChildren(); i++) {
            Paint(*e.GetChild(i), opacity, inner);
        }
    }

    void Finish() {
        if (scissor_on_) {
            render_.EnableScissorRegion(false);
        }
    }

    const Rect& Screen() const { return screen_; }

private:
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
        const int x = static_cast<int>(std::floor(clip.left));
        const int y = static_cast<int>(std::floor(clip.top));
        const int w = std::max(0, static_cast<int>(std::ceil(clip.right)) - x);
        const int h = std::max(0, static_cast<int>(std::ceil(clip.bottom)) - y);
        if (!scissor_on_) {
            render_.EnableScissorRegion(true);
            scissor_on_ = true;
        }
        if (!have_scissor_ || x != sx_ || y != sy_ || w != sw_ || h != sh_) {
            render_.SetScissorRegion(x, y, w, h);
            have_scissor_ = true;
            sx_ = x, sy_ = y, sw_ = w, sh_ = h;
        }
    }

    void Fill(const Rect& r, Colourb colour, float opacity) {
        colour.alpha = static_cast<uint8_t>(std::lround(colour.alpha * opacity));
        if (r.Empty() || colour.alpha == 0) {
            return;
        }
        Vertex v[4] = {{{r.left, r.top}, colour, {0, 0}},
                       {{r.right, r.top}, colour, {1, 0}},
                       {{r.right, r.bottom}, colour, {1, 1}},
                       {{r.left, r.bottom}, colour, {0, 1}}};
        int indices[6] = {0, 1, 2, 0, 2, 3};
        render_.RenderGeometry(v, 4, indices, 6, 0, {0, 0});
    }

    // One draw per atlas page the text uses, in the text's colour.
    void PaintText(const ElementText& text, const ComputedValues& v, float opacity) {
        Colourb colour = v.color;
        colour.alpha = static_cast<uint8_t>(std::lround(colour.alpha * opacity));
        if (colour.alpha == 0 || text.GetGlyphs().empty()) {
            return;
        }
        const Vector2f at = text.GetAbsoluteOffset(BoxArea::Border);
        const float page_size = static_cast<float>(atlas_.GetPageSize());
        std::vector<std::vector<Vertex>> vertices(atlas_.GetPageCount());
        for (const PlacedGlyph& g : text.GetGlyphs()) {
            const GlyphAtlas::Entry& entry = atlas_.Get(g.face, g.glyph, v.font_size, v.font_weight);
            if (entry.page < 0 || entry.page >= static_cast<int>(vertices.size())) {
                continue;
            }
            const float left = std::round(at.x + g.pen.x) + static_cast<float>(entry.left);
            const float top = std::round(at.y + g.pen.y) - static_cast<float>(entry.top);
            const float right = left + static_cast<float>(entry.width);
            const float bottom = top + static_cast<float>(entry.height);
            const float u0 = static_cast<float>(entry.x) / page_size;
            const float v0 = static_cast<float>(entry.y) / page_size;
            const float u1 = static_cast<float>(entry.x + entry.width) / page_size;
            const float v1 = static_cast<float>(entry.y + entry.height) / page_size;
            std::vector<Vertex>& out = vertices[entry.page];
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
    Rect screen_;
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
    Painter painter(render, dimensions, atlas);
    painter.Paint(document, 1.0f, painter.Screen());
    painter.Finish();
}

} // namespace xlateui::doc
