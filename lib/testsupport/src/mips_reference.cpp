/*
 * Runs a MIPS program under qemu-mips, feeds it 32-bit words on stdin and collects the words it
 * writes to stdout. run_mips_reference_in checks the name and both executables, starts the
 * emulator, lets exchange() move the bytes both ways, and then waits for the child and sorts the
 * outcome into an error code. run_mips_reference wraps it for tests and turns an error into a
 * gtest failure. Words travel in big-endian order in both directions.
 */
#include "testsupport/mips_reference.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>

extern char** environ;

namespace xlate::test {

namespace {

constexpr const char* kEmulator = "qemu-mips";

// Owns one descriptor and closes it on destruction. It cannot be copied, because two owners would
// close the same number twice; -1 means that nothing is held.
class Fd {
public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }
    bool open() const { return fd_ >= 0; }
    // Closes what is held before taking the new descriptor; without an argument it only closes,
    // and a second call then does nothing.
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

// Keeps the program directly inside the given directory: a slash or ".." could lead out of it, and
// a NUL would cut the path short when it is passed as a C string.
bool valid_name(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

bool is_executable_file(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

// The emulator as the shell would find it, without a shell.
std::string find_emulator() {
    const char* path = std::getenv("PATH");
    if (path == nullptr) {
        return {};
    }
    std::string_view rest(path);
    for (;;) {
        const std::size_t colon = rest.find(':');
        const std::string_view entry = rest.substr(0, colon);
        // Empty entries are skipped: "/a::/b" tries /a and then /b.
        if (!entry.empty()) {
            std::string candidate = std::string(entry) + "/" + kEmulator;
            if (is_executable_file(candidate)) {
                return candidate;
            }
        }
        // No further colon means that this was the last entry.
        if (colon == std::string_view::npos) {
            return {};
        }
        rest.remove_prefix(colon + 1);
    }
}

bool set_nonblocking(int fd) {
    const int flags = ::fcntl(fd, F_GETFL);
    return flags >= 0 && ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) == 0;
}

// Feeds the input and drains the output at the same time, so neither side
// blocks on a full pipe. False on an I/O error of ours; a program that stops
// reading early only ends the feeding (its exit status tells the rest).
bool exchange(Fd& in, Fd& out, const std::vector<uint8_t>& input, std::vector<uint8_t>& output, bool& input_left) {
    std::size_t sent = 0;
    // With nothing to send, closing at once gives the program its end of input.
    if (input.empty()) {
        in.reset();
    }
    uint8_t buffer[65536];
    // Runs until both directions are closed. The poll list is rebuilt each time round, since
    // either side may have closed in the meantime.
    while (in.open() || out.open()) {
        pollfd fds[2];
        nfds_t count = 0;
        int in_index = -1;
        int out_index = -1;
        if (in.open()) {
            in_index = static_cast<int>(count);
            fds[count++] = pollfd{in.get(), POLLOUT, 0};
        }
        if (out.open()) {
            out_index = static_cast<int>(count);
            fds[count++] = pollfd{out.get(), POLLIN, 0};
        }
        if (::poll(fds, count, -1) < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        // Errors and hang-ups count as well as readiness, so that the send below can report them
        // through errno.
        if (in_index >= 0 && fds[in_index].revents != 0) {
            const ssize_t n = ::send(in.get(), input.data() + sent, input.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n > 0) {
                sent += static_cast<std::size_t>(n);
                if (sent == input.size()) {
                    // Closing the socket is how the program learns that its input is complete.
                    in.reset();
                }
            } else if (n < 0 && (errno == EPIPE || errno == ECONNRESET)) {
                // The program stopped reading, but its output is still drained; the caller decides
                // what the unread input means.
                input_left = true;
                in.reset();
            } else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
        }
        if (out_index >= 0 && fds[out_index].revents != 0) {
            const ssize_t n = ::read(out.get(), buffer, sizeof buffer);
            if (n > 0) {
                output.insert(output.end(), buffer, buffer + n);
            } else if (n == 0) {
                // A read of zero means that the last write end of the pipe is closed, normally
                // because the program ended.
                out.reset();
            } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
                return false;
            }
        }
    }
    return true;
}

} // namespace

const char* mips_reference_error_text(MipsReferenceError error) {
    switch (error) {
    case MipsReferenceError::None:
        return "no error";
    case MipsReferenceError::InvalidName:
        return "the reference name is not a plain file name";
    case MipsReferenceError::EmulatorMissing:
        return "qemu-mips is not on PATH";
    case MipsReferenceError::ReferenceMissing:
        return "the reference program does not exist";
    case MipsReferenceError::SpawnFailed:
        return "the emulator could not be started";
    case MipsReferenceError::IoFailed:
        return "the exchange with the reference failed";
    case MipsReferenceError::ExitStatus:
        return "the reference ended with a non-zero status";
    case MipsReferenceError::Signalled:
        return "the reference was ended by a signal";
    case MipsReferenceError::PartialWord:
        return "the reference's output is not a whole number of words";
    }
    return "unknown error";
}

MipsReferenceRun run_mips_reference_in(const std::filesystem::path& dir, std::string_view name,
                                       std::span<const uint32_t> input) {
    MipsReferenceRun run;
    if (!valid_name(name)) {
        run.error = MipsReferenceError::InvalidName;
        return run;
    }
    std::string program = (dir / std::string(name)).string();
    if (!is_executable_file(program)) {
        run.error = MipsReferenceError::ReferenceMissing;
        return run;
    }
    std::string emulator = find_emulator();
    if (emulator.empty()) {
        run.error = MipsReferenceError::EmulatorMissing;
        return run;
    }

    // stdin is a socket so a write to a program that stopped reading fails
    // with EPIPE instead of raising SIGPIPE in the test process.
    int in_pair[2];
    int out_pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, in_pair) != 0) {
        run.error = MipsReferenceError::IoFailed;
        return run;
    }
    Fd in_parent(in_pair[0]);
    Fd in_child(in_pair[1]);
    if (::pipe2(out_pair, O_CLOEXEC) != 0) {
        run.error = MipsReferenceError::IoFailed;
        return run;
    }
    Fd out_parent(out_pair[0]);
    Fd out_child(out_pair[1]);
    // Only our own ends become non-blocking; the program keeps ordinary blocking stdin and stdout.
    if (!set_nonblocking(in_parent.get()) || !set_nonblocking(out_parent.get())) {
        run.error = MipsReferenceError::IoFailed;
        return run;
    }

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0) {
        run.error = MipsReferenceError::SpawnFailed;
        return run;
    }
    // The duplicates lose the close-on-exec flag while the originals keep it, so the program
    // inherits just these two ends. If it also held our end of the socket, it would never see its
    // input end.
    posix_spawn_file_actions_adddup2(&actions, in_child.get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out_child.get(), STDOUT_FILENO);
    char* argv[] = {emulator.data(), program.data(), nullptr};
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, emulator.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    // Our copies of the child's ends must go before the exchange: with out_child still open here,
    // the read would never return zero and exchange() would wait for ever.
    in_child.reset();
    out_child.reset();
    if (spawned != 0) {
        run.error = MipsReferenceError::SpawnFailed;
        return run;
    }

    std::vector<uint8_t> bytes;
    bytes.reserve(input.size() * 4);
    for (uint32_t w : input) {
        // High byte first, whatever the host's order: 0x12345678 is sent as 12 34 56 78.
        bytes.push_back(static_cast<uint8_t>(w >> 24));
        bytes.push_back(static_cast<uint8_t>(w >> 16));
        bytes.push_back(static_cast<uint8_t>(w >> 8));
        bytes.push_back(static_cast<uint8_t>(w));
    }
    std::vector<uint8_t> output;
    bool input_left = false;
    const bool exchanged = exchange(in_parent, out_parent, bytes, output, input_left);
    // Close both ends before waiting. After a failed exchange the program may still be blocked on
    // one of them, and the close lets it see end of input or a broken pipe instead of leaving
    // waitpid stuck.
    in_parent.reset();
    out_parent.reset();

    int wait_status = 0;
    pid_t waited;
    do {
        waited = ::waitpid(pid, &wait_status, 0);
    } while (waited < 0 && errno == EINTR);
    if (waited != pid) {
        run.error = MipsReferenceError::IoFailed;
        return run;
    }
    // How the program ended is looked at before the exchange result, because a crash explains
    // broken I/O better than IoFailed would. Here status holds the signal number.
    if (WIFSIGNALED(wait_status)) {
        run.error = MipsReferenceError::Signalled;
        run.status = WTERMSIG(wait_status);
        return run;
    }
    if (!WIFEXITED(wait_status) || WEXITSTATUS(wait_status) != 0) {
        run.error = MipsReferenceError::ExitStatus;
        // For an ordinary exit status holds the exit code; -1 stands for an end that was neither
        // an exit nor a signal.
        run.status = WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
        return run;
    }
    // A program that ended well without reading all its input did not see
    // the cases the test meant it to see.
    if (!exchanged || input_left) {
        run.error = MipsReferenceError::IoFailed;
        return run;
    }
    if (output.size() % 4 != 0) {
        run.error = MipsReferenceError::PartialWord;
        return run;
    }
    run.words.resize(output.size() / 4);
    for (std::size_t i = 0; i < run.words.size(); i++) {
        const uint8_t* b = output.data() + 4 * i;
        // The reverse of the packing above: 00 00 01 02 becomes 0x00000102.
        run.words[i] = (static_cast<uint32_t>(b[0]) << 24) | (static_cast<uint32_t>(b[1]) << 16) |
                       (static_cast<uint32_t>(b[2]) << 8) | b[3];
    }
    return run;
}

std::vector<uint32_t> run_mips_reference(const std::filesystem::path& dir, std::string_view name,
                                         std::span<const uint32_t> input) {
    MipsReferenceRun run = run_mips_reference_in(dir, name, input);
    if (run.error != MipsReferenceError::None) {
        std::string detail;
        if (run.error == MipsReferenceError::ExitStatus) {
            detail = " (status " + std::to_string(run.status) + ")";
        } else if (run.error == MipsReferenceError::Signalled) {
            detail = " (signal " + std::to_string(run.status) + ")";
        }
        // ADD_FAILURE does not stop the test, so the caller goes on with an empty vector, which
        // looks the same as a program that wrote nothing.
        ADD_FAILURE() << "MIPS reference \"" << name << "\" in " << dir << ": " << mips_reference_error_text(run.error)
                      << detail;
        return {};
    }
    // A member is not moved implicitly on return, so without std::move the words would be copied.
    return std::move(run.words);
}

} // namespace xlate::test
