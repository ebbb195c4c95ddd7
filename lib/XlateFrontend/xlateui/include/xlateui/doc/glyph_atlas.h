// Pages of rasterised glyphs: coverage expanded to white RGBA8 with
// straight alpha, shelf-packed, created through the render interface's
// GenerateTexture. A page is uploaded again only when glyphs joined it
// since its last upload, so unchanged text costs no upload.
#pragma once

#include <cstdint>
#include <map>
#include <tuple>
#include <vector>

#include "xlateui/doc/render_interface.h"

namespace xlateui::doc {

class GlyphAtlas {
public:
    struct Entry {
        int page = -1; // -1: the glyph has no pixels (a space) or could not be drawn
        int x = 0, y = 0, width = 0, height = 0;
        int left = 0; // from the pen to the bitmap's left edge
        int top = 0;  // from the baseline up to the bitmap's top row
    };

    explicit GlyphAtlas(int page_size = 1024);

    // The glyph of that face at that size (device pixels) and weight,
    // rasterised into a page the first time.
    const Entry& Get(int face, uint32_t glyph, float size, int weight);
    // Generates the textures of new or grown pages; false when the render
    // interface refused one (that page is tried again next time).
    bool Upload(RenderInterfaceCompatibility& render);
    // Releases every page's texture; the glyphs stay and upload again.
    void ReleaseTextures(RenderInterfaceCompatibility& render);

    int GetPageCount() const { return static_cast<int>(pages_.size()); }
    int GetPageSize() const { return page_size_; }
    TextureHandle GetPageTexture(int page) const;
    size_t GetGlyphCount() const { return entries_.size(); }

private:
    struct Page {
        std::vector<uint8_t> rgba;
        TextureHandle texture = 0;
        bool dirty = true;
        int shelf_y = 0;
        int shelf_height = 0;
        int cursor_x = 0;
    };

    bool Place(int width, int height, Entry& entry);

    int page_size_;
    std::vector<Page> pages_;
    std::map<std::tuple<int, uint32_t, int, int>, Entry> entries_;
};

} // namespace xlateui::doc
