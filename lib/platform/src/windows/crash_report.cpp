// The unhandled-exception filter, backtraces through DbgHelp and the stack
// sampler. The sampler copies raw addresses while a thread is suspended and
// symbolises only after resuming it: a thread stopped inside the heap or the
// output lock would otherwise stop the sampler too.
#include <cstdio>
#include <mutex>
#include <vector>

#include "../common/crash_text.h"
#include "platform/platform.h"
#include "windows_text.h"

#include <dbghelp.h>
#include <tlhelp32.h>

namespace platform {

namespace {

constexpr int kMaxFrames = 64;
constexpr int kSampleFrames = 16;

std::once_flag g_symbols_once;

// SymFromAddr needs the session opened here, and format_backtrace_frame does not open it, so the
// filter and the sampler both call this before they print.
void init_symbols() {
    std::call_once(g_symbols_once, [] {
        SymSetOptions(SYMOPT_UNDNAME | SYMOPT_DEFERRED_LOADS | SYMOPT_LOAD_LINES);
        SymInitialize(GetCurrentProcess(), nullptr, TRUE);
    });
}

void print_line(int index, const void* address) {
    char line[1024];
    format_backtrace_frame(line, sizeof(line), index, address);
    std::fputs(line, stderr);
}

// Walks a stopped or faulting thread's stack from its register record,
// using only the unwind tables (no heap, no DbgHelp lock).
int walk_frames(CONTEXT context, void** frames, int max) {
    // The context is a copy, so unwinding it leaves the thread's real registers alone. Each turn
    // records Rip and then replaces the registers with the caller's; a Rip of zero marks the end
    // of the stack.
    int count = 0;
    while (count < max && context.Rip != 0) {
        frames[count++] = reinterpret_cast<void*>(context.Rip);
        DWORD64 image_base = 0;
        RUNTIME_FUNCTION* function = RtlLookupFunctionEntry(context.Rip, &image_base, nullptr);
        if (function == nullptr) {
            // A leaf function: the return address is on top of the stack.
            context.Rip = *reinterpret_cast<DWORD64*>(context.Rsp);
            // Together with the line above this does what a ret instruction would: take the 8-byte
            // return address and step over it.
            context.Rsp += 8;
            continue;
        }
        void* handler_data = nullptr;
        DWORD64 establisher = 0;
        // Writes the caller's Rip, Rsp and saved registers back into the context for the next
        // turn. UNW_FLAG_NHANDLER asks for no exception handler, so none is looked up.
        RtlVirtualUnwind(UNW_FLAG_NHANDLER, image_base, context.Rip, function, &context, &handler_data, &establisher,
                         nullptr);
    }
    return count;
}

// Walks from the context record of the fault, so frame 0 is the faulting instruction and not this
// filter. The exception code and address are printed before any symbol work starts.
LONG WINAPI unhandled_exception_filter(EXCEPTION_POINTERS* info) {
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    std::fprintf(stderr, "\n==== [brx] unhandled exception 0x%08lX at %p ====\n",
                 static_cast<unsigned long>(record->ExceptionCode), record->ExceptionAddress);
    // For an access violation the second parameter is the address that was touched; the count is
    // checked because both entries are read.
    if (record->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record->NumberParameters >= 2) {
        std::fprintf(stderr, "[brx]   access %s address 0x%llX\n",
                     record->ExceptionInformation[0] != 0 ? "WRITE" : "READ",
                     static_cast<unsigned long long>(record->ExceptionInformation[1]));
    }
    init_symbols();
    void* frames[kMaxFrames];
    const int count = walk_frames(*info->ContextRecord, frames, kMaxFrames);
    for (int i = 0; i < count; ++i) {
        print_line(i, frames[i]);
    }
    std::fputs("==== [brx] end backtrace ====\n", stderr);
    std::fflush(stderr);
    // Lets the process end without the system's own error dialog.
    return EXCEPTION_EXECUTE_HANDLER;
}

struct Sample {
    DWORD id;
    std::vector<void*> frames;
};

// Nothing between SuspendThread and ResumeThread may allocate or print, as the stopped thread may
// hold the lock that needs. The addresses therefore go into an array on this stack, and the vector
// is filled only after the resume.
bool take_sample(DWORD thread_id, Sample& out) {
    HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION | THREAD_GET_CONTEXT | THREAD_SUSPEND_RESUME, FALSE, thread_id);
    if (thread == nullptr) {
        return false;
    }
    bool ok = false;
    if (SuspendThread(thread) != static_cast<DWORD>(-1)) {
        CONTEXT context{};
        // The flags choose which registers are fetched and must be set before the call; the
        // unwinder needs the control and integer ones.
        context.ContextFlags = CONTEXT_FULL;
        void* frames[kSampleFrames];
        int count = 0;
        // SuspendThread can return before the thread has really stopped; GetThreadContext waits
        // for that. If it fails, the thread is still resumed and count stays 0.
        if (GetThreadContext(thread, &context)) {
            count = walk_frames(context, frames, kSampleFrames);
            ok = true;
        }
        ResumeThread(thread);
        out.id = thread_id;
        out.frames.assign(frames, frames + count);
    }
    CloseHandle(thread);
    return ok;
}

} // namespace

// Module and symbol are looked up separately, and whichever is not found is passed on as a null
// name. The module handle is borrowed without raising its reference count, so it must not be freed
// here.
std::size_t format_backtrace_frame(char* out, std::size_t size, int index, const void* address) {
    HMODULE module = nullptr;
    char module_path[MAX_PATH] = {};
    const char* module_name = nullptr;
    if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           static_cast<LPCSTR>(address), &module) &&
        GetModuleFileNameA(module, module_path, MAX_PATH) > 0) {
        module_name = crash::file_name_of(module_path);
    }
    // SYMBOL_INFO ends in a name array that runs on past the struct, so the extra 512 bytes hold
    // up to 511 characters and the terminator.
    alignas(SYMBOL_INFO) char symbol_buffer[sizeof(SYMBOL_INFO) + 512] = {};
    auto* symbol = reinterpret_cast<SYMBOL_INFO*>(symbol_buffer);
    symbol->SizeOfStruct = sizeof(SYMBOL_INFO);
    symbol->MaxNameLen = 511;
    DWORD64 displacement = 0;
    const auto addr = reinterpret_cast<DWORD64>(address);
    const char* name = SymFromAddr(GetCurrentProcess(), addr, &displacement, symbol) ? symbol->Name : nullptr;
    // Taking the displacement off gives the symbol's start: address 0x1050 with displacement 0x50
    // gives 0x1000.
    return crash::backtrace_line(out, size, index, address, module_name, name,
                                 static_cast<std::uintptr_t>(addr - displacement),
                                 reinterpret_cast<std::uintptr_t>(module));
}

void install_crash_handlers() {
    crash::install_terminate_handler();
    SetUnhandledExceptionFilter(unhandled_exception_filter);
    // Room for the filter after a stack overflow on this thread.
    ULONG guarantee = 64 * 1024;
    // The guarantee holds for the calling thread only; start_thread sets the same 65536 bytes for
    // the threads it creates.
    SetThreadStackGuarantee(&guarantee);
}

// The guarantee has to be set inside the new thread, before body runs. An exception that leaves
// body ends in std::terminate, as with a plain std::thread.
std::thread start_thread(std::function<void()> body) {
    return std::thread([body = std::move(body)] {
        ULONG guarantee = 64 * 1024;
        SetThreadStackGuarantee(&guarantee);
        body();
    });
}

void sample_other_threads() {
    static std::mutex one_sample_at_a_time;
    // Without the lock two samplers could suspend each other and neither would go on to resume the
    // other.
    std::lock_guard lock(one_sample_at_a_time);
    init_symbols();
    std::vector<Sample> samples;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot != INVALID_HANDLE_VALUE) {
        THREADENTRY32 entry{};
        // Thread32First fails unless the size is filled in.
        entry.dwSize = sizeof(entry);
        const DWORD process = GetCurrentProcessId();
        const DWORD self = GetCurrentThreadId();
        for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
            Sample sample;
            // The snapshot lists the threads of the whole system, hence the owner check. The
            // calling thread is left out because suspending itself would stop it for good.
            if (entry.th32OwnerProcessID == process && entry.th32ThreadID != self &&
                take_sample(entry.th32ThreadID, sample)) {
                samples.push_back(std::move(sample));
            }
        }
        CloseHandle(snapshot);
    }
    for (const Sample& sample : samples) {
        std::fprintf(stderr, "[brx][sample] thread %lu:\n", static_cast<unsigned long>(sample.id));
        for (std::size_t i = 0; i < sample.frames.size(); ++i) {
            print_line(static_cast<int>(i), sample.frames[i]);
        }
    }
    std::fputs("[brx][sample] done\n", stderr);
    std::fflush(stderr);
}

const char* graphics_debugger_library() {
    return "renderdoc.dll";
}

void* find_loaded_library_symbol(const char* file_name, const char* symbol) {
    if (file_name == nullptr || symbol == nullptr) {
        return nullptr;
    }
    // GetModuleHandle never loads; only a module already there answers.
    HMODULE module = GetModuleHandleA(file_name);
    if (module == nullptr) {
        return nullptr;
    }
    // No reference to the module is taken, so the address is good only while something else keeps
    // the library loaded.
    return reinterpret_cast<void*>(GetProcAddress(module, symbol));
}

} // namespace platform
