// Text items frame by frame: the fades of each flag while an item is asked
// for and after, the countdown and release, the keyed cache's sharing and
// limits, static items and lists, and the request list's limit.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "front_end_trace.h"
#include "game/front_end/frame_loop_records.h"
#include "game/front_end/layer_records.h"
#include "game/front_end/text_item_records.h"
#include "game/front_end/text_items.h"
#include "game/rom_data.h"
#include "overlay_fixture.h"
#include "testsupport/call.h"
#include "text_requests.h"
#include "xlate/function_lookup.h"
#include "xlate/record.h"

namespace brx::front_end::test {
namespace {

using xlate::read;
using xlate::write;
using xlate::test::CallArgs;
using xlate::test::regs;
using xlate::test::sx;

// The request list's place, which the hooked allocator gives to the initialisation.
constexpr uint32_t kRequests = 0x80300000;
constexpr uint32_t kCell = 0x80130000;
constexpr uint32_t kList = 0x80140000;
constexpr uint32_t kItems = 0x80120000; // the static descriptors' items, 0x10 apart
constexpr uint32_t kLists = 0x80128000; // the item lists, 0x20 apart
constexpr uint32_t kRenderer = 0x80093B38;
constexpr int kNotDrawn = -1;

uint32_t descriptor(uint32_t n) {
    return rom::kStaticTextItems.address + TextItemDescriptor::size * n;
}

// A request finds or makes an entry in the list at kRequests, and pass() then runs one frame over
// that list. The renderer is recorded instead of run, so the alphas come from its calls. Keyed
// requests first take a slot in the cache, whose address serves as the entry's descriptor. Some
// tests call SetUp() again in the middle to start from an empty list and cache.
class TextItems : public brx::test::OverlayFixture {
protected:
    void SetUp() override {
        reset_trace();
        record_only({kRenderer});
        map();
        on_call(0x800007F4, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(kRequests); });
        // Three ticks in a frame. The fade without flags and the fade-in of flag 8 are scaled by
        // it, the steps of flags 2 and 4 are not.
        write(ram, kFrameTicks.address, FrameTicks::ticks, 3);
        // Each of the 217 static descriptors gets one item of its own, 0x10 bytes apart. They end
        // at kItems + 0xD90, well below kLists.
        for (uint32_t n = 0; n < 217; n++) {
            write(ram, descriptor(n), TextItemDescriptor::items, kItems + 0x10 * n);
            write(ram, descriptor(n), TextItemDescriptor::count, 1u);
        }
        // The list is filled with rubbish first, so entries found free later were cleared by the
        // initialisation. The allocator's hook has to be in place before that runs.
        ram.fill(kRequests, TextDrawRequest::size * kTextDrawRequests, 0xA5);
        run(0x80093E8C);
    }
    void run(uint32_t address, const CallArgs& args = {}) {
        xlate::test::call(xlate::get_function(address), ram, args);
    }
    void request(uint32_t n, uint32_t flags) { run(0x80094254, regs(n, flags)); }
    void request_keyed(uint32_t key, uint32_t x, uint32_t y, uint32_t options, uint32_t flags,
                       xlate_func_t* fn = func_80094440) {
        // Keys and options can have bit 31 set, so they are sign-extended as 32-bit register
        // values. The flags are the fifth argument and go on the stack.
        CallArgs args = regs(sx(key), x, y, sx(options));
        args.stack = {flags};
        xlate::test::call(fn, ram, args);
    }
    // The frame's pass; the alphas the renderer got, by descriptor.
    std::vector<std::pair<uint32_t, int32_t>> pass() {
        // The trace keeps growing, so the pass reads just the calls added since this point. The
        // list is rewound because each frame starts a new one.
        const size_t before = trace().size();
        ram.set_u32(kCell, kList);
        xlate_context ctx = xlate::test::make_context();
        draw_text_requests(ram, &ctx, kCell);
        std::vector<std::pair<uint32_t, int32_t>> drawn;
        for (size_t i = before; i < trace().size(); i++) {
            const TracedCall& c = trace()[i];
            EXPECT_EQ(c.address, kRenderer);
            EXPECT_EQ(c.a0, kCell);
            drawn.emplace_back(c.a1, static_cast<int32_t>(c.a2));
        }
        return drawn;
    }
    static uint32_t entry(uint32_t i) { return kRequests + TextDrawRequest::size * i; }
    // An entry is free when its descriptor is 0.
    uint32_t live_entries() const {
        uint32_t n = 0;
        for (uint32_t i = 0; i < kTextDrawRequests; i++) {
            n += read(ram, entry(i), TextDrawRequest::descriptor) != 0 ? 1 : 0;
        }
        return n;
    }
    // The key must be given as stored, with its kind in the upper bits. 0 means that no slot
    // matches.
    uint32_t slot_of(uint32_t key, uint32_t options) const {
        for (uint32_t i = 0; i < kTextItemSlots; i++) {
            const uint32_t s = kTextItemCache.at(i);
            if (read(ram, s, TextItemSlot::key) == key && read(ram, s, TextItemSlot::options) == options) {
                return s;
            }
        }
        return 0;
    }
};

TEST_F(TextItems, InitialisationLeavesEveryRequestAndSlotFreeAndTheLayersReset) {
    EXPECT_EQ(read(ram, kTextRequestBlock.address, TextRequestBlock::requests), kRequests);
    EXPECT_EQ(live_entries(), 0u);
    for (uint32_t i = 0; i < kTextItemSlots; i++) {
        const uint32_t s = kTextItemCache.at(i);
        // A slot begins with the same two words as a static descriptor, the address of its items
        // and their count. Its single item lies 8 bytes in, within the slot itself, so a request
        // can point to either.
        EXPECT_EQ(read(ram, s, TextItemSlot::items), s + 8);
        EXPECT_EQ(read(ram, s, TextItemSlot::count), 1u);
    }
    EXPECT_EQ(read(ram, kOverlayLayers.address, OverlayLayers::caption), rom::kEmptyText.address);
    EXPECT_TRUE(pass().empty());
    reset_trace();
    // The shutdown hands the list's block back, which is its one traced call.
    run(0x80093F8C);
    ASSERT_EQ(trace().size(), 1u);
    EXPECT_EQ(trace()[0].address, 0x800008FCu);
    EXPECT_EQ(trace()[0].a0, kRequests);
}

// R is 3. 'R' marks a frame with a request; each frame then has its pass.
TEST_F(TextItems, EachFadeFlagStepsTheAlphaWhileRequestedAndAfterUntilTheRelease) {
    struct Script {
        uint16_t flags;
        std::string_view requests;
        std::vector<int32_t> drawn;
        int released_in;
    };
    const int x = kNotDrawn;
    // A request adds its step before the pass, and the pass draws and then takes off half as much.
    // Without flags that is 96 and 48: 96 is drawn, 48 + 96 = 144, 96 + 96 = 192, then 144, 96,
    // 48. Flag 1 shows 255 while requested and drops out at once. Flag 8 falls straight to 0,
    // which is still drawn once. After that the alpha counts down by 1 a frame, and the sixth
    // frame without drawing frees the entry. In the last script it has reached -2, so the request
    // gives -2 + 32 = 30.
    const Script scripts[] = {
        {0x1, "RR", {255, 255, x, x, x, x, x, x}, 7},
        {0x2, "RRR", {16, 24, 32, 24, 16, 8, x, x, x, x, x, x}, 11},
        {0x4, "RR", {32, 48, 32, 16, x, x, x, x, x, x}, 9},
        {0x0, "RRR", {96, 144, 192, 144, 96, 48, x}, -1},
        {0x8, "RR", {96, 144, 0, x, x, x, x, x, x}, 8},
        // A request during the countdown adds its step to the negative alpha.
        {0x4, "R...R", {32, 16, x, x, 30, 14, x}, -1},
    };
    for (const Script& s : scripts) {
        SCOPED_TRACE(testing::Message() << "flags " << s.flags << " " << s.requests);
        // A fresh list puts the item into entry 0, where its release is looked up below.
        SetUp();
        for (size_t f = 0; f < s.drawn.size(); f++) {
            if (f < s.requests.size() && s.requests[f] == 'R') {
                request(5, s.flags);
            }
            const auto drawn = pass();
            if (s.drawn[f] == kNotDrawn) {
                EXPECT_TRUE(drawn.empty()) << "frame " << f;
            } else {
                ASSERT_EQ(drawn.size(), 1u) << "frame " << f;
                EXPECT_EQ(drawn[0], (std::pair{descriptor(5), s.drawn[f]})) << "frame " << f;
            }
            // Read after the frame's pass, so released_in is the frame whose pass freed the entry.
            // With -1 the entry outlives the script.
            const bool live = read(ram, entry(0), TextDrawRequest::descriptor) != 0;
            EXPECT_EQ(live, s.released_in < 0 || static_cast<int>(f) < s.released_in) << "frame " << f;
        }
    }
}

TEST_F(TextItems, KeyedItemsShareASlotByKeyAndOptionsAndTheLatestRequestPlacesIt) {
    request_keyed(0x123, 10, 20, 7, 0);
    request_keyed(0x10000123, 30, 40, 7, 0); // the same item once kind 1 is added
    request_keyed(0x123, 50, 60, 8, 0);      // other options: a slot of its own
    // The address is kept, since the slot can't be found by its key once it has been released.
    const uint32_t shared = slot_of(0x10000123, 7);
    ASSERT_NE(shared, 0u);
    EXPECT_EQ(read(ram, shared, TextItemSlot::x), 30);
    EXPECT_EQ(read(ram, shared, TextItemSlot::y), 40);
    EXPECT_NE(slot_of(0x10000123, 8), 0u);
    EXPECT_EQ(live_entries(), 2u);
    EXPECT_EQ(read(ram, entry(0), TextDrawRequest::alpha), 192); // two requests at 32 x 3

    // The roster picture and the number keep their kinds.
    request_keyed(0x1234, 0, 0, 0, 0, func_800944B0);
    request_keyed(0xF2345678, 0, 0, 0, 0, func_800944E4);
    // These creators build the stored key themselves: 0x1234 becomes 0x18000234, and 0xF2345678
    // becomes 0xC2345678.
    EXPECT_NE(slot_of(0x18000234, 0), 0u);
    EXPECT_NE(slot_of(0xC2345678, 0), 0u);

    // After the fade and the countdown the slot is free again; an item of
    // kind 0 in a static descriptor stays.
    write(ram, kItems + 0x10 * 9, TextItem::key, 0x0000012Cu);
    request(9, 1);
    // The shared item needs the longest: four passes for 192, 144, 96 and 48, then six for the
    // countdown, ten in all.
    for (int f = 0; f < 12; f++) {
        pass();
    }
    EXPECT_EQ(live_entries(), 0u);
    EXPECT_EQ(slot_of(0x10000123, 7), 0u);
    EXPECT_EQ(read(ram, shared, TextItemSlot::key), 0u);
    EXPECT_EQ(read(ram, kItems + 0x10 * 9, TextItem::key), 0x12Cu);
}

TEST_F(TextItems, TheCreatorsFlagsStayAndStaticListsRequestTheirDescriptors) {
    request(5, 2);
    request(5, 4);
    EXPECT_EQ(read(ram, entry(0), TextDrawRequest::flags), 2);
    // The second request adds the 16 of flag 2 again. Had its own flag 4 counted, the alpha would
    // be 16 + 32 = 48.
    EXPECT_EQ(read(ram, entry(0), TextDrawRequest::alpha), 32);

    SetUp();
    // The label's number is used without its sign, so -3 gives 299 + 3 = 302, which is 0x12E.
    on_call(0x800A5FCC, [](uint8_t*, xlate_context* ctx) { ctx->r2 = sx(static_cast<uint32_t>(-3)); });
    write(ram, kItems + 0x10 * 215, TextItem::x, uint16_t{70});
    write(ram, kItems + 0x10 * 215, TextItem::y, uint16_t{80});
    write(ram, kItems + 0x10 * 215, TextItem::options, 0x40000u);
    // A negative halfword ends a list. 215 among its items does not request its own descriptor but
    // a keyed label at that descriptor's place and with its options.
    const std::vector<uint16_t> list = {3, 215, 7, 0xFFFF};
    for (size_t i = 0; i < list.size(); i++) {
        ram.set_u16(kLists + static_cast<uint32_t>(2 * i), list[i]);
    }
    ram.set_u16(kLists + 0x20, 0xFFFE);
    ram.set_u32(rom::kTextItemLists.address + 4 * 220, kLists);
    ram.set_u32(rom::kTextItemLists.address + 4 * 221, kLists + 0x20);
    for (const uint32_t nothing : {217u, 221u, 313u, 0xFFFFFFFFu}) {
        request(nothing, 0);
    }
    EXPECT_EQ(live_entries(), 0u) << "item 217, a list starting negative and items out of range name nothing";
    // The list's flags go to its static items, and the entries follow the list's order: 3, the
    // label, 7.
    request(220, 4);
    EXPECT_EQ(read(ram, entry(0), TextDrawRequest::descriptor), descriptor(3));
    EXPECT_EQ(read(ram, entry(0), TextDrawRequest::flags), 4);
    // The slot label: key 299 + 3 at the first item of descriptor 215, flags 0.
    const uint32_t label = slot_of(0x1000012E, 0x40000);
    ASSERT_NE(label, 0u);
    EXPECT_EQ(read(ram, label, TextItemSlot::x), 70);
    EXPECT_EQ(read(ram, label, TextItemSlot::y), 80);
    EXPECT_EQ(read(ram, entry(1), TextDrawRequest::descriptor), label);
    EXPECT_EQ(read(ram, entry(1), TextDrawRequest::flags), 0);
    EXPECT_EQ(read(ram, entry(2), TextDrawRequest::descriptor), descriptor(7));
}

TEST_F(TextItems, AFullCacheOrAFullRequestListDropsTheRequest) {
    // Different keys take a slot each, so this fills the cache exactly.
    for (uint32_t k = 0; k < kTextItemSlots; k++) {
        request_keyed(0x80001000 + k, 0, 0, 0, 0);
    }
    EXPECT_EQ(live_entries(), kTextItemSlots);
    request_keyed(0x80002000, 0, 0, 0, 0);
    EXPECT_EQ(slot_of(0x80002000, 0), 0u);
    EXPECT_EQ(live_entries(), kTextItemSlots);

    SetUp();
    // The check below needs descriptor 100 to be outside this loop, so the list may hold at most
    // 100 entries.
    for (uint32_t n = 0; n < kTextDrawRequests; n++) {
        request(n, 0);
    }
    request(100, 0);
    EXPECT_EQ(live_entries(), kTextDrawRequests);
    for (uint32_t i = 0; i < kTextDrawRequests; i++) {
        EXPECT_NE(read(ram, entry(i), TextDrawRequest::descriptor), descriptor(100));
    }
    // The slot of a dropped keyed request stays claimed.
    request_keyed(0x80003000, 1, 2, 3, 0);
    EXPECT_NE(slot_of(0x80003000, 3), 0u);
}

TEST_F(TextItems, MessagesAreReadByNumberAndTheArgumentKeeperReturnsZero) {
    ram.set_u32(rom::kMessages.address + 4 * 400, 0x80150000);
    EXPECT_EQ(xlate::test::call(func_80095790, ram, regs(400)).v0_u32(), 0x80150000u);
    xlate_context ctx = xlate::test::make_context();
    // The context is passed in so that its stack pointer can be read after the call. The arguments
    // end up in the words at the stack pointer, which the calling convention reserves there for
    // the first four.
    EXPECT_EQ(xlate::test::call(func_80094520, ram, ctx, regs(11, 22, 33)).v0_u32(), 0u);
    const auto sp = static_cast<uint32_t>(ctx.r29);
    EXPECT_EQ(ram.u32(sp), 11u);
    EXPECT_EQ(ram.u32(sp + 4), 22u);
    EXPECT_EQ(ram.u32(sp + 8), 33u);
}

} // namespace
} // namespace brx::front_end::test
