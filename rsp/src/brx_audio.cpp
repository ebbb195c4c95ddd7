// The audio microcode's frame: reads the task copy, fetches the command list
// in chunks of 40 commands into DMEM and dispatches every command through the
// jump table that the game's microcode data supplies.

#include <atomic>
#include <cstdio>
#include <utility>

#include "audio_ucode_internal.h"
#include "rsp/audio_ucode.h"
#include "xlate/rsp_dispatch.h"

namespace brx::audio_ucode {

namespace {

void print_unhandled_jump(const Ucode& u, uint32_t target) {
    std::printf("Unhandled jump target 0x%04X in microcode brx_audio_ucode, coming from [%s:%d]\n", target,
                kSourcePath, kDispatchLine);
    const uint32_t* r = u.r;
    std::printf("Register dump: r0  = %08X r1  = %08X r2  = %08X r3  = %08X r4  = %08X r5  = %08X r6  = %08X r7  = %08X\n"
                "               r8  = %08X r9  = %08X r10 = %08X r11 = %08X r12 = %08X r13 = %08X r14 = %08X r15 = %08X\n"
                "               r16 = %08X r17 = %08X r18 = %08X r19 = %08X r20 = %08X r21 = %08X r22 = %08X r23 = %08X\n"
                "               r24 = %08X r25 = %08X r26 = %08X r27 = %08X r28 = %08X r29 = %08X r30 = %08X r31 = %08X\n",
                r[0], r[1], r[2], r[3], r[4], r[5], r[6], r[7], r[8], r[9], r[10], r[11], r[12], r[13], r[14], r[15],
                r[16], r[17], r[18], r[19], r[20], r[21], r[22], r[23], r[24], r[25], r[26], r[27], r[28], r[29],
                r[30], r[31]);
    std::fflush(stdout);
}

using Handler = void (*)(Ucode& u, uint32_t w0, uint32_t w1);

// The signal-processing handlers of one build of the lines.
struct SignalHandlers {
    Handler adpcm_decode, envelope_mixer, resample, mix, interleave, pole_filter;
};

constexpr SignalHandlers kBuiltForms = {op_adpcm_decode, op_envelope_mixer, op_resample,
                                        op_mix,          op_interleave,     op_pole_filter};

// The AVX2 forms where the processor has AVX2, else the SSE4.1 ones where it
// has SSE4.1 (asked once), otherwise the forms the library was built with.
const SignalHandlers& sse41_signal_handlers() {
#ifdef BRX_AUDIO_HAS_SSE41_FORMS
    static constexpr SignalHandlers kSse41 = {sse41::op_adpcm_decode, sse41::op_envelope_mixer, sse41::op_resample,
                                              sse41::op_mix,          sse41::op_interleave,     sse41::op_pole_filter};
    static const SignalHandlers& best = __builtin_cpu_supports("sse4.1") ? kSse41 : kBuiltForms;
    return best;
#else
    return kBuiltForms;
#endif
}

const SignalHandlers& best_signal_handlers() {
#ifdef BRX_AUDIO_HAS_AVX2_FORMS
    static constexpr SignalHandlers kAvx2 = {avx2::op_adpcm_decode, avx2::op_envelope_mixer, avx2::op_resample,
                                             avx2::op_mix,          avx2::op_interleave,     avx2::op_pole_filter};
    static const SignalHandlers& best = __builtin_cpu_supports("avx2") ? kAvx2 : sse41_signal_handlers();
    return best;
#else
    return sse41_signal_handlers();
#endif
}

void op_no_op(Ucode&, uint32_t, uint32_t) {}

// The handlers by the entry a jump-table value names (its low 12 bits; every
// entry is a multiple of four). An empty slot names no handler.
struct HandlerTable {
    Handler at[0x1000 / 4] = {};
};

HandlerTable handler_table(const SignalHandlers& signal) {
    HandlerTable t;
    const std::pair<uint32_t, Handler> entries[] = {{0x118, op_no_op},           {0x470, signal.adpcm_decode},
                                                    {0x1DC, op_clear},           {0xB38, signal.envelope_mixer},
                                                    {0x214, op_load_buffer},     {0x87C, signal.resample},
                                                    {0x254, op_save_buffer},     {0x2D0, op_set_segment},
                                                    {0x2EC, op_set_buffers},     {0x328, op_set_volume},
                                                    {0x40C, op_dmem_move},       {0x294, op_load_code_book},
                                                    {0xE24, signal.mix},         {0x38C, signal.interleave},
                                                    {0x70C, signal.pole_filter}, {0x44C, op_set_loop_address}};
    for (const auto& [entry, handler] : entries) {
        t.at[entry / 4] = handler;
    }
    return t;
}

std::atomic<SignalForms> g_forms{SignalForms::Best};

const HandlerTable& handlers() {
    static const HandlerTable built = handler_table(kBuiltForms);
    static const HandlerTable sse41 = handler_table(sse41_signal_handlers());
    static const HandlerTable best = handler_table(best_signal_handlers());
    switch (g_forms.load(std::memory_order_relaxed)) {
        case SignalForms::Sse2:
            return built;
        case SignalForms::Sse41:
            return sse41;
        default:
            return best;
    }
}

// The handler whose entry the low 12 bits of a jump-table value name, or
// null when they name none.
inline Handler handler_for(const HandlerTable& table, uint32_t target) {
    const uint32_t entry = target & 0xFFF;
    return (entry & 3) == 0 ? table.at[entry / 4] : nullptr;
}

} // namespace

void use_signal_forms(SignalForms forms) {
    g_forms.store(forms, std::memory_order_relaxed);
}

} // namespace brx::audio_ucode

using namespace brx::audio_ucode;

// Executes the task's audio command list: 16-bit stereo frames land in the
// game's output buffer through the list's own save commands.
extern "C" uint32_t brx_audio_ucode(uint8_t* rdram, uint32_t) {
    const HandlerTable& table = handlers();
    Ucode u;
    u.dmem = xlate::rsp::dmem();
    u.rdram = rdram;
    uint8_t* d = u.dmem;
    u.r[23] = kStateScratch;
    u.r[24] = kParamInput;

    uint32_t list = ld32(d, kTaskListAddress);
    // A length of 0 or less is an empty list and a partial last command is
    // dropped; otherwise the fetch would run stale command-buffer bytes.
    const auto length = static_cast<int32_t>(ld32(d, kTaskListLength));
    int32_t remaining = length > 0 ? (length & ~7) : 0;
    bool first_chunk = true;
    do {
        int32_t chunk = remaining < static_cast<int32_t>(kChunkBytes) ? remaining : static_cast<int32_t>(kChunkBytes);
        dma_to_dmem(u, kCommandBuffer, list, static_cast<uint32_t>(chunk));
        u.r[31] = kReturnChunkLoad;
        if (first_chunk) {
            st32(d, kSegmentTable, 0);  // plain physical addresses resolve to themselves
            first_chunk = false;
        }
        uint32_t command = kCommandBuffer;
        while (chunk > 0) {
            const uint32_t w0 = ld32(d, command);
            const uint32_t w1 = ld32(d, command + 4);
            list += 8;
            remaining -= 8;
            command += 8;
            chunk -= 8;
            // Only opcode bits 0-6 index the table.
            const auto target = static_cast<uint32_t>(static_cast<int32_t>(ld16(d, kJumpTable + ((w0 >> 23) & 0xFE))));
            const Handler handler = handler_for(table, target);
            if (handler == nullptr) {
                // The frame's registers as they stand at the jump; no handler reads them.
                u.r[1] = target;
                u.r[25] = w1;
                u.r[26] = w0;
                u.r[27] = static_cast<uint32_t>(remaining);
                u.r[28] = list;
                u.r[29] = command;
                u.r[30] = static_cast<uint32_t>(chunk);
                print_unhandled_jump(u, target);
                return kExitUnhandledJump;
            }
            handler(u, w0, w1);
        }
    } while (remaining > 0);
    return kExitDone;
}
