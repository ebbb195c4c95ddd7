/*
 * Starts other programs without a shell, either to collect their standard output or to open a
 * folder and move on. run_program spawns the child, enters it in g_runs, drains its pipe to the
 * end and only then reaps it. end_program_runs may be called from another thread meanwhile: it
 * signals the children in that set, and each waiting run_program then finishes as its child ends.
 * Children started by show_folder are not in the set.
 */
#include "platform/platform.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <set>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// Reads until the child closes its end. Past the limit it keeps draining so
// the child never blocks on a full pipe.
bool read_all(int fd, std::size_t limit, std::string& out) {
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
        // With a limit of 10 and 8 bytes held, a piece of 4 clears `fits`; a later piece of 1
        // would fit again but is dropped too, so the text never has a gap.
        if (out.size() + static_cast<std::size_t>(n) > limit) {
            fits = false;
        } else if (fits) {
            out.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

int wait_for_exit(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    // A child ended by a signal has no exit status and gives -1, like a failed wait.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The children run_program waits for. A child leaves the set before it is
// reaped, so a signal sent under the lock never meets a reused process id.
std::mutex g_runs_mutex;
std::set<pid_t> g_runs;

int wait_for_run(pid_t child) {
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, which keeps its process id taken until it is out of
    // the set.
    while (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
    }
    {
        std::lock_guard lock(g_runs_mutex);
        g_runs.erase(child);
    }
    return wait_for_exit(child);
}

} // namespace

void end_program_runs() {
    std::lock_guard lock(g_runs_mutex);
    for (const pid_t child : g_runs) {
        // Only asks the child to end; reaping stays with the thread inside run_program.
        kill(child, SIGTERM);
    }
}

void show_folder(const std::filesystem::path& folder) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    const std::string name = "xdg-open";
    const std::string path = folder.string();
    char* argv[] = {const_cast<char*>(name.c_str()), const_cast<char*>(path.c_str()), nullptr};
    pid_t child = 0;
    const int spawned = posix_spawnp(&child, name.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned == 0) {
        // A browser may stay open for long; nobody waits, yet no zombie stays.
        std::thread([child] { wait_for_exit(child); }).detach();
    }
}

ProgramRun run_program(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                       std::size_t max_output) {
    ProgramRun run;
    int pipe_fds[2];
    // Close-on-exec keeps both pipe ends out of other programs started meanwhile; a write end held
    // there would delay the end of output. The copy made by dup2 as descriptor 1 stays open in the
    // child.
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        run.error = std::string("no pipe: ") + std::strerror(errno);
        return run;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    const std::string name = program.string();
    // The pointers refer to `name` and `arguments`, which must stay unchanged until the spawn
    // returns.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(name.c_str()));
    for (const std::string& argument : arguments) {
        argv.push_back(const_cast<char*>(argument.c_str()));
    }
    argv.push_back(nullptr);

    pid_t child = 0;
    // A bare name such as "zenity" is searched in PATH; one with a slash is taken as a path.
    const int spawned = name.find('/') == std::string::npos
                            ? posix_spawnp(&child, name.c_str(), &actions, nullptr, argv.data(), environ)
                            : posix_spawn(&child, name.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent's write end must go before reading, or read_all would never see the end of the
    // pipe.
    close(pipe_fds[1]);
    if (spawned == 0) {
        std::lock_guard lock(g_runs_mutex);
        g_runs.insert(child);
    }
    if (spawned != 0) {
        close(pipe_fds[0]);
        // posix_spawn returns its error number instead of setting errno.
        run.error = std::strerror(spawned);
        return run;
    }
    run.started = true;
    // Read before waiting: a child blocked on a full pipe would never exit.
    run.output_too_long = !read_all(pipe_fds[0], max_output, run.output);
    close(pipe_fds[0]);
    run.exit_status = wait_for_run(child);
    if (run.output_too_long) {
        // Output over the limit is dropped whole, so no caller takes a cut-off text for a complete
        // one.
        run.output.clear();
    }
    return run;
}

} // namespace platform
