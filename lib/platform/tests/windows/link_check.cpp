// Calls every function of the platform layer so the Windows link has to
// resolve each one. Built by the cross-compile check only; never run.
#include "platform/platform.h"

#include <cstdint>
#include <cstdio>
#include <vector>

// Calls that open something on the desktop wait for arguments, and argc counts the program name
// too: one argument allows the console, two the save dialog, three the folder window, four the
// dialog for several files. The compiler cannot know argc, so the skipped calls still have to
// link. Most results are gathered as "call && ok", with the call on the left so that it runs even
// after an earlier failure.
int main(int argc, char** argv) {
    using namespace platform;
    const std::size_t size = 16 * page_size();
    void* reservation = reserve_address_space(size);
    // The chain runs left to right, so a failed reservation never reaches the protection calls.
    // Only the first of the 16 pages changes protection, while the release covers the whole size.
    bool ok = reservation != nullptr && protect_read_write(reservation, page_size()) &&
              protect_read_execute(reservation, page_size()) && release_address_space(reservation, size);
    static unsigned char code[16] = {0xC3};
    const unsigned char ret = 0xC3;
    // Writes the byte the array already starts with, so its content stays the same.
    ok = write_code(code, &ret, 1) && ok;

    if (std_streams_missing()) {
        ok = redirect_std_streams(program_folder() / "link_check.log") && ok;
    } else if (argc > 1) {
        ok = open_console() && ok;
    }
    raise_timer_resolution();
    prime_d3d12([](unsigned adapter, bool created) { std::printf("adapter %u: %d\n", adapter, created ? 1 : 0); });

    set_current_thread_name(argc > 0 ? argv[0] : "link check");
    ok = set_current_thread_priority(ThreadPriority::Normal) && ok;
    std::printf("%s %u %s %s\n", get_current_thread_name().c_str(), static_cast<unsigned>(current_thread_id()),
                local_app_data_folder().string().c_str(),
                module_folder(reinterpret_cast<const void*>(&program_folder)).string().c_str());

    std::string file_error;
    const std::filesystem::path file = program_folder() / "link_check.tmp";
    ok = write_file_synced(file, "x", 1, file_error) && sync_folder(program_folder(), file_error) && ok;
    std::vector<std::uint8_t> bytes;
    const FileReadStatus read = read_regular_file(file, 16, bytes, file_error);
    std::uint8_t piece[4];
    std::size_t streamed = 0;
    // Reads the same file through the four-byte buffer. The callback adds up the span sizes, so a
    // complete read of the one byte leaves streamed at 1.
    const FileReadStatus chunked = read_regular_file_chunked(
        file, 16, piece, [&](std::span<std::uint8_t> bytes_read) { streamed += bytes_read.size(); }, file_error);
    std::printf("%s %s %zu\n", file_read_status_text(read), file_read_status_text(chunked), streamed);
    NewFile other;
    ok = other.create(program_folder() / "link_check.2.tmp", file_error) && other.write("y", 1, file_error) &&
         other.finish(file_error) && ok;
    // Moves out and back again, so that both the move constructor and the move assignment are
    // used.
    NewFile moved_file(std::move(other));
    other = std::move(moved_file);
    // The target was finished just above, so the refusal is the expected result here; a rename
    // that went through would count as a failure.
    ok = rename_no_replace(file, program_folder() / "link_check.2.tmp", file_error) == RenameStatus::TargetExists && ok;

    void* frames[4];
    std::printf("%p %zu\n", program_load_address(), capture_return_addresses(frames, 4));
    install_crash_handlers();
    char line[256];
    // Uses the first address captured above, so it has to stay after that call.
    std::printf("%zu %s %p\n", format_backtrace_frame(line, sizeof(line), 0, frames[0]), graphics_debugger_library(),
                find_loaded_library_symbol("kernel32.dll", "GetTickCount"));
    // Runs on a second thread, which makes the main thread one of those to be sampled.
    start_thread([] { sample_other_threads(); }).join();

    DynamicLibrary library;
    DynamicLibrary moved;
    if (library.open("kernel32.dll") && library.symbol("GetTickCount") != nullptr) {
        moved = std::move(library);
        moved.close();
    } else {
        std::printf("%s\n", library.error().c_str());
    }
    // Either branch leaves nothing open in moved: it was closed after the move or never opened. So
    // taken must not be open, while kernel32.dll itself stays loaded in any Windows process.
    DynamicLibrary taken(std::move(moved));
    ok = is_library_loaded("kernel32.dll") && !taken.is_open() && ok;

    const ProgramRun run = run_program("cmd.exe", {"/c", "echo", "a b"}, 256);
    if (argc > 3) {
        show_folder(std::filesystem::current_path());
    }
    std::filesystem::path chosen;
    std::string choice_error;
    if (argc > 2) {
        const FileFilter types[] = {{"ROM images", "z64,n64"}};
        ok = choose_path(FileDialogKind::SaveFile, types, chosen, choice_error) != FileChoice::Failed && ok;
    }
    std::vector<std::filesystem::path> chosen_files;
    std::vector<std::string> unusable;
    if (argc > 4) {
        ok = choose_files_to_open(chosen_files, unusable, choice_error) != FileChoice::Failed && ok;
    }
    chosen_paths_from_output(run.output, chosen_files, unusable);
    // The echoed text is not a dialog's answer, so an empty path is what counts as success.
    ok = chosen_path_from_output(run.output).empty() && ok;
    ok = run.started && run.exit_status == 0 && ok;
    return ok ? 0 : 1;
}
