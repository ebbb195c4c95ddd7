// Every element drawer's list, behind a header that loads 32 vertices of
// the frame's pool, walks as the RSP would take it: the pool the one
// vertex block, every triangle on a loaded slot.
#include <gtest/gtest.h>

#include <vector>

#include "drawer_fixture.h"
#include "game/engine/hand_over_records.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/menu_flow_records.h"
#include "game/front_end/pairing_grid_records.h"
#include "game/rom_data.h"
#include "trig_fixture.h"

namespace brx::front_end::test {
namespace {

namespace dl = display_list;
using engine::GameSetupRecord;
using xlate::write;
using xlate::test::regs;
using xlate::test::sx;
using xlate::test::with_stack;

// The placement that the sixteen cells case passes as its own argument, outside the ROM table;
// SetUp gives it vertices and no list.
constexpr uint32_t kGaugePlacement = 0x80158000;
constexpr uint32_t kCalled = 0x80330000; // the lists the drawers call: one end

// One drawer call. The address and args go to run, while type and value are put into the element
// beforehand, so a drawer finds those two through memory and not in a register.
struct Case {
    const char* what;
    uint32_t address;
    uint16_t type, value = 0;
    xlate::test::CallArgs args = {};
};

class DrawerWalks : public DrawerFixture {
protected:
    void SetUp() override {
        DrawerFixture::SetUp();
        brx::test::place_sine_and_cosine(ram);
        // Each of these lists becomes a single end command, so a walk that follows a drawer's call
        // into one of them comes straight back and judges the drawer's own commands.
        for (const uint32_t list :
             {kCalled, rom::kCardList.address, rom::kHeaderRowList.address, rom::kPairRowList.address,
              rom::kRecordRowList.address, rom::kSummaryRowList.address, rom::kRecordCardList.address,
              rom::kChartOverlayList.address}) {
            ram.set_words(list, {dl::end_list().w0, 0});
        }
        // Row 19 lies 19 record sizes into the table. Its list address loses the top bit,
        // 0x80330000 becoming 0x00330000, and its eight vertices start at the pool's first byte.
        const uint32_t panel = rom::kElementPlacements.address + ElementPlacement::size * 19;
        write(ram, panel, ElementPlacement::display_list, kCalled & 0x7FFFFFFF);
        write(ram, panel, ElementPlacement::vertices, kPool);
        write(ram, panel, ElementPlacement::vertex_count, uint16_t{8});
        write(ram, kGaugePlacement, ElementPlacement::vertices, kPool + 0x1000);
        write(ram, engine::kGameSetup.address, engine::GameSetupRecord::entry_count, int16_t{3});
        write(ram, engine::kGameSetup.address, engine::GameSetupRecord::second_participant, 1);
        write(ram, kInputWords.address, InputWords::connected, 4);
        // Screens 15 and 16 share this one element, so its definition and the action 0x42A are
        // reached from either screen's first element.
        const uint32_t elements = 0x80160000;
        write(ram, kScreens.at(15), FrontEndScreen::first_element, elements);
        write(ram, kScreens.at(16), FrontEndScreen::first_element, elements);
        write(ram, elements, ScreenElement::definition, kDrawerDefinition + 0x100);
        write(ram, kDrawerDefinition + 0x100, ElementDefinition::action, int16_t{0x42A});
        write(ram, engine::kGameSetup.address, GameSetupRecord::progress[1], int16_t{50});
        write(ram, engine::kGameSetup.address, GameSetupRecord::progress[2], int16_t{70});
        write(ram, kInputWords.address, InputWords::connected, 4);
    }
    // The drawers on placement 0, whose vertices and triangles the pool and
    // the called end stand for.
    void place() {
        // At 16 bytes a vertex the header's 32 take 0x200 bytes, so 0x1000 past the pool's start
        // lies clear of them.
        placement_vertices(kPool + 0x1000);
        write(ram, rom::kElementPlacements.address, ElementPlacement::display_list, kCalled & 0x7FFFFFFF);
    }
    // The loaders set the box's texels as the image their loads read.
    void answer_all() {
        box(100, 128, 14);
        answer({kImageGetter}, kDrawerBox);
        answer_loaders_with_box(kDrawerBox, kDrawerTexels);
        // The default answer is the address of the text set below. Four of these addresses are
        // registered again after the loop because their callers get a number instead, so those
        // lines have to stay behind it.
        for (const uint32_t a :
             {0x800A5C28u, 0x800A5D24u, 0x800A5660u, 0x800A5D4Cu, 0x800A5CE8u, 0x800BC254u, 0x800BC294u, 0x800BC2ECu,
              0x800BC344u, 0x800BBB68u, 0x800956A8u, 0x8002980Cu, 0x80029544u, 0x80028614u}) {
            on_call(a, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(0x80300000); });
        }
        on_call(0x800BC344, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 2; });
        // Two halves packed in one word: 8 in the upper and 24 in the lower, 0x00080018.
        on_call(0x80028614, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(8u << 16 | 24u); });
        on_call(0x800A5D24, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
        on_call(0x800A5D4C, [](uint8_t*, xlate_context* ctx) { ctx->r2 = 1; });
        // The text behind the default answer starts with a letter, so a drawer that follows the
        // pointer finds something to draw.
        ram.set_u8(0x80300000, 'A');
        // This function gives its results through pointers: the second and third arguments, r5 and
        // r6, name the words that receive 1 and 2.
        on_call(0x800A551C, [](uint8_t* rdram, xlate_context* ctx) {
            xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r5), 1);
            xlate::wr_u32(rdram, static_cast<uint32_t>(ctx->r6), 2);
        });
    }
};

TEST_F(DrawerWalks, EveryDrawersListWalksWithItsVerticesInTheFramesPool) {
    const uint32_t c = kDrawerCell, e = kDrawerElement;
    // The first argument is the list cell in every row; most rows pass the element next. The name
    // strip passes a text address in its place, and the message quad passes plain numbers and a
    // fifth argument on the stack. A drawer that branches on type or on an argument has several
    // rows, such as the label drawer with -1, 1 and 0 for left, right and centred.
    const Case cases[] = {
        {"two-slot picture", 0x80099790, 0x0500, 0, regs(c, e, 170)},
        {"eight segments", 0x8009B9D8, 0x4800, 0, regs(c, e)},
        {"name strip", 0x8009C6A0, 0x4100, 0, regs(c, 0x80300000)},
        {"player panel", 0x8009BDF8, 0x4201, 4, regs(c, e)},
        {"side name", 0x8009B94C, 0x1201, 0, regs(c, e)},
        {"message", 0x8009D3C4, 0x7201, 0, regs(c, e)},
        {"rated value", 0x8009CB70, 0x6704, 250, regs(c, e)},
        {"value", 0x8009CB70, 0x6701, 0, regs(c, e)},
        {"card", 0x8009E374, 0x7302, 9, regs(c, e)},
        {"message quad", 0x80099C80, 0, 0, with_stack(regs(c, 618, 42, 0), {1})},
        {"marker", 0x800A1318, 0x6501, 0x0C01, regs(c, e)},
        {"two messages", 0x800A1624, 0x6201, 0, regs(c, e, 610, 611)},
        {"left label", 0x800A1800, 0x6101, 0, regs(c, e, static_cast<uint32_t>(-1))},
        {"right label", 0x800A1800, 0x6001, 0, regs(c, e, 1)},
        {"centred label", 0x800A1800, 0x6301, 0, regs(c, e, 0)},
        {"text backing", 0x800A1B0C, 0x013A, 0, regs(c, e)},
        {"label on quad 1", 0x800A1BF4, 0x7601, 0, regs(c, e)},
        {"pairing grid", 0x800A1F0C, 0x1000, 0, regs(c, e)},
        {"one cell", 0x800A1F0C, 0x1002, 0x31, regs(c, e)},
        {"number", 0x800A2940, 0x5902, 0, regs(c, e, 3, 0)},
        {"sixteen cells", 0x800A2B00, 0x5B00, 0, regs(c, e, kGaugePlacement)},
        {"badge", 0x800A2F0C, 0x5401, 0x105, regs(c, e)},
        {"bracket match", 0x8009A148, 0x3301, 0, regs(c, 4)},
        {"bracket final", 0x8009A148, 0x3307, 0, regs(c, 7)},
        {"pairing band", 0x80099CD4, 0x2301, 0, regs(c, 1)},
        {"tinted card", 0x8009DE4C, 0x7107, 3, regs(c, e)},
        {"card backing", 0x8009DE4C, 0x710E, 3, regs(c, e)},
        {"slot card", 0x8009DE4C, 0x7110, 1, regs(c, e)},
        {"header row", 0x8009E5C8, 0x7400, 0, regs(c, e)},
        {"pair row", 0x8009E5C8, 0x7402, 2, regs(c, e)},
        {"statistics row", 0x8009ED7C, 0x7502, 0, regs(c, e, 1)},
        {"summary row", 0x8009EF78, 0x7500, 0, regs(c, e)},
        {"scroll bar", 0x8009D544, 0x770F, 0, regs(c, e)},
        {"share chart", 0x8009CE50, 0x7000, 0, regs(c, e)},
        {"command list", 0x800A0B60, 0x6400, 0x0C03, regs(c, e)},
        {"record name", 0x8009F16C, 0x7801, 0, regs(c, e)},
        {"record card", 0x800A08AC, 0x7901, 0, regs(c, e)},
        {"grid page", 0x8009F360, 0x7C80, 2, regs(c, e)},
        {"entry field", 0x800A0034, 0x7D01, 0, regs(c, e)},
        {"working texts", 0x800A05E4, 0x7E00, 0, regs(c, e)},
    };
    // Rows of every kind on the command list's page: icons, a heading, the
    // page line.
    for (const auto [j, code] : {std::pair{0u, 0x35}, {1u, 0x80}, {2u, 0xB7}}) {
        write(ram, kRowWords, TableRows::word[j], code);
    }
    write(ram, kMenuInputWords.address, MenuInputWords::list_length, 10);
    write(ram, kScratchWords, NameEntryState::field, 1);
    write(ram, kScreenDriver.address, ScreenDriver::pulse, uint8_t{0xC0});
    // Seven boundaries 60 apart, from 0 to 360, make six equal shares, so no share of the chart is
    // empty.
    for (const uint32_t k : {0u, 1u, 2u, 3u, 4u, 5u, 6u}) {
        write(ram, kChartBoundaries.address, ChartBoundaries::boundary[k], static_cast<int32_t>(60 * k));
    }
    // Vertex blocks a list may load from besides the pool, each given as its start and its length
    // in bytes, the length being the table's end minus its start.
    const std::vector<xlate::test::VertexBlock> tables = {
        {rom::kCommandRowShapes.address, rom::kCommandRowShapes.end() - rom::kCommandRowShapes.address},
        {rom::kPageLineShape.address, rom::kPageLineShape.end() - rom::kPageLineShape.address}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        reset();
        answer_all();
        element(k.type, k.value);
        place();
        // Set after element and place have done their writing, for every row alike.
        write(ram, e, ScreenElement::target_slot, uint8_t{3});
        run(k.address, k.args);
        // An empty list would walk without an error, so the drawer must first be seen to have
        // written commands or taken vertices from the pool; otherwise the row would pass without
        // testing anything.
        EXPECT_TRUE(!written().empty() || pool_used() != 0);
        const auto walk = walked(tables);
        // The walk's own message is printed on failure, next to the row's name from the trace.
        EXPECT_TRUE(walk.ok()) << walk.error;
    }
}

} // namespace
} // namespace brx::front_end::test
