// The fault handler and the per-thread fault stacks. The handler runs on the
// thread's alternate stack (so an overflowed stack can still be reported),
// writes with write(2) from fixed buffers and ends through the signal's own
// default action.
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <dlfcn.h>
#include <execinfo.h>
#include <sys/mman.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

#include "../common/crash_text.h"
#include "platform/platform.h"

namespace platform {

namespace {

constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE};
constexpr std::size_t kFaultStackSize = 128 * 1024;
constexpr int kMaxFaultFrames = 64;

// The fault path's only memory: one report at a time.
std::atomic<bool> g_reporting{false};
void* g_frames[kMaxFaultFrames + 8];
char g_line[1024];

void write_all(const char* text, std::size_t length) {
    while (length > 0) {
        const ssize_t n = write(STDERR_FILENO, text, length);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return;
        }
        text += n;
        length -= static_cast<std::size_t>(n);
    }
}

void write_text(const crash::Text& text) {
    write_all(g_line, text.length());
}

// The code Windows gives the same fault, so reports read alike on both hosts.
unsigned long windows_code(int signal, int code) {
    switch (signal) {
        case SIGILL:
            return 0xC000001D;
        case SIGFPE:
            switch (code) {
                case FPE_INTDIV:
                    return 0xC0000094;
                case FPE_INTOVF:
                    return 0xC0000095;
                case FPE_FLTDIV:
                    return 0xC000008E;
                case FPE_FLTOVF:
                    return 0xC0000091;
                case FPE_FLTUND:
                    return 0xC0000093;
                case FPE_FLTRES:
                    return 0xC000008F;
                default:
                    return 0xC0000090;
            }
        default:
            return 0xC0000005;
    }
}

const void* fault_pc(const ucontext_t* uc) {
#if defined(__x86_64__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return reinterpret_cast<const void*>(uc->uc_mcontext.pc);
#else
    (void)uc;
    return nullptr;
#endif
}

void print_access(int signal, const siginfo_t* info, const ucontext_t* uc) {
#if defined(__x86_64__)
    if (signal != SIGSEGV && signal != SIGBUS) {
        return;
    }
    // Bit 1 of the page-fault error code is set for a write.
    const bool write_access = (uc->uc_mcontext.gregs[REG_ERR] & 2) != 0;
    crash::Text t(g_line, sizeof(g_line));
    t.str("[brx]   access ").str(write_access ? "WRITE" : "READ").str(" address 0x");
    t.hex(reinterpret_cast<std::uintptr_t>(info->si_addr)).str("\n");
    write_text(t);
#else
    (void)signal, (void)info, (void)uc;
#endif
}

// The frames from the faulting instruction outwards: the handler's own and
// the kernel's signal frame are left out.
void print_fault_backtrace(const void* pc) {
    const int count = backtrace(g_frames, kMaxFaultFrames + 8);
    int first = 0;
    while (first < count && g_frames[first] != pc) {
        ++first;
    }
    int index = 0;
    if (first == count) {
        // The unwinder did not reach the signal frame: report the instruction alone.
        format_backtrace_frame(g_line, sizeof(g_line), index++, pc);
        write_all(g_line, std::strlen(g_line));
        first = count;
    }
    for (int i = first; i < count && index < kMaxFaultFrames; ++i) {
        format_backtrace_frame(g_line, sizeof(g_line), index++, g_frames[i]);
        write_all(g_line, std::strlen(g_line));
    }
}

const char* signal_name(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV";
        case SIGBUS:
            return "SIGBUS";
        case SIGILL:
            return "SIGILL";
        case SIGFPE:
            return "SIGFPE";
        default:
            return "a fault signal";
    }
}

// kill, tkill and sigqueue give a code of zero or below; the fields that
// would hold the faulting address then hold the sender.
bool sent_by_a_process(const siginfo_t* info) {
    return info->si_code <= 0;
}

void print_banner(int signal, const siginfo_t* info, const void* pc) {
    crash::Text t(g_line, sizeof(g_line));
    if (sent_by_a_process(info)) {
        t.str("\n==== [brx] signal ").str(signal_name(signal)).str(" sent by process ").dec(info->si_pid);
        t.str(" (user ").dec(info->si_uid).str(") while at ").pointer(pc).str(" ====\n");
    } else {
        t.str("\n==== [brx] unhandled exception 0x").hex(windows_code(signal, info->si_code), 8);
        t.str(" at ").pointer(pc).str(" ====\n");
    }
    write_text(t);
}

void fault_handler(int signal, siginfo_t* info, void* context) {
    if (g_reporting.exchange(true)) {
        // Another thread is reporting and will end the process.
        for (;;) {
            const timespec pause{1, 0};
            nanosleep(&pause, nullptr);
        }
    }
    const auto* uc = static_cast<const ucontext_t*>(context);
    const void* pc = fault_pc(uc);
    print_banner(signal, info, pc);
    if (!sent_by_a_process(info)) {
        print_access(signal, info, uc);
    }
    print_fault_backtrace(pc);
    const char end[] = "==== [brx] end backtrace ====\n";
    write_all(end, sizeof(end) - 1);

    // An 8-bit status cannot hold the code: end as the fault itself would.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    raise(signal);
}

// A thread's alternate signal stack, released when the thread ends.
class FaultStack {
public:
    FaultStack() {
        void* memory = mmap(nullptr, kFaultStackSize, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            return;
        }
        stack_t stack{};
        stack.ss_sp = memory;
        stack.ss_size = kFaultStackSize;
        if (sigaltstack(&stack, nullptr) != 0) {
            munmap(memory, kFaultStackSize);
            return;
        }
        memory_ = memory;
    }
    ~FaultStack() {
        if (memory_ == nullptr) {
            return;
        }
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        sigaltstack(&off, nullptr);
        munmap(memory_, kFaultStackSize);
    }
    FaultStack(const FaultStack&) = delete;
    FaultStack& operator=(const FaultStack&) = delete;

private:
    void* memory_ = nullptr;
};

} // namespace

std::size_t format_backtrace_frame(char* out, std::size_t size, int index, const void* address) {
    Dl_info info{};
    if (dladdr(address, &info) == 0) {
        return crash::backtrace_line(out, size, index, address, nullptr, nullptr, 0, 0);
    }
    return crash::backtrace_line(out, size, index, address, crash::file_name_of(info.dli_fname), info.dli_sname,
                                 reinterpret_cast<std::uintptr_t>(info.dli_saddr),
                                 reinterpret_cast<std::uintptr_t>(info.dli_fbase));
}

void install_crash_handlers() {
    crash::install_terminate_handler();

    // The first backtrace loads the unwinder and the first dladdr settles the
    // loader's tables; neither may happen for the first time inside a fault.
    void* warm[4];
    backtrace(warm, 4);
    char line[256];
    format_backtrace_frame(line, sizeof(line), 0, warm[0]);

    // The main thread keeps its fault stack for the life of the process.
    static FaultStack main_stack;
    struct sigaction action {};
    action.sa_sigaction = fault_handler;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kFaultSignals) {
        sigaction(signal, &action, nullptr);
    }
}

std::thread start_thread(std::function<void()> body) {
    return std::thread([body = std::move(body)] {
        FaultStack stack;
        body();
    });
}

} // namespace platform
