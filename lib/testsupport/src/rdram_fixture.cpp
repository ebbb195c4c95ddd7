/*
 * Puts test data into emulated memory and reads it back, word and float lists at addresses four
 * bytes apart, raw bytes as one block copy.
 */
#include "testsupport/rdram_fixture.h"

#include <cstdio>
#include <cstdlib>

namespace xlate::test {

Rdram::Rdram() {
    // Aborts instead of reporting a test failure, so a constructed Rdram has its reservation and
    // the other methods need no check.
    if (!reservation_.reserve()) {
        std::fprintf(stderr, "test RDRAM: the host refused the 4 GiB reservation\n");
        std::abort();
    }
}

void Rdram::set_words(uint32_t addr, std::initializer_list<uint32_t> words) {
    for (uint32_t w : words) {
        set_u32(addr, w);
        addr += 4;
    }
}

void Rdram::set_floats(uint32_t addr, std::span<const float> values) {
    for (float v : values) {
        set_f32(addr, v);
        addr += 4;
    }
}

void Rdram::set_bytes(uint32_t addr, std::span<const uint8_t> bytes) {
    copy_to_rdram(base(), addr, bytes.data(), bytes.size());
}

std::vector<uint8_t> Rdram::bytes(uint32_t addr, std::size_t count) const {
    std::vector<uint8_t> out(count);
    copy_from_rdram(base(), addr, out.data(), count);
    return out;
}

void Rdram::fill(uint32_t addr, std::size_t count, uint8_t value) {
    for (std::size_t i = 0; i < count; i++) {
        // The sum is cut to 32 bits: a range that passes 0xFFFFFFFF goes on at address 0.
        set_u8(static_cast<uint32_t>(addr + i), value);
    }
}

} // namespace xlate::test
