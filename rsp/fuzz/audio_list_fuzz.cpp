// Audio command lists of any content through the audio microcode. The input,
// read as big-endian words, is both the list and the RDRAM it starts at
// (physical 0), so commands that load samples or states read list bytes.
// RDRAM is the 16 MiB a transfer address reaches plus the 64 KiB a transfer
// of a 16-bit count may run past it, between no-access pages: a transfer
// outside faults. DMEM starts from the test image each run, and the run ends
// with a known code.
#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "rsp/audio_dmem.h"
#include "rsp/audio_ucode.h"
#include "testsupport/audio_ucode_fixture.h"
#include "xlate/rdram.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audio_ucode::test {
namespace {

constexpr std::size_t kPage = 0x1000;
constexpr std::size_t kRdramBytes = 0x1000000 + 0x10000;
// Keeps one run's list small enough to stay fast.
constexpr std::size_t kMaxListBytes = 8 * 512;

uint8_t* g_rdram = nullptr;

} // namespace
} // namespace brx::audio_ucode::test

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    using namespace brx::audio_ucode::test;
    void* region = mmap(nullptr, kRdramBytes + 2 * kPage, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (region == MAP_FAILED) {
        std::abort();
    }
    g_rdram = static_cast<uint8_t*>(region) + kPage;
    if (mprotect(g_rdram, kRdramBytes, PROT_READ | PROT_WRITE) != 0) {
        std::abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
    using namespace brx::audio_ucode;
    using namespace brx::audio_ucode::test;
    if (size > kMaxListBytes) {
        return 0;
    }
    // Zero pages again, cheaper than clearing 16 MiB.
    madvise(g_rdram, kRdramBytes, MADV_DONTNEED);
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const uint32_t word =
            uint32_t(data[i]) << 24 | uint32_t(data[i + 1]) << 16 | uint32_t(data[i + 2]) << 8 | uint32_t(data[i + 3]);
        // The RDRAM base is N64 address 0x80000000.
        xlate::wr_u32(g_rdram, 0x80000000u + static_cast<uint32_t>(i), word);
    }
    xlate::test::load_audio_ucode_data_into_dmem();
    for (uint32_t addr = xlate::test::kAudioUcodeDataSize; addr < 0x1000; addr += 4) {
        xlate::rsp::dmem_set_u32(addr, 0);
    }
    xlate::rsp::dmem_set_u32(kTaskListAddress, 0);
    xlate::rsp::dmem_set_u32(kTaskListLength, static_cast<uint32_t>(size));
    const uint32_t exit_code = brx_audio_ucode(g_rdram, 0);
    if (exit_code != kExitDone && exit_code != kExitUnhandledJump) {
        __builtin_trap();
    }
    return 0;
}
