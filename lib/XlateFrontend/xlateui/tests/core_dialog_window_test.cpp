// The open-file dialog on an X server of its own: xdotool finds zenity's
// window, types a path or presses Escape, and the callback runs once with
// what the user did.
#include <atomic>
#include <cerrno>
#include <chrono>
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
#include "testsupport/x_server.h"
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
        ASSERT_EQ(xlate::test::XServer::get().error(), "");
    }

    // Opens the dialog on a thread of its own, runs the xdotool steps on it
    // and waits for the callback. Under load GTK can swallow a key (the
    // location bar not up yet, Return taken by the completion popup), so the
    // retry steps run again while the dialog stays open; a dialog still open
    // after them is killed, so the test fails instead of hanging.
    void run_dialog(const std::string& steps, const std::string& retry_steps = "") {
        std::thread dialog([this] {
            open_file_dialog([this](bool c, const std::filesystem::path& p) {
                chosen = c;
                path = p;
                calls++;
            });
        });
        // xdotool's type takes every word after it, so it ends a command.
        const std::string command =
            "timeout 60 xdotool search --sync --onlyvisible --class zenity windowfocus --sync sleep 1 " + steps;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        for (int attempt = 0; attempt < 3 && !answered_within(10); attempt++) {
            if (retry_steps.empty()) {
                break;
            }
            std::system(
                ("timeout 60 xdotool search --onlyvisible --class zenity windowfocus --sync sleep 0.5 " + retry_steps)
                    .c_str());
        }
        if (!answered_within(10)) {
            // The window names say which of zenity's windows held the keys.
            ADD_FAILURE() << "the dialog did not answer; closing it";
            std::system("timeout 10 xdotool search --class zenity getwindowname %@ >&2");
            std::system("timeout 10 xdotool search --class zenity windowkill");
        }
        dialog.join();
    }

    bool answered_within(int seconds) {
        for (int i = 0; i < seconds * 10 && calls == 0; i++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return calls != 0;
    }

    std::atomic<int> calls{0};
    bool chosen = false;
    std::filesystem::path path = "unset";
};

TEST_F(FileDialogWindow, ATypedPathIsChosen) {
    const std::filesystem::path folder = xlate::test::fresh_dir("xlateui_dialog");
    const std::filesystem::path rom = folder / "my rom.z64";
    xlate::test::write_text(rom, "rom");
    // Once the folder is read, GTK shows its completions while the path is
    // typed, and the first Return only closes that list: a second one
    // accepts. If the first accepted, the second finds no dialog.
    const std::string type = "xdotool type --delay 5 '" + rom.string() +
                             "' && sleep 0.5 && xdotool key Return && sleep 0.3 && xdotool key Return";
    run_dialog("key ctrl+l sleep 0.5 && " + type, "key ctrl+l sleep 0.5 key ctrl+a && " + type);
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
