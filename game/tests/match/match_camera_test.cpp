// The camera over planted constants: the eye and target stored with z
// turned back, a value converging on its goal and snapping once the step
// falls below the threshold, angles wrapped into one turn, the choice of the
// frame's camera, the group camera's framing and fallback, the pair camera's
// shots, zoom and swing, the cue camera's orbit and the free camera on
// controller 1.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <vector>

#include "front_end_fixture.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/match/camera_records.h"
#include "game/match/match_camera.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "game/system_library/addresses.h"
#include "game/system_library/trigonometry.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "trig_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using front_end::test::on_call;
using xlate::test::regs;
using xlate::test::sx;

constexpr double kThreshold = 0.5;
constexpr double kTurn = 6.25;
constexpr uint32_t kCamera = kCameraRecord.address;
constexpr uint32_t kChoice = kCameraChoice.address;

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

// Every constant of the cameras: one turn 2 pi, a swing threshold no turn
// reaches (the swing test lowers it), the cue shots' radii 300 + 10 k and
// eye heights 200 + 5 k for shot 20 + k, the central square's half-width 100.
constexpr double kTwoPi = 2.0 * brx::test::kPi;
constexpr double kDegree = brx::test::kPi / 180.0;
constexpr double kNoSwing = 1.0e9;
constexpr double kShotDistance = 200.0;
constexpr double kCentring = 0.5;

class Cameras : public Camera {
protected:
    void SetUp() override {
        plant_double(rom::kCameraSnapThreshold.address, kThreshold);
        plant_double(rom::kCameraTurn.address, kTwoPi);
        plant_double(rom::kGroupSpanFactor.address, 1.0);
        plant_double(rom::kPairSpanFactor.address, 1.0);
        plant_double(rom::kPairHeightLimit.address, 30.0);
        plant_double(rom::kPairShotDistance.address, kShotDistance);
        plant_double(rom::kPairCentring.address, kCentring);
        plant_wrap(rom::kPairSwingWrap.address);
        plant_double(rom::kPairSwingThreshold.address, kNoSwing);
        plant_double(rom::kCueHeadingFactor.address, kDegree);
        plant_double(rom::kCueOrbitStep.address, 0.25);
        // Shots 34, 33 and 35 turn by one, two and three degrees a degree.
        for (uint32_t k = 0; k < 3; k++) {
            plant_double(rom::kCueShotFactors.address + 8 * k, kDegree * (k + 1));
        }
        plant_wrap(rom::kCueWrap.address);
        for (uint32_t k = 0; k < 16; k += 2) {
            plant_word(rom::kCueShotRadii.address + 2 * k, (radius(k) << 16) | radius(k + 1));
            plant_word(rom::kCueShotHeights.address + 2 * k, (height(k) << 16) | height(k + 1));
        }
        plant_word(kChoice, 1u << 16); // not the free camera
        map();
        brx::test::place_trig_data(ram);
        ram.set_f64(rom::kRaisedFloorHalfSize.address, 100.0);
    }
    static uint32_t radius(uint32_t k) { return 300 + 10 * k; }
    static uint32_t height(uint32_t k) { return 200 + 5 * k; }
    void plant_wrap(uint32_t address) {
        const double limits[4] = {brx::test::kPi, kTwoPi, -brx::test::kPi, kTwoPi};
        for (uint32_t k = 0; k < 4; k++) {
            plant_double(address + 8 * k, limits[k]);
        }
    }
    void place(uint32_t slot, float x, float y, float z) {
        const uint32_t p = MatchScene::points.at(kMatchScene.address, slot);
        xlate::write(ram, p, ParticipantPoint::x, x);
        xlate::write(ram, p, ParticipantPoint::y, y);
        xlate::write(ram, p, ParticipantPoint::z, z);
    }
    void fill(uint32_t count) {
        std::array<brx::test::PositionValues, 4> p{};
        for (uint32_t i = 0; i < count; i++) {
            p[i] = {static_cast<int32_t>(0x10000 + i + 1), 0};
        }
        brx::test::write_player_setup(ram, p);
        xlate::write(ram, kMatchScene.address, MatchScene::participant_count, static_cast<int16_t>(count));
    }
    void set_cue(int32_t cue) { xlate::write(ram, kCamera, CameraRecord::cue, static_cast<int16_t>(cue)); }
    int16_t cue() { return xlate::read(ram, kCamera, CameraRecord::cue); }
    void set_current(const std::array<float, 6>& v) {
        for (uint32_t k = 0; k < 6; k++) {
            xlate::write(ram, kCamera, CameraRecord::current[k], v[k]);
        }
    }
    std::array<float, 6> goal() {
        std::array<float, 6> v{};
        for (uint32_t k = 0; k < 6; k++) {
            v[k] = xlate::read(ram, kCamera, CameraRecord::goal[k]);
        }
        return v;
    }
    std::array<float, 6> current() {
        std::array<float, 6> v{};
        for (uint32_t k = 0; k < 6; k++) {
            v[k] = xlate::read(ram, kCamera, CameraRecord::current[k]);
        }
        return v;
    }
    float zoom() { return xlate::read(ram, kCamera, CameraRecord::zoom); }
    void set_zoom(float z) { xlate::write(ram, kCamera, CameraRecord::zoom, z); }
    int32_t shot() { return xlate::read(ram, kChoice, CameraChoice::shot); }
    float sine(float a) {
        xlate::test::CallArgs args;
        args.f12 = a;
        return xlate::test::call(func_8001C970, ram, args).f0;
    }
    float cosine(float a) {
        xlate::test::CallArgs args;
        args.f12 = a;
        return xlate::test::call(func_8001CB30, ram, args).f0;
    }
    // Random numbers and animation camera codes answered from lists.
    void answer_random(std::vector<uint32_t> values) {
        randoms = std::move(values);
        on_call(0x80011BF0, [this](uint8_t*, xlate_context* ctx) {
            ctx->r2 = sx(next_random < randoms.size() ? randoms[next_random++] : 0);
        });
    }
    void answer_codes(uint32_t code0, uint32_t code1) {
        codes = {code0, code1};
        on_call(0x80009728, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(codes[ctx->r4 & 1]); });
    }
    void answer_modes(uint32_t mode0, uint32_t mode1) {
        modes = {mode0, mode1};
        on_call(0x800A7AD0, [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(modes[ctx->r4 & 1]); });
    }
    std::vector<uint32_t> randoms;
    std::size_t next_random = 0;
    std::array<uint32_t, 2> codes{};
    std::array<uint32_t, 2> modes{};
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

// Which camera ran, told by what each leaves: the free camera its sine
// term, the cue camera its last code, the pair camera its shot word; the
// group camera none of them.
TEST_F(Cameras, TheChoiceRunsOneCameraAndClearsOnlyTheCueCamerasCue) {
    enum Ran { free_camera, group, cue_camera, pair };
    struct Case {
        int16_t mode;
        uint32_t count;
        int32_t cue;
        int16_t cue_ran_before;
        Ran ran;
        int32_t cue_after;
        int16_t cue_ran_after;
    };
    const Case cases[] = {
        {0, 2, 0x115, 0, free_camera, 0x115, 0}, // the mode switch first
        {1, 2, 0, 1, pair, 0, 0},
        {1, 2, 0x113, 0, pair, 0x113, 0}, // 19 is below the cue camera's codes
        {1, 2, 25, 0, pair, 25, 0},       // no participant
        {1, 2, 0x11A, 0, cue_camera, 0, 1},
        {1, 3, 0x114, 0, group, 0x114, 0}, // left in place with three or four
        {1, 4, 0x21F, 1, group, 0x21F, 0},
        {1, 3, 0, 0, group, 0, 0},
        {1, 4, 0x120, 0, cue_camera, 0, 1}, // 32 and up leave the group camera
    };
    for (const Case& c : cases) {
        xlate::write(ram, kChoice, CameraChoice::mode, c.mode);
        fill(c.count);
        place(2, 5.0f, 0.0f, 5.0f);
        place(3, -5.0f, 0.0f, -5.0f);
        set_cue(c.cue);
        xlate::write(ram, kCamera, CameraRecord::cue_ran, c.cue_ran_before);
        xlate::write(ram, kFreeCamera.address, FreeCamera::radius, 100.0f);
        xlate::write(ram, kFreeCamera.address, FreeCamera::yaw, 1.0f);
        xlate::write(ram, kFreeCamera.address, FreeCamera::radius_sine, 0.0f);
        xlate::write(ram, kCueCamera.address, CueCamera::last_code, -1);
        xlate::write(ram, kChoice, CameraChoice::shot, -1);
        xlate::test::call(func_8009BDD4, ram, regs(0));
        const bool free_ran = xlate::read(ram, kFreeCamera.address, FreeCamera::radius_sine) != 0.0f;
        const bool cue_ran = xlate::read(ram, kCueCamera.address, CueCamera::last_code) != -1;
        const bool pair_ran = shot() != -1;
        const Ran ran = free_ran ? free_camera : cue_ran ? cue_camera : pair_ran ? pair : group;
        EXPECT_EQ(ran, c.ran) << std::hex << c.cue;
        EXPECT_EQ(cue(), c.cue_after) << std::hex << c.cue;
        if (c.mode != 0) {
            EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::cue_ran), c.cue_ran_after) << std::hex << c.cue;
        }
    }
}

// The cue camera takes up a cue afresh on its first frame, even one whose
// code it saw last; on later frames of the same code it keeps its shot.
TEST_F(Cameras, ACueIsTakenUpAfreshOnlyOnItsFirstFrame) {
    fill(2);
    answer_random({0, 0, 0});
    for (int16_t ran_before : {int16_t{0}, int16_t{1}}) {
        xlate::write(ram, kCueCamera.address, CueCamera::last_code, 22);
        xlate::write(ram, kCueCamera.address, CueCamera::shot, 99);
        xlate::write(ram, kCamera, CameraRecord::cue_ran, ran_before);
        set_cue(0x116);
        xlate::test::call(func_8009BDD4, ram, regs(0));
        EXPECT_EQ(xlate::read(ram, kCueCamera.address, CueCamera::shot), ran_before == 0 ? 22 : 99);
        EXPECT_EQ(cue(), 0);
    }
}

// Spread out past 9 (1,000 across / 100) the group camera frames the ring's
// middle: centre (0, 0), height 150, zoom goal 14; close together it frames
// them, but leaves an eye within 80 of the wanted one and a target height
// within 40 where they are.
TEST_F(Cameras, TheGroupCameraFramesTheParticipantsOrFallsBackToTheMiddle) {
    fill(4);
    place(0, -500.0f, 0.0f, 0.0f);
    place(1, 500.0f, 90.0f, 20.0f);
    place(2, 0.0f, 0.0f, -40.0f);
    place(3, 0.0f, 90.0f, 0.0f);
    set_zoom(4.0f);
    set_current({1000.0f, 0.0f, 1000.0f, 0.0f, 0.0f, 0.0f});
    xlate::write(ram, kCamera, CameraRecord::goal[4], 7.0f);
    xlate::test::call(func_8009BF80, ram, regs());
    const float z = 4.0f + (14.0f - 4.0f) / 10.0f;
    EXPECT_EQ(zoom(), z);
    EXPECT_EQ(goal(), (std::array<float, 6>{0.0f, 40.0f * z + 300.0f, 0.0f + 400.0f + 100.0f * z, 0.0f,
                                            150.0f - 10.0f * z, 0.0f}));
    // Close together: centre (-10, -(-40 + 20) / 2), height 45, spread 0.4.
    place(0, -20.0f, 0.0f, 0.0f);
    place(1, 0.0f, 90.0f, 20.0f);
    place(2, -10.0f, 0.0f, -40.0f);
    place(3, -10.0f, 90.0f, 0.0f);
    set_zoom(2.0f);
    const float z2 = 2.0f + (0.6f - 2.0f) / 10.0f;
    const float eye_z = 10.0f + 400.0f + 100.0f * z2;
    const std::array<float, 6> near{-10.0f + 79.0f, 380.0f, eye_z, 1.0f, 45.0f - 10.0f * z2 + 39.0f, 2.0f};
    set_current(near);
    const std::array<float, 6> before{1.0f, 2.0f, 3.0f, 4.0f, 5.0f, 6.0f};
    for (uint32_t k = 0; k < 6; k++) {
        xlate::write(ram, kCamera, CameraRecord::goal[k], before[k]);
    }
    xlate::test::call(func_8009BF80, ram, regs());
    EXPECT_EQ(zoom(), z2);
    EXPECT_EQ(goal(), before);
    set_current({-10.0f + 81.0f, 380.0f, eye_z, 1.0f, 45.0f - 10.0f * z2 + 45.0f, 2.0f});
    xlate::test::call(func_8009BF80, ram, regs());
    const float z3 = z2 + (0.6f - z2) / 10.0f;
    EXPECT_EQ(goal(), (std::array<float, 6>{-10.0f, 40.0f * z3 + 300.0f, 10.0f + 400.0f + 100.0f * z3, -10.0f,
                                            45.0f - 10.0f * z3, 10.0f}));
}

// Participants 0 and 1 at (30, 0, 40) and (-10, 0, 10): 40 apart across, 30
// deep, target (10, 0, -25) with z negated, zoom 2.
class PairCamera : public Cameras {
protected:
    void SetUp() override {
        Cameras::SetUp();
        fill(2);
        place(0, 30.0f, 0.0f, 40.0f);
        place(1, -10.0f, 0.0f, 10.0f);
        set_zoom(6.0f);
        set_current({5000.0f, 0.0f, 5000.0f, 0.0f, 0.0f, 0.0f});
    }
    void run(int32_t cue) { xlate::test::call(func_8009C308, ram, regs(static_cast<uint32_t>(cue))); }
};

TEST_F(PairCamera, EachShotPlacesTheEyeAndTarget) {
    struct Case {
        int32_t shot;
        bool outside;
        std::array<float, 6> want;
    };
    const float t = 10.0f;
    const float tz = -25.0f;
    const std::vector<Case> cases = {
        {1, false, {t - 380, 300, tz + 380, t, 0, tz}},
        {2, false, {t - 600, 500, tz + 600, t, 0, tz}},
        {3, false, {t - 700, 800, tz + 700, t, 0, tz}},
        {4, false, {t - 100, 130, tz + 300, t, 0, tz}},
        {4, true, {t - 100, 400, tz + 300, t, 0, tz}},
        {5, false, {-500, 500, -500, 0, 200, 0}},
        {6, false, {250, 350, 250, t, 0, tz}},
        {7, false, {t + 100, 300, tz + 200, t, 0, tz}},
        {8, false, {t + 400, 200, tz, t, 0, tz}},
        {8, true, {t + 400, 300, tz, t, 0, tz}},
        {9, false, {t - 400, 150, tz + 100, t, 0, tz}},
        {9, true, {t - 400, 300, tz + 100, t, 0, tz}},
        {10, false, {t, 130, tz + 300, t, 0, tz}},
        {10, true, {t, 400, tz + 300, t, 0, tz}},
        {11, false, {t, 700, tz + 100, t, 0, tz}},
        {11, true, {t, 400, tz + 100, t, 0, tz}},
        {12, false, {t + 10, 400, tz + 100, t, 0, tz}},
        {13, false, {t, 130, tz - 300 * cosine(0.0f), t, 0, tz}},
        {13, true, {t, 400, tz - 300 * cosine(0.0f), t, 0, tz}},
        {14, false, {-10, 50, 40, -10, 0, 20}},
        {15, false, {t, 400, tz + 400, t, 0, tz}},
        {16, false, {t, 400, tz + 200, t, 0, tz}},
        {17, false, {430, 150, 0, t, 0, tz}},
        {18, false, {480, 120, tz + 150, t, 0, tz}},
        // The standard shot centres a target in the central square.
        {20, false, {5, 380, -12.5f + 350 + 160, 5, 0, -12.5f}},
        {20, true, {t, 380, tz + 350 + 160, t, 0, tz}},
    };
    for (const Case& c : cases) {
        ram.set_f64(rom::kRaisedFloorHalfSize.address, c.outside ? 20.0 : 100.0);
        xlate::write(ram, kCamera, CameraRecord::facing_angle, 0.0f);
        set_current({5000.0f, 0.0f, 5000.0f, 0.0f, 0.0f, 0.0f});
        set_zoom(6.0f);
        run(c.shot | 0x80);
        EXPECT_EQ(shot(), c.shot);
        EXPECT_EQ(zoom(), 2.0f) << c.shot;
        EXPECT_EQ(goal(), c.want) << c.shot << (c.outside ? " outside" : "");
        EXPECT_EQ(current(), c.want) << c.shot;
    }
    // Shot 5 places the current camera itself: nothing is left to approach.
    set_current({5000.0f, 0.0f, 5000.0f, 0.0f, 0.0f, 0.0f});
    run(5);
    EXPECT_EQ(current(), (std::array<float, 6>{-500, 500, -500, 0, 200, 0}));
    // Shot 12 held past 40 frames inside the square draws the next frame's
    // shot.
    ram.set_f64(rom::kRaisedFloorHalfSize.address, 100.0);
    answer_random({3});
    xlate::write(ram, kChoice, CameraChoice::shot, 12);
    xlate::write(ram, kCamera, CameraRecord::shot_frames, 39);
    run(12);
    EXPECT_EQ(shot(), 12);
    run(12);
    EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::shot_frames), 41);
    EXPECT_EQ(shot(), 3 + 7);
}

// The zoom the distance asks for, reached at once with the snap bit and by a
// tenth of the gap without it; far apart the target is the ring's middle.
TEST_F(PairCamera, TheDistanceSetsTheZoom) {
    struct Case {
        float x1, y1, z1;
        float zoom;
    };
    const Case cases[] = {
        {-10, 0, 10, 2},  // 40 across
        {-10, 40, 10, 4}, // 40 up, above the height limit
        {-250, 0, 10, 8}, // 280 across
        {30, 0, 700, 17}, // 660 deep
    };
    for (const Case& c : cases) {
        place(1, c.x1, c.y1, c.z1);
        set_zoom(6.0f);
        run(0x94);
        EXPECT_EQ(zoom(), c.zoom) << c.x1;
        set_zoom(6.0f);
        run(0x14);
        EXPECT_EQ(zoom(), 6.0f - (6.0f - c.zoom) / 10.0f) << c.x1;
    }
    set_zoom(17.0f);
    run(0x94);
    EXPECT_EQ(current(), (std::array<float, 6>{0, 40 * 17.0f + 300, 350 + 80 * 17.0f, 0, 150, 0}));
}

// Without a cue the animations' camera codes pick the shot: none rests,
// 9 draws one of 15..18, 8 keeps a drawn shot only for a participant asking
// to face the other (10 turning into 13), the others keep a drawn shot
// unless the pair is too far apart; a drawn shot never repeats the last
// one, and a held shot counts its frames.
TEST_F(PairCamera, TheAnimationsCodesPickTheShot) {
    struct Case {
        uint32_t code0, code1;
        uint32_t mode0, mode1;
        float x1; // participant 1's x
        std::vector<uint32_t> randoms;
        int32_t shot;
    };
    const Case cases[] = {
        {0, 0, 0, 0, -10, {}, 0},           {4, 9, 0, 0, -10, {}, 0}, // 4 | 9 = 13
        {9, 0, 0, 0, -10, {6}, 6 % 4 + 15}, {0, 3, 0, 0, -10, {1, 2}, 1 + 7},
        {0, 3, 0, 0, -10, {4, 2}, 2 + 7}, // 4 gives 11, the last drawn one
        {3, 0, 0, 0, -300, {1}, 0},       // 320 apart
        {8, 0, 0, 0, -10, {3}, 0},          {8, 0, 0, 0x10, -10, {3}, 13},
        {8, 0, 0x10, 0, -10, {2}, 9},
    };
    for (const Case& c : cases) {
        place(1, c.x1, 0.0f, 10.0f);
        xlate::write(ram, kChoice, CameraChoice::shot_held, 0);
        xlate::write(ram, kChoice, CameraChoice::last_drawn_shot, 11);
        xlate::write(ram, kCamera, CameraRecord::facing_angle, -1.0f);
        set_current({0.0f, 0.0f, 5000.0f, 0.0f, 0.0f, 0.0f}); // looking along z: angle 0
        next_random = 0;
        answer_random(c.randoms);
        answer_codes(c.code0, c.code1);
        answer_modes(c.mode0, c.mode1);
        run(0);
        EXPECT_EQ(shot(), c.shot) << c.code0 << " " << c.code1;
        EXPECT_EQ(xlate::read(ram, kChoice, CameraChoice::shot_held), (c.code0 | c.code1) != 0 ? 1 : 0);
        EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::shot_frames), 0);
    }
    // The facing angle points from the asking participant to the other.
    const float facing = xlate::read(ram, kCamera, CameraRecord::facing_angle);
    xlate::test::CallArgs args;
    args.f12 = 30.0f - -10.0f;
    args.f14 = -30.0f;
    EXPECT_EQ(facing, xlate::test::call(func_80005208, ram, args).f0);
    EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::facing_from_first), 1);
    // Held: the shot stays and its frames count, until the codes end.
    run(0);
    run(0);
    EXPECT_EQ(shot(), 9);
    EXPECT_EQ(xlate::read(ram, kCamera, CameraRecord::shot_frames), 2);
    answer_codes(0, 0);
    run(0);
    EXPECT_EQ(xlate::read(ram, kChoice, CameraChoice::shot_held), 0);
}

// A turn wider than the threshold goes half the way in one frame, keeping
// the eye's distance from the target; a narrow one leaves the eye and, with
// no shot, starts the wandering shot 19.
TEST_F(PairCamera, AWideSwingIsHalved) {
    ram.set_f64(rom::kPairSwingThreshold.address, 0.3);
    set_current({10.0f, 300.0f, -25.0f + 400.0f, 10.0f, 0.0f, -25.0f}); // angle 0
    run(0x89);                                                          // shot 9: eye at (-400, 100) from the target
    const std::array<float, 6> g = goal();
    const double dx = g[0] - 10.0;
    const double dz = g[2] + 25.0;
    const double wanted = std::atan2(-400.0, 100.0) + kTwoPi;
    EXPECT_NEAR(std::atan2(dx, dz) + kTwoPi, (wanted + kTwoPi) / 2, 1e-4);
    EXPECT_NEAR(std::sqrt(dx * dx + dz * dz), std::sqrt(400.0 * 400.0 + 100.0 * 100.0), 1e-3);
    EXPECT_EQ(g[1], 150.0f);
    // 30 across at 400: about 0.075, below the threshold.
    answer_codes(0, 0);
    set_current({40.0f, 300.0f, -25.0f + 400.0f, 10.0f, 0.0f, -25.0f});
    run(0);
    EXPECT_EQ(shot(), 19);
    EXPECT_EQ(goal()[0], 5.0f); // the standard shot's eye, unswung
}

class CueCameraTest : public Cameras {
protected:
    void SetUp() override {
        Cameras::SetUp();
        fill(2);
        place(0, 100.0f, 0.0f, 50.0f);
        set_current({100.0f, 0.0f, 350.0f, 100.0f, 0.0f, -50.0f}); // angle 0
    }
    void set_heading(float degrees) {
        const uint32_t bone_0 = engine::CharacterBones::bones.at(engine::kCharacterBones.at(0), 0);
        xlate::write(ram, bone_0, engine::BoneRecord::heading, degrees);
    }
    void run(int32_t cue) { xlate::test::call(func_8009D750, ram, regs(static_cast<uint32_t>(cue))); }
    float orbit() { return xlate::read(ram, kCamera, CameraRecord::orbit_angle); }
    int32_t cue_shot() { return xlate::read(ram, kCueCamera.address, CueCamera::shot); }
};

// A new cue's shot: 26 draws one of 20..25, 20 and 23 become 26 on a fifth
// of their draws; its orbit starts a quarter turn q from the heading.
TEST_F(CueCameraTest, ANewCueChoosesTheShotAndWhereTheOrbitStarts) {
    struct Case {
        int32_t code;
        std::vector<uint32_t> randoms;
        int32_t shot;
        float orbit_degrees;
    };
    const Case cases[] = {
        {21, {2}, 21, 180 - 30}, {26, {4, 3}, 24, 270 - 30}, {26, {0, 5, 1}, 26, 90 - 30}, // 20, then 26 again
        {23, {6, 0}, 23, -30},   {22, {1}, 22, 90 - 30},
    };
    set_heading(30.0f);
    for (const Case& c : cases) {
        next_random = 0;
        answer_random(c.randoms);
        xlate::write(ram, kCueCamera.address, CueCamera::last_code, 0);
        run(0x180 | c.code);
        EXPECT_EQ(cue_shot(), c.shot) << c.code;
        EXPECT_EQ(orbit(), wrap(static_cast<float>(kDegree * c.orbit_degrees))) << c.code;
        EXPECT_EQ(next_random, c.randoms.size()) << c.code;
        // With the snap the camera is on the orbit at once.
        const float a = orbit();
        const auto radius = static_cast<float>(300 + 10 * (c.shot - 20));
        const auto height = static_cast<float>(200 + 5 * (c.shot - 20));
        EXPECT_EQ(current(), (std::array<float, 6>{100.0f + radius * sine(a), height, -50.0f + radius * cosine(a),
                                                   100.0f, 0.0f, -50.0f}))
            << c.code;
    }
}

// Shots 31 and 32 orbit on from where the camera is; 33 to 35 follow the
// heading by their factors, 31, 32 and 34 raise the target; without the snap
// the camera goes half the way round.
TEST_F(CueCameraTest, ShotsOrbitOrFollowTheHeading) {
    struct Case {
        int32_t code;
        float orbit;
        float target_y;
    };
    set_heading(90.0f);
    const Case cases[] = {
        {31, wrap(0.0f + 0.25f), 20.0f},
        {32, wrap(0.0f + 0.25f), 20.0f},
        {33, wrap(static_cast<float>(2 * kDegree * -90.0f)), 0.0f},
        {34, wrap(static_cast<float>(kDegree * (30.0f - 90.0f))), 40.0f},
        {35, wrap(static_cast<float>(3 * kDegree * -90.0f)), 0.0f},
    };
    answer_random({0, 0, 0, 0, 0, 0, 0, 0});
    for (const Case& c : cases) {
        set_current({100.0f, 0.0f, 350.0f, 100.0f, 0.0f, -50.0f});
        run(0x140 | c.code);
        EXPECT_EQ(orbit(), c.orbit) << c.code;
        EXPECT_EQ(goal()[4], c.target_y) << c.code;
        // The difference is brought within half a turn before it is halved.
        float d = c.orbit;
        if (d > brx::test::kPi) {
            d = static_cast<float>(d - kTwoPi);
        }
        const float a = 0.0f + d * 0.5f;
        const auto radius = static_cast<float>(300 + 10 * (c.code - 20));
        EXPECT_EQ(goal()[0], 100.0f + radius * sine(a)) << c.code;
        EXPECT_EQ(goal()[2], -50.0f + radius * cosine(a)) << c.code;
    }
}

class FreeCameraTest : public Cameras {
protected:
    void SetUp() override {
        Cameras::SetUp();
        const uint32_t f = kFreeCamera.address;
        xlate::write(ram, f, FreeCamera::yaw, 0.5f);
        xlate::write(ram, f, FreeCamera::radius, 600.0f);
        xlate::write(ram, f, FreeCamera::eye_height, 300.0f);
        xlate::write(ram, f, FreeCamera::centre_x, 10.0f);
        xlate::write(ram, f, FreeCamera::centre_z, 20.0f);
        xlate::write(ram, f, FreeCamera::offset_x, 1.0f);
        xlate::write(ram, f, FreeCamera::target_height, 150.0f);
        xlate::write(ram, f, FreeCamera::offset_z, 2.0f);
    }
    void pad(uint16_t held, int8_t x, int8_t y) {
        const uint32_t p = engine::kPadRecordBlock.at(0);
        xlate::write(ram, p, engine::PadRecord::held, held);
        xlate::write(ram, p, engine::PadRecord::stick_x, x);
        xlate::write(ram, p, engine::PadRecord::stick_y, y);
    }
};

// Controller 1's stick turns the orbit and raises the eye (never below 120),
// with C-left held it moves the centre along the view; within 5 of the
// middle it does nothing. The eye and target go straight to the store.
TEST_F(FreeCameraTest, ControllerOnesStickSteersTheOrbit) {
    const uint32_t f = kFreeCamera.address;
    struct Case {
        uint16_t held;
        int8_t x, y;
        float yaw, height, centre_x, centre_z;
    };
    const float c = cosine(0.5f);
    const float s = sine(0.5f);
    const Case cases[] = {
        {0, 5, -5, 0.5f, 300.0f, 10.0f, 20.0f},
        {0, 40, 20, 0.5f + 40.0f / -2000.0f, 302.0f, 10.0f, 20.0f},
        {0, -6, -127, 0.5f + -6.0f / -2000.0f, 300.0f - 12.7f, 10.0f, 20.0f},
        {0x0002, 40, 20, 0.5f, 300.0f, 10.0f - (c * 40 + s * 20) / 10.0f, 20.0f - (c * 20 - s * 40) / 10.0f},
    };
    for (const Case& k : cases) {
        SetUp();
        pad(k.held, k.x, k.y);
        xlate::test::call(func_8009D474, ram, regs());
        EXPECT_EQ(xlate::read(ram, f, FreeCamera::yaw), k.yaw) << int(k.x);
        EXPECT_EQ(xlate::read(ram, f, FreeCamera::eye_height), k.height) << int(k.x);
        EXPECT_EQ(xlate::read(ram, f, FreeCamera::centre_x), k.centre_x) << int(k.x);
        EXPECT_EQ(xlate::read(ram, f, FreeCamera::centre_z), k.centre_z) << int(k.x);
        const float ks = 600.0f * sine(k.yaw);
        const float kc = 600.0f * cosine(k.yaw);
        const engine::Vec3 eye = engine::read_vec3f(ram, CameraRecord::eye.at(kCamera));
        const engine::Vec3 target = engine::read_vec3f(ram, CameraRecord::target.at(kCamera));
        EXPECT_EQ((std::vector{eye.x, eye.y, eye.z, target.x, target.y, target.z}),
                  (std::vector{k.centre_x + ks, k.height, -(k.centre_z + kc), k.centre_x + 1.0f, 150.0f,
                               -(k.centre_z + 2.0f)}))
            << int(k.x);
    }
    // The eye stops at 120.
    for (int i = 0; i < 30; i++) {
        pad(0, 0, -100);
        xlate::test::call(func_8009D474, ram, regs());
    }
    EXPECT_EQ(xlate::read(ram, f, FreeCamera::eye_height), 120.0f);
}

// The d-pad steps the lighting bytes, up and down one, right and left the
// other, both of a pair in one frame, held within 0..255.
TEST_F(FreeCameraTest, TheDPadStepsTheLightingBytes) {
    using engine::PadButtons;
    struct Case {
        uint16_t held;
        uint8_t a, b;
        uint8_t a_after, b_after;
    };
    const auto up = xlate::bits(PadButtons::up);
    const auto down = xlate::bits(PadButtons::down);
    const auto right = xlate::bits(PadButtons::right);
    const auto left = xlate::bits(PadButtons::left);
    const Case cases[] = {
        {up, 10, 10, 10, 11},
        {static_cast<uint16_t>(down | left), 10, 10, 9, 9},
        {right, 255, 0, 255, 0},
        {static_cast<uint16_t>(up | down | right | left), 0, 255, 0, 254},
        {static_cast<uint16_t>(down | left), 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        xlate::write(ram, kSceneCounters.address, SceneCounters::light_a, c.a);
        xlate::write(ram, kSceneCounters.address, SceneCounters::light_b, c.b);
        pad(c.held, 0, 0);
        xlate::test::call(func_8009D474, ram, regs());
        EXPECT_EQ(xlate::read(ram, kSceneCounters.address, SceneCounters::light_a), c.a_after) << c.held;
        EXPECT_EQ(xlate::read(ram, kSceneCounters.address, SceneCounters::light_b), c.b_after) << c.held;
    }
}

} // namespace
} // namespace brx::match::test
