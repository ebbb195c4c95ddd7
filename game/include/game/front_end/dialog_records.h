// The dialog's own words beside its control words (overlay BSS, cleared by
// every overlay load), and the credit pages of the overlay's data.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::front_end {

using xlate::Block;
using xlate::Field;

struct DialogWords {
    static constexpr uint32_t size = 0x14;
    static constexpr Field<int32_t, 0x00> cursor{};        // 0 first option, 1 second
    static constexpr Field<int32_t, 0x04> pak_status{};    // the note manager's last check
    static constexpr Field<int32_t, 0x08> save_path{};     // 1 while the status dialog follows a save
    static constexpr Field<int32_t, 0x0C> pending_sound{}; // negative: none this step
    static constexpr Field<int32_t, 0x10> prompt{};        // 1 once a step has waited for confirm
};
inline constexpr Block<DialogWords, 0x800E3B90> kDialogWords{};

// A page of the credits: a run of line records; a negative first line ends
// the table.
struct CreditPage {
    static constexpr uint32_t size = 8;
    static constexpr Field<int32_t, 0x0> first_line{};
    static constexpr Field<int32_t, 0x4> line_count{};
};
struct CreditLine {
    static constexpr uint32_t size = 8;
    static constexpr Field<uint32_t, 0x0> text{}; // key or text pointer
    static constexpr Field<int16_t, 0x4> kind{};  // 1 and 2 are short lines
    static constexpr Field<int16_t, 0x6> closing{};
};

} // namespace brx::front_end
