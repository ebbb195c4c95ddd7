#include <cstring>

#include "glint/framebuffer_transfer.h"

namespace Glint {

namespace {

inline uint32_t byteSwap(uint32_t v) {
    return __builtin_bswap32(v);
}

// Reverses whole words; 16 bytes a step so the compiler can use vector shuffles.
void swapWords(uint8_t* dst, const uint8_t* src, size_t words) {
    size_t i = 0;
    for (; i + 4 <= words; i += 4) {
        uint32_t w[4];
        std::memcpy(w, src + i * 4, 16);
        for (uint32_t& x : w) {
            x = byteSwap(x);
        }
        std::memcpy(dst + i * 4, w, 16);
    }
    for (; i < words; ++i) {
        uint32_t w;
        std::memcpy(&w, src + i * 4, 4);
        w = byteSwap(w);
        std::memcpy(dst + i * 4, &w, 4);
    }
}

struct Split {
    size_t head;
    size_t words;
    size_t tail;
};

Split split(uint32_t address, size_t length) {
    size_t head = (4 - (address & 3)) & 3;
    if (head > length) {
        head = length;
    }
    const size_t words = (length - head) / 4;
    return {head, words, length - head - words * 4};
}

} // namespace

void copyRDRAMToConsoleOrder(uint8_t* dst, const uint8_t* rdram, uint32_t address, size_t length) {
    const Split s = split(address, length);
    for (size_t i = 0; i < s.head; ++i) {
        dst[i] = rdram[(address + i) ^ 3];
    }
    const uint32_t middle = address + static_cast<uint32_t>(s.head);
    swapWords(dst + s.head, rdram + middle, s.words);
    const size_t tailStart = s.head + s.words * 4;
    for (size_t i = tailStart; i < length; ++i) {
        dst[i] = rdram[(address + i) ^ 3];
    }
}

void copyConsoleOrderToRDRAM(uint8_t* rdram, uint32_t address, const uint8_t* src, size_t length) {
    const Split s = split(address, length);
    for (size_t i = 0; i < s.head; ++i) {
        rdram[(address + i) ^ 3] = src[i];
    }
    const uint32_t middle = address + static_cast<uint32_t>(s.head);
    swapWords(rdram + middle, src + s.head, s.words);
    const size_t tailStart = s.head + s.words * 4;
    for (size_t i = tailStart; i < length; ++i) {
        rdram[(address + i) ^ 3] = src[i];
    }
}

uint32_t dominantDitherPattern(const uint32_t counts[4]) {
    uint32_t best = 0;
    for (uint32_t i = 1; i < 4; ++i) {
        if (counts[i] > counts[best]) {
            best = i;
        }
    }
    return best;
}

} // namespace Glint
