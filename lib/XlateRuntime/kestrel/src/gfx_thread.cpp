// The "Gfx Thread": owns the renderer context and serves the graphics action
// queue in batches, so that a slow frame leaves no backlog of screen updates.
#include <chrono>

#include "debug_logs.h"
#include "event_state.h"
#include "kestrel/events.h"
#include "kestrel/kestrel.h"
#include "kestrel/threads.h"
#include "xlate/run_state.h"

namespace kestrel {

namespace {

constexpr uint32_t kGfxThreadPriorityClass = 1;
// The longest wait for an action, so the loop in gfx_thread_func looks at is_exited again after
// about a millisecond even when the queue stays empty.
constexpr auto kActionWait = std::chrono::milliseconds(1);
constexpr std::size_t kBulk = 16;

// Written by the Gfx Thread just before update_screen; the context reads it
// on that thread.
renderer::ViRegisters g_vi_registers;

} // namespace

const renderer::ViRegisters* renderer::get_vi_registers() {
    return &g_vi_registers;
}

int renderer::displayed_framerate() {
    return event_state().display_framerate.load();
}

float renderer::displayed_resolution_scale() {
    return event_state().resolution_scale.load();
}

GraphicsRunner::GraphicsRunner(renderer::RendererContext& context, const renderer::GraphicsConfig& applied)
    : context_(context), applied_(applied) {}

// Waits up to the timeout for one action, then takes whatever else is queued without waiting and
// runs the batch in queue order. Of several screen updates only the last one runs: for update,
// task, update, task, the first update is skipped and the second still runs between the two tasks.
// Returns false when nothing arrived in time.
bool GraphicsRunner::serve_batch(std::chrono::microseconds timeout) {
    auto& queue = event_state().graphics_actions;
    batch_.clear();
    GraphicsAction first;
    if (!queue.wait_dequeue_timed(first, timeout)) {
        return false;
    }
    batch_.push_back(first);
    GraphicsAction more[kBulk];
    while (const std::size_t n = queue.try_dequeue_bulk(more, kBulk)) {
        batch_.insert(batch_.end(), more, more + n);
    }

    // The size is no valid index, so it stands for a batch without a screen update.
    std::size_t last_update = batch_.size();
    for (std::size_t i = 0; i < batch_.size(); i++) {
        if (std::holds_alternative<ScreenUpdateAction>(batch_[i])) {
            last_update = i;
        }
    }
    for (std::size_t i = 0; i < batch_.size(); i++) {
        if (std::holds_alternative<ScreenUpdateAction>(batch_[i]) && i != last_update) {
            continue;
        }
        std::visit([this](const auto& action) { run(action); }, batch_[i]);
    }
    return true;
}

void GraphicsRunner::run(const SpTaskAction& action) {
    EventState& ev = event_state();
    {
        // The lock covers only the posting. Held through process_display_list, it would make the
        // VI calls and event registrations wait for the renderer.
        std::lock_guard lock(ev.mutex);
        post_event(ev.sp, true);
    }
    const double started = steady_ms();
    context_.process_display_list(&action.task);
    if (present_log_enabled()) {
        const double now = steady_ms();
        dl_log().line("%.1f,%.2f\n", now, now - started);
    }
    // DP completion is posted only after the display list has been processed, while SP completion
    // went out before it.
    std::lock_guard lock(ev.mutex);
    ev.dp_count++;
    post_event(ev.dp, true);
}

void GraphicsRunner::run(const ScreenUpdateAction& action) {
    if (present_log_enabled()) {
        const double now = steady_ms();
        supd_log().line("%.1f,%.1f\n", now, now - action.timestamp_ms);
    }
    g_vi_registers = action.registers;
    context_.update_screen();
    EventState& ev = event_state();
    ev.display_framerate.store(context_.get_display_framerate());
    ev.resolution_scale.store(context_.get_resolution_scale());
}

void GraphicsRunner::run(const UpdateConfigAction&) {
    // The action carries no values: several queued updates each read the newest configuration, so
    // the later ones may find nothing changed.
    const renderer::GraphicsConfig latest = renderer::get_graphics_config();
    // When the context returns false, applied_ keeps the old values and the next update is
    // compared against those again.
    if (context_.apply_graphics_config(applied_, latest)) {
        applied_ = latest;
    }
}

void GraphicsRunner::run(const DummyWorkloadAction& action) {
    context_.submit_blank_frame(action.framebuffer);
}

void gfx_thread_func(uint8_t* rdram, moodycamel::LightweightSemaphore* ready, WindowHandle window) {
    set_native_thread_name("Gfx Thread");
    set_native_thread_priority(kGfxThreadPriorityClass);
    EventState& ev = event_state();

    // The same copy goes to the runner as the applied state, so a change made during the set-up
    // still shows as a difference when its action is served.
    const renderer::GraphicsConfig applied = renderer::get_graphics_config();
    std::unique_ptr<renderer::RendererContext> context =
        renderer::create_render_context(rdram, window, applied.developer_mode);
    ev.chosen_api.store(context->get_chosen_api());
    if (!context->is_valid()) {
        // Stored before the signal, because init_events reads the result as soon as it wakes.
        // Success needs no store, since Ready is the initial value.
        ev.setup_result.store(context->get_setup_result());
        ready->signal();
        context.reset();
        return;
    }

    // Both callbacks return before the signal below, so the VI Thread is not started until they
    // are done.
    if (const auto& events = get_events_callbacks(); events.gfx_init_callback != nullptr) {
        events.gfx_init_callback();
    }
    if (const auto& rsp = get_rsp_callbacks(); rsp.init != nullptr) {
        rsp.init();
    }
    ready->signal();

    GraphicsRunner runner(*context, applied);
    while (!xlate::is_exited()) {
        runner.serve_batch(kActionWait);
    }

    // Actions still queued at exit are not run. The context is kept until this wait returns, then
    // shut down and destroyed on the thread that created it.
    xlate::main_loop_finished().wait();
    context->shut_down();
    context.reset();
}

} // namespace kestrel
