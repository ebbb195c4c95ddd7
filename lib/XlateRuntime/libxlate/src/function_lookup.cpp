/*
 * Finds the function for a code address. add_loaded_function fills the one process-wide map that
 * get_function searches.
 */
#include "xlate/function_lookup_map.h"

#include <cstdio>
#include <cstdlib>

#include "xlate/overlays.h"

namespace xlate {

LoadedFunctionMap& loaded_functions() {
    static LoadedFunctionMap map;
    return map;
}

xlate_func_t* get_function(uint32_t address) {
    const LoadedFunctionMap& map = loaded_functions();
    if (auto it = map.find(address); it != map.end()) {
        return it->second;
    }
    // An unknown address ends the process, so callers need no null check.
    std::fprintf(stderr, "Failed to find function at 0x%08X\n", address);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

void overlays::add_loaded_function(uint32_t address, xlate_func_t* func) {
    // Registering an address again replaces its function.
    loaded_functions()[address] = func;
}

} // namespace xlate
