/*
 * Builds a ROM image in big-endian byte order through setters that can be chained, and hands out
 * copies in two other byte orders or a hash of the image.
 */
#include "testsupport/rom_builder.h"

#include <algorithm>
#include <stdexcept>

#include <xxhash.h>

namespace xlate::test {

RomBuilder::RomBuilder(std::size_t size) : image_(std::max<std::size_t>(size, 0x40), 0) {
    const uint8_t mark[4] = {0x80, 0x37, 0x12, 0x40};
    std::copy(std::begin(mark), std::end(mark), image_.begin());
    // Rounds the size up to a multiple of 4, 0x41 to 0x44 for example, so the swapped copies leave
    // no odd bytes at the end.
    image_.resize((image_.size() + 3) & ~std::size_t{3});
}

RomBuilder& RomBuilder::internal_name(const std::string& name) {
    return data(0x20, {reinterpret_cast<const uint8_t*>(name.data()), name.size()});
}

RomBuilder& RomBuilder::data(std::size_t rom_offset, std::span<const uint8_t> bytes) {
    if (rom_offset + bytes.size() > image_.size()) {
        throw std::out_of_range("RomBuilder: data past the end of the image");
    }
    std::copy(bytes.begin(), bytes.end(), image_.begin() + static_cast<std::ptrdiff_t>(rom_offset));
    return *this;
}

RomBuilder& RomBuilder::word(std::size_t rom_offset, uint32_t value) {
    const uint8_t b[4] = {uint8_t(value >> 24), uint8_t(value >> 16), uint8_t(value >> 8), uint8_t(value)};
    return data(rom_offset, b);
}

RomBuilder& RomBuilder::pattern(uint32_t seed) {
    // The + 1 starts seed 0 at 1; the xorshift steps below would stay at 0 for ever from 0.
    uint32_t x = seed * 2654435761u + 1;
    // Leaves the first 0x40 bytes alone but overwrites everything after them, so data() and word()
    // calls for that range belong after pattern().
    for (std::size_t i = 0x40; i < image_.size(); i++) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        image_[i] = static_cast<uint8_t>(x);
    }
    return *this;
}

std::vector<uint8_t> RomBuilder::byte_swapped() const {
    std::vector<uint8_t> out = image_;
    for (std::size_t i = 0; i + 1 < out.size(); i += 2) {
        // The opening bytes 80 37 12 40 become 37 80 40 12.
        std::swap(out[i], out[i + 1]);
    }
    return out;
}

std::vector<uint8_t> RomBuilder::little_endian() const {
    std::vector<uint8_t> out = image_;
    for (std::size_t i = 0; i + 3 < out.size(); i += 4) {
        // The opening bytes 80 37 12 40 become 40 12 37 80.
        std::reverse(out.begin() + static_cast<std::ptrdiff_t>(i), out.begin() + static_cast<std::ptrdiff_t>(i + 4));
    }
    return out;
}

uint64_t RomBuilder::hash() const {
    return XXH3_64bits(image_.data(), image_.size());
}

} // namespace xlate::test
