// The PI side's records: the `PiHandle` osCartRomInit and the disk drive's
// set-up fill, with the disk drive's transfer record inside it, and the
// device managers' record.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::syslib {

// `DiskBlock`: one block of a disk transfer.
struct DiskBlock {
    static constexpr uint32_t size = 0x24;
    static constexpr xlate::Field<uint32_t, 0x00> error{}; // kDiskError*
    static constexpr xlate::Field<uint32_t, 0x04> rdram{}; // where the next sector goes or comes from
    static constexpr xlate::Field<uint32_t, 0x0C> sector_size{};
};

// How a disk transfer moves its sectors: a track takes both blocks.
enum class DiskTransferMode : uint16_t { track = 2, sector = 3 };

// `DiskTransfer`: the command, its mode, the current block and sector, the
// shadow of the drive's buffer-manager control register, then two blocks (a
// track transfer uses both).
struct DiskTransfer {
    static constexpr uint32_t size = 96;
    static constexpr xlate::Field<uint32_t, 0x00> command{}; // kDiskCommand*
    static constexpr xlate::Field<DiskTransferMode, 0x04> mode{};
    static constexpr xlate::Field<uint16_t, 0x06> block_index{};
    static constexpr xlate::Field<int32_t, 0x08> sector{}; // -1 before the first
    static constexpr xlate::Field<uint32_t, 0x10> bm_control{};
    static constexpr xlate::RecordAt<DiskBlock, 0x18, 2> blocks{};
};
static_assert(DiskTransfer::blocks.end == DiskTransfer::size);

// `PiHandle`: list link, device type and timing bytes, bus base, then the
// disk drive's transfer record.
struct PiHandle {
    static constexpr uint32_t size = 0x74;
    static constexpr xlate::Field<uint32_t, 0x00> next{};
    static constexpr xlate::Field<uint8_t, 0x04> type{}; // kPiDeviceDiskDrive for the drive
    static constexpr xlate::Field<uint8_t, 0x05> latency{};
    static constexpr xlate::Field<uint8_t, 0x06> page_size{};
    static constexpr xlate::Field<uint8_t, 0x07> release{};
    static constexpr xlate::Field<uint8_t, 0x08> pulse{};
    static constexpr xlate::Field<uint8_t, 0x09> domain{}; // 0 = domain 1
    static constexpr xlate::Field<uint32_t, 0x0C> base{};  // a KSEG1 address
    static constexpr xlate::RecordAt<DiskTransfer, 0x14> transfer{};
};
static_assert(PiHandle::transfer.end == PiHandle::size);

// `DeviceManager`, the record of the PI and VI device managers: whether it
// runs, its queues and the two transfer routines the PI manager calls
// through the function lookup.
struct DeviceManager {
    static constexpr uint32_t size = 0x1C;
    static constexpr xlate::Field<uint32_t, 0x00> active{};
    static constexpr xlate::Field<uint32_t, 0x08> command_queue{};
    static constexpr xlate::Field<uint32_t, 0x0C> event_queue{};
    static constexpr xlate::Field<uint32_t, 0x10> access_queue{};
    static constexpr xlate::Field<uint32_t, 0x14> transfer{};        // the raw transfer routine
    static constexpr xlate::Field<uint32_t, 0x18> handle_transfer{}; // the handle transfer routine
};
static_assert(DeviceManager::handle_transfer.end == DeviceManager::size);

// The head of the PI handle list (PiHandle::next links it on).
inline constexpr xlate::Global<uint32_t, 0x80032C2C> kPiHandleList{};
// The PI device manager.
inline constexpr xlate::Block<DeviceManager, 0x80032C10> kPiManagerBlock{};
// The disk drive's handle.
inline constexpr xlate::Block<PiHandle, 0x8005F240> kDiskHandleBlock{};
inline constexpr uint32_t kDiskHandle = kDiskHandleBlock.address;

} // namespace brx::syslib
