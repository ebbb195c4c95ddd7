// The Rumble Pak routines through the real controller port: the layout of a
// prepared motor block, the probe telling a Rumble Pak from a missing or
// different accessory, and the motor commands switching the port's motor and
// judging the pak's answer. Answers the port never gives (a pak that reports
// a change, a pak that does not echo the pattern, stray error bits) come from
// the fixture's line.
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "game/engine/pads_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/pak_records.h"
#include "game/system_library/rumble_pak.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "kestrel/controller_port.h"
#include "kestrel/os_records.h"
#include "serial_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;
using Motor = std::vector<std::pair<int, bool>>;

// The three scratch areas lie 0x100 bytes apart, enough room for the handle, a 32-byte data block
// and a 64-byte PIF block without overlap.
constexpr uint32_t kHandle = kTestRecords + 0x100;
constexpr uint32_t kData = kTestRecords + 0x200;
constexpr uint32_t kBlock = kTestRecords + 0x300;
// Differs from both motor patterns, 0x00 and 0x01, so a byte that still holds it was not written.
constexpr uint8_t kUntouched = 0xAA;

// The 64-byte block that writes `data` at the motor block of channel 0.
Bytes motor_block_of_channel_zero(const Bytes& data) {
    // A frame of 0x23 = 35 bytes to send and 1 to receive: the write command 0x03, the two address
    // bytes C0 1B and 32 data bytes. The address field packs the block number above a five-bit
    // checksum. `data` must be exactly 32 bytes, or everything behind it shifts.
    Bytes out = {0xFF, 0x23, 0x01, 0x03, 0xC0, 0x1B};
    out.insert(out.end(), data.begin(), data.end());
    // The first 0xFF holds the place of the pak's one-byte reply, and 0xFE ends the list of
    // frames. Zeros then fill up to the last word, whose value 1 tells the PIF to run the block.
    out.insert(out.end(), {0xFF, 0xFF, 0xFE});
    out.resize(60, 0x00);
    out.insert(out.end(), {0x00, 0x00, 0x00, 0x01});
    return out;
}

// Each of the two block arrays has one 64-byte entry per channel, so channel 2 starts 128 bytes
// in.
uint32_t motor_blocks(uint32_t blocks, uint32_t channel) {
    return blocks + channel * kPifBufferSize;
}

// Drives the routines over one shared handle. A successful probe fills the handle and the
// channel's blocks that motor_on and motor_off then use, so a test must probe first or build both
// by hand.
class RumblePak : public SerialTest {
protected:
    void SetUp() override {
        SerialTest::SetUp();
        call(func_800176A0, {4}); // as the game's controller initialisation does
        // Filling comes after the controller initialisation, so whatever differs from the pattern
        // later was written by the routine under test.
        rdram.fill(kHandle, PakHandle::size, kUntouched);
        rdram.fill(kMotorStopBlocks, 4 * kPifBufferSize, kUntouched);
        rdram.fill(kMotorStartBlocks, 4 * kPifBufferSize, kUntouched);
        // One fill covers both 32-byte data patterns, stop and start; the probe test without an
        // accessory relies on the start pattern being filled here.
        rdram.fill(kMotorStopData, 2 * kAccessoryBlockSize, kUntouched);
    }

    uint32_t probe(uint32_t channel) { return call(func_80017B60, {kSiQueue, kHandle, channel}).v0_u32(); }
    uint32_t motor_on() { return call(func_80017878, {kHandle}).v0_u32(); }
    uint32_t motor_off() { return call(func_80017710, {kHandle}).v0_u32(); }

    // Looks at the start and the stop block of the channel, as a probe that succeeds prepares both
    // and one that fails prepares neither.
    bool blocks_untouched(uint32_t channel) const {
        return rdram.bytes(motor_blocks(kMotorStartBlocks, channel), kPifBufferSize) ==
                   filled(kUntouched, kPifBufferSize) &&
               rdram.bytes(motor_blocks(kMotorStopBlocks, channel), kPifBufferSize) ==
                   filled(kUntouched, kPifBufferSize);
    }
    // The lock is a message in a queue: one waiting message means free, none means taken. Pending
    // external messages are delivered first so that the count is current.
    bool lock_is_free() {
        kestrel::deliver_external_messages(rdram);
        return rdram.s32(kSiAccessQueue + kestrel::kOSMesgQueueValidCount) == 1;
    }
    // The log of motor switches as pairs of port and state. It keeps growing through a test, so
    // comparisons cover everything since the start.
    static const Motor& motor() { return scripted_input().rumble; }
};

// ---- The prepared block --------------------------------------------------------

TEST_F(RumblePak, BlockOfChannelTwoSitsBehindTwoSkipBytesAndEndsAtByteFortyTwo) {
    const Bytes data = counting(0x30);
    rdram.set_bytes(kData, data);
    rdram.fill(kBlock, kPifBufferSize, kUntouched);
    call(func_800179E4, {2, kRumbleMotorBlock, kData, kBlock});

    // Each channel before the wanted one takes a single zero byte, which the PIF skips. Two of
    // them move the whole frame, and so the end marker, from byte 40 to byte 42.
    Bytes expected = {0x00, 0x00, 0xFF, 0x23, 0x01, 0x03, 0xC0, 0x1B};
    expected.insert(expected.end(), data.begin(), data.end());
    expected.insert(expected.end(), {0xFF, 0xFF, 0xFE});
    ASSERT_EQ(expected.size(), 43u) << "the end marker at byte 42";
    expected.resize(60, 0x00);
    expected.insert(expected.end(), {0x00, 0x00, 0x00, 0x01});
    EXPECT_EQ(rdram.bytes(kBlock, kPifBufferSize), expected);
}

TEST_F(RumblePak, BlockOfTheLastChannelStillEndsBeforeTheStatusWord) {
    rdram.set_bytes(kData, filled(0x01));
    rdram.fill(kBlock, kPifBufferSize, kUntouched);
    call(func_800179E4, {3, 0x400, kData, kBlock});
    const Bytes block = rdram.bytes(kBlock, kPifBufferSize);
    // Channel 3 is the furthest a frame can move: three skip bytes put the address at bytes 7 and
    // 8, the data at 9 to 40 and the end marker at 43, well before the status word at 60.
    EXPECT_EQ(Bytes(block.begin(), block.begin() + 4), (Bytes{0, 0, 0, 0xFF}));
    EXPECT_EQ(block[7], 0x80);
    // Block 0x400 shifted left by five is 0x8000, and its checksum 1 goes in the low bits, giving
    // 80 01.
    EXPECT_EQ(block[8], 0x01) << "address field of block 0x400 is 0x8001";
    EXPECT_EQ(block[43], 0xFE);
    EXPECT_EQ(Bytes(block.begin() + 44, block.end()), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}));
}

// ---- The probe -------------------------------------------------------------------

TEST_F(RumblePak, ProbeOfChannelZeroFindsTheRumblePakAndPreparesOnlyItsBlocks) {
    // Starts from a nonzero status, so the zero checked below shows that the probe cleared it.
    xlate::write(rdram, kHandle, PakHandle::status, 0x3);
    EXPECT_EQ(probe(0), kAccessoryDone);

    EXPECT_EQ(xlate::read(rdram, kHandle, PakHandle::status), 0u);
    EXPECT_EQ(xlate::read(rdram, kHandle, PakHandle::queue), kSiQueue);
    EXPECT_EQ(xlate::read(rdram, kHandle, PakHandle::channel), 0);
    EXPECT_EQ(xlate::read(rdram, kHandle, PakHandle::active_bank), 0x80) << "a bank that matches none";
    EXPECT_EQ(rdram.bytes(kMotorStartData, kAccessoryBlockSize), filled(0x01));
    EXPECT_EQ(rdram.bytes(kMotorStopData, kAccessoryBlockSize), filled(0x00));
    EXPECT_EQ(rdram.bytes(kMotorStartBlocks, kPifBufferSize), motor_block_of_channel_zero(filled(0x01)));
    EXPECT_EQ(rdram.bytes(kMotorStopBlocks, kPifBufferSize), motor_block_of_channel_zero(filled(0x00)));
    for (uint32_t channel = 1; channel < 4; channel++) {
        EXPECT_TRUE(blocks_untouched(channel)) << channel;
    }
    EXPECT_EQ(kestrel::controller_pak_identity(), kestrel::PakIdentity::RumblePak);
    EXPECT_EQ(polls(), 2) << "the pattern written once, read back once";
    EXPECT_EQ(take_si_messages(), 0);
    EXPECT_TRUE(lock_is_free());
    // Probing only identifies the pak; it must not make the motor run.
    EXPECT_TRUE(motor().empty());
}

TEST_F(RumblePak, ProbeOfAChannelWithoutAccessoryEndsWithTheWritesResult) {
    // Port 2 has no controller at all, while port 1 answers without an accessory. The probe has to
    // report the same result for both.
    scripted_input().ports[2].answers = false;
    for (uint32_t channel : {1u, 2u}) { // a controller without accessory, no controller
        SCOPED_TRACE(channel);
        // The poll count runs on across the loop, so each channel is measured from its own
        // starting value.
        const int before = polls();
        EXPECT_EQ(probe(channel), kAccessoryMissing);
        EXPECT_EQ(polls() - before, 1) << "nothing read back after the failed write";
        EXPECT_EQ(xlate::read(rdram, kHandle, PakHandle::queue), kSiQueue);
        EXPECT_EQ(xlate::read(rdram, kHandle, PakHandle::channel), static_cast<int32_t>(channel));
        EXPECT_TRUE(blocks_untouched(channel));
    }
    // The probe gives up after the failed write, before it fills in the motor patterns.
    EXPECT_EQ(rdram.bytes(kMotorStartData, kAccessoryBlockSize), filled(kUntouched));
    EXPECT_EQ(take_si_messages(), 0);
}

// The port's SI events in order: the identity write and its reply (0, 1);
// with a garbled CRC, the status query and its reply (2, 3); then the next
// transfers.
void garble_crc(uint8_t* r) {
    // Flipping a single bit guarantees that the received CRC no longer matches the data.
    const uint32_t crc = xlate::address_of(kAccessoryPifBuffer, AccessoryFrame::data_crc);
    xlate::wr_u8(r, crc, xlate::rd_u8(r, crc) ^ 0x01);
}

void report_changed_pak(uint8_t* r) {
    xlate::write(r, kAccessoryPifBuffer, ControllerFrame::answer, 2, kAccessoryPresent | kAccessoryChanged);
}

// The identity block read back with another last byte, under a matching CRC.
void answer_other_accessory(uint8_t* r) {
    const uint32_t data = xlate::address_of(kAccessoryPifBuffer, AccessoryFrame::data);
    // With the CRC worked out again for the altered data, the transfer itself looks sound. Only
    // the comparison with the identity pattern can then reject the accessory, which separates
    // kNotRumblePak from a transfer failure.
    xlate::wr_u8(r, data + kAccessoryBlockSize - 1, 0x00);
    std::array<uint8_t, kAccessoryBlockSize> bytes{};
    for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
        bytes[i] = xlate::rd_u8(r, data + i);
    }
    xlate::write(r, kAccessoryPifBuffer, AccessoryFrame::data_crc, kestrel::pak_data_crc(bytes));
}

TEST_F(RumblePak, ProbeRepeatsAWriteAnsweredAsNewPakOnceAndJudgesTheReadBack) {
    struct Case {
        std::string name;
        std::vector<int> garbled;     // events whose block CRC is garbled
        std::vector<int> changed;     // status replies that report a changed pak
        std::vector<int> other;       // identity replies of another accessory
        uint32_t result;
        int events;
        // Whether the probe got far enough to build channel 0's motor blocks.
        bool prepared;
    };
    // One transfer is two events, and a bad CRC adds a status query of two more. In the first case
    // the write takes 0 and 1, the query 2 and 3, the repeated write 4 and 5 and the read back 6
    // and 7, which makes 8. With both writes new there is a second query instead of a read back. A
    // new pak reported on the read back is not retried and ends as a plain failure after 6.
    const Case cases[] = {
        {"first write new, second fine", {1}, {3}, {}, kAccessoryDone, 8, true},
        {"both writes new", {1, 5}, {3, 7}, {}, kAccessoryNewPak, 8, false},
        {"read back new", {3}, {5}, {}, kAccessoryFailure, 6, false},
        {"pattern not echoed", {}, {}, {3}, kNotRumblePak, 4, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that succeeds leaves prepared blocks behind, so they are reset for the next one.
        rdram.fill(kMotorStartBlocks, kPifBufferSize, kUntouched);
        rdram.fill(kMotorStopBlocks, kPifBufferSize, kUntouched);
        // A value the probe does not return, which would remain if the game's call never finished.
        uint32_t result = 0xDEAD;
        // The first function is the game's call; the second is run at each serial event and may
        // edit the PIF buffer there. The return value is the number of events.
        const int events = run_over_line(
            [&](uint8_t* r, xlate_context* ctx) { result = game_call(r, ctx, func_80017B60, {kSiQueue, kHandle, 0}); },
            [&](uint8_t* r, int event) {
                auto in = [event](const std::vector<int>& list) {
                    return std::find(list.begin(), list.end(), event) != list.end();
                };
                if (in(c.garbled)) {
                    garble_crc(r);
                }
                if (in(c.changed)) {
                    report_changed_pak(r);
                }
                if (in(c.other)) {
                    answer_other_accessory(r);
                }
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(events, c.events);
        EXPECT_EQ(blocks_untouched(0), !c.prepared);
    }
}

// ---- The motor -------------------------------------------------------------------

TEST_F(RumblePak, MotorCommandsSwitchThePortsMotorAndGiveTheLockBack) {
    ASSERT_EQ(probe(0), kAccessoryDone);
    // Sets the record of the last command to something else, so the check after motor_on proves
    // that the motor command stored its own.
    xlate::write(rdram, kLastControllerCommand, kCommandReadButtons);
    const int before = polls();
    EXPECT_EQ(motor_on(), kAccessoryDone);
    EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandAccessoryWrite);
    EXPECT_EQ(motor_off(), kAccessoryDone);
    EXPECT_EQ(motor_on(), kAccessoryDone);
    // The log also shows that the motor can be started again after a stop without another probe.
    EXPECT_EQ(motor(), (Motor{{0, true}, {0, false}, {0, true}}));
    EXPECT_EQ(polls() - before, 3) << "one block out per command";
    EXPECT_EQ(take_si_messages(), 0) << "both transfers of each command waited for";
    EXPECT_TRUE(lock_is_free());
    // The prepared blocks are sent as they are.
    EXPECT_EQ(rdram.bytes(kMotorStartBlocks, kPifBufferSize), motor_block_of_channel_zero(filled(0x01)));
}

TEST_F(RumblePak, EachMotorCommandExpectsThePaksCrcOfItsOwnData) {
    ASSERT_EQ(probe(0), kAccessoryDone);
    // Copies taken before the loop overwrites the blocks in memory; the cases refer to these
    // copies.
    const Bytes on = rdram.bytes(kMotorStartBlocks, kPifBufferSize);
    const Bytes off = rdram.bytes(kMotorStopBlocks, kPifBufferSize);
    struct Case {
        const char* name;
        const Bytes& start_block;
        const Bytes& stop_block;
        uint32_t on_result;
        uint32_t off_result;
    };
    const Case cases[] = {
        {"as prepared", on, off, kAccessoryDone, kAccessoryDone},
        {"blocks swapped", off, on, kAccessoryFailure, kAccessoryFailure},
    };
    // With the blocks swapped, motor_on sends 32 zeros and the pak answers with the CRC of zeros,
    // while motor_on expects that of 32 bytes of 0x01. The command fails although the transfer
    // worked, and the lock must still be given back.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rdram.set_bytes(kMotorStartBlocks, c.start_block);
        rdram.set_bytes(kMotorStopBlocks, c.stop_block);
        EXPECT_EQ(motor_on(), c.on_result);
        EXPECT_EQ(motor_off(), c.off_result);
        EXPECT_TRUE(lock_is_free());
    }
}

TEST_F(RumblePak, MotorCommandOnAChannelWithoutAccessoryGetsNoAnswer) {
    // The blocks of channel 2 built as the probe would have built them.
    rdram.set_bytes(kMotorStartData, filled(0x01));
    call(func_800179E4, {2, kRumbleMotorBlock, kMotorStartData, motor_blocks(kMotorStartBlocks, 2)});
    // Queue and channel are the handle's fields the probe would have set; they are filled in by
    // hand because a probe of this channel fails without preparing its blocks.
    xlate::write(rdram, kHandle, PakHandle::queue, kSiQueue);
    xlate::write(rdram, kHandle, PakHandle::channel, 2);
    EXPECT_EQ(motor_on(), kChannelNoResponse) << "the error bits of channel 2's frame at byte 2";
    EXPECT_TRUE(motor().empty());
    EXPECT_EQ(take_si_messages(), 0);
}

TEST_F(RumblePak, ErrorBitsOfTheAnswerComeBeforeItsCrc) {
    ASSERT_EQ(probe(0), kAccessoryDone);
    struct Case {
        uint8_t error_bits;
        bool garble;
        uint32_t result;
    };
    // The first case spoils the CRC as well, and the error bits still decide the result. The last
    // sets both bits, which come back shifted down by four: 0xC0 becomes 0xC.
    for (const Case& c : {Case{0x80, true, kChannelNoResponse}, Case{0x40, false, kChannelOverrun},
                          Case{0xC0, false, 0xC}}) {
        SCOPED_TRACE(static_cast<int>(c.error_bits));
        uint32_t result = 0xDEAD;
        const int events = run_over_line(
            [&](uint8_t* r, xlate_context* ctx) { result = game_call(r, ctx, func_80017878, {kHandle}); },
            [&](uint8_t* r, int event) {
                // Event 1 is the reply to the command's only transfer, the point at which the
                // answer is in the buffer and not yet judged.
                if (event == 1) {
                    const uint32_t rx = xlate::address_of(kAccessoryPifBuffer, AccessoryFrame::rx);
                    // The bits are added to the receive count, whose low part stays as it was.
                    xlate::wr_u8(r, rx, xlate::rd_u8(r, rx) | c.error_bits);
                    if (c.garble) {
                        garble_crc(r);
                    }
                }
            });
        EXPECT_EQ(result, c.result);
        // Just the one transfer and its reply: a motor command neither repeats itself nor asks for
        // the pak's status after an error.
        EXPECT_EQ(events, 2);
    }
}

} // namespace

} // namespace brx::test
