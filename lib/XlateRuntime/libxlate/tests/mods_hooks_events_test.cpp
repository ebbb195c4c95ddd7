// Hooks and events: the order by load-order position, the registers each
// hook or callback starts from and leaves behind, the result getters, the
// out-of-range exits, and the registration of the mod API's exports.
#include <unistd.h>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "xlate/mod_exports.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/mods/mod_events.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/mods/mod_hooks.h"

namespace xlate::mods::test {

namespace {

// What each hook or callback saw: its tag and the a0 and v0 it started from.
struct Seen {
    char tag;
    gpr a0;
    gpr v0;
};
// Filled by the record functions and cleared by SetUp, and again inside tests that run more than
// one slot or event.
std::vector<Seen> seen;

// Hooks are plain function pointers with no data of their own. Each tag makes a separate function,
// so the log can tell which one ran.
template <char Tag>
void record(uint8_t*, xlate_context* ctx) {
    // Saved before the registers are overwritten below, so the entry shows what the hook was given
    // and not what it left.
    seen.push_back({Tag, ctx->r4, ctx->r2});
    // Nothing a hook or callback does to the registers may survive it.
    ctx->r2 = 5;
    ctx->r4 = 0xBAD;
    ctx->f0.u64 = 0;
}

// Mods opened as B, C, A, then A moved first: the load order A, B, C differs
// from the opening indices (A 2, B 0, C 1).
class ModHooksEvents : public ::testing::Test {
protected:
    void SetUp() override {
        // A manifest with just an id is enough, because these tests need only indices and
        // positions. The calls give b index 0, c index 1 and a index 2.
        for (const char* id : {"b", "c", "a"}) {
            ModManifest manifest;
            manifest.mod_id = id;
            context_.add_mod(std::move(manifest), nullptr, {}, {}, {});
        }
        context_.set_mod_index("", "a", 0);
        seen.clear();
    }
    // The hook slots and the event table are not part of the context, so entries left behind would
    // reach the next test.
    void TearDown() override {
        clear_hook_slots();
        clear_event_table();
    }

    static constexpr std::size_t kA = 2, kB = 0, kC = 1;
    ModContext context_;
};

// Sets recognizable values in v0, a0 and f0, the three registers that record overwrites, so a
// missing restore shows up in the comparison.
xlate_context hooked_context() {
    xlate_context ctx{};
    reset_context(&ctx);
    ctx.r2 = 0x1234;
    ctx.r4 = 0x80001000;
    ctx.f0.u64 = 0x4045000000000000ull;
    return ctx;
}

std::string tags() {
    std::string out;
    for (const Seen& s : seen) {
        out += s.tag;
    }
    return out;
}

} // namespace

// The position is looked up by index: index 2 is a and comes first. Index 3 was never opened and
// gives the marker for a mod without a place.
TEST_F(ModHooksEvents, OrderPositionsFollowTheLoadOrderNotTheIndices) {
    EXPECT_EQ(context_.get_mod_order_position(kA), 0u);
    EXPECT_EQ(context_.get_mod_order_position(kB), 1u);
    EXPECT_EQ(context_.get_mod_order_position(kC), 2u);
    EXPECT_EQ(context_.get_mod_order_position(3), ModContext::kNotPlaced);
}

TEST_F(ModHooksEvents, EntryHooksRunInLoadOrderAndReturnHooksReversed) {
    // Slot 0 stays an entry hook, slot 1 becomes a return hook and slot 2 gets no entries. Slot 3
    // is the first one out of range and is refused by both calls that name it.
    resize_hook_slots(3);
    EXPECT_TRUE(set_hook_slot_order(1, true));
    EXPECT_FALSE(set_hook_slot_order(3, true));
    // Added as C, A, B, which is neither the load order nor its reverse, so both expected orders
    // have to come from sorting.
    for (std::size_t slot : {0, 1}) {
        EXPECT_TRUE(add_hook(slot, kC, &record<'C'>));
        EXPECT_TRUE(add_hook(slot, kA, &record<'A'>));
        EXPECT_TRUE(add_hook(slot, kB, &record<'B'>));
    }
    EXPECT_FALSE(add_hook(3, kA, &record<'A'>));
    EXPECT_FALSE(add_hook(0, kA, nullptr));
    // Comes after the last add_hook, since the entries are put in order here and the runs below
    // rely on it.
    sort_hook_slots(context_);

    for (const auto& [slot, order] : std::vector<std::pair<std::size_t, std::string>>{{0, "ABC"}, {1, "CBA"}}) {
        seen.clear();
        xlate_context ctx = hooked_context();
        // A full copy, so the byte comparison after the run covers every register and not only the
        // three that the hooks change.
        const xlate_context before = ctx;
        run_hook(nullptr, &ctx, slot);
        EXPECT_EQ(tags(), order);
        for (const Seen& s : seen) {
            EXPECT_EQ(s.v0, 0x1234u) << s.tag << ": each hook starts from the hooked code's registers";
            EXPECT_EQ(s.a0, 0x80001000u) << s.tag;
        }
        EXPECT_EQ(std::memcmp(&ctx, &before, sizeof(ctx)), 0) << "the hooked code continues unchanged";
    }

    // A slot with no entries changes nothing.
    seen.clear();
    xlate_context ctx = hooked_context();
    const xlate_context before = ctx;
    run_hook(nullptr, &ctx, 2);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof(ctx)), 0);
    // Shrinking cuts off the slots at the end and leaves slot 0 with its three hooks.
    resize_hook_slots(1);
    EXPECT_EQ(hook_slot_table().size(), 1u);
    EXPECT_EQ(hook_slot_table()[0].entries.size(), 3u) << "slots below the new count are kept";
}

namespace {

// A hook gets only the memory and the registers, so the getter to call and its result pass through
// these globals.
xlate_func_t* getter_under_test = nullptr;
xlate_context getter_result{};

// Calls the getter on a context of its own, as a hook would after the call.
void call_getter(uint8_t* rdram, xlate_context*) {
    getter_result = xlate_context{};
    // Marker values. A register the getter does not write must still hold its marker afterwards.
    getter_result.r2 = 0x7777;
    getter_result.r3 = 0x6666;
    getter_result.f0.u64 = 0xAAAAAAAABBBBBBBBull;
    getter_under_test(rdram, &getter_result);
}

} // namespace

// Each getter is called from inside a running hook, since it reads the registers that run_hook was
// given and not those of its own context.
TEST_F(ModHooksEvents, GettersReadTheHookedResult) {
    struct Case {
        const char* name;
        xlate_func_t* getter;
        gpr v0, v1;
        uint64_t f0;
        gpr want_v0, want_v1;
        uint64_t want_f0;
    };
    constexpr uint64_t kKeep = 0xAAAAAAAABBBBBBBBull;
    // The results are widened as registers hold them. The 32-bit kinds are sign-extended, u32
    // included, so 0xFFFFFFFE becomes 0xFFFFFFFFFFFFFFFE. The u16 and u8 kinds are filled with
    // zeros, so 0x8000 stays 0x8000. The 64-bit kinds use v0 and v1, each extended from its own
    // lower 32 bits.
    const std::vector<Case> cases = {
        {"s32", &xlatehook_get_return_s32, 0x80000000u, 0, 0, gpr(0xFFFFFFFF80000000ull), 0x6666, kKeep},
        {"u32", &xlatehook_get_return_u32, 0x00000000FFFFFFFEull, 0, 0, gpr(0xFFFFFFFFFFFFFFFEull), 0x6666, kKeep},
        {"ptr", &xlatehook_get_return_ptr, 0x1234567880400010ull, 0, 0, gpr(0xFFFFFFFF80400010ull), 0x6666, kKeep},
        {"s16", &xlatehook_get_return_s16, 0x8000, 0, 0, gpr(0xFFFFFFFFFFFF8000ull), 0x6666, kKeep},
        {"u16 of 0x8000", &xlatehook_get_return_u16, 0x8000, 0, 0, 0x8000, 0x6666, kKeep},
        {"u16", &xlatehook_get_return_u16, 0x1234, 0, 0, 0x1234, 0x6666, kKeep},
        {"s8", &xlatehook_get_return_s8, 0x1234, 0, 0, 0x34, 0x6666, kKeep},
        {"s8 negative", &xlatehook_get_return_s8, 0x12F0, 0, 0, gpr(0xFFFFFFFFFFFFFFF0ull), 0x6666, kKeep},
        {"u8", &xlatehook_get_return_u8, 0xFFFFFFFFFFFFFF80ull, 0, 0, 0x80, 0x6666, kKeep},
        {"s64", &xlatehook_get_return_s64, 0x00000000FFFFFFFFull, 0x80000001u, 0, gpr(0xFFFFFFFFFFFFFFFFull),
         gpr(0xFFFFFFFF80000001ull), kKeep},
        {"u64", &xlatehook_get_return_u64, 0x12345678, 0x9ABCDEF0u, 0, 0x12345678, gpr(0xFFFFFFFF9ABCDEF0ull), kKeep},
        {"float keeps the upper half", &xlatehook_get_return_float, 0, 0, 0x1111111140490FDBull, 0x7777, 0x6666,
         0xAAAAAAAA40490FDBull},
        {"double", &xlatehook_get_return_double, 0, 0, 0x400921FB54442D18ull, 0x7777, 0x6666, 0x400921FB54442D18ull},
    };
    resize_hook_slots(1);
    set_hook_slot_order(0, true);
    add_hook(0, kA, &call_getter);
    for (const Case& c : cases) {
        getter_under_test = c.getter;
        xlate_context ctx{};
        ctx.r2 = c.v0;
        ctx.r3 = c.v1;
        ctx.f0.u64 = c.f0;
        run_hook(nullptr, &ctx, 0);
        EXPECT_EQ(getter_result.r2, c.want_v0) << c.name;
        EXPECT_EQ(getter_result.r3, c.want_v1) << c.name;
        EXPECT_EQ(getter_result.f0.u64, c.want_f0) << c.name;
    }
}

namespace {

std::vector<gpr> nested_reads;

// Reads into a context of its own, so the registers of the calling hook stay as they are.
void read_v0(uint8_t* rdram, xlate_context*) {
    xlate_context out{};
    xlatehook_get_return_u32(rdram, &out);
    nested_reads.push_back(out.r2);
}

// A hook that calls a hooked function: the inner slot sees its own result.
void hook_calling_hooked(uint8_t* rdram, xlate_context* ctx) {
    read_v0(rdram, ctx);
    // Stands for the result of the inner hooked function. The read after the inner run must still
    // give the outer result, although this register now holds 99.
    ctx->r2 = 99;
    run_hook(rdram, ctx, 1);
    read_v0(rdram, ctx);
}

} // namespace

// The outer hook reads 7, the inner one 99, and the outer one 7 again once the inner run has
// ended.
TEST_F(ModHooksEvents, GettersReadTheInnermostHookAndZeroOutsideAny) {
    resize_hook_slots(2);
    add_hook(0, kA, &hook_calling_hooked);
    add_hook(1, kB, &read_v0);
    nested_reads.clear();
    xlate_context ctx{};
    ctx.r2 = 7;
    run_hook(nullptr, &ctx, 0);
    EXPECT_EQ(nested_reads, (std::vector<gpr>{7, 99, 7}));

    // A new thread's stack holds only the zero context.
    gpr outside = 1;
    // Both values start at 1 and the registers at 5, so a 0 can come only from the getters.
    uint64_t outside_f0 = 1;
    // The thread is joined at once, so the captured locals are still alive while it writes them,
    // and the checks run after it has finished.
    std::thread([&] {
        xlate_context out{};
        out.r2 = 5;
        out.f0.u64 = 5;
        xlatehook_get_return_s32(nullptr, &out);
        outside = out.r2;
        xlatehook_get_return_double(nullptr, &out);
        outside_f0 = out.f0.u64;
    }).join();
    EXPECT_EQ(outside, 0u);
    EXPECT_EQ(outside_f0, 0u);
}

TEST_F(ModHooksEvents, EventCallbacksRunInLoadOrderFromTheTriggersRegisters) {
    // No base events; A has two events, B three: A's base index 0, B's 2.
    std::size_t total = 0;
    // Each mod's events start where those of the mod before it end, so 2 and 3 events give the
    // bases 0 and 2 and a total of 5.
    const std::vector<uint32_t> bases = base_event_indices(0, {2, 3}, total);
    EXPECT_EQ(bases, (std::vector<uint32_t>{0, 2}));
    ASSERT_EQ(total, 5u);
    // Four base events come first. The second mod has no events, so it gets the same index, 5, as
    // the mod after it.
    EXPECT_EQ(base_event_indices(4, {1, 0, 2}, total), (std::vector<uint32_t>{4, 5, 5}));
    EXPECT_EQ(total, 7u);

    resize_event_table(5);
    EXPECT_EQ(event_table().size(), 5u);
    // This is 2 + 1 = 3, the second event of B, which is triggered below by its plain number.
    const uint32_t b_event_1 = bases[1] + 1;
    EXPECT_TRUE(add_event_callback(b_event_1, kC, &record<'C'>));
    EXPECT_TRUE(add_event_callback(b_event_1, kB, &record<'B'>));
    EXPECT_TRUE(add_event_callback(b_event_1, kA, &record<'A'>));
    EXPECT_TRUE(add_event_callback(0, kA, &record<'x'>));
    // The table has the events 0 to 4, so 5 is refused, and so is a null callback for a valid
    // event.
    EXPECT_FALSE(add_event_callback(5, kA, &record<'x'>));
    EXPECT_FALSE(add_event_callback(3, kA, nullptr));
    // The callbacks were added as C, B, A. Sorting puts them into load order, which the trigger
    // below then follows.
    sort_event_callbacks(context_);

    xlate_context ctx = hooked_context();
    const xlate_context before = ctx;
    xlate_trigger_event(nullptr, &ctx, 3);
    EXPECT_EQ(tags(), "ABC");
    for (const Seen& s : seen) {
        EXPECT_EQ(s.a0, 0x80001000u) << s.tag << ": a0 is restored after each callback";
    }
    EXPECT_EQ(std::memcmp(&ctx, &before, sizeof(ctx)), 0);

    // An event without callbacks is silent; the hook getters do not see an event.
    seen.clear();
    // The context is the one used before, so this also shows that triggering works again after an
    // earlier event.
    xlate_trigger_event(nullptr, &ctx, 4);
    EXPECT_TRUE(seen.empty());
    clear_event_table();
    EXPECT_TRUE(event_table().empty());
}

// Without the fixture's mod context, whose thread would share the fork.
TEST(ModHooksEventsDeath, OutOfRangeSlotsAndEventsEndTheProcess) {
    // The tables are filled before the death checks, so that each child process starts with two
    // slots and five events.
    resize_hook_slots(2);
    resize_event_table(5);
    // The messages to standard output are read from standard error.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            xlate_context ctx{};
            run_hook(nullptr, &ctx, 2);
        },
        ::testing::ExitedWithCode(1),
        "Hook slot 2 triggered, but only 2 hook slots have been registered!\n"
        ".*Encountered an error with loaded mods: hook slot out of bounds\n"
        ".*Exiting with exit status '1'. Function run_hook, at file .*mod_hooks.cpp");
    // Index 5 equals the number of events and so is the first invalid one, like slot 2 above. The
    // redirect is needed again because each check runs in its own child process.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            xlate_context ctx{};
            xlate_trigger_event(nullptr, &ctx, 5);
        },
        ::testing::ExitedWithCode(1),
        "Event 5 triggered, but only 5 events have been registered!\n"
        ".*Encountered an error with loaded mods: event index out of bounds\n"
        ".*Exiting with exit status '1'. Function xlate_trigger_event, at file .*mod_events.cpp");
    // There is no fixture to clean up here, so the tables that this process filled are cleared by
    // hand.
    clear_hook_slots();
    clear_event_table();
}

// A second registration must neither fail nor replace an export, so every name has to lead to the
// same function in both rounds.
TEST(ModApiExports, RegisteringTwiceFindsTheHeapExportsAndTheGetters) {
    ContextModSystem system;
    for (int round = 0; round < 2; ++round) {
        system.register_exports();
        EXPECT_EQ(find_mod_export("xlate_alloc"), &xlate_alloc);
        EXPECT_EQ(find_mod_export("xlate_free"), &xlate_free);
        const std::vector<std::pair<std::string, xlate_func_t*>> getters = {
            {"xlatehook_get_return_s32", &xlatehook_get_return_s32},
            {"xlatehook_get_return_u32", &xlatehook_get_return_u32},
            {"xlatehook_get_return_ptr", &xlatehook_get_return_ptr},
            {"xlatehook_get_return_s16", &xlatehook_get_return_s16},
            {"xlatehook_get_return_u16", &xlatehook_get_return_u16},
            {"xlatehook_get_return_s8", &xlatehook_get_return_s8},
            {"xlatehook_get_return_u8", &xlatehook_get_return_u8},
            {"xlatehook_get_return_s64", &xlatehook_get_return_s64},
            {"xlatehook_get_return_u64", &xlatehook_get_return_u64},
            {"xlatehook_get_return_float", &xlatehook_get_return_float},
            {"xlatehook_get_return_double", &xlatehook_get_return_double},
        };
        // Comparing the function pointers, and not just asking whether the name exists, catches
        // two getters registered under each other's names.
        for (const auto& [name, func] : getters) {
            EXPECT_EQ(find_mod_export(name), func) << name << " in round " << round;
        }
    }
}

} // namespace xlate::mods::test
