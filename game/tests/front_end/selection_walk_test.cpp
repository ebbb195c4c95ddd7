// One match chosen through the menus frame by frame: the mode and class, the
// controllers, the two roster grids with page turns and variant steps, the
// option page, participant control with levels from two ports, and the
// match start. The menu input handler and the screens' routines, the
// option pages among them, run every frame; the options' pack answers
// through a hook that notes the scene byte.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "engine_fixture.h"
#include "game/engine/pads_records.h"
#include "game/engine/roster_records.h"
#include "game/front_end/menu_input.h"
#include "game/system_library/addresses.h"
#include "menu_fixture.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using E = engine::SetupEntry;
using G = engine::GameSetupRecord;

constexpr uint16_t kA = 0x8000;
constexpr uint16_t kStart = 0x1000;
constexpr uint16_t kUp = 0x0800;
constexpr uint16_t kDown = 0x0400;
constexpr uint16_t kLeft = 0x0200;
constexpr uint16_t kRight = 0x0100;
constexpr uint16_t kL = 0x0020;
constexpr uint16_t kR = 0x0010;
constexpr uint16_t kCUp = 0x0008;

constexpr uint32_t kModeTest = 0x800B0E8C;
constexpr uint32_t kStoreOptions = 0x800BB8B8;
constexpr uint32_t kLeftArrow = 18;
constexpr uint32_t kRightArrow = 19;

// Roster page 0 holds a locked record (0x103), page 1 one its mode refuses
// (0x204).
constexpr uint16_t kLocked = 0x103;
constexpr uint16_t kRefused = 0x204;

class SelectionWalk : public MenuFixture {
protected:
    void SetUp() override {
        MenuFixture::SetUp();
        on_call(0x800B85EC, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 0; });
        on_every_call(kModeTest, [](uint8_t*, xlate_context* ctx) {
            ctx->r2 = xlate::n64_reg(static_cast<uint16_t>(ctx->r4) == kRefused ? 0u : 0xFFFFFFFFu);
        });
        write(ram, kInputWords.address, InputWords::connected, 2);
        write_roster();
        write_grids();
        write_layouts();
        set_action(1, 1, 0x402);
        set_action(9, 0, 0x40A);
        set_action(9, 1, 0x40A);
        set_action(9, 2, 0x40A);
        set_action(10, 2, 0x40B);
        set_action(14, 2, 0x414);
        set_action(17, 20, 0x421);
        set_screen(1, 1);
    }

    void write_roster() {
        std::vector<brx::test::RosterEntry> first, second;
        for (uint16_t k = 0; k < 6; k++) {
            first.push_back({static_cast<uint16_t>(0x101 + k), static_cast<uint8_t>(k), "A", "a"});
        }
        for (uint16_t k = 0; k < 5; k++) {
            second.push_back({static_cast<uint16_t>(0x201 + k), static_cast<uint8_t>(10 + k), "B", "b"});
        }
        const uint32_t end = brx::test::write_roster_page(ram, 0, 0x80200000, first);
        brx::test::write_roster_page(ram, 1, end, second);
        ram.set_u16(engine::kRosterIdList, kLocked);
        ram.set_u16(engine::kRosterIdList + 2, 0);
        write(ram, engine::kGameSetup.address, G::available, uint16_t{0});
    }

    // Cells 1..16 in a row between the two page arrows; the title, the
    // preview and the rest are never visited.
    void write_grids() {
        for (uint32_t s : {23u, 24u}) {
            for (uint32_t k = 0; k < kMenuElementsPerScreen; k++) {
                const uint32_t d = definition(s, k);
                const bool cell = k >= 1 && k <= 16;
                const uint32_t before = k == 1             ? kLeftArrow
                                        : k == kLeftArrow  ? kRightArrow
                                        : k == kRightArrow ? 16
                                                           : k - 1;
                const uint32_t after = k == 16            ? kRightArrow
                                       : k == kRightArrow ? kLeftArrow
                                       : k == kLeftArrow  ? 1
                                                          : k + 1;
                write(ram, d, ElementDefinition::up, static_cast<uint8_t>(before));
                write(ram, d, ElementDefinition::left, static_cast<uint8_t>(before));
                write(ram, d, ElementDefinition::down, static_cast<uint8_t>(after));
                write(ram, d, ElementDefinition::right, static_cast<uint8_t>(after));
                set_action(s, k, cell ? 0x416 : -1);
                if (!cell && k != kLeftArrow && k != kRightArrow) {
                    set_flags(s, k, xlate::bits(ElementFlags::dimmed));
                }
            }
            write(ram, element(s, kLeftArrow), ScreenElement::type, uint16_t{0x5500});
            write(ram, element(s, kRightArrow), ScreenElement::type, uint16_t{0x5501});
        }
    }

    // Panels for every position in every class's layout.
    void write_layouts() {
        for (uint32_t n = 0; n < rom::kPanelLayouts.count * 4; n++) {
            const uint32_t at = rom::kPanelLayouts.address + 6 * n;
            ram.set_u16(at, static_cast<uint16_t>(n % 2 == 0 ? -100 : 100));
            ram.set_u16(at + 2, static_cast<uint16_t>(40 + 10 * (n % 4)));
            ram.set_u16(at + 4, 12);
        }
    }

    // One frame of the menus: the menu pad (a button repeats on the frame it
    // goes down), and the pads of ports 0 and 1 as the level state reads them.
    std::string frame(uint16_t press, uint16_t held = 0, std::array<uint16_t, 2> ports = {}) {
        brx::test::write_menu_pad(ram, 0, static_cast<uint16_t>(press | held), press);
        write(ram, kMenuPad.address, MenuPad::repeat, static_cast<uint16_t>(press | held));
        for (uint32_t p = 0; p < 2; p++) {
            write(ram, engine::kPadRecordBlock.at(p), engine::PadRecord::pressed, ports[p]);
            write(ram, kInputWords.address, InputWords::pulses, p, ports[p]);
        }
        const size_t before = trace().size();
        call(func_800A9910, ram, {});
        const std::string sounds = sounds_since(before);
        const int16_t s = screen();
        char line[128];
        std::snprintf(line, sizeof line, "screen %d cursor %d page %d chosen %d%s%s", s,
                      cursor(static_cast<uint32_t>(s)), read(ram, engine::kGameSetup.address, G::page),
                      read(ram, engine::kGameSetup.address, G::selection), sounds.empty() ? "" : " sounds",
                      sounds.c_str());
        return line;
    }

    // A frame with the buttons, then one without.
    void go(uint16_t press, uint16_t held = 0, std::array<uint16_t, 2> ports = {}) {
        lines.push_back(frame(press, held, ports));
        lines.push_back(frame(0));
    }
    // On a grid: the cursor right n cells, a variant step if asked, A.
    void pick(int n, bool step_variant = false) {
        for (int k = 0; k < n; k++) {
            go(0, kRight);
        }
        if (step_variant) {
            go(kCUp);
        }
        go(kA);
    }
    // The screens in the order they were shown.
    std::vector<int> screens() const {
        std::vector<int> out;
        for (const std::string& l : lines) {
            int s = -1;
            std::sscanf(l.c_str(), "screen %d", &s);
            if (out.empty() || out.back() != s) {
                out.push_back(s);
            }
        }
        return out;
    }
    int32_t front_end_state() const { return read(ram, kMenuGlobals.address, MenuGlobals::state); }
    void set_levels(int rounds);
    void choose_four_and_start();

    std::vector<std::string> lines;
};

constexpr int32_t kEmpty = -1;

TEST_F(SelectionWalk, OneAgainstOneFromTheModeToTheMatchStart) {
    // The mode's preset, with no saved one the first row, asks for a random
    // scene: the save image takes 4, the working byte the draw.
    write_option_tables(8);
    const uint32_t preset = rom::kOptionPresets.address;
    for (uint32_t k = 0; k < rom::kOptionPresets.element_size; k++) {
        ram.set_u8(preset + k, k == 1 ? 4 : 0);
    }
    // The pack, the stand-in here, records the byte and seeds the draws.
    std::vector<int32_t> packed_scene;
    on_every_call(kStoreOptions, [&packed_scene](uint8_t* rdram, xlate_context* ctx) {
        packed_scene.push_back(read(rdram, engine::kOptions.address, engine::OptionBytes::match, 1));
        xlate::wr_u32(rdram, syslib::kRandomSeed, 0);
        ctx->r2 = 0;
    });
    go(kA);        // code 0x402 on the top menu
    go(0, kUp);    // class 0x10 on the first page
    go(kA);        // code 0x40A, the controller count
    go(0, kDown);  //
    go(kA);        // code 0x40B, both sides human: the first grid
    pick(2, true); // 0x104 (0x103 is locked) in variant 1 on page 0
    go(0, kR);     // page 1 on the other grid
    go(0, kL);     // back to page 0
    go(0, kR);     // page 1 again
    pick(0);       // 0x205 in the fourth cell (0x204 is refused): the option page
    go(kStart);    // code 0x421 on its confirm element: participant control
    go(0, 0, {kRight, kLeft});
    go(0, 0, {kRight, 0});
    go(0, 0, {kA, kA}); // both levels set
    go(kA);             // the match starts
    EXPECT_EQ(lines, (std::vector<std::string>{
                         "screen 9 cursor 1 page 0 chosen 0 sounds 402",
                         "screen 9 cursor 1 page 0 chosen 0",
                         "screen 9 cursor 0 page 0 chosen 0 sounds 40F",
                         "screen 9 cursor 0 page 0 chosen 0",
                         "screen 10 cursor 1 page 0 chosen 0 sounds 402",
                         "screen 10 cursor 1 page 0 chosen 0",
                         "screen 10 cursor 2 page 0 chosen 0 sounds 40F",
                         "screen 10 cursor 2 page 0 chosen 0",
                         "screen 23 cursor 1 page 0 chosen 0 sounds 402",
                         "screen 23 cursor 1 page 0 chosen 0",
                         "screen 23 cursor 2 page 0 chosen 0 sounds 40F",
                         "screen 23 cursor 2 page 0 chosen 0",
                         "screen 23 cursor 3 page 0 chosen 0 sounds 40F",
                         "screen 23 cursor 3 page 0 chosen 0",
                         "screen 23 cursor 3 page 0 chosen 0 sounds 410",
                         "screen 23 cursor 3 page 0 chosen 0",
                         "screen 24 cursor 4 page 0 chosen 1 sounds 402",
                         "screen 24 cursor 4 page 0 chosen 1",
                         "screen 24 cursor 4 page 1 chosen 1 sounds 409",
                         "screen 24 cursor 4 page 1 chosen 1",
                         "screen 23 cursor 5 page 0 chosen 1 sounds 409",
                         "screen 23 cursor 5 page 0 chosen 1",
                         "screen 24 cursor 4 page 1 chosen 1 sounds 409",
                         "screen 24 cursor 4 page 1 chosen 1",
                         "screen 17 cursor 20 page 1 chosen 2 sounds 402",
                         "screen 17 cursor 20 page 1 chosen 2",
                         "screen 22 cursor 6 page 1 chosen 3 sounds 402",
                         "screen 22 cursor 6 page 1 chosen 3",
                         "screen 22 cursor 6 page 1 chosen 3 sounds 407",
                         "screen 22 cursor 6 page 1 chosen 3",
                         "screen 22 cursor 6 page 1 chosen 3 sounds 407",
                         "screen 22 cursor 6 page 1 chosen 3",
                         "screen 22 cursor 2 page 1 chosen 3 sounds 402",
                         "screen 22 cursor 2 page 1 chosen 3",
                         "screen 35 cursor 1 page 1 chosen 3",
                         "screen 35 cursor 1 page 1 chosen 3",
                     }));
    EXPECT_EQ(positions(), (std::vector<Position>{
                               {0, 0x104, 1, 1, 7},
                               {1, 0x205, 0, 2, 4},
                               {kEmpty, kEmpty, kEmpty, kEmpty, 5},
                               {kEmpty, kEmpty, kEmpty, kEmpty, 5},
                           }));
    EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, 0), E::damage_level), 7);
    EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, 1), E::damage_level), 4);
    EXPECT_EQ(front_end_state(), 1) << "entering screen 35 ends the menus";
    // Seed 0 draws 1 on leaving the option page, then 10 for the song.
    EXPECT_EQ(packed_scene, std::vector<int32_t>{4});
    EXPECT_EQ(read(ram, engine::kOptions.address, engine::OptionBytes::match, 1), 1);
    EXPECT_EQ(read(ram, engine::kMatchRules.address, engine::MatchRules::scene_option), 1);
    EXPECT_EQ(read(ram, engine::kMatchRules.address, engine::MatchRules::song), 3);
}

// Port 0 raises each of its positions (its own and the computer's) by one,
// port 1 lowers its own, each confirming after the step.
void SelectionWalk::set_levels(int rounds) {
    for (int k = 0; k < rounds; k++) {
        go(0, 0, {kRight, kLeft});
        go(0, 0, {kA, kA});
    }
}

// From the first grid with two players on the first side: 0x101 twice (the
// second time in its next free variant), a page on 0x201, back a page and
// 0x102 stepped to variant 1; then the option page, the levels and the start.
void SelectionWalk::choose_four_and_start() {
    pick(0);
    pick(0);
    go(0, kR);
    pick(0);
    go(0, kL);
    pick(1, true);
    go(kStart);
    set_levels(3);
    go(kA);
}

// Port 1 drives position 1, port 0 its own and the computer's.
const std::vector<Position> kFourChosen{
    {0, 0x101, 0, 1, 6},
    {1, 0x101, 1, 2, 4},
    {2, 0x201, 0, 0, 6},
    {3, 0x102, 1, 0, 6},
};

TEST_F(SelectionWalk, TwoAgainstTwoPicksPairsOnOneGridAndNumbersTheHumanSide) {
    go(kA);       // code 0x402
    go(kA);       // class 0x20 on cursor 1
    go(0, kDown); //
    go(kA);       // one side of two players, the other the computer's
    choose_four_and_start();
    // The first of each pair stays on its grid, the second goes to the other.
    EXPECT_EQ(screens(), (std::vector<int>{9, 10, 23, 24, 23, 17, 22, 35}));
    EXPECT_EQ(positions(), kFourChosen);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(read(ram, G::entries.at(engine::kGameSetup.address, i), E::damage_level), i == 1 ? 4 : 6) << i;
    }
    EXPECT_EQ(front_end_state(), 1);
}

TEST_F(SelectionWalk, FourAtOnceAlternatesTheGridsAndLeavesTheRestToTheComputer) {
    set_action(1, 2, 0x404);
    go(0, kDown);
    go(kA);       // code 0x404: players against the computer
    go(0, kDown); //
    go(kA);       // code 0x414 with two players
    choose_four_and_start();
    // Every pick goes to the other grid; the page turns stay on theirs.
    EXPECT_EQ(screens(), (std::vector<int>{1, 14, 23, 24, 23, 24, 23, 17, 22, 35}));
    EXPECT_EQ(read(ram, engine::kGameSetup.address, G::mode), 0x83);
    EXPECT_EQ(positions(), kFourChosen);
    EXPECT_EQ(front_end_state(), 1);
}

} // namespace
} // namespace brx::front_end::test
