// Synthetic cartridge images: byte-order mark, header, internal name at 0x20
// and data at chosen ROM offsets, in any of the three byte orders.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "testsupport/files.h" // write_file, for the images built here

namespace xlate::test {

// A ROM byte that differs from its neighbours and from the byte 256 on, so a
// read from the wrong offset shows.
inline uint8_t rom_pattern_byte(std::size_t offset) {
    return static_cast<uint8_t>(offset * 13 + 5 + (offset >> 8));
}

class RomBuilder {
public:
    explicit RomBuilder(std::size_t size = 0x101000);

    RomBuilder& internal_name(const std::string& name);
    RomBuilder& data(std::size_t rom_offset, std::span<const uint8_t> bytes);
    RomBuilder& word(std::size_t rom_offset, uint32_t value);
    // Fills the area after the header with a pattern that depends on the seed.
    RomBuilder& pattern(uint32_t seed);

    std::vector<uint8_t> big_endian() const { return image_; }
    std::vector<uint8_t> byte_swapped() const;
    std::vector<uint8_t> little_endian() const;
    uint64_t hash() const;

private:
    std::vector<uint8_t> image_;
};

} // namespace xlate::test
