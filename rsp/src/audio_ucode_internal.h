// What the audio microcode's handlers share: the processor's registers, the
// DMEM accessors in RDRAM's word layout (byte at A ^ 3, even halfword at A ^ 2),
// the transfers between RDRAM and DMEM and the saturating helpers.
#pragma once

#include <cstdint>
#include <cstring>

#include "rsp/audio_dmem.h"

// SSE2 where the host has it; BRX_AUDIO_PORTABLE builds the plain loops
// instead (same bits), so they can be checked on an SSE2 host as well. The
// signal-processing handlers are built twice more, for SSE4.1 and for AVX2
// (their files compiled with each), and the frame picks the best the host has.
#if (defined(__SSE2__) || defined(_M_X64)) && !defined(BRX_AUDIO_PORTABLE)
#include <emmintrin.h>
#define BRX_AUDIO_LINES_SSE2 1
#if defined(__SSE4_1__)
#include <smmintrin.h>
#define BRX_AUDIO_LINES_SSE41 1
#endif
#if defined(__AVX2__)
#include <immintrin.h>
#define BRX_AUDIO_LINES_AVX2 1
#endif
#endif

// Each build of the lines and the handlers over them has a namespace of its
// own, so no inline function built for SSE4.1 stands in for the SSE2 one.
#if defined(BRX_AUDIO_LINES_AVX2)
#define BRX_AUDIO_FORMS avx2
#elif defined(BRX_AUDIO_LINES_SSE41)
#define BRX_AUDIO_FORMS sse41
#elif defined(BRX_AUDIO_LINES_SSE2)
#define BRX_AUDIO_FORMS sse2
#else
#define BRX_AUDIO_FORMS portable
#endif

namespace brx::audio_ucode {

// The microcode's scalar registers as the register dump shows them: r1 the
// jump-table value being dispatched, r23..r31 their fixed roles (r25..r30
// and r1 filled by the frame only for the dump), r31 the continuation point
// of the last internal call. The handlers keep their working values in
// locals, so the rest stay 0.
struct Ucode {
    uint8_t* dmem = nullptr;
    uint8_t* rdram = nullptr;
    uint32_t r[32] = {};
};

// Where each internal call returns to; r31 keeps the last one.
inline constexpr uint32_t kReturnChunkLoad = 0x10C0;
inline constexpr uint32_t kReturnLoadBuffer = 0x1240;
inline constexpr uint32_t kReturnSaveBuffer = 0x1280;
inline constexpr uint32_t kReturnLoadCodeBook = 0x12BC;
inline constexpr uint32_t kReturnAdpcmLoad = 0x14FC;
inline constexpr uint32_t kReturnAdpcmSave = 0x16F8;
inline constexpr uint32_t kReturnPoleLoad = 0x1790;
inline constexpr uint32_t kReturnPoleSave = 0x1868;
inline constexpr uint32_t kReturnResampleLoad = 0x18C8;
inline constexpr uint32_t kReturnResampleSave = 0x1B24;
inline constexpr uint32_t kReturnEnvelopeLoad = 0x1B8C;
inline constexpr uint32_t kReturnEnvelopeSave = 0x1E10;

inline namespace BRX_AUDIO_FORMS {

inline uint8_t ld8(const uint8_t* d, uint32_t a) { return d[(a ^ 3) & kDmemMask]; }
inline void st8(uint8_t* d, uint32_t a, uint8_t v) { d[(a ^ 3) & kDmemMask] = v; }
// A halfword is bytes a and a + 1, high first, at any address. At an odd
// one the two bytes are not a host halfword (they may sit in two words).
inline uint16_t ldu16(const uint8_t* d, uint32_t a) {
    if (a & 1) {
        return static_cast<uint16_t>((ld8(d, a) << 8) | ld8(d, a + 1));
    }
    uint16_t v;
    std::memcpy(&v, d + ((a ^ 2) & (kDmemMask - 1)), 2);
    return v;
}
inline int16_t ld16(const uint8_t* d, uint32_t a) { return static_cast<int16_t>(ldu16(d, a)); }
inline void st16(uint8_t* d, uint32_t a, uint16_t v) {
    if (a & 1) {
        st8(d, a, static_cast<uint8_t>(v >> 8));
        st8(d, a + 1, static_cast<uint8_t>(v));
        return;
    }
    std::memcpy(d + ((a ^ 2) & (kDmemMask - 1)), &v, 2);
}
inline uint32_t ld32(const uint8_t* d, uint32_t a) {
    uint32_t v;
    std::memcpy(&v, d + (a & (kDmemMask - 3)), 4);
    return v;
}
inline void st32(uint8_t* d, uint32_t a, uint32_t v) { std::memcpy(d + (a & (kDmemMask - 3)), &v, 4); }

#ifdef BRX_AUDIO_LINES_SSE2
// A line between DMEM's host order and sample order: halfword pairs swapped.
inline __m128i swap_pairs(__m128i v) {
#ifdef BRX_AUDIO_LINES_SSE41
    return _mm_shuffle_epi8(v, _mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13));
#else
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xB1), 0xB1);
#endif
}
#endif
#ifdef BRX_AUDIO_LINES_AVX2
inline __m256i swap_pairs2(__m256i v) {
    return _mm256_shuffle_epi8(
        v, _mm256_broadcastsi128_si256(_mm_setr_epi8(2, 3, 0, 1, 6, 7, 4, 5, 10, 11, 8, 9, 14, 15, 12, 13)));
}
#endif

// Eight samples of the 16-byte line at a, in order. A line at a multiple of
// 16 is one host copy with its halfword pairs swapped back.
inline void load_line(const uint8_t* d, uint32_t a, int16_t out[8]) {
    if ((a & 15) == 0) {
#ifdef BRX_AUDIO_LINES_SSE2
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + (a & kDmemMask)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), swap_pairs(v));
#else
        int16_t raw[8];
        std::memcpy(raw, d + (a & kDmemMask), 16);
        for (int i = 0; i < 8; i++) {
            out[i] = raw[i ^ 1];
        }
#endif
        return;
    }
    for (uint32_t i = 0; i < 8; i++) {
        out[i] = ld16(d, a + 2 * i);
    }
}
inline void store_line(uint8_t* d, uint32_t a, const int16_t in[8]) {
    if ((a & 15) == 0) {
#ifdef BRX_AUDIO_LINES_SSE2
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (a & kDmemMask)), swap_pairs(v));
#else
        int16_t raw[8];
        for (int i = 0; i < 8; i++) {
            raw[i] = in[i ^ 1];
        }
        std::memcpy(d + (a & kDmemMask), raw, 16);
#endif
        return;
    }
    for (uint32_t i = 0; i < 8; i++) {
        st16(d, a + 2 * i, static_cast<uint16_t>(in[i]));
    }
}

template <typename T> inline int16_t clamp16(T v) {
    return static_cast<int16_t>(v < -32768 ? -32768 : (v > 32767 ? 32767 : v));
}
inline int32_t sat32(int64_t v) {
    return static_cast<int32_t>(v < INT32_MIN ? INT32_MIN : (v > INT32_MAX ? INT32_MAX : v));
}
// floor((2 * a * b + 0x8000) / 65536): a product of two Q15 values, rounded.
inline int32_t mul_round(int32_t a, int32_t b) { return (a * b + 0x4000) >> 15; }

// A segmented address: bits 24-31 pick the segment (unmasked), bits 0-23 the offset.
inline uint32_t segmented(const uint8_t* d, uint32_t w) { return ld32(d, kSegmentTable + 4 * (w >> 24)) + (w & 0xFFFFFF); }

} // namespace BRX_AUDIO_FORMS

// Byte-exact transfers: the RDRAM side is the physical address rounded down
// to 8 within 16 MiB, the DMEM side is taken as given and wraps.
void dma_to_dmem(Ucode& u, uint32_t dmem_addr, uint32_t rdram_addr, uint32_t count);
void dma_to_rdram(Ucode& u, uint32_t rdram_addr, uint32_t dmem_addr, uint32_t count);
// Byte copies and clears inside DMEM, wrapping.
void dmem_copy_bytes(uint8_t* d, uint32_t dest, uint32_t source, uint32_t count);
void dmem_zero(uint8_t* d, uint32_t addr, uint32_t count);

// Handlers: one per command, run with the command's two words.
void op_clear(Ucode& u, uint32_t w0, uint32_t w1);
void op_load_buffer(Ucode& u, uint32_t w0, uint32_t w1);
void op_save_buffer(Ucode& u, uint32_t w0, uint32_t w1);
void op_set_segment(Ucode& u, uint32_t w0, uint32_t w1);
void op_set_buffers(Ucode& u, uint32_t w0, uint32_t w1);
void op_set_volume(Ucode& u, uint32_t w0, uint32_t w1);
void op_dmem_move(Ucode& u, uint32_t w0, uint32_t w1);
void op_load_code_book(Ucode& u, uint32_t w0, uint32_t w1);
void op_set_loop_address(Ucode& u, uint32_t w0, uint32_t w1);

// The signal-processing handlers, in each build of the lines.
#define BRX_AUDIO_SIGNAL_HANDLERS                                                                                      \
    void op_adpcm_decode(Ucode& u, uint32_t w0, uint32_t w1);                                                          \
    void op_envelope_mixer(Ucode& u, uint32_t w0, uint32_t w1);                                                        \
    void op_resample(Ucode& u, uint32_t w0, uint32_t w1);                                                              \
    void op_mix(Ucode& u, uint32_t w0, uint32_t w1);                                                                   \
    void op_interleave(Ucode& u, uint32_t w0, uint32_t w1);                                                            \
    void op_pole_filter(Ucode& u, uint32_t w0, uint32_t w1);
inline namespace BRX_AUDIO_FORMS {
BRX_AUDIO_SIGNAL_HANDLERS
}
#if defined(BRX_AUDIO_LINES_SSE2) && !defined(BRX_AUDIO_LINES_SSE41) && !defined(BRX_AUDIO_NO_SSE41)
#define BRX_AUDIO_HAS_SSE41_FORMS 1
namespace sse41 {
BRX_AUDIO_SIGNAL_HANDLERS
}
#if !defined(BRX_AUDIO_NO_AVX2)
#define BRX_AUDIO_HAS_AVX2_FORMS 1
namespace avx2 {
BRX_AUDIO_SIGNAL_HANDLERS
}
#endif
#endif

inline namespace BRX_AUDIO_FORMS {
inline uint32_t flags_of(uint32_t w0) { return (w0 >> 16) & 0xFF; }
inline uint32_t lo16(uint32_t w) { return w & 0xFFFF; }
inline uint32_t hi16(uint32_t w) { return w >> 16; }
} // namespace BRX_AUDIO_FORMS

} // namespace brx::audio_ucode
