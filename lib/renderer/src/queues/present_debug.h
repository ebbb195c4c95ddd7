// The present thread's debug switches, each read once per process, and the
// files they write into the current folder (the workload thread's and the
// full sync's CSV logs too).
#pragma once

#include <cstdint>
#include <cstdio>

namespace Glint {

struct PresentEnvironment {
    bool log = false;          // BRX_PRESENT_LOG
    bool luminance = false;    // BRX_PRESENT_LUM
    uint32_t bitmapStart = 0;  // BRX_BMP_START
    uint32_t bitmapCount = 0;  // BRX_BMP_COUNT
    uint32_t luminanceEnd = 0; // BRX_LUM_END
};

const PresentEnvironment& presentEnvironment();

// The leading decimal digits of text, 0 when there are none; saturates.
uint32_t leadingDecimal(const char* text);

// The steady clock in milliseconds, the time column of the CSV logs.
double steadyMilliseconds();

// A CSV log opened for writing on first use; a failed open is retried on the
// next line. Lines are flushed one by one. Each file has one writing thread.
class PresentLogFile {
public:
    explicit PresentLogFile(const char* name) : name_(name) {}
    ~PresentLogFile();
    PresentLogFile(const PresentLogFile&) = delete;
    PresentLogFile& operator=(const PresentLogFile&) = delete;

    void line(const char* text);

private:
    const char* name_;
    std::FILE* file_ = nullptr;
};

} // namespace Glint
