// The float-to-integer conversions generated code calls: xlate/fpu.h's, so
// NaN and values out of range give the FPU's invalid value (0x7FFFFFFF, or
// 0x7FFFFFFFFFFFFFFF for long results) and round.* rounds halves to even.
#pragma once

#include <optional>

#include "emit/assembler.h"
#include "xlate/xlator/operations.h"

namespace Xlator::live {

struct ConversionCall {
    const void* fn;       // takes the value as a double in FR0
    emit::Precision from; // a single widens exactly before the call
    bool long_result;     // 64-bit result in R0, else 32-bit
};

// Empty for a kind that is not a float-to-integer conversion.
std::optional<ConversionCall> conversion_call(UnaryKind kind);

float sqrt_single(float v);
double sqrt_double(double v);

} // namespace Xlator::live
