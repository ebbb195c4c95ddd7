// The VI as the game drives it: two VI states (the current one and the next
// one the game's VI calls change), the game's OSViMode record, the built-in
// mode of the placeholder frames, and the register block a state describes.
#pragma once

#include <array>
#include <cstdint>

#include "kestrel/renderer_context.h"
#include "xlate/record.h"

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

// `OSViField`, the registers of one field of a frame.
struct OSViField {
    static constexpr uint32_t size = 0x14;
    static constexpr xlate::Field<uint32_t, 0x00> origin{};
    static constexpr xlate::Field<uint32_t, 0x04> y_scale{};
    static constexpr xlate::Field<uint32_t, 0x08> v_start{};
    static constexpr xlate::Field<uint32_t, 0x0C> v_burst{};
    static constexpr xlate::Field<uint32_t, 0x10> v_intr{};
};
static_assert(OSViField::v_intr.end == OSViField::size);

// `OSViMode`: the type byte, the register words of the whole frame, then the
// two fields (even and odd lines). The OS layer reads the words from control
// to x_scale and the first field only.
struct OSViMode {
    static constexpr uint32_t size = 0x50;
    static constexpr xlate::Field<uint8_t, 0x00> type{};
    static constexpr xlate::Field<uint32_t, 0x04> control{};
    static constexpr xlate::Field<uint32_t, 0x08> width{};
    static constexpr xlate::Field<uint32_t, 0x0C> burst{};
    static constexpr xlate::Field<uint32_t, 0x10> v_sync{};
    static constexpr xlate::Field<uint32_t, 0x14> h_sync{};
    static constexpr xlate::Field<uint32_t, 0x18> leap{};
    static constexpr xlate::Field<uint32_t, 0x1C> h_start{};
    static constexpr xlate::Field<uint32_t, 0x20> x_scale{};
    static constexpr xlate::Field<uint32_t, 0x24> v_current{};
    static constexpr xlate::RecordAt<OSViField, 0x28, 2> fields{};
};
static_assert(OSViMode::fields.end == OSViMode::size);

// The offsets as plain numbers, for host code that reads a mode through a
// host pointer (vi_mode_word).
inline constexpr uint32_t kOSViModeType = OSViMode::type.offset;
inline constexpr uint32_t kOSViModeControl = OSViMode::control.offset;
inline constexpr uint32_t kOSViModeWidth = OSViMode::width.offset;
inline constexpr uint32_t kOSViModeBurst = OSViMode::burst.offset;
inline constexpr uint32_t kOSViModeVSync = OSViMode::v_sync.offset;
inline constexpr uint32_t kOSViModeHSync = OSViMode::h_sync.offset;
inline constexpr uint32_t kOSViModeLeap = OSViMode::leap.offset;
inline constexpr uint32_t kOSViModeHStart = OSViMode::h_start.offset;
inline constexpr uint32_t kOSViModeXScale = OSViMode::x_scale.offset;
inline constexpr uint32_t kOSViModeVCurrent = OSViMode::v_current.offset;
inline constexpr uint32_t kOSViModeField0 = OSViMode::fields.offset;
inline constexpr uint32_t kOSViModeField1 = OSViMode::fields.offset + OSViMode::fields.stride;
inline constexpr uint32_t kOSViModeSize = OSViMode::size;
inline constexpr uint32_t kOSViFieldOrigin = OSViField::origin.offset;
inline constexpr uint32_t kOSViFieldYScale = OSViField::y_scale.offset;
inline constexpr uint32_t kOSViFieldVStart = OSViField::v_start.offset;
inline constexpr uint32_t kOSViFieldVBurst = OSViField::v_burst.offset;
inline constexpr uint32_t kOSViFieldVIntr = OSViField::v_intr.offset;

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
