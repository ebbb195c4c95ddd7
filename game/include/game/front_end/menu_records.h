// The front end's menu globals: main-segment BSS that only the front end
// reads, kept across the match so the next front-end load starts where the
// player left.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;

// ---- Menu globals --------------------------------------------------------------

struct MenuGlobals {
    static constexpr uint32_t size = 0x28;
    static constexpr Field<int32_t, 0x00> state{}; // 0 = the menus run
    static constexpr Field<int16_t, 0x04> screen{};
    static constexpr Field<int16_t, 0x08> return_screen{};
    static constexpr Field<int16_t, 0x0C> return_cursor{};
    static constexpr Field<int32_t, 0x10> series_item{};
    static constexpr Field<int32_t, 0x14> display_mode{};
    static constexpr Field<int32_t, 0x18> start_checked{};
    static constexpr Field<int32_t, 0x1C> save_off{};
    static constexpr Field<uint32_t, 0x20> pak_image{}; // PakSaveImage address
    static constexpr Field<uint8_t, 0x24> pak_open{};
};
inline constexpr Block<MenuGlobals, 0x80034820> kMenuGlobals{};

} // namespace brx::front_end
