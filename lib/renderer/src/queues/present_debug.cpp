// The debug switches of the present and workload threads and the full sync,
// read once per process, and their CSV logs.
#include <algorithm>
#include <chrono>
#include <cstdlib>

#include "present_debug.h"

namespace Glint {

namespace {

// Turns environment variables into the settings the present code checks, and gives the CSV logs
// their clock and file writer. Numbers go through leadingDecimal, so a fallback applies only to an
// unset variable: "abc" or an empty value gives 0. The settings are built on the first call of
// presentEnvironment, and later changes to the environment have no effect.
uint32_t environmentNumber(const char* name, uint32_t fallback) {
    const char* text = std::getenv(name);
    return text == nullptr ? fallback : leadingDecimal(text);
}

} // namespace

uint32_t leadingDecimal(const char* text) {
    uint64_t value = 0;
    for (const char* c = text; c != nullptr && *c >= '0' && *c <= '9'; ++c) {
        // Clamping after each digit keeps the 64-bit product from overflowing: 4294967295 * 10 + 9
        // still fits, and 99999999999 ends as 4294967295.
        value = std::min<uint64_t>(value * 10 + static_cast<uint64_t>(*c - '0'), 0xFFFFFFFFu);
    }
    return static_cast<uint32_t>(value);
}

const PresentEnvironment& presentEnvironment() {
    static const PresentEnvironment environment = [] {
        PresentEnvironment e;
        e.log = std::getenv("BRX_PRESENT_LOG") != nullptr;
        e.luminance = std::getenv("BRX_PRESENT_LUM") != nullptr;
        e.bitmapStart = environmentNumber("BRX_BMP_START", 600);
        e.bitmapCount = environmentNumber("BRX_BMP_COUNT", 13);
        e.luminanceEnd = environmentNumber("BRX_LUM_END", 1500);
        return e;
    }();
    return environment;
}

double steadyMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration<double, std::milli>(now).count();
}

PresentLogFile::~PresentLogFile() {
    if (file_ != nullptr) {
        std::fclose(file_);
    }
}

void PresentLogFile::line(const char* text) {
    if (file_ == nullptr) {
        file_ = std::fopen(name_, "w");
        if (file_ == nullptr) {
            return;
        }
    }
    std::fputs(text, file_);
    std::fflush(file_);
}

} // namespace Glint
