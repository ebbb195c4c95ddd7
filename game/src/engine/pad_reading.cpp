// The controller reading: initialisation, the per-frame read into the
// PadRecords with the rumble state of every port, the Rumble Pak probe, the
// rumble requests, and the suspension around Controller Pak work.
//
// Exactly one serial transfer is in flight between two per-frame reads: the
// button read each read starts for the next one. Every completion arrives on
// kSiQueue.
#include "game/engine/pads.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/pads_records.h"
#include "game/system_library/addresses.h"
#include "game/system_library/rumble_pak.h"
#include "game/system_library/serial.h"
#include "game/system_library/serial_records.h"
#include "kestrel/events.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using xlate::rd_s8;
using xlate::rd_u8;
using xlate::rd_u16;
using xlate::rd_u32;
using xlate::wr_u8;
using xlate::wr_u16;
using xlate::wr_u32;

namespace {

constexpr int16_t kModeFrontEnd = 1; // refreshes the status, leaves the motors alone
constexpr uint8_t kSuspended = 1;
constexpr int8_t kRequested = 1;
constexpr int8_t kStopping = -1;
constexpr int8_t kLastStop = -3; // three stops, then idle
constexpr int8_t kProbeCycleStatus = 4;
// A controller with this type bit has an accessory connector.
constexpr uint16_t kTypeAccessoryConnector = 0x0004;

// Initialisation's frame: the one-slot queue osContInit is given.
constexpr uint32_t kInitFrame = 0x40;
constexpr uint32_t kInitQueue = 0x18;
constexpr uint32_t kInitQueueSlot = 0x30;
constexpr uint32_t kInitQueueMessage = 1;
constexpr uint32_t kSiQueueMessage = 0;

int16_t arg_s16(const xlate_context* ctx) {
    return static_cast<int16_t>(arg(ctx, 0));
}

// As the shift instruction takes it: the low five bits of the port.
uint32_t port_bit(int port) {
    return 1u << (static_cast<uint32_t>(port) & 31);
}

uint32_t handle_of(int port) {
    return kRumblePakHandleBlock.at(static_cast<uint32_t>(port));
}

uint32_t status_of(int port) {
    return kControllerStatusBlock.at(static_cast<uint32_t>(port));
}

uint32_t pad_of(uint32_t array, int port) {
    return array + static_cast<uint32_t>(port) * brx::syslib::ControllerPad::size;
}

uint32_t record_of(int port) {
    return kPadRecordBlock.at(static_cast<uint32_t>(port));
}

uint32_t port_byte(uint32_t array, int port) {
    return array + static_cast<uint32_t>(port);
}

void wait_for_si(uint8_t* rdram, xlate_context* ctx) {
    call(xlate::os::osRecvMesg, rdram, ctx, kSiQueue, 0, kestrel::kMesgBlock);
}

void refresh_status(uint8_t* rdram, xlate_context* ctx) {
    call(func_80017F90, rdram, ctx, kSiQueue);
    wait_for_si(rdram, ctx);
    call(func_80018014, rdram, ctx, kControllerStatuses);
}

uint32_t probe_pak(uint8_t* rdram, xlate_context* ctx, int port) {
    return call(func_80017B60, rdram, ctx, kSiQueue, handle_of(port), widened(port));
}

uint32_t stop_motor(uint8_t* rdram, xlate_context* ctx, int port) {
    return call(func_80017710, rdram, ctx, handle_of(port));
}

// One stop of the stopping state sent: the counter goes on down and, past the
// third stop, the port is idle.
void count_stop(uint8_t* rdram, int port) {
    const auto k = static_cast<int8_t>(rd_s8(rdram, port_byte(kRumbleCounters, port)) - 1);
    wr_u8(rdram, port_byte(kRumbleCounters, port), static_cast<uint8_t>(k));
    if (k < kLastStop) {
        wr_u8(rdram, port_byte(kRumbleReinit, port), 0);
        wr_u8(rdram, port_byte(kRumbleCounters, port), 0);
    }
}

// The rumble state of one port with a Rumble Pak.
void drive_present_port(uint8_t* rdram, xlate_context* ctx, int port) {
    const uint32_t counter = port_byte(kRumbleCounters, port);
    const int8_t r = rd_s8(rdram, port_byte(kRumbleRequests, port));
    const int8_t k = rd_s8(rdram, counter);
    if (r != 0 && k >= 0) {
        if (k == 0) {
            call(func_80017878, rdram, ctx, handle_of(port));
            // The start waited on the bus: other code may have cancelled.
            const int8_t now = rd_s8(rdram, counter);
            if (now < 0) {
                call(func_80005A18, rdram, ctx, widened(port));
            } else {
                wr_u8(rdram, counter, static_cast<uint8_t>(now + 1));
            }
        } else {
            wr_u8(rdram, counter, static_cast<uint8_t>(k + 1));
        }
        return;
    }
    if (k >= 0) {
        return;
    }
    if (rd_s8(rdram, port_byte(kRumbleReinit, port)) == 1) {
        probe_pak(rdram, ctx, port);
    }
    // An accessory failure leaves the state: the stop goes out again next read.
    if (stop_motor(rdram, ctx, port) != brx::syslib::kAccessoryFailure) {
        count_stop(rdram, port);
    }
}

// A port without a Rumble Pak is stopped only while it re-initialises.
void drive_absent_port(uint8_t* rdram, xlate_context* ctx, int port) {
    if (rd_s8(rdram, port_byte(kRumbleCounters, port)) >= 0 ||
        rd_s8(rdram, port_byte(kRumbleReinit, port)) != 1) {
        return;
    }
    probe_pak(rdram, ctx, port);
    stop_motor(rdram, ctx, port);
    count_stop(rdram, port);
}

void fill_pad_records(uint8_t* rdram) {
    using namespace brx::syslib;
    const uint8_t connected = xlate::read(rdram, kConnectedPorts);
    for (int port = 0; port < kPadPorts; port++) {
        const uint32_t current = pad_of(kCurrentPads, port);
        const uint32_t record = record_of(port);
        if (xlate::read(rdram, current, ControllerPad::error) == 0 && (connected & port_bit(port)) != 0) {
            const uint16_t now = xlate::read(rdram, current, ControllerPad::buttons);
            const uint16_t before = xlate::read(rdram, pad_of(kPreviousPads, port), ControllerPad::buttons);
            const auto changed = static_cast<uint16_t>(now ^ before);
            xlate::write(rdram, record, PadRecord::held, now);
            xlate::write(rdram, record, PadRecord::pressed, changed & now);
            xlate::write(rdram, record, PadRecord::released, changed & before);
            xlate::write(rdram, record, PadRecord::stick_x, xlate::read(rdram, current, ControllerPad::stick_x));
            xlate::write(rdram, record, PadRecord::stick_y, xlate::read(rdram, current, ControllerPad::stick_y));
        } else {
            xlate::write(rdram, record, PadRecord::held, 0);
            xlate::write(rdram, record, PadRecord::pressed, 0);
            xlate::write(rdram, record, PadRecord::released, 0);
            xlate::write(rdram, record, PadRecord::stick_x, 0);
            xlate::write(rdram, record, PadRecord::stick_y, 0);
        }
    }
}

} // namespace

// Controller initialisation, before the file table loads.
extern "C" void func_800052B0(uint8_t* rdram, xlate_context* ctx) {
    for (int port = 0; port < kPadPorts; port++) {
        xlate::write(rdram, record_of(port), PadRecord::status, status_of(port));
    }

    const brx::StackFrame stack(ctx, kInitFrame);
    const uint32_t queue = stack.at(kInitQueue);
    call(xlate::os::osCreateMesgQueue, rdram, ctx, queue, stack.at(kInitQueueSlot), 1);
    call(xlate::os::osSetEventMesg, rdram, ctx, widened(kestrel::kEventSi), queue, kInitQueueMessage);
    const uint32_t result =
        call(xlate::os::osContInit, rdram, ctx, queue, kConnectedPorts.address, kControllerStatuses);

    call(func_800176A0, rdram, ctx, kPadPorts);

    call(xlate::os::osCreateMesgQueue, rdram, ctx, kSiQueue, kSiQueueSlot, 1);
    call(xlate::os::osSetEventMesg, rdram, ctx, widened(kestrel::kEventSi), kSiQueue, kSiQueueMessage);

    xlate::write(rdram, kRumblePakPresent, 0);
    for (int port = 0; port < kPadPorts; port++) {
        call(func_800058E8, rdram, ctx, widened(port));
        if ((xlate::read(rdram, kRumblePakPresent) & port_bit(port)) != 0) {
            stop_motor(rdram, ctx, port);
        }
        wr_u8(rdram, port_byte(kRumbleRequests, port), 0);
        wr_u8(rdram, port_byte(kRumbleReinit, port), 0);
        wr_u8(rdram, port_byte(kRumbleCounters, port), 0);
    }

    call(func_80017D30, rdram, ctx, kSiQueue);
    xlate::write(rdram, kPollingSuspended, 0);
    ctx->r2 = xlate::n64_reg(result);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800052B0, 0x19C, func_800052B0);

// The per-frame read of the four ports.
extern "C" void func_8000544C(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame stack(ctx, brx::kCallFrame);
    const int16_t mode = arg_s16(ctx);
    if (xlate::read(rdram, kPollingSuspended) == kSuspended) {
        return;
    }
    // The read the previous call started.
    wait_for_si(rdram, ctx);
    for (uint32_t offset = 0; offset < kPadPorts * brx::syslib::ControllerPad::size; offset += 4) {
        wr_u32(rdram, kPreviousPads + offset, rd_u32(rdram, kCurrentPads + offset));
    }
    call(func_80017DF4, rdram, ctx, kCurrentPads);
    if (xlate::read(rdram, kConnectedPorts) != xlate::read(rdram, kForcedPorts)) {
        xlate::write(rdram, kConnectedPorts, xlate::read(rdram, kForcedPorts));
    }

    if (mode == kModeFrontEnd && rd_u32(rdram, kPreResetSeen) == 0) {
        refresh_status(rdram, ctx);
    } else {
        if (rd_u32(rdram, kPreResetSeen) != 0) {
            call(func_80005A58, rdram, ctx, 1);
        }
        for (int port = 0; port < kPadPorts; port++) {
            if ((xlate::read(rdram, kRumblePakPresent) & port_bit(port)) != 0) {
                drive_present_port(rdram, ctx, port);
            } else {
                drive_absent_port(rdram, ctx, port);
            }
        }
        // Four reads probe one port each, the fifth refreshes the status.
        const int8_t cycle = xlate::read(rdram, kRumbleProbeCycle);
        if (cycle < kProbeCycleStatus) {
            xlate::write(rdram, kRumbleProbeCycle, static_cast<int8_t>(cycle + 1));
            call(func_800058E8, rdram, ctx, widened(cycle));
        } else {
            refresh_status(rdram, ctx);
            xlate::write(rdram, kRumbleProbeCycle, 0);
        }
    }

    call(func_80017D30, rdram, ctx, kSiQueue);
    fill_pad_records(rdram);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000544C, 0x428, func_8000544C);

// The ports every read counts as connected.
extern "C" void func_80005874(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, kForcedPorts, static_cast<uint8_t>(arg(ctx, 0)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005874, 0x10, func_80005874);

// Suspends polling for Controller Pak work; v0 = the SI queue.
extern "C" void func_80005884(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame stack(ctx, brx::kCallFrame);
    wait_for_si(rdram, ctx);
    xlate::write(rdram, kPollingSuspended, kSuspended);
    ctx->r2 = xlate::n64_reg(kSiQueue);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005884, 0x3C, func_80005884);

// Resumes polling: the next per-frame read collects this read.
extern "C" void func_800058C0(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame stack(ctx, brx::kCallFrame);
    call(func_80017D30, rdram, ctx, kSiQueue);
    xlate::write(rdram, kPollingSuspended, 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800058C0, 0x28, func_800058C0);

// Probes the Rumble Pak of one port.
extern "C" void func_800058E8(uint8_t* rdram, xlate_context* ctx) {
    const brx::StackFrame stack(ctx, brx::kCallFrame);
    const int16_t port = arg_s16(ctx);
    const uint32_t bit = port_bit(port);
    const uint8_t before = xlate::read(rdram, kRumblePakPresent);
    xlate::write(rdram, kRumblePakPresent, static_cast<uint8_t>(before & ~bit));
    const uint16_t type = xlate::read(rdram, status_of(port), brx::syslib::ControllerStatus::type);
    if ((xlate::read(rdram, kConnectedPorts) & bit) == 0 || (type & kTypeAccessoryConnector) == 0) {
        return;
    }
    if (probe_pak(rdram, ctx, port) != 0) {
        return;
    }
    // A pak found anew starts without the request that stood before it.
    if ((before & bit) == 0) {
        call(func_80005A18, rdram, ctx, widened(port));
    }
    xlate::write(rdram, kRumblePakPresent, static_cast<uint8_t>(xlate::read(rdram, kRumblePakPresent) | bit));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800058E8, 0xFC, func_800058E8);

// Requests rumble on a port.
extern "C" void func_800059E4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t request = port_byte(kRumbleRequests, arg_s16(ctx));
    if (rd_s8(rdram, request) == 0) {
        wr_u8(rdram, request, kRequested);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800059E4, 0x34, func_800059E4);

// Cancels rumble on a port: the motor is stopped at the next reads.
extern "C" void func_80005A18(uint8_t* rdram, xlate_context* ctx) {
    const int16_t port = arg_s16(ctx);
    if (rd_s8(rdram, port_byte(kRumbleRequests, port)) == kRequested) {
        wr_u8(rdram, port_byte(kRumbleRequests, port), 0);
        wr_u8(rdram, port_byte(kRumbleCounters, port), static_cast<uint8_t>(kStopping));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005A18, 0x40, func_80005A18);

// Resets the rumble state of all ports; a0 = the re-initialise flag.
extern "C" void func_80005A58(uint8_t* rdram, xlate_context* ctx) {
    const auto value = static_cast<uint8_t>(static_cast<int8_t>(arg(ctx, 0)));
    for (int port = 0; port < kPadPorts; port++) {
        wr_u8(rdram, port_byte(kRumbleRequests, port), 0);
        wr_u8(rdram, port_byte(kRumbleReinit, port), value);
        wr_u8(rdram, port_byte(kRumbleCounters, port), static_cast<uint8_t>(kStopping));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80005A58, 0x78, func_80005A58);
