// Eight-sample operations of the signal-processing commands, the way the RSP
// does them on one vector register: rounded Q15 products, saturating sums and
// the mix step. SSE2 where the host has it, plain loops otherwise (see
// audio_ucode_internal.h); both give the same bits.
//
// Lines come from DMEM in its host order (halfword pairs swapped, see
// load_raw); element-wise work does not care, so the hot paths never reorder.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "audio_ucode_internal.h"

namespace brx::audio_ucode::BRX_AUDIO_FORMS {

// The line at a as host order: element j is the sample at a + 2 x (j ^ 1).
inline void load_raw(const uint8_t* d, uint32_t a, int16_t raw[8]) {
    if ((a & 15) == 0) {
        std::memcpy(raw, d + (a & kDmemMask), 16);
        return;
    }
    for (uint32_t j = 0; j < 8; j++) {
        raw[j] = ld16(d, a + 2 * (j ^ 1));
    }
}
inline void store_raw(uint8_t* d, uint32_t a, const int16_t raw[8]) {
    if ((a & 15) == 0) {
        std::memcpy(d + (a & kDmemMask), raw, 16);
        return;
    }
    for (uint32_t j = 0; j < 8; j++) {
        st16(d, a + 2 * (j ^ 1), static_cast<uint16_t>(raw[j]));
    }
}

#ifdef BRX_AUDIO_LINES_SSE2
// clamp16((a x b + 0x4000) >> 15) without widening. With the product
// P = hi x 65536 + lo (lo unsigned), the result is 2 hi + (lo + 0x4000) >> 15,
// and the second part is (lo >> 15) + ((lo & 0x7FFF) + 0x4000) >> 15. Only
// P = 2^30 (both -32768) passes 32767, and the saturating adds catch it.
inline __m128i mul_round_vec(__m128i a, __m128i b) {
#ifdef BRX_AUDIO_LINES_SSE41
    // The rounded high half is the whole step; only both -32768 wraps to
    // -32768, which turns into 32767.
    const __m128i min = _mm_set1_epi16(INT16_MIN);
    return _mm_xor_si128(_mm_mulhrs_epi16(a, b), _mm_and_si128(_mm_cmpeq_epi16(a, min), _mm_cmpeq_epi16(b, min)));
#endif
    const __m128i hi = _mm_mulhi_epi16(a, b);
    const __m128i lo = _mm_mullo_epi16(a, b);
    const __m128i top = _mm_srli_epi16(lo, 15);
    const __m128i rest = _mm_srli_epi16(_mm_add_epi16(_mm_and_si128(lo, _mm_set1_epi16(0x7FFF)), _mm_set1_epi16(0x4000)), 15);
    return _mm_adds_epi16(_mm_adds_epi16(hi, hi), _mm_add_epi16(top, rest));
}
#endif

// out = clamp16((a x b + 0x4000) >> 15).
inline void mul_round8(const int16_t a[8], const int16_t b[8], int16_t out[8]) {
#ifdef BRX_AUDIO_LINES_SSE2
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out),
                     mul_round_vec(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)),
                                   _mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
#else
    for (int i = 0; i < 8; i++) {
        out[i] = clamp16(mul_round(a[i], b[i]));
    }
#endif
}

#ifdef BRX_AUDIO_LINES_SSE2
// The mix step of one line in registers; keep_gain holds the pairs
// (keep, g) of the low and of the high four lanes.
inline __m128i mix_vec(__m128i o, __m128i s, const __m128i keep_gain[2]) {
    const __m128i half = _mm_set1_epi32(0x4000);
    const __m128i p0 = _mm_madd_epi16(_mm_unpacklo_epi16(o, s), keep_gain[0]);
    const __m128i p1 = _mm_madd_epi16(_mm_unpackhi_epi16(o, s), keep_gain[1]);
    return _mm_packs_epi32(_mm_srai_epi32(_mm_add_epi32(p0, half), 15), _mm_srai_epi32(_mm_add_epi32(p1, half), 15));
}
inline void keep_gain_pairs(int16_t keep, __m128i g, __m128i keep_gain[2]) {
    const __m128i k = _mm_set1_epi16(keep);
    keep_gain[0] = _mm_unpacklo_epi16(k, g);
    keep_gain[1] = _mm_unpackhi_epi16(k, g);
}
#endif

#ifdef BRX_AUDIO_LINES_AVX2
// The mix step of two lines at once, the same (keep, g) pairs for both.
inline __m256i mix_vec2(__m256i o, __m256i s, const __m256i keep_gain[2]) {
    const __m256i half = _mm256_set1_epi32(0x4000);
    const __m256i p0 = _mm256_madd_epi16(_mm256_unpacklo_epi16(o, s), keep_gain[0]);
    const __m256i p1 = _mm256_madd_epi16(_mm256_unpackhi_epi16(o, s), keep_gain[1]);
    return _mm256_packs_epi32(_mm256_srai_epi32(_mm256_add_epi32(p0, half), 15),
                              _mm256_srai_epi32(_mm256_add_epi32(p1, half), 15));
}
inline void keep_gain_pairs2(const __m128i keep_gain[2], __m256i out[2]) {
    out[0] = _mm256_broadcastsi128_si256(keep_gain[0]);
    out[1] = _mm256_broadcastsi128_si256(keep_gain[1]);
}
inline __m256i load_lines2(const uint8_t* d, uint32_t a) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + (a & kDmemMask)));
}
inline void store_lines2(uint8_t* d, uint32_t a, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + (a & kDmemMask)), v);
}
#endif

// Whether runs of lines, each the given bytes long, can be read and written
// two lines at a time in place of one: no run crosses the end of DMEM, and
// any two either start together or share no byte, so every line still sees
// its reads and writes in the same order.
inline bool runs_apart(const uint32_t* starts, int runs, uint32_t bytes) {
    for (int i = 0; i < runs; i++) {
        const uint32_t a = starts[i] & kDmemMask;
        if (a + bytes > kDmemMask + 1) {
            return false;
        }
        for (int j = 0; j < i; j++) {
            const uint32_t b = starts[j] & kDmemMask;
            if (a != b && a < b + bytes && b < a + bytes) {
                return false;
            }
        }
    }
    return true;
}

// The mix step o = clamp16((keep x o + s x g + 0x4000) >> 15), the halved
// form of floor((2 keep o + 0x8000 + 2 s g) / 65536). Exact in 32 bits for
// every keep but -32768, which takes mix8_wide.
inline void mix8(int16_t o[8], const int16_t s[8], const int16_t g[8], int16_t keep) {
#ifdef BRX_AUDIO_LINES_SSE2
    __m128i keep_gain[2];
    keep_gain_pairs(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(g)), keep_gain);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(o),
                     mix_vec(_mm_loadu_si128(reinterpret_cast<const __m128i*>(o)),
                             _mm_loadu_si128(reinterpret_cast<const __m128i*>(s)), keep_gain));
#else
    for (int i = 0; i < 8; i++) {
        o[i] = clamp16((keep * o[i] + s[i] * g[i] + 0x4000) >> 15);
    }
#endif
}
inline void mix8_wide(int16_t o[8], const int16_t s[8], const int16_t g[8], int16_t keep) {
    for (int i = 0; i < 8; i++) {
        o[i] = clamp16((int64_t{keep} * o[i] + int64_t{s[i]} * g[i] + 0x4000) >> 15);
    }
}
inline void mix8_any(int16_t o[8], const int16_t s[8], const int16_t g[8], int16_t keep) {
    if (keep == -32768) {
        mix8_wide(o, s, g, keep);
    } else {
        mix8(o, s, g, keep);
    }
}

// Eight resampler outputs from their windows (four samples each, in order)
// and the coefficient rows picked for them: each tap rounded on its own, the
// pair sums saturated before the final sum. Rows without -32768 never meet
// the one product the rounded high half gets wrong, so they skip its fix.
template <bool RowsMayHoldMin>
inline void interpolate8(const int16_t* const taps[8], const int16_t* const rows[8], int16_t out[8]) {
#ifdef BRX_AUDIO_LINES_SSE2
    // Two outputs per register, four taps each: round every tap, then the
    // saturating pair sums within each output, then the final sum.
    // The second four by a load into the high half, one instruction.
    auto two = [](const int16_t* const p[8], int j) {
        const __m128d low = _mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p[j])));
        return _mm_castpd_si128(_mm_loadh_pd(low, reinterpret_cast<const double*>(p[j + 1])));
    };
    // Each output's two pair sums exactly in 32 bits, saturated by the
    // pack; then their sum the same way, the eight outputs in order.
    __m128i t[4];
    for (int pair = 0; pair < 4; pair++) {
#ifdef BRX_AUDIO_LINES_SSE41
        if constexpr (!RowsMayHoldMin) {
            t[pair] = _mm_mulhrs_epi16(two(taps, 2 * pair), two(rows, 2 * pair));
            continue;
        }
#endif
        t[pair] = mul_round_vec(two(taps, 2 * pair), two(rows, 2 * pair));
    }
    const __m128i ones = _mm_set1_epi16(1);
    auto sums = [&](__m128i a, __m128i b) { return _mm_packs_epi32(_mm_madd_epi16(a, ones), _mm_madd_epi16(b, ones)); };
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), sums(sums(t[0], t[1]), sums(t[2], t[3])));
#else
    for (int j = 0; j < 8; j++) {
        int32_t t[4];
        for (int m = 0; m < 4; m++) {
            t[m] = clamp16(mul_round(taps[j][m], rows[j][m]));
        }
        out[j] = clamp16(clamp16(t[0] + t[1]) + clamp16(t[2] + t[3]));
    }
#endif
}

#ifdef BRX_AUDIO_LINES_SSE2
// Eight outputs of the second-order block recursion that the ADPCM decoder
// and the pole filter share,
//   sum_i = lead x x_i + A_i x q1 + B_i x q2 + sum over j < i of R_j x x_(i-1-j),
// as five pairs of halfword products per output. Every factor is a
// halfword, so when |lead| + |A_i| + |B_i| + the |R_j| before i stay within
// 65535 no partial sum leaves 32 bits and the sums are exact. Only the pair
// (q1, q2) x (A_i, B_i) waits for the block before.
struct BlockFilter {
    bool exact_in_32_bits = false;
    __m128i inputs[4][2];  // (lead, R_0), (R_1, R_2), (R_3, R_4), (R_5, R_6); low and high lanes
    __m128i history[2];    // (A_i, B_i)
#ifdef BRX_AUDIO_LINES_AVX2
    __m256i inputs2[4][2]; // inputs in both halves, for two blocks at once
#endif
};

inline __m128i broadcast16(__m128i v, int lane) {
    switch (lane) {
    case 0: return _mm_shuffle_epi32(_mm_shufflelo_epi16(v, 0x00), 0x00);
    case 1: return _mm_shuffle_epi32(_mm_shufflelo_epi16(v, 0x55), 0x00);
    case 2: return _mm_shuffle_epi32(_mm_shufflelo_epi16(v, 0xAA), 0x00);
    case 3: return _mm_shuffle_epi32(_mm_shufflelo_epi16(v, 0xFF), 0x00);
    case 4: return _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0x00), 0xAA);
    case 5: return _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0x55), 0xAA);
    default: return _mm_shuffle_epi32(_mm_shufflehi_epi16(v, 0xAA), 0xAA);
    }
}

// |v| of eight halfwords as two vectors of 32-bit lanes.
inline void abs_wide(__m128i v, __m128i& lo, __m128i& hi) {
    lo = _mm_srai_epi32(_mm_unpacklo_epi16(v, v), 16);
    hi = _mm_srai_epi32(_mm_unpackhi_epi16(v, v), 16);
    const __m128i slo = _mm_srai_epi32(lo, 31);
    const __m128i shi = _mm_srai_epi32(hi, 31);
    lo = _mm_sub_epi32(_mm_xor_si128(lo, slo), slo);
    hi = _mm_sub_epi32(_mm_xor_si128(hi, shi), shi);
}

// Whether |lead| + |A_i| + |B_i| + the |R_j| before i stays within 65535 for every i.
inline bool fits_in_32_bits(int16_t lead, const int16_t a[8], const int16_t b[8], const int16_t r[8]) {
    __m128i a_lo, a_hi, b_lo, b_hi, r_lo, r_hi;
    abs_wide(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a)), a_lo, a_hi);
    abs_wide(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b)), b_lo, b_hi);
    abs_wide(_mm_loadu_si128(reinterpret_cast<const __m128i*>(r)), r_lo, r_hi);
    // Sums of the |R_j| before each lane: a shifted running sum, the upper
    // four lanes carrying the total of the lower four.
    __m128i before_lo = _mm_slli_si128(r_lo, 4);
    before_lo = _mm_add_epi32(before_lo, _mm_slli_si128(before_lo, 4));
    before_lo = _mm_add_epi32(before_lo, _mm_slli_si128(before_lo, 8));
    __m128i before_hi = _mm_slli_si128(r_hi, 4);
    before_hi = _mm_add_epi32(before_hi, _mm_slli_si128(before_hi, 4));
    before_hi = _mm_add_epi32(before_hi, _mm_slli_si128(before_hi, 8));
    before_hi = _mm_add_epi32(before_hi, _mm_shuffle_epi32(_mm_add_epi32(before_lo, r_lo), 0xFF));
    const __m128i limit = _mm_set1_epi32(0xFFFF - std::abs(int32_t{lead}));
    const __m128i over =
        _mm_or_si128(_mm_cmpgt_epi32(_mm_add_epi32(_mm_add_epi32(a_lo, b_lo), before_lo), limit),
                     _mm_cmpgt_epi32(_mm_add_epi32(_mm_add_epi32(a_hi, b_hi), before_hi), limit));
    return _mm_movemask_epi8(over) == 0;
}

inline void prepare_block_filter(int16_t lead, const int16_t a[8], const int16_t b[8], const int16_t r[8],
                                 BlockFilter& f) {
    f.exact_in_32_bits = fits_in_32_bits(lead, a, b, r);
    const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(a));
    const __m128i vb = _mm_loadu_si128(reinterpret_cast<const __m128i*>(b));
    const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
    const __m128i pairs[4][2] = {{_mm_set1_epi16(lead), broadcast16(vr, 0)},
                                 {broadcast16(vr, 1), broadcast16(vr, 2)},
                                 {broadcast16(vr, 3), broadcast16(vr, 4)},
                                 {broadcast16(vr, 5), broadcast16(vr, 6)}};
    for (int t = 0; t < 4; t++) {
        f.inputs[t][0] = _mm_unpacklo_epi16(pairs[t][0], pairs[t][1]);
        f.inputs[t][1] = _mm_unpackhi_epi16(pairs[t][0], pairs[t][1]);
    }
    f.history[0] = _mm_unpacklo_epi16(va, vb);
    f.history[1] = _mm_unpackhi_epi16(va, vb);
#ifdef BRX_AUDIO_LINES_AVX2
    for (int t = 0; t < 4; t++) {
        for (int h = 0; h < 2; h++) {
            f.inputs2[t][h] = _mm256_broadcastsi128_si256(f.inputs[t][h]);
        }
    }
#endif
}

// The sums that do not depend on q1 and q2. The pairs (x_i, x_(i-1)) of
// samples 0-3 and 4-7 give every other pair by whole 8-byte moves:
// (x_(i-2), x_(i-3)) is them two pairs on, (x_(i-4), x_(i-5)) four, and
// (x_(i-6), x_(i-7)) six; below sample 0 everything is zero.
inline void block_input_sums(__m128i x, const BlockFilter& f, __m128i& lo, __m128i& hi) {
    const __m128i lo_pairs = _mm_unpacklo_epi16(x, _mm_slli_si128(x, 2));
    const __m128i hi_pairs = _mm_unpackhi_epi16(x, _mm_slli_si128(x, 2));
    const __m128i lo_on2 = _mm_slli_si128(lo_pairs, 8);
    const __m128i hi_on2 = _mm_or_si128(_mm_slli_si128(hi_pairs, 8), _mm_srli_si128(lo_pairs, 8));
    lo = _mm_add_epi32(_mm_madd_epi16(lo_pairs, f.inputs[0][0]), _mm_madd_epi16(lo_on2, f.inputs[1][0]));
    hi = _mm_add_epi32(_mm_add_epi32(_mm_madd_epi16(hi_pairs, f.inputs[0][1]), _mm_madd_epi16(hi_on2, f.inputs[1][1])),
                       _mm_add_epi32(_mm_madd_epi16(lo_pairs, f.inputs[2][1]), _mm_madd_epi16(lo_on2, f.inputs[3][1])));
}

#ifdef BRX_AUDIO_LINES_AVX2
// block_input_sums of two blocks at once, one in each half of x: every
// shift and unpack stays within its half.
inline void block_input_sums2(__m256i x, const BlockFilter& f, __m256i& lo, __m256i& hi) {
    const __m256i lo_pairs = _mm256_unpacklo_epi16(x, _mm256_slli_si256(x, 2));
    const __m256i hi_pairs = _mm256_unpackhi_epi16(x, _mm256_slli_si256(x, 2));
    const __m256i lo_on2 = _mm256_slli_si256(lo_pairs, 8);
    const __m256i hi_on2 = _mm256_or_si256(_mm256_slli_si256(hi_pairs, 8), _mm256_srli_si256(lo_pairs, 8));
    lo = _mm256_add_epi32(_mm256_madd_epi16(lo_pairs, f.inputs2[0][0]), _mm256_madd_epi16(lo_on2, f.inputs2[1][0]));
    hi = _mm256_add_epi32(
        _mm256_add_epi32(_mm256_madd_epi16(hi_pairs, f.inputs2[0][1]), _mm256_madd_epi16(hi_on2, f.inputs2[1][1])),
        _mm256_add_epi32(_mm256_madd_epi16(lo_pairs, f.inputs2[2][1]), _mm256_madd_epi16(lo_on2, f.inputs2[3][1])));
}
#endif

// Adds the history pair; q holds (q1, q2) in every pair of lanes.
inline void block_history_sums(__m128i q, const BlockFilter& f, __m128i& lo, __m128i& hi) {
    lo = _mm_add_epi32(lo, _mm_madd_epi16(q, f.history[0]));
    hi = _mm_add_epi32(hi, _mm_madd_epi16(q, f.history[1]));
}

// (q1, q2) for the block after y: its samples 6 and 7.
inline __m128i next_history(__m128i y) { return _mm_shuffle_epi32(y, 0xFF); }
inline __m128i history_pair(int16_t q1, int16_t q2) {
    return _mm_set1_epi32(static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(q2)) << 16) |
                                               static_cast<uint16_t>(q1)));
}
#endif

// Fraction halves of eight volume lanes pinned at target T under rate
// R = rate_hi x 65536 + rate_lo: the next fraction is the low half of
// floor((T x 65536 + lo) x R / 65536), which is
// (T x rate_lo + lo x rate_hi + high half of lo x rate_lo) modulo 65536.
#ifdef BRX_AUDIO_LINES_SSE2
inline __m128i advance_pinned_vec(__m128i lo, __m128i target_x_rate_lo, __m128i rate_hi, __m128i rate_lo) {
    return _mm_add_epi16(_mm_add_epi16(target_x_rate_lo, _mm_mullo_epi16(lo, rate_hi)), _mm_mulhi_epu16(lo, rate_lo));
}
#endif

inline void advance_pinned8(int16_t lo[8], uint16_t target_x_rate_lo, uint16_t rate_hi, uint16_t rate_lo) {
#ifdef BRX_AUDIO_LINES_SSE2
    const __m128i next = advance_pinned_vec(_mm_loadu_si128(reinterpret_cast<const __m128i*>(lo)),
                                            _mm_set1_epi16(static_cast<int16_t>(target_x_rate_lo)),
                                            _mm_set1_epi16(static_cast<int16_t>(rate_hi)),
                                            _mm_set1_epi16(static_cast<int16_t>(rate_lo)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), next);
#else
    for (int i = 0; i < 8; i++) {
        const uint32_t l = static_cast<uint16_t>(lo[i]);
        lo[i] = static_cast<int16_t>(target_x_rate_lo + l * rate_hi + ((l * rate_lo) >> 16));
    }
#endif
}

} // namespace brx::audio_ucode::BRX_AUDIO_FORMS
