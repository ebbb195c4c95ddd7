// The data constants the game's sine and cosine read, as a fixture for tests
// of the routines built on them (the game's own come with its data segment):
// a least-squares fit of the sine on [-pi/2, pi/2], within 5e-9.
#pragma once

#include <cstdint>

#include "game/system_library/addresses.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

struct TrigConstants {
    double p[4];
    double inv_pi, pi_high, pi_low;
    float huge;
};

inline constexpr double kPi = 3.141592653589793;
inline constexpr double kPiHigh = 3.1415926218032837; // pi cut to 25 significant bits
inline constexpr double kSineFit[4] = {-0.166666567310164, 0.008333010319134715, -0.0001980620158796251,
                                       2.599277384604441e-06};
inline constexpr TrigConstants kSine{{kSineFit[0], kSineFit[1], kSineFit[2], kSineFit[3]}, 1.0 / kPi, kPiHigh,
                                     kPi - kPiHigh, 0.0f};
inline constexpr TrigConstants kCosine{{kSineFit[0], kSineFit[1], kSineFit[2], kSineFit[3]}, 1.0 / kPi, kPiHigh,
                                       kPi - kPiHigh, 0.5f};
inline constexpr uint32_t kConsoleQuietNan = 0x7FBFFFFF;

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
inline void place_sine_and_cosine(xlate::test::Rdram& rdram) {
    using namespace brx::syslib;
    place_trig(rdram, kSine, kSineCoefficients, kSineInversePi, kSinePiHigh, kSinePiLow, kSineHugeResult);
    place_trig(rdram, kCosine, kCosineCoefficients, kCosineInversePi, kCosinePiHigh, kCosinePiLow, kCosineHugeResult);
    rdram.set_u32(kTrigQuietNan, kConsoleQuietNan);
}

} // namespace brx::test
