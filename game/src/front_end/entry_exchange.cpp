// The entry order exchange on screen 13: each of two players picks two of
// their side's entries, which change places once their pick animation ends,
// and confirms on the DONE row. Also the next pairing of a bracket or league.
#include "game/front_end/entry_exchange.h"

#include <utility>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/pads_records.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_support.h"
#include "game/front_end/screen_history.h"
#include "game/front_end/series.h"
#include "menu_words.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using E = brx::front_end::ScreenElement;
using brx::engine::ModeType;

namespace {

constexpr int32_t kSeriesScreen = 13;
constexpr int32_t kOptionScreen = 17;
constexpr int32_t kDoneRow = 6;
constexpr int32_t kPickDone = 32;
constexpr int16_t kHighlightStart = 383;
constexpr uint32_t kFixedPairings = 8;
// A held pick leaves at most one row to skip; more turns mean words no pick could leave.
constexpr int32_t kMoveTurns = 8;

struct Player {
    uint32_t p;
    int32_t base; // element of row 0
    int32_t count;
};

Player player(const uint8_t* rdram, uint32_t p) {
    return {p, p == 0 ? 3 : 13, p == 0 ? setup_field(rdram, G::entry_count) : setup_field(rdram, G::side_b_size)};
}
uint32_t element(const uint8_t* rdram, int32_t k) {
    return element_of(rdram, screen_record(kSeriesScreen), k);
}
int32_t word(const uint8_t* rdram, auto field, uint32_t p) {
    return xlate::read(rdram, kScratchWords, field, p);
}
void set_word(uint8_t* rdram, auto field, uint32_t p, int32_t v) {
    xlate::write(rdram, kScratchWords, field, p, v);
}
uint32_t done_marker(const uint8_t* rdram, const Player& pl) {
    return element(rdram, static_cast<int32_t>(pl.p));
}

int32_t step_row(int32_t r, int32_t n, bool held, bool down) {
    if (down) {
        // Past DONE the cursor wraps to row 0; past the side's last entry it reaches DONE.
        r++;
        r = r > kDoneRow ? 0 : r == n ? kDoneRow : r;
        return r == kDoneRow && held ? 0 : r;
    }
    r--;
    r = r >= n ? n - 1 : r < 0 ? kDoneRow : r;
    return r == kDoneRow && held ? n - 1 : r;
}

void move(uint8_t* rdram, const Player& pl, bool down) {
    const int32_t first = word(rdram, PlaceSwapWords::first, pl.p);
    const bool held = first >= 0;
    const int32_t picked_row = (first - pl.base) / 2;
    int32_t r = word(rdram, PlaceSwapWords::side_rows, pl.p);
    for (int32_t turn = 0; turn < kMoveTurns; turn++) {
        r = step_row(r, pl.count, held, down);
        if (!held || r != picked_row) {
            break;
        }
    }
    set_word(rdram, PlaceSwapWords::side_rows, pl.p, r);
    const uint32_t e = r == kDoneRow ? done_marker(rdram, pl) : element(rdram, pl.base + 2 * r);
    xlate::write(rdram, e, E::brightness, kHighlightStart);
    xlate::write(rdram, e, E::brightness_speed, uint8_t{0});
}

int32_t pick(uint8_t* rdram, const Player& pl, int32_t r) {
    if (pl.count <= 1) {
        return kNoSound;
    }
    const int32_t k = pl.base + 2 * r;
    const uint32_t e = element(rdram, k);
    xlate::write(rdram, e, E::bounce, int16_t{0});
    xlate::write(rdram, e, E::bounce_steps, uint8_t{0});
    set_flag(rdram, e, ElementFlags::picked);
    if (word(rdram, PlaceSwapWords::first, pl.p) < 0) {
        set_word(rdram, PlaceSwapWords::first, pl.p, k);
        set_shown(rdram, done_marker(rdram, pl), false);
        move(rdram, pl, true);
    } else {
        set_word(rdram, PlaceSwapWords::partner, pl.p, k);
        set_shown(rdram, done_marker(rdram, pl), true);
    }
    return kSoundValue;
}

int32_t back(uint8_t* rdram, const Player& pl, int32_t r, int32_t& result) {
    const int32_t first = word(rdram, PlaceSwapWords::first, pl.p);
    if (r == kDoneRow || first < 0) {
        result = kBack;
        return kSoundBack;
    }
    // An exchange with itself sends the pick back to its place.
    set_word(rdram, PlaceSwapWords::partner, pl.p, first);
    const uint32_t e = element(rdram, first);
    clear_flag(rdram, e, ElementFlags::picked);
    set_flag(rdram, e, ElementFlags::returning);
    set_shown(rdram, done_marker(rdram, pl), true);
    return kSoundBack;
}

// One player's turn; true when the player has confirmed.
bool turn(uint8_t* rdram, xlate_context* ctx, const Player& pl, int32_t& result) {
    const int32_t first = word(rdram, PlaceSwapWords::first, pl.p);
    const int32_t second = word(rdram, PlaceSwapWords::partner, pl.p);
    const uint16_t pressed = xlate::read(rdram, engine::kPadRecordBlock.at(pl.p), engine::PadRecord::pressed);
    const uint32_t marker = done_marker(rdram, pl);
    int32_t sound = kNoSound;
    bool done = false;
    if (first < 0 && second < 0 && has_flag(rdram, marker, ElementFlags::invisible)) {
        done = (pressed & kButtonB) == 0;
        if (!done) {
            set_shown(rdram, marker, true);
            sound = kSoundBack;
        }
    } else if (first < 0 || second < 0) {
        const int32_t r = word(rdram, PlaceSwapWords::side_rows, pl.p);
        const uint16_t repeat = xlate::read(rdram, kInputWords.address, InputWords::pulses, pl.p);
        if ((pressed & kButtonA) != 0 && r == kDoneRow) {
            if (first < 0 && second < 0) {
                set_shown(rdram, marker, false);
                sound = kSoundConfirm;
            }
        } else if ((pressed & kButtonA) != 0) {
            sound = pick(rdram, pl, r);
        } else if ((pressed & kButtonB) != 0) {
            sound = back(rdram, pl, r, result);
        } else if ((repeat & (kButtonDown | kButtonUp)) != 0) {
            move(rdram, pl, (repeat & kButtonDown) != 0);
            sound = kSoundCursor;
        }
    }
    if (sound != kNoSound) {
        call(func_8000D978, rdram, ctx, static_cast<uint32_t>(sound));
    }
    return done;
}

int32_t exchange_frame(uint8_t* rdram, xlate_context* ctx) {
    int32_t result = -1;
    bool all_done = true;
    for (uint32_t p = 0; p < 2; p++) {
        all_done = turn(rdram, ctx, player(rdram, p), result) && all_done;
    }
    if (all_done) {
        call(func_800A6988, rdram, ctx, static_cast<uint32_t>(current_screen(rdram)),
             static_cast<uint32_t>(cursor_of(rdram, screen_record(kSeriesScreen))));
        result = kOptionScreen;
    }
    return result;
}

bool animating(const uint8_t* rdram, uint32_t e) {
    return has_flag(rdram, e, ElementFlags::picked) || has_flag(rdram, e, ElementFlags::returning);
}

void complete(uint8_t* rdram, xlate_context* ctx, uint32_t record) {
    for (uint32_t p = 0; p < 2; p++) {
        const int32_t f = word(rdram, PlaceSwapWords::first, p);
        const int32_t s = word(rdram, PlaceSwapWords::partner, p);
        if (f < 0 || s < 0) {
            continue;
        }
        const uint32_t a = element_of(rdram, record, f);
        const uint32_t b = element_of(rdram, record, s);
        if (!animating(rdram, a) && !animating(rdram, b)) {
            call(func_800A6398, rdram, ctx, xlate::read(rdram, a, E::type) & 0xFFu,
                 xlate::read(rdram, b, E::type) & 0xFFu);
            set_word(rdram, PlaceSwapWords::first, p, -1);
            set_word(rdram, PlaceSwapWords::partner, p, -1);
        } else if (xlate::read(rdram, a, E::bounce) == kPickDone && xlate::read(rdram, b, E::bounce) == kPickDone) {
            clear_flag(rdram, a, ElementFlags::picked);
            clear_flag(rdram, b, ElementFlags::picked);
        }
    }
}

int32_t relation(uint8_t* rdram, xlate_context* ctx, int32_t a, int32_t b) {
    return static_cast<int32_t>(call(func_800A5660, rdram, ctx, a, b));
}

int32_t fewest_relations(uint8_t* rdram, xlate_context* ctx) {
    const int32_t n = setup_field(rdram, G::entry_count);
    const int32_t count = n < 0 ? 0 : n < static_cast<int32_t>(G::league_points.count) ? n : G::league_points.count;
    int32_t list[G::league_points.count];
    int32_t cnt[G::league_points.count];
    for (int32_t i = 0; i < count; i++) {
        list[i] = i;
        cnt[i] = 0;
        for (int32_t j = 0; j < n; j++) {
            cnt[i] += relation(rdram, ctx, i, j) != 0 ? 1 : 0;
        }
    }
    for (int32_t i = 0; i < count; i++) {
        for (int32_t j = i + 1; j < count; j++) {
            if (cnt[j] < cnt[i]) {
                std::swap(list[i], list[j]);
                std::swap(cnt[i], cnt[j]);
            }
        }
    }
    for (int32_t i = 0; i < count; i++) {
        if (list[i] != list[0] && relation(rdram, ctx, list[0], list[i]) == 0) {
            return static_cast<int32_t>(call(func_800A5584, rdram, ctx, list[0], list[i]));
        }
    }
    for (int32_t g = 0; g < n; g++) {
        for (int32_t h = 0; h < n; h++) {
            if (relation(rdram, ctx, g, h) == 0) {
                return static_cast<int32_t>(call(func_800A5584, rdram, ctx, g, h));
            }
        }
    }
    return -1;
}

int32_t next_pairing(uint8_t* rdram, xlate_context* ctx, int32_t fallback) {
    const uint16_t m = mode(rdram);
    if (is_type(m, ModeType::bracket)) {
        for (uint32_t k = 0; k < kFixedPairings; k++) {
            if (xlate::read(rdram, pair_entry(k), engine::SetupPairEntry::result) == 0) {
                return static_cast<int32_t>(k);
            }
        }
        return fallback;
    }
    if (is_type(m, ModeType::league)) {
        const int32_t k = static_cast<int32_t>(call(func_800B4B40, rdram, ctx));
        return k == -1 ? fallback : k;
    }
    return mode_type(m);
}

} // namespace

extern "C" void func_800B4F78(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(exchange_frame(rdram, ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B4F78, 0x54C, func_800B4F78);

extern "C" void func_800B4E14(uint8_t* rdram, xlate_context* ctx) {
    complete(rdram, ctx, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B4E14, 0x164, func_800B4E14);

extern "C" void func_800B4D3C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(next_pairing(rdram, ctx, static_cast<int32_t>(arg(ctx, 0)))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B4D3C, 0xD8, func_800B4D3C);

extern "C" void func_800B4B40(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(fewest_relations(rdram, ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B4B40, 0x1FC, func_800B4B40);
