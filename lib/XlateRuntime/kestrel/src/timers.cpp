#include "kestrel/timers.h"

#include <chrono>
#include <thread>

#include <concurrentqueue/blockingconcurrentqueue.h>

#include "kestrel/kestrel.h"
#include "kestrel/threads.h"
#include "platform/platform.h"
#include "xlate/run_state.h"

namespace kestrel {

namespace {

constexpr uint32_t kTimerThreadPriorityClass = 3;
constexpr auto kExitPoll = std::chrono::milliseconds(100);

// What the Timer Thread would be asked to do; nothing queues one.
struct TimerAction {
    uint32_t timer = 0;
};

// Never destroyed: the detached thread may still wait on it at exit.
moodycamel::BlockingConcurrentQueue<TimerAction>& timer_actions() {
    static auto* queue = new moodycamel::BlockingConcurrentQueue<TimerAction>;
    return *queue;
}

} // namespace

void timer_thread_func(uint8_t* /*rdram*/) {
    set_native_thread_name("Timer Thread");
    set_native_thread_priority(kTimerThreadPriorityClass);
    TimerAction action;
    while (!xlate::is_exited()) {
        timer_actions().wait_dequeue_timed(action, kExitPoll);
    }
}

void init_timers(uint8_t* rdram) {
    platform::start_thread([rdram] { timer_thread_func(rdram); }).detach();
}

uint32_t osVirtualToPhysical(uint32_t address) {
    if (address >= 0x80000000u && address < 0xC0000000u) {
        return address & 0x1FFFFFFFu;
    }
    return address;
}

int32_t __osPiDeviceBusy() {
    return 0;
}

} // namespace kestrel
