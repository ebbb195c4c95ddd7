// The system library's trigonometry. Sine and cosine reduce the argument by
// multiples of pi and evaluate an odd polynomial in double precision, rounding
// to single once at the end; the arctangent is a continued fraction in single
// precision. Coefficients and special results come from the game's data; the
// 0.5 of the rounding and the continued fraction's small integers are
// immediates of the game's code.
#include "game/system_library/trigonometry.h"

#include <xmmintrin.h>

#include <bit>
#include <cstdint>

#include "game/code_sections.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

// The argument's eight exponent bits and top fraction bit, sign dropped: what
// sine and cosine compare against their range limits.
uint32_t range_bits(float x) { return (std::bit_cast<uint32_t>(x) >> 22) & 0x1FF; }

constexpr uint32_t kBelowOneAndAHalf = 0xFF;
constexpr uint32_t kBelowTwoToMinus12 = 0xE6;
constexpr uint32_t kBelowTwoTo28 = 0x136;

// The multiple of pi nearest to t, halves rounded away from zero.
int32_t nearest_multiple(double t) { return t >= 0.0 ? xlate::trunc_w(t + 0.5) : xlate::trunc_w(t - 0.5); }

// d + (q d) p with q = d d and p the cubic in q of the four coefficients
// stored from `coefficients`.
double odd_polynomial(const uint8_t* rdram, uint32_t coefficients, double d) {
    const double p1 = xlate::rd_f64(rdram, coefficients);
    const double p2 = xlate::rd_f64(rdram, coefficients + 8);
    const double p3 = xlate::rd_f64(rdram, coefficients + 16);
    const double p4 = xlate::rd_f64(rdram, coefficients + 24);
    const double q = d * d;
    const double p = ((p4 * q + p3) * q + p2) * q + p1;
    return d + (q * d) * p;
}

// The reduced argument d - m pi, with pi in two parts so m A stays exact.
double reduce(const uint8_t* rdram, double d, double m, uint32_t pi_high, uint32_t pi_low) {
    return (d - m * xlate::rd_f64(rdram, pi_high)) - m * xlate::rd_f64(rdram, pi_low);
}

float odd_multiple_negated(float r, int32_t n) { return (n & 1) == 0 ? r : -r; }

// Arguments of 2^28 and more, infinities and NaNs.
float out_of_range(const uint8_t* rdram, float x, uint32_t huge_result) {
    return x != x ? xlate::rd_f32(rdram, rom::kTrigQuietNan.address) : xlate::rd_f32(rdram, huge_result);
}

} // namespace

// Sine of f12 in radians; the game's rotations and movement use it.
extern "C" void func_8001C970(uint8_t* rdram, xlate_context* ctx) {
    const float x = ctx->f12.fl;
    const uint32_t e = range_bits(x);
    if (e < kBelowOneAndAHalf) {
        if (e < kBelowTwoToMinus12) {
            ctx->f0.fl = x;
            return;
        }
        ctx->f0.fl = static_cast<float>(odd_polynomial(rdram, rom::kSineCoefficients.address, x));
        return;
    }
    if (e < kBelowTwoTo28) {
        const double d = x;
        const int32_t n = nearest_multiple(d * xlate::rd_f64(rdram, rom::kSineInversePi.address));
        const double reduced =
            reduce(rdram, d, static_cast<double>(n), rom::kSinePiHigh.address, rom::kSinePiLow.address);
        ctx->f0.fl =
            odd_multiple_negated(static_cast<float>(odd_polynomial(rdram, rom::kSineCoefficients.address, reduced)), n);
        return;
    }
    ctx->f0.fl = out_of_range(rdram, x, rom::kSineHugeResult.address);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001C970, 0x1C0, func_8001C970);

// Cosine of f12 in radians: the sine's reduction shifted by half a turn of pi,
// with no shortcut for small arguments.
extern "C" void func_8001CB30(uint8_t* rdram, xlate_context* ctx) {
    const float x = ctx->f12.fl;
    if (range_bits(x) < kBelowTwoTo28) {
        const float a = x > 0.0f ? x : -x;
        const double d = a;
        const double t = d * xlate::rd_f64(rdram, rom::kCosineInversePi.address) + 0.5;
        const int32_t n = nearest_multiple(t);
        const double m = static_cast<double>(n) - 0.5;
        const double reduced = reduce(rdram, d, m, rom::kCosinePiHigh.address, rom::kCosinePiLow.address);
        ctx->f0.fl = odd_multiple_negated(
            static_cast<float>(odd_polynomial(rdram, rom::kCosineCoefficients.address, reduced)), n);
        return;
    }
    ctx->f0.fl = out_of_range(rdram, x, rom::kCosineHugeResult.address);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001CB30, 0x170, func_8001CB30);

// Square root of f12: the FPU's own, correctly rounded; NaN below zero.
extern "C" void func_80013BF0(uint8_t* /*rdram*/, xlate_context* ctx) {
    ctx->f0.fl = _mm_cvtss_f32(_mm_sqrt_ss(_mm_set_ss(ctx->f12.fl)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80013BF0, 0x10, func_80013BF0);

// Arctangent of f12: beyond +-1 the continued fraction runs on 1/x and the
// result is reflected.
extern "C" void func_80005080(uint8_t* rdram, xlate_context* ctx) {
    struct Term {
        float k;       // multiplies t squared
        float offset;  // the odd number it is added to
    };
    // From the innermost level outwards; the innermost divides by 17.
    constexpr Term kTerms[] = {{49.0f, 13.0f}, {36.0f, 11.0f}, {25.0f, 9.0f}, {16.0f, 7.0f}, {9.0f, 5.0f},
                               {4.0f, 3.0f}};

    const float x = ctx->f12.fl;
    const bool above = x > 1.0f;
    const bool below = x < -1.0f;
    const float t = above || below ? 1.0f / x : x;
    float d = 15.0f + ((t * 64.0f) * t) / 17.0f;
    for (const Term& term : kTerms) {
        d = term.offset + ((t * term.k) * t) / d;
    }
    const float r = t / ((t * t) / d + 1.0f);
    if (above) {
        ctx->f0.fl = static_cast<float>(xlate::rd_f64(rdram, rom::kAtanReflectAbove.address) - static_cast<double>(r));
    } else if (below) {
        ctx->f0.fl = static_cast<float>(xlate::rd_f64(rdram, rom::kAtanReflectBelow.address) - static_cast<double>(r));
    } else {
        ctx->f0.fl = r;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005080, 0x188, func_80005080);

// Angle of the vector (x, y) for f12 = y and f14 = x, from the arctangent of
// x / y; the game's headings and camera turns come from it.
extern "C" void func_80005208(uint8_t* rdram, xlate_context* ctx) {
    const float y = ctx->f12.fl;
    const float x = ctx->f14.fl;
    if (y != 0.0f) {
        ctx->f12.fl = x / y;
        func_80005080(rdram, ctx);
        const double r = ctx->f0.fl;
        if (y >= 0.0f) {
            ctx->f0.fl = static_cast<float>(xlate::rd_f64(rdram, rom::kAtan2QuarterTurnUpper.address) - r);
        } else {
            ctx->f0.fl = static_cast<float>(-(xlate::rd_f64(rdram, rom::kAtan2QuarterTurnLower.address) + r));
        }
        return;
    }
    ctx->f0.fl = x >= 0.0f ? 0.0f : xlate::rd_f32(rdram, rom::kAtan2NegativeXAxis.address);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005208, 0xA8, func_80005208);
