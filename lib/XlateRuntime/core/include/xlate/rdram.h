// The RDRAM model: where an N64 address lives in host memory and in which byte
// order. Words are host-endian at their address; bytes sit at address ^ 3 and
// halfwords at address ^ 2.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "xlate/xlate_context.h"

namespace xlate {

inline constexpr uint32_t kRdramWindowStart = 0x80000000;   // N64 address at the RDRAM base
inline constexpr std::size_t kRdramWindowSize = 0x20000000; // read-write: 0x80000000..0x9FFFFFFF
inline constexpr std::size_t kRdramReservationSize = 0x100000000ull;
// No-access pages on both sides, so a base register plus a 16-bit
// displacement that leaves the 4 GiB still faults.
inline constexpr std::size_t kRdramGuardSize = 0x10000;
inline constexpr uint32_t kConsoleRdramSize = 0x00800000;

// Whether `bytes` bytes from a game address lie inside the console's RDRAM:
// the test for a pointer or table the game's data hands over.
constexpr bool inside_console_rdram(uint32_t address, uint32_t bytes = 1) {
    return bytes <= kConsoleRdramSize && address - kRdramWindowStart <= kConsoleRdramSize - bytes;
}

// An address as translated code holds it in a register: sign-extended from
// 32 bits. 32-bit arguments are sign-extended, 64-bit ones taken as they are.
template <std::integral T>
constexpr gpr n64_reg(T addr) {
    if constexpr (sizeof(T) <= 4) {
        return static_cast<gpr>(static_cast<int64_t>(static_cast<int32_t>(addr)));
    } else {
        return static_cast<gpr>(addr);
    }
}

template <std::integral T>
inline uint8_t* host_ptr(uint8_t* rdram, T addr) {
    return rdram + static_cast<std::size_t>(n64_reg(addr) + 0x80000000ull);
}
template <std::integral T>
inline const uint8_t* host_ptr(const uint8_t* rdram, T addr) {
    return rdram + static_cast<std::size_t>(n64_reg(addr) + 0x80000000ull);
}

template <std::integral T>
inline uint32_t rd_u32(const uint8_t* rdram, T addr) {
    uint32_t v;
    std::memcpy(&v, host_ptr(rdram, addr), 4);
    return v;
}
template <std::integral T>
inline int32_t rd_s32(const uint8_t* rdram, T addr) {
    return static_cast<int32_t>(rd_u32(rdram, addr));
}
template <std::integral T>
inline uint16_t rd_u16(const uint8_t* rdram, T addr) {
    uint16_t v;
    std::memcpy(&v, host_ptr(rdram, n64_reg(addr) ^ 2), 2);
    return v;
}
template <std::integral T>
inline int16_t rd_s16(const uint8_t* rdram, T addr) {
    return static_cast<int16_t>(rd_u16(rdram, addr));
}
template <std::integral T>
inline uint8_t rd_u8(const uint8_t* rdram, T addr) {
    return *host_ptr(rdram, n64_reg(addr) ^ 3);
}
template <std::integral T>
inline int8_t rd_s8(const uint8_t* rdram, T addr) {
    return static_cast<int8_t>(rd_u8(rdram, addr));
}
template <std::integral T>
inline uint64_t rd_u64(const uint8_t* rdram, T addr) {
    const gpr a = n64_reg(addr);
    return (static_cast<uint64_t>(rd_u32(rdram, a)) << 32) | rd_u32(rdram, a + 4);
}
template <std::integral T>
inline float rd_f32(const uint8_t* rdram, T addr) {
    const uint32_t bits = rd_u32(rdram, addr);
    float f;
    std::memcpy(&f, &bits, 4);
    return f;
}
template <std::integral T>
inline double rd_f64(const uint8_t* rdram, T addr) {
    const uint64_t bits = rd_u64(rdram, addr);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

template <std::integral T>
inline void wr_u32(uint8_t* rdram, T addr, uint32_t v) {
    std::memcpy(host_ptr(rdram, addr), &v, 4);
}
template <std::integral T>
inline void wr_u16(uint8_t* rdram, T addr, uint16_t v) {
    std::memcpy(host_ptr(rdram, n64_reg(addr) ^ 2), &v, 2);
}
template <std::integral T>
inline void wr_u8(uint8_t* rdram, T addr, uint8_t v) {
    *host_ptr(rdram, n64_reg(addr) ^ 3) = v;
}
template <std::integral T>
inline void wr_u64(uint8_t* rdram, T addr, uint64_t v) {
    const gpr a = n64_reg(addr);
    wr_u32(rdram, a, static_cast<uint32_t>(v >> 32));
    wr_u32(rdram, a + 4, static_cast<uint32_t>(v));
}
template <std::integral T>
inline void wr_f32(uint8_t* rdram, T addr, float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    wr_u32(rdram, addr, bits);
}
template <std::integral T>
inline void wr_f64(uint8_t* rdram, T addr, double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    wr_u64(rdram, addr, bits);
}

// Byte copies between big-endian host buffers and RDRAM, with the byte XOR.
void copy_to_rdram(uint8_t* rdram, uint32_t addr, const uint8_t* src, std::size_t size);
void copy_from_rdram(const uint8_t* rdram, uint32_t addr, uint8_t* dst, std::size_t size);

// The process's RDRAM: 4 GiB of no-access address space (plus guards) whose
// first 512 MiB are read-write. Owned by the runtime's start function.
class RdramReservation {
public:
    RdramReservation() = default;
    ~RdramReservation() { release(); }
    RdramReservation(const RdramReservation&) = delete;
    RdramReservation& operator=(const RdramReservation&) = delete;

    // False when the reservation or the protection fails; nothing is held then.
    bool reserve();
    // False when the host refused to release it.
    bool release();
    uint8_t* base() const { return base_; }

private:
    uint8_t* mapping_ = nullptr;
    uint8_t* base_ = nullptr;
};

} // namespace xlate
