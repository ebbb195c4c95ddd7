// The terminate handler: what was in flight, where, then status 2 without
// running static destructors (they could hang on the locks of a broken run).
#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <typeinfo>

#include "crash_text.h"
#include "platform/platform.h"

namespace platform::crash {

namespace {

void print_in_flight_exception() {
    // Null when std::terminate was reached without an exception being handled.
    const std::exception_ptr in_flight = std::current_exception();
    if (!in_flight) {
        std::fputs("[brx] no in-flight C++ exception (pure-virtual call / explicit abort?)\n", stderr);
        return;
    }
    try {
        // An exception_ptr gives no access to its object, so it is thrown again here and caught at
        // once by type.
        std::rethrow_exception(in_flight);
    } catch (const std::exception& e) {
        const char* raw = typeid(e).name();
        int status = 0;
        // The demangler allocates the result, hence the free below; when it fails, the raw name is
        // printed and free gets a harmless null.
        char* readable = abi::__cxa_demangle(raw, nullptr, nullptr, &status);
        std::fprintf(stderr, "[brx] in-flight exception: %s: %s\n", status == 0 && readable ? readable : raw, e.what());
        std::free(readable);
    } catch (...) {
        std::fputs("[brx] in-flight exception: non-std type\n", stderr);
    }
}

[[noreturn]] void terminate_handler() {
    std::fputs("\n==== [brx] std::terminate called ====\n", stderr);
    print_in_flight_exception();
    void* frames[64];
    // `count` says how many entries were filled; the rest of `frames` is uninitialised and must
    // not be read.
    const std::size_t count = capture_return_addresses(frames, 64);
    char line[1024];
    for (std::size_t i = 0; i < count; ++i) {
        format_backtrace_frame(line, sizeof(line), static_cast<int>(i), frames[i]);
        std::fputs(line, stderr);
    }
    std::fputs("==== [brx] end backtrace ====\n", stderr);
    // _Exit need not flush stdio buffers, so the report is pushed out first.
    std::fflush(stderr);
    std::_Exit(2);
}

} // namespace

void install_terminate_handler() {
    // The handler is process-wide and replaces the one set before.
    std::set_terminate(terminate_handler);
}

} // namespace platform::crash
