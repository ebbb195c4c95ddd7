#include "xlate/rdram.h"

#include <algorithm>

#if defined(__SSE2__) || defined(_M_X64)
#include <emmintrin.h>
#endif
#if defined(__GNUC__) && defined(__x86_64__)
#include <immintrin.h>
#define XLATE_RDRAM_AVX2 1
#endif

#include "platform/platform.h"

namespace xlate {

namespace {

#ifdef XLATE_RDRAM_AVX2
// The words of whole 64-byte steps, one byte shuffle per 32 bytes; returns
// how many it did. ROM DMA and overlay loads move kilobytes at a time.
__attribute__((target("avx2"))) std::size_t swap_words_avx2(uint8_t* out, const uint8_t* in, std::size_t words) {
    const __m256i order = _mm256_setr_epi8(3, 2, 1, 0, 7, 6, 5, 4, 11, 10, 9, 8, 15, 14, 13, 12, 3, 2, 1, 0, 7, 6, 5, 4,
                                           11, 10, 9, 8, 15, 14, 13, 12);
    std::size_t i = 0;
    for (; i + 16 <= words; i += 16) {
        const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i));
        const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + 4 * i + 32));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i), _mm256_shuffle_epi8(a, order));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 4 * i + 32), _mm256_shuffle_epi8(b, order));
    }
    return i;
}

bool host_has_avx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}
#endif

// Reverses the bytes of each word, sixteen bytes a step where SSE2 is there:
// big-endian words in host order and back. Swapping the bytes of each
// halfword and then the halfwords of each word is five SSE2 steps.
void swap_words(uint8_t* out, const uint8_t* in, std::size_t words) {
    std::size_t i = 0;
#ifdef XLATE_RDRAM_AVX2
    if (words >= 16 && host_has_avx2()) {
        i = swap_words_avx2(out, in, words);
    }
#endif
#if defined(__SSE2__) || defined(_M_X64)
    for (; i + 4 <= words; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * i));
        const __m128i bytes = _mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * i),
                         _mm_shufflehi_epi16(_mm_shufflelo_epi16(bytes, 0xB1), 0xB1));
    }
#endif
    for (; i < words; i++) {
        uint32_t w;
        std::memcpy(&w, in + 4 * i, 4);
        w = (w >> 24) | ((w >> 8) & 0x0000FF00u) | ((w << 8) & 0x00FF0000u) | (w << 24);
        std::memcpy(out + 4 * i, &w, 4);
    }
}

// The bytes before the first word boundary, or all of them when the range
// ends first.
std::size_t head_bytes(uint32_t addr, std::size_t size) {
    return std::min<std::size_t>((4 - (addr & 3)) & 3, size);
}

} // namespace

// Whole words are contiguous in host memory from the first one on (the host
// offset of an address is the address with its top bit flipped, so only a
// range that would fault anyway breaks the run).
void copy_to_rdram(uint8_t* rdram, uint32_t addr, const uint8_t* src, std::size_t size) {
    const std::size_t head = head_bytes(addr, size);
    for (std::size_t i = 0; i < head; i++) {
        wr_u8(rdram, static_cast<uint32_t>(addr + i), src[i]);
    }
    const std::size_t words = (size - head) / 4;
    const auto first_word = static_cast<uint32_t>(addr + head);
    swap_words(host_ptr(rdram, first_word), src + head, words);
    for (std::size_t i = head + 4 * words; i < size; i++) {
        wr_u8(rdram, static_cast<uint32_t>(addr + i), src[i]);
    }
}

void copy_from_rdram(const uint8_t* rdram, uint32_t addr, uint8_t* dst, std::size_t size) {
    const std::size_t head = head_bytes(addr, size);
    for (std::size_t i = 0; i < head; i++) {
        dst[i] = rd_u8(rdram, static_cast<uint32_t>(addr + i));
    }
    const std::size_t words = (size - head) / 4;
    const auto first_word = static_cast<uint32_t>(addr + head);
    swap_words(dst + head, host_ptr(rdram, first_word), words);
    for (std::size_t i = head + 4 * words; i < size; i++) {
        dst[i] = rd_u8(rdram, static_cast<uint32_t>(addr + i));
    }
}

bool RdramReservation::reserve() {
    if (base_ != nullptr) {
        return true;
    }
    const std::size_t total = kRdramReservationSize + 2 * kRdramGuardSize;
    void* mapping = platform::reserve_address_space(total);
    if (mapping == nullptr) {
        return false;
    }
    uint8_t* base = static_cast<uint8_t*>(mapping) + kRdramGuardSize;
    if (!platform::protect_read_write(base, kRdramWindowSize)) {
        platform::release_address_space(mapping, total);
        return false;
    }
    mapping_ = static_cast<uint8_t*>(mapping);
    base_ = base;
    return true;
}

bool RdramReservation::release() {
    if (mapping_ == nullptr) {
        return true;
    }
    const bool ok = platform::release_address_space(mapping_, kRdramReservationSize + 2 * kRdramGuardSize);
    mapping_ = nullptr;
    base_ = nullptr;
    return ok;
}

} // namespace xlate
