// Envelope mixer: scales a voice by a left and a right volume that follow
// exponential ramps towards their targets, one 32-bit volume per sample
// position of a group of eight, and adds it into the dry buses and, with the
// aux flag, through the wet gain into the wet buses.

#include <climits>

#include "audio_lines.h"

namespace brx::audio_ucode::BRX_AUDIO_FORMS {

namespace {

// Envelope-mixer state record, at the scratch while the command runs.
constexpr uint32_t kLeftHi = kStateScratch + 0x00;
constexpr uint32_t kLeftLo = kStateScratch + 0x10;
constexpr uint32_t kRightHi = kStateScratch + 0x20;
constexpr uint32_t kRightLo = kStateScratch + 0x30;
constexpr uint32_t kParams = kStateScratch + 0x40;  // copy of DMEM 0x370-0x37F
constexpr uint32_t kParamBytes = 16;
constexpr uint32_t kStateBytes = 80;

// One side's eight volumes. Lanes are kept in DMEM's host order like the
// sample lines (lane j belongs to sample j ^ 1), so no reorder is needed.
struct Ramp {
    int32_t lanes[8];
    int32_t target;
    int32_t rate;  // 16 fraction bits
    bool rising;
};

// Pins the integer half at the target once the ramp has passed it; the
// fraction half goes on as computed.
inline int32_t limit(const Ramp& r, int32_t x) {
    const int32_t hi = x >> 16;
    const bool past = r.rising ? hi > r.target : hi < r.target;
    const auto pinned = static_cast<int32_t>((static_cast<uint32_t>(r.target) << 16) | (static_cast<uint32_t>(x) & 0xFFFF));
    return past ? pinned : x;
}

#ifdef BRX_AUDIO_LINES_SSE41
// Four lanes of the advance: the 64-bit products of the even and the odd
// lanes shifted down by 16, saturated where bits 47-63 are not all the
// sign, then limited.
inline __m128i advance4(__m128i lanes, __m128i rate, __m128i target, bool rising) {
    const __m128i even = _mm_mul_epi32(lanes, rate);
    const __m128i odd = _mm_mul_epi32(_mm_srli_epi64(lanes, 32), rate);
    const __m128i shifted =
        _mm_blend_epi16(_mm_srli_epi64(even, 16), _mm_slli_epi64(_mm_srli_epi64(odd, 16), 32), 0xCC);
    const __m128i high = _mm_blend_epi16(_mm_srli_epi64(even, 32), odd, 0xCC);
    const __m128i sign = _mm_srai_epi32(high, 31);
    const __m128i fits = _mm_cmpeq_epi32(_mm_srai_epi32(high, 15), sign);
    const __m128i x = _mm_blendv_epi8(_mm_xor_si128(sign, _mm_set1_epi32(INT32_MAX)), shifted, fits);
    const __m128i hi = _mm_srai_epi32(x, 16);
    const __m128i past = rising ? _mm_cmpgt_epi32(hi, target) : _mm_cmpgt_epi32(target, hi);
    const __m128i pinned = _mm_or_si128(_mm_slli_epi32(target, 16), _mm_and_si128(x, _mm_set1_epi32(0xFFFF)));
    return _mm_blendv_epi8(x, pinned, past);
}
#endif

inline void advance(Ramp& r) {
#ifdef BRX_AUDIO_LINES_SSE41
    const __m128i rate = _mm_set1_epi32(r.rate);
    const __m128i target = _mm_set1_epi32(r.target);
    for (int half = 0; half < 2; half++) {
        auto* lanes = reinterpret_cast<__m128i*>(r.lanes + 4 * half);
        _mm_storeu_si128(lanes, advance4(_mm_loadu_si128(lanes), rate, target, r.rising));
    }
#else
    for (int32_t& lane : r.lanes) {
        lane = limit(r, sat32((static_cast<int64_t>(lane) * r.rate) >> 16));
    }
#endif
}

// The first group of an init: from v (times the start multipliers) towards
// v x rate, spread over the group by the interpolation weights.
void start(Ramp& r, int32_t volume, const int16_t multipliers[8], const int16_t weights[8]) {
    const int64_t v = static_cast<int64_t>(volume) * 65536;
    const int64_t delta = static_cast<int64_t>(sat32((v * r.rate) >> 16)) - v;
    for (int i = 0; i < 8; i++) {
        const int64_t w = static_cast<uint16_t>(weights[i]);
        r.lanes[i] = limit(r, sat32(v * multipliers[i] + ((delta * w) >> 16)));
    }
}

void set_ramp_params(Ramp& r, int32_t target, uint32_t rate) {
    r.target = target;
    r.rate = static_cast<int32_t>(rate);
    r.rising = r.rate >= 0x10000;
}

// A lane is its integer half (hi) over its fraction half (lo).
inline void split_lanes(const int32_t lanes[8], int16_t hi[8], int16_t lo[8]) {
#ifdef BRX_AUDIO_LINES_SSE2
    const __m128i l0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes));
    const __m128i l1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes + 4));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hi), _mm_packs_epi32(_mm_srai_epi32(l0, 16), _mm_srai_epi32(l1, 16)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lo), _mm_packs_epi32(_mm_srai_epi32(_mm_slli_epi32(l0, 16), 16),
                                                                     _mm_srai_epi32(_mm_slli_epi32(l1, 16), 16)));
#else
    for (int i = 0; i < 8; i++) {
        hi[i] = static_cast<int16_t>(lanes[i] >> 16);
        lo[i] = static_cast<int16_t>(lanes[i]);
    }
#endif
}
inline void join_lanes(const int16_t hi[8], const int16_t lo[8], int32_t lanes[8]) {
#ifdef BRX_AUDIO_LINES_SSE2
    const __m128i h = _mm_loadu_si128(reinterpret_cast<const __m128i*>(hi));
    const __m128i l = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lo));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), _mm_unpacklo_epi16(l, h));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 4), _mm_unpackhi_epi16(l, h));
#else
    for (int i = 0; i < 8; i++) {
        lanes[i] = static_cast<int32_t>((static_cast<uint32_t>(static_cast<uint16_t>(hi[i])) << 16) |
                                        static_cast<uint16_t>(lo[i]));
    }
#endif
}

inline uint32_t pair(const uint8_t* d, uint32_t a) { return (static_cast<uint32_t>(ldu16(d, a)) << 16) | ldu16(d, a + 2); }

// Each lane's integer half times a gain, rounded: the gain for its sample.
inline void gains(const int16_t hi[8], int16_t gain, int16_t out[8]) {
    int16_t g[8];
    std::fill(g, g + 8, gain);
    mul_round8(hi, g, out);
}

// Adds each input sample times its gain into one output line.
template <bool Wide>
inline void mix_into(uint8_t* d, uint32_t addr, const int16_t s[8], const int16_t g[8], int16_t keep) {
    int16_t o[8];
    load_raw(d, addr, o);
    if constexpr (Wide) {
        mix8_wide(o, s, g, keep);
    } else {
        mix8(o, s, g, keep);
    }
    store_raw(d, addr, o);
}

struct Buses {
    uint32_t in, dry_left, dry_right, wet_left, wet_right;
    bool aux;
};

// One side while the groups run. Once every lane sits at a non-negative
// target that the ramp cannot leave (a rising rate that cannot saturate, or
// a falling one of at least 0), the integer halves stay at the target, the
// gains stay fixed and only the fraction halves move.
struct Side {
    Ramp& ramp;
    bool pinned = false;
    int16_t lo[8] = {};
    int16_t dry[8] = {};
    int16_t wet[8] = {};
    uint16_t target_x_rate_lo = 0;

    bool can_pin(const int16_t hi[8]) const {
        const Ramp& r = ramp;
        if (r.target < 0 || r.rate < 0 || (r.rising && int64_t{r.target + 1} * r.rate > INT32_MAX)) {
            return false;
        }
        // The target is a halfword from the parameters.
#ifdef BRX_AUDIO_LINES_SSE2
        const __m128i at = _mm_cmpeq_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(hi)),
                                           _mm_set1_epi16(static_cast<int16_t>(r.target)));
        return _mm_movemask_epi8(at) == 0xFFFF;
#else
        bool all = true;
        for (int i = 0; i < 8; i++) {
            all &= hi[i] == r.target;
        }
        return all;
#endif
    }

    // Advances to the next group (not for the first) and sets its gains.
    // Lanes pinned before the advance stay pinned after it.
    void step(bool advance_first, int16_t dry_gain, int16_t wet_gain) {
        int16_t hi[8];
        if (!pinned) {
            split_lanes(ramp.lanes, hi, lo);
            if (can_pin(hi)) {
                pin(hi, dry_gain, wet_gain);
            }
        }
        if (pinned) {
            if (advance_first) {
                advance_pinned8(lo, target_x_rate_lo, static_cast<uint16_t>(static_cast<uint32_t>(ramp.rate) >> 16),
                                static_cast<uint16_t>(ramp.rate));
            }
            return;
        }
        if (advance_first) {
            advance(ramp);
            split_lanes(ramp.lanes, hi, lo);
        }
        if (can_pin(hi)) {
            pin(hi, dry_gain, wet_gain);
            return;
        }
        gains(hi, dry_gain, dry);
        gains(hi, wet_gain, wet);
    }

    // lo holds the lanes' fraction halves already.
    void pin(const int16_t hi[8], int16_t dry_gain, int16_t wet_gain) {
        pinned = true;
        gains(hi, dry_gain, dry);
        gains(hi, wet_gain, wet);
        target_x_rate_lo =
            static_cast<uint16_t>(static_cast<uint32_t>(ramp.target) * (static_cast<uint32_t>(ramp.rate) & 0xFFFF));
    }

    void finish() {
        if (pinned) {
            int16_t hi[8];
            std::fill(hi, hi + 8, static_cast<int16_t>(ramp.target));
            join_lanes(hi, lo, ramp.lanes);
        }
    }
};

#ifdef BRX_AUDIO_LINES_SSE2
// Whether every line of the buses sits on a 16-byte boundary.
inline bool lines_aligned(const Buses& b) {
    return ((b.in | b.dry_left | b.dry_right | (b.aux ? (b.wet_left | b.wet_right) : 0)) & 15) == 0;
}

// One group of aligned lines into the dry and wet buses, the gains as
// (keep, gain) pairs in the order dry left, dry right, wet left, wet right.
inline void mix_group_vec(uint8_t* d, const Buses& b, uint32_t at, const __m128i keep_gain[4][2]) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + ((b.in + at) & kDmemMask)));
    const uint32_t lines[4] = {b.dry_left + at, b.dry_right + at, b.aux ? b.wet_left + at : kEnvelopeWetDiscard,
                               b.aux ? b.wet_right + at : kEnvelopeWetDiscard};
    for (int i = 0; i < 4; i++) {
        __m128i* line = reinterpret_cast<__m128i*>(d + (lines[i] & kDmemMask));
        _mm_storeu_si128(line, mix_vec(_mm_loadu_si128(line), s, keep_gain[i]));
    }
}

// Groups g (whose lanes are in place) to the end, when both sides are
// pinned and every line sits on a 16-byte boundary: the gains stay in
// registers, only the fraction halves move. Returns the group it stopped
// before: g when it cannot run, else the group count.
uint32_t pinned_groups(uint8_t* d, const Buses& b, uint32_t g, uint32_t groups, Side& left, Side& right,
                       int16_t keep) {
    if (!left.pinned || !right.pinned || !lines_aligned(b)) {
        return g;
    }
    auto vec = [](const int16_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
    const __m128i gains[4] = {vec(left.dry), vec(right.dry), vec(left.wet), vec(right.wet)};
    __m128i lo[2] = {vec(left.lo), vec(right.lo)};
    const Side* sides[2] = {&left, &right};
    __m128i base[2];
    __m128i rate_hi[2];
    __m128i rate_lo[2];
    for (int i = 0; i < 2; i++) {
        base[i] = _mm_set1_epi16(static_cast<int16_t>(sides[i]->target_x_rate_lo));
        rate_hi[i] = _mm_set1_epi16(static_cast<int16_t>(static_cast<uint32_t>(sides[i]->ramp.rate) >> 16));
        rate_lo[i] = _mm_set1_epi16(static_cast<int16_t>(sides[i]->ramp.rate));
    }
    __m128i keep_gain[4][2];
    for (int i = 0; i < 4; i++) {
        keep_gain_pairs(keep, gains[i], keep_gain[i]);
    }
    const uint32_t first = g;
    auto advance_unless_first = [&](uint32_t group) {
        if (group != first) {
            for (int i = 0; i < 2; i++) {
                lo[i] = advance_pinned_vec(lo[i], base[i], rate_hi[i], rate_lo[i]);
            }
        }
    };
#ifdef BRX_AUDIO_LINES_AVX2
    // Two groups at a time where the buses allow it (the discard line takes
    // both wet results of every group, so not without aux).
    const uint32_t starts[5] = {b.in + 16 * g, b.dry_left + 16 * g, b.dry_right + 16 * g, b.wet_left + 16 * g,
                                b.wet_right + 16 * g};
    if (b.aux && runs_apart(starts, 5, 16 * (groups - g))) {
        __m256i keep_gain2[4][2];
        for (int i = 0; i < 4; i++) {
            keep_gain_pairs2(keep_gain[i], keep_gain2[i]);
        }
        for (; g + 2 <= groups; g += 2) {
            advance_unless_first(g);
            advance_unless_first(g + 1);
            const uint32_t at = 16 * g;
            const __m256i s = load_lines2(d, b.in + at);
            const uint32_t lines[4] = {b.dry_left + at, b.dry_right + at, b.wet_left + at, b.wet_right + at};
            for (int i = 0; i < 4; i++) {
                store_lines2(d, lines[i], mix_vec2(load_lines2(d, lines[i]), s, keep_gain2[i]));
            }
        }
    }
#endif
    for (; g < groups; g++) {
        advance_unless_first(g);
        mix_group_vec(d, b, 16 * g, keep_gain);
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(left.lo), lo[0]);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(right.lo), lo[1]);
    return g;
}
#endif

// Mixes the groups. A continue command's first group is the stored lanes
// advanced once; an init command's is the lanes its start made.
template <bool Wide>
void mix_groups(uint8_t* d, const Buses& b, uint32_t groups, bool continuing, Ramp& left_ramp, Ramp& right_ramp,
                int16_t dry, int16_t wet, int16_t keep) {
    Side left{left_ramp};
    Side right{right_ramp};
    for (uint32_t g = 0; g < groups; g++) {
        left.step(g > 0 || continuing, dry, wet);
        right.step(g > 0 || continuing, dry, wet);
#ifdef BRX_AUDIO_LINES_SSE2
        if constexpr (!Wide) {
            // The group's lanes are in place; the pinned run advances from the next one.
            const uint32_t stop = pinned_groups(d, b, g, groups, left, right, keep);
            if (stop != g) {
                g = stop - 1;
                continue;
            }
            if (lines_aligned(b)) {
                const int16_t* gains[4] = {left.dry, right.dry, left.wet, right.wet};
                __m128i keep_gain[4][2];
                for (int i = 0; i < 4; i++) {
                    keep_gain_pairs(keep, _mm_loadu_si128(reinterpret_cast<const __m128i*>(gains[i])), keep_gain[i]);
                }
                mix_group_vec(d, b, 16 * g, keep_gain);
                continue;
            }
        }
#endif
        const uint32_t at = 16 * g;
        int16_t s[8];
        load_raw(d, b.in + at, s);
        mix_into<Wide>(d, b.dry_left + at, s, left.dry, keep);
        mix_into<Wide>(d, b.dry_right + at, s, right.dry, keep);
        // Without aux both wet results land, one after the other, on the
        // same discard line.
        mix_into<Wide>(d, b.aux ? b.wet_left + at : kEnvelopeWetDiscard, s, left.wet, keep);
        mix_into<Wide>(d, b.aux ? b.wet_right + at : kEnvelopeWetDiscard, s, right.wet, keep);
    }
    left.finish();
    right.finish();
}

void load_lanes(const uint8_t* d, uint32_t hi_addr, uint32_t lo_addr, Ramp& r) {
    int16_t hi[8];
    int16_t lo[8];
    load_raw(d, hi_addr, hi);
    load_raw(d, lo_addr, lo);
    join_lanes(hi, lo, r.lanes);
}

void store_lanes(uint8_t* d, uint32_t hi_addr, uint32_t lo_addr, const Ramp& r) {
    int16_t hi[8];
    int16_t lo[8];
    split_lanes(r.lanes, hi, lo);
    store_raw(d, hi_addr, hi);
    store_raw(d, lo_addr, lo);
}

} // namespace

void op_envelope_mixer(Ucode& u, uint32_t w0, uint32_t w1) {
    uint8_t* d = u.dmem;
    const uint32_t flags = flags_of(w0);
    Buses b;
    b.aux = (flags & 0x08) != 0;
    b.in = ldu16(d, kParamInput);
    b.dry_left = ldu16(d, kParamOutput);
    b.dry_right = ldu16(d, kParamDryRight);
    b.wet_left = ldu16(d, kParamWetLeft);
    b.wet_right = ldu16(d, kParamWetRight);
    const int32_t count = ld16(d, kParamCount);
    const uint32_t state = segmented(d, w1);

    // The targets, rates and gains come from the parameter block at init and
    // from the stored copy otherwise.
    uint32_t params_from = kParamTargetLeft;
    if (!(flags & 0x01)) {
        dma_to_dmem(u, kStateScratch, state, kStateBytes);
        u.r[31] = kReturnEnvelopeLoad;
        params_from = kParams;
    }
    // Both homes of the parameters are whole words.
    uint32_t params[kParamBytes / 4];
    for (uint32_t i = 0; i < kParamBytes / 4; i++) {
        params[i] = ld32(d, params_from + 4 * i);
    }
    Ramp left;
    Ramp right;
    set_ramp_params(left, ld16(d, params_from + 0x0), pair(d, params_from + 0x2));
    set_ramp_params(right, ld16(d, params_from + 0x6), pair(d, params_from + 0x8));
    const int16_t dry = ld16(d, params_from + 0xC);
    const int16_t wet = ld16(d, params_from + 0xE);

    if (flags & 0x01) {
        int16_t multipliers[8];
        int16_t weights[8];
        load_raw(d, kStartMultipliers, multipliers);
        load_raw(d, kEnvelopeWeights, weights);
        start(left, ld16(d, kParamVolumeLeft), multipliers, weights);
        start(right, ld16(d, kParamVolumeRight), multipliers, weights);
    } else {
        load_lanes(d, kLeftHi, kLeftLo, left);
        load_lanes(d, kRightHi, kRightLo, right);
    }

    const uint32_t groups = count <= 32 ? 2 : static_cast<uint32_t>((count + 15) / 16);
    const int16_t keep = ld16(d, kMixKeep);
    if (keep == -32768) {
        mix_groups<true>(d, b, groups, !(flags & 0x01), left, right, dry, wet, keep);
    } else {
        mix_groups<false>(d, b, groups, !(flags & 0x01), left, right, dry, wet, keep);
    }

    store_lanes(d, kLeftHi, kLeftLo, left);
    store_lanes(d, kRightHi, kRightLo, right);
    for (uint32_t i = 0; i < kParamBytes / 4; i++) {
        st32(d, kParams + 4 * i, params[i]);
    }
    dma_to_rdram(u, state, kStateScratch, kStateBytes);
    u.r[31] = kReturnEnvelopeSave;
}

} // namespace brx::audio_ucode::BRX_AUDIO_FORMS
