// The host operating system as the rest of the program sees it. Linux and
// Windows each implement this header; nothing above it names either one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace platform {

// ---- Address space -------------------------------------------------------

// Reserves `size` bytes of address space with no access. Null on failure.
void* reserve_address_space(std::size_t size);
// Makes [addr, addr + size) readable and writable; addr and size page-aligned.
bool protect_read_write(void* addr, std::size_t size);
// Makes [addr, addr + size) readable and executable, no longer writable.
bool protect_read_execute(void* addr, std::size_t size);
// Releases a whole reservation made by reserve_address_space.
bool release_address_space(void* addr, std::size_t size);
std::size_t page_size();
// Copies `size` bytes over code that may be running elsewhere later: the
// pages covering the range are made readable, writable and executable for the
// copy and then get their former protection back. False, with nothing copied,
// when the host refuses a step or the former protection cannot be read.
bool write_code(void* code, const void* bytes, std::size_t size);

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

// Low is one step below normal, Lowest two (the two steps Windows has there).
enum class ThreadPriority { Idle, Lowest, Low, Normal, AboveNormal, High, TimeCritical };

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

// ---- Crash reports and diagnostics -------------------------------------------

// Installs the last-resort handlers for the process: the terminate handler
// (banner, the exception in flight, a backtrace, status 2) and the fault
// handler (banner with the fault's Windows code, a backtrace, then the
// fault's own ending). Gives the calling thread a fault stack and warms up
// the unwinder, so the fault path itself needs no loader or heap work.
void install_crash_handlers();
// Starts a thread with a fault stack of its own (a stack overflow on it is
// still reported). Every thread the program starts should come from here.
std::thread start_thread(std::function<void()> body);
// One backtrace line for `address` into `out`, cut to `size` - 1 bytes and
// terminated; returns its length. Async-signal-safe on Linux: no stdio, no heap.
std::size_t format_backtrace_frame(char* out, std::size_t size, int index, const void* address);
// One stack sample of every other thread of the process on standard error:
// "[brx][sample] thread <id>:" with up to 16 frames each, then "[brx][sample] done".
// A thread is stopped only while its return addresses are copied; a thread
// that does not answer in time is left out.
void sample_other_threads();
// The file name of the graphics debugger's in-application library.
const char* graphics_debugger_library();
// A symbol of a library that is already loaded, looked up without loading
// it. Null when the library or the symbol is missing.
void* find_loaded_library_symbol(const char* file_name, const char* symbol);

// ---- Folders -------------------------------------------------------------

// The per-user folder for application data (XDG data home on Linux,
// LOCALAPPDATA on Windows). Empty when it cannot be found.
std::filesystem::path local_app_data_folder();
// The folder that holds the running executable. Empty when it cannot be found.
std::filesystem::path program_folder();
// The folder of the executable or shared library whose code holds `address`
// (a function of that module). Empty when it cannot be found.
std::filesystem::path module_folder(const void* address);

// ---- Files ---------------------------------------------------------------

enum class FileReadStatus {
    Ok,
    Missing,     // nothing at the path
    NotRegular,  // a folder, FIFO, device or socket: refused unread
    TooLarge,    // longer than the limit
    Unavailable, // the host could not read it at the moment (no descriptor or memory free, an I/O error): it may be fine
    Failed,      // the host refused to open or read it
};

const char* file_read_status_text(FileReadStatus status);

// Reads a whole regular file of at most `limit` bytes into `out` (left empty
// unless Ok). Anything else is refused before a byte is read, and never waits
// for a writer (a FIFO); a file longer than the limit is refused before
// reading, and one that grows past it meanwhile is refused too. `error` gets
// the host's reason for Unavailable and Failed.
FileReadStatus read_regular_file(const std::filesystem::path& path, std::size_t limit, std::vector<std::uint8_t>& out,
                                 std::string& error);

// Gets one piece of a file in the caller's buffer, which it may change in place.
using FileChunkSink = std::function<void(std::span<std::uint8_t> piece)>;

// Reads a file as read_regular_file does, refusing the same files with the
// same statuses, but through `buffer` (not empty) instead of a copy of the
// whole file: `take` gets the bytes in order, every piece but the last filling
// the buffer. Pieces come before the status is known, so on anything but Ok
// the caller drops what it took.
FileReadStatus read_regular_file_chunked(const std::filesystem::path& path, std::size_t limit,
                                         std::span<std::uint8_t> buffer, const FileChunkSink& take, std::string& error);

// A file created anew for writing. Whatever was at the path before (a stale
// file, a link planted there) is removed and the file is created exclusively,
// so bytes never go through a link to somewhere else.
class NewFile {
public:
    NewFile() = default;
    // Closes an unfinished file without flushing it; the file stays.
    ~NewFile();
    NewFile(const NewFile&) = delete;
    NewFile& operator=(const NewFile&) = delete;
    NewFile(NewFile&& other) noexcept;
    NewFile& operator=(NewFile&& other) noexcept;

    bool create(const std::filesystem::path& path, std::string& error);
    // All `size` bytes, or false with the host's reason.
    bool write(const void* data, std::size_t size, std::string& error);
    // Flushes the bytes to the device and closes the file.
    bool finish(std::string& error);
    bool is_open() const { return handle_ != -1; }

private:
    void close();
    std::intptr_t handle_ = -1; // a descriptor, or a HANDLE
    std::filesystem::path path_;
};

// A NewFile holding the bytes, flushed to the device. False with the host's
// reason in `error` when a step fails; the file may then hold part of them.
bool write_file_synced(const std::filesystem::path& path, const void* data, std::size_t size, std::string& error);
// Flushes a folder's entries (a file renamed into it) to the device. True
// where the host keeps them durable by itself.
bool sync_folder(const std::filesystem::path& folder, std::string& error);

enum class RenameStatus { Ok, TargetExists, Failed };

// Renames `from` to `to` unless something is already at `to`, in one step:
// an existing file is never replaced.
RenameStatus rename_no_replace(const std::filesystem::path& from, const std::filesystem::path& to, std::string& error);

// ---- Child programs and dialogs ---------------------------------------------

// A program run to its end as a child process, without a shell between:
// standard input and standard error on the null device, standard output read
// whole. A program without a folder in its name is looked up in PATH.
struct ProgramRun {
    bool started = false;         // false: `error` says why it could not start
    int exit_status = -1;         // -1 when it did not exit by itself (killed)
    bool output_too_long = false; // more than the limit: read on, not kept
    std::string output;
    std::string error;
};
// Blocks the calling thread until the program ends.
ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       std::size_t max_output);
// Ends every program a run_program call is waiting for (SIGTERM on Linux,
// TerminateProcess with status 1 on Windows), so those calls return. Any
// thread; for a program on its way out, so no dialog outlives it.
void end_program_runs();

// Shows a folder in the host's file browser and returns at once: "xdg-open"
// started as a child (a thread of its own reaps it) on Linux, the shell's
// "open" on Windows. What the browser does is not checked.
void show_folder(const std::filesystem::path& folder);

enum class FileChoice { Chosen, Cancelled, Failed };

enum class FileDialogKind { OpenFile, SaveFile, PickFolder };
// One entry of a dialog's type list, in UTF-8: a display name and its file
// name extensions, comma separated without dots ("png,dds").
struct FileFilter {
    std::string name;
    std::string patterns;
};

// The host's dialog for one path of that kind, with those types (none: any
// file) and no start folder, run on the calling thread until it closes:
// "zenity --file-selection" (with --save or --directory) on Linux, the common
// item dialog on Windows. `chosen` is set only for Chosen, `error` only for
// Failed.
FileChoice choose_path(FileDialogKind kind, std::span<const FileFilter> filters, std::filesystem::path& chosen,
                       std::string& error);
// A filter's extensions, trimmed, the empty ones left out.
std::vector<std::string> filter_extensions(std::string_view patterns);
// The arguments zenity gets for a dialog, after its name.
std::vector<std::string> zenity_arguments(FileDialogKind kind, std::span<const FileFilter> filters);
// The same dialog choosing any number of files: "zenity --file-selection
// --multiple" with a newline between the paths on Linux, the common item
// dialog with multiple selection on Windows. `chosen` (in the dialog's order)
// is set only for Chosen. On Linux a chosen path that holds a newline cannot
// be told from two paths: it is left out and its text put in `unusable`.
FileChoice choose_files_to_open(std::vector<std::filesystem::path>& chosen, std::vector<std::string>& unusable,
                                std::string& error);
// What zenity printed for the Linux dialogs, read as they read it. One file:
// the first line when it is an absolute path, empty otherwise.
std::filesystem::path chosen_path_from_output(std::string_view output);
// Several files, a path per line: a line that is not absolute continues the
// path before it, and a path that then holds a newline, or is not absolute,
// goes to `unusable`.
void chosen_paths_from_output(std::string_view output, std::vector<std::filesystem::path>& chosen,
                              std::vector<std::string>& unusable);

// ---- Graphics -------------------------------------------------------------

// Creates one Direct3D 12 device on the first adapter that accepts one and
// releases it again, reporting each adapter tried. False, having done
// nothing, where the host has no Direct3D 12 (Linux, or Windows without its
// libraries).
bool prime_d3d12(void (*report)(unsigned adapter, bool device_created));

// ---- Dynamic libraries ---------------------------------------------------

class DynamicLibrary {
public:
    DynamicLibrary() = default;
    ~DynamicLibrary();
    DynamicLibrary(const DynamicLibrary&) = delete;
    DynamicLibrary& operator=(const DynamicLibrary&) = delete;
    DynamicLibrary(DynamicLibrary&& other) noexcept;
    DynamicLibrary& operator=(DynamicLibrary&& other) noexcept;

    // With `own_folder`, the library's own dependencies are also looked for
    // beside it (Windows; the Linux loader follows the library's own paths).
    bool open(const std::filesystem::path& path, bool own_folder = false);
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
