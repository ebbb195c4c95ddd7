// Mix (one buffer into another with a gain), interleave (left and right buses
// into the stereo frame) and the effects unit's one-pole low-pass filter.

#include "audio_lines.h"

namespace brx::audio_ucode::BRX_AUDIO_FORMS {

namespace {

constexpr uint32_t kPoleStateBytes = 8;  // the last four outputs, oldest first

} // namespace

// o' = o x K + s x gain, both Q15, rounded once; K is the data's keep factor.
void op_mix(Ucode& u, uint32_t w0, uint32_t w1) {
    uint8_t* d = u.dmem;
    const uint32_t count = ldu16(d, kParamCount);
    if (count == 0) {
        return;
    }
    int16_t gain[8];
    for (int16_t& g : gain) {
        g = static_cast<int16_t>(lo16(w0));
    }
    const int16_t keep = ld16(d, kMixKeep);
    const uint32_t in = kSampleBase + hi16(w1);
    const uint32_t out = kSampleBase + lo16(w1);
    const uint32_t lines = 2 * ((count + 31) / 32);
#ifdef BRX_AUDIO_LINES_SSE2
    if (keep != INT16_MIN && ((in | out) & 15) == 0) {
        // Whole lines, none of them across the wrap.
        __m128i keep_gain[2];
        keep_gain_pairs(keep, _mm_set1_epi16(gain[0]), keep_gain);
        uint32_t line = 0;
#ifdef BRX_AUDIO_LINES_AVX2
        const uint32_t starts[2] = {in, out};
        if (runs_apart(starts, 2, 16 * lines)) {
            __m256i keep_gain2[2];
            keep_gain_pairs2(keep_gain, keep_gain2);
            for (; line + 2 <= lines; line += 2) {
                const __m256i s = load_lines2(d, in + 16 * line);
                store_lines2(d, out + 16 * line, mix_vec2(load_lines2(d, out + 16 * line), s, keep_gain2));
            }
        }
#endif
        for (; line < lines; line++) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + ((in + 16 * line) & kDmemMask)));
            auto* o = reinterpret_cast<__m128i*>(d + ((out + 16 * line) & kDmemMask));
            _mm_storeu_si128(o, mix_vec(_mm_loadu_si128(o), s, keep_gain));
        }
        return;
    }
#endif
    for (uint32_t line = 0; line < lines; line++) {
        int16_t s[8];
        int16_t o[8];
        load_raw(d, in + 16 * line, s);
        load_raw(d, out + 16 * line, o);
        mix8_any(o, s, gain, keep);
        store_raw(d, out + 16 * line, o);
    }
}

// The count is bytes per channel; the output takes 32 bytes per block of
// eight samples, left first.
void op_interleave(Ucode& u, uint32_t, uint32_t w1) {
    uint8_t* d = u.dmem;
    const uint32_t count = ldu16(d, kParamCount);
    if (count == 0) {
        return;
    }
    const uint32_t out = ldu16(d, kParamOutput);
    const uint32_t left = kSampleBase + hi16(w1);
    const uint32_t right = kSampleBase + lo16(w1);
    const uint32_t blocks = (count + 15) / 16;
    for (uint32_t b = 0; b < blocks; b++) {
        int16_t l[8];
        int16_t r[8];
        load_line(d, left + 16 * b, l);
        load_line(d, right + 16 * b, r);
#ifdef BRX_AUDIO_LINES_SSE2
        if (((out + 32 * b) & 15) == 0) {
            // In DMEM's host order the interleaved lines are right, left pairs.
            const __m128i vl = _mm_loadu_si128(reinterpret_cast<const __m128i*>(l));
            const __m128i vr = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + ((out + 32 * b) & kDmemMask)), _mm_unpacklo_epi16(vr, vl));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(d + ((out + 32 * b + 16) & kDmemMask)), _mm_unpackhi_epi16(vr, vl));
            continue;
        }
#endif
        int16_t frame[16];
        for (int i = 0; i < 8; i++) {
            frame[2 * i] = l[i];
            frame[2 * i + 1] = r[i];
        }
        store_line(d, out + 32 * b, frame);
        store_line(d, out + 32 * b + 16, frame + 8);
    }
}

// y_i = (x_i x gain + A_i x p1 + B_i x p2 + sum of B'_k x x_(i-1-k)) / 2^14 per
// block of eight, p1 and p2 being the last two outputs before the block. Row
// B' is row B scaled by four times the gain, and stays in DMEM so scaled.
void op_pole_filter(Ucode& u, uint32_t w0, uint32_t w1) {
    uint8_t* d = u.dmem;
    const uint32_t count = ldu16(d, kParamCount);
    if (count == 0) {
        return;
    }
    const uint32_t flags = flags_of(w0);
    const int64_t gain = static_cast<int16_t>(lo16(w0));
    const uint32_t in = ldu16(d, kParamInput);
    const uint32_t out = ldu16(d, kParamOutput);
    const uint32_t state = segmented(d, w1);

    int32_t p1 = 0;
    int32_t p2 = 0;
    if (!(flags & 0x01)) {
        dma_to_dmem(u, kStateScratch, state, kPoleStateBytes);
        u.r[31] = kReturnPoleLoad;
        p1 = ld16(d, kStateScratch + 4);
        p2 = ld16(d, kStateScratch + 6);
    }

    int16_t a[8];
    int16_t b[8];
    int16_t scaled[8];
    load_line(d, kCodeBook, a);
    load_line(d, kPoleRowB, b);
    const int64_t factor = (4 * static_cast<uint32_t>(lo16(w0))) & 0xFFFF;
    for (int k = 0; k < 8; k++) {
        scaled[k] = static_cast<int16_t>((b[k] * factor) >> 16);
    }
    store_line(d, kPoleRowB, scaled);

    const uint32_t blocks = (count + 15) / 16;
    int16_t y[8] = {};
#ifdef BRX_AUDIO_LINES_SSE2
    BlockFilter filter;
    prepare_block_filter(static_cast<int16_t>(gain), a, b, scaled, filter);
    if (filter.exact_in_32_bits) {
        __m128i q = history_pair(static_cast<int16_t>(p1), static_cast<int16_t>(p2));
        __m128i last = _mm_setzero_si128();
        for (uint32_t blk = 0; blk < blocks; blk++) {
            int16_t x[8];
            load_line(d, in + 16 * blk, x);
            __m128i lo;
            __m128i hi;
            block_input_sums(_mm_loadu_si128(reinterpret_cast<const __m128i*>(x)), filter, lo, hi);
            block_history_sums(q, filter, lo, hi);
            last = _mm_packs_epi32(_mm_srai_epi32(lo, 14), _mm_srai_epi32(hi, 14));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(y), last);
            store_line(d, out + 16 * blk, y);
            q = next_history(last);
        }
    } else
#endif
    {
        for (uint32_t blk = 0; blk < blocks; blk++) {
            int16_t x[8];
            load_line(d, in + 16 * blk, x);
            for (int i = 0; i < 8; i++) {
                int64_t sum = x[i] * gain + static_cast<int64_t>(a[i]) * p1 + static_cast<int64_t>(b[i]) * p2;
                for (int k = 0; k < i; k++) {
                    sum += static_cast<int64_t>(scaled[k]) * x[i - 1 - k];
                }
                y[i] = clamp16(sum >> 14);
            }
            store_line(d, out + 16 * blk, y);
            p1 = y[6];
            p2 = y[7];
        }
    }

    const int16_t last[4] = {y[4], y[5], y[6], y[7]};
    for (uint32_t i = 0; i < 4; i++) {
        st16(d, kStateScratch + 2 * i, static_cast<uint16_t>(last[i]));
    }
    dma_to_rdram(u, state, kStateScratch, kPoleStateBytes);
    u.r[31] = kReturnPoleSave;
}

} // namespace brx::audio_ucode::BRX_AUDIO_FORMS
