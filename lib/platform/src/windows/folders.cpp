#include "platform/platform.h"
#include "windows_text.h"

#include <knownfolders.h>
#include <objbase.h>
#include <shlobj.h>
#include <vector>

namespace platform {

std::filesystem::path local_app_data_folder() {
    PWSTR folder = nullptr;
    const HRESULT result = SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder);
    std::filesystem::path path;
    if (SUCCEEDED(result) && folder != nullptr) {
        path = folder;
    }
    // The buffer is allocated even when the call fails.
    CoTaskMemFree(folder);
    return path;
}

namespace {
// The folder of a module's file; null is the executable.
std::filesystem::path folder_of_module(HMODULE module) {
    // Paths may exceed MAX_PATH; grow until the whole name fits (32,767
    // characters is the longest path Windows has).
    std::vector<wchar_t> buffer(MAX_PATH);
    for (;;) {
        const DWORD size = static_cast<DWORD>(buffer.size());
        const DWORD length = GetModuleFileNameW(module, buffer.data(), size);
        if (length == 0) {
            return {};
        }
        if (length < size) {
            return std::filesystem::path(std::wstring(buffer.data(), length)).parent_path();
        }
        if (buffer.size() >= 32768) {
            return {};
        }
        buffer.resize(buffer.size() * 2);
    }
}
} // namespace

std::filesystem::path program_folder() {
    return folder_of_module(nullptr);
}

std::filesystem::path module_folder(const void* address) {
    HMODULE module = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCWSTR>(address), &module)) {
        return {};
    }
    return folder_of_module(module);
}

} // namespace platform
