// Controller reading's records: the `PadRecord` per port that the front end
// and the match read, and the per-port blocks of controller status, pads,
// Rumble Pak handles and rumble bytes the reading keeps.
#pragma once

#include <cstdint>

#include "game/system_library/pak_records.h"
#include "game/system_library/serial_records.h"
#include "xlate/record.h"

namespace brx::engine {

inline constexpr int kPadPorts = 4;
inline constexpr uint32_t kPortCount = kPadPorts;

// The SI queue every completion of the game's serial traffic arrives on, and
// its one message slot.
inline constexpr uint32_t kSiQueue = 0x80047910;
inline constexpr uint32_t kSiQueueSlot = 0x80047928;

// Per port: a ControllerStatus, the current and the previous ControllerPad,
// and the PakHandle the Rumble Pak routines use.
inline constexpr xlate::Block<syslib::ControllerStatus, 0x80047930, kPortCount> kControllerStatusBlock{};
inline constexpr xlate::Block<syslib::ControllerPad, 0x80047940, kPortCount> kCurrentPadBlock{};
inline constexpr xlate::Block<syslib::ControllerPad, 0x80047958, kPortCount> kPreviousPadBlock{};
inline constexpr xlate::Block<syslib::PakHandle, 0x80047970, kPortCount> kRumblePakHandleBlock{};
inline constexpr uint32_t kControllerStatuses = kControllerStatusBlock.address;
inline constexpr uint32_t kCurrentPads = kCurrentPadBlock.address;
inline constexpr uint32_t kPreviousPads = kPreviousPadBlock.address;
inline constexpr uint32_t kRumblePakHandles = kRumblePakHandleBlock.address;
static_assert(kControllerStatusBlock.end <= kCurrentPads);
static_assert(kCurrentPadBlock.end == kPreviousPads);
static_assert(kPreviousPadBlock.end <= kRumblePakHandles);

// Port masks (bit p = port p): connected, forced (every read makes it the
// connected mask; the game sets 15), Rumble Pak present.
inline constexpr xlate::Global<uint8_t, 0x80047B10> kConnectedPorts{};
inline constexpr xlate::Global<uint8_t, 0x80047B11> kForcedPorts{};
inline constexpr xlate::Global<uint8_t, 0x80047B13> kRumblePakPresent{};
static_assert(kRumblePakHandleBlock.end == kConnectedPorts.address);
// 1 while the Controller Pak routines own the serial bus, else 0.
inline constexpr xlate::Global<uint8_t, 0x80047B12> kPollingSuspended{};
// Signed bytes per port p at + p: rumble request (0 or 1), re-initialise
// flag (probe before each stop), rumble counter (< 0 stopping, > 0 running).
inline constexpr uint32_t kRumbleRequests = 0x80047B14;
inline constexpr uint32_t kRumbleReinit = 0x80047B18;
inline constexpr uint32_t kRumbleCounters = 0x80047B1C;
// Which port the next probe of the cycle takes; 4 refreshes the status (of
// the game's data).
inline constexpr xlate::Global<int8_t, 0x8002D380> kRumbleProbeCycle{};

// The button bits of `PadRecord::held`, `pressed` and `released`.
enum class PadButtons : uint16_t {
    c_right = 0x0001,
    c_left = 0x0002,
    c_down = 0x0004,
    c_up = 0x0008,
    r = 0x0010,
    l = 0x0020,
    right = 0x0100,
    left = 0x0200,
    down = 0x0400,
    up = 0x0800,
    start = 0x1000,
    z = 0x2000,
    b = 0x4000,
    a = 0x8000,
};

// `PadRecord`, 12 bytes per port: what the game reads.
struct PadRecord {
    static constexpr uint32_t size = 12;
    static constexpr xlate::Field<uint32_t, 0x0> status{};   // the port's ControllerStatus, set at initialisation
    static constexpr xlate::Field<uint16_t, 0x4> held{};     // PadButtons
    static constexpr xlate::Field<uint16_t, 0x6> pressed{};  // held now, not at the previous read
    static constexpr xlate::Field<uint16_t, 0x8> released{}; // held at the previous read, not now
    static constexpr xlate::Field<int8_t, 0xA> stick_x{};
    static constexpr xlate::Field<int8_t, 0xB> stick_y{};
};
static_assert(PadRecord::stick_y.end == PadRecord::size);
inline constexpr xlate::Block<PadRecord, 0x80047B20, kPortCount> kPadRecordBlock{};
inline constexpr uint32_t kPadRecords = kPadRecordBlock.address;
static_assert(kRumbleCounters + kPortCount == kPadRecords);

} // namespace brx::engine
