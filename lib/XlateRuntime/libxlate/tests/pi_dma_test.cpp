// Cartridge DMA: ROM reads with their byte order and refusals, the SRAM
// window onto the save buffer, the completion message, the DMA OS calls.
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "testsupport/call.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/os_wrappers.h"
#include "xlate/pi_dma.h"
#include "xlate/rom_image.h"
#include "xlate/save_data.h"

namespace xlate::test {

namespace {

constexpr uint32_t kDmaQueue = 0x80200000;
// The message slots start 0x20 bytes after the queue record, clear of its fields.
constexpr uint32_t kDmaQueueMsgs = 0x80200020;
constexpr std::size_t kCartRomSize = 0x2000;

// Each test starts with a small ROM of known bytes and an empty queue. A completion message
// reaches the queue only when the external messages are delivered, so tests count them through
// delivered().
class PiDma : public ::testing::Test {
protected:
    void SetUp() override {
        std::vector<uint8_t> rom(kCartRomSize);
        for (std::size_t i = 0; i < rom.size(); i++) {
            // Neighbouring bytes differ by 7, so a swapped or shifted byte shows up. The values
            // start 1, 8, 15 and repeat after 256 bytes.
            rom[i] = static_cast<uint8_t>(i * 7 + 1);
        }
        xlate::set_rom_contents(std::move(rom));
        kestrel::osCreateMesgQueue(rdram, kDmaQueue, kDmaQueueMsgs, 8);
        // Pending messages need a valid queue to go to, so it is created first. Creating it again
        // then drops whatever was delivered.
        kestrel::deliver_external_messages(rdram); // nothing left from an earlier test
        kestrel::osCreateMesgQueue(rdram, kDmaQueue, kDmaQueueMsgs, 8);
    }
    // Completion messages that reached the test queue.
    int32_t delivered() {
        // Nothing takes messages out of the queue, so the result is the total since SetUp, not
        // since the last call.
        kestrel::deliver_external_messages(rdram);
        return rdram.s32(kDmaQueue + kestrel::kOSMesgQueueValidCount);
    }
    // Must stay the same formula as the fill in SetUp, since the tests take their expected bytes
    // from here.
    static uint8_t rom_byte(std::size_t offset) { return static_cast<uint8_t>(offset * 7 + 1); }

    Rdram rdram;
};

TEST_F(PiDma, RomReadPutsBigEndianBytesAtTheSwizzledHostOffsets) {
    rdram.set_u32(0x80000400, 0xEEEEEEEE);
    ASSERT_TRUE(xlate::rom_read(rdram, 0x80000400, xlate::kRomBusBase, 3));
    // RDRAM keeps each 32-bit word in host order, so on a little-endian host the byte at address a
    // lies at offset a ^ 3. Bytes 0, 1 and 2 land at 3, 2 and 1, and the untouched fourth byte is
    // host[0].
    const uint8_t* host = rdram.base() + 0x400;
    EXPECT_EQ(host[3], rom_byte(0));
    EXPECT_EQ(host[2], rom_byte(1));
    EXPECT_EQ(host[1], rom_byte(2));
    EXPECT_EQ(host[0], 0xEE); // past the count
}

TEST_F(PiDma, OutOfRangeReadIsRefusedWithBothLinesAndStillCompletes) {
    struct Case {
        uint32_t bus;
        std::size_t count;
    };
    // The first case starts 8 bytes before the end and asks for 16. In the second, 0xFFFFFFF0 +
    // 0x20 would become 0x10 in 32 bits and look like a small, valid end.
    const Case cases[] = {
        {static_cast<uint32_t>(xlate::kRomBusBase + kCartRomSize - 8), 0x10}, // runs past the end
        {0xFFFFFFF0, 0x20},                                                   // an end that would wrap in 32 bits
        {0x1000, 4},                                                          // below the ROM window via rom_read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bus);
        rdram.fill(0x80100000, 0x20, 0x5A);
        testing::internal::CaptureStderr();
        if (c.bus >= xlate::kRomBusBase) {
            xlate::do_dma(rdram, kDmaQueue, 0x80100000, c.bus, c.count, 0);
        } else {
            EXPECT_FALSE(xlate::rom_read(rdram, 0x80100000, c.bus, c.count));
        }
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("  <<< OUT OF RANGE\n"), std::string::npos) << err;
        EXPECT_NE(err.find("[brx][rom_read] refusing out-of-range read\n"), std::string::npos);
        // A refusal copies nothing, not even the 8 bytes of the first case that do exist.
        EXPECT_EQ(rdram.bytes(0x80100000, 0x20), std::vector<uint8_t>(0x20, 0x5A));
    }
    // The two cases that went through do_dma each posted a message. rom_read by itself posts none.
    EXPECT_EQ(delivered(), 2);
}

TEST_F(PiDma, OnlyTheFirstThirtyReadsAreTraced) {
    // The counter belongs to the process, so earlier tests may have used up part of the limit. If
    // 10 reads came before, the limit less 10 lines are still due; at or past the limit, none are.
    const uint32_t before = xlate::rom_read_count();
    testing::internal::CaptureStderr();
    for (int i = 0; i < 40; i++) {
        xlate::rom_read(rdram, 0x80100000, xlate::kRomBusBase, 4);
    }
    const std::string err = testing::internal::GetCapturedStderr();
    std::size_t lines = 0;
    // Each search resumes one character after the last hit, so a line is counted once.
    for (std::size_t p = err.find("[brx][rom_read#"); p != std::string::npos; p = err.find("[brx][rom_read#", p + 1)) {
        lines++;
    }
    EXPECT_EQ(lines, before >= xlate::kRomReadTraceLimit ? 0 : xlate::kRomReadTraceLimit - before);
}

TEST_F(PiDma, UnknownRegionsWarnAndPostNothing) {
    testing::internal::CaptureStderr();
    // The last argument is the direction, 1 for a write and 0 for a read, as the two warnings
    // confirm.
    xlate::do_dma(rdram, kDmaQueue, 0x80100000, 0x04000000, 4, 1);
    xlate::do_dma(rdram, kDmaQueue, 0x80100000, 0x04000000, 4, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[WARN] PI DMA write to unknown region, phys address 0x04000000\n"), std::string::npos);
    EXPECT_NE(err.find("[WARN] PI DMA read from unknown region, phys address 0x04000000\n"), std::string::npos);
    EXPECT_EQ(delivered(), 0);
}

TEST_F(PiDma, RomWriteThrowsTheUnimplementedError) {
    EXPECT_THROW(
        {
            try {
                xlate::do_dma(rdram, kDmaQueue, 0x80100000, 0x10000000, 4, 1);
            } catch (const std::runtime_error& e) {
                // The inner handler checks the text, then rethrows so that EXPECT_THROW can still
                // check the type.
                EXPECT_STREQ(e.what(), "ROM DMA write unimplemented");
                throw;
            }
        },
        std::runtime_error);
}

TEST_F(PiDma, SramWindowCopiesInsideTheSaveBufferAndRefusesTheRest) {
    xlate::save_data().resize(0x8000);
    const std::vector<uint8_t> bytes{1, 2, 3, 4, 5};
    rdram.set_bytes(0x80100000, bytes);
    // 0x7FFB + 5 = 0x8000, exactly the end of the buffer, so this is the last write of 5 bytes
    // that fits. One byte further on, at 0x7FFC, it is refused.
    EXPECT_TRUE(xlate::sram_write(rdram, 0x80100000, 0x7FFB, 5));
    // An odd target address makes the copy start inside one word and end in the next, so the byte
    // order has to be handled byte by byte.
    EXPECT_TRUE(xlate::sram_read(rdram, 0x80110001, 0x7FFB, 5));
    EXPECT_EQ(rdram.bytes(0x80110001, 5), bytes);

    rdram.fill(0x80120000, 8, 0x77);
    testing::internal::CaptureStderr();
    EXPECT_FALSE(xlate::sram_write(rdram, 0x80100000, 0x7FFC, 5));
    EXPECT_FALSE(xlate::sram_read(rdram, 0x80120000, 0x7FFC, 5));
    EXPECT_FALSE(xlate::sram_read(rdram, 0x80120000, 0xFFFFFFFF, 2)); // would wrap in 32 bits
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[brx][sram] refusing write"), std::string::npos);
    EXPECT_NE(err.find("[brx][sram] refusing read"), std::string::npos);
    EXPECT_EQ(rdram.bytes(0x80120000, 8), std::vector<uint8_t>(8, 0x77));
    std::vector<uint8_t> tail(5);
    ASSERT_TRUE(xlate::save_read(tail.data(), 0x7FFB, 5));
    EXPECT_EQ(tail, bytes); // the refused write changed nothing
}

TEST_F(PiDma, SramWithASaveTypeWithoutItIsFatal) {
    // No game started: save type 0.
    EXPECT_EXIT(xlate::do_dma(rdram, kDmaQueue, 0x80100000, xlate::kSramBusBase, 4, 0), testing::ExitedWithCode(1),
                "Attempted to use SRAM saving with other save type");
    EXPECT_EXIT(xlate::do_dma(rdram, kDmaQueue, 0x80100000, xlate::kSramBusBase, 4, 1), testing::ExitedWithCode(1),
                "Attempted to use SRAM saving with other save type");
}

TEST_F(PiDma, CartRomInitFillsTheHandle) {
    rdram.fill(0x80800000, 0x10, 0xCC);
    const auto r = call(xlate::os::osCartRomInit, rdram, {});
    // Pointers come back in a 64-bit register, sign-extended from 32 bits as on the MIPS CPU,
    // hence sx().
    EXPECT_EQ(r.v0, sx(0x80800000));
    EXPECT_EQ(rdram.u8(0x80800004), 0);
    EXPECT_EQ(rdram.u8(0x80800009), 0);
    EXPECT_EQ(rdram.u32(0x8080000C), 0xB0000000u);
    EXPECT_EQ(rdram.u8(0x80800005), 0xCC); // the other bytes stay
    EXPECT_EQ(rdram.u8(0x80800008), 0xCC);
}

TEST_F(PiDma, EPiStartDmaReadsTheMessageAndMasksTheBusAddress) {
    // Fills the handle at 0x80800000, whose base address the DMA call below adds to the device
    // address.
    call(xlate::os::osCartRomInit, rdram, {});
    constexpr uint32_t kMesg = 0x80300000;
    // The words after the first are the queue, the RAM address, the device address and the size.
    // Base 0xB0000000 with device address 0x10 is masked to bus 0x10000010, which is ROM offset
    // 0x10.
    rdram.set_words(kMesg, {0, kDmaQueue, 0x80100000, 0x00000010, 4});
    CallArgs args;
    args.a0 = sx(0x80800000);
    args.a1 = sx(kMesg);
    const auto r = call(xlate::os::osEPiStartDma, rdram, args);
    EXPECT_EQ(r.v0, 0u);
    for (uint32_t i = 0; i < 4; i++) {
        EXPECT_EQ(rdram.u8(0x80100000 + i), rom_byte(0x10 + i));
    }
    EXPECT_EQ(delivered(), 1);
}

TEST_F(PiDma, PiStartDmaAlwaysReadsTheRomWindow) {
    // Device address 0x08000000 is the SRAM window's, but this call forces ROM:
    // bus 0x18000000, refused as out of range, never an SRAM access.
    rdram.fill(0x80100000, 4, 0x11);
    CallArgs args;
    args.a0 = sx(0x80300000);
    args.a3 = 0x08000000;
    // The first four arguments travel in registers; the RAM address, the size and the queue follow
    // on the stack.
    args.stack = {0x80100000, 4, kDmaQueue};
    testing::internal::CaptureStderr();
    const auto r = call(xlate::os::osPiStartDma, rdram, args);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(r.v0, 0u);
    EXPECT_NE(err.find("phys=0x18000000"), std::string::npos) << err;
    EXPECT_EQ(rdram.bytes(0x80100000, 4), std::vector<uint8_t>(4, 0x11));
    EXPECT_EQ(delivered(), 1);

    // This address already has the ROM window's bit set. Masked, it is bus 0x10000020, so the read
    // starts at ROM offset 0x20.
    args.a3 = 0xB0000020;
    call(xlate::os::osPiStartDma, rdram, args);
    EXPECT_EQ(rdram.u8(0x80100000), rom_byte(0x20));
}

} // namespace

} // namespace xlate::test
