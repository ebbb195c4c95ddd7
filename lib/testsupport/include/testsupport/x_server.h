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

} // namespace xlate::test
