#include "kestrel/input_glue.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "kestrel/callbacks.h"
#include "xlate/rdram.h"

namespace kestrel {

namespace {
// Written by osContInit, read by the controller port; both on game threads.
std::atomic<int> g_ports_in_use{0};

// The gate: radius kGateSide / sin(pi - t - kGateCorner) at t radians from
// the nearest axis, so 81 along an axis, 40 at half deflection and 69 on
// each axis of a diagonal. The radius on an axis is 81.9999996: it needs
// double precision, in float it rounds to exactly 82 and every axis value
// comes out one too high.
constexpr double kPi = 3.14159265358979323846;
constexpr double kGateSide = 80.7239;
constexpr double kGateCorner = 1.3941457;

// Truncated toward zero; a position that is not a number counts as centred.
int8_t to_stick_byte(double v) {
    if (std::isnan(v)) {
        return 0;
    }
    return static_cast<int8_t>(std::clamp(std::trunc(v), -128.0, 127.0));
}

// A host stick position (unit circle) mapped into the N64 stick's octagonal
// gate.
void map_stick(float x, float y, PadState& pad) {
    const double a = std::atan2(double{y}, double{x});
    const double d = std::fmod(a + 2.0 * kPi, kPi / 2.0);
    const double t = d > kPi / 4.0 ? kPi / 2.0 - d : d;
    const double limit = kGateSide / std::sin(kPi - t - kGateCorner);
    const double s = limit * std::min(1.0, std::sqrt(double{x} * x + double{y} * y));
    pad.stick_x = to_stick_byte(std::cos(a) * s);
    pad.stick_y = to_stick_byte(std::sin(a) * s);
}
} // namespace

int32_t osContInit(uint8_t* rdram, uint32_t /*queue*/, uint8_t* bit_pattern, uint32_t status_array) {
    g_ports_in_use.store(kControllerPorts);
    *bit_pattern = 0;
    const auto& cb = get_input_callbacks();
    for (int port = 0; port < kControllerPorts; port++) {
        const uint32_t status = status_array + static_cast<uint32_t>(port) * kControllerStatusSize;
        if (cb.get_connected_device_info == nullptr) {
            xlate::wr_u8(rdram, status + kControllerStatusError, kControllerNoResponse);
            continue;
        }
        const uint64_t info = cb.get_connected_device_info(port);
        const auto kind = static_cast<uint32_t>(info);
        if (kind == kDeviceNone) {
            xlate::wr_u8(rdram, status + kControllerStatusError, kControllerNoResponse);
            continue;
        }
        xlate::wr_u16(rdram, status + kControllerStatusType, kind == kDeviceStandardController ? kControllerTypeStandard : 0);
        xlate::wr_u8(rdram, status + kControllerStatusStatus, (info >> 32) != 0 ? 1 : 0);
        xlate::wr_u8(rdram, status + kControllerStatusError, kControllerAnswered);
        *bit_pattern |= static_cast<uint8_t>(1u << port);
    }
    return 0;
}

int controller_ports_in_use() {
    return g_ports_in_use.load();
}

void poll_input() {
    if (const auto& cb = get_input_callbacks(); cb.poll_input != nullptr) {
        cb.poll_input();
    }
}

void set_rumble(int port, bool on) {
    if (const auto& cb = get_input_callbacks(); cb.set_rumble != nullptr) {
        cb.set_rumble(port, on);
    }
}

void get_controller_inputs(std::span<PadState, kControllerPorts> pads) {
    const auto& cb = get_input_callbacks();
    const int ports = controller_ports_in_use();
    for (int port = 0; port < ports; port++) {
        PadState& pad = pads[static_cast<std::size_t>(port)];
        uint16_t buttons = 0;
        float x = 0.0f;
        float y = 0.0f;
        if (cb.get_input == nullptr || !cb.get_input(port, &buttons, &x, &y)) {
            pad.error = kControllerNoResponse;
            continue;
        }
        pad.buttons = buttons;
        map_stick(x, y, pad);
        pad.error = kControllerAnswered;
    }
}

} // namespace kestrel
