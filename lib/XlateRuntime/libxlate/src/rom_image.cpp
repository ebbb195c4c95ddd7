/*
 * Holds the one ROM image; replacing it invalidates spans handed out earlier.
 */
#include "xlate/rom_image.h"

namespace xlate {

namespace {
std::vector<uint8_t> g_rom;
} // namespace

void set_rom_contents(std::vector<uint8_t> bytes) {
    g_rom = std::move(bytes);
}

std::span<const uint8_t> get_rom() {
    return g_rom;
}

} // namespace xlate
