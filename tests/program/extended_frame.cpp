// The extended commands and an S2DEX background through the program: the
// synthetic ROM's stand-in body runs a task of the F3DEX microcode whose list
// probes for the extended commands (the body prints the word the probe
// wrote), fills the image and draws, with extended command 2, a rectangle
// aligned to the image's right edge; a second task, of the S2DEX2
// microcode, draws into the same frame a copy background whose last rows
// fall short of a strip and are left out. The window is 16:9 with the wide
// picture on; the script compares it with the golden and checks the
// rectangle's pixels at the window's right edge.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <vector>

#include "display_list/commands.h"
#include "display_list/extended.h"
#include "kestrel/events.h"
#include "synthetic_frame.h"
#include "xlate/rdram.h"

namespace brx::test {

namespace {

namespace dl = display_list;
using frame::kColorImage;
using frame::kDepthImage;
using frame::kHeight;
using frame::kKseg0;
using frame::kWidth;

constexpr uint32_t kRectangleList = 0x510000;
constexpr uint32_t kBackgroundList = 0x511000;
constexpr uint32_t kProbeWord = 0x520300;
constexpr uint32_t kBackgroundRecord = 0x520400;
constexpr uint32_t kBackgroundImage = 0x530000;
constexpr uint32_t kBackgroundWidth = 64, kBackgroundHeight = 36, kStripRows = 8;
constexpr uint32_t kExtendedOpcode = 0x64;
constexpr uint32_t kSecondImage = 0x680000;
// Presents, not game frames; the bound ends a run whose presents stall.
constexpr uint64_t kPresents = 30;
constexpr uint32_t kMostFrames = 1000;
constexpr frame::Microcode kMicrocodes[] = {{"F3DEX 1.23", 0x500000, 0x501000, 0},
                                            {"S2DEX2.fifo 2.08", 0x502000, 0x503000, 50}};

void put(uint8_t* rdram, uint32_t address, const std::vector<dl::CommandWords>& list) {
    for (std::size_t i = 0; i < list.size(); i++) {
        xlate::wr_u32(rdram, kKseg0 | (address + 8 * uint32_t(i)), list[i].w0);
        xlate::wr_u32(rdram, kKseg0 | (address + 8 * uint32_t(i) + 4), list[i].w1);
    }
}

// The second word of command i of the list at address.
uint32_t second_word(uint32_t address, std::size_t i) {
    return address + 8 * uint32_t(i) + 4;
}

// A red fill, then a green rectangle 64 x 60 whose right edge is the
// image's, from (-64, 40) to (0, 100) aligned to the right edge. The
// scissor's edges are aligned to the image's: one without origins keeps
// to the 4:3 picture in the middle of a wider screen. Returns where the
// colour image's address lies.
uint32_t write_rectangle_list(uint8_t* rdram) {
    std::vector<dl::CommandWords> list = {
        dl::extended_control(dl::kExtendedSlotF3d, dl::kExtendedProbe, kProbeWord),
        dl::extended_control(dl::kExtendedSlotF3d, dl::kExtendedSetOpcode, kExtendedOpcode),
    };
    const std::size_t image = list.size();
    list.push_back({dl::colour_image(dl::kImageFormatRgba, dl::kImageSize16, kWidth), kColorImage});
    list.push_back({dl::command(dl::kDepthImage), kDepthImage});
    const auto scissor = dl::extended_scissor(kExtendedOpcode, dl::kScissorAllLines, dl::kOriginLeftEdge,
                                              dl::kOriginRightEdge, {.right = 0, .bottom = int32_t(kHeight << 2)});
    list.insert(list.end(), scissor.begin(), scissor.end());
    list.insert(list.end(), {
                                dl::pipe_sync(),
                                {dl::other_mode_h(20, 2), 3u << 20}, // fill cycle
                                {dl::command(dl::kFillColour), 0xF801F801},
                                {dl::fill_rectangle(kWidth - 1, kHeight - 1), 0},
                                dl::pipe_sync(),
                                {dl::other_mode_h(20, 2), 0}, // one cycle
                                dl::combine({.d = dl::kInputPrimitive, .alpha_d = dl::kInputPrimitive}),
                                dl::primitive_colour(dl::rgba(0, 255, 0, 255)),
                            });
    const auto rectangle = dl::extended_texture_rectangle(kExtendedOpcode, {.corners = {-64 << 2, 40 << 2, 0, 100 << 2},
                                                                            .origin_left = dl::kOriginRightEdge,
                                                                            .origin_right = dl::kOriginRightEdge});
    list.insert(list.end(), rectangle.begin(), rectangle.end());
    list.push_back(dl::end_list()); // the frame goes on in the background's task
    put(rdram, kRectangleList, list);
    return second_word(kRectangleList, image);
}

// Yellow and blue squares of 8 texels, its last four rows white. Returns
// where the colour image's address lies.
uint32_t write_background(uint8_t* rdram) {
    for (uint32_t y = 0; y < kBackgroundHeight; y++) {
        for (uint32_t x = 0; x < kBackgroundWidth; x++) {
            uint16_t texel = ((x / 8 + y / 8) & 1) != 0 ? 0x003F : 0xFFC1;
            if (y >= 32) {
                texel = 0xFFFF;
            }
            xlate::wr_u16(rdram, kKseg0 | (kBackgroundImage + (y * kBackgroundWidth + x) * 2), texel);
        }
    }
    const auto words = dl::background_words({.src_width = kBackgroundWidth << 2,
                                             .dst_x = 40 << 2,
                                             .dst_width = kBackgroundWidth << 2,
                                             .src_height = kBackgroundHeight << 2,
                                             .dst_y = 120 << 2,
                                             .dst_height = kBackgroundHeight << 2,
                                             .image = kBackgroundImage,
                                             .size = dl::kImageSize16,
                                             .scale_y = kStripRows << 2});
    for (uint32_t i = 0; i < words.size(); i++) {
        xlate::wr_u32(rdram, kKseg0 | (kBackgroundRecord + 4 * i), words[i]);
    }
    constexpr uint32_t kS2dex2OtherMode = 0xEF;
    const std::vector<dl::CommandWords> list = {
        {dl::colour_image(dl::kImageFormatRgba, dl::kImageSize16, kWidth), kColorImage},
        dl::scissor(dl::kScissorAllLines, 0, 0, kWidth << 2, kHeight << 2),
        {kS2dex2OtherMode << 24 | 2u << 20, 0}, // copy cycle
        dl::background(dl::kS2dex2CopyBackground, kBackgroundRecord),
        dl::full_sync(),
        {0xDF000000, 0}}; // S2DEX2's end of the list
    put(rdram, kBackgroundList, list);
    return second_word(kBackgroundList, 0);
}

void stand_in_main_thread_body(uint8_t* rdram, xlate_context*) {
    xlate::wr_u32(rdram, kKseg0 | kProbeWord, 0);
    frame::write_microcodes(rdram);
    const uint32_t rectangle_image = write_rectangle_list(rdram);
    const uint32_t background_image = write_background(rdram);
    frame::show_colour_image(rdram);
    frame::start_retraces(rdram, 1);
    // Drawn again every retrace: the frames before the window has its
    // 16:9 size are drawn at the size the window had.
    for (uint32_t i = 0; i < kMostFrames && frame::presented_frames() < kPresents; i++) {
        // Two images in turn, as a game swaps them: a VI left on one image
        // asks for no new present.
        const uint32_t image = i % 2 == 0 ? kColorImage : kSecondImage;
        xlate::wr_u32(rdram, kKseg0 | rectangle_image, image);
        xlate::wr_u32(rdram, kKseg0 | background_image, image);
        frame::run_task(rdram, kMicrocodes[0], kRectangleList);
        if (i == 0) {
            std::printf("[extended frame] probe word %u\n", xlate::rd_u32(rdram, kKseg0 | kProbeWord));
        }
        frame::run_task(rdram, kMicrocodes[1], kBackgroundList);
        kestrel::osViSwapBuffer(kKseg0 | image);
        frame::wait_for_retrace(rdram);
    }
    frame::print_colour_image_hash(rdram, "extended frame");
}

} // namespace

} // namespace brx::test

int main() {
    using namespace brx::test;
    // A 16:9 window and the wide picture: the 4:3 image widened to the
    // window, the rectangle at the window's right edge.
    const char* settings = R"({"res_option": "Auto", "ar_option": "Expand", "hr_option": "Expand",
                               "msaa_option": "None", "hpfb_option": "Auto"})";
    std::_Exit(frame::run({"test.extended", "EXTENDED TEST", "Extended Test", "extended_frame", kMicrocodes,
                           stand_in_main_thread_body, 1280, 720, settings}));
}
