// The camera's approach step and pair camera against their C references run
// on the console's CPU, bit for bit, over the same constants: goal and
// current pairs around the snap threshold, and frames of the pair camera
// over every shot, cue bit, camera code and mode, inside and outside the
// central square, near and far apart, with wide and narrow swings.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstdint>
#include <vector>

#include "front_end_fixture.h"
#include "front_end_trace.h"
#include "game/match/camera_records.h"
#include "game/match/match_camera.h"
#include "game/match/scene_records.h"
#include "game/rom_data.h"
#include "geometry_fixture.h"
#include "match_fixture.h"
#include "testsupport/call.h"
#include "testsupport/mips_reference.h"
#include "trig_fixture.h"
#include "xlate/record.h"

namespace brx::match::test {
namespace {

using xlate::test::append_double;
using xlate::test::append_float;
using xlate::test::float_word;
using xlate::test::regs;
using xlate::test::sx;

// Each test packs its constants and cases into one list of words, hands that to the reference in a
// single run, then replays the same cases through the function under test and compares the answers
// as raw words. The pair cases come from a generator with a fixed seed, so both sides see the same
// inputs. The fixture plants the constants, answers three called functions from the current case's
// lists, and reads the result back out of memory. Both layouts are positional, so a value added on
// one side needs the same place on the other.
constexpr uint32_t kCamera = kCameraRecord.address;
constexpr uint32_t kChoice = kCameraChoice.address;

// These values reach both sides, planted in memory by SetUp and sent to the reference by the
// tests, so a change here keeps the two in step.
constexpr double kThreshold = 0.25;
constexpr double kTurn = 2.0 * brx::test::kPi;
constexpr double kSpan = 0.75;
constexpr double kHeightLimit = 30.0;
constexpr double kShotDistance = 300.0;
constexpr double kCentring = 0.6;
// Two pairs of a limit and the turn that goes with it, in the order they lie in memory, eight
// bytes apart.
constexpr double kSwingWrap[4] = {brx::test::kPi, kTurn, -brx::test::kPi, kTurn};
constexpr double kSwingThreshold = 0.4;
constexpr double kSquareHalf = 150.0;

// A small generator of case values, the same on every run.
struct Numbers {
    uint32_t state = 12345;
    // The state wraps modulo 2^32 and the low eight bits, the least random of such a generator,
    // are dropped. The first call leaves 3554416254 and returns 13884438.
    uint32_t next() {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    }
    // The result is one of 10,000 even steps and stays below high: a first draw of 13884438 gives
    // step 4438, which between -500 and 500 is about -56.2.
    float between(float low, float high) { return low + (high - low) * static_cast<float>(next() % 10000) / 10000.0f; }
};

// One frame's complete input. The members stand in the order append_case sends them.
struct PairCase {
    std::array<float, 6> points; // P0 then P1, x y z
    float zoom;
    std::array<float, 6> current, goal;
    int32_t frames;
    float facing;
    int32_t from_first, last_drawn, shot, held;
    int32_t cue;
    std::array<uint32_t, 2> codes, modes;
    std::vector<uint32_t> randoms;
};

class CameraReference : public MatchFixture {
protected:
    void SetUp() override {
        plant_double(rom::kCameraSnapThreshold.address, kThreshold);
        plant_double(rom::kCameraTurn.address, kTurn);
        plant_double(rom::kPairSpanFactor.address, kSpan);
        plant_double(rom::kPairHeightLimit.address, kHeightLimit);
        plant_double(rom::kPairShotDistance.address, kShotDistance);
        plant_double(rom::kPairCentring.address, kCentring);
        for (uint32_t k = 0; k < 4; k++) {
            plant_double(rom::kPairSwingWrap.address + 8 * k, kSwingWrap[k]);
        }
        plant_double(rom::kPairSwingThreshold.address, kSwingThreshold);
        map();
        brx::test::place_trig_data(ram);
        ram.set_f64(rom::kRaisedFloorHalfSize.address, kSquareHalf);
        // The hooks read the fixture's members at call time, so run can change the answers for
        // each case without registering them again. Once the list is used up the answer is 0.
        front_end::test::on_call(0x80011BF0, [this](uint8_t*, xlate_context* ctx) {
            ctx->r2 = sx(next_random < randoms.size() ? randoms[next_random++] : 0);
        });
        // The first argument register selects the participant, and the mask keeps the index within
        // the two entries.
        front_end::test::on_call(0x80009728,
                                 [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(codes[ctx->r4 & 1]); });
        front_end::test::on_call(0x800A7AD0,
                                 [this](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(modes[ctx->r4 & 1]); });
    }
    // The console is big-endian, so the high half goes at the lower address: 0.25 becomes
    // 0x3FD00000 followed by 0.
    void plant_double(uint32_t address, double v) {
        const auto bits = std::bit_cast<uint64_t>(v);
        plant_word(address, static_cast<uint32_t>(bits >> 32));
        plant_word(address + 4, static_cast<uint32_t>(bits));
    }

    // Memory lasts from one case to the next, so every input field is written again before the
    // call. The eye and target are not set here, only read afterwards as results.
    std::vector<uint32_t> run(const PairCase& c) {
        for (uint32_t slot = 0; slot < 2; slot++) {
            const uint32_t p = MatchScene::points.at(kMatchScene.address, slot);
            xlate::write(ram, p, ParticipantPoint::x, c.points[3 * slot]);
            xlate::write(ram, p, ParticipantPoint::y, c.points[3 * slot + 1]);
            xlate::write(ram, p, ParticipantPoint::z, c.points[3 * slot + 2]);
        }
        xlate::write(ram, kCamera, CameraRecord::zoom, c.zoom);
        for (uint32_t k = 0; k < kCameraValues; k++) {
            xlate::write(ram, kCamera, CameraRecord::current[k], c.current[k]);
            xlate::write(ram, kCamera, CameraRecord::goal[k], c.goal[k]);
        }
        xlate::write(ram, kCamera, CameraRecord::shot_frames, c.frames);
        xlate::write(ram, kCamera, CameraRecord::facing_angle, c.facing);
        xlate::write(ram, kCamera, CameraRecord::facing_from_first, c.from_first);
        xlate::write(ram, kChoice, CameraChoice::last_drawn_shot, c.last_drawn);
        xlate::write(ram, kChoice, CameraChoice::shot, c.shot);
        xlate::write(ram, kChoice, CameraChoice::shot_held, c.held);
        codes = c.codes;
        modes = c.modes;
        randoms = c.randoms;
        // Without the rewind a case would begin where the last one stopped in its list and soon
        // draw only zeros.
        next_random = 0;
        xlate::test::call(func_8009C308, ram, regs(static_cast<uint32_t>(c.cue)));
        // Floats are taken as their bit patterns, so even 0.0 and -0.0 count as different.
        std::vector<uint32_t> out{float_word(xlate::read(ram, kCamera, CameraRecord::zoom))};
        for (uint32_t k = 0; k < kCameraValues; k++) {
            out.push_back(float_word(xlate::read(ram, kCamera, CameraRecord::current[k])));
        }
        for (uint32_t k = 0; k < kCameraValues; k++) {
            out.push_back(float_word(xlate::read(ram, kCamera, CameraRecord::goal[k])));
        }
        out.push_back(static_cast<uint32_t>(xlate::read(ram, kCamera, CameraRecord::shot_frames)));
        out.push_back(float_word(xlate::read(ram, kCamera, CameraRecord::facing_angle)));
        out.push_back(static_cast<uint32_t>(xlate::read(ram, kCamera, CameraRecord::facing_from_first)));
        out.push_back(static_cast<uint32_t>(xlate::read(ram, kChoice, CameraChoice::last_drawn_shot)));
        out.push_back(static_cast<uint32_t>(xlate::read(ram, kChoice, CameraChoice::shot)));
        out.push_back(static_cast<uint32_t>(xlate::read(ram, kChoice, CameraChoice::shot_held)));
        for (const uint32_t at : {CameraRecord::eye.at(kCamera), CameraRecord::target.at(kCamera)}) {
            const engine::Vec3 e = engine::read_vec3f(ram, at);
            out.insert(out.end(), {float_word(e.x), float_word(e.y), float_word(e.z)});
        }
        return out;
    }

    std::vector<uint32_t> randoms;
    std::size_t next_random = 0;
    std::array<uint32_t, 2> codes{};
    std::array<uint32_t, 2> modes{};
};

// The leading 1 marks a pair camera request, where the approach test sends 0 to the same program.
std::vector<uint32_t> pair_constants() {
    std::vector<uint32_t> in{1};
    for (double d : {kThreshold, kTurn, kSpan, kHeightLimit, kShotDistance, kCentring}) {
        append_double(in, d);
    }
    for (double d : kSwingWrap) {
        append_double(in, d);
    }
    append_double(in, kSwingThreshold);
    append_double(in, kSquareHalf);
    append_trig_constants(in);
    return in;
}

void append_case(std::vector<uint32_t>& in, const PairCase& c) {
    for (float v : c.points) {
        append_float(in, v);
    }
    append_float(in, c.zoom);
    for (float v : c.current) {
        append_float(in, v);
    }
    for (float v : c.goal) {
        append_float(in, v);
    }
    in.push_back(static_cast<uint32_t>(c.frames));
    append_float(in, c.facing);
    for (int32_t w : {c.from_first, c.last_drawn, c.shot, c.held, c.cue}) {
        in.push_back(static_cast<uint32_t>(w));
    }
    in.insert(in.end(), {c.codes[0], c.codes[1], c.modes[0], c.modes[1]});
    // The length goes first because the list is the one part of a case whose size can vary.
    in.push_back(static_cast<uint32_t>(c.randoms.size()));
    in.insert(in.end(), c.randoms.begin(), c.randoms.end());
}

// Every shot with and without the snap, then frames with no cue over the
// camera codes 0..15, participants close and far, inside and outside.
std::vector<PairCase> pair_cases() {
    // All cases share one generator, so adding, removing or reordering a draw changes every value
    // after it.
    Numbers n;
    std::vector<PairCase> cases;
    for (int32_t i = 0; i < 240; i++) {
        PairCase c{};
        // A quarter of the cases spread to 900, a quarter to 400 and half to 120, which keeps both
        // participants inside the square's half-width of 150.
        const float spread = i % 4 == 0 ? 900.0f : i % 4 == 1 ? 400.0f : 120.0f;
        for (uint32_t k = 0; k < 6; k++) {
            // Indices 1 and 4 are the heights, which never go below zero.
            c.points[k] = k % 3 == 1 ? n.between(0.0f, 300.0f) : n.between(-spread, spread);
        }
        c.zoom = n.between(1.0f, 18.0f);
        for (uint32_t k = 0; k < 6; k++) {
            c.current[k] = n.between(-600.0f, 600.0f);
            c.goal[k] = n.between(-600.0f, 600.0f);
        }
        c.frames = static_cast<int32_t>(n.next() % 50);
        c.facing = n.between(0.0f, 6.0f);
        // The last drawn shot is 7 to 11, the range of a random number modulo 5 plus 7, so a draw
        // can hit it and have to be repeated.
        c.last_drawn = static_cast<int32_t>(7 + n.next() % 5);
        c.shot = static_cast<int32_t>(n.next() % 20);
        c.held = static_cast<int32_t>(n.next() % 2);
        if (i < 80) {
            // Cases 0 to 39 send codes 0 to 39, and 40 to 79 send them again with the snap bit:
            // case 45 gives 0x85. Later cases keep cue 0, leaving the choice to the camera codes.
            c.cue = (i % 40) | (i >= 40 ? 0x80 : 0);
        }
        // Braces evaluate left to right, which fixes the order of the draws. The second code is
        // forced to 0 about two times in three.
        c.codes = {n.next() % 16, n.next() % 3 == 0 ? n.next() % 16 : 0};
        c.modes = {n.next() % 3 == 0 ? 0x10u : 0u, n.next() % 3 == 0 ? 0x10u : 0u};
        for (uint32_t k = 0; k < 4; k++) {
            c.randoms.push_back(n.next() & 0x3FFFFFFF);
        }
        cases.push_back(c);
    }
    return cases;
}

TEST_F(CameraReference, TheApproachAgreesBitForBitWithTheReferenceOnTheConsole) {
    std::vector<uint32_t> in{0};
    append_double(in, kThreshold);
    // Each pair is goal, then current. A gap of 2.5 makes a step of a tenth, exactly the 0.25
    // threshold, and still moves, so 12.5 goes to 12.25, while 12.4999 falls short and snaps to
    // 10.
    std::vector<std::array<float, 2>> pairs = {{10.0f, 12.5f}, {10.0f, 12.4999f}, {-3.0f, -0.5f}, {0.0f, -2.5f},
                                               {1e6f, -1e6f},  {0.1f, 0.3f},      {400.0f, 0.0f}};
    Numbers n;
    for (int i = 0; i < 200; i++) {
        pairs.push_back({n.between(-500.0f, 500.0f), n.between(-500.0f, 500.0f)});
    }
    for (const auto& [goal, now] : pairs) {
        append_float(in, goal);
        append_float(in, now);
    }
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("match_camera", in);
    // A short answer must stop the test here, since the loop indexes out by pair.
    ASSERT_EQ(out.size(), pairs.size());
    const uint32_t g = xlate::address_of(kCamera, CameraRecord::goal[0]);
    const uint32_t c = xlate::address_of(kCamera, CameraRecord::current[0]);
    for (std::size_t i = 0; i < pairs.size(); i++) {
        ram.set_f32(g, pairs[i][0]);
        ram.set_f32(c, pairs[i][1]);
        // The function takes the addresses of one goal and one current value and stores its result
        // over the current one.
        xlate::test::call(func_8009BEBC, ram, regs(g, c));
        EXPECT_EQ(float_word(ram.f32(c)), out[i]) << pairs[i][0] << " " << pairs[i][1];
    }
}

TEST_F(CameraReference, ThePairCameraAgreesBitForBitWithTheReferenceOnTheConsole) {
    // Zoom, six current and six goal values, six state words, then three each for eye and target:
    // 1 + 12 + 6 + 6 = 25, as run returns them.
    constexpr std::size_t kAnswer = 25;
    const std::vector<PairCase> cases = pair_cases();
    std::vector<uint32_t> in = pair_constants();
    for (const PairCase& c : cases) {
        append_case(in, c);
    }
    const std::vector<uint32_t> out = xlate::test::run_mips_reference("match_camera", in);
    ASSERT_EQ(out.size(), cases.size() * kAnswer);
    for (std::size_t i = 0; i < cases.size(); i++) {
        const std::vector<uint32_t> got = run(cases[i]);
        // Case i owns words 25i up to 25i + 24, so case 2 is words 50 to 74.
        const std::vector<uint32_t> want(out.begin() + static_cast<std::ptrdiff_t>(i * kAnswer),
                                         out.begin() + static_cast<std::ptrdiff_t>((i + 1) * kAnswer));
        EXPECT_EQ(got, want) << "case " << i << " cue 0x" << std::hex << cases[i].cue;
    }
}

} // namespace
} // namespace brx::match::test
