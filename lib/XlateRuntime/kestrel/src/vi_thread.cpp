// The "VI Thread": 60 ticks a second on an absolute schedule. Each tick shows
// the current frame, swaps the VI states and, once the game runs, posts the
// VI and AI events.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "debug_logs.h"
#include "event_state.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "kestrel/message_health.h"
#include "kestrel/threads.h"
#include "kestrel/timers.h"
#include "kestrel/traced_game_words.h"
#include "xlate/rdram.h"
#include "xlate/run_state.h"

namespace kestrel {

namespace {

// Four is the highest class set_native_thread_priority accepts; a larger one throws
// std::runtime_error.
constexpr uint32_t kViThreadPriorityClass = 4;
constexpr uint64_t kTicksPerSecond = 60;
// A wake time this far ahead or further is not slept for. It can arise when the speed multiplier
// drops: tick 1201, chosen at twice the speed after 10 s, would fall at about 20 s once the
// multiplier is 1.
constexpr auto kWakeHorizon = std::chrono::seconds(2);
// The budget covers the ticker's whole run, since trace does not set its print counter back.
constexpr int kPrintedOriginChanges = 200;

// Word index of an OSViMode offset.
constexpr std::size_t w(uint32_t offset) { return offset / 4; }

constexpr std::array<uint32_t, kOSViModeSize / 4> make_placeholder_mode() {
    std::array<uint32_t, kOSViModeSize / 4> m{};
    m[w(kOSViModeType)] = 0x02000000; // the type byte leads the word
    m[w(kOSViModeControl)] = kPlaceholderControl;
    m[w(kOSViModeWidth)] = 0x140;
    m[w(kOSViModeBurst)] = 0x03E52239;
    m[w(kOSViModeVSync)] = 0x20D;
    m[w(kOSViModeHSync)] = 0xC15;
    m[w(kOSViModeLeap)] = 0x0C150C15;
    m[w(kOSViModeHStart)] = 0x006C02EC;
    m[w(kOSViModeXScale)] = 0x200;
    m[w(kOSViModeVCurrent)] = 0;
    // Both fields get the same values, so it makes no difference to the picture that
    // compute_vi_registers reads only field 0.
    for (uint32_t field : {kOSViModeField0, kOSViModeField1}) {
        m[w(field + kOSViFieldOrigin)] = 0x280;
        m[w(field + kOSViFieldYScale)] = 0x400;
        m[w(field + kOSViFieldVStart)] = 0x002501FF;
        m[w(field + kOSViFieldVBurst)] = 0x000E0204;
        m[w(field + kOSViFieldVIntr)] = 2;
    }
    return m;
}

// Static storage matters here: the ViState keeps a bare pointer to these words, and later ticks
// read through it.
alignas(4) constexpr std::array<uint32_t, kOSViModeSize / 4> kPlaceholderMode = make_placeholder_mode();

} // namespace

const uint8_t* placeholder_vi_mode() {
    return reinterpret_cast<const uint8_t*>(kPlaceholderMode.data());
}

// The memcpy reads the word in host byte order without asking for an aligned or uint32_t-typed
// source. The offset is not checked and must leave four bytes inside the mode.
uint32_t vi_mode_word(const uint8_t* mode, uint32_t offset) {
    uint32_t v;
    std::memcpy(&v, mode + offset, sizeof(v));
    return v;
}

// state.mode must not be null; update_vi checks that before calling. The status comes from
// state.control, not from the mode's own control word. With a framebuffer at 0x80700000 and the
// placeholder mode, origin becomes 0x00700000 + 0x280 = 0x00700280.
renderer::ViRegisters compute_vi_registers(const ViState& state) {
    const uint8_t* m = state.mode;
    const uint32_t field = kOSViModeField0;
    renderer::ViRegisters r;
    r.status = state.control;
    r.origin = osVirtualToPhysical(state.framebuffer) + vi_mode_word(m, field + kOSViFieldOrigin);
    r.width = vi_mode_word(m, kOSViModeWidth);
    r.v_intr = vi_mode_word(m, field + kOSViFieldVIntr);
    r.v_current = 0;
    r.burst = vi_mode_word(m, kOSViModeBurst);
    r.v_sync = vi_mode_word(m, kOSViModeVSync);
    r.h_sync = vi_mode_word(m, kOSViModeHSync);
    r.leap = vi_mode_word(m, kOSViModeLeap);
    // Blanking is expressed as a zero horizontal start; trace counts black ticks by that same
    // zero.
    r.h_start = (state.flags & kViFlagBlack) != 0 ? 0 : vi_mode_word(m, kOSViModeHStart);
    r.v_start = vi_mode_word(m, field + kOSViFieldVStart);
    r.v_burst = vi_mode_word(m, field + kOSViFieldVBurst);
    r.x_scale = vi_mode_word(m, kOSViModeXScale);
    r.y_scale = vi_mode_word(m, field + kOSViFieldYScale);
    return r;
}

// ---- Schedule ----------------------------------------------------------------

steady_time vi_wake_time(uint64_t n, steady_time now) {
    // Computing from the start time, not from the previous wake, keeps rounding errors from adding
    // up. At multiplier 1, tick 90 falls at 90 * 1,000,000 / 60 = 1,500,000 us; at 2 it falls at
    // half that. The multiplier must be at least 1, because the rate is a divisor.
    const uint64_t rate = kTicksPerSecond * static_cast<uint64_t>(get_speed_multiplier());
    const steady_time wake = time_start() + std::chrono::microseconds(n * 1'000'000 / rate);
    // A tick that is already late runs at once, as does one beyond the horizon.
    if (wake < now || wake - now >= kWakeHorizon) {
        return now;
    }
    return wake;
}

// Gives the first tick number strictly after the given time. At multiplier 1, 100,000,000 ns give
// 6 + 1 = 7; zero and negative times both give 1.
uint64_t vi_tick_after(int64_t ns_since_start) {
    const uint64_t rate = kTicksPerSecond * static_cast<uint64_t>(get_speed_multiplier());
    const uint64_t ns = ns_since_start > 0 ? static_cast<uint64_t>(ns_since_start) : 0;
    return rate * ns / 1'000'000'000 + 1;
}

uint64_t ViSchedule::wait() {
    const uint64_t n = next_;
    sleep_until(vi_wake_time(n, steady_now()));
    // The next tick is chosen from the time after the sleep, so an overrun skips ticks instead of
    // running them in a burst. Waking from tick 6 at 0.25 s makes the next one 60 * 0.25 + 1 = 16.
    next_ = vi_tick_after(time_since_start());
    return n;
}

// ---- Tick --------------------------------------------------------------------

ViTicker::ViTicker(uint8_t* rdram) : rdram_(rdram) {}

void ViTicker::tick(uint64_t n, bool game_started) {
    EventState& ev = event_state();
    if (!game_started) {
        const uint32_t framebuffer = second_placeholder_ ? kPlaceholderFramebuffer1 : kPlaceholderFramebuffer0;
        second_placeholder_ = !second_placeholder_;
        {
            // The lock covers only the state change and is released before update_vi takes the
            // same mutex.
            std::lock_guard lock(ev.mutex);
            ViState& next = ev.next();
            next.mode = placeholder_vi_mode();
            next.control = kPlaceholderControl;
            next.framebuffer = framebuffer;
        }
        ev.graphics_actions.enqueue(DummyWorkloadAction{framebuffer});
    }
    // previous_ still holds the registers of the last successful update, so a state swapped in
    // below reaches the screen one tick later.
    ev.graphics_actions.enqueue(ScreenUpdateAction{steady_ms(), previous_});

    const bool updated = update_vi(game_started);
    health_log_tick();
    trace(n, game_started, updated);

    if (game_started) {
        // This must follow update_vi, because the queue, message and retrace count are read from
        // the state that was just made current.
        post_vi_and_ai();
    }
    // The callback runs with the event mutex released, and also on ticks before the game starts.
    if (const auto& cb = get_events_callbacks(); cb.vi_callback != nullptr) {
        cb.vi_callback();
    }
}

bool ViTicker::update_vi(bool game_started) {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    const ViState& next = ev.next();
    // compute_vi_registers would read through the null pointer. Returning here leaves both states
    // and previous_ alone, so the next tick shows the same registers again.
    if (next.mode == nullptr) {
        if (null_mode_report_.first()) {
            std::fprintf(stderr,
                         "[brx][vi] update_vi: next_state->mode is NULL (cur_state=%d field=%d game_started=%d) - "
                         "skipping\n",
                         ev.cur_state, 0, game_started ? 1 : 0);
        }
        return false;
    }
    const renderer::ViRegisters registers = compute_vi_registers(next);
    if (present_log_enabled()) {
        vistate_log().line("%.1f,%d,0x%X,0x%X,0x%X\n", steady_ms(), ev.cur_state, ev.vi[0].framebuffer,
                           ev.vi[1].framebuffer, registers.origin);
    }
    // The registers had to be computed before this flip, which changes what next() refers to.
    // Copying the new current state into the other slot lets a later change to one field keep the
    // rest.
    ev.cur_state ^= 1;
    ev.next() = ev.current();
    previous_ = registers;
    return true;
}

void ViTicker::trace(uint64_t n, bool game_started, bool updated) {
    ticks_++;
    if (updated) {
        if (previous_.origin != last_origin_) {
            origin_changes_++;
            if (vi_log_enabled() && changes_printed_ < kPrintedOriginChanges) {
                changes_printed_++;
                std::fprintf(stderr, "[brx][scan] vi=%llu origin 0x%08X -> 0x%08X hstart=0x%X\n",
                             static_cast<unsigned long long>(n), last_origin_, previous_.origin, previous_.h_start);
            }
            // This is updated even when nothing is printed, so a line printed later compares
            // against the origin just before it.
            last_origin_ = previous_.origin;
        }
        if (previous_.h_start == 0) {
            blacks_++;
        }
    }

    if (ticks_ % kTicksPerSecond == 0) {
        const DeliveryStats ai = take_delivery_stats(WatchedQueue::Ai);
        const DeliveryStats vi = take_delivery_stats(WatchedQueue::Vi);
        if (vi_log_enabled()) {
            std::fprintf(stderr,
                         "[brx][scan] 60 VIs: origin-changes=%d blacks=%d | ai del=%d drop=%d maxlat=%lldms | vi "
                         "del=%d drop=%d maxlat=%lldms\n",
                         origin_changes_, blacks_, ai.delivered, ai.refused,
                         static_cast<long long>(ai.max_latency_ms), vi.delivered, vi.refused,
                         static_cast<long long>(vi.max_latency_ms));
        }
        // The counters restart with the log off too, so each summary covers 60 ticks and no more.
        origin_changes_ = 0;
        blacks_ = 0;
    }

    // ticks_ was already raised above, so this line falls on ticks 1, 61 and 121, while the
    // summary falls on 60 and 120.
    if (vi_log_enabled() && game_started && (ticks_ - 1) % kTicksPerSecond == 0) {
        EventState& ev = event_state();
        std::lock_guard lock(ev.mutex);
        const ViState& cur = ev.current();
        const uint32_t game_mode = rdram_ != nullptr ? xlate::rd_u32(rdram_, kGameModeWord) : 0;
        std::fprintf(stderr,
                     "[brx][vi] tick %d: gamemode=0x%X fb=0x%08X | state=0x%X hstart=0x%X origin=0x%X dpc=%d | "
                     "vimq=0x%X vimsg=0x%X rc=%d aimq=0x%X\n",
                     static_cast<int>(ticks_), game_mode, cur.framebuffer, cur.flags, previous_.h_start,
                     previous_.origin, ev.dp_count, cur.mq, cur.msg, static_cast<int>(cur.retrace_count), ev.ai.mq);
    }
}

void ViTicker::post_vi_and_ai() {
    EventState& ev = event_state();
    std::lock_guard lock(ev.mutex);
    // With a retrace count of 2 the message goes out on every second tick. A count of 0 is raised
    // to 1 and posts on each tick. A changed count takes effect only when the running countdown
    // ends, and the countdown also restarts when no queue is set.
    if (retrace_countdown_ > 1) {
        retrace_countdown_--;
    } else {
        const ViState& cur = ev.current();
        if (cur.mq != 0) {
            enqueue_external_message(cur.mq, cur.msg, false, false);
        }
        retrace_countdown_ = std::max<uint32_t>(1, cur.retrace_count);
    }
    // The AI event does not depend on the retrace countdown and is posted on each call.
    post_event(ev.ai, false);
}

// ---- Thread ------------------------------------------------------------------

void vi_thread_func(uint8_t* rdram) {
    set_native_thread_name("VI Thread");
    set_native_thread_priority(kViThreadPriorityClass);
    if (xlate::is_exited()) {
        return;
    }
    ViSchedule schedule;
    ViTicker ticker(rdram);
    do {
        // Exit is tested after the tick, so a quit that arrives during the wait is still followed
        // by one last tick.
        const uint64_t n = schedule.wait();
        ticker.tick(n, xlate::is_game_started());
    } while (!xlate::is_exited());
}

} // namespace kestrel
