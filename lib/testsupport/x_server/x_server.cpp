/*
 * Runs one Xvfb for the whole process and points DISPLAY at it. The first XServer::get() forks the
 * server and waits for its display number on a pipe; a failure leaves a message in error_ instead.
 * paint_window connects through DISPLAY, so it reaches this server only after get() has succeeded.
 */
#include "testsupport/x_server.h"

#include <cerrno>
#include <csignal>
#include <cstdlib>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

namespace xlate::test {

XServer& XServer::get() {
    static XServer server;
    return server;
}

XServer::XServer() {
    int fds[2];
    if (pipe(fds) != 0) {
        error_ = "no pipe for the X server";
        return;
    }
    const std::string fd = std::to_string(fds[1]);
    pid_ = fork();
    if (pid_ == 0) {
        // The server never holds the program's output open.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(null, STDOUT_FILENO);
        dup2(null, STDERR_FILENO);
        close(fds[0]);
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1920x1080x24", "-nolisten", "tcp", nullptr);
        _exit(errno == ENOENT ? 127 : 126);
    }
    // With the parent's write end closed, a child that exits ends the read at once instead of
    // after the poll timeout.
    close(fds[1]);
    if (pid_ < 0) {
        error_ = "the X server could not be started";
        close(fds[0]);
        return;
    }
    // Xvfb writes the display number it chose once it accepts clients.
    std::string number;
    pollfd readable = {fds[0], POLLIN, 0};
    char c = 0;
    // The 20 seconds apply to each byte; "99\n" gives "99", hence DISPLAY ":99".
    while (poll(&readable, 1, 20000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') {
        number += c;
    }
    close(fds[0]);
    if (number.empty()) {
        int status = 0;
        // A server still running keeps its pid_ for the destructor to stop; a reaped one must not
        // be signalled.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            missing_ = WIFEXITED(status) && WEXITSTATUS(status) == 127;
        }
        error_ = missing_ ? "Xvfb is not installed" : "Xvfb did not report a display";
        return;
    }
    setenv("DISPLAY", (":" + number).c_str(), 1);
}

XServer::~XServer() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
    }
}

bool paint_window(unsigned long window, unsigned long rgb) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        return false;
    }
    XSetWindowBackground(display, window, rgb);
    // Setting the background repaints nothing until the window is cleared.
    XClearWindow(display, window);
    XSync(display, False);
    XCloseDisplay(display);
    return true;
}

} // namespace xlate::test
