// What the strike routines share: the move of their own set or the common
// one, step 0 of it played, the strike step that hits at most once, and the
// tail that keeps the striker in place and ends the move.
#pragma once

#include <cstdint>

#include "../participant_state.h"
#include "../pending_routines.h"
#include "game/calling.h"
#include "game/match/animation_play.h"
#include "game/match/body_box.h"
#include "game/match/move_selection.h"
#include "game/match/moves/contact_test.h"
#include "game/match/moves/hit_reaction.h"
#include "game/match/outcomes.h"
#include "move_frame.h"

namespace brx::match::moves {

inline constexpr int32_t kNobody = -1;

inline void select_own(uint8_t* rdram, xlate_context* ctx, uint32_t record, int32_t k) {
    call(func_800A63F8, rdram, ctx, record, current_index(rdram), static_cast<uint32_t>(k));
}
inline void play(uint8_t* rdram, xlate_context* ctx, uint32_t record, int32_t animation, uint32_t mode) {
    call(func_800A0E48, rdram, ctx, record, static_cast<uint32_t>(animation), mode);
}
// Step 0 of the move selected.
inline void play_first_step(uint8_t* rdram, xlate_context* ctx, uint32_t record, uint32_t mode) {
    play(rdram, ctx, record, static_cast<int32_t>(call(func_800A2400, rdram, ctx, record, 0)), mode);
}
inline void hud_code(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    call(func_800A6808, rdram, ctx, record, 0, 0);
}

// The participant the move touches this frame, by contact selector `s`,
// or kNobody.
inline int32_t touched(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t s) {
    return static_cast<int32_t>(call(func_800C98B8, rdram, ctx, record, widened(s)));
}

// The step advances before the hit, so the move hits at most once.
inline void strike_step(uint8_t* rdram, xlate_context* ctx, uint32_t record, int16_t s, uint32_t h) {
    const int32_t n = touched(rdram, ctx, record, s);
    if (n != kNobody) {
        advance(rdram, record);
        call(func_800CA9B0, rdram, ctx, record, record_of(static_cast<uint32_t>(n)), h);
    }
}

// Back out of whoever the striker stands in.
inline void reposition(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    call(func_800A4170, rdram, ctx, record, 0, widened(-1), static_cast<uint32_t>(SeparationMode::back));
}

} // namespace brx::match::moves
