// Entry setters, the variant search and the getters the menus and drawers
// read the set-up and the player slots through.
#include "game/front_end/entry_selection.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/roster.h"
#include "game/front_end/number_texts.h"
#include "game/front_end/roster_grid.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "menu_words.h"
#include "pending_routines.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::front_end::menu;
using E = brx::engine::SetupEntry;
using P = brx::engine::PlayerSetup;

namespace {

constexpr uint32_t kEntryCount = 16;
constexpr int32_t kVariants = 4;
constexpr int32_t kTaken = -1;
constexpr int32_t kNone = -1;
constexpr int32_t kNoImage = 166;

uint32_t entry_of(xlate_context* ctx, int n = 0) {
    return setup_entry(arg(ctx, n));
}
int16_t record_of(const uint8_t* rdram, uint32_t entry) {
    return xlate::read(rdram, entry, E::record);
}
bool from_descriptor(const uint8_t* rdram) {
    return has_mode_bit(mode(rdram), engine::ModeBits::from_descriptor);
}
void set_result(xlate_context* ctx, int32_t v) {
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(v));
}
int32_t slot_word(const uint8_t* rdram, auto field, uint32_t slot) {
    return xlate::read(rdram, engine::kPlayerSetup.address, field, slot);
}

void fill_entry(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = entry_of(ctx);
    xlate::write(rdram, e, E::page, static_cast<int16_t>(arg(ctx, 1)));
    xlate::write(rdram, e, E::record, static_cast<int16_t>(arg(ctx, 2)));
    xlate::write(rdram, e, E::variant, static_cast<uint8_t>(arg(ctx, 3)));
    xlate::write(rdram, e, E::damage_level, static_cast<uint8_t>(stack_word(rdram, ctx, 0)));
}

} // namespace

// ---- Setters and selection tests ----------------------------------------------------

extern "C" void func_800A5A9C(uint8_t* rdram, xlate_context* ctx) {
    fill_entry(rdram, ctx);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5A9C, 0x28, func_800A5A9C);

extern "C" void func_800A5AC4(uint8_t* rdram, xlate_context* ctx) {
    fill_entry(rdram, ctx);
    xlate::write(rdram, entry_of(ctx), E::controller, static_cast<uint8_t>(stack_word(rdram, ctx, 1)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5AC4, 0x30, func_800A5AC4);

// The entry leaves play; its id stays to be taken back.
extern "C" void func_800A5AF4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t e = entry_of(ctx);
    const int16_t id = record_of(rdram, e);
    if (id > 0) {
        xlate::write(rdram, e, E::record, static_cast<int16_t>(-id));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5AF4, 0x28, func_800A5AF4);

// A descriptor's series takes every record in variant 0 only.
extern "C" void func_800A5800(uint8_t* rdram, xlate_context* ctx) {
    const auto id = static_cast<int16_t>(arg(ctx, 0));
    auto c = static_cast<int32_t>(arg(ctx, 1));
    if (c >= kVariants) {
        set_result(ctx, 0);
        return;
    }
    if (from_descriptor(rdram)) {
        c = 0;
    }
    for (uint32_t i = 0; i < kEntryCount; i++) {
        const uint32_t e = setup_entry(i);
        if (record_of(rdram, e) == id && xlate::read(rdram, e, E::variant) == c) {
            set_result(ctx, kTaken);
            return;
        }
    }
    set_result(ctx, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5800, 0xEC, func_800A5800);

extern "C" void func_800A58EC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = arg(ctx, 0);
    if (from_descriptor(rdram) && static_cast<int16_t>(id) == record_of(rdram, setup_entry(0))) {
        set_result(ctx, kNone);
        return;
    }
    for (int32_t c = 0; c < kVariants; c++) {
        if (call(func_800A5800, rdram, ctx, id, static_cast<uint32_t>(c)) == 0) {
            set_result(ctx, c);
            return;
        }
    }
    set_result(ctx, kNone);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A58EC, 0x9C, func_800A58EC);

// Steps round the variants from the current one to the next free one; with
// none free, or all but the current taken, the current one stays.
extern "C" void func_800A5988(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t id = arg(ctx, 0);
    const auto current = static_cast<int32_t>(arg(ctx, 1));
    const auto step = static_cast<int32_t>(arg(ctx, 2));
    if (static_cast<int32_t>(call(func_800A58EC, rdram, ctx, id)) < 0) {
        set_result(ctx, current);
        return;
    }
    int32_t c = current;
    for (;;) {
        c += step;
        if (c >= kVariants) {
            c = 0;
        } else if (c < 0) {
            c = kVariants - 1;
        }
        if (c == current || call(func_800A5800, rdram, ctx, id, static_cast<uint32_t>(c)) == 0) {
            set_result(ctx, c);
            return;
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5988, 0xAC, func_800A5988);

extern "C" void func_800A5A34(uint8_t* rdram, xlate_context* ctx) {
    int32_t n = 0;
    for (uint32_t i = 0; i < kEntryCount; i++) {
        if (record_of(rdram, setup_entry(i)) > 0) {
            n++;
        }
    }
    set_result(ctx, n);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5A34, 0x68, func_800A5A34);

// ---- Layout and result ---------------------------------------------------------------

extern "C" void func_800A36E8(uint8_t* rdram, xlate_context* ctx) {
    const uint16_t m = mode(rdram);
    uint32_t layout = 0;
    switch (engine::mode_class(m)) {
        case xlate::bits(engine::ModeClass::one_on_one):
            layout = 0;
            break;
        case xlate::bits(engine::ModeClass::two_on_two):
            layout = 1;
            break;
        case xlate::bits(engine::ModeClass::three):
            layout = 2;
            break;
        case xlate::bits(engine::ModeClass::four):
            layout = 3;
            break;
        default:
            layout = is_type(m, engine::ModeType::dialog_match) && call(func_800A5A34, rdram, ctx) != 0 ? 5 : 4;
            break;
    }
    ctx->r2 = xlate::n64_reg(rom::kPanelLayouts.address + rom::kPanelLayouts.element_size * layout);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A36E8, 0xA8, func_800A36E8);

namespace {

constexpr int32_t kWon = 1;
constexpr int32_t kLost = 2;
constexpr int32_t kNoWinner = 3;

int32_t won_if(bool on_winning_side) {
    return on_winning_side ? kWon : kLost;
}

int32_t position_result(uint16_t m, uint32_t rules, int32_t n) {
    using engine::RuleFlags;
    const auto has = [rules](RuleFlags f) { return (rules & xlate::bits(f)) != 0; };
    if (has_class(m, engine::ModeClass::two_on_two)) {
        if (has(RuleFlags::side_01_won)) {
            return won_if(n == 0 || n == 1);
        }
        if (has(RuleFlags::side_23_won)) {
            return won_if(n == 2 || n == 3);
        }
    }
    if (has(RuleFlags::won_0)) {
        return won_if(n == 0);
    }
    if (has(RuleFlags::won_1)) {
        return won_if(n == 1);
    }
    if (!has_class(m, engine::ModeClass::four)) {
        return kNoWinner;
    }
    if (has(RuleFlags::won_2)) {
        return won_if(n == 2);
    }
    if (has(RuleFlags::won_3)) {
        return won_if(n == 3);
    }
    return kNoWinner;
}

} // namespace

extern "C" void func_800A5D4C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t rules = xlate::read(rdram, engine::kMatchRules.address, engine::MatchRules::rule_flags);
    set_result(ctx, position_result(mode(rdram), rules, static_cast<int32_t>(arg(ctx, 0))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5D4C, 0x128, func_800A5D4C);

// ---- Getters of the entries ---------------------------------------------------------

namespace {

uint32_t entry_id(const uint8_t* rdram, uint32_t e) {
    return widened(record_of(rdram, e));
}
uint32_t entry_name(uint8_t* rdram, xlate_context* ctx, xlate_func_t* fn, uint32_t index) {
    const uint32_t e = setup_entry(index);
    return call(fn, rdram, ctx, entry_id(rdram, e), uint32_t{xlate::read(rdram, e, E::variant)});
}
uint32_t side_entry(const uint8_t* rdram, uint32_t side) {
    const uint16_t m = mode(rdram);
    return has_class(m, engine::ModeClass::one_on_one) || has_class(m, engine::ModeClass::four) ? side : 2 * side;
}

} // namespace

extern "C" void func_800A5B1C(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(entry_name(rdram, ctx, func_80029544, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5B1C, 0x34, func_800A5B1C);

extern "C" void func_800A5B50(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(entry_name(rdram, ctx, func_80029568, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5B50, 0x34, func_800A5B50);

extern "C" void func_800A5B84(uint8_t* rdram, xlate_context* ctx) {
    call(func_800294E0, rdram, ctx, entry_id(rdram, entry_of(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5B84, 0x2C, func_800A5B84);

extern "C" void func_800A5BB0(uint8_t* rdram, xlate_context* ctx) {
    call(func_80029510, rdram, ctx, entry_id(rdram, entry_of(ctx)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5BB0, 0x2C, func_800A5BB0);

extern "C" void func_800A5BDC(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, entry_of(ctx), E::controller));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5BDC, 0x14, func_800A5BDC);

extern "C" void func_800A5BF0(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, xlate::read(rdram, setup_entry(side_entry(rdram, arg(ctx, 0))), E::controller));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5BF0, 0x38, func_800A5BF0);

// A pair's side shows both names joined.
extern "C" void func_800A5C28(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t side = arg(ctx, 0);
    if (!has_class(mode(rdram), engine::ModeClass::two_on_two)) {
        ctx->r2 = xlate::n64_reg(entry_name(rdram, ctx, func_80029544, side));
        return;
    }
    const uint32_t first = entry_name(rdram, ctx, func_80029568, 2 * side);
    const uint32_t second = entry_name(rdram, ctx, func_80029568, 2 * side + 1);
    call(func_800945A8, rdram, ctx, first, second);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5C28, 0x74, func_800A5C28);

// ---- Getters of the player slots ----------------------------------------------------

extern "C" void func_800A5C9C(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, slot_word(rdram, P::record, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5C9C, 0x14, func_800A5C9C);

// A record without an image shows the stand-by picture.
extern "C" void func_800A5CB0(uint8_t* rdram, xlate_context* ctx) {
    const auto id = static_cast<uint32_t>(slot_word(rdram, P::record, arg(ctx, 0)));
    const uint32_t image = call(func_800294E0, rdram, ctx, id);
    set_result(ctx, image == 0 ? kNoImage : static_cast<int32_t>(image));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5CB0, 0x38, func_800A5CB0);

extern "C" void func_800A5CE8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t p = arg(ctx, 0);
    call(func_80029544, rdram, ctx, static_cast<uint32_t>(slot_word(rdram, P::record, p)),
         static_cast<uint32_t>(slot_word(rdram, P::variant, p)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5CE8, 0x3C, func_800A5CE8);

extern "C" void func_800A5D24(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, slot_word(rdram, P::controller, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5D24, 0x14, func_800A5D24);

extern "C" void func_800A5D38(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, slot_word(rdram, P::damage_level, arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5D38, 0x14, func_800A5D38);

namespace {

bool has_controller(const uint8_t* rdram, int32_t slot) {
    return slot_word(rdram, P::controller, static_cast<uint32_t>(slot)) >= 0;
}

int32_t next_slot(const uint8_t* rdram, int32_t p, int32_t direction) {
    constexpr auto kLast = static_cast<int32_t>(engine::kPositions) - 1;
    if (direction < 0) {
        if (p - 1 >= 0) {
            return p - 1;
        }
        for (int32_t q = kLast; q >= 1; q--) {
            if (has_controller(rdram, q)) {
                return q;
            }
        }
        return 0;
    }
    if (p < 0 || p >= kLast) {
        return 0;
    }
    return has_controller(rdram, p + 1) ? p + 1 : 0;
}

} // namespace

extern "C" void func_800A5E74(uint8_t* rdram, xlate_context* ctx) {
    set_result(ctx, next_slot(rdram, static_cast<int32_t>(arg(ctx, 0)), static_cast<int32_t>(arg(ctx, 1))));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A5E74, 0xB0, func_800A5E74);

// ---- The grid screens' slide ------------------------------------------------------------

namespace {

constexpr int32_t kFirstGrid = 23;
constexpr int32_t kSecondGrid = 24;
constexpr int32_t kSlide = 144;
constexpr int32_t kSlideStep = 6;
constexpr int16_t kLastPage = 4;
constexpr int16_t kSkippedPage = 4;
constexpr uint16_t kFourthPageBits = 0x30;
constexpr int16_t kEnteringState = 5;
constexpr uint32_t kMatrixFrame = 0x28;

int32_t slide_word(const uint8_t* rdram, auto field) {
    return xlate::read(rdram, front_end::kMenuInputWords.address, field);
}
void set_slide_word(uint8_t* rdram, auto field, int32_t v) {
    xlate::write(rdram, front_end::kMenuInputWords.address, field, v);
}

// x beside the slide or at the fixed place, from the screen's own offset.
float grid_x(const uint8_t* rdram, int32_t screen, int16_t x, int32_t layout) {
    using front_end::MenuInputWords;
    const uint32_t first = screen == kFirstGrid ? 0 : 1;
    if (layout != 0) {
        const int32_t s = slide_word(rdram, MenuInputWords::slide);
        const int32_t shift = screen == kFirstGrid ? -kSlide : kSlide;
        const double d = xlate::rd_f64(rdram, rom::kGridSlideOffsets.address + 8 * first);
        return static_cast<float>(d + static_cast<double>(x - s + shift));
    }
    const double d = xlate::rd_f64(rdram, rom::kGridSlideOffsets.address + 8 * (2 + first));
    return static_cast<float>(d + static_cast<double>(x));
}

void place_grid(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, int32_t screen, int32_t layout) {
    using front_end::ScreenView;
    const uint32_t record = screen_record(screen);
    const uint32_t view =
        rom::kScreenViews.address +
        ScreenView::size * xlate::read(rdram, descriptor_of(rdram, record), front_end::ScreenDescriptor::view);
    const auto x = grid_x(rdram, screen, xlate::read(rdram, view, ScreenView::translation, 0), layout);
    stack.set_argument(rdram, 0, float_word(1.0f));
    stack.set_argument(rdram, 1, float_word(x));
    for (uint32_t k = 1; k < 3; k++) {
        stack.set_argument(rdram, 1 + k,
                           float_word(static_cast<float>(xlate::read(rdram, view, ScreenView::translation, k))));
    }
    auto angle = [&](uint32_t k) {
        return float_word(static_cast<float>(xlate::read(rdram, view, ScreenView::angle, k)));
    };
    const uint32_t node = front_end::FrontEndScreen::node.at(record);
    call(func_8001C4F0, rdram, ctx, xlate::address_of(node, engine::SceneNode::local_matrix), angle(0), angle(1),
         angle(2));
}

} // namespace

extern "C" void func_800A393C(uint8_t* rdram, xlate_context* ctx) {
    const auto layout = static_cast<int32_t>(arg(ctx, 0));
    const StackFrame stack(ctx, kMatrixFrame);
    place_grid(rdram, ctx, stack, kFirstGrid, layout);
    place_grid(rdram, ctx, stack, kSecondGrid, layout);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A393C, 0x2C4, func_800A393C);

// The offset speeds up toward its screen's place and snaps onto it.
extern "C" void func_800A3C00(uint8_t* rdram, xlate_context* ctx) {
    using front_end::MenuInputWords;
    const int16_t screen = current_screen(rdram);
    if (screen != kFirstGrid && screen != kSecondGrid) {
        return;
    }
    const int32_t target = screen == kFirstGrid ? -kSlide : kSlide;
    int32_t s = slide_word(rdram, MenuInputWords::slide);
    if (s != target) {
        const bool rising = s < target;
        const int32_t v = slide_word(rdram, MenuInputWords::slide_speed) + (rising ? kSlideStep : -kSlideStep);
        s += v;
        set_slide_word(rdram, MenuInputWords::slide_speed, v);
        if (rising ? s >= target : s <= target) {
            s = target;
            set_slide_word(rdram, MenuInputWords::slide_speed, 0);
        }
        set_slide_word(rdram, MenuInputWords::slide, s);
    }
    call(func_800A393C, rdram, ctx, static_cast<uint32_t>(slide_word(rdram, MenuInputWords::grid_turn)));
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3C00, 0xC4, func_800A3C00);

namespace {

// Page 4 is skipped while neither of its records is available.
int16_t turned_page(const uint8_t* rdram, int32_t direction) {
    using G = engine::GameSetupRecord;
    const bool fourth_shown = (setup_field(rdram, G::available) & kFourthPageBits) != 0;
    auto page = static_cast<int16_t>(setup_field(rdram, G::page) + (direction < 0 ? -1 : 1));
    if (direction < 0) {
        if (page < 0) {
            page = kLastPage;
        }
        if (page == kSkippedPage && !fourth_shown) {
            page = kSkippedPage - 1;
        }
    } else {
        if (page == kSkippedPage && !fourth_shown) {
            page = 0;
        }
        if (page > kLastPage) {
            page = 0;
        }
    }
    return page;
}

} // namespace

// The grid screen left empties and the other one fills with the new page.
extern "C" void func_800A3CC4(uint8_t* rdram, xlate_context* ctx) {
    using front_end::MenuInputWords;
    using G = engine::GameSetupRecord;
    const auto direction = static_cast<int32_t>(arg(ctx, 0));
    const int16_t left = current_screen(rdram);
    const int32_t from = direction < 0 ? kSecondGrid : kFirstGrid;
    const int32_t to = direction < 0 ? kFirstGrid : kSecondGrid;
    set_slide_word(rdram, MenuInputWords::slide_speed, 0);
    set_setup_field(rdram, G::page, turned_page(rdram, direction));
    set_setup_field(rdram, G::page_entry, roster_page_entry(setup_field(rdram, G::page)));
    if (left == from) {
        call(func_800B1964, rdram, ctx, static_cast<uint32_t>(from), widened(-1));
        set_current_screen(rdram, to);
    }
    call(func_800B1964, rdram, ctx, static_cast<uint32_t>(to), 1u);
    const int16_t now = current_screen(rdram);
    set_state(rdram, screen_record(now), kEnteringState);
    set_slide_word(rdram, MenuInputWords::slide, now == kFirstGrid ? -kSlide : kSlide);
    call(func_800A393C, rdram, ctx, static_cast<uint32_t>(slide_word(rdram, MenuInputWords::grid_turn)));
    set_result(ctx, left);
}
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3CC4, 0x1A0, func_800A3CC4);
