// The data constants the game's trigonometry reads, as a fixture for its tests
// and for the tests of the routines built on it (the game's own come with its
// data segment): a least-squares fit of the sine on [-pi/2, pi/2], within
// 5e-9, for both polynomials, pi split so that m * high stays exact, the
// console's quiet NaN, and the arctangents' reflections and quarter turns.
#pragma once

#include <cstdint>

#include "game/system_library/addresses.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

// The constants of sine or cosine.
struct TrigConstants {
    double p[4];
    double inv_pi, pi_high, pi_low;
    float huge; // the result for an argument too large to reduce
};

// The constants of the two arctangents.
struct ArctangentConstants {
    double reflect_above, reflect_below;
    float negative_x_axis;
    double quarter_upper, quarter_lower;
};

// Everything of the data segment the trigonometry reads.
struct TrigData {
    TrigConstants sine, cosine;
    uint32_t quiet_nan;
    ArctangentConstants arctangent;
};

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kPiHigh = 3.1415926218032837; // pi cut to 25 significant bits
inline constexpr double kQuarterTurn = kPi / 2;
inline constexpr float kHalfTurn = 0x1.921fb6p+1f; // pi as a single
inline constexpr double kSineFit[4] = {-0.166666567310164, 0.008333010319134715, -0.0001980620158796251,
                                       2.599277384604441e-06};
inline constexpr TrigConstants kSine{{kSineFit[0], kSineFit[1], kSineFit[2], kSineFit[3]}, 1.0 / kPi, kPiHigh,
                                     kPi - kPiHigh, 0.0f};
inline constexpr TrigConstants kCosine{{kSineFit[0], kSineFit[1], kSineFit[2], kSineFit[3]}, 1.0 / kPi, kPiHigh,
                                       kPi - kPiHigh, 0.5f};
inline constexpr uint32_t kConsoleQuietNan = 0x7FBFFFFF;
inline constexpr TrigData kTrigData{
    kSine, kCosine, kConsoleQuietNan, {kQuarterTurn, -kQuarterTurn, kHalfTurn, kQuarterTurn, kQuarterTurn}};

inline void place_trig(xlate::test::Rdram& rdram, const TrigConstants& t, uint32_t coefficients, uint32_t inv_pi,
                       uint32_t pi_high, uint32_t pi_low, uint32_t huge) {
    for (uint32_t i = 0; i < 4; i++) {
        rdram.set_f64(coefficients + 8 * i, t.p[i]);
    }
    rdram.set_f64(inv_pi, t.inv_pi);
    rdram.set_f64(pi_high, t.pi_high);
    rdram.set_f64(pi_low, t.pi_low);
    rdram.set_f32(huge, t.huge);
}

// The sine's and the cosine's constants and the quiet NaN at their addresses.
inline void place_sine_and_cosine(xlate::test::Rdram& rdram, const TrigData& data = kTrigData) {
    using namespace brx::syslib;
    place_trig(rdram, data.sine, kSineCoefficients, kSineInversePi, kSinePiHigh, kSinePiLow, kSineHugeResult);
    place_trig(rdram, data.cosine, kCosineCoefficients, kCosineInversePi, kCosinePiHigh, kCosinePiLow,
               kCosineHugeResult);
    rdram.set_u32(kTrigQuietNan, data.quiet_nan);
}

// All of it, the arctangents' constants too.
inline void place_trig_data(xlate::test::Rdram& rdram, const TrigData& data = kTrigData) {
    using namespace brx::syslib;
    place_sine_and_cosine(rdram, data);
    rdram.set_f64(kAtanReflectAbove, data.arctangent.reflect_above);
    rdram.set_f64(kAtanReflectBelow, data.arctangent.reflect_below);
    rdram.set_f32(kAtan2NegativeXAxis, data.arctangent.negative_x_axis);
    rdram.set_f64(kAtan2QuarterTurnUpper, data.arctangent.quarter_upper);
    rdram.set_f64(kAtan2QuarterTurnLower, data.arctangent.quarter_lower);
}

} // namespace brx::test
