// The harness of the program tests that draw synthetic graphics tasks: the
// program's window, main loop, callback records and renderer boot a
// synthetic ROM whose main thread's stand-in body writes a scene into RDRAM
// and hands graphics tasks to the OS layer. Their microcodes are made up and
// made known to the program's renderer as builds it ships.
#pragma once

#include <cstdint>
#include <span>

#include "xlate/xlate_context.h"

namespace brx::test::frame {

inline constexpr uint32_t kKseg0 = 0x80000000;
inline constexpr uint32_t kColorImage = 0x600000;
inline constexpr uint32_t kDepthImage = 0x640000;
inline constexpr uint32_t kWidth = 320;
inline constexpr uint32_t kHeight = 240;

// A microcode of made-up segments at `text` and `data`, recognised as the
// shipped build named `build`.
struct Microcode {
    const char* build;
    uint32_t text;
    uint32_t data;
    uint8_t seed;
};
inline constexpr uint32_t kMicrocodeTextBytes = 0x100;
inline constexpr uint32_t kMicrocodeDataBytes = 0x80;

// Writes the microcodes' segments into RDRAM.
void write_microcodes(uint8_t* rdram);
// The 320 x 240 16-bit VI mode shows the colour image; the task events come
// to the stand-in body.
void show_colour_image(uint8_t* rdram);
// One graphics task of the microcode over the list, waited for until the
// RDP's message: the OS layer posts the RSP's before the list runs and the
// RDP's once it has run, with or without a full sync in the list.
void run_task(uint8_t* rdram, const Microcode& microcode, uint32_t list);
// Prints the XXH3-64 of the colour image as the game would read it, under
// the program's label.
void print_colour_image_hash(uint8_t* rdram, const char* label);
// A 16.16 matrix as the RSP reads it (the integer halves, then the
// fractions): `diagonal` on the first three places of the diagonal, 1 on the
// last, and `x` as the translation along x.
void write_matrix(uint8_t* rdram, uint32_t address, float diagonal, float x = 0.0f);
// The VI event once every `retrace_count` retraces, as a game paces its
// frames; wait_for_retrace takes the next one.
void start_retraces(uint8_t* rdram, uint32_t retrace_count);
void wait_for_retrace(uint8_t* rdram);
// The output frames the program's renderer has presented so far.
uint64_t presented_frames();
// Never returns: the stand-in body's thread waits from here on.
[[noreturn]] void wait_forever(uint8_t* rdram);

struct Program {
    const char* game_id;
    const char* internal_name;
    const char* display_name;
    const char* scratch; // the configuration folder's name
    std::span<const Microcode> microcodes;
    void (*body)(uint8_t* rdram, xlate_context* ctx);
    // The window's size in pixels; 0 keeps the program's own.
    int window_width = 0;
    int window_height = 0;
    // The graphics settings file the program's settings pages load, as a
    // user would leave it in the configuration folder.
    const char* graphics_settings = nullptr;
    // The settings pages lock this game's framerate to "Original" whatever
    // the file says: true hands the renderer "Manual" at the file's
    // rr_manual_value, as an unlocked page would.
    bool manual_framerate = false;
};
// Boots the synthetic ROM; returns the program's exit status.
int run(const Program& program);

} // namespace brx::test::frame
