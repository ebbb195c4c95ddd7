// A file dialog held open for a test: a scripted zenity, first on PATH,
// waits on a FIFO while FileDialog::openFile runs on a thread of its own;
// release() lets it cancel. The script keeps zenity's contract: a cancel
// is status 1 with nothing on standard output.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "testsupport/files.h"
#include "utilities/file_dialog.h"

namespace Glint::test {

class HeldFileDialog {
public:
    // `folder` holds the stand-in and its FIFO; it must exist.
    explicit HeldFileDialog(const std::filesystem::path& folder) : fifo_(folder / "release") {
        const char* path = std::getenv("PATH");
        savedPath_ = path != nullptr ? path : "";
        std::filesystem::create_directories(folder / "bin");
        const std::filesystem::path script = folder / "bin" / "zenity";
        xlate::test::write_text(script, "#!/bin/sh\nread line < '" + fifo_.string() + "'\nexit 1\n");
        chmod(script.c_str(), 0755);
        mkfifo(fifo_.c_str(), 0600);
        setenv("PATH", ((folder / "bin").string() + ":" + savedPath_).c_str(), 1);
        dialog_ = std::thread([this] { chosen_ = FileDialog::openFile({{"ROM images", "z64,n64,v64"}}); });
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!FileDialog::isOpen() && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
    }
    ~HeldFileDialog() {
        release();
        setenv("PATH", savedPath_.c_str(), 1);
    }
    HeldFileDialog(const HeldFileDialog&) = delete;
    HeldFileDialog& operator=(const HeldFileDialog&) = delete;

    // Cancels the dialog and waits for openFile to return; false when the
    // stand-in never opened its end of the FIFO.
    bool release() {
        if (!dialog_.joinable()) {
            return released_;
        }
        // Without a reader the open fails at once instead of blocking; the
        // stand-in opens its end once it runs.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        int fd = -1;
        while ((fd = open(fifo_.c_str(), O_WRONLY | O_NONBLOCK)) < 0 && std::chrono::steady_clock::now() < giveUp) {
            std::this_thread::yield();
        }
        if (fd >= 0) {
            released_ = write(fd, "go\n", 3) == 3;
            close(fd);
        }
        dialog_.join();
        return released_;
    }
    // What openFile returned, once released.
    const std::filesystem::path& chosen() const { return chosen_; }

private:
    std::filesystem::path fifo_;
    std::string savedPath_;
    std::thread dialog_;
    std::filesystem::path chosen_ = "unchanged";
    bool released_ = false;
};

} // namespace Glint::test
