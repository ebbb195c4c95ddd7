// The host operating system as the rest of the program sees it. Linux and
// Windows each implement this header; nothing above it names either one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace platform {

// ---- Address space -------------------------------------------------------

// Reserves `size` bytes of address space with no access. Null on failure.
void* reserve_address_space(std::size_t size);
// Makes [addr, addr + size) readable and writable; addr and size page-aligned.
bool protect_read_write(void* addr, std::size_t size);
// Releases a whole reservation made by reserve_address_space.
bool release_address_space(void* addr, std::size_t size);
std::size_t page_size();

// ---- Standard streams and console ----------------------------------------

// True when neither standard output nor standard error refers to anything.
bool std_streams_missing();
// Opens a console window (or the controlling terminal) and points standard
// output and standard error at it. False when there is none to open.
bool open_console();
// Creates `path` anew and points standard output and standard error at it.
// The streams stay as they were when the file cannot be created.
bool redirect_std_streams(const std::filesystem::path& path);

// ---- Timing --------------------------------------------------------------

// Asks for 1 ms scheduler granularity. Never lowered again.
void raise_timer_resolution();

// ---- Threads -------------------------------------------------------------

enum class ThreadPriority { Idle, Low, Normal, AboveNormal, High, TimeCritical };

// Names the calling thread. Names longer than the host allows are cut, never dropped.
void set_current_thread_name(std::string_view name);
std::string get_current_thread_name();
bool set_current_thread_priority(ThreadPriority priority);
std::uint32_t current_thread_id();

// ---- Stack traces ----------------------------------------------------------

// Fills `frames` with up to `max` return addresses of the calling thread's
// stack, innermost first, leaving out this function itself. Returns how many.
std::size_t capture_return_addresses(void** frames, std::size_t max);
// Where the running executable is loaded; return addresses are reported as
// offsets from it.
const void* program_load_address();

// ---- Folders -------------------------------------------------------------

// The per-user folder for application data (XDG data home on Linux,
// LOCALAPPDATA on Windows). Empty when it cannot be found.
std::filesystem::path local_app_data_folder();
// The folder that holds the running executable. Empty when it cannot be found.
std::filesystem::path program_folder();

// ---- Files ---------------------------------------------------------------

// Creates or truncates `path`, writes all `size` bytes and flushes them to the
// device, checking every step. False with the host's reason in `error` when a
// step fails; the file may then hold part of the bytes.
bool write_file_synced(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error);
// Flushes a folder's entries (a file renamed into it) to the device. True
// where the host keeps them durable by itself.
bool sync_folder(const std::filesystem::path& folder, std::string& error);

// ---- Graphics -------------------------------------------------------------

// Creates one Direct3D 12 device on the first adapter that accepts one and
// releases it again, reporting each adapter tried. Does nothing where there
// is no Direct3D 12.
void prime_d3d12(void (*report)(unsigned adapter, bool device_created));

// ---- Dynamic libraries ---------------------------------------------------

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    bool open(const std::filesystem::path& path);
    void close();
    bool is_open() const { return handle_ != nullptr; }
    void* symbol(const char* name) const;
    // Text of the last failure of open() or symbol().
    const std::string& error() const { return error_; }

private:
    void* handle_ = nullptr;
    mutable std::string error_;
};

// True when a library of this file name is already loaded into the process.
bool is_library_loaded(const char* file_name);

} // namespace platform
