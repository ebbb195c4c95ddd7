// The game's OS records in RDRAM, in N64 layout: the fields of the thread,
// message-queue and I/O message records that the OS layer and the game's
// library read and write. Game records embed them by field
// (xlate::RecordAt<kestrel::OSMesgQueue, ...>).
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace kestrel {

// Values of OSThread::state.
enum class ThreadState : uint16_t {
    stopped = 0, // created, never made runnable
    queued = 1,  // made runnable at least once; kept while it runs or waits
};

// ---- OSThread ----------------------------------------------------------------
// Owned by the game (its thread table); the OS layer keeps its host-side
// state in the UltraThreadContext that `context` points at. The game's
// records are larger: these are the fields the OS layer touches.
struct OSThread {
    static constexpr uint32_t size = 0x30;
    // Next thread in the queue that holds this one; 0 at the end.
    static constexpr xlate::Field<uint32_t, 0x00> next{};
    // Scheduling priority; larger runs first.
    static constexpr xlate::Field<int32_t, 0x04> priority{};
    // The queue the thread was last inserted into (a head word's address, or
    // kRunQueue); 0 once popped.
    static constexpr xlate::Field<uint32_t, 0x08> queue{};
    static constexpr xlate::Field<ThreadState, 0x10> state{};
    static constexpr xlate::Field<int32_t, 0x14> id{};
    // 0x20: the native address of the host record (kOSThreadContext), not a
    // field of the N64 view.
    // Initial stack pointer: the stack given at creation minus kOSThreadStackHome.
    static constexpr xlate::Field<uint32_t, 0x28> sp{};
};
static_assert(OSThread::sp.end <= OSThread::size);

inline constexpr uint32_t kOSThreadStackHome = 16;
// Native address of the thread's host record: one host-endian 64-bit value at
// the host location of this offset (no word order of the N64 view), written
// and read by the OS layer alone; 0 once the thread has finished.
inline constexpr uint32_t kOSThreadContext = 0x20;

// The run queue's name. Its head word lives in host memory, not in RDRAM.
inline constexpr uint32_t kRunQueue = 0xFFFFFFFF;

// ---- OSMesgQueue -------------------------------------------------------------
// A ring of msg_count 32-bit messages at msg, the oldest at first.
struct OSMesgQueue {
    static constexpr uint32_t size = 0x18;
    static constexpr xlate::Field<uint32_t, 0x00> mt_queue{};   // thread queue: waiting to receive
    static constexpr xlate::Field<uint32_t, 0x04> full_queue{}; // thread queue: waiting to send
    static constexpr xlate::Field<int32_t, 0x08> valid_count{}; // messages held
    static constexpr xlate::Field<int32_t, 0x0C> first{};       // index of the oldest message
    static constexpr xlate::Field<int32_t, 0x10> msg_count{};   // capacity of the ring
    static constexpr xlate::Field<uint32_t, 0x14> msg{};        // address of the message array
};
static_assert(OSMesgQueue::msg.end == OSMesgQueue::size);

// ---- OSIoMesg ----------------------------------------------------------------
// A cartridge or device transfer request: type and priority, the queue that
// takes the reply (the message is the record's own address), RDRAM and device
// addresses, byte count, and the PI handle.
struct OSIoMesg {
    static constexpr uint32_t size = 0x18;
    static constexpr xlate::Field<uint16_t, 0x00> type{};
    static constexpr xlate::Field<uint8_t, 0x02> priority{};
    static constexpr xlate::Field<uint32_t, 0x04> reply_queue{};
    static constexpr xlate::Field<uint32_t, 0x08> dram_addr{};
    static constexpr xlate::Field<uint32_t, 0x0C> dev_addr{};
    static constexpr xlate::Field<uint32_t, 0x10> size_bytes{};
    static constexpr xlate::Field<uint32_t, 0x14> pi_handle{};
};
static_assert(OSIoMesg::pi_handle.end == OSIoMesg::size);

// The offsets as plain numbers, for host code that computes field addresses.
inline constexpr uint32_t kOSThreadNext = OSThread::next.offset;
inline constexpr uint32_t kOSThreadPriority = OSThread::priority.offset;
inline constexpr uint32_t kOSThreadQueue = OSThread::queue.offset;
inline constexpr uint32_t kOSThreadState = OSThread::state.offset;
inline constexpr uint32_t kOSThreadId = OSThread::id.offset;
inline constexpr uint32_t kOSThreadSp = OSThread::sp.offset;
inline constexpr uint32_t kOSThreadFieldsSize = OSThread::size;
inline constexpr uint16_t kThreadStopped = static_cast<uint16_t>(ThreadState::stopped);
inline constexpr uint16_t kThreadQueued = static_cast<uint16_t>(ThreadState::queued);

inline constexpr uint32_t kOSMesgQueueMtQueue = OSMesgQueue::mt_queue.offset;
inline constexpr uint32_t kOSMesgQueueFullQueue = OSMesgQueue::full_queue.offset;
inline constexpr uint32_t kOSMesgQueueValidCount = OSMesgQueue::valid_count.offset;
inline constexpr uint32_t kOSMesgQueueFirst = OSMesgQueue::first.offset;
inline constexpr uint32_t kOSMesgQueueMsgCount = OSMesgQueue::msg_count.offset;
inline constexpr uint32_t kOSMesgQueueMsg = OSMesgQueue::msg.offset;
inline constexpr uint32_t kOSMesgQueueSize = OSMesgQueue::size;

} // namespace kestrel
