// The driver chain's fixed end on its own: header set-up, the parameter
// handlers of the buses and the output driver, and a full bus.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "audio_library_routines.h"
#include "game/audio_library/driver_records.h"
#include "game/audio_library/drivers.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/record.h"

namespace brx::test {
namespace {

using namespace brx::audiolib;
using xlate::read;
using xlate::test::call;
using xlate::test::Rdram;
using xlate::test::regs;

// The slots sit 0x100 bytes above the record, clear of the 0x20 bytes that the first test fills
// with ones.
constexpr uint32_t kDriver = 0x80200000;
constexpr uint32_t kSlots = 0x80200100;

// Each set-up runs over a record full of ones, so a field that it leaves unwritten reads as
// 0xFFFFFFFF and cannot pass for a cleared one.
TEST(AudioDrivers, SetUpsWriteTheirHandlersKindAndFields) {
    // The handler columns are the 32-bit addresses expected in the record, which is how the
    // library refers to a handler; the set_up column is the host function that the test calls.
    const struct {
        const char* name;
        xlate_func_t* set_up;
        uint32_t pull, parameters;
        DriverKind kind;
    } cases[] = {
        {"output", func_800211F0, 0x80023774, 0x80023740, DriverKind::output},
        {"main bus", func_80021234, 0x80021A60, 0x80021A30, DriverKind::main_bus},
        {"aux bus", func_80021288, 0x80023660, 0x80023630, DriverKind::aux_bus},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Rdram ram;
        for (uint32_t i = 0; i < 0x20; i += 4) {
            ram.set_u32(kDriver + i, 0xFFFFFFFF);
        }
        // All three set-ups get the same arguments. The slot address and the limit of 5 are looked
        // for only in the two buses, further down.
        call(c.set_up, ram, regs(kDriver, kSlots, 5));
        EXPECT_EQ(read(ram, kDriver, DriverNode::source), 0u);
        EXPECT_EQ(read(ram, kDriver, DriverNode::pull), c.pull);
        EXPECT_EQ(read(ram, kDriver, DriverNode::parameters), c.parameters);
        EXPECT_EQ(read(ram, kDriver, DriverNode::input_offset), 0);
        EXPECT_EQ(read(ram, kDriver, DriverNode::output_offset), 0);
        EXPECT_EQ(read(ram, kDriver, DriverNode::kind), c.kind);
        // The records share the DriverNode fields checked above and differ after them, so the rest
        // is read through the layout that fits the kind.
        if (c.kind == DriverKind::output) {
            EXPECT_EQ(read(ram, kDriver, OutputDriver::output), 0u);
            EXPECT_EQ(read(ram, kDriver, OutputDriver::first), 1);
        } else {
            EXPECT_EQ(read(ram, kDriver, MixBus::source_count), 0);
            EXPECT_EQ(read(ram, kDriver, MixBus::source_limit), 5);
            EXPECT_EQ(read(ram, kDriver, MixBus::sources), kSlots);
        }
    }
}

// One record goes through all the steps, so each row gives the state left by that step and those
// before it. The last two rows repeat the second because their codes must change nothing.
TEST(AudioDrivers, OutputParametersSetTheSourceAndTheOutputOnly) {
    Rdram ram;
    call(func_800211F0, ram, regs(kDriver));
    const struct {
        ParamCode code;
        uint32_t source, output;
    } steps[] = {
        {ParamCode::set_source, 0x80201000, 0},
        {ParamCode::set_output, 0x80201000, 0x00340000},
        {ParamCode::add_source, 0x80201000, 0x00340000},
        {ParamCode::reset, 0x80201000, 0x00340000},
    };
    for (const auto& s : steps) {
        // The ignored codes carry 0x00340000, which differs from the source already stored, so a
        // stray write to the source field would show.
        const uint32_t value = s.code == ParamCode::set_source ? 0x80201000 : 0x00340000;
        // The handler returns 0 for the codes it acts on and for those it ignores.
        EXPECT_EQ(call(func_80023740, ram, regs(kDriver, static_cast<uint32_t>(s.code), value)).v0, 0u);
        EXPECT_EQ(read(ram, kDriver, DriverNode::source), s.source) << "code " << static_cast<int>(s.code);
        EXPECT_EQ(read(ram, kDriver, OutputDriver::output), s.output) << "code " << static_cast<int>(s.code);
    }
}

TEST(AudioDrivers, ABusTakesSourcesUpToItsSlotsAndIgnoresOtherCodes) {
    // Both handlers run on a record made by the main bus's set-up. That works because the two
    // buses keep their count, limit and slot address in the same MixBus fields.
    for (xlate_func_t* parameters : {func_80021A30, func_80023630}) {
        Rdram ram;
        // With a limit of 2 and four bytes to a slot, the slots end at kSlots + 8, where the
        // marker word goes.
        call(func_80021234, ram, regs(kDriver, kSlots, 2));
        ram.set_u32(kSlots + 8, 0x5A5A5A5A); // just past the slots
        call(parameters, ram, regs(kDriver, static_cast<uint32_t>(ParamCode::set_source), 0x80201000));
        EXPECT_EQ(read(ram, kDriver, DriverNode::source), 0u) << "set source is not a bus's";
        // Three sources are offered to two slots: the first two land in order, the third is
        // dropped and the count stays at 2.
        for (uint32_t source : {0x80201000u, 0x80202000u, 0x80203000u}) {
            call(parameters, ram, regs(kDriver, static_cast<uint32_t>(ParamCode::add_source), source));
        }
        EXPECT_EQ(read(ram, kDriver, MixBus::source_count), 2);
        EXPECT_EQ(ram.u32(kSlots), 0x80201000u);
        EXPECT_EQ(ram.u32(kSlots + 4), 0x80202000u);
        EXPECT_EQ(ram.u32(kSlots + 8), 0x5A5A5A5Au) << "a full bus writes past no slot";
    }
}

TEST(AudioDrivers, ABusWithoutSourcesStillClearsItsBuffers) {
    Rdram ram;
    install_audio_library();
    constexpr uint32_t kList = 0x80300000;
    // The left and right columns are whole first command words: the operation 0x02 in the top byte
    // and the buffer's address in the low half. The two buffers of a bus lie 0x140 bytes apart,
    // room for 160 samples of 16 bits.
    const struct {
        xlate_func_t* set_up;
        xlate_func_t* pull;
        uint32_t left, right;
    } cases[] = {{func_80021234, func_80021A60, 0x02000440, 0x02000580},
                 {func_80021288, func_80023660, 0x020006C0, 0x02000800}};
    for (const auto& c : cases) {
        call(c.set_up, ram, regs(kDriver, kSlots, 4));
        // The sample count goes in the third register, and the address where commands are to be
        // written is the fifth argument, so it travels on the stack.
        xlate::test::CallArgs args = regs(kDriver, 0x807F0000, 48, 0);
        args.stack = {kList};
        // A pull returns the address after its last command. Two commands of 8 bytes give 16, so
        // nothing but the two clears was written.
        EXPECT_EQ(call(c.pull, ram, args).v0_u32(), kList + 16);
        EXPECT_EQ(ram.u32(kList), c.left);
        EXPECT_EQ(ram.u32(kList + 4), 96u) << "2n, not rounded";
        EXPECT_EQ(ram.u32(kList + 8), c.right);
        EXPECT_EQ(ram.u32(kList + 12), 96u);
    }
}

} // namespace
} // namespace brx::test
