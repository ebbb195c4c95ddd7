// Triangles are filled at pixel centres with a top-left rule, so the two
// halves of a rectangle never blend a pixel twice. Colours interpolate per
// vertex, textures sample the nearest texel, and blending is straight
// alpha: colour src*a + dst*(1-a), alpha src + dst*(1-a).
#include "xlateui/doc/cpu_render_interface.h"

#include <algorithm>
#include <cmath>

#include <stb_image.h>
#include <stb_image_write.h>

namespace xlateui::doc {

// Draws textured triangles in software into a buffer of four bytes per pixel, which can be read
// back or written as a PNG. RenderGeometry looks up the texture and places the vertices,
// DrawTriangle finds the covered pixels and their colour, and Blend mixes each one into pixels_.
// Scissor and transform are state that lasts between calls, so they must be set before the
// geometry they are meant for. Handles 0 and 1 are built-in textures of one texel, so plain colour
// and unknown images take the same path as real textures.
std::string_view GetRasterErrorText(RasterError error) {
    switch (error) {
        case RasterError::None:
            return "no error";
        case RasterError::EmptyImage:
            return "the image has no pixels";
        case RasterError::WriteFailed:
            return "the PNG file could not be written";
    }
    return "unknown raster error";
}

CpuRenderInterface::CpuRenderInterface(int width, int height)
    : width_(std::max(0, width)), height_(std::max(0, height)),
      pixels_(static_cast<size_t>(width_) * static_cast<size_t>(height_) * 4, 0) {
    // White multiplies out to the bare vertex colour, so texture 0 serves untextured geometry.
    // Texture 1 has alpha 0, so whatever is drawn with it leaves the pixels unchanged.
    textures_[0] = {1, 1, {255, 255, 255, 255}};
    textures_[1] = {1, 1, {0, 0, 0, 0}};
}

// Overwrites each pixel, alpha included, without blending and without regard to the scissor.
void CpuRenderInterface::Clear(Colourb colour) {
    for (size_t i = 0; i < pixels_.size(); i += 4) {
        pixels_[i] = colour.red;
        pixels_[i + 1] = colour.green;
        pixels_[i + 2] = colour.blue;
        pixels_[i + 3] = colour.alpha;
    }
}

Colourb CpuRenderInterface::GetPixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= width_ || y >= height_) {
        return {0, 0, 0, 0};
    }
    const size_t i = (static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4;
    return {pixels_[i], pixels_[i + 1], pixels_[i + 2], pixels_[i + 3]};
}

RasterError CpuRenderInterface::WritePng(const std::filesystem::path& path) const {
    if (width_ == 0 || height_ == 0) {
        return RasterError::EmptyImage;
    }
    const int ok = stbi_write_png(path.string().c_str(), width_, height_, 4, pixels_.data(), width_ * 4);
    return ok ? RasterError::None : RasterError::WriteFailed;
}

void CpuRenderInterface::AddImage(const std::string& source, std::vector<uint8_t> encoded) {
    // The bytes stay encoded until LoadTexture asks for them. Adding a source again replaces its
    // bytes, but textures already loaded from it keep their pixels.
    images_[source] = std::move(encoded);
}

void CpuRenderInterface::SetScissorRegion(int x, int y, int width, int height) {
    // The region is stored as edges, with right and bottom exclusive: x = 10 and width = 20 give
    // 10 and 30. A negative size becomes an empty region. DrawTriangle does the clipping to the
    // buffer.
    scissor_[0] = x;
    scissor_[1] = y;
    scissor_[2] = x + std::max(0, width);
    scissor_[3] = y + std::max(0, height);
}

void CpuRenderInterface::SetTransform(const Matrix4f* transform) {
    // The matrix is copied, so the caller's need not outlive the call. Null goes back to no
    // transform.
    transform_ = transform ? *transform : Matrix4f::Identity();
}

bool CpuRenderInterface::LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions,
                                     const std::string& source) {
    auto it = images_.find(source);
    if (it == images_.end()) {
        // An unknown source still counts as loaded and yields the transparent texel, so the
        // element draws nothing in place of the image.
        texture_handle = 1;
        texture_dimensions = {1, 1};
        return true;
    }
    // The decoder takes the length as an int, so larger data is refused before the cast could cut
    // it short.
    if (it->second.size() > static_cast<size_t>(INT32_MAX)) {
        return false;
    }
    int w = 0;
    int h = 0;
    int channels = 0;
    // The last argument asks for four channels whatever the image holds, so the rest of the code
    // can count on RGBA.
    stbi_uc* decoded =
        stbi_load_from_memory(it->second.data(), static_cast<int>(it->second.size()), &w, &h, &channels, 4);
    if (!decoded) {
        return false;
    }
    Texture texture{w, h, std::vector<uint8_t>(decoded, decoded + static_cast<size_t>(w) * static_cast<size_t>(h) * 4)};
    stbi_image_free(decoded);
    texture_handle = next_handle_++;
    texture_dimensions = {w, h};
    textures_[texture_handle] = std::move(texture);
    return true;
}

bool CpuRenderInterface::GenerateTexture(TextureHandle& texture_handle, const unsigned char* source,
                                         const Vector2i& source_dimensions) {
    if (source_dimensions.x <= 0 || source_dimensions.y <= 0 || !source) {
        // An empty texture is accepted as handle 0, which draws as plain vertex colour.
        texture_handle = 0;
        return true;
    }
    const size_t bytes = static_cast<size_t>(source_dimensions.x) * static_cast<size_t>(source_dimensions.y) * 4;
    texture_handle = next_handle_++;
    textures_[texture_handle] = {source_dimensions.x, source_dimensions.y,
                                 std::vector<uint8_t>(source, source + bytes)};
    return true;
}

void CpuRenderInterface::ReleaseTexture(TextureHandle texture) {
    // The two built-in textures can't be released, since later draws depend on them.
    if (texture > 1) {
        textures_.erase(texture);
    }
}

void CpuRenderInterface::RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices,
                                        TextureHandle texture, const Vector2f& translation) {
    auto found = textures_.find(texture);
    if (found == textures_.end() || !vertices || !indices) {
        return; // a released or unknown texture draws nothing
    }
    draw_count_++;
    // Indices left over after the last full triple are ignored: 7 indices draw two triangles.
    for (int t = 0; t + 2 < num_indices; t += 3) {
        const Vertex* v[3];
        Vector2f p[3];
        bool valid = true;
        for (int k = 0; k < 3; k++) {
            const int index = indices[t + k];
            if (index < 0 || index >= num_vertices) {
                // A bad index drops only its own triangle; the others are still drawn.
                valid = false;
                break;
            }
            v[k] = &vertices[index];
            // The translation is added first and the transform applied to the sum, so the
            // translation is itself scaled and rotated.
            p[k] = transform_.TransformPoint({v[k]->position.x + translation.x, v[k]->position.y + translation.y});
        }
        if (valid) {
            DrawTriangle(v, p, &found->second);
        }
    }
}

namespace {

// Evaluated from the same endpoint whichever way the edge runs, so the two
// triangles sharing an edge get exactly opposite values and a pixel centre
// near it lands in exactly one of them (no cracks, no double blends).
float EdgeFunction(Vector2f a, Vector2f b, float x, float y) {
    const bool swapped = b.y < a.y || (b.y == a.y && b.x < a.x);
    if (swapped) {
        std::swap(a, b);
    }
    // The value is twice the signed area of a, b and the point. For a = (0, 0), b = (4, 0) and the
    // point (2, 3) it is 4 * 3 - 0 * 2 = 12, positive because the point lies below a rightward
    // edge with y down.
    const float value = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
    return swapped ? -value : value;
}

// With the triangle wound so that its area is positive (y down), a top
// edge runs exactly horizontally rightwards and a left edge runs upwards.
bool IsTopLeft(Vector2f a, Vector2f b) {
    return (a.y == b.y && b.x < a.x) || b.y < a.y;
}

} // namespace

void CpuRenderInterface::DrawTriangle(const Vertex* v_in[3], const Vector2f p_in[3], const Texture* texture) {
    const Vertex* v[3] = {v_in[0], v_in[1], v_in[2]};
    Vector2f p[3] = {p_in[0], p_in[1], p_in[2]};
    float area = EdgeFunction(p[0], p[1], p[2].x, p[2].y);
    // Slivers and points that are not finite are dropped here, which also keeps the division by
    // area further down from blowing up.
    if (!std::isfinite(area) || std::fabs(area) < 1e-6f) {
        return;
    }
    // The inside test expects a positive area. Vertices and points are swapped together so that
    // each colour and texture coordinate stays with its corner.
    if (area < 0) {
        std::swap(v[1], v[2]);
        std::swap(p[1], p[2]);
        area = -area;
    }
    int left = 0;
    int top = 0;
    int right = width_;
    int bottom = height_;
    if (scissor_enabled_) {
        left = std::max(left, scissor_[0]);
        top = std::max(top, scissor_[1]);
        right = std::min(right, scissor_[2]);
        bottom = std::min(bottom, scissor_[3]);
    }
    const float min_x = std::min({p[0].x, p[1].x, p[2].x});
    const float max_x = std::max({p[0].x, p[1].x, p[2].x});
    const float min_y = std::min({p[0].y, p[1].y, p[2].y});
    const float max_y = std::max({p[0].y, p[1].y, p[2].y});
    // The clamp happens while the value is still a float, because converting one beyond the int
    // range is undefined. Corners from 2.2 to 5.7 give left 2 and right 6, so columns 2 to 5 are
    // visited.
    left = std::max(left, static_cast<int>(std::clamp(std::floor(min_x), -1.0f, static_cast<float>(width_))));
    right = std::min(right, static_cast<int>(std::clamp(std::ceil(max_x), -1.0f, static_cast<float>(width_))));
    top = std::max(top, static_cast<int>(std::clamp(std::floor(min_y), -1.0f, static_cast<float>(height_))));
    bottom = std::min(bottom, static_cast<int>(std::clamp(std::ceil(max_y), -1.0f, static_cast<float>(height_))));

    const bool edge_top_left[3] = {IsTopLeft(p[1], p[2]), IsTopLeft(p[2], p[0]), IsTopLeft(p[0], p[1])};
    for (int y = top; y < bottom; y++) {
        for (int x = left; x < right; x++) {
            const float cx = x + 0.5f;
            const float cy = y + 0.5f;
            // Each w[k] belongs to the edge opposite corner k. Divided by the area, it is the
            // weight of that corner, and the three weights add up to 1.
            const float w[3] = {EdgeFunction(p[1], p[2], cx, cy), EdgeFunction(p[2], p[0], cx, cy),
                                EdgeFunction(p[0], p[1], cx, cy)};
            bool inside = true;
            for (int k = 0; k < 3; k++) {
                // A centre exactly on an edge counts only if IsTopLeft accepts that edge. The
                // neighbouring triangle runs the shared edge the other way, so just one of the two
                // accepts it.
                if (w[k] < 0 || (w[k] == 0 && !edge_top_left[k])) {
                    inside = false;
                }
            }
            if (!inside) {
                continue;
            }
            float colour[4] = {0, 0, 0, 0};
            float u = 0;
            float t = 0;
            for (int k = 0; k < 3; k++) {
                const float b = w[k] / area;
                colour[0] += b * v[k]->colour.red;
                colour[1] += b * v[k]->colour.green;
                colour[2] += b * v[k]->colour.blue;
                colour[3] += b * v[k]->colour.alpha;
                u += b * v[k]->tex_coord.x;
                t += b * v[k]->tex_coord.y;
            }
            // A coordinate of 1 falls one past the last texel and is clamped back: with width 4, u
            // = 1 gives 4 and then 3. Coordinates outside 0 to 1 therefore repeat the border
            // texel.
            const int tx = std::clamp(static_cast<int>(std::floor(u * texture->width)), 0, texture->width - 1);
            const int ty = std::clamp(static_cast<int>(std::floor(t * texture->height)), 0, texture->height - 1);
            const uint8_t* texel = &texture->rgba[(static_cast<size_t>(ty) * texture->width + tx) * 4];
            for (int c = 0; c < 4; c++) {
                // Both factors are brought from 0..255 to 0..1 before they are multiplied, which
                // is the range Blend expects.
                colour[c] = colour[c] / 255.0f * (texel[c] / 255.0f);
            }
            Blend(x, y, colour);
        }
    }
}

// The position isn't checked here; DrawTriangle has already limited it to the buffer. White with
// alpha 0.5 over opaque black gives 0.5 * 255 = 127.5, rounded to 128, and the alpha stays 255.
void CpuRenderInterface::Blend(int x, int y, const float colour[4]) {
    uint8_t* dst = &pixels_[(static_cast<size_t>(y) * static_cast<size_t>(width_) + static_cast<size_t>(x)) * 4];
    const float a = std::clamp(colour[3], 0.0f, 1.0f);
    for (int c = 0; c < 3; c++) {
        const float out = std::clamp(colour[c], 0.0f, 1.0f) * a + (dst[c] / 255.0f) * (1 - a);
        dst[c] = static_cast<uint8_t>(std::lround(out * 255));
    }
    const float out_a = a + (dst[3] / 255.0f) * (1 - a);
    dst[3] = static_cast<uint8_t>(std::lround(std::clamp(out_a, 0.0f, 1.0f) * 255));
}

} // namespace xlateui::doc
