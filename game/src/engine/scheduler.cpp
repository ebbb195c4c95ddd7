// The scheduler: its services (clients, task submission, the retrace count),
// its creation, and its thread, which takes OS events and submitted tasks,
// chooses what runs on the RSP and RDP, answers finished tasks and swaps the
// framebuffer at the end of a frame.
#include "game/engine/scheduler.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/engine/scheduler_records.h"
#include "game/rom_data.h"
#include "kestrel/events.h"
#include "kestrel/messages.h"
#include "kestrel/os_task.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
using xlate::rd_u32;
using xlate::wr_u32;

namespace {

// What the OS posts into the interrupt queue.
constexpr uint32_t kRetraceInterrupt = 666;
constexpr uint32_t kRspDoneInterrupt = 667;
constexpr uint32_t kRdpDoneInterrupt = 668;
constexpr uint32_t kPreResetInterrupt = 669;

constexpr int32_t kQueueEmpty = -1;
constexpr uint32_t kViManagerPriority = 254;

// Units free, as choose and start take them.
constexpr uint32_t kRspFree = 2;
constexpr uint32_t kRdpFree = 1;

// Stack frames of the routines that pass the address of a local.
constexpr uint32_t kThreadFrame = 0x30;
constexpr uint32_t kThreadEventSlot = 0x2C;
constexpr uint32_t kThreadTaskSlot = 0x28;
constexpr uint32_t kStepFrame = 0x28;
constexpr uint32_t kStepRspSlot = 0x24;
constexpr uint32_t kStepRdpSlot = 0x20;
constexpr uint32_t kCreateFrame = 0x28;

uint32_t task_type(const uint8_t* rdram, uint32_t task) {
    return xlate::read(rdram, xlate::address_of(task, SchedulerTask::task), kestrel::OSTaskRecord::type);
}

// Sends the message to every client's queue without blocking, first client
// first; a full queue loses it.
void tell_clients(uint8_t* rdram, xlate_context* ctx, uint32_t sc, uint32_t message) {
    for (uint32_t c = xlate::read(rdram, sc, Scheduler::clients); c != 0;
         c = xlate::read(rdram, c, SchedulerClient::next)) {
        call(xlate::os::osSendMesg, rdram, ctx, xlate::read(rdram, c, SchedulerClient::queue), message,
             kestrel::kMesgNoBlock);
    }
}

// The first task of the graphics list leaves it.
void pop_gfx_head(uint8_t* rdram, uint32_t sc, uint32_t g) {
    const uint32_t next = xlate::read(rdram, g, SchedulerTask::next);
    xlate::write(rdram, sc, Scheduler::gfx_head, next);
    if (next == 0) {
        xlate::write(rdram, sc, Scheduler::gfx_tail, 0);
    }
}

// The tail of every event step: choose with the units free and start what
// was chosen when the choice took any.
void choose_and_start(uint8_t* rdram, xlate_context* ctx, uint32_t sc, uint32_t avail) {
    const StackFrame stack(ctx, kStepFrame);
    const uint32_t rsp_slot = stack.at(kStepRspSlot);
    const uint32_t rdp_slot = stack.at(kStepRdpSlot);
    wr_u32(rdram, rsp_slot, 0);
    wr_u32(rdram, rdp_slot, 0);
    const uint32_t left = call(func_800012CC, rdram, ctx, sc, rsp_slot, rdp_slot, avail);
    if (left != avail) {
        call(func_800011CC, rdram, ctx, sc, rd_u32(rdram, rsp_slot), rd_u32(rdram, rdp_slot));
    }
}

uint32_t is_free(uint32_t task) {
    return task == 0 ? 1 : 0;
}

} // namespace

// ---- Services on the game's scheduler ----------------------------------------

// Client registration for the graphics thread and the audio manager.
extern "C" void func_800005C0(uint8_t* rdram, xlate_context* ctx) {
    call(func_80000BDC, rdram, ctx, kScheduler, arg(ctx, 0), arg(ctx, 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800005C0, 0x30, func_800005C0);

// Client removal; nothing in the game calls it.
extern "C" void func_800005F0(uint8_t* rdram, xlate_context* ctx) {
    call(func_80000C2C, rdram, ctx, kScheduler, arg(ctx, 0));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800005F0, 0x28, func_800005F0);

// Task submission: the task waits in the command queue until the scheduler's
// next event.
extern "C" void func_80000618(uint8_t* rdram, xlate_context* ctx) {
    call(xlate::os::osSendMesg, rdram, ctx, rd_u32(rdram, kSchedulerCommandQueueWord), arg(ctx, 0),
         kestrel::kMesgBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000618, 0x2C, func_80000618);

// The retrace counter, read by the match overlay.
extern "C" void func_80000644(uint8_t* rdram, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(xlate::read(rdram, kScheduler, Scheduler::retrace_count));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000644, 0xC, func_80000644);

// ---- Creation and clients ----------------------------------------------------

// Creation by the idle thread: empty lists and queues, the video mode with the
// screen black until the first swap, the OS events into the interrupt queue,
// then the scheduler thread.
extern "C" void func_80000AB0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t stack_top = arg(ctx, 1);
    const uint32_t priority = arg(ctx, 2);
    const uint32_t mode = arg(ctx, 3) & 0xFF;
    const uint32_t fields = stack_word(rdram, ctx, 0) & 0xFF;

    xlate::write(rdram, sc, Scheduler::rsp_task, 0);
    xlate::write(rdram, sc, Scheduler::rdp_task, 0);
    xlate::write(rdram, sc, Scheduler::clients, 0);
    xlate::write(rdram, sc, Scheduler::retrace_count, 0);
    xlate::write(rdram, sc, Scheduler::audio_head, 0);
    xlate::write(rdram, sc, Scheduler::gfx_head, 0);
    xlate::write(rdram, sc, Scheduler::audio_tail, 0);
    xlate::write(rdram, sc, Scheduler::gfx_tail, 0);
    xlate::write(rdram, Scheduler::retrace_message.at(sc), SchedulerMessage::type, SchedulerMessageType::retrace);
    xlate::write(rdram, Scheduler::pre_reset_message.at(sc), SchedulerMessage::type, SchedulerMessageType::pre_reset);

    const uint32_t interrupts = xlate::address_of(sc, Scheduler::interrupt_queue);
    call(xlate::os::osCreateMesgQueue, rdram, ctx, interrupts, xlate::address_of(sc, Scheduler::interrupt_slots),
         kSchedulerQueueCapacity);
    call(xlate::os::osCreateMesgQueue, rdram, ctx, xlate::address_of(sc, Scheduler::command_queue),
         xlate::address_of(sc, Scheduler::command_slots), kSchedulerQueueCapacity);
    call(xlate::os::osCreateViManager, rdram, ctx, kViManagerPriority);
    call(xlate::os::osViSetMode, rdram, ctx, rom::kViModeTable.address + mode * rom::kViModeTable.element_size);
    call(xlate::os::osViBlack, rdram, ctx, 1);
    call(xlate::os::osSetEventMesg, rdram, ctx, widened(kestrel::kEventSp), interrupts, kRspDoneInterrupt);
    call(xlate::os::osSetEventMesg, rdram, ctx, widened(kestrel::kEventDp), interrupts, kRdpDoneInterrupt);
    call(xlate::os::osSetEventMesg, rdram, ctx, widened(kestrel::kEventPreNmi), interrupts, kPreResetInterrupt);
    call(xlate::os::osViSetEvent, rdram, ctx, interrupts, kRetraceInterrupt, fields);

    const StackFrame stack(ctx, kCreateFrame);
    stack.set_argument(rdram, 0, stack_top);
    stack.set_argument(rdram, 1, priority);
    call(xlate::os::osCreateThread, rdram, ctx, xlate::address_of(sc, Scheduler::thread), kSchedulerThreadId,
         kSchedulerThreadEntry, sc);
    call(xlate::os::osStartThread, rdram, ctx, xlate::address_of(sc, Scheduler::thread));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000AB0, 0x12C, func_80000AB0);

// A new client goes to the front of the list, so the latest hears first.
extern "C" void func_80000BDC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t client = arg(ctx, 1);
    const uint32_t queue = arg(ctx, 2);
    const uint32_t mask = call(xlate::os::osSetIntMask, rdram, ctx, 1);
    xlate::write(rdram, client, SchedulerClient::queue, queue);
    xlate::write(rdram, client, SchedulerClient::next, xlate::read(rdram, sc, Scheduler::clients));
    xlate::write(rdram, sc, Scheduler::clients, client);
    call(xlate::os::osSetIntMask, rdram, ctx, mask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000BDC, 0x50, func_80000BDC);

// A client leaves the list wherever it stands.
extern "C" void func_80000C2C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t client = arg(ctx, 1);
    const uint32_t mask = call(xlate::os::osSetIntMask, rdram, ctx, 1);
    uint32_t prev = 0;
    for (uint32_t c = xlate::read(rdram, sc, Scheduler::clients); c != 0;
         c = xlate::read(rdram, c, SchedulerClient::next)) {
        if (c == client) {
            const uint32_t next = xlate::read(rdram, c, SchedulerClient::next);
            if (prev == 0) {
                xlate::write(rdram, sc, Scheduler::clients, next);
            } else {
                xlate::write(rdram, prev, SchedulerClient::next, next);
            }
            break;
        }
        prev = c;
    }
    call(xlate::os::osSetIntMask, rdram, ctx, mask);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000C2C, 0x88, func_80000C2C);

// The command queue, which the idle thread keeps for task submission.
extern "C" void func_80000CB4(uint8_t*, xlate_context* ctx) {
    ctx->r2 = xlate::n64_reg(xlate::address_of(arg(ctx, 0), Scheduler::command_queue));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000CB4, 0x8, func_80000CB4);

// ---- The scheduler thread ----------------------------------------------------

// Waits for an OS event; tasks submitted meanwhile join their lists first.
extern "C" void func_80000CBC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const StackFrame stack(ctx, kThreadFrame);
    const uint32_t event_slot = stack.at(kThreadEventSlot);
    const uint32_t task_slot = stack.at(kThreadTaskSlot);
    for (;;) {
        call(xlate::os::osRecvMesg, rdram, ctx, xlate::address_of(sc, Scheduler::interrupt_queue), event_slot,
             kestrel::kMesgBlock);
        while (static_cast<int32_t>(call(xlate::os::osRecvMesg, rdram, ctx,
                                         xlate::address_of(sc, Scheduler::command_queue), task_slot,
                                         kestrel::kMesgNoBlock)) != kQueueEmpty) {
            call(func_8000116C, rdram, ctx, sc, rd_u32(rdram, task_slot));
        }
        switch (rd_u32(rdram, event_slot)) {
            case kRetraceInterrupt:
                call(func_80000E20, rdram, ctx, sc);
                break;
            case kRspDoneInterrupt:
                call(func_80000EFC, rdram, ctx, sc);
                break;
            case kRdpDoneInterrupt:
                call(func_80000FF0, rdram, ctx, sc);
                break;
            case kPreResetInterrupt:
                tell_clients(rdram, ctx, sc, xlate::address_of(sc, Scheduler::pre_reset_message));
                break;
            default:
                break;
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, kSchedulerThreadEntry, 0x164, func_80000CBC);

// Audio tasks (OSTask type 2) and graphics tasks go to the tails of their
// lists, needing the units their type names.
extern "C" void func_8000116C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t task = arg(ctx, 1);
    const bool audio = task_type(rdram, task) == kestrel::kTaskTypeAudio;
    const xlate::FieldAt<uint32_t> head{audio ? Scheduler::audio_head.offset : Scheduler::gfx_head.offset};
    const xlate::FieldAt<uint32_t> tail{audio ? Scheduler::audio_tail.offset : Scheduler::gfx_tail.offset};
    const uint32_t last = xlate::read(rdram, sc, tail);
    if (last != 0) {
        xlate::write(rdram, last, SchedulerTask::next, task);
    } else {
        xlate::write(rdram, sc, head, task);
    }
    xlate::write(rdram, sc, tail, task);
    xlate::write(rdram, task, SchedulerTask::next, 0);
    xlate::write(rdram, task, SchedulerTask::state,
                 xlate::read(rdram, task, SchedulerTask::flags) &
                     (xlate::bits(TaskState::needs_rdp) | xlate::bits(TaskState::needs_rsp)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000116C, 0x60, func_8000116C);

// Retrace: counts it, marks queued audio as pending, and either asks the
// graphics task on the RSP to make way for it or starts what may start; then
// tells every client.
extern "C" void func_80000E20(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    xlate::write(rdram, sc, Scheduler::retrace_count, xlate::read(rdram, sc, Scheduler::retrace_count) + 1);
    if (xlate::read(rdram, sc, Scheduler::audio_head) != 0) {
        xlate::write(rdram, sc, Scheduler::audio_pending, 1);
    }
    const uint32_t rsp = xlate::read(rdram, sc, Scheduler::rsp_task);
    if (xlate::read(rdram, sc, Scheduler::audio_pending) != 0 && rsp != 0) {
        call(func_80001290, rdram, ctx, sc);
    } else {
        const uint32_t avail = (is_free(rsp) << 1) | is_free(xlate::read(rdram, sc, Scheduler::rdp_task));
        choose_and_start(rdram, ctx, sc, avail);
    }
    tell_clients(rdram, ctx, sc, xlate::address_of(sc, Scheduler::retrace_message));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000E20, 0xDC, func_80000E20);

// RSP done: a yielded graphics task of type 3 goes back to the front of its
// list; any other task has finished its RSP part.
extern "C" void func_80000EFC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t t = xlate::read(rdram, sc, Scheduler::rsp_task);
    xlate::write(rdram, sc, Scheduler::rsp_task, 0);
    const uint32_t state = xlate::read(rdram, t, SchedulerTask::state);
    if ((state & xlate::bits(TaskState::yield_requested)) != 0 &&
        call(xlate::os::osSpTaskYielded, rdram, ctx, xlate::address_of(t, SchedulerTask::task)) != 0) {
        xlate::write(rdram, t, SchedulerTask::state, state | xlate::bits(TaskState::yielded));
        if ((xlate::read(rdram, t, SchedulerTask::flags) & xlate::bits(TaskFlags::units)) == kTaskUnitsRspThenRdp) {
            const uint32_t head = xlate::read(rdram, sc, Scheduler::gfx_head);
            xlate::write(rdram, t, SchedulerTask::next, head);
            xlate::write(rdram, sc, Scheduler::gfx_head, t);
            if (head == 0) {
                xlate::write(rdram, sc, Scheduler::gfx_tail, t);
            }
        }
    } else {
        xlate::write(rdram, t, SchedulerTask::state, state & ~xlate::bits(TaskState::needs_rsp));
        call(func_800010C8, rdram, ctx, sc, t);
    }
    choose_and_start(rdram, ctx, sc, kRspFree | is_free(xlate::read(rdram, sc, Scheduler::rdp_task)));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000EFC, 0xF4, func_80000EFC);

// RDP done: the task on the RDP has finished its RDP part.
extern "C" void func_80000FF0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t t = xlate::read(rdram, sc, Scheduler::rdp_task);
    xlate::write(rdram, sc, Scheduler::rdp_task, 0);
    xlate::write(rdram, t, SchedulerTask::state,
                 xlate::read(rdram, t, SchedulerTask::state) & ~xlate::bits(TaskState::needs_rdp));
    call(func_800010C8, rdram, ctx, sc, t);
    choose_and_start(rdram, ctx, sc, (is_free(xlate::read(rdram, sc, Scheduler::rsp_task)) << 1) | kRdpFree);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80000FF0, 0x88, func_80000FF0);

// Only a graphics task is asked to yield; in this system it never does.
extern "C" void func_80001290(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t t = xlate::read(rdram, arg(ctx, 0), Scheduler::rsp_task);
    if (task_type(rdram, t) == kestrel::kTaskTypeGraphics) {
        xlate::write(rdram, t, SchedulerTask::state,
                     xlate::read(rdram, t, SchedulerTask::state) | xlate::bits(TaskState::yield_requested));
        call(xlate::os::osSpTaskYield, rdram, ctx);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001290, 0x3C, func_80001290);

// The choice: pending audio takes a free RSP, unless the graphics task at the
// head may go before it; otherwise the graphics head starts once no swap is
// pending and the units its type needs are free.
extern "C" void func_800012CC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t rsp_slot = arg(ctx, 1);
    const uint32_t rdp_slot = arg(ctx, 2);
    uint32_t avail = arg(ctx, 3);

    if (xlate::read(rdram, sc, Scheduler::audio_pending) != 0 && (avail & kRspFree) != 0) {
        const uint32_t g = xlate::read(rdram, sc, Scheduler::gfx_head);
        if (g != 0 && (xlate::read(rdram, g, SchedulerTask::flags) & xlate::bits(TaskFlags::before_audio)) != 0) {
            wr_u32(rdram, rsp_slot, g);
            avail &= ~kRspFree;
        } else {
            const uint32_t a = xlate::read(rdram, sc, Scheduler::audio_head);
            wr_u32(rdram, rsp_slot, a);
            avail &= ~kRspFree;
            xlate::write(rdram, sc, Scheduler::audio_pending, 0);
            const uint32_t next = xlate::read(rdram, a, SchedulerTask::next);
            xlate::write(rdram, sc, Scheduler::audio_head, next);
            if (next == 0) {
                xlate::write(rdram, sc, Scheduler::audio_tail, 0);
            }
        }
        ctx->r2 = avail;
        return;
    }

    const uint32_t g = call(func_80001078, rdram, ctx, xlate::read(rdram, sc, Scheduler::gfx_head));
    if (g != 0) {
        const uint32_t state = xlate::read(rdram, g, SchedulerTask::state);
        switch (xlate::read(rdram, g, SchedulerTask::flags) & xlate::bits(TaskFlags::units)) {
            case 3:
                if ((state & xlate::bits(TaskState::yielded)) != 0) {
                    if ((avail & kRspFree) != 0) {
                        wr_u32(rdram, rsp_slot, g);
                        avail &= ~kRspFree;
                        if ((state & xlate::bits(TaskState::needs_rdp)) != 0) {
                            wr_u32(rdram, rdp_slot, g);
                            avail &= ~kRdpFree;
                        }
                        pop_gfx_head(rdram, sc, g);
                    }
                } else if (avail == (kRspFree | kRdpFree)) {
                    wr_u32(rdram, rsp_slot, g);
                    wr_u32(rdram, rdp_slot, g);
                    avail = 0;
                    pop_gfx_head(rdram, sc, g);
                }
                break;
            case 2:
            case 6:
            case 7:
                if ((state & xlate::bits(TaskState::needs_rsp)) != 0) {
                    if ((avail & kRspFree) != 0) {
                        wr_u32(rdram, rsp_slot, g);
                        avail &= ~kRspFree;
                    }
                } else if ((state & xlate::bits(TaskState::needs_rdp)) != 0) {
                    if ((avail & kRdpFree) != 0) {
                        wr_u32(rdram, rdp_slot, g);
                        avail &= ~kRdpFree;
                        pop_gfx_head(rdram, sc, g);
                    }
                }
                break;
            default:
                break;
        }
    }
    ctx->r2 = avail;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800012CC, 0x1E4, func_800012CC);

// A graphics task may start only while the displayed framebuffer is the one
// last asked for: a swap still pending would show a frame being drawn over.
extern "C" void func_80001078(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t g = arg(ctx, 0);
    if (g == 0) {
        ctx->r2 = 0;
        return;
    }
    const uint32_t next = call(xlate::os::osViGetNextFramebuffer, rdram, ctx);
    const uint32_t current = call(xlate::os::osViGetCurrentFramebuffer, rdram, ctx);
    ctx->r2 = xlate::n64_reg(next == current ? g : 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80001078, 0x50, func_80001078);

// Start: the RSP task is loaded and run (audio after a cache write-back); an
// RDP-only task gets its output buffer.
extern "C" void func_800011CC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t sc = arg(ctx, 0);
    const uint32_t rsp = arg(ctx, 1);
    const uint32_t rdp = arg(ctx, 2);
    if (rsp != 0) {
        if (task_type(rdram, rsp) == kestrel::kTaskTypeAudio) {
            call(xlate::os::osWritebackDCacheAll, rdram, ctx);
        }
        xlate::write(rdram, rsp, SchedulerTask::state,
                     xlate::read(rdram, rsp, SchedulerTask::state) &
                         ~(xlate::bits(TaskState::yield_requested) | xlate::bits(TaskState::yielded)));
        call(xlate::os::osSpTaskLoad, rdram, ctx, xlate::address_of(rsp, SchedulerTask::task));
        call(xlate::os::osSpTaskStartGo, rdram, ctx, xlate::address_of(rsp, SchedulerTask::task));
        xlate::write(rdram, sc, Scheduler::rsp_task, rsp);
        if (rsp == rdp) {
            xlate::write(rdram, sc, Scheduler::rdp_task, rdp);
        }
    }
    if (rdp != 0 && rdp != rsp) {
        const uint32_t os_task = xlate::address_of(rdp, SchedulerTask::task);
        const uint64_t end = xlate::rd_u64(rdram, xlate::read(rdram, os_task, kestrel::OSTaskRecord::output_buff_size));
        // The 64-bit argument takes the aligned pair a2/a3, high word first;
        // a1 is no argument and keeps what it holds.
        call(xlate::os::osDpSetNextBuffer, rdram, ctx, xlate::read(rdram, os_task, kestrel::OSTaskRecord::output_buff),
             arg(ctx, 1), static_cast<uint32_t>(end >> 32), static_cast<uint32_t>(end));
        xlate::write(rdram, sc, Scheduler::rdp_task, rdp);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800011CC, 0xC4, func_800011CC);

// Completion: a task that needs neither unit any more is answered; the last
// graphics task of a frame shows its framebuffer, unblanking the screen the
// first time.
extern "C" void func_800010C8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t t = arg(ctx, 1);
    if ((xlate::read(rdram, t, SchedulerTask::state) &
         (xlate::bits(TaskState::needs_rdp) | xlate::bits(TaskState::needs_rsp))) != 0) {
        ctx->r2 = 0;
        return;
    }
    call(xlate::os::osSendMesg, rdram, ctx, xlate::read(rdram, t, SchedulerTask::reply_queue),
         xlate::read(rdram, t, SchedulerTask::reply_message), kestrel::kMesgBlock);
    const uint32_t frame_end = xlate::bits(TaskFlags::last_of_frame) | xlate::bits(TaskFlags::swap);
    if (task_type(rdram, t) == kestrel::kTaskTypeGraphics &&
        (xlate::read(rdram, t, SchedulerTask::flags) & frame_end) == frame_end) {
        if (rd_u32(rdram, kFirstSwapWord) != 0) {
            call(xlate::os::osViBlack, rdram, ctx, 0);
            wr_u32(rdram, kFirstSwapWord, 0);
        }
        call(xlate::os::osViSwapBuffer, rdram, ctx, xlate::read(rdram, t, SchedulerTask::framebuffer));
    }
    ctx->r2 = 1;
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800010C8, 0xA4, func_800010C8);
