// Accessory traffic end to end: the SI access lock between game threads, the
// two checksums against a polynomial division of our own, the frames the
// builders lay out, and block writes and reads through the real controller
// port with its pak in the save buffer. Replies the port never gives (a
// garbled CRC, a pak that reports a change) come from the line of the
// fixture.
#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/engine/pads_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "kestrel/os_records.h"
#include "serial_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;

// The two areas lie 0x100 bytes apart, so a 32-byte block in one never reaches the other.
constexpr uint32_t kData = kTestRecords;
constexpr uint32_t kDestination = kTestRecords + 0x100;
// Fill value for the destination before a read; finding it afterwards shows that the routine wrote
// nothing there.
constexpr uint8_t kUntouched = 0xEE;

// ---- Checksums by polynomial division ----------------------------------------------

// The remainder of message(x) * x^width divided by the generator (its top bit
// included), the message's bits taken most significant first.
uint32_t remainder_of(const std::vector<bool>& message, uint32_t generator, int width) {
    // The appended zero bits are the multiplication by x^width. They also give the division room
    // to run in place up to the last message bit.
    std::vector<bool> bits = message;
    bits.resize(message.size() + static_cast<std::size_t>(width), false);
    for (std::size_t i = 0; i < message.size(); i++) {
        // A set bit means the generator goes into the dividend here. Its top bit (k = 0) always
        // clears bits[i], so after the loop the message part is all zero and only the last `width`
        // bits hold the remainder.
        if (bits[i]) {
            for (int k = 0; k <= width; k++) {
                bits[i + static_cast<std::size_t>(k)] =
                    bits[i + static_cast<std::size_t>(k)] != (((generator >> (width - k)) & 1) != 0);
            }
        }
    }
    uint32_t r = 0;
    for (std::size_t i = message.size(); i < bits.size(); i++) {
        r = (r << 1) | (bits[i] ? 1u : 0u);
    }
    return r;
}

// x^5 + x^4 + x^2 + 1 over the block's low 11 bits.
uint32_t address_crc_by_division(uint32_t block) {
    std::vector<bool> message;
    // Starts at bit 10, so higher bits of the block number have no influence: 0x800 divides like
    // 0.
    for (int bit = 10; bit >= 0; bit--) {
        message.push_back(((block >> bit) & 1) != 0);
    }
    // 0x35 is 110101 in binary, the polynomial with its top bit. For block 1 the dividend is
    // 100000, and one subtraction leaves 010101, the 0x15 of the test's table.
    return remainder_of(message, 0x35, 5);
}

// x^8 + x^7 + x^2 + 1 over the 32 bytes.
uint32_t data_crc_by_division(const Bytes& data) {
    std::vector<bool> message;
    for (uint8_t byte : data) {
        for (int bit = 7; bit >= 0; bit--) {
            message.push_back(((byte >> bit) & 1) != 0);
        }
    }
    return remainder_of(message, 0x185, 8);
}

// Wraps the game routines so that a test passes plain values and gets the result register back.
// Block data is placed in RDRAM at kData first, because the routines take an address; a read
// leaves its block at kDestination for the test to inspect.
class AccessoryTransfer : public SerialTest {
protected:
    uint32_t address_crc(uint32_t block) { return call(func_80023AE0, {block}).v0_u32(); }
    uint32_t data_crc(const Bytes& data) {
        rdram.set_bytes(kData, data);
        return call(func_80023B90, {kData}).v0_u32();
    }
    uint32_t write_block(uint32_t channel, uint32_t block, const Bytes& data, uint32_t force = 0) {
        rdram.set_bytes(kData, data);
        return call(func_80023C60, {kSiQueue, channel, block, kData, force}).v0_u32();
    }
    uint32_t read_block(uint32_t channel, uint32_t block) {
        return call(func_80023FE0, {kSiQueue, channel, block, kDestination}).v0_u32();
    }
    // The lock's token is back once the pending give-back is delivered.
    bool lock_is_free() {
        kestrel::deliver_external_messages(rdram);
        // The queue has one slot, so a count of 1 means the token is there and 0 means somebody
        // holds the lock.
        return rdram.s32(kSiAccessQueue + kestrel::kOSMesgQueueValidCount) == 1;
    }
};

TEST_F(AccessoryTransfer, AddressCrcMatchesTheDivisionAndThePortForEveryField) {
    struct Case {
        uint32_t block;
        uint32_t crc;
    };
    // The remainders combine by exclusive or, which helps when checking a row by hand: 0x400 gives
    // 0x01 and 0x200 gives 0x1A, so 0x600 gives 0x1B. The last row lies just above the 11 bits
    // that count.
    for (const Case& c : {Case{0, 0}, Case{1, 0x15}, Case{3, 0x0A}, Case{4, 0x0B}, Case{6, 0x14}, Case{7, 0x01},
                          Case{0x400, 0x01}, Case{0x600, 0x1B}, Case{0x7FF, 0x0D}, Case{0x800, 0}}) {
        EXPECT_EQ(address_crc(c.block), c.crc) << c.block;
    }
    // Runs through all 16-bit values, so each 11-bit block number is met with all 32 settings of
    // the five bits above it. The asserts stop at the first mismatch instead of reporting
    // thousands.
    for (uint32_t block = 0; block <= 0xFFFF; block++) {
        const uint32_t crc = address_crc(block);
        ASSERT_EQ(crc, address_crc_by_division(block)) << block;
        ASSERT_EQ(crc, kestrel::pak_address_crc(static_cast<uint16_t>(block))) << block;
    }
    // Only the low 16 bits of the argument count.
    EXPECT_EQ(address_crc(0xFFFF0600), 0x1Bu);
}

TEST_F(AccessoryTransfer, DataCrcMatchesTheDivisionAndThePort) {
    struct Case {
        Bytes data;
        uint32_t crc;
    };
    // The division starts from the bare message with no initial value, which is why a block of
    // zeros has the checksum 0.
    for (const Case& c : {Case{filled(0x00), 0x00}, Case{filled(0x01), 0xEB}, Case{filled(0x80), 0xB8},
                          Case{filled(0xFF), 0x0A}, Case{counting(0), 0x33}}) {
        EXPECT_EQ(data_crc(c.data), c.crc);
    }
    // The fixed seed gives the same 500 blocks on every run, so the index printed with a failure
    // is enough to find the block again.
    std::mt19937 random(0x5EED);
    for (int n = 0; n < 500; n++) {
        Bytes data(kAccessoryBlockSize);
        for (uint8_t& b : data) {
            b = static_cast<uint8_t>(random());
        }
        // The port's function takes a fixed-size array and the game's routine an address, so the
        // same bytes are handed over in both forms.
        std::array<uint8_t, kestrel::kPakBlockSize> block{};
        std::copy(data.begin(), data.end(), block.begin());
        const uint32_t crc = data_crc(data);
        ASSERT_EQ(crc, data_crc_by_division(data)) << n;
        ASSERT_EQ(crc, kestrel::pak_data_crc(block)) << n;
    }
}

TEST_F(AccessoryTransfer, FramesSitBehindOneSkipBytePerLowerChannel) {
    const Bytes data = counting(0x40);
    rdram.set_bytes(kData, data);
    // The buffer starts out full of 0xAA, so a byte the builder neither writes nor clears shows up
    // in the comparison.
    rdram.fill(kAccessoryPifBuffer, kPifBufferSize, 0xAA);
    call(func_80023E64, {2, 0x600, kData});
    // Two skip bytes for channels 0 and 1, then the frame: filler, 0x23 = 35 bytes sent (command,
    // two address bytes, 32 data bytes), one byte expected back, command 3. The address is 0x600
    // << 5 = 0xC000 with the checksum 0x1B in its low five bits.
    Bytes expected = {0x00, 0x00, 0xFF, 0x23, 0x01, 0x03, 0xC0, 0x1B};
    expected.insert(expected.end(), data.begin(), data.end());
    expected.insert(expected.end(), {0xFF, 0xFF, 0xFE});
    // Everything between the end marker and the status word has to be zero; the status word itself
    // is a big-endian 1.
    expected.resize(kPifStatusWord, 0);
    expected.insert(expected.end(), {0, 0, 0, 1});
    EXPECT_EQ(rdram.bytes(kAccessoryPifBuffer, kPifBufferSize), expected);
    // Two skip bytes and the 40-byte frame put the marker at offset 42.
    EXPECT_EQ(rdram.u8(kAccessoryPifBuffer + 42), kPifEndMarker);

    // Builds over the write frame still in the buffer, so the comparison also proves that the old
    // contents are cleared.
    call(func_800241FC, {0, 0x400});
    // Channel 0 needs no skip byte. A read sends three bytes (command and address) and expects
    // 0x21 = 33 back, the 32 data bytes and their checksum; the address is 0x400 << 5 = 0x8000
    // with checksum 0x01.
    expected = {0xFF, 0x03, 0x21, 0x02, 0x80, 0x01};
    expected.insert(expected.end(), kAccessoryBlockSize, 0xFF);
    expected.insert(expected.end(), {0xFF, 0xFF, 0xFE});
    expected.resize(kPifStatusWord, 0);
    expected.insert(expected.end(), {0, 0, 0, 1});
    EXPECT_EQ(rdram.bytes(kAccessoryPifBuffer, kPifBufferSize), expected);

    // Channel 3's frame and marker still end before the status word.
    call(func_800241FC, {3, 0x7FF});
    EXPECT_EQ(rdram.u8(kAccessoryPifBuffer + 3 + AccessoryFrame::size), kPifEndMarker);
    EXPECT_EQ(rdram.u32(kAccessoryPifBuffer + kPifStatusWord), 1u);
}

TEST_F(AccessoryTransfer, BlockWrittenToThePakReadsBack) {
    const Bytes data = counting(9);
    set_pak_bytes(0, {0x01}); // not blank: the port leaves it unformatted
    EXPECT_EQ(write_block(0, 0x40, data), kAccessoryDone);
    // A block number counts 32-byte units, so block 0x40 starts at pak byte 0x800.
    EXPECT_EQ(pak_bytes(0x40 * kAccessoryBlockSize, kAccessoryBlockSize), data);
    EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandAccessoryWrite);
    EXPECT_EQ(polls(), 1) << "the frame goes out once";
    EXPECT_TRUE(lock_is_free());

    // Overwrites the destination first, so the data found there afterwards can only come from the
    // read.
    rdram.fill(kDestination, kAccessoryBlockSize, kUntouched);
    EXPECT_EQ(read_block(0, 0x40), kAccessoryDone);
    EXPECT_EQ(rdram.bytes(kDestination, kAccessoryBlockSize), data);
    EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandAccessoryRead);
    // The count runs on from the write: one frame for the write and one for the read.
    EXPECT_EQ(polls(), 2);
    EXPECT_EQ(take_si_messages(), 0) << "each transfer's message was waited for";
    EXPECT_TRUE(lock_is_free());
}

TEST_F(AccessoryTransfer, IdentityBlocksAreWrittenOnlyWhenForced) {
    struct Case {
        uint32_t block;
        uint32_t force;
        bool sent;
    };
    // The table shows that blocks 1, 3 and 6 are held back while 0 and 7 go out without force,
    // that only a force of exactly 1 counts (2 does not), and that the block number is cut to 16
    // bits, so 0x10003 is treated as block 3.
    const Case cases[] = {{3, 0, false}, {1, 0, false},      {6, 0, false},     {3, 2, false},
                          {3, 1, true},  {0, 0, true},       {7, 0, true},      {0x10003, 0, false}};
    // Keeps the pak from being blank while the cases clear blocks, since the port would format a
    // blank one. The byte lies far outside the blocks under test, which end at 0xFF.
    set_pak_bytes(0x7FFF, {0x01});
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.block) + " force " + std::to_string(c.force));
        const uint32_t offset = (c.block & 0xFFFF) * kAccessoryBlockSize;
        // Block 3 occurs several times, so it is cleared for each case; otherwise the 0x5A of the
        // forced write would still be there for the last one.
        set_pak_bytes(offset, filled(0));
        // With the last command reset, a write that is held back can be seen to leave it alone.
        xlate::write(rdram, kLastControllerCommand, kCommandNone);
        const int before = polls();
        EXPECT_EQ(write_block(0, c.block, filled(0x5A), c.force), kAccessoryDone);
        EXPECT_EQ(polls() - before, c.sent ? 1 : 0);
        EXPECT_EQ(pak_bytes(offset, kAccessoryBlockSize), filled(c.sent ? 0x5A : 0));
        EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), c.sent ? kCommandAccessoryWrite : kCommandNone);
    }
    EXPECT_TRUE(lock_is_free());
}

TEST_F(AccessoryTransfer, ChannelWithoutAccessoryGivesOneAfterASingleReply) {
    // Port 2 does not answer at all, while port 1 keeps the fixture's setup; both have to give the
    // same result.
    scripted_input().ports[2].answers = false;
    for (uint32_t channel : {1u, 2u}) {
        SCOPED_TRACE(channel);
        const int before = polls();
        rdram.fill(kDestination, kAccessoryBlockSize, kUntouched);
        EXPECT_EQ(read_block(channel, 0x40), kAccessoryMissing);
        EXPECT_EQ(write_block(channel, 0x40, filled(1)), kAccessoryMissing);
        // One frame for the read and one for the write. A status query would have added to the
        // count.
        EXPECT_EQ(polls() - before, 2) << "no status query";
        EXPECT_EQ(rdram.bytes(kDestination, kAccessoryBlockSize), filled(kUntouched));
    }
}

TEST_F(AccessoryTransfer, StatusQueryOfThePortsChannels) {
    scripted_input().ports[2].answers = false;
    // Sets the polled channel count to four, so that the status block has a frame for each channel
    // asked about below.
    call(func_800176A0, {4});
    struct Case {
        uint32_t channel;
        uint32_t result;
    };
    for (const Case& c : {Case{0, kAccessoryDone}, Case{1, kAccessoryMissing}, Case{2, kAccessoryMissing}}) {
        SCOPED_TRACE(c.channel);
        // Presets a different command, so the kCommandStatus found after the query must have been
        // stored by it.
        xlate::write(rdram, kLastControllerCommand, kCommandReadButtons);
        const int before = polls();
        EXPECT_EQ(call(func_80024370, {kSiQueue, c.channel}).v0, c.result);
        EXPECT_EQ(polls() - before, 1);
        EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandStatus);
        EXPECT_EQ(take_si_messages(), 0);
    }
}

// ---- Replies the port never gives -------------------------------------------------------

// Where the line changes a reply: the block frame's CRC byte, and channel 0's
// status and error flags in a status query's reply.
void garble_block_crc(uint8_t* r) {
    const uint32_t crc = xlate::address_of(kAccessoryPifBuffer, AccessoryFrame::data_crc);
    // Flipping one bit makes the checksum differ from the right one whatever its value is.
    xlate::wr_u8(r, crc, xlate::rd_u8(r, crc) ^ 0x01);
}

void report_status(uint8_t* r, uint8_t status, uint8_t error_bits) {
    xlate::write(r, kAccessoryPifBuffer, ControllerFrame::answer, 2, status);
    const uint32_t rx = xlate::address_of(kAccessoryPifBuffer, ControllerFrame::rx);
    // The error bits are added to the answer length instead of replacing it, as unpack_statuses
    // looks for them in the upper bits of that byte; it shifts them down by four, so 0x80 becomes
    // the error value 8.
    xlate::wr_u8(r, rx, xlate::rd_u8(r, rx) | error_bits);
}

TEST_F(AccessoryTransfer, StatusQueryTellsAChangedPakFromAMissingOneAndACrcError) {
    call(func_800176A0, {4});
    struct Case {
        uint8_t status;
        uint8_t error_bits;
        uint32_t result;
    };
    // The rows fix which condition wins when several hold: a pak that is not present is missing
    // even if the changed bit is set, and a changed pak is reported as new even with an address
    // CRC error.
    const Case cases[] = {
        {kAccessoryPresent, 0, kAccessoryDone},
        {0, 0, kAccessoryMissing},
        {kAccessoryPresent, 0x80, kAccessoryMissing},
        {kAccessoryPresent, 0x40, kAccessoryMissing},
        {kAccessoryPresent | kAccessoryAddressCrcError, 0, kAccessoryFailure},
        {kAccessoryPresent | kAccessoryChanged, 0, kAccessoryNewPak},
        {kAccessoryPresent | kAccessoryChanged | kAccessoryAddressCrcError, 0, kAccessoryNewPak},
        {kAccessoryChanged, 0, kAccessoryMissing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.status) + " / " + std::to_string(c.error_bits));
        uint32_t result = 0xFFFF;
        const int events = run_over_line(
            [&](uint8_t* r, xlate_context* ctx) {
                // The query leaves the lock to its caller. With the only token already taken here,
                // a take inside the query would block forever.
                game_call(r, ctx, func_80023A70, {});
                result = game_call(r, ctx, func_80024370, {kSiQueue, 0});
                game_call(r, ctx, func_80023AB4, {});
            },
            [&](uint8_t* r, int event) {
                // Events count from 0: the request going out is 0 and the reply coming back is 1,
                // so the reply is changed after the port has written it and before the game
                // unpacks it.
                if (event == 1) {
                    report_status(r, c.status, c.error_bits);
                }
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(events, 2);
    }
}

TEST_F(AccessoryTransfer, FailedChannelKeepsTheStatusItsRecordHeldBefore) {
    // A channel with error bits gets only its error value unpacked; the
    // record on the query's stack keeps the previous query's status bits.
    call(func_800176A0, {4});
    struct Case {
        uint8_t first_status;
        uint32_t second_result;
    };
    // The second reply is the same in both rows, so the different results can only come from the
    // status the first query left in the record.
    for (const Case& c : {Case{kAccessoryPresent | kAccessoryChanged, kAccessoryNewPak},
                          Case{kAccessoryPresent, kAccessoryMissing}}) {
        SCOPED_TRACE(c.first_status);
        std::vector<uint32_t> results;
        run_over_line(
            [&](uint8_t* r, xlate_context* ctx) {
                game_call(r, ctx, func_80023A70, {});
                results.push_back(game_call(r, ctx, func_80024370, {kSiQueue, 0}));
                // Called from the same depth as the first query with nothing in between, so its
                // record occupies the same stack bytes.
                results.push_back(game_call(r, ctx, func_80024370, {kSiQueue, 0}));
                game_call(r, ctx, func_80023AB4, {});
            },
            [&](uint8_t* r, int event) {
                if (event == 1) {
                    report_status(r, c.first_status, 0);
                } else if (event == 3) {
                    // The two queries make events 0 to 3, so 3 is the second reply. Its status of
                    // 0 is not unpacked because the error bit is set.
                    report_status(r, 0, 0x80);
                }
            });
        ASSERT_EQ(results.size(), 2u);
        EXPECT_EQ(results[1], c.second_result);
    }
}

TEST_F(AccessoryTransfer, GarbledReplyIsReadFourTimesThenFails) {
    // After the first status query the port holds that query's reply, so
    // every retry fails the CRC as well.
    set_pak_bytes(0x40 * kAccessoryBlockSize, counting(3));
    call(func_800176A0, {4});
    struct Case {
        const char* name;
        xlate_func_t* routine;
    };
    for (const Case& c : {Case{"read", func_80023FE0}, Case{"write", func_80023C60}}) {
        SCOPED_TRACE(c.name);
        rdram.set_bytes(kData, counting(3));
        rdram.fill(kDestination, kAccessoryBlockSize, kUntouched);
        const uint32_t buffer = c.routine == func_80023FE0 ? kDestination : kData;
        const int polls_before = polls();
        uint32_t result = 0xFFFF;
        const int events = run_over_line(
            [&](uint8_t* r, xlate_context* ctx) {
                // Both routines get the same argument list; the fifth value is the write's force
                // flag, which the read does not have.
                result = game_call(r, ctx, c.routine, {kSiQueue, 0, 0x40, buffer, 0});
            },
            [](uint8_t* r, int event) {
                if (event == 1) {
                    garble_block_crc(r);
                }
            });
        EXPECT_EQ(result, kAccessoryFailure);
        // The frame, then four times a reply read and a status query.
        EXPECT_EQ(events, 1 + 4 * 3);
        // Of the 13 transfers only five send a request: the frame and the four status queries. The
        // other eight read replies back.
        EXPECT_EQ(polls() - polls_before, 1 + 4);
        if (c.routine == func_80023FE0) {
            EXPECT_EQ(rdram.bytes(kDestination, kAccessoryBlockSize), filled(kUntouched));
        }
        EXPECT_TRUE(lock_is_free());
    }
}

TEST_F(AccessoryTransfer, GarbledReplyEndsWithTheStatusQueryWhenItFindsAFault) {
    set_pak_bytes(0x40 * kAccessoryBlockSize, counting(3));
    call(func_800176A0, {4});
    struct Case {
        uint8_t status;
        uint32_t result;
    };
    // Unlike a clean status reply, which leads to another try, each of these ends the routine at
    // once with the query's own result.
    for (const Case& c : {Case{kAccessoryPresent | kAccessoryChanged, kAccessoryNewPak},
                          Case{kAccessoryPresent | kAccessoryAddressCrcError, kAccessoryFailure},
                          Case{0, kAccessoryMissing}}) {
        SCOPED_TRACE(c.status);
        rdram.fill(kDestination, kAccessoryBlockSize, kUntouched);
        uint32_t result = 0xFFFF;
        const int events = run_over_line(
            [&](uint8_t* r, xlate_context* ctx) {
                result = game_call(r, ctx, func_80023FE0, {kSiQueue, 0, 0x40, kDestination});
            },
            [&](uint8_t* r, int event) {
                if (event == 1) {
                    garble_block_crc(r);
                } else if (event == 3) {
                    // Event 0 is the frame, 1 its garbled reply, 2 the status request and 3 the
                    // status reply.
                    report_status(r, c.status, 0);
                }
            });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(events, 4) << "one reply read and one status query";
        EXPECT_EQ(rdram.bytes(kDestination, kAccessoryBlockSize), filled(kUntouched));
    }
}

// ---- The SI access lock ------------------------------------------------------------------

TEST_F(AccessoryTransfer, FirstTakeCreatesTheLockAndASecondGiveBackChangesNothing) {
    EXPECT_EQ(rdram.u32(kSiAccessReady), 0u);
    call(func_80023A70);
    EXPECT_EQ(rdram.u32(kSiAccessReady), 1u);
    // One slot is what makes the queue a lock: it can never hold a second token.
    EXPECT_EQ(rdram.u32(kSiAccessQueue + kestrel::kOSMesgQueueMsgCount), 1u);
    EXPECT_EQ(rdram.u32(kSiAccessQueue + kestrel::kOSMesgQueueMsg), kSiAccessQueueBuffer);
    EXPECT_EQ(rdram.s32(kSiAccessQueue + kestrel::kOSMesgQueueValidCount), 0) << "the token is taken";
    call(func_80023AB4);
    call(func_80023AB4);
    EXPECT_TRUE(lock_is_free());
    // Taking it again does not create it again.
    rdram.set_u32(kSiAccessQueueBuffer, 0x77);
    call(func_80023A70);
    EXPECT_EQ(rdram.u32(kSiAccessQueue + kestrel::kOSMesgQueueMsgCount), 1u);
    EXPECT_EQ(rdram.s32(kSiAccessQueue + kestrel::kOSMesgQueueValidCount), 0);
}

TEST_F(AccessoryTransfer, ThreadAskingForTheLockWaitsUntilItIsGivenBack) {
    xlate::test::ScriptedGame game(rdram);
    // The waiter's priority must be above the holder's. It then runs as soon as it is started,
    // blocks on the empty queue, and runs again the moment the token returns.
    const xlate::test::ScriptedThread& waiter =
        game.thread("waiter", 2, kLinePriority, [&](uint8_t* r, xlate_context* ctx) {
            game.note("asks");
            game_call(r, ctx, func_80023A70, {});
            game.note("has the lock");
            // Ends the run while the holder is still inside its give-back, so "went on" stays out
            // of the trace. It would appear if the holder carried on before the waiter got the
            // lock.
            game.finish();
        });
    const xlate::test::ScriptedThread& holder =
        game.thread("holder", 1, kCallerPriority, [&](uint8_t* r, xlate_context* ctx) {
            game_call(r, ctx, func_80023A70, {});
            game.note("has the lock");
            game.start(waiter);
            game.note("gives it back");
            game_call(r, ctx, func_80023AB4, {});
            game.note("went on");
        });
    game.run([&](uint8_t*, xlate_context*) { game.start(holder); });
    EXPECT_EQ(game.trace(), (std::vector<std::string>{"holder: has the lock", "waiter: asks", "holder: gives it back",
                                                      "waiter: has the lock"}));
}

} // namespace

} // namespace brx::test
