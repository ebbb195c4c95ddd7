// The SI access lock: the token of a one-slot queue. Whoever holds it owns
// the command blocks and the port; a thread that asks for it while another
// holds it blocks in the receive and lets others run.
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/system_library/addresses.h"
#include "game/system_library/serial.h"
#include "kestrel/messages.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::syslib;

namespace {

constexpr uint32_t kToken = 0;
constexpr uint32_t kLockCapacity = 1;

// Take's frame: the word the token is received into.
constexpr uint32_t kTakeFrame = 0x20;
constexpr uint32_t kTakeReceived = 0x1C;

} // namespace

// Creates the lock with its token in it.
extern "C" void func_80023A20(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    xlate::wr_u32(rdram, kSiAccessReady, 1);
    call(xlate::os::osCreateMesgQueue, rdram, ctx, kSiAccessQueue, kSiAccessQueueBuffer, kLockCapacity);
    call(xlate::os::osSendMesg, rdram, ctx, kSiAccessQueue, kToken, kestrel::kMesgNoBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023A20, 0x50, func_80023A20);

// Takes the lock, creating it on first use.
extern "C" void func_80023A70(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kTakeFrame);
    if (xlate::rd_u32(rdram, kSiAccessReady) == 0) {
        call(func_80023A20, rdram, ctx);
    }
    call(xlate::os::osRecvMesg, rdram, ctx, kSiAccessQueue, stack.at(kTakeReceived), kestrel::kMesgBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023A70, 0x44, func_80023A70);

// Gives the lock back; a second give-back finds the queue full and changes
// nothing.
extern "C" void func_80023AB4(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    call(xlate::os::osSendMesg, rdram, ctx, kSiAccessQueue, kToken, kestrel::kMesgNoBlock);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80023AB4, 0x2C, func_80023AB4);
