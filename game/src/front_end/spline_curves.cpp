// Natural cubic splines through the keys of a curve: the builder solves the
// tridiagonal system once, in the single and double precision steps the game
// takes, and stores one coefficient per key; the evaluator finds the key
// segment by bisection and sums the cubic there.
#include "game/front_end/spline_curves.h"

#include <array>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/curve_records.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::front_end;

namespace {

constexpr int32_t kSolvedPoints = 4;

struct Curve {
    const uint8_t* rdram;
    uint32_t points;
    int32_t count;

    float value(int32_t i) const {
        return xlate::read(rdram, points + static_cast<uint32_t>(i) * CurvePoint::size, CurvePoint::value);
    }
    int32_t time(int32_t i) const {
        return xlate::read(rdram, points + static_cast<uint32_t>(i) * CurvePoint::size, CurvePoint::time);
    }
};

Curve curve_at(const uint8_t* rdram, uint32_t record) {
    return {rdram, xlate::read(rdram, record, CurveRecord::points), xlate::read(rdram, record, CurveRecord::count)};
}

uint32_t slot_of(uint32_t k) {
    return kCurveCoefficients.at(k);
}
double sigma(const uint8_t* rdram, uint32_t slot, int32_t i) {
    return xlate::read(rdram, slot, CurveSlot::sigma, static_cast<uint32_t>(i));
}
void set_sigma(uint8_t* rdram, uint32_t slot, int32_t i, double v) {
    xlate::write(rdram, slot, CurveSlot::sigma, static_cast<uint32_t>(i), v);
}

// The value at t; fewer than two points give point 0's value, or 0.0.
float evaluate(const uint8_t* rdram, const Curve& c, int32_t t, uint32_t slot) {
    if (c.count < 2) {
        return c.count < 1 ? 0.0f : c.value(0);
    }
    int32_t lo = 0, hi = c.count - 1;
    while (lo < hi) {
        const int32_t mid = (lo + hi) / 2;
        if (c.time(mid) < t) {
            lo = mid + 1;
        } else {
            hi = mid;
        }
    }
    const int32_t j = lo > 0 ? lo - 1 : 0;
    const float v0 = c.value(j);
    const double d = static_cast<double>(t - c.time(j));
    const double h = static_cast<double>(c.time(j + 1) - c.time(j));
    if (h == 0.0) {
        return v0; // two keys at one time: no segment between them
    }
    const double dv = static_cast<double>(c.value(j + 1) - v0);
    const double m0 = sigma(rdram, slot, j), m1 = sigma(rdram, slot, j + 1);
    const double q = ((m1 - m0) * d) / h + 3.0 * m0;
    const double r = dv / h - (2.0 * m0 + m1) * h + q * d;
    return static_cast<float>(static_cast<double>(v0) + r * d);
}

} // namespace

extern "C" void func_800B5860(uint8_t* rdram, xlate_context* ctx) {
    const Curve c = curve_at(rdram, arg(ctx, 0));
    const uint32_t slot = slot_of(arg(ctx, 1));
    {
        const StackFrame stack(ctx, kCallFrame);
        call(func_800120C0, rdram, ctx, slot, CurveSlot::size);
    }
    // A curve of fewer than four points keeps the zeroed slot: straight
    // segments. One of more than a slot holds is solved over its first 32.
    if (c.count < kSolvedPoints) {
        return;
    }
    const int32_t n = c.count > static_cast<int32_t>(kCurvePointsMax) ? kCurvePointsMax : c.count;
    set_sigma(rdram, slot, 0, 0.0);
    set_sigma(rdram, slot, n - 2, 0.0);
    std::array<int32_t, kCurvePointsMax> h{};
    std::array<double, kCurvePointsMax> s{}, w{}, dd{};
    for (int32_t j = 0; j <= n - 3; j++) {
        h[j] = c.time(j + 1) - c.time(j);
        s[j] = static_cast<double>((c.value(j + 1) - c.value(j)) / static_cast<float>(h[j]));
    }
    w[1] = (s[1] - s[0]) - sigma(rdram, slot, 0) * static_cast<double>(h[0]);
    dd[1] = static_cast<double>(2 * (c.time(2) - c.time(0)));
    for (int32_t j = 1; j <= n - 4; j++) {
        const auto r = static_cast<float>(static_cast<double>(h[j]) / dd[j]);
        w[j + 1] = (s[j + 1] - s[j]) - w[j] * static_cast<double>(r);
        const auto diagonal = static_cast<float>(2 * (c.time(j + 2) - c.time(j)));
        dd[j + 1] = static_cast<double>(diagonal - static_cast<float>(h[j]) * r);
    }
    set_sigma(rdram, slot, n - 3, (w[n - 3] - static_cast<double>(h[n - 3]) * sigma(rdram, slot, n - 2)) / dd[n - 3]);
    for (int32_t j = n - 4; j >= 1; j--) {
        set_sigma(rdram, slot, j, (w[j] - static_cast<double>(h[j]) * sigma(rdram, slot, j + 1)) / dd[j]);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B5860, 0x22C, func_800B5860);

extern "C" void func_800B62EC(uint8_t* rdram, xlate_context* ctx) {
    const auto t = static_cast<int32_t>(arg(ctx, 0));
    ctx->f0.fl = evaluate(rdram, curve_at(rdram, arg(ctx, 1)), t, slot_of(arg(ctx, 2)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B62EC, 0x9C, func_800B62EC);

extern "C" void func_800B81C0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const auto t = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t out = arg(ctx, 2);
    const uint32_t k = arg(ctx, 3);
    const Curve c = curve_at(rdram, record);
    int32_t i = 0;
    while (i < c.count && c.time(i) < t) {
        i++;
    }
    if (i == c.count) {
        // Past the last key (or no keys at all: 0.0).
        xlate::wr_f32(rdram, out, c.count > 0 ? c.value(c.count - 1) : 0.0f);
        ctx->r2 = 0;
        return;
    }
    const StackFrame stack(ctx, kCallFrame);
    call(func_800B62EC, rdram, ctx, static_cast<uint32_t>(t), record, k);
    xlate::wr_f32(rdram, out, ctx->f0.fl);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(-1));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B81C0, 0x54, func_800B81C0);
