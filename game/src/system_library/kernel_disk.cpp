// The disk drive's interrupt side: the interrupt service that moves sectors
// between the drive's buffer and RDRAM, its abort path, and the post of the
// PI event message. No disk drive exists in this system; nothing calls these.
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/kernel.h"
#include "game/system_library/pi_records.h"
#include "kestrel/events.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

constexpr uint32_t kUncached = 0xA0000000;
// The event table: {queue, message} per event.
constexpr uint32_t kEventTable = 0x8005EE50;
constexpr uint32_t kEventEntrySize = 8;
// Sectors of user data in one block.
constexpr int32_t kSectorsPerBlock = 85;
constexpr uint32_t kDirectionRead = 0; // the drive to RDRAM
constexpr uint32_t kDirectionWrite = 1;

uint32_t drive_register(const uint8_t* rdram, uint32_t handle, uint32_t reg) {
    return xlate::read(rdram, handle, PiHandle::base) | reg | kUncached;
}

// Moves one sector between the drive's buffer and the block's RDRAM address
// through the handle transfer.
void move_sector(uint8_t* rdram, xlate_context* ctx, uint32_t handle, uint32_t direction, uint32_t dram,
                 uint32_t size) {
    const StackFrame stack(ctx, 0x18);
    stack.set_argument(rdram, 0, size);
    call(func_8001DA40, rdram, ctx, handle, direction, kDriveSectorBuffer, dram);
}

} // namespace

// Disk-drive interrupt service: a finished drive command or a moved sector
// posts the PI event once the request's block is done; a buffer-manager
// error takes the abort path. v0 = 1 when the interrupt was the drive's.
extern "C" void func_80025210(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = xlate::read(rdram, kDiskHandlePointer);
    ctx->r2 = 0;
    if (handle == 0) {
        return;
    }
    const uint32_t transfer = PiHandle::transfer.at(handle);
    const uint32_t bm_control = xlate::read(rdram, transfer, DiskTransfer::bm_control);
    const uint32_t status = device_read(rdram, drive_register(rdram, handle, kDriveStatus));
    const uint32_t block_index = xlate::read(rdram, transfer, DiskTransfer::block_index);
    const uint32_t block = DiskTransfer::blocks.at(transfer, block_index);
    if ((status & kDriveMechanismInterrupt) != 0) {
        device_write(rdram, drive_register(rdram, handle, kDriveBmControl), bm_control | kDriveClearMechanismInterrupt);
        xlate::write(rdram, block, DiskBlock::error, kDiskErrorNone);
        func_8002599C(rdram, ctx);
        ctx->r2 = 1;
        return;
    }
    const uint32_t command = xlate::read(rdram, transfer, DiskTransfer::command);
    if (command != kDiskCommandRead && command != kDiskCommandWrite) {
        return;
    }
    if ((status & kDriveBmError) != 0) {
        func_800258B4(rdram, ctx);
        ctx->r2 = 1;
        return;
    }
    if ((status & kDriveDataRequest) == 0) {
        return;
    }
    const int32_t sector = xlate::read(rdram, transfer, DiskTransfer::sector) + 1;
    xlate::write(rdram, transfer, DiskTransfer::sector, sector);
    const uint32_t dram = xlate::read(rdram, block, DiskBlock::rdram);
    const uint32_t size = xlate::read(rdram, block, DiskBlock::sector_size);
    move_sector(rdram, ctx, handle, command == kDiskCommandRead ? kDirectionRead : kDirectionWrite, dram, size);
    xlate::write(rdram, block, DiskBlock::rdram, dram + size);
    if (sector + 1 == kSectorsPerBlock) {
        // The block is done: a track transfer goes on with its second block.
        xlate::write(rdram, block, DiskBlock::error, kDiskErrorNone);
        if (xlate::read(rdram, transfer, DiskTransfer::mode) == DiskTransferMode::track && block_index == 0) {
            xlate::write(rdram, transfer, DiskTransfer::block_index, 1);
            xlate::write(rdram, transfer, DiskTransfer::sector, -1);
        }
        func_8002599C(rdram, ctx);
    }
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80025210, 0x6A4, func_80025210);

// Disk-drive abort path: pulses the buffer manager's reset, posts the PI
// event, acknowledges the PI interrupt and unmasks the PI event; v0 = 1.
extern "C" void func_800258B4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t handle = xlate::read(rdram, kDiskHandlePointer);
    while ((device_read(rdram, kPiStatus) & kPiStatusBusy) != 0) {
    }
    if (handle != 0) {
        const uint32_t bm_control = xlate::read(rdram, PiHandle::transfer.at(handle), DiskTransfer::bm_control);
        device_write(rdram, drive_register(rdram, handle, kDriveBmControl), bm_control | kDriveBmReset);
        device_write(rdram, drive_register(rdram, handle, kDriveBmControl), bm_control);
    }
    func_8002599C(rdram, ctx);
    device_write(rdram, kPiStatus, kPiStatusClearInterrupt);
    xlate::write(rdram, kGlobalInterruptMask, xlate::read(rdram, kGlobalInterruptMask) | kPiInterruptBits);
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800258B4, 0xE8, func_800258B4);

// PI event post: the message registered for the PI event goes to its queue
// when there is room, readying the first waiting receiver (the OS layer's
// send does both). An event with no queue posts nothing.
extern "C" void func_8002599C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t entry = kEventTable + kEventEntrySize * kestrel::kEventPi;
    const uint32_t queue = xlate::rd_u32(rdram, entry);
    if (queue != 0) {
        call(xlate::os::post_event_message, rdram, ctx, queue, xlate::rd_u32(rdram, entry + 4));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8002599C, 0xEC, func_8002599C);
