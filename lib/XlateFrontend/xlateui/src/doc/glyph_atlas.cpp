// Shelf packing: glyphs fill a row left to right, a glyph that does not fit
// starts the next row below the tallest of this one, and a full page
// starts a new page. One pixel of space keeps neighbours from bleeding.
#include "xlateui/doc/glyph_atlas.h"

#include <algorithm>
#include <cmath>

#include "font_raster.h"

namespace xlateui::doc {

namespace {

// Turns glyphs into rectangles on shared square texture pages. Get rasterises a glyph on its first
// request, has Place find it a free spot and copies its coverage into the page's pixels; later
// requests come from entries_. Placing marks the page dirty, and Upload makes textures from dirty
// pages, so it has to run after the Get calls and before GetPageTexture is used for drawing. The
// pixels stay in memory, which lets ReleaseTextures drop the textures without losing a glyph.
constexpr int kGap = 1;

} // namespace

GlyphAtlas::GlyphAtlas(int page_size) : page_size_(std::clamp(page_size, 16, 4096)) {}

TextureHandle GlyphAtlas::GetPageTexture(int page) const {
    return page >= 0 && page < GetPageCount() ? pages_[page].texture : 0;
}

// Tries the last page, then a new one. The size check at the top guarantees that a blank page has
// room, so the second attempt succeeds. With 64 pixel pages, 20 pixel wide glyphs land at x 0, 21
// and 42; a fourth would need 63 + 21 and opens the next shelf.
bool GlyphAtlas::Place(int width, int height, Entry& entry) {
    if (width + kGap > page_size_ || height + kGap > page_size_) {
        return false;
    }
    for (int attempt = 0; attempt < 2; attempt++) {
        if (pages_.empty() || attempt == 1) {
            Page page;
            page.rgba.assign(static_cast<size_t>(page_size_) * static_cast<size_t>(page_size_) * 4, 0);
            for (size_t i = 0; i < page.rgba.size(); i += 4) {
                // Colour is white even where alpha is 0, so filtering at a glyph's edge blends in
                // no dark pixels. Get writes alpha alone.
                page.rgba[i] = page.rgba[i + 1] = page.rgba[i + 2] = 255;
            }
            pages_.push_back(std::move(page));
        }
        Page& page = pages_.back();
        if (page.cursor_x + width + kGap > page_size_) {
            page.shelf_y += page.shelf_height;
            page.shelf_height = 0;
            page.cursor_x = 0;
        }
        if (page.shelf_y + height + kGap <= page_size_) {
            entry.page = GetPageCount() - 1;
            entry.x = page.cursor_x;
            entry.y = page.shelf_y;
            page.cursor_x += width + kGap;
            page.shelf_height = std::max(page.shelf_height, height + kGap);
            page.dirty = true;
            return true;
        }
    }
    return false;
}

const GlyphAtlas::Entry& GlyphAtlas::Get(int face, uint32_t glyph, float size, int weight) {
    // Sizes are told apart in steps of 1/64 pixel: 12.5 becomes 800, and so does 12.501.
    const auto key = std::make_tuple(face, glyph, static_cast<int>(std::lround(size * 64)), weight);
    auto found = entries_.find(key);
    if (found != entries_.end()) {
        return found->second;
    }
    Entry entry;
    GlyphBitmap bitmap;
    if (RasteriseGlyph(face, glyph, size, weight, bitmap) && bitmap.width > 0 && bitmap.height > 0 &&
        Place(bitmap.width, bitmap.height, entry)) {
        entry.width = bitmap.width;
        entry.height = bitmap.height;
        entry.left = bitmap.left;
        entry.top = bitmap.top;
        Page& page = pages_[entry.page];
        const size_t row_bytes = static_cast<size_t>(page_size_) * 4;
        for (int y = 0; y < bitmap.height; y++) {
            uint8_t* row = &page.rgba[static_cast<size_t>(entry.y + y) * row_bytes + static_cast<size_t>(entry.x) * 4];
            const uint8_t* coverage = &bitmap.coverage[static_cast<size_t>(y) * static_cast<size_t>(bitmap.width)];
            for (int x = 0; x < bitmap.width; x++) {
                row[x * 4 + 3] = coverage[x];
            }
        }
    } else {
        // Blank and failed glyphs are stored too, with page -1, so they are not rasterised again;
        // GetPageTexture answers 0 for that page.
        entry.page = -1;
    }
    return entries_.emplace(key, entry).first->second;
}

bool GlyphAtlas::Upload(RenderInterfaceCompatibility& render) {
    bool ok = true;
    for (Page& page : pages_) {
        if (!page.dirty) {
            continue;
        }
        // The whole page is sent again, under a new handle. If that fails, the page stays dirty
        // without a texture and the next Upload retries it.
        if (page.texture) {
            render.ReleaseTexture(page.texture);
            page.texture = 0;
        }
        TextureHandle handle = 0;
        if (render.GenerateTexture(handle, page.rgba.data(), {page_size_, page_size_}) && handle) {
            page.texture = handle;
            page.dirty = false;
        } else {
            ok = false;
        }
    }
    return ok;
}

void GlyphAtlas::ReleaseTextures(RenderInterfaceCompatibility& render) {
    for (Page& page : pages_) {
        if (page.texture) {
            render.ReleaseTexture(page.texture);
            page.texture = 0;
        }
        page.dirty = true;
    }
}

} // namespace xlateui::doc
