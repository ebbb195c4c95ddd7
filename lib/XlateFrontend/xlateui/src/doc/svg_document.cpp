// librsvg parses the whole file up front, so a truncated or malformed file
// fails at load and never reaches drawing. Drawing goes into a cairo
// ARGB32 surface (premultiplied, native order), which becomes the straight
// RGBA8 that the render interface's blend expects.
#include "svg_document.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace xlateui::doc {

namespace {

// The header keeps the pointer as void*, so files that include it need no librsvg headers; this
// cast is the way back to the real type.
RsvgHandle* Handle(void* p) {
    return static_cast<RsvgHandle*>(p);
}

// Takes ownership of the error and frees it, so the caller must not touch it afterwards. A null
// error, or one without a message, gives an empty string.
std::string TakeMessage(GError* error) {
    std::string message = error && error->message ? error->message : "";
    if (error) {
        g_error_free(error);
    }
    // The cast to unsigned char is needed because isspace is undefined for negative char values,
    // which UTF-8 bytes can be.
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
        message.pop_back();
    }
    return message;
}

} // namespace

// Each colour is divided by its alpha with rounding: a stored 64 at alpha 128 gives (64 * 255 +
// 64) / 128 = 128. Width and height must be positive, which Rasterise checks before it gets here.
void UnpremultiplyArgb32(const uint8_t* argb, int width, int height, int stride, std::vector<uint8_t>& rgba) {
    rgba.assign(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    for (int y = 0; y < height; y++) {
        // Rows are stepped by cairo's stride, which counts bytes, while pixels within a row are
        // read as whole native-order words. That makes the shifts below right on either byte
        // order.
        const auto* row = reinterpret_cast<const uint32_t*>(argb + static_cast<size_t>(y) * stride);
        uint8_t* out = &rgba[static_cast<size_t>(y) * static_cast<size_t>(width) * 4];
        for (int x = 0; x < width; x++) {
            const uint32_t pixel = row[x];
            const uint32_t a = pixel >> 24;
            const uint32_t c[3] = {(pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF};
            for (int k = 0; k < 3; k++) {
                // Rounded as cairo's own PNG writer does.
                out[x * 4 + k] = a == 0 ? 0 : static_cast<uint8_t>(std::min<uint32_t>(255, (c[k] * 255 + a / 2) / a));
            }
            out[x * 4 + 3] = static_cast<uint8_t>(a);
        }
    }
}

SvgDocument::~SvgDocument() {
    if (handle_) {
        g_object_unref(Handle(handle_));
    }
}

std::shared_ptr<SvgDocument> SvgDocument::Load(const std::string& path, ImageError& error, std::string& detail) {
    std::error_code ec;
    const std::filesystem::path file(path);
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = ImageError::FileUnreadable;
        return nullptr;
    }
    const uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        error = ImageError::FileUnreadable;
        return nullptr;
    }
    if (size > ImageStore::kMaxSvgFileBytes) {
        error = ImageError::FileTooLarge;
        return nullptr;
    }
    // The size told may be wrong (files that grow, or report 0): the read
    // itself stops one byte past the limit.
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open()) {
        error = ImageError::FileUnreadable;
        return nullptr;
    }
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The limit is tested between chunks, so the buffer can pass it by up to one chunk before the
    // loop ends; the size check below then refuses the file. The last read usually comes up short,
    // and gcount keeps just the bytes it got.
    while (in && bytes.size() <= ImageStore::kMaxSvgFileBytes) {
        in.read(chunk, sizeof chunk);
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
    }
    // Reaching the end of the file sets the eof and fail bits, so only the bad bit means a real
    // read error.
    if (in.bad()) {
        error = ImageError::FileUnreadable;
        return nullptr;
    }
    if (bytes.size() > ImageStore::kMaxSvgFileBytes) {
        error = ImageError::FileTooLarge;
        return nullptr;
    }
    GError* gerror = nullptr;
    RsvgHandle* handle = rsvg_handle_new_from_data(bytes.data(), bytes.size(), &gerror);
    if (!handle) {
        error = ImageError::Malformed;
        detail = TakeMessage(gerror);
        return nullptr;
    }
    // The document owns the handle from here on, and its destructor drops the reference. The
    // constructor is private, so make_shared cannot be used.
    std::shared_ptr<SvgDocument> document(new SvgDocument(handle));
    gdouble width = 0;
    gdouble height = 0;
    // This fails when the size cannot be told in pixels, as with percentages; the view box then
    // stands in, or zero if there is none.
    if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &width, &height)) {
        gboolean has_width = FALSE;
        gboolean has_height = FALSE;
        gboolean has_viewbox = FALSE;
        RsvgLength w{};
        RsvgLength h{};
        RsvgRectangle viewbox{};
        rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &w, &has_height, &h, &has_viewbox, &viewbox);
        width = has_viewbox ? viewbox.width : 0;
        height = has_viewbox ? viewbox.height : 0;
    }
    // A size of 0 means the file gives no usable one; NaN, infinite and negative values all end up
    // there.
    document->width_ = std::isfinite(width) && width > 0 ? static_cast<float>(width) : 0;
    document->height_ = std::isfinite(height) && height > 0 ? static_cast<float>(height) : 0;
    error = ImageError::None;
    return document;
}

ImageError SvgDocument::Rasterise(int width, int height, std::vector<uint8_t>& rgba, std::string& detail) const {
    // Each side is held to the limit on its own. Zero and negative sizes return the same error as
    // oversized ones.
    if (width <= 0 || height <= 0 || width > ImageStore::kMaxSvgPixels || height > ImageStore::kMaxSvgPixels) {
        return ImageError::SizeTooLarge;
    }
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // Cairo reports failure through the surface's status, not a null pointer, and the failed
    // surface is still destroyed.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return ImageError::RasterFailed;
    }
    cairo_t* cr = cairo_create(surface);
    const RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
    GError* gerror = nullptr;
    const bool drawn = rsvg_handle_render_document(Handle(handle_), cr, &viewport, &gerror);
    cairo_destroy(cr);
    if (!drawn) {
        detail = TakeMessage(gerror);
        cairo_surface_destroy(surface);
        return ImageError::RasterFailed;
    }
    // Cairo may hold pending drawing, so it is flushed before the pixels are read directly. The
    // pixel memory belongs to the surface, which therefore has to outlive the conversion.
    cairo_surface_flush(surface);
    UnpremultiplyArgb32(cairo_image_surface_get_data(surface), width, height, cairo_image_surface_get_stride(surface),
                        rgba);
    cairo_surface_destroy(surface);
    return ImageError::None;
}

} // namespace xlateui::doc
