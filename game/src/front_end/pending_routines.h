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
    X(800C17BC, 0x1B4, title)                                                                                          \
    X(800A4254, 0x204, menu_logic)                                                                                     \
    X(800A9464, 0x358, menu_logic)                                                                                     \
    X(800BC4F8, 0x6C, pak_saves)                                                                                       \
    X(800BC564, 0x20, pak_saves)                                                                                       \
    X(800C1664, 0xF0, title)                                                                                           \
    X(800C1754, 0x24, title)                                                                                           \
    X(800C1970, 0x154, title)                                                                                          \
    X(800C1AC4, 0x12C, title)                                                                                          \
    X(80095718, 0x4C, char_grid)                                                                                       \
    X(80099790, 0x28C, element_drawers)                                                                                \
    X(80099CD4, 0x19C, bracket)                                                                                        \
    X(8009A148, 0x11C8, bracket)                                                                                       \
    X(8009B438, 0x270, element_drawers)                                                                                \
    X(8009B94C, 0x3C, element_drawers)                                                                                 \
    X(8009B9D8, 0x420, element_drawers)                                                                                \
    X(8009BDF8, 0x8A8, element_drawers)                                                                                \
    X(8009C6A0, 0x4D0, element_drawers)                                                                                \
    X(8009CB70, 0x220, element_drawers)                                                                                \
    X(8009CE50, 0x470, share_chart)                                                                                    \
    X(8009D3C4, 0x180, element_drawers)                                                                                \
    X(8009D544, 0x648, table_rows)                                                                                     \
    X(8009DE4C, 0x528, player_card)                                                                                    \
    X(8009E374, 0x138, element_drawers)                                                                                \
    X(8009E5C8, 0x5CC, table_rows)                                                                                     \
    X(8009ED7C, 0x1FC, table_rows)                                                                                     \
    X(8009EF78, 0x1F4, table_rows)                                                                                     \
    X(8009F16C, 0x1F4, save_drawers)                                                                                   \
    X(8009F360, 0xCD4, save_drawers)                                                                                   \
    X(800A0034, 0x5B0, save_drawers)                                                                                   \
    X(800A05E4, 0x2C8, save_drawers)                                                                                   \
    X(800A08AC, 0x2B4, save_drawers)                                                                                   \
    X(800A0B60, 0x7B8, command_list)                                                                                   \
    X(800A1318, 0x30C, element_drawers)                                                                                \
    X(800A1624, 0x1DC, element_drawers)                                                                                \
    X(800A1800, 0x30C, element_drawers)                                                                                \
    X(800A1B0C, 0xE8, element_drawers)                                                                                 \
    X(800A1BF4, 0x26C, element_drawers)                                                                                \
    X(800A1E60, 0xAC, element_drawers)                                                                                 \
    X(800A1F0C, 0xA34, element_drawers)                                                                                \
    X(800A2940, 0x1B0, element_drawers)                                                                                \
    X(800A2B00, 0x40C, element_drawers)                                                                                \
    X(800A2F0C, 0xF4, element_drawers)                                                                                 \
    X(800A5CB0, 0x38, menu_logic)                                                                                      \
    X(800A5CE8, 0x3C, menu_logic)                                                                                      \
    X(800A5D24, 0x14, menu_logic)                                                                                      \
    X(800A62FC, 0x38, menu_logic)                                                                                      \
    X(800A6334, 0x64, menu_logic)                                                                                      \
    X(80093880, 0x2B8, panels)                                                                                         \
    X(800A5FCC, 0x214, menu_logic)                                                                                     \
    X(800A9910, 0x1F10, menu_logic)

extern "C" {
// Turns one row of the list into one prototype, so X(800A5D24, 0x14, menu_logic) becomes void
// func_800A5D24(uint8_t* rdram, xlate_context* ctx). Only the address is used here; size and group
// are accepted because a row has three fields. The address must stay bare hex digits: with a 0x
// prefix the pasted name would be func_0x800A5D24, which matches no caller, and a changed letter
// case would also name another function. Unpasted, the digits are no usable number, since 8009E374
// would read as a floating-point literal. The semicolon belongs to the macro because the rows have
// no separator between them.
#define BRX_PENDING_DECLARATION(address, size, group) void func_##address(uint8_t* rdram, xlate_context* ctx);
// Passing the helper's name as X makes the list apply it to each row, giving one declaration a
// row. That is how player_card.cpp can call func_80095718 by name after including this header. The
// expansion has to stay inside the extern "C" block: C linkage keeps the symbol exactly func_ plus
// the address, which is the spelling the linker's --wrap option matches, and it agrees with
// routines defined as extern "C". Declaring a routine that the including file also defines is
// allowed as long as signature and linkage are the same. Row order does not matter here.
BRX_FRONT_END_PENDING_ROUTINES(BRX_PENDING_DECLARATION)
#undef BRX_PENDING_DECLARATION
}
