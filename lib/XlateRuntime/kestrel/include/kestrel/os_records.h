// The game's OS records in RDRAM, in N64 layout: the fields of the thread and
// message-queue records that the OS layer reads and writes. Offsets are from
// the record's N64 address; words go through the RDRAM accessors.
#pragma once

#include <cstdint>

namespace kestrel {

// ---- OSThread ----------------------------------------------------------------
// Owned by the game (its thread table); the OS layer keeps its host-side
// state in the UltraThreadContext that `context` points at.

// Next thread in the queue that holds this one; 0 at the end.
inline constexpr uint32_t kOSThreadNext = 0x00;
// Signed scheduling priority; larger runs first.
inline constexpr uint32_t kOSThreadPriority = 0x04;
// Name of the queue the thread was last inserted into (a head word's address,
// or kRunQueue); 0 once popped.
inline constexpr uint32_t kOSThreadQueue = 0x08;
// Halfword: kThreadStopped or kThreadQueued.
inline constexpr uint32_t kOSThreadState = 0x10;
inline constexpr uint32_t kOSThreadId = 0x14;
// Native address of the host record, one host-endian 64-bit value at the
// host location of this offset; 0 once the thread has finished.
inline constexpr uint32_t kOSThreadContext = 0x20;
// Initial stack pointer: the stack given at creation minus kOSThreadStackHome.
inline constexpr uint32_t kOSThreadSp = 0x28;
inline constexpr uint32_t kOSThreadStackHome = 16;
// Room for every field above (the game's records are larger).
inline constexpr uint32_t kOSThreadFieldsSize = 0x30;

// Values of the state halfword.
inline constexpr uint16_t kThreadStopped = 0; // created, never made runnable
inline constexpr uint16_t kThreadQueued = 1;  // made runnable at least once

// The run queue's name. Its head word lives in host memory, not in RDRAM.
inline constexpr uint32_t kRunQueue = 0xFFFFFFFF;

// ---- OSMesgQueue -------------------------------------------------------------
// 24 bytes; a ring of msgCount 32-bit messages at msg, the oldest at first.

inline constexpr uint32_t kOSMesgQueueMtQueue = 0x00;    // thread queue: waiting to receive
inline constexpr uint32_t kOSMesgQueueFullQueue = 0x04;  // thread queue: waiting to send
inline constexpr uint32_t kOSMesgQueueValidCount = 0x08; // signed: messages held
inline constexpr uint32_t kOSMesgQueueFirst = 0x0C;      // index of the oldest message
inline constexpr uint32_t kOSMesgQueueMsgCount = 0x10;   // capacity of the ring
inline constexpr uint32_t kOSMesgQueueMsg = 0x14;        // address of the message array
inline constexpr uint32_t kOSMesgQueueSize = 0x18;

} // namespace kestrel
