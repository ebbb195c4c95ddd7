// An X server of the test program's own: Xvfb on a display number it picks,
// started once per process, with DISPLAY pointing at it. It ends with the
// program, even when that crashes. It knows nothing of SDL; tests that open
// windows initialise SDL's video on it themselves.
#pragma once

#include <string>

#include <sys/types.h>

namespace xlate::test {

class XServer {
public:
    static XServer& get();
    ~XServer();
    XServer(const XServer&) = delete;
    XServer& operator=(const XServer&) = delete;

    // Xvfb is not installed (a test may skip outside CI on this alone).
    bool missing() const { return missing_; }
    // Empty once the server accepts clients.
    const std::string& error() const { return error_; }

private:
    XServer();

    pid_t pid_ = -1;
    bool missing_ = false;
    std::string error_;
};

// Clears the window to one colour from outside, as an expose with that
// background would: afterwards only a frame presented to the window changes
// it (a window nothing presents to is black as well, so black alone proves
// nothing). False when the display cannot be opened.
bool paint_window(unsigned long window, unsigned long rgb);

} // namespace xlate::test
