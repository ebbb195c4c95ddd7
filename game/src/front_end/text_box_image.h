// A cached text's image as the front end's drawers read it from its text
// box: the texels, the row stride and rows, and the width the text takes.
#pragma once

#include <cstdint>

#include "game/engine/text_records.h"
#include "xlate/record.h"

namespace brx::front_end {

struct TextBoxImage {
    uint32_t image;
    int32_t stride, height, width;
};
inline TextBoxImage text_box_image(const uint8_t* rdram, uint32_t t) {
    using engine::TextBox;
    return {xlate::read(rdram, t, TextBox::image), static_cast<int16_t>(xlate::read(rdram, t, TextBox::width)),
            static_cast<int16_t>(xlate::read(rdram, t, TextBox::height)),
            static_cast<int16_t>(xlate::read(rdram, t, TextBox::text_width))};
}

} // namespace brx::front_end
