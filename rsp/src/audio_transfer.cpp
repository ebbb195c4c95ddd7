// Transfers between RDRAM and DMEM and the byte operations inside DMEM. Both
// memories keep host-order words, so a run that starts on a word boundary on
// both sides is a plain host copy; everything else goes byte by byte.

#include <algorithm>

#include "audio_ucode_internal.h"

namespace brx::audio_ucode {

namespace {

constexpr uint32_t kDmemSize = kDmemMask + 1;
constexpr uint32_t kRdramTransferMask = 0xFFFFF8;

// RDRAM's host base is N64 address 0x80000000, so a physical address is its host offset.
inline uint8_t* rdram_byte(uint8_t* rdram, uint32_t phys) { return rdram + (phys ^ 3); }
inline const uint8_t* rdram_byte(const uint8_t* rdram, uint32_t phys) { return rdram + (phys ^ 3); }

// Whole words between two word-aligned host ranges. Transfers are small
// (states, frames, lines), where a plain 16-byte loop beats a string move.
inline void copy_words(uint8_t* dest, const uint8_t* source, uint32_t bytes) {
    uint32_t i = 0;
    for (; i + 16 <= bytes; i += 16) {
        std::memcpy(dest + i, source + i, 16);
    }
    for (; i < bytes; i += 4) {
        std::memcpy(dest + i, source + i, 4);
    }
}

// One run that stays inside DMEM; dmem_addr is already wrapped.
void run_to_dmem(uint8_t* d, uint32_t dmem_addr, const uint8_t* rdram, uint32_t phys, uint32_t count) {
    uint32_t i = 0;
    if (((dmem_addr | phys) & 3) == 0) {
        const uint32_t words = count & ~3u;
        copy_words(d + dmem_addr, rdram + phys, words);
        i = words;
    }
    for (; i < count; i++) {
        d[(dmem_addr + i) ^ 3] = *rdram_byte(rdram, phys + i);
    }
}

void run_to_rdram(uint8_t* rdram, uint32_t phys, const uint8_t* d, uint32_t dmem_addr, uint32_t count) {
    uint32_t i = 0;
    if (((dmem_addr | phys) & 3) == 0) {
        const uint32_t words = count & ~3u;
        copy_words(rdram + phys, d + dmem_addr, words);
        i = words;
    }
    for (; i < count; i++) {
        *rdram_byte(rdram, phys + i) = d[(dmem_addr + i) ^ 3];
    }
}

} // namespace

void dma_to_dmem(Ucode& u, uint32_t dmem_addr, uint32_t rdram_addr, uint32_t count) {
    uint32_t phys = rdram_addr & kRdramTransferMask;
    uint32_t dest = dmem_addr & kDmemMask;
    // Most transfers (states, lists) are whole words that stay inside DMEM.
    if (((dest | count) & 3) == 0 && dest + count <= kDmemSize) {
        copy_words(u.dmem + dest, u.rdram + phys, count);
        return;
    }
    // Bytes go in ascending order, so past 4 KiB only the last 4 KiB remain.
    if (count > kDmemSize) {
        const uint32_t skipped = count - kDmemSize;
        phys += skipped;
        dest = (dest + skipped) & kDmemMask;
        count = kDmemSize;
    }
    while (count > 0) {
        const uint32_t run = std::min(count, kDmemSize - dest);
        run_to_dmem(u.dmem, dest, u.rdram, phys, run);
        phys += run;
        dest = (dest + run) & kDmemMask;
        count -= run;
    }
}

void dma_to_rdram(Ucode& u, uint32_t rdram_addr, uint32_t dmem_addr, uint32_t count) {
    uint32_t phys = rdram_addr & kRdramTransferMask;
    uint32_t source = dmem_addr & kDmemMask;
    if (((source | count) & 3) == 0 && source + count <= kDmemSize) {
        copy_words(u.rdram + phys, u.dmem + source, count);
        return;
    }
    while (count > 0) {
        const uint32_t run = std::min(count, kDmemSize - source);
        run_to_rdram(u.rdram, phys, u.dmem, source, run);
        phys += run;
        source = (source + run) & kDmemMask;
        count -= run;
    }
}

void dmem_copy_bytes(uint8_t* d, uint32_t dest, uint32_t source, uint32_t count) {
    dest &= kDmemMask;
    source &= kDmemMask;
    // Word-aligned runs that neither wrap nor overlap are the same words.
    if (((dest | source | count) & 3) == 0 && dest + count <= kDmemSize && source + count <= kDmemSize &&
        (dest + count <= source || source + count <= dest)) {
        std::memcpy(d + dest, d + source, count);
        return;
    }
    // Between even addresses a halfword is two bytes in one host halfword.
    // In ascending order the halfwords give what the bytes give: the
    // distance is even, so no halfword is read while it is half written.
    if (((dest | source | count) & 1) == 0) {
        for (uint32_t i = 0; i < count; i += 2) {
            st16(d, dest + i, ldu16(d, source + i));
        }
        return;
    }
    for (uint32_t i = 0; i < count; i++) {
        st8(d, dest + i, ld8(d, source + i));
    }
}

void dmem_zero(uint8_t* d, uint32_t addr, uint32_t count) {
    if (count >= kDmemSize) {
        std::memset(d, 0, kDmemSize);
        return;
    }
    addr &= kDmemMask;
    while (count > 0) {
        const uint32_t run = std::min(count, kDmemSize - addr);
        uint32_t i = 0;
        for (; i < run && ((addr + i) & 3) != 0; i++) {
            d[(addr + i) ^ 3] = 0;
        }
        const uint32_t words = (run - i) & ~3u;
        std::memset(d + addr + i, 0, words);
        for (i += words; i < run; i++) {
            d[(addr + i) ^ 3] = 0;
        }
        addr = (addr + run) & kDmemMask;
        count -= run;
    }
}

} // namespace brx::audio_ucode
