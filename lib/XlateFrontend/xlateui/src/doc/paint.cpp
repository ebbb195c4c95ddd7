// Backgrounds and borders as rectangles, in tree order; overflow other
// than visible clips the children to the padding box.
#include "paint.h"

#include <algorithm>
#include <cmath>

namespace xlateui::doc {

namespace {

struct Rect {
    float left, top, right, bottom;
    bool Empty() const { return right <= left || bottom <= top; }
};

Rect Intersect(const Rect& a, const Rect& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

class Painter {
public:
    Painter(RenderInterfaceCompatibility& render, Vector2i dimensions)
        : render_(render), screen_{0, 0, static_cast<float>(dimensions.x), static_cast<float>(dimensions.y)} {}

    void Paint(const Element& e, float opacity, const Rect& clip) {
        const ComputedValues v = e.GetComputedValues();
        if (v.display == style::Display::None || (dynamic_cast<const ElementDocument*>(&e) && !e.IsVisible())) {
            return;
        }
        opacity *= v.opacity;
        SetClip(clip);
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

    RenderInterfaceCompatibility& render_;
    Rect screen_;
    bool scissor_on_ = false;
    bool have_scissor_ = false;
    int sx_ = 0, sy_ = 0, sw_ = 0, sh_ = 0;
};

} // namespace

void PaintDocument(const ElementDocument& document, RenderInterfaceCompatibility& render, Vector2i dimensions) {
    Painter painter(render, dimensions);
    painter.Paint(document, 1.0f, painter.Screen());
    painter.Finish();
}

} // namespace xlateui::doc
