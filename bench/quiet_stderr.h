// A scope in which the process's standard error goes to /dev/null:
// recognition and the interpreter's traces print a line per call, and
// benchmarks keep them off the screen.
#pragma once

#include <fcntl.h>
#include <unistd.h>

class QuietStderr {
public:
    QuietStderr() : saved_(dup(2)) {
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, 2);
        close(null);
    }
    ~QuietStderr() {
        dup2(saved_, 2);
        close(saved_);
    }
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_;
};
