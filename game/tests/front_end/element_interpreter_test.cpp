// The element interpreter over one table of kinds: the drawer each kind
// calls with its arguments, the kinds that end their list early, and the
// tail call of the placement's triangles behind every one.
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "display_list/commands.h"
#include "game/engine/hand_over_records.h"
#include "screens_fixture.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;
using xlate::test::sx;

// Holds the address where the next command goes. The interpreter advances it, so after a call it
// marks the end of the list.
constexpr uint32_t kCell = 0x80130000;
// Marks an argument the test leaves unchecked; the comparison skips it.
constexpr uint32_t kAny = 0xDEADBEEF;
constexpr uint32_t kElement = 0xE1E1E1E1;   // stands for the element's address in a case
constexpr uint32_t kPlacement = 0xE2E2E2E2; // and for its placement's

// A call the interpreter must make. For functions that take the list cell first, a1 to a3 are the
// registers of those names. For 0x800294E0 and 0x800B85EC, which take no cell, they stand for a0
// to a2 instead.
struct Expected {
    uint32_t address;
    uint32_t a1 = kAny, a2 = kAny, a3 = kAny;
};
struct Case {
    uint16_t type;
    std::vector<Expected> calls;
    // True when an end command must stand before the placement's tail call. Drawers may still have
    // been called by then.
    bool hidden = false;
    uint16_t value = 0;            // element +0x22
    // Left empty it answers 0, so a row states it only where the answer matters.
    std::optional<int32_t> result; // what the value-giving stand-ins answer
    uint8_t pulse = 0;
    uint16_t mode = 0x10;
};

// The value SetUp stores at this index of the image keys, so an argument of 0x1005 shows that
// entry 5 was read.
uint32_t key(uint32_t index) {
    return 0x1000 + index;
}
// Picture entries are passed by address, eight bytes apart: entry 18 lies 144 bytes into the
// table.
uint32_t picture(uint32_t index) {
    return rom::kPictureEntries.address + 8 * index;
}

class ElementInterpreter : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        e = start_with_one_element();
        for (uint32_t i = 0; i < 36; i++) {
            ram.set_u16(rom::kImageKeys.address + 2 * i, static_cast<uint16_t>(key(i)));
        }
        for (uint32_t i = 0; i < 256; i++) {
            ram.set_u16(rom::kGaugeKeys.address + 2 * i, static_cast<uint16_t>(0x2000 + i));
        }
        // These two sit far past the 36 filled above, at the places reached when a type without a
        // row is used whole as the index: 0x0800 is 0x1000 bytes in.
        ram.set_u16(rom::kImageKeys.address + 2 * 0x0800, 0x0808);
        ram.set_u16(rom::kImageKeys.address + 2 * 0xFF05, 0xFF55);
        // The base for the 0x6201 row: 0x10 plus slot 3 selects gauge key 0x2013, and 0x10 plus
        // clamped slot 5 selects 0x2015.
        ram.set_u32(rom::kGaugeBases.address + 8, 0x10);
        // Negative points show that the halfword is sign-extended on its way to the drawer: entry
        // 2 is -102 and must arrive as 0xFFFFFF9A.
        for (uint32_t i = 0; i < 8; i++) {
            write(ram, engine::kGameSetup.address, engine::GameSetupRecord::league_points, i,
                  static_cast<int16_t>(-100 - static_cast<int>(i)));
        }
    }

    // Interprets one element from a fresh trace and a rewound list. It compares nothing itself, so
    // a caller that looks only at the commands can leave the expected calls empty.
    void run(const Case& c) {
        reset_trace();
        mark_image_loaders();
        mark_element_drawers();
        for (uint32_t a : {0x800A5D24u, 0x800A5CB0u, 0x800A5CE8u, 0x800B7244u, 0x800B85ECu}) {
            on_call(a,
                    [c](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(static_cast<uint32_t>(c.result.value_or(0))); });
        }
        on_call(0x800294E0,
                [c](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(static_cast<uint32_t>(c.result.value_or(0))); });
        write(ram, e, ScreenElement::type, c.type);
        write(ram, e, ScreenElement::value, c.value);
        // The two slots differ so that the arguments show which one was read.
        write(ram, e, ScreenElement::slot, uint8_t{3});
        write(ram, e, ScreenElement::clamped_slot, uint8_t{5});
        write(ram, kScreenDriver.address, ScreenDriver::pulse, c.pulse);
        write(ram, engine::kGameSetup.address, engine::GameSetupRecord::mode, c.mode);
        ram.set_u32(kCell, kElementList);
        call(func_80096D00, ram, regs(kCell, e));
    }

    // The table of cases is built before any fixture exists, so it can't hold the element's
    // address. The two markers are replaced here, the second by the address of placement 2; other
    // values pass through.
    uint32_t resolve(uint32_t v) const {
        if (v == kElement) {
            return e;
        }
        return v == kPlacement ? rom::kElementPlacements.address + 2 * ElementPlacement::size : v;
    }
    uint32_t e = 0;
};

const uint32_t kRecordText = 0x80061068;
const uint32_t kRecordSecondText = 0x80061078;
const uint32_t kMinus1 = 0xFFFFFFFF;

// Fields run type, calls, hidden, value, result, pulse, mode. Several kinds have rows on both
// sides of a choice. Type 0x0016 is drawn at pulse 0x7F and ended early at 0x80. Type 0x012A takes
// picture 18 in mode 0x10 and 20 in mode 0x23. Type 0x4300 ends early on -1; otherwise its first
// number is 0, 24 or 72, for result 0 with value 0, result 0 with value 5, and result 3. Type
// 0x5600 calls nothing at value 0, and at value 7 the answer decides between the early end and a
// third call.
const Case kCases[] = {
    {0x0022, {{0x800B745C, 33, 125}}},
    {0x0005, {{0x800B7344, key(5)}}},
    {0x0016, {{0x800B7344, key(0x16)}}, false, 0, {}, 0x7F},
    {0x0016, {{0x800B7344, key(0x16)}}, true, 0, {}, 0x80},
    {0x0800, {{0x800B7344, 0x0808}}}, // no row: the whole type indexes the keys
    {0xFF05, {{0x800B7344, 0xFF55}}},
    {0x0139, {{0x800B7848, picture(0x39)}}},
    {0x013A, {{0x80095718, 0x013A, 8}, {0x800A1B0C, kElement}}},
    {0x0203, {{0x80095718, 0x0203, 8}, {0x800A1B0C, kElement}}},
    {0x012A, {{0x800B7848, picture(18)}}},
    {0x012A, {{0x800B7848, picture(20)}}, false, 0, {}, 0, 0x23},
    {0x0500, {{0x80099790, kElement, 170}}},
    {0x0603, {{0x800B74F0, 192, 64, 169}}},
    {0x0700, {{0x800B7344, 171}}},
    {0x0C81, {{0x800B7848, picture(22)}, {0x800B7848, picture(31)}}},
    {0x0C02, {{0x800B7848, picture(20)}, {0x800B7848, picture(32)}}},
    {0x0D00, {{0x80099790, kElement, 0x66}}},
    {0x0D01, {{0x80099790, kElement, 0x67}}},
    {0x1000, {{0x800A1F0C, kElement}}},
    {0x1109, {{0x800B74F0, 192, 64, 169}}},
    {0x2107, {{0x800B74F0, 256, 64, 169}}},
    {0x3105, {{0x800B74F0, 448, 64, 169}}},
    {0x1200, {{0x8009B94C, kElement}}},
    {0x2200, {{0x8009B94C, kElement}}},
    {0x3200, {{0x8009B94C, kElement}}},
    {0x1302, {{0x800A2940, kElement, static_cast<uint32_t>(-102), 0x7000}}},
    {0x2305, {{0x80099CD4, 5}}},
    {0x3306, {{0x8009A148, 6}}},
    {0x4002, {{0x800A5CB0}, {0x800B7244, 1, 80, 41}}},
    {0x4101, {{0x800A5CE8}, {0x8009C6A0, 0x8012345}}, false, 0, 0x8012345},
    {0x4200, {{0x800A5D24}}, true, 0, -1},
    {0x4201, {{0x800A5D24}, {0x8009BDF8, kElement}}, false, 0, 2},
    {0x4300, {{0x800A5D24}}, true, 0, -1},
    {0x4300, {{0x800A5D24}, {0x800B74F0, 0, 24, 163}}, false, 0, 0},
    {0x4300, {{0x800A5D24}, {0x800B74F0, 24, 24, 163}}, false, 5, 0},
    {0x4300, {{0x800A5D24}, {0x800B74F0, 72, 24, 163}}, false, 5, 3},
    {0x4800, {{0x8009B9D8, kElement}}},
    {0x5000, {{0x800294E0, 9}, {0x800B7344, 167}}, false, 9, 0},
    {0x5000, {{0x800294E0, 9}, {0x800B7344, 41}}, false, 9, 40},
    {0x5201, {{0x800B7344, key(24)}}},
    {0x5501, {{0x800B7344, key(21)}}},
    {0x5302, {{0x800B75CC, 0, key(30)}}},
    {0x5304, {}, true},
    {0x5400, {{0x800A2F0C, kElement}}},
    {0x5600, {}, true},
    {0x5600, {{0x800294E0, 7}, {0x800B7244, 1, 80, 41}}, true, 7, 0},
    {0x5600, {{0x800294E0, 7}, {0x800B7244, 1, 80, 41}, {0x800B85EC, kMinus1}}, false, 7, 1},
    {0x5800, {{0x8009B438, kElement, kRecordText, 0x10000}}},
    {0x5801, {{0x8009B438, kElement, kRecordSecondText, 0x10000}}},
    {0x5902, {{0x800A2940, kElement, 3, 0}}},
    {0x5A00, {{0x800A2940, kElement, 1, 0}}},
    {0x5B03, {{0x800A2B00, kElement, kPlacement}}},
    {0x6000, {{0x800A1800, kElement, 1}}},
    {0x6100, {{0x800A1800, kElement, kMinus1}}},
    {0x6300, {{0x800A1800, kElement, 0}}},
    // Slot 3 is odd: the clamped slot's key comes first, base 0x10.
    {0x6201, {{0x800A1624, kElement, 0x2015, 0x2013}}},
    {0x6400, {{0x800A0B60, kElement}}},
    {0x6500, {{0x800A1318, kElement}}},
    {0x6602, {{0x800B74F0, 48, 24, 163}}},
    {0x6700, {{0x8009CB70, kElement}}},
    {0x7000, {{0x8009CE50, kElement}}},
    {0x7100, {{0x8009DE4C, kElement}}},
    {0x7200, {{0x8009D3C4, kElement}}},
    {0x7300, {{0x8009E374, kElement}}},
    {0x7400, {{0x8009E5C8, kElement}}},
    {0x7500, {{0x8009EF78, kElement}}},
    {0x7503, {{0x8009ED7C, kElement, 2}}},
    {0x7600, {{0x800A1BF4, kElement}}},
    {0x7700, {{0x8009D544, kElement}}},
    {0x7800, {{0x8009F16C, kElement}}},
    {0x7900, {{0x800A08AC, kElement}}},
    {0x7C00, {{0x8009F360, kElement}}},
    {0x7D00, {{0x800A0034, kElement}}},
    {0x7E00, {{0x800A05E4, kElement}}},
};

TEST_F(ElementInterpreter, EveryKindCallsItsDrawerOrEndsEarlyAndAlwaysCallsThePlacementsTriangles) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.type << " value " << c.value);
        run(c);
        const auto& calls = trace();
        // Stops here on a mismatch, since the loop below indexes the expected calls by the
        // position of the actual ones.
        ASSERT_EQ(calls.size(), c.calls.size());
        for (std::size_t k = 0; k < calls.size(); k++) {
            const Expected& x = c.calls[k];
            EXPECT_EQ(calls[k].address, x.address) << k;
            const uint32_t args[3] = {calls[k].a1, calls[k].a2, calls[k].a3};
            const uint32_t want[3] = {x.a1, x.a2, x.a3};
            for (int i = 0; i < 3; i++) {
                if (want[i] != kAny) {
                    // Drawers take the list first; the others their own argument.
                    const bool list_first = x.address != 0x800294E0 && x.address != 0x800B85EC;
                    // For the two functions without a cell the expected values shift down one
                    // register: the 7 in the 0x5600 rows is compared with a0. The message below
                    // gives the number of the register really compared.
                    const uint32_t got = list_first ? args[i] : (i == 0 ? calls[k].a0 : args[i - 1]);
                    EXPECT_EQ(got, resolve(want[i])) << k << " argument " << i + (list_first ? 1 : 0);
                }
            }
        }
        // The list: the drawers' marks, the early end, then the tail call.
        std::vector<uint32_t> words;
        for (uint32_t at = kElementList; at < ram.u32(kCell); at += 4) {
            words.push_back(ram.u32(at));
        }
        // Guards the subtraction in the next check, which would wrap around on a shorter list.
        ASSERT_GE(words.size(), 2u);
        EXPECT_EQ(words[words.size() - 2], dl::display_list_call());
        EXPECT_EQ(words.back(), brx::test::kPlacementLists + 0x20);
        // A command is two words, so an early end starts four words from the back, just ahead of
        // the tail call. Type 0x5304 makes no calls and leaves exactly these four words. The call
        // is still appended, but a walk stops at the end command and never reaches it.
        const bool ends_early = words.size() >= 4 && words[words.size() - 4] == dl::end_list().w0;
        EXPECT_EQ(ends_early, c.hidden);
    }
}

TEST_F(ElementInterpreter, TheFramedBoxAndTheQuadPictureAddTheirOwnCommands) {
    run({0x0C81, {}});
    std::vector<uint32_t> wide;
    for (uint32_t at = kElementList; at < ram.u32(kCell); at += 4) {
        wide.push_back(ram.u32(at));
    }
    // Each loader's mark is followed by a command of two triangles, with a pipe sync between the
    // pairs. Vertex numbers are stored doubled: 12 16 14 and 12 14 10 in hexadecimal are vertices
    // 9, 11, 10 and 9, 10, 8. The first pair so covers vertices 8 to 11 and the second 12 to 15.
    EXPECT_EQ(wide, (std::vector<uint32_t>{dl::command(dl::kSpNoop), 0x800B7848, 0xB1121614, 0x00121410,
                                           dl::pipe_sync().w0, 0, dl::command(dl::kSpNoop), 0x800B7848, 0xB11A1E1C,
                                           0x001A1C18, dl::display_list_call(), brx::test::kPlacementLists + 0x20}));
    // Without the 0x80 bit the same two quads use vertices 0 to 7. The offsets count a mark of 8
    // bytes, the triangles at 8, the sync at 16, the second mark at 24 and its triangles at 32.
    run({0x0C01, {}});
    EXPECT_EQ(ram.u32(kElementList + 8), 0xB1020604u);
    EXPECT_EQ(ram.u32(kElementList + 12), 0x00020400u);
    EXPECT_EQ(ram.u32(kElementList + 32), 0xB10A0E0Cu);
    EXPECT_EQ(ram.u32(kElementList + 36), 0x000A0C08u);

    run({0x5301, {}});
    const uint32_t vertices =
        read(ram, rom::kElementPlacements.address + 2 * ElementPlacement::size, ElementPlacement::vertices);
    // This kind loads vertices again before anything else: 18 of them, from 16 bytes or one vertex
    // past the placement's own start, with the address masked to a physical one.
    EXPECT_EQ(ram.u32(kElementList), 0x0400491Fu);
    EXPECT_EQ(ram.u32(kElementList + 4), (vertices + 16) & 0x1FFFFFFF);
}

} // namespace
} // namespace brx::front_end::test
