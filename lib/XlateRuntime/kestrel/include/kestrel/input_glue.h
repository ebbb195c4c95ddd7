// The game's controllers, served through the program's input callbacks: the
// controller initialisation and the per-port button and stick state the
// controller port answers with.
#pragma once

#include <cstdint>
#include <span>

namespace kestrel {

inline constexpr int kControllerPorts = 4;

// ---- ControllerStatus --------------------------------------------------------
// The game's 4-byte status record in RDRAM, N64 byte layout; it passes an
// array of kControllerPorts of them.
inline constexpr uint32_t kControllerStatusType = 0x00;   // halfword
inline constexpr uint32_t kControllerStatusStatus = 0x02; // byte: 1 accessory plugged in
inline constexpr uint32_t kControllerStatusError = 0x03;  // byte
inline constexpr uint32_t kControllerStatusSize = 4;

inline constexpr uint16_t kControllerTypeStandard = 0x0005;
// Error values of the status and pad records.
inline constexpr uint8_t kControllerAnswered = 0;
inline constexpr uint8_t kControllerNoResponse = 8;

// One port's input as the game's pad record holds it.
struct PadState {
    uint16_t buttons = 0; // N64 button bits
    int8_t stick_x = 0;
    int8_t stick_y = 0;
    uint8_t error = 0; // kControllerAnswered or kControllerNoResponse
};

// Puts every port in use, then fills the four status records at
// status_array from get_connected_device_info and sets bit i of the pattern
// for each connected port i. A port without a device (or no callback at
// all) gets kControllerNoResponse and keeps its type and status. The queue
// is not read. Returns 0.
int32_t osContInit(uint8_t* rdram, uint32_t queue, uint8_t* bit_pattern, uint32_t status_array);

// 0 until osContInit, then kControllerPorts.
int controller_ports_in_use();

void poll_input();
void set_rumble(int port, bool on);

// Fills the pad of every port in use from get_input, with the stick mapped
// into the N64 stick's octagonal gate. A port whose input cannot be read gets
// kControllerNoResponse and keeps its other fields; ports not in use are not
// touched.
void get_controller_inputs(std::span<PadState, kControllerPorts> pads);

} // namespace kestrel
