// Running command lists through the audio microcode in tests. The direct
// form fills DMEM with the fixture's data image and lets the test poke DMEM
// before the run; the task form goes through the task runner on a thread
// named "SP Task Thread", the way the OS layer hands tasks over.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "rsp/audio_command.h"
#include "rsp/audio_dmem.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "testsupport/rdram_fixture.h"

namespace brx::audio_ucode::test {

inline constexpr uint32_t kListAddress = 0x80200000;
inline constexpr uint32_t kUcodeDataAddress = 0x80100000;

// Writes commands to RDRAM as the game does: each word one 32-bit store.
void put_list(xlate::test::Rdram& ram, uint32_t addr, std::span<const AudioCommand> list);

// DMEM through the RSP's big-endian view.
int16_t dmem_s16(uint32_t addr);
void set_dmem_s16(uint32_t addr, int16_t v);
std::vector<int16_t> dmem_samples(uint32_t addr, std::size_t count);
void set_dmem_samples(uint32_t addr, std::span<const int16_t> samples);
std::vector<uint8_t> dmem_bytes(uint32_t addr, std::size_t count);
void set_dmem_bytes(uint32_t addr, std::span<const uint8_t> bytes);
void fill_dmem(uint32_t addr, std::size_t count, uint8_t value);

// Samples in RDRAM (big-endian halfwords).
std::vector<int16_t> rdram_samples(const xlate::test::Rdram& ram, uint32_t addr, std::size_t count);
void set_rdram_samples(xlate::test::Rdram& ram, uint32_t addr, std::span<const int16_t> samples);

class AudioUcodeTest : public ::testing::Test {
protected:
    void SetUp() override { reset_dmem(); }
    // DMEM as the task runner leaves it: the image below 0xF80.
    static void reset_dmem() { xlate::test::load_audio_ucode_data_into_dmem(); }

    // Runs a list directly: the task copy gets its address and length, DMEM
    // keeps what the test put there.
    uint32_t run(std::initializer_list<AudioCommand> list) { return run(std::span(list.begin(), list.size())); }
    uint32_t run(std::span<const AudioCommand> list);
    // Runs with a length in the task copy other than the list's.
    uint32_t run_with_length(std::span<const AudioCommand> list, int32_t length);

    xlate::test::Rdram ram;
};

// One task through xlate::rsp::run_task on the "SP Task Thread", with the
// fixture image (or another) as its microcode data.
struct TaskResult {
    bool ok = false;
    std::string out;  // what the microcode printed on standard output
    std::string err;  // what the task runner printed on standard error
};
TaskResult run_audio_task(xlate::test::Rdram& ram, std::span<const AudioCommand> list,
                          std::span<const uint8_t> image = xlate::test::audio_ucode_data());

} // namespace brx::audio_ucode::test
