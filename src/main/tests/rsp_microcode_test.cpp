// The program's choice of microcode for each RSP task.
#include <string>

#include <gtest/gtest.h>

#include "rsp/audio_ucode.h"
#include "rsp_microcode.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

int count_of(const std::string& text, const std::string& part) {
    int n = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
        n++;
    }
    return n;
}

// One test: the trace counts tasks over the whole process.
TEST(RspMicrocode, AudioTasksGetTheAudioMicrocodeOthersANoOpAndOnlyFourAreTraced) {
    xlate::test::Rdram rdram;
    xlate::rsp::set_callbacks({brx::get_rsp_microcode});
    kestrel::OSTask audio{};
    audio.type = kestrel::kTaskTypeAudio;
    audio.ucode = 0x80123400;
    audio.ucode_data = 0x80125600;
    audio.ucode_size = 0x1000;
    kestrel::OSTask graphics{};
    graphics.type = kestrel::kTaskTypeGraphics;

    testing::internal::CaptureStderr();
    EXPECT_EQ(brx::get_rsp_microcode(&audio), &brx_audio_ucode);
    // A task of another kind runs to a normal end without doing anything.
    EXPECT_TRUE(xlate::rsp::run_task(rdram, &graphics));
    for (int i = 0; i < 3; i++) {
        brx::get_rsp_microcode(&audio);
    }
    const std::string log = testing::internal::GetCapturedStderr();
    xlate::rsp::set_callbacks({});

    EXPECT_EQ(count_of(log, "[rsp] task type="), 4);
    EXPECT_EQ(count_of(log, "[rsp] task type=2 ucode=0x80123400 ucode_data=0x80125600 ucode_size=0x1000\n"), 3);
    EXPECT_EQ(count_of(log, "[rsp] unknown task type=1 \xE2\x80\x94 running no-op ucode\n"), 1);
}

} // namespace

} // namespace brx::test
