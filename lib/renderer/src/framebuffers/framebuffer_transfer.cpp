/*
 * Moves bytes between RDRAM and plain buffers, and picks a dither pattern from its counts. Both
 * copy directions work alike: split divides the range at the word boundaries of the RDRAM address,
 * swapWords reverses the whole words, and byte loops move the two ends. Only the RDRAM side gets
 * aligned this way, so the word loops use unaligned loads and memcpy.
 */
#include <cstring>

#include "framebuffers/framebuffer_transfer.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Glint {

namespace {

inline uint32_t byteSwap(uint32_t v) {
    return __builtin_bswap32(v);
}

// Reverses whole words, 16 bytes a step where SSE2 is there (bytes swapped
// within 16-bit lanes, then the halves of each word), then one word a step.
void swapWords(uint8_t* dst, const uint8_t* src, size_t words) {
    size_t i = 0;
#if defined(__SSE2__)
    for (; i + 4 <= words; i += 4) {
        __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i * 4));
        // Bytes 0 1 2 3 become 1 0 3 2 here, and exchanging the 16-bit halves of each word then
        // gives 3 2 1 0.
        v = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i * 4), v);
    }
#endif
    // Does the bulk of the work without SSE2; after the SSE2 loop fewer than four words are left
    // and it is skipped.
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

// Address 5 with length 10 gives a head of 3, one word and a tail of 3. A range that ends before
// the next word boundary is all head.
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
    // The middle starts on a multiple of 4, where reversing a word gives the same result as
    // reading its bytes at address ^ 3. If the head was cut short, there are no words to move.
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
