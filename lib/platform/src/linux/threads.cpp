#include "platform/platform.h"

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

// Linux keeps 15 bytes of a thread name; a longer one is cut to fit.
void set_current_thread_name(std::string_view name) {
    char buf[16] = {};
    name.copy(buf, sizeof(buf) - 1);
    pthread_setname_np(pthread_self(), buf);
}

std::string get_current_thread_name() {
    char buf[16] = {};
    pthread_getname_np(pthread_self(), buf, sizeof(buf));
    return buf;
}

bool set_current_thread_priority(ThreadPriority priority) {
    // Ordinary users may only lower their niceness-based priority; raising
    // is refused without privileges, which is reported but harmless.
    int nice_value = 0;
    switch (priority) {
    case ThreadPriority::Idle: nice_value = 19; break;
    case ThreadPriority::Low: nice_value = 10; break;
    case ThreadPriority::Normal: nice_value = 0; break;
    case ThreadPriority::AboveNormal: nice_value = -5; break;
    case ThreadPriority::High: nice_value = -10; break;
    case ThreadPriority::TimeCritical: nice_value = -20; break;
    }
    const pid_t tid = static_cast<pid_t>(syscall(SYS_gettid));
    return setpriority(PRIO_PROCESS, static_cast<id_t>(tid), nice_value) == 0;
}

std::uint32_t current_thread_id() {
    return static_cast<std::uint32_t>(syscall(SYS_gettid));
}

} // namespace platform
