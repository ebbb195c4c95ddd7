// The raster pixel stage on the driver under validation: one table of draws,
// each over its own 4 x 4 cell of an 8-bit target pre-filled with the memory
// colour, drawn through the framebuffer renderer with the ubershader and read
// back against the integer reference. Also the pixel modules' SPIR-V checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "device_buffers.h"
#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "raster/framebuffer_renderer.h"
#include "raster/raster_shader_cache.h"
#include "raster_modules.h"
#include "raster_pixel_reference.h"
#include "shaders/shader_library.h"
#include "testsupport/files.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using namespace strata;

// The grid holds 16 x 12 = 192 cells on a 64 x 48 target, numbered along the rows. A cell four
// pixels wide and high covers one whole period of the 4 x 4 dither patterns, so a single cell
// shows every entry of a pattern.
constexpr uint32_t kCell = 4;
constexpr uint32_t kColumns = 16;
constexpr uint32_t kRows = 12;
constexpr uint32_t kWidth = kCell * kColumns;
constexpr uint32_t kHeight = kCell * kRows;
// Value 3 switches dithering off in both fields, RGB in bits 6 and 7 and alpha in bits 4 and 5.
// With dithering on, the expected colour would depend on the pixel's position as well as on the
// combiner.
constexpr uint32_t kNoDither = (3u << 6) | (3u << 4);
constexpr uint32_t kTwoCycle = 1u << OtherMode::kCycleTypeShift;
constexpr uint32_t kCopy = OtherMode::kCycleCopy << OtherMode::kCycleTypeShift;
constexpr uint32_t kFill = OtherMode::kCycleFill << OtherMode::kCycleTypeShift;
// This is a bit of the per-call flags in RenderParams, not of the other-mode words.
constexpr uint32_t kSmoothShade = 1u << 3;

// SetCombine's two words from the selectors of both cycles.
struct Combine {
    // The combiner computes (A - B) * C + D for RGB and for alpha. The defaults select zero for
    // each term, so a case sets just the selectors it is about and the rest contribute nothing.
    // The suffix 0 or 1 is the cycle, and a leading "a" on a two-letter name marks the alpha
    // selectors.
    uint32_t a0 = 8, b0 = 8, c0 = 16, d0 = 7, aa0 = 7, ab0 = 7, ac0 = 7, ad0 = 7;
    uint32_t a1 = 8, b1 = 8, c1 = 16, d1 = 7, aa1 = 7, ab1 = 7, ac1 = 7, ad1 = 7;
    // Selectors are shifted in without masking, so each must fit its field: four bits for RGB A
    // and B, five for RGB C, three for the others. A larger value would spill into its neighbour.
    uint32_t low() const { return (0xFCu << 24) | (a0 << 20) | (c0 << 15) | (aa0 << 12) | (ac0 << 9) | (a1 << 5) | c1; }
    uint32_t high() const {
        return (b0 << 28) | (b1 << 24) | (aa1 << 21) | (ac1 << 18) | (d0 << 15) | (ab0 << 12) | (ad0 << 9) | (d1 << 6) |
               (ab1 << 3) | ad1;
    }
};

// Blender selectors of both cycles in the other-mode low word.
constexpr uint32_t blender(uint32_t p0, uint32_t a0, uint32_t m0, uint32_t b0, uint32_t p1 = 0, uint32_t a1 = 0,
                           uint32_t m1 = 0, uint32_t b1 = 0) {
    // Each selector takes two bits, and the first cycle's field sits just above the second's. For
    // example blender(3, 2, 0, 0) sets 3 at bit 30 and 2 at bit 26, giving 0xC8000000.
    return (p0 << 30) | (p1 << 28) | (a0 << 26) | (a1 << 24) | (m0 << 22) | (m1 << 20) | (b0 << 18) | (b1 << 16);
}

// The member order matters: pixelCases() fills the first six by position, and the special markers
// after them keep their defaults until the case just added is changed through cases.back().
struct PixelCase {
    std::string name;
    Combine combine;
    uint32_t omL = 0;
    uint32_t omH = kNoDither;
    PixelInputs in;
    bool exact = true;        // false: the arithmetic rounds, one step allowed
    bool noiseDither = false; // RGB dither from noise: any of the eight offsets
    uint32_t highlight = 0;   // the inspector's highlight, RGBA from the top byte
    bool flat = false;        // without smooth shading; only each triangle's first corner has the shade colour
    bool viewed = false;      // checked halfway to red when ubershader draws are shown
    bool noiseTerm = false;   // RGB = shade + noise * prim alpha: one offset in [0, prim alpha] for the three channels
};

PixelInputs baseInputs() {
    // Each source has its own RGB triple, so picking the wrong input shows up as a wrong colour.
    // Environment alpha has to stay 255 because the selector cases multiply by it as one. The LOD
    // fraction is out of 256, so 0x40 means 0.25.
    PixelInputs in;
    in.texel0 = {10, 20, 30, 40};
    in.texel1 = {50, 60, 70, 80};
    in.prim = {90, 100, 110, 120};
    in.shade = {130, 140, 150, 160};
    in.env = {170, 180, 190, 255};
    in.blend = {40, 80, 120, 100};
    in.fog = {220, 200, 180, 64};
    in.memory = {16, 48, 96, 200};
    in.keyCenter = {200, 210, 220};
    in.keyScale = {30, 60, 90};
    in.k4 = 77;
    in.k5 = 33;
    in.primLodFraction = 0x40;
    return in;
}

std::vector<PixelCase> pixelCases() {
    std::vector<PixelCase> cases;
    const PixelInputs in = baseInputs();
    // Inputs default to a fresh baseInputs(), so a case that needs other values passes its own
    // altered copy. A case's index in the vector is also its cell number in drawTable(), which the
    // tests rely on when they look up pixels.
    const auto add = [&](std::string name, Combine c, uint32_t omL = 0, uint32_t omH = kNoDither, bool exact = true,
                         PixelInputs inputs = baseInputs()) {
        cases.push_back({std::move(name), c, omL, omH, inputs, exact});
    };
    // Every selector as the sole term; alpha 1 beside the RGB ones, RGB shade
    // beside the alpha ones. C = environment alpha (255) stands for one.
    for (uint32_t s = 0; s <= 8; s++) {
        // Selector 7 of A is noise, which the reference cannot predict pixel by pixel. It gets its
        // own case at the end of the table with a looser check. The same number means another
        // input for B, so the B loop keeps it.
        if (s != 7) {
            Combine c;
            c.a0 = s, c.c0 = 12, c.ad0 = 6;
            add("rgb A " + std::to_string(s), c);
        }
        Combine b;
        // A is the constant one, so the cell shows one minus the selected input. With B = 3, the
        // primitive colour, red becomes 255 - 90 = 165.
        b.a0 = 6, b.b0 = s, b.c0 = 12, b.ad0 = 6;
        add("rgb B " + std::to_string(s), b);
    }
    for (uint32_t s = 0; s <= 16; s++) {
        Combine c;
        c.a0 = 6, c.c0 = s, c.ad0 = 6;
        // Selector 14 is the primitive LOD fraction: 0.25 of 255 is 63.75, which is not a whole
        // 8-bit value, so one step of difference is allowed. Alpha C selector 6 below reads the
        // same fraction and is relaxed for the same reason.
        add("rgb C " + std::to_string(s), c, 0, kNoDither, s != 14);
    }
    for (uint32_t s = 0; s <= 7; s++) {
        Combine d;
        d.d0 = s, d.ad0 = 6;
        add("rgb D " + std::to_string(s), d);
        Combine ad;
        ad.d0 = 4, ad.ad0 = s;
        add("alpha D " + std::to_string(s), ad);
        Combine aa;
        aa.d0 = 4, aa.aa0 = s, aa.ac0 = 5;
        add("alpha A " + std::to_string(s), aa);
        Combine ab;
        // As for RGB B, alpha A is one and alpha C is the environment's 255, so the result is one
        // minus the selected alpha.
        ab.d0 = 4, ab.aa0 = 6, ab.ab0 = s, ab.ac0 = 5;
        add("alpha B " + std::to_string(s), ab);
        Combine ac;
        ac.d0 = 4, ac.aa0 = 6, ac.ac0 = s;
        add("alpha C " + std::to_string(s), ac, 0, kNoDither, s != 6);
    }
    // Two cycles: texel 0 x shade, then that times environment or a lerp to
    // the primitive colour by shade alpha, "combined" carried over.
    Combine modulate;
    // The product is rarely a whole 8-bit value. Texel red 10 times shade red 130 is 10 * 130 /
    // 255, about 5.1, and environment red 170 then brings it to about 3.4. That is why the cases
    // built on it allow one step.
    modulate.a0 = 1, modulate.c0 = 4, modulate.aa0 = 1, modulate.ac0 = 4;
    Combine times = modulate;
    times.a1 = 0, times.c1 = 5, times.aa1 = 0, times.ac1 = 5;
    add("two-cycle modulate then environment", times, 0, kTwoCycle | kNoDither, false);
    Combine lerp = modulate;
    // The second cycle computes (primitive - combined) * shade alpha + combined. For red that is
    // (90 - 5.1) * 160 / 255 + 5.1, about 58.4.
    lerp.a1 = 3, lerp.b1 = 0, lerp.c1 = 11, lerp.d1 = 0, lerp.aa1 = 3, lerp.ab1 = 0, lerp.ac1 = 4, lerp.ad1 = 0;
    add("two-cycle lerp to primitive", lerp, 0, kTwoCycle | kNoDither, false);
    Combine oneCycleOnly = modulate;
    // Evaluated as a second cycle, these selectors would drop the first result and give plain
    // white with alpha one, so the mistake could not be missed.
    oneCycleOnly.d1 = 6, oneCycleOnly.ad1 = 6; // the second cycle is ignored in one-cycle mode
    add("one cycle ignores the second", oneCycleOnly, 0, kNoDither, false);

    // Alpha compare against the blend alpha: shade alpha 160 over 100 and 200.
    Combine shade;
    shade.d0 = 4, shade.ad0 = 4;
    add("alpha compare passes", shade, 1);
    PixelInputs high = in;
    // The threshold now lies above the shade alpha of 160, so the draw is discarded and the cell
    // must still show the memory colour.
    high.blend[3] = 200;
    add("alpha compare fails", shade, 1, kNoDither, true, high);
    PixelInputs equal = in;
    // Equality is the boundary: a pixel is dropped when its alpha is below the threshold, so 160
    // against 160 must still be drawn.
    equal.blend[3] = 160;
    add("alpha compare passes at equal", shade, 1, kNoDither, true, equal);

    // The blender with force blend: each input of P, A, M and B in turn.
    constexpr uint32_t kForce = OtherMode::kForceBlend;
    // While one selector runs through its four values the others stay fixed. Three of the four
    // groups use the blend colour as P, so the mix differs from the shade colour, and all but the
    // M group take memory as M.
    for (uint32_t s = 0; s < 4; s++) {
        add("blender P " + std::to_string(s), shade, kForce | blender(s, 0, 1, 0), kNoDither, false);
        add("blender M " + std::to_string(s), shade, kForce | blender(2, 0, s, 0), kNoDither, false);
        add("blender A " + std::to_string(s), shade, kForce | blender(2, s, 1, 0), kNoDither, false);
        add("blender B " + std::to_string(s), shade, kForce | blender(2, 0, 1, s), kNoDither, false);
    }
    // Without force blend, a fully covered pixel takes P as it is, with no arithmetic. These two
    // cases are therefore compared exactly: P = 0 gives the shade colour and P = 1 the memory
    // colour.
    add("no force blend passes P", shade, blender(0, 0, 1, 0));
    add("no force blend shows memory", shade, blender(1, 0, 0, 0));
    add("fog by shade alpha", shade, kForce | blender(3, 2, 0, 0), kNoDither, false);
    // The first cycle mixes fog over the combiner colour by shade alpha. In the second, P = 0
    // stands for that result, which is then blended over memory.
    add("two-cycle fog then translucent over memory", shade, kForce | blender(3, 2, 0, 0, 0, 0, 1, 0),
        kTwoCycle | kNoDither, false);
    // The first cycle mixes memory with the blend colour even though force blend is off. The
    // second cycle's P = 0 passes that mix on.
    add("two-cycle memory in the first cycle", shade, blender(1, 0, 2, 0, 0, 0, 0, 0), kTwoCycle | kNoDither, false);

    // All selectors stay at zero, so the texel colour can reach the cell only if copy mode
    // bypasses the combiner.
    Combine none;
    add("copy passes texel 0", none, 0, kCopy | kNoDither);

    // Coverage: times alpha (kept at shade alpha 160, dropped at 31), as the
    // blender's alpha, and added to the target's alpha.
    constexpr uint32_t kTimesAlpha = 1u << 12, kAlphaFromCoverage = 1u << 13, kCoverageWrap = 1u << 8;
    add("coverage times alpha kept", shade, kTimesAlpha);
    PixelInputs faint = in;
    // An eighth of full alpha is 255 / 8 = 31.875, so 31 is the largest 8-bit alpha that leaves
    // less than one of the eight coverage steps.
    faint.shade[3] = 31;
    add("coverage times alpha below an eighth drops", shade, kTimesAlpha, kNoDither, true, faint);
    add("alpha from coverage into the blender", shade, kForce | kAlphaFromCoverage | blender(2, 0, 1, 0), kNoDither,
        false);
    PixelInputs low = in;
    // The base memory alpha of 200 would pass the 8-bit limit once coverage scaled by shade alpha
    // 160 is added. Starting from 20, the sum stays at about 180 and can be compared.
    low.memory[3] = 20;
    add("coverage added to memory alpha", shade, kTimesAlpha | kCoverageWrap, kNoDither, true, low);

    // Dither over a flat colour: magic square, Bayer, none; alpha pattern and
    // its inverse.
    PixelInputs flat = in;
    // Modulo 8 the channels leave 3, 5, 2 and 3, so red, green and blue do not all round up at the
    // same pattern values.
    flat.shade = {131, 141, 250, 163};
    add("dither magic square", shade, 0, (0u << 6) | (3u << 4), true, flat);
    add("dither Bayer", shade, 0, (1u << 6) | (3u << 4), true, flat);
    add("dither alpha pattern", shade, 0, (3u << 6) | (0u << 4), true, flat);
    // The inverse case also turns on the Bayer RGB dither, so here both the colour and the alpha
    // depend on the pixel's position.
    add("dither alpha inverse pattern", shade, 0, (1u << 6) | (1u << 4), true, flat);
    add("dither noise", shade, 0, (2u << 6) | (3u << 4), true, flat);
    cases.back().noiseDither = true;
    add("highlight mixed in by its alpha", shade, 0, kNoDither, false);
    // Red 255, green 32, blue 64 and alpha 128, about half. The reference knows nothing of
    // highlights, so the test mixes this in after calling it.
    cases.back().highlight = 0xFF204080;
    add("flat shade takes the first corner's colour", shade);
    cases.back().flat = true;
    // The shade alpha is the blender's A here. The other corners have alpha 0, so an interpolated
    // alpha would let the memory colour show through across the triangle.
    add("flat shade alpha into the blender", shade, kForce | blender(0, 2, 1, 0), kNoDither, false);
    cases.back().flat = true;
    // Odd red and even green and blue keep the halfway colour whole.
    PixelInputs viewed = in;
    // Halfway to red this is (201 + 255) / 2 = 228, 100 / 2 = 50 and 50 / 2 = 25, with no
    // remainder, so the comparison can be exact.
    viewed.shade = {201, 100, 50, 255};
    add("ubershader draw shown halfway to red", shade, 0, kNoDither, true, viewed);
    cases.back().viewed = true;
    Combine noise;
    // This computes noise * primitive alpha + shade, with alpha fixed at one.
    noise.a0 = 7, noise.c0 = 10, noise.d0 = 4, noise.ad0 = 6;
    PixelInputs dark = in;
    // The shade has to be dark so that no channel saturates: the largest offset is the primitive
    // alpha of 120, and 60 + 120 = 180. The base blue of 150 could reach 270 and clamp, and the
    // three channels would no longer share one offset.
    dark.shade = {20, 40, 60, 160};
    add("noise selector adds one offset to the three channels", noise, 0, kNoDither, true, dark);
    cases.back().noiseTerm = true;
    return cases;
}

// Fills that cannot become clears, drawn through the raster pipelines: fill
// triangles, and 16-bit fills whose two pixels differ. Each over its own cell
// of the 16-bit or the 32-bit colour image.
struct FillCase {
    std::string name;
    uint32_t word;
    // The pixel size code of the colour image: 2 means 16 bits a pixel and 3 means 32. addFills()
    // uses it to choose the framebuffer pair that draws the case.
    int siz;
    bool triangles; // drawn in a triangle projection, else as a rectangle
    uint32_t omL = 0;
    uint32_t omH = 0; // besides the fill cycle; dither fields have no effect
};

std::vector<FillCase> fillCases() {
    // None of these bits may influence a fill. The depth compare bit also tells drawTable() to put
    // a nearer depth in the cell first, so a fill that wrongly tested depth would leave the memory
    // colour behind.
    constexpr uint32_t kIgnored = OtherMode::kDepthCompare | OtherMode::kDepthUpdate | OtherMode::kCoverageWrap |
                                  OtherMode::kForceBlend | blender(1, 0, 1, 0);
    // In the 16-bit cases the two halves of the word differ, such as 0xF801 and 0x07C0, so
    // neighbouring columns get different colours and no single clear value can produce them.
    return {
        {"32-bit fill triangles", 0x12345678u, 3, true},
        {"32-bit fill ignores depth, coverage, blender and dither", 0x9ABCDE80u, 3, true, kIgnored, 0},
        {"16-bit fill rectangle of two colours by column", 0xF80107C0u, 2, false, 0, kNoDither},
        {"16-bit fill triangles", 0x003FF800u, 2, true, kIgnored, 1u << 6},
        {"16-bit fill rectangle ignores the blender", 0x07FFF83Eu, 2, false,
         OtherMode::kForceBlend | blender(1, 0, 1, 0), 0},
    };
}

struct TablePixels;

class RasterPixel : public strata::test::VulkanTest {
protected:
    std::unique_ptr<RenderBuffer> gpuBuffer(const void* bytes, uint64_t size, RenderBufferFlags flags) {
        return deviceBuffer(
            *device_, [this](const auto& record) { submitCommands(record); }, bytes, size, flags);
    }
    template <typename T>
    std::unique_ptr<RenderBuffer> gpuBuffer(const std::vector<T>& v, RenderBufferFlags flags) {
        return gpuBuffer(v.data(), v.size() * sizeof(T), flags);
    }
    // A 1 x 1 texture of one colour, left readable by shaders.
    std::unique_ptr<RenderTexture> texel(const Rgba8& c) {
        auto texture =
            strata::test::makeTexture(*device_, RenderFormat::R8G8B8A8_UNORM, RenderTextureFlags::NONE, 1, 1);
        // The upload buffer is released when this function returns, so submitCommands() must have
        // finished the copy by then. Only the first four of its 256 bytes are written.
        auto upload = device_->createBuffer({256, RenderHeapType::UPLOAD});
        const std::vector<uint8_t> bytes = {uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2]), uint8_t(c[3])};
        strata::test::upload(*upload, bytes);
        submitCommands([&](RenderCommandList& list) {
            const RenderBufferBarrier source = {upload.get(), RenderBufferAccess::READ};
            const RenderTextureBarrier destination = {texture.get(), RenderTextureLayout::COPY_DEST};
            // The copy needs the buffer readable and the texture in the copy layout first. The
            // second barrier then moves the texture to the layout in which the draws sample it.
            list.barriers(RenderBarrierStages::COPY, &source, 1, &destination, 1);
            list.copyTextureRegion(strata::test::subresourceOf(texture.get()),
                                   strata::test::footprintOf(upload.get(), RenderFormat::R8G8B8A8_UNORM, 1, 1, 1));
            const RenderTextureBarrier read = {texture.get(), RenderTextureLayout::SHADER_READ};
            list.barriers(RenderBarrierStages::GRAPHICS, nullptr, 0, &read, 1);
        });
        return texture;
    }
    TablePixels drawTable(ShaderLibrary& library, RasterShaderCache& cache,
                          const std::function<void(const std::vector<ShaderDescription>&)>& prepare,
                          bool viewUbershaders = false);
    template <typename T>
    std::vector<T> read(RenderTexture* texture, RenderFormat format) {
        // The buffer is sized for four bytes a pixel, 64 * 48 * 4 = 12288 in all, so neither the
        // format nor T may be larger than that.
        auto readback = device_->createBuffer({kWidth * kHeight * 4, RenderHeapType::READBACK});
        submitCommands([&](RenderCommandList& list) {
            strata::test::recordReadback(list, texture, readback.get(), format, kWidth, kHeight);
        });
        return strata::test::readBack<T>(*readback, kWidth * kHeight);
    }
};

std::array<float, 4> unit(const Rgba8& c) {
    return {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, c[3] / 255.0f};
}

uint32_t packed(const Rgba8& c) {
    // Red goes to the top byte, as in a 32-bit fill word. Pixels read back have the opposite
    // order, with red in the lowest byte, as TablePixels::at() expects. Channels must lie in 0 to
    // 255, because they are not masked.
    return (uint32_t(c[0]) << 24) | (uint32_t(c[1]) << 16) | (uint32_t(c[2]) << 8) | uint32_t(c[3]);
}

void copyColor(float* to, const Rgba8& c) {
    // Writes four floats, so the destination needs room for alpha even where the caller cares only
    // about RGB.
    const auto u = unit(c);
    std::copy(u.begin(), u.end(), to);
}

// The cell of draw `n`, and the two triangles covering it at depth z.
FixedPointRect cellRect(uint32_t n) {
    const int32_t x = int32_t(n % kColumns * kCell), y = int32_t(n / kColumns * kCell);
    // Rectangle coordinates carry two fractional bits, hence the factor 4. Cell 17 is column 1 of
    // row 1, so it starts at pixel (4, 4) and its rectangle runs from 16 to 32 on both axes.
    return FixedPointRect(x * 4, y * 4, (x + int32_t(kCell)) * 4, (y + int32_t(kCell)) * 4);
}

// Corners past each triangle's first take `others` when given.
void cellQuad(std::vector<float>& positions, std::vector<float>& colors, uint32_t n, float z, const Rgba8& color,
              bool reversed, const Rgba8* others = nullptr) {
    const float x0 = float(n % kColumns * kCell), y0 = float(n / kColumns * kCell);
    const float x1 = x0 + kCell, y1 = y0 + kCell;
    float corners[6][2] = {{x0, y0}, {x1, y0}, {x0, y1}, {x1, y0}, {x1, y1}, {x0, y1}};
    // Swapping the last two corners of each triangle turns its winding round but covers the same
    // pixels. Corners 0 and 3 stay in place, so the flat shade colour still comes from the same
    // vertices.
    if (reversed) {
        std::swap(corners[1], corners[2]);
        std::swap(corners[4], corners[5]);
    }
    const auto u = unit(color);
    const auto o = unit(others != nullptr ? *others : color);
    // Each quad adds six positions of four floats and six colours of four floats. Scene::quad()
    // depends on that count when it works out where a draw starts.
    for (uint32_t i = 0; i < 6; i++) {
        positions.insert(positions.end(), {corners[i][0], corners[i][1], z, 1.0f});
        const auto& c = i % 3 == 0 ? u : o;
        colors.insert(colors.end(), c.begin(), c.end());
    }
}

// A draw as the renderer gets it, and the per-call records the shader reads.
struct Scene {
    Workload workload;
    // params and rdp grow together, one entry for each call, because callIndex selects the entry
    // in both. Adding to only one of them would shift the records of later draws.
    std::vector<RenderParams> params;
    std::vector<RDPParams> rdp;
    std::vector<float> positions, colors;
    uint32_t quads = 0;
    FixedPointRect whole{0, 0, kWidth * 4, kHeight * 4};

    DrawCall call(uint32_t ccL, uint32_t ccH, uint32_t omL, uint32_t omH, const PixelInputs& in) {
        DrawCall c;
        c.ccL = ccL;
        c.ccH = ccH;
        c.omL = omL;
        c.omH = omH;
        c.rect = whole;
        c.scissor = whole;
        c.triangleCount = 2;
        c.tileIndex = 0;
        c.tileCount = 2;
        // The index is taken before the push, so it names the entry added just below.
        c.callIndex = uint32_t(params.size());
        c.renderParams = {ccL, ccH, omL, omH, kSmoothShade};
        params.push_back(c.renderParams);
        RDPParams r{};
        copyColor(r.primColor, in.prim);
        // The LOD fraction is divided by 256 while colours are divided by 255, so 0x40 becomes
        // exactly 0.25.
        r.primLOD[0] = float(in.primLodFraction) / 256.0f;
        copyColor(r.envColor, in.env);
        copyColor(r.fogColor, in.fog);
        copyColor(r.blendColor, in.blend);
        for (int i = 0; i < 3; i++) {
            r.keyCenter[i] = float(in.keyCenter[i]) / 255.0f;
            r.keyScale[i] = float(in.keyScale[i]) / 255.0f;
        }
        r.convertK[4] = in.k4;
        r.convertK[5] = in.k5;
        rdp.push_back(r);
        return c;
    }
    DrawCall fill(uint32_t cell, const Rgba8& color) {
        // Even a fill takes a parameter and an RDP record, here from default inputs, so that the
        // indices of the calls after it stay in step. It adds no vertices and is described by its
        // rectangle alone.
        DrawCall c = call(0, 0, 0, kFill, PixelInputs{});
        c.fillColor = packed(color);
        c.rect = cellRect(cell);
        return c;
    }
    DrawCall quad(uint32_t cell, float z, uint32_t ccL, uint32_t ccH, uint32_t omL, uint32_t omH, const PixelInputs& in,
                  uint32_t flags = kSmoothShade, bool reversed = false, const Rgba8* others = nullptr) {
        DrawCall c = call(ccL, ccH, omL, omH, in);
        c.renderParams.flags = flags;
        // call() has already stored a copy of the parameters, so the flags must be changed both in
        // the draw and in that copy. Otherwise the CPU side and the shader would see different
        // flags.
        params.back().flags = flags;
        // Read before quads is increased: the third quad, with two before it, starts at vertex 12.
        c.triangleIndexStart = quads * 6;
        cellQuad(positions, colors, cell, z, in.shade, reversed, others);
        quads++;
        return c;
    }
};

struct TablePixels {
    std::vector<uint32_t> pixels;
    std::vector<PixelCase> cases;
    std::vector<FillCase> fills;
    std::vector<uint32_t> fillCells; // the cell of each of `fills`
    uint32_t fillCell = 0;
    Rgba8 fillColor{};
    uint32_t depthCells[2] = {};
    uint32_t cullCells[2] = {};
    Rgba8 writer{}, nearPrim{};

    Rgba8 at(uint32_t n, uint32_t x, uint32_t y) const {
        // Rows are stored one after another, 64 pixels each. For cell 17 and x = y = 0 the index
        // is 4 * 64 + 4 = 260.
        const uint32_t p = pixels[(n / kColumns * kCell + y) * kWidth + n % kColumns * kCell + x];
        return Rgba8{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), int(p >> 24)};
    }
};

// Draws the whole table; `prepare` sees every description first (the
// specialised check compiles them there).
TablePixels RasterPixel::drawTable(ShaderLibrary& library, RasterShaderCache& cache,
                                   const std::function<void(const std::vector<ShaderDescription>&)>& prepare,
                                   bool viewUbershaders) {
    RenderWorker worker(device_.get(), "Test", RenderCommandListType::DIRECT);

    RenderTarget color(0x100000, RenderTarget::kColor, Multisampling{}, false);
    RenderTarget depth(0x200000, RenderTarget::kDepth, Multisampling{}, false);
    {
        RenderWorkerExecution execution(&worker);
        color.setupColor(&worker, kWidth, kHeight);
        depth.setupDepth(&worker, kWidth, kHeight);
    }
    FramebufferStorageCache storages(device_.get());
    FramebufferStorageKey depthOnlyKey;
    depthOnlyKey.depthKey = {0x200000, kWidth, 2, 2};
    FramebufferStorageKey bothKey = depthOnlyKey;
    bothKey.colorKey = {0x100000, kWidth, 3, 0};
    // These references are used until the pairs are recorded, although more storages are requested
    // in between, so the cache has to keep its entries in place.
    FramebufferStorage& depthOnly = storages.get(depthOnlyKey, nullptr, &depth);
    FramebufferStorage& both = storages.get(bothKey, &color, &depth);
    // The same targets as a 16-bit colour image.
    FramebufferStorageKey sixteenKey = depthOnlyKey;
    // This key has the same address and colour target as the 32-bit one. The 16-bit fills
    // therefore land in the same texture as the rest of the table, and one readback covers both.
    sixteenKey.colorKey = {0x100000, kWidth, 2, 1};
    FramebufferStorage& sixteen = storages.get(sixteenKey, &color, &depth);

    const PixelInputs base = baseInputs();
    auto texture0 = texel(base.texel0);
    auto texture1 = texel(base.texel1);

    Scene s;
    s.workload.drawData.rspViewports.push_back(
        {{kWidth / 2.0f, kHeight / 2.0f, 1}, {kWidth / 2.0f, kHeight / 2.0f, 0}});
    s.workload.drawData.viewportClipRatios.push_back({1, 1, -1, -1});
    s.workload.drawData.viewportOrigins.push_back(kNoOrigin);

    // The first pair has the depth image as its colour image, so a fill there sets the starting
    // depth for the later draws. Adding a pair can move the existing ones, so the reference to
    // each is used only until the next one is added.
    s.workload.addFramebufferPair(0x200000, 0, 2, kWidth, 0x200000);
    FramebufferPair& pair0 = s.workload.currentFramebufferPair();
    pair0.scissorRect = s.whole;
    pair0.projections[pair0.addProjection(0, Projection::Rectangle)].rect = s.whole;
    DrawCall farFill = s.call(0, 0, 0, kFill, PixelInputs{});
    farFill.fillColor = 0xFFFC; // depth 1.0
    pair0.addDrawCall(farFill);

    s.workload.addFramebufferPair(0x100000, 0, 3, kWidth, 0x200000);
    FramebufferPair& pair1 = s.workload.currentFramebufferPair();
    pair1.scissorRect = s.whole;
    pair1.projections[pair1.addProjection(0, Projection::Rectangle)].rect = s.whole;

    const std::vector<PixelCase> cases = pixelCases();
    std::vector<Rgba8> expectedFill;
    uint32_t cell = 0;
    for (const PixelCase& c : cases) {
        // The fill comes first and gives the blender and rejected pixels a known background. Cells
        // are handed out from zero in table order, so case n lies in cell n.
        pair1.addDrawCall(s.fill(cell, c.in.memory));
        // A flat draw's other corners carry a colour a smooth one would blend in.
        const Rgba8 others = {0, 255, 0, 0};
        DrawCall draw = s.quad(cell, 0.5f, c.combine.low(), c.combine.high(), c.omL, c.omH, c.in,
                               c.flat ? 0u : kSmoothShade, false, c.flat ? &others : nullptr);
        draw.highlightColor = c.highlight;
        pair1.addDrawCall(draw);
        cell++;
    }
    // A fill of its own, and primitive depth against a depth writer at 0.5:
    // 0.25 passes the compare, 0.75 fails; the writer alone is the base.
    const uint32_t fillCell = cell++;
    const Rgba8 fillColor = {12, 34, 56, 78};
    pair1.addDrawCall(s.fill(fillCell, fillColor));
    Combine shadeOnly;
    shadeOnly.d0 = 4, shadeOnly.ad0 = 4;
    const uint32_t depthCells[2] = {cell, cell + 1};
    cell += 2;
    PixelInputs writer = base;
    writer.shade = {0, 0, 255, 255};
    PixelInputs nearPrim = base;
    nearPrim.shade = {0, 255, 0, 255};
    PixelInputs farPrim = base;
    farPrim.shade = {255, 0, 0, 255};
    const uint32_t primDepth = OtherMode::kDepthCompare | OtherMode::kDepthSourcePrim;
    // Both prim quads have a vertex depth of 0.1, which would pass in front of the writer's 0.5 in
    // either cell. The second can fail only if the primitive depth of 0.75 is the one compared.
    for (uint32_t i = 0; i < 2; i++) {
        pair1.addDrawCall(
            s.quad(depthCells[i], 0.5f, shadeOnly.low(), shadeOnly.high(), OtherMode::kDepthUpdate, kNoDither, writer));
        DrawCall prim = s.quad(depthCells[i], 0.1f, shadeOnly.low(), shadeOnly.high(), primDepth, kNoDither,
                               i == 0 ? nearPrim : farPrim);
        // quad() has just added this draw's record, so back() is the right one only until another
        // call is made.
        s.rdp.back().primDepth[0] = i == 0 ? 0.25f : 0.75f;
        pair1.addDrawCall(prim);
    }
    // Culling by facing: of the two windings exactly one is drawn.
    const uint32_t cullCells[2] = {cell, cell + 1};
    cell += 2;
    for (uint32_t i = 0; i < 2; i++) {
        pair1.addDrawCall(s.fill(cullCells[i], fillColor));
        // Bit 4u asks for culling by facing, and the second cell gets the reversed winding. The
        // test accepts either winding as the visible one, provided the other is dropped.
        pair1.addDrawCall(s.quad(cullCells[i], 0.5f, shadeOnly.low(), shadeOnly.high(), 0, kNoDither, nearPrim,
                                 kSmoothShade | 4u, i == 1));
    }
    // Fills through the raster pipelines, each cell first cleared to the
    // memory colour and, for the depth row, given a nearer depth than the fill.
    const std::vector<FillCase> fills = fillCases();
    std::vector<uint32_t> fillCells;
    for (const FillCase& f : fills) {
        fillCells.push_back(cell);
        pair1.addDrawCall(s.fill(cell, base.memory));
        if ((f.omL & OtherMode::kDepthCompare) != 0) {
            // The quad at 0.1 leaves a depth nearer than the fill's 0.5, but it also paints the
            // cell with the shade colour. The second fill puts the memory colour back.
            pair1.addDrawCall(
                s.quad(cell, 0.1f, shadeOnly.low(), shadeOnly.high(), OtherMode::kDepthUpdate, kNoDither, base));
            pair1.addDrawCall(s.fill(cell, base.memory));
        }
        cell++;
    }
    const auto addFills = [&](FramebufferPair& pair, int siz) {
        // Rectangles and triangles go into separate projections, since the kind belongs to the
        // projection and not to the draw. Both kinds use the same six-vertex quads.
        for (bool triangles : {false, true}) {
            pair.projections[pair.addProjection(0, triangles ? Projection::Triangle : Projection::Rectangle)].rect =
                s.whole;
            for (size_t i = 0; i < fills.size(); i++) {
                const FillCase& f = fills[i];
                if (f.siz == siz && f.triangles == triangles) {
                    DrawCall draw = s.quad(fillCells[i], 0.5f, 0, 0, f.omL, kFill | f.omH, base);
                    draw.fillColor = f.word;
                    pair.addDrawCall(draw);
                }
            }
        }
    };
    // This must come before the third pair is added, as that may move the storage pair1 refers to.
    addFills(pair1, 3);
    s.workload.addFramebufferPair(0x100000, 0, 2, kWidth, 0x200000);
    FramebufferPair& pair2 = s.workload.currentFramebufferPair();
    pair2.scissorRect = s.whole;
    addFills(pair2, 2);
    // Running out of cells would put draws below the bottom of the target. The present table uses
    // 126 of the 192.
    EXPECT_LE(cell, kColumns * kRows);
    std::vector<ShaderDescription> descriptions;
    // By index: adding the third pair may have moved the first two.
    for (uint32_t p = 0; p < 3; p++) {
        for (const Projection& projection : s.workload.fbPairs[p].projections) {
            for (uint32_t i = 0; i < projection.drawCallCount && i < projection.drawCalls.size(); i++) {
                const DrawCall& c = projection.drawCalls[i];
                descriptions.push_back({c.ccL, c.ccH, c.omL, c.omH, c.renderParams.flags});
            }
        }
    }
    // The callback runs before the renderer builds its instructions, so pipelines compiled in it
    // are ready when the draws choose theirs. The list has one description for each draw, with
    // repeats left in.
    if (prepare) {
        prepare(descriptions);
    }

    // Positions have four floats and texture coordinates two, hence half the size. A 1 x 1 texture
    // has one texel, so any coordinate inside it gives the same colour.
    const std::vector<float> texcoords(s.positions.size() / 2, 0.5f);
    const std::vector<uint32_t> faces = {0};
    const auto vertexFlags = RenderBufferFlags::VERTEX | RenderBufferFlags::STORAGE;
    auto posBuffer = gpuBuffer(s.positions, vertexFlags);
    auto tcBuffer = gpuBuffer(texcoords, vertexFlags);
    auto colBuffer = gpuBuffer(s.colors, vertexFlags);
    auto faceBuffer = gpuBuffer(faces, RenderBufferFlags::INDEX | RenderBufferFlags::STORAGE);
    auto testedBuffer =
        gpuBuffer(faces, RenderBufferFlags::INDEX | RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);
    auto rdpBuffer = gpuBuffer(s.rdp, RenderBufferFlags::STORAGE);
    auto paramsBuffer = gpuBuffer(s.params, RenderBufferFlags::STORAGE);
    const std::vector<RDPTile> rdpTiles(2);
    std::vector<GPUTile> gpuTiles(2, GPUTile{{1, 1}, {1, 1}, {0, 0}, {~0u, ~0u}, 0, {1, 1, 1}, 0});
    // Each call uses tiles 0 and 1. Tile 1 has to point at the second texture slot, or texel 1
    // would read the same colour as texel 0.
    gpuTiles[1].textureIndex = 1;
    auto rdpTileBuffer = gpuBuffer(rdpTiles, RenderBufferFlags::STORAGE);
    auto gpuTileBuffer = gpuBuffer(gpuTiles, RenderBufferFlags::STORAGE);

    FramebufferRenderer renderer(device_.get(), &library);
    std::mutex cacheMutex;
    TextureCacheTables tables;
    tables.versions = {1, 1};
    tables.textures = {{texture0.get()}, {texture1.get()}};
    tables.setVersion = 1;
    renderer.updateTextureCache(tables, cacheMutex);
    // The order of the renderer calls matters: textures, framebuffer reset and vertex buffers come
    // before the pair instructions, which in turn come before the uploads and the recording.
    renderer.resetFramebuffers(&worker, viewUbershaders, 1.0f, Multisampling{});
    FramebufferRenderer::VertexBuffers v;
    v.rectPositions = posBuffer.get();
    v.rectTexcoords = tcBuffer.get();
    v.rectColors = colBuffer.get();
    v.rectVertexCount = s.quads * 6;
    v.trianglePositions = posBuffer.get();
    v.triangleTexcoords = tcBuffer.get();
    v.triangleColors = colBuffer.get();
    v.triangleVertexCount = s.quads * 6;
    v.indexBuffer = faceBuffer.get();
    v.indexBufferBytes = 4;
    v.testedIndexBuffer = testedBuffer.get();
    v.testedIndexBytes = 4;
    v.sourceFaceIndices = faceBuffer.get();
    renderer.setVertexBuffers(v);
    // The storage at each index must suit the pair of the same index: depth alone, 32-bit colour,
    // then 16-bit colour.
    FramebufferStorage* pairStorages[3] = {&depthOnly, &both, &sixteen};
    for (uint32_t p = 0; p < 3; p++) {
        FramebufferRenderer::PairParams pp;
        pp.worker = &worker;
        pp.storage = pairStorages[p];
        pp.workload = &s.workload;
        pp.pairIndex = p;
        pp.nativeWidth = kWidth;
        pp.nativeHeight = kHeight;
        pp.targetWidth = kWidth;
        pp.targetHeight = kHeight;
        pp.rasterShaderCache = &cache;
        renderer.buildPairInstructions(pp);
    }
    renderer.submitUploads(&worker, {rdpBuffer.get(), rdpTileBuffer.get(), gpuTileBuffer.get(), paramsBuffer.get()});
    worker.commandList->begin();
    renderer.updateBuffers(&worker, {}, nullptr, nullptr);
    // Pair 0 must be recorded first, because it sets the depth the second pair tests against. Pair
    // 2 draws into the colour texture pair 1 has written.
    renderer.recordFramebufferPair(&worker, 0);
    renderer.recordFramebufferPair(&worker, 1);
    renderer.recordFramebufferPair(&worker, 2);
    worker.commandList->end();
    // The command list reads the uploaded data, so the uploaders have to finish before it is
    // executed. The buffers and textures above are locals and must live until wait() returns.
    renderer.waitForUploaders();
    worker.execute();
    EXPECT_TRUE(worker.wait());

    TablePixels out;
    out.pixels = read<uint32_t>(color.texture.get(), RenderFormat::R8G8B8A8_UNORM);
    out.cases = cases;
    out.fills = fills;
    out.fillCells = fillCells;
    out.fillCell = fillCell;
    out.fillColor = fillColor;
    out.depthCells[0] = depthCells[0];
    out.depthCells[1] = depthCells[1];
    out.cullCells[0] = cullCells[0];
    out.cullCells[1] = cullCells[1];
    out.writer = writer.shade;
    out.nearPrim = nearPrim.shade;
    return out;
}

struct UberSetup {
    explicit UberSetup(uint32_t compileThreads = 1) : cache(compileThreads, 2) {}
    // Declared before the cache so that it is destroyed after it: the tests pass the library's
    // address to the cache in setup().
    ShaderLibrary library{false, false};
    RasterShaderCache cache;
};

TEST_F(RasterPixel, TableOfDrawsMatchesTheReference) {
    UberSetup u;
    u.library.setupCommonShaders(*interface_, *device_);
    u.library.setupMultisamplingShaders(*interface_, *device_, Multisampling{});
    u.cache.setup(device_.get(), RenderShaderFormat::SPIRV, &u.library, Multisampling{});
    // The ubershader's threads are joined before anything is drawn, so the draws do not race with
    // its creation.
    u.cache.getUber()->joinThreads();
    const TablePixels t = drawTable(u.library, u.cache, nullptr);
    std::vector<int> noiseOffsets;
    for (uint32_t n = 0; n < t.cases.size(); n++) {
        const PixelCase& c = t.cases[n];
        for (uint32_t y = 0; y < kCell; y++) {
            for (uint32_t x = 0; x < kCell; x++) {
                const uint32_t px = n % kColumns * kCell + x, py = n / kColumns * kCell + y;
                // The reference takes pixel coordinates on the whole target and not within the
                // cell, because the dither patterns depend on them.
                Rgba8 want = referencePixel(c.combine.low(), c.combine.high(), c.omL, c.omH, c.in, int(px), int(py));
                if (c.highlight != 0) {
                    const int h[4] = {int(c.highlight >> 24), int((c.highlight >> 16) & 0xFF),
                                      int((c.highlight >> 8) & 0xFF), int(c.highlight & 0xFF)};
                    for (int ch = 0; ch < 4; ch++) {
                        // Adding 127 rounds the division to the nearest value. Red 130 under
                        // highlight red 255 with alpha 128 gives (130 * 127 + 255 * 128 + 127) /
                        // 255 = 193.
                        want[ch] = (want[ch] * (255 - h[3]) + h[ch] * h[3] + 127) / 255;
                    }
                }
                const Rgba8 got = t.at(n, x, y);
                if (c.noiseTerm) {
                    // Red determines the offset, and green and blue must show the same one within
                    // a rounding step. Noise computed separately for each channel would fail here.
                    const int offset = got[0] - c.in.shade[0];
                    EXPECT_TRUE(offset >= 0 && offset <= c.in.prim[3]) << c.name << " offset " << offset;
                    for (int ch = 1; ch < 3; ch++) {
                        EXPECT_NEAR(got[ch] - c.in.shade[ch], offset, 1) << c.name << " channel " << ch;
                    }
                    EXPECT_EQ(got[3], 255) << c.name;
                    noiseOffsets.push_back(offset);
                    continue;
                }
                if (c.noiseDither) {
                    // The same noise offset for the three channels.
                    bool found = false;
                    for (int d = 0; d < 8; d++) {
                        const Rgba8 dithered = {dither5(c.in.shade[0], d), dither5(c.in.shade[1], d),
                                                dither5(c.in.shade[2], d), c.in.shade[3]};
                        // Alpha must match too, since this case leaves alpha dithering off.
                        found = found || got == dithered;
                    }
                    EXPECT_TRUE(found) << c.name << " at (" << x << ", " << y << ")";
                    continue;
                }
                for (int ch = 0; ch < 4; ch++) {
                    EXPECT_NEAR(got[ch], want[ch], c.exact ? 0 : 1)
                        << c.name << " at (" << x << ", " << y << ") channel " << ch;
                }
            }
        }
    }
    for (size_t i = 0; i < t.fills.size(); i++) {
        const FillCase& f = t.fills[i];
        const uint32_t n = t.fillCells[i];
        for (uint32_t y = 0; y < kCell; y++) {
            for (uint32_t x = 0; x < kCell; x++) {
                const int px = int(n % kColumns * kCell + x);
                // The absolute column decides which half of a 16-bit word a pixel gets.
                EXPECT_EQ(t.at(n, x, y), fillPixel(f.word, f.siz, px)) << f.name << " at (" << x << ", " << y << ")";
            }
        }
    }
    // Noise differs from pixel to pixel.
    std::sort(noiseOffsets.begin(), noiseOffsets.end());
    // std::unique removes only neighbouring duplicates, hence the sort. More than one distinct
    // offset must remain among the cell's 16 pixels.
    EXPECT_GT(std::unique(noiseOffsets.begin(), noiseOffsets.end()) - noiseOffsets.begin(), 1);
    for (uint32_t y = 0; y < kCell; y++) {
        for (uint32_t x = 0; x < kCell; x++) {
            EXPECT_EQ(t.at(t.fillCell, x, y), t.fillColor);
            EXPECT_EQ(t.at(t.depthCells[0], x, y), t.nearPrim) << "primitive depth 0.25 passes";
            EXPECT_EQ(t.at(t.depthCells[1], x, y), t.writer) << "primitive depth 0.75 fails";
            const bool first = t.at(t.cullCells[0], x, y) == t.nearPrim,
                       second = t.at(t.cullCells[1], x, y) == t.nearPrim;
            // Which winding survives is left open, but it must be the same one for the whole cell,
            // as the check runs at each pixel. The cell that was culled must still show its fill
            // colour.
            EXPECT_NE(first, second) << "one winding is culled";
            EXPECT_EQ(t.at(t.cullCells[first ? 1 : 0], x, y), t.fillColor);
        }
    }
}

TEST_F(RasterPixel, ShownUbershaderDrawsMixHalfwayToRed) {
    UberSetup u;
    u.library.setupCommonShaders(*interface_, *device_);
    u.library.setupMultisamplingShaders(*interface_, *device_, Multisampling{});
    u.cache.setup(device_.get(), RenderShaderFormat::SPIRV, &u.library, Multisampling{});
    u.cache.getUber()->joinThreads();
    const TablePixels t = drawTable(u.library, u.cache, nullptr, true);
    for (uint32_t n = 0; n < t.cases.size(); n++) {
        const PixelCase& c = t.cases[n];
        // For the other cases half of a channel may not be a whole number, so an exact comparison
        // would depend on rounding.
        if (!c.viewed) {
            continue;
        }
        for (uint32_t y = 0; y < kCell; y++) {
            for (uint32_t x = 0; x < kCell; x++) {
                const uint32_t px = n % kColumns * kCell + x, py = n / kColumns * kCell + y;
                Rgba8 want = referencePixel(c.combine.low(), c.combine.high(), c.omL, c.omH, c.in, int(px), int(py));
                // Alpha is left out, since the tint changes only the colour channels.
                for (int ch = 0; ch < 3; ch++) {
                    want[ch] = (want[ch] + (ch == 0 ? 255 : 0)) / 2;
                }
                EXPECT_EQ(t.at(n, x, y), want) << c.name << " at (" << x << ", " << y << ")";
            }
        }
    }
    // Fills are clears, not ubershader draws.
    EXPECT_EQ(t.at(t.fillCell, 0, 0), t.fillColor);
}

TEST_F(RasterPixel, ModulesValidateAndKeepNoLoopsOrConstantInstructions) {
    RASTER_REQUIRE_TOOL("spirv-val");
    RASTER_REQUIRE_TOOL("spirv-dis");
    const ScratchFolder scratch;
    const std::string dir = scratch.path.string();
    for (const Module& m : kModules) {
        const std::string path = dir + "/" + m.name + ".spv";
        // The external tools work on files, so each module is written to the scratch folder first.
        writeFile(path, m.spirv());
        const std::string text = checkModule(path, m.name);
        for (uint32_t id = 0; id < 5; id++) {
            // Specialisable pixel modules must declare the constants 0 to 4, while vertex modules
            // declare just 0, 1 and 4. The comparison works both ways, so an unexpected constant
            // in a module fails as well as a missing one.
            const bool declared = m.specialisable && (!m.vertex || id == 0 || id == 1 || id == 4);
            EXPECT_EQ(text.find("SpecId " + std::to_string(id)) != std::string::npos, declared)
                << m.name << " SpecId " << id;
        }
    }
}

TEST_F(RasterPixel, SpecialisedModulesGiveTheUbershadersPixels) {
    UberSetup u;
    u.library.setupCommonShaders(*interface_, *device_);
    u.library.setupMultisamplingShaders(*interface_, *device_, Multisampling{});
    u.cache.setup(device_.get(), RenderShaderFormat::SPIRV, &u.library, Multisampling{});
    u.cache.getUber()->joinThreads();
    const TablePixels uber = drawTable(u.library, u.cache, nullptr);

    UberSetup s(3);
    // A separate library and cache keep the two runs apart, so nothing the first table built can
    // serve the second.
    s.library.setupCommonShaders(*interface_, *device_);
    s.library.setupMultisamplingShaders(*interface_, *device_, Multisampling{});
    s.cache.setup(device_.get(), RenderShaderFormat::SPIRV, &s.library, Multisampling{});
    s.cache.getUber()->joinThreads();
    SpecialisedBuilds builds(s.cache);
    // The counters are shared by all renderers and already include the first table, so only the
    // difference across the second run counts.
    const FramebufferRenderer::Counters before = FramebufferRenderer::counters();
    const TablePixels specialised =
        drawTable(s.library, s.cache, [&](const std::vector<ShaderDescription>& ds) { builds.compileAll(ds); });
    // Every description was built first: no draw fell back to the ubershader.
    const FramebufferRenderer::Counters after = FramebufferRenderer::counters();
    EXPECT_EQ(after.uberFallbacks, before.uberFallbacks);
    EXPECT_EQ(after.substituted, before.substituted);
    // Guards the two checks above, which would also hold if no draws had been counted at all.
    EXPECT_GT(after.drawCalls, before.drawCalls);
    for (uint32_t n = 0; n < uber.cases.size(); n++) {
        for (uint32_t y = 0; y < kCell; y++) {
            for (uint32_t x = 0; x < kCell; x++) {
                // No tolerance is given, even in the noise cases: both shader forms must round
                // alike and produce the same noise at the same pixel.
                EXPECT_EQ(specialised.at(n, x, y), uber.at(n, x, y)) << uber.cases[n].name << " at " << x << ", " << y;
            }
        }
    }
    std::vector<uint32_t> others = {uber.fillCell, uber.depthCells[0], uber.depthCells[1], uber.cullCells[0],
                                    uber.cullCells[1]};
    others.insert(others.end(), uber.fillCells.begin(), uber.fillCells.end());
    for (uint32_t n : others) {
        // Two neighbouring pixels are enough here, because they take in both halves of a 16-bit
        // fill word.
        for (uint32_t x = 0; x < 2; x++) {
            EXPECT_EQ(specialised.at(n, x, 0), uber.at(n, x, 0)) << n << " at " << x;
        }
    }
}

} // namespace
} // namespace Glint::test
