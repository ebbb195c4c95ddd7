/*
 * Loads a DLL, looks up its symbols and unloads it, keeping one module handle and the text of the
 * latest error. Opening closes the former library first, even if the new one then fails to load,
 * so symbols taken from it must no longer be used.
 */
#include "platform/platform.h"
#include "windows_text.h"

#include <utility>

namespace platform {

namespace {
HMODULE module_of(void* handle) {
    return static_cast<HMODULE>(handle);
}
} // namespace

bool DynamicLibrary::open(const std::filesystem::path& path, bool own_folder) {
    close();
    // With own_folder the DLL's dependencies are also searched for in the folder it lies in, which
    // requires an absolute path.
    handle_ = own_folder ? LoadLibraryExW(path.c_str(), nullptr,
                                          LOAD_LIBRARY_SEARCH_DEFAULT_DIRS | LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR)
                         : LoadLibraryW(path.c_str());
    if (handle_ == nullptr) {
        // Read at once, before the string work below can change it.
        const DWORD code = GetLastError();
        const std::u8string name = path.u8string();
        error_ = std::string(name.begin(), name.end()) + ": " + windows::system_error_text(code);
        return false;
    }
    error_.clear();
    return true;
}

void DynamicLibrary::close() {
    if (handle_ != nullptr) {
        FreeLibrary(module_of(handle_));
        handle_ = nullptr;
    }
}

void* DynamicLibrary::symbol(const char* name) const {
    if (handle_ == nullptr) {
        error_ = "library not open";
        return nullptr;
    }
    const FARPROC proc = GetProcAddress(module_of(handle_), name);
    if (proc == nullptr) {
        const DWORD code = GetLastError();
        error_ = std::string("symbol not found: ") + name + ": " + windows::system_error_text(code);
        return nullptr;
    }
    return reinterpret_cast<void*>(proc);
}

bool is_library_loaded(const char* file_name) {
    if (file_name == nullptr || file_name[0] == '\0') {
        return false;
    }
    return GetModuleHandleA(file_name) != nullptr;
}

} // namespace platform
