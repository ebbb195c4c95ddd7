// Models bound to scene nodes: the draw record a binding fills, ranges and
// their spreading over three nodes (and the re-link of a second spread),
// releases, and the one list of a multi-part model, with records loaded
// through the game's own file and model loads.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "file_rom_fixture.h"
#include "game/engine/addresses.h"
#include "game/engine/heap.h"
#include "game/engine/heap_records.h"
#include "game/engine/model_binding.h"
#include "game/engine/model_records.h"
#include "game/engine/models.h"
#include "scene_fixture.h"
#include "testsupport/display_list_checker.h"
#include "xlate/record.h"

namespace brx::test {

namespace {

using engine::ModelRecord;

// Outside the heap, which the loads use.
constexpr uint32_t kBindingPool = 0x80500000;
constexpr uint32_t kRecord = 0x80110000;
// Three records lie back to back here for the multi-part tests, ModelRecord::size bytes apart.
// They are kept apart from kRecord, which the single-model tests use.
constexpr uint32_t kRecords = 0x80110100;
// Model file ids, one u16 for each part. The image ids start 0x10 bytes further on, so at most
// eight model ids fit before the two arrays meet.
constexpr uint32_t kIds = 0x80110400;
// The tests put no data at this address or at the two list addresses below. They are stored in
// hand-written records and then compared as pointers.
constexpr uint32_t kVertexBlock = 0x80120000;
constexpr uint32_t kMainList = 0x80121000;
constexpr uint32_t kFaceList = 0x80122000;

// Builds the fields of a model file. Each vertex carries its index in its first field, so vertices
// differ from one another. The face indices are taken modulo the vertex count, so a model of one
// or two vertices still names vertices it has. A model with faces needs at least one vertex, or
// the modulo divides by zero.
ModelFileFields model(uint32_t vertices, uint32_t faces, uint8_t bound_counts = 0) {
    ModelFileFields f;
    f.bound_counts = bound_counts;
    for (uint32_t i = 0; i < vertices; i++) {
        f.vertices.push_back({static_cast<int8_t>(i), 1, 2, 0, 0, 10, 20, 30});
    }
    for (uint32_t i = 0; i < faces; i++) {
        f.faces.push_back({0, static_cast<uint8_t>(1 % vertices), static_cast<uint8_t>(2 % vertices)});
    }
    return f;
}

// The four range fields of a draw record, read together so that one helper can compare them. A
// count of zero goes with a vertex address of zero.
struct Range {
    uint32_t node;
    int16_t count, slot;
    uint32_t vertices;
};

class ModelBinding : public SceneTest {
protected:
    // Runs before any node is bound, so the first record a test takes is the one at kBindingPool
    // itself. The binding test compares against that address.
    ModelBinding() { ram.set_u32(kDrawRecordPoolWord, kBindingPool); }

    // A loaded record written directly: V vertices, A and B, its lists.
    void write_record(uint32_t at, int8_t v, uint8_t a, uint8_t b, uint32_t main, uint32_t faces,
                      int8_t first_slot = 0) {
        // Clearing first leaves the fields not written below at zero. Among them are the two range
        // record pointers, so the first spread on this record finds none to re-link and has to
        // take new ones.
        ram.fill(at, ModelRecord::size, 0);
        xlate::write(ram, at, ModelRecord::loaded, uint8_t{1});
        xlate::write(ram, at, ModelRecord::face_count, int8_t{4});
        xlate::write(ram, at, ModelRecord::vertex_count, v);
        xlate::write(ram, at, ModelRecord::first_slot, first_slot);
        xlate::write(ram, at, ModelRecord::first_range_count, a);
        xlate::write(ram, at, ModelRecord::second_range_count, b);
        xlate::write(ram, at, ModelRecord::lit, uint8_t{0x80});
        xlate::write(ram, at, ModelRecord::vertices, kVertexBlock);
        xlate::write(ram, at, ModelRecord::display_list, main);
        xlate::write(ram, at, ModelRecord::face_list, faces);
    }
    // Binds a record to a node. The three links end up as the node's parent, first child and next
    // sibling, in that order. Four arguments go in registers and the fifth on the stack, as the
    // console's calling convention has it.
    void bind(uint32_t node, uint32_t record, uint32_t l0 = 0, uint32_t l1 = 0, uint32_t l2 = 0) {
        CallArgs args = xlate::test::regs(sx(node), sx(record), sx(l0), sx(l1));
        args.stack = {l2};
        call(func_80005EA4, ram, args);
    }
    // Splits the bound model over three nodes. `first` gets the first A vertices, `middle` the
    // next B, and `node` keeps the rest. The node has to be bound before this, since the extra
    // records are chained behind the one the binding gave it.
    void spread(uint32_t node, uint32_t record, uint32_t middle, uint32_t first) {
        call(func_80006630, ram, xlate::test::regs(sx(node), sx(record), sx(middle), sx(first)));
    }
    Range range(uint32_t d) const {
        return {xlate::read(ram, d, DrawRecord::node), xlate::read(ram, d, DrawRecord::range_count),
                xlate::read(ram, d, DrawRecord::range_slot), xlate::read(ram, d, DrawRecord::range_vertices)};
    }
};

// Uses EXPECT throughout, so one wrong field does not hide the others. A failure is reported at a
// line in this helper, so callers that loop add a SCOPED_TRACE to tell their cases apart.
void expect_range(const Range& got, uint32_t node, int16_t count, int16_t slot, uint32_t vertices) {
    EXPECT_EQ(got.node, node);
    EXPECT_EQ(got.count, count);
    EXPECT_EQ(got.slot, slot);
    EXPECT_EQ(got.vertices, vertices);
}

} // namespace

// Binds one model under each choice of display list. The record's main list wins, then its face
// list, and the node's own list is used only when the record has neither.
TEST_F(ModelBinding, BindingFillsTheDrawRecordAndRegistersTheNode) {
    struct Case {
        const char* name;
        uint32_t main, faces, want_list;
    };
    const Case cases[] = {
        {"main list", kMainList, kFaceList, kMainList},
        {"face list only", 0, kFaceList, kFaceList},
        {"neither: the node's own list", 0, 0, 0x80123000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both counts go back to zero for each case. Without this the second case would take the
        // second pool record and a second list entry, and the checks for kBindingPool and for a
        // count of one would fail.
        xlate::write(ram, kDrawRecordPoolCount, 0);
        xlate::write(ram, kDrawListCount, 0);
        const uint32_t node = make_node(0);
        // Every case gives the node this list, so the first two also show that a list in the model
        // record takes precedence over it.
        xlate::write(ram, node, SceneNode::display_list, 0x80123000u);
        write_record(kRecord, 6, 0, 0, c.main, c.faces, 2);
        bind(node, kRecord, 0x11, 0x22, 0x33);
        const uint32_t d = xlate::read(ram, node, SceneNode::first_record);
        ASSERT_EQ(d, kBindingPool);
        EXPECT_EQ(xlate::read(ram, d, DrawRecord::kind), DrawRecordKind::range);
        // With A and B both zero the node's range is the whole model: 6 vertices, loaded from slot
        // 2 on, read from the start of the vertex block.
        expect_range(range(d), node, 6, 2, kVertexBlock);
        EXPECT_EQ(xlate::read(ram, d, DrawRecord::display_list), c.want_list);
        EXPECT_EQ(xlate::read(ram, d, DrawRecord::next), 0u);
        EXPECT_EQ(xlate::read(ram, node, SceneNode::vertices), kVertexBlock);
        EXPECT_EQ(xlate::read(ram, node, SceneNode::vertex_count), 6);
        EXPECT_EQ(xlate::read(ram, node, SceneNode::lit), 0x80);
        // The three links differ from one another, so two arguments stored in each other's place
        // would show.
        EXPECT_EQ(xlate::read(ram, node, SceneNode::parent), 0x11u);
        EXPECT_EQ(xlate::read(ram, node, SceneNode::first_child), 0x22u);
        EXPECT_EQ(xlate::read(ram, node, SceneNode::next_sibling), 0x33u);
        EXPECT_EQ(list_count(), 1);
        EXPECT_EQ(list_entry(0), d);
    }
}

// Runs out of pool records at two points: before the binding can take its one record, and before
// the spread can take its two. In both cases the ranges are dropped and low memory must stay as it
// was.
TEST_F(ModelBinding, AUsedUpPoolLeavesTheRangesOutInsteadOfWritingThroughZero) {
    const uint32_t node = make_node(0), middle = make_node(1), first = make_node(2);
    write_record(kRecord, 10, 3, 2, kMainList, kFaceList);
    // The first 0x100 bytes of RDRAM, where a write through a record address of zero would land.
    // They are compared again after each of the two rounds.
    const std::vector<uint8_t> low_before = ram.bytes(0x80000000, 0x100);
    // Setting the count to the capacity makes the pool look used up without taking its records one
    // by one.
    xlate::write(ram, kDrawRecordPoolCount, static_cast<uint16_t>(kDrawRecordCapacity));
    bind(node, kRecord, 0x11);
    // The node goes without a draw record, but the rest of the binding still happens, as the
    // parent link on the next line shows.
    EXPECT_EQ(xlate::read(ram, node, SceneNode::first_record), 0u);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::parent), 0x11u);
    // The node has no first record here, so the spread has nothing to chain its ranges to and must
    // not follow the zero.
    spread(node, kRecord, middle, first);
    EXPECT_EQ(ram.bytes(0x80000000, 0x100), low_before);

    // Bound with the pool's last record: the spread gets no extra records.
    xlate::write(ram, kDrawRecordPoolCount, static_cast<uint16_t>(kDrawRecordCapacity - 1));
    // One record is left and the binding takes it, so the spread that follows finds the pool full.
    // It must leave both range pointers of the model record at zero and the node's record at the
    // end of its chain.
    bind(node, kRecord);
    spread(node, kRecord, middle, first);
    const uint32_t d = xlate::read(ram, node, SceneNode::first_record);
    EXPECT_EQ(xlate::read(ram, kRecord, ModelRecord::second_range_record), 0u);
    EXPECT_EQ(xlate::read(ram, kRecord, ModelRecord::first_range_record), 0u);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::next), 0u);
    EXPECT_EQ(ram.bytes(0x80000000, 0x100), low_before);
}

// Calls the range setter on a bare record. A range of 3 vertices at slot 2 starts 2 * 16 = 32
// bytes into the block, at 16 bytes a vertex. A count of zero stores the slot but an address of
// zero. The node field stays 0, since the setter is given no node.
TEST_F(ModelBinding, RangesStartAtTheirFirstVertex) {
    const uint32_t d = take_record();
    call(func_800065E8, ram, xlate::test::regs(sx(d), sx(kVertexBlock), 3, 2));
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::kind), DrawRecordKind::range);
    expect_range(range(d), 0, 3, 2, kVertexBlock + 32);
    call(func_800065E8, ram, xlate::test::regs(sx(d), sx(kVertexBlock), 0, 5));
    expect_range(range(d), 0, 0, 5, 0);
}

// Ten vertices with A = 3 and B = 2 split into slots 0 to 2 for the first node, 3 and 4 for the
// middle one, and 5 to 9 for the bound node. The later parts of the test rely on the same three
// pool records throughout.
TEST_F(ModelBinding, SpreadLoadsEachRangeOnItsNodeAndReLinksOnASecondSpread) {
    const uint32_t node = make_node(0), middle = make_node(1), first = make_node(2);
    write_record(kRecord, 10, 3, 2, kMainList, kFaceList);
    bind(node, kRecord);
    spread(node, kRecord, middle, first);
    const uint32_t d = xlate::read(ram, node, SceneNode::first_record);
    const uint32_t r24 = xlate::read(ram, kRecord, ModelRecord::second_range_record);
    const uint32_t r20 = xlate::read(ram, kRecord, ModelRecord::first_range_record);
    // Stops here if a range record is missing, since the checks below read through both addresses.
    ASSERT_NE(r24, 0u);
    ASSERT_NE(r20, 0u);
    // The chain runs from the node's own record to the second range and then to the first, and
    // ends there.
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::next), r24);
    EXPECT_EQ(xlate::read(ram, r24, DrawRecord::next), r20);
    EXPECT_EQ(xlate::read(ram, r20, DrawRecord::next), 0u);
    expect_range(range(d), node, 5, 5, kVertexBlock + 5 * 16);
    expect_range(range(r24), middle, 2, 3, kVertexBlock + 3 * 16);
    expect_range(range(r20), first, 3, 0, kVertexBlock);
    // Only the node's own record carries the model's list. The two extra records describe vertices
    // to load and have no list.
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::display_list), kMainList);
    EXPECT_EQ(xlate::read(ram, r24, DrawRecord::display_list), 0u);
    EXPECT_EQ(xlate::read(ram, r20, DrawRecord::display_list), 0u);
    // One record from the binding and two from the spread.
    EXPECT_EQ(pool_count(), 3);

    // A rebind cuts the chain; the next spread re-links the same records.
    bind(node, kRecord);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::next), 0u);
    spread(node, kRecord, middle, first);
    // Still three. The rebind kept the node's record, and the spread found the other two through
    // the model record instead of taking new ones.
    EXPECT_EQ(pool_count(), 3);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::next), r24);
    EXPECT_EQ(xlate::read(ram, r24, DrawRecord::next), r20);
    expect_range(range(r20), first, 3, 0, kVertexBlock);

    // A = 0 or B = 0 never spreads; the extra ranges become empty.
    for (const auto& [a, b] : {std::pair<uint8_t, uint8_t>{0, 2}, {3, 0}, {0x80, 2}}) {
        // The third pair has A = 0x80, which is -128 when read as a signed byte. The test wants it
        // handled like a count of zero.
        SCOPED_TRACE(testing::Message() << "A " << int{a} << " B " << int{b});
        // The counts were put back to 3 and 2 at the end of the previous round, so this spread
        // fills both ranges again. The empty ranges checked below then come from this round's
        // counts and are not left over.
        spread(node, kRecord, middle, first); // back to three ranges
        xlate::write(ram, kRecord, ModelRecord::first_range_count, a);
        xlate::write(ram, kRecord, ModelRecord::second_range_count, b);
        spread(node, kRecord, middle, first);
        EXPECT_EQ(pool_count(), 3);
        expect_range(range(r24), middle, 0, 0, 0);
        expect_range(range(r20), first, 0, 0, 0);
        expect_range(range(d), node, 5, 5, kVertexBlock + 5 * 16); // the node's own range stays
        // Restores the counts for the next round's first spread.
        xlate::write(ram, kRecord, ModelRecord::first_range_count, uint8_t{3});
        xlate::write(ram, kRecord, ModelRecord::second_range_count, uint8_t{2});
    }
}

// Loads a model through the file table, spreads it, gives the node a list of its own, and releases
// it all twice: once with the record marked unloaded, which must do nothing, and once loaded.
TEST_F(ModelBinding, ReleaseFreesTheBlocksAndKeepsThePoolRecords) {
    load_file_rom(ram, FileTableWriter().compressed(9, model_file(model(10, 3, 0x32))));
    const uint32_t node = make_node(0), middle = make_node(1), first = make_node(2);
    call(func_80005E44, ram, xlate::test::regs(sx(kRecord)));
    // Takes the node, the record, the file id 9 and the three links. The first link still fits in
    // a register; the other two go on the stack.
    CallArgs load = xlate::test::regs(sx(node), sx(kRecord), 9, 0x44);
    load.stack = {0x55, 0x66};
    call(func_80005FA0, ram, load);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::parent), 0x44u);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::first_child), 0x55u);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::next_sibling), 0x66u);
    ASSERT_EQ(xlate::read(ram, kRecord, ModelRecord::loaded), 1);
    spread(node, kRecord, middle, first);
    // A heap block becomes the node's own list. It is the fourth block the release has to free,
    // next to the three the model record holds.
    const uint32_t node_list = call(func_800007F4, ram, xlate::test::regs(64)).v0_u32();
    call(func_80006780, ram, xlate::test::regs(sx(node), sx(node_list)));
    const uint32_t vertices = xlate::read(ram, kRecord, ModelRecord::vertices);
    ASSERT_NE(vertices, 0u);

    // An unloaded record: nothing changes, not even the node.
    ram.set_u8(kRecord, 0);
    // Node and record are copied whole, so a change to any of their bytes by the refused release
    // would show.
    const std::vector<uint8_t> node_before = ram.bytes(node, SceneNode::size);
    const std::vector<uint8_t> record_before = ram.bytes(kRecord, ModelRecord::size);
    call(func_80006788, ram, xlate::test::regs(sx(node), sx(kRecord)));
    EXPECT_EQ(ram.bytes(node, SceneNode::size), node_before);
    EXPECT_EQ(ram.bytes(kRecord, ModelRecord::size), record_before);

    // Marks the record loaded again through its first byte. Its blocks were never freed, so the
    // same call now has real work to do.
    ram.set_u8(kRecord, 1);
    // Both addresses are read before the release, to compare with what the record holds
    // afterwards.
    const uint32_t r20 = xlate::read(ram, kRecord, ModelRecord::first_range_record);
    const uint32_t r24 = xlate::read(ram, kRecord, ModelRecord::second_range_record);
    const int32_t in_use = ram.s32(engine::kHeapBlocksInUse);
    call(func_80006788, ram, xlate::test::regs(sx(node), sx(kRecord)));
    EXPECT_EQ(ram.s32(engine::kHeapBlocksInUse), in_use - 4) << "vertices, main list, face list, node list";
    EXPECT_EQ(xlate::read(ram, kRecord, ModelRecord::loaded), 0);
    // Five words are cleared, at 0x0C, 0x10, 0x14, 0x18 and 0x1C. The two range record pointers
    // are checked separately below because they must not be cleared.
    for (uint32_t at = 0x0C; at <= 0x1C; at += 4) {
        EXPECT_EQ(ram.u32(kRecord + at), 0u) << "record word + 0x" << std::hex << at;
    }
    // The range records come from the pool and not from the heap, so a release keeps them. A later
    // spread can link them again, as the second spread in the test above does.
    EXPECT_EQ(xlate::read(ram, kRecord, ModelRecord::first_range_record), r20);
    EXPECT_EQ(xlate::read(ram, kRecord, ModelRecord::second_range_record), r24);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::display_list), 0u);
    // The node keeps its draw record too, but the record's list is zeroed so that it no longer
    // points into a freed block.
    const uint32_t d = xlate::read(ram, node, SceneNode::first_record);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::display_list), 0u);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::vertex_count), 0);
}

TEST_F(ModelBinding, SetUpPlacesTheNodeAndClearsTheRecord) {
    const uint32_t node = node_at(0);
    // Filling node and record with 0xEE first means that a checked field the set-up fails to write
    // shows as garbage and not as a lucky zero.
    ram.fill(node, SceneNode::size, 0xEE);
    ram.fill(kRecord, ModelRecord::size, 0xEE);
    CallArgs args = xlate::test::regs(sx(node), sx(kRecord), 0x1205, sx(float_word(1.0f)));
    args.stack = {float_word(2.0f), float_word(3.0f)};
    call(func_80005F5C, ram, args);
    // Only the low bits of the argument reach the layer: 0x1205 gives 5.
    EXPECT_EQ(xlate::read(ram, node, SceneNode::layer), 5);
    EXPECT_EQ(matrix(xlate::address_of(node, SceneNode::local_matrix)), translation(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(xlate::read(ram, kRecord, ModelRecord::loaded), 0);
    EXPECT_EQ(xlate::read(ram, kRecord, ModelRecord::vertices), 0u);

    // This call takes x and z only. The y of 2.0 set before does not survive; the new translation
    // has y = 0.
    call(func_80005FF8, ram, xlate::test::regs(sx(node), sx(float_word(-4.0f)), sx(float_word(7.5f))));
    EXPECT_EQ(matrix(xlate::address_of(node, SceneNode::local_matrix)), translation(-4.0f, 0.0f, 7.5f));
}

// Loads three parts, of which the middle one has no faces, and compares the built list word for
// word. Then it draws the list from a node in two ways and releases everything.
TEST_F(ModelBinding, MultiPartListLoadsEachDrawnPartThenCallsItsList) {
    load_file_rom(ram, FileTableWriter()
                           .compressed(11, model_file(model(4, 2)))
                           .compressed(12, model_file(model(3, 0)))
                           .compressed(13, model_file(model(6, 1))));
    ram.fill(kRecords, 3 * ModelRecord::size, 0);
    ram.set_u16(kIds, 11);
    ram.set_u16(kIds + 2, 12);
    ram.set_u16(kIds + 4, 13);
    // Three image ids of zero, so no part is textured.
    ram.fill(kIds + 0x10, 6, 0);
    const uint32_t list =
        call(func_80008774, ram, xlate::test::regs(sx(kRecords), sx(kIds), sx(kIds + 0x10), 3)).v0_u32();
    ASSERT_NE(list, 0u);
    std::vector<uint32_t> want = {0xB900031D, 0x0F0A7008, 0xFCFFFFFF, 0xFFFCF279};
    // Parts 0 and 2 only, since part 1 was made with no faces.
    for (uint32_t i : {0u, 2u}) {
        const uint32_t rec = kRecords + i * ModelRecord::size;
        const uint32_t v = static_cast<uint32_t>(xlate::read(ram, rec, ModelRecord::vertex_count));
        const uint32_t first = static_cast<uint32_t>(xlate::read(ram, rec, ModelRecord::first_slot));
        // The vertex load: slot times two in bits 16 to 23, then the count above bit 10 and the
        // byte length less one below it. Four vertices from slot 0 give 4 << 10 = 0x1000 and 4 *
        // 16 - 1 = 0x3F, so the word is 0x0400103F.
        want.push_back(0x04000000 | ((first * 2) & 0xFF) << 16 | (((v << 10) | (v * 16 - 1)) & 0xFFFF));
        // Clearing the top bit here and subtracting 0x80000000 for the list below give the same
        // result: the physical address that the list commands carry.
        want.push_back(xlate::read(ram, rec, ModelRecord::vertices) & 0x7FFFFFFF);
        want.push_back(0x06000000);
        want.push_back(xlate::read(ram, rec, ModelRecord::display_list) - 0x80000000);
    }
    // A single end command closes the list after the last drawn part. Since it is part of the
    // comparison, an extra part at the end would be noticed.
    want.insert(want.end(), {0xB8000000, 0});
    std::vector<uint32_t> got;
    for (uint32_t k = 0; k < want.size(); k++) {
        got.push_back(ram.u32(list + 4 * k));
    }
    EXPECT_EQ(got, want) << "the part of face count 0 adds nothing";

    // Drawn whole from one node, and a part as a range.
    const uint32_t node = make_node(0), part_node = make_node(1);
    // The last argument picks the part whose vertex count the node takes. Part 2 was made with 6
    // vertices.
    call(func_800089D4, ram, xlate::test::regs(sx(node), sx(kRecords), sx(list), 2));
    const uint32_t d = xlate::read(ram, node, SceneNode::first_record);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::kind), DrawRecordKind::node);
    EXPECT_EQ(xlate::read(ram, d, DrawRecord::display_list), list);
    EXPECT_EQ(xlate::read(ram, node, SceneNode::vertex_count), 6);
    call(func_80008A30, ram, xlate::test::regs(sx(part_node), sx(kRecords), sx(list), 0));
    const uint32_t p = xlate::read(ram, part_node, SceneNode::first_record);
    EXPECT_EQ(xlate::read(ram, p, DrawRecord::kind), DrawRecordKind::range);
    expect_range(range(p), part_node, 4, 0, xlate::read(ram, kRecords, ModelRecord::vertices));
    // Even as a range of part 0 the record draws the whole list handed in, not the part's own main
    // list.
    EXPECT_EQ(xlate::read(ram, p, DrawRecord::display_list), list);

    // Released: every part's blocks and the list go back to the heap.
    call(func_8000896C, ram, xlate::test::regs(sx(kRecords), sx(list), 3));
    // Part 1 is checked as well, although it added nothing to the list.
    for (uint32_t i = 0; i < 3; i++) {
        EXPECT_EQ(xlate::read(ram, kRecords + i * ModelRecord::size, ModelRecord::loaded), 0);
        EXPECT_EQ(xlate::read(ram, kRecords + i * ModelRecord::size, ModelRecord::vertices), 0u);
    }
}

// Gives the one part an image id of 30. The palette comes from that file and the texels from file
// 31, an id that appears nowhere in the arrays passed in.
TEST_F(ModelBinding, AnImageIdTexturesItsPartWithTheNextFileAsTexels) {
    TexelFileFields texels;
    texels.format = 1;
    // Three for each side makes an 8 by 8 texture, which is why 64 bytes of texels follow and why
    // the part's texture width is expected to be 8.
    texels.log2_width = 3;
    texels.log2_height = 3;
    texels.texels = Bytes(64, 0x11);
    load_file_rom(ram, FileTableWriter()
                           .compressed(11, model_file(model(4, 2)))
                           .compressed(30, palette_file(std::vector<uint16_t>(256, 0x0001)))
                           .compressed(31, texel_file(texels)));
    ram.fill(kRecords, ModelRecord::size, 0);
    ram.set_u16(kIds, 11);
    ram.set_u16(kIds + 0x10, 30);
    const uint32_t list =
        call(func_80008774, ram, xlate::test::regs(sx(kRecords), sx(kIds), sx(kIds + 0x10), 1)).v0_u32();
    const uint32_t texel_block = xlate::read(ram, kRecords, ModelRecord::texels);
    const uint32_t palette_block = xlate::read(ram, kRecords, ModelRecord::palette);
    ASSERT_NE(texel_block, 0u);
    ASSERT_NE(palette_block, 0u);
    EXPECT_EQ(ram.u8(texel_block + 6), 3) << "file 31 holds the texels";
    EXPECT_EQ(ram.u16(palette_block), 0x0001) << "file 30 the palette";
    // The part's main list was rebuilt as a textured part list; the model
    // list still calls it after the vertex load.
    const uint32_t main = xlate::read(ram, kRecords, ModelRecord::display_list);
    EXPECT_EQ(xlate::read(ram, kRecords, ModelRecord::texture_width), 8);
    // Byte 24 is past the two opening commands (16 bytes) and the vertex load (8 bytes), so the
    // call of the part's list is expected there.
    EXPECT_EQ(ram.u32(list + 24), 0x06000000u);
    EXPECT_EQ(ram.u32(list + 28), main - 0x80000000);
    bool loads_palette = false;
    // Steps through the part's list one 8-byte command at a time, up to its end command. The limit
    // of 512 bytes stops the loop if that end is missing. The wanted command sets the palette's
    // physical address as a 16-bit texture image.
    for (uint32_t at = main; at < main + 512 && ram.u32(at) != 0xB8000000; at += 8) {
        loads_palette = loads_palette || (ram.u32(at) == 0xFD100000 && ram.u32(at + 4) == (palette_block & 0x7FFFFFFF));
    }
    EXPECT_TRUE(loads_palette);
}

} // namespace brx::test
