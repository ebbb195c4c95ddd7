// The players' event queues over RDRAM: posting order, deltas carried to the
// next event, removal by type, a full pool and empty takes.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "audio_library_routines.h"
#include "game/audio_library/event_queue.h"
#include "game/audio_library/event_records.h"
#include "game/audio_library/list_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {
namespace {

using namespace brx::audiolib;
using xlate::test::call;
using xlate::test::Rdram;
using xlate::test::regs;

// The event to post and the buffer to take into lie outside the 0x200 bytes from kQueue, so a
// snapshot of that range holds only queue state: the header and the start of the node array.
constexpr uint32_t kQueue = 0x80200000;
constexpr uint32_t kNodes = 0x80200100;
constexpr uint32_t kEvent = 0x80201000;
constexpr uint32_t kBuffer = 0x80201100;

// The delta is relative to the event ahead, as the queue stores it, so posts at 10 and 15 read
// back as 10 and 5.
struct Pending {
    int16_t type;
    int32_t delta;
    uint32_t tag; // first payload word: which post this was
    friend bool operator==(const Pending&, const Pending&) = default;
};

std::ostream& operator<<(std::ostream& out, const Pending& p) {
    return out << "{type " << p.type << ", delta " << p.delta << ", tag " << p.tag << "}";
}

class Queue {
public:
    explicit Queue(uint32_t nodes = 8) {
        install_audio_library();
        call(func_8002096C, ram, regs(kQueue, kNodes, nodes));
    }

    // Each post reuses the one record at kEvent. Pending events can keep different tags only
    // because the routine copies the record into a node.
    void post(int16_t type, int32_t delta, uint32_t tag) {
        xlate::write(ram, kEvent, AudioEvent::type, type);
        xlate::write(ram, kEvent, AudioEvent::payload, 0, tag);
        // The second word is derived from the tag, so a copy that stops after the first payload
        // word shows up. Tags must stay below 0x100 to leave the upper bytes intact.
        xlate::write(ram, kEvent, AudioEvent::payload, 1, 0xC0FFEE00 | tag);
        call(func_800207BC, ram, regs(kQueue, kEvent, static_cast<uint32_t>(delta)));
    }
    // The call needs its own statement: braces evaluate left to right, so inside them the type
    // would be read before the buffer was filled.
    Pending take() {
        const int32_t delta = call(func_800208E0, ram, regs(kQueue, kBuffer)).v0_s32();
        return {xlate::read(ram, kBuffer, AudioEvent::type), delta, xlate::read(ram, kBuffer, AudioEvent::payload, 0)};
    }
    // The cast through uint16_t hands over a zero-extended halfword, so -2 arrives as 0xFFFE and
    // matches only if the routine extends the sign itself.
    void remove(int16_t type) { call(func_800206A0, ram, regs(kQueue, static_cast<uint16_t>(type))); }
    void remove_all() { call(func_8002074C, ram, regs(kQueue)); }

    // Walks the links in RDRAM instead of taking events, so looking leaves the queue as it was. A
    // zero link ends the list.
    std::vector<Pending> pending() const {
        std::vector<Pending> out;
        for (uint32_t n = xlate::read(ram, EventQueue::pending.at(kQueue), ListLink::next); n != 0;
             n = xlate::read(ram, n, ListLink::next)) {
            const uint32_t event = EventNode::event.at(n);
            out.push_back({xlate::read(ram, event, AudioEvent::type), xlate::read(ram, n, EventNode::delta),
                           xlate::read(ram, event, AudioEvent::payload, 0)});
        }
        return out;
    }
    // Together with the pending count this must equal the pool size; a smaller sum means a node
    // was lost from both lists.
    uint32_t free_nodes() const {
        uint32_t count = 0;
        for (uint32_t n = xlate::read(ram, EventQueue::free.at(kQueue), ListLink::next); n != 0;
             n = xlate::read(ram, n, ListLink::next)) {
            count++;
        }
        return count;
    }

    Rdram ram;
};

struct QueueCase {
    const char* name;
    std::function<void(Queue&)> script;
    std::vector<Pending> pending; // after the script
};

TEST(EventQueue, PostingAndRemovalCases) {
    const std::vector<QueueCase> cases = {
        {"delta 0 into an empty queue", [](Queue& q) { q.post(1, 0, 1); }, {{1, 0, 1}}},
        {"equal deltas stay in posting order",
         [](Queue& q) {
             q.post(1, 5, 1);
             q.post(2, 5, 2);
         },
         {{1, 5, 1}, {2, 0, 2}}},
        {"a smaller delta goes first and the next keeps its due time",
         [](Queue& q) {
             // The first two are stored as 10 and 0. Posting at 4 ahead of them leaves 10 - 4 = 6
             // for type 1, while type 2 stays 0 behind it.
             q.post(1, 10, 1);
             q.post(2, 10, 2);
             q.post(3, 4, 3);
         },
         {{3, 4, 3}, {1, 6, 1}, {2, 0, 2}}},
        {"a delta between two lands between them",
         [](Queue& q) {
             // Type 2 is stored as 20 - 10 = 10. The post at 15 takes 15 - 10 = 5 and leaves 5 of
             // that 10, so type 2 is still due at 20.
             q.post(1, 10, 1);
             q.post(2, 20, 2);
             q.post(3, 15, 3);
         },
         {{1, 10, 1}, {3, 5, 3}, {2, 5, 2}}},
        {"at the end into an empty queue is delta 0", [](Queue& q) { q.post(1, kPostAtEnd, 1); }, {{1, 0, 1}}},
        {"at the end behind deltas 10 and 5 is third with delta 0",
         [](Queue& q) {
             q.post(1, 10, 1);
             q.post(2, 15, 2);
             q.post(3, kPostAtEnd, 3);
         },
         {{1, 10, 1}, {2, 5, 2}, {3, 0, 3}}},
        {"removing a type passes its delta forward",
         [](Queue& q) {
             // Stored as 10, 5 and 7. Removing the middle one adds its 5 to the 7 behind it, and
             // the last event stays due at 10 + 12 = 22.
             q.post(3, 10, 1);
             q.post(6, 15, 2);
             q.post(3, 22, 3);
             q.remove(6);
         },
         {{3, 10, 1}, {3, 12, 3}}},
        {"removing the last event of a type adds to nothing",
         [](Queue& q) {
             q.post(3, 10, 1);
             q.post(6, 15, 2);
             q.remove(6);
         },
         {{3, 10, 1}}},
        {"removing a negative type compares the sign-extended halfword",
         [](Queue& q) {
             // The second event is stored as 6 - 4 = 2 and gets the 4 back when the head is
             // removed.
             q.post(-2, 4, 1);
             q.post(5, 6, 2);
             q.remove(-2);
         },
         {{5, 6, 2}}},
        {"removing all leaves nothing pending",
         [](Queue& q) {
             q.post(1, 1, 1);
             q.post(2, 2, 2);
             q.remove_all();
         },
         {}},
    };
    for (const QueueCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new queue of eight nodes for each case, which the node count below relies on.
        Queue q;
        c.script(q);
        EXPECT_EQ(q.pending(), c.pending);
        EXPECT_EQ(q.free_nodes() + q.pending().size(), 8u) << "every node on one list";
    }
}

// Each take returns the wait since the one before: 4, then 6, then 0 add up to the posted times 4,
// 10 and 10.
TEST(EventQueue, TakesComeInDueOrderWithTheirDeltas) {
    Queue q;
    q.post(1, 10, 1);
    q.post(2, 10, 2);
    q.post(3, 4, 3);
    EXPECT_EQ(q.take(), (Pending{3, 4, 3}));
    EXPECT_EQ(q.take(), (Pending{1, 6, 1}));
    EXPECT_EQ(q.take(), (Pending{2, 0, 2}));
    EXPECT_EQ(q.free_nodes(), 8u);
    // Offset 8 holds the second payload word, here that of tag 2, the last event taken.
    EXPECT_EQ(q.ram.u32(kBuffer + 8), 0xC0FFEE02u) << "the whole event is copied";
}

// With three nodes, the first post must get index 2, two node sizes past the start of the array.
TEST(EventQueue, TheLastNodeOfTheArrayIsHandedOutFirst) {
    Queue q(3);
    q.post(1, 0, 1);
    EXPECT_EQ(xlate::read(q.ram, EventQueue::pending.at(kQueue), ListLink::next), kNodes + 2 * EventNode::size);
}

TEST(EventQueue, AnExhaustedPoolDropsThePostAndChangesNothing) {
    Queue q(2);
    q.post(1, 10, 1);
    q.post(2, 5, 2);
    const std::vector<uint8_t> before = q.ram.bytes(kQueue, 0x200);
    // A delta of 1 would put this event at the head, so the take below would return it had it been
    // queued.
    q.post(3, 1, 3);
    EXPECT_EQ(q.ram.bytes(kQueue, 0x200), before);
    EXPECT_EQ(q.take(), (Pending{2, 5, 2})) << "the earliest event is still next";
}

TEST(EventQueue, AnEmptyTakeWritesOnlyTypeMinusOneAndReturnsZero) {
    Queue q;
    // The fill makes stray writes visible. The type takes the first two bytes, so the check for
    // untouched bytes starts at 2.
    for (uint32_t i = 0; i < AudioEvent::size; i++) {
        q.ram.set_u8(kBuffer + i, 0xAB);
    }
    const int32_t delta = call(func_800208E0, q.ram, regs(kQueue, kBuffer)).v0_s32();
    EXPECT_EQ(delta, 0);
    EXPECT_EQ(xlate::read(q.ram, kBuffer, AudioEvent::type), kNoEvent);
    for (uint32_t i = 2; i < AudioEvent::size; i++) {
        EXPECT_EQ(q.ram.u8(kBuffer + i), 0xAB) << "byte " << i;
    }
}

TEST(EventQueue, ByteCopyCopiesAscendingAndNothingForNoCount) {
    const struct {
        int32_t count;
        uint32_t copied;
    } cases[] = {{5, 5}, {0, 0}, {-3, 0}};
    // Fresh RDRAM for each case: bytes past the count are expected to be 0, and the source values
    // 1 to 8 can't be mistaken for that.
    for (const auto& c : cases) {
        Rdram ram;
        for (uint32_t i = 0; i < 8; i++) {
            ram.set_u8(kEvent + i, static_cast<uint8_t>(i + 1));
        }
        call(func_80026370, ram, regs(kEvent, kBuffer, static_cast<uint32_t>(c.count)));
        for (uint32_t i = 0; i < 8; i++) {
            EXPECT_EQ(ram.u8(kBuffer + i), i < c.copied ? i + 1 : 0) << "count " << c.count << " byte " << i;
        }
    }
    // Overlapping upwards, one byte at a time: the first byte runs forward.
    Rdram ram;
    ram.set_u8(kEvent, 7);
    // Each copied byte is the source of the next, so four copies spread the 7 over five bytes. A
    // copy that allowed for overlap would set only the first two.
    call(func_80026370, ram, regs(kEvent, kEvent + 1, 4));
    for (uint32_t i = 0; i < 5; i++) {
        EXPECT_EQ(ram.u8(kEvent + i), 7);
    }
}

} // namespace
} // namespace brx::test
