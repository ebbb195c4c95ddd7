// The Rumble Pak: the probe that tells it from other accessories and
// prepares the channel's motor blocks, the two motor commands, and the block
// builder.
//
// A Rumble Pak answers 0x80 at its identity block once 0x80 has been
// written there. A motor command succeeds when the pak confirms, by its CRC
// of the data it received, exactly the prepared data.
#include "game/system_library/rumble_pak.h"

#include <array>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/pak_records.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "kestrel/controller_port.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;
using xlate::rd_s32;
using xlate::rd_u8;
using xlate::rd_u32;
using xlate::wr_u8;
using xlate::wr_u32;

namespace {

constexpr uint32_t kMotorBlockStride = kPifBufferSize;
constexpr uint8_t kProbePattern = 0x80;
constexpr uint8_t kMotorOn = 0x01;
constexpr uint8_t kMotorOff = 0x00;
// The pak's CRC of 32 bytes of kMotorOn and of kMotorOff.
constexpr uint8_t kMotorOnCrc = 0xEB;
constexpr uint8_t kMotorOffCrc = 0x00;
// The probe leaves a bank that matches none, so the Controller Pak routines
// select theirs on their next access.
constexpr uint8_t kNoBank = 0x80;
constexpr uint32_t kNoForce = 0;

// AccessoryFrame of a block write: filler, 35 bytes sent, 1 expected, the
// write command; the CRC byte asks for the pak's answer.
constexpr uint8_t kFrameFiller = 0xFF;
constexpr uint8_t kWriteTx = 3 + kAccessoryBlockSize;
constexpr uint8_t kWriteRx = 1;
constexpr uint8_t kSkipChannel = 0x00;
// Carries nothing; the port walks past 0xFF as filler on the same channel.
constexpr uint8_t kFramePadding = 0xFF;
constexpr uint32_t kFramePaddingOffset = AccessoryFrame::size - 1;
constexpr uint32_t kAddressFieldShift = 5;
constexpr uint32_t kErrorShift = 4;

// The probe's frame: the force flag at sp + 0x10, the 32-byte work buffer.
constexpr uint32_t kProbeFrame = 0x48;
constexpr uint32_t kProbeBuffer = 0x20;

uint32_t motor_block(uint32_t blocks, int32_t channel) {
    return blocks + static_cast<uint32_t>(channel) * kMotorBlockStride;
}

void fill(uint8_t* rdram, uint32_t address, uint32_t count, uint8_t value) {
    for (uint32_t i = 0; i < count; i++) {
        wr_u8(rdram, address + i, value);
    }
}

uint32_t write_identity(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t queue, int32_t channel) {
    stack.set_argument(rdram, 0, kNoForce);
    return call(func_80023C60, rdram, ctx, queue, static_cast<uint32_t>(channel), kRumbleProbeBlock,
                stack.at(kProbeBuffer));
}

// One motor command: the channel's prepared block out, the answer back into
// the accessory buffer, the channel's error bits, then the pak's CRC.
uint32_t send_motor_block(uint8_t* rdram, xlate_context* ctx, uint32_t blocks, uint8_t expected_crc) {
    const uint32_t handle = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    call(func_80023A70, rdram, ctx);
    xlate::write(rdram, kLastControllerCommand, kCommandAccessoryWrite);

    const uint32_t queue = xlate::read(rdram, handle, PakHandle::queue);
    const int32_t channel = xlate::read(rdram, handle, PakHandle::channel);
    call(xlate::os::osSiRawStartDma, rdram, ctx, static_cast<uint32_t>(kestrel::kSiWriteToPort),
         motor_block(blocks, channel));
    call(xlate::os::osRecvMesg, rdram, ctx, queue, 0, kestrel::kMesgBlock);
    call(xlate::os::osSiRawStartDma, rdram, ctx, static_cast<uint32_t>(kestrel::kSiReadFromPort), kAccessoryPifBuffer);
    call(xlate::os::osRecvMesg, rdram, ctx, queue, 0, kestrel::kMesgBlock);

    const uint32_t reply = kAccessoryPifBuffer + static_cast<uint32_t>(channel);
    uint32_t result = (xlate::read(rdram, reply, AccessoryFrame::rx) & kFrameErrorBits) >> kErrorShift;
    if (result == 0 && xlate::read(rdram, reply, AccessoryFrame::data_crc) != expected_crc) {
        result = kAccessoryFailure;
    }
    call(func_80023AB4, rdram, ctx);
    return result;
}

} // namespace

// Motor off: v0 = 0, the channel's error value, or 4 unconfirmed.
extern "C" void func_80017710(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(send_motor_block(rdram, ctx, kMotorStopBlocks, kMotorOffCrc));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80017710, 0x168, func_80017710);

// Motor on: v0 = 0, the channel's error value, or 4 unconfirmed.
extern "C" void func_80017878(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(send_motor_block(rdram, ctx, kMotorStartBlocks, kMotorOnCrc));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80017878, 0x16C, func_80017878);

// Builds the command block that writes 32 bytes at one accessory block of a
// channel.
extern "C" void func_800179E4(uint8_t* rdram, xlate_context* ctx) {
    const auto channel = static_cast<int32_t>(arg(ctx, 0));
    const auto block_address = static_cast<uint16_t>(arg(ctx, 1));
    const uint32_t data = arg(ctx, 2);
    const uint32_t block = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);

    for (uint32_t word = 0; word < kPifBufferWords - 1; word++) {
        wr_u32(rdram, block + 4 * word, 0);
    }
    wr_u32(rdram, block + kPifStatusWord, 1);

    const uint32_t crc = call(func_80023AE0, rdram, ctx, block_address);
    const auto field = static_cast<uint16_t>((static_cast<uint32_t>(block_address) << kAddressFieldShift) | crc);
    std::array<uint8_t, AccessoryFrame::size> frame{};
    frame[0] = kFrameFiller;
    frame[AccessoryFrame::tx.offset] = kWriteTx;
    frame[AccessoryFrame::rx.offset] = kWriteRx;
    frame[AccessoryFrame::command.offset] = kCommandAccessoryWrite;
    frame[AccessoryFrame::address[0].offset] = static_cast<uint8_t>(field >> 8);
    frame[AccessoryFrame::address[1].offset] = static_cast<uint8_t>(field);
    for (uint32_t i = 0; i < kAccessoryBlockSize; i++) {
        frame[AccessoryFrame::data[i].offset] = rd_u8(rdram, data + i);
    }
    frame[AccessoryFrame::data_crc.offset] = kFrameFiller;
    frame[kFramePaddingOffset] = kFramePadding;

    uint32_t p = block;
    for (int32_t skipped = 0; skipped < channel; skipped++) {
        wr_u8(rdram, p++, kSkipChannel);
    }
    for (const uint8_t byte : frame) {
        wr_u8(rdram, p++, byte);
    }
    wr_u8(rdram, p, kPifEndMarker);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800179E4, 0x17C, func_800179E4);

// The Rumble Pak probe: v0 = 0 with the channel's motor blocks prepared, 11
// for another accessory, or the failing transfer's result.
extern "C" void func_80017B60(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t queue = arg(ctx, 0);
    const uint32_t handle = arg(ctx, 1);
    const auto channel = static_cast<int32_t>(arg(ctx, 2));
    xlate::write(rdram, handle, PakHandle::queue, queue);
    xlate::write(rdram, handle, PakHandle::channel, static_cast<uint32_t>(channel));
    xlate::write(rdram, handle, PakHandle::status, 0);
    xlate::write(rdram, handle, PakHandle::active_bank, kNoBank);

    const StackFrame stack(ctx, kProbeFrame);
    const uint32_t buffer = stack.at(kProbeBuffer);
    fill(rdram, buffer, kAccessoryBlockSize, kProbePattern);

    // A pak that reports itself new or changed gets the pattern once more.
    uint32_t result = write_identity(rdram, ctx, stack, queue, channel);
    if (result == kAccessoryNewPak) {
        result = write_identity(rdram, ctx, stack, queue, channel);
    }
    if (result != kAccessoryDone) {
        ctx->r2 = xlate::n64_reg(result);
        return;
    }
    result = call(func_80023FE0, rdram, ctx, queue, static_cast<uint32_t>(channel), kRumbleProbeBlock, buffer);
    if (result == kAccessoryNewPak) {
        result = kAccessoryFailure;
    }
    if (result != kAccessoryDone) {
        ctx->r2 = xlate::n64_reg(result);
        return;
    }
    if (rd_u8(rdram, buffer + kAccessoryBlockSize - 1) != kProbePattern) {
        ctx->r2 = xlate::n64_reg(kNotRumblePak);
        return;
    }

    fill(rdram, kMotorStartData, kAccessoryBlockSize, kMotorOn);
    fill(rdram, kMotorStopData, kAccessoryBlockSize, kMotorOff);
    call(func_800179E4, rdram, ctx, static_cast<uint32_t>(channel), kRumbleMotorBlock, kMotorStartData,
         motor_block(kMotorStartBlocks, channel));
    call(func_800179E4, rdram, ctx, static_cast<uint32_t>(channel), kRumbleMotorBlock, kMotorStopData,
         motor_block(kMotorStopBlocks, channel));
    ctx->r2 = xlate::n64_reg(kAccessoryDone);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80017B60, 0x1D0, func_80017B60);
