// The VI side's records: the two VI contexts the retrace handler programs
// the video registers from, and the words that point at the current and the
// next one.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::syslib {

// `ViContext`: what the next retrace shows. Flags, the retraces each frame
// stays, the framebuffer, the video mode and its control word, the queue
// told on each retrace, then the X and Y scale factors with the register
// values built from them.
struct ViContext {
    static constexpr uint32_t size = 0x30;
    static constexpr xlate::Field<uint16_t, 0x00> flags{}; // kViFlag*
    static constexpr xlate::Field<uint16_t, 0x02> retraces{};
    static constexpr xlate::Field<uint32_t, 0x04> framebuffer{};
    static constexpr xlate::Field<uint32_t, 0x08> mode{};
    static constexpr xlate::Field<uint32_t, 0x0C> control{};
    static constexpr xlate::Field<uint32_t, 0x10> queue{};
    static constexpr xlate::Field<uint32_t, 0x14> message{};
    static constexpr xlate::Field<float, 0x18> x_factor{};
    static constexpr xlate::Field<uint32_t, 0x20> x_register{};
    static constexpr xlate::Field<float, 0x24> y_factor{};
    static constexpr xlate::Field<uint16_t, 0x28> y_offset{};
    static constexpr xlate::Field<uint32_t, 0x2C> y_register{};
};
static_assert(ViContext::y_register.end == ViContext::size);

// Bits of ViContext::flags.
inline constexpr uint16_t kViFlagXScale = 0x02;
inline constexpr uint16_t kViFlagYScale = 0x04;
inline constexpr uint16_t kViFlagBlank = 0x20;
inline constexpr uint16_t kViFlagRepeatLine = 0x40;
inline constexpr uint16_t kViFlagYOffset = 0x80;

// The two contexts, and the words naming the current and the next.
inline constexpr xlate::Block<ViContext, 0x80033AC0, 2> kViContextBlock{};
inline constexpr uint32_t kViContexts = kViContextBlock.address;
inline constexpr xlate::Global<uint32_t, 0x80033B20> kViCurrentContext{};
inline constexpr xlate::Global<uint32_t, 0x80033B24> kViNextContext{};
static_assert(kViContextBlock.end <= kViCurrentContext.address);

} // namespace brx::syslib
