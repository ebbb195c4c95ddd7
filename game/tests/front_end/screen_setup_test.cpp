// The screens' start, view reset, fade-out test and end over the mapped
// overlay: where each screen's elements lie, the scene tree they hang in,
// what every element starts with, and the initial slot table.
#include <gtest/gtest.h>

#include <vector>

#include "game/engine/scene_records.h"
#include "screens_fixture.h"

namespace brx::front_end::test {
namespace {

using engine::SceneNode;
using xlate::read;
using xlate::write;
using xlate::test::call;
using xlate::test::regs;

// Checks what the screens' start builds from definitions, descriptors and tables held in RAM.
// Those inputs must be written before start(), which lays out the elements, links the nodes and
// fills in the starting values; the tests then read the records back. The view reset, the fade-out
// test, the slot scaling and the end are called afterwards, on the state that start() left. Most
// of the tests use sparse element counts, so that empty screens between filled ones are covered
// too.
class ScreenSetUp : public ScreensFixture {};

// Screens not listed keep the count 0 from the value initialization, and a screen listed twice
// takes its later count.
ScreenCounts counts_with(std::initializer_list<std::pair<uint32_t, uint32_t>> counts) {
    ScreenCounts c{};
    for (const auto& [screen, count] : counts) {
        c[screen] = count;
    }
    return c;
}

// Nine elements in all. The gaps matter: screen 1 is empty and so begins at the same element as
// screen 2, and screen 35 shows the single-element case.
const ScreenCounts kCounts = counts_with({{0, 3}, {2, 2}, {22, 3}, {35, 1}});

uint32_t driver() {
    return kScreenDriver.address;
}

TEST_F(ScreenSetUp, TheStartAllocatesTheBuffersAndPlacesEachScreensElementsAfterTheEarlierOnes) {
    write_screens(kCounts);
    // Start from values the start must overwrite: the zoom and the list half go to 0, the fade to
    // 255.
    write(ram, driver(), ScreenDriver::zoom, 5.0f);
    write(ram, driver(), ScreenDriver::fade, 3u);
    write(ram, driver(), ScreenDriver::list_half, 1u);
    start();

    std::vector<uint32_t> sizes;
    for (const TracedCall& c : trace()) {
        if (c.address == 0x800007F4) {
            sizes.push_back(c.a0);
        }
    }
    // The sizes are fixed, whatever the screens need: 0x33400 bytes hold 640 elements of 328
    // bytes, while these counts use 9.
    EXPECT_EQ(sizes, (std::vector<uint32_t>{0x10000, 0x4000, 0x33400}));
    EXPECT_EQ(read(ram, driver(), ScreenDriver::list_buffer), kListBlock);
    EXPECT_EQ(read(ram, driver(), ScreenDriver::vertex_buffer), kVertexBlock);
    EXPECT_EQ(read(ram, driver(), ScreenDriver::element_buffer), kElementBlock);
    EXPECT_EQ(read(ram, driver(), ScreenDriver::zoom), 0.0f);
    EXPECT_EQ(read(ram, driver(), ScreenDriver::fade), 255u);
    EXPECT_EQ(read(ram, driver(), ScreenDriver::list_half), 0u);
    EXPECT_EQ(read(ram, driver(), ScreenDriver::element_count), 9);

    // Screen i's first element: 328 x the elements of the screens before it.
    const std::pair<uint32_t, uint32_t> firsts[] = {{0, 0}, {1, 3}, {2, 3}, {3, 5}, {22, 5}, {23, 8}, {35, 8}};
    // Screen 22 follows 3 + 2 elements, so its first lies 328 x 5 = 1640 bytes into the block.
    // Screens 23 and 35 both begin after 8, because those between them are empty.
    for (const auto& [screen, before] : firsts) {
        SCOPED_TRACE(screen);
        const uint32_t s = kScreens.at(screen);
        EXPECT_EQ(read(ram, s, FrontEndScreen::first_element), kElementBlock + ScreenElement::size * before);
        EXPECT_EQ(read(ram, s, FrontEndScreen::descriptor), descriptor(screen));
        EXPECT_EQ(read(ram, s, FrontEndScreen::position), static_cast<int16_t>(screen));
        // The cursor starts on element 1 where a screen has at least two elements, and on 0 where
        // it has one or none.
        EXPECT_EQ(read(ram, s, FrontEndScreen::cursor), kCounts[screen] > 1 ? 1 : 0);
    }
}

TEST_F(ScreenSetUp, ElementsPastTheDrawRecordPoolStartWithoutARecord) {
    ScreenCounts counts{};
    // 255 + 255 + 10 = 520 elements, more than there are draw records. The start must still count
    // and place them all; the last one, element 9 of screen 2, gets a record pointer of 0, which
    // code reaching for an element's record has to expect.
    counts[0] = 255;
    counts[1] = 255;
    counts[2] = 10;
    write_screens(counts);
    for (uint32_t s : {0u, 1u, 2u}) {
        for (uint32_t k = 0; k < counts[s]; k++) {
            // The modulo keeps each placement index within the placements the fixture provides.
            write(ram, definition(s, k), ElementDefinition::placement, static_cast<uint8_t>(k % kPlacements));
        }
    }
    start();
    EXPECT_EQ(read(ram, driver(), ScreenDriver::element_count), 520);
    EXPECT_NE(record_of(element(0, 0)), 0u);
    EXPECT_TRUE(not_drawn(element(0, 0)));
    EXPECT_EQ(record_of(element(2, 9)), 0u);
}

TEST_F(ScreenSetUp, TheSceneTreeRunsFromTheRootThroughTheTwoFixedNodesToEveryScreenAndItsElements) {
    write_screens(kCounts);
    start();
    const uint32_t root = ScreenDriver::root_node.at(driver());
    const uint32_t highlight = ScreenDriver::highlight_node.at(driver());
    const uint32_t overlay = ScreenDriver::overlay_node.at(driver());
    EXPECT_EQ(read(ram, root, SceneNode::first_child), highlight);
    EXPECT_EQ(read(ram, root, SceneNode::layer), 0);
    // The two fixed nodes come first among the root's children and share one vertex block and one
    // display list. The overlay node's next sibling is screen 0, which joins them to the chain of
    // screens.
    for (const auto& [node, kind, next] :
         {std::tuple{highlight, 3, overlay}, std::tuple{overlay, 69, FrontEndScreen::node.at(kScreens.at(0))}}) {
        EXPECT_EQ(read(ram, node, SceneNode::layer), kind);
        EXPECT_EQ(read(ram, node, SceneNode::next_sibling), next);
        EXPECT_EQ(read(ram, node, SceneNode::parent), root);
        EXPECT_EQ(read(ram, node, SceneNode::vertices), rom::kElementNodeVertices.address);
        EXPECT_EQ(read(ram, node, SceneNode::display_list), rom::kElementNodeList.address);
        EXPECT_EQ(read(ram, node, SceneNode::vertex_count), 6);
        EXPECT_NE(read(ram, node, SceneNode::first_record), 0u);
    }
    for (uint32_t i = 0; i < kScreenCount; i++) {
        SCOPED_TRACE(i);
        const uint32_t node = FrontEndScreen::node.at(kScreens.at(i));
        EXPECT_EQ(read(ram, node, SceneNode::layer), 6);
        EXPECT_EQ(read(ram, node, SceneNode::parent), root);
        // The nodes are embedded in the screen records, so the next sibling lies one record size
        // further on; screen 35 ends the chain with 0.
        EXPECT_EQ(read(ram, node, SceneNode::next_sibling), i < 35 ? node + FrontEndScreen::size : 0u);
        // Empty screens are checked as well: their first child is set to the node at their element
        // position, not left at 0.
        EXPECT_EQ(read(ram, node, SceneNode::first_child), ScreenElement::node.at(element(i, 0)));
    }
    for (uint32_t j = 0; j < 3; j++) {
        SCOPED_TRACE(j);
        const uint32_t e = element(22, j);
        const uint32_t node = ScreenElement::node.at(e);
        // Element j of screen 22 uses placement j. Its vertices and their count come from that
        // placement, while the display list is the one shared by the fixed nodes.
        const uint32_t placement = rom::kElementPlacements.address + ElementPlacement::size * j;
        EXPECT_EQ(read(ram, node, SceneNode::layer), 3);
        EXPECT_EQ(read(ram, node, SceneNode::parent), FrontEndScreen::node.at(kScreens.at(22)));
        EXPECT_EQ(read(ram, node, SceneNode::next_sibling), j < 2 ? node + ScreenElement::size : 0u);
        EXPECT_EQ(read(ram, node, SceneNode::vertices), read(ram, placement, ElementPlacement::vertices));
        EXPECT_EQ(read(ram, node, SceneNode::display_list), rom::kElementNodeList.address);
        EXPECT_EQ(read(ram, node, SceneNode::vertex_count), static_cast<int8_t>(4 + j));
        EXPECT_TRUE(not_drawn(e));
    }
}

TEST_F(ScreenSetUp, EachElementStartsFromItsDefinitionTransparentAtFullBrightness) {
    write_screens(kCounts);
    // Only the low byte of the definition's flags survives, moved into the high byte: 0x12A5
    // becomes 0xA500, and the 0x12 is dropped.
    write(ram, definition(22, 2), ElementDefinition::flags, uint16_t{0x12A5});
    // The link is turned into an address without a look at the screen's count of 3, so index 5
    // yields the place 328 x 5 bytes after the screen's first element. Only -1 is shown to give no
    // link.
    write(ram, definition(22, 2), ElementDefinition::linked, int16_t{5}); // beyond the count
    start();
    const uint32_t e = element(22, 2);
    EXPECT_EQ(read(ram, e, ScreenElement::x), -20.0f);
    EXPECT_EQ(read(ram, e, ScreenElement::y), 6.0f);
    EXPECT_EQ(read(ram, e, ScreenElement::scale), 1.125f);
    EXPECT_EQ(read(ram, e, ScreenElement::type), 0x4302);
    EXPECT_EQ(read(ram, e, ScreenElement::help), 0x302);
    EXPECT_EQ(read(ram, e, ScreenElement::definition), definition(22, 2));
    EXPECT_EQ(read(ram, e, ScreenElement::brightness), 255);
    EXPECT_EQ(read(ram, e, ScreenElement::alpha), 0);
    EXPECT_EQ(read(ram, e, ScreenElement::flags), 0xA500);
    // The target, current and clamped slots start equal and the offset at 0, so a new element is
    // not on its way to another slot.
    EXPECT_EQ(read(ram, e, ScreenElement::target_slot), 10);
    EXPECT_EQ(read(ram, e, ScreenElement::slot), 10);
    EXPECT_EQ(read(ram, e, ScreenElement::clamped_slot), 10);
    EXPECT_EQ(read(ram, e, ScreenElement::slot_offset), 0);
    EXPECT_EQ(read(ram, e, ScreenElement::linked), element(22, 5));
    EXPECT_EQ(read(ram, element(22, 1), ScreenElement::linked), element(22, 0));
    EXPECT_EQ(read(ram, element(22, 0), ScreenElement::linked), 0u) << "-1 links nothing";
}

TEST_F(ScreenSetUp, TheViewResetSettlesScreenZeroAndTheScreensNodesTakeTheirViewsMatrix) {
    write_screens(kCounts);
    // Screen 0 settles in its descriptor's view at once, while the others read 5 whatever their
    // descriptor says. The node matrix of screen 3 nevertheless comes from the descriptor's view
    // 3.
    write(ram, descriptor(0), ScreenDescriptor::view, uint8_t{2});
    write(ram, descriptor(3), ScreenDescriptor::view, uint8_t{3});
    start();
    EXPECT_EQ(read(ram, kScreens.at(0), FrontEndScreen::view), 2);
    for (uint32_t i = 1; i < kScreenCount; i++) {
        EXPECT_EQ(read(ram, kScreens.at(i), FrontEndScreen::view), 5) << i;
    }
    // View 3 moves screen 3 by (30, 60, 90): the matrix's last row.
    const uint32_t node = FrontEndScreen::node.at(kScreens.at(3));
    EXPECT_FLOAT_EQ(read(ram, node, SceneNode::local_matrix, 12), 30.0f);
    EXPECT_FLOAT_EQ(read(ram, node, SceneNode::local_matrix, 13), 60.0f);
    EXPECT_FLOAT_EQ(read(ram, node, SceneNode::local_matrix, 14), 90.0f);

    // Disturb one screen of each kind, then call the view reset by itself: it must restore both
    // without another start.
    write(ram, kScreens.at(0), FrontEndScreen::view, int16_t{9});
    write(ram, kScreens.at(4), FrontEndScreen::view, int16_t{0});
    call(func_80098F6C, ram, {});
    EXPECT_EQ(read(ram, kScreens.at(0), FrontEndScreen::view), 2);
    EXPECT_EQ(read(ram, kScreens.at(4), FrontEndScreen::view), 5);
}

TEST_F(ScreenSetUp, TheInitialSlotTableScalesTheOffsetByImageClassUpToItsEndRecord) {
    write_screens(counts_with({{4, 5}}));
    const uint8_t classes[] = {5, 6, 1, 0, 5};
    for (uint32_t j = 0; j < 5; j++) {
        // The two top bits are set to show that they take no part in choosing the class.
        write(ram, definition(4, j), ElementDefinition::image_class, static_cast<uint8_t>(0xC0 | classes[j]));
    }
    // Five records take indexes 0 to 4 and the end record index 5, so index 6 is the first one
    // behind it.
    const brx::test::InitialSlotValues slots[] = {{4, 0, 3}, {4, 1, 3}, {4, 2, 3}, {4, 3, 3}, {4, 4, -2}};
    brx::test::write_initial_slots(ram, slots);
    // A record behind the end record is never read.
    const uint32_t behind = rom::kInitialSlots.address + InitialSlot::size * 6;
    write(ram, behind, InitialSlot::screen, int16_t{4});
    write(ram, behind + InitialSlot::size, InitialSlot::screen, kLastScreen);
    start();
    // The slot value times a factor chosen by class: 3 x 128 = 384 for class 5, 3 x 1 for class 6,
    // 3 x 64 = 192 for classes 1 and 0, and -2 x 128 = -256 for class 5 with a negative slot.
    const int16_t offsets[] = {384, 3, 192, 192, -256};
    for (uint32_t j = 0; j < 5; j++) {
        SCOPED_TRACE(j);
        const uint32_t e = element(4, j);
        EXPECT_EQ(read(ram, e, ScreenElement::slot_offset), offsets[j]);
        // The slot is compared as a signed byte, so that -2 matches however the field itself is
        // read.
        EXPECT_EQ(static_cast<int8_t>(read(ram, e, ScreenElement::slot)), slots[j].value);
        EXPECT_EQ(static_cast<int8_t>(read(ram, e, ScreenElement::target_slot)), slots[j].value);
        EXPECT_EQ(static_cast<int8_t>(read(ram, e, ScreenElement::clamped_slot)), slots[j].value);
    }
}

TEST_F(ScreenSetUp, AScreenMayLeaveTheSceneOnlyWhenEveryElementIsTransparent) {
    write_screens(counts_with({{5, 3}}));
    start();
    struct Case {
        std::array<uint8_t, 3> alphas;
        int32_t result;
    };
    // A single alpha of 1 is enough for -1. The rows also have transparent elements behind visible
    // ones, which must still be marked as not drawn: the function may not stop at the first
    // visible element.
    const Case cases[] = {{{0, 0, 0}, 0}, {{0, 1, 0}, -1}, {{255, 0, 7}, -1}};
    for (const Case& c : cases) {
        for (uint32_t j = 0; j < 3; j++) {
            write(ram, element(5, j), ScreenElement::alpha, c.alphas[j]);
            // Clearing the record's first word keeps the marking of the start or of the previous
            // row from satisfying the check.
            ram.set_u32(record_of(element(5, j)), 0);
        }
        EXPECT_EQ(call(func_8009912C, ram, regs(kScreens.at(5))).v0_s32(), c.result);
        for (uint32_t j = 0; j < 3; j++) {
            EXPECT_EQ(not_drawn(element(5, j)), c.alphas[j] == 0) << j;
        }
    }
    EXPECT_EQ(call(func_8009912C, ram, regs(kScreens.at(6))).v0_s32(), 0) << "no elements";
}

TEST_F(ScreenSetUp, TheEndFreesTheVerticesTheListsAndTheElementsInThatOrder) {
    write_screens(kCounts);
    start();
    // Recording just the free function lets the whole trace stand for the freed blocks. The order
    // is not that of the allocations, which took the lists before the vertices.
    record_only({0x800008FC});
    reset_trace();
    call(func_800991FC, ram, {});
    std::vector<uint32_t> freed;
    for (const TracedCall& c : trace()) {
        freed.push_back(c.a0);
    }
    EXPECT_EQ(freed, (std::vector<uint32_t>{kVertexBlock, kListBlock, kElementBlock}));
}

TEST_F(ScreenSetUp, SlotsScaleByImageClassAndTheCurrentScreenGivesItsDepth) {
    write_screens(counts_with({{7, 1}}));
    start();
    const uint32_t e = element(7, 0);
    // Slot 3 scaled by 64, 128 or 1 according to the class. Class 1 gives 384 here but 192 in the
    // initial slot table, so the two scalings cannot stand in for each other.
    const std::pair<uint8_t, int32_t> cases[] = {{0, 192}, {1, 384}, {2, 192},  {4, 192},  {5, 384}, {6, 3},
                                                 {7, 3},   {9, 3},   {10, 192}, {11, 192}, {15, 192}};
    for (const auto& [cls, scaled] : cases) {
        // Changing the definition after the start is enough, since the function reads the class
        // through the element's definition at each call.
        write(ram, definition(7, 0), ElementDefinition::image_class, static_cast<uint8_t>(0x80 | cls));
        EXPECT_EQ(call(func_80097F48, ram, regs(e, 3)).v0_s32(), scaled) << int{cls};
    }
    // The driver holds the address of the current screen's record, not its number; for screen 7
    // the depth is 384 x 7 = 2688.
    write(ram, driver(), ScreenDriver::current_screen, kScreens.at(7));
    EXPECT_EQ(call(func_8009976C, ram, {}).f0, 384.0f * 7);
}

} // namespace
} // namespace brx::front_end::test
