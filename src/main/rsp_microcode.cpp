#include "rsp_microcode.h"

#include <atomic>
#include <cstdio>

#include "rsp/audio_ucode.h"

namespace brx {

namespace {

constexpr int kTracedTasks = 4;

std::atomic<int> g_calls{0};

// Graphics tasks never reach the runner; anything else it is given finishes
// at once.
uint32_t noop_ucode(uint8_t*, uint32_t) {
    return xlate::rsp::kExitNormal;
}

} // namespace

xlate::rsp::RspUcodeFunc* get_rsp_microcode(const kestrel::OSTask* task) {
    if (g_calls.fetch_add(1) < kTracedTasks) {
        std::fprintf(stderr, "[rsp] task type=%u ucode=0x%08X ucode_data=0x%08X ucode_size=0x%X\n", task->type,
                     task->ucode, task->ucode_data, task->ucode_size);
    }
    if (task->type == kestrel::kTaskTypeAudio) {
        return brx_audio_ucode;
    }
    std::fprintf(stderr, "[rsp] unknown task type=%u \u2014 running no-op ucode\n", task->type);
    return noop_ucode;
}

} // namespace brx
