#include "utilities/linux/zenity_dialog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace Glint {

namespace {

// A path is one line; anything longer than this is not a path zenity chose.
constexpr std::size_t kMaxOutput = 64 * 1024;
// zenity's status for a closed or cancelled dialog.
constexpr int kCancelled = 1;

std::filesystem::path g_program = "zenity";

// "png, dds" -> "*.png *.dds"; an empty list matches everything.
std::string globsOf(const std::string& patterns) {
    std::string globs;
    std::size_t start = 0;
    while (start <= patterns.size()) {
        std::size_t end = patterns.find(',', start);
        if (end == std::string::npos) {
            end = patterns.size();
        }
        std::string item = patterns.substr(start, end - start);
        item.erase(0, item.find_first_not_of(" \t"));
        item.erase(item.find_last_not_of(" \t") + 1);
        if (!item.empty()) {
            globs += (globs.empty() ? "*." : " *.") + item;
        }
        start = end + 1;
    }
    return globs.empty() ? "*" : globs;
}

// Output of the child until it closes its end; false when it is too long.
bool readAll(int fd, std::string& out) {
    char buffer[4096];
    bool fits = true;
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof(buffer));
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            return fits;
        }
        // Keep draining past the limit so the child never blocks on a full pipe.
        if (out.size() + static_cast<std::size_t>(n) > kMaxOutput) {
            fits = false;
        } else {
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

int waitForExit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs the program with stdin and stderr on /dev/null and stdout on a pipe.
bool run(const std::vector<std::string>& arguments, std::string& output, int& exitStatus) {
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        std::fprintf(stderr, "File dialog: no pipe for zenity: %s\n", std::strerror(errno));
        return false;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const std::string program = g_program.string();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    const int spawned = program.find('/') == std::string::npos
                            ? posix_spawnp(&child, program.c_str(), &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&child, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (spawned != 0) {
        close(pipeFds[0]);
        std::fprintf(stderr, "File dialog: %s could not be started: %s\n", program.c_str(), std::strerror(spawned));
        return false;
    }
    const bool fits = readAll(pipeFds[0], output);
    close(pipeFds[0]);
    exitStatus = waitForExit(child);
    if (!fits) {
        std::fprintf(stderr, "File dialog: %s wrote more than a path\n", program.c_str());
        return false;
    }
    return true;
}

} // namespace

std::vector<std::string> zenityArguments(FileDialogKind kind, std::span<const FileFilter> filters) {
    std::vector<std::string> arguments = {"--file-selection"};
    if (kind == FileDialogKind::PickFolder) {
        arguments.push_back("--directory");
        return arguments;
    }
    if (kind == FileDialogKind::SaveFile) {
        arguments.push_back("--save");
    }
    for (const FileFilter& filter : filters) {
        // zenity splits a filter at '|'.
        std::string name = filter.name;
        std::replace(name.begin(), name.end(), '|', '/');
        arguments.push_back("--file-filter=" + name + " | " + globsOf(filter.patterns));
    }
    return arguments;
}

void setZenityProgram(const std::filesystem::path& program) {
    g_program = program;
}

bool hostInitializeFileDialogs(std::string&) {
    return true;
}

void hostShutdownFileDialogs() {}

std::filesystem::path hostShowFileDialog(FileDialogKind kind, std::span<const FileFilter> filters) {
    std::string output;
    int status = 0;
    if (!run(zenityArguments(kind, filters), output, status)) {
        return {};
    }
    if (status != 0) {
        if (status != kCancelled) {
            std::fprintf(stderr, "File dialog: zenity ended with status %d\n", status);
        }
        return {};
    }
    output.erase(std::min(output.find('\n'), output.size()));
    if (output.empty() || output.front() != '/') {
        return {};
    }
    return std::filesystem::path(std::u8string(output.begin(), output.end()));
}

} // namespace Glint
