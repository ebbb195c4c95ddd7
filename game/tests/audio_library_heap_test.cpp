// The audio heap over RDRAM and the library's list links, checked against a
// model of the lists kept in the test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <list>
#include <random>
#include <vector>

#include "game/audio_library/heap.h"
#include "game/audio_library/list_records.h"
#include "game/engine/audio_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {
namespace {

using audiolib::AudioHeap;
using audiolib::ListLink;
using xlate::test::call;
using xlate::test::CallArgs;
using xlate::test::kDefaultTestSp;
using xlate::test::Rdram;
using xlate::test::regs;

// The heap record that these tests work on. A test sets it up with func_80013D60, takes blocks
// with func_80013FC0, and reads the record's words back from memory to compare them.
constexpr uint32_t kHeap = engine::kAudioHeap;

struct HeapWords {
    uint32_t base, current;
    int32_t length, count;
    friend bool operator==(const HeapWords&, const HeapWords&) = default;
};

HeapWords heap_words(const Rdram& ram) {
    return {xlate::read(ram, kHeap, AudioHeap::base), xlate::read(ram, kHeap, AudioHeap::current),
            xlate::read(ram, kHeap, AudioHeap::length), xlate::read(ram, kHeap, AudioHeap::count)};
}

// The count travels in the fourth argument register and the size, as the fifth argument, on the
// stack. The block's address comes back in v0, with 0 for a refused request.
uint32_t allocate(Rdram& ram, uint32_t count, uint32_t size) {
    CallArgs args = regs(0, 0, kHeap, count);
    args.stack = {size};
    return call(func_80013FC0, ram, args).v0_u32();
}

struct Request {
    uint32_t count, size;
    uint32_t block;   // expected v0
    uint32_t current; // expected current after it
};

// An after_init whose base is 0, as {} gives, skips the check of the set-up, so that such a case
// tests its requests alone.
struct HeapCase {
    const char* name;
    uint32_t base, length;
    HeapWords after_init;
    std::vector<Request> requests;
};

TEST(AudioHeap, SetUpAndAllocationCases) {
    // Bases and blocks go in steps of 16 bytes: 3 x 5 = 15 takes 16, and 17 takes 32. The refused
    // requests are chosen for what 32-bit arithmetic would make of them: 0x10000 x 0x10000 wraps
    // to 0, which would seem to fit, and 0x80100000 + 0xFFFFFFF0 wraps to 0x800FFFF0, below the
    // end of the heap.
    const std::vector<HeapCase> cases = {
        {"an unaligned base rounds up, the length stays", 0x80100004, 0x100, {0x80100010, 0x80100010, 0x100, 0}, {}},
        {"an aligned base stays", 0x80100000, 0x50000, {0x80100000, 0x80100000, 0x50000, 0}, {}},
        {"3 x 5 bytes take 16, 0 elements take nothing",
         0x80100000,
         0x100,
         {0x80100000, 0x80100000, 0x100, 0},
         {{3, 5, 0x80100000, 0x80100010}, {0, 64, 0x80100010, 0x80100010}, {1, 17, 0x80100010, 0x80100030}}},
        {"an exact fit succeeds, one byte more is refused",
         0x80100000,
         0x40,
         {0x80100000, 0x80100000, 0x40, 0},
         {{1, 32, 0x80100000, 0x80100020}, {2, 16, 0x80100020, 0x80100040}, {1, 1, 0, 0x80100040}}},
        {"a request larger than the heap is refused", 0x80100000, 0x40, {}, {{1, 0x41, 0, 0x80100000}}},
        {"a product past 32 bits is refused, not wrapped",
         0x80100000,
         0x40,
         {},
         {{0x10000, 0x10000, 0, 0x80100000}, {0xFFFFFFFF, 16, 0, 0x80100000}}},
        {"a sum past the top of memory is refused", 0x80100000, 0x40, {}, {{1, 0xFFFFFFF0, 0, 0x80100000}}},
    };
    for (const HeapCase& c : cases) {
        SCOPED_TRACE(c.name);
        Rdram ram;
        // A leftover value, so that the expected count of 0 shows that the set-up writes the field
        // and does not just find it zero.
        xlate::write(ram, kHeap, AudioHeap::count, 77);
        call(func_80013D60, ram, regs(kHeap, c.base, c.length));
        if (c.after_init.base != 0) {
            EXPECT_EQ(heap_words(ram), c.after_init);
        }
        for (const Request& r : c.requests) {
            // Taken anew for each request, since earlier ones in the same case have moved current.
            // In the exact-fit case the refused byte must leave it at 0x80100040.
            const HeapWords before = heap_words(ram);
            EXPECT_EQ(allocate(ram, r.count, r.size), r.block) << r.count << " x " << r.size;
            EXPECT_EQ(xlate::read(ram, kHeap, AudioHeap::current), r.current);
            if (r.block == 0) {
                EXPECT_EQ(heap_words(ram), before) << "a refused request leaves the heap as it was";
            }
        }
    }
}

TEST(AudioHeap, AllocationStoresItsFirstTwoArgumentsInTheCallersSlots) {
    Rdram ram;
    call(func_80013D60, ram, regs(kHeap, 0x80100000, 0x100));
    // Two distinct values show which slot each one reaches. The callee stores them at sp and sp +
    // 4, the places that the calling convention reserves in the caller's frame for the first two
    // register arguments.
    CallArgs args = regs(0x11111111, 0x22222222, kHeap, 1);
    args.stack = {8};
    call(func_80013FC0, ram, args);
    EXPECT_EQ(ram.u32(kDefaultTestSp), 0x11111111u);
    EXPECT_EQ(ram.u32(kDefaultTestSp + 4), 0x22222222u);
}

// ---- Lists against a model ---------------------------------------------------

constexpr uint32_t kHeads = 3;
constexpr uint32_t kElements = 12;
constexpr uint32_t kHeadBase = 0x80200000;
constexpr uint32_t kElementBase = 0x80200100;
constexpr uint32_t kNone = 0xFFFFFFFF;

uint32_t head_address(uint32_t h) {
    return kHeadBase + ListLink::size * h;
}
uint32_t element_address(uint32_t e) {
    return kElementBase + 16 * e; // a little room between them
}

// The model: each head's elements in list order; an element on none is free.
struct ListModel {
    std::vector<std::list<uint32_t>> lists = std::vector<std::list<uint32_t>>(kHeads);

    // The first match is the answer, because the random test links an element only when this
    // returns kNone, so none is ever on two lists.
    uint32_t list_of(uint32_t e) const {
        for (uint32_t h = 0; h < kHeads; h++) {
            if (std::find(lists[h].begin(), lists[h].end(), e) != lists[h].end()) {
                return h;
            }
        }
        return kNone;
    }
};

// Walks each list from its head: forward order as the model says, every
// previous pointing back, the head's previous 0.
void expect_lists_match(const Rdram& ram, const ListModel& model) {
    for (uint32_t h = 0; h < kHeads; h++) {
        SCOPED_TRACE(testing::Message() << "list " << h);
        EXPECT_EQ(xlate::read(ram, head_address(h), ListLink::previous), 0u);
        uint32_t behind = head_address(h);
        uint32_t at = xlate::read(ram, behind, ListLink::next);
        for (const uint32_t e : model.lists[h]) {
            // Stops at the first wrong link, so that the walk does not follow a bad address.
            // ASSERT leaves only this function, which is why the caller asks HasFailure itself.
            ASSERT_EQ(at, element_address(e));
            EXPECT_EQ(xlate::read(ram, at, ListLink::previous), behind);
            behind = at;
            at = xlate::read(ram, at, ListLink::next);
        }
        EXPECT_EQ(at, 0u) << "the list ends where the model's does";
    }
}

TEST(AudioLists, RandomLinksAndUnlinksKeepTheModelsLists) {
    Rdram ram;
    ListModel model;
    // The fixed seed gives the same sequence on each run, so a failure named by its step can be
    // repeated.
    std::mt19937 random(0xA2u);
    for (int step = 0; step < 2000; step++) {
        const uint32_t e = random() % kElements;
        const uint32_t on = model.list_of(e);
        if (on != kNone) {
            call(func_80013F00, ram, regs(element_address(e)));
            model.lists[on].remove(e);
        } else {
            // Behind a head or behind an element already on a list.
            const uint32_t h = random() % kHeads;
            std::list<uint32_t>& list = model.lists[h];
            // Ranges from 0 to the list's size. 0 links behind the head; 2 in a list of three
            // links behind the second element, while the model inserts before the third, which is
            // the same place.
            const uint32_t position = list.empty() ? 0 : random() % (list.size() + 1);
            auto it = list.begin();
            std::advance(it, position);
            const uint32_t behind = position == 0 ? head_address(h) : element_address(*std::prev(it));
            call(func_80013F30, ram, regs(element_address(e), behind));
            list.insert(it, e);
        }
        expect_lists_match(ram, model);
        if (testing::Test::HasFailure()) {
            FAIL() << "after step " << step;
        }
    }
}

TEST(AudioLists, UnlinkingTheOnlyElementEmptiesTheHeadAndKeepsTheElementsLinks) {
    Rdram ram;
    const uint32_t head = head_address(0);
    const uint32_t e = element_address(0);
    call(func_80013F30, ram, regs(e, head));
    EXPECT_EQ(xlate::read(ram, head, ListLink::next), e);
    EXPECT_EQ(xlate::read(ram, e, ListLink::next), 0u);
    EXPECT_EQ(xlate::read(ram, e, ListLink::previous), head);
    call(func_80013F00, ram, regs(e));
    EXPECT_EQ(xlate::read(ram, head, ListLink::next), 0u);
    // Unlinking changes the neighbours only. The element still points at its old head, so its own
    // links cannot tell whether it is on a list.
    EXPECT_EQ(xlate::read(ram, e, ListLink::previous), head) << "the element's own links are left";
}

} // namespace
} // namespace brx::test
