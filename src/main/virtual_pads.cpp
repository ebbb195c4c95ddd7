#include "virtual_pads.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include <SDL.h>

namespace brx {

namespace {

constexpr int kMaxPads = 4;
constexpr int kAxes = 6;
constexpr int kButtons = 21;
constexpr uint32_t kPeriodMs = 2000;
constexpr uint32_t kPressMs = 500;
constexpr uint32_t kStaggerMs = 250;

struct Pads {
    bool started = false;
    int count = 0;
    int device[kMaxPads] = {-1, -1, -1, -1};
    SDL_Joystick* joystick[kMaxPads] = {};
    TickSource ticks = nullptr;
};
Pads g_pads;

uint32_t now_ms() {
    return g_pads.ticks != nullptr ? g_pads.ticks() : SDL_GetTicks();
}

void attach_pads() {
    g_pads.count = virtual_pad_count(std::getenv("BRX_VPADS"));
    for (int i = 0; i < g_pads.count; i++) {
        const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, kAxes, kButtons, 0);
        g_pads.device[i] = device;
        if (device >= 0) {
            g_pads.joystick[i] = SDL_JoystickOpen(device);
        }
        std::fprintf(stderr, "[brx] virtual pad %d attached (dev=%d joy=%p)\n", i + 1, device,
                     static_cast<void*>(g_pads.joystick[i]));
    }
}

} // namespace

int virtual_pad_count(const char* value) {
    if (value == nullptr) {
        return 0;
    }
    const std::string_view text(value);
    long n = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
    if (ec == std::errc::result_out_of_range) {
        return text.starts_with('-') ? 0 : kMaxPads;
    }
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return 0;
    }
    return static_cast<int>(std::clamp<long>(n, 0, kMaxPads));
}

void update_virtual_pads() {
    if (!g_pads.started) {
        g_pads.started = true;
        attach_pads();
    }
    if (g_pads.count == 0) {
        return;
    }
    const uint32_t t = now_ms();
    for (int i = 0; i < g_pads.count; i++) {
        if (g_pads.joystick[i] == nullptr) {
            continue;
        }
        const bool pressed = (t + kStaggerMs * static_cast<uint32_t>(i)) % kPeriodMs < kPressMs;
        SDL_JoystickSetVirtualButton(g_pads.joystick[i], i, pressed ? SDL_PRESSED : SDL_RELEASED);
    }
}

void set_virtual_pad_ticks(TickSource ticks) {
    g_pads.ticks = ticks;
}

void reset_virtual_pads() {
    for (int i = 0; i < kMaxPads; i++) {
        if (g_pads.joystick[i] != nullptr) {
            SDL_JoystickClose(g_pads.joystick[i]);
        }
    }
    // Detach from the highest index, so lower ones keep their numbers.
    for (int i = SDL_NumJoysticks() - 1; i >= 0; i--) {
        if (SDL_JoystickIsVirtual(i)) {
            SDL_JoystickDetachVirtual(i);
        }
    }
    const TickSource ticks = g_pads.ticks;
    g_pads = Pads{};
    g_pads.ticks = ticks;
}

} // namespace brx
