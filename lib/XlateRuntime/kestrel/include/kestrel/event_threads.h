// The insides of the VI Thread and the Gfx Thread, one step at a time: the
// 60 Hz schedule, one VI tick, and one batch of the graphics action queue.
// The thread bodies in events.h loop over these; tests and measurements drive
// them directly.
#pragma once

#include <chrono>
#include <cstdint>
#include <variant>
#include <vector>

#include "kestrel/clock.h"
#include "kestrel/os_task.h"
#include "kestrel/renderer_context.h"
#include "xlate/trace_counter.h"

namespace kestrel {

// ---- Graphics actions --------------------------------------------------------
// One queue, the Gfx Thread its only consumer. Each producer's actions stay
// in the order it queued them.

struct SpTaskAction {
    OSTask task; // copied at submission
};
struct ScreenUpdateAction {
    double timestamp_ms = 0; // steady clock
    renderer::ViRegisters registers;
};
struct UpdateConfigAction {};
struct DummyWorkloadAction {
    uint32_t framebuffer = 0;
};
using GraphicsAction = std::variant<SpTaskAction, ScreenUpdateAction, UpdateConfigAction, DummyWorkloadAction>;

void queue_graphics_action(const GraphicsAction& action);

// ---- VI schedule -------------------------------------------------------------
// Absolute wake times from the start time, so that late wakes do not add up.

// Tick n's wake time: time_start + n * 1,000,000 / (60 * m) us. One that has
// passed, or lies two seconds or more ahead, becomes `now`.
steady_time vi_wake_time(uint64_t n, steady_time now);
// The tick to wait for next, at this many nanoseconds since start: ticks
// missed while late are skipped, not caught up.
uint64_t vi_tick_after(int64_t ns_since_start);

class ViSchedule {
public:
    // Sleeps until the wake time of the pending tick and returns its number.
    uint64_t wait();

private:
    uint64_t next_ = 0;
};

// ---- VI tick -----------------------------------------------------------------

// Everything the VI Thread does in one tick after its sleep: placeholder
// frames before the game starts, the screen update, the VI state swap, the
// traces, the VI and AI messages once the game runs, the VI callback.
class ViTicker {
public:
    // rdram is read by the tick trace only.
    explicit ViTicker(uint8_t* rdram);
    void tick(uint64_t n, bool game_started);

private:
    // Computes the block from the next state and swaps the states; false
    // when the next state has no mode.
    bool update_vi(bool game_started);
    void trace(uint64_t n, bool game_started, bool updated);
    void post_vi_and_ai();

    uint8_t* rdram_;
    renderer::ViRegisters previous_{}; // computed at the previous tick
    bool second_placeholder_ = false;
    uint32_t retrace_countdown_ = 1;
    xlate::TraceOnce null_mode_report_;
    // Scan statistics.
    uint64_t ticks_ = 0;
    uint32_t last_origin_ = 0;
    int origin_changes_ = 0;
    int blacks_ = 0;
    int changes_printed_ = 0;
};

// ---- Gfx batches -------------------------------------------------------------

// Serves the graphics action queue for one renderer context, keeping the
// settings last applied.
class GraphicsRunner {
public:
    GraphicsRunner(renderer::RendererContext& context, const renderer::GraphicsConfig& applied);

    // Waits up to the timeout for an action, then takes every further one
    // that is queued and runs them in order; of the screen updates only the
    // batch's last one reaches the context. False when nothing came.
    bool serve_batch(std::chrono::microseconds timeout);

private:
    void run(const SpTaskAction& action);
    void run(const ScreenUpdateAction& action);
    void run(const UpdateConfigAction& action);
    void run(const DummyWorkloadAction& action);

    renderer::RendererContext& context_;
    renderer::GraphicsConfig applied_;
    std::vector<GraphicsAction> batch_;
};

} // namespace kestrel
