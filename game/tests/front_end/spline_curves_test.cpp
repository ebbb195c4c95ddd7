// The spline curves over the front-end overlay's image: the builder's
// coefficients for the worked cases, the straight last segment, the end test,
// bit-for-bit agreement with the C reference run on the console's CPU and
// closeness to an independent solve in extended precision, and the short
// curves and repeated key times that have no solution of their own.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "game/front_end/curve_records.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using brx::test::OverlayFixture;
using xlate::test::regs;

constexpr uint32_t kRecord = 0x80300000;
// The points follow the record, eight bytes each. The longest curve here has 40 points, or 320
// bytes, and so ends well before kOut.
constexpr uint32_t kPoints = 0x80300010;
constexpr uint32_t kOut = 0x80300400;
constexpr uint32_t kSlot = 4;

using Keys = std::vector<std::pair<float, int16_t>>; // value, time

// The usual path is build, which plants a curve and runs the builder into the slot, and then sigma
// for the coefficients or at and end_test for values. The evaluator reads both the record and the
// slot, so a curve must be built before it is evaluated.
class SplineCurves : public OverlayFixture {
protected:
    void SetUp() override { map(); }

    void plant(const Keys& keys) {
        xlate::write(ram, kRecord, CurveRecord::points, kPoints);
        // The true number of keys is stored, even 0 or more than a slot holds, because the short
        // and long curve tests depend on the game's code coping with it.
        xlate::write(ram, kRecord, CurveRecord::count, static_cast<int32_t>(keys.size()));
        for (uint32_t i = 0; i < keys.size(); i++) {
            xlate::write(ram, kPoints + 8 * i, CurvePoint::value, keys[i].first);
            xlate::write(ram, kPoints + 8 * i, CurvePoint::time, keys[i].second);
        }
    }
    void build(const Keys& keys) {
        plant(keys);
        for (uint32_t i = 0; i < kCurvePointsMax; i++) {
            xlate::write(ram, kCurveCoefficients.at(kSlot), CurveSlot::sigma, i, 99.0); // the builder clears it
        }
        xlate::test::call(xlate::get_function(0x800B5860), ram, regs(kRecord, kSlot));
    }
    double sigma(uint32_t i) const { return xlate::read(ram, kCurveCoefficients.at(kSlot), CurveSlot::sigma, i); }
    // The result is a float in f0, so the call gets a context of its own from which the register
    // can be read.
    float at(int32_t t) {
        xlate_context ctx = xlate::test::make_context();
        xlate::test::call(xlate::get_function(0x800B62EC), ram, ctx, regs(static_cast<uint32_t>(t), kRecord, kSlot));
        return ctx.f0.fl;
    }
    // Pairs the routine's return value, -1 up to the last key and 0 after it, with the float it
    // stores at kOut.
    std::pair<int32_t, float> end_test(int32_t t) {
        const auto r = xlate::test::call(xlate::get_function(0x800B81C0), ram,
                                         regs(kRecord, static_cast<uint32_t>(t), kOut, kSlot));
        return {static_cast<int32_t>(r.v0_u32()), xlate::rd_f32(ram, kOut)};
    }
};

TEST_F(SplineCurves, TheFivePointExampleSolvesBothInnerKeysAndEndsInAStraightLine) {
    build({{0, 0}, {10, 10}, {0, 20}, {10, 30}, {0, 40}});
    EXPECT_EQ(sigma(0), 0.0);
    // The slopes are 1, -1, 1, -1 over steps of 10. The inner equations are 40a + 10b = -2 and 10a
    // + 40b = 2, which give a = -1/15 and b = 1/15.
    EXPECT_NEAR(sigma(1), -1.0 / 15, 1e-15);
    EXPECT_NEAR(sigma(2), 1.0 / 15, 1e-15);
    EXPECT_EQ(sigma(3), 0.0);
    EXPECT_EQ(sigma(4), 0.0);
    EXPECT_EQ(sigma(5), 0.0) << "the rest of the slot is cleared";
    // The last point stays out of the solve, so the final segment is a plain line from 10 at time
    // 30 to 0 at time 40; at 34 it gives 6.
    for (int32_t t = 30; t <= 40; t += 2) {
        EXPECT_FLOAT_EQ(at(t), 10.0f - static_cast<float>(t - 30)) << t;
    }
    EXPECT_EQ(at(0), 0.0f);
    EXPECT_EQ(at(20), 0.0f);
}

TEST_F(SplineCurves, FourPointsSolveTheFirstInnerKeyOnly) {
    build({{0, 0}, {6, 10}, {2, 30}, {5, 35}});
    // The slopes are divided in float and only then widened. The exact comparison below needs the
    // same rounding as the builder's.
    const double s0 = static_cast<double>(6.0f / 10.0f), s1 = static_cast<double>(-4.0f / 20.0f);
    // With one unknown the system is a single division: the slope change of about -0.8 over twice
    // the 30 units between the outer keys.
    EXPECT_EQ(sigma(1), (s1 - s0) / (2.0 * 30));
    EXPECT_EQ(sigma(2), 0.0);
    EXPECT_EQ(sigma(3), 0.0);
}

TEST_F(SplineCurves, TheEndTestHoldsTheLastKeyInsideAndReportsTheEndOneUnitLater) {
    build({{1, 0}, {4, 15}, {-2, 45}, {7.5f, 60}, {3.25f, 90}});
    EXPECT_EQ(end_test(90), std::make_pair(-1, 3.25f));
    // One unit past the last key the return value changes, but the value stored is still that of
    // the last key.
    EXPECT_EQ(end_test(91), std::make_pair(0, 3.25f));
    EXPECT_EQ(end_test(0), std::make_pair(-1, 1.0f));
    EXPECT_EQ(end_test(45).second, -2.0f);
}

// Curves with uneven key times and values, as the camera's are.
std::vector<Keys> sample_curves() {
    std::vector<Keys> curves;
    curves.push_back({{0, 0}, {10, 10}, {0, 20}, {10, 30}, {0, 40}});
    curves.push_back({{-300.5f, 0}, {120.25f, 45}, {77.0f, 60}, {-12.125f, 150}, {400.0f, 165}, {401.5f, 300}});
    // Thirty-two keys fill a slot completely. The factor -1.37 makes the values swing with growing
    // size, and each time step is 5 to 27 units, so no two keys share a time.
    Keys long_curve;
    float v = 3.0f;
    int16_t t = 0;
    for (int i = 0; i < 32; i++) {
        long_curve.push_back({v, t});
        v = v * -1.37f + 11.0f;
        t = static_cast<int16_t>(t + 5 + (i * 7) % 23);
    }
    curves.push_back(long_curve);
    // Starts at a negative time and puts segments of one unit next to one of 229, which makes the
    // system very uneven.
    curves.push_back({{0.1f, -30}, {0.2f, -29}, {0.3f, 200}, {0.4f, 201}});
    return curves;
}

// Takes a time before the first key, each key itself and a point about a third into each segment:
// keys at 0 and 10 give 3. No time lies past the last key.
std::vector<int32_t> sample_times(const Keys& keys) {
    std::vector<int32_t> times{keys.front().second - 7};
    for (std::size_t i = 0; i + 1 < keys.size(); i++) {
        times.push_back(keys[i].second);
        times.push_back((keys[i].second * 2 + keys[i + 1].second) / 3);
    }
    times.push_back(keys.back().second);
    return times;
}

TEST_F(SplineCurves, BuilderAndEvaluatorAgreeBitForBitWithTheReferenceOnTheConsole) {
    // The reference reads one flat word list. Each curve gives its point count, a value and time
    // word per point, the number of sample times and then the times.
    std::vector<uint32_t> input;
    for (const Keys& keys : sample_curves()) {
        input.push_back(static_cast<uint32_t>(keys.size()));
        for (const auto& [value, time] : keys) {
            input.push_back(xlate::test::float_word(value));
            input.push_back(static_cast<uint32_t>(int32_t{time}));
        }
        const auto times = sample_times(keys);
        input.push_back(static_cast<uint32_t>(times.size()));
        for (int32_t t : times) {
            input.push_back(static_cast<uint32_t>(t));
        }
    }
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("spline_curves", input);
    std::size_t at_word = 0;
    for (const Keys& keys : sample_curves()) {
        build(keys);
        const auto times = sample_times(keys);
        // For each curve the output holds two words per coefficient of the full slot, then one
        // word per sample time. The size is asserted before any indexing.
        ASSERT_GE(out.size(), at_word + 2 * kCurvePointsMax + times.size());
        for (uint32_t i = 0; i < kCurvePointsMax; i++, at_word += 2) {
            // Comparing bit patterns also tells 0.0 from -0.0, which a comparison of doubles would
            // treat as equal.
            EXPECT_EQ(std::bit_cast<uint64_t>(sigma(i)),
                      std::bit_cast<uint64_t>(xlate::test::words_double(out[at_word], out[at_word + 1])))
                << keys.size() << " points, coefficient " << i;
        }
        for (int32_t t : times) {
            EXPECT_EQ(xlate::test::float_word(at(t)), out[at_word++]) << keys.size() << " points at " << t;
        }
    }
    // The reader must end exactly at the end of the output, so surplus words from the reference
    // fail too.
    EXPECT_EQ(at_word, out.size());
}

// The natural spline through points 0..n-2, solved by elimination in
// extended precision from the exact slopes.
std::vector<long double> extended_solve(const Keys& k) {
    // Needs at least four keys: with three, m is 0 and the index m - 1 below would wrap around.
    const std::size_t n = k.size(), m = n - 3; // unknowns 1..n-3
    std::vector<long double> a(m), b(m), c(m), r(m), x(n, 0.0L);
    auto h = [&](std::size_t j) { return static_cast<long double>(k[j + 1].second - k[j].second); };
    auto s = [&](std::size_t j) { return (static_cast<long double>(k[j + 1].first) - k[j].first) / h(j); };
    for (std::size_t i = 0; i < m; i++) {
        const std::size_t j = i + 1;
        // Row i belongs to unknown i + 1. The first a and the last c would multiply end
        // coefficients that are zero, so the elimination does not use them.
        a[i] = h(j - 1);
        b[i] = 2.0L * (k[j + 1].second - k[j - 1].second);
        c[i] = h(j);
        r[i] = s(j) - s(j - 1);
    }
    // Forward elimination removes the lower diagonal, so each row is left with its own unknown and
    // the next one.
    for (std::size_t i = 1; i < m; i++) {
        const long double f = a[i] / b[i - 1];
        b[i] -= f * c[i - 1];
        r[i] -= f * r[i - 1];
    }
    x[m] = r[m - 1] / b[m - 1];
    // Works back from the last unknown. With a single unknown i starts at 0 and the loop does not
    // run, so the unsigned index cannot wrap.
    for (std::size_t i = m - 1; i >= 1; i--) {
        x[i] = (r[i - 1] - c[i - 1] * x[i + 1]) / b[i - 1];
    }
    return x;
}

TEST_F(SplineCurves, CoefficientsAreCloseToAnExtendedPrecisionSolve) {
    for (const Keys& keys : sample_curves()) {
        build(keys);
        const auto exact = extended_solve(keys);
        // The tolerance is relative to the largest coefficient, since the curves differ widely in
        // size.
        long double scale = 0;
        for (long double v : exact) {
            scale = std::max(scale, std::fabs(v));
        }
        for (uint32_t i = 0; i < keys.size(); i++) {
            EXPECT_NEAR(static_cast<double>(sigma(i)), static_cast<double>(exact[i]), 1e-5 * static_cast<double>(scale))
                << keys.size() << " points, coefficient " << i;
        }
    }
}

TEST_F(SplineCurves, ACurveLongerThanASlotIsSolvedOverItsFirst32Points) {
    Keys keys;
    for (int16_t i = 0; i < 40; i++) {
        keys.push_back({static_cast<float>((i * 37) % 11), static_cast<int16_t>(10 * i)});
    }
    const uint32_t next = kCurveCoefficients.at(kSlot + 1);
    // A marker in the first coefficient of the following slot, planted before the build, would
    // show a write past the 32 entries.
    xlate::write(ram, next, CurveSlot::sigma, 0, 5.5);
    build(keys);
    EXPECT_EQ(xlate::read(ram, next, CurveSlot::sigma, 0), 5.5) << "the next slot is left alone";
    // The expected result is that of a curve cut to its first 32 keys, so key 31 is treated as the
    // last point and left out of the solve.
    const Keys first(keys.begin(), keys.begin() + kCurvePointsMax);
    const auto exact = extended_solve(first);
    for (uint32_t i = 0; i < kCurvePointsMax; i++) {
        EXPECT_NEAR(sigma(i), static_cast<double>(exact[i]), 1e-6) << i;
    }
}

TEST_F(SplineCurves, ShortCurvesAndRepeatedKeyTimesGiveStraightOrHeldValues) {
    build({{2, 0}, {8, 10}, {5, 40}});
    for (uint32_t i = 0; i < kCurvePointsMax; i++) {
        EXPECT_EQ(sigma(i), 0.0) << "three points: straight segments";
    }
    // Halfway from 2 to 8 is 5, and at time 25 the second segment is also half done: 8 - 3 x 15 /
    // 30 = 6.5.
    EXPECT_FLOAT_EQ(at(5), 5.0f);
    EXPECT_FLOAT_EQ(at(25), 6.5f);
    // A single key holds its value at any later time, and the end test already reports the end
    // there.
    build({{4.5f, 10}});
    EXPECT_EQ(at(30), 4.5f);
    EXPECT_EQ(end_test(30), std::make_pair(0, 4.5f));
    // With no keys the value is 0 and the end is reported, whatever points the previous curve left
    // in memory.
    build({});
    EXPECT_EQ(at(30), 0.0f);
    EXPECT_EQ(end_test(30), std::make_pair(0, 0.0f));
    // Only the first segment can have a zero length under the search: times
    // at or before its key land in it.
    build({{1, 10}, {3, 10}, {5, 20}, {7, 30}});
    // Keys 0 and 1 share time 10, so the segment has no length to divide by. The first key's value
    // 1 is returned, not the second's 3.
    EXPECT_EQ(at(10), 1.0f);
    EXPECT_EQ(at(4), 1.0f);
}

} // namespace
} // namespace brx::front_end::test
