// A list of the front end's drawers walked as the RSP would take it: called
// from a frame's opening that sets the colour image and loads a matrix, so
// the list's own commands are at depth 1.
#pragma once

#include <cstdint>
#include <iterator>

#include "display_list/commands.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"

namespace brx::front_end::test {

inline constexpr uint32_t kOpeningFramebuffer = 0x00300000;

// The opening goes at `opening`, its matrix (zeros) 0x100 bytes after it.
inline xlate::test::DisplayListWalk walk_called_list(xlate::test::Rdram& ram, uint32_t list, uint32_t opening,
                                                     const xlate::test::DisplayListRules& rules = {}) {
    namespace dl = display_list;
    const dl::CommandWords words[] = {
        {dl::colour_image(dl::kImageFormatRgba, dl::kImageSize16, 480), kOpeningFramebuffer},
        {dl::command(dl::kMatrix) | dl::kMatrixBytes, opening + 0x100},
        dl::call_list(list),
        dl::end_list(),
    };
    for (uint32_t i = 0; i < std::size(words); i++) {
        ram.set_u32(opening + 8 * i, words[i].w0);
        ram.set_u32(opening + 8 * i + 4, words[i].w1);
    }
    ram.fill(opening + 0x100, dl::kMatrixBytes, 0);
    return xlate::test::walk_display_list(ram, opening, rules);
}

} // namespace brx::front_end::test
