// The dialog step, run by the menu input handler every frame a dialog is
// up, and its announcement states: the end of an elimination series, the
// league's first place and ties, a bracket's winner, the announcement of
// newly available records and the hand-over to a descriptor match.
#include "game/front_end/dialogs.h"

#include <optional>
#include <utility>

#include "dialog_step.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/engine/sound_effects.h"
#include "game/front_end/descriptor_records.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/mode_descriptors.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/series.h"
#include "game/front_end/series_screens.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::dialogs;
using G = brx::engine::GameSetupRecord;
using L = brx::front_end::OverlayLayers;
using brx::engine::ModeBits;
using brx::engine::ModeClass;

namespace {

constexpr int32_t kMatchHandOver = 2110;
constexpr int32_t kEliminationScreen = 13;
constexpr int32_t kLeagueScreen = 15;
constexpr int32_t kBracketScreen = 16;
constexpr uint32_t kLeaguePlaque = 33;
constexpr uint32_t kPrompt = 309;
constexpr uint32_t kQuestionList = 721;
constexpr uint32_t kFlagsRecords = 10;

// What every step of one state sees: T and the mode flag M.
struct Step {
    const Dialog& d;
    int32_t t;
    bool m;

    // Reads the subject as entry bits at the moment of the call. Once a state has replaced the
    // bits with an entry index, this count and low() no longer mean anything.
    int32_t n() const { return static_cast<int32_t>(call(func_800BD0EC, d.rdram, d.ctx)); }
    int32_t low() const { return static_cast<int32_t>(call(func_800BD134, d.rdram, d.ctx)); }
    void announce(uint32_t message, int32_t y) const { d.text(message, 240, y, kStyleCentred, kFlagsAnnounce); }
    // func_800BD2AC takes its flags as a fifth argument from stack word 0, so the call needs a
    // frame of its own; the other four go in registers.
    void name(int32_t entry, int32_t y, uint32_t style, uint32_t flags) const {
        const StackFrame stack(d.ctx, 0x18);
        stack.set_argument(d.rdram, 0, flags);
        call(func_800BD2AC, d.rdram, d.ctx, static_cast<uint32_t>(entry), 240u, static_cast<uint32_t>(y), style);
    }
    void set_pairing(int32_t first) const { menu::set_setup_field(d.rdram, G::first_participant, first); }
    void raise_fade() const { d.set_fade(L::picture_fade_1, 1); }
};

// Both ends of the range are included, so a single element is hidden by passing it twice.
void hide(uint8_t* rdram, int32_t screen, uint32_t first, uint32_t last) {
    for (uint32_t k = first; k <= last; k++) {
        menu::set_flag(rdram, menu::screen_element(rdram, screen, k), ElementFlags::hidden);
    }
}

// A shade step that stops at the black of -255.
void darken(const Dialog& d) {
    // -248 would step to -256 and becomes -255, and a shade already at -255 stays there. It can
    // therefore run every frame without a timer.
    const int32_t s = d.shade() - 8;
    d.set_shade(s <= -256 ? -255 : s);
}

// This step's shade; from T = until on the next state, with its first
// shade when it has one.
void shade_until(const Step& s, int32_t shade, int32_t until, int32_t next, std::optional<int32_t> first = {}) {
    s.d.set_shade(shade);
    if (s.t >= until) {
        s.d.go(next);
        if (first) {
            s.d.set_shade(*first);
        }
    }
}

// The text comes from the descriptor's roster word; the set-up must already hold a descriptor
// address when this is called.
void descriptor_text(const Step& s, int32_t y) {
    const uint32_t descriptor = menu::setup_field(s.d.rdram, G::descriptor);
    s.d.keyed(xlate::read(s.d.rdram, descriptor, ModeDescriptor::roster_word), 240, y, kStyleCentred, kFlagsAnnounce);
}

// ---- An elimination series' end (1 to 3) --------------------------------------------------

void series_end_hide(const Step& s) {
    uint8_t* rdram = s.d.rdram;
    // Elements 22 to 31 go whatever the result. The sign of the subject then picks one side's
    // elements to hide as well, and at 0 both sides stay.
    hide(rdram, kEliminationScreen, 22, 31);
    if (s.d.subject() > 0) {
        hide(rdram, kEliminationScreen, 32, 32);
        hide(rdram, kEliminationScreen, 2, 11);
    } else if (s.d.subject() < 0) {
        hide(rdram, kEliminationScreen, 33, 33);
        hide(rdram, kEliminationScreen, 12, 21);
    }
    s.d.set_state(2);
}

void series_end_announce(const Step& s) {
    const Dialog& d = s.d;
    if (s.t <= 31) {
        d.set_shade(-2 * s.t);
        return;
    }
    // An exact frame is tested so the picture fade is started once. A subject of 0 has no winner
    // and starts none.
    if (d.subject() != 0 && s.t == 32) {
        s.raise_fade();
    }
    s.announce(d.subject() < 0 ? 455 : d.subject() > 0 ? 456 : 457, 120);
    // The shade follows the timer down to -252 at T = 126 and is then fixed at -255. The button
    // counts only from T = 128, so the message cannot be skipped early.
    d.set_shade(s.t <= 126 ? -2 * s.t : -255);
    if (s.t >= 128) {
        d.clamp(128);
        if (d.confirm_held()) {
            d.go(3);
        }
    }
}

// ---- The league's first place and its ties (5 to 21) ------------------------------------

// In a descriptor series a first place without entry 0 is the player's loss.
bool entry_zero_behind(const Step& s) {
    return s.m && (s.d.subject() & 1) == 0;
}

void league_start(const Step& s) {
    // Only a tie without entry 0 goes to the last-place question. A single winner is announced
    // first, even when it is not entry 0, and league_outcome sorts that case out later.
    s.d.go(entry_zero_behind(s) && s.n() != 1 ? 20 : 6);
}

// The announcement under the tie walk; with one entry it names it.
void league_announcement(const Step& s, int32_t n) {
    const Dialog& d = s.d;
    // Reads the timer again instead of using T, because tie_walk runs earlier in the same frame
    // and may have clamped it.
    if (n == 1 && d.timer() == 96) {
        s.raise_fade();
    }
    // The plaque is hidden only when the picture fade is full. league_question makes it visible
    // again when the player returns to the menus.
    if (d.fade(L::picture_fade_1) == 255) {
        menu::set_flag(d.rdram, menu::screen_element(d.rdram, kLeagueScreen, kLeaguePlaque), ElementFlags::invisible);
    }
    if (d.timer() <= 31) {
        d.set_shade(-4 * d.timer());
        return;
    }
    // State 6 only waits for the shade. The walk starts a frame later, since league_step has
    // already tested the state by now.
    if (d.state() == 6) {
        d.set_state(7);
    }
    if (n == 1 && d.timer() >= 48) {
        s.announce(s.m ? 725 : 722, 140);
        if (d.timer() >= 128) {
            d.clamp(128);
        }
    }
    d.set_shade(-128);
    if (d.timer() >= 128 && d.confirm_held()) {
        s.set_pairing(-1);
        // Runs after tie_walk and so replaces whatever state the walk has just chosen. The pairing
        // is set to -1 first, so no entry stays marked.
        d.set_state(15);
    }
}

// States 7 to 14 walk the eight entries of a tie, holding on each one in
// the subject until the timer reaches a multiple of 16.
void tie_walk(const Step& s, int32_t n) {
    const Dialog& d = s.d;
    // A single winner needs no walk: it is marked and named, and the state stays at 7 until the
    // confirm button moves it to 15.
    if (n == 1) {
        if (s.t == 32) {
            s.raise_fade();
        }
        const int32_t low = s.low();
        s.set_pairing(low);
        s.name(low, 80, kStyleCentred, kFlagsAnnounce);
        return;
    }
    s.announce(727, 80);
    s.announce(728, 120);
    s.announce(s.m ? 730 : 729, 140);
    // State 7 stands for entry 0 and state 14 for entry 7. With subject bits 101 the walk holds on
    // entry 0, passes entry 1 in one frame and holds on entry 2.
    const int32_t k = d.state() - 7;
    bool advance = true;
    if ((d.subject() & (1 << k)) != 0) {
        s.set_pairing(k);
        advance = s.t % 16 == 0;
    }
    if (advance) {
        // After state 14 the walk returns to 7, because 15 is the outcome state and must be
        // reached only through the confirm button.
        d.set_state(d.state() + 1 == 15 ? 7 : d.state() + 1);
    }
    // Waits for 160 and not 128: 128 is a multiple of 16, so a timer held there would let every
    // marked entry pass after one frame.
    if (s.t >= 160) {
        d.clamp(128);
    }
}

void league_step(const Step& s) {
    const int32_t n = s.n();
    if (s.d.state() >= 7) {
        tie_walk(s, n);
    }
    league_announcement(s, n);
}

// Chooses what follows the announcement from three facts: whether entry 0 is behind, whether a
// single entry leads, and whether func_800BCE60 reports 1 for an open pairing.
void league_outcome(const Step& s) {
    const Dialog& d = s.d;
    const bool open = call(func_800BCE60, d.rdram, d.ctx) == 1;
    // Must come before the count, since a single leader who is not entry 0 would otherwise be
    // treated as the player's win.
    if (entry_zero_behind(s)) {
        if (open) {
            d.set_cursor(1);
            d.go(20);
        } else {
            d.set_fade(L::picture_fade_1, -255);
            d.go(kDialogBackToMenus);
        }
        return;
    }
    const int32_t n = s.n();
    if (n == 1 && open) {
        d.set_cursor(1);
        d.go(16);
    } else if (n == 1) {
        // From here the subject is an entry index and no longer a set of bits, which is what the
        // states after 17 expect. Several leaders keep their bits for state 19.
        d.set_subject(s.low());
        d.go(17);
    } else {
        d.go(19);
    }
}

// Whether to play the open pairing: the first option leaves it for the menus.
void league_question(const Step& s) {
    const Dialog& d = s.d;
    d.set_shade(-128);
    if (s.t < 32) {
        return;
    }
    d.clamp(32);
    d.question(s.m ? 726 : 723, 240, 80);
    d.question(724, 240, 120);
    d.two_options(140, kQuestionList);
    if ((d.held() & menu::kButtonA) == 0) {
        return;
    }
    if (d.cursor() == 0) {
        d.set_sound(kSoundDecline);
        const uint32_t setup = engine::kGameSetup.address;
        // func_800A551C receives the addresses of the two participant fields in the set-up record,
        // not their values.
        call(func_800A551C, d.rdram, d.ctx, static_cast<uint32_t>(menu::menu_global(d.rdram, MenuGlobals::series_item)),
             setup + G::first_participant.offset, setup + G::second_participant.offset);
        d.set_fade(L::picture_fade_1, -255);
        menu::clear_flag(d.rdram, menu::screen_element(d.rdram, kLeagueScreen, kLeaguePlaque), ElementFlags::invisible);
        d.set_state(kDialogBackToMenus);
    } else {
        d.set_sound(kSoundAccept);
        // The count is kept in a local because set_subject changes what it is taken from. Bits
        // 1000 give a count of 1 and entry 3, but a second count would read 3 as bits 11 and find
        // two entries.
        const int32_t n = s.n();
        if (n == 1) {
            d.set_subject(s.low());
        }
        d.set_state(n == 1 ? 17 : 19);
    }
    d.restart();
}

void bracket_start(const Step& s) {
    const Dialog& d = s.d;
    // Darkens to -252 at T = 63, changes to the bracket screen in the single frame T = 64 behind a
    // shade of -255, then brightens from -252 to 0 at T = 128.
    if (s.t < 64) {
        d.set_shade(-4 * s.t);
    } else if (s.t == 64) {
        func_800ADFE4(d.rdram, d.ctx);
        d.set_shade(-255);
        menu::set_current_screen(d.rdram, kBracketScreen);
        d.set_depth(0);
    } else {
        d.set_shade(4 * s.t - 512);
    }
    if (s.t >= 128) {
        d.set_state(0);
    }
}

// The last-place question of a series from a descriptor.
void last_place_question(const Step& s) {
    const Dialog& d = s.d;
    // Until T = 32 only the shade moves, so the text appears together with the final -128 and no
    // button is read before it.
    if (s.t < 32) {
        d.set_shade(-4 * s.t);
        return;
    }
    d.clamp(32);
    d.text(733, 240, 80, kStyleQuestion, kFlagsQuestion);
    s.name(0, 120, kStyleQuestion, kFlagsQuestion);
    d.text(739, 240, 160, kStyleQuestion, kFlagsQuestion);
    d.question(724, 240, 140);
    d.two_options(160, kQuestionList);
    s.set_pairing(0);
    d.set_shade(-128);
    if ((d.held() & menu::kButtonA) != 0) {
        // The second option accepts the place and goes to black through state 18; the first
        // returns to the menus.
        d.go(d.cursor() == 1 ? 18 : kDialogBackToMenus);
    }
}

// Ramps down until below a shade, then the next state at a first shade.
void black_then_end_at(const Dialog& d, int32_t below, int32_t next, int32_t first) {
    // The shade is lowered before it is tested, and the next state's first shade is written last
    // so that it replaces the value the ramp stopped at.
    d.ramp_down();
    if (d.shade() < below) {
        d.go(next);
        d.set_shade(first);
    }
}

// Ramps to full black, then the end step.
void black_then_end(const Dialog& d, int32_t below) {
    black_then_end_at(d, below, kEndState, kFullyBlack);
}

// ---- A bracket's winner and the matches that follow (22 to 35) ---------------------------

void bracket_winner_hide(const Step& s) {
    const Dialog& d = s.d;
    const int32_t winner = d.subject();
    const int16_t count = menu::setup_field(d.rdram, G::entry_count);
    // Entry i is shown by element i + 1. With winner 2 only element 3 of the entries stays
    // visible.
    for (int32_t i = 0; i < count; i++) {
        if (i != winner) {
            hide(d.rdram, kBracketScreen, static_cast<uint32_t>(i + 1), static_cast<uint32_t>(i + 1));
        }
    }
    for (uint32_t k = 0; k < 8; k++) {
        const uint32_t pair = menu::pair_entry(k);
        // The signed cast makes a stored 0xFF into -1, which matches no entry number. A pairing
        // stays visible only if the winner is on one of its sides, so its path through the bracket
        // remains.
        const int8_t first = static_cast<int8_t>(xlate::read(d.rdram, pair, engine::SetupPairEntry::first));
        const int8_t second = static_cast<int8_t>(xlate::read(d.rdram, pair, engine::SetupPairEntry::second));
        if (first != winner && second != winner) {
            hide(d.rdram, kBracketScreen, 9 + k, 9 + k);
        }
    }
    d.go(23);
}

void bracket_winner(const Step& s) {
    const Dialog& d = s.d;
    const uint16_t mode = d.mode();
    if (s.t == 32 && !s.m) {
        s.raise_fade();
    }
    // The parts come in one after another: the name from T = 33, the message from T = 65, the
    // confirm button from T = 128. In a descriptor series for one player a side, the picture fade
    // is left out.
    if (s.t >= 33) {
        s.name(d.subject(), 80, kStyleCentred, kFlagsAnnounce);
    }
    if (s.t >= 65) {
        const bool series = menu::has_mode_bit(mode, ModeBits::from_descriptor) ||
                            menu::has_mode_bit(mode, ModeBits::league_to_bracket);
        s.announce(s.m ? 725 : series ? 722 : 740, 140);
    }
    if (s.t <= 127) {
        d.set_shade(-2 * s.t);
        return;
    }
    d.clamp(128);
    if (!d.confirm_held()) {
        return;
    }
    // Must be tested before the mode bit below, because M already includes that bit. Otherwise the
    // descriptor match of state 31 could not be reached from here.
    if (s.m && call(func_800A5BF0, d.rdram, d.ctx, static_cast<uint32_t>(d.subject())) != 0) {
        d.go(31);
    } else if (menu::has_mode_bit(mode, ModeBits::from_descriptor)) {
        // Here the series ends in the credits by way of state 26, while other brackets go through
        // 24 and 27 to the end step.
        d.set_fade(L::picture_fade_1, -255);
        d.set_shade(-255);
        d.go(26);
    } else {
        d.go(24);
    }
}

// A player's entry lost a pairing of a series from a descriptor.
void bracket_lost(const Step& s) {
    const Dialog& d = s.d;
    if (s.t < 32) {
        d.set_shade(-4 * s.t);
        return;
    }
    // Draws the same place texts as last_place_question but offers no choice: confirming leads
    // only to black.
    d.text(733, 240, 80, kStyleQuestion, kFlagsQuestion);
    s.name(0, 120, kStyleQuestion, kFlagsQuestion);
    d.text(739, 240, 160, kStyleQuestion, kFlagsQuestion);
    d.clamp(32);
    d.set_shade(-128);
    if (d.confirm_held()) {
        d.go(27);
    }
}

// Marks the mode as a descriptor match before func_800B1558 gets the subject, so that call already
// finds the bit set.
void descriptor_match_setup(const Step& s) {
    const Dialog& d = s.d;
    d.set_mode(static_cast<uint16_t>(d.mode() | xlate::bits(ModeBits::descriptor_match)));
    call(func_800B1558, d.rdram, d.ctx, static_cast<uint32_t>(d.subject()));
    d.go(32);
}

void descriptor_match_announce(const Step& s) {
    descriptor_text(s, 80);
    if (s.t >= 33) {
        s.announce(731, 140);
    }
    // Keeps lowering whatever shade the state was entered with. Several states lead here with
    // different shades, so a formula on T would make the screen jump.
    darken(s.d);
    if (s.t >= 129) {
        s.d.go(33);
    }
}

// The level word rises to the match's opening.
bool raise_level(const Step& s) {
    // T = 63 gives 252 and returns false; T = 64 gives 256, which is cut to 255 and returns true.
    // The caller must then change state.
    const int32_t level = 4 * s.t;
    s.d.set_fade(L::panel_alpha, level);
    if (level < 253) {
        return false;
    }
    s.d.set_fade(L::panel_alpha, 255);
    return true;
}

// The menu state tells the rest of the program that a match follows, and state 0 ends the dialog's
// own part.
void hand_over(const Dialog& d) {
    menu::set_menu_global(d.rdram, MenuGlobals::state, kMatchHandOver);
    d.set_shade(255);
    d.set_state(0);
}

// ---- Newly available records and the descriptor matches (37 to 60) ----------------------

void unlock_jingle(const Step& s) {
    const Dialog& d = s.d;
    d.set_shade(-255);
    // An exact frame is tested so that the sound starts once and not on each frame the text is up.
    if (s.t == 32) {
        call(func_8000D978, d.rdram, d.ctx, 1042u);
    }
    d.text(313, 240, 120, 0x80108, 538);
    if (s.t >= 97) {
        d.go(40);
    }
}

void unlock_caption(const Step& s) {
    if (s.t <= 63) {
        s.d.text(742, 240, 120, kStyleCentred, kFlagsRecords);
    } else if (s.t <= 79) {
        // Begins at -256 for T = 64, just past the -255 of the state before, and falls by 16 a
        // frame to -496 at T = 79.
        s.d.set_shade(768 - 16 * s.t);
    }
    if (s.t >= 80) {
        s.d.go(41);
    }
}

// Up to four record numbers sit in the scratch words, and 0 marks an unused place. Whoever opens
// these states must have filled them.
int32_t record_id(const Dialog& d, uint32_t k) {
    return xlate::read(d.rdram, kScratchWords, NoticeWords::word, k);
}

void picture(const Dialog& d, int32_t id, int32_t x) {
    d.request(func_800944B0, static_cast<uint32_t>(id), x, 120, 0, kFlagsRecords);
}

void unlock_pictures(const Step& s) {
    const Dialog& d = s.d;
    // Only the first two records get a picture: side by side when the second word is in use,
    // otherwise one in the middle. The names state lists the others.
    if (record_id(d, 1) != 0) {
        picture(d, record_id(d, 0), 120);
        picture(d, record_id(d, 1), 360);
    } else {
        picture(d, record_id(d, 0), 240);
    }
    if (s.t <= 15) {
        d.set_shade(16 * s.t - 511);
    }
    if (s.t >= 64) {
        d.go(45);
    }
}

void unlock_names(const Step& s) {
    static constexpr int32_t kRows[4][4] = {{80}, {60, 100}, {50, 80, 110}, {40, 70, 100, 130}};
    const Dialog& d = s.d;
    // Looks down from the last word for one in use; word 0 is taken as filled. A gap still counts:
    // words 5, 0, 9, 0 give a count of 3, so the words should be filled from the front.
    uint32_t count = 1;
    for (uint32_t k = 3; k >= 1; k--) {
        if (record_id(d, k) != 0) {
            count = k + 1;
            break;
        }
    }
    for (uint32_t k = 0; k < count; k++) {
        const uint32_t name = call(func_80029544, d.rdram, d.ctx, static_cast<uint32_t>(record_id(d, k)), 0u);
        // The row table is chosen by the count: three names stand at 50, 80 and 110, four are
        // packed from 40 to 130 in steps of 30.
        d.keyed(name, 240, kRows[count - 1][k], kStyleCentred, kFlagsRecords);
    }
    if (s.t >= 24) {
        d.text(746, 240, 130, kStyleCentred, kFlagsRecords);
    }
    if (s.t >= 32) {
        d.text(747, 240, 160, kStyleCentred, kFlagsRecords);
    }
    if (s.t <= 63) {
        d.set_shade(4 * s.t - 511);
    }
    // Each sound belongs to one exact frame and so is started once as the names brighten.
    for (const auto& [at, sound] : {std::pair{24, 38u}, std::pair{56, 42u}, std::pair{88, 43u}}) {
        if (s.t == at) {
            call(func_8000D978, d.rdram, d.ctx, sound);
        }
    }
    if (s.t >= 128) {
        d.go(46);
    }
}

void placeholder_setup(const Step& s) {
    const Dialog& d = s.d;
    // The whole mode word is replaced, not just changed in part. The old class has to be read
    // first, because it decides between the two new values.
    d.set_mode(menu::has_class(d.mode(), ModeClass::two_on_two) ? 0x26 : 0x16);
    call(func_800B16D8, d.rdram, d.ctx, static_cast<uint32_t>(d.subject()));
    d.go(50);
}

void placeholder_announce(const Step& s) {
    // Only the sign of the subject matters for the message; func_800B16D8 was given the full value
    // a state earlier.
    s.announce(s.d.subject() < 0 ? 370 : 365, 80);
    if (s.t >= 33) {
        s.announce(731, 140);
    }
    darken(s.d);
    if (s.t >= 129) {
        s.d.go(51);
    }
}

void series_won(const Step& s) {
    const Dialog& d = s.d;
    // Rises from -511 to -263 at T = 31 and then stays at -255. The text, the name and the button
    // follow at T = 33, 65 and 128.
    d.set_shade(s.t >= 32 ? -255 : 8 * s.t - 511);
    if (s.t >= 33) {
        descriptor_text(s, 80);
    }
    if (s.t >= 65) {
        s.name(0, 140, kStyleCentred, kFlagsAnnounce);
    }
    if (s.t >= 128) {
        d.clamp(128);
        if (d.confirm_held()) {
            d.go(59);
        }
    }
}

void series_won_fade(const Step& s) {
    const Dialog& d = s.d;
    d.set_shade(-8 * s.t - 256);
    if (s.t >= 32) {
        d.set_shade(kFullyBlack);
        // The next state is taken from the dialog's code, so whoever starts the series panel must
        // have put a valid state there.
        d.go(d.code());
        d.set_fade(L::picture_fade_1, 0);
    }
}

bool series_states(const Step& s) {
    const Dialog& d = s.d;
    switch (d.state()) {
        case 1:
            series_end_hide(s);
            break;
        case 2:
            series_end_announce(s);
            break;
        case 3:
            // State 4 has no case in the three state groups, so reaching it makes func_800BEE00
            // run the end step in the next frame.
            shade_until(s, -4 * s.t - 255, 64, 4);
            break;
        case 5:
            league_start(s);
            break;
        case 6:
        case 7:
        case 8:
        case 9:
        case 10:
        case 11:
        case 12:
        case 13:
        case 14:
            league_step(s);
            break;
        case 15:
            league_outcome(s);
            break;
        case 16:
            league_question(s);
            break;
        case 17:
            // Darkens from -128 to -256 in 32 frames. A descriptor series for one player a side
            // goes on to its match, others to black through 18 and 21.
            shade_until(s, -4 * s.t - 128, 32, s.m ? 31 : 18);
            break;
        case 18:
            shade_until(s, -4 * s.t - 255, 64, 21);
            break;
        case 19:
            bracket_start(s);
            break;
        case 20:
            last_place_question(s);
            break;
        case 21:
            black_then_end(d, kFullyBlack);
            break;
        default:
            return false;
    }
    return true;
}

bool match_states(const Step& s) {
    const Dialog& d = s.d;
    switch (d.state()) {
        case 22:
            bracket_winner_hide(s);
            break;
        case 23:
            bracket_winner(s);
            break;
        case 24:
            shade_until(s, -8 * s.t - 255, 33, 27);
            break;
        case 25:
            bracket_lost(s);
            break;
        case 26:
            shade_until(s, -8 * s.t - 256, 32, kDialogCredits, kFullyBlack);
            break;
        case 27:
            black_then_end(d, kFullyBlack);
            break;
        case 28:
            // The formula gives -1 at T = 32, so a first shade of 0 is passed to start the next
            // state from an exact value.
            shade_until(s, 255 - 8 * s.t, 32, 25, 0);
            break;
        case 29:
            shade_until(s, 8 * s.t - 511, 32, 31, -255);
            break;
        case 30:
            shade_until(s, -8 * s.t - 255, 32, 31);
            break;
        case 31:
            descriptor_match_setup(s);
            break;
        case 32:
            descriptor_match_announce(s);
            break;
        case 33:
            if (raise_level(s)) {
                func_800B08AC(d.rdram, d.ctx);
                d.go(34);
            }
            break;
        case 34:
            shade_until(s, -4 * s.t - 255, 64, 35, kFullyBlack);
            break;
        case 35:
            // The low four mode bits are cleared before the hand-over, so the match does not start
            // with them set.
            d.set_mode(d.mode() & 0xFFF0);
            hand_over(d);
            break;
        default:
            return false;
    }
    return true;
}

bool record_states(const Step& s) {
    const Dialog& d = s.d;
    switch (d.state()) {
        case 37:
            // Two ways into the same announcement: state 37 comes up from full black to -255,
            // state 38 darkens a visible screen to -256. Both take 64 frames.
            shade_until(s, 4 * s.t - 511, 64, 39);
            break;
        case 38:
            shade_until(s, -4 * s.t, 64, 39);
            break;
        case 39:
            unlock_jingle(s);
            break;
        case 40:
            unlock_caption(s);
            break;
        case 41:
            unlock_pictures(s);
            break;
        case 45:
            unlock_names(s);
            break;
        case 46:
            black_then_end_at(d, -254, kDialogCredits, -255);
            break;
        case 48:
            shade_until(s, 8 * s.t - 511, 32, 49);
            break;
        case 49:
            placeholder_setup(s);
            break;
        case 50:
            placeholder_announce(s);
            break;
        case 51:
            if (raise_level(s)) {
                d.go(52);
            }
            break;
        case 52:
            shade_until(s, -4 * s.t - 255, 64, 53);
            break;
        case 53:
            hand_over(d);
            break;
        case 55:
            s.raise_fade();
            d.set_shade(kFullyBlack);
            d.go(56);
            break;
        case 56:
            series_won(s);
            break;
        case 59:
            series_won_fade(s);
            break;
        case 60:
            black_then_end(d, kFullyBlack);
            break;
        default:
            return false;
    }
    return true;
}

} // namespace

namespace brx::front_end::dialogs {

bool announcement_step(const Dialog& d) {
    const uint16_t mode = d.mode();
    const Step s{d, d.timer(),
                 menu::has_mode_bit(mode, ModeBits::from_descriptor) && menu::has_class(mode, ModeClass::one_on_one)};
    // The first group that knows the state ends the chain, so a state chosen during this frame
    // waits for the next one. If none knows it, the false result leads to the end step.
    return series_states(s) || match_states(s) || record_states(s);
}

} // namespace brx::front_end::dialogs

namespace {

// The front end starts again with its set-up restored.
void end_step(const Dialog& d) {
    call(func_800BB268, d.rdram, d.ctx, 1u);
    menu::set_menu_global(d.rdram, MenuGlobals::state, -1);
    menu::set_menu_global(d.rdram, MenuGlobals::return_screen, int16_t{1});
    d.set_shade(255);
    d.set_state(0);
}

bool run_state(const Dialog& d) {
    const int32_t s = d.state();
    if (s >= 1 && s <= 60) {
        return announcement_step(d);
    }
    // Only states 1 to 115 are tried. Any other number, 0 included, gives false and so the end
    // step.
    return s >= 61 && s <= 115 && sequence_step(d);
}

} // namespace

extern "C" void func_800BEE00(uint8_t* rdram, xlate_context* ctx) {
    const Dialog d{rdram, ctx};
    // Cleared before the state runs and read after it, so a sound asked for in this frame plays in
    // this frame and is not repeated in the next.
    d.set_sound(kNoSound);
    if (!run_state(d)) {
        end_step(d);
    }
    const int32_t sound = d.word(DialogWords::pending_sound);
    if (sound >= 0) {
        call(func_8000D978, rdram, ctx, static_cast<uint32_t>(static_cast<int16_t>(sound & 0xFFFF)));
    }
    const uint16_t frames = menu::setup_field(rdram, G::frame_counter);
    // The prompt blinks on bit 4 of the frame counter: shown for counts 0 to 15, hidden for 16 to
    // 31. The port code then picks one of the consecutive messages, so code 2 draws message 311.
    if (d.word(DialogWords::prompt) != 0 && (frames & 0x10) == 0) {
        const auto port = static_cast<uint32_t>(xlate::read(rdram, kInputWords.address, InputWords::screen_port_code));
        d.text(kPrompt + port, 424, 16, 0, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800BEE00, 0x2760, func_800BEE00);
