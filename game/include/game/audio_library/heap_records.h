// The audio library's heap record: blocks are carved from its base in
// 16-byte steps and never freed. Where it sits is its owner's choice (the
// audio manager's kAudioHeapBlock).
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::audiolib {

struct AudioHeap {
    static constexpr uint32_t size = 16;
    static constexpr xlate::Field<uint32_t, 0x0> base{};    // a multiple of 16
    static constexpr xlate::Field<uint32_t, 0x4> current{}; // next free address
    static constexpr xlate::Field<int32_t, 0x8> length{};   // as given at set-up
    static constexpr xlate::Field<int32_t, 0xC> count{};    // 0, never maintained
};
static_assert(AudioHeap::count.end == AudioHeap::size);

} // namespace brx::audiolib
