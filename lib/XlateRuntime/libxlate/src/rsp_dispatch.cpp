#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "xlate/rdram.h"
#include "xlate/rsp_dispatch.h"

namespace xlate::rsp {

namespace {
callbacks g_callbacks;
// On a cache line, so that lines read two at a time from a 32-byte
// boundary of DMEM never span two.
alignas(64) uint8_t g_dmem[kDmemSize];
std::array<uint16_t, 512> g_reciprocal{};
std::array<uint16_t, 512> g_inverse_sqrt{};

uint8_t* dmem_word(uint32_t addr) { return g_dmem + (addr & (kDmemSize - 4)); }
} // namespace

void set_callbacks(const callbacks& cb) { g_callbacks = cb; }
const callbacks& get_callbacks() { return g_callbacks; }

uint8_t* dmem() { return g_dmem; }

uint32_t dmem_u32(uint32_t addr) {
    uint32_t v;
    std::memcpy(&v, dmem_word(addr), 4);
    return v;
}
uint8_t dmem_u8(uint32_t addr) {
    return g_dmem[(addr ^ 3) & (kDmemSize - 1)];
}
// The RSP reads a halfword at any byte address: an odd one spans two words.
uint16_t dmem_u16(uint32_t addr) {
    if (addr & 1) {
        return static_cast<uint16_t>(dmem_u8(addr) << 8 | dmem_u8(addr + 1));
    }
    uint16_t v;
    std::memcpy(&v, g_dmem + ((addr ^ 2) & (kDmemSize - 2)), 2);
    return v;
}
void dmem_set_u32(uint32_t addr, uint32_t v) { std::memcpy(dmem_word(addr), &v, 4); }
void dmem_set_u8(uint32_t addr, uint8_t v) { g_dmem[(addr ^ 3) & (kDmemSize - 1)] = v; }
void dmem_set_u16(uint32_t addr, uint16_t v) {
    if (addr & 1) {
        dmem_set_u8(addr, static_cast<uint8_t>(v >> 8));
        dmem_set_u8(addr + 1, static_cast<uint8_t>(v));
        return;
    }
    std::memcpy(g_dmem + ((addr ^ 2) & (kDmemSize - 2)), &v, 2);
}

const std::array<uint16_t, 512>& reciprocal_table() { return g_reciprocal; }
const std::array<uint16_t, 512>& inverse_sqrt_table() { return g_inverse_sqrt; }

void constants_init() {
    g_reciprocal[0] = 0xFFFF;
    for (uint64_t i = 1; i < 512; i++) {
        g_reciprocal[i] = static_cast<uint16_t>((((uint64_t{1} << 34) / (512 + i)) + 1) / 256);
    }
    for (uint64_t i = 0; i < 512; i++) {
        const uint64_t a = (i & 1) ? (512 + i) >> 1 : 512 + i;
        // The smallest B from 0x20000 up; start just below the square root.
        const uint64_t root = static_cast<uint64_t>(std::sqrt(static_cast<double>(uint64_t{1} << 44) / a));
        uint64_t b = std::max<uint64_t>(0x20000, root > 3 ? root - 3 : 0);
        while (a * (b + 1) * (b + 1) < (uint64_t{1} << 44)) {
            b++;
        }
        g_inverse_sqrt[i] = static_cast<uint16_t>(b / 2);
    }
}

bool run_task(uint8_t* rdram, const kestrel::OSTask* task) {
    RspUcodeFunc* ucode = g_callbacks.get_rsp_microcode != nullptr ? g_callbacks.get_rsp_microcode(task) : nullptr;
    if (ucode == nullptr) {
        std::fprintf(stderr, "No registered RSP ucode for %u (returned `nullptr`)\n", task->type);
        return false;
    }
    std::memcpy(g_dmem + kDmemTaskOffset, task, sizeof(*task));
    // Byte i from physical (ucode_data & 0xFFFFF8) + i, both sides swizzled
    // alike: with the source 8-aligned that is the same words in host order.
    const uint32_t data = task->ucode_data & 0x00FFFFF8;
    std::memcpy(g_dmem, host_ptr(rdram, kRdramWindowStart + data), kDmemUcodeDataSize);
    const uint32_t exit_reason = ucode(rdram, task->ucode);
    if (exit_reason == kExitNormal) {
        return true;
    }
    std::fprintf(stderr, "RSP ucode %u exited unexpectedly. exit_reason: %i\n", task->type,
                 static_cast<int>(exit_reason));
    return false;
}

} // namespace xlate::rsp
