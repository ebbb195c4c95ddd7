// The option pages: the match options of screen 17 and the general options
// of screens 18 and 19 loaded into their selectors on entry and stored back
// on leaving, with the pages' rows and places set by the mode.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "game/front_end/option_pages.h"
#include "game/system_library/addresses.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using engine::OptionBytes;
using xlate::read;
using xlate::write;
using xlate::test::call;

constexpr uint32_t kStoreMatchOptions = 0x800BB8B8;
constexpr uint32_t kStoreBlockZero = 0x800BB268;
// Bit 0 of an element's flags.
constexpr uint32_t kHidden = 1;

// The page routines are run without arguments, so everything they depend on must be put in memory
// first: the mode, the screen being left, the options and the elements. The helpers take a screen
// s and an element k, and selectors sit on even elements, so match option k belongs to element 2 *
// k.
class OptionPages : public MenuFixture {
protected:
    void run(uint32_t address) { call(xlate::get_function(address), ram, {}); }
    // This is the field the store routines read on leaving. The tests put a different number in
    // target_slot to show that it is not the source.
    void set_reference(uint32_t s, uint32_t k, uint8_t v) { write(ram, element(s, k), ScreenElement::clamped_slot, v); }
    bool hidden(uint32_t s, uint32_t k) const { return (flags(s, k) & kHidden) != 0; }
    uint16_t help(uint32_t s, uint32_t k) const { return read(ram, element(s, k), ScreenElement::help); }
    int16_t position(uint32_t s) const { return read(ram, record(s), FrontEndScreen::position); }
    void set_position(uint32_t s, int16_t p) { write(ram, record(s), FrontEndScreen::position, p); }
    uint8_t match_option(uint32_t k) const { return read(ram, engine::kOptions.address, OptionBytes::match, k); }
    void set_match_option(uint32_t k, uint8_t v) { write(ram, engine::kOptions.address, OptionBytes::match, k, v); }
    // General option k: 0x80061FEC + k.
    uint32_t general(uint32_t k) const { return engine::kOptions.address + OptionBytes::cpu_level.offset + k; }
    // An entry routine finds the previous screen here, so this has to be set before the routine is
    // run.
    void enter_from(int16_t s) { write(ram, kMenuGlobals.address, MenuGlobals::screen, s); }
};

// Here rows_shown covers elements 16 to 19 and confirm_shown element 20. The cursor rests on 20
// when that element is shown and on 21 when it is hidden.
struct MatchPageCase {
    const char* name;
    uint16_t mode;
    int16_t from;
    bool rows_shown;
    int16_t position;
    bool confirm_shown;
    int16_t cursor;
};

// Screen 17 on entry: the options in its selectors, the rows of options 8
// and 9 for pairs and threes, and its place and cursor by where it was
// entered from.
TEST_F(OptionPages, TheMatchPageLoadsTheOptionsAndPlacesItselfByItsEntry) {
    // The extra rows appear when the mode has 0x20 or 0x40 set, as in 0x21, 0x41 and 0x1025, and
    // stay hidden for 0x11 and 0x83. Element 20 is hidden on the way back from screen 18 and for
    // the two series modes, 0x8011 and 0x1025.
    const MatchPageCase cases[] = {
        {"singles from the grid", 0x11, 24, false, 4, true, 20},
        {"pairs from the grid", 0x21, 24, true, 4, true, 20},
        {"threes", 0x41, 23, true, 4, true, 20},
        {"all four", 0x83, 23, false, 4, true, 20},
        {"back from the options page", 0x21, 18, true, 6, false, 21},
        {"descriptor series", 0x8011, 24, false, 4, false, 21},
        {"league to bracket", 0x1025, 24, true, 4, false, 21},
    };
    // The page places itself relative to the screen it came from: one after screens 23 and 24, 3
    // giving 4, and one before screen 18, 7 giving 6. These places are set once, so the later
    // cases also rely on entry leaving them alone.
    set_position(23, 3);
    set_position(24, 3);
    set_position(18, 7);
    for (const MatchPageCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t k = 0; k < 10; k++) {
            set_match_option(k, static_cast<uint8_t>(k % 4));
            set_flags(17, 2 * k, 0);
        }
        // Elements start alternately hidden and shown. Since 16 to 19 must all end alike, the
        // routine has to set the bit on some or clear it on others in each case.
        for (uint32_t k = 16; k <= 21; k++) {
            set_flags(17, k, k % 2 == 0 ? kHidden : 0);
        }
        set_mode(c.mode);
        enter_from(c.from);
        run(0x800AD3F4);
        for (uint32_t k = 0; k < 10; k++) {
            const int32_t v = static_cast<int32_t>(k % 4);
            // Three of the selector's fields take the option itself and the fourth 64 times it, so
            // option 3 reads 3, 3, 3, 192.
            EXPECT_EQ(selector(17, 2 * k), (Selector{v, v, v, 64 * v})) << k;
        }
        for (uint32_t k = 16; k <= 19; k++) {
            EXPECT_EQ(hidden(17, k), !c.rows_shown) << k;
        }
        EXPECT_EQ(position(17), c.position);
        EXPECT_EQ(hidden(17, 20), !c.confirm_shown);
        EXPECT_EQ(cursor(17), c.cursor);
    }
}

// Leaving screen 17: the reference values become the options, the image is
// packed while a random scene is still 4, and only then is 4 drawn.
TEST_F(OptionPages, LeavingTheMatchPagePacksRandomAndDrawsTheWorkingByte) {
    std::vector<std::vector<uint8_t>> packed;
    // The hook copies the options at the moment of the call, which is the only way to see the
    // order of packing and drawing. After the routine returns, the bytes hold just the final
    // result.
    on_call(kStoreMatchOptions, [&](uint8_t*, xlate_context* ctx) {
        std::vector<uint8_t> bytes;
        for (uint32_t k = 0; k < 10; k++) {
            bytes.push_back(match_option(k));
        }
        packed.push_back(bytes);
        ctx->r2 = 0;
    });
    // Option 1 is the scene, and 4 there asks for a random one.
    const std::vector<uint8_t> chosen{3, 4, 1, 0, 1, 0, 2, 1, 0, 1};
    for (uint32_t k = 0; k < 10; k++) {
        set_reference(17, 2 * k, chosen[k]);
        // A 9 in target_slot would show up among the options if the store read that field instead
        // of the reference value.
        write(ram, element(17, 2 * k), ScreenElement::target_slot, uint8_t{9});
    }
    ram.set_u32(syslib::kRandomSeed, 1); // draws 10
    run(0x800AD2D4);
    // The packed image still holds 4 for the scene, so the choice of random is what gets stored
    // and the drawn scene exists only in the working byte.
    EXPECT_EQ(packed, std::vector<std::vector<uint8_t>>{chosen});
    std::vector<uint8_t> working = chosen;
    // The seed moves from 1 to 10, and the scene becomes 2, the remainder of 10 divided by 4.
    working[1] = 2;
    for (uint32_t k = 0; k < 10; k++) {
        EXPECT_EQ(match_option(k), working[k]) << k;
    }
    EXPECT_EQ(ram.u32(syslib::kRandomSeed), 10u);

    // A fixed scene draws nothing.
    set_reference(17, 2, 3);
    run(0x800AD2D4);
    EXPECT_EQ(match_option(1), 3);
    // An unchanged seed shows that no draw took place, while the second entry in packed shows that
    // the options are packed either way.
    EXPECT_EQ(ram.u32(syslib::kRandomSeed), 10u);
    EXPECT_EQ(packed.size(), 2u);
}

// The general options: screen 18's elements 0, 2, 4, 6 and screen 19's 0, 2,
// 4, stored into 0x80061FEC.. and packed without a pak write.
TEST_F(OptionPages, TheGeneralOptionsAreStoredFromBothPagesAndPackedLocally) {
    // The order of this table is the order of the option bytes, so screen 19's element 0 supplies
    // byte 4.
    const uint32_t selectors[][2] = {{18, 0}, {18, 2}, {18, 4}, {18, 6}, {19, 0}, {19, 2}, {19, 4}};
    for (uint32_t k = 0; k < 7; k++) {
        // The values 1 to 7 are all different and none is zero, so a skipped or swapped store
        // would show.
        set_reference(selectors[k][0], selectors[k][1], static_cast<uint8_t>(k + 1));
    }
    ram.set_u8(general(7), 0x55);
    run(0x800ACE74);
    for (uint32_t k = 0; k < 7; k++) {
        EXPECT_EQ(ram.u8(general(k)), k + 1) << k;
    }
    EXPECT_EQ(ram.u8(general(7)), 0x55) << "the byte after the options";
    EXPECT_EQ(arguments_of(kStoreBlockZero), std::vector<uint32_t>{1});
}

// The fields record_help and record_page_help belong to element 11 of screen 18 and element 0 of
// screen 20. A stored value of 0 stands for a set-up that was found and -1 for none.
struct OptionsPageCase {
    const char* name;
    uint16_t mode;
    int32_t save_off;
    int32_t stored; // the status query's answer
    std::vector<uint32_t> hidden, shown;
    uint16_t control;
    int16_t position, beside; // screen 18's, and screens 19 and 21's
    uint16_t record_help, record_page_help;
    int16_t record_page_position;
};

// Screen 18 on entry: its rows by where it was reached from, the series
// record control by the mode, the general options loaded into both pages,
// and the cursor on its last control.
TEST_F(OptionPages, TheOptionsPageArrangesItsRowsAndTheSeriesRecordByTheMode) {
    // This is written into both help fields before each run, so finding it afterwards means the
    // routine left them alone.
    constexpr uint16_t kUntouched = 0x7777;
    // Screen 2 stands at 5. From the main menu the page goes one further, to 6, with its
    // neighbours at 7; in the other modes it goes one back, to 4, with its neighbours at 3. When
    // element 11 is hidden, screen 20 keeps its 9 and neither help is written. In the descriptor
    // cases the query's answer changes only the second help, 211 or 207.
    const OptionsPageCase cases[] = {
        {"main menu", 0x07, 0, 0, {12, 13, 10, 2, 3}, {0, 1, 11}, 0x113, 6, 7, 0x10F, 210, 7},
        {"singles", 0x11, 0, 0, {12, 0, 1, 2, 3}, {13, 10, 11}, 0x112, 4, 3, 0x10F, 210, 3},
        {"descriptor, set-up stored", 0x8011, 0, 0, {12, 0, 1, 2, 3}, {13, 10, 11}, 0x112, 4, 3, 0x10C, 211, 3},
        {"descriptor, none stored", 0x8011, 0, -1, {12, 0, 1, 2, 3}, {13, 10, 11}, 0x112, 4, 3, 0x10C, 207, 3},
        {"league, stored", 0x15, 0, 0, {12, 0, 1, 2, 3}, {13, 10, 11}, 0x112, 4, 3, 0x10D, 212, 3},
        {"bracket, none stored", 0x24, 0, -1, {12, 0, 1, 2, 3}, {13, 10, 11}, 0x112, 4, 3, 0x10E, 209, 3},
        {"elimination", 0x12, 0, 0, {12, 0, 1, 2, 3, 11}, {13, 10}, 0x112, 4, 3, kUntouched, kUntouched, 9},
        {"league to bracket", 0x1015, 0, 0, {12, 0, 1, 2, 3, 11}, {13, 10}, 0x112, 4, 3, kUntouched, kUntouched, 9},
        {"pak functions off", 0x11, 1, 0, {12, 0, 1, 2, 3, 11}, {13, 10}, 0x112, 4, 3, kUntouched, kUntouched, 9},
    };
    const uint32_t selectors[][2] = {{18, 0}, {18, 2}, {18, 4}, {18, 6}, {19, 0}, {19, 2}, {19, 4}};
    for (const OptionsPageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The alternating start means that both the hidden and the shown lists include elements
        // whose bit has to change.
        for (uint32_t k = 0; k < 15; k++) {
            set_flags(18, k, (k % 2 == 0) ? 0 : kHidden);
        }
        write(ram, element(18, 11), ScreenElement::help, kUntouched);
        write(ram, element(20, 0), ScreenElement::help, kUntouched);
        // The 9 is a place that no case assigns, so a screen still at 9 was not moved.
        for (uint32_t s : {19u, 20u, 21u, 29u}) {
            set_position(s, 9);
        }
        set_position(2, 5);
        enter_from(2);
        set_mode(c.mode);
        write(ram, kMenuGlobals.address, MenuGlobals::save_off, c.save_off);
        // All three status queries get the same answer, so a case needs only its mode and one
        // value to fix the help it expects.
        for (uint32_t q : {0x800BA22Cu, 0x800BA254u, 0x800BA27Cu}) {
            on_call(q,
                    [&c](uint8_t*, xlate_context* ctx) { ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(c.stored)); });
        }
        for (uint32_t k = 0; k < 7; k++) {
            ram.set_u8(general(k), static_cast<uint8_t>(k));
            write(ram, element(selectors[k][0], selectors[k][1]), ScreenElement::target_slot, uint8_t{9});
        }
        run(0x800ACF38);
        for (uint32_t k : c.hidden) {
            EXPECT_TRUE(hidden(18, k)) << k;
        }
        for (uint32_t k : c.shown) {
            EXPECT_FALSE(hidden(18, k)) << k;
        }
        // Despite the field's name, what is checked here is a code: 0x113 from the main menu and
        // 0x112 in every other case.
        EXPECT_EQ(read(ram, element(18, 14), ScreenElement::slot_velocity), c.control);
        EXPECT_EQ(position(18), c.position);
        EXPECT_EQ(position(19), c.beside);
        EXPECT_EQ(position(21), c.beside);
        // Screen 29 is placed only from the main menu, beside screens 19 and 21.
        EXPECT_EQ(position(29), c.mode == 0x07 ? 7 : 9);
        EXPECT_EQ(help(18, 11), c.record_help);
        EXPECT_EQ(help(20, 0), c.record_page_help);
        EXPECT_EQ(position(20), c.record_page_position);
        // Element 10 gets this type and help in every case, even from the main menu, where it is
        // hidden.
        EXPECT_EQ(read(ram, element(18, 10), ScreenElement::type), 0x6341);
        EXPECT_EQ(help(18, 10), 0x109);
        for (uint32_t k = 0; k < 7; k++) {
            const int32_t v = static_cast<int32_t>(k);
            // Both pages are loaded by this one entry routine, so screen 19's selectors are
            // already right before that screen is opened.
            EXPECT_EQ(selector(selectors[k][0], selectors[k][1]), (Selector{v, v, v, 64 * v})) << k;
        }
        EXPECT_EQ(cursor(18), 14);
    }
}

} // namespace
} // namespace brx::front_end::test
