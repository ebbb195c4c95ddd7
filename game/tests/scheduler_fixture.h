// The game's scheduler under the real OS layer. A game thread, the console,
// stands for the hardware and the idle loop around the scheduler: it ticks
// the VI the way the VI Thread does, serves the graphics action queue with
// the OS layer's recording renderer the way the Gfx Thread does, and lets the
// real SP Task Thread run audio tasks. Every event reaches the scheduler as
// an external message, delivered at a message call as the runtime delivers
// it; the console makes that call after each step, so everything the step
// sets off has run before it goes on. One game thread runs at a time and the
// SP Task Thread finishes a task only when the console says so, so a scene
// always runs the same way.
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <concurrentqueue/blockingconcurrentqueue.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "game/engine/addresses.h"
#include "game/engine/scheduler.h"
#include "game/engine/scheduler_records.h"
#include "kestrel/callbacks.h"
#include "kestrel/event_threads.h"
#include "kestrel/events.h"
#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "kestrel/messages.h"
#include "kestrel/os_task.h"
#include "kestrel/renderer_context.h"
#include "kestrel/threads.h"
#include "testsupport/call.h"
#include "testsupport/hex.h"
#include "testsupport/rdram_fixture.h"
#include "testsupport/recording_renderer.h"
#include "testsupport/scripted_game.h"
#include "unreached_routines.h"
#include "xlate/overlays.h"
#include "xlate/record.h"

namespace brx::test {

using namespace brx::engine;
using xlate::test::hex;

// Where a scene keeps its records: below the scripted game's memory.
inline constexpr uint32_t kTaskRecords = 0x80100000;
inline constexpr uint32_t kTaskRecordStride = 0x100;
inline constexpr uint32_t kTaskDoneMessage = 0x60; // within a task's stride
inline constexpr uint32_t kTaskOutputEnd = 0x80;
inline constexpr uint32_t kClientRecords = 0x80180000;
// The video mode the idle thread picks on NTSC, and the words of it that the
// screen shows.
inline constexpr uint32_t kNtscMode = 2;
inline constexpr uint32_t kModeHStart = 0x00800300;
inline constexpr uint32_t kModeFieldOrigin = 0x500;

inline constexpr int32_t kConsolePriority = 10;
inline constexpr int32_t kClientPriority = 120; // above the scheduler
inline constexpr auto kWaitLimit = std::chrono::seconds(5);

// ---- The SP Task Thread's side ------------------------------------------------

struct AudioRuns {
    std::mutex mutex;
    std::vector<uint32_t> data; // data pointer of each task run
    moodycamel::LightweightSemaphore* finish = nullptr;
};

inline AudioRuns& audio_runs() {
    static auto* runs = new AudioRuns;
    return *runs;
}

inline std::vector<uint32_t> audio_runs_so_far() {
    std::lock_guard lock(audio_runs().mutex);
    return audio_runs().data;
}

// The run-task callback: notes the task and finishes it when the console
// lets it.
inline bool run_audio_task(uint8_t*, const kestrel::OSTask* task) {
    moodycamel::LightweightSemaphore* finish = nullptr;
    {
        std::lock_guard lock(audio_runs().mutex);
        audio_runs().data.push_back(task->data_ptr);
        finish = audio_runs().finish;
    }
    finish->wait();
    return true;
}

inline bool wait_until(const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + kWaitLimit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

inline void unregister_events() {
    for (int32_t event : {kestrel::kEventSp, kestrel::kEventSi, kestrel::kEventAi, kestrel::kEventDp}) {
        kestrel::osSetEventMesg(event, 0, 0);
    }
    kestrel::osViSetEvent(0, 0, 1);
}

inline void drain_graphics_actions() {
    xlate::test::RecordingRenderer scratch;
    kestrel::GraphicsRunner runner(scratch, {});
    while (runner.serve_batch(std::chrono::microseconds(0))) {
    }
}

inline std::string joined(const std::vector<std::string>& parts) {
    std::string out;
    for (const std::string& p : parts) {
        out += out.empty() ? p : " " + p;
    }
    return out;
}

// ---- The scene ------------------------------------------------------------------

class Console;

class SchedulerScene : public ::testing::Test {
protected:
    void SetUp() override {
        kestrel::set_rsp_callbacks({nullptr, run_audio_task});
        {
            std::lock_guard lock(audio_runs().mutex);
            audio_runs().data.clear();
            audio_runs().finish = &finish_audio_;
        }
        // No event threads run between scenes: this only brings the event
        // registrations and VI states back to their start, whatever the test
        // before left (a frame it swapped in would pass for one still shown).
        kestrel::join_event_threads();
        drain_graphics_actions();
        xlate::test::renderer_log().clear();
        kestrel::start_task_thread(rdram);
        xlate::overlays::add_loaded_function(kSchedulerThreadEntry, func_80000CBC);
        reset_unreached_calls();
        count_unreached_lookups();

        // The game's data: its NTSC video mode and the first-swap word.
        rdram.set_words(kViModeTable + kNtscMode * kViModeSize,
                        {0x02000000, 0x3216, 0x280, 0x044A2271, 0x271, 0x170C69, 0x0C6F0C6E, kModeHStart, 0x400, 0x0,
                         kModeFieldOrigin, 0x800, 0x002301FD, 0x000E0204, 0x2, 0x501, 0x801, 0x002401FE, 0x000F0205,
                         0x3});
        rdram.set_u32(kFirstSwapWord, 1);
        done_queue_ = game.queue(32);
        done_word_ = game.word();
    }

    void TearDown() override {
        // Whatever the scenario left running ends without posting events
        // into the next scene.
        unregister_events();
        finish_audio_.signal(64);
        kestrel::join_event_threads();
        drain_graphics_actions();
        EXPECT_THAT(reached_unreached_routines(), ::testing::IsEmpty())
            << "the scene ran routines outside the running game";
    }

    // A graphics SchedulerTask (OSTask type 1) drawing into the framebuffer.
    uint32_t gfx_task(const std::string& name, uint32_t flags, uint32_t framebuffer = 0x80400000) {
        return task(name, flags, framebuffer, kestrel::kTaskTypeGraphics);
    }

    // An audio SchedulerTask as the audio manager builds it: RSP only.
    uint32_t audio_task(const std::string& name) {
        return task(name, xlate::bits(TaskState::needs_rsp), 0, kestrel::kTaskTypeAudio);
    }

    // A client whose thread outranks the scheduler, so it runs the moment
    // the scheduler sends to its queue; it notes "<name> hears <type>".
    struct Client {
        uint32_t record = 0;
        uint32_t queue = 0;
        const xlate::test::ScriptedThread* thread = nullptr;
    };
    Client client(const std::string& name) {
        Client c;
        c.record = next_client_;
        next_client_ += 8;
        c.queue = game.queue(8);
        const uint32_t received = game.word();
        const uint32_t queue = c.queue;
        auto listen = [this, name, queue, received](uint8_t* r, xlate_context*) {
            for (;;) {
                kestrel::osRecvMesg(r, queue, received, kestrel::kMesgBlock);
                const SchedulerMessageType type = xlate::read(r, xlate::rd_u32(r, received), SchedulerMessage::type);
                timeline.push_back(name + " hears " + message_name(type));
            }
        };
        c.thread = &game.thread(name, next_thread_id_++, kClientPriority, listen);
        return c;
    }

    // Runs the scenario on the console thread and returns when it is done.
    void run(const std::function<void(Console&)>& scenario);

    static std::string message_name(SchedulerMessageType type) {
        switch (type) {
            case SchedulerMessageType::retrace:
                return "retrace";
            case SchedulerMessageType::pre_reset:
                return "pre-reset";
            case SchedulerMessageType::task_done:
                return "task done";
            default:
                return "type " + std::to_string(static_cast<int16_t>(type));
        }
    }

    xlate::test::Rdram rdram;
    xlate::test::ScriptedGame game{rdram};
    // Written by the game threads, one at a time; read after run().
    std::vector<std::string> timeline;

private:
    friend class Console;

    uint32_t task(const std::string& name, uint32_t flags, uint32_t framebuffer, uint32_t os_type) {
        const uint32_t t = next_task_;
        next_task_ += kTaskRecordStride;
        const uint32_t os_task = SchedulerTask::task.at(t);
        xlate::write(rdram, t, SchedulerTask::flags, flags);
        xlate::write(rdram, t, SchedulerTask::framebuffer, framebuffer);
        using kestrel::OSTaskRecord;
        xlate::write(rdram, os_task, OSTaskRecord::type, os_type);
        xlate::write(rdram, os_task, OSTaskRecord::flags, os_type == kestrel::kTaskTypeGraphics ? 2 : 0);
        // The data pointer names the task wherever the OS layer reports it.
        xlate::write(rdram, os_task, OSTaskRecord::data_ptr, t);
        xlate::write(rdram, os_task, OSTaskRecord::data_size, 0x100);
        if (os_type == kestrel::kTaskTypeGraphics) {
            xlate::write(rdram, os_task, OSTaskRecord::output_buff, 0x80600000);
            xlate::write(rdram, os_task, OSTaskRecord::output_buff_size, t + kTaskOutputEnd);
            rdram.set_u64(t + kTaskOutputEnd, 0x80610000);
        }
        xlate::write(rdram, t, SchedulerTask::reply_queue, done_queue_);
        xlate::write(rdram, t, SchedulerTask::reply_message, t + kTaskDoneMessage);
        xlate::write(rdram, t + kTaskDoneMessage, SchedulerMessage::type, SchedulerMessageType::task_done);
        names_[t] = name;
        done_names_[t + kTaskDoneMessage] = name;
        return t;
    }

    std::string name_of(uint32_t record) const {
        if (record == 0) {
            return "-";
        }
        const auto it = names_.find(record);
        return it != names_.end() ? it->second : hex(record);
    }

    moodycamel::LightweightSemaphore finish_audio_;
    std::map<uint32_t, std::string> names_;
    std::map<uint32_t, std::string> done_names_; // done message -> task name
    uint32_t done_queue_ = 0;
    uint32_t done_word_ = 0;
    uint32_t next_task_ = kTaskRecords;
    uint32_t next_client_ = kClientRecords;
    int32_t next_thread_id_ = 21;
};

// ---- The console ---------------------------------------------------------------

// The console's steps run on its own game thread. Each step notes one
// timeline line: "<step> -> rsp <task>, rdp <task>[, done <tasks>]".
class Console {
public:
    Console(SchedulerScene& scene, uint8_t* rdram, xlate_context* ctx)
        : scene_(scene), rdram_(rdram), ctx_(ctx), ticker_(rdram), runner_(renderer_, {}) {}

    // What the idle thread does: creates the scheduler with this many
    // retraces per VI message and keeps its command queue for submission.
    void create_scheduler(uint32_t fields = 1) {
        call(func_80000AB0, {kScheduler, kSchedulerStackTop, kSchedulerThreadPriority, kNtscMode}, {fields});
        xlate::wr_u32(rdram_, kSchedulerCommandQueueWord, call(func_80000CB4, {kScheduler}));
    }

    // Calls a game routine the way game code does, below the console's frame.
    uint32_t call(xlate_func_t* fn, std::initializer_list<uint32_t> args = {},
                  std::initializer_list<uint32_t> stack_args = {}) {
        xlate::test::CallArgs a;
        uint64_t* regs[] = {&a.a0, &a.a1, &a.a2, &a.a3};
        std::size_t i = 0;
        for (uint32_t v : args) {
            *regs[i++] = xlate::test::sx(v);
        }
        a.stack = stack_args;
        const gpr sp = ctx_->r29;
        a.sp = static_cast<uint32_t>(sp) - 0x40;
        const uint32_t v0 = xlate::test::call(fn, rdram_, *ctx_, a).v0_u32();
        ctx_->r29 = sp;
        return v0;
    }

    uint32_t word(uint32_t address) const { return xlate::rd_u32(rdram_, address); }

    void submit(uint32_t task) {
        call(func_80000618, {task});
        note_step("submit " + scene_.name_of(task));
    }

    // One VI tick after the game has started.
    void retrace() {
        ticker_.tick(++tick_, true);
        let_game_run();
        note_step("retrace");
    }

    // One batch of the graphics action queue: display lists, screen updates.
    void gfx() {
        const std::size_t before = display_lists().size();
        runner_.serve_batch(std::chrono::microseconds(0));
        let_game_run();
        std::vector<std::string> ran{"gfx"};
        const std::vector<uint32_t> lists = display_lists();
        for (std::size_t i = before; i < lists.size(); i++) {
            ran.push_back(scene_.name_of(lists[i]));
        }
        note_step(joined(ran));
    }

    // Lets the audio task on the SP Task Thread finish; once its SP event is
    // posted, the scheduler takes it.
    void audio() {
        scene_.finish_audio_.signal();
        const bool ran = wait_until([&] { return audio_runs_so_far().size() > audio_seen_; });
        const bool posted = ran && wait_until([] { return kestrel::pending_external_messages() > 0; });
        if (!posted) {
            ADD_FAILURE() << "no audio task finished on the SP Task Thread";
            note_step("audio none");
            return;
        }
        let_game_run();
        note_step("audio " + scene_.name_of(audio_runs_so_far()[audio_seen_++]));
    }

    // An event message posted straight into the interrupt queue.
    void event(uint32_t message, const std::string& label) {
        kestrel::enqueue_external_message(xlate::address_of(kScheduler, Scheduler::interrupt_queue), message, false,
                                          false);
        let_game_run();
        note_step(label);
    }

    // What a message call does first: delivers the pending external messages
    // and lets every game thread run that they woke.
    void let_game_run() {
        kestrel::deliver_external_messages(rdram_);
        kestrel::check_running_queue(rdram_);
    }

    // The registers of the latest screen update the renderer showed.
    kestrel::renderer::ViRegisters shown() const {
        kestrel::renderer::ViRegisters latest{};
        for (const xlate::test::RendererCall& c : xlate::test::renderer_log().calls()) {
            if (c.op == "update") {
                latest = c.registers;
            }
        }
        return latest;
    }

private:
    static std::vector<uint32_t> display_lists() {
        std::vector<uint32_t> out;
        for (const xlate::test::RendererCall& c : xlate::test::renderer_log().calls()) {
            if (c.op == "display_list") {
                out.push_back(c.task.data_ptr);
            }
        }
        return out;
    }

    void note_step(const std::string& step) {
        std::vector<std::string> done;
        while (kestrel::mesg_recv(rdram_, scene_.done_queue_, scene_.done_word_, false)) {
            const auto it = scene_.done_names_.find(word(scene_.done_word_));
            done.push_back(it != scene_.done_names_.end() ? it->second : hex(word(scene_.done_word_)));
        }
        std::string line = step + " -> rsp " +
                           scene_.name_of(word(xlate::address_of(kScheduler, Scheduler::rsp_task))) + ", rdp " +
                           scene_.name_of(word(xlate::address_of(kScheduler, Scheduler::rdp_task)));
        if (!done.empty()) {
            line += ", done " + joined(done);
        }
        scene_.timeline.push_back(line);
    }

    SchedulerScene& scene_;
    uint8_t* rdram_;
    xlate_context* ctx_;
    kestrel::ViTicker ticker_;
    xlate::test::RecordingRenderer renderer_;
    kestrel::GraphicsRunner runner_;
    uint64_t tick_ = 0;
    std::size_t audio_seen_ = 0;
};

inline void SchedulerScene::run(const std::function<void(Console&)>& scenario) {
    const xlate::test::ScriptedThread& console =
        game.thread("console", 20, kConsolePriority, [this, &scenario](uint8_t* r, xlate_context* ctx) {
            Console c(*this, r, ctx);
            scenario(c);
            game.finish();
        });
    game.run([&](uint8_t*, xlate_context*) { game.start(console); });
}

} // namespace brx::test
