// The camera's store, approach and wrap over planted constants: the eye and
// target stored with z turned back, a value converging on its goal and
// snapping once the step falls below the threshold, and angles wrapped into
// one turn.
#include <gtest/gtest.h>

#include <bit>
#include <vector>

#include "game/match/camera_records.h"
#include "game/match/match_camera.h"
#include "game/rom_data.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using xlate::test::regs;

constexpr double kThreshold = 0.5;
constexpr double kTurn = 6.25;
constexpr uint32_t kCamera = kCameraRecord.address;

class Camera : public MatchFixture {
protected:
    void SetUp() override {
        plant_double(rom::kCameraSnapThreshold.address, kThreshold);
        plant_double(rom::kCameraTurn.address, kTurn);
        map();
    }
    void plant_double(uint32_t address, double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        plant_word(address, static_cast<uint32_t>(bits >> 32));
        plant_word(address + 4, static_cast<uint32_t>(bits));
    }
    float wrap(float a) {
        xlate::test::CallArgs args;
        args.f12 = a;
        return xlate::test::call(func_8009BF0C, ram, args).f0;
    }
};

TEST_F(Camera, TheStoreTurnsZBack) {
    xlate::test::CallArgs args = regs(0, 0, std::bit_cast<uint32_t>(400.0f), std::bit_cast<uint32_t>(-3.0f));
    args.f12 = 12.0f;
    args.f14 = 350.0f;
    args.stack = {std::bit_cast<uint32_t>(150.0f), std::bit_cast<uint32_t>(-20.0f)};
    xlate::test::call(func_8009BD88, ram, args);
    const engine::Vec3 eye = engine::read_vec3f(ram, CameraRecord::eye.at(kCamera));
    const engine::Vec3 target = engine::read_vec3f(ram, CameraRecord::target.at(kCamera));
    EXPECT_EQ((std::vector{eye.x, eye.y, eye.z, target.x, target.y, target.z}),
              (std::vector{12.0f, 350.0f, -400.0f, -3.0f, 150.0f, 20.0f}));
}

TEST_F(Camera, TheApproachConvergesAndSnapsBelowTheThreshold) {
    const uint32_t goal = xlate::address_of(kCamera, CameraRecord::goal[0]);
    const uint32_t current = xlate::address_of(kCamera, CameraRecord::current[0]);
    ram.set_f32(goal, 10.0f);
    ram.set_f32(current, 30.0f);
    std::vector<float> path;
    for (int i = 0; i < 40 && ram.f32(current) != 10.0f; i++) {
        xlate::test::call(func_8009BEBC, ram, regs(goal, current));
        path.push_back(ram.f32(current));
    }
    // 28, 26.2, ...: each step a tenth of the gap in single precision, until
    // a gap below 5 gives a step below the threshold and the goal.
    float want = 30.0f;
    ASSERT_EQ(path.size(), 15u);
    for (std::size_t i = 0; i + 1 < path.size(); i++) {
        EXPECT_GE(want, 15.0f) << i;
        want = want - (want - 10.0f) / 10.0f;
        EXPECT_EQ(path[i], want) << i;
    }
    EXPECT_LT(path[path.size() - 2], 15.0f);
    EXPECT_EQ(path.back(), 10.0f);
    // From below the goal, and a step exactly at the threshold still moves.
    ram.set_f32(current, 5.0f);
    xlate::test::call(func_8009BEBC, ram, regs(goal, current));
    EXPECT_EQ(ram.f32(current), 5.5f);
    ram.set_f32(current, 14.9f);
    xlate::test::call(func_8009BEBC, ram, regs(goal, current));
    EXPECT_EQ(ram.f32(current), 10.0f);
}

TEST_F(Camera, AnglesWrapIntoOneTurn) {
    struct Case {
        float in, out;
    };
    const Case cases[] = {{0.0f, 0.0f},  {1.5f, 1.5f},   {6.25f, 6.25f},  {6.5f, 0.25f},
                          {13.0f, 0.5f}, {-0.25f, 6.0f}, {-12.75f, 6.0f}, {-0.0f, -0.0f}};
    for (const Case& c : cases) {
        EXPECT_EQ(wrap(c.in), c.out) << c.in;
    }
}

} // namespace
} // namespace brx::match::test
