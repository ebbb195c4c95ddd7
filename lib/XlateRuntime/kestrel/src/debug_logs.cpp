/*
 * Holds the trace switches and the CSV logs that timings are written to. CsvLog::line looks at no
 * switch itself, so a caller tests present_log_enabled first; otherwise its first line would
 * create the file with tracing off.
 */
#include "debug_logs.h"

#include <chrono>
#include <cstdarg>
#include <cstdlib>

#include "kestrel/clock.h"

namespace kestrel {

bool present_log_enabled() {
    static const bool enabled = std::getenv("BRX_PRESENT_LUM") != nullptr;
    return enabled;
}

bool vi_log_enabled() {
    static const bool enabled = std::getenv("BRX_VI_LOG") != nullptr;
    return enabled;
}

void CsvLog::line(const char* format, ...) {
    if (!opened_) {
        // Set before the open is tried, so a failed fopen is not repeated for each later line.
        opened_ = true;
        file_ = std::fopen(file_name_, "w");
    }
    if (file_ == nullptr) {
        return;
    }
    va_list args;
    va_start(args, format);
    std::vfprintf(file_, format, args);
    va_end(args);
    std::fflush(file_);
}

CsvLog& swap_log() {
    static auto* log = new CsvLog("brx_swap_log.csv");
    return *log;
}

CsvLog& dl_log() {
    static auto* log = new CsvLog("brx_dl_log.csv");
    return *log;
}

CsvLog& supd_log() {
    static auto* log = new CsvLog("brx_supd_log.csv");
    return *log;
}

CsvLog& vistate_log() {
    static auto* log = new CsvLog("brx_vistate_log.csv");
    return *log;
}

double steady_ms() {
    return std::chrono::duration<double, std::milli>(steady_now().time_since_epoch()).count();
}

} // namespace kestrel
