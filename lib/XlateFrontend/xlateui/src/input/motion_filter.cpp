// The gyro motion filter: stillness calibration and gravity tracking.
#include <algorithm>
#include <cmath>

#include "xlateui/input_motion.h"

namespace xlateinput {

namespace {

constexpr float kPi = 3.1415927f;

float dot(const Vec3& a, const Vec3& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}
float length(const Vec3& v) {
    return std::sqrt(dot(v, v));
}
Vec3 scale(const Vec3& v, float s) {
    return {v[0] * s, v[1] * s, v[2] * s};
}
Vec3 add(const Vec3& a, const Vec3& b) {
    return {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
}
Vec3 sub(const Vec3& a, const Vec3& b) {
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}
Vec3 cross(const Vec3& a, const Vec3& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// A zero vector stays zero.
Vec3 normalised(const Vec3& v) {
    const float len = length(v);
    return len > 0.0f ? scale(v, 1.0f / len) : v;
}
// An exact test: the smallest noise on one axis makes the vector count as a real reading.
bool is_zero(const Vec3& v) {
    return v[0] == 0.0f && v[1] == 0.0f && v[2] == 0.0f;
}

// Rotation of v by angle about the unit axis (Rodrigues).
Vec3 rotate(const Vec3& v, const Vec3& axis, float angle) {
    // The axis may also be zero when the angle is zero, as update_gravity passes for a motionless
    // gyro: the cosine is then 1, the other terms vanish and v comes back unchanged.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    const Vec3 k_cross_v = cross(axis, v);
    return add(add(scale(v, c), scale(k_cross_v, s)), scale(axis, dot(axis, v) * (1.0f - c)));
}

} // namespace

// A count of 0 marks an empty window. The first sample then seeds every extreme and mean, so a
// caller restarts the window by zeroing just count and duration.
void StillnessWindow::add_sample(const Vec3& gyro, const Vec3& accel, float dt) {
    if (count == 0) {
        gyro_min = gyro_max = gyro_mean = gyro;
        accel_min = accel_max = accel_mean = accel;
        first_accel = accel;
    } else {
        // The running mean needs the count with the new sample in it: a mean of 2 over three
        // samples that meets a 6 becomes 2 + (6 - 2) / 4 = 3.
        const float n = static_cast<float>(count + 1);
        for (int i = 0; i < 3; i++) {
            gyro_min[i] = std::min(gyro_min[i], gyro[i]);
            gyro_max[i] = std::max(gyro_max[i], gyro[i]);
            gyro_mean[i] += (gyro[i] - gyro_mean[i]) / n;
            accel_min[i] = std::min(accel_min[i], accel[i]);
            accel_max[i] = std::max(accel_max[i], accel[i]);
            accel_mean[i] += (accel[i] - accel_mean[i]) / n;
        }
    }
    count += 1;
    duration += dt;
}

// Calibration runs first, so an offset found with this sample already applies to it. Gravity is
// then turned by the corrected rate, never by the raw one.
void MotionFilter::process(float gx, float gy, float gz, float ax, float ay, float az, float dt) {
    const Vec3 gyro{gx, gy, gz};
    const Vec3 accel{ax, ay, az};
    // An all-zero reading is skipped whole, which leaves the window, the gravity and the last
    // calibrated rate as they were.
    if (is_zero(gyro) && is_zero(accel)) {
        return;
    }
    calibrate_stillness(gyro, accel, dt);
    Vec3 offset{};
    float gravity_length = 1.0f;
    // Until the first correction there is no offset: the raw rate passes through and gravity
    // counts as length 1.
    if (calibration_.count > 0) {
        const float n = static_cast<float>(calibration_.count);
        offset = scale(calibration_.bias_sum, 1.0f / n);
        gravity_length = calibration_.gravity_length_sum / n;
    }
    const Vec3 calibrated = sub(gyro, offset);
    update_gravity(calibrated, accel, gravity_length, dt);
    calibrated_gyro_ = calibrated;
}

// Widens the tolerance with time spent without a correction, up to the cap, so a noisy sensor can
// eventually pass as still.
void MotionFilter::climb_error(float dt) {
    error_multiplier_ = std::min(settings_.still_max_error, error_multiplier_ + settings_.still_error_climb * dt);
}

void MotionFilter::calibrate_stillness(const Vec3& gyro, const Vec3& accel, float dt) {
    const MotionSettings& s = settings_;
    if (is_zero(gyro) && is_zero(accel)) {
        return;
    }
    window_.add_sample(gyro, accel, dt);
    for (int i = 0; i < 3; i++) {
        // A setting of zero or more fixes the threshold. A negative one lets it grow with time
        // until confidence reaches 1, while the minimum taken further down pulls it back to the
        // quietest range seen.
        if (s.still_gyro_threshold >= 0.0f) {
            gyro_thresholds_[i] = s.still_gyro_threshold;
        } else if (confidence_ < 1.0f) {
            gyro_thresholds_[i] += s.still_threshold_growth * dt;
        }
        if (s.still_accel_threshold >= 0.0f) {
            accel_thresholds_[i] = s.still_accel_threshold;
        } else if (confidence_ < 1.0f) {
            accel_thresholds_[i] += s.still_threshold_growth * dt;
        }
    }
    // A short window has a small range even in motion, so it isn't judged yet.
    if (window_.count < s.still_min_samples || window_.duration < s.still_min_collect_time) {
        climb_error(dt);
        return;
    }
    bool still = true;
    for (int i = 0; i < 3; i++) {
        const float gyro_range = window_.gyro_max[i] - window_.gyro_min[i];
        const float accel_range = window_.accel_max[i] - window_.accel_min[i];
        // After this the threshold is no larger than the range, and the multiplier supplies the
        // slack: threshold 0.5, range 0.8 and multiplier 2 pass, since 0.8 <= 1.0.
        gyro_thresholds_[i] = std::min(gyro_thresholds_[i], gyro_range);
        accel_thresholds_[i] = std::min(accel_thresholds_[i], accel_range);
        // Written so that a NaN compares as not still.
        still = still && gyro_range <= gyro_thresholds_[i] * error_multiplier_ &&
                accel_range <= accel_thresholds_[i] * error_multiplier_;
    }
    if (!still) {
        // A positive time means corrections were under way and have just been interrupted. The
        // tolerance tightens, though not below 1, and the ease-in starts over.
        if (stillness_time_ > 0.0f) {
            error_multiplier_ = std::max(1.0f, error_multiplier_ - s.still_error_drop);
            stillness_time_ = 0.0f;
        } else {
            climb_error(dt);
        }
        window_.count = 0;
        window_.duration = 0.0f;
        return;
    }
    if (window_.duration < s.still_min_correct_time) {
        climb_error(dt);
        return;
    }
    correct_calibration(accel, dt);
}

// Moves the offset from its old value towards the window's mean rate; weight is the share of the
// old value that stays.
void MotionFilter::correct_calibration(const Vec3& accel, float dt) {
    const MotionSettings& s = settings_;
    stillness_time_ = std::min(s.still_ease_in_time, stillness_time_ + dt);
    const Vec3 old_offset = scale(calibration_.bias_sum, 1.0f / static_cast<float>(std::max(1, calibration_.count)));
    // Confidence is read before it is raised below. At confidence 0 the weight stays 0, so the
    // first correction takes the measured value outright.
    const float half_time = s.still_half_time * confidence_;
    float weight = 0.0f;
    if (half_time > 0.0f) {
        // The slope runs from near 0 to -1 as stillness lasts, so early corrections are gentle.
        // Halfway through the ease-in, dt 0.01 and half time 0.1 give 2^-0.05, which keeps about
        // 97% of the old offset.
        const float slope = s.still_ease_in_time > 0.0f ? -stillness_time_ / s.still_ease_in_time : -1.0f;
        weight = std::exp2(slope * dt / half_time);
    }
    confidence_ = std::min(1.0f, confidence_ + dt * s.still_confidence_rate);

    // What the accelerometer saw turn during the window is real rotation,
    // not bias.
    const Vec3 a = normalised(window_.first_accel);
    const Vec3 b = normalised(accel);
    const Vec3 v = cross(b, a);
    const float v_len = length(v);
    Vec3 rotation{};
    if (v_len > 0.0f) {
        // Rounding can push the dot product just past 1, where acos gives NaN, hence the clamp.
        const float angle = std::acos(std::clamp(dot(a, b), -1.0f, 1.0f)) * 180.0f / kPi;
        // Degrees turned over the window's seconds: 2 degrees in 4 s is 0.5 degrees per second
        // along the unit axis.
        rotation = scale(v, angle / (v_len * window_.duration));
    }
    Vec3 offset{};
    for (int i = 0; i < 3; i++) {
        // Turning about an axis close to gravity hardly moves the accelerometer reading, so no
        // rotation can be subtracted there and the plain mean is used.
        const float target = std::fabs(b[i]) > 0.7f ? window_.gyro_mean[i] : window_.gyro_mean[i] - rotation[i];
        offset[i] = target + (old_offset[i] - target) * weight;
    }
    // One entry replaces the sum, so process() divides by 1 and gets this offset back.
    calibration_.bias_sum = offset;
    calibration_.gravity_length_sum = length(window_.accel_mean);
    calibration_.count = 1;
}

void MotionFilter::update_gravity(const Vec3& calibrated, const Vec3& accel, float gravity_length, float dt) {
    const MotionSettings& s = settings_;
    const float k_len = length(calibrated);
    // The gyro rate is in degrees per second: 90 becomes about 1.57 radians per second.
    const float rate = k_len * kPi / 180.0f;
    const Vec3 axis = k_len > 0.0f ? scale(calibrated, 1.0f / k_len) : calibrated;
    // Negative because a direction fixed in the world turns the opposite way as seen from the
    // device.
    const float angle = -rate * dt;
    const float accel_sq = dot(accel, accel);
    // Without an acceleration there is no direction to correct towards, and normalising would
    // divide by zero; the gyro alone carries gravity on.
    if (accel_sq == 0.0f) {
        gravity_ = rotate(gravity_, axis, angle);
        return;
    }
    const Vec3 n = scale(accel, 1.0f / std::sqrt(accel_sq));
    smoothed_accel_ = rotate(smoothed_accel_, axis, angle);
    const float f = s.smooth_half_time > 0.0f ? std::exp2(-dt / s.smooth_half_time) : 0.0f;
    // A peak that decays by f. It must be taken before the smoothed value absorbs this sample, or
    // the jolt would look smaller.
    shakiness_ = std::max(shakiness_ * f, length(sub(accel, smoothed_accel_)));
    smoothed_accel_ = add(accel, scale(sub(smoothed_accel_, accel), f));
    gravity_ = rotate(gravity_, axis, angle);

    const Vec3 target = scale(n, -gravity_length);
    const Vec3 gap = sub(target, gravity_);
    const float gap_len = length(gap);
    const Vec3 direction = gap_len > 0.0f ? scale(gap, 1.0f / gap_len) : gap;
    float speed = 0.0f;
    if (s.grav_shake_max > s.grav_shake_min) {
        const float t = std::clamp((shakiness_ - s.grav_shake_min) / (s.grav_shake_max - s.grav_shake_min), 0.0f, 1.0f);
        speed = s.grav_still_speed + (s.grav_shaky_speed - s.grav_still_speed) * t;
    } else {
        speed = shakiness_ < s.grav_shake_max ? s.grav_still_speed : s.grav_shaky_speed;
    }
    // Faster turning permits faster correction. Speed above the limit is granted only as the gap
    // grows: speed 1, limit 0.2 and q 0.5 give 0.6.
    const float limit = std::max(rate * s.grav_gyro_factor, s.grav_min_speed);
    if (speed > limit) {
        float q = 0.0f;
        if (s.grav_gyro_max > s.grav_gyro_min) {
            q = std::clamp((gap_len - s.grav_gyro_min) / (s.grav_gyro_max - s.grav_gyro_min), 0.0f, 1.0f);
        } else {
            q = gap_len < s.grav_gyro_max ? 0.0f : 1.0f;
        }
        speed = limit + (speed - limit) * q;
    }
    const Vec3 step = scale(direction, speed * dt);
    // A step that would reach or pass the target lands on it, so gravity doesn't overshoot.
    gravity_ = dot(step, step) < dot(gap, gap) ? add(gravity_, step) : target;
}

// The second result takes its size from the turn in components 1 and 2, capped at 1.41 times its
// projection on g, and its sign from that projection. With k = {5, 3, 4} and g = {0, -1, 0}, w is
// -3, the length 5 is capped to 4.23, and the result is {5, 4.23}.
std::array<float, 2> player_space_rate(const Vec3& k, const Vec3& g) {
    const float w = g[1] * k[1] + g[2] * k[2];
    const float m = std::min(std::sqrt(k[1] * k[1] + k[2] * k[2]), std::fabs(w) * 1.41f);
    return {k[0], w > 0.0f ? -m : m};
}

} // namespace xlateinput
