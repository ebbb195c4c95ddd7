// The Gfx Thread's batches: what of the graphics action queue reaches the
// renderer context, in which order, and the events around a graphics task.
#include <chrono>
#include <string>

#include <gtest/gtest.h>

#include "event_fixture.h"
#include "kestrel/graphics_config.h"

namespace kestrel::test {

namespace {

using namespace std::chrono_literals;

// Queues screen updates, graphics tasks and settings changes, then lets a GraphicsRunner serve
// them as one batch on the test's own thread. A recording renderer logs each call it gets, and a
// script sets what it answers, so the tests can compare the order and the arguments. The action
// queue and the log are shared between tests and loop passes, which is why some steps drain or
// clear them first.
constexpr uint32_t kTask = 0x80030000;

class GfxBatch : public EventTest {
protected:
    // A graphics task record whose words all differ.
    void write_graphics_task() {
        // Word i holds 0x80400000 + 0x10 * i, so a field read from the wrong offset shows up as a
        // wrong value. Word 0 is then replaced by the task type.
        for (uint32_t i = 0; i < 16; i++) {
            rdram.set_u32(kTask + 4 * i, 0x80400000 + 0x10 * i);
        }
        rdram.set_u32(kTask, kestrel::kTaskTypeGraphics);
    }
};

TEST_F(GfxBatch, UpdateTaskUpdateRunsTheTaskThenOnlyTheSecondUpdate) {
    use_game_mode();
    kestrel::ViTicker ticker(rdram);
    kestrel::osViSwapBuffer(0x80300000);
    ticker.tick(1, true);
    drain_actions();

    kestrel::osViSwapBuffer(0x80380000);
    ticker.tick(2, true); // shows the block of 0x80300000
    write_graphics_task();
    kestrel::submit_rsp_task(rdram, kTask);
    ticker.tick(3, true); // shows the block of 0x80380000

    RecordingRenderer context;
    kestrel::GraphicsRunner runner(context, {});
    // Cleared just before the batch, so that index 0 below is the batch's first call.
    renderer_log().clear();
    ASSERT_TRUE(runner.serve_batch(0us));
    EXPECT_FALSE(runner.serve_batch(0us)) << "one batch took everything";
    const auto calls = renderer_log().calls();
    // Three actions were queued but two calls come out: the update from tick 2 is skipped because
    // a newer one is in the same batch. The assert also guards the index into calls below.
    ASSERT_EQ(renderer_log().ops(), (std::vector<std::string>{"display_list", "update"}));
    EXPECT_EQ(calls[1].registers.origin, 0x00380500u);
}

TEST_F(GfxBatch, SpIsPostedBeforeTheDisplayListAndDpAfterIt) {
    kestrel::osSetEventMesg(kestrel::kEventSp, kSpQueue, 0x44);
    kestrel::osSetEventMesg(kestrel::kEventDp, kDpQueue, 0x99);
    write_graphics_task();
    kestrel::submit_rsp_task(rdram, kTask);
    // The task was copied when it was submitted.
    rdram.set_u32(kTask + 0x30, 0xDEADBEEF);

    std::vector<uint32_t> sp_during;
    std::vector<uint32_t> dp_during;
    RendererScript script;
    script.on_display_list = [&](const kestrel::OSTask&) {
        // Runs while the display list is being handled. Taking the messages empties the queue, so
        // the later check that kSpQueue is empty shows SP was not posted a second time.
        sp_during = take(kSpQueue);
        dp_during = take(kDpQueue);
    };
    RecordingRenderer context(script);
    kestrel::GraphicsRunner runner(context, {});
    ASSERT_TRUE(runner.serve_batch(0us));

    EXPECT_EQ(sp_during, std::vector<uint32_t>{0x44});
    EXPECT_TRUE(dp_during.empty());
    EXPECT_EQ(take(kDpQueue), std::vector<uint32_t>{0x99});
    EXPECT_TRUE(take(kSpQueue).empty());

    const auto calls = renderer_log().calls();
    ASSERT_EQ(calls.size(), 1u);
    const kestrel::OSTask& seen = calls[0].task;
    EXPECT_EQ(seen.type, kestrel::kTaskTypeGraphics);
    EXPECT_EQ(seen.ucode, 0x80400040u);
    // Offset 0x30 is word 12, hence 0x804000C0. The record in RDRAM has held 0xDEADBEEF there
    // since after the submit, so this value can only come from the copy.
    EXPECT_EQ(seen.data_ptr, 0x804000C0u);
    EXPECT_EQ(seen.yield_data_size, 0x804000F0u);
}

TEST_F(GfxBatch, SettingsChangesApplyTheLatestValuesAgainstTheLastTaken) {
    for (const bool takes : {true, false}) {
        SCOPED_TRACE(takes);
        GraphicsConfig first;
        first.res_option = 1;
        GraphicsConfig latest;
        latest.res_option = 2;
        latest.ar_option = 1;
        latest.developer_mode = true;
        kestrel::renderer::set_graphics_config(first);
        kestrel::renderer::set_graphics_config(latest);
        EXPECT_EQ(kestrel::renderer::get_graphics_config(), latest);

        RendererScript script;
        script.apply_takes = takes;
        RecordingRenderer context(script);
        const GraphicsConfig initial;
        kestrel::GraphicsRunner runner(context, initial);
        renderer_log().clear();
        ASSERT_TRUE(runner.serve_batch(0us));

        const auto calls = renderer_log().calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].old_config, initial);
        EXPECT_EQ(calls[0].new_config, latest);
        // Both changes are applied with the latest values, so res_option 1 does not reach the
        // renderer. The old side moves on only when the renderer took the change: if it refuses,
        // the second call is compared with the initial settings again.
        EXPECT_EQ(calls[1].old_config, takes ? latest : initial);
        EXPECT_EQ(calls[1].new_config, latest);
        // Restores the defaults for whatever runs next, then drains the queue so that no settings
        // change is left for the next batch.
        kestrel::renderer::set_graphics_config({});
        drain_actions();
    }
}

TEST_F(GfxBatch, ScreenUpdateKeepsWhatTheDisplayReports) {
    kestrel::ViTicker ticker(rdram);
    ticker.tick(1, false);
    RendererScript script;
    script.framerate = 144;
    script.scale = 1.5f;
    RecordingRenderer context(script);
    kestrel::GraphicsRunner runner(context, {});
    ASSERT_TRUE(runner.serve_batch(0us));
    // The getters are free functions, so the values have to be stored outside the runner while the
    // update is served.
    EXPECT_EQ(kestrel::renderer::displayed_framerate(), 144);
    EXPECT_EQ(kestrel::renderer::displayed_resolution_scale(), 1.5f);
}

} // namespace

} // namespace kestrel::test
