/*
 * Runs a child program to its end and collects what it writes to standard output, while another
 * thread can end all such runs at once. run_program builds one quoted command line, starts the
 * child with a pipe as its output, drains the pipe and then waits for the exit. The set of running
 * processes is shared between threads and touched only under its mutex.
 */
#include "platform/platform.h"
#include "windows_text.h"

#include <shellapi.h>

#include <mutex>
#include <set>

namespace platform {

namespace {

// The processes run_program waits for; each leaves the set before its handle
// is closed, so a termination under the lock meets an open handle.
std::mutex g_runs_mutex;
std::set<HANDLE> g_runs;

// One argument quoted so that the C runtime's parser gives it back unchanged:
// backslashes double only in front of a quotation mark or the closing quote.
void append_quoted(std::wstring& line, const std::wstring& argument) {
    // An empty argument must still get quotes, or it would vanish from the command line.
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos) {
        line += argument;
        return;
    }
    line += L'"';
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            backslashes++;
            continue;
        }
        // For a\"b the one backslash before the quote becomes 1 * 2 + 1 = 3, which the parser
        // reads as a backslash and a literal quote. Before other characters the count stays as it
        // was.
        line.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        line += c;
    }
    line.append(backslashes * 2, L'\\');
    line += L'"';
}

struct Handle {
    HANDLE value = nullptr;
    ~Handle() {
        if (value != nullptr && value != INVALID_HANDLE_VALUE) {
            CloseHandle(value);
        }
    }
};

} // namespace

// Does not wait: a killed child's end of the pipe closes, so its run_program call stops reading,
// takes it out of the set and reports exit status 1.
void end_program_runs() {
    std::lock_guard lock(g_runs_mutex);
    for (const HANDLE process : g_runs) {
        TerminateProcess(process, 1);
    }
}

void show_folder(const std::filesystem::path& folder) {
    ShellExecuteW(nullptr, L"open", folder.wstring().c_str(), nullptr, nullptr, SW_SHOWDEFAULT);
}

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       std::size_t max_output) {
    ProgramRun run;
    SECURITY_ATTRIBUTES inherit = {sizeof(inherit), nullptr, TRUE};
    Handle read_end;
    Handle write_end;
    if (!CreatePipe(&read_end.value, &write_end.value, &inherit, 0) ||
        !SetHandleInformation(read_end.value, HANDLE_FLAG_INHERIT, 0)) {
        run.error = "no pipe: " + windows::system_error_text(GetLastError());
        return run;
    }
    Handle null_in;
    Handle null_err;
    null_in.value =
        CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);
    null_err.value =
        CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0, nullptr);

    // CreateProcessW may write into its command line, so it needs this changeable buffer.
    std::wstring line;
    append_quoted(line, program.wstring());
    for (const std::string& argument : arguments) {
        line += L' ';
        append_quoted(line, windows::utf8_to_wide(argument));
    }
    STARTUPINFOW startup = {};
    startup.cb = sizeof(startup);
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = null_in.value;
    startup.hStdOutput = write_end.value;
    startup.hStdError = null_err.value;
    PROCESS_INFORMATION process = {};
    // Without a folder in the name, CreateProcessW searches PATH itself.
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr, &startup,
                        &process)) {
        run.error = windows::system_error_text(GetLastError());
        return run;
    }
    Handle process_handle{process.hProcess};
    Handle thread_handle{process.hThread};
    {
        std::lock_guard lock(g_runs_mutex);
        g_runs.insert(process.hProcess);
    }
    // The pipe reports its end only when the last write handle is gone; with this copy open the
    // read loop would never finish. Null keeps the destructor from closing it twice.
    CloseHandle(write_end.value);
    write_end.value = nullptr;
    run.started = true;

    char buffer[4096];
    DWORD n = 0;
    // Reading goes on past the limit, since a child facing a full pipe would block and never exit.
    while (ReadFile(read_end.value, buffer, sizeof(buffer), &n, nullptr) && n > 0) {
        if (run.output.size() + n > max_output) {
            run.output_too_long = true;
        } else if (!run.output_too_long) {
            run.output.append(buffer, n);
        }
    }
    if (run.output_too_long) {
        run.output.clear();
    }
    WaitForSingleObject(process.hProcess, INFINITE);
    {
        std::lock_guard lock(g_runs_mutex);
        g_runs.erase(process.hProcess);
    }
    DWORD code = 0;
    // The cast turns large codes negative: 0xC0000005 becomes -1073741819.
    run.exit_status = GetExitCodeProcess(process.hProcess, &code) ? static_cast<int>(code) : -1;
    return run;
}

} // namespace platform
