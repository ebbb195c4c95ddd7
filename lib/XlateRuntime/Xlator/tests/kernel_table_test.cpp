// The kernel table: gcc -O2 kernels (tests/mods/kernels.c) packed into a mod,
// translated by the mod system's live code handle and run on a
// test RDRAM, against the same object linked with a driver and run under
// qemu-mips. Both print one line per input; the lines must be equal. Each
// kernel runs natively in a child process with a time limit, so a hang is a
// failure with the kernel's name.
#include <gtest/gtest.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <sstream>

#include "kernel_lines.h"
#include "packed_mod.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "tool_support.h"

namespace Xlator::test {
namespace {

using xlate::test::sx;

// Guest address of the buffer, refilled before every run and passed to the kernel as its fourth
// argument.
constexpr uint32_t kBuffer = 0x80700000; // the kernels' buffer
// The stack grows down from here towards the buffer, with 0xF0000 bytes between the two.
constexpr uint32_t kStackTop = 0x807F0000;
// Limits the whole qemu run and also each kernel's native child.
constexpr int kChildSeconds = 30;

// One input: the kernel's name and its first three arguments, as parsed from a line the driver
// printed.
struct Vector {
    std::string kernel;
    uint32_t in[3];
};

struct Result {
    uint32_t v0 = 0;
    uint32_t checksum = 0;
};

// Calls one translated kernel by the MIPS o32 convention: arguments in registers 4 to 7, stack
// pointer in 29, result in 2. The buffer is filled from the inputs exactly as the driver does it,
// so the checksum also catches wrong stores.
Result run_native(LoadedMod& mod, const Vector& v) {
    uint8_t buffer[KERNEL_BUFFER_BYTES];
    kernel_fill(buffer, v.in);
    mod.rdram().set_bytes(kBuffer, buffer);
    xlate_context ctx = xlate::test::make_context();
    for (int i = 0; i < 3; ++i) {
        xlate::reg(&ctx, 4 + i) = sx(v.in[i]);
    }
    xlate::reg(&ctx, 7) = sx(kBuffer);
    xlate::reg(&ctx, 29) = sx(kStackTop);
    mod.function(v.kernel)(mod.rdram(), &ctx);
    const std::vector<uint8_t> after = mod.rdram().bytes(kBuffer, KERNEL_BUFFER_BYTES);
    return {static_cast<uint32_t>(xlate::reg(&ctx, 2)), kernel_checksum(after.data())};
}

std::string native_line(LoadedMod& mod, const Vector& v) {
    const Result r = run_native(mod, v);
    // The name is at most 63 characters when it comes from the driver's output and the rest of the
    // format takes 49, so a line fits with room to spare.
    char line[160];
    std::snprintf(line, sizeof line, KERNEL_LINE, v.kernel.c_str(), v.in[0], v.in[1], v.in[2], r.v0, r.checksum);
    return line;
}

// Finished means a normal exit with status 0. A crash, a kill or another exit code leaves it
// false, while the output read up to then is kept.
struct ChildRun {
    bool finished = false;
    std::string out;
};

// Runs `body` in a child whose standard output comes back; killed at the limit.
ChildRun in_child(const std::function<void()>& body, int seconds) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    // Text still buffered at the fork would be copied into the child and written to the pipe as if
    // the kernel had printed it.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        ::dup2(fds[1], STDOUT_FILENO);
        body();
        // Needed because _exit doesn't flush stdio. _exit is used so that the child doesn't run
        // the test program's exit handlers.
        std::fflush(nullptr);
        ::_exit(0);
    }
    ::close(fds[1]);
    ChildRun run;
    // One deadline for the whole run, not for each read, so a child that keeps printing is stopped
    // as well.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    char chunk[4096];
    // Ends at end of file, which comes once the child exits because the parent has closed its own
    // copy of the write end.
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p{fds[0], POLLIN, 0};
        // The time left is tested first because poll takes a negative timeout as no limit. A poll
        // error is handled like a timeout.
        if (left.count() <= 0 || ::poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            ::kill(pid, SIGKILL);
            break;
        }
        const ssize_t n = ::read(fds[0], chunk, sizeof chunk);
        if (n <= 0) {
            break;
        }
        run.out.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fds[0]);
    // Waiting also reaps a killed child. Its status is then a signal and not an exit, so finished
    // stays false.
    int status = 0;
    ::waitpid(pid, &status, 0);
    run.finished = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return run;
}

// Puts back the newline getline removes, so a line compares equal to what native_line printed.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line + "\n");
    }
    return lines;
}

// With the translator's decoder options, restored afterwards.
class KernelTable : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override {
        saved_ = decoder_options();
        init_decoder_options();
    }
    void TearDown() override { set_decoder_options(saved_); }
    DecoderOptions saved_;
};

TEST_P(KernelTable, EqualsTheCpuLineByLine) {
    XLATOR_REQUIRE_TOOL(BRX_QEMU_MIPS);
    const std::string variant = GetParam();
    int status = 0;
    const std::vector<std::string> expected =
        lines_of(run_capture("timeout " + std::to_string(kChildSeconds) + " " + BRX_QEMU_MIPS + " -cpu 24Kf " +
                                 mod_path("kernels_" + variant, "_driver"),
                             status));
    ASSERT_EQ(status, 0) << "the driver under qemu-mips failed";
    std::map<std::string, std::vector<Vector>> vectors;
    std::vector<std::string> order;
    for (const std::string& line : expected) {
        char name[64];
        Vector v;
        // Reads only the name and the inputs. The results stay in the line's text, which is
        // compared whole later. The width 63 leaves room for the terminator in name.
        ASSERT_EQ(std::sscanf(line.c_str(), "%63s %x %x %x", name, &v.in[0], &v.in[1], &v.in[2]), 4) << line;
        v.kernel = name;
        // The map sorts by name, so order keeps the driver's sequence. The index at below relies
        // on it, and on the driver printing each kernel's lines together.
        if (!vectors.contains(v.kernel)) {
            order.push_back(v.kernel);
        }
        vectors[v.kernel].push_back(v);
    }
    ASSERT_FALSE(order.empty());
    LoadedMod mod("kernels_" + variant);
    ASSERT_TRUE(mod.good()) << mod.translated() << " of " << mod.function_count() << " functions translated";
    std::size_t at = 0;
    for (const std::string& kernel : order) {
        SCOPED_TRACE(kernel);
        ASSERT_NE(mod.function(kernel), nullptr);
        // One child per kernel: a crash or hang costs only that kernel's lines and the next one
        // still runs.
        const ChildRun run = in_child(
            [&] {
                for (const Vector& v : vectors[kernel]) {
                    std::fputs(native_line(mod, v).c_str(), stdout);
                }
            },
            kChildSeconds);
        EXPECT_TRUE(run.finished) << kernel << " did not finish within " << kChildSeconds << " s";
        const std::vector<std::string> got = lines_of(run.out);
        int shown = 0;
        for (std::size_t i = 0; i < vectors[kernel].size(); ++i, ++at) {
            // A child that stopped early has fewer lines than vectors. The placeholder makes each
            // missing one a mismatch and keeps at in step.
            const std::string native = i < got.size() ? got[i] : "(no line)\n";
            // The count rises only on a mismatch, so at most five are shown for a kernel.
            if (native != expected[at] && shown++ < 5) {
                ADD_FAILURE() << "native " << native << "cpu    " << expected[at];
            }
        }
    }
}

TEST_F(KernelTable, BadCodeChangesRdramOnlyAndAHangIsStoppedByName) {
    LoadedMod mod("kernels_tables");
    ASSERT_TRUE(mod.good());
    const uint32_t code = mod.address_of("k_store_into_code");
    // The kernel's store replaces the first word of its own code in RDRAM. The later calls start
    // with that word already overwritten and still return the right sums, 5 + 6 = 11, then 13 and
    // 15, because the native code doesn't follow RDRAM.
    for (const uint32_t a : {5u, 7u, 9u}) {
        EXPECT_EQ(run_native(mod, {"k_store_into_code", {a, 6, 0}}).v0, a + 6);
        EXPECT_EQ(mod.rdram().u32(code), a);
    }

    // Shows that the time limit works: the endless kernel is killed after one second and reported
    // as unfinished.
    const ChildRun run = in_child([&] { run_native(mod, {"k_forever", {0, 0, 0}}); }, 1);
    EXPECT_FALSE(run.finished) << "k_forever ended";
}

INSTANTIATE_TEST_SUITE_P(GccO2, KernelTable, ::testing::Values("tables", "flat"));

} // namespace
} // namespace Xlator::test
