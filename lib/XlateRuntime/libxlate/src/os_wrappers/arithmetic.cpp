// The compiler's 64-bit run-time routines.
#include <cstdint>
#include <limits>

#include "xlate/calling.h"
#include "xlate/os_wrappers.h"

namespace xlate::os {

// The operands are read at argument indices 0 and 2. A zero divisor gives 0 rather than trapping
// the host.
void ull_div(uint8_t*, xlate_context* ctx) {
    const uint64_t divisor = arg64(ctx, 2);
    set_result64(ctx, divisor == 0 ? 0 : arg64(ctx, 0) / divisor);
}

void ll_div(uint8_t*, xlate_context* ctx) {
    const int64_t dividend = static_cast<int64_t>(arg64(ctx, 0));
    const int64_t divisor = static_cast<int64_t>(arg64(ctx, 2));
    int64_t quotient = 0;
    // Dividing the most negative value by -1 overflows, which is undefined in C++ and traps on
    // some processors.
    if (divisor == -1) {
        // Negation in unsigned arithmetic: the most negative value stays itself.
        quotient = static_cast<int64_t>(0 - static_cast<uint64_t>(dividend));
    } else if (divisor != 0) {
        // Rounds toward zero: -7 / 2 gives -3.
        quotient = dividend / divisor;
    }
    set_result64(ctx, static_cast<uint64_t>(quotient));
}

// A zero divisor returns the dividend, which matches ull_div's quotient of 0: 0 * 0 + dividend is
// the dividend.
void ull_rem(uint8_t*, xlate_context* ctx) {
    const uint64_t dividend = arg64(ctx, 0);
    const uint64_t divisor = arg64(ctx, 2);
    set_result64(ctx, divisor == 0 ? dividend : dividend % divisor);
}

void ull_to_d(uint8_t*, xlate_context* ctx) {
    ctx->f0.d = static_cast<double>(arg64(ctx, 0));
}

void ull_to_f(uint8_t*, xlate_context* ctx) {
    ctx->f0.fl = static_cast<float>(arg64(ctx, 0));
}

// The signed cast decides the result: with all bits set this gives -1, where ull_to_f gives about
// 1.8e19.
void ll_to_f(uint8_t*, xlate_context* ctx) {
    ctx->f0.fl = static_cast<float>(static_cast<int64_t>(arg64(ctx, 0)));
}

} // namespace xlate::os
