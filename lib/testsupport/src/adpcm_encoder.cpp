/*
 * Encodes 16-bit PCM by trial: each 16-sample frame is coded with every book entry at every scale
 * from 0 to 12, and the result with the smallest squared error is kept. A trial also decodes its
 * own codes, and those decoded samples, not the input, are the history for the next half and
 * frame. Samples after the last full frame are dropped.
 */
#include "testsupport/adpcm_encoder.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace xlate::test {

namespace {

struct Trial {
    std::array<int, 16> codes{};
    std::array<int16_t, 16> out{};
    int64_t error = std::numeric_limits<int64_t>::max();
};

int16_t clamp16(int64_t v) {
    return static_cast<int16_t>(std::clamp<int64_t>(v, -32768, 32767));
}

Trial try_frame(const int16_t* target, const BookEntry& e, int scale, int16_t q1, int16_t q2, int32_t e4, int32_t e5) {
    Trial t;
    t.error = 0;
    for (int half = 0; half < 2; half++) {
        std::array<int64_t, 8> x{};
        for (int i = 0; i < 8; i++) {
            // q1 and q2 are the decoded samples two back and one back from this half; x holds the
            // half's scaled codes, not its decoded samples.
            int64_t p = int64_t{e[i]} * q1 + int64_t{e[8 + i]} * q2;
            for (int j = 0; j < i; j++) {
                p += int64_t{e[8 + j]} * x[i - 1 - j];
            }
            // The code whose decoded sample lands nearest the target.
            const double ideal =
                (static_cast<double>(target[8 * half + i]) * 65536.0 / e4 - static_cast<double>(p)) / e5;
            // With e4 = 32, e5 = 2048, p = 0, scale 4 and target 100, ideal is 100, the code is
            // lround(6.25) = 6, and both x and the decoded sample are 96.
            const int code = static_cast<int>(std::clamp(std::lround(ideal / (1 << scale)), -8L, 7L));
            x[i] = int64_t{code} * (1 << scale);
            const int16_t y = clamp16(((e5 * x[i] + p) * e4) >> 16);
            t.codes[8 * half + i] = code;
            t.out[8 * half + i] = y;
            const int64_t d = int64_t{y} - target[8 * half + i];
            t.error += d * d;
        }
        q1 = t.out[8 * half + 6];
        q2 = t.out[8 * half + 7];
    }
    return t;
}

} // namespace

BookEntry predictor_entry(double a1, double a2) {
    double h[10] = {1.0, a1};
    for (int n = 2; n < 10; n++) {
        h[n] = a1 * h[n - 1] + a2 * h[n - 2];
    }
    BookEntry e{};
    // The first row weights the sample two back, the second the last one: a1 = 1, a2 = 0 gives
    // eight zeros, then eight times 2048.
    for (int i = 0; i < 8; i++) {
        e[i] = clamp16(std::lround(2048.0 * a2 * h[i]));
        e[8 + i] = clamp16(std::lround(2048.0 * h[i + 1]));
    }
    return e;
}

AdpcmEncoded adpcm_encode(const std::vector<int16_t>& pcm, const std::vector<BookEntry>& book, int32_t e4, int32_t e5) {
    AdpcmEncoded enc;
    int16_t q1 = 0;
    int16_t q2 = 0;
    for (std::size_t f = 0; f + 16 <= pcm.size(); f += 16) {
        Trial best;
        int best_scale = 0;
        std::size_t best_entry = 0;
        for (std::size_t p = 0; p < book.size(); p++) {
            for (int s = 0; s <= 12; s++) {
                Trial t = try_frame(pcm.data() + f, book[p], s, q1, q2, e4, e5);
                if (t.error < best.error) {
                    best = t;
                    best_scale = s;
                    best_entry = p;
                }
            }
        }
        // The entry index has only the low four bits, so a book of more than 16 entries would
        // corrupt the scale.
        enc.frames.push_back(static_cast<uint8_t>((best_scale << 4) | best_entry));
        for (int i = 0; i < 16; i += 2) {
            enc.frames.push_back(static_cast<uint8_t>(((best.codes[i] & 15) << 4) | (best.codes[i + 1] & 15)));
        }
        enc.decoded.insert(enc.decoded.end(), best.out.begin(), best.out.end());
        q1 = best.out[14];
        q2 = best.out[15];
    }
    return enc;
}

} // namespace xlate::test
