// The gyro motion filter: removes the gyroscope's bias by calibrating itself
// whenever the controller lies still, and tracks gravity in the controller's
// frame. Single precision, fixed size, no allocation: it runs once per
// gyroscope event on the main thread.
#pragma once

#include <array>
#include <cstdint>

namespace xlateinput {

using Vec3 = std::array<float, 3>;

// The same for every controller; nothing changes them after construction.
struct MotionSettings {
    int32_t still_min_samples = 10;
    float still_min_collect_time = 0.5f;
    float still_min_correct_time = 2.0f;
    float still_max_error = 2.0f;
    float still_threshold_growth = 0.2f;
    float still_error_climb = 0.1f;
    float still_error_drop = 0.1f;
    float still_ease_in_time = 3.0f;
    float still_half_time = 0.1f;
    float still_confidence_rate = 1.0f;
    float still_gyro_threshold = -1.0f;  // negative: automatic
    float still_accel_threshold = -1.0f; // negative: automatic
    float grav_shake_max = 0.4f;
    float grav_shake_min = 0.01f;
    float grav_still_speed = 1.0f;
    float grav_shaky_speed = 0.1f;
    float grav_gyro_factor = 0.1f;
    float grav_gyro_min = 0.05f;
    float grav_gyro_max = 0.25f;
    float grav_min_speed = 0.01f;
    float smooth_half_time = 0.25f;
};

// Sums of the bias and the gravity length; the offset is each divided by
// the count (none: zero offset, gravity length 1).
struct GyroCalibration {
    Vec3 bias_sum{};
    float gravity_length_sum = 0.0f;
    int32_t count = 0;
};

// Ranges and means of the raw readings since the window was last emptied.
struct StillnessWindow {
    Vec3 gyro_min{}, gyro_max{}, gyro_mean{};
    Vec3 accel_min{}, accel_max{}, accel_mean{};
    Vec3 first_accel{};
    int32_t count = 0;
    float duration = 0.0f;

    void add_sample(const Vec3& gyro, const Vec3& accel, float dt);
};

class MotionFilter {
public:
    // Rates in deg/s, accelerations in g, dt in seconds.
    void process(float gx, float gy, float gz, float ax, float ay, float az, float dt);
    void calibrate_stillness(const Vec3& gyro, const Vec3& accel, float dt);
    void update_gravity(const Vec3& calibrated, const Vec3& accel, float gravity_length, float dt);

    const Vec3& calibrated_gyro() const { return calibrated_gyro_; }
    // Opposite to the accelerometer at rest, about the gravity length long.
    const Vec3& gravity() const { return gravity_; }
    const GyroCalibration& calibration() const { return calibration_; }
    float error_multiplier() const { return error_multiplier_; }
    float confidence() const { return confidence_; }
    const StillnessWindow& window() const { return window_; }
    float shakiness() const { return shakiness_; }
    const Vec3& smoothed_accel() const { return smoothed_accel_; }

private:
    void climb_error(float dt);
    void correct_calibration(const Vec3& accel, float dt);

    MotionSettings settings_;
    Vec3 calibrated_gyro_{};
    Vec3 gravity_{};
    Vec3 smoothed_accel_{};
    float shakiness_ = 0.0f;
    GyroCalibration calibration_;
    StillnessWindow window_;
    float confidence_ = 0.0f;
    Vec3 gyro_thresholds_{1.0f, 1.0f, 1.0f};
    Vec3 accel_thresholds_{0.25f, 0.25f, 0.25f};
    float error_multiplier_ = 1.0f;
    float stillness_time_ = 0.0f;
};

// The aiming rate in player space from a filter's outputs: (pitch, yaw).
std::array<float, 2> player_space_rate(const Vec3& calibrated, const Vec3& gravity);

} // namespace xlateinput
