// Texture sampling of the raster pixel stage on the driver under validation:
// small hand-made textures put into TMEM by the RDP's loads, entered in the
// texture cache by its upload thread, drawn as one table of textured cells
// through the framebuffer renderer and read back against the integer tile
// arithmetic of raster_texture_reference.h.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "device_buffers.h"
#include "framebuffers/framebuffer_manager.h"
#include "framebuffers/framebuffer_storage_cache.h"
#include "framebuffers/render_target.h"
#include "raster/framebuffer_renderer.h"
#include "raster/raster_shader_cache.h"
#include "raster_modules.h"
#include "raster_texture_reference.h"
#include "shaders/shader_library.h"
#include "state/state.h"
#include "testsupport/rdram_fixture.h"
#include "textures/texture_cache.h"
#include "textures/tmem_loads.h"
#include "vulkan_commands_support.h"
#include "vulkan_fixture.h"
#include "workers/render_worker.h"

namespace Glint::test {
namespace {

using namespace strata;

// The table is 8 x 8 cells of 8 x 8 pixels, a 64 x 64 target that holds 64 cells. A cell numbered
// 64 or more would lie below the target, and reading it back would run past the pixels, so the
// tests assert their count before they draw.
constexpr uint32_t kTextureCell = 8;
constexpr uint32_t kTextureColumns = 8;
constexpr uint32_t kTextureRows = 8;
constexpr uint32_t kTextureWidth = kTextureCell * kTextureColumns;
constexpr uint32_t kTextureHeight = kTextureCell * kTextureRows;
// Both two-bit dither selectors of the high mode word are set to 3, which turns dithering off. Any
// dither would add noise to the texels and break the exact comparison of the point-sampled cells.
constexpr uint32_t kTextureNoDither = (3u << 6) | (3u << 4);
// Both images lie below the colour and depth addresses that drawCells uses, 0x200000 and 0x300000.
// The 512 palette bytes start well past the largest texture, which is 8 x 8 texels of 4 bytes.
constexpr uint32_t kTextureImage = 0x100000;
constexpr uint32_t kPaletteImage = 0x180000;
constexpr uint32_t kTextureLOD = 1u << 16;

// These are the RDP's own format codes and go into the tile descriptors unchanged, so the gap at 1
// must stay.
enum : uint8_t { kRGBA = 0, kCI = 2, kIA = 3, kI = 4 };
// A size code n means 4 << n bits per texel, which renderTile and loadTmem rely on: k16 gives 4 <<
// 2 = 16.
enum : uint8_t { k4 = 0, k8 = 1, k16 = 2, k32 = 3 };
// Mirror and clamp are separate bits and may be combined, as the "mirror and clamp" case does.
// Wrap is the absence of both.
enum : uint8_t { kWrap = 0, kMirror = 1, kClamp = 2 };

// One cell: a texture image loaded into TMEM and the render tile sampling it
// with S = s0 + dsdx * x + dsdy * y (s10.5), T likewise.
struct TextureCase {
    // rawCases picks its cases by this name, and failures print it. The cases are built with
    // designated initialisers, so the order of the fields here fixes the order in which each case
    // may set them.
    std::string name;
    uint8_t fmt = kRGBA, siz = k16;
    uint32_t tlut = 0;
    uint16_t width = 8, height = 8; // texels loaded and decoded
    // A mask is the base-two logarithm of the repeat: 3 wraps every 8 texels, which matches the
    // default width and height. A mask of 0 clamps whatever cms or cmt says.
    uint8_t cms = kWrap, cmt = kWrap, masks = 3, maskt = 3, shifts = 0, shiftt = 0;
    // Tile bounds have two fraction bits and are inclusive, so 7 << 2 is the eighth texel.
    uint16_t uls = 0, ult = 0, lrs = 7 << 2, lrt = 7 << 2;
    TextureFilter filter = TextureFilter::Point;
    // The defaults step one texel per pixel, 32 being 1.0 in s10.5, with S following x and T
    // following y. These are coordinates before the tile's shift and before uls and ult are
    // subtracted.
    int32_t s0 = 0, t0 = 0, dsdx = 32, dtdx = 0, dsdy = 0, dtdy = 32;
    bool copy = false;
    bool raw = false;   // sampled from the raw TMEM bytes
    bool block = false; // loaded by LoadBlock instead of LoadTile
    bool triangles = false;
    // 0 leaves the tile without a fixed sampler. nativeCases gives the values 1 to 9.
    uint32_t nativeSampler = 0;
    uint8_t palette = 0;
};

// Builds the one descriptor shared by the load, the GPU tile and the reference, so the three can't
// disagree about the layout. The tile's TMEM address is left at its default.
TileDescriptor renderTile(const TextureCase& c) {
    TileDescriptor d;
    d.fmt = c.fmt;
    d.siz = c.siz;
    // A 32-bit texel is split over the two halves of TMEM with 16 bits in each, so its line counts
    // 16 bits per texel.
    const uint32_t bits = c.siz == k32 ? 16 : (4u << c.siz);
    // The line is in 64-bit words, rounded up: 8 texels of 16 bits take (128 + 63) / 64 = 2 words,
    // and 8 texels of 4 bits take 1.
    d.line = uint16_t(std::max<uint32_t>(1, (uint32_t(c.width) * bits + 63) / 64));
    d.palette = c.palette;
    d.cms = c.cms;
    d.cmt = c.cmt;
    d.masks = c.masks;
    d.maskt = c.maskt;
    d.shifts = c.shifts;
    d.shiftt = c.shiftt;
    d.uls = c.uls;
    d.ult = c.ult;
    d.lrs = c.lrs;
    d.lrt = c.lrt;
    return d;
}

// A fixed pattern, so the same seed gives the same image when the reference is worked out later.
// The squared term keeps the bytes from simply repeating every 256. Byte 4 of seed 1 is 292 + 151
// + 2 = 445, which is 189 in eight bits.
uint8_t imageByte(uint32_t i, uint32_t seed) {
    return uint8_t((i * 73u + seed * 151u + ((i * i) >> 3)) & 0xFF);
}

// TMEM as the loads leave it for the case: the image, and for CI tiles the
// palette in the upper half.
std::vector<uint8_t> loadTmem(const TextureCase& c, xlate::test::Rdram& rdram, uint32_t seed) {
    // In RDRAM a 32-bit texel takes its full 32 bits, unlike the 16 that renderTile counts for a
    // TMEM line. An 8 x 8 image is 256 bytes at that size and 128 bytes at 16 bits.
    const uint32_t bits = c.siz == k32 ? 32 : (4u << c.siz);
    const uint32_t bytes = (uint32_t(c.width) * c.height * bits + 7) / 8;
    for (uint32_t i = 0; i < bytes; i++) {
        // The fixture is written through the CPU's 0x80000000 segment, while the image records
        // given to the loads carry the plain physical address.
        rdram.set_u8(0x80000000u | (kTextureImage + i), imageByte(i, seed));
    }
    // 256 palette entries of two bytes. They are written for every case but loaded only when the
    // case has a TLUT. The shifted seed makes the palette differ from the same cell's image.
    for (uint32_t i = 0; i < 512; i++) {
        rdram.set_u8(0x80000000u | (kPaletteImage + i), imageByte(i, seed + 7));
    }
    std::vector<uint8_t> tmem(4096, 0);
    // The load starts from the render tile to keep its format and line, but its bounds are
    // replaced below. Cases such as "clamp S" have a tile smaller than the image, and loading by
    // those bounds would leave texels out of TMEM.
    TileDescriptor load = renderTile(c);
    const ImageRecord image{kTextureImage, c.fmt, c.siz, c.width};
    if (c.block) {
        const uint32_t wordsPerRow = load.line;
        load.uls = 0;
        // A block load counts its rows by adding a step for each 64-bit word, 2048 making one row.
        // Two words per row give 1024. Rounding up makes the count reach the next row by the row's
        // last word even when the division leaves a remainder.
        load.ult = uint16_t((2048 + wordsPerRow - 1) / wordsPerRow);
        // For a block this is the index of the last texel with no fraction bits, 8 x 4 - 1 = 31,
        // whereas the tile load below uses bounds with two fraction bits.
        load.lrs = uint16_t(uint32_t(c.width) * c.height - 1);
        load.line = 0;
        fillTmemBlock(tmem.data(), load, image, rdram.base(), xlate::kRdramWindowSize);
    } else {
        load.uls = 0;
        load.ult = 0;
        load.lrs = uint16_t((c.width - 1) << 2);
        load.lrt = uint16_t((c.height - 1) << 2);
        fillTmemTile(tmem.data(), load, image, rdram.base(), xlate::kRdramWindowSize);
    }
    if (c.tlut != 0) {
        TileDescriptor palette;
        // Word 256 is byte 2048, the start of TMEM's upper half, where the RDP looks for palettes.
        // The colour-indexed images here are at most 64 bytes, so the two never overlap.
        palette.tmem = 256;
        palette.siz = k16;
        // The bounds have two fraction bits here as well, so this asks for entries 0 to 255. CI4
        // cases need the whole range too, since their palette number picks a bank of 16 entries:
        // palette 12 starts at entry 192.
        palette.lrs = 255 << 2;
        fillTmemTLUT(tmem.data(), palette, ImageRecord{kPaletteImage, 0, k16, 256}, rdram.base(),
                     xlate::kRdramWindowSize);
    }
    return tmem;
}

// The image pattern of tile k of cell n.
uint32_t tileSeed(uint32_t n, uint32_t k) {
    // Distinct for every tile as long as a cell has at most two, so a cell that shows its
    // neighbour's texture can't pass unnoticed. Drawing and checking must both take the seed from
    // here, because the expected TMEM is rebuilt and not kept.
    return n * 2 + k;
}

// The shader's record of a render tile, as the display-list state fills it.
RDPTile rdpTileOf(const TileDescriptor& d, uint32_t nativeSampler) {
    // The shift as a multiplier: entries 0 to 10 are 1 / 2^n and entries 11 to 15 are 2^(16 - n),
    // so 15 doubles and 11 multiplies by 32. This is the same split that shiftedCoordinate makes
    // with integer shifts.
    static const float factors[16] = {1.0f,      0.5f,       0.25f,       0.125f,       0.0625f,       0.03125f,
                                      0.015625f, 0.0078125f, 0.00390625f, 0.001953125f, 0.0009765625f, 32.0f,
                                      16.0f,     8.0f,       4.0f,        2.0f};
    RDPTile t{};
    t.fmt = d.fmt;
    t.siz = d.siz;
    // The descriptor counts line and address in 64-bit words, the shader's record in bytes.
    t.stride = d.line * 8;
    t.address = d.tmem * 8;
    t.palette = d.palette;
    // The record holds the repeat in texels and not its exponent, so a mask of 3 becomes 8. A mask
    // of 0 has to stay 0, since 1 << 0 would mean a repeat of one texel.
    t.masks = d.masks == 0 ? 0 : 1 << d.masks;
    t.maskt = d.maskt == 0 ? 0 : 1 << d.maskt;
    t.shifts = factors[d.shifts & 15];
    t.shiftt = factors[d.shiftt & 15];
    t.uls = d.uls;
    t.ult = d.ult;
    t.lrs = d.lrs;
    t.lrt = d.lrt;
    // A mask of 0 forces the clamp bit, the same rule as TileAxis::clamps.
    t.cms = d.cms | (d.masks == 0 ? 2 : 0);
    t.cmt = d.cmt | (d.maskt == 0 ? 2 : 0);
    t.nativeSampler = nativeSampler;
    return t;
}

// Texel 0 as the pixel's colour and alpha.
constexpr uint32_t kTexel0L = (0xFCu << 24) | (8u << 20) | (16u << 15) | (7u << 12) | (7u << 9) | (8u << 5) | 16u;
// The combiner works out (a - b) x c + d. Here a, b and c select zero, and d, at bit 15 for colour
// and bit 9 for alpha, selects texel 0, so the texel reaches the target unchanged.
constexpr uint32_t kTexel0H = (8u << 28) | (8u << 24) | (7u << 21) | (7u << 18) | (1u << 15) | (7u << 12) | (1u << 9) |
                              (7u << 6) | (7u << 3) | 7u;
// (texel 1 - texel 0) x LOD fraction + texel 0, colour and alpha.
constexpr uint32_t kLodL = (0xFCu << 24) | (2u << 20) | (13u << 15) | (2u << 12) | (0u << 9) | (8u << 5) | 16u;
// Texel 0 is input 1 for both b and d, and texel 1 is input 2 for a. The LOD fraction has a
// different code in each c field: 13 for colour and 0 for alpha.
constexpr uint32_t kLodH = (1u << 28) | (8u << 24) | (7u << 21) | (7u << 18) | (1u << 15) | (1u << 12) | (1u << 9) |
                           (7u << 6) | (7u << 3) | 7u;

// There are 34 cases here, and the specialised-module test also adds 8 raw, 18 fixed-sampler and 3
// LOD cells, 63 of the table's 64. A second new case would fail that test's assertion, and one
// that rawCases also names counts twice.
std::vector<TextureCase> textureCases() {
    std::vector<TextureCase> cases;
    const auto add = [&](TextureCase c) { cases.push_back(std::move(c)); };
    // Addressing on each axis, point sampled from outside the tile.
    add({.name = "wrap both", .s0 = -5 * 32, .t0 = -3 * 32});
    // The first pixel lies at texel -6. Bit 3 is set in it, so it is inverted to 5, and the row
    // reads 5, 4, 3, 2, 1, 0, 0, 1, passing the mirror line between texels -1 and 0.
    add({.name = "mirror S", .cms = kMirror, .s0 = -6 * 32, .t0 = 1 * 32});
    add({.name = "mirror T", .cmt = kMirror, .s0 = 2 * 32, .t0 = -7 * 32});
    // The first pixel is at -64 - 32 = -96, which clamps to 0. The upper limit is (20 - 4) << 3 =
    // 128, texel 4 counted from uls, and the last pixel lands exactly on it.
    add({.name = "clamp S", .cms = kClamp, .uls = 1 << 2, .lrs = 5 << 2, .s0 = -2 * 32, .t0 = 0});
    // The limit is (16 - 8) << 3 = 64, row 2 counted from ult. Pixel rows 0 to 3 read texel row 0,
    // and rows 5 to 7 read row 2, so both ends of the clamp are held.
    add({.name = "clamp T", .cmt = kClamp, .ult = 2 << 2, .lrt = 4 << 2, .s0 = 0, .t0 = -32});
    // The mode is wrap on both axes, yet the coordinates must clamp, here to column 6 and row 5.
    add({.name = "mask 0 clamps", .masks = 0, .maskt = 0, .lrs = 6 << 2, .lrt = 5 << 2, .s0 = -32, .t0 = -32});
    // S repeats every 4 texels and T every 2, although the tile's bounds span 8 and the image has
    // 8 of each.
    add({.name = "mask smaller than the tile", .masks = 2, .maskt = 1, .s0 = 0, .t0 = 0});
    // The clamp comes before the mirror. Pixels 0 to 3 are held at texel 0, and the last pixel, at
    // texel 4, mirrors back to 3. Mirroring first would show texels for the negative coordinates.
    add({.name = "mirror and clamp", .cms = kMirror | kClamp, .masks = 2, .s0 = -3 * 32, .t0 = 0});
    // Subtracting uls takes the first pixel to texel -3, which wraps to 5. The result is relative
    // to the tile and not to the image.
    add({.name = "uls and ult offset", .uls = 3 << 2, .ult = 2 << 2, .s0 = 0, .t0 = 0});
    // A uls of 5 is 1.25 texels, or 40 in s10.5. 16 - 40 = -24 floors to texel -1 and wraps to 7.
    // Rounding toward zero would give texel 0.
    add({.name = "fractional uls", .uls = 5, .ult = 6, .s0 = 16, .t0 = 8});
    // Shifts: right (halves the step), left (doubles it), and the fraction.
    add({.name = "shift S right 1", .shifts = 1, .s0 = 0, .dsdx = 32});
    // The shifted coordinate runs 16, 28, 40 and so on, so the first two rows read texel 0 and the
    // third reads texel 1.
    add({.name = "shift T right 2", .shiftt = 2, .t0 = 64, .dtdy = 48});
    // -48 doubles to -96, texel -3, and the step of 16 becomes one whole texel.
    add({.name = "shift S left 1", .shifts = 15, .s0 = -48, .dsdx = 16});
    // -100 >> 1 is -50, which floors to texel -2. The shift must be arithmetic and the division by
    // 32 must round down for this to hold.
    add({.name = "negative start with a shift", .shifts = 1, .shiftt = 1, .s0 = -100, .t0 = -70});
    add({.name = "fractional steps", .s0 = 7, .t0 = 3, .dsdx = 21, .dtdy = 27});
    // S follows y and T follows x. This is the one case drawn as triangles, so it alone covers
    // that projection's path.
    add({.name = "rotated mapping",
         .s0 = 40,
         .t0 = 8,
         .dsdx = 0,
         .dtdx = 32,
         .dsdy = 32,
         .dtdy = 0,
         .triangles = true});
    // Formats.
    add({.name = "RGBA32", .siz = k32, .s0 = -32, .t0 = 32});
    add({.name = "IA16", .fmt = kIA});
    add({.name = "IA8", .fmt = kIA, .siz = k8});
    add({.name = "IA4", .fmt = kIA, .siz = k4});
    add({.name = "I8", .fmt = kI, .siz = k8});
    add({.name = "I4", .fmt = kI, .siz = k4, .s0 = 3 * 32});
    add({.name = "CI8 RGBA16 palette", .fmt = kCI, .siz = k8, .tlut = 0x8000});
    add({.name = "CI8 IA16 palette", .fmt = kCI, .siz = k8, .tlut = 0xC000});
    // Palette 3 covers entries 48 to 63 of the loaded palette. With the default palette 0 a
    // sampler that ignored the palette number would still pass.
    add({.name = "CI4 RGBA16 palette 3", .fmt = kCI, .siz = k4, .tlut = 0x8000, .palette = 3});
    add({.name = "CI4 IA16 palette 12", .fmt = kCI, .siz = k4, .tlut = 0xC000, .palette = 12});
    // Four rows hold 32 texels. The mask and lrt shrink with the height, so no coordinate reaches
    // TMEM rows that the block didn't fill.
    add({.name = "RGBA16 by LoadBlock", .height = 4, .maskt = 2, .lrt = 3 << 2, .block = true});
    // Filters.
    add({.name = "three-point", .filter = TextureFilter::ThreePoint, .s0 = 5, .t0 = 9, .dsdx = 11, .dtdy = 13});
    // The start of -50 is texel -2 with fraction 14. The neighbour's index is mirrored on its own
    // after adding one, so on the mirrored side it is the texel to the left in the image.
    add({.name = "three-point mirrored", .cms = kMirror, .filter = TextureFilter::ThreePoint, .s0 = -50, .dsdx = 23});
    add({.name = "bilinear", .filter = TextureFilter::Bilinear, .s0 = 5, .t0 = 9, .dsdx = 11, .dtdy = 13});
    // At x = 5 S is 155, between texels 4 and 5 with fraction 27. At x = 6 it is 174 and clamps to
    // 160, texel 5 with fraction 0. The neighbour index is also held at 5.
    add({.name = "bilinear clamped",
         .cms = kClamp,
         .cmt = kClamp,
         .lrs = 5 << 2,
         .lrt = 5 << 2,
         .filter = TextureFilter::Bilinear,
         .s0 = 60,
         .t0 = 50,
         .dsdx = 19,
         .dtdy = 17});
    // Filtering has to blend the palette's colours and not the indices. Neighbouring indices point
    // to unrelated entries, so a blend of indices would be far outside the tolerance.
    add({.name = "bilinear CI8",
         .fmt = kCI,
         .siz = k8,
         .tlut = 0x8000,
         .filter = TextureFilter::Bilinear,
         .s0 = 3,
         .dsdx = 9,
         .dtdy = 15});
    // Copy mode: the state hands the rectangle a quarter of dsdx.
    add({.name = "copy 1:1", .s0 = 2 * 32, .t0 = 32, .copy = true});
    add({.name = "copy at dsdx 4.0 per four pixels of a wrapped tile", .masks = 2, .s0 = 0, .dsdx = 32, .copy = true});
    return cases;
}

// The raw TMEM path of a case, drawn beside it.
std::vector<TextureCase> rawCases(const std::vector<TextureCase>& cases) {
    // The outer loop goes over the names, and a name found in no case adds nothing and raises no
    // error. Renaming a case in textureCases therefore drops its raw twin unless the list here is
    // changed as well.
    std::vector<TextureCase> raw;
    for (const char* name : {"wrap both", "mirror S", "RGBA32", "CI4 RGBA16 palette 3", "CI8 IA16 palette", "IA4",
                             "three-point", "bilinear clamped"}) {
        for (const TextureCase& c : cases) {
            if (c.name == name) {
                raw.push_back(c);
                raw.back().name = "raw TMEM " + c.name;
                raw.back().raw = true;
            }
        }
    }
    return raw;
}

// A 4 x 4 tile whose clamp spans equal its masks, through each fixed
// sampler, point and bilinear.
std::vector<TextureCase> nativeCases() {
    std::vector<TextureCase> cases;
    // The position in this array is the mode's digit in the sampler number, 1 + 3 x S + T: wrap on
    // both axes is 1, clamp on S with wrap on T is 7, and clamp on both is 9.
    const uint8_t modes[3] = {kWrap, kMirror, kClamp};
    for (uint32_t s = 0; s < 3; s++) {
        for (uint32_t t = 0; t < 3; t++) {
            for (const TextureFilter filter : {TextureFilter::Point, TextureFilter::Bilinear}) {
                TextureCase c;
                c.name = "fixed sampler " + std::to_string(1 + 3 * s + t) +
                         (filter == TextureFilter::Point ? " point" : " bilinear");
                // Image size, mask and clamp span must all stay 4 texels. Only then does
                // repeating, mirroring or clamping the whole texture agree with the tile's own
                // arithmetic.
                c.width = c.height = 4;
                c.cms = modes[s];
                c.cmt = modes[t];
                c.masks = c.maskt = 2;
                c.lrs = c.lrt = 3 << 2;
                c.filter = filter;
                // S runs from -70 to 119, texels -3 to 3, and T from -45 to 116, texels -2 to 3.
                // Every mode thus acts on negative coordinates, and the bilinear cells also reach
                // past the last texel.
                c.s0 = -70;
                c.t0 = -45;
                c.dsdx = 27;
                c.dtdy = 23;
                c.nativeSampler = 1 + 3 * s + t;
                cases.push_back(c);
            }
        }
    }
    return cases;
}

// RasterTexture::drawCells names both types in its declaration, while their definitions follow the
// fixture.
struct Table;
struct CellDraw;

// Owns what a draw needs beyond the device: shader library, two workers, texture cache and
// ubershader cache. Each test gets a fresh set, so the first texture entered in a test is the
// first one of its cache.
class RasterTexture : public strata::test::VulkanTest {
protected:
    void SetUp() override {
        VulkanTest::SetUp();
        library_ = std::make_unique<ShaderLibrary>(false, false);
        library_->setupCommonShaders(*interface_, *device_);
        library_->setupMultisamplingShaders(*interface_, *device_, Multisampling{});
        direct_ = std::make_unique<RenderWorker>(device_.get(), "Texture Direct", RenderCommandListType::DIRECT);
        copy_ = std::make_unique<RenderWorker>(device_.get(), "Texture Copy", RenderCommandListType::COPY);
        cache_ = std::make_unique<TextureCache>(direct_.get(), copy_.get(), 1, library_.get());
        shaders_ = std::make_unique<RasterShaderCache>(1, 2);
        shaders_->setup(device_.get(), RenderShaderFormat::SPIRV, library_.get(), Multisampling{});
        // The ubershader's pipelines are built on other threads. Joining them here means the first
        // draw finds them ready.
        shaders_->getUber()->joinThreads();
    }
    // Runs in the reverse order of creation. The caches hold plain pointers to the workers and the
    // library, and all of them were made from the device that the base class takes down last.
    void TearDown() override {
        shaders_.reset();
        cache_.reset();
        copy_.reset();
        direct_.reset();
        library_.reset();
        VulkanTest::TearDown();
    }

    // The bytes go to device memory through a recorded copy that submitCommands runs, so these
    // buffers can't be changed by the CPU afterwards. Their contents must be final when this is
    // called.
    std::unique_ptr<RenderBuffer> gpuBuffer(const void* bytes, uint64_t size, RenderBufferFlags flags) {
        return deviceBuffer(
            *device_, [this](const auto& record) { submitCommands(record); }, bytes, size, flags);
    }
    // The vector's elements are copied as raw bytes, so T must have the layout that the shader
    // reads.
    template <typename T>
    std::unique_ptr<RenderBuffer> gpuBuffer(const std::vector<T>& v, RenderBufferFlags flags) {
        return gpuBuffer(v.data(), v.size() * sizeof(T), flags);
    }

    // With `shaderCache` and `prepare`: the cache the renderer takes its
    // shaders from, and what sees every description before the draw.
    // `scale` output pixels a native pixel, rectangles then sampled at the
    // native resolution (no 2D upscaling).
    Table drawCells(const std::vector<CellDraw>& cells, RasterShaderCache* shaderCache = nullptr,
                    const std::function<void(const std::vector<ShaderDescription>&)>& prepare = nullptr,
                    uint32_t scale = 1);

    // Declared in the order of creation, so destruction of the members alone would also release
    // the caches before the workers and the library.
    std::unique_ptr<ShaderLibrary> library_;
    std::unique_ptr<RenderWorker> direct_;
    std::unique_ptr<RenderWorker> copy_;
    std::unique_ptr<TextureCache> cache_;
    std::unique_ptr<RasterShaderCache> shaders_;
    // One memory for all loads. Each loadTmem overwrites the same two addresses, which works
    // because the result is taken out into its own TMEM vector before the next load.
    xlate::test::Rdram rdram_;
};

// A drawn table: the read-back pixels and what each cell should show.
struct Table {
    // Rows from the top, kTextureWidth * scale pixels each, with red in the lowest byte.
    std::vector<uint32_t> pixels;
    uint32_t scale = 1;
    // Output pixel (x, y) of a cell, x and y below kTextureCell * scale.
    Rgba8 at(uint32_t cell, uint32_t x, uint32_t y) const {
        const uint32_t side = kTextureCell * scale;
        // The divisions by kTextureColumns come before the multiplications by side. Cell 10 at
        // scale 1 lies in column 2 of row 1, so its first pixel is at (16, 8), index 8 * 64 + 16 =
        // 528.
        const uint32_t p =
            pixels[(cell / kTextureColumns * side + y) * kTextureWidth * scale + cell % kTextureColumns * side + x];
        return Rgba8{int(p & 0xFF), int((p >> 8) & 0xFF), int((p >> 16) & 0xFF), int(p >> 24)};
    }
};

// Everything a cell draws with: its tiles (one, or two for the LOD chain)
// and the description words.
struct CellDraw {
    // All tiles of a cell share the coordinates below, and each applies its own shift and bounds
    // to them.
    std::vector<TextureCase> tiles;
    uint32_t ccL = kTexel0L, ccH = kTexel0H, omH = kTextureNoDither;
    int32_t s0 = 0, t0 = 0, dsdx = 32, dtdx = 0, dsdy = 0, dtdy = 32;
    bool triangles = false;
    uint32_t textureIndex = 0; // when not 0, the texture index the GPU tiles carry in place of the cache's
};

// Only the settings of the whole draw move here. Format, size, mask and bounds stay in the
// TextureCase and reach the GPU through its tile.
CellDraw cellOf(const TextureCase& c) {
    CellDraw d;
    d.tiles = {c};
    // The TLUT type sits at the same bits in TextureCase as in the mode word, so it is only masked
    // in. Three-point and bilinear set the same filter bits. What tells them apart is the
    // threePointFiltering input in drawCells.
    d.omH = kTextureNoDither | (c.tlut & 0xC000) | (c.filter == TextureFilter::Point ? 0u : 2u << 12) |
            (c.copy ? OtherMode::kCycleCopy << OtherMode::kCycleTypeShift : 0u);
    d.s0 = c.s0, d.t0 = c.t0, d.dsdx = c.dsdx, d.dtdx = c.dtdx, d.dsdy = c.dsdy, d.dtdy = c.dtdy;
    d.triangles = c.triangles;
    return d;
}

// The cells drawn over one 64 x 64 target: each tile's TMEM loaded from
// RDRAM, entered in the texture cache (decoded, or as raw TMEM), resolved
// into GPU tiles by the renderer and drawn with the ubershader.
Table RasterTexture::drawCells(const std::vector<CellDraw>& cells, RasterShaderCache* shaderCache,
                               const std::function<void(const std::vector<ShaderDescription>&)>& prepare,
                               uint32_t scale) {
    RenderWorker worker(device_.get(), "Test", RenderCommandListType::DIRECT);
    RenderTarget color(0x200000, RenderTarget::kColor, Multisampling{}, false);
    RenderTarget depth(0x300000, RenderTarget::kDepth, Multisampling{}, false);
    {
        // The execution ends with this scope, so the targets are set up before the same worker
        // records the draw.
        RenderWorkerExecution execution(&worker);
        color.setupColor(&worker, kTextureWidth * scale, kTextureHeight * scale);
        depth.setupDepth(&worker, kTextureWidth * scale, kTextureHeight * scale);
    }
    FramebufferStorageCache storages(device_.get());
    FramebufferStorageKey key;
    key.depthKey = {0x300000, kTextureWidth, 2, 2};
    key.colorKey = {0x200000, kTextureWidth, 3, 0};
    FramebufferStorage& storage = storages.get(key, &color, &depth);

    Workload workload;
    workload.drawData.rspViewports.push_back(
        {{kTextureWidth / 2.0f, kTextureHeight / 2.0f, 1}, {kTextureWidth / 2.0f, kTextureHeight / 2.0f, 0}});
    workload.drawData.viewportClipRatios.push_back({1, 1, -1, -1});
    workload.drawData.viewportOrigins.push_back(kNoOrigin);
    workload.addFramebufferPair(0x200000, 0, 3, kTextureWidth, 0x300000);
    FramebufferPair& pair = workload.currentFramebufferPair();
    // Rectangles have two fraction bits, hence the factor of 4: 64 pixels are 256.
    const FixedPointRect whole{0, 0, kTextureWidth * 4, kTextureHeight * 4};
    pair.scissorRect = whole;

    std::vector<RenderParams> params;
    std::vector<RDPParams> rdp;
    std::vector<float> positions, texcoords, colors;
    std::vector<RDPTile> rdpTiles;
    std::vector<DrawCallTile> callTiles;
    // callIndex is the number of parameter records so far, so the caller must push exactly one
    // record after each use. The RDP parameters are pushed here, which keeps both arrays in step
    // with the calls.
    const auto baseCall = [&](uint32_t ccL, uint32_t ccH, uint32_t omH) {
        DrawCall c;
        c.ccL = ccL;
        c.ccH = ccH;
        c.omH = omH;
        c.rect = whole;
        c.scissor = whole;
        c.callIndex = uint32_t(params.size());
        rdp.push_back(RDPParams{});
        return c;
    };
    // The memory under every cell, as a clear.
    pair.projections[pair.addProjection(0, Projection::Rectangle)].rect = whole;
    // Being the first call, it takes parameter record 0. A cell that fails to draw then shows the
    // fill colour and not whatever the target's memory held.
    DrawCall clear = baseCall(0, 0, OtherMode::kCycleFill << OtherMode::kCycleTypeShift);
    clear.renderParams = {0, 0, 0, clear.omH, 0};
    params.push_back(clear.renderParams);
    clear.fillColor = 0x10203040;
    pair.addDrawCall(clear);

    // Not computed from the data: each tile just takes the next number. Two cells with the same
    // settings therefore get separate cache entries.
    uint64_t hash = 0x5000;
    std::vector<DrawCall> callOfCell(cells.size());
    uint32_t quads = 0;
    // A projection holds calls of one type, so all rectangles come first and the triangles after
    // them. Call and vertex order can thus differ from cell order, which is why quads counts the
    // vertices and callOfCell leads from a cell to its call.
    for (const bool triangles : {false, true}) {
        pair.projections[pair.addProjection(0, triangles ? Projection::Triangle : Projection::Rectangle)].rect = whole;
        for (uint32_t n = 0; n < cells.size(); n++) {
            const CellDraw& cell = cells[n];
            if (cell.triangles != triangles) {
                continue;
            }
            DrawCall call = baseCall(cell.ccL, cell.ccH, cell.omH);
            // Taken before the cell's tiles are added, so it points at the first of them.
            // callTiles and rdpTiles must grow together because this one index serves both, and
            // later gpuTiles too.
            call.tileIndex = uint32_t(rdpTiles.size());
            call.tileCount = uint32_t(cell.tiles.size());
            for (uint32_t k = 0; k < cell.tiles.size(); k++) {
                const TextureCase& c = cell.tiles[k];
                const TileDescriptor d = renderTile(c);
                const std::vector<uint8_t> tmem = loadTmem(c, rdram_, tileSeed(n, k));
                hash++;
                // The last argument asks for a decoded texture. Raw cases pass false and are
                // sampled from the TMEM bytes, which tile.rawTMEM below must agree with.
                cache_->queueGPUUpload(hash, 1, tmem.data(), int32_t(tmem.size()), c.width, c.height, c.tlut, d,
                                       !c.raw);
                rdpTiles.push_back(rdpTileOf(d, c.nativeSampler));
                DrawCallTile tile;
                tile.valid = true;
                tile.tile = d;
                tile.textureHash = hash;
                tile.sampleWidth = c.width;
                tile.sampleHeight = c.height;
                tile.tlut = c.tlut;
                tile.rawTMEM = c.raw;
                callTiles.push_back(tile);
            }
            ShaderFlagInputs in;
            in.projectionType = triangles ? Projection::Triangle : Projection::Rectangle;
            // True for point cells as well, whose filter bits in omH are zero. Only the first tile
            // is looked at, so the tiles of a chain share one filter.
            in.threePointFiltering = cell.tiles[0].filter != TextureFilter::Bilinear;
            in.upscale2D = scale == 1 ? 2 : 0;
            bool warning = false;
            // The pointers into the two vectors are taken only after all of this cell's tiles have
            // been pushed. Later cells can move the storage, so they must not be kept beyond this
            // call.
            const uint32_t flags = drawCallShaderFlags(call, &callTiles[call.tileIndex], &rdpTiles[call.tileIndex],
                                                       call.tileCount, in, warning) &
                                   ~1u; // positions in framebuffer pixels
            // The order is ccL, ccH, omL, omH and flags, as the descriptions for prepare read them
            // back below. omL is 0 for every cell.
            call.renderParams = {call.ccL, call.ccH, 0, call.omH, flags};
            params.push_back(call.renderParams);
            call.triangleCount = 2;
            // Each cell has six vertices of its own and shares none, so the third quad drawn
            // starts at vertex 12.
            call.triangleIndexStart = quads * 6;
            const float x0 = float(n % kTextureColumns * kTextureCell), y0 = float(n / kTextureColumns * kTextureCell);
            // Two triangles that share the diagonal from (8, 0) to (0, 8). The 8 is the cell's
            // side and has to change with kTextureCell.
            const float corners[6][2] = {{0, 0}, {8, 0}, {0, 8}, {8, 0}, {8, 8}, {0, 8}};
            for (const auto& k : corners) {
                positions.insert(positions.end(), {x0 + k[0], y0 + k[1], 0.5f, 1.0f});
                // Texture coordinates are handed over in texels, hence the division by 32. The
                // corner at 8 is one step past the last pixel: with s0 = 5 and dsdx = 11 the edges
                // are 5 / 32 and 93 / 32, and pixel x starts at (5 + 11x) / 32.
                texcoords.push_back(float(cell.s0 + cell.dsdx * k[0] + cell.dsdy * k[1]) / 32.0f);
                texcoords.push_back(float(cell.t0 + cell.dtdx * k[0] + cell.dtdy * k[1]) / 32.0f);
                colors.insert(colors.end(), {1, 1, 1, 1});
            }
            quads++;
            pair.addDrawCall(call);
            // Copied last, when the tile range is final, since the texture index override below
            // reads it.
            callOfCell[n] = call;
        }
    }
    // The textures must be in the cache before the renderer takes over its tables and looks the
    // hashes up.
    cache_->waitForGPUUploads();

    auto posBuffer = gpuBuffer(positions, RenderBufferFlags::VERTEX | RenderBufferFlags::STORAGE);
    auto tcBuffer = gpuBuffer(texcoords, RenderBufferFlags::VERTEX | RenderBufferFlags::STORAGE);
    auto colBuffer = gpuBuffer(colors, RenderBufferFlags::VERTEX | RenderBufferFlags::STORAGE);
    // No cell is drawn through indices, so a single zero index is enough for all the index
    // buffers.
    const std::vector<uint32_t> faces = {0};
    auto faceBuffer = gpuBuffer(faces, RenderBufferFlags::INDEX | RenderBufferFlags::STORAGE);
    auto testedBuffer =
        gpuBuffer(faces, RenderBufferFlags::INDEX | RenderBufferFlags::STORAGE | RenderBufferFlags::UNORDERED_ACCESS);
    auto rdpBuffer = gpuBuffer(rdp, RenderBufferFlags::STORAGE);
    auto paramsBuffer = gpuBuffer(params, RenderBufferFlags::STORAGE);
    auto rdpTileBuffer = gpuBuffer(rdpTiles, RenderBufferFlags::STORAGE);

    FramebufferRenderer renderer(device_.get(), library_.get());
    // Held to the end of the function, past the wait for the GPU, so it covers the whole time in
    // which the resolved texture indices are in use.
    TextureCacheLock lock(cache_.get());
    renderer.updateTextureCache(cache_->tables(), cache_->textureMapMutex());
    renderer.resetFramebuffers(&worker, false, 1.0f, Multisampling{});
    std::vector<GPUTile> gpuTiles(callTiles.size(), GPUTile{});
    FramebufferManager framebuffers;
    const TextureUseFunction use = [&](uint64_t h, uint64_t id) { return cache_->tileUse(h, id); };
    renderer.resolveTileTextures(callTiles, uint32_t(callTiles.size()), gpuTiles, framebuffers, use, 1);
    // Must come after resolveTileTextures, which fills in the indices, and before gpuTiles is
    // copied to its buffer. A zero leaves the resolved index alone.
    for (uint32_t n = 0; n < cells.size(); n++) {
        for (uint32_t k = 0; k < callOfCell[n].tileCount && cells[n].textureIndex != 0; k++) {
            gpuTiles[callOfCell[n].tileIndex + k].textureIndex = cells[n].textureIndex;
        }
    }
    auto gpuTileBuffer = gpuBuffer(gpuTiles, RenderBufferFlags::STORAGE);

    FramebufferRenderer::VertexBuffers v;
    // Rectangles and triangles read the same arrays, which is what lets one running vertex count
    // serve both passes.
    v.rectPositions = v.trianglePositions = posBuffer.get();
    v.rectTexcoords = v.triangleTexcoords = tcBuffer.get();
    v.rectColors = v.triangleColors = colBuffer.get();
    v.rectVertexCount = v.triangleVertexCount = quads * 6;
    v.indexBuffer = faceBuffer.get();
    v.indexBufferBytes = 4;
    v.testedIndexBuffer = testedBuffer.get();
    v.testedIndexBytes = 4;
    v.sourceFaceIndices = faceBuffer.get();
    renderer.setVertexBuffers(v);
    FramebufferRenderer::PairParams pp;
    pp.worker = &worker;
    pp.storage = &storage;
    pp.workload = &workload;
    pp.pairIndex = 0;
    pp.nativeWidth = kTextureWidth;
    pp.nativeHeight = kTextureHeight;
    pp.targetWidth = kTextureWidth * scale;
    pp.targetHeight = kTextureHeight * scale;
    pp.resolutionScale = {float(scale), float(scale)};
    pp.rasterShaderCache = shaderCache != nullptr ? shaderCache : shaders_.get();
    // The descriptions include the fill call's, in parameter order. This has to run before the
    // instructions are built, so that shaders compiled here are there to be chosen.
    if (prepare) {
        std::vector<ShaderDescription> descriptions;
        for (const RenderParams& r : params) {
            descriptions.push_back({r.ccL, r.ccH, r.omL, r.omH, r.flags});
        }
        prepare(descriptions);
    }
    renderer.buildPairInstructions(pp);
    renderer.submitUploads(&worker, {rdpBuffer.get(), rdpTileBuffer.get(), gpuTileBuffer.get(), paramsBuffer.get()});
    worker.commandList->begin();
    renderer.updateBuffers(&worker, {}, nullptr, nullptr);
    renderer.recordFramebufferPair(&worker, 0);
    worker.commandList->end();
    // The recorded commands read the buffers submitted above, so the uploads have to be finished
    // before the worker executes.
    renderer.waitForUploaders();
    worker.execute();
    // The wait comes before the readback, and before the buffers and targets owned by this
    // function are released.
    EXPECT_TRUE(worker.wait());

    Table out;
    out.scale = scale;
    const uint32_t width = kTextureWidth * scale, height = kTextureHeight * scale;
    auto readback = device_->createBuffer({width * height * 4, RenderHeapType::READBACK});
    submitCommands([&](RenderCommandList& list) {
        strata::test::recordReadback(list, color.texture.get(), readback.get(), RenderFormat::R8G8B8A8_UNORM, width,
                                     height);
    });
    out.pixels = strata::test::readBack<uint32_t>(*readback, size_t(width) * height);
    return out;
}

// Each cell against the reference: exact for point sampling, one step for
// the filters.
void expectCells(const Table& t, const std::vector<TextureCase>& cases, xlate::test::Rdram& rdram) {
    for (uint32_t n = 0; n < cases.size(); n++) {
        const TextureCase& c = cases[n];
        // TMEM is loaded again from the same seed as in drawCells, tile 0 of cell n. The case's
        // position in the list must therefore be its cell number.
        const std::vector<uint8_t> tmem = loadTmem(c, rdram, tileSeed(n, 0));
        const TileDescriptor d = renderTile(c);
        const int tolerance = c.filter == TextureFilter::Point ? 0 : 1;
        int wrong = 0;
        for (int32_t y = 0; y < int32_t(kTextureCell); y++) {
            for (int32_t x = 0; x < int32_t(kTextureCell); x++) {
                // Signed arithmetic throughout, because many cases start at negative coordinates.
                const int32_t s = c.s0 + c.dsdx * x + c.dsdy * y, tt = c.t0 + c.dtdx * x + c.dtdy * y;
                const Rgba8 want = sampleTexel(tmem, d, c.tlut, s, tt, c.filter);
                const Rgba8 got = t.at(n, uint32_t(x), uint32_t(y));
                for (int ch = 0; ch < 4; ch++) {
                    // The count rises only for channels out of tolerance, and the first four of
                    // each cell are reported. A wholly wrong cell would otherwise print up to 256
                    // lines.
                    if (std::abs(got[ch] - want[ch]) > tolerance && wrong++ < 4) {
                        ADD_FAILURE() << c.name << " at (" << x << ", " << y << ") channel " << ch << ": got "
                                      << got[ch] << ", want " << want[ch];
                    }
                }
            }
        }
    }
}

// Keeps the order, so cell n shows case n, as expectCells assumes.
std::vector<CellDraw> cellsOf(const std::vector<TextureCase>& cases) {
    std::vector<CellDraw> cells;
    for (const TextureCase& c : cases) {
        cells.push_back(cellOf(c));
    }
    return cells;
}

TEST_F(RasterTexture, TileArithmeticFormatsAndFiltersMatchTheReference) {
    const std::vector<TextureCase> cases = textureCases();
    ASSERT_LE(cases.size(), kTextureColumns * kTextureRows);
    expectCells(drawCells(cellsOf(cases)), cases, rdram_);
}

TEST_F(RasterTexture, RawTMEMAndFixedSamplersAgreeWithTheTileArithmetic) {
    // The 8 raw cells come first and the 18 fixed-sampler cells after them. The seed depends on
    // the position, so a raw cell doesn't have the same image as its decoded twin in the other
    // test.
    std::vector<TextureCase> cases = rawCases(textureCases());
    const std::vector<TextureCase> native = nativeCases();
    cases.insert(cases.end(), native.begin(), native.end());
    ASSERT_LE(cases.size(), kTextureColumns * kTextureRows);
    expectCells(drawCells(cellsOf(cases)), cases, rdram_);
}

// A tile whose texture index lies past the texture array reads slot 0, the
// first texture the cache entered: the second cell shows the first's texels.
TEST_F(RasterTexture, ATextureIndexPastTheArrayReadsTheFirstSlot) {
    TextureCase c;
    c.name = "wrap both";
    c.s0 = -5 * 32;
    c.t0 = -3 * 32;
    // The settings are equal but the seeds are 0 and 2, so the images differ. The cells can match
    // only if the second really reads the first's texture.
    std::vector<CellDraw> cells = {cellOf(c), cellOf(c)};
    cells[1].textureIndex = 1u << 20;
    const Table t = drawCells(cells);
    for (uint32_t y = 0; y < kTextureCell; y++) {
        for (uint32_t x = 0; x < kTextureCell; x++) {
            EXPECT_EQ(t.at(1, x, y), t.at(0, x, y)) << "at (" << x << ", " << y << ")";
        }
    }
    // Checks the first cell alone against the reference, so two equally blank cells would not
    // pass.
    expectCells(t, {c}, rdram_);
}

// Drawn at twice the resolution without 2D upscaling, a rectangle samples
// at its native pixels: each 2 x 2 block shows the native texel.
TEST_F(RasterTexture, RectanglesWithoutUpscalingSampleTheirNativePixels) {
    std::vector<TextureCase> cases;
    for (const TextureCase& c : textureCases()) {
        // Triangles aren't sampled at native pixels, and copy mode is left out as well. The kept
        // cases are renumbered, which is harmless since the draw and the check below both use the
        // new list.
        if (!c.triangles && !c.copy) {
            cases.push_back(c);
        }
    }
    const Table t = drawCells(cellsOf(cases), nullptr, nullptr, 2);
    int wrong = 0;
    for (uint32_t n = 0; n < cases.size(); n++) {
        const TextureCase& c = cases[n];
        const std::vector<uint8_t> tmem = loadTmem(c, rdram_, tileSeed(n, 0));
        const int tolerance = c.filter == TextureFilter::Point ? 0 : 1;
        for (uint32_t y = 0; y < 2 * kTextureCell; y++) {
            for (uint32_t x = 0; x < 2 * kTextureCell; x++) {
                // Output pixels 4 and 5 both map to native pixel 2, so the expected coordinate
                // moves only every second pixel.
                const int32_t nx = int32_t(x / 2), ny = int32_t(y / 2);
                const Rgba8 want = sampleTexel(tmem, renderTile(c), c.tlut, c.s0 + c.dsdx * nx + c.dsdy * ny,
                                               c.t0 + c.dtdx * nx + c.dtdy * ny, c.filter);
                const Rgba8 got = t.at(n, x, y);
                for (int ch = 0; ch < 4; ch++) {
                    // Unlike in expectCells the count runs over all cells, so at most eight
                    // failures are printed for the whole test.
                    if (std::abs(got[ch] - want[ch]) > tolerance && wrong++ < 8) {
                        ADD_FAILURE() << c.name << " at (" << x << ", " << y << ") channel " << ch << ": got "
                                      << got[ch] << ", want " << want[ch];
                    }
                }
            }
        }
    }
}

// A two-tile chain: an 8 x 8 level and a 4 x 4 one sampled at half the
// rate. One texel per pixel picks the first level, two per pixel the last
// (fraction 255), one and a half per pixel the first with fraction 128.
struct LodChain {
    // Kept beside the cells so that the test can rebuild each level's TMEM and tile for the
    // reference.
    TextureCase level0, level1;
    std::vector<CellDraw> cells;
};

LodChain lodChain() {
    LodChain chain;
    TextureCase& level0 = chain.level0;
    TextureCase& level1 = chain.level1;
    level0.name = "level 0";
    level1.name = "level 1";
    level1.width = level1.height = 4;
    // The second level is 4 texels wide and repeats every 4. Its shift of 1 halves the shared
    // coordinates, so both levels repeat over the same distance on screen.
    level1.masks = level1.maskt = 2;
    level1.lrs = level1.lrt = 3 << 2;
    level1.shifts = level1.shiftt = 1;
    // 32 gives level 0 with fraction 0. 64 gives level 1, the last, where the fraction is set to
    // 255. 48 stays on level 0 with (48 << 3) & 255 = 128. The test expects level 1 at index 1, so
    // the order matters.
    const int32_t steps[3] = {32, 64, 48};
    for (const int32_t step : steps) {
        CellDraw cell;
        cell.tiles = {level0, level1};
        cell.ccL = kLodL;
        cell.ccH = kLodH;
        cell.omH = kTextureNoDither | kTextureLOD;
        cell.s0 = 16;
        cell.t0 = 8;
        // Both axes take the same step, so the LOD is the same whichever axis it is measured on,
        // and the test can pass dsdx alone to lodLevel.
        cell.dsdx = cell.dtdy = step;
        chain.cells.push_back(cell);
    }
    return chain;
}

TEST_F(RasterTexture, ALodChainChoosesItsLevelByTheStep) {
    const LodChain chain = lodChain();
    const TextureCase& level0 = chain.level0;
    const TextureCase& level1 = chain.level1;
    const std::vector<CellDraw>& cells = chain.cells;
    const Table t = drawCells(cells);
    for (uint32_t n = 0; n < cells.size(); n++) {
        const CellDraw& cell = cells[n];
        int fraction = 0;
        const int level = lodLevel(cell.dsdx, 0, 2, fraction);
        EXPECT_EQ(level, n == 1 ? 1 : 0);
        const std::vector<uint8_t> tmem0 = loadTmem(level0, rdram_, tileSeed(n, 0));
        const std::vector<uint8_t> tmem1 = loadTmem(level1, rdram_, tileSeed(n, 1));
        for (int32_t y = 0; y < int32_t(kTextureCell); y++) {
            for (int32_t x = 0; x < int32_t(kTextureCell); x++) {
                const int32_t s = cell.s0 + cell.dsdx * x, tt = cell.t0 + cell.dtdy * y;
                // Texel 0 comes from the chosen level and texel 1 from the one after it, held at
                // the last. With two levels texel 1 is always level 1, and at the step of 64 both
                // are the same texel, so the fraction has no effect there.
                const Rgba8 a = level == 0 ? sampleTexel(tmem0, renderTile(level0), 0, s, tt, TextureFilter::Point)
                                           : sampleTexel(tmem1, renderTile(level1), 0, s, tt, TextureFilter::Point);
                const Rgba8 b = sampleTexel(tmem1, renderTile(level1), 0, s, tt, TextureFilter::Point);
                const Rgba8 got = t.at(n, uint32_t(x), uint32_t(y));
                for (int ch = 0; ch < 4; ch++) {
                    // Integer division drops toward zero, so 127 is added with the sign of the
                    // difference to round to the nearest. From 10 to 20 at fraction 128 this is
                    // (1280 + 127) / 255 = 5, giving 15, and from 10 to 0 it is -5, giving 5.
                    const int want = clamp8(a[ch] + ((b[ch] - a[ch]) * fraction + (b[ch] >= a[ch] ? 127 : -127)) / 255);
                    EXPECT_NEAR(got[ch], want, 1)
                        << "step " << cell.dsdx << " at (" << x << ", " << y << ") channel " << ch;
                }
            }
        }
    }
}

// Every cell of the tables above through the specialisable modules, their
// constants patched in by the specialised build, gives the ubershader's pixels.
TEST_F(RasterTexture, SpecialisedModulesGiveTheUbershadersTexels) {
    std::vector<TextureCase> cases = textureCases();
    const std::vector<TextureCase> raw = rawCases(cases);
    const std::vector<TextureCase> native = nativeCases();
    cases.insert(cases.end(), raw.begin(), raw.end());
    cases.insert(cases.end(), native.begin(), native.end());
    std::vector<CellDraw> cells = cellsOf(cases);
    // The chain's cells have two tiles and their own combiner words, so they can't come from
    // cellsOf. They are compared only between the two draws and need no entry in cases.
    const LodChain chain = lodChain();
    cells.insert(cells.end(), chain.cells.begin(), chain.cells.end());
    ASSERT_LE(cells.size(), kTextureColumns * kTextureRows);
    const Table uber = drawCells(cells);

    // A cache of its own, so the specialised pipelines never enter the fixture's cache, which drew
    // the table to compare with. builds is declared after it and is therefore destroyed first.
    RasterShaderCache cache(3, 2);
    cache.setup(device_.get(), RenderShaderFormat::SPIRV, library_.get(), Multisampling{});
    cache.getUber()->joinThreads();
    SpecialisedBuilds builds(cache);
    // The counters are shared by all renderers, so only differences mean anything. They are read
    // after the ubershader's draw to keep its calls out.
    const FramebufferRenderer::Counters before = FramebufferRenderer::counters();
    const Table specialised =
        drawCells(cells, &cache, [&](const std::vector<ShaderDescription>& ds) { builds.compileAll(ds); });
    // Every description was built first: no draw fell back to the ubershader.
    const FramebufferRenderer::Counters after = FramebufferRenderer::counters();
    EXPECT_EQ(after.uberFallbacks, before.uberFallbacks);
    EXPECT_EQ(after.substituted, before.substituted);
    // The fill call may add to the count, hence at least one draw per cell and not exactly one.
    EXPECT_GE(after.drawCalls - before.drawCalls, cells.size());
    int wrong = 0;
    for (uint32_t n = 0; n < cells.size(); n++) {
        for (uint32_t y = 0; y < kTextureCell; y++) {
            for (uint32_t x = 0; x < kTextureCell; x++) {
                // No tolerance even for the filtered cells: both paths should do the same
                // arithmetic on the same inputs, so any difference in a pixel is a failure.
                if (specialised.at(n, x, y) != uber.at(n, x, y) && wrong++ < 8) {
                    ADD_FAILURE() << "cell " << n << " at (" << x << ", " << y << ")";
                }
            }
        }
    }
}

} // namespace
} // namespace Glint::test
