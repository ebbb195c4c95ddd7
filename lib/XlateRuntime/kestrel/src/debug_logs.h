// The event layer's optional traces: the switches, read once, and the CSV
// timing logs written into the current folder.
#pragma once

#include <cstdio>

namespace kestrel {

// "BRX_PRESENT_LUM": the CSV timing logs.
bool present_log_enabled();
// "BRX_VI_LOG": the VI Thread's scan statistics and tick trace.
bool vi_log_enabled();

// One CSV file, created on the first line and flushed after each; when it
// cannot be created nothing is logged. Each log has one writer at a time.
class CsvLog {
public:
    explicit CsvLog(const char* file_name) : file_name_(file_name) {}
    CsvLog(const CsvLog&) = delete;
    CsvLog& operator=(const CsvLog&) = delete;

    [[gnu::format(printf, 2, 3)]] void line(const char* format, ...);

private:
    const char* file_name_;
    std::FILE* file_ = nullptr;
    bool opened_ = false;
};

// The logs, never destroyed: their writers may run while the process ends.
CsvLog& swap_log();     // "brx_swap_log.csv": framebuffer swaps
CsvLog& dl_log();       // "brx_dl_log.csv": display-list times
CsvLog& supd_log();     // "brx_supd_log.csv": screen-update delays
CsvLog& vistate_log();  // "brx_vistate_log.csv": VI state swaps

// Milliseconds of the steady clock, with their fraction.
double steady_ms();

} // namespace kestrel
