// The front-end overlay's entry over section 2 mapped by the game's overlay
// load: the order of a run's set-up, frames and teardown as the trace of its
// calls shows it, the restart in the same load, the volumes handed to the
// match, and the scene models' start.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "front_end_trace.h"
#include "game/engine/animation_records.h"
#include "game/engine/hand_over_records.h"
#include "game/engine/pads_records.h"
#include "game/front_end/frame_loop.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_records.h"
#include "game/front_end/screen_records.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "xlate/function_lookup.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using brx::test::OverlayFixture;
using xlate::test::regs;
using xlate::test::sx;

// The heap block the scene models get; the heap itself is the engine's.
constexpr uint32_t kModelBlock = 0x80300000;

// The main-segment routines that need the engine's threads, heap and files:
// noted in the trace, not run.
void note_only_the_engine() {
    // Each of these is noted and its body skipped; reset_trace() drops the marks, so this has to
    // run again after every reset.
    record_only({0x800014B0, 0x800298F0, 0x80006860, 0x80002274, 0x8002910C, 0x800022EC, 0x80003E2C,
                 0x8000441C, 0x8000992C, 0x800007F4, 0x8000C854, 0x8000CEB8, 0x80003430, 0x8000CB8C,
                 0x80009B14, 0x800008FC, 0x8000544C, 0x8002924C, 0x800C34E8, 0x800B825C, 0x800B8368,
                 0x800B85EC, 0x80090AE4, 0x80090090, 0x80090DE4, 0x80093E8C, 0x80093F8C, 0x800965C4,
                 0x800C1664, 0x800C1754, 0x800C1AC4, 0x800BC4F8, 0x800BC564});
    // Every allocation gets the same block: the screens' three buffers and the scene models share
    // one address, which the tests use to follow it into the records and to the release.
    on_call(0x800007F4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kModelBlock); });
    // The title's step answers 0, the result that keeps the loop going, until title_returns() puts
    // a leaving result in its place.
    on_call(0x800C1970, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
}

std::vector<std::string> names(std::initializer_list<const char*> list) {
    return {list.begin(), list.end()};
}

// The set-up's calls before the display's own and after them.
const std::vector<std::string> kSetUpStart =
    names({"func_80003388", "func_800014B0", "func_80005874", "func_800298F0", "func_800BC4F8", "func_80006860",
           "func_80006860", "func_80090AE4", "func_80002274", "func_80090090", "func_800B6420", "func_8002910C",
           "func_80093E8C", "func_800B825C"});
// The screens' start allocates their three buffers, their end frees them,
// and the set-up's matrices of their scene run from its root.
const std::vector<std::string> kScreensStart = names({"func_800007F4", "func_800007F4", "func_800007F4"});
const std::vector<std::string> kScreensEnd = names({"func_800008FC", "func_800008FC", "func_800008FC"});
const std::vector<std::string> kSetUpEnd =
    names({"func_800A4254", "func_800965C4", "func_80002274", "func_800022EC", "func_80003E2C", "func_8000441C"});
const std::vector<std::string> kInput = names({"func_8000544C", "func_800A9464", "func_80012CA0"});
const std::vector<std::string> kTeardownEnd =
    names({"func_800B6710", "func_8002924C", "func_800BC564", "func_80093F8C"});

std::vector<std::string> joined(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    return out;
}

std::vector<std::string> repeated(const std::string& name, int count) {
    return std::vector<std::string>(static_cast<std::size_t>(count), name);
}

// The whole trace of a run with one staying and one leaving frame. The leaving frame has no
// func_80090DE4 and goes straight to the teardown, with func_800C34E8 following once more after
// that. Four allocations meet four releases: three buffers and the models' block. The parts used
// here are namespace-scope objects initialised from top to bottom, so they have to stand above.
const std::vector<std::string> kScreensRun = joined({
    kSetUpStart,
    kScreensStart,
    kSetUpEnd,
    names({"func_8000992C", "func_800007F4", "func_8000C854", "func_8000CEB8"}),
    // A frame that stays, then the one that leaves.
    kInput,
    names({"func_800B8368", "func_80099238", "func_80090DE4", "func_800C34E8"}),
    kInput,
    names({"func_800B8368", "func_80099238"}),
    kScreensEnd,
    kTeardownEnd,
    names({"func_800C34E8"}),
    // The drain before the release.
    names({"func_80003430", "func_8000CB8C", "func_80009B14", "func_800008FC"}),
});

// The title's run allocates and frees one block, the models'. The pair func_8000C854 and
// func_8000CEB8 stands four times, against once for the screens, and the drain calls func_8000CB8C
// four times to match. Its one frame leaves at once.
const std::vector<std::string> kTitleRun = joined({
    kSetUpStart,
    names({"func_800B85EC", "func_800C1664"}),
    kSetUpEnd,
    names({"func_8000992C", "func_800007F4"}),
    joined({repeated("func_8000C854", 1), repeated("func_8000CEB8", 1)}),
    joined({repeated("func_8000C854", 1), repeated("func_8000CEB8", 1)}),
    joined({repeated("func_8000C854", 1), repeated("func_8000CEB8", 1)}),
    joined({repeated("func_8000C854", 1), repeated("func_8000CEB8", 1)}),
    kInput,
    names({"func_800B8368", "func_800C1AC4", "func_800C1970", "func_800C1754"}),
    kTeardownEnd,
    names({"func_800C34E8", "func_80003430", "func_8000CB8C", "func_8000CB8C", "func_8000CB8C", "func_8000CB8C",
           "func_80009B14", "func_800008FC"}),
});

// Enters the overlay through its first address with the main-segment calls noted or answered by
// hooks. A test sets the display mode and the frame results, calls enter(), then compares the
// trace and the words left in ram.
class FrameLoop : public OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        // The depth and the slot table are planted before map(), so that the mapped overlay holds
        // them; 321.5 comes back as model 0's z.
        plant_f32(kModelStartDepth.address, 321.5f);
        // The screens' set-up reads its initial slot table up to the end record.
        plant_word(rom::kInitialSlots.address, static_cast<uint32_t>(kLastScreen) << 16);
        map();
        note_only_the_engine();
        // The pads' status records answer.
        for (uint32_t port = 0; port < 4; port++) {
            xlate::write(ram, engine::kPadRecordBlock.at(port), engine::PadRecord::status,
                         engine::kControllerStatusBlock.at(port));
        }
        // 0xEE is a marker that neither option level turns into, so a byte still at 0xEE was not
        // given a volume by the run.
        ram.set_u8(xlate::address_of(engine::kMatchRules.address, engine::MatchRules::music_volume), 0xEE);
        ram.set_u8(xlate::address_of(engine::kMatchRules.address, engine::MatchRules::effects_volume), 0xEE);
        xlate::write(ram, engine::kOptions.address, engine::OptionBytes::music_level, uint8_t{7});
        xlate::write(ram, engine::kOptions.address, engine::OptionBytes::effects_level, uint8_t{8});
    }

    void set_display_mode(int32_t mode) { xlate::write(ram, kMenuGlobals.address, MenuGlobals::display_mode, mode); }
    int32_t display_mode() const { return xlate::read(ram, kMenuGlobals.address, MenuGlobals::display_mode); }

    // The screens' frames return the results in turn; each sees the result
    // word cleared, though the one before left it set.
    void screens_return(std::vector<int32_t> results) {
        // The hook keeps its own frame number. results.at() throws past the last result, so a loop
        // that fails to leave ends the test instead of running on. The 77 written here is what the
        // loop has to clear before the next frame.
        on_call(0x80099238, [this, results, frame = std::size_t{0}](uint8_t* r, xlate_context* ctx) mutable {
            results_seen.push_back(xlate::read(r, kFrameResult.address, FrameResult::value));
            xlate::write(r, kFrameResult.address, FrameResult::value, 77);
            ctx->r2 = sx(static_cast<uint32_t>(results.at(frame++)));
        });
    }
    void title_returns(int32_t result) {
        on_call(0x800C1970, [result](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(static_cast<uint32_t>(result)); });
    }

    // The stack pointer has to come back as it went in, through every teardown and restart on the
    // way.
    void enter() {
        xlate_context ctx = xlate::test::make_context();
        xlate::get_function(xlate::kOverlayArea)(ram, &ctx);
        EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
    }

    uint8_t volume(auto field) const { return xlate::read(ram, engine::kMatchRules.address, field); }

    std::vector<int32_t> results_seen;
};

TEST_F(FrameLoop, ARunFromTheScreensSetsUpStepsTearsDownAndHandsTheVolumesOver) {
    set_display_mode(kDisplayScreens);
    // Result 0 stays for another frame, 1 leaves.
    screens_return({0, 1});
    enter();

    EXPECT_EQ(traced_names(), kScreensRun);
    // Both frames saw 0 although the first left 77 behind; the final 1 is the second frame's
    // result, stored by the loop over the 77.
    EXPECT_EQ(results_seen, (std::vector<int32_t>{0, 0}));
    EXPECT_EQ(xlate::read(ram, kFrameResult.address, FrameResult::value), 1);
    EXPECT_EQ(xlate::read(ram, kSceneEntities.address, SceneEntities::count), kScreenEntities);
    EXPECT_EQ(volume(engine::MatchRules::music_volume), 112);
    EXPECT_EQ(volume(engine::MatchRules::effects_volume), 127);
    // The scene tree's step counts the frames that stay.
    EXPECT_EQ(xlate::read(ram, kRenderCounters.address, RenderCounters::scene_frame), 1);
}

TEST_F(FrameLoop, ARestartFromTheScreensStartsANewRunInTheTitleWhoseLeavingKeepsTheVolumes) {
    set_display_mode(kDisplayScreens);
    // Planted here and again in the hook, so the 0 found at the end must have been written after
    // the screens' frame.
    xlate::write(ram, engine::kTitleCounter.address, engine::TitleCounter::count, 9);
    on_call(0x80099238, [](uint8_t* r, xlate_context* ctx) {
        // Display mode -1 asks for the restart. The result is 0, so it is the mode and not the
        // result that ends the run.
        xlate::write(r, kMenuGlobals.address, MenuGlobals::display_mode, -1);
        xlate::write(r, engine::kTitleCounter.address, engine::TitleCounter::count, 9);
        ctx->r2 = 0;
    });
    title_returns(1);
    enter();

    // One frame, then the full teardown: the models are drained and their block freed before the
    // second set-up allocates again. The title's run follows within the same enter().
    const std::vector<std::string> restart = joined({
        kSetUpStart,
        kScreensStart,
        kSetUpEnd,
        names({"func_8000992C", "func_800007F4", "func_8000C854", "func_8000CEB8"}),
        kInput,
        names({"func_800B8368", "func_80099238"}),
        kScreensEnd,
        kTeardownEnd,
        names({"func_800C34E8", "func_80003430", "func_8000CB8C", "func_80009B14", "func_800008FC"}),
    });
    EXPECT_EQ(traced_names(), joined({restart, kTitleRun}));
    EXPECT_EQ(display_mode(), kDisplayTitle);
    EXPECT_EQ(xlate::read(ram, engine::kTitleCounter.address, engine::TitleCounter::count), 0);
    EXPECT_EQ(xlate::read(ram, kSceneEntities.address, SceneEntities::count), kTitleEntities);
    // Leaving from the title stores no volumes, unlike leaving from the screens with result 1,
    // which gives 112 and 127.
    EXPECT_EQ(volume(engine::MatchRules::music_volume), 0xEE);
    EXPECT_EQ(volume(engine::MatchRules::effects_volume), 0xEE);
}

TEST_F(FrameLoop, ANegativeResultOfTheScreensTearsDownAndTheTitleRunReturns) {
    set_display_mode(kDisplayScreens);
    // A screen that asks for the title itself: the loop leaves the display
    // mode to it on a plain negative result.
    on_call(0x80099238, [](uint8_t* r, xlate_context* ctx) {
        // On -3 the loop tears down and starts a new run in the mode it finds, so the hook sets
        // the title's mode before it returns.
        xlate::write(r, kMenuGlobals.address, MenuGlobals::display_mode, kDisplayTitle);
        ctx->r2 = sx(static_cast<uint32_t>(-3));
    });
    title_returns(2);
    enter();
    EXPECT_EQ(xlate::read(ram, kFrameResult.address, FrameResult::value), 2);
    EXPECT_EQ(volume(engine::MatchRules::music_volume), 0xEE);
}

// The set-up's arguments, as the trace shows them.
TEST_F(FrameLoop, TheSetUpPassesTheGameSArguments) {
    set_display_mode(kDisplayScreens);
    screens_return({1});
    enter();
    const auto& calls = trace();
    // Gives a copy of the nth call to an address, counted from 0; nth goes down on a match alone,
    // since && tests the address first. A missing call fails the test and gives a record of zeros,
    // so the checks after it still run.
    const auto find = [&calls](uint32_t address, int nth = 0) {
        for (const TracedCall& c : calls) {
            if (c.address == address && nth-- == 0) {
                return c;
            }
        }
        ADD_FAILURE() << std::hex << address;
        return TracedCall{};
    };
    EXPECT_EQ(find(0x80003388).a0, kFrameRecords.at(0));
    EXPECT_EQ(find(0x80003388).a1, kFrameRecords.at(1));
    EXPECT_EQ(find(0x800014B0).a0, 480u);
    EXPECT_EQ(find(0x80005874).a0, 15u);
    for (int i = 0; i < 2; i++) {
        const TracedCall camera = find(0x80006860, i);
        EXPECT_EQ(camera.a0, kFrameRecords.at(static_cast<uint32_t>(i)));
        // The trace keeps registers as words, so the float arguments are compared by their bit
        // patterns.
        EXPECT_EQ(camera.a1, std::bit_cast<uint32_t>(0.0f));
        EXPECT_EQ(camera.a2, std::bit_cast<uint32_t>(400.0f));
        EXPECT_EQ(camera.a3, std::bit_cast<uint32_t>(500.0f));
    }
    EXPECT_EQ(find(0x80090AE4).a0, kBackdropRoot.address);
    EXPECT_EQ(find(0x80090AE4).a1, kSceneRoot.address);
    EXPECT_EQ(find(0x800007F4, 0).a0, 0x10000u) << "the screens' lists";
    EXPECT_EQ(xlate::read(ram, kScreenDriver.address, ScreenDriver::list_buffer), kModelBlock);
    EXPECT_EQ(find(0x800022EC).a0, 1u);
    EXPECT_EQ(find(0x80003E2C).a0, 80u);
    EXPECT_EQ(find(0x8000441C).a0, 80u);
    // Number 3 is the fourth allocation, after the screens' three buffers: room for four model
    // records of 1696 bytes, 6784 in all.
    EXPECT_EQ(find(0x800007F4, 3).a0, 4u * 1696u);
    EXPECT_EQ(find(0x8000CEB8).a1, 128u);
    EXPECT_EQ(find(0x800008FC).a0, kModelBlock);
    EXPECT_EQ(xlate::read(ram, kSceneWords.address, SceneWords::model_request), -1);
    EXPECT_EQ(xlate::read(ram, kSceneWords.address, SceneWords::animation_request), -1);
    EXPECT_EQ(xlate::read(ram, kInputWords.address, InputWords::previous_code), 0) << "the input step took code 0";
    EXPECT_EQ(xlate::read(ram, kFrameTicks.address, FrameTicks::ticks), 3);
    EXPECT_EQ(xlate::read(ram, kFrameTicks.address, FrameTicks::half_ticks), 2);
}

TEST_F(FrameLoop, TheFourSceneModelsStartEmptyAndModelZeroStandsAtTheOverlaysDepth) {
    set_display_mode(kDisplayScreens);
    // The block is filled with 0x5A first, so a zero or -1 found later was written by the start,
    // and 0x5A5A5A5A marks a field it left alone.
    ram.fill(kModelBlock, kSceneModels * SceneModelRecord::size, 0x5A);
    xlate::test::call(func_800C291C, ram, {});
    EXPECT_EQ(xlate::read(ram, kSceneWords.address, SceneWords::models), kModelBlock);
    for (uint32_t k = 0; k < kSceneModels; k++) {
        SCOPED_TRACE(k);
        const uint32_t record = kModelBlock + k * SceneModelRecord::size;
        for (uint32_t i = 0; i < 16; i++) {
            EXPECT_EQ(xlate::read(ram, record, SceneModelRecord::ids[i]), -1);
        }
        EXPECT_EQ(xlate::read(ram, record, SceneModelRecord::load_countdown), 0);
        EXPECT_EQ(xlate::read(ram, record, SceneModelRecord::animation_request), 0);
        EXPECT_EQ(xlate::read(ram, record, SceneModelRecord::animation), 0);
        EXPECT_EQ(xlate::read(ram, record, SceneModelRecord::animation_frame), 0);
        EXPECT_EQ(xlate::read(ram, record, SceneModelRecord::frame_shown), 0);
        EXPECT_EQ(xlate::read(ram, record, SceneModelRecord::display_state), 128);
        if (k != 0) {
            EXPECT_EQ(ram.u32(xlate::address_of(record, SceneModelRecord::x)), 0x5A5A5A5Au) << "left alone";
        }
    }
    EXPECT_EQ(xlate::read(ram, kModelBlock, SceneModelRecord::x), 23.0f);
    EXPECT_EQ(xlate::read(ram, kModelBlock, SceneModelRecord::y), 119.0f);
    // 321.5 is the value planted in SetUp(), so z is read from the overlay's data and is not a
    // constant of the routine.
    EXPECT_EQ(xlate::read(ram, kModelBlock, SceneModelRecord::z), 321.5f);
    EXPECT_EQ(xlate::read(ram, kModelBlock, SceneModelRecord::facing), 2048);
    EXPECT_EQ(xlate::read(ram, engine::kAnimationGlobals.address, engine::AnimationGlobals::sound_events), 0);
}

// ---- Volumes -------------------------------------------------------------------------

struct VolumeCase {
    const char* name;
    xlate_func_t* routine;
    uint32_t applier; // the audio routine a0 = 0 calls
    int32_t level;
    // Nonzero stores the volume in the match rules; zero hands it to the applier at once.
    uint32_t store;
    int32_t volume;
};

TEST_F(FrameLoop, VolumesComeFromTheLevelsAndAreStoredForTheMatchOrAppliedAtOnce) {
    // Each level is worth 16 steps of volume: 3 gives 48 and 7 gives 112, while 8 would give 128
    // and is held at 127. A negative level, -1 or -5, gives 80. The volume is also returned,
    // stored or not.
    const VolumeCase cases[] = {
        {"music 8 stored", func_800C3648, 0x80003E2C, 8, 1, 127},
        {"music 7 stored", func_800C3648, 0x80003E2C, 7, 1, 112},
        {"music 0 stored", func_800C3648, 0x80003E2C, 0, 1, 0},
        {"music -1 stored", func_800C3648, 0x80003E2C, -1, 1, 80},
        {"music 7 applied", func_800C3648, 0x80003E2C, 7, 0, 112},
        {"music -5 applied", func_800C3648, 0x80003E2C, -5, 0, 80},
        {"effects 8 stored", func_800C36A0, 0x8000441C, 8, 1, 127},
        {"effects 3 stored", func_800C36A0, 0x8000441C, 3, 1, 48},
        {"effects 8 applied", func_800C36A0, 0x8000441C, 8, 0, 127},
        {"effects -1 applied", func_800C36A0, 0x8000441C, -1, 0, 80},
    };
    for (const VolumeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh trace per case, so the count of one call below belongs to this case; the bytes
        // go back to 0xEE because the case before may have stored over one.
        reset_trace();
        note_only_the_engine();
        ram.set_u8(xlate::address_of(engine::kMatchRules.address, engine::MatchRules::music_volume), 0xEE);
        ram.set_u8(xlate::address_of(engine::kMatchRules.address, engine::MatchRules::effects_volume), 0xEE);
        const auto v = xlate::test::call(c.routine, ram, regs(sx(static_cast<uint32_t>(c.level)), c.store));
        EXPECT_EQ(v.v0_s32(), c.volume);
        // The routine under test may touch its own byte alone; the other must still hold 0xEE in
        // every case.
        const bool music = c.routine == func_800C3648;
        const uint8_t stored = c.store != 0 ? static_cast<uint8_t>(c.volume) : 0xEE;
        EXPECT_EQ(volume(engine::MatchRules::music_volume), music ? stored : 0xEE);
        EXPECT_EQ(volume(engine::MatchRules::effects_volume), music ? 0xEE : stored);
        // Storing makes no audio call; applying makes one and passes the volume, not the level.
        if (c.store != 0) {
            EXPECT_TRUE(trace().empty());
        } else {
            ASSERT_EQ(trace().size(), 1u);
            EXPECT_EQ(trace()[0].address, c.applier);
            EXPECT_EQ(trace()[0].a0, static_cast<uint32_t>(c.volume));
        }
    }
}

} // namespace
} // namespace brx::front_end::test
