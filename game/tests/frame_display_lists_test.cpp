// The frame's collection and lists, called as the graphics thread calls them:
// the collection's layer order, the opening and closing words of first and
// last lists, matrix pieces, vertex loads in pieces of 32, lists split where
// the kind changes, their tasks, and lists that would not fit their buffer.
// Every list built goes through the display-list checker.
#include <cstdint>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "frame_scene.h"
#include "game/engine/addresses.h"
#include "game/engine/frame.h"
#include "game/engine/frame_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/scheduler_records.h"
#include "game/system_library/matrix_kit.h"
#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_task.h"
#include "testsupport/call.h"
#include "testsupport/display_list_checker.h"
#include "testsupport/rdram_fixture.h"

namespace brx::test {

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::HasSubstr;
using ::testing::Not;
using xlate::test::sx;

// The list buffers and task memory the set-up would take from the heap.
constexpr uint32_t kBuffers = 0x80300000;
// Buffers lie 0x4080 bytes apart, so buffer(3) is 0x8030C180.
constexpr uint32_t kBufferStride = 0x4080;
constexpr uint32_t kRspStack = 0x80380000;
constexpr uint32_t kYieldBuffer = 0x80381000;
constexpr uint32_t kOutputBuffer = 0x80382000;
// The scheduler's command queue: submitted tasks wait there.
constexpr uint32_t kCommandQueue = 0x80390000;
// The ring's 32 four-byte messages end at 0x803900A0, below kReceived.
constexpr uint32_t kCommandRing = 0x80390020;
constexpr uint32_t kCommandCapacity = 32;
constexpr uint32_t kReceived = 0x80390100;

constexpr uint32_t kFrame = kFrameArea;
constexpr uint16_t kPerspNorm = 0x1234;

constexpr uint32_t buffer(uint32_t k) {
    return kBuffers + k * kBufferStride;
}

// Runs the frame code on memory laid out by hand. A test either fills a slot's table through
// collected() or has the game's collection fill it, builds lists with build() or build_all(), then
// reads the results with walk(), submitted() and os_task(). Tables filled through collected() skip
// the matrix conversion, so those tests check matrix addresses, not contents.
class FrameLists : public ::testing::Test {
protected:
    // Tests with several cases call this again to reset the counters, requests and command queue.
    // It does not renew rdram or scene, so records made for earlier cases stay in memory.
    void SetUp() override {
        kestrel::deliver_external_messages(rdram); // nothing from an earlier test
        xlate::write(rdram, kNextListBufferIndex, 0);
        xlate::write(rdram, kFirstListClearRequest, 0);
        xlate::write(rdram, kCollectedCount, 0);
        xlate::write(rdram, kDrawListCount, 0);
        xlate::write(rdram, kFrame, FrameRecord::clear_flag, 0);
        for (uint32_t k = 0; k < kListBufferCount; k++) {
            rdram.set_u32(kListBuffers + 4 * k, buffer(k));
            // The done message and the task's reply fields are written once per buffer here, and
            // the tests expect them unchanged after a build.
            xlate::write(rdram, DisplayListBuffer::done_message.at(buffer(k)), SchedulerMessage::type,
                         SchedulerMessageType::task_done);
            xlate::write(rdram, DisplayListBuffer::task.at(buffer(k)), SchedulerTask::reply_queue, kGfxClientQueue);
            xlate::write(rdram, DisplayListBuffer::task.at(buffer(k)), SchedulerTask::reply_message,
                         DisplayListBuffer::done_message.at(buffer(k)));
        }
        rdram.set_u32(kRspStackWord, kRspStack);
        rdram.set_u32(kRspYieldBufferWord, kYieldBuffer);
        rdram.set_u32(kRdpOutputBufferWord, kOutputBuffer);
        rdram.set_u32(kGfxSetUpBlockWord, kGfxSetUpBlock);
        // A set-up list of two commands, a pipe sync and an end of list, so that the checker can
        // walk into it and come back.
        rdram.set_words(kGfxSetUpBlock + kGfxSetUpListOffset, {0xE7000000, 0, 0xB8000000, 0});
        // Creating the queue afresh also drops tasks left over from an earlier case.
        kestrel::osCreateMesgQueue(rdram, kCommandQueue, kCommandRing, kCommandCapacity);
        rdram.set_u32(kSchedulerCommandQueueWord, kCommandQueue);
        xlate::write(rdram, kFrame, FrameRecord::framebuffer, kFramebufferAddresses[0]);
        xlate::write(rdram, kFrame, FrameRecord::next_framebuffer, kFramebufferAddresses[1]);
        xlate::write(rdram, kFrame, FrameRecord::persp_norm, kPerspNorm);
    }

    // Messages still pending are delivered while this test's memory exists, so none is carried
    // into the next one.
    void TearDown() override { kestrel::deliver_external_messages(rdram); }

    // The slot's collection table, as the collection would leave it.
    void collected(uint32_t slot, const std::vector<uint32_t>& records) {
        for (std::size_t i = 0; i < records.size(); i++) {
            rdram.set_u32(kCollectedTables + slot * kCollectedTableBytes + 4 * static_cast<uint32_t>(i), records[i]);
        }
        // Both slots share this one count, so it describes only the slot filled last.
        xlate::write(rdram, kCollectedCount, static_cast<uint16_t>(records.size()));
    }

    // Valid for the slot collected last, since the count is not kept per slot.
    std::vector<uint32_t> table(uint32_t slot) const {
        std::vector<uint32_t> out;
        for (int32_t i = 0; i < xlate::read(rdram, kCollectedCount); i++) {
            out.push_back(rdram.u32(kCollectedTables + slot * kCollectedTableBytes + 4 * static_cast<uint32_t>(i)));
        }
        return out;
    }

    // Builds one list starting at table entry index and returns the entry where the next list must
    // start.
    int32_t build(uint32_t slot, int32_t index) {
        xlate::test::CallArgs args;
        args.a0 = sx(kFrame);
        args.a1 = slot;
        args.a2 = static_cast<uint32_t>(index);
        return xlate::test::call(func_8000329C, rdram, ctx, args).v0_s32();
    }

    // Every list of the frame from the first, as the graphics thread builds
    // them; returns the buffer index each went into.
    std::vector<uint32_t> build_all(uint32_t slot) {
        std::vector<uint32_t> used;
        for (int32_t next = 0; next < xlate::read(rdram, kCollectedCount);) {
            // Read before the build, which moves the index on to the next buffer.
            used.push_back(xlate::read(rdram, kNextListBufferIndex));
            const int32_t after = build(slot, next);
            // A build that returned its own start would keep this loop going for ever, so it is
            // reported and the loop left.
            if (after <= next) {
                ADD_FAILURE() << "no progress at table entry " << next;
                break;
            }
            next = after;
        }
        return used;
    }

    // The tasks submitted so far, in order.
    std::vector<uint32_t> submitted() {
        // Submitted tasks are held as external messages and reach the queue only once delivered.
        kestrel::deliver_external_messages(rdram);
        std::vector<uint32_t> tasks;
        // Reading empties the queue, so a second call gives only the tasks submitted since the
        // first.
        while (kestrel::mesg_recv(rdram, kCommandQueue, kReceived, false)) {
            tasks.push_back(rdram.u32(kReceived));
        }
        return tasks;
    }

    // The list in buffer k walked by the checker; failures name the buffer.
    xlate::test::DisplayListWalk walk(uint32_t k) {
        const auto w = xlate::test::walk_display_list(rdram, buffer(k), scene.rules());
        EXPECT_TRUE(w.ok()) << "list in buffer " << k << ": " << w.error;
        // Every list, not just the frame's last, has to end with a full sync.
        EXPECT_TRUE(w.ends_with_full_sync) << "list in buffer " << k;
        return w;
    }

    kestrel::OSTask os_task(uint32_t k) const {
        kestrel::OSTask t;
        // Copies the task as 16 consecutive words, which relies on OSTask being laid out as 32-bit
        // fields from type onwards.
        uint32_t* words = &t.type;
        for (uint32_t i = 0; i < 16; i++) {
            words[i] = rdram.u32(SchedulerTask::task.at(DisplayListBuffer::task.at(buffer(k))) + 4 * i);
        }
        return t;
    }

    // Must stay declared before scene, which is built on it: members are constructed in order of
    // declaration.
    xlate::test::Rdram rdram;
    // The context is kept between calls, so a test can check that the stack pointer in r29 came
    // back to where it began.
    xlate_context ctx = xlate::test::make_context();
    FrameScene scene{rdram};
};

// ---- Collection -----------------------------------------------------------------------

TEST_F(FrameLists, CollectionTakesLayersInDrawingOrderAndDrawListOrderWithin) {
    for (uint32_t slot : {0u, 1u}) {
        SCOPED_TRACE(slot);
        SetUp();
        xlate::write(rdram, kDrawListCount, 0);
        const uint32_t other = 1 - slot;
        // Marks the other slot's table, to show below that collecting for one slot leaves it
        // alone.
        rdram.set_u32(kCollectedTables + other * kCollectedTableBytes, 0xDEADBEEF);
        const uint32_t a = scene.record(scene.node(5), 0);
        const uint32_t b = scene.record(scene.node(0), 1);
        const uint32_t c = scene.record(scene.node(3), 0);
        // Layer 3 with bit 7 set, which keeps the record out of the table altogether.
        const uint32_t hidden = scene.record(scene.node(0x83), 0);
        const uint32_t e = scene.record(scene.node(6), 0);
        const uint32_t f = scene.record(scene.node(0), 0);
        const uint32_t g = scene.record(scene.node(3), 1);    // a range of layer 3 draws with layer 5
        const uint32_t h = scene.record(scene.node(0x40), 0); // bit 6 does not count
        const uint32_t culled = scene.record(scene.node(5), 1);
        const uint32_t j = scene.record(scene.node(6), 0);
        // No drawing pass takes layer 2, so this record is expected nowhere.
        const uint32_t no_layer = scene.record(scene.node(2), 0);
        const uint32_t k = scene.record(scene.node(0x46), 1); // bit 6 set: not layer 0, so layer 5
        scene.out_of_view(culled);
        for (uint32_t r : {a, b, c, hidden, e, f, g, h, culled, j, no_layer, k}) {
            scene.add(r);
        }
        xlate::test::CallArgs args;
        args.a0 = slot;
        xlate::test::call(func_800027A4, rdram, ctx, args);

        // The order is layer 0 lists (f, h), layer 0 ranges (b), layer 6 (e, j), layer 3 lists
        // (c), the ranges of other layers (g, k) and layer 5 lists (a). Within each group the
        // records keep the order in which they were added, which is why a, added first, comes out
        // last.
        EXPECT_THAT(table(slot), ElementsAre(f, h, b, e, j, c, g, k, a));
        EXPECT_EQ(rdram.u32(kCollectedTables + other * kCollectedTableBytes), 0xDEADBEEFu);
        // A record holds one 64-byte matrix per slot, so slot 1's lies 64 bytes after
        // fixed_matrix0. Zero means that no conversion ran for the culled record.
        EXPECT_EQ(rdram.u32(xlate::address_of(culled, DrawRecord::fixed_matrix0) + 64 * slot), 0u)
            << "culled but converted";
        EXPECT_NE(rdram.u32(xlate::address_of(g, DrawRecord::fixed_matrix0) + 64 * slot), 0u);
        EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
    }
}

TEST_F(FrameLists, CollectionGivesEveryChainRecordItsMatrixAndKindZeroItsNodesList) {
    // Slot 1 makes the collection write fixed_matrix1, leaving fixed_matrix0 free to hold a
    // marker.
    constexpr uint32_t kSlot = 1;
    constexpr uint32_t kOwnList = 0x80123450;
    const uint32_t list1 = scene.node_list();
    const uint32_t list3 = scene.node_list();
    const uint32_t n1 = scene.node(0, list1);
    const uint32_t n2 = scene.node(0);
    const uint32_t n3 = scene.node(0, list3);
    const uint32_t r1 = scene.record(n1, 0);
    const uint32_t r2 = scene.record(n2, 0);
    const uint32_t r3 = scene.record(n3, 0);
    // r2 and r3 hang from r1 and are not added to the draw list themselves; only r1 and range get
    // table entries, yet the chained records must be converted too.
    scene.link(r1, r2);
    scene.link(r1, r3);
    xlate::write(rdram, r2, DrawRecord::display_list, kOwnList); // its node has none: kept
    const uint32_t range = scene.record(scene.node(0, list1), 1);
    scene.add(r1);
    scene.add(range);
    for (uint32_t r : {r1, r2, r3, range}) {
        xlate::write(rdram, r, DrawRecord::fixed_matrix0, 0, 0x5A5A5A5A); // the other slot's matrix
    }
    xlate::test::CallArgs args;
    args.a0 = kSlot;
    xlate::test::call(func_800027A4, rdram, ctx, args);

    EXPECT_THAT(table(kSlot), ElementsAre(r1, range));
    EXPECT_EQ(xlate::read(rdram, r1, DrawRecord::display_list), list1);
    EXPECT_EQ(xlate::read(rdram, r2, DrawRecord::display_list), kOwnList);
    EXPECT_EQ(xlate::read(rdram, r3, DrawRecord::display_list), list3);
    EXPECT_EQ(xlate::read(rdram, range, DrawRecord::display_list), 0u) << "a range record keeps its own list";
    // Each record's matrix is its own node's draw matrix in fixed point.
    constexpr uint32_t kScratch = 0x801E0000;
    for (uint32_t r : {r1, r2, r3, range}) {
        SCOPED_TRACE(r);
        xlate::test::CallArgs convert;
        // Runs the matrix conversion directly on the node's draw matrix and compares its 64 bytes
        // with what the collection left in the record.
        convert.a0 = sx(xlate::address_of(xlate::read(rdram, r, DrawRecord::node), SceneNode::draw_matrix));
        convert.a1 = sx(kScratch);
        xlate::test::call(func_80013210, rdram, convert);
        EXPECT_EQ(rdram.bytes(xlate::address_of(r, DrawRecord::fixed_matrix1), 64), rdram.bytes(kScratch, 64));
        EXPECT_EQ(xlate::read(rdram, r, DrawRecord::fixed_matrix0, 0), 0x5A5A5A5Au);
    }
}

// ---- One list ---------------------------------------------------------------------------

struct EndsCase {
    const char* what;
    bool two_entries; // a kind-1 entry follows the kind-0 one
    // The table entry the list starts from.
    int32_t index;
    bool clear_request;
    bool clear_flag;
    // Expected.
    bool first;
    bool last;
};

TEST_F(FrameLists, FirstListOpensTheFrameAndLastListClosesIt) {
    // The clear request matters only to a first list and the clear flag only to a last one, so
    // both are also set in cases where they must have no effect.
    const EndsCase cases[] = {
        {"only list", false, 0, false, false, true, true},
        {"only list, clear request and clear flag", false, 0, true, true, true, true},
        {"first of two", true, 0, false, true, true, false},
        {"first of two, clear request", true, 0, true, false, true, false},
        {"last of two, clear flag", true, 1, true, true, false, true},
        {"last of two", true, 1, false, false, false, true},
    };
    for (const EndsCase& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        const uint32_t list_a = scene.node_list();
        const uint32_t list_b = scene.node_list();
        const uint32_t a = scene.record(scene.node(0), 0);
        // Kind 1, unlike a, so the two entries cannot share a list and the first list has to stop
        // after one.
        const uint32_t b = scene.record(scene.node(0), 1);
        xlate::write(rdram, a, DrawRecord::display_list, list_a);
        xlate::write(rdram, b, DrawRecord::display_list, list_b);
        collected(0, c.two_entries ? std::vector<uint32_t>{a, b} : std::vector<uint32_t>{a});
        xlate::write(rdram, kFirstListClearRequest, c.clear_request ? 1 : 0);
        xlate::write(rdram, kFrame, FrameRecord::clear_flag, c.clear_flag ? 1 : 0);
        // Starting at buffer 3, the last one, also shows the index wrapping round to 0.
        xlate::write(rdram, kNextListBufferIndex, 3);

        EXPECT_EQ(build(0, c.index), c.index + 1);

        const uint32_t r = c.index == 0 ? a : b;
        // A framebuffer of 0 passed to the helpers means that those words are left out: only a
        // first list names the current framebuffer, and only a last list with the clear flag
        // clears the next one.
        const std::vector<uint32_t> expected =
            concat({opening_words(kPerspNorm, c.first ? kFramebufferAddresses[0] : 0, c.first && c.clear_request),
                    matrix_words(r, 0), call_words(c.index == 0 ? list_a : list_b),
                    closing_words(c.last, c.last && c.clear_flag ? kFramebufferAddresses[1] : 0)});
        EXPECT_EQ(walk(3).words_at_depth(0), expected);
        // A list that is not the first must leave the request set for the frame's next first list.
        EXPECT_EQ(xlate::read(rdram, kFirstListClearRequest), c.clear_request && !c.first ? 1 : 0)
            << "the request is used by a first list alone";
        EXPECT_THAT(submitted(), ElementsAre(DisplayListBuffer::task.at(buffer(3))));
        // The frame's last list carries the extra bits 0x60; the others have only 0x03.
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(buffer(3)), SchedulerTask::flags),
                  c.last ? 0x63u : 0x03u);
        EXPECT_EQ(xlate::read(rdram, kNextListBufferIndex), 0u);
        EXPECT_EQ(ctx.r29, sx(xlate::test::kDefaultTestSp));
    }
}

TEST_F(FrameLists, RangesLoadInPiecesOf32Vertices) {
    struct Case {
        int16_t count;
        // Where in the vertex cache the first vertex goes; later pieces continue 32 slots further
        // on.
        int16_t first_slot;
        std::vector<uint32_t> loads; // word 0, byte offset into the block, ...
    };
    // In word 0 the byte after 0x04 is twice the first slot, and the low half is count << 10 plus
    // 16 * count - 1. For 70 vertices from slot 0 the pieces are 32, 32 and 6: the last starts at
    // slot 64 (0x80) with 6 << 10 = 0x1800 plus 95 = 0x5F, giving 0x0480185F, and reads from byte
    // 64 * 16 = 1024 of the block.
    const Case cases[] = {
        {70, 0, {0x040081FF, 0, 0x044081FF, 512, 0x0480185F, 1024}},
        {32, 0, {0x040081FF, 0}},
        {33, 4, {0x040881FF, 0, 0x0448040F, 512}},
        {64, 64, {0x048081FF, 0, 0x04C081FF, 512}},
        {1, 100, {0x04C8040F, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        SetUp();
        const uint32_t r = scene.record(scene.node(5), 1);
        const uint32_t block = scene.range(r, c.count, c.first_slot);
        collected(0, {r});
        build(0, 0);

        std::vector<uint32_t> loads;
        for (std::size_t i = 0; i < c.loads.size(); i += 2) {
            // Commands carry physical addresses, so the block's address is converted before the
            // offset is added.
            append(loads, {c.loads[i], physical(block) + c.loads[i + 1]});
        }
        EXPECT_EQ(walk(0).words_at_depth(0),
                  concat({opening_words(kPerspNorm, kFramebufferAddresses[0]), matrix_words(r, 0), loads,
                          closing_words(true)}));
    }
}

TEST_F(FrameLists, ListsSplitWhereTheKindChangesNotWhereTheLayerDoes) {
    constexpr uint32_t kSlot = 1;
    const uint32_t list6 = scene.node_list();
    const uint32_t list3 = scene.node_list({0, 1, 2}); // on the vertices the layer-6 record loaded
    const uint32_t list5 = scene.node_list();
    const uint32_t r6 = scene.record(scene.node(6, list6), 0);
    const uint32_t r3 = scene.record(scene.node(3, list3), 0);
    const uint32_t r5_range = scene.record(scene.node(5), 1);
    const uint32_t r5 = scene.record(scene.node(5, list5), 0);
    // A kind-0 record may have a vertex range as well: its vertices are loaded before its list is
    // called.
    const uint32_t block6 = scene.range(r6, 3, 0);
    const uint32_t block5 = scene.range(r5_range, 70, 0);
    // Added out of drawing order, so the table's order comes from the collection.
    for (uint32_t r : {r5, r3, r5_range, r6}) {
        scene.add(r);
    }
    // Three lists starting at buffer 2 use buffers 2, 3 and 0.
    xlate::write(rdram, kNextListBufferIndex, 2);
    xlate::write(rdram, kFrame, FrameRecord::clear_flag, 1);
    xlate::test::CallArgs args;
    args.a0 = kSlot;
    xlate::test::call(func_800027A4, rdram, ctx, args);
    // Everything below depends on this order, so the test stops here if it is wrong.
    ASSERT_THAT(table(kSlot), ElementsAre(r6, r3, r5_range, r5));

    EXPECT_THAT(build_all(kSlot), ElementsAre(2, 3, 0));
    EXPECT_EQ(xlate::read(rdram, kNextListBufferIndex), 1u);
    EXPECT_THAT(submitted(), ElementsAre(DisplayListBuffer::task.at(buffer(2)), DisplayListBuffer::task.at(buffer(3)),
                                         DisplayListBuffer::task.at(buffer(0))));

    // r6 and r3 are both kind 0 and share a list although their layers differ. They have to: r3's
    // triangles use vertices that r6 loaded, and r3 loads none of its own.
    EXPECT_EQ(walk(2).words_at_depth(0),
              concat({opening_words(kPerspNorm, kFramebufferAddresses[0]), matrix_words(r6, kSlot),
                      {0x04000C2F, physical(block6)}, call_words(list6), matrix_words(r3, kSlot), call_words(list3),
                      closing_words(false)}));
    // The middle list opens without a framebuffer and closes without the clear, since it is
    // neither first nor last.
    EXPECT_EQ(walk(3).words_at_depth(0),
              concat({opening_words(kPerspNorm), matrix_words(r5_range, kSlot),
                      {0x040081FF, physical(block5), 0x044081FF, physical(block5) + 512, 0x0480185F,
                       physical(block5) + 1024},
                      closing_words(false)}));
    // r5 is in the same layer as r5_range but of the other kind, so it gets a list of its own.
    EXPECT_EQ(walk(0).words_at_depth(0), concat({opening_words(kPerspNorm), matrix_words(r5, kSlot),
                                                 call_words(list5),
                                                 closing_words(true, kFramebufferAddresses[1])}));

    // The tasks: one microcode per kind, the frame's end on the last.
    struct TaskSeen {
        uint32_t buffer_index;
        uint32_t ucode;
        uint32_t ucode_data;
        uint32_t flags;
    };
    // Kind-0 lists run the microcode at 0x8002AA70 and the range list the one at 0x8002BEA0, each
    // with its own data.
    const TaskSeen seen[] = {{2, 0x8002AA70, 0x800377F0, 0x03}, {3, 0x8002BEA0, 0x80037FF0, 0x03},
                             {0, 0x8002AA70, 0x800377F0, 0x63}};
    for (const TaskSeen& s : seen) {
        SCOPED_TRACE(s.buffer_index);
        const uint32_t b = buffer(s.buffer_index);
        const kestrel::OSTask t = os_task(s.buffer_index);
        EXPECT_EQ(t.type, 1u);
        EXPECT_EQ(t.flags, 2u);
        EXPECT_EQ(t.ucode_boot, 0x80029B80u);
        EXPECT_EQ(t.ucode_boot_size, 0xD0u);
        EXPECT_EQ(t.ucode, s.ucode);
        EXPECT_EQ(t.ucode_size, 0x1000u);
        EXPECT_EQ(t.ucode_data, s.ucode_data);
        EXPECT_EQ(t.ucode_data_size, 0x800u);
        EXPECT_EQ(t.dram_stack, kRspStack);
        EXPECT_EQ(t.dram_stack_size, 0x400u);
        EXPECT_EQ(t.output_buff, kOutputBuffer);
        // This field holds the output buffer's end address, not its length.
        EXPECT_EQ(t.output_buff_size, kOutputBuffer + 0x4000);
        EXPECT_EQ(t.data_ptr, b);
        // Each command is two words, 8 bytes, so the size is 8 times half the word count. Called
        // lists are left out, as they lie outside the buffer.
        EXPECT_EQ(t.data_size, 8 * walk(s.buffer_index).words_at_depth(0).size() / 2);
        EXPECT_EQ(t.yield_data_ptr, kYieldBuffer);
        EXPECT_EQ(t.yield_data_size, 0xC00u);
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(b), SchedulerTask::next), 0u);
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(b), SchedulerTask::flags), s.flags);
        // Each of the frame's tasks names the current framebuffer, even though only the first list
        // sets it.
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(b), SchedulerTask::framebuffer),
                  kFramebufferAddresses[0]);
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(b), SchedulerTask::reply_queue), kGfxClientQueue);
        EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(b), SchedulerTask::reply_message),
                  DisplayListBuffer::done_message.at(b));
    }
}

// ---- Lists that would not fit -------------------------------------------------------

// Records whose matrix piece opens their commands in the lists, in order.
std::vector<uint32_t> records_drawn(const std::vector<xlate::test::DisplayListWalk>& walks, uint32_t slot) {
    std::vector<uint32_t> out;
    for (const auto& w : walks) {
        for (const auto& c : w.commands) {
            // Only the first of a record's matrix commands is matched, so a record counts once;
            // depth 0 leaves out commands inside called lists.
            if (c.depth == 0 && c.w0 == 0x039E0010) {
                // Goes back from the command's physical address to the record: the top bit
                // restores the 0x80000000 segment, then the field's offset and the slot's 64 bytes
                // are taken off.
                out.push_back((c.w1 | 0x80000000u) - DrawRecord::fixed_matrix0.offset - 64 * slot);
            }
        }
    }
    return out;
}

TEST_F(FrameLists, AFullListEndsEarlyAndTheNextListGoesOnWithTheRest) {
    // 252 records of 8 commands each: the opening and 252 records would fit
    // one list, but not with the room its close needs to clear the next
    // framebuffer.
    xlate::write(rdram, kFrame, FrameRecord::clear_flag, 1);
    // The records share one node, list and vertex block, so only their matrix addresses tell them
    // apart in the lists.
    const uint32_t node = scene.node(0);
    const uint32_t list = scene.node_list({0, 1, 2});
    const uint32_t block = scene.vertex_block(70);
    std::vector<uint32_t> records;
    for (int i = 0; i < 252; i++) {
        const uint32_t r = scene.record(node, 0);
        // 70 vertices take three loads; with four matrix commands and one list call that makes the
        // 8 commands per record, 252 * 8 * 8 = 16,128 bytes in all.
        scene.range(r, 70, 0, block);
        xlate::write(rdram, r, DrawRecord::display_list, list);
        records.push_back(r);
    }
    collected(0, records);

    // The builder reports a full list on stderr, which is captured around the builds alone.
    testing::internal::CaptureStderr();
    const std::vector<uint32_t> used = build_all(0);
    const std::string log = testing::internal::GetCapturedStderr();

    // All the records are of one kind, so only the lack of room can have caused the second list.
    ASSERT_THAT(used, ElementsAre(0, 1));
    EXPECT_THAT(log, HasSubstr("[brx][gfx] display list at 0x80300000 is full after 251 records; the next list "
                               "goes on from record 251"));
    // Stopping early must leave room for the close, so the guard against writing past the buffer
    // must not have been needed.
    EXPECT_THAT(log, Not(HasSubstr("outside its buffer")));
    const std::vector<xlate::test::DisplayListWalk> walks = {walk(0), walk(1)};
    EXPECT_THAT(records_drawn(walks, 0), ElementsAreArray(records)) << "every record once, in table order";
    const std::vector<uint32_t> last = walks[1].words_at_depth(0);
    const std::vector<uint32_t> close = closing_words(true, kFramebufferAddresses[1]);
    ASSERT_GE(last.size(), close.size());
    // The closing words must be the second list's very last ones, including the clear that did not
    // fit after record 252 in the first.
    EXPECT_EQ(std::vector<uint32_t>(last.end() - static_cast<std::ptrdiff_t>(close.size()), last.end()), close);
    for (uint32_t k : {0u, 1u}) {
        EXPECT_LE(os_task(k).data_size, kListBufferListBytes);
    }
    // The first list stopped before the table's end, so it must not be flagged as the frame's
    // last.
    EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(buffer(0)), SchedulerTask::flags), 0x03u);
    EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(buffer(1)), SchedulerTask::flags), 0x63u);
}

TEST_F(FrameLists, AChainLargerThanAListIsDrawnAsFarAsItFits) {
    // One chain of 400 records of 6 commands each, then a record of its own.
    const uint32_t node = scene.node(0);
    const uint32_t list = scene.node_list();
    const uint32_t block = scene.vertex_block(1);
    const uint32_t head = scene.record(node, 0);
    std::vector<uint32_t> chain = {head};
    for (int i = 1; i < 400; i++) {
        chain.push_back(scene.record(node, 0));
        // Links the previous record, now second from the end, to the one just added.
        xlate::write(rdram, chain[chain.size() - 2], DrawRecord::next, chain.back());
    }
    for (uint32_t r : chain) {
        // One vertex means one load, so a record takes 4 + 1 + 1 = 6 commands. The 400 records
        // need 19,200 bytes, more than the 0x4080 = 16,512 bytes between two buffers.
        scene.range(r, 1, 0, block);
        xlate::write(rdram, r, DrawRecord::display_list, list);
    }
    const uint32_t after = scene.record(node, 0);
    xlate::write(rdram, after, DrawRecord::display_list, list);
    // The whole chain is one table entry, and a list can only start at a table entry, so the chain
    // cannot go on in a second list.
    collected(0, {head, after});

    testing::internal::CaptureStderr();
    const std::vector<uint32_t> used = build_all(0);
    const std::string log = testing::internal::GetCapturedStderr();

    // The second list is for the record after the chain; the rest of the chain is dropped for this
    // frame.
    ASSERT_THAT(used, ElementsAre(0, 1));
    EXPECT_THAT(log, HasSubstr("[brx][gfx] draw record 0x80140000 needs more than a display list holds"));
    const auto first = walk(0);
    const std::vector<uint32_t> drawn = records_drawn({first}, 0);
    // A lower bound as well, so that a list giving up on the chain far too early fails too.
    ASSERT_GT(drawn.size(), 300u);
    ASSERT_LT(drawn.size(), chain.size());
    // What is drawn must be the front of the chain, in order and without gaps.
    EXPECT_THAT(drawn, ElementsAreArray(chain.begin(), chain.begin() + static_cast<std::ptrdiff_t>(drawn.size())));
    std::size_t calls = 0;
    for (const auto& c : first.commands) {
        // Counts calls of the shared list at depth 0. As many calls as matrices shows that the cut
        // fell between two records and not inside one.
        calls += c.depth == 0 && c.w0 == 0x06000000 && c.w1 == physical(list) ? 1 : 0;
    }
    EXPECT_EQ(calls, drawn.size()) << "a list call for each record drawn";
    EXPECT_LE(os_task(0).data_size, kListBufferListBytes);
    EXPECT_THAT(records_drawn({walk(1)}, 0), ElementsAre(after));
}

TEST_F(FrameLists, ACloseAtAPositionPastItsRoomStaysInsideTheBuffer) {
    xlate::write(rdram, kFrame, FrameRecord::clear_flag, 1);
    xlate::test::CallArgs args;
    args.a0 = sx(kFrame);
    // One command's room, 8 bytes, is left before the end of the list area, which is less than a
    // close with a clear needs.
    args.a1 = sx(buffer(0) + kListBufferListBytes - 8);
    args.a2 = 1;
    args.a3 = 0;
    testing::internal::CaptureStderr();
    // Calls the closing routine directly, without an opening or any records before it.
    xlate::test::call(func_80002EAC, rdram, ctx, args);
    EXPECT_THAT(testing::internal::GetCapturedStderr(), HasSubstr("outside its buffer"));

    // The list is zeros (no-ops) up to the close, which ends the buffer.
    EXPECT_EQ(os_task(0).data_size, kListBufferListBytes);
    const auto w = walk(0);
    const std::vector<uint32_t> words = w.words_at_depth(0);
    const std::vector<uint32_t> close = closing_words(true, kFramebufferAddresses[1]);
    ASSERT_GE(words.size(), close.size());
    // The close has been moved back so that its last word is also the last of the list area.
    EXPECT_EQ(std::vector<uint32_t>(words.end() - static_cast<std::ptrdiff_t>(close.size()), words.end()), close);
    // The task sits in the same buffer as the list, so an intact reply queue shows that the close
    // did not run over it.
    EXPECT_EQ(xlate::read(rdram, DisplayListBuffer::task.at(buffer(0)), SchedulerTask::reply_queue), kGfxClientQueue);
}

} // namespace

} // namespace brx::test
