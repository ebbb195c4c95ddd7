#include "platform/platform.h"
#include "windows_text.h"

namespace platform {

namespace {
// Thread descriptions came with Windows 10 1607 and are missing from older
// mingw-w64 headers, so they are looked up in kernel32 at run time.
using SetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE thread, PCWSTR description);
using GetThreadDescriptionFn = HRESULT(WINAPI*)(HANDLE thread, PWSTR* description);

template <typename Fn>
Fn kernel32_function(const char* name) {
    const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
    if (kernel32 == nullptr) {
        return nullptr;
    }
    // void (*)() converts to any function type without a cast warning.
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(kernel32, name)));
}

// The last name given, for systems without thread descriptions.
thread_local std::string t_thread_name;

int windows_priority(ThreadPriority priority) {
    switch (priority) {
    case ThreadPriority::Idle: return THREAD_PRIORITY_IDLE;
    case ThreadPriority::Lowest:
        return THREAD_PRIORITY_LOWEST;
    case ThreadPriority::Low:
        return THREAD_PRIORITY_BELOW_NORMAL;
    case ThreadPriority::Normal: return THREAD_PRIORITY_NORMAL;
    case ThreadPriority::AboveNormal: return THREAD_PRIORITY_ABOVE_NORMAL;
    case ThreadPriority::High: return THREAD_PRIORITY_HIGHEST;
    case ThreadPriority::TimeCritical: return THREAD_PRIORITY_TIME_CRITICAL;
    }
    return THREAD_PRIORITY_NORMAL;
}
} // namespace

void set_current_thread_name(std::string_view name) {
    // Windows keeps long names whole; only an embedded terminator ends one.
    name = name.substr(0, name.find('\0'));
    t_thread_name.assign(name);
    static const auto set_description = kernel32_function<SetThreadDescriptionFn>("SetThreadDescription");
    if (set_description != nullptr) {
        set_description(GetCurrentThread(), windows::utf8_to_wide(name).c_str());
    }
}

std::string get_current_thread_name() {
    static const auto get_description = kernel32_function<GetThreadDescriptionFn>("GetThreadDescription");
    if (get_description != nullptr) {
        PWSTR description = nullptr;
        if (SUCCEEDED(get_description(GetCurrentThread(), &description)) && description != nullptr) {
            std::string name = windows::wide_to_utf8(description);
            LocalFree(description);
            return name;
        }
    }
    return t_thread_name;
}

bool set_current_thread_priority(ThreadPriority priority) {
    return SetThreadPriority(GetCurrentThread(), windows_priority(priority)) != 0;
}

std::uint32_t current_thread_id() {
    return static_cast<std::uint32_t>(GetCurrentThreadId());
}

} // namespace platform
