// The RDP's reading of a TMEM tile written out on the CPU, as the texture
// decode program must compute it: the shader tests and the texture cache's
// tests compare the GPU's texels with it.
#pragma once

#include <cstdint>
#include <vector>

#include "shaders/shader_records.h"
#include "shaders_fixture.h"

namespace Glint::test {

inline Color bytes(uint32_t r, uint32_t g, uint32_t b, uint32_t a) {
    return {r / 255.0f, g / 255.0f, b / 255.0f, a / 255.0f};
}

// A palette entry of the upper half of TMEM, big-endian, as the TLUT type reads it.
inline Color paletteColor(const std::vector<uint8_t>& tmem, uint32_t entry, uint32_t type) {
    const uint32_t v = (uint32_t(tmem[entry]) << 8) | tmem[entry + 1];
    if (type == 0x8000) {
        return rgba5551(v);
    }
    if (type == 0xC000) {
        return bytes(v >> 8, v >> 8, v >> 8, v & 0xFF);
    }
    return {0, 0, 0, 1};
}

// The RDP's reading of one texel of a TMEM tile.
inline Color decodeTexel(const std::vector<uint8_t>& tmem, const TextureDecodeCB& cb, uint32_t x, uint32_t y) {
    const bool rgba32 = cb.fmt == 0 && cb.siz == 3;
    const uint32_t mask = rgba32 || cb.tlut != 0 ? 0x7FF : 0xFFF;
    const uint32_t o = y * cb.stride + ((x << (rgba32 ? 2 : cb.siz)) >> 1);
    // Odd rows swap the two 32-bit words of each pair.
    const auto interleaved = [&](uint32_t a) { return (y & 1) != 0 ? (((a >> 2) ^ 1) << 2) | (a & 3) : a; };
    const auto at = [&](uint32_t k) { return uint32_t(tmem[interleaved(cb.address + o + k) & mask]); };
    const uint32_t b0 = at(0), b1 = at(1);
    const uint32_t n = (x & 1) == 0 ? b0 >> 4 : b0 & 15;
    if (cb.siz > 3) {
        return {0, 0, 0, 1};
    }
    if (cb.tlut != 0) {
        return paletteColor(tmem, cb.siz == 0 ? 0x800 + cb.palette * 128 + n * 8 : 0x800 + b0 * 8, cb.tlut);
    }
    const bool ia = cb.fmt == 3;
    switch (cb.siz) {
        case 0:
            if (ia) {
                const uint32_t i = n & 0xE, v = (i << 4) | (i << 1) | (i >> 2);
                return {v / 255.0f, v / 255.0f, v / 255.0f, float(n & 1)};
            } else if (cb.fmt == 2) {
                const uint32_t v = (cb.palette << 4) | n;
                return bytes(v, v, v, v);
            }
            return bytes((n << 4) | n, (n << 4) | n, (n << 4) | n, (n << 4) | n);
        case 1:
            return ia ? bytes((b0 >> 4) * 17, (b0 >> 4) * 17, (b0 >> 4) * 17, (b0 & 15) * 17) : bytes(b0, b0, b0, b0);
        case 2:
            if (cb.fmt == 0) {
                return rgba5551((b0 << 8) | b1);
            }
            return ia ? bytes(b0, b0, b0, b1) : bytes(b0, b1, b0, b1);
        default:
            if (rgba32) {
                const uint32_t upper = (interleaved(cb.address + o) & mask) | 0x800;
                return bytes(b0, b1, tmem[upper], tmem[upper + 1]);
            }
            return (x & 1) != 0 ? bytes(b0, b1, b0, b1) : bytes(at(2), at(3), at(2), at(3));
    }
}

} // namespace Glint::test
