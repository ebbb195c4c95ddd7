// The controller requests end to end: request blocks as the game builds
// them, run by the real controller port against scripted controllers, and
// the records the unpackers make of the answers.
#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/engine/pads_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "serial_fixture.h"

namespace brx::test {

namespace {

using namespace brx::syslib;

constexpr uint32_t kStatuses = kTestRecords;
constexpr uint32_t kPads = kTestRecords + 0x100;
constexpr uint32_t kPattern = kTestRecords + 0x200;
// Records are filled with this value before an unpacker runs. A byte that still holds it was left
// alone, which is how the tests tell a kept field from one written as 0.
constexpr uint8_t kUnwritten = 0xEE;

// A 64-byte command block: the given bytes, zeros up to the status word, and
// the status word.
Bytes pif_block(const std::vector<Bytes>& parts, uint32_t status_word) {
    Bytes out;
    for (const Bytes& p : parts) {
        out.insert(out.end(), p.begin(), p.end());
    }
    // Four frames of 8 bytes and the end marker take 33 bytes, so 27 zeros follow before the
    // status word at byte 60. Longer parts would be cut off here without notice.
    out.resize(kPifStatusWord, 0);
    // The status word goes out high byte first, as the N64 stores it: 1 becomes 00 00 00 01.
    for (int shift = 24; shift >= 0; shift -= 8) {
        out.push_back(static_cast<uint8_t>(status_word >> shift));
    }
    return out;
}

const Bytes kStatusRequest = {0xFF, 0x01, 0x03, 0x00, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kButtonRequest = {0xFF, 0x01, 0x04, 0x01, 0xFF, 0xFF, 0xFF, 0xFF};
const Bytes kEnd = {0xFE};

class SerialRequests : public SerialTest {
protected:
    // Setting the count also resets the last command, so the next query or read after this call
    // sends its request block.
    void poll_channels(uint32_t count) { call(func_800176A0, {count}); }

    // The pads the port reads from the scripted controllers.
    std::array<kestrel::PadState, kestrel::kControllerPorts> port_pads() {
        // The expected values come from the port itself, so the tests need not repeat how it turns
        // the float stick positions into signed bytes.
        std::array<kestrel::PadState, kestrel::kControllerPorts> pads{};
        kestrel::get_controller_inputs(pads);
        return pads;
    }
};

TEST_F(SerialRequests, ChannelCountIsCappedAtFourAndForcesTheNextRequest) {
    struct Case {
        uint32_t argument;
        uint8_t polled;
    };
    // Only the low byte of the argument counts, and it is cut before the cap: 0x102 becomes 2,
    // where capping first would give 4. The byte is taken as unsigned, since 0xFF gives 4.
    for (const Case& c : {Case{0, 0}, Case{3, 3}, Case{4, 4}, Case{5, 4}, Case{0xFF, 4}, Case{0x102, 2}}) {
        SCOPED_TRACE(c.argument);
        // A real command is put here before each call, so the kCommandNone checked below must have
        // been written by that call.
        xlate::write(rdram, kLastControllerCommand, kCommandReadButtons);
        EXPECT_EQ(call(func_800176A0, {c.argument}).v0, 0u);
        EXPECT_EQ(xlate::read(rdram, kPolledChannelCount), c.polled);
        EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandNone);
    }
    // Each call gave the lock back: its one token is waiting.
    kestrel::deliver_external_messages(rdram);
    // A count of 0 would mean that a call kept the lock and the next routine would block on it; 2
    // would mean that a token was given back twice.
    EXPECT_EQ(rdram.u32(kSiAccessQueue + kestrel::kOSMesgQueueValidCount), 1u);
}

TEST_F(SerialRequests, BuildersWriteOneFramePerPolledChannelThenTheEndMarker) {
    struct Case {
        const char* name;
        uint32_t channels;
        xlate_func_t* builder;
        uint32_t command;
        uint32_t buffer;
        Bytes expected;
    };
    // The case with command 0x107 expects this frame: the builder keeps only the low byte, 7.
    const Bytes status_7 = {0xFF, 0x01, 0x03, 0x07, 0xFF, 0xFF, 0xFF, 0xFF};
    const std::vector<Case> cases = {
        {"no channel", 0, func_800175A8, 0, kControllerPifBuffer, pif_block({kEnd}, 1)},
        {"status, two", 2, func_800175A8, 0, kControllerPifBuffer, pif_block({kStatusRequest, kStatusRequest, kEnd}, 1)},
        {"status command", 1, func_800175A8, 0x107, kControllerPifBuffer, pif_block({status_7, kEnd}, 1)},
        {"buttons, four", 4, func_80017E9C, 0, kControllerPifBuffer,
         pif_block({kButtonRequest, kButtonRequest, kButtonRequest, kButtonRequest, kEnd}, 1)},
        {"accessory buffer", 3, func_8001AF00, 0, kAccessoryPifBuffer,
         pif_block({kStatusRequest, kStatusRequest, kStatusRequest, kEnd}, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        xlate::write(rdram, kPolledChannelCount, static_cast<uint8_t>(c.channels));
        // The buffer starts full of 0xAA and is compared over its whole length, so the builder
        // must also write the zeros after the end marker.
        rdram.fill(c.buffer, kPifBufferSize, 0xAA);
        call(c.builder, {c.command});
        EXPECT_EQ(rdram.bytes(c.buffer, kPifBufferSize), c.expected);
    }
    // Only the accessory builder notes its command.
    xlate::write(rdram, kLastControllerCommand, kCommandAccessoryWrite);
    call(func_800175A8, {0});
    call(func_80017E9C);
    EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandAccessoryWrite);
    // The other two builders leave the last command as it was, so their callers have to record it
    // themselves.
    call(func_8001AF00, {0x05});
    EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), 0x05);
}

TEST_F(SerialRequests, StatusQueryReportsTheScriptedControllersAndLeavesSilentOnesAlone) {
    scripted_input().ports[1].answers = false;
    poll_channels(4);
    rdram.fill(kStatuses, 16, kUnwritten);

    EXPECT_EQ(call(func_80017F90, {kSiQueue}).v0, 0u);
    // A query makes two transfers, the request and the read-back. The routine receives the message
    // of the first itself and leaves the second, which must arrive before the answers are
    // unpacked.
    EXPECT_EQ(take_si_messages(), 1) << "the read-back's message is the caller's";
    call(func_800174D8, {kPattern, kStatuses});

    // One bit per channel, channel 0 lowest. Channel 1 is silent, so bits 0, 2 and 3 are set.
    EXPECT_EQ(rdram.u8(kPattern), 0b1101);
    struct Expected {
        uint16_t type;
        uint8_t status;
        uint8_t error;
    };
    // For the silent channel only the error field is written; type and status keep the fill value.
    // Port 0 alone has an accessory, set up by the fixture.
    const Expected expected[] = {
        {0x0005, kAccessoryPresent, kChannelAnswered},
        {0xEEEE, kUnwritten, kChannelNoResponse},
        {0x0005, 0, kChannelAnswered},
        {0x0005, 0, kChannelAnswered},
    };
    for (uint32_t ch = 0; ch < 4; ch++) {
        SCOPED_TRACE(ch);
        const uint32_t record = kStatuses + ch * ControllerStatus::size;
        EXPECT_EQ(xlate::read(rdram, record, ControllerStatus::type), expected[ch].type);
        EXPECT_EQ(xlate::read(rdram, record, ControllerStatus::status), expected[ch].status);
        EXPECT_EQ(xlate::read(rdram, record, ControllerStatus::error), expected[ch].error);
    }

    // The status-array form keeps its pattern to itself.
    rdram.fill(kStatuses, 16, kUnwritten);
    // This form takes only the array's address, so the marked byte must survive the call.
    rdram.set_u8(kPattern, kUnwritten);
    call(func_80018014, {kStatuses});
    EXPECT_EQ(xlate::read(rdram, kStatuses, ControllerStatus::type), 0x0005);
    EXPECT_EQ(xlate::read(rdram, kStatuses, ControllerStatus::error), kChannelAnswered);
    EXPECT_EQ(rdram.u8(kPattern), kUnwritten);
}

TEST_F(SerialRequests, ButtonReadGivesThePortsPadsAndKeepsFieldsOfSilentChannels) {
    // Assigning a whole controller resets the fields not named, so port 0 answers but loses the
    // accessory the fixture gave it.
    scripted_input().ports[0] = {.buttons = 0x8001, .x = 1.0f, .y = 0.0f};
    scripted_input().ports[1] = {.buttons = 0x0000};
    scripted_input().ports[2].answers = false;
    scripted_input().ports[3] = {.buttons = 0x1234, .x = -0.5f, .y = 0.5f};
    const auto expected = port_pads();
    poll_channels(4);
    rdram.fill(kPads, 4 * ControllerPad::size, kUnwritten);

    EXPECT_EQ(call(func_80017D30, {kSiQueue}).v0, 0u);
    EXPECT_EQ(take_si_messages(), 1);
    call(func_80017DF4, {kPads});

    for (uint32_t ch = 0; ch < 4; ch++) {
        SCOPED_TRACE(ch);
        const uint32_t pad = kPads + ch * ControllerPad::size;
        const bool answered = ch != 2;
        EXPECT_EQ(xlate::read(rdram, pad, ControllerPad::error), answered ? kChannelAnswered : kChannelNoResponse);
        EXPECT_EQ(xlate::read(rdram, pad, ControllerPad::buttons), answered ? expected[ch].buttons : 0xEEEE);
        EXPECT_EQ(xlate::read(rdram, pad, ControllerPad::stick_x),
                  answered ? expected[ch].stick_x : int8_t(kUnwritten));
        // The stick fields are signed, so an untouched 0xEE reads as -18 and the expected value
        // needs the same conversion.
        EXPECT_EQ(xlate::read(rdram, pad, ControllerPad::stick_y),
                  answered ? expected[ch].stick_y : int8_t(kUnwritten));
        EXPECT_EQ(rdram.u8(pad + ControllerPad::size - 1), kUnwritten) << "padding";
    }
    // 0x8001 differs when its bytes are swapped (0x0180), so this catches a wrong byte order even
    // if the port's own pads had it too.
    EXPECT_EQ(xlate::read(rdram, kPads, ControllerPad::buttons), 0x8001) << "buttons high byte first";
    EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandReadButtons);
}

TEST_F(SerialRequests, RequestBlockIsSentOnlyWhenAnotherCommandCameBetween) {
    // Only a transfer that runs a block raises the poll count. A read-back does not, so each step
    // counts as 1 if its request was sent and 0 if it was skipped.
    struct Step {
        const char* what;
        std::function<void()> run;
        int requests; // blocks the port ran
    };
    const uint32_t q = kSiQueue;
    // The steps depend on their order, since each one is judged against the command the step
    // before it left. Setting the channel count sends nothing itself but makes the following query
    // send again.
    const std::vector<Step> steps = {
        {"first query", [&] { call(func_80017F90, {q}); }, 1},
        {"query again", [&] { call(func_80017F90, {q}); }, 0},
        {"button read", [&] { call(func_80017D30, {q}); }, 1},
        {"read again", [&] { call(func_80017D30, {q}); }, 0},
        {"query after a read", [&] { call(func_80017F90, {q}); }, 1},
        {"channel count", [&] { poll_channels(4); }, 0},
        {"query after the count", [&] { call(func_80017F90, {q}); }, 1},
        {"accessory block read", [&] { call(func_80023FE0, {q, 0, 0x40, kPads}); }, 1},
        {"query after the accessory", [&] { call(func_80017F90, {q}); }, 1},
    };
    poll_channels(4);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        const int before = polls();
        s.run();
        EXPECT_EQ(polls() - before, s.requests);
        // Takes the read-back message a step leaves, so that it cannot be received by the next
        // routine or pile up in the queue of eight slots.
        take_si_messages();
    }
    // A query without its request still unpacks the answers in the port.
    call(func_80017F90, {q});
    call(func_80018014, {kStatuses});
    EXPECT_EQ(xlate::read(rdram, kStatuses, ControllerStatus::type), 0x0005);
}

TEST_F(SerialRequests, PluggedTestQueriesThreeTimesAndFindsThePortsAccessory) {
    scripted_input().ports[3].answers = false;
    poll_channels(4);
    rdram.set_u8(kPattern, kUnwritten);
    EXPECT_EQ(call(func_8001AD60, {kSiQueue, kPattern}).v0, 0u);
    EXPECT_EQ(rdram.u8(kPattern), 0b0001) << "only port 0 carries an accessory";
    EXPECT_EQ(polls(), 3);
    EXPECT_EQ(take_si_messages(), 0) << "every transfer was waited for";
    EXPECT_EQ(xlate::read(rdram, kLastControllerCommand), kCommandStatus);

    // With no channel polled, every channel (of none) reports the CRC bit:
    // one query, and no pattern.
    poll_channels(0);
    // The count runs on from the first half of the test, so the check uses the difference.
    const int before = polls();
    rdram.set_u8(kPattern, kUnwritten);
    call(func_8001AD60, {kSiQueue, kPattern});
    EXPECT_EQ(polls() - before, 1);
    EXPECT_EQ(rdram.u8(kPattern), 0);
    EXPECT_EQ(rdram.bytes(kAccessoryPifBuffer, kPifBufferSize), pif_block({kEnd}, 1));
}

TEST_F(SerialRequests, NoPolledChannelUnpacksNothing) {
    poll_channels(0);
    call(func_80017F90, {kSiQueue});
    take_si_messages();
    rdram.fill(kStatuses, 16, kUnwritten);
    rdram.set_u8(kPattern, kUnwritten);
    call(func_800174D8, {kPattern, kStatuses});
    // The pattern is still written, as 0, while the status records stay untouched.
    EXPECT_EQ(rdram.u8(kPattern), 0);
    EXPECT_EQ(rdram.bytes(kStatuses, 16), Bytes(16, kUnwritten));
}

TEST_F(SerialRequests, PluggedTestStopsAtOnceWhenEveryChannelReportsTheCrcBit) {
    poll_channels(2);
    // A pak on each channel that reports an address CRC error.
    const int events = run_over_line(
        [&](uint8_t* r, xlate_context* ctx) {
            // The routine runs on a game thread here, because it has to block until the line
            // thread has changed a reply and passed the event on.
            EXPECT_EQ(game_call(r, ctx, func_8001AD60, {kSiQueue, kPattern}), 0u);
        },
        [](uint8_t* r, int event) {
            // Event 0 belongs to the request and event 1 to the read-back. The answers are in
            // RDRAM only at the odd events, so a change made at event 0 would be overwritten by
            // the read-back.
            if (event % 2 == 1) {
                for (uint32_t ch = 0; ch < 2; ch++) {
                    // Byte 2 of the answer is the status byte, after the two bytes of the type.
                    // Both channels must report the error for the test to stop early.
                    xlate::write(r, kAccessoryPifBuffer + ch * ControllerFrame::size, ControllerFrame::answer, 2,
                                 kAccessoryPresent | kAccessoryAddressCrcError);
                }
            }
        });
    // Three queries, as in the test with ordinary answers, would give six events.
    EXPECT_EQ(events, 2) << "one query: its request and its read-back";
    // Both bits are set, so a channel with the CRC bit still counts as having an accessory.
    EXPECT_EQ(rdram.u8(kPattern), 0b11);
}

} // namespace

} // namespace brx::test
