// The UI render interface on the machine's Vulkan driver, under the
// validation layer: pictures read back from an offscreen B8G8R8A8 target and
// compared with the document layer's CPU rasteriser.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <stb_image_write.h>

#include "render_interface_support.h"
#include "testsupport/build_path.h"
#include "vulkan_fixture.h"
#include "xlateui/doc/context.h"
#include "xlateui/doc/cpu_render_interface.h"
#include "xlateui/doc/font.h"
#include "xlateui/doc/style_sheet.h"
#include "xlateui/render_interface_glint.h"

namespace xlateui::test {
namespace {

using doc::Colourb;
using doc::TextureHandle;

// The output framebuffer a renderer would hand the draw hook, with the
// present-like frame around the UI: clear, UI frame, read back.
class OffscreenTarget {
public:
    // Sizes are fixed here: the texture, the readback buffer and the copy footprint in frame() all
    // follow width and height, so a test that wants another size builds another target.
    OffscreenTarget(RenderDevice& device, uint32_t width, uint32_t height) : width_(width), height_(height) {
        RenderTextureDesc desc;
        desc.dimension = RenderTextureDimension::TEXTURE_2D;
        desc.width = width;
        desc.height = height;
        desc.format = RenderFormat::B8G8R8A8_UNORM;
        desc.flags = RenderTextureFlags::RENDER_TARGET;
        texture_ = device.createTexture(desc);
        const RenderTexture* attachments[] = {texture_.get()};
        RenderFramebufferDesc framebuffer;
        framebuffer.colorAttachments = attachments;
        framebuffer.colorAttachmentsCount = 1;
        framebuffer_ = device.createFramebuffer(framebuffer);
        // Rows of the readback buffer are rounded up to a multiple of 64 texels, 256 bytes at four
        // bytes a texel: a width of 24 gives 64, 64 stays 64 and 320 stays 320. The copy footprint
        // and the read loop in frame() must both use this stride, or rows after the first come out
        // shifted.
        rowTexels_ = (width + 63) / 64 * 64;
        // Sized by the padded stride, not the width: a 32 by 32 target takes 64 * 4 * 32 = 8192
        // bytes.
        readback_ = device.createBuffer({uint64_t(rowTexels_) * 4 * height, RenderHeapType::READBACK});
        queue_ = device.createCommandQueue(RenderCommandListType::DIRECT);
        for (auto& slot : lists_) {
            slot = queue_->createCommandList();
        }
        fence_ = device.createCommandFence();
    }

    // One frame on the next of two lists, cleared to `clear` first.
    void frame(RmlRenderInterface_Glint_impl& render, const std::function<void()>& draws,
               Colourb clear = {0, 0, 0, 255}) {
        // The two lists take turns, so the render interface sees a different list from one frame
        // to the next, and the third frame comes back to the first list. Tests that reuse or free
        // resources run several frames for this reason. The fence wait below means a list has
        // finished before it is begun again.
        RenderCommandList& list = *lists_[next_];
        next_ = (next_ + 1) % 2;
        list.begin();
        // Needed on each frame, because the one before left the texture in the copy source layout.
        // It must come before the clear, which already writes colour.
        const RenderTextureBarrier toWrite{texture_.get(), RenderTextureLayout::COLOR_WRITE};
        list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &toWrite, 1);
        list.setFramebuffer(framebuffer_.get());
        // Bytes to the 0 to 1 range: 255 becomes 1.0 and 40 about 0.157.
        const float colour[4] = {clear.red / 255.0f, clear.green / 255.0f, clear.blue / 255.0f, clear.alpha / 255.0f};
        list.clearColor(0, colour);
        // Whatever `draws` calls on the interface has to fall between start() and end(), which
        // hand it the open list and then the framebuffer the UI ends up in. The clear is recorded
        // before, so the UI lies over it.
        render.start(&list, width_, height_);
        draws();
        render.end(&list, framebuffer_.get());
        const RenderTextureBarrier toCopy{texture_.get(), RenderTextureLayout::COPY_SOURCE};
        list.barriers(RenderBarrierStages::COPY, nullptr, 0, &toCopy, 1);
        RenderTextureCopyLocation destination;
        destination.buffer = readback_.get();
        destination.type = RenderTextureCopyType::PLACED_FOOTPRINT;
        // One depth slice at offset 0, with the padded stride as row width. The format is the
        // texture's own, so the bytes arrive in blue, green, red, alpha order.
        destination.placedFootprint = {RenderFormat::B8G8R8A8_UNORM, width_, height_, 1, rowTexels_, 0};
        RenderTextureCopyLocation source;
        source.texture = texture_.get();
        source.type = RenderTextureCopyType::SUBRESOURCE;
        source.subresource = {0, 0};
        list.copyTextureRegion(destination, source);
        list.end();
        RenderCommandList* lists[] = {&list};
        queue_->executeCommandLists(lists, 1, nullptr, 0, nullptr, 0, fence_.get());
        // The buffer may be read only once the copy has run on the GPU, so the wait comes before
        // map(). A failed assertion here leaves frame() but not the calling test, and pixels_ then
        // keeps what it held before.
        ASSERT_TRUE(queue_->waitForCommandFence(fence_.get()));
        const auto* bytes = static_cast<const uint8_t*>(readback_->map());
        ASSERT_NE(bytes, nullptr);
        // Packed without row padding, the layout the tests compare with the CPU rasteriser's
        // pixels and with their own arrays.
        pixels_.resize(size_t(width_) * height_ * 4);
        for (uint32_t y = 0; y < height_; y++) {
            for (uint32_t x = 0; x < width_; x++) {
                // The source steps by the padded stride, the destination by the width. In an 8 by
                // 4 target, pixel 3 of row 1 is read at byte (64 + 3) * 4 = 268 and stored at (8 +
                // 3) * 4 = 44.
                const uint8_t* bgra = bytes + (size_t(y) * rowTexels_ + x) * 4;
                uint8_t* rgba = &pixels_[(size_t(y) * width_ + x) * 4];
                // Red and blue change places here, so everything outside this class deals in RGBA.
                rgba[0] = bgra[2];
                rgba[1] = bgra[1];
                rgba[2] = bgra[0];
                rgba[3] = bgra[3];
            }
        }
        readback_->unmap();
    }

    // Reads the last frame's copy, with row 0 at the top; frame() must have run, and x and y must
    // lie inside the target.
    Colourb pixel(uint32_t x, uint32_t y) const {
        const uint8_t* p = &pixels_[(size_t(y) * width_ + x) * 4];
        return {p[0], p[1], p[2], p[3]};
    }
    // A reference to the buffer that the next frame() overwrites, so a caller that wants to keep a
    // picture has to copy it.
    const std::vector<uint8_t>& pixels() const { return pixels_; }

private:
    uint32_t width_;
    uint32_t height_;
    // Texels per row in the readback buffer, padding included; at least width_.
    uint32_t rowTexels_ = 0;
    std::unique_ptr<RenderTexture> texture_;
    // Declared after the texture it is built on, so it is destroyed first. The lists likewise go
    // before the queue that created them.
    std::unique_ptr<RenderFramebuffer> framebuffer_;
    std::unique_ptr<RenderBuffer> readback_;
    std::unique_ptr<RenderCommandQueue> queue_;
    std::unique_ptr<RenderCommandList> lists_[2];
    std::unique_ptr<RenderCommandFence> fence_;
    // Index of the list the next frame records on, 0 or 1.
    uint32_t next_ = 0;
    std::vector<uint8_t> pixels_;
};

// Expects width * height * 4 bytes of RGBA without row padding, which is what the stride of width
// * 4 tells the writer.
std::vector<uint8_t> encodePng(int width, int height, const std::vector<uint8_t>& rgba) {
    std::vector<uint8_t> out;
    stbi_write_png_to_func(
        [](void* context, void* data, int size) {
            // The context pointer is `out` itself. Each call appends, so the result is right
            // whether the writer delivers the file in one piece or in several.
            auto* bytes = static_cast<std::vector<uint8_t>*>(context);
            bytes->insert(bytes->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, width, height, 4, rgba.data(), width * 4);
    return out;
}

// The largest difference of any channel, and how many pixels differ by
// more than `tolerance` in some channel.
struct Difference {
    int largest = 0;
    size_t over = 0;
};
// The loop runs over the length of `a`, so `b` must be at least as long. Alpha counts like the
// colour channels. With a tolerance of 2, a pixel whose channels differ by 0, 3, 1 and 0 raises
// `largest` to at least 3 and adds one to `over`.
Difference compare(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int tolerance) {
    Difference d;
    for (size_t i = 0; i < a.size(); i += 4) {
        int pixel = 0;
        for (int c = 0; c < 4; c++) {
            pixel = std::max(pixel, std::abs(int(a[i + c]) - int(b[i + c])));
        }
        d.largest = std::max(d.largest, pixel);
        // The comparison adds 1 or 0, once for the pixel however many of its channels are off; a
        // difference equal to the tolerance still passes.
        d.over += pixel > tolerance;
    }
    return d;
}

// Gives each test a render interface of its own on the base fixture's device, so handles and
// queued images do not carry over from one test to the next.
class UiRenderVulkanTest : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        // A fatal failure in the base only returns from the base's SetUp. Without this check the
        // lines below would go on to use a device that may not exist.
        if (HasFatalFailure()) {
            return;
        }
        UiRenderError error = UiRenderError::None;
        // One sample: the UI draws straight into the output, on any device.
        render_ = RmlRenderInterface_Glint_impl::create(interface_.get(), device_.get(), &error, 1);
        ASSERT_NE(render_, nullptr) << ui_render_error_text(error);
        EXPECT_EQ(render_->sample_count(), 1u);
    }
    void TearDown() override {
        // The interface was created from the base's device, so it has to go before the base takes
        // that down.
        render_.reset();
        VulkanTest::TearDown();
    }
    std::unique_ptr<RmlRenderInterface_Glint_impl> render_;
};

TEST_F(UiRenderVulkanTest, HandlesPlaceholdersAndOrientation) {
    OffscreenTarget target(*device_, 64, 32);
    TextureHandle unknown = 0;
    doc::Vector2i size;
    // A name that was never queued still loads: it gets a real handle with a 1 by 1 placeholder
    // behind it, not a failure.
    ASSERT_TRUE(render_->LoadTexture(unknown, size, "never-queued"));
    // The interface is new for this test, so the first handle given out is 1; 0 stands for drawing
    // without a texture.
    ASSERT_EQ(unknown, 1u);
    ASSERT_EQ(size, (doc::Vector2i{1, 1}));
    target.frame(*render_, [&] {
        // Upper left: handle 0 tinted red; upper right: white; the lower
        // half: the placeholder, which shows nothing.
        Quad(0, 0, 32, 16, {255, 0, 0, 255}).draw(*render_, 0);
        Quad(32, 0, 64, 16, {255, 255, 255, 255}).draw(*render_, 0);
        Quad(0, 16, 64, 32, {255, 255, 255, 255}).draw(*render_, unknown);
        // Were this handle drawn after all, the lower half would turn green and the last two cases
        // below would fail.
        Quad(0, 16, 64, 32, {0, 255, 0, 255}).draw(*render_, 1000); // never given out: skipped
    });
    // The points sit at the quads' edges: (31,15) is the last pixel of the red quad, (63,15) that
    // of the white one, and row 16 is the first of the lower half, where the black clear colour
    // must still show. A picture upside down or off by one pixel fails.
    const struct {
        uint32_t x, y;
        Colourb expected;
    } cases[] = {{1, 1, {255, 0, 0, 255}},       {31, 15, {255, 0, 0, 255}}, {40, 2, {255, 255, 255, 255}},
                 {63, 15, {255, 255, 255, 255}}, {5, 16, {0, 0, 0, 255}},    {63, 31, {0, 0, 0, 255}}};
    for (const auto& c : cases) {
        EXPECT_EQ(target.pixel(c.x, c.y), c.expected) << c.x << "," << c.y;
    }
}

TEST_F(UiRenderVulkanTest, OnePixelWideTextureKeepsItsRows) {
    OffscreenTarget target(*device_, 8, 4);
    // Red, green, blue and yellow from top to bottom, one texel to a row. The source rows are four
    // bytes long, so an upload that gets the row stride wrong would mix or lose colours.
    const std::vector<uint8_t> column = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 0, 255};
    TextureHandle handle = 0;
    ASSERT_TRUE(render_->GenerateTexture(handle, column.data(), {1, 4}));
    // One texel per row, stretched across.
    target.frame(*render_, [&] { Quad(0, 0, 8, 4, {255, 255, 255, 255}).draw(*render_, handle); });
    // Four texels over four pixel rows put each row's centre on a texel's centre, so linear
    // filtering leaves the colours exact and they can be compared for equality.
    for (uint32_t row = 0; row < 4; row++) {
        const uint8_t* texel = &column[row * 4];
        EXPECT_EQ(target.pixel(3, row), (Colourb{texel[0], texel[1], texel[2], texel[3]})) << row;
    }
}

TEST_F(UiRenderVulkanTest, ReplacingTheVertexBufferMidFrameKeepsEarlierDraws) {
    OffscreenTarget target(*device_, 32, 32);
    // 700 vertices (14,000 bytes) of one quad repeated, past the first
    // buffer's 10,240 bytes.
    Quad big(16, 0, 32, 32, {0, 0, 255, 255});
    std::vector<doc::Vertex> vertices;
    std::vector<int> indices;
    for (int i = 0; i < 175; i++) {
        for (int k = 0; k < 6; k++) {
            // The offset is the vertex count before this copy's corners are added, so the indices
            // must be pushed first: the second copy starts at 4, the last of the 175 at 696.
            indices.push_back(big.indices[k] + int(vertices.size()));
        }
        vertices.insert(vertices.end(), big.vertices, big.vertices + 4);
    }
    // Three frames over two lists, so the third records again on the list that the first used
    // while the buffer was being replaced.
    for (int frame = 0; frame < 3; frame++) {
        target.frame(*render_, [&] {
            Quad(0, 0, 16, 16, {255, 0, 0, 255}).draw(*render_, 0);
            // This draw falls between two small ones. The red quad before it was recorded with the
            // old buffer, which must stay alive until the list has run; the green one after it
            // checks that drawing goes on with the new buffer.
            render_->RenderGeometry(vertices.data(), int(vertices.size()), indices.data(), int(indices.size()), 0,
                                    {0, 0});
            Quad(0, 16, 16, 32, {0, 255, 0, 255}).draw(*render_, 0);
        });
        SCOPED_TRACE(frame);
        EXPECT_EQ(target.pixel(4, 4), (Colourb{255, 0, 0, 255}));
        EXPECT_EQ(target.pixel(4, 20), (Colourb{0, 255, 0, 255}));
        EXPECT_EQ(target.pixel(20, 20), (Colourb{0, 0, 255, 255}));
    }
}

TEST_F(UiRenderVulkanTest, QueuedPngLoadsThroughTheDecoderAndDrawsItsPixels) {
    OffscreenTarget target(*device_, 8, 4);
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 8 * 4; i++) {
        // Pixel 0 becomes {0, 255, 0, 255} and pixel 31 {248, 7, 255, 255}. All 32 differ, so a
        // swapped row or channel shows, and full alpha keeps blending from changing the values.
        const uint8_t v = uint8_t(i * 8);
        rgba.insert(rgba.end(), {v, uint8_t(255 - v), uint8_t(i % 2 ? 255 : 0), 255});
    }
    const std::vector<uint8_t> png = encodePng(8, 4, rgba);
    // An older image under the same name is replaced.
    render_->queue_image_from_bytes("logo", std::vector<char>(4, 'x'));
    // The four bytes queued just before are no image, so the 8 by 4 size and the pixels checked
    // below can come only from this second entry.
    render_->queue_image_from_bytes("logo", std::vector<char>(png.begin(), png.end()));
    TextureHandle handle = 0;
    doc::Vector2i size;
    // Decoded by the library's own reader: the pixels drawn are the PNG's.
    ASSERT_TRUE(render_->LoadTexture(handle, size, "logo"));
    EXPECT_EQ(size, (doc::Vector2i{8, 4}));
    // The quad is as large as the image, one texel to a pixel, which is why the picture can be
    // compared for equality and without a tolerance.
    target.frame(*render_, [&] { Quad(0, 0, 8, 4, {255, 255, 255, 255}).draw(*render_, handle); });
    EXPECT_EQ(target.pixels(), rgba);
    render_->ReleaseTexture(handle);
    // The texture is freed after a later frame on the same list.
    target.frame(*render_, [] {});
    // The texture was drawn on the first list and the empty frame before this one used the second;
    // this frame returns to the first.
    target.frame(*render_, [] {});
}

// The multisampled path, run with the four samples the driver offers: the
// UI target holds colour already multiplied by alpha, so compositing it over
// the output must give what drawing straight into the output gives.
TEST_F(UiRenderVulkanTest, MultisampledTargetCompositesLikeDrawingStraightIntoTheOutput) {
    UiRenderError error = UiRenderError::None;
    auto msaa = RmlRenderInterface_Glint_impl::create(interface_.get(), device_.get(), &error, 4);
    ASSERT_NE(msaa, nullptr) << ui_render_error_text(error);
    // If the driver gave fewer samples, the test would no longer run the path it is about, so it
    // stops here.
    ASSERT_EQ(msaa->sample_count(), 4u);
    const Colourb background = {40, 80, 120, 255};
    // Takes the common base interface, so one set of quads goes through the CPU rasteriser and the
    // GPU alike.
    const auto draws = [](doc::RenderInterfaceCompatibility& render) {
        // The three translucent quads overlap, so both the order and the blending of alpha over
        // alpha count. The opaque black one touches none of them and lies straight on the
        // background; at size 24 it falls wholly outside the target.
        Quad(0, 0, 24, 16, {255, 0, 0, 128}).draw(render, 0);
        Quad(8, 4, 32, 20, {0, 255, 64, 100}).draw(render, 0);
        Quad(4, 8, 20, 24, {250, 250, 250, 30}).draw(render, 0);
        Quad(28, 0, 32, 4, {0, 0, 0, 255}).draw(render, 0);
    };
    // Two sizes: the targets follow the output's.
    for (uint32_t size : {32u, 24u}) {
        SCOPED_TRACE(size);
        doc::CpuRenderInterface raster{int(size), int(size)};
        raster.Clear(background);
        draws(raster);
        // The output is new for each size while `msaa` is kept, so the second pass makes the
        // interface go from 32 by 32 to 24 by 24.
        OffscreenTarget target(*device_, size, size);
        // Twice: the second frame reuses the targets the first left in the
        // resolve and read layouts.
        for (int frame = 0; frame < 2; frame++) {
            target.frame(
                *msaa, [&] { draws(*msaa); }, background);
        }
        // Compares the second frame only, as pixels() holds the last one drawn. A channel may be
        // off by up to 2.
        const Difference d = compare(raster.GetPixels(), target.pixels(), 2);
        EXPECT_EQ(d.over, 0u) << "largest channel difference " << d.largest;
    }
    msaa.reset();
}

// The sizes fix where the image lands, which the end of the document test relies on. With one dp
// to a pixel the text row is 20 + 8 + 4 = 32 high and spans 12 to 44; with gaps of 8 the round box
// spans 52 to 98, the faded one 106 to 130, the clip box 138 to 158, and the image starts at x 12,
// y 166.
constexpr const char* kPageSheet = R"(
body { width: 100%; height: 100%; font-family: "Inter Variable"; color: #e8e8ee; background-color: #101828; }
#column { display: flex; flex-direction: column; align-items: flex-start; padding: 12px; row-gap: 8px; }
.row { padding: 4px 10px; border: 2px #303848; background-color: #0c1424; font-size: 20dp; line-height: 20dp; }
.round { width: 120px; height: 40px; border-radius: 12px; background-color: #1d5de2; border: 3px #ffd000; }
.faded { opacity: 0.5; background-color: #e9a23b; width: 90px; height: 24px; }
.clip { width: 70px; height: 20px; overflow: hidden; background-color: #203040; }
.wide { width: 200px; height: 40px; background-color: #c03030; }
img { width: 16px; height: 8px; }
)";

// The UI's fonts, loaded as the text tests load them.
class UiRenderDocumentTest : public UiRenderVulkanTest {
protected:
    void SetUp() override {
        UiRenderVulkanTest::SetUp();
        // Font faces are kept outside the fixture, so those an earlier test loaded are dropped
        // before this set is loaded.
        doc::ReleaseFontFaces();
        register_primary_font("InterVariable.ttf", "Inter Variable");
        ASSERT_EQ(doc::LoadFontFace(std::string(xlate::test::build_path("XLATEUI_FONT_DIR")) + "/NotoEmoji-Regular.ttf",
                                    true),
                  doc::FontError::None);
        ASSERT_EQ(doc::LoadPrimaryFontFace(std::string(xlate::test::build_path("XLATEUI_FONT_DIR"))),
                  doc::FontError::None);
    }
    void TearDown() override {
        doc::ReleaseFontFaces();
        UiRenderVulkanTest::TearDown();
    }
};

// Per channel, out of 255: the CPU rasteriser samples the nearest texel
// and the GPU filters linearly, which only parts of glyph quads that fall
// between texels tell apart; boxes, borders, corners and blending agree
// within one step of rounding.
constexpr int kChannelTolerance = 1;

TEST_F(UiRenderDocumentTest, DocumentMatchesTheCpuRasteriser) {
    constexpr int kWidth = 320;
    constexpr int kHeight = 240;
    std::vector<uint8_t> logo;
    for (int i = 0; i < 16 * 8; i++) {
        // Pixel 0 is {0, 128, 255, 128} and pixel 1 {2, 128, 253, 255}: every third one is half
        // transparent, so the image has to be blended with the page behind it.
        logo.insert(logo.end(), {uint8_t(i * 2), 128, uint8_t(255 - i * 2), uint8_t(i % 3 ? 255 : 128)});
    }
    const std::vector<uint8_t> png = encodePng(16, 8, logo);
    // Each element brings in another part of drawing: text, a rounded border, opacity, a 200 by 40
    // child cut to a 70 by 20 box, and a textured image.
    const std::string markup = R"(<div id="column">)"
                               R"(<div class="row">Controls &amp; Sound</div>)"
                               R"(<div class="round"/>)"
                               R"(<div class="faded"/>)"
                               R"(<div class="clip"><div class="wide"/></div>)"
                               R"(<img src="logo"/>)"
                               R"(</div>)";
    doc::CpuRenderInterface raster(kWidth, kHeight);
    raster.AddImage("logo", png);
    OffscreenTarget target(*device_, kWidth, kHeight);
    render_->queue_image_from_bytes("logo", std::vector<char>(png.begin(), png.end()));

    // Painted in the same order through each interface.
    const auto render_page = [&](doc::RenderInterfaceCompatibility& render,
                                 const std::function<void(doc::Context&)>& frame) {
        // The context lives only as long as this call, so the `frame` callback has to paint before
        // returning. Each interface gets its own document built from the same sheet and markup.
        doc::Context context("page", {kWidth, kHeight});
        context.SetRenderInterface(&render);
        doc::ElementDocument* document = context.CreateDocument();
        auto sheet = std::make_shared<doc::StyleSheetContainer>();
        // The loader's result is empty when nothing went wrong. A failure here returns from the
        // lambda without painting, and the test body carries on.
        ASSERT_TRUE(sheet->LoadStyleSheet(kPageSheet, "page.rcss").empty());
        document->SetStyleSheetContainer(sheet);
        document->SetInnerRML(markup);
        document->Show(doc::ModalFlag::None, doc::FocusFlag::Document);
        // Update must come before the callback renders, so that layout and styles are in place.
        context.Update();
        frame(context);
    };
    render_page(raster, [&](doc::Context& context) {
        // Opaque black, the same as the default clear colour of OffscreenTarget::frame().
        raster.Clear({0, 0, 0, 255});
        context.Render();
    });
    // Render() runs inside the target's frame, since the interface needs an open command list
    // between start() and end().
    render_page(*render_, [&](doc::Context& context) { target.frame(*render_, [&] { context.Render(); }); });

    // With this variable set, both pictures are written out before the comparison, so they are
    // there to look at when it fails.
    if (std::getenv("XLATEUI_RENDER_DUMP") != nullptr) {
        ASSERT_EQ(raster.WritePng("/tmp/ui_render_cpu.png"), doc::RasterError::None);
        stbi_write_png("/tmp/ui_render_gpu.png", kWidth, kHeight, 4, target.pixels().data(), kWidth * 4);
    }
    const Difference d = compare(raster.GetPixels(), target.pixels(), kChannelTolerance);
    EXPECT_EQ(d.over, 0u) << "largest channel difference " << d.largest;
    // Not a blank page on both sides: the logo's first texel is there.
    EXPECT_NE(target.pixel(12, 166), target.pixel(319, 239));
}

} // namespace
} // namespace xlateui::test
