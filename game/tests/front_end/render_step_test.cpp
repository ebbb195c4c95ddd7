// The render step and the scene models over the front-end overlay's image:
// the step's calls for the screens and the title and the frame-record flip,
// the stick's dead zone, zoom and positions, the staged load, the animation
// choice and the idle cycle. The engine's routines are noted, not run.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/entity_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/render_step.h"
#include "game/front_end/screen_records.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "trig_fixture.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using brx::test::OverlayFixture;
using R = SceneModelRecord;
using xlate::test::regs;
using xlate::test::sx;

// SetUp stores this address in SceneWords::models, so the tested code finds its model records here
// and model(k) reads the same memory.
constexpr uint32_t kModels = 0x80300000;
constexpr uint32_t kGroupList = 0x800D6000;
// The high byte picks the group's word at kModelGroups + 4 x 1. The low byte counts entries from
// 1, so 0x0102 resolves to kModelFile and 0x0101 to file 1.
constexpr int16_t kModelId = 0x0102; // group 1, second file
constexpr uint16_t kModelFile = 900;

class RenderStep : public OverlayFixture {
protected:
    // The constants and tables are planted before map(), and the live records are written through
    // ram after it. Each test starts with no model requested and with every scene model hidden, so
    // a test has to fill in just the records it needs.
    void SetUp() override {
        reset_trace();
        plant_f32(kModelLightConstants.address + ModelLightConstants::show_z.offset, -800.0f);
        const uint32_t light = kModelLightConstants.address;
        plant_f32(light + ModelLightConstants::sine_offset.offset, 7.0f);
        plant_f32(light + ModelLightConstants::height_offset.offset, 10.0f);
        plant_word(kModelGroups + 4, kGroupList);
        plant_word(kGroupList, 0x00010000u | kModelFile); // entries 1 and 2
        // Animation ids of the negative requests: 10.., 20.., 30.., 40.. by table.
        for (uint32_t t = 0; t < 4; t++) {
            // Each of the four tables is 8 bytes, four halfword ids packed two to a word with the
            // earlier entry in the high half. Table 2 holds 30, 31, 32 and 33. The tables are
            // adjacent, which the request of -3 in the animation test depends on.
            const uint32_t table = kModelControls.address + ModelControls::plain_animations.offset + 8 * t;
            const uint32_t first = 10 * (t + 1);
            plant_word(table, (first << 16) | (first + 1));
            plant_word(table + 4, ((first + 2) << 16) | (first + 3));
        }
        map();
        xlate::write(ram, kSceneWords.address, SceneWords::models, kModels);
        // -1 stands for no model; in that state the stick is ignored and no load begins.
        xlate::write(ram, kSceneWords.address, SceneWords::model_request, -1);
        // With the sixteen ids of every record at -1, the whole-scene steps find nothing to load
        // or stream in the models a test leaves alone.
        for (uint32_t k = 0; k < kSceneModels; k++) {
            for (uint32_t i = 0; i < 16; i++) {
                xlate::write(ram, model(k), R::ids[i], int16_t{-1});
            }
            xlate::write(ram, model(k), R::display_state, kModelHidden);
        }
        quiet_engine();
    }

    // The listed engine routines are noted in the trace and do nothing else. A test that calls
    // reset_trace() again in mid-run also calls this again before running the step.
    void quiet_engine() {
        record_only({0x80002274, 0x800022EC, 0x800033E8, 0x800033A0, 0x8000CEB8, 0x80009D00, 0x8000CB24, 0x80001CD4,
                     0x8000CD08, 0x8000CE84, 0x80004DDC, 0x8000A2E0, 0x800B88A4, 0x800B8A04, 0x8009051C, 0x800C17BC});
        // The answer is the animation length that the wrap tests count against: frame 30 is still
        // accepted and a later one starts over at 0.
        on_call(0x80009678, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 30; });
    }

    static uint32_t model(uint32_t k) { return kModels + k * R::size; }
    // Looks the routine up by its address and passes a single argument. The steps that take no
    // argument are run with the default of 0.
    void run(uint32_t address, uint32_t a0 = 0) { xlate::test::call(xlate::get_function(address), ram, regs(a0)); }
    int32_t word(auto field) const { return xlate::read(ram, kSceneWords.address, field); }
    // The value goes in as a signed 32-bit word, so a request of -1 keeps its sign when the step
    // compares it.
    void set_word(auto field, int32_t v) { xlate::write(ram, kSceneWords.address, field, v); }
    std::vector<std::string> calls_among(std::initializer_list<const char*> names) const {
        std::vector<std::string> out;
        for (const std::string& n : traced_names()) {
            for (const char* k : names) {
                if (n == k) {
                    out.push_back(n);
                }
            }
        }
        return out;
    }
};

TEST_F(RenderStep, CallsInOrderForTheScreensAndTheTitleAndFlipsTheFrameRecord) {
    struct Case {
        int32_t mode;
        std::vector<std::string> calls;
    };
    // Both modes share the tail from func_800022EC on. They differ at the front, where the screens
    // add func_800B88A4 and a second func_80002274, and in func_8000CEB8, which runs once for the
    // screens and four times for the title.
    const Case cases[] = {
        // The second global-matrix pass is the screens' tree's.
        {kDisplayScreens,
         {"func_800B88A4", "func_800B8A04", "func_80002274", "func_80002274", "func_8009051C", "func_8000CEB8",
          "func_800022EC", "func_800033E8", "func_800B6810", "func_800033A0"}},
        {kDisplayTitle,
         {"func_800B8A04", "func_80002274", "func_8009051C", "func_8000CEB8", "func_8000CEB8", "func_8000CEB8",
          "func_8000CEB8", "func_800022EC", "func_800033E8", "func_800B6810", "func_800033A0"}},
    };
    for (const Case& c : cases) {
        reset_trace();
        quiet_engine();
        // Both counters go back to 0 for each case, so the first run uses frame record 0 whatever
        // the previous case left behind.
        xlate::write(ram, kRenderCounters.address, RenderCounters::frame_record, 0);
        xlate::write(ram, kRenderCounters.address, RenderCounters::rendered, 0);
        run(0x800C34E8, static_cast<uint32_t>(c.mode));
        EXPECT_EQ(traced_names(), c.calls) << c.mode;
        // The record is the argument of func_800B8A04, which is the second call for the screens,
        // behind func_800B88A4, and the first call for the title.
        EXPECT_EQ(trace().front().address == 0x800B88A4 ? trace()[1].a0 : trace()[0].a0, kFrameRecords.at(0));
        EXPECT_EQ(trace().back().a0, kFrameRecords.at(0));
        EXPECT_EQ(xlate::read(ram, kRenderCounters.address, RenderCounters::frame_record), 1);
        EXPECT_EQ(xlate::read(ram, kRenderCounters.address, RenderCounters::rendered), 1);
        // A second run without a reset shows the flip: the counter is now 1, so the last call gets
        // record 1. The trace still holds the first run, which is why the check looks at its end.
        run(0x800C34E8, static_cast<uint32_t>(c.mode));
        EXPECT_EQ(trace().back().a0, kFrameRecords.at(1));
    }
}

TEST_F(RenderStep, TheStickTurnsOutsideItsDeadZoneAndZoomsWithinItsRange) {
    // Any request that is not negative lets the stick through; the last lines of the test repeat
    // the step with -1.
    set_word(SceneWords::model_request, 0x0101);
    struct Case {
        int8_t x, y;
        int32_t zoom_before, zoom, turn;
    };
    // A deflection of 4 is still ignored and 5 counts. The turn is the stick's x negated, so x 5
    // gives -5. A positive y lowers the zoom, and the result is held to 0..128: 120 with y -80
    // stops at 128, and 10 with y 80 stops at 0. The last two rows push against a limit already
    // reached with the largest stick values, where -128 has no positive counterpart in int8_t.
    const Case cases[] = {
        {4, 4, 50, 50, 0},     {-4, -4, 50, 50, 0}, {5, 0, 50, 50, -5}, {-5, 0, 50, 50, 5},     {0, 5, 50, 49, 0},
        {0, -80, 120, 128, 0}, {0, 80, 10, 0, 0},   {0, 127, 0, 0, 0},  {0, -128, 128, 128, 0},
    };
    for (const Case& c : cases) {
        // Zoom and facing are both carried from frame to frame by the step, so they are set again
        // for each row to keep the rows independent.
        set_word(SceneWords::zoom, c.zoom_before);
        xlate::write(ram, model(0), R::facing, 100);
        xlate::write(ram, kMenuPad.address, MenuPad::stick_x, c.x);
        xlate::write(ram, kMenuPad.address, MenuPad::stick_y, c.y);
        run(0x800C2BB4, 0);
        EXPECT_EQ(word(SceneWords::zoom), c.zoom) << int{c.x} << " " << int{c.y};
        EXPECT_EQ(word(SceneWords::turn), c.turn);
        EXPECT_EQ(xlate::read(ram, model(0), R::facing), 100 + c.turn);
    }
    struct Place {
        int32_t zoom;
        float x, y, z;
    };
    // With y at rest, and x left at 0 by the last row, the zoom set below stays as it is and the
    // position depends on it alone.
    xlate::write(ram, kMenuPad.address, MenuPad::stick_y, int8_t{0});
    // The two ends of the zoom range: from 0 to 128 the model drops from y 119 to 86 and moves
    // from z -675 to -965, while x stays at 23.
    for (const Place p : {Place{0, 23, 119, -675}, Place{128, 23, 86, -965}}) {
        set_word(SceneWords::zoom, p.zoom);
        run(0x800C2BB4, 0);
        EXPECT_EQ(xlate::read(ram, model(0), R::x), p.x);
        EXPECT_EQ(xlate::read(ram, model(0), R::y), p.y);
        EXPECT_EQ(xlate::read(ram, model(0), R::z), p.z);
    }
    set_word(SceneWords::model_request, -1);
    // An x of 90 is far outside the dead zone, so a turn of 0 can come only from the missing
    // model.
    xlate::write(ram, kMenuPad.address, MenuPad::stick_x, int8_t{90});
    run(0x800C2BB4, 0);
    EXPECT_EQ(word(SceneWords::turn), 0) << "no model, no stick";
}

TEST_F(RenderStep, AStagedLoadRunsItsCountdownAndTakesANewRequestOnlyAtZero) {
    set_word(SceneWords::model_request, kModelId);
    // The variant travels with the request and comes back as the third argument of the rebuild
    // call checked below.
    set_word(SceneWords::variant_request, 1);
    std::vector<int16_t> countdowns;
    std::vector<int32_t> states;
    for (int frame = 0; frame < 7; frame++) {
        if (frame == 3) {
            // The change is made while the countdown stands at 2. The load under way must finish
            // with the old id, so the new one may not show up in the trace before frame 5.
            set_word(SceneWords::model_request, 0x0101); // changed mid-load
        }
        run(0x800C332C);
        // Both values are sampled after the step, so entry n is what frame n left behind, not what
        // it started from.
        countdowns.push_back(xlate::read(ram, model(0), R::load_countdown));
        states.push_back(xlate::read(ram, model(0), R::display_state));
    }
    // Frame 0 takes the request, 1 rebuilds, 2 reads the files, 3 and 4 load
    // the textures; 4 ends the load, shows the model and only then takes the
    // request changed on frame 3, which frame 5 rebuilds.
    EXPECT_EQ(countdowns, (std::vector<int16_t>{0, 3, 2, 1, 0, 3, 2}));
    EXPECT_EQ(states, (std::vector<int32_t>{128, 128, 128, 128, 4, 128, 128}));
    std::vector<uint32_t> files;
    std::vector<uint32_t> rebuilt, reloads;
    for (const TracedCall& t : trace()) {
        // Each load makes two file reads, the model's and then the animation's. The number is
        // pushed before the check, so an odd size means the model file's buffer is the expected
        // destination and an even size the animation file's.
        if (t.address == 0x80004DDC) {
            files.push_back(t.a1);
            EXPECT_EQ(t.a2, files.size() % 2 == 1 ? xlate::address_of(model(0), R::model_file[0])
                                                  : xlate::address_of(model(0), R::animation_file[0]));
        } else if (t.address == 0x8000CD08) {
            rebuilt.push_back(t.a1);
            EXPECT_EQ(t.a2, 1u);
        } else if (t.address == 0x8000CE84) {
            reloads.push_back(t.a1);
        }
    }
    // Id 0x0102 gives file 900 and 0x0101 gives file 1; in both loads the animation file is two
    // numbers further on, so 902 and 3.
    EXPECT_EQ(files, (std::vector<uint32_t>{kModelFile, kModelFile + 2, 1, 3}));
    EXPECT_EQ(rebuilt, (std::vector<uint32_t>{static_cast<uint32_t>(kModelId), 0x0101}));
    // The argument matches the countdown the frame leaves: 1 on frame 3 and 0 on frame 4. The
    // second load has no reload here because seven frames end before its countdown gets that far.
    EXPECT_EQ(reloads, (std::vector<uint32_t>{1, 0}));
}

TEST_F(RenderStep, TheAnimationComesFromTheRequestTheModelFlagsAndTheTables) {
    const uint32_t r = model(0);
    // Entry 7 of the animation file is a halfword stored high byte first: 0x01 and 0x02 make
    // 0x0102, or 258. The first row then expects 258 + 3458 = 3716.
    xlate::write(ram, r, R::animation_file, 2 * 7, uint8_t{0x01});
    xlate::write(ram, r, R::animation_file, 2 * 7 + 1, uint8_t{0x02});
    struct Case {
        int16_t request;
        uint32_t flags;
        int32_t id;
    };
    // Requests from 0x4000 up are returned unchanged. For a negative request the flags pick the
    // table: 0x08 wins over 0x10, 0x10 wins over 0x20, and none of these, or just 0x40, means the
    // first table. Request -3 with 0x20 lands two entries before the table that starts with 40,
    // which is entry 2 of the table before it: 32.
    const Case cases[] = {
        // Request -1 reads entry 0; a lower one reads before its table.
        {7, 0, 0x0102 + 3458}, {0x4000, 0, 0x4000}, {0x7FFF, 0, 0x7FFF}, {-1, 0, 10},    {-1, 0x08, 20}, {-1, 0x18, 20},
        {-1, 0x10, 30},        {-1, 0x30, 30},      {-1, 0x20, 40},      {-3, 0x20, 32}, {-1, 0x40, 10},
    };
    for (const Case& c : cases) {
        xlate::write(ram, r, R::animation_request, c.request);
        xlate::write(ram, r, R::model_flags, c.flags);
        const auto v0 = xlate::test::call(xlate::get_function(0x800C2D8C), ram, regs(r)).v0_u32();
        EXPECT_EQ(static_cast<int32_t>(v0), c.id) << c.request << " " << c.flags;
    }
}

TEST_F(RenderStep, AShownModelPlaysWrapsItsFrameAndMovesTheLight) {
    // The trigonometry data has to be in memory before the step that moves the light runs.
    brx::test::place_trig_data(ram);
    const uint32_t r = model(2);
    xlate::write(ram, r, R::display_state, kModelShown);
    // From 0x4000 up a request is the animation id itself, so the pose call must receive 0x4001
    // and no animation file is needed.
    xlate::write(ram, r, R::animation_request, int16_t{0x4001});
    xlate::write(ram, r, R::animation_frame, int16_t{29});
    // One full turn is 4096, so a facing of 4101 must come back as 5.
    xlate::write(ram, r, R::facing, 4096 + 5);
    xlate::write(ram, r, R::x, 1.0f);
    xlate::write(ram, r, R::y, 2.0f);
    xlate::write(ram, r, R::z, 3.0f);
    std::vector<int16_t> frames;
    // The first run moves frame 29 on to 30, which the length still allows. The second moves past
    // it and wraps to 0.
    for (int frame = 0; frame < 2; frame++) {
        run(0x800C2E2C, 2);
        frames.push_back(xlate::read(ram, r, R::animation_frame));
    }
    EXPECT_EQ(frames, (std::vector<int16_t>{30, 0})) << "past the length of 30";
    EXPECT_EQ(xlate::read(ram, r, R::frame_shown), 0);
    EXPECT_EQ(xlate::read(ram, r, R::facing), 5);
    const TracedCall* pose = nullptr;
    const TracedCall* lit = nullptr;
    // The later match replaces the earlier one, so both pointers end on the calls of the second
    // run. They point into the trace, which must not be reset before the checks.
    for (const TracedCall& t : trace()) {
        pose = t.address == 0x80009D00 ? &t : pose;
        lit = t.address == 0x80001CD4 ? &t : lit;
    }
    ASSERT_NE(pose, nullptr);
    EXPECT_EQ(pose->a0, 2u);
    EXPECT_EQ(pose->a1, 0x4001u);
    // The second run poses frame 30 and advances afterwards, so the pose gets 30 although the
    // record already holds 0.
    EXPECT_EQ(pose->a2, 30u);
    // The pose gets the address of the record's x, with the position passed in place and not as
    // three values.
    EXPECT_EQ(pose->a3, xlate::address_of(r, R::x));
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(lit->a0, engine::kBodyNodes.at(2));
    EXPECT_EQ(lit->a1, kModelLight.address);
    // With both light rates 0 the light stands above the model and 10 units nearer.
    EXPECT_EQ(xlate::read(ram, kModelLight.address, engine::Vec3f::axis, 0), 1.0f);
    // From the model at (1, 2, 3): y is 2 + 10 = 12 and z is 3 + 10 = 13, with x unchanged.
    EXPECT_EQ(xlate::read(ram, kModelLight.address, engine::Vec3f::axis, 1), 12.0f);
    EXPECT_EQ(xlate::read(ram, kModelLight.address, engine::Vec3f::axis, 2), 13.0f);
}

TEST_F(RenderStep, FourModelsStreamANewAnimationOnlyWhenItOrTheFrameChanged) {
    struct Case {
        int16_t built, model, animation, frame, shown;
        int16_t request;
        bool streams;
        int16_t frame_after;
    };
    // Row k is applied to model k. In the third row the animation is the same, but 31 is past the
    // length of 30, so the frame becomes 0, differs from the shown 3 and streams. In the last row
    // the animation differs, yet nothing is built, so nothing streams and the frame stays.
    const Case cases[] = {
        {0x0101, 0x0101, 0x4005, 3, 3, 0x4005, false, 3}, // the same animation, the frame shown
        {0x0101, 0x0101, 0x4005, 3, 3, 0x4006, true, 3},  // another animation
        {0x0101, 0x0101, 0x4005, 31, 3, 0x4005, true, 0}, // a frame past the length starts over
        {-1, -1, 0x4005, 3, 3, 0x4006, false, 3},         // nothing built
    };
    for (uint32_t k = 0; k < 4; k++) {
        const Case& c = cases[k];
        const uint32_t r = model(k);
        // Built, model and requested ids agree, and so do the two variants, so no load starts and
        // the streaming decision is tested by itself.
        xlate::write(ram, r, R::built, c.built);
        xlate::write(ram, r, R::model, c.model);
        xlate::write(ram, r, R::requested, c.model);
        xlate::write(ram, r, R::variant, int16_t{0});
        xlate::write(ram, r, R::built_variant, int16_t{0});
        xlate::write(ram, r, R::animation, c.animation);
        xlate::write(ram, r, R::animation_frame, c.frame);
        xlate::write(ram, r, R::frame_shown, c.shown);
        xlate::write(ram, r, R::animation_request, c.request);
    }
    run(0x800C3220);
    std::vector<uint32_t> streamed;
    for (const TracedCall& t : trace()) {
        if (t.address == 0x8000A2E0) {
            streamed.push_back(t.a0);
            // The first argument is the model's index, which here is also its row, and the second
            // is the new animation id.
            EXPECT_EQ(t.a1, static_cast<uint32_t>(cases[t.a0].request));
        }
    }
    std::vector<uint32_t> expected;
    for (uint32_t k = 0; k < 4; k++) {
        if (cases[k].streams) {
            expected.push_back(k);
        }
        EXPECT_EQ(xlate::read(ram, model(k), R::animation_frame), cases[k].frame_after) << k;
    }
    EXPECT_EQ(streamed, expected);
    const auto names = traced_names();
    const auto script = std::find(names.begin(), names.end(), "func_800C17BC");
    // If the script step had not run, its position would be the end of the list and the comparison
    // would fail, so this also checks that it was called.
    EXPECT_LT(script - names.begin(), std::find(names.begin(), names.end(), "func_8000A2E0") - names.begin())
        << "the title's script step runs after the loads, before the streams";
}

TEST_F(RenderStep, TheIdleCycleAsksForRequest280WhileItsCounterIsNine) {
    // The cycle counts with this scene state and no requested model; the state of 0 set at the end
    // clears the counter again.
    set_word(SceneWords::scene_state, -2);
    set_word(SceneWords::model_request, -1);
    std::vector<int32_t> requests;
    for (int cycle = 0; cycle < 12; cycle++) {
        run(0x800C332C);
        requests.push_back(word(SceneWords::animation_request));
    }
    // The counter reaches nine on the ninth run, at index 8. The request lasts for that one run
    // and is back at -1 on the next.
    EXPECT_EQ(requests, (std::vector<int32_t>{-1, -1, -1, -1, -1, -1, -1, -1, 280, -1, -1, -1}));
    set_word(SceneWords::scene_state, 0);
    run(0x800C332C);
    EXPECT_EQ(xlate::read(ram, kModelControls.address, ModelControls::idle_cycle), 0);
}

} // namespace
} // namespace brx::front_end::test
