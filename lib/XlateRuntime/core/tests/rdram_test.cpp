/*
 * Pins down how guest memory is laid out in host memory, which addresses can be reached, how the
 * FR status bit remaps odd float registers, and how the test helper passes arguments. Layout tests
 * write through one accessor and read through another, or through the raw host bytes, so a
 * matching mistake in both directions does not cancel out. The fault tests run the failing access
 * in a child process.
 */
#include <gtest/gtest.h>

#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace xlate::test {

namespace {

TEST(RdramLayout, WordIsHostEndianAndBytesFollowTheXorRule) {
    Rdram ram;
    ram.set_u32(0x80000000, 0x11223344);
    EXPECT_EQ(ram.u8(0x80000000), 0x11);
    EXPECT_EQ(ram.u8(0x80000001), 0x22);
    EXPECT_EQ(ram.u8(0x80000002), 0x33);
    EXPECT_EQ(ram.u8(0x80000003), 0x44);
    // Guest byte n of a word sits at host offset n ^ 3, so 0x11, guest byte 0, is found at
    // host[3].
    const uint8_t* host = ram.base();
    EXPECT_EQ(host[0], 0x44);
    EXPECT_EQ(host[1], 0x33);
    EXPECT_EQ(host[2], 0x22);
    EXPECT_EQ(host[3], 0x11);
    EXPECT_EQ(ram.u16(0x80000000), 0x1122);
    EXPECT_EQ(ram.u16(0x80000002), 0x3344);
}

TEST(RdramLayout, DoublewordIsHighWordThenLowWord) {
    Rdram ram;
    ram.set_u64(0x80000008, 0x0102030405060708ull);
    EXPECT_EQ(ram.u32(0x80000008), 0x01020304u);
    EXPECT_EQ(ram.u32(0x8000000C), 0x05060708u);
    ram.set_f64(0x80000010, 1.5);
    // As a double 1.5 is 0x3FF8000000000000, so the word at the lower address must be 0x3FF80000.
    EXPECT_EQ(ram.u32(0x80000010), 0x3FF80000u);
    EXPECT_EQ(ram.f64(0x80000010), 1.5);
}

TEST(RdramLayout, SignExtendedAndPlainAddressesReachTheSameWord) {
    Rdram ram;
    ram.set_u32(0x80000400, 0xCAFEF00D);
    // A 64-bit register may hold the address sign-extended or zero-extended; both forms must reach
    // the same word.
    EXPECT_EQ(xlate::rd_u32(ram.base(), uint64_t{0xFFFFFFFF80000400ull}), 0xCAFEF00Du);
    EXPECT_EQ(xlate::rd_u32(ram.base(), 0x80000400u), 0xCAFEF00Du);
    EXPECT_EQ(ram.s16(0x80000400), static_cast<int16_t>(0xCAFE));
    EXPECT_EQ(ram.s8(0x80000403), static_cast<int8_t>(0x0D));
}

TEST(RdramLayout, ByteCopiesKeepBigEndianOrder) {
    Rdram ram;
    const uint8_t src[] = {1, 2, 3, 4, 5, 6, 7};
    ram.set_bytes(0x80001001, src);
    // The copy starts one byte into the word, so byte 0 keeps its initial zero and 1, 2, 3 fill
    // the rest.
    EXPECT_EQ(ram.u32(0x80001000), 0x00010203u);
    EXPECT_EQ(ram.u32(0x80001004), 0x04050607u);
    EXPECT_EQ(ram.bytes(0x80001001, 7), std::vector<uint8_t>(std::begin(src), std::end(src)));
}

// Every start within a word and every length up to a few SIMD steps: each
// byte lands where the byte rule puts it, the bytes around stay, and the way
// back gives the same bytes.
TEST(RdramLayout, CopiesOfAnyStartAndLengthMatchTheByteRule) {
    Rdram ram;
    constexpr uint32_t kBase = 0x80002000;
    std::vector<uint8_t> src(80);
    for (std::size_t i = 0; i < src.size(); i++) {
        // Steps of 7 modulo 256 make all 80 bytes distinct, and none equals the 0xEE filler, so a
        // shifted, missing or stray byte shows up.
        src[i] = static_cast<uint8_t>(0x11 + 7 * i);
    }
    for (uint32_t start = 0; start < 4; start++) {
        for (std::size_t size = 0; size <= 72; size++) {
            SCOPED_TRACE(testing::Message() << "start " << start << " size " << size);
            for (uint32_t a = kBase - 8; a < kBase + 96; a++) {
                ram.set_u8(a, 0xEE);
            }
            // Reading from data() + 1 offsets the host pointer too. The longest copy, start 3 and
            // size 72, ends at kBase + 75, well inside the checked area up to kBase + 96.
            xlate::copy_to_rdram(ram.base(), kBase + start, src.data() + 1, size);
            for (uint32_t a = kBase - 8; a < kBase + 96; a++) {
                const bool inside = a >= kBase + start && a < kBase + start + size;
                ASSERT_EQ(ram.u8(a), inside ? src[1 + a - kBase - start] : 0xEE) << std::hex << a;
            }
            // One guard byte on each side reveals a copy back that writes outside its `size`
            // bytes.
            std::vector<uint8_t> back(size + 2, 0xEE);
            xlate::copy_from_rdram(ram.base(), kBase + start, back.data() + 1, size);
            ASSERT_EQ(std::vector<uint8_t>(back.begin() + 1, back.end() - 1),
                      std::vector<uint8_t>(src.begin() + 1, src.begin() + 1 + static_cast<std::ptrdiff_t>(size)));
            ASSERT_EQ(back.front(), 0xEE);
            ASSERT_EQ(back.back(), 0xEE);
        }
    }
}

TEST(RdramLayout, TopOfTheWindowIsWritable) {
    Rdram ram;
    // The last word of the window: the fault test below reads 0xA0000000, the very next address.
    ram.set_u32(0x9FFFFFFC, 0xA5A5A5A5);
    EXPECT_EQ(ram.u32(0x9FFFFFFC), 0xA5A5A5A5u);
}

class RdramFaultTest : public ::testing::Test {
protected:
    // The threadsafe style starts the test binary afresh for each death test instead of only
    // forking, so the child does not inherit a process with other threads running.
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "threadsafe"); }
};

// Every address outside the read-write window lands on no-access pages.
TEST_F(RdramFaultTest, AccessOutsideTheWindowFaults) {
    struct Case {
        const char* name;
        uint64_t reg;
    };
    const Case cases[] = {
        {"N64 address 0", 0x0},
        {"just past the window", 0xA0000000u},
        {"top of the 32-bit space", 0x7FFFFFFCu},
        {"below the base: sign-extended 0x7FFFFFFC", 0xFFFFFFFF7FFFFFFCull},
        {"above the reservation: 0x7FFFFFFF + 0x7FFF", 0x000000007FFFFFFFull + 0x7FFF - 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The memory is created inside the child, and the volatile result keeps the compiler from
        // dropping the read that has to fault.
        EXPECT_DEATH(
            {
                Rdram ram;
                volatile uint32_t v = xlate::rd_u32(ram.base(), c.reg);
                (void)v;
            },
            "");
    }
}

TEST_F(RdramFaultTest, StatusWriteOfAnyOtherBitEndsTheProcess) {
    EXPECT_EXIT(
        {
            xlate_context ctx = make_context();
            xlate::cop0_status_write(&ctx, 0x00000001);
        },
        ::testing::ExitedWithCode(1), "");
}

TEST(Cop0Status, FrBitSwitchesTheOddRegistersBetweenPairsAndOwnSlots) {
    xlate_context ctx = make_context();
    uint8_t* base = reinterpret_cast<uint8_t*>(&ctx);
    // A new context starts with FR = 0, the odd base at 0x104; setting FR must move it to 0x108
    // and clearing FR must bring it back.
    ASSERT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd), base + 0x104);

    // FR = 0: f11 is the high word of slot 10, so the pair f10/f11 is one double.
    ctx.f10.d = 2.0;
    EXPECT_EQ(xlate::fpr_odd(&ctx, 11), ctx.f10.w.hi);

    xlate::cop0_status_write(&ctx, xlate::kStatusFR);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd), base + 0x108);
    EXPECT_EQ(ctx.mips3_float_mode, 1);
    EXPECT_EQ(xlate::cop0_status_read(&ctx), xlate::kStatusFR);
    // Written through the accessor and read through the named field, which proves that f11 now has
    // a slot of its own.
    xlate::fpr_odd(&ctx, 11) = 0x12345678;
    EXPECT_EQ(ctx.f11.u32l, 0x12345678u);

    xlate::cop0_status_write(&ctx, 0);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ctx.f_odd), base + 0x104);
    EXPECT_EQ(ctx.mips3_float_mode, 0);
    EXPECT_EQ(xlate::cop0_status_read(&ctx), 0u);
}

// Arguments 5 and up are the caller's stack words from sp + 0x10.
void sum_five_args(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t fifth = xlate::rd_u32(rdram, ctx->r29 + 0x10);
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(ctx->r4 + ctx->r5 + ctx->r6 + ctx->r7 + fifth));
    ctx->f0.fl = ctx->f12.fl * ctx->f14.fl;
}

TEST(CallingConvention, HelperPassesRegistersStackWordsAndFloats) {
    Rdram ram;
    CallArgs args;
    args.a0 = 1;
    args.a1 = 2;
    args.a2 = 3;
    args.a3 = 4;
    // Chosen to set the sign bit: 1 + 2 + 3 + 4 + 0x80000000 is 0x8000000A, which sign-extends to
    // 0xFFFFFFFF8000000A.
    args.stack = {0x80000000};
    args.f12 = 1.5f;
    args.f14 = 4.0f;
    const auto r = call(sum_five_args, ram, args);
    EXPECT_EQ(r.v0, 0xFFFFFFFF8000000Aull) << "32-bit results are stored sign-extended";
    EXPECT_EQ(r.f0, 6.0f);
}

} // namespace

} // namespace xlate::test
