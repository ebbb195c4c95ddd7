/*
 * Runs two delayed one-shot aids, each on a thread of its own so that the program goes on
 * meanwhile. The delays come from environment text, with a default for anything unusable. The
 * capture is armed only if the debugger's library is already in the process, and its thread then
 * calls through the function table that library supplied.
 */
#include "diagnostics.h"

#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "platform/platform.h"

namespace brx {

namespace {

// The whole text as a decimal number, or nothing.
bool parse_decimal(const char* value, long& out) {
    // Accepts only text that is a number to its last character: "12s", " 12" and "+12" fail, as
    // does a value too large for long.
    if (value == nullptr) {
        return false;
    }
    const std::string_view text(value);
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc{} && end == text.data() + text.size() && !text.empty();
}

// The graphics debugger's in-application interface, version 1.1.2: a table
// of entry points of which the capture uses two.
constexpr int kDebuggerApiVersion = 10102;
constexpr std::size_t kGetNumCapturesEntry = 13;
constexpr std::size_t kTriggerMultiFrameCaptureEntry = 22;
constexpr uint32_t kCaptureFrames = 12;
using GetApiFn = int (*)(int version, void** api);
using GetNumCapturesFn = uint32_t (*)();
using TriggerMultiFrameCaptureFn = void (*)(uint32_t frames);

// A view of the debugger's own table, just long enough to reach the highest index used. The order
// of entries belongs to the interface version, so the indexes and the version must change
// together.
struct DebuggerApi {
    void* entries[kTriggerMultiFrameCaptureEntry + 1];
};

void capture_trigger_thread(const DebuggerApi* api, int delay_seconds, SleepSeconds sleep) {
    sleep(delay_seconds);
    std::fprintf(stderr, "[brx][renderdoc] triggering capture NOW\n");
    reinterpret_cast<TriggerMultiFrameCaptureFn>(api->entries[kTriggerMultiFrameCaptureEntry])(kCaptureFrames);
    // Gives the capture time to be written before the count is read.
    sleep(2);
    const uint32_t captures = reinterpret_cast<GetNumCapturesFn>(api->entries[kGetNumCapturesEntry])();
    std::fprintf(stderr, "[brx][renderdoc] captures so far: %u\n", captures);
}

} // namespace

void sleep_seconds(int seconds) {
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
}

int sample_delay_seconds(const char* value) {
    long n = 0;
    // A value out of range gives the default, not the nearest limit: "1" and "90000" both give 4.
    // The upper limit of one day also keeps the cast to int lossless.
    return parse_decimal(value, n) && n >= 2 && n <= 86400 ? static_cast<int>(n) : 4;
}

void stack_sample_thread(int delay_seconds, SleepSeconds sleep) {
    sleep(delay_seconds);
    platform::sample_other_threads();
}

int capture_delay_seconds(const char* value) {
    long n = 0;
    return parse_decimal(value, n) && n >= 1 && n <= 86400 ? static_cast<int>(n) : 8;
}

std::thread arm_graphics_capture(SleepSeconds sleep) {
    void* entry = platform::find_loaded_library_symbol(platform::graphics_debugger_library(), "RENDERDOC_GetAPI");
    if (entry == nullptr) {
        return {};
    }
    void* table = nullptr;
    // The entry point returns 1 on success and writes the table's address through the second
    // argument.
    if (reinterpret_cast<GetApiFn>(entry)(kDebuggerApiVersion, &table) != 1 || table == nullptr) {
        return {};
    }
    const int delay = capture_delay_seconds(std::getenv("BRX_RDC_T"));
    std::fprintf(stderr, "[brx][renderdoc] in-app API active; capture will trigger at t+%ds\n", delay);
    const auto* api = static_cast<const DebuggerApi*>(table);
    // Captured by value because these locals are gone once the function returns; the table itself
    // stays in the debugger's library.
    return platform::start_thread([api, delay, sleep] { capture_trigger_thread(api, delay, sleep); });
}

} // namespace brx
