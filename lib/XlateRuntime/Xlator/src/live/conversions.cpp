/*
 * Supplies the host functions that generated code calls for float-to-integer conversions and
 * square roots, and translates the host's rounding mode to and from a two-bit number.
 * conversion_call is a lookup made while code is being generated: from the function, source
 * precision and result width it returns, emit_unary_kind builds the call. The functions themselves
 * run later, from the generated code. The rounding-mode pair keeps no state of its own but reads
 * and sets the calling thread's floating-point environment.
 */
#include "live/conversions.h"

#include <cfenv>
#include <cmath>

#include "xlate/fpu.h"
#include "xlate/xlator/live_generator.h"

namespace Xlator {

namespace live {

namespace {

using WordFn = int32_t (*)(double);
using LongFn = int64_t (*)(double);

// The typed parameter makes the compiler check the signature, double in and int32_t out, before
// the cast erases it.
const void* word_fn(WordFn fn) {
    return reinterpret_cast<const void*>(fn);
}
const void* long_fn(LongFn fn) {
    return reinterpret_cast<const void*>(fn);
}

} // namespace

// The single and double kinds of a conversion share one function, so only the precision tells the
// caller to widen first: 2.5f becomes 2.5, and round_w gives 2.
std::optional<ConversionCall> conversion_call(UnaryKind kind) {
    using U = UnaryKind;
    using emit::Precision;
    constexpr Precision s = Precision::F32, d = Precision::F64;
    const WordFn trunc_word = &xlate::trunc_w;
    switch (kind) {
        case U::CvtWordFromFloat:
            return ConversionCall{word_fn(&xlate::cvt_w), s, false};
        case U::CvtWordFromDouble:
            return ConversionCall{word_fn(&xlate::cvt_w), d, false};
        case U::CvtLongFromFloat:
            return ConversionCall{long_fn(&xlate::cvt_l), s, true};
        case U::CvtLongFromDouble:
            return ConversionCall{long_fn(&xlate::cvt_l), d, true};
        case U::TruncWordFromFloat:
            return ConversionCall{word_fn(trunc_word), s, false};
        case U::TruncWordFromDouble:
            return ConversionCall{word_fn(trunc_word), d, false};
        case U::TruncLongFromFloat:
            return ConversionCall{long_fn(&xlate::trunc_l), s, true};
        case U::TruncLongFromDouble:
            return ConversionCall{long_fn(&xlate::trunc_l), d, true};
        case U::RoundWordFromFloat:
            return ConversionCall{word_fn(&xlate::round_w), s, false};
        case U::RoundWordFromDouble:
            return ConversionCall{word_fn(&xlate::round_w), d, false};
        case U::RoundLongFromFloat:
            return ConversionCall{long_fn(&xlate::round_l), s, true};
        case U::RoundLongFromDouble:
            return ConversionCall{long_fn(&xlate::round_l), d, true};
        case U::CeilWordFromFloat:
            return ConversionCall{word_fn(&xlate::ceil_w), s, false};
        case U::CeilWordFromDouble:
            return ConversionCall{word_fn(&xlate::ceil_w), d, false};
        case U::CeilLongFromFloat:
            return ConversionCall{long_fn(&xlate::ceil_l), s, true};
        case U::CeilLongFromDouble:
            return ConversionCall{long_fn(&xlate::ceil_l), d, true};
        case U::FloorWordFromFloat:
            return ConversionCall{word_fn(&xlate::floor_w), s, false};
        case U::FloorWordFromDouble:
            return ConversionCall{word_fn(&xlate::floor_w), d, false};
        case U::FloorLongFromFloat:
            return ConversionCall{long_fn(&xlate::floor_l), s, true};
        case U::FloorLongFromDouble:
            return ConversionCall{long_fn(&xlate::floor_l), d, true};
        default:
            // With an empty result emit_unary_kind goes on to its own switch.
            return std::nullopt;
    }
}

float sqrt_single(float v) {
    return std::sqrt(v);
}

double sqrt_double(double v) {
    return std::sqrt(v);
}

} // namespace live

int32_t get_rounding_mode() {
    // These numbers are the MIPS FPU's rounding-mode encoding. Nearest, and a mode the host cannot
    // report, both give 0.
    switch (std::fegetround()) {
        case FE_TOWARDZERO:
            return 1;
        case FE_UPWARD:
            return 2;
        case FE_DOWNWARD:
            return 3;
        default:
            return 0;
    }
}

void set_rounding_mode(int32_t value) {
    // The order must mirror get_rounding_mode. Only the low two bits count, so 5 selects entry 1,
    // FE_TOWARDZERO, and the index stays within the array.
    constexpr int modes[] = {FE_TONEAREST, FE_TOWARDZERO, FE_UPWARD, FE_DOWNWARD};
    std::fesetround(modes[value & 3]);
}

} // namespace Xlator
