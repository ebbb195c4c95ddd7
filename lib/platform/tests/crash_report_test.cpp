/*
 * Checks crash reports from both ends: the whole report as a dying process prints it, and the text
 * helpers it is built from. The death tests install the handlers inside a child process, make it
 * fail on a started thread or in its main thread, then match its stderr and the way it ended. The
 * remaining tests format single frames and addresses in this process and compare them with the
 * loader's names, printf and addr2line.
 */
#include "../src/common/crash_text.h"
#include "platform/platform.h"

#include <array>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <regex>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace platform::test {

namespace {

using ::testing::AllOf;
using ::testing::HasSubstr;
using ::testing::Not;

// Internal linkage: the loader knows no symbol here, so frames in these
// functions come out in the module-offset form.
[[gnu::noinline]] std::size_t capture_in_named_place(void** frames, std::size_t max) {
    // The result is kept and returned after the barrier below, so the call cannot become a tail
    // call. A tail call would drop this function's frame, and frame 0 would then lie in the
    // caller.
    const std::size_t n = capture_return_addresses(frames, max);
    asm volatile("" ::: "memory");
    return n;
}

// Never ends: the stack runs out on the thread that calls it.
[[gnu::noinline]] int overflow(int depth) {
    // Volatile keeps the array in every frame, so each level uses at least 512 bytes of stack.
    volatile char pad[512];
    pad[0] = static_cast<char>(depth);
    // Adding pad[0] after the call returns keeps the recursion from being turned into a loop that
    // uses no stack. Started at 0, depth only counts up, and the stack is gone long before it
    // could be -1.
    return depth == -1 ? 0 : overflow(depth + 1) + pad[0];
}

// The pointer itself is volatile, so the compiler must load it at run time and cannot act on
// knowing that it is null.
int* volatile g_null = nullptr;
volatile std::uintptr_t g_low_address = 0x10;

// Faults the processor raises; the undefined-behaviour checker of a
// sanitizer build would stop them before the processor does.
[[gnu::no_sanitize("undefined")]] void read_address_zero() {
    std::printf("%d\n", *g_null);
}
[[gnu::no_sanitize("undefined")]] void divide_by_zero() {
    // Volatile hides the value from the compiler, so a real divide instruction is executed.
    volatile int zero = 0;
    std::printf("%d\n", 7 / zero);
}

// Returns what the shell command wrote to stdout. A failed popen gives an empty string and the
// exit status is dropped, so callers have to check for empty text.
std::string run(const std::string& command) {
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return out;
    }
    std::array<char, 512> buf;
    // A line longer than 511 characters arrives in several pieces, which are simply joined again.
    while (std::fgets(buf.data(), buf.size(), pipe) != nullptr) {
        out += buf.data();
    }
    pclose(pipe);
    return out;
}

} // namespace

TEST(CrashReportDeathTest, UncaughtExceptionOnAThreadReportsTypeMessageAndFramesWithStatusTwo) {
    // The threadsafe style runs the test binary anew for the child instead of only forking, which
    // matters because the body starts a thread of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_crash_handlers();
            start_thread([] { throw std::runtime_error("lost the track"); }).join();
        },
        ::testing::ExitedWithCode(2),
        AllOf(HasSubstr("\n==== [brx] std::terminate called ====\n"),
              HasSubstr("[brx] in-flight exception: std::runtime_error: lost the track\n"), HasSubstr("  # 0  "),
              HasSubstr("==== [brx] end backtrace ====\n")));
}

// Here terminate is called with nothing thrown, so the report has no type or message to give and
// must say so. The exit status is 2, as with an uncaught exception.
TEST(CrashReportDeathTest, TerminateWithoutAnExceptionSaysSo) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_crash_handlers();
            std::terminate();
        },
        ::testing::ExitedWithCode(2),
        HasSubstr("[brx] no in-flight C++ exception (pure-virtual call / explicit abort?)\n"));
}

TEST(CrashReportDeathTest, FaultsPrintTheWindowsCodeTheAccessAndEndByTheirOwnSignal) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        const char* name;
        void (*fault)();
        int signal;
        const char* banner;
        const char* access; // null: no access line
    };
    // Each row pairs a fault with the signal that must end the process and the Windows code in the
    // banner: SIGSEGV goes with 0xC0000005, SIGFPE with 0xC0000094 and SIGILL with 0xC000001D.
    // Only the two memory faults have an access line.
    const Case cases[] = {
        {"read of address 0", read_address_zero, SIGSEGV, "==== [brx] unhandled exception 0xC0000005 at 0x",
         "[brx]   access READ address 0x0\n"},
        {"write to address 0x10", [] { *reinterpret_cast<volatile int*>(g_low_address) = 1; }, SIGSEGV,
         "==== [brx] unhandled exception 0xC0000005 at 0x", "[brx]   access WRITE address 0x10\n"},
        {"integer divide by zero", divide_by_zero, SIGFPE, "==== [brx] unhandled exception 0xC0000094 at 0x", nullptr},
        {"illegal instruction", [] { __builtin_trap(); }, SIGILL, "==== [brx] unhandled exception 0xC000001D at 0x",
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both branches are spelled out as the same Matcher type because HasSubstr and
        // Not(HasSubstr) have different types, which the conditional operator could not combine. A
        // null access requires that no access line appears at all.
        auto matcher = AllOf(HasSubstr(c.banner), HasSubstr("  # 0  "), HasSubstr("==== [brx] end backtrace ====\n"),
                             c.access ? ::testing::Matcher<const std::string&>(HasSubstr(c.access))
                                      : ::testing::Matcher<const std::string&>(Not(HasSubstr("[brx]   access"))));
        EXPECT_EXIT(
            {
                install_crash_handlers();
                start_thread(c.fault).join();
            },
            ::testing::KilledBySignal(c.signal), matcher);
    }
}

TEST(CrashReportDeathTest, ASignalSentByAnotherProcessNamesTheSenderAndNoAccess) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The sender prints its own id first, on the same stream.
    const auto names_the_sender = [](const std::string& report) {
        // The back-reference \1 requires the process id in the banner to equal the one the sender
        // printed. [\s\S]* is used to skip the text between them because a dot does not match a
        // newline.
        return std::regex_search(report, std::regex(R"(sender ([0-9]+)\n[\s\S]*\n==== \[brx\] signal SIGSEGV sent by )"
                                                    R"(process \1 \(user [0-9]+\) while at 0x[0-9a-f]+ ====\n)"));
    };
    EXPECT_EXIT(
        {
            install_crash_handlers();
            const pid_t target = getpid();
            if (fork() == 0) {
                // Printed before the signal is sent, so the id is on stderr ahead of the report
                // that the regular expression looks for after it.
                std::fprintf(stderr, "sender %d\n", static_cast<int>(getpid()));
                kill(target, SIGSEGV);
                // _exit leaves without running the exit handlers that the forked copy inherited
                // from the test process.
                _exit(0);
            }
            for (;;) {
                // pause returns whenever a handler has run, so the loop keeps the target alive
                // until the signal really ends it.
                pause();
            }
        },
        ::testing::KilledBySignal(SIGSEGV),
        AllOf(::testing::Truly(names_the_sender), Not(HasSubstr("[brx]   access")),
              Not(HasSubstr("unhandled exception")), HasSubstr("==== [brx] end backtrace ====\n")));
}

// The faulting thread has no stack left, so a report can only appear if the handler runs on a
// separate stack. The access is a WRITE because the first touch past the end is a store into a new
// frame.
TEST(CrashReportDeathTest, StackOverflowOnAStartedThreadIsReported) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            install_crash_handlers();
            start_thread([] { std::printf("%d\n", overflow(0)); }).join();
        },
        ::testing::KilledBySignal(SIGSEGV),
        AllOf(HasSubstr("==== [brx] unhandled exception 0xC0000005 at 0x"), HasSubstr("[brx]   access WRITE address"),
              HasSubstr("==== [brx] end backtrace ====\n")));
}

TEST(BacktraceFrame, BothFormsToTheColumn) {
    char line[512];
    // Address 0x10 lies in no module, so the name is "?" and the offset is the address itself. The
    // frame number is padded to two places: "# 3" here, "#12" below.
    format_backtrace_frame(line, sizeof(line), 3, reinterpret_cast<const void*>(std::uintptr_t{0x10}));
    EXPECT_STREQ(line, "  # 3  ?                     +0x10  (0x10)\n");

    // An exported function of this binary: module and symbol from the loader.
    const void* exported = reinterpret_cast<const void*>(&page_size);
    // The address is the very start of the function, hence the offset +0x0 after the mangled
    // symbol.
    format_backtrace_frame(line, sizeof(line), 12, exported);
    char expected[512];
    std::snprintf(expected, sizeof(expected), "  #12  %-20s  %s+0x0  (0x%llX)\n", "platform_tests",
                  "_ZN8platform9page_sizeEv",
                  static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(exported)));
    EXPECT_STREQ(line, expected);

    // A short buffer is cut and still terminated.
    char small[8];
    // Two spaces, "# 0" and two more spaces make 7 characters, and the eighth byte holds the
    // terminator. The return value counts what was written, not what the full line would have
    // needed.
    EXPECT_EQ(format_backtrace_frame(small, sizeof(small), 0, exported), 7u);
    EXPECT_STREQ(small, "  # 0  ");
}

// The fault banner writes the faulting address without stdio, as "%p" would.
TEST(CrashText, PointersAsTheCLibraryWritesThem) {
    // Zero is the special case, since glibc prints a null "%p" as "(nil)" and not as 0x0. All bits
    // set gives the longest output.
    for (const std::uintptr_t value :
         {std::uintptr_t{0}, std::uintptr_t{0x10}, std::uintptr_t{0x7F00DEADBEEF}, ~std::uintptr_t{0}}) {
        const void* address = reinterpret_cast<const void*>(value);
        char expected[64];
        std::snprintf(expected, sizeof(expected), "%p", address);
        char line[64];
        crash::Text(line, sizeof(line)).pointer(address);
        EXPECT_STREQ(line, expected);
    }
}

TEST(BacktraceFrame, ModuleOffsetsAgreeWithAddr2line) {
    void* frames[8];
    const std::size_t n = capture_in_named_place(frames, 8);
    ASSERT_GE(n, 2u);
    // Frame 0 is the return address inside capture_in_named_place.
    char line[512];
    format_backtrace_frame(line, sizeof(line), 0, frames[0]);
    std::cmatch m;
    // The groups are the module, the offset within it and the absolute address. Only the first two
    // are used below.
    ASSERT_TRUE(std::regex_match(line, m, std::regex(R"(  # 0  (\S+) +\+0x([0-9A-F]+)  \(0x([0-9A-F]+)\)\n)"))) << line;
    EXPECT_EQ(m[1].str(), "platform_tests");
    // The process id is written out because /proc/self would mean addr2line itself once it runs.
    // The module offset is passed rather than the absolute address, which depends on where the
    // binary was loaded.
    const std::string resolved = run("addr2line -C -f -e /proc/" + std::to_string(getpid()) + "/exe 0x" + m[2].str());
    ASSERT_FALSE(resolved.empty()) << "addr2line (binutils) is needed";
    EXPECT_THAT(resolved, HasSubstr("capture_in_named_place")) << line;
}

} // namespace platform::test
