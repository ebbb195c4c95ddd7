// The stack sampler: every other thread copies its own return addresses in a
// signal handler and goes on at once; the sampler symbolises and prints only
// afterwards, so a thread caught inside the output or heap lock never holds
// the sample up for longer than it keeps that lock.
#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <execinfo.h>
#include <mutex>
#include <sys/syscall.h>
#include <thread>
#include <ucontext.h>
#include <unistd.h>
#include <vector>

#include "platform/platform.h"
#include "sample_slot.h"

namespace platform {

namespace {

constexpr auto kAnswerTimeout = std::chrono::milliseconds(500);

sampler::SampleSlot g_slot;

int sample_signal() {
    return SIGRTMIN + 4;
}

pid_t own_tid() {
    return static_cast<pid_t>(syscall(SYS_gettid));
}

const void* interrupted_pc(void* context) {
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void*>(static_cast<ucontext_t*>(context)->uc_mcontext.pc);
#else
    (void)context;
    return nullptr;
#endif
}

// The request's sequence number comes with the signal.
void sample_handler(int, siginfo_t* info, void* context) {
    const int saved_errno = errno;
    const auto sequence = static_cast<std::uint32_t>(info->si_value.sival_int);
    if (info->si_code == SI_QUEUE && g_slot.begin_answer(sequence)) {
        void* raw[sampler::SampleSlot::kFrames + 8];
        const int n = backtrace(raw, sampler::SampleSlot::kFrames + 8);
        // Leave out this handler and the kernel's signal frame.
        const void* pc = interrupted_pc(context);
        int first = 0;
        while (first < n && raw[first] != pc) {
            ++first;
        }
        if (first == n) {
            first = n < 2 ? 0 : 2;
        }
        g_slot.finish_answer(sequence, raw + first, n - first);
    }
    errno = saved_errno;
}

// Signals `tid` with the request's sequence number as the signal's value.
bool send_request(pid_t tid, std::uint32_t sequence) {
    siginfo_t info{};
    info.si_signo = sample_signal();
    info.si_code = SI_QUEUE;
    info.si_pid = getpid();
    info.si_uid = getuid();
    info.si_value.sival_int = static_cast<int>(sequence);
    return syscall(SYS_rt_tgsigqueueinfo, getpid(), tid, sample_signal(), &info) == 0;
}

std::vector<pid_t> other_threads() {
    std::vector<pid_t> threads;
    DIR* dir = opendir("/proc/self/task");
    if (dir == nullptr) {
        return threads;
    }
    const pid_t self = own_tid();
    while (const dirent* entry = readdir(dir)) {
        char* end = nullptr;
        const long tid = std::strtol(entry->d_name, &end, 10);
        if (end != entry->d_name && *end == '\0' && tid > 0 && tid != self) {
            threads.push_back(static_cast<pid_t>(tid));
        }
    }
    closedir(dir);
    return threads;
}

struct Sample {
    pid_t tid;
    std::vector<void*> frames;
};

// Asks one thread for its addresses; false when it did not answer in time
// (it has ended, or blocks the signal).
bool take_sample(pid_t tid, Sample& out) {
    const std::uint32_t sequence = g_slot.arm();
    if (!send_request(tid, sequence)) {
        g_slot.expire(sequence);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + kAnswerTimeout;
    while (!g_slot.filled(sequence)) {
        if (std::chrono::steady_clock::now() >= deadline && g_slot.expire(sequence)) {
            return false;
        }
        // Past the deadline the answer has begun; it finishes without waiting on anything.
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    out.tid = tid;
    out.frames.assign(g_slot.frames(), g_slot.frames() + g_slot.count());
    return true;
}

} // namespace

void sample_other_threads() {
    static std::mutex one_sample_at_a_time;
    std::lock_guard lock(one_sample_at_a_time);

    // Load the unwinder here, not in a sampled thread's handler.
    void* warm[2];
    backtrace(warm, 2);
    struct sigaction action {};
    action.sa_sigaction = sample_handler;
    action.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(sample_signal(), &action, nullptr);

    std::vector<Sample> samples;
    for (pid_t tid : other_threads()) {
        Sample sample;
        if (take_sample(tid, sample)) {
            samples.push_back(std::move(sample));
        }
    }

    char line[1024];
    for (const Sample& sample : samples) {
        std::fprintf(stderr, "[brx][sample] thread %lu:\n", static_cast<unsigned long>(sample.tid));
        for (std::size_t i = 0; i < sample.frames.size(); ++i) {
            format_backtrace_frame(line, sizeof(line), static_cast<int>(i), sample.frames[i]);
            std::fputs(line, stderr);
        }
    }
    std::fputs("[brx][sample] done\n", stderr);
    std::fflush(stderr);
}

} // namespace platform
