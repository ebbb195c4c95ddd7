// The reference rasteriser: draws the render interface's calls into an
// RGBA image on the CPU and writes it as PNG. UI tests compare its images
// with golden files.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "xlateui/doc/render_interface.h"

namespace xlateui::doc {

enum class RasterError { None, EmptyImage, WriteFailed };
std::string_view GetRasterErrorText(RasterError error);

class CpuRenderInterface final : public RenderInterfaceCompatibility {
public:
    CpuRenderInterface(int width, int height);

    void Clear(Colourb colour = {0, 0, 0, 0});
    int GetWidth() const { return width_; }
    int GetHeight() const { return height_; }
    // Rows top to bottom, four bytes per pixel (r, g, b, a).
    const std::vector<uint8_t>& GetPixels() const { return pixels_; }
    Colourb GetPixel(int x, int y) const;
    RasterError WritePng(const std::filesystem::path& path) const;

    // Encoded PNG bytes that LoadTexture finds under a source name.
    void AddImage(const std::string& source, std::vector<uint8_t> encoded);
    int GetDrawCount() const { return draw_count_; }

    void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices, TextureHandle texture,
                        const Vector2f& translation) override;
    void EnableScissorRegion(bool enable) override { scissor_enabled_ = enable; }
    void SetScissorRegion(int x, int y, int width, int height) override;
    bool LoadTexture(TextureHandle& texture_handle, Vector2i& texture_dimensions, const std::string& source) override;
    bool GenerateTexture(TextureHandle& texture_handle, const unsigned char* source,
                         const Vector2i& source_dimensions) override;
    void ReleaseTexture(TextureHandle texture) override;
    void SetTransform(const Matrix4f* transform) override;

private:
    struct Texture {
        int width = 1;
        int height = 1;
        std::vector<uint8_t> rgba;
    };

    void DrawTriangle(const Vertex* v[3], const Vector2f p[3], const Texture* texture);
    void Blend(int x, int y, const float colour[4]);

    int width_;
    int height_;
    std::vector<uint8_t> pixels_;
    bool scissor_enabled_ = false;
    int scissor_[4] = {0, 0, 0, 0}; // left, top, right, bottom
    Matrix4f transform_;
    std::map<TextureHandle, Texture> textures_;
    std::map<std::string, std::vector<uint8_t>> images_;
    TextureHandle next_handle_ = 2;
    int draw_count_ = 0;
};

} // namespace xlateui::doc
