// Fixtures of the picture tests: a render interface that counts texture
// calls and keeps what GenerateTexture received while the CPU rasteriser
// draws, PNG bytes made in memory, and a check for command-line tools.
#pragma once

#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <stb_image_write.h>

#include "doc_paint_support.h"

namespace xlateui::doc::test {

// Forwards the render calls to a CPU rasteriser and notes draws, load sources, generated pixels
// and released handles on the way, so a test can check both what was drawn and which texture calls
// led to it. ImageScene ties it to a context and a document as large as that context: Add puts
// picture elements in, Draw runs one whole frame, and the test then reads pixels from the
// rasteriser or the notes kept here. The notes are not reset between frames, so counts are totals
// over the scene's life. SolidPng makes the encoded bytes a test registers under a source name.
class CountingRaster final : public RenderInterfaceCompatibility {
public:
    CountingRaster(int width, int height) : raster(width, height) {}

    void RenderGeometry(Vertex* vertices, int num_vertices, int* indices, int num_indices, TextureHandle texture,
                        const Vector2f& translation) override {
        draws++;
        raster.RenderGeometry(vertices, num_vertices, indices, num_indices, texture, translation);
    }
    void EnableScissorRegion(bool enable) override { raster.EnableScissorRegion(enable); }
    void SetScissorRegion(int x, int y, int width, int height) override {
        raster.SetScissorRegion(x, y, width, height);
    }
    bool LoadTexture(TextureHandle& handle, Vector2i& dimensions, const std::string& source) override {
        // Noted before the rasteriser is asked, so an attempt that fails is listed too; the count
        // of tries for a broken image rests on this.
        loads.push_back(source);
        return raster.LoadTexture(handle, dimensions, source);
    }
    bool GenerateTexture(TextureHandle& handle, const unsigned char* source, const Vector2i& dimensions) override {
        const bool ok = raster.GenerateTexture(handle, source, dimensions);
        if (ok) {
            // Four bytes per pixel, so 8 x 4 gives 128. The casts come first so that the product
            // is formed in size_t and not in int.
            const size_t bytes = static_cast<size_t>(dimensions.x) * static_cast<size_t>(dimensions.y) * 4;
            // The pixels are copied, so they can be compared after the caller's buffer is gone. A
            // failed call leaves no entry.
            generated[handle] = {dimensions, std::vector<uint8_t>(source, source + bytes)};
        }
        return ok;
    }
    void ReleaseTexture(TextureHandle texture) override {
        released.push_back(texture);
        raster.ReleaseTexture(texture);
    }
    void SetTransform(const Matrix4f* transform) override { raster.SetTransform(transform); }

    CpuRenderInterface raster;
    int draws = 0;
    std::vector<std::string> loads;
    // Entries outlive ReleaseTexture; if the rasteriser hands out a handle again, the later
    // picture replaces the earlier one.
    std::map<TextureHandle, std::pair<Vector2i, std::vector<uint8_t>>> generated;
    std::vector<TextureHandle> released;
};

// A shown document in a context drawn through a CountingRaster.
struct ImageScene {
    Context context;
    CountingRaster render;
    ElementDocument* document = nullptr;

    ImageScene(int width, int height, float dp_ratio = 1) : context("images", {width, height}), render(width, height) {
        context.SetDensityIndependentPixelRatio(dp_ratio);
        context.SetRenderInterface(&render);
        document = context.CreateDocument();
        document->SetProperty(PropertyId::Width, Property(100, Unit::Percent));
        document->SetProperty(PropertyId::Height, Property(100, Unit::Percent));
        document->Show(ModalFlag::None, FocusFlag::Document);
    }

    // A picture element with that source, optionally sized in px.
    Element* Add(Element* parent, const std::string& tag, const std::string& src, float width = -1, float height = -1) {
        ElementPtr element = document->CreateElement(tag);
        element->SetAttribute("src", src);
        // A negative size leaves the property unset, so the picture's own size or proportion
        // decides it; 0 is a real size and is set.
        if (width >= 0) {
            element->SetProperty(PropertyId::Width, Px(width));
        }
        if (height >= 0) {
            element->SetProperty(PropertyId::Height, Px(height));
        }
        // The parent takes over the element, so the returned pointer does not own it and must not
        // be used once the element has been removed and destroyed.
        return parent->AppendChild(std::move(element));
    }

    // Update comes first so that changes made since the last frame are laid out before they are
    // drawn. Clearing before Render keeps the previous frame's pixels from passing for new ones; a
    // pixel nothing covers then reads as the clear colour, opaque black by default.
    void Draw(Colourb clear = {0, 0, 0, 255}) {
        context.Update();
        render.raster.Clear(clear);
        context.Render();
    }
};

// An RGBA image of one colour, encoded as PNG.
inline std::vector<uint8_t> SolidPng(int width, int height, Colourb colour) {
    std::vector<uint8_t> pixels;
    for (int i = 0; i < width * height; i++) {
        pixels.insert(pixels.end(), {colour.red, colour.green, colour.blue, colour.alpha});
    }
    std::vector<uint8_t> png;
    // A lambda without captures converts to the plain function pointer stb wants, so the output
    // vector travels through the context pointer. The bytes are appended, which stays right
    // however many pieces they come in. The last argument is the row stride, width * 4, as the
    // rows have no padding.
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            auto* out = static_cast<std::vector<uint8_t>*>(context);
            out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &png, width, height, 4, pixels.data(), width * 4);
    return png;
}

// Fails under CI and skips elsewhere when a command-line tool is missing.
#define REQUIRE_TOOL(tool, package)                                                                                    \
    do {                                                                                                               \
        if (std::system("command -v " tool " >/dev/null 2>&1") != 0) {                                                 \
            const char* ci = std::getenv("CI");                                                                        \
            if (ci && std::string(ci) == "true") {                                                                     \
                FAIL() << tool " is missing (scripts/install-deps installs " package ")";                              \
            }                                                                                                          \
            GTEST_SKIP() << tool " is missing";                                                                        \
        }                                                                                                              \
    } while (false)

} // namespace xlateui::doc::test
