// The controller requests of the serial bus: the status query and the button
// read over the controller buffer, the accessory-plugged test over the
// accessory buffer, and the builders and unpackers behind them.
//
// A request block stays in the port until another command replaces it, so a
// query that follows a query (or a read that follows a read) only reads the
// answers back; every other command leaves its own number in
// kLastControllerCommand and makes the next request send its block again.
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
using xlate::wr_u16;
using xlate::wr_u32;
using xlate::wr_u8;

namespace {

// Request bytes of a ControllerFrame: filler, one byte sent, the answer's
// length, the command, then four answer bytes the port overwrites.
constexpr uint8_t kFrameFiller = 0xFF;
constexpr uint8_t kRequestTx = 1;
constexpr uint8_t kStatusRx = 3;
constexpr uint8_t kButtonsRx = 4;
// What the button read leaves in its buffer's words before the read-back.
constexpr uint32_t kEmptyAnswerWord = 0x000000FF;
constexpr uint8_t kCommandMask = 0xFF;
// How many status queries the accessory-plugged test makes at most.
constexpr int kPluggedQueries = 3;

// The unpackers' frames: a pattern byte, and the plugged test's four records.
constexpr uint32_t kUnpackFrame = 0x20;
constexpr uint32_t kUnpackPattern = 0x1F;
constexpr uint32_t kPluggedFrame = 0x30;
constexpr uint32_t kPluggedStatuses = 0x18;
constexpr uint32_t kPluggedPattern = 0x28;

uint8_t polled_channels(const uint8_t* rdram) {
    return xlate::read(rdram, kPolledChannelCount);
}

uint32_t frame_of(uint32_t buffer, uint32_t channel) {
    return buffer + channel * ControllerFrame::size;
}

// 0 when the channel answered, else kChannelNoResponse or kChannelOverrun.
uint8_t channel_error(const uint8_t* rdram, uint32_t frame) {
    return static_cast<uint8_t>((xlate::read(rdram, frame, ControllerFrame::rx) & kFrameErrorBits) >> 4);
}

void raw_transfer_and_wait(uint8_t* rdram, xlate_context* ctx, int32_t direction, uint32_t buffer, uint32_t queue) {
    call(xlate::os::osSiRawStartDma, rdram, ctx, static_cast<uint32_t>(direction), buffer);
    call(xlate::os::osRecvMesg, rdram, ctx, queue, 0, kestrel::kMesgBlock);
}

uint32_t raw_read_back(uint8_t* rdram, xlate_context* ctx, uint32_t buffer) {
    return call(xlate::os::osSiRawStartDma, rdram, ctx, static_cast<uint32_t>(kestrel::kSiReadFromPort), buffer);
}

// One request frame per polled channel, then the end marker; the status word
// says the block carries commands.
void build_requests(uint8_t* rdram, uint32_t buffer, uint8_t rx, uint8_t command) {
    for (uint32_t word = 0; word < kPifBufferWords; word++) {
        wr_u32(rdram, buffer + 4 * word, 0);
    }
    wr_u32(rdram, buffer + kPifStatusWord, 1);
    const uint8_t channels = polled_channels(rdram);
    uint32_t p = buffer;
    for (uint32_t channel = 0; channel < channels; channel++) {
        const uint8_t frame[ControllerFrame::size] = {kFrameFiller, kRequestTx,   rx,           command,
                                                      kFrameFiller, kFrameFiller, kFrameFiller, kFrameFiller};
        for (uint8_t byte : frame) {
            wr_u8(rdram, p++, byte);
        }
    }
    wr_u8(rdram, p, kPifEndMarker);
}

// The records of the channels that answered get their type and status; every
// polled channel's record gets its error value.
void unpack_statuses(uint8_t* rdram, uint32_t buffer, uint32_t pattern_address, uint32_t statuses) {
    uint8_t pattern = 0;
    const uint8_t channels = polled_channels(rdram);
    for (uint32_t channel = 0; channel < channels; channel++) {
        const uint32_t frame = frame_of(buffer, channel);
        const uint32_t record = statuses + channel * ControllerStatus::size;
        const uint8_t error = channel_error(rdram, frame);
        xlate::write(rdram, record, ControllerStatus::error, error);
        if (error == kChannelAnswered) {
            const auto type = static_cast<uint16_t>((xlate::read(rdram, frame, ControllerFrame::answer, 1) << 8) |
                                                    xlate::read(rdram, frame, ControllerFrame::answer, 0));
            xlate::write(rdram, record, ControllerStatus::type, type);
            xlate::write(rdram, record, ControllerStatus::status,
                         xlate::read(rdram, frame, ControllerFrame::answer, 2));
            pattern |= static_cast<uint8_t>(1u << channel);
        }
    }
    wr_u8(rdram, pattern_address, pattern);
}

} // namespace

// Unpacks a status query from the controller buffer: a0 = pattern byte, a1 =
// ControllerStatus array.
extern "C" void func_800174D8(uint8_t* rdram, xlate_context* ctx) {
    unpack_statuses(rdram, kControllerPifBuffer, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800174D8, 0xD0, func_800174D8);

// Builds a status request (command a0) in the controller buffer.
extern "C" void func_800175A8(uint8_t* rdram, xlate_context* ctx) {
    build_requests(rdram, kControllerPifBuffer, kStatusRx, static_cast<uint8_t>(arg(ctx, 0) & kCommandMask));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800175A8, 0xF8, func_800175A8);

// Sets how many channels the requests cover; the game polls all four.
extern "C" void func_800176A0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const auto count = static_cast<uint8_t>(arg(ctx, 0) & 0xFF);
    call(func_80023A70, rdram, ctx);
    xlate::write(rdram, kPolledChannelCount, count > kMaxPolledChannels ? kMaxPolledChannels : count);
    xlate::write(rdram, kLastControllerCommand, kCommandNone);
    call(func_80023AB4, rdram, ctx);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800176A0, 0x70, func_800176A0);

// Starts a button read on the queue a0; the caller waits for its message.
extern "C" void func_80017D30(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t queue = arg(ctx, 0);
    call(func_80023A70, rdram, ctx);
    if (xlate::read(rdram, kLastControllerCommand) != kCommandReadButtons) {
        call(func_80017E9C, rdram, ctx);
        raw_transfer_and_wait(rdram, ctx, kestrel::kSiWriteToPort, kControllerPifBuffer, queue);
    }
    for (uint32_t word = 0; word < kPifBufferWords; word++) {
        wr_u32(rdram, kControllerPifBuffer + 4 * word, kEmptyAnswerWord);
    }
    wr_u32(rdram, kControllerPifBuffer + kPifStatusWord, 0);
    const uint32_t result = raw_read_back(rdram, ctx, kControllerPifBuffer);
    xlate::write(rdram, kLastControllerCommand, kCommandReadButtons);
    call(func_80023AB4, rdram, ctx);
    ctx->r2 = xlate::n64_reg(result);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80017D30, 0xC4, func_80017D30);

// Unpacks the last button read into the ControllerPad array a0.
extern "C" void func_80017DF4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t pads = arg(ctx, 0);
    const uint8_t channels = polled_channels(rdram);
    for (uint32_t channel = 0; channel < channels; channel++) {
        const uint32_t frame = frame_of(kControllerPifBuffer, channel);
        const uint32_t pad = pads + channel * ControllerPad::size;
        const uint8_t error = channel_error(rdram, frame);
        xlate::write(rdram, pad, ControllerPad::error, error);
        if (error == kChannelAnswered) {
            const auto buttons = static_cast<uint16_t>((xlate::read(rdram, frame, ControllerFrame::answer, 0) << 8) |
                                                       xlate::read(rdram, frame, ControllerFrame::answer, 1));
            xlate::write(rdram, pad, ControllerPad::buttons, buttons);
            xlate::write(rdram, pad, ControllerPad::stick_x, xlate::read(rdram, frame, ControllerFrame::answer, 2));
            xlate::write(rdram, pad, ControllerPad::stick_y, xlate::read(rdram, frame, ControllerFrame::answer, 3));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80017DF4, 0xA8, func_80017DF4);

// Builds a button-read request in the controller buffer.
extern "C" void func_80017E9C(uint8_t* rdram, xlate_context*) {
    build_requests(rdram, kControllerPifBuffer, kButtonsRx, kCommandReadButtons);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80017E9C, 0xF4, func_80017E9C);

// Starts a status query on the queue a0; the caller waits for its message.
extern "C" void func_80017F90(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t queue = arg(ctx, 0);
    call(func_80023A70, rdram, ctx);
    if (xlate::read(rdram, kLastControllerCommand) != kCommandStatus) {
        call(func_800175A8, rdram, ctx, kCommandStatus);
        raw_transfer_and_wait(rdram, ctx, kestrel::kSiWriteToPort, kControllerPifBuffer, queue);
    }
    const uint32_t result = raw_read_back(rdram, ctx, kControllerPifBuffer);
    xlate::write(rdram, kLastControllerCommand, kCommandStatus);
    call(func_80023AB4, rdram, ctx);
    ctx->r2 = xlate::n64_reg(result);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80017F90, 0x84, func_80017F90);

// Unpacks the last status query into the ControllerStatus array a0.
extern "C" void func_80018014(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kUnpackFrame);
    call(func_800174D8, rdram, ctx, stack.at(kUnpackPattern), arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80018014, 0x2C, func_80018014);

// Which polled channels have an accessory plugged in: a0 = SI queue, a1 =
// pattern byte. Queries until one answer shows an address CRC error on every
// polled channel, or three times.
extern "C" void func_8001AD60(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kPluggedFrame);
    const uint32_t queue = arg(ctx, 0);
    const uint32_t pattern_address = arg(ctx, 1);
    const uint32_t statuses = stack.at(kPluggedStatuses);
    uint32_t result = 0;
    uint8_t pattern = 0;
    int tries = kPluggedQueries;
    call(func_80023A70, rdram, ctx);
    do {
        call(func_8001AF00, rdram, ctx, kCommandStatus);
        raw_transfer_and_wait(rdram, ctx, kestrel::kSiWriteToPort, kAccessoryPifBuffer, queue);
        result = raw_read_back(rdram, ctx, kAccessoryPifBuffer);
        call(xlate::os::osRecvMesg, rdram, ctx, queue, 0, kestrel::kMesgBlock);
        call(func_8001AFFC, rdram, ctx, stack.at(kPluggedPattern), statuses);
        const uint8_t channels = polled_channels(rdram);
        uint32_t channel = 0;
        for (; channel < channels; channel++) {
            const uint8_t status =
                xlate::read(rdram, statuses + channel * ControllerStatus::size, ControllerStatus::status);
            if ((status & kAccessoryAddressCrcError) == 0) {
                tries--;
                break;
            }
        }
        if (channel == channels) {
            tries = 0;
        }
    } while (tries > 0);
    const uint8_t channels = polled_channels(rdram);
    for (uint32_t channel = 0; channel < channels; channel++) {
        const uint32_t record = statuses + channel * ControllerStatus::size;
        if (xlate::read(rdram, record, ControllerStatus::error) == kChannelAnswered &&
            (xlate::read(rdram, record, ControllerStatus::status) & kAccessoryPresent) != 0) {
            pattern |= static_cast<uint8_t>(1u << channel);
        }
    }
    call(func_80023AB4, rdram, ctx);
    wr_u8(rdram, pattern_address, pattern);
    ctx->r2 = xlate::n64_reg(result);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001AD60, 0x1A0, func_8001AD60);

// Builds a status request (command a0) in the accessory buffer and notes the
// command as the port's last.
extern "C" void func_8001AF00(uint8_t* rdram, xlate_context* ctx) {
    const auto command = static_cast<uint8_t>(arg(ctx, 0) & kCommandMask);
    xlate::write(rdram, kLastControllerCommand, command);
    build_requests(rdram, kAccessoryPifBuffer, kStatusRx, command);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001AF00, 0xFC, func_8001AF00);

// Unpacks a status query from the accessory buffer: a0 = pattern byte, a1 =
// ControllerStatus array.
extern "C" void func_8001AFFC(uint8_t* rdram, xlate_context* ctx) {
    unpack_statuses(rdram, kAccessoryPifBuffer, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001AFFC, 0xD4, func_8001AFFC);
