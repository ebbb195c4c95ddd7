/*
 * Checks the RSP side of the runtime: its lookup tables, the launch of a microcode task, and
 * byte-addressed access to DMEM. For tasks, the fixture registers a lookup that hands back
 * recording_ucode; run_task calls that function, which copies what it finds in DMEM into globals
 * for the test to compare. g_exit_reason travels the other way, from the test into the microcode's
 * return value, so it has to be set before run_task. The DMEM test works on a known byte pattern.
 */
#include <cstring>

#include <gtest/gtest.h>

#include "testsupport/rdram_fixture.h"
#include "xlate/rsp_dispatch.h"

namespace xlate::test {

namespace {

using xlate::rsp::dmem_u32;
using xlate::rsp::dmem_u8;

TEST(RspTables, EntriesFollowTheReciprocalAndInverseSquareRootRules) {
    xlate::rsp::constants_init();
    const auto& rcp = xlate::rsp::reciprocal_table();
    const auto& rsq = xlate::rsp::inverse_sqrt_table();
    // These values are the 16-bit fraction of 1024/(512+i): for i=2, 1024/514 = 1.99222, and
    // 0.99222 * 65536 truncates to 65025 = 0xFE01. Entry 0 would be exactly 2, which does not fit,
    // and holds 0xFFFF.
    EXPECT_EQ(rcp[0], 0xFFFF);
    EXPECT_EQ(rcp[1], 0xFF00);
    EXPECT_EQ(rcp[2], 0xFE01);
    EXPECT_EQ(rcp[511], 0x0040);
    // These match the fraction of sqrt(1024/a), where a is 512+i, halved for odd i. For i=511, a
    // is 511 and the root 1.4156 gives 0x6A64; for i=1, a is 256 and the root of exactly 2 is held
    // at 0xFFFF.
    EXPECT_EQ(rsq[0], 0x6A09);
    EXPECT_EQ(rsq[1], 0xFFFF);
    EXPECT_EQ(rsq[2], 0x6955);
    EXPECT_EQ(rsq[511], 0x6A64);
}

kestrel::OSTask g_seen_task;
uint32_t g_seen_ucode = 0;
uint32_t g_exit_reason = xlate::rsp::kExitNormal;

uint32_t recording_ucode(uint8_t*, uint32_t ucode) {
    g_seen_ucode = ucode;
    std::memcpy(&g_seen_task, xlate::rsp::dmem() + xlate::rsp::kDmemTaskOffset, sizeof(g_seen_task));
    return g_exit_reason;
}

class RspRunTask : public ::testing::Test {
protected:
    void SetUp() override {
        xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return recording_ucode; }});
        g_exit_reason = xlate::rsp::kExitNormal;
    }
    void TearDown() override { xlate::rsp::set_callbacks({}); }
    Rdram ram;
};

TEST_F(RspRunTask, LoadsTheTaskAndTheMicrocodeDataFromItsPhysicalAddress) {
    // Asymmetric bytes so a missing or doubled swizzle shows.
    for (uint32_t i = 0; i < xlate::rsp::kDmemUcodeDataSize + 8; i++) {
        ram.set_u8(0x80123458 + i, static_cast<uint8_t>(i * 7 + 1));
    }
    kestrel::OSTask task{};
    task.type = kestrel::kTaskTypeAudio;
    task.ucode = 0x80200000;
    task.ucode_data = 0x8012345F;  // low bits are dropped: loads from 0x123458
    task.data_ptr = 0x80300000;
    task.data_size = 0x40;
    ASSERT_TRUE(xlate::rsp::run_task(ram, &task));

    EXPECT_EQ(g_seen_ucode, 0x80200000u);
    EXPECT_EQ(g_seen_task.type, kestrel::kTaskTypeAudio);
    EXPECT_EQ(g_seen_task.data_ptr, 0x80300000u);
    EXPECT_EQ(dmem_u32(0xFC0 + 0x30), 0x80300000u) << "the task sits word for word at 0xFC0";
    // A load that kept the low address bits would start 7 bytes late and put 7*7+1 = 50 at DMEM 0
    // instead of 1.
    for (uint32_t i : {0u, 1u, 2u, 3u, 0x100u, 0xF7Fu}) {
        EXPECT_EQ(dmem_u8(i), static_cast<uint8_t>(i * 7 + 1)) << i;
    }
    EXPECT_EQ(dmem_u32(0), ram.u32(0x80123458));
}

TEST_F(RspRunTask, MissingMicrocodeAndAbnormalExitAreReportedAsFailure) {
    kestrel::OSTask task{};
    task.type = 7;
    task.ucode_data = 0x80100000;

    g_exit_reason = 3;
    testing::internal::CaptureStderr();
    EXPECT_FALSE(xlate::rsp::run_task(ram, &task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RSP ucode 7 exited unexpectedly. exit_reason: 3\n");

    xlate::rsp::set_callbacks({[](const kestrel::OSTask*) -> xlate::rsp::RspUcodeFunc* { return nullptr; }});
    testing::internal::CaptureStderr();
    EXPECT_FALSE(xlate::rsp::run_task(ram, &task));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "No registered RSP ucode for 7 (returned `nullptr`)\n");
}

} // namespace

// Halfwords sit at any byte address, the last one across the 4 KiB wrap.
TEST(RspDmem, HalfwordsAreTheTwoBytesAtTheirAddress) {
    for (uint32_t addr : {0x100u, 0x101u, 0x102u, 0x103u, 0xFFEu, 0xFFFu}) {
        // Refilled for each address, because the store below overwrites two bytes of the pattern.
        for (uint32_t i = 0; i < 0x1000; i++) {
            xlate::rsp::dmem_set_u8(i, static_cast<uint8_t>(i * 7 + 1));
        }
        // For 0xFFF the second byte is at 0, so the pattern bytes 0xFA and 0x01 must read as
        // 0xFA01.
        const uint32_t next = (addr + 1) & 0xFFF;
        const auto expected = static_cast<uint16_t>(xlate::rsp::dmem_u8(addr) << 8 | xlate::rsp::dmem_u8(next));
        EXPECT_EQ(xlate::rsp::dmem_u16(addr), expected) << std::hex << addr;

        const uint8_t before = xlate::rsp::dmem_u8(addr - 1);
        const uint8_t after = xlate::rsp::dmem_u8(next + 1);
        xlate::rsp::dmem_set_u16(addr, 0xABCD);
        EXPECT_EQ(xlate::rsp::dmem_u8(addr), 0xAB) << std::hex << addr;
        EXPECT_EQ(xlate::rsp::dmem_u8(next), 0xCD) << std::hex << addr;
        EXPECT_EQ(xlate::rsp::dmem_u8(addr - 1), before) << std::hex << addr;
        EXPECT_EQ(xlate::rsp::dmem_u8(next + 1), after) << std::hex << addr;
    }
}

} // namespace xlate::test
