// The dialogs frame by frame through the menu input handler over the menus'
// screens: each frame gets its pad words from a script of rules on the
// frame before, and leaves a record of the dialog's words and the texts it
// asked for.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/front_end/dialog_records.h"
#include "game/front_end/dialogs.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/menu_input.h"
#include "menu_fixture.h"

namespace brx::front_end::test {

inline constexpr uint16_t kPadA = 0x8000;
inline constexpr uint16_t kPadStart = 0x1000;
inline constexpr uint16_t kPadUp = 0x0800;
inline constexpr uint16_t kPadDown = 0x0400;

inline constexpr uint32_t kTextRequest = 0x80094440;
inline constexpr uint32_t kKeyedRequest = 0x8009448C;
inline constexpr uint32_t kPictureRequest = 0x800944B0;
inline constexpr uint32_t kNumberRequest = 0x800944E4;
inline constexpr uint32_t kEndStepStore = 0x800BB268;

struct DialogFrame {
    int32_t ran; // the state the step ran in
    int32_t state, timer, subject, shade, fade1, fade2, level, sound;
    int32_t pairing;             // the first entry word of the current pairing
    std::vector<uint32_t> texts; // message numbers asked for through the text request
    std::vector<uint32_t> keyed; // keys and pointers asked for through the keyed request
};

struct DialogPad {
    uint16_t held = 0;
    uint16_t pressed = 0;
};
inline DialogPad pressing(uint16_t b) {
    return {b, b};
}
inline DialogPad holding(uint16_t b) {
    return {b, 0};
}

// The pad of a frame: the first rule that holds for the frame before.
struct PadRule {
    std::function<bool(const DialogFrame&)> when;
    DialogPad pad;
};
// A rule for the frames after one in `state` with the timer at `from` or more.
inline PadRule in_state(int32_t state, int32_t from, DialogPad pad) {
    return {[=](const DialogFrame& f) { return f.state == state && f.timer >= from; }, pad};
}
// A rule for the one frame after the timer reached `at` in `state`.
inline PadRule at_time(int32_t state, int32_t at, DialogPad pad) {
    return {[=](const DialogFrame& f) { return f.state == state && f.timer == at; }, pad};
}

class DialogFixture : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        on_call(0x800B85EC, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
        on_call(0x80029648, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
        record_only({kKeyedRequest, kPictureRequest, kNumberRequest, 0x80094984, 0x800945A8});
    }

    template <typename T>
    T word(auto field) const {
        return xlate::read(ram, kDialogWords.address, field);
    }
    void start(int32_t state, int32_t subject = 0, int32_t code = 0, int32_t target = -1) {
        xlate::write(ram, kDialogControl.address, DialogControl::subject, subject);
        xlate::write(ram, kDialogControl.address, DialogControl::code, code);
        xlate::write(ram, kDialogControl.address, DialogControl::target_screen, target);
        xlate::write(ram, kDialogControl.address, DialogControl::timer, 0);
        xlate::write(ram, kDialogControl.address, DialogControl::state, state);
    }
    int32_t control(auto field) const { return xlate::read(ram, kDialogControl.address, field); }
    int32_t shade() const { return static_cast<int32_t>(xlate::read(ram, kScreenDriver.address, ScreenDriver::fade)); }
    void set_shade(int32_t s) {
        xlate::write(ram, kScreenDriver.address, ScreenDriver::fade, static_cast<uint32_t>(s));
    }
    int32_t hand_over() const { return xlate::read(ram, kMenuGlobals.address, MenuGlobals::state); }
    void set_entry_count(int16_t n) {
        xlate::write(ram, engine::kGameSetup.address, engine::GameSetupRecord::entry_count, n);
    }

    DialogFrame frame_record(size_t from) const {
        DialogFrame f{0,
                      control(DialogControl::state),
                      control(DialogControl::timer),
                      control(DialogControl::subject),
                      shade(),
                      xlate::read(ram, kOverlayLayers.address, OverlayLayers::picture_fade_1),
                      xlate::read(ram, kOverlayLayers.address, OverlayLayers::picture_fade_2),
                      xlate::read(ram, kOverlayLayers.address, OverlayLayers::panel_alpha),
                      word<int32_t>(DialogWords::pending_sound),
                      xlate::read(ram, engine::kGameSetup.address, engine::GameSetupRecord::first_participant),
                      {},
                      {}};
        for (size_t i = from; i < trace().size(); i++) {
            if (trace()[i].address == kTextRequest) {
                f.texts.push_back(trace()[i].a0);
            } else if (trace()[i].address == kKeyedRequest) {
                f.keyed.push_back(trace()[i].a0);
            }
        }
        return f;
    }

    // One frame of the menus with this pad.
    DialogFrame frame(DialogPad pad) {
        brx::test::write_menu_pad(ram, 0, pad.held, pad.pressed);
        const size_t before = trace().size();
        const int32_t ran = control(DialogControl::state);
        xlate::test::call(func_800A9910, ram, {});
        DialogFrame f = frame_record(before);
        f.ran = ran;
        return f;
    }

    // Frames until the dialog ends (or `most` frames), the pads by the rules.
    std::vector<DialogFrame> run(const std::vector<PadRule>& rules, int most = 2000) {
        std::vector<DialogFrame> frames;
        DialogFrame last = frame_record(trace().size());
        for (int i = 0; i < most && last.state != 0; i++) {
            DialogPad pad;
            for (const PadRule& r : rules) {
                if (r.when(last)) {
                    pad = r.pad;
                    break;
                }
            }
            last = frame(pad);
            frames.push_back(last);
        }
        return frames;
    }

    // The states the frames ended in, each once per stay.
    static std::vector<int32_t> path(const std::vector<DialogFrame>& frames) {
        std::vector<int32_t> out;
        for (const DialogFrame& f : frames) {
            if (out.empty() || out.back() != f.state) {
                out.push_back(f.state);
            }
        }
        return out;
    }
    // The frames whose step ran in `state`.
    static std::vector<DialogFrame> in(const std::vector<DialogFrame>& frames, int32_t state) {
        std::vector<DialogFrame> out;
        for (const DialogFrame& f : frames) {
            if (f.ran == state) {
                out.push_back(f);
            }
        }
        return out;
    }
    static bool asked(const DialogFrame& f, uint32_t message) {
        return std::find(f.texts.begin(), f.texts.end(), message) != f.texts.end();
    }
    static bool ever_asked(const std::vector<DialogFrame>& frames, uint32_t message) {
        return std::any_of(frames.begin(), frames.end(), [&](const DialogFrame& f) { return asked(f, message); });
    }
};

} // namespace brx::front_end::test
