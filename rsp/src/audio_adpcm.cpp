// ADPCM decode: 9-byte frames of sixteen 4-bit codes become 16-bit samples,
// predicted from the two samples before each half frame through a code-book
// entry. The output buffer starts with the 16 samples decoding continues from.

#include "audio_lines.h"

namespace brx::audio_ucode::BRX_AUDIO_FORMS {

namespace {

constexpr uint32_t kFrameBytes = 9;
constexpr uint32_t kHistoryBytes = 32;

struct AdpcmConstants {
    uint16_t masks[4];
    uint16_t multipliers[4];
    int64_t out_scale;   // E4
    int64_t code_scale;  // E5
};

// The sixteen scaled codes of a frame: each code halfword gives four lanes
// by its masks and multipliers, which put one code in a lane's top bits.
void unpack_codes(uint64_t codes, uint32_t shift, const AdpcmConstants& k, int32_t x[16]) {
    for (uint32_t m = 0; m < 4; m++) {
        const auto h = static_cast<uint32_t>((codes >> (48 - 16 * m)) & 0xFFFF);
        for (uint32_t lane = 0; lane < 4; lane++) {
            const auto l = static_cast<int16_t>(static_cast<uint16_t>((h & k.masks[lane]) * k.multipliers[lane]));
            x[4 * m + lane] = static_cast<int32_t>(l) >> shift;
        }
    }
}

// Eight samples from q1, q2 (the two before them) and their eight codes;
// the sum is exact and saturates once at the end.
void decode_half(const int16_t a[8], const int16_t b[8], int32_t q1, int32_t q2, const int32_t* x,
                 const AdpcmConstants& k, int16_t out[8]) {
    for (int i = 0; i < 8; i++) {
        int64_t sum = k.code_scale * x[i] + static_cast<int64_t>(a[i]) * q1 + static_cast<int64_t>(b[i]) * q2;
        for (int j = 0; j < i; j++) {
            sum += static_cast<int64_t>(b[j]) * x[i - 1 - j];
        }
        out[i] = clamp16((sum * k.out_scale) >> 16);
    }
}

// The frame's header byte and its four code halfwords, read as the words
// that hold them.
struct FrameBytes {
    uint32_t header;
    uint64_t codes;  // h0 in the top 16 bits
};
inline FrameBytes read_frame(const uint8_t* d, uint32_t frame) {
    const uint32_t at = frame & ~3u;
    const uint32_t skip = 8 * (frame & 3);
    const uint64_t first = (uint64_t{ld32(d, at)} << 32) | ld32(d, at + 4);
    const uint32_t third = ld32(d, at + 8);
    const uint64_t bytes = skip == 0 ? first : (first << skip) | (third >> (32 - skip));
    const uint32_t ninth = (third >> (24 - skip)) & 0xFF;
    return {static_cast<uint32_t>(bytes >> 56), (bytes << 8) | ninth};
}

#ifdef BRX_AUDIO_LINES_SSE2
// clamp16(floor(sum x e4 / 65536)) for eight 32-bit sums, exactly: with
// sum = hi x 65536 + lo (lo unsigned) it is hi x e4 + floor(lo x e4 / 65536).
inline __m128i scale_out(__m128i lo_sums, __m128i hi_sums, __m128i e4) {
    const __m128i hi = _mm_packs_epi32(_mm_srai_epi32(lo_sums, 16), _mm_srai_epi32(hi_sums, 16));
    const __m128i lo = _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(lo_sums, 16), 16),
                                       _mm_srai_epi32(_mm_slli_epi32(hi_sums, 16), 16));
    // lo taken as signed is lo - 65536 when its top bit is set.
    const __m128i lo_part = _mm_add_epi16(_mm_mulhi_epi16(lo, e4), _mm_and_si128(_mm_srai_epi16(lo, 15), e4));
    const __m128i hi_lo = _mm_mullo_epi16(hi, e4);
    const __m128i hi_hi = _mm_mulhi_epi16(hi, e4);
    const __m128i r0 = _mm_add_epi32(_mm_unpacklo_epi16(hi_lo, hi_hi), _mm_srai_epi32(_mm_unpacklo_epi16(lo_part, lo_part), 16));
    const __m128i r1 = _mm_add_epi32(_mm_unpackhi_epi16(hi_lo, hi_hi), _mm_srai_epi32(_mm_unpackhi_epi16(lo_part, lo_part), 16));
    return _mm_packs_epi32(r0, r1);
}

// One half from its code sums and q = (q1, q2) repeated in every pair of
// lanes. When E4 is 2^n the scaling is the shift by 16 - n.
template <bool PowerOfTwo>
inline __m128i decode_half_32(__m128i lo, __m128i hi, __m128i q, const BlockFilter& f, __m128i e4, __m128i shift) {
    block_history_sums(q, f, lo, hi);
    if constexpr (PowerOfTwo) {
        return _mm_packs_epi32(_mm_sra_epi32(lo, shift), _mm_sra_epi32(hi, shift));
    } else {
        return scale_out(lo, hi, e4);
    }
}

#ifdef BRX_AUDIO_LINES_SSE41
// Byte picks that take a frame's code halfwords h0..h3 from the 16 host
// bytes of the words holding it, for each of its four offsets in a word:
// h0 and h1 four times each for the first half, h2 and h3 for the second.
struct SpreadPicks {
    alignas(16) uint8_t bytes[4][2][16];
};
constexpr SpreadPicks make_spread_picks() {
    SpreadPicks p{};
    for (uint32_t into = 0; into < 4; into++) {
        for (uint32_t half = 0; half < 2; half++) {
            for (uint32_t lane = 0; lane < 8; lane++) {
                const uint32_t high = into + 1 + 2 * (2 * half + lane / 4);
                p.bytes[into][half][2 * lane] = static_cast<uint8_t>((high + 1) ^ 3);
                p.bytes[into][half][2 * lane + 1] = static_cast<uint8_t>(high ^ 3);
            }
        }
    }
    return p;
}
inline constexpr SpreadPicks kSpreadPicks = make_spread_picks();
#endif

// The frame's header byte; spread gets its code halfwords over four lanes
// each, h0 and h1 in the first, h2 and h3 in the second.
inline uint32_t frame_codes(const uint8_t* d, uint32_t frame, __m128i spread[2]) {
#ifdef BRX_AUDIO_LINES_SSE41
    const uint32_t word = frame & (kDmemMask - 3);
    if (word <= kDmemMask + 1 - 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + word));
        const auto* picks = kSpreadPicks.bytes[frame & 3];
        spread[0] = _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(picks[0])));
        spread[1] = _mm_shuffle_epi8(bytes, _mm_load_si128(reinterpret_cast<const __m128i*>(picks[1])));
        return ld8(d, frame);
    }
#endif
    const FrameBytes fb = read_frame(d, frame);
    const __m128i h = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(&fb.codes)); // lanes h3, h2, h1, h0
    const __m128i pairs = _mm_unpacklo_epi16(h, h);
    spread[0] = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(2, 2, 3, 3));
    spread[1] = _mm_shuffle_epi32(pairs, _MM_SHUFFLE(0, 0, 1, 1));
    return fb.header;
}

#ifdef BRX_AUDIO_LINES_AVX2
// Both halves' code halfwords at once, the first half low.
inline uint32_t frame_codes2(const uint8_t* d, uint32_t frame, __m256i& spread) {
    const uint32_t word = frame & (kDmemMask - 3);
    if (word <= kDmemMask + 1 - 16) {
        const __m256i bytes = _mm256_broadcastsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + word)));
        spread = _mm256_shuffle_epi8(
            bytes, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSpreadPicks.bytes[frame & 3])));
        return ld8(d, frame);
    }
    __m128i halves[2];
    const uint32_t header = frame_codes(d, frame, halves);
    spread = _mm256_set_m128i(halves[1], halves[0]);
    return header;
}
#endif

// A half's scaled codes: its spread code halfwords masked, multiplied
// (modulo 65536) and shifted by the scale.
inline __m128i scaled_codes(__m128i spread, __m128i count, __m128i masks, __m128i multipliers) {
    return _mm_sra_epi16(_mm_mullo_epi16(_mm_and_si128(spread, masks), multipliers), count);
}
#endif

#ifdef BRX_AUDIO_LINES_SSE2
// Prepared code-book entries by predictor, kept between commands: the game
// loads the same book again for every voice and sub-frame, and an entry
// whose bytes and code scale are unchanged prepares to the same filter.
struct PreparedEntry {
    bool valid = false;
    int16_t code_scale = 0;
    alignas(16) uint8_t bytes[32] = {};
    BlockFilter filter;
};
thread_local PreparedEntry t_prepared[16];

// The entry's raw lines match the ones prepared.
inline bool same_entry(const PreparedEntry& e, __m128i first, __m128i second, int16_t code_scale) {
    const __m128i eq =
        _mm_and_si128(_mm_cmpeq_epi8(first, _mm_load_si128(reinterpret_cast<const __m128i*>(e.bytes))),
                      _mm_cmpeq_epi8(second, _mm_load_si128(reinterpret_cast<const __m128i*>(e.bytes + 16))));
    return e.valid && e.code_scale == code_scale && _mm_movemask_epi8(eq) == 0xFFFF;
}

// The prepared filter of the entry at DMEM address entry.
const BlockFilter& prepared_entry(const uint8_t* d, uint32_t p, uint32_t entry, int16_t code_scale) {
    int16_t raw[16];
    load_raw(d, entry, raw);
    load_raw(d, entry + 16, raw + 8);
    const __m128i first = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw));
    const __m128i second = _mm_loadu_si128(reinterpret_cast<const __m128i*>(raw + 8));
    PreparedEntry& e = t_prepared[p];
    if (!same_entry(e, first, second, code_scale)) {
        int16_t a[8];
        int16_t b[8];
        load_line(d, entry, a);
        load_line(d, entry + 16, b);
        prepare_block_filter(code_scale, a, b, b, e.filter);
        _mm_store_si128(reinterpret_cast<__m128i*>(e.bytes), first);
        _mm_store_si128(reinterpret_cast<__m128i*>(e.bytes + 16), second);
        e.code_scale = code_scale;
        e.valid = true;
    }
    return e.filter;
}
#endif

// Decodes the frames after the history, q1 and q2 being its last two samples.
#ifdef BRX_AUDIO_LINES_SSE2
template <bool PowerOfTwo>
#endif
void decode_frames(uint8_t* d, uint32_t in, uint32_t out, uint32_t frames, const AdpcmConstants& k, int32_t q1,
                   int32_t q2) {
#ifdef BRX_AUDIO_LINES_SSE2
    // An entry is read once per command unless the output runs over it.
    const uint32_t written = kHistoryBytes + 32 * frames;
    auto entry_stays = [&](uint32_t entry) {
        return written + 32 <= kDmemMask + 1 && ((entry - out) & kDmemMask) >= written &&
               ((out - entry) & kDmemMask) >= 32;
    };
    const BlockFilter* entries[16] = {};
    const __m128i e4 = _mm_set1_epi16(static_cast<int16_t>(k.out_scale));
    int shift_by = 16;
    for (int64_t v = k.out_scale; v > 1; v >>= 1) {
        shift_by--;
    }
    const __m128i out_shift = _mm_cvtsi32_si128(shift_by);
    __m128i q = history_pair(static_cast<int16_t>(q1), static_cast<int16_t>(q2));
    __m128i masks_v;
    __m128i multipliers_v;
    {
        alignas(16) uint16_t m[8];
        alignas(16) uint16_t mult[8];
        for (int i = 0; i < 8; i++) {
            m[i] = k.masks[i & 3];
            mult[i] = k.multipliers[i & 3];
        }
        masks_v = _mm_load_si128(reinterpret_cast<const __m128i*>(m));
        multipliers_v = _mm_load_si128(reinterpret_cast<const __m128i*>(mult));
    }
#endif
    for (uint32_t f = 0; f < frames; f++) {
        const uint32_t frame = in + kFrameBytes * f;
#if defined(BRX_AUDIO_LINES_AVX2)
        __m256i spread;
        const uint32_t header = frame_codes2(d, frame, spread);
#elif defined(BRX_AUDIO_LINES_SSE2)
        __m128i spread[2];
        const uint32_t header = frame_codes(d, frame, spread);
#else
        const uint32_t header = read_frame(d, frame).header;
#endif
        const uint32_t p = header & 15;
        const uint32_t scale = header >> 4;
        const uint32_t shift = scale < 12 ? 12 - scale : 0;
        const uint32_t entry = kCodeBook + 32 * p;
        const uint32_t dest = out + kHistoryBytes + 32 * f;
#ifdef BRX_AUDIO_LINES_SSE2
        const BlockFilter* filter = entries[p];
        if (filter == nullptr) {
            filter = &prepared_entry(d, p, entry, static_cast<int16_t>(k.code_scale));
            if (entry_stays(entry)) {
                entries[p] = filter;
            }
        }
        if (filter->exact_in_32_bits) {
            const __m128i count = _mm_cvtsi32_si128(static_cast<int>(shift));
            __m128i lo0, hi0, lo1, hi1;
#ifdef BRX_AUDIO_LINES_AVX2
            const __m256i x =
                _mm256_sra_epi16(_mm256_mullo_epi16(_mm256_and_si256(spread, _mm256_broadcastsi128_si256(masks_v)),
                                                    _mm256_broadcastsi128_si256(multipliers_v)),
                                 count);
            __m256i lo, hi;
            block_input_sums2(x, *filter, lo, hi);
            lo0 = _mm256_castsi256_si128(lo);
            lo1 = _mm256_extracti128_si256(lo, 1);
            hi0 = _mm256_castsi256_si128(hi);
            hi1 = _mm256_extracti128_si256(hi, 1);
#else
            const __m128i x0 = scaled_codes(spread[0], count, masks_v, multipliers_v);
            const __m128i x1 = scaled_codes(spread[1], count, masks_v, multipliers_v);
            block_input_sums(x0, *filter, lo0, hi0);
            block_input_sums(x1, *filter, lo1, hi1);
#endif
            const __m128i y0 = decode_half_32<PowerOfTwo>(lo0, hi0, q, *filter, e4, out_shift);
            // Samples 6 and 7 of a half are the next half's q1 and q2.
            const __m128i y1 = decode_half_32<PowerOfTwo>(lo1, hi1, next_history(y0), *filter, e4, out_shift);
            q = next_history(y1);
            if ((dest & 15) == 0) {
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + (dest & kDmemMask)), swap_pairs(y0));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(d + ((dest + 16) & kDmemMask)), swap_pairs(y1));
            } else {
                alignas(16) int16_t y[16];
                _mm_store_si128(reinterpret_cast<__m128i*>(y), y0);
                _mm_store_si128(reinterpret_cast<__m128i*>(y + 8), y1);
                store_line(d, dest, y);
                store_line(d, dest + 16, y + 8);
            }
            continue;
        }
#endif
        int16_t a[8];
        int16_t b[8];
        load_line(d, entry, a);
        load_line(d, entry + 16, b);
        int32_t x[16];
        unpack_codes(read_frame(d, frame).codes, shift, k, x);
        int16_t y[16];
#ifdef BRX_AUDIO_LINES_SSE2
        q1 = static_cast<int16_t>(_mm_extract_epi16(q, 0));
        q2 = static_cast<int16_t>(_mm_extract_epi16(q, 1));
#endif
        decode_half(a, b, q1, q2, x, k, y);
        decode_half(a, b, y[6], y[7], x + 8, k, y + 8);
        store_line(d, dest, y);
        store_line(d, dest + 16, y + 8);
        q1 = y[14];
        q2 = y[15];
#ifdef BRX_AUDIO_LINES_SSE2
        q = history_pair(static_cast<int16_t>(q1), static_cast<int16_t>(q2));
#endif
    }
}

} // namespace

void op_adpcm_decode(Ucode& u, uint32_t w0, uint32_t w1) {
    uint8_t* d = u.dmem;
    const uint32_t flags = flags_of(w0);
    const uint32_t in = ldu16(d, kParamInput);
    const uint32_t out = ldu16(d, kParamOutput);
    const uint32_t count = ldu16(d, kParamCount);
    const uint32_t state = segmented(d, w1);

    // Init wins over loop.
    if (flags & 0x01) {
        dmem_zero(d, out, kHistoryBytes);
    } else {
        dma_to_dmem(u, out, (flags & 0x02) ? ld32(d, kParamLoopState) : state, kHistoryBytes);
        u.r[31] = kReturnAdpcmLoad;
    }

    AdpcmConstants k;
    for (uint32_t i = 0; i < 4; i++) {
        k.masks[i] = ldu16(d, kAdpcmMasks + 2 * i);
        k.multipliers[i] = ldu16(d, kAdpcmMultipliers + 2 * i);
    }
    k.out_scale = ld16(d, kAdpcmOutScale);
    k.code_scale = ld16(d, kAdpcmCodeScale);

    const uint32_t frames = (count + 31) / 32;
    int32_t q1 = ld16(d, out + 28);
    int32_t q2 = ld16(d, out + 30);
#ifdef BRX_AUDIO_LINES_SSE2
    const int64_t e4v = k.out_scale;
    if (e4v > 0 && e4v <= 0x4000 && (e4v & (e4v - 1)) == 0) {
        decode_frames<true>(d, in, out, frames, k, q1, q2);
    } else {
        decode_frames<false>(d, in, out, frames, k, q1, q2);
    }
#else
    decode_frames(d, in, out, frames, k, q1, q2);
#endif

    // The last 16 samples written: the last frame, or the history alone.
    dma_to_rdram(u, state, out + 32 * frames, kHistoryBytes);
    u.r[31] = kReturnAdpcmSave;
}

} // namespace brx::audio_ucode::BRX_AUDIO_FORMS
