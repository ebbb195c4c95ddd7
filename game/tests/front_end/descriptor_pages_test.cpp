// The descriptor pages: screen 6's groups, screen 7's row of descriptor
// buttons with the won ones marked, and the roster record tests.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "descriptor_fixture.h"
#include "game/front_end/descriptor_pages.h"
#include "game/rom_data.h"
#include "xlate/function_lookup.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using G = engine::GameSetupRecord;

constexpr uint32_t kExclusionTest = 0x800B0E8C;
// Screen 6's shift and screen 7's two steps.
constexpr double kSteps[] = {20.5, 39.1, 78.3};

class DescriptorPages : public DescriptorFixture {
protected:
    void SetUp() override {
        DescriptorFixture::SetUp();
        for (uint32_t k = 0; k < 3; k++) {
            ram.set_f64(rom::kDescriptorSteps.address + 8 * k, kSteps[k]);
        }
    }
    int32_t run(uint32_t address, uint32_t a0 = 0) {
        return call(xlate::get_function(address), ram, regs(a0)).v0_s32();
    }
    void set_completed(uint32_t bits) { write(ram, engine::kGameSetup.address, G::completed, bits); }
    bool hidden(uint32_t s, uint32_t k) const { return (flags(s, k) & 1) != 0; }
    float x(uint32_t s, uint32_t k) const { return read(ram, element(s, k), ScreenElement::x); }
};

struct EligibleCase {
    const char* name;
    uint16_t mode;
    uint32_t descriptor; // on page 1
    uint32_t id;
    int32_t result;
};

// The first rule that applies decides: character 0, the descriptor's
// exclusion, a setup entry's record, a fixed character, the lockable list.
TEST_F(DescriptorPages, EligibilityFollowsTheRulesInOrder) {
    set_entry(1, 0x109, 0, 0);
    const EligibleCase cases[] = {
        {"character 0, also taken", 0x8011, 0, 0x109, 0},
        {"excluded by class 1", 0x8021, 1, 0x106, 0},
        {"taken", 0x8011, 0, 0x105, 0},
        {"first fixed character", 0x8011, 0, 0x102, 0},
        {"second fixed character", 0x8011, 0, 0x103, 0},
        {"lockable", 0x8011, 0, 0x107, 0},
        {"eligible", 0x8011, 0, 0x101, -1},
        {"class 1 outside a descriptor mode", 0x0021, 1, 0x106, -1},
    };
    for (const EligibleCase& c : cases) {
        SCOPED_TRACE(c.name);
        choose(1, c.descriptor, c.mode);
        EXPECT_EQ(run(0x800B0F10, c.id), c.result);
    }
    // Available or not, a lockable record is never an entrant.
    write(ram, engine::kGameSetup.address, G::available, uint16_t{0xFFFF});
    EXPECT_EQ(run(0x800B0F10, 0x107), 0);
}

// Records 0x101..0x104 are of classes 0..3: flag 0x2000 excludes class 1,
// else flag 0x4000 class 2, and only in a descriptor mode.
TEST_F(DescriptorPages, TheDescriptorExcludesAClassByItsFlags) {
    struct Case {
        uint16_t mode, flags;
        std::vector<int32_t> results; // classes 0..3
    };
    const Case cases[] = {
        {0x8011, 0x0011, {-1, -1, -1, -1}}, {0x8011, 0x2011, {-1, 0, -1, -1}},  {0x8011, 0x4011, {-1, -1, 0, -1}},
        {0x8011, 0x6011, {-1, 0, -1, -1}},  {0x0011, 0x6011, {-1, -1, -1, -1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.mode << " " << c.flags);
        write_descriptor(2, 0, 0x20, 2, 3, c.flags);
        choose(2, 0, c.mode);
        std::vector<int32_t> results;
        for (uint32_t id = 0x101; id <= 0x104; id++) {
            results.push_back(run(kExclusionTest, id));
        }
        EXPECT_EQ(results, c.results);
    }
}

TEST_F(DescriptorPages, AnEntryRecordsPairIsTheNeighbourByIndex) {
    set_entry(3, 0x104, 0, 0);
    EXPECT_EQ(run(0x800B0FE4, 0), 0x106);
    EXPECT_EQ(run(0x800B0FE4, 3), 0x103);
}

struct ButtonCase {
    const char* name;
    uint32_t page;
    uint32_t completed;
    std::vector<double> x; // by element, kHidden for a hidden one
    std::vector<uint16_t> numbers;
    int16_t cursor;
};

constexpr double kHidden = -1000.0;

// Screen 7 lays a page's descriptors out in a row from -39 x (n - 1), the
// first step after the first of an odd count the shorter one; page 4 shows
// one group's descriptor alone.
TEST_F(DescriptorPages, TheDescriptorPageShowsThePagesButtonsAndMarksTheWonOnes) {
    write_descriptor(2, 1, 0x21, 2, 3, 0x0011);
    write_descriptor(4, 1, 0x41, 2, 3, 0x0011);
    const double odd = -78.0 + kSteps[1];
    const ButtonCase cases[] = {
        {"three, one won", 1, 1u << 5, {-78.0, odd, odd + kSteps[2]}, {0x10, 0x111, 0x12}, 0},
        {"two", 2, 0, {-39.0, -39.0 + kSteps[2], kHidden}, {0x20, 0x21}, 0},
        {"one", 3, 0, {0.0, kHidden, kHidden}, {0x30}, 0},
        {"page 4, no group", 4, 0, {-39.0, -39.0 + kSteps[2], kHidden}, {0x40, 0x41}, 0},
        {"page 4, group A", 4, 0x111, {0.0, kHidden, kHidden}, {0x40}, 0},
        {"page 4, group B, the second won", 4, 0x1404 | 1u << 17, {kHidden, -78.0 + kSteps[2], kHidden}, {0, 0x141}, 1},
        {"page 4, both", 4, 0x1515, {-39.0, -39.0 + kSteps[2], kHidden}, {0x40, 0x41}, 0},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t k = 0; k < 3; k++) {
            set_flags(7, k, 1);
        }
        set_completed(c.completed);
        run(0x800B0B94, c.page);
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page), static_cast<int16_t>(c.page));
        EXPECT_EQ(read(ram, engine::kGameSetup.address, G::page_entry), engine::kRosterPages.at(c.page));
        for (uint32_t k = 0; k < 3; k++) {
            EXPECT_EQ(hidden(7, k), c.x[k] == kHidden) << k;
            if (c.x[k] == kHidden) {
                continue;
            }
            const uint16_t code = static_cast<uint16_t>(0x10 * c.page + k);
            EXPECT_EQ(x(7, k), static_cast<float>(c.x[k])) << k;
            EXPECT_EQ(read(ram, element(7, k), ScreenElement::value), c.numbers[k]) << k;
            EXPECT_EQ(read(ram, element(7, k), ScreenElement::type), 0x6000 + code) << k;
            EXPECT_EQ(read(ram, element(7, k), ScreenElement::help), 0x200 + code) << k;
        }
        EXPECT_EQ(cursor(7), c.cursor);
    }
}

// Screen 6 offers the special page once a group is complete; until then
// its buttons stand shifted.
TEST_F(DescriptorPages, TheGroupPageShowsTheSpecialPageOnceAGroupIsComplete) {
    for (uint32_t k = 0; k < 5; k++) {
        write(ram, definition(6, k), ElementDefinition::x, static_cast<int16_t>(-100 + 50 * k));
    }
    const std::pair<uint32_t, bool> cases[] = {{0, false}, {0x110, false}, {0x111, true}, {0x1404, true}};
    for (const auto& [bits, offered] : cases) {
        SCOPED_TRACE(bits);
        set_flags(6, 2, offered ? 1 : 0);
        set_completed(bits);
        run(0x800B0A24);
        EXPECT_EQ(hidden(6, 2), !offered);
        for (uint32_t k = 0; k < 5; k++) {
            const double home = -100.0 + 50.0 * k;
            EXPECT_EQ(x(6, k), static_cast<float>(offered ? home : home + kSteps[0])) << k;
        }
    }
}

} // namespace
} // namespace brx::front_end::test
