// The stack sampler's and the capture trigger's delays and runs, with the
// sleeps injected; the capture against a stand-in of the debugger's library.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <string>
#include <vector>

#include "diagnostics.h"
#include "testsupport/build_path.h"

namespace brx::test {

namespace {

// Filled on the thread that runs the sampler or the capture, without a lock: the tests clear it
// before that thread starts and read it only after the join.
std::vector<int> g_slept;
void record_sleep(int seconds) {
    g_slept.push_back(seconds);
}

} // namespace

TEST(StackSample, DelayIsTheValueFromTwoOnAndFourOtherwise) {
    // The whole text has to be a number: "10s" gives 4, not 10. "1" is a number but below the
    // least delay of two, and the twenty-digit value is too large for 64 bits; both give 4 as
    // well.
    const std::pair<const char*, int> cases[] = {
        {"1", 4}, {"x", 4}, {"", 4}, {"-3", 4}, {"0", 4}, {"2", 2}, {"10", 10}, {"10s", 4}, {"99999999999999999999", 4},
    };
    for (const auto& [value, delay] : cases) {
        EXPECT_EQ(sample_delay_seconds(value), delay) << value;
    }
}

TEST(StackSample, SleepsTheDelayThenReportsAndTheProgramGoesOn) {
    for (const auto& [value, delay] : {std::pair{"1", 4}, std::pair{"x", 4}, std::pair{"10", 10}}) {
        g_slept.clear();
        testing::internal::CaptureStderr();
        std::thread sampler(stack_sample_thread, sample_delay_seconds(value), record_sleep);
        sampler.join();
        // Read after the join, so the thread's last line is already in the captured text.
        const std::string out = testing::internal::GetCapturedStderr();
        EXPECT_EQ(g_slept, std::vector<int>{delay}) << value;
        EXPECT_THAT(out, testing::EndsWith("[brx][sample] done\n"));
    }
}

TEST(GraphicsCapture, DelayIsTheValueFromOneOnAndEightOtherwise) {
    const std::pair<const char*, int> cases[] = {{nullptr, 8}, {"0", 8}, {"-1", 8}, {"z", 8}, {"1", 1}, {"30", 30}};
    for (const auto& [value, delay] : cases) {
        EXPECT_EQ(capture_delay_seconds(value), delay) << (value ? value : "(unset)");
    }
}

TEST(GraphicsCapture, WithoutTheLibraryNothingIsArmedOrPrinted) {
    testing::internal::CaptureStderr();
    std::thread capture = arm_graphics_capture(record_sleep);
    // A std::thread that holds no thread is how the caller learns that nothing was armed; it needs
    // no join.
    EXPECT_FALSE(capture.joinable());
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
}

// Last in this binary's order: the stand-in stays loaded.
TEST(GraphicsCapture, ALoadedLibraryArmsOneTwelveFrameCapture) {
    void* library = dlopen(xlate::test::build_path("BRX_FAKE_GRAPHICS_DEBUGGER"), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // RTLD_LOCAL keeps the library's symbols out of the global lookup, so the counters are fetched
    // through the handle.
    const auto requests = reinterpret_cast<uint32_t (*)()>(dlsym(library, "fake_capture_requests"));
    const auto frames = reinterpret_cast<uint32_t (*)()>(dlsym(library, "fake_last_capture_frames"));
    ASSERT_NE(requests, nullptr);

    // Set before arming, so the delay is 3 instead of the default 8.
    setenv("BRX_RDC_T", "3", 1);
    g_slept.clear();
    testing::internal::CaptureStderr();
    std::thread capture = arm_graphics_capture(record_sleep);
    ASSERT_TRUE(capture.joinable());
    capture.join();
    const std::string out = testing::internal::GetCapturedStderr();
    unsetenv("BRX_RDC_T");
    EXPECT_EQ(out, "[brx][renderdoc] in-app API active; capture will trigger at t+3s\n"
                   "[brx][renderdoc] triggering capture NOW\n"
                   "[brx][renderdoc] captures so far: 1\n");
    // The 3 is the delay from the variable; the 2 is a further wait that does not depend on it.
    EXPECT_EQ(g_slept, (std::vector<int>{3, 2}));
    EXPECT_EQ(requests(), 1u);
    EXPECT_EQ(frames(), 12u);
}

} // namespace brx::test
