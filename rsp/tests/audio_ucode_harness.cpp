/*
 * Moves commands, samples and bytes between test vectors and the two emulated memories, and starts
 * the audio microcode in one of two ways. The direct way stores the list in RDRAM, writes its
 * address and length into DMEM and calls the entry point on the test's own thread. The task way
 * describes the same list in an OSTask and lets the task runner choose the entry point through a
 * callback. Both put the list at kListAddress, so each run replaces the one before.
 */
#include "audio_ucode_harness.h"

#include <thread>

#include "platform/platform.h"
#include "rsp/audio_ucode.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audio_ucode::test {

using xlate::rsp::dmem_set_u8;
using xlate::rsp::dmem_u8;

void put_list(xlate::test::Rdram& ram, uint32_t addr, std::span<const AudioCommand> list) {
    for (const AudioCommand& c : list) {
        ram.set_u32(addr, c.w0);
        ram.set_u32(addr + 4, c.w1);
        addr += 8;
    }
}

int16_t dmem_s16(uint32_t addr) { return static_cast<int16_t>(xlate::rsp::dmem_u16(addr)); }
void set_dmem_s16(uint32_t addr, int16_t v) { xlate::rsp::dmem_set_u16(addr, static_cast<uint16_t>(v)); }

std::vector<int16_t> dmem_samples(uint32_t addr, std::size_t count) {
    std::vector<int16_t> out(count);
    for (std::size_t i = 0; i < count; i++) {
        out[i] = dmem_s16(static_cast<uint32_t>(addr + 2 * i));
    }
    return out;
}
void set_dmem_samples(uint32_t addr, std::span<const int16_t> samples) {
    for (std::size_t i = 0; i < samples.size(); i++) {
        set_dmem_s16(static_cast<uint32_t>(addr + 2 * i), samples[i]);
    }
}
std::vector<uint8_t> dmem_bytes(uint32_t addr, std::size_t count) {
    std::vector<uint8_t> out(count);
    for (std::size_t i = 0; i < count; i++) {
        out[i] = dmem_u8(static_cast<uint32_t>(addr + i));
    }
    return out;
}
void set_dmem_bytes(uint32_t addr, std::span<const uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); i++) {
        dmem_set_u8(static_cast<uint32_t>(addr + i), bytes[i]);
    }
}
void fill_dmem(uint32_t addr, std::size_t count, uint8_t value) {
    for (std::size_t i = 0; i < count; i++) {
        dmem_set_u8(static_cast<uint32_t>(addr + i), value);
    }
}

std::vector<int16_t> rdram_samples(const xlate::test::Rdram& ram, uint32_t addr, std::size_t count) {
    std::vector<int16_t> out(count);
    for (std::size_t i = 0; i < count; i++) {
        out[i] = ram.s16(static_cast<uint32_t>(addr + 2 * i));
    }
    return out;
}
void set_rdram_samples(xlate::test::Rdram& ram, uint32_t addr, std::span<const int16_t> samples) {
    for (std::size_t i = 0; i < samples.size(); i++) {
        ram.set_u16(static_cast<uint32_t>(addr + 2 * i), static_cast<uint16_t>(samples[i]));
    }
}

uint32_t AudioUcodeTest::run(std::span<const AudioCommand> list) {
    // Each command is two 32-bit words, 8 bytes in all.
    return run_with_length(list, static_cast<int32_t>(8 * list.size()));
}

// Only the list address and length are written to DMEM here, so whatever the test put elsewhere is
// still there when the microcode starts. A negative length goes in as its 32-bit pattern.
uint32_t AudioUcodeTest::run_with_length(std::span<const AudioCommand> list, int32_t length) {
    put_list(ram, kListAddress, list);
    xlate::rsp::dmem_set_u32(kTaskListAddress, kListAddress);
    xlate::rsp::dmem_set_u32(kTaskListLength, static_cast<uint32_t>(length));
    return brx_audio_ucode(ram, 0);
}

TaskResult run_audio_task(xlate::test::Rdram& ram, std::span<const AudioCommand> list,
                          std::span<const uint8_t> image) {
    put_list(ram, kListAddress, list);
    xlate::test::put_audio_ucode_data(ram, kUcodeDataAddress, image);
    kestrel::OSTask task{};
    task.type = kestrel::kTaskTypeAudio;
    task.ucode_data = kUcodeDataAddress;
    task.ucode_data_size = static_cast<uint32_t>(image.size());
    task.data_ptr = kListAddress;
    task.data_size = static_cast<uint32_t>(8 * list.size());

    // Must be registered before the thread starts; a task of another type gets nullptr, no
    // microcode.
    xlate::rsp::set_callbacks({[](const kestrel::OSTask* t) -> xlate::rsp::RspUcodeFunc* {
        return t->type == kestrel::kTaskTypeAudio ? brx_audio_ucode : nullptr;
    }});
    TaskResult result;
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    std::thread sp_task([&] {
        platform::set_current_thread_name("SP Task Thread");
        result.ok = xlate::rsp::run_task(ram, &task);
    });
    // The thread holds references to task, result and ram, so it has to end before they are read
    // or go out of scope. Joining first also puts all its output into the captures collected next.
    sp_task.join();
    result.out = testing::internal::GetCapturedStdout();
    result.err = testing::internal::GetCapturedStderr();
    // Clears the callback so that it does not stay registered for later tests.
    xlate::rsp::set_callbacks({});
    return result;
}

} // namespace brx::audio_ucode::test
