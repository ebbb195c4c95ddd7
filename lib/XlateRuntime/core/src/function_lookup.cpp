#include "xlate/function_lookup.h"

#include <cstdio>
#include <cstdlib>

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
    std::fprintf(stderr, "Failed to find function at 0x%08X\n", address);
    std::fflush(stderr);
    std::quick_exit(EXIT_FAILURE);
}

} // namespace xlate
