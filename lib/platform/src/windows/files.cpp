#include "platform/platform.h"
#include "windows_text.h"

#include <algorithm>
#include <limits>

namespace platform {

namespace {
std::string host_error(const char* step, const std::filesystem::path& path, DWORD code) {
    const std::u8string name = path.u8string();
    return std::string(step) + " \"" + std::string(name.begin(), name.end()) + "\": " +
           windows::system_error_text(code);
}
} // namespace

bool write_file_synced(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = host_error("open", path, GetLastError());
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        if (!WriteFile(file, bytes + done, chunk, &written, nullptr) || written == 0) {
            error = host_error("write", path, GetLastError());
            CloseHandle(file);
            return false;
        }
        done += written;
    }
    if (!FlushFileBuffers(file)) {
        error = host_error("flush", path, GetLastError());
        CloseHandle(file);
        return false;
    }
    if (!CloseHandle(file)) {
        error = host_error("close", path, GetLastError());
        return false;
    }
    return true;
}

bool sync_folder(const std::filesystem::path&, std::string&) {
    // NTFS journals the rename itself; a folder handle cannot be flushed.
    return true;
}

} // namespace platform
