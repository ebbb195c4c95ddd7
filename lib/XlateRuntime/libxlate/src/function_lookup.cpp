#include <cstdio>
#include <cstdlib>
#include <unordered_map>

#include "xlate/overlays.h"

namespace xlate {

namespace {
// Written before game threads run and afterwards only by the one running game
// thread (overlay mapping), so no lock.
std::unordered_map<uint32_t, xlate_func_t*>& loaded_functions() {
    static std::unordered_map<uint32_t, xlate_func_t*> map;
    return map;
}
} // namespace

xlate_func_t* get_function(uint32_t address) {
    auto& map = loaded_functions();
    if (auto it = map.find(address); it != map.end()) {
        return it->second;
    }
    std::fprintf(stderr, "Failed to find function at 0x%08X\n", address);
    std::fflush(stderr);
    std::exit(EXIT_FAILURE);
}

void overlays::add_loaded_function(uint32_t address, xlate_func_t* func) {
    loaded_functions()[address] = func;
}

void overlays::clear_loaded_functions() {
    loaded_functions().clear();
}

} // namespace xlate
