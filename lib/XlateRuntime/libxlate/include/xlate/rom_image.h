// The cartridge ROM image that the emulated cartridge bus reads.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace xlate {

// Big-endian image bytes; replaces the current image.
void set_rom_contents(std::vector<uint8_t> bytes);
std::span<const uint8_t> get_rom();

} // namespace xlate
