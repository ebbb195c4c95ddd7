// The peripheral interface (PI) side of the kernel: register and transfer
// routines, the disk drive's handle, the PI access lock and the PI device
// manager's thread body. The game's cartridge transfers go through the
// OS-call wrappers instead; nothing here runs while the game plays.
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "game/system_library/memory.h"
#include "game/system_library/pi_records.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;
using kestrel::OSIoMesg;

namespace {

constexpr uint32_t kUncached = 0xA0000000;
constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;

// PI registers (KSEG1): the transfer's addresses and the length registers of
// the two directions; the timing registers of domain 1 (latency, pulse, page
// size, release) and of domain 2.
constexpr uint32_t kPiDramAddress = 0xA4600000;
constexpr uint32_t kPiCartAddress = 0xA4600004;
constexpr uint32_t kPiReadLength = 0xA4600008;  // RDRAM to the device
constexpr uint32_t kPiWriteLength = 0xA460000C; // the device to RDRAM
constexpr uint32_t kPiDomain1Timing = 0xA4600014;
constexpr uint32_t kPiDomain2Timing = 0xA4600024;

// The handle each domain's timing registers were last programmed for
// (domain 1, domain 2).
constexpr uint32_t kPiDomainHandles = 0x80032C30;
// Offsets of the four timing registers of a domain.
constexpr uint32_t kTimingLatency = 0x0;
constexpr uint32_t kTimingPulse = 0x4;
constexpr uint32_t kTimingPageSize = 0x8;
constexpr uint32_t kTimingRelease = 0xC;

// The PI access lock: created flag, one-message queue and its buffer.
constexpr xlate::Global<uint32_t, 0x80033AA0> kPiLockReady{};
constexpr uint32_t kPiLockQueue = 0x8005F2C8;
constexpr uint32_t kPiLockBuffer = 0x8005F2C0;

// I/O message types the manager serves.
constexpr uint16_t kMesgLoopback = 10;
constexpr uint16_t kMesgDmaRead = 11;
constexpr uint16_t kMesgDmaWrite = 12;
constexpr uint16_t kMesgHandleDmaRead = 15;
constexpr uint16_t kMesgHandleDmaWrite = 16;
constexpr uint32_t kDirectionRead = 0; // device to RDRAM
constexpr uint32_t kDirectionWrite = 1;

// The disk drive's handle values.
constexpr uint32_t kDiskBase = 0xA5000000;
constexpr uint8_t kDiskLatency = 3;
constexpr uint8_t kDiskPulse = 6;
constexpr uint8_t kDiskPageSize = 6;
constexpr uint8_t kDiskRelease = 2;
constexpr uint8_t kDiskDomain = 1;

void wait_for_pi(const uint8_t* rdram) {
    while ((device_read(rdram, kPiStatus) & kPiStatusBusy) != 0) {
    }
}

// Programs the length register of a direction; false for an unknown one.
bool start_pi_transfer(uint8_t* rdram, uint32_t direction, uint32_t length) {
    if (direction == kDirectionRead) {
        device_write(rdram, kPiWriteLength, length - 1);
    } else if (direction == kDirectionWrite) {
        device_write(rdram, kPiReadLength, length - 1);
    } else {
        return false;
    }
    return true;
}

uint32_t block_record(const uint8_t* rdram, uint32_t transfer) {
    return DiskTransfer::blocks.at(transfer, xlate::read(rdram, transfer, DiskTransfer::block_index));
}

// The manager's path for a disk-drive request: starts the drive's buffer
// manager and waits for the interrupt service to finish the block (a track
// read waits for its second block too), handling an abort on the way.
void serve_disk_request(uint8_t* rdram, xlate_context* ctx, uint32_t manager, uint32_t request, uint32_t handle,
                        uint32_t slot) {
    const uint32_t transfer = PiHandle::transfer.at(handle);
    const DiskTransferMode mode = xlate::read(rdram, transfer, DiskTransfer::mode);
    uint32_t block = block_record(rdram, transfer);
    xlate::write(rdram, transfer, DiskTransfer::sector, -1);
    if (mode != DiskTransferMode::sector) {
        xlate::write(rdram, block, DiskBlock::rdram,
                     xlate::read(rdram, block, DiskBlock::rdram) - xlate::read(rdram, block, DiskBlock::sector_size));
    }
    bool second_block =
        mode == DiskTransferMode::track && xlate::read(rdram, transfer, DiskTransfer::command) == kDiskCommandRead;
    const uint32_t access = xlate::read(rdram, manager, DeviceManager::access_queue);
    call(xlate::os::osRecvMesg, rdram, ctx, access, 0, kestrel::kMesgBlock);
    call(func_80025B90, rdram, ctx, kPiInterruptBits);
    const uint32_t bm_control = xlate::read(rdram, transfer, DiskTransfer::bm_control);
    call(func_80025BF0, rdram, ctx, handle, kDriveBmControl, bm_control | kDriveBmStart);
    for (;;) {
        call(xlate::os::osRecvMesg, rdram, ctx, xlate::read(rdram, manager, DeviceManager::event_queue), slot,
             kestrel::kMesgBlock);
        block = block_record(rdram, transfer);
        if (xlate::read(rdram, block, DiskBlock::error) == kDiskErrorAbortRequest) {
            call(func_80025BF0, rdram, ctx, handle, kDriveBmControl, bm_control | kDriveBmReset);
            call(func_80025BF0, rdram, ctx, handle, kDriveBmControl, bm_control);
            call(func_80025C40, rdram, ctx, handle, kDriveStatus, slot);
            if ((xlate::rd_u32(rdram, slot) & kDriveMechanismInterrupt) != 0) {
                call(func_80025BF0, rdram, ctx, handle, kDriveBmControl, bm_control | kDriveClearMechanismInterrupt);
            }
            xlate::write(rdram, block, DiskBlock::error, kDiskErrorAborted);
            device_write(rdram, kPiStatus, kPiStatusClearInterrupt);
            call(func_80025C90, rdram, ctx, kPiInterruptBits);
        }
        call(xlate::os::osSendMesg, rdram, ctx, xlate::read(rdram, request, OSIoMesg::reply_queue), request,
             kestrel::kMesgNoBlock);
        const uint32_t first_block_error = xlate::read(rdram, DiskTransfer::blocks.at(transfer), DiskBlock::error);
        if (!second_block || first_block_error != kDiskErrorNone) {
            break;
        }
        second_block = false;
    }
    call(xlate::os::osSendMesg, rdram, ctx, access, 0, kestrel::kMesgNoBlock);
    if (xlate::read(rdram, transfer, DiskTransfer::block_index) == 1) {
        func_80025CE0(rdram, ctx);
    }
}

} // namespace

// PI register read: the cartridge word at (cartridge base | a0) into the word
// at a1; v0 = 0.
extern "C" void func_8001D6E0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t offset = arg(ctx, 0);
    const uint32_t destination = arg(ctx, 1);
    wait_for_pi(rdram);
    const uint32_t address = xlate::read(rdram, kCartridgeBase) | offset | kUncached;
    xlate::wr_u32(rdram, destination, device_read(rdram, address));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D6E0, 0x54, func_8001D6E0);

// Disk-drive handle set-up: fills the handle, programs domain 2's timing,
// clears the transfer record, links the handle into the handle list and
// names it the disk handle; v0 = the handle.
extern "C" void func_8001D780(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = kDiskHandle;
    xlate::write(rdram, handle, PiHandle::type, kPiDeviceDiskDrive);
    xlate::write(rdram, handle, PiHandle::base, kDiskBase);
    xlate::write(rdram, handle, PiHandle::latency, kDiskLatency);
    xlate::write(rdram, handle, PiHandle::pulse, kDiskPulse);
    xlate::write(rdram, handle, PiHandle::page_size, kDiskPageSize);
    xlate::write(rdram, handle, PiHandle::release, kDiskRelease);
    xlate::write(rdram, handle, PiHandle::domain, kDiskDomain);
    device_write(rdram, kPiDomain2Timing + kTimingLatency, kDiskLatency);
    device_write(rdram, kPiDomain2Timing + kTimingPulse, kDiskPulse);
    device_write(rdram, kPiDomain2Timing + kTimingPageSize, kDiskPageSize);
    device_write(rdram, kPiDomain2Timing + kTimingRelease, kDiskRelease);
    call(func_800120C0, rdram, ctx, PiHandle::transfer.at(handle), DiskTransfer::size);
    disable_interrupts(rdram, ctx);
    xlate::write(rdram, handle, PiHandle::next, xlate::read(rdram, kPiHandleList));
    xlate::write(rdram, kPiHandleList, handle);
    restore_interrupts(rdram, ctx);
    xlate::write(rdram, kDiskHandlePointer, handle);
    ctx->r2 = xlate::n64_reg(handle);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D780, 0xF8, func_8001D780);

// PI access lock creation: a one-message queue holding the token.
extern "C" void func_8001D880(uint8_t* rdram, xlate_context* ctx) {
    xlate::write(rdram, kPiLockReady, 1);
    call(xlate::os::osCreateMesgQueue, rdram, ctx, kPiLockQueue, kPiLockBuffer, 1);
    call(xlate::os::osSendMesg, rdram, ctx, kPiLockQueue, 0, kestrel::kMesgNoBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D880, 0x50, func_8001D880);

// Takes the PI access lock (waiting for its token), creating it on first use.
extern "C" void func_8001D8D0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, 0x20);
    if (xlate::read(rdram, kPiLockReady) == 0) {
        func_8001D880(rdram, ctx);
    }
    call(xlate::os::osRecvMesg, rdram, ctx, kPiLockQueue, stack.at(0x1C), kestrel::kMesgBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D8D0, 0x44, func_8001D8D0);

// Gives the PI access lock back.
extern "C" void func_8001D914(uint8_t* rdram, xlate_context* ctx) {
    call(xlate::os::osSendMesg, rdram, ctx, kPiLockQueue, 0, kestrel::kMesgNoBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D914, 0x2C, func_8001D914);

// Raw PI transfer (direction a0, cartridge address a1, RDRAM a2, length a3):
// programs the addresses and the direction's length register once the PI is
// idle; v0 = 0, or -1 for an unknown direction.
extern "C" void func_8001D960(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t direction = arg(ctx, 0);
    const uint32_t cart = arg(ctx, 1);
    const uint32_t dram = arg(ctx, 2);
    const uint32_t length = arg(ctx, 3);
    wait_for_pi(rdram);
    device_write(rdram, kPiDramAddress, physical(rdram, ctx, dram));
    device_write(rdram, kPiCartAddress, (xlate::read(rdram, kCartridgeBase) | cart) & kPhysicalMask);
    ctx->r2 = xlate::n64_reg(start_pi_transfer(rdram, direction, length) ? 0 : -1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001D960, 0xE0, func_8001D960);

// Handle transfer (handle a0, direction a1, device address a2, RDRAM a3,
// length at sp + 0x10): reprograms the domain's timing registers when another
// handle used them last, then as the raw transfer with the handle's base.
extern "C" void func_8001DA40(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t direction = arg(ctx, 1);
    const uint32_t device = arg(ctx, 2);
    const uint32_t dram = arg(ctx, 3);
    const uint32_t length = stack_word(rdram, ctx, 0);
    const bool domain2 = xlate::read(rdram, handle, PiHandle::domain) != 0;
    const uint32_t current = kPiDomainHandles + (domain2 ? 4 : 0);
    wait_for_pi(rdram);
    if (xlate::rd_u32(rdram, current) != handle) {
        const uint32_t timing = domain2 ? kPiDomain2Timing : kPiDomain1Timing;
        device_write(rdram, timing + kTimingLatency, xlate::read(rdram, handle, PiHandle::latency));
        device_write(rdram, timing + kTimingPulse, xlate::read(rdram, handle, PiHandle::pulse));
        device_write(rdram, timing + kTimingPageSize, xlate::read(rdram, handle, PiHandle::page_size));
        device_write(rdram, timing + kTimingRelease, xlate::read(rdram, handle, PiHandle::release));
        xlate::wr_u32(rdram, current, handle);
    }
    device_write(rdram, kPiDramAddress, physical(rdram, ctx, dram));
    device_write(rdram, kPiCartAddress, (xlate::read(rdram, handle, PiHandle::base) | device) & kPhysicalMask);
    ctx->r2 = xlate::n64_reg(start_pi_transfer(rdram, direction, length) ? 0 : -1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001DA40, 0x224, func_8001DA40);

// PI device manager thread body (a0: the manager record): serves I/O requests
// from the command queue forever. Disk-drive reads and writes take the disk
// path; the others go by type: a loopback returns at once, transfers run
// through the manager's routines (by the function lookup) while it holds the
// access token, and after a started transfer it waits for the PI event,
// replies and gives the token back.
extern "C" void func_8001DC70(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t manager = arg(ctx, 0);
    const StackFrame stack(ctx, 0x48);
    const uint32_t request_slot = stack.at(0x44);
    const uint32_t event_slot = stack.at(0x40);
    for (;;) {
        call(xlate::os::osRecvMesg, rdram, ctx, xlate::read(rdram, manager, DeviceManager::command_queue), request_slot,
             kestrel::kMesgBlock);
        const uint32_t request = xlate::rd_u32(rdram, request_slot);
        const uint32_t handle = xlate::read(rdram, request, OSIoMesg::pi_handle);
        if (handle != 0 && xlate::read(rdram, handle, PiHandle::type) == kPiDeviceDiskDrive) {
            const uint32_t command = xlate::read(rdram, PiHandle::transfer.at(handle), DiskTransfer::command);
            if (command == kDiskCommandRead || command == kDiskCommandWrite) {
                serve_disk_request(rdram, ctx, manager, request, handle, event_slot);
                continue;
            }
        }
        const uint32_t reply = xlate::read(rdram, request, OSIoMesg::reply_queue);
        const uint32_t access = xlate::read(rdram, manager, DeviceManager::access_queue);
        const uint32_t dram = xlate::read(rdram, request, OSIoMesg::dram_addr);
        const uint32_t device = xlate::read(rdram, request, OSIoMesg::dev_addr);
        const uint32_t size = xlate::read(rdram, request, OSIoMesg::size_bytes);
        int32_t result = -1;
        switch (xlate::read(rdram, request, OSIoMesg::type)) {
            case kMesgLoopback:
                call(xlate::os::osSendMesg, rdram, ctx, reply, request, kestrel::kMesgNoBlock);
                break;
            case kMesgDmaRead:
            case kMesgDmaWrite: {
                const uint32_t direction =
                    xlate::read(rdram, request, OSIoMesg::type) == kMesgDmaRead ? kDirectionRead : kDirectionWrite;
                call(xlate::os::osRecvMesg, rdram, ctx, access, 0, kestrel::kMesgBlock);
                xlate_func_t* transfer = xlate::get_function(xlate::read(rdram, manager, DeviceManager::transfer));
                result = static_cast<int32_t>(call(transfer, rdram, ctx, direction, device, dram, size));
                break;
            }
            case kMesgHandleDmaRead:
            case kMesgHandleDmaWrite: {
                const uint32_t direction = xlate::read(rdram, request, OSIoMesg::type) == kMesgHandleDmaRead
                                               ? kDirectionRead
                                               : kDirectionWrite;
                call(xlate::os::osRecvMesg, rdram, ctx, access, 0, kestrel::kMesgBlock);
                stack.set_argument(rdram, 0, size);
                xlate_func_t* transfer =
                    xlate::get_function(xlate::read(rdram, manager, DeviceManager::handle_transfer));
                result = static_cast<int32_t>(call(transfer, rdram, ctx, handle, direction, device, dram));
                break;
            }
            default:
                break;
        }
        if (result == 0) {
            call(xlate::os::osRecvMesg, rdram, ctx, xlate::read(rdram, manager, DeviceManager::event_queue), event_slot,
                 kestrel::kMesgBlock);
            call(xlate::os::osSendMesg, rdram, ctx, reply, request, kestrel::kMesgNoBlock);
            call(xlate::os::osSendMesg, rdram, ctx, access, 0, kestrel::kMesgNoBlock);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001DC70, 0x490, func_8001DC70);

// The PI manager's command queue while the manager is active, else 0.
extern "C" void func_8001E250(uint8_t* rdram, xlate_context* ctx) {
    const bool active = xlate::read(rdram, kPiManagerBlock.at(), DeviceManager::active) != 0;
    ctx->r2 = active ? xlate::n64_reg(xlate::read(rdram, kPiManagerBlock.at(), DeviceManager::command_queue)) : 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8001E250, 0x28, func_8001E250);

// Handle register write (handle a0, register a1, value a2) once the PI is
// idle; v0 = 0.
extern "C" void func_80025BF0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t reg = arg(ctx, 1);
    const uint32_t value = arg(ctx, 2);
    wait_for_pi(rdram);
    device_write(rdram, xlate::read(rdram, handle, PiHandle::base) | reg | kUncached, value);
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025BF0, 0x4C, func_80025BF0);

// Handle register read (handle a0, register a1) into the word at a2; v0 = 0.
extern "C" void func_80025C40(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = arg(ctx, 0);
    const uint32_t reg = arg(ctx, 1);
    const uint32_t destination = arg(ctx, 2);
    wait_for_pi(rdram);
    xlate::wr_u32(rdram, destination, device_read(rdram, xlate::read(rdram, handle, PiHandle::base) | reg | kUncached));
    ctx->r2 = 0;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025C40, 0x50, func_80025C40);
