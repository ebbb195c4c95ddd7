// The controller count pages: each page's selectors from the mode and the
// usable controllers, and the stores of screens 5 and 11 into the setup
// entries' controller bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "game/front_end/controller_pages.h"
#include "menu_fixture.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using E = engine::SetupEntry;
using G = engine::GameSetupRecord;

constexpr uint16_t kSingle = 0x11;
constexpr uint16_t kPairs = 0x21;
constexpr uint16_t kThrees = 0x41;
constexpr uint8_t kUnset = 7;

// Value, applied value and reference value alike.
Selector same(int32_t v) {
    return {v, v, v, 128 * v};
}

class ControllerPages : public MenuFixture {
protected:
    // The routines run for real, past the trace's recorders.
    int32_t prepare(uint32_t screen) { return call(xlate::get_function(0x800ABB44), ram, regs(screen)).v0_s32(); }
    int32_t store(uint32_t screen) { return call(xlate::get_function(0x800AC31C), ram, regs(screen)).v0_s32(); }
    void start(uint16_t m, int32_t controllers) {
        set_mode(m);
        write(ram, kInputWords.address, InputWords::connected, controllers);
    }
    void set_reference(uint32_t s, uint32_t k, uint8_t v) { write(ram, element(s, k), ScreenElement::clamped_slot, v); }
    uint16_t type(uint32_t s, uint32_t k) const { return read(ram, element(s, k), ScreenElement::type); }
    uint16_t help(uint32_t s, uint32_t k) const { return read(ram, element(s, k), ScreenElement::help); }
    static uint32_t entry(uint32_t i) { return G::entries.at(engine::kGameSetup.address, i); }
    int32_t controller(uint32_t i) const { return read(ram, entry(i), E::controller); }
    std::vector<int32_t> controllers(uint32_t count) const {
        std::vector<int32_t> out;
        for (uint32_t i = 0; i < count; i++) {
            out.push_back(controller(i));
        }
        return out;
    }
};

struct HandOutCase {
    uint16_t mode;
    int32_t controllers;
    std::array<int32_t, 8> values;
};

// Screen 4 names the class and hands the controllers out over screen 5's
// eight entry selectors, two a selector in pair modes.
TEST_F(ControllerPages, TheClassPageHandsTheControllersOutOverTheEntrySelectors) {
    const HandOutCase cases[] = {
        {kSingle, 1, {1, 0, 0, 0, 0, 0, 0, 0}}, {kSingle, 2, {1, 1, 0, 0, 0, 0, 0, 0}},
        {kSingle, 3, {1, 1, 1, 0, 0, 0, 0, 0}}, {kSingle, 4, {1, 1, 1, 1, 0, 0, 0, 0}},
        {kPairs, 1, {1, 0, 0, 0, 0, 0, 0, 0}},  {kPairs, 2, {2, 0, 0, 0, 0, 0, 0, 0}},
        {kPairs, 3, {2, 1, 0, 0, 0, 0, 0, 0}},  {kPairs, 4, {2, 2, 0, 0, 0, 0, 0, 0}},
        {kThrees, 1, {1, 0, 0, 0, 0, 0, 0, 0}}, {kThrees, 4, {1, 1, 1, 1, 0, 0, 0, 0}},
    };
    for (const HandOutCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode << std::dec << ", " << c.controllers);
        start(c.mode, c.controllers);
        EXPECT_EQ(prepare(4), 4);
        EXPECT_EQ(help(4, 0), c.mode == kSingle ? 222 : 223);
        EXPECT_EQ(type(4, 1), c.mode == kSingle ? 0x0117 : 0x0115);
        for (uint32_t k = 0; k < 8; k++) {
            EXPECT_EQ(selector(5, 2 * k + 1), same(c.values[k])) << k;
        }
    }
}

// Screen 5 shows the first n entries' labels and selectors, sums their
// reference values into the total and names one or more players.
TEST_F(ControllerPages, TheEntryPageShowsTheEntriesAndTotalsTheirControllers) {
    struct Case {
        uint16_t mode;
        int32_t controllers;
        int16_t entries;
        int32_t total;
    };
    const Case cases[] = {
        {kSingle, 1, 3, 1}, {kSingle, 4, 8, 4}, {kPairs, 4, 2, 4}, {kPairs, 1, 5, 1}, {kThrees, 3, 4, 3}};
    // Class 6 leaves the total's counter unscaled.
    write(ram, definition(5, 18), ElementDefinition::image_class, uint8_t{6});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode << std::dec << ", " << c.entries);
        for (uint32_t k = 0; k < 19; k++) {
            set_flags(5, k, k % 2 == 0 ? 0x0041 : 0xF020);
        }
        start(c.mode, c.controllers);
        write(ram, engine::kGameSetup.address, G::entry_count, c.entries);
        prepare(4);
        EXPECT_EQ(prepare(5), 5);
        const bool single = c.mode == kSingle;
        for (uint32_t i = 0; i < 8; i++) {
            const bool shown = static_cast<int32_t>(i) < c.entries;
            EXPECT_EQ(flags(5, 2 * i) & 1, shown ? 0 : 1) << i;
            if (!shown) {
                EXPECT_EQ(flags(5, 2 * i + 1), 0xF021) << i;
                continue;
            }
            EXPECT_EQ(type(5, 2 * i), (single ? 0x0C80 : 0x0C00) + i);
            EXPECT_EQ(type(5, 2 * i + 1), single ? 0x0D00 : 0x0D01);
            EXPECT_EQ(help(5, 2 * i + 1), single ? 225 : 226);
            // The largest value replaces bits 8..15; the low byte stays.
            EXPECT_EQ(flags(5, 2 * i + 1), c.mode == kPairs ? 0x0220 : 0x0120) << i;
        }
        EXPECT_EQ(cursor(5), 1);
        EXPECT_EQ(selector(5, 18), (Selector{c.total, c.total, c.total, c.total}));
        EXPECT_EQ(type(5, 16), c.total >= 2 ? 0x0113 : 0x0112);
    }
}

// Screen 8's one selector and screen 14's players against the computer.
TEST_F(ControllerPages, TheSeriesAndPlayersPagesFollowTheControllerCount) {
    write(ram, record(3), FrontEndScreen::position, int16_t{2});
    write(ram, kMenuGlobals.address, MenuGlobals::screen, int16_t{3});
    for (int32_t c = 1; c <= 4; c++) {
        SCOPED_TRACE(c);
        start(kPairs, c);
        EXPECT_EQ(prepare(8), 8);
        EXPECT_EQ(selector(8, 0), same(c >= 2 ? 2 : 1));
        EXPECT_EQ(prepare(14), 14);
        EXPECT_EQ(selector(14, 0), same(c));
        EXPECT_EQ(selector(14, 1), same(4 - c));
        EXPECT_EQ(type(14, 2), c >= 2 ? 0x0113 : 0x0112);
        EXPECT_EQ(read(ram, record(14), FrontEndScreen::position), 3);
    }
}

struct SidesCase {
    uint16_t mode;
    int32_t controllers;
    Selector first, second;
    uint16_t first_type, second_type;
};

// Screen 10: one selector a side. With four controllers in pair mode the
// second side's value becomes 2 while its reference keeps what it held; with
// no controllers the pair toggle makes the values fit.
TEST_F(ControllerPages, TheSidesPageSetsEachSideFromClassAndControllers) {
    const Selector kept{2, kUnset, kUnset, 256};
    const SidesCase cases[] = {
        {kSingle, 1, same(1), same(0), 0x0D00, 0x0D00}, {kSingle, 2, same(1), same(1), 0x0D00, 0x0D00},
        {kSingle, 4, same(1), same(1), 0x0D00, 0x0D00}, {kPairs, 1, same(1), same(0), 0x0D01, 0x0D01},
        {kPairs, 2, same(2), same(0), 0x0D01, 0x0D01},  {kPairs, 3, same(2), same(1), 0x0D01, 0x0D01},
        {kPairs, 4, same(2), kept, 0x0D01, 0x0D01},     {kThrees, 1, same(1), same(0), 0x0D01, 0x0D00},
        {kThrees, 2, same(2), same(0), 0x0D01, 0x0D00}, {kThrees, 3, same(2), same(1), 0x0D01, 0x0D00},
        {kThrees, 4, same(2), same(1), 0x0D01, 0x0D00}, {kSingle, 0, same(1), same(0), 0x0D00, 0x0D00},
    };
    for (const SidesCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode << std::dec << ", " << c.controllers);
        set_reference(10, 1, kUnset);
        set_flags(10, 0, 0x3004);
        set_flags(10, 1, 0x3004);
        start(c.mode, c.controllers);
        EXPECT_EQ(prepare(10), 10);
        EXPECT_EQ(selector(10, 0), c.first);
        EXPECT_EQ(selector(10, 1), c.second);
        EXPECT_EQ(type(10, 0), c.first_type);
        EXPECT_EQ(type(10, 1), c.second_type);
        EXPECT_EQ(flags(10, 0), c.first_type == 0x0D00 ? 0x0104 : 0x0204);
        EXPECT_EQ(flags(10, 1), c.second_type == 0x0D00 ? 0x0104 : 0x0204);
    }
}

TEST_F(ControllerPages, OtherPagesAreLeftAsTheyAre) {
    start(kPairs, 3);
    set_reference(5, 1, kUnset);
    set_reference(10, 0, kUnset);
    write(ram, entry(0), E::controller, kUnset);
    for (uint32_t s : {0u, 6u, 11u, 35u}) {
        EXPECT_EQ(prepare(s), static_cast<int32_t>(s));
    }
    for (uint32_t s : {0u, 4u, 10u}) {
        EXPECT_EQ(store(s), static_cast<int32_t>(s));
    }
    EXPECT_EQ(selector(5, 1).reference, kUnset);
    EXPECT_EQ(selector(10, 0).reference, kUnset);
    EXPECT_EQ(controller(0), kUnset);
}

// Screen 5's store: one entry a selector, two in pair mode (the partner keeps
// its byte), and the one entry past the last written cleared.
TEST_F(ControllerPages, TheEntryStoreWritesEachEntryAndClearsOneEntryPastTheLast) {
    struct Case {
        uint16_t mode;
        int16_t entries;
        std::vector<int32_t> bytes; // entries 0..9
    };
    const Case cases[] = {
        {kSingle, 3, {1, 2, 1, 0, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}},
        {kPairs, 2, {1, kUnset, 2, kUnset, 0, kUnset, kUnset, kUnset, kUnset, kUnset}},
        {kPairs, 8, {1, kUnset, 2, kUnset, 1, kUnset, 0, kUnset, 2, kUnset}},
        {kSingle, 8, {1, 2, 1, 0, 2, 1, 2, 0, kUnset, kUnset}},
        {kSingle, 0, {0, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset, kUnset}},
    };
    const uint8_t references[] = {1, 2, 1, 0, 2, 1, 2, 0};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "mode 0x" << std::hex << c.mode << std::dec << ", " << c.entries);
        for (uint32_t i = 0; i < 16; i++) {
            write(ram, entry(i), E::controller, kUnset);
        }
        for (uint32_t k = 0; k < 8; k++) {
            set_reference(5, 2 * k + 1, references[k]);
        }
        start(c.mode, 4);
        write(ram, engine::kGameSetup.address, G::entry_count, c.entries);
        EXPECT_EQ(store(5), 5);
        EXPECT_EQ(controllers(10), c.bytes);
    }
}

// Screen 11's store: the two sides of an elimination series.
TEST_F(ControllerPages, TheSeriesStoreGivesEachSideItsFiveEntries) {
    for (uint32_t i = 0; i < 11; i++) {
        write(ram, entry(i), E::controller, kUnset);
    }
    set_reference(11, 0, 1);
    set_reference(11, 1, 2);
    EXPECT_EQ(store(11), 11);
    EXPECT_EQ(controllers(11), (std::vector<int32_t>{1, 1, 1, 1, 1, 2, 2, 2, 2, 2, kUnset}));
}

} // namespace
} // namespace brx::front_end::test
