// RDRAM scenes for tests of translated code: a real reservation, read and
// written through the N64 view (word order and byte XOR included).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>
#include <vector>

#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace xlate::test {

class Rdram {
public:
    Rdram();  // aborts the test binary when the host refuses the reservation
    Rdram(const Rdram&) = delete;
    Rdram& operator=(const Rdram&) = delete;

    uint8_t* base() const { return reservation_.base(); }
    operator uint8_t*() const { return base(); }

    uint8_t u8(uint32_t addr) const { return rd_u8(base(), addr); }
    int8_t s8(uint32_t addr) const { return rd_s8(base(), addr); }
    uint16_t u16(uint32_t addr) const { return rd_u16(base(), addr); }
    int16_t s16(uint32_t addr) const { return rd_s16(base(), addr); }
    uint32_t u32(uint32_t addr) const { return rd_u32(base(), addr); }
    int32_t s32(uint32_t addr) const { return rd_s32(base(), addr); }
    uint64_t u64(uint32_t addr) const { return rd_u64(base(), addr); }
    float f32(uint32_t addr) const { return rd_f32(base(), addr); }
    double f64(uint32_t addr) const { return rd_f64(base(), addr); }

    void set_u8(uint32_t addr, uint8_t v) { wr_u8(base(), addr, v); }
    void set_u16(uint32_t addr, uint16_t v) { wr_u16(base(), addr, v); }
    void set_u32(uint32_t addr, uint32_t v) { wr_u32(base(), addr, v); }
    void set_u64(uint32_t addr, uint64_t v) { wr_u64(base(), addr, v); }
    void set_f32(uint32_t addr, float v) { wr_f32(base(), addr, v); }
    void set_f64(uint32_t addr, double v) { wr_f64(base(), addr, v); }

    // Consecutive big-endian words from addr.
    void set_words(uint32_t addr, std::initializer_list<uint32_t> words);
    // Consecutive floats from addr (a matrix, a vector).
    void set_floats(uint32_t addr, std::span<const float> values);
    template <std::size_t N>
    std::array<float, N> floats(uint32_t addr) const {
        std::array<float, N> out{};
        for (std::size_t i = 0; i < N; i++) {
            out[i] = f32(addr + 4 * static_cast<uint32_t>(i));
        }
        return out;
    }
    // Bytes in N64 order from addr.
    void set_bytes(uint32_t addr, std::span<const uint8_t> bytes);
    std::vector<uint8_t> bytes(uint32_t addr, std::size_t count) const;
    void fill(uint32_t addr, std::size_t count, uint8_t value);

private:
    RdramReservation reservation_;
};

} // namespace xlate::test
