// Front-end routines that the translated ones call but that are not
// translated yet. They are called by name all the same. In the program each
// body asks the function lookup for its own address, which has no
// registration, so the run ends with the lookup's "Failed to find function"
// line. The front end's test binary links every call of one of them to a
// recording stand-in registered at the address (GNU ld's --wrap, set up from
// this list in game/CMakeLists.txt). A row goes when its routine lands.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

// X(address, ROM bytes, group), one routine a line (the build reads the lines).
#define BRX_FRONT_END_PENDING_ROUTINES(X)                                                                              \
    X(80090090, 0x348, scene_tree)                                                                                     \
    X(80090AE4, 0x300, scene_tree)                                                                                     \
    X(80090DE4, 0x14C, scene_tree)                                                                                     \
    X(80093E8C, 0x100, text_items)                                                                                     \
    X(80093F8C, 0x2C, text_items)                                                                                      \
    X(800965C4, 0x50, layers)                                                                                          \
    X(8009918C, 0x70, screens)                                                                                         \
    X(800991FC, 0x3C, screens)                                                                                         \
    X(80099238, 0xA8, screens)                                                                                         \
    X(80099740, 0x24, screens)                                                                                         \
    X(800A4254, 0x204, menu_logic)                                                                                     \
    X(800A9464, 0x358, menu_logic)                                                                                     \
    X(800B6420, 0x58, image_cache)                                                                                     \
    X(800B6710, 0x68, image_cache)                                                                                     \
    X(800B825C, 0x10C, transitions)                                                                                    \
    X(800B8368, 0x184, transitions)                                                                                    \
    X(800B85EC, 0x1A0, transitions)                                                                                    \
    X(800BC4F8, 0x6C, pak_saves)                                                                                       \
    X(800BC564, 0x20, pak_saves)                                                                                       \
    X(800C1664, 0xF0, title)                                                                                           \
    X(800C1754, 0x24, title)                                                                                           \
    X(800C1970, 0x154, title)                                                                                          \
    X(800C1AC4, 0x12C, title)                                                                                          \
    X(800C34E8, 0x160, render)

extern "C" {
#define BRX_PENDING_DECLARATION(address, size, group) void func_##address(uint8_t* rdram, xlate_context* ctx);
BRX_FRONT_END_PENDING_ROUTINES(BRX_PENDING_DECLARATION)
#undef BRX_PENDING_DECLARATION
}
