// The "SP Task Thread": runs every RSP task that is not a graphics task (the
// game's audio tasks) through the runtime's task runner, one at a time.
#include <cstdio>

#include "event_state.h"
#include "kestrel/events.h"
#include "kestrel/kestrel.h"
#include "kestrel/threads.h"

namespace kestrel {

namespace {
constexpr uint32_t kTaskThreadPriorityClass = 1;
} // namespace

void task_thread_func(uint8_t* rdram, moodycamel::LightweightSemaphore* ready) {
    set_native_thread_name("SP Task Thread");
    set_native_thread_priority(kTaskThreadPriorityClass);
    ready->signal();

    auto& tasks = event_state().tasks;
    while (true) {
        const OSTask* task = nullptr;
        tasks.wait_dequeue(task);
        if (task == nullptr) {
            return;
        }
        // A runner that is missing cannot run the task: as fatal as one that fails.
        const auto& rsp = get_rsp_callbacks();
        if (rsp.run_task != nullptr && rsp.run_task(rdram, task)) {
            sp_complete();
            continue;
        }
        std::fprintf(stderr, "Failed to execute task type: %u\n", task->type);
        kestrel::quick_exit(BRX_KESTREL_SOURCE "/src/task_thread.cpp", __LINE__, "task_thread_func", 1);
    }
}

} // namespace kestrel
