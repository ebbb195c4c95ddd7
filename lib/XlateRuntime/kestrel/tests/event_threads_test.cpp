// The event threads for real: preparation and shut-down order, an audio task
// on the SP Task Thread, the fatal paths and the timing logs. The runtime's
// exited flag is process-wide and cannot be cleared, so every scenario runs
// in a child process of its own.
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <latch>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "kestrel/audio.h"
#include "kestrel/event_threads.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "kestrel/messages.h"
#include "kestrel/vi_state.h"
#include "platform/platform.h"
#include "testsupport/files.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/recording_renderer.h"
#include "xlate/rsp_dispatch.h"
#include "xlate/run_state.h"
#include "xlate/runtime.h"

namespace kestrel::test {

namespace {

using namespace std::chrono_literals;
using xlate::test::factory_script;
using xlate::test::fresh_dir;
using xlate::test::recording_factory;
using xlate::test::RecordingRenderer;
using xlate::test::renderer_log;

// Addresses inside the emulated RDRAM, spaced so the pieces don't overlap: the message buffers go
// at 0x80011000 and 0x80011100, above kReceived, the word each taken message is written to.
// Nothing is stored at kUcode; only the number is compared.
constexpr uint32_t kSpQueue = 0x80010000;
constexpr uint32_t kDpQueue = 0x80010100;
constexpr uint32_t kReceived = 0x80010F00;
constexpr uint32_t kAudioTask = 0x80100000;
constexpr uint32_t kUcode = 0x80180000;
constexpr uint32_t kUcodeData = 0x80200000;
constexpr kestrel::WindowHandle kWindow{nullptr, 7};

// Ends the child with the number of the first failed check. Threads may
// still run: leave without static destructors.
#define CHECK(n, cond)                                                   \
    do {                                                                 \
        if (!(cond)) {                                                   \
            std::fprintf(stderr, "check %d failed: %s\n", n, #cond);     \
            std::fflush(stderr);                                         \
            std::_Exit(n);                                               \
        }                                                                \
    } while (0)

// The host threads of this process by id, with their names.
std::map<std::string, std::string> host_threads() {
    // Linux lists one directory per thread, named by its id. Its comm file holds at most 15
    // characters, which the longest name checked here, "SP Task Thread" with 14, still fits. A
    // thread that ends between listing and reading stays in the map with an empty name.
    std::map<std::string, std::string> out;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        std::ifstream comm(entry.path() / "comm");
        std::string name;
        std::getline(comm, name);
        out[entry.path().filename().string()] = name;
    }
    return out;
}

// Polls on the calling thread, so the condition may use the caller's locals without locks. The
// condition is tested before the clock, so one that already holds succeeds whatever the limit; a
// condition that blocks is not interrupted.
bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = 5s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(1ms);
    }
    return true;
}

// Must run before preinit or init_events, because the Gfx Thread asks the factory for its context
// during start-up and ends the process when there is none.
void use_recording_renderer() {
    kestrel::renderer::callbacks cb{};
    cb.create_render_context = recording_factory;
    kestrel::renderer::set_callbacks(cb);
}

// Everything but the renderer's own queries and frames, which the VI Thread
// keeps producing meanwhile.
std::vector<std::string> protocol_ops() {
    // Entries read "op@thread", and rfind with position 0 is a starts-with test. Keeping the @ in
    // the prefix drops "blank@Gfx Thread" but would keep an op whose name merely begins with
    // "blank".
    std::vector<std::string> out;
    for (const std::string& op : renderer_log().ops_with_threads()) {
        if (op.rfind("blank@", 0) != 0 && op.rfind("update@", 0) != 0) {
            out.push_back(op);
        }
    }
    return out;
}

// Fills the sixteen words of an OSTask. The data pointer carries low bits, 0x80200000 | 5 =
// 0x80200005, yet checking_ucode expects the data from 0x80200000 on, so the runner has to drop
// the low three bits as the RSP's DMA does.
void write_audio_task(xlate::test::Rdram& rdram) {
    rdram.set_words(kAudioTask, {kestrel::kTaskTypeAudio, 0, 0x80190000, 0x1000, kUcode, 0x1000, kUcodeData | 5,
                                 0x800, 0, 0, 0x80300000, 0x200, 0x80310000, 0x40, 0, 0});
    // Because 7 is odd, the byte pattern repeats only after 256 bytes, so a copy that started at
    // offset 5 would differ in every byte: 36 instead of 1 at the start. The eight extra bytes
    // keep such a shifted read inside the pattern.
    for (uint32_t i = 0; i < xlate::rsp::kDmemUcodeDataSize + 8; i++) {
        rdram.set_u8(kUcodeData + i, static_cast<uint8_t>(i * 7 + 1));
    }
}

// Shut-down as the runtime drives it.
void shut_down_events() {
    // The join blocks until the threads have left, so the exit request and the main-loop signal
    // have to come first. shut_down_order takes the same steps by hand because it needs the join
    // on another thread.
    xlate::quit();
    xlate::main_loop_finished().signal();
    kestrel::join_event_threads();
}

class EventThreads : public ::testing::Test {
protected:
    // The threadsafe style runs the test binary anew for the child instead of only forking, so
    // each scenario starts with fresh globals and no threads left from the parent.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// ---- Preparation and shut-down ---------------------------------------------

std::map<std::string, std::string> g_threads_at_rate;
// Written by the set_frequency callback together with the thread snapshot. That callback is
// expected on Start Thread, the same thread that reads both later, so neither is atomic.
uint32_t g_rate = 0;

// Compares three snapshots of thread ids: before preinit, at the moment the audio rate is set, and
// after preinit returns. Where an id first appears tells when its thread started, and the renderer
// log gives the order of the callbacks.
void preparation_and_shut_down() {
    xlate::test::Rdram rdram;
    use_recording_renderer();
    kestrel::set_events_callbacks({nullptr, [] { renderer_log().note("gfx_init"); }});
    kestrel::set_rsp_callbacks({[] { renderer_log().note("rsp_init"); }, nullptr});
    kestrel::audio_callbacks audio{};
    audio.set_frequency = [](uint32_t hz) {
        g_rate = hz;
        g_threads_at_rate = host_threads();
        renderer_log().note("set_frequency");
    };
    kestrel::set_audio_callbacks(audio);
    // The log records the calling thread's name, so without this the expected "set_frequency@Start
    // Thread" would not match.
    platform::set_current_thread_name("Start Thread");

    // Sanitizers start a helper thread along with the first thread: let that
    // happen before counting.
    std::thread([] {}).join();
    const auto before = host_threads();
    kestrel::preinit(rdram, kWindow);
    const auto after = host_threads();
    // Threads name themselves once running: wait for the four names.
    const std::set<std::string> started_first{"Gfx Thread", "SP Task Thread", "VI Thread", "Timer Thread"};
    // Rebuilt on every poll. A name counts only if its id was already there when preinit returned,
    // so a thread started later cannot satisfy the wait. Check 2 sits inside the poll and ends the
    // child at once instead of waiting for the limit.
    std::set<std::string> named;
    CHECK(1, wait_until([&] {
        named.clear();
        for (const auto& [id, name] : host_threads()) {
            if (started_first.count(name) != 0 && after.count(id) != 0) {
                CHECK(2, g_threads_at_rate.count(id) != 0); // running before the audio rate was set
                named.insert(name);
            }
        }
        return named == started_first;
    }));
    std::size_t started_later = 0; // the cleaner, and only it
    for (const auto& [id, name] : after) {
        // Adds 1 for an id that is new since the first snapshot but absent when the rate was set.
        // The Gfx Thread is in the rate snapshot and so adds 0.
        started_later += before.count(id) == 0 && g_threads_at_rate.count(id) == 0;
    }
    CHECK(3, started_later == 1);
    CHECK(4, g_rate == 48000 && kestrel::current_audio_frequency() == 48000);
    // The whole filtered log must equal this list, so an extra call, another order or a callback
    // on the wrong thread fails too.
    const std::vector<std::string> started{
        "create@Gfx Thread", "get_chosen_api@Gfx Thread", "is_valid@Gfx Thread", "gfx_init@Gfx Thread",
        "rsp_init@Gfx Thread", "set_frequency@Start Thread",
    };
    CHECK(5, protocol_ops() == started);
    // The VI Thread runs: its placeholder frames reach the context.
    CHECK(6, renderer_log().wait_for("blank"));
    // Only the first blank is examined; the break leaves later frames out of the check.
    for (const xlate::test::RendererCall& c : renderer_log().calls()) {
        if (c.op == "blank") {
            CHECK(7, c.framebuffer == kestrel::kPlaceholderFramebuffer0 && c.thread == "Gfx Thread");
            break;
        }
    }

    // The cleaner has its own join, apart from the event threads. Both joins must be done before
    // the threads are listed again, or one still running would trip check 8.
    shut_down_events();
    kestrel::join_thread_cleaner_thread();
    // Only the detached Timer Thread may still be on its way out.
    for (const auto& [id, name] : host_threads()) {
        CHECK(8, before.count(id) != 0 || name == "Timer Thread");
    }
    std::vector<std::string> ended = protocol_ops();
    // Check 5 matched the start-up entries exactly, so cutting off that many leaves just what
    // shut-down logged.
    ended.erase(ended.begin(), ended.begin() + static_cast<std::ptrdiff_t>(started.size()));
    CHECK(9, (ended == std::vector<std::string>{"shut_down@Gfx Thread", "destroyed@Gfx Thread"}));
    // A death test fails if its statement returns, so success has to leave through exit. Check
    // numbers start at 1, which keeps status 0 free for success and lets any other status name the
    // check that failed.
    std::exit(0);
}

TEST_F(EventThreads, PreparationStartsTheThreadsInOrderAndShutDownEndsThem) {
    EXPECT_EXIT(preparation_and_shut_down(), ::testing::ExitedWithCode(0), "");
}

std::atomic<int> g_tasks_run{0};
std::atomic<bool> g_block_vi{false};
std::atomic<bool> g_vi_blocked{false};
// The latches live on the stack of shut_down_order; its capture-less callbacks reach them through
// these pointers, which must be set before any callback can run.
std::latch* g_vi_release = nullptr;
std::latch* g_gfx_release = nullptr;

// Holds the Gfx Thread in the renderer's shut-down and the VI Thread in a tick, each with its own
// latch. A task submitted during each hold and seen to run proves that the SP Task Thread has not
// been stopped yet.
void shut_down_order() {
    xlate::test::Rdram rdram;
    std::latch gfx_release(1);
    std::latch vi_release(1);
    g_gfx_release = &gfx_release;
    g_vi_release = &vi_release;
    use_recording_renderer();
    // Check 2 sees "shut_down" in the log while this latch is still closed, so the renderer must
    // record the call before it runs the hook.
    factory_script().on_shut_down = [] { g_gfx_release->wait(); };
    kestrel::set_events_callbacks({[] {
                                       // The exchange makes the request one-shot: the tick that
                                       // clears the flag blocks, and the ticks after it pass
                                       // straight through.
                                       if (g_block_vi.exchange(false)) {
                                           g_vi_blocked = true;
                                           g_vi_release->wait();
                                       }
                                   },
                                   nullptr});
    kestrel::set_rsp_callbacks({nullptr, [](uint8_t*, const kestrel::OSTask*) {
                                    g_tasks_run++;
                                    // A false result would end the process, as failing_task shows.
                                    return true;
                                }});
    write_audio_task(rdram);
    kestrel::init_events(rdram, kWindow);

    // Hold the VI Thread inside a tick, then ask for the exit.
    g_block_vi = true;
    // The VI Thread has to be inside the blocked tick before the exit is requested; otherwise it
    // could leave its loop first and there would be nothing to hold.
    CHECK(1, wait_until([] { return g_vi_blocked.load(); }));
    xlate::quit();
    xlate::main_loop_finished().signal();
    std::atomic<bool> joined{false};
    // The join cannot return while either latch is closed, and this thread must stay free to
    // submit tasks and open them.
    std::thread joiner([&] {
        kestrel::join_event_threads();
        joined = true;
    });

    // The Gfx Thread is shutting the renderer down: the task thread still serves.
    CHECK(2, renderer_log().wait_for("shut_down"));
    kestrel::submit_rsp_task(rdram, kAudioTask);
    CHECK(3, wait_until([] { return g_tasks_run == 1; }));
    gfx_release.count_down();
    CHECK(4, renderer_log().wait_for("destroyed"));

    // Now the join waits for the VI Thread: the task thread still serves.
    kestrel::submit_rsp_task(rdram, kAudioTask);
    CHECK(5, wait_until([] { return g_tasks_run == 2; }));
    // The flag is set only after join_event_threads returns, so it must still be false while the
    // VI Thread is held.
    CHECK(6, !joined);
    vi_release.count_down();
    joiner.join();
    CHECK(7, joined);
    std::exit(0);
}

TEST_F(EventThreads, ShutDownJoinsGfxAndViBeforeStoppingTheTaskThread) {
    EXPECT_EXIT(shut_down_order(), ::testing::ExitedWithCode(0), "");
}

// ---- Audio tasks -----------------------------------------------------------

struct UcodeSeen {
    // The two DMEM flags start true because mismatches are gathered with &=: one wrong word or
    // byte turns them false for good. They would also be true had nothing run, so ran has to be
    // checked first.
    std::atomic<bool> ran{false};
    bool on_task_thread = false;
    bool task_in_dmem = true;
    bool data_in_dmem = true;
    bool tables_ready = false;
    uint32_t ucode = 0;
};
UcodeSeen g_seen;

// Stands in for the audio microcode: checks what the task runner left in DMEM.
uint32_t checking_ucode(uint8_t* rdram, uint32_t ucode) {
    g_seen.on_task_thread = platform::get_current_thread_name() == "SP Task Thread";
    // The task words are compared unchanged, so the data pointer must still read 0x80200005 in
    // DMEM although the data itself was copied from 0x80200000.
    for (uint32_t i = 0; i < 16; i++) {
        g_seen.task_in_dmem &= xlate::rsp::dmem_u32(xlate::rsp::kDmemTaskOffset + 4 * i) ==
                               xlate::rd_u32(rdram, kAudioTask + 4 * i);
    }
    for (uint32_t i = 0; i < xlate::rsp::kDmemUcodeDataSize; i++) {
        g_seen.data_in_dmem &= xlate::rsp::dmem_u8(i) == xlate::rd_u8(rdram, kUcodeData + i);
    }
    // Spot checks of tables that the registered constants_init has to fill, which shows that the
    // init callback ran before the first task.
    g_seen.tables_ready =
        xlate::rsp::reciprocal_table()[1] == 0xFF00 && xlate::rsp::inverse_sqrt_table()[511] == 0x6A64;
    g_seen.ucode = ucode;
    // Set last: the atomic store publishes the plain fields written above it to the thread that
    // then reads ran.
    g_seen.ran = true;
    return xlate::rsp::kExitNormal;
}

void audio_task_scenario() {
    xlate::test::Rdram rdram;
    use_recording_renderer();
    kestrel::set_rsp_callbacks({xlate::rsp::constants_init, xlate::rsp::run_task});
    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* {
        return checking_ucode;
    }});
    kestrel::osCreateMesgQueue(rdram, kSpQueue, 0x80011000, 8);
    kestrel::osCreateMesgQueue(rdram, kDpQueue, 0x80011100, 8);
    // SP and DP get separate queues and different messages, so a completion sent to the wrong one
    // cannot be mistaken for the right one.
    kestrel::osSetEventMesg(kestrel::kEventSp, kSpQueue, 0x44);
    kestrel::osSetEventMesg(kestrel::kEventDp, kDpQueue, 0x99);
    write_audio_task(rdram);

    kestrel::init_events(rdram, kWindow);
    kestrel::submit_rsp_task(rdram, kAudioTask);
    // The completion comes from the task thread and waits outside the guest queues until
    // deliver_external_messages moves it in. The non-blocking receive below would find nothing
    // without this wait and that delivery.
    CHECK(1, wait_until([] { return kestrel::pending_external_messages() > 0; }));
    kestrel::deliver_external_messages(rdram);
    CHECK(2, kestrel::mesg_recv(rdram, kSpQueue, kReceived, false) && rdram.u32(kReceived) == 0x44);
    // An audio task must raise SP alone, so the DP queue stays empty.
    CHECK(3, !kestrel::mesg_recv(rdram, kDpQueue, kReceived, false));
    CHECK(4, g_seen.ran && g_seen.on_task_thread);
    CHECK(5, g_seen.task_in_dmem);
    CHECK(6, g_seen.data_in_dmem);
    CHECK(7, g_seen.tables_ready);
    CHECK(8, g_seen.ucode == kUcode);
    shut_down_events();
    std::exit(0);
}

TEST_F(EventThreads, AudioTaskRunsOnTheTaskThreadOverItsDmemAndPostsSp) {
    EXPECT_EXIT(audio_task_scenario(), ::testing::ExitedWithCode(0), "");
}

// The Gfx Thread cannot start without the program's factory: the event
// threads end the process with the mandatory callback's message.
void no_renderer() {
    xlate::test::Rdram rdram;
    kestrel::init_events(rdram, kWindow);
    // Leaves another thread time to end the process. If none does, status 9 differs from the
    // expected 1 and the test fails instead of hanging.
    std::this_thread::sleep_for(5s);
    std::_Exit(9);
}

TEST_F(EventThreads, WithoutARendererFactoryTheProcessEnds) {
    // The text is a regular expression matched against the child's stderr, hence the escaped
    // brackets and dots. The source line is left open as [0-9]+, but the function name and file
    // path are fixed.
    EXPECT_EXIT(no_renderer(), ::testing::ExitedWithCode(1),
                "\\[Error\\] The mandatory render callback `create_render_context` was not registered\n"
                "Exiting with exit status '1'\\. Function create_render_context, at file "
                "lib/XlateRuntime/kestrel/src/renderer_context\\.cpp:[0-9]+");
}

void failing_task() {
    xlate::test::Rdram rdram;
    use_recording_renderer();
    kestrel::set_rsp_callbacks({nullptr, [](uint8_t*, const kestrel::OSTask*) { return false; }});
    write_audio_task(rdram);
    kestrel::init_events(rdram, kWindow);
    kestrel::submit_rsp_task(rdram, kAudioTask);
    std::this_thread::sleep_for(5s);
    std::_Exit(9);
}

TEST_F(EventThreads, FailedTaskEndsTheProcess) {
    // The 2 in the message is the type word from write_audio_task, kTaskTypeAudio.
    EXPECT_EXIT(failing_task(), ::testing::ExitedWithCode(1),
        "Failed to execute task type: 2\nExiting with exit status '1'\\. Function task_thread_func, at file "
        "lib/XlateRuntime/kestrel/src/task_thread\\.cpp:[0-9]+");
}

// ---- Renderer failure ------------------------------------------------------

std::string g_error_box;

// The failure arises on the Gfx Thread but has to reach the caller twice: as text through the
// error callback and as an exception out of init_events.
void renderer_failure() {
    xlate::test::Rdram rdram;
    use_recording_renderer();
    factory_script().valid = false;
    factory_script().result = renderer::SetupResult::ApiUnsupported;
    factory_script().api = renderer::GraphicsApi::Metal;
    kestrel::set_error_callbacks({[](const std::string& text) { g_error_box = text; }});
    // Registered so that it would leave a "gfx_init" entry and break check 4 if it ran after the
    // failed set-up.
    kestrel::set_events_callbacks({nullptr, [] { renderer_log().note("gfx_init"); }});

    std::string raised;
    try {
        kestrel::init_events(rdram, kWindow);
    } catch (const std::runtime_error& e) {
        raised = e.what();
    }
    CHECK(1, raised == "Failed to initialize the renderer");
    CHECK(2, g_error_box == "An error has been encountered on startup: Metal is not supported on this "
                            "platform. Please select a different graphics API.");
    CHECK(3, renderer_log().wait_for("destroyed"));
    // A context whose set-up failed is destroyed without a shut_down call. This list is
    // unfiltered, so even a single frame sent to it would show.
    CHECK(4, (renderer_log().ops() == std::vector<std::string>{"create", "get_chosen_api", "is_valid",
                                                                "get_setup_result", "destroyed"}));
    // Neither a quit nor the main-loop signal comes before this join, so after a failed set-up it
    // has to return without them.
    kestrel::join_event_threads();
    std::exit(0);
}

TEST_F(EventThreads, RendererFailureShowsTheStartupErrorAndThrows) {
    EXPECT_EXIT(renderer_failure(), ::testing::ExitedWithCode(0), "");
}

// A quit that came first: the set-up failed under it, so no box waits.
void renderer_failure_after_quit() {
    xlate::test::Rdram rdram;
    use_recording_renderer();
    factory_script().valid = false;
    factory_script().result = renderer::SetupResult::ApiInitFailed;
    kestrel::set_error_callbacks({[](const std::string& text) { g_error_box = text; }});
    // Has to come before init_events; raised afterwards, the flag would be too late to hold back
    // the error box and the exception.
    xlate::set_exited();
    bool raised = false;
    try {
        kestrel::init_events(rdram, kWindow);
    } catch (const std::runtime_error&) {
        raised = true;
    }
    CHECK(1, !raised);
    CHECK(2, g_error_box.empty());
    kestrel::join_event_threads();
    std::exit(0);
}

TEST_F(EventThreads, ARendererFailureAfterAQuitShowsNoErrorBox) {
    EXPECT_EXIT(renderer_failure_after_quit(), ::testing::ExitedWithCode(0), "");
}

// ---- Timing logs and scan trace --------------------------------------------

std::string first_line(const char* file) {
    // A missing file gives an empty line, which stamped rejects because it has no comma.
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    return line;
}

// A number printed with this many decimals, and nothing else.
bool fixed_point(const std::string& text, int decimals) {
    // Parsing must use up the whole text, and printing the value again must give the same
    // characters. With one decimal "12.5" passes, while "12.50" comes back as "12.5" and fails.
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size()) {
        return false;
    }
    char again[64];
    std::snprintf(again, sizeof(again), "%.*f", decimals, v);
    return text == again;
}

// A log line: its millisecond stamp (one decimal), a comma, then the rest.
bool stamped(const std::string& line, const std::function<bool(const std::string&)>& rest) {
    const std::size_t comma = line.find(',');
    // Only the first comma splits, so the rest may hold more of them. The npos test must come
    // first, since it keeps substr from running on a line without a comma.
    return comma != std::string::npos && fixed_point(line.substr(0, comma), 1) && rest(line.substr(comma + 1));
}

// Starts no event threads: the ticks and the graphics batch are driven from this thread, which
// fixes their number and order.
void present_logs() {
    const std::filesystem::path dir = fresh_dir("event-logs");
    // The logs are read back by bare file name, so the working directory has to change before
    // anything is written.
    std::filesystem::current_path(dir);
    ::setenv("BRX_PRESENT_LUM", "1", 1);
    ::setenv("BRX_VI_LOG", "1", 1);
    xlate::test::Rdram rdram;

    // Swapping before the first tick puts the viswap line ahead of the scan lines on stderr, the
    // order the expected pattern demands.
    kestrel::osViSwapBuffer(0x80300000);
    kestrel::ViTicker ticker(rdram);
    // The expected summary covers 60 VIs with 60 origin changes, so it needs all of these ticks
    // and a new origin on each.
    for (uint64_t n = 1; n <= 60; n++) {
        ticker.tick(n, false);
    }
    rdram.set_u32(kAudioTask, kestrel::kTaskTypeGraphics);
    kestrel::submit_rsp_task(rdram, kAudioTask);
    RecordingRenderer context;
    kestrel::GraphicsRunner runner(context, {});
    // A zero wait makes serve_batch return at once when nothing is queued, so the loop ends after
    // the submitted task is served.
    while (runner.serve_batch(0us)) {
    }

    CHECK(1, stamped(first_line("brx_swap_log.csv"), [](const std::string& r) { return r == "0x80300000"; }));
    // The last column is the framebuffer address without its segment bits plus 0x280: 0x80700000
    // becomes 0x700280, the same origin as in the first scan line on stderr.
    CHECK(2, stamped(first_line("brx_vistate_log.csv"),
                     [](const std::string& r) { return r == "0,0x0,0x80700000,0x700280"; }));
    // For this log and the next only the number format is checked, one and two decimals, not the
    // value.
    CHECK(3, stamped(first_line("brx_supd_log.csv"), [](const std::string& r) { return fixed_point(r, 1); }));
    CHECK(4, stamped(first_line("brx_dl_log.csv"), [](const std::string& r) { return fixed_point(r, 2); }));
    std::filesystem::current_path("/");
    std::filesystem::remove_all(dir);
    std::exit(0);
}

TEST_F(EventThreads, PresentLogsAndScanTraceFollowTheirFormats) {
    // The (.|\n)* parts allow other output in between but keep the three messages in this order.
    EXPECT_EXIT(present_logs(), ::testing::ExitedWithCode(0),
        "\\[brx\\]\\[viswap#1\\] fb=0x80300000\n(.|\n)*"
        "\\[brx\\]\\[scan\\] vi=1 origin 0x00000000 -> 0x00700280 hstart=0x6C02EC\n(.|\n)*"
        "\\[brx\\]\\[scan\\] 60 VIs: origin-changes=60 blacks=0 \\| ai del=0 drop=0 maxlat=0ms \\| vi del=0 "
        "drop=0 maxlat=0ms");
}

} // namespace

} // namespace kestrel::test

#undef CHECK
