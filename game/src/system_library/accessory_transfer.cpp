// Accessory traffic: the address and data checksums, the write and read of
// one 32-byte accessory block with their frame builders, and the accessory
// status query that tells a missing accessory from a changed one.
//
// A block transfer sends its frame once and may read the reply up to four
// times. A retry does not send the frame again: after the status query in
// between, what it reads back is that query's reply, judged as if it were
// the block's.
#include <array>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "kestrel/controller_port.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;
using xlate::rd_u8;
using xlate::wr_u32;
using xlate::wr_u8;

namespace {

// Address CRC: generator bits of x^5 + x^4 + x^2 + 1 below x^5, over the low
// 11 bits of the block address followed by five zero bits.
constexpr uint8_t kAddressGenerator = 0x15;
constexpr uint32_t kAddressCrcSteps = 16;
constexpr uint32_t kAddressTopBit = 0x400;
constexpr uint8_t kAddressCrcMask = 0x1F;
constexpr uint32_t kAddressFieldShift = 5;
// Data CRC: x^8 + x^7 + x^2 + 1 below x^8, over the 32 bytes followed by
// eight zero bits (the pass with no byte).
constexpr uint8_t kDataPolynomial = 0x85;

// AccessoryFrame request bytes: write sends command, address and data and
// gets the data CRC back; read sends command and address and gets data and
// CRC back.
constexpr uint8_t kFrameFiller = 0xFF;
constexpr uint8_t kWriteTx = 3 + kAccessoryBlockSize;
constexpr uint8_t kWriteRx = 1;
constexpr uint8_t kReadTx = 3;
constexpr uint8_t kReadRx = kAccessoryBlockSize + 1;
constexpr uint8_t kSkipChannel = 0x00;
// The frame's last byte carries nothing; the port skips 0xFF as filler.
constexpr uint32_t kFramePadding = AccessoryFrame::size - 1;

// Blocks 1 to 6 hold the pak's identity copies: written only when forced.
constexpr uint32_t kIdentityFirstBlock = 1;
constexpr uint32_t kIdentityLastBlock = 6;
constexpr uint8_t kForceWrite = 1;
// Reply reads after the first one when the data CRC keeps failing.
constexpr int kReplyRetries = 2;

// The block routines' frame: the copy of the reply.
constexpr uint32_t kTransferFrame = 0x60;
constexpr uint32_t kTransferReply = 0x20;
// The status query's frame: the received word, the four records, the pattern.
constexpr uint32_t kQueryFrame = 0x40;
constexpr uint32_t kQueryReceived = 0x18;
constexpr uint32_t kQueryStatuses = 0x20;
constexpr uint32_t kQueryPattern = 0x30;

void transfer_and_wait(uint8_t* rdram, xlate_context* ctx, int32_t direction, uint32_t queue, uint32_t received) {
    call(xlate::os::osSiRawStartDma, rdram, ctx, static_cast<uint32_t>(direction), kAccessoryPifBuffer);
    call(xlate::os::osRecvMesg, rdram, ctx, queue, received, kestrel::kMesgBlock);
}

// Clears the accessory buffer and places the frame at byte `channel`, behind
// one skip byte per lower channel, with the end marker after it.
void place_frame(uint8_t* rdram, int32_t channel, const std::array<uint8_t, AccessoryFrame::size>& frame) {
    for (uint32_t word = 0; word < kPifBufferWords; word++) {
        wr_u32(rdram, kAccessoryPifBuffer + 4 * word, 0);
    }
    wr_u32(rdram, kAccessoryPifBuffer + kPifStatusWord, 1);
    uint32_t p = kAccessoryPifBuffer;
    for (int32_t skipped = 0; skipped < channel; skipped++) {
        wr_u8(rdram, p++, kSkipChannel);
    }
    for (uint8_t byte : frame) {
        wr_u8(rdram, p++, byte);
    }
    wr_u8(rdram, p, kPifEndMarker);
}

std::array<uint8_t, AccessoryFrame::size> frame_head(uint8_t* rdram, xlate_context* ctx, uint8_t tx, uint8_t rx,
                                                     uint8_t command, uint32_t block) {
    std::array<uint8_t, AccessoryFrame::size> frame{};
    frame[0] = kFrameFiller;
    frame[AccessoryFrame::tx.offset] = tx;
    frame[AccessoryFrame::rx.offset] = rx;
    frame[AccessoryFrame::command.offset] = command;
    const uint32_t crc = call(func_80023AE0, rdram, ctx, block);
    const auto field = static_cast<uint16_t>(((block & 0xFFFF) << kAddressFieldShift) | crc);
    frame[AccessoryFrame::address[0].offset] = static_cast<uint8_t>(field >> 8);
    frame[AccessoryFrame::address[1].offset] = static_cast<uint8_t>(field);
    frame[AccessoryFrame::data_crc.offset] = kFrameFiller;
    frame[kFramePadding] = kFrameFiller;
    return frame;
}

// The reply of the channel's frame, copied into the routine's frame; true
// when the port flagged the channel.
bool copy_reply(uint8_t* rdram, uint32_t channel, uint32_t reply) {
    for (uint32_t i = 0; i < AccessoryFrame::size; i++) {
        wr_u8(rdram, reply + i, rd_u8(rdram, kAccessoryPifBuffer + channel + i));
    }
    return (xlate::read(rdram, reply, AccessoryFrame::rx) & kFrameErrorBits) != 0;
}

enum class Direction { Write, Read };

// The reply loop both block routines share, after the frame went out: data
// CRC mismatches are checked against the accessory's status and retried.
uint32_t collect_reply(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, Direction direction, uint32_t queue,
                       uint32_t channel, uint32_t data) {
    const uint32_t reply = stack.at(kTransferReply);
    int retries = kReplyRetries;
    uint32_t result;
    do {
        transfer_and_wait(rdram, ctx, kestrel::kSiReadFromPort, queue, 0);
        if (copy_reply(rdram, channel, reply)) {
            result = kAccessoryMissing;
        } else if (call(func_80023B90, rdram, ctx,
                        direction == Direction::Write ? data : xlate::address_of(reply, AccessoryFrame::data)) ==
                   xlate::read(rdram, reply, AccessoryFrame::data_crc)) {
            if (direction == Direction::Read) {
                for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
                    wr_u8(rdram, data + i, xlate::read(rdram, reply, AccessoryFrame::data, i));
                }
            }
            result = kAccessoryDone;
        } else {
            result = call(func_80024370, rdram, ctx, queue, channel);
            if (result != kAccessoryDone) {
                break;
            }
            result = kAccessoryFailure;
        }
    } while (result == kAccessoryFailure && retries-- >= 0);
    return result;
}

} // namespace

// The five check bits of an accessory address field for block a0.
extern "C" void func_80023AE0(uint8_t*, xlate_context* ctx) {
    uint32_t a = arg(ctx, 0) & 0xFFFF;
    uint8_t crc = 0;
    for (uint32_t step = 0; step < kAddressCrcSteps; step++) {
        const uint8_t mask = (crc & 0x10) != 0 ? kAddressGenerator : 0;
        crc = static_cast<uint8_t>(crc << 1);
        if ((a & kAddressTopBit) != 0) {
            crc |= 1;
        }
        a = (a << 1) & 0xFFFF;
        crc ^= mask;
    }
    ctx->r2 = crc & kAddressCrcMask;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023AE0, 0xB0, func_80023AE0);

// The check byte of the 32 data bytes at a0.
extern "C" void func_80023B90(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t data = arg(ctx, 0);
    uint8_t crc = 0;
    for (uint32_t i = 0; i <= kAccessoryBlockSize; i++) {
        for (int bit = 7; bit >= 0; bit--) {
            const uint8_t mask = (crc & 0x80) != 0 ? kDataPolynomial : 0;
            crc = static_cast<uint8_t>(crc << 1);
            if (i < kAccessoryBlockSize && ((rd_u8(rdram, data + i) >> bit) & 1) != 0) {
                crc |= 1;
            }
            crc ^= mask;
        }
    }
    ctx->r2 = crc;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023B90, 0xD0, func_80023B90);

// Writes the 32 bytes at a3 to block a2 of the accessory on channel a1; the
// identity blocks only with the force flag at sp + 0x10.
extern "C" void func_80023C60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t channel = arg(ctx, 1);
    const uint32_t block = arg(ctx, 2) & 0xFFFF;
    const uint32_t data = arg(ctx, 3);
    const auto force = static_cast<uint8_t>(stack_word(rdram, ctx, 0));
    if (force != kForceWrite && block >= kIdentityFirstBlock && block <= kIdentityLastBlock) {
        ctx->r2 = kAccessoryDone;
        return;
    }
    const StackFrame stack(ctx, kTransferFrame);
    call(func_80023A70, rdram, ctx);
    xlate::write(rdram, kLastControllerCommand, kCommandAccessoryWrite);
    call(func_80023E64, rdram, ctx, channel, block, data);
    transfer_and_wait(rdram, ctx, kestrel::kSiWriteToPort, queue, 0);
    const uint32_t result = collect_reply(rdram, ctx, stack, Direction::Write, queue, channel, data);
    call(func_80023AB4, rdram, ctx);
    ctx->r2 = xlate::n64_reg(result);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023C60, 0x204, func_80023C60);

// The write frame for channel a0, block a1, the 32 bytes at a2.
extern "C" void func_80023E64(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const auto channel = static_cast<int32_t>(arg(ctx, 0));
    const uint32_t block = arg(ctx, 1);
    const uint32_t data = arg(ctx, 2);
    auto accessory_frame = frame_head(rdram, ctx, kWriteTx, kWriteRx, kCommandAccessoryWrite, block);
    for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
        accessory_frame[AccessoryFrame::data[i].offset] = rd_u8(rdram, data + i);
    }
    place_frame(rdram, channel, accessory_frame);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023E64, 0x17C, func_80023E64);

// Reads block a2 of the accessory on channel a1 into the 32 bytes at a3.
extern "C" void func_80023FE0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t channel = arg(ctx, 1);
    const uint32_t block = arg(ctx, 2);
    const uint32_t destination = arg(ctx, 3);
    const StackFrame stack(ctx, kTransferFrame);
    call(func_80023A70, rdram, ctx);
    xlate::write(rdram, kLastControllerCommand, kCommandAccessoryRead);
    call(func_800241FC, rdram, ctx, channel, block);
    transfer_and_wait(rdram, ctx, kestrel::kSiWriteToPort, queue, 0);
    const uint32_t result = collect_reply(rdram, ctx, stack, Direction::Read, queue, channel, destination);
    call(func_80023AB4, rdram, ctx);
    ctx->r2 = xlate::n64_reg(result);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023FE0, 0x21C, func_80023FE0);

// The read frame for channel a0, block a1.
extern "C" void func_800241FC(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const auto channel = static_cast<int32_t>(arg(ctx, 0));
    const uint32_t block = arg(ctx, 1);
    auto accessory_frame = frame_head(rdram, ctx, kReadTx, kReadRx, kCommandAccessoryRead, block);
    for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
        accessory_frame[AccessoryFrame::data[i].offset] = kFrameFiller;
    }
    place_frame(rdram, channel, accessory_frame);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800241FC, 0x174, func_800241FC);

// The state of the accessory on channel a1, from a fresh status query on the
// SI queue a0. The caller holds the lock.
extern "C" void func_80024370(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kQueryFrame);
    const uint32_t queue = arg(ctx, 0);
    const uint32_t channel = arg(ctx, 1);
    call(func_8001AF00, rdram, ctx, kCommandStatus);
    transfer_and_wait(rdram, ctx, kestrel::kSiWriteToPort, queue, stack.at(kQueryReceived));
    transfer_and_wait(rdram, ctx, kestrel::kSiReadFromPort, queue, stack.at(kQueryReceived));
    call(func_8001AFFC, rdram, ctx, stack.at(kQueryPattern), stack.at(kQueryStatuses));
    const uint32_t record = stack.at(kQueryStatuses) + channel * ControllerStatus::size;
    const uint8_t status = xlate::read(rdram, record, ControllerStatus::status);
    const uint8_t error = xlate::read(rdram, record, ControllerStatus::error);
    constexpr uint8_t kPresentAndChanged = kAccessoryPresent | kAccessoryChanged;
    uint32_t result;
    if ((status & kPresentAndChanged) == kPresentAndChanged) {
        result = kAccessoryNewPak;
    } else if (error != kChannelAnswered || (status & kAccessoryPresent) == 0) {
        result = kAccessoryMissing;
    } else if ((status & kAccessoryAddressCrcError) != 0) {
        result = kAccessoryFailure;
    } else {
        result = kAccessoryDone;
    }
    ctx->r2 = result;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80024370, 0x110, func_80024370);
