/*
 * Holds the host's callback tables, one global copy per kind, which the runtime reads through the
 * getters. Each setter replaces a whole table by copy, so the caller's struct need not outlive the
 * call. The getters return references to the globals, so a reference kept by a caller shows later
 * changes. There is no lock: tables have to be set before other threads start to read them.
 */
#include "kestrel/callbacks.h"

namespace kestrel {
namespace {
rsp_callbacks g_rsp;
renderer::callbacks g_renderer;
audio_callbacks g_audio;
input_callbacks g_input;
events_callbacks g_events;
error_handling_callbacks g_errors;
threads_callbacks g_threads;
save_callbacks g_save;
} // namespace

void renderer::set_callbacks(const callbacks& cb) { g_renderer = cb; }
const renderer::callbacks& renderer::get_callbacks() { return g_renderer; }

void set_rsp_callbacks(const rsp_callbacks& cb) { g_rsp = cb; }
void set_audio_callbacks(const audio_callbacks& cb) { g_audio = cb; }
void set_input_callbacks(const input_callbacks& cb) { g_input = cb; }
void set_events_callbacks(const events_callbacks& cb) { g_events = cb; }
void set_error_callbacks(const error_handling_callbacks& cb) { g_errors = cb; }
void set_thread_callbacks(const threads_callbacks& cb) { g_threads = cb; }
void set_save_callbacks(const save_callbacks& cb) {
    g_save = cb;
}

const rsp_callbacks& get_rsp_callbacks() { return g_rsp; }
const audio_callbacks& get_audio_callbacks() { return g_audio; }
const input_callbacks& get_input_callbacks() { return g_input; }
const events_callbacks& get_events_callbacks() { return g_events; }
const error_handling_callbacks& get_error_callbacks() { return g_errors; }
const threads_callbacks& get_thread_callbacks() { return g_threads; }
const save_callbacks& get_save_callbacks() {
    return g_save;
}

// The gfx callbacks are accepted but not stored. The save callbacks are not among the parameters,
// so a host that has them must also call set_save_callbacks.
void set_runtime_callbacks(const rsp_callbacks& rsp, const renderer::callbacks& renderer, const audio_callbacks& audio,
                           const input_callbacks& input, const gfx_callbacks& /*gfx*/, const events_callbacks& events,
                           const error_handling_callbacks& errors, const threads_callbacks& threads) {
    set_rsp_callbacks(rsp);
    renderer::set_callbacks(renderer);
    set_audio_callbacks(audio);
    set_input_callbacks(input);
    set_events_callbacks(events);
    set_error_callbacks(errors);
    set_thread_callbacks(threads);
}

} // namespace kestrel
