// Conversions of the console's floating-point unit that C++ leaves undefined.
#pragma once

#include <cmath>
#include <cstdint>

namespace xlate {

// What trunc.w.s / trunc.w.d leave for a NaN or a value outside the 32-bit
// range while the invalid-operation trap is off.
inline constexpr int32_t kFpuInvalidConversion = 0x7FFFFFFF;

constexpr int32_t trunc_w(float v) {
    if (!(v > -2147483904.0f && v < 2147483648.0f)) {
        return kFpuInvalidConversion;
    }
    return static_cast<int32_t>(v);
}

constexpr int32_t trunc_w(double v) {
    if (!(v > -2147483649.0 && v < 2147483648.0)) {
        return kFpuInvalidConversion;
    }
    return static_cast<int32_t>(v);
}

// What the .l conversions leave for a NaN or a value outside the 64-bit range.
inline constexpr int64_t kFpuInvalidConversionLong = 0x7FFFFFFFFFFFFFFF;

namespace fpu_detail {

// To nearest, halves to even, whatever the host's rounding mode: the floor
// and the difference to it are exact.
inline double round_half_even(double v) {
    const double low = std::floor(v);
    const double diff = v - low;
    if (diff > 0.5 || (diff == 0.5 && std::fmod(low, 2.0) != 0.0)) {
        return low + 1.0;
    }
    return low;
}

// An integral value (or NaN) as a word or long, with the invalid value outside the range.
inline int32_t to_word(double integral) {
    return integral >= -2147483648.0 && integral <= 2147483647.0 ? static_cast<int32_t>(integral)
                                                                 : kFpuInvalidConversion;
}
inline int64_t to_long(double integral) {
    return integral >= -9223372036854775808.0 && integral < 9223372036854775808.0 ? static_cast<int64_t>(integral)
                                                                                  : kFpuInvalidConversionLong;
}

} // namespace fpu_detail

// round.w / round.l: to nearest, halves to even (2.5 gives 2, -2.5 gives -2).
// A single widens to a double exactly, so one body serves both.
inline int32_t round_w(double v) {
    return fpu_detail::to_word(fpu_detail::round_half_even(v));
}
inline int32_t ceil_w(double v) {
    return fpu_detail::to_word(std::ceil(v));
}
inline int32_t floor_w(double v) {
    return fpu_detail::to_word(std::floor(v));
}
inline int64_t round_l(double v) {
    return fpu_detail::to_long(fpu_detail::round_half_even(v));
}
inline int64_t ceil_l(double v) {
    return fpu_detail::to_long(std::ceil(v));
}
inline int64_t floor_l(double v) {
    return fpu_detail::to_long(std::floor(v));
}
inline int64_t trunc_l(double v) {
    return fpu_detail::to_long(std::trunc(v));
}
// cvt.w / cvt.l: in the host's current rounding mode, which FCR31's field sets.
inline int32_t cvt_w(double v) {
    return fpu_detail::to_word(std::nearbyint(v));
}
inline int64_t cvt_l(double v) {
    return fpu_detail::to_long(std::nearbyint(v));
}

} // namespace xlate
