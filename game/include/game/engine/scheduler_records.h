// The scheduler's records: the `Scheduler` itself, the messages it sends,
// the clients that receive them and the tasks it runs.
#pragma once

#include <cstdint>

#include "kestrel/os_records.h"
#include "kestrel/os_task.h"
#include "xlate/record.h"

namespace brx::engine {

// `SchedulerMessage`, 32 bytes: clients and task owners read only its type.
enum class SchedulerMessageType : int16_t {
    retrace = 1,
    task_done = 2,
    pre_reset = 4,
};
struct SchedulerMessage {
    static constexpr uint32_t size = 32;
    static constexpr xlate::Field<SchedulerMessageType, 0x00> type{};
};

// `SchedulerClient`, 8 bytes, owned by the client.
struct SchedulerClient {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint32_t, 0x0> next{};
    static constexpr xlate::Field<uint32_t, 0x4> queue{};
};

// Bits of SchedulerTask::state.
enum class TaskState : uint32_t {
    needs_rdp = 0x01,
    needs_rsp = 0x02,
    yield_requested = 0x10,
    yielded = 0x20,
};

// Bits of SchedulerTask::flags. The low three are the task's units (bit 0
// the RDP, bit 1 the RSP, bit 2 display list in RDRAM); the OSTask's own
// type values are kestrel::kTaskType*.
enum class TaskFlags : uint32_t {
    units = 0x07,
    before_audio = 0x10, // may take the RSP while audio is pending
    last_of_frame = 0x20,
    swap = 0x40,
};
// Values of the units bits.
inline constexpr uint32_t kTaskUnitsRspOnly = 2;
inline constexpr uint32_t kTaskUnitsRspThenRdp = 3;

// `SchedulerTask`, 88 bytes, owned by its producer; linked by the scheduler
// only while it is queued or running.
struct SchedulerTask {
    static constexpr uint32_t size = 88;
    static constexpr xlate::Field<uint32_t, 0x00> next{};
    static constexpr xlate::Field<uint32_t, 0x04> state{}; // TaskState bits
    static constexpr xlate::Field<uint32_t, 0x08> flags{}; // TaskFlags bits
    static constexpr xlate::Field<uint32_t, 0x0C> framebuffer{};
    static constexpr xlate::RecordAt<kestrel::OSTaskRecord, 0x10> task{};
    static constexpr xlate::Field<uint32_t, 0x50> reply_queue{};
    static constexpr xlate::Field<uint32_t, 0x54> reply_message{};
};
static_assert(SchedulerTask::reply_message.end == SchedulerTask::size);

// `Scheduler`, the record at kScheduler.
inline constexpr uint32_t kSchedulerQueueCapacity = 8; // both queues
struct Scheduler {
    static constexpr uint32_t size = 0x284;
    static constexpr xlate::RecordAt<SchedulerMessage, 0x000> retrace_message{};     // type retrace
    static constexpr xlate::RecordAt<SchedulerMessage, 0x020> pre_reset_message{};   // type pre_reset
    static constexpr xlate::RecordAt<kestrel::OSMesgQueue, 0x040> interrupt_queue{}; // the OS events
    static constexpr xlate::ArrayField<uint32_t, 0x058, kSchedulerQueueCapacity> interrupt_slots{};
    static constexpr xlate::RecordAt<kestrel::OSMesgQueue, 0x078> command_queue{}; // submitted tasks
    static constexpr xlate::ArrayField<uint32_t, 0x090, kSchedulerQueueCapacity> command_slots{};
    static constexpr xlate::RecordAt<kestrel::OSThread, 0x0B0> thread{}; // 432 bytes in the game's layout
    static constexpr xlate::Field<uint32_t, 0x260> clients{};            // first SchedulerClient, 0 for none
    static constexpr xlate::Field<uint32_t, 0x264> audio_head{};
    static constexpr xlate::Field<uint32_t, 0x268> gfx_head{};
    static constexpr xlate::Field<uint32_t, 0x26C> audio_tail{};
    static constexpr xlate::Field<uint32_t, 0x270> gfx_tail{};
    static constexpr xlate::Field<uint32_t, 0x274> rsp_task{}; // 0 while the RSP is free
    static constexpr xlate::Field<uint32_t, 0x278> rdp_task{}; // 0 while the RDP is free
    static constexpr xlate::Field<uint32_t, 0x27C> retrace_count{};
    static constexpr xlate::Field<uint32_t, 0x280> audio_pending{};
};
static_assert(Scheduler::interrupt_slots.end == Scheduler::command_queue.offset);
static_assert(Scheduler::command_slots.end == Scheduler::thread.offset);
static_assert(Scheduler::thread.offset + 432 == Scheduler::clients.offset);
static_assert(Scheduler::audio_pending.end == Scheduler::size);

// The messages the OS posts into the scheduler's interrupt queue.
enum class SchedulerInterrupt : uint32_t {
    retrace = 666,
    rsp_done = 667,
    rdp_done = 668,
    pre_reset = 669,
};

// The scheduler record, its thread's stack top, and the word that keeps the
// address of its command queue for task submission.
inline constexpr xlate::Block<Scheduler, 0x8003CA78> kSchedulerBlock{};
inline constexpr uint32_t kScheduler = kSchedulerBlock.address;
inline constexpr uint32_t kSchedulerStackTop = 0x8003ED08;
inline constexpr uint32_t kSchedulerCommandQueueWord = 0x8003CD00;
static_assert(kSchedulerBlock.end <= kSchedulerCommandQueueWord);

// The scheduler thread.
inline constexpr int32_t kSchedulerThreadId = 4;
inline constexpr int32_t kSchedulerThreadPriority = 108;
inline constexpr uint32_t kSchedulerThreadEntry = 0x80000CBC;

} // namespace brx::engine
