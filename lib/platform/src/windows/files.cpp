/*
 * Reads regular files up to a size limit, writes new files and renames without replacing. A read
 * checks the opened handle and then hands a chunk reader to the caller's function. A new file goes
 * through create, write and finish in that order, and a step without an open handle fails.
 * Failures that carry a system code are turned into a text naming the step and the path.
 */
#include "platform/platform.h"
#include "windows_text.h"

#include "../common/bounded_read.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <utility>

namespace platform {

namespace {

// The code is an argument so that it is read before the string work here can change it. The result
// looks like: open "a.txt": and then the system's text.
std::string host_error(const char* step, const std::filesystem::path& path, DWORD code) {
    const std::u8string name = path.u8string();
    return std::string(step) + " \"" + std::string(name.begin(), name.end()) + "\": " +
           windows::system_error_text(code);
}

// Reasons that say nothing about the file itself, so they may pass.
FileReadStatus failure_status(DWORD code) {
    switch (code) {
        case ERROR_TOO_MANY_OPEN_FILES:
        case ERROR_NOT_ENOUGH_MEMORY:
        case ERROR_OUTOFMEMORY:
        case ERROR_NO_SYSTEM_RESOURCES:
        case ERROR_SHARING_VIOLATION:
        case ERROR_LOCK_VIOLATION:
        case ERROR_IO_DEVICE:
            return FileReadStatus::Unavailable;
        // ERROR_ACCESS_DENIED, for one, lands here and counts as lasting.
        default:
            return FileReadStatus::Failed;
    }
}

// Tests only for INVALID_HANDLE_VALUE, which is how CreateFileW reports failure. Copying is
// deleted so that a handle is closed once.
class Handle {
public:
    explicit Handle(HANDLE handle) : handle_(handle) {}
    ~Handle() {
        if (handle_ != INVALID_HANDLE_VALUE) {
            CloseHandle(handle_);
        }
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE get() const { return handle_; }

private:
    HANDLE handle_;
};

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

} // namespace

// Opens and checks a regular file within the limit, then lets `run` read it
// through the handle with its size as it was at the open.
FileReadStatus files::read_regular(const std::filesystem::path& path, std::size_t limit, std::string& error,
                                   const files::ReadRun& run) {
    const Handle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.get() == INVALID_HANDLE_VALUE) {
        // Saved first, because GetFileAttributesW below may overwrite the last error.
        const DWORD code = GetLastError();
        if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND) {
            return FileReadStatus::Missing;
        }
        // A folder cannot be opened without backup semantics.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
            return FileReadStatus::NotRegular;
        }
        error = host_error("open", path, code);
        return failure_status(code);
    }
    // Pipes and devices are no files on a disk.
    if (GetFileType(file.get()) != FILE_TYPE_DISK) {
        return FileReadStatus::NotRegular;
    }
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(file.get(), &size)) {
        const DWORD code = GetLastError();
        error = host_error("size", path, code);
        return failure_status(code);
    }
    const auto known = static_cast<std::uintmax_t>(size.QuadPart);
    // A file of exactly the limit still passes.
    if (known > limit) {
        return FileReadStatus::TooLarge;
    }
    // The reader borrows the open file and the error text, so run must not keep it beyond the
    // call. A success with got at 0 means the end of the file. Requests are capped at 1 GiB
    // because ReadFile takes a 32-bit count: uncapped, 4 GiB would be cast to 0 and look like the
    // end.
    return run(known, [&](std::uint8_t* into, std::size_t size, std::size_t& got, FileReadStatus& failure) {
        DWORD read = 0;
        if (!ReadFile(file.get(), into, static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30)), &read, nullptr)) {
            const DWORD code = GetLastError();
            error = host_error("read", path, code);
            failure = failure_status(code);
            return false;
        }
        got = read;
        return true;
    });
}

void NewFile::close() {
    if (handle_ != -1) {
        CloseHandle(as_handle(handle_));
        handle_ = -1;
    }
}

// Any file already at the path is removed, and a missing one is no error. The path is kept for the
// messages of write and finish.
bool NewFile::create(const std::filesystem::path& path, std::string& error) {
    close();
    path_ = path;
    // DeleteFileW removes a link itself, never what it points to.
    if (!DeleteFileW(path.c_str())) {
        const DWORD code = GetLastError();
        if (code != ERROR_FILE_NOT_FOUND && code != ERROR_PATH_NOT_FOUND) {
            error = host_error("remove", path, code);
            return false;
        }
    }
    // CREATE_NEW fails on anything that appeared meanwhile, a link included.
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        error = host_error("create", path, GetLastError());
        return false;
    }
    handle_ = reinterpret_cast<std::intptr_t>(file);
    return true;
}

bool NewFile::write(const void* data, std::size_t size, std::string& error) {
    if (handle_ == -1) {
        error = host_error("write", path_, ERROR_INVALID_HANDLE);
        return false;
    }
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // A 5 GiB write goes out as 4294967295 bytes and then 1073741825.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size - done, std::numeric_limits<DWORD>::max()));
        DWORD written = 0;
        // Zero bytes written counts as failure, or the loop might never end. Earlier chunks stay
        // in the file.
        if (!WriteFile(as_handle(handle_), bytes + done, chunk, &written, nullptr) || written == 0) {
            error = host_error("write", path_, GetLastError());
            return false;
        }
        done += written;
    }
    return true;
}

bool NewFile::finish(std::string& error) {
    if (handle_ == -1) {
        error = host_error("flush", path_, ERROR_INVALID_HANDLE);
        return false;
    }
    // The member is emptied before anything can fail, so neither close() nor a second finish()
    // touches this handle again.
    HANDLE file = as_handle(std::exchange(handle_, -1));
    if (!FlushFileBuffers(file)) {
        // The text is built before CloseHandle, which could replace the flush's error code.
        error = host_error("flush", path_, GetLastError());
        CloseHandle(file);
        return false;
    }
    if (!CloseHandle(file)) {
        error = host_error("close", path_, GetLastError());
        return false;
    }
    return true;
}

bool sync_folder(const std::filesystem::path&, std::string&) {
    // NTFS journals the rename itself; a folder handle cannot be flushed.
    return true;
}

// MOVEFILE_WRITE_THROUGH holds the return back until the move has reached the disk. Copying is not
// allowed by the flags, so a move to another volume fails.
RenameStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error) {
    // Without MOVEFILE_REPLACE_EXISTING the move fails on an existing name.
    if (MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_WRITE_THROUGH)) {
        return RenameStatus::Ok;
    }
    const DWORD code = GetLastError();
    if (code == ERROR_ALREADY_EXISTS || code == ERROR_FILE_EXISTS) {
        return RenameStatus::TargetExists;
    }
    error = host_error("rename", from, code);
    return RenameStatus::Failed;
}

} // namespace platform
