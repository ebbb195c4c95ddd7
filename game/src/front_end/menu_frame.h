// One frame of the menu input handler as its steps see it: the current
// screen and element, the pad words, and the result the frame has so far.
#pragma once

#include <cstdint>
#include <optional>

#include "game/calling.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/images.h"
#include "game/front_end/text_items.h"
#include "menu_words.h"

namespace brx::front_end::menu {

struct MenuFrame {
    uint8_t* rdram;
    xlate_context* ctx;
    uint32_t record = 0;
    int32_t screen = 0;
    uint32_t element = 0;
    uint32_t first_element = 0; // the current element when the frame began
    std::optional<int32_t> result;
    bool ended = false;

    void take_current() {
        screen = current_screen(rdram);
        record = screen_record(screen);
        element = current_element(rdram, record);
    }
    uint16_t held() const { return xlate::read(rdram, kMenuPad.address, MenuPad::held); }
    uint16_t pressed() const { return xlate::read(rdram, kMenuPad.address, MenuPad::pressed); }
    uint16_t repeat() const { return xlate::read(rdram, kMenuPad.address, MenuPad::repeat); }
    int32_t cursor() const { return cursor_of(rdram, record); }
    uint32_t element_at(int32_t j) const { return element_of(rdram, record, j); }
    int16_t action() const { return action_of(rdram, element); }
    uint16_t type() const { return xlate::read(rdram, element, ScreenElement::type); }
    void finish(int32_t r) { result = r; }
};

// The current screen's own steps around the element step and the buttons.
void screen_pre_step(MenuFrame& f);
void screen_main_step(MenuFrame& f);
void screen_entry_step(MenuFrame& f, int32_t next);
void screen_post_step(MenuFrame& f);

inline int32_t controllers(const uint8_t* rdram) {
    return xlate::read(rdram, kInputWords.address, InputWords::connected);
}
inline void draw_item(uint8_t* rdram, xlate_context* ctx, uint32_t item, uint32_t flag = 0) {
    call(func_80094254, rdram, ctx, item, flag);
}
inline void keep_image(uint8_t* rdram, xlate_context* ctx, uint32_t key) {
    call(func_800B65E4, rdram, ctx, key, 0u);
}

} // namespace brx::front_end::menu
