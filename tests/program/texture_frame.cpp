// One textured frame through the program: the synthetic ROM's stand-in body
// hands one graphics task to the OS layer: a fill, a primitive-coloured
// rectangle and two texture rectangles, a 32 x 32 RGBA16 image loaded from
// the ROM's RDRAM as a block and a 32 x 32 CI4 image loaded as a tile with
// its palette, sampled through the texture cache, then the RGBA16 image over
// a triangle that wraps it in S and mirrors it in T and over a filtered
// rectangle at twice its size. The frame is drawn into two colour images in
// turn, one a retrace, as a game shows a still scene, until the renderer has
// presented 120 frames, so that the shader threads build the specialised
// pipelines while it runs. Once the last task ran it prints the XXH3-64 of
// the first colour image as RDRAM holds it then (the renderer draws it back
// into RDRAM); the script takes the screenshot and ends the program. In
// developer mode the frame is drawn on until then, for the inspector.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <span>

#include "kestrel/events.h"
#include "synthetic_frame.h"
#include "xlate/rdram.h"

namespace brx::test {

namespace {

using frame::kColorImage;
using frame::kDepthImage;
using frame::kHeight;
using frame::kKseg0;
using frame::kWidth;

constexpr uint32_t kList = 0x510000;
constexpr uint32_t kSecondImage = 0x680000;
// Presents, not game frames: a slow device skips the presents of frames
// that a newer one overtook. The bound ends a run whose presents stall.
constexpr uint64_t kPresents = 120;
constexpr uint32_t kMostFrames = 3000;
constexpr uint32_t kBlockImage = 0x530000;
constexpr uint32_t kIndexImage = 0x531000;
constexpr uint32_t kPalette = 0x532000;
constexpr uint32_t kProjection = 0x540000;
constexpr uint32_t kModelView = 0x540040;
constexpr uint32_t kViewport = 0x540100;
constexpr uint32_t kVertices = 0x541000;
constexpr frame::Microcode kMicrocode{"F3DEX 1.23", 0x500000, 0x501000, 0};

uint32_t corner(uint32_t x, uint32_t y) {
    return (x << 14) | (y << 2);
}

// The two textures: RGBA16 squares of 8 in yellow and blue, and CI4
// diagonals over a palette of 16 colours.
void write_textures(uint8_t* rdram) {
    for (uint32_t y = 0; y < 32; y++) {
        for (uint32_t x = 0; x < 32; x++) {
            const uint16_t texel = ((x / 8 + y / 8) & 1) != 0 ? 0x003F : 0xFFC1;
            xlate::wr_u16(rdram, kKseg0 | (kBlockImage + (y * 32 + x) * 2), texel);
        }
        for (uint32_t x = 0; x < 32; x += 2) {
            const uint32_t index = (x + y) & 15;
            const uint8_t pair = uint8_t(index << 4 | ((index + 1) & 15));
            xlate::wr_u8(rdram, kKseg0 | (kIndexImage + y * 16 + x / 2), pair);
        }
    }
    for (uint32_t i = 0; i < 16; i++) {
        const uint16_t color = uint16_t((i * 2) << 11 | (31 - i * 2) << 6 | (i + 8) << 1 | 1);
        xlate::wr_u16(rdram, kKseg0 | (kPalette + i * 2), color);
    }
}

// The textured triangle at (20, 135), (120, 135), (20, 225): two texture
// widths across and two heights down, white shade.
void write_triangle(uint8_t* rdram) {
    frame::write_matrix(rdram, kProjection, 1.0f);
    frame::write_matrix(rdram, kModelView, 1.0f / 64);
    // Scale and translation of a 320 x 240 screen, in quarter pixels.
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; i++) {
        xlate::wr_u16(rdram, kKseg0 | (kViewport + 2 * i), static_cast<uint16_t>(viewport[i]));
    }
    const int16_t corners[3][4] = {{-56, -8, 0, 0}, {-16, -8, 2048, 0}, {-56, -56, 0, 2048}};
    for (uint32_t v = 0; v < 3; v++) {
        const uint32_t a = kKseg0 | (kVertices + 16 * v);
        xlate::wr_u16(rdram, a, static_cast<uint16_t>(corners[v][0]));
        xlate::wr_u16(rdram, a + 2, static_cast<uint16_t>(corners[v][1]));
        xlate::wr_u16(rdram, a + 8, static_cast<uint16_t>(corners[v][2]));
        xlate::wr_u16(rdram, a + 10, static_cast<uint16_t>(corners[v][3]));
        xlate::wr_u32(rdram, a + 12, 0xFFFFFFFF);
    }
}

// A red fill of the whole image, a green rectangle at (40, 40)-(100, 100),
// the RGBA16 texture at (140, 40)-(172, 72) and the CI4 one at
// (200, 40)-(232, 72); then the RGBA16 texture again, wrapped in S and
// mirrored in T over the triangle and filtered at half a texel a pixel
// over (140, 120)-(204, 184).
void write_scene(uint8_t* rdram) {
    write_textures(rdram);
    write_triangle(rdram);
    frame::write_microcodes(rdram);
    const uint32_t list[] = {
        0xFF10013F,
        kColorImage, // colour image: RGBA 16-bit, 320 wide
        0xFE000000,
        kDepthImage, // depth image
        0xED000000,
        corner(kWidth, kHeight),
        0xE7000000,
        0, // pipe sync
        0xBA001402,
        3u << 20, // fill cycle
        0xF7000000,
        0xF801F801, // fill colour: red
        0xF6000000 | corner(kWidth - 1, kHeight - 1),
        0,
        0xE7000000,
        0,
        0xBA001402,
        0, // one cycle
        0xFCFFFFFF,
        0xFFFDF6FB, // combine: primitive
        0xFA000000,
        0x00FF00FF, // primitive colour: green
        0xF6000000 | corner(100, 100),
        corner(40, 40),
        0xE7000000,
        0,
        0xFCFFFFFF,
        0xFFFCF279, // combine: texel 0
        0xFD100000,
        kBlockImage, // texture image: RGBA 16-bit, one texel wide
        0xF5100000,
        0x07000000, // tile 7 for loads: RGBA 16-bit, TMEM 0
        0xF3000000,
        0x073FF100, // load block: 1,024 texels, dxt 256 (8 words a line)
        0xF5101000,
        0x00000000, // tile 0: RGBA 16-bit, line 8, TMEM 0
        0xF2000000,
        0x0007C07C, // tile 0 size: 32 x 32
        0xE4000000 | corner(172, 72),
        corner(140, 40), // texture rectangle, tile 0
        0xB4000000,
        0x00000000, // s, t
        0xB3000000,
        0x04000400, // one texel a pixel
        0xFD100000,
        kPalette, // texture image: the palette
        0xF5000100,
        0x07000000, // tile 7: TMEM 256 words
        0xF0000000,
        0x0703C000, // load TLUT: 16 entries
        0xFD480000 | (16 - 1),
        kIndexImage, // texture image: CI 8-bit, 16 wide (32 4-bit texels)
        0xF5480400,
        0x07000000, // tile 7: CI 8-bit, line 2, TMEM 0
        0xF4000000,
        0x0703C07C, // load tile: 16 x 32 bytes
        0xF5400400,
        0x00000000, // tile 0: CI 4-bit, line 2, TMEM 0, palette 0
        0xF2000000,
        0x0007C07C, // tile 0 size: 32 x 32
        0xBA000E02,
        0x00008000, // TLUT: RGBA 16-bit
        0xE4000000 | corner(232, 72),
        corner(200, 40), // texture rectangle, tile 0
        0xB4000000,
        0x00000000, // s, t
        0xB3000000,
        0x04000400, // one texel a pixel
        0xE7000000,
        0,
        0xBA000E02,
        0x00000000, // TLUT off
        0xFD100000,
        kBlockImage, // texture image: RGBA 16-bit
        0xF5100000,
        0x07000000, // tile 7 for loads
        0xE6000000,
        0, // load sync
        0xF3000000,
        0x073FF100, // load block: 1,024 texels, dxt 256
        0xE7000000,
        0,
        0xF5101000,
        0x00054050, // tile 0: line 8, T mirrored, masks of 32
        0xF2000000,
        0x0007C07C, // tile 0 size: 32 x 32
        0x03800010,
        kViewport, // viewport
        0x01030040,
        kProjection, // projection, load
        0x01020040,
        kModelView, // modelview, load
        0xB6000000,
        0xFFFFFFFF, // geometry mode: nothing ...
        0xB7000000,
        0x00000204, // ... but shade, smooth
        0xBB000001,
        0xFFFFFFFF, // texture on, tile 0
        0x04000000 | 3u << 10 | (3 * 16 - 1),
        kVertices, // three vertices into slots 0 to 2
        0xBF000000,
        0x00000204, // triangle 0, 1, 2
        0xE7000000,
        0,
        0xBA000C02,
        0x00002000, // texture filter: bilinear
        0xE4000000 | corner(204, 184),
        corner(140, 120), // texture rectangle, tile 0
        0xB4000000,
        0x00000000, // s, t
        0xB3000000,
        0x02000200, // half a texel a pixel
        0xE9000000,
        0, // full sync
        0xB8000000,
        0, // end
    };
    for (uint32_t i = 0; i < std::size(list); i++) {
        xlate::wr_u32(rdram, kKseg0 | (kList + 4 * i), list[i]);
    }
}

// With developer mode on, the frame goes on after its hash until the
// program is ended: the inspector's frames are built at its full syncs.
bool g_developer_mode = false;

void draw_frame(uint8_t* rdram, uint32_t i) {
    // The list's colour image, the second word.
    const uint32_t image = i % 2 == 0 ? kColorImage : kSecondImage;
    xlate::wr_u32(rdram, kKseg0 | (kList + 4), image);
    frame::run_task(rdram, kMicrocode, kList);
    kestrel::osViSwapBuffer(kKseg0 | image);
    frame::wait_for_retrace(rdram);
}

void stand_in_main_thread_body(uint8_t* rdram, xlate_context*) {
    write_scene(rdram);
    frame::show_colour_image(rdram);
    frame::start_retraces(rdram, 1);
    uint32_t i = 0;
    for (; i < kMostFrames && frame::presented_frames() < kPresents; i++) {
        draw_frame(rdram, i);
    }
    frame::print_colour_image_hash(rdram, "texture frame");
    for (; g_developer_mode; i++) {
        draw_frame(rdram, i);
    }
}

} // namespace

} // namespace brx::test

// "developer" as the one argument turns the renderer's developer mode on in
// the graphics settings.
int main(int argc, char** argv) {
    using namespace brx::test;
    g_developer_mode = argc == 2 && std::strcmp(argv[1], "developer") == 0;
    // The picture at the image's own size and aspect, single-sampled.
    const char* settings = R"({"res_option": "Original", "ar_option": "Original", "hr_option": "Original",
                               "msaa_option": "None", "hpfb_option": "Auto"})";
    if (g_developer_mode) {
        settings = R"({"res_option": "Original", "ar_option": "Original", "hr_option": "Original",
                       "msaa_option": "None", "hpfb_option": "Auto", "developer_mode": true})";
    }
    std::_Exit(frame::run({"test.texture", "TEXTURE TEST", "Texture Test", "texture_frame", std::span(&kMicrocode, 1),
                           stand_in_main_thread_body, 0, 0, settings}));
}
