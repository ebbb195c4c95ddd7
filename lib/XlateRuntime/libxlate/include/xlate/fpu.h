// Conversions of the console's floating-point unit that C++ leaves undefined.
#pragma once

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

} // namespace xlate
