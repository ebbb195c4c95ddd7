// The selection flow: the screen after each choice on the grid, the next
// stage once the line-up is complete, and the option pages laid out side by
// side with the saved block's offer in front of them.
#include "game/front_end/selection_flow.h"
#include "game/front_end/elimination_setup.h"
#include "game/front_end/participant_control.h"
#include "game/front_end/series.h"
#include "game/front_end/series_screens.h"
#include "game/front_end/variant_edit.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/front_end/entry_selection.h"
#include "game/front_end/match_rules.h"
#include "game/front_end/mode_descriptors.h"
#include "game/front_end/pak_saves.h"
#include "game/front_end/player_slots.h"
#include "game/front_end/roster_grid.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end;
using namespace brx::front_end::menu;
using G = brx::engine::GameSetupRecord;
using engine::ModeClass;
using engine::ModeType;

namespace {

constexpr int32_t kFirstGrid = 23;
constexpr int32_t kSecondGrid = 24;
constexpr int32_t kOptionPage = 17;
constexpr int32_t kNoPick = -1;
constexpr int16_t kEnteringState = 5;

int16_t copy_index(const uint8_t* rdram) {
    return xlate::read(rdram, kScreenHistory.address, ScreenHistory::selection_copy);
}
void set_copy_index(uint8_t* rdram, int32_t v) {
    xlate::write(rdram, kScreenHistory.address, ScreenHistory::selection_copy, static_cast<int16_t>(v));
}
// Placed against screen 23 even when 24 is showing, since func_800A76F8 turns back from 24 to 23
// before it returns another screen.
void place_after_grid(uint8_t* rdram, int32_t s) {
    place(rdram, s, screen_record(kFirstGrid), 1);
}

// One choice being handled: n is func_800A5A34's count, and the line-up is complete once it
// reaches p, the participants. The methods answer by moving next off screen 23 or by changing the
// selection copy; doing neither leaves the grid as it stands.
struct Choice {
    uint8_t* rdram;
    xlate_context* ctx;
    int32_t n;
    int32_t p;
    int32_t next = kFirstGrid;

    void keep_choosing() { set_copy_index(rdram, setup_field(rdram, G::selection)); }
    void to_options() {
        call(func_800AED1C, rdram, ctx, 1u);
        call(func_800B0478, rdram, ctx, 0u);
        next = kOptionPage;
    }
    void series() {
        int32_t sel = setup_field(rdram, G::selection);
        // An index that has reached the entry count is moved up to 5: with 3 entries, 3 becomes 5.
        if (sel == setup_field(rdram, G::entry_count) && sel < 5) {
            sel = 5;
            set_setup_field(rdram, G::selection, sel);
        }
        // Index 5 with choices still to come opens page 1 at cell 0. With any other index and n
        // below p nothing more happens, so the grid stays.
        if (n < p && sel == 5) {
            set_copy_index(rdram, 5);
            set_setup_field(rdram, G::page, int16_t{1});
            set_setup_field(rdram, G::grid_cell, int16_t{0});
        } else if (n >= p) {
            func_800AE568(rdram, ctx);
            place_after_grid(rdram, 13);
            next = 13;
        }
    }
    void league_pairing(uint16_t m) {
        // Outside one-on-one the copy is renewed after each second choice: n = 3 leaves it alone,
        // n = 4 renews it.
        if (has_class(m, ModeClass::one_on_one) || n % 2 == 0) {
            keep_choosing();
        }
    }
    void bracket(uint16_t m) {
        if (n < p) {
            league_pairing(m);
            return;
        }
        // The line-up is complete. The cursor, both participants and both pairs of swap words are
        // reset, so no pick from an earlier visit carries over into screen 16.
        set_cursor(rdram, screen_record(16), 0);
        // The argument is 1 for a new line-up and 0 when next_stage goes to this screen.
        call(func_800AE164, rdram, ctx, 1u);
        set_setup_field(rdram, G::first_participant, kNoPick);
        set_setup_field(rdram, G::second_participant, kNoPick);
        for (uint32_t k = 0; k < 2; k++) {
            xlate::write(rdram, kScratchWords, PlaceSwapWords::first, k, kNoPick);
            xlate::write(rdram, kScratchWords, PlaceSwapWords::partner, k, kNoPick);
        }
        place_after_grid(rdram, 16);
        next = 16;
    }
    void league(uint16_t m) {
        if (n < p) {
            league_pairing(m);
            return;
        }
        set_cursor(rdram, screen_record(15), 0);
        func_800A55C4(rdram, ctx);
        place_after_grid(rdram, 15);
        next = 15;
    }
};

void choose_by_type(Choice& c, uint16_t m) {
    switch (mode_type(m)) {
        case xlate::bits(ModeType::single):
            // With p = 4 and no one-on-one class, n = 1 does nothing, n = 2 renews the copy and n
            // = 4 goes to the options.
            if (c.n >= c.p) {
                c.to_options();
            } else if (c.n % 2 == 0 || has_class(m, ModeClass::one_on_one)) {
                c.keep_choosing();
            }
            break;
        case xlate::bits(ModeType::four_participants):
            if (c.n >= c.p) {
                c.to_options();
            } else {
                c.keep_choosing();
            }
            break;
        case xlate::bits(ModeType::elimination):
            c.series();
            break;
        case xlate::bits(ModeType::bracket):
            c.bracket(m);
            break;
        case xlate::bits(ModeType::league):
            c.league(m);
            break;
        case xlate::bits(ModeType::variant_editing):
            func_800B54C4(c.rdram, c.ctx);
            c.next = 32;
            break;
        // Next keeps its starting value of 23, so an unlisted type stays on the grid.
        default:
            break;
    }
}

} // namespace

// A grid in use stays; a new index or another screen brings screen 23 back
// first, and the handler's change to 24 fills it anew.
extern "C" void func_800A76F8(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    Choice c{rdram, ctx, static_cast<int32_t>(call(func_800A5A34, rdram, ctx)), setup_field(rdram, G::participants)};
    // Must be read before the choice is handled, since keep_choosing and series overwrite it.
    const int16_t old = copy_index(rdram);
    if (has_mode_bit(m, engine::ModeBits::from_descriptor)) {
        // Modes from a descriptor do not wait for p: two-on-two moves to screen 17 from n = 2, the
        // others from n = 1.
        if (c.n > (has_class(m, ModeClass::two_on_two) ? 1 : 0)) {
            func_800B1120(rdram, ctx);
            c.next = kOptionPage;
        }
    } else {
        choose_by_type(c, m);
    }
    const bool on_grid = c.next == kFirstGrid || c.next == kSecondGrid;
    // Same index and still on a grid: the result is the grid in use, and neither grid_turn nor the
    // current screen is touched.
    if (copy_index(rdram) == old && on_grid) {
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(current_screen(rdram) == kSecondGrid ? kSecondGrid : c.next));
        return;
    }
    xlate::write(rdram, kMenuInputWords.address, MenuInputWords::grid_turn, 0);
    // Screen 23 has to be current again before the result goes out. For a new index the result 24
    // then differs from the current screen, and screens 13, 15 and 16 were placed against 23.
    if (current_screen(rdram) == kSecondGrid) {
        call(func_800B1964, rdram, ctx, static_cast<uint32_t>(kSecondGrid), widened(-1));
        call(func_800B1964, rdram, ctx, static_cast<uint32_t>(kFirstGrid), 1u);
        set_current_screen(rdram, kFirstGrid);
    }
    // Here 23 stands for a new index on the grid and is turned into 24; other screens, such as 13
    // or 17, pass through unchanged.
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(c.next == kFirstGrid ? kSecondGrid : c.next));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A76F8, 0x3D8, func_800A76F8);

namespace {

int32_t next_stage(uint8_t* rdram, xlate_context* ctx, uint16_t m) {
    // The stage's screen is placed against whichever screen is current, where place_after_grid is
    // tied to 23.
    const uint32_t current = screen_record(current_screen(rdram));
    switch (mode_type(m)) {
        case xlate::bits(ModeType::elimination): {
            place(rdram, 13, current, 1);
            call(func_800A5568, rdram, ctx, 0u, 0u, 5u);
            call(func_800A549C, rdram, ctx, 0u, 0u);
            // Element 22 loses its invisible flag before the cursor is put on it.
            clear_flag(rdram, element_of(rdram, screen_record(13), 22), ElementFlags::invisible);
            set_cursor(rdram, screen_record(13), 22);
            set_depth(rdram, 0);
            return 13;
        }
        case xlate::bits(ModeType::bracket):
            set_cursor(rdram, screen_record(16), 9);
            place(rdram, 16, current, 1);
            func_800A351C(rdram, ctx);
            call(func_800AE164, rdram, ctx, 0u);
            set_depth(rdram, 0);
            return 16;
        case xlate::bits(ModeType::league):
            set_cursor(rdram, screen_record(15), 33);
            place(rdram, 15, current, 1);
            // The pairing starts at participants 0 and 1, where a bracket's new line-up starts
            // with no pick.
            set_setup_field(rdram, G::first_participant, 0);
            set_setup_field(rdram, G::second_participant, 1);
            set_depth(rdram, 0);
            return 15;
        case xlate::bits(ModeType::single):
        case xlate::bits(ModeType::four_participants):
            func_800AFF34(rdram, ctx);
            place(rdram, 22, current, 1);
            set_cursor(rdram, screen_record(22), 6);
            func_800AF4A0(rdram, ctx);
            return 22;
        default:
            // Types without a case, variant editing among them, go on to screen 35.
            return 35;
    }
}

} // namespace

extern "C" void func_800A7AE0(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    set_state(rdram, screen_record(kFirstGrid), kEnteringState);
    // One past the line-up: 4 participants give 5. It is set ahead of the mode test, so it holds
    // on both paths.
    set_setup_field(rdram, G::selection, setup_field(rdram, G::participants) + 1);
    if (has_mode_bit(m, engine::ModeBits::from_descriptor)) {
        set_menu_global(rdram, MenuGlobals::series_item, 1);
        // This path writes no result of its own: ctx->r2 keeps what func_800B14B4 leaves there.
        func_800B14B4(rdram, ctx);
        return;
    }
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(next_stage(rdram, ctx, m)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A7AE0, 0x204, func_800A7AE0);

// ---- Option page layout -------------------------------------------------------------------

namespace {

constexpr uint32_t kOfferScreen = 2;
constexpr uint16_t kOfferTextBase = 152;
constexpr uint16_t kOfferHelpBase = 155;

// What sets the flows apart. saved_test returns 0 when there is a saved block to offer, first_page
// is the first of three pages in a row, and offer_type serves both as an element's type and as the
// number added to the two text bases.
struct OptionFlow {
    xlate_func_t* saved_test;
    int32_t first_page;
    uint16_t offer_type;
};

} // namespace

extern "C" void func_800AB898(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    OptionFlow flow{};
    switch (mode_type(m)) {
        case xlate::bits(ModeType::league):
            flow = {func_800BA22C, 3, 15};
            break;
        case xlate::bits(ModeType::bracket):
            flow = {func_800BA254, 3, 16};
            break;
        case xlate::bits(ModeType::none):
            flow = {func_800BA27C, 6, 14};
            break;
        default:
            // Other modes stay where they are: the result is the current screen and no page is
            // moved.
            ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(current_screen(rdram)));
            return;
    }
    const bool saved = call(flow.saved_test, rdram, ctx) == 0;
    for (int32_t s = flow.first_page; s < flow.first_page + 3; s++) {
        const uint32_t record = screen_record(s);
        // Worked out from the descriptor's position, not the record's, so repeated calls do not
        // push the pages further. A page at 1 goes to 2 behind the offer and back to 1 without it;
        // walk_screen turns each position into 384 units of depth.
        const uint8_t own = xlate::read(rdram, descriptor_of(rdram, record), ScreenDescriptor::position);
        xlate::write(rdram, record, FrontEndScreen::position, static_cast<int16_t>(own + (saved ? 1 : 0)));
    }
    // Without a saved block the first page opens directly and the offer screen is left untouched.
    if (!saved) {
        ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(flow.first_page));
        return;
    }
    const uint32_t offer = screen_record(kOfferScreen);
    // For the league, type 15 gives element 1 the help text 15 + 155 = 170 and element 0 the text
    // 15 + 152 = 167.
    xlate::write(rdram, element_of(rdram, offer, 1), ScreenElement::type, flow.offer_type);
    xlate::write(rdram, element_of(rdram, offer, 1), ScreenElement::help,
                 static_cast<uint16_t>(flow.offer_type + kOfferHelpBase));
    xlate::write(rdram, element_of(rdram, offer, 0), ScreenElement::help,
                 static_cast<uint16_t>(flow.offer_type + kOfferTextBase));
    ctx->r2 = xlate::n64_reg(kOfferScreen);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800AB898, 0x238, func_800AB898);
