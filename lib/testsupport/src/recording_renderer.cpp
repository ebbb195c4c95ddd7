/*
 * Stands in for a real renderer in tests: each call is written to one process-wide log with the
 * name of the calling thread, and the answers come from a script. recording_factory() logs
 * "create" and builds the renderer from factory_script(), so a test fills in that script before
 * the factory runs. Afterwards the test reads the log or waits on it from another thread; a mutex
 * in the log guards the list.
 */
#include "testsupport/recording_renderer.h"

#include <algorithm>
#include <thread>

#include "platform/platform.h"

namespace xlate::test {

using kestrel::renderer::GraphicsApi;
using kestrel::renderer::GraphicsConfig;
using kestrel::renderer::SetupResult;

namespace {
// Takes the name of the thread it runs on, so it has to be called on the thread being recorded,
// not later by a reader of the log.
RendererCall call(const std::string& op) {
    RendererCall c;
    c.op = op;
    c.thread = platform::get_current_thread_name();
    return c;
}
} // namespace

void CallLog::add(RendererCall call) {
    std::lock_guard lock(mutex_);
    calls_.push_back(std::move(call));
}

void CallLog::note(const std::string& op) {
    add(call(op));
}

std::vector<RendererCall> CallLog::calls() const {
    std::lock_guard lock(mutex_);
    // The copy is made under the lock, so callers can walk it while other threads go on adding
    // calls.
    return calls_;
}

std::vector<std::string> CallLog::ops_with_threads() const {
    std::vector<std::string> out;
    for (const RendererCall& c : calls()) {
        out.push_back(c.op + "@" + c.thread);
    }
    return out;
}

std::vector<std::string> CallLog::ops() const {
    std::vector<std::string> out;
    for (const RendererCall& c : calls()) {
        out.push_back(c.op);
    }
    return out;
}

bool CallLog::has(const std::string& op) const {
    std::lock_guard lock(mutex_);
    return std::any_of(calls_.begin(), calls_.end(), [&](const RendererCall& c) { return c.op == op; });
}

void CallLog::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
}

// Polls once a millisecond and holds the lock only inside has(), so writers are not held up. The
// log is checked before the clock, so a limit of 0 still succeeds when the entry is there. Entries
// from earlier count too: call clear() first to wait for a new one.
bool CallLog::wait_for(const std::string& op, std::chrono::milliseconds limit) const {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!has(op)) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

CallLog& renderer_log() {
    // Never deleted, so a renderer destroyed or a thread still logging during process exit finds a
    // live log.
    static auto* log = new CallLog;
    return *log;
}

RecordingRenderer::~RecordingRenderer() {
    renderer_log().add(call("destroyed"));
}

bool RecordingRenderer::is_valid() {
    renderer_log().add(call("is_valid"));
    return script_.valid;
}

SetupResult RecordingRenderer::get_setup_result() {
    renderer_log().add(call("get_setup_result"));
    return script_.result;
}

GraphicsApi RecordingRenderer::get_chosen_api() {
    renderer_log().add(call("get_chosen_api"));
    return script_.api;
}

bool RecordingRenderer::apply_graphics_config(const GraphicsConfig& old_config, const GraphicsConfig& new_config) {
    RendererCall c = call("apply");
    c.old_config = old_config;
    c.new_config = new_config;
    renderer_log().add(c);
    return script_.apply_takes;
}

void RecordingRenderer::select_present_mode_two() {
    renderer_log().add(call("select_present_mode_two"));
}

void RecordingRenderer::process_display_list(const kestrel::OSTask* task) {
    // The hook runs before the entry is added, so once wait_for("display_list") sees a first
    // entry, the hook for that task has returned.
    if (script_.on_display_list) {
        script_.on_display_list(*task);
    }
    RendererCall c = call("display_list");
    c.task = *task;
    renderer_log().add(c);
}

void RecordingRenderer::submit_blank_frame(uint32_t framebuffer) {
    RendererCall c = call("blank");
    c.framebuffer = framebuffer;
    renderer_log().add(c);
}

void RecordingRenderer::update_screen() {
    RendererCall c = call("update");
    // Stores the register values as they are at this call; later changes to them do not alter the
    // entry.
    c.registers = *kestrel::renderer::get_vi_registers();
    renderer_log().add(c);
}

void RecordingRenderer::shut_down() {
    // Logged before the hook, the reverse of process_display_list(), so a test can see the
    // shutdown begin while the hook still blocks.
    renderer_log().add(call("shut_down"));
    if (script_.on_shut_down) {
        script_.on_shut_down();
    }
}

RendererScript& factory_script() {
    static auto* script = new RendererScript;
    return *script;
}

std::unique_ptr<kestrel::renderer::RendererContext> recording_factory(uint8_t* rdram, kestrel::WindowHandle window,
                                                                      bool developer_mode) {
    RendererCall c = call("create");
    c.rdram = rdram;
    c.window = window;
    c.developer_mode = developer_mode;
    renderer_log().add(c);
    return std::make_unique<RecordingRenderer>(factory_script());
}

} // namespace xlate::test
