// The VI as the game drives it: two VI states (the current one and the next
// one the game's VI calls change), the game's OSViMode record, the built-in
// mode of the placeholder frames, and the register block a state describes.
#pragma once

#include <array>
#include <cstdint>

#include "kestrel/renderer_context.h"

namespace kestrel {

struct ViState {
    // The OSViMode in use: in RDRAM, or the placeholder mode. Null at start.
    const uint8_t* mode = nullptr;
    uint32_t framebuffer = 0; // N64 address
    uint32_t mq = 0;          // VI event queue, 0 for none
    uint32_t msg = 0;
    uint32_t flags = 0;   // kViFlagBlack
    uint32_t control = 0; // the status register value
    uint32_t retrace_count = 1;
};

inline constexpr uint32_t kViFlagBlack = 0x20; // nothing shown

// OSViMode, N64 offsets of 32-bit words. The OS layer reads the words from
// control to x_scale and the first field record only.
inline constexpr uint32_t kOSViModeType = 0x00; // byte
inline constexpr uint32_t kOSViModeControl = 0x04;
inline constexpr uint32_t kOSViModeWidth = 0x08;
inline constexpr uint32_t kOSViModeBurst = 0x0C;
inline constexpr uint32_t kOSViModeVSync = 0x10;
inline constexpr uint32_t kOSViModeHSync = 0x14;
inline constexpr uint32_t kOSViModeLeap = 0x18;
inline constexpr uint32_t kOSViModeHStart = 0x1C;
inline constexpr uint32_t kOSViModeXScale = 0x20;
inline constexpr uint32_t kOSViModeVCurrent = 0x24;
inline constexpr uint32_t kOSViModeField0 = 0x28;
inline constexpr uint32_t kOSViModeField1 = 0x3C;
inline constexpr uint32_t kOSViModeSize = 0x50;
// Within a field record.
inline constexpr uint32_t kOSViFieldOrigin = 0x00;
inline constexpr uint32_t kOSViFieldYScale = 0x04;
inline constexpr uint32_t kOSViFieldVStart = 0x08;
inline constexpr uint32_t kOSViFieldVBurst = 0x0C;
inline constexpr uint32_t kOSViFieldVIntr = 0x10;

// Placeholder frames before the game starts: 320-pixel non-interlaced 16-bit
// NTSC, alternating between two framebuffers.
inline constexpr uint32_t kPlaceholderControl = 0x311E;
inline constexpr uint32_t kPlaceholderFramebuffer0 = 0x80700000;
inline constexpr uint32_t kPlaceholderFramebuffer1 = 0x80725800;

// The placeholder OSViMode in RDRAM's word layout.
const uint8_t* placeholder_vi_mode();

// A word of an OSViMode record in RDRAM's word layout.
uint32_t vi_mode_word(const uint8_t* mode, uint32_t offset);

// The register block of a state whose mode is set.
renderer::ViRegisters compute_vi_registers(const ViState& state);

} // namespace kestrel
