// Resample: steps through the input at 2 x pitch / 65536 samples per output
// and interpolates four samples per output with a row of the coefficient
// table that the microcode data holds. The state keeps the next window, the
// fractional position and the line of input that a carry continues from.

#include "audio_lines.h"

namespace brx::audio_ucode::BRX_AUDIO_FORMS {

namespace {

// Resampler state record, at the scratch while the command runs.
constexpr uint32_t kHistory = kStateScratch + 0x00;  // four s16
constexpr uint32_t kFraction = kStateScratch + 0x08;
constexpr uint32_t kCarryLength = kStateScratch + 0x0A;
constexpr uint32_t kCarryBlock = kStateScratch + 0x10;  // 16 bytes
constexpr uint32_t kStateBytes = 32;

constexpr uint32_t kRows = 64;

// The coefficient table in order, copied out once per command; whether a
// coefficient is -32768.
bool load_table(const uint8_t* d, int16_t table[kRows][4]) {
#if defined(BRX_AUDIO_LINES_AVX2)
    __m256i lowest = _mm256_setzero_si256();
    for (uint32_t r = 0; r < kRows; r += 4) {
        const __m256i lines =
            swap_pairs2(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + kResampleTable + 8 * r)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(table[r]), lines);
        lowest = _mm256_min_epi16(lowest, lines);
    }
    return _mm256_movemask_epi8(_mm256_cmpeq_epi16(lowest, _mm256_set1_epi16(INT16_MIN))) != 0;
#elif defined(BRX_AUDIO_LINES_SSE2)
    __m128i lowest = _mm_setzero_si128();
    for (uint32_t r = 0; r < kRows; r += 2) {
        const __m128i line = swap_pairs(_mm_loadu_si128(reinterpret_cast<const __m128i*>(d + kResampleTable + 8 * r)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(table[r]), line);
        lowest = _mm_min_epi16(lowest, line);
    }
    return _mm_movemask_epi8(_mm_cmpeq_epi16(lowest, _mm_set1_epi16(INT16_MIN))) != 0;
#else
    int16_t lowest = 0;
    for (uint32_t r = 0; r < kRows; r += 2) {
        int16_t line[8];
        load_line(d, kResampleTable + 8 * r, line);
        std::memcpy(table[r], line, 16);
        for (int16_t c : line) {
            lowest = std::min(lowest, c);
        }
    }
    return lowest == INT16_MIN;
#endif
}

// Where the next output's window starts.
struct Position {
    uint32_t fraction;
    uint32_t k;
    uint32_t step;
};

// Eight outputs; src[i] is stream[base + i]. Output j of the group sits at
// the group's start plus j steps, so the eight positions need no chain.
template <bool RowsMayHoldMin>
inline void group(const int16_t* src, uint32_t base, const int16_t table[kRows][4], Position& pos, int16_t y[8]) {
    const int16_t* taps[8];
    const int16_t* rows[8];
    const int16_t* first = src + (pos.k - base);
    for (uint32_t j = 0; j < 8; j++) {
        const uint32_t f = pos.fraction + j * pos.step;
        taps[j] = first + (f >> 16);
        rows[j] = table[(f >> 10) & (kRows - 1)];
    }
    const uint32_t next = pos.fraction + 8 * pos.step;
    pos.k += next >> 16;
    pos.fraction = next & 0xFFFF;
    interpolate8<RowsMayHoldMin>(taps, rows, y);
}

constexpr uint32_t kMaxCopied = 1024;

// Whether two DMEM byte ranges share a byte, counting the wrap.
bool overlaps(uint32_t a, uint32_t a_len, uint32_t b, uint32_t b_len) {
    if (a_len + b_len > kDmemMask + 1) {
        return true;
    }
    return ((b - a) & kDmemMask) < a_len || ((a - b) & kDmemMask) < b_len;
}

// The groups from the stream at DMEM address stream to out. When the
// outputs cannot land on the stream, the whole stream is read at once;
// otherwise each group reads its samples after the group before it has
// written, as the lines come.
template <bool RowsMayHoldMin>
void run_groups(uint8_t* d, uint32_t stream, uint32_t out, uint32_t groups, const int16_t table[kRows][4],
                Position& pos) {
    const uint32_t stream_samples = ((pos.fraction + uint64_t{pos.step} * 8 * groups) >> 16) + 4;
    if (stream_samples <= kMaxCopied && !overlaps(out, 16 * groups, stream, 2 * stream_samples)) {
        // Room for a line past the last one, read with it two at a time.
        int16_t copy[kMaxCopied + 24];
        const uint32_t skip = (stream & 15) / 2;
        uint32_t l = 0;
#ifdef BRX_AUDIO_LINES_AVX2
        for (; 8 * l < skip + stream_samples; l += 2) {
            const uint32_t at = ((stream & ~15u) + 16 * l) & kDmemMask;
            if (at > kDmemMask + 1 - 32) {
                break;
            }
            const __m256i lines = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + at));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(copy + 8 * l), swap_pairs2(lines));
        }
#endif
        for (; 8 * l < skip + stream_samples; l++) {
            load_line(d, (stream & ~15u) + 16 * l, copy + 8 * l);
        }
        for (uint32_t g = 0; g < groups; g++) {
            int16_t y[8];
            group<RowsMayHoldMin>(copy + skip, 0, table, pos, y);
            store_line(d, out + 16 * g, y);
        }
        return;
    }
    for (uint32_t g = 0; g < groups; g++) {
        // The group's windows lie within 25 samples from stream[k] (the
        // position moves at most two samples per output).
        const uint32_t first = stream + 2 * pos.k;
        int16_t window[32];
        for (uint32_t l = 0; l < 4; l++) {
            load_line(d, (first & ~15u) + 16 * l, window + 8 * l);
        }
        int16_t y[8];
        group<RowsMayHoldMin>(window + (first & 15) / 2, pos.k, table, pos, y);
        store_line(d, out + 16 * g, y);
    }
}

} // namespace

void op_resample(Ucode& u, uint32_t w0, uint32_t w1) {
    uint8_t* d = u.dmem;
    const uint32_t flags = flags_of(w0);
    const uint32_t step = 2 * lo16(w0);
    const auto input = static_cast<uint32_t>(static_cast<int32_t>(ld16(d, kParamInput)));
    const uint32_t out = ldu16(d, kParamOutput);
    const int32_t count = ld16(d, kParamCount);

    st32(d, kResampleStateAddress, segmented(d, w1));
    if (flags & 0x01) {
        // Only the window and position start cleared; carry and the unused
        // bytes keep whatever the scratch holds.
        dmem_zero(d, kHistory, 8);
        st16(d, kFraction, 0);
    } else {
        dma_to_dmem(u, kStateScratch, ld32(d, kResampleStateAddress), kStateBytes);
        u.r[31] = kReturnResampleLoad;
    }

    // The stream: the four window samples, then (with a carry) the rest of
    // the carried line, then the input.
    uint32_t start = input;
    if (flags & 0x02) {
        dmem_copy_bytes(d, start - 16, kCarryBlock, 16);
        start -= ldu16(d, kCarryLength);
    }
    dmem_copy_bytes(d, start - 8, kHistory, 8);
    const uint32_t stream = start - 8;

    const uint32_t groups = count <= 16 ? 1 : static_cast<uint32_t>((count + 15) / 16);
    int16_t table[kRows][4];
    const bool rows_hold_min = load_table(d, table);
    Position pos{ldu16(d, kFraction), 0, step};
    if (rows_hold_min) {
        run_groups<true>(d, stream, out, groups, table, pos);
    } else {
        run_groups<false>(d, stream, out, groups, table, pos);
    }
    const uint32_t k = pos.k;
    const uint32_t fraction = pos.fraction;

    // The next window starts at stream[k]; the carry names the input line
    // (counted from the input address) that holds stream[k + 4].
    dmem_copy_bytes(d, kHistory, stream + 2 * k, 8);
    st16(d, kFraction, static_cast<uint16_t>(fraction));
    const uint32_t next = stream + 2 * (k + 4);
    const uint32_t into_line = (next - input) & 15;
    st16(d, kCarryLength, static_cast<uint16_t>(into_line != 0 ? 16 - into_line : 0));
    dmem_copy_bytes(d, kCarryBlock, next - into_line, 16);

    dma_to_rdram(u, ld32(d, kResampleStateAddress), kStateScratch, kStateBytes);
    u.r[31] = kReturnResampleSave;
}

} // namespace brx::audio_ucode::BRX_AUDIO_FORMS
