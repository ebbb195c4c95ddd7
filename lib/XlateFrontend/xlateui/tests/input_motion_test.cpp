// The gyro motion filter against a re-statement of its rules in double
// precision, over scripted sensor traces, and its allocation-free run.
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <vector>

#include <gtest/gtest.h>

#include "xlateui/input_motion.h"

namespace {

// Counts allocations of the whole binary while a test asks for it.
std::atomic<bool> g_counting{false};
// Goes up only while g_counting is set, so a test zeroes it, sets the flag, runs the code it
// measures and clears the flag before it reads the number.
std::atomic<int> g_allocations{0};

} // namespace

// Replaces the global operator new for the whole test binary, which is how allocations made inside
// the filter are seen without changing it. Memory comes from malloc, so both delete forms below
// have to hand it to free.
void* operator new(std::size_t size) {
    if (g_counting.load(std::memory_order_relaxed)) {
        g_allocations++;
    }
    // malloc may return null for a size of 0, while operator new has to return a usable pointer or
    // throw, so a request for 0 bytes becomes one for 1.
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace xlateinput::test {

namespace {

using D3 = std::array<double, 3>;

double dot(const D3& a, const D3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
double len(const D3& v) {
    return std::sqrt(dot(v, v));
}
D3 mul(const D3& v, double s) {
    return {v[0] * s, v[1] * s, v[2] * s};
}
D3 plus(const D3& a, const D3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
D3 minus(const D3& a, const D3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
D3 cross(const D3& a, const D3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector comes back unchanged instead of being divided by its length of 0. A zero rate
// therefore gives a zero axis, and turn() with that axis returns its input.
D3 unit(const D3& v) {
    const double l = len(v);
    return l > 0 ? mul(v, 1 / l) : v;
}
// Rotation by a unit quaternion, a second way to turn a vector.
D3 turn(const D3& v, const D3& axis, double angle) {
    // The axis must be of unit length or zero. With t = 2(q x v) the result is v + w*t + q x t.
    // Example: x turned 90 degrees about z has t = (0, 1.414, 0), w*t = (0, 1, 0) and q x t = (-1,
    // 0, 0), which sums to (0, 1, 0).
    const double w = std::cos(angle / 2);
    const D3 q = mul(axis, std::sin(angle / 2));
    const D3 t = mul(cross(q, v), 2);
    return plus(plus(v, mul(t, w)), cross(q, t));
}

// The filter's rules with the default settings, in double precision.
struct Reference {
    // The calibrated rate in degrees per second, the gravity estimate and the smoothed
    // acceleration, all in the pad's own frame. g and s therefore have to be turned against the
    // pad's rotation at each step.
    D3 k{}, g{}, s{};
    double shake = 0;
    D3 bias{};
    double length_sum = 0;
    // Divisor for bias and length_sum. It is 0 until the first calibration and 1 from then on, and
    // 0 means no offset and a gravity length of 1.
    int n = 0;
    D3 gmin{}, gmax{}, gmean{}, amin{}, amax{}, amean{}, first{};
    int count = 0;
    double duration = 0;
    double confidence = 0, error = 1, still_time = 0;
    // Largest spread per axis that still counts as rest. The thresholds outlive the window: they
    // loosen with time while confidence is below 1 and are pulled down to the spreads seen.
    D3 gthr{1, 1, 1}, athr{0.25, 0.25, 0.25};

    // A tenth per second, so the way from 1 to the cap of 2 takes ten seconds.
    void climb(double dt) { error = std::min(2.0, error + 0.1 * dt); }

    void sample(const D3& gyro, const D3& accel, double dt) {
        // The first sample overwrites the extremes and means, so setting count and duration to 0
        // is enough to empty a window.
        if (count == 0) {
            gmin = gmax = gmean = gyro;
            amin = amax = amean = accel;
            first = accel;
        } else {
            for (int i = 0; i < 3; i++) {
                gmin[i] = std::min(gmin[i], gyro[i]);
                gmax[i] = std::max(gmax[i], gyro[i]);
                // Running mean with count still at its old value: a mean of 2 over one sample
                // followed by a 4 gives 2 + (4 - 2) / 2 = 3.
                gmean[i] += (gyro[i] - gmean[i]) / (count + 1);
                amin[i] = std::min(amin[i], accel[i]);
                amax[i] = std::max(amax[i], accel[i]);
                amean[i] += (accel[i] - amean[i]) / (count + 1);
            }
        }
        count++;
        duration += dt;
    }

    void calibrate(const D3& gyro, const D3& accel, double dt) {
        sample(gyro, accel, dt);
        if (confidence < 1) {
            for (int i = 0; i < 3; i++) {
                gthr[i] += 0.2 * dt;
                athr[i] += 0.2 * dt;
            }
        }
        // A window needs both ten samples and half a second before its spread is judged, so one
        // very long dt can't pass as rest by itself.
        if (count < 10 || duration < 0.5) {
            return climb(dt);
        }
        bool still = true;
        for (int i = 0; i < 3; i++) {
            // Tightening comes before the comparison, so the multiplier is what gives slack: with
            // a threshold of 0.1 and an error of 1.5, a spread of 0.15 still passes. The loop runs
            // on after a failed axis so that the other axes tighten too. An axis with no spread
            // passes, as 0 <= 0.
            gthr[i] = std::min(gthr[i], gmax[i] - gmin[i]);
            athr[i] = std::min(athr[i], amax[i] - amin[i]);
            still = still && gmax[i] - gmin[i] <= gthr[i] * error && amax[i] - amin[i] <= athr[i] * error;
        }
        if (!still) {
            // Movement right after a calibrated rest makes the test stricter by 0.1, with 1 as the
            // floor. Movement without such a rest loosens it, so a noisy sensor gets its chance in
            // time.
            if (still_time > 0) {
                error = std::max(1.0, error - 0.1);
                still_time = 0;
            } else {
                climb(dt);
            }
            count = 0;
            duration = 0;
            return;
        }
        // Past two seconds the window isn't emptied while the rest lasts; it keeps growing, and
        // each further sample corrects the offset again.
        if (duration < 2.0) {
            return climb(dt);
        }
        still_time = std::min(3.0, still_time + dt);
        const D3 old = mul(bias, 1.0 / std::max(1, n));
        const double h = 0.1 * confidence;
        // The share of the old offset that is kept. Confidence 0 gives h = 0 and p = 0, so the
        // first correction applies in full. At confidence 1 and a still time of 3, a dt of 0.01
        // keeps 2^-0.1, about 0.933. Confidence has to rise after this line, or the first
        // correction would be smoothed as well.
        const double p = h > 0 ? std::pow(2.0, -still_time / 3.0 * dt / h) : 0;
        confidence = std::min(1.0, confidence + dt);
        const D3 a = unit(first);
        const D3 b = unit(accel);
        const D3 v = cross(b, a);
        D3 w{};
        if (len(v) > 0) {
            // The tilt between the window's first reading and this one, as degrees per second: 1
            // degree over 2 seconds is 0.5. The clamp keeps rounding from pushing the dot product
            // past 1, where acos gives NaN.
            w = mul(unit(v), std::acos(std::clamp(dot(a, b), -1.0, 1.0)) * 180 / M_PI / duration);
        }
        for (int i = 0; i < 3; i++) {
            // A slow tilt is real motion and is taken out of the mean. An axis close to the
            // direction of gravity keeps its plain mean, because a turn about gravity doesn't show
            // in the accelerometer.
            const double target = std::fabs(b[i]) > 0.7 ? gmean[i] : gmean[i] - w[i];
            bias[i] = target + (old[i] - target) * p;
        }
        length_sum = len(amean);
        n = 1;
    }

    void gravity(const D3& kk, const D3& a, double length, double dt) {
        const double r = len(kk) * M_PI / 180;
        const D3 axis = unit(kk);
        // Without an acceleration there is nothing to correct towards, so only g turns; s and
        // shake keep their values.
        if (dot(a, a) == 0) {
            g = turn(g, axis, -r * dt);
            return;
        }
        const D3 nrm = unit(a);
        s = turn(s, axis, -r * dt);
        // Half-life of a quarter second. shake jumps up to a new peak and decays by f otherwise;
        // it is measured against s before s moves towards the reading, or the difference would
        // come out too small.
        const double f = std::pow(2.0, -dt / 0.25);
        shake = std::max(shake * f, len(minus(a, s)));
        s = plus(a, mul(minus(s, a), f));
        g = turn(g, axis, -r * dt);
        const D3 target = mul(nrm, -length);
        const D3 d = minus(target, g);
        // The correction speed falls from 1 at a shake of 0.01 to 0.1 at 0.4; halfway, at 0.205,
        // it is 0.55.
        double speed = 1.0 + (0.1 - 1.0) * std::clamp((shake - 0.01) / (0.4 - 0.01), 0.0, 1.0);
        // Near the target the speed is held to a tenth of the turning rate, so corrections hide in
        // the motion. At 30 degrees per second the limit is about 0.052; it applies in full within
        // a distance of 0.05 and fades out by 0.25.
        const double limit = std::max(r * 0.1, 0.01);
        if (speed > limit) {
            speed = limit + (speed - limit) * std::clamp((len(d) - 0.05) / (0.25 - 0.05), 0.0, 1.0);
        }
        const D3 step = mul(unit(d), speed * dt);
        // A step that would reach or pass the target lands on it, which also covers a distance of
        // 0.
        g = dot(step, step) < dot(d, d) ? plus(g, step) : target;
    }

    void process(const D3& gyro, const D3& accel, double dt) {
        if (dot(gyro, gyro) == 0 && dot(accel, accel) == 0) {
            return;
        }
        // Calibration runs first, so the sample that completes it is already corrected by the new
        // offset.
        calibrate(gyro, accel, dt);
        const D3 offset = n > 0 ? mul(bias, 1.0 / n) : D3{};
        const double length = n > 0 ? length_sum / n : 1.0;
        k = minus(gyro, offset);
        gravity(k, accel, length, dt);
    }
};

struct Sample {
    D3 gyro;
    D3 accel;
    double dt;
};
using Trace = std::function<Sample(int step)>;

// Runs both over the trace and compares them at every step.
void compare(const Trace& trace, int steps, MotionFilter& filter, Reference& ref) {
    for (int i = 0; i < steps; i++) {
        const Sample s = trace(i);
        const auto f = [](double v) { return static_cast<float>(v); };
        filter.process(f(s.gyro[0]), f(s.gyro[1]), f(s.gyro[2]), f(s.accel[0]), f(s.accel[1]), f(s.accel[2]), f(s.dt));
        ref.process(s.gyro, s.accel, s.dt);
        for (int axis = 0; axis < 3; axis++) {
            // The relative part allows for the filter's float precision at high rates: at 40
            // degrees per second the tolerance is 0.006.
            ASSERT_NEAR(filter.calibrated_gyro()[axis], ref.k[axis], 2e-3 + 1e-4 * std::fabs(ref.k[axis]))
                << "step " << i << " axis " << axis;
            ASSERT_NEAR(filter.gravity()[axis], ref.g[axis], 2e-3) << "step " << i << " axis " << axis;
        }
        ASSERT_NEAR(filter.error_multiplier(), ref.error, 1e-4) << "step " << i;
        ASSERT_NEAR(filter.confidence(), ref.confidence, 1e-4) << "step " << i;
    }
}

// A resting pad: a constant bias, a little gyro noise, gravity on z. The
// step keeps the two-second mark off a sample boundary: window 182 ends it.
constexpr double kRestStep = 0.011;
// 181 steps of 0.011 make 1.991 seconds and 182 make 2.002, so float rounding can't move the
// calibration to another sample.
constexpr int kStillSamples = 182;
Sample resting(int i) {
    const double wobble = 0.01 * std::sin(i * 1.7);
    return {{1.5 + wobble, -0.75 - wobble, 0.25}, {0.0, 0.0, 1.0}, kRestStep};
}

TEST(MotionFilter, TwoStillSecondsSetTheOffsetAtOnceThenCorrectionsAreSmoothed) {
    MotionFilter filter;
    Reference ref;
    compare(resting, kStillSamples - 1, filter, ref);
    EXPECT_EQ(filter.calibration().count, 0) << "not yet two seconds";
    // The index is shifted so that the trace continues where the last call stopped; filter and
    // reference both carry their state over.
    compare([](int i) { return resting(i + kStillSamples - 1); }, 1, filter, ref);
    ASSERT_EQ(filter.calibration().count, 1);
    const StillnessWindow& w = filter.window();
    // Confidence was 0, so the new offset is the window's mean at once.
    for (int axis = 0; axis < 3; axis++) {
        EXPECT_NEAR(filter.calibration().bias_sum[axis], w.gyro_mean[axis], 1e-5f);
    }
    EXPECT_NEAR(filter.calibrated_gyro()[0], resting(kStillSamples - 1).gyro[0] - w.gyro_mean[0], 1e-4f);
    compare([](int i) { return resting(i + kStillSamples); }, 400, filter, ref);
    EXPECT_GT(filter.confidence(), 0.99f);
    EXPECT_NEAR(filter.gravity()[2], -1.0f, 1e-2f) << "gravity opposite to the reading at rest";
}

TEST(MotionFilter, ShakingEmptiesTheWindowAndClimbsTheErrorMultiplierToTwo) {
    MotionFilter filter;
    Reference ref;
    const Trace shaking = [](int i) {
        const double side = (i % 2 == 0) ? 1.0 : -1.0;
        return Sample{{40 * side, 25 * side, -30 * side}, {0.6 * side, 0.2, 1.0 - 0.3 * side}, 0.01};
    };
    // 13 seconds of climbing would add 1.3, so the cap is reached. A gyro spread of 80 is far over
    // the threshold, so no window passes as still.
    compare(shaking, 1300, filter, ref);
    EXPECT_FLOAT_EQ(filter.error_multiplier(), 2.0f);
    EXPECT_EQ(filter.calibration().count, 0);
}

TEST(MotionFilter, ARotatingPadTracksGravityThroughTheGyroAndTheAccelerometer) {
    MotionFilter filter;
    Reference ref;
    // 30 deg/s about x; the accelerometer turns with it.
    const Trace turning = [](int i) {
        const double t = i * 0.01 * 30 * M_PI / 180;
        return Sample{{30.0, 0.0, 0.0}, {0.0, std::sin(t), std::cos(t)}, 0.01};
    };
    compare(turning, 600, filter, ref);
    EXPECT_NEAR(filter.gravity()[1], -std::sin(6 * 30 * M_PI / 180), 0.05);
    // A zero acceleration only rotates G.
    const float shake = filter.shakiness();
    const Vec3 smoothed = filter.smoothed_accel();
    // The gyro must not be zero here, or process() would drop the sample as empty before the
    // gravity step.
    compare([](int) { return Sample{{0.0, 0.0, 45.0}, {0.0, 0.0, 0.0}, 0.01}; }, 5, filter, ref);
    EXPECT_EQ(filter.shakiness(), shake);
    EXPECT_EQ(filter.smoothed_accel(), smoothed);
}

TEST(MotionFilter, AllZeroSamplesChangeNothingAndTheFirstLongDtIsAccepted) {
    MotionFilter filter;
    filter.process(0, 0, 0, 0, 0, 0, 0.01f);
    EXPECT_EQ(filter.window().count, 0);
    EXPECT_EQ(filter.error_multiplier(), 1.0f);
    // The first reading after connection sees SDL's time since start.
    filter.process(2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 37.5f);
    // 37.5 seconds meet both time limits, but one sample is under the minimum of ten, so no offset
    // is set. The multiplier would climb by 3.75 and stops at 2.
    EXPECT_EQ(filter.window().count, 1);
    EXPECT_FALSE(std::isnan(filter.gravity()[2]));
    EXPECT_FLOAT_EQ(filter.error_multiplier(), 2.0f);
}

TEST(MotionFilter, ThePlayerSpaceRateFollowsGravity) {
    // Gravity down z: yaw is the z rate, against its sign.
    EXPECT_EQ(player_space_rate({5, 0, 10}, {0, 0, -1}), (std::array<float, 2>{5, 10}));
    EXPECT_EQ(player_space_rate({5, 0, -10}, {0, 0, -1}), (std::array<float, 2>{5, -10}));
    // The yaw is limited by how much of the turn is about gravity.
    const std::array<float, 2> r = player_space_rate({0, 10, 10}, {0, 0, -0.5f});
    // Gravity of length 0.5 against a z rate of 10 gives 5, and 5 * 1.41 = 7.05 is below the
    // turn's full rate of about 14.14, so the limit decides.
    EXPECT_FLOAT_EQ(r[1], 5 * 1.41f);
}

TEST(MotionFilter, ASampleAllocatesNothing) {
    MotionFilter filter;
    g_allocations = 0;
    g_counting = true;
    // 1000 steps are 11 seconds, enough to pass the first calibration and the smoothed ones after
    // it. No assertion stands inside the counted stretch, since the test library may allocate too.
    for (int i = 0; i < 1000; i++) {
        const Sample s = resting(i);
        filter.process(static_cast<float>(s.gyro[0]), static_cast<float>(s.gyro[1]), static_cast<float>(s.gyro[2]),
                       static_cast<float>(s.accel[0]), static_cast<float>(s.accel[1]), static_cast<float>(s.accel[2]),
                       static_cast<float>(s.dt));
    }
    g_counting = false;
    EXPECT_EQ(g_allocations.load(), 0);
    // The counter itself works.
    g_counting = true;
    auto* probe = new std::vector<int>(4);
    g_counting = false;
    delete probe;
    EXPECT_GE(g_allocations.load(), 1);
}

} // namespace

} // namespace xlateinput::test
