#include "platform/platform.h"

#include <algorithm>
#include <cerrno>
#include <pthread.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {
// Linux keeps 15 bytes of a thread name (16 with the terminator).
constexpr std::size_t kMaxThreadNameBytes = 15;

pid_t current_tid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

// The niceness the process started with. Priorities are offsets from it, as
// thread priorities on Windows are relative to the process's priority class.
// Read during static initialisation, on the main thread, before any thread
// has changed its own.
int read_process_nice() {
    errno = 0;
    const int value = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return errno == 0 ? value : 0;
}
const int g_process_nice = read_process_nice();

int nice_offset(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle: return 19;
    case ThreadPriority::Lowest:
        return 15;
    case ThreadPriority::Low: return 10;
    case ThreadPriority::Normal: return 0;
    case ThreadPriority::AboveNormal: return -5;
    case ThreadPriority::High: return -10;
    case ThreadPriority::TimeCritical: return -20;
    }
    return 0;
}
} // namespace

void set_current_thread_name(std::string_view name) {
    name = name.substr(0, name.find('\0'));
    std::size_t length = std::min(name.size(), kMaxThreadNameBytes);
    // Never leave half of a UTF-8 sequence at the end of a cut name.
    if (length < name.size()) {
        while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0) == 0x80) {
            length--;
        }
    }
    char buf[kMaxThreadNameBytes + 1] = {};
    name.copy(buf, length);
    pthread_setname_np(pthread_self(), buf);
}

std::string get_current_thread_name() {
    char buf[kMaxThreadNameBytes + 1] = {};
    if (pthread_getname_np(pthread_self(), buf, sizeof(buf)) != 0) {
        return {};
    }
    return buf;
}

bool set_current_thread_priority(ThreadPriority priority) {
    // Each Linux thread has a niceness of its own, addressed by its thread id.
    // Ordinary users may only lower it; raising is refused without
    // privileges, which is reported but harmless.
    const int nice_value = std::clamp(g_process_nice + nice_offset(priority), -20, 19);
    return setpriority(PRIO_PROCESS, static_cast<id_t>(current_tid()), nice_value) == 0;
}

std::uint32_t current_thread_id() {
    return static_cast<std::uint32_t>(current_tid());
}

} // namespace platform
