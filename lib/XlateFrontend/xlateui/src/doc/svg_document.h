// An SVG file parsed by librsvg and drawn into cairo image surfaces.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "xlateui/doc/image_store.h"

namespace xlateui::doc {

class SvgDocument {
public:
    ~SvgDocument();
    SvgDocument(const SvgDocument&) = delete;
    SvgDocument& operator=(const SvgDocument&) = delete;

    // Reads and parses the file; on failure `error` (and librsvg's message
    // in `detail`) say why.
    static std::shared_ptr<SvgDocument> Load(const std::string& path, ImageError& error, std::string& detail);

    // Width and height in pixels: the file's own, else its view box's.
    float GetWidth() const { return width_; }
    float GetHeight() const { return height_; }

    // The document scaled into width x height pixels (its aspect kept as
    // the file asks), as straight-alpha RGBA8.
    ImageError Rasterise(int width, int height, std::vector<uint8_t>& rgba, std::string& detail) const;

private:
    explicit SvgDocument(void* handle) : handle_(handle) {}

    void* handle_; // RsvgHandle
    float width_ = 0;
    float height_ = 0;
};

} // namespace xlateui::doc
