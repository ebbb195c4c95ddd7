// Frame interpolation through the program: the synthetic ROM's stand-in body
// submits a task every second retrace (30 game frames a second, also told
// to the renderer by the extended game-rate command) whose green triangle,
// inside a transform group, moves by a fixed step each game frame, into two
// images in turn. The renderer runs at a "Manual" refresh rate of 60, the
// settings file's rr_manual_value. Over
// five seconds the body counts its game frames and the program's presents
// and prints both; then it goes on drawing so that the script can take
// screenshots between game frames. The window is small: lavapipe blits a
// large one too slowly for 60 presents a second beside other work.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>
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

constexpr uint32_t kList = 0x510000;
constexpr uint32_t kSecondImage = 0x680000;
constexpr uint32_t kProjection = 0x540000;
constexpr uint32_t kModelView = 0x540040;
constexpr uint32_t kViewport = 0x540100;
constexpr uint32_t kVertices = 0x541000;
constexpr uint32_t kExtendedOpcode = 0x64;
constexpr uint32_t kGroupId = 7;
constexpr uint32_t kListImage = 1; // the colour image command's place
constexpr frame::Microcode kMicrocode{"F3DEX 1.23", 0x500000, 0x501000, 0};
// The triangle goes back and forth over this many steps of 16 pixels,
// from 32 pixels in.
constexpr uint32_t kSteps = 16;
constexpr float kStep = 0.1f; // of the half width: 16 pixels

// A triangle 50 pixels wide whose left edge is at the model's origin.
void write_scene(uint8_t* rdram) {
    frame::write_matrix(rdram, kProjection, 1.0f);
    const int16_t viewport[8] = {640, 480, 511, 0, 640, 480, 511, 0};
    for (uint32_t i = 0; i < 8; i++) {
        xlate::wr_u16(rdram, kKseg0 | (kViewport + 2 * i), static_cast<uint16_t>(viewport[i]));
    }
    const int16_t corners[3][2] = {{0, -20}, {20, -20}, {0, 20}};
    for (uint32_t v = 0; v < 3; v++) {
        const uint32_t a = kKseg0 | (kVertices + 16 * v);
        xlate::wr_u16(rdram, a, static_cast<uint16_t>(corners[v][0]));
        xlate::wr_u16(rdram, a + 2, static_cast<uint16_t>(corners[v][1]));
        for (uint32_t k = 4; k < 16; k += 2) {
            xlate::wr_u16(rdram, a + k, 0);
        }
    }
    const auto group = dl::transform_group(kExtendedOpcode, {.id = kGroupId, .push = true});
    const std::vector<dl::CommandWords> list = {
        dl::extended_control(dl::kExtendedSlotF3d, dl::kExtendedSetOpcode, kExtendedOpcode),
        {dl::colour_image(dl::kImageFormatRgba, dl::kImageSize16, kWidth), kColorImage},
        {dl::command(dl::kDepthImage), kDepthImage},
        dl::scissor(dl::kScissorAllLines, 0, 0, kWidth << 2, kHeight << 2),
        dl::pipe_sync(),
        {dl::other_mode_h(20, 2), 3u << 20}, // fill cycle
        {dl::command(dl::kFillColour), 0xF801F801},
        {dl::fill_rectangle(kWidth - 1, kHeight - 1), 0},
        dl::pipe_sync(),
        {dl::other_mode_h(20, 2), 0}, // one cycle
        dl::combine({.d = dl::kInputPrimitive, .alpha_d = dl::kInputPrimitive}),
        dl::primitive_colour(dl::rgba(0, 255, 0, 255)),
        dl::extended(kExtendedOpcode, dl::kExtGameFramerate, 30),
        {0x03800010, kViewport},   // viewport
        {0x01030040, kProjection}, // projection, load
        group[0],
        group[1],
        {0x01020040, kModelView}, // modelview, load
        {0xB6000000, 0xFFFFFFFF}, // geometry mode: nothing
        {0x04000000 | 3u << 10 | (3 * 16 - 1), kVertices},
        {0xBF000000, 0x00000204}, // triangle 0, 1, 2
        dl::pop_transform_groups(kExtendedOpcode, 1, false),
        dl::full_sync(),
        dl::end_list(),
    };
    for (std::size_t i = 0; i < list.size(); i++) {
        xlate::wr_u32(rdram, kKseg0 | (kList + 8 * uint32_t(i)), list[i].w0);
        xlate::wr_u32(rdram, kKseg0 | (kList + 8 * uint32_t(i) + 4), list[i].w1);
    }
}

// Game frame n: the triangle n steps along, back after kSteps. It is drawn
// a while after the retrace, as a game's logic comes first, into the image
// not shown.
void draw_game_frame(uint8_t* rdram, uint32_t n) {
    std::this_thread::sleep_for(std::chrono::milliseconds(8));
    const uint32_t phase = n % (2 * kSteps);
    const uint32_t steps = phase < kSteps ? phase : 2 * kSteps - phase;
    frame::write_matrix(rdram, kModelView, 1.0f / 64, -0.8f + kStep * float(steps));
    const uint32_t image = n % 2 == 0 ? kColorImage : kSecondImage;
    xlate::wr_u32(rdram, kKseg0 | (kList + kListImage * 8 + 4), image);
    frame::run_task(rdram, kMicrocode, kList);
    kestrel::osViSwapBuffer(kKseg0 | image);
    frame::wait_for_retrace(rdram);
}

void stand_in_main_thread_body(uint8_t* rdram, xlate_context*) {
    frame::write_microcodes(rdram);
    write_scene(rdram);
    frame::show_colour_image(rdram);
    frame::start_retraces(rdram, 2);
    uint32_t n = 0;
    // A second for the window and the shader threads to settle.
    for (const auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < std::chrono::seconds(1); n++) {
        draw_game_frame(rdram, n);
    }
    const uint64_t presents = frame::presented_frames();
    const uint32_t first = n;
    for (const auto start = std::chrono::steady_clock::now();
         std::chrono::steady_clock::now() - start < std::chrono::seconds(5); n++) {
        draw_game_frame(rdram, n);
    }
    std::printf("[interpolation frame] 5 s: %u game frames, %llu presents\n", n - first,
                static_cast<unsigned long long>(frame::presented_frames() - presents));
    std::printf("[interpolation frame] the task ran\n");
    std::fflush(stdout);
    for (;; n++) {
        draw_game_frame(rdram, n);
    }
}

} // namespace

} // namespace brx::test

// "Original" as the one argument leaves the settings pages' own lock on the
// game's rate: no in-between frames.
int main(int argc, char** argv) {
    using namespace brx::test;
    const bool original = argc == 2 && std::string_view(argv[1]) == "Original";
    const char* settings = R"({"res_option": "Original", "ar_option": "Original", "hr_option": "Original",
                               "msaa_option": "None", "hpfb_option": "Auto", "rr_option": "Manual",
                               "rr_manual_value": 60})";
    std::_Exit(frame::run({"test.interpolation", "INTERPOLATION TEST", "Interpolation Test", "interpolation_frame",
                           std::span(&kMicrocode, 1), stand_in_main_thread_body, 640, 480, settings, !original}));
}
