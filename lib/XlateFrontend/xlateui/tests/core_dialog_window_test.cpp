// The open-file dialog on an X server of its own: xdotool finds zenity's
// window, types a path or presses Escape, and the callback runs once with
// what the user did.
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <poll.h>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

#include "testsupport/files.h"
#include "xlateui/program_config.h"

namespace xlateui::test {
namespace {

bool under_ci() {
    const char* ci = std::getenv("CI");
    return ci && std::string(ci) == "true";
}

bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

// Xvfb on a display it picks, for the whole binary.
class XServer {
public:
    static XServer& get() {
        static XServer server;
        return server;
    }
    const std::string& error() const { return error_; }
    ~XServer() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
    }

private:
    XServer() {
        int fds[2];
        if (pipe(fds) != 0) {
            error_ = "no pipe";
            return;
        }
        pid_ = fork();
        if (pid_ == 0) {
            const std::string fd = std::to_string(fds[1]);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, STDIN_FILENO);
            dup2(null, STDOUT_FILENO);
            dup2(null, STDERR_FILENO);
            close(fds[0]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
                   nullptr);
            _exit(127);
        }
        close(fds[1]);
        std::string number;
        pollfd readable = {fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&readable, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
            number += c;
        }
        close(fds[0]);
        if (number.empty()) {
            error_ = "Xvfb did not report a display";
            return;
        }
        setenv("DISPLAY", (":" + number).c_str(), 1);
    }

    pid_t pid_ = -1;
    std::string error_;
};

class FileDialogWindow : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* tool : {"Xvfb", "zenity", "xdotool"}) {
            if (!have(tool)) {
                if (under_ci()) {
                    FAIL() << tool << " is missing (scripts/install-deps installs it)";
                }
                GTEST_SKIP() << tool << " is missing";
            }
        }
        ASSERT_EQ(XServer::get().error(), "");
    }

    // Opens the dialog on a thread of its own, runs the xdotool steps on it
    // and waits for the callback.
    void run_dialog(const std::string& steps) {
        std::thread dialog([this] {
            open_file_dialog([this](bool c, const std::filesystem::path& p) {
                calls++;
                chosen = c;
                path = p;
            });
        });
        // xdotool's type takes every word after it, so it ends a command.
        const std::string command =
            "timeout 60 xdotool search --sync --onlyvisible --class zenity windowfocus --sync sleep 1 " + steps;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        dialog.join();
    }

    std::atomic<int> calls{0};
    bool chosen = false;
    std::filesystem::path path = "unset";
};

TEST_F(FileDialogWindow, ATypedPathIsChosen) {
    const std::filesystem::path folder = xlate::test::fresh_dir("xlateui_dialog");
    const std::filesystem::path rom = folder / "my rom.z64";
    xlate::test::write_text(rom, "rom");
    run_dialog("key ctrl+l sleep 0.5 && xdotool type --delay 5 '" + rom.string() +
               "' && sleep 0.5 && xdotool key Return");
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(chosen);
    EXPECT_EQ(path, rom);
}

TEST_F(FileDialogWindow, EscapeCancelsOnce) {
    testing::internal::CaptureStderr();
    run_dialog("key Escape");
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(chosen);
    EXPECT_EQ(path, std::filesystem::path());
}

} // namespace
} // namespace xlateui::test
