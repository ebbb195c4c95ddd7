// The loaded-function map: the one way translated code finds a function by
// its N64 address (indirect calls, overlay entries, thread entries).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace xlate {

// The host function registered for this address. Never returns when there is
// none: that is a fault of the translated code.
xlate_func_t* get_function(uint32_t address);

namespace overlays {
// Inserts or replaces one entry.
void add_loaded_function(uint32_t address, xlate_func_t* func);
// Empties the map; the game start does this before it maps its code.
void clear_loaded_functions();
} // namespace overlays

} // namespace xlate
