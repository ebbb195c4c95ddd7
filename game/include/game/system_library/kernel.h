// The lower layer of the console's OS library in the main segment: thread
// queues, the PI access lock and raw PI, SP and DP register routines, the PI
// device manager, the disk-drive interrupt, the timer list and the VI
// contexts. The OS calls above them are host wrappers in this system, so
// nothing of the running game reaches these routines; they are kept for the
// function tables (and mods) to find.
#pragma once

#include <cstdint>

#include "game/calling.h"
#include "xlate/os_wrappers.h"
#include "xlate/rdram.h"
#include "xlate/xlate_context.h"

namespace brx::syslib {

// ---- Device bus --------------------------------------------------------------
//
// The routines reach the console's devices through uncached (KSEG1)
// addresses, which lie outside the RDRAM model. A word access there goes to
// RDRAM for the console's 8 MB, reads the ROM image for the cartridge's ROM
// window (writes there go nowhere), and reaches the device bus for everything
// else: the PI, SP, DP and VI registers and the disk drive. This system has
// no such hardware: without an installed bus those reads give 0 (an idle
// device) and writes go nowhere.

class DeviceBus {
public:
    virtual ~DeviceBus() = default;
    virtual uint32_t read_word(uint32_t physical) = 0;
    virtual void write_word(uint32_t physical, uint32_t value) = 0;
};

// Installs a bus (a test's model of the registers); null removes it. The bus
// must outlive its installation.
void set_device_bus(DeviceBus* bus);

uint32_t device_read(const uint8_t* rdram, uint32_t address);
void device_write(uint8_t* rdram, uint32_t address, uint32_t value);

// ---- Calling convention helpers ----------------------------------------------

// Interrupt masking around the routines' critical sections: the OS-call
// wrappers of __osDisableInt and __osRestoreInt, which have no effect here.
inline void disable_interrupts(uint8_t* rdram, xlate_context* ctx) {
    xlate::os::no_effect(rdram, ctx);
}
inline void restore_interrupts(uint8_t* rdram, xlate_context* ctx) {
    xlate::os::no_effect(rdram, ctx);
}

} // namespace brx::syslib

extern "C" {

// ---- Processor, device registers, interrupt mask -----------------------------
void func_8001CCA0(uint8_t* rdram, xlate_context* ctx); // empty
void func_8001CCB0(uint8_t* rdram, xlate_context* ctx); // empty
// Sets the floating-point rounding mode (a0 bits 0-1); v0 = the previous one.
void func_8001CCC0(uint8_t* rdram, xlate_context* ctx);
// Device-register read: the word at physical address a0 into the word at a1;
// v0 = 0, or -1 while the PI device is busy.
void func_8001CCD0(uint8_t* rdram, xlate_context* ctx);
// Device-register write of a1 at physical address a0; v0 as the read.
void func_8001CD20(uint8_t* rdram, xlate_context* ctx);
void func_8001CD70(uint8_t* rdram, xlate_context* ctx); // empty
void func_8001D2B4(uint8_t* rdram, xlate_context* ctx); // empty
void func_8001D680(uint8_t* rdram, xlate_context* ctx); // empty
void func_8001EC90(uint8_t* rdram, xlate_context* ctx); // empty
// Clears the bits of a0 (all but 0x401) in the global interrupt mask.
void func_80025B90(uint8_t* rdram, xlate_context* ctx);
// Sets the bits of a0 in the global interrupt mask.
void func_80025C90(uint8_t* rdram, xlate_context* ctx);

// ---- Threads -----------------------------------------------------------------
// Queues the running thread on a thread queue and switches (empty here).
void func_8001D39C(uint8_t* rdram, xlate_context* ctx);
// Inserts thread a1 into thread queue a0 behind every thread of equal or
// higher priority.
void func_8001D49C(uint8_t* rdram, xlate_context* ctx);
// Removes and returns the first thread of queue a0.
void func_8001D4E4(uint8_t* rdram, xlate_context* ctx);
// Runs the next thread (empty here).
void func_8001D4F4(uint8_t* rdram, xlate_context* ctx);
// Unlinks thread a1 from queue a0.
void func_8001D740(uint8_t* rdram, xlate_context* ctx);
// Puts message a1 in front of queue a0 (a2: block when full); v0 = 0 or -1.
void func_8001E100(uint8_t* rdram, xlate_context* ctx);
// Destroys thread a0 (0: the running thread).
void func_80025A90(uint8_t* rdram, xlate_context* ctx);
// The running thread yields to the run queue.
void func_80025CE0(uint8_t* rdram, xlate_context* ctx);

// ---- PI ----------------------------------------------------------------------
// PI register read: the cartridge word at (base | a0) into the word at a1.
void func_8001D6E0(uint8_t* rdram, xlate_context* ctx);
// Sets up the disk drive's PI handle and returns it.
void func_8001D780(uint8_t* rdram, xlate_context* ctx);
// Creates the PI access lock: a one-message queue holding its token.
void func_8001D880(uint8_t* rdram, xlate_context* ctx);
// Takes the PI access lock, creating it on first use.
void func_8001D8D0(uint8_t* rdram, xlate_context* ctx);
// Gives the PI access lock back.
void func_8001D914(uint8_t* rdram, xlate_context* ctx);
// Raw PI transfer: direction a0, cartridge address a1, RDRAM a2, length a3.
void func_8001D960(uint8_t* rdram, xlate_context* ctx);
// Handle transfer: handle a0, direction a1, device address a2, RDRAM a3,
// length at sp + 0x10.
void func_8001DA40(uint8_t* rdram, xlate_context* ctx);
// The PI device manager's thread body (a0: the manager record); never returns.
void func_8001DC70(uint8_t* rdram, xlate_context* ctx);
// The PI manager's command queue when it is active, else 0.
void func_8001E250(uint8_t* rdram, xlate_context* ctx);
// Handle register write: value a2 at register a1 of handle a0's device.
void func_80025BF0(uint8_t* rdram, xlate_context* ctx);
// Handle register read: register a1 of handle a0's device into the word at a2.
void func_80025C40(uint8_t* rdram, xlate_context* ctx);

// ---- Disk drive --------------------------------------------------------------
// Interrupt service; v0 = 1 when the interrupt was the drive's.
void func_80025210(uint8_t* rdram, xlate_context* ctx);
// Abort path: resets the drive's buffer manager and posts the PI event.
void func_800258B4(uint8_t* rdram, xlate_context* ctx);
// Posts the message registered for the PI event.
void func_8002599C(uint8_t* rdram, xlate_context* ctx);

// ---- Timers ------------------------------------------------------------------
void func_8001E280(uint8_t* rdram, xlate_context* ctx); // set-up
void func_8001E30C(uint8_t* rdram, xlate_context* ctx); // expiry
// Programs the expiry a 64-bit delay (a0:a1) ahead.
void func_8001E484(uint8_t* rdram, xlate_context* ctx);
// Inserts timer a0 by remaining delay; v0:v1 = its delay behind the timers
// in front.
void func_8001E4F8(uint8_t* rdram, xlate_context* ctx);
// Starts timer a0: delay a2:a3, interval sp + 0x10, queue sp + 0x18, message
// sp + 0x1C; v0 = 0.
void func_80023890(uint8_t* rdram, xlate_context* ctx);
// Sets the count compare register (empty here).
void func_80025D30(uint8_t* rdram, xlate_context* ctx);

// ---- VI ----------------------------------------------------------------------
void func_8001E680(uint8_t* rdram, xlate_context* ctx); // set-up
// The current VI context.
void func_8001E7C0(uint8_t* rdram, xlate_context* ctx);
// Shows the next context and exchanges current and next.
void func_8001E7D0(uint8_t* rdram, xlate_context* ctx);

// ---- SP and DP ---------------------------------------------------------------
void func_8001EB40(uint8_t* rdram, xlate_context* ctx); // v0 = SP status
void func_8001EB50(uint8_t* rdram, xlate_context* ctx); // SP status = a0
// SP program counter = a0 while the SP is halted; v0 = 0, else -1.
void func_8001EB60(uint8_t* rdram, xlate_context* ctx);
// Raw SP transfer: direction a0, SP address a1, RDRAM a2, length a3; v0 = 0,
// or -1 while the SP is busy.
void func_8001EBA0(uint8_t* rdram, xlate_context* ctx);
void func_8001EC30(uint8_t* rdram, xlate_context* ctx); // v0 = SP busy
void func_8001EC60(uint8_t* rdram, xlate_context* ctx); // v0 = DP busy

} // extern "C"
