/*
 * Carries out the game's cartridge DMA as immediate copies between RDRAM and either the ROM image
 * or the save buffer. do_dma picks the target from the direction and the bus address, calls
 * rom_read, sram_read or sram_write, and then queues the completion message. The copy functions
 * check their ranges first and refuse a bad request as a whole instead of shortening it. A
 * successful ROM read to the start of the overlay area also updates the function map through the
 * overlays code.
 */
#include "xlate/pi_dma.h"

#include <cstdio>
#include <stdexcept>

#include "kestrel/external_messages.h"
#include "kestrel/kestrel.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"
#include "xlate/rom_image.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"

namespace xlate {

namespace {

// Only the running game thread reads ROM; the counter limits the trace.
uint32_t g_rom_reads = 0;

constexpr uint64_t kRdramEnd = uint64_t{kRdramWindowStart} + kRdramWindowSize;

void trace_rom_read(uint8_t* rdram, uint32_t address, uint32_t bus_address, std::size_t count, bool out_of_range) {
    const std::size_t rom_size = get_rom().size();
    std::fprintf(stderr,
                 "[brx][rom_read#%d] rdram=%p dest=%p ram=0x%llX phys=0x%08X off=0x%zX nbytes=0x%zX rom.size=0x%zX "
                 "rom_base=0x%X%s\n",
                 static_cast<int>(g_rom_reads), static_cast<void*>(rdram), static_cast<void*>(host_ptr(rdram, address)),
                 static_cast<unsigned long long>(n64_reg(address)), bus_address,
                 static_cast<std::size_t>(bus_address - kRomBusBase), count, rom_size, kRomBusBase,
                 out_of_range ? "  <<< OUT OF RANGE" : "");
}

void refuse_rom_read() {
    std::fprintf(stderr, "[brx][rom_read] refusing out-of-range read\n");
    std::fflush(stderr);
}

// The destination as an RDRAM range; false when it leaves the read-write window.
bool destination_in_rdram(uint32_t address, std::size_t count) {
    return address >= kRdramWindowStart && uint64_t{address} + count <= kRdramEnd;
}

// Marked noreturn because do_dma carries on to the save access right after the check and relies on
// this call not coming back.
[[noreturn]] void sram_not_allowed() {
    kestrel::show_error_message("Attempted to use SRAM saving with other save type");
    kestrel::quick_exit(BRX_RUNTIME_SOURCE "/src/pi_dma.cpp", __LINE__, "do_dma", 1);
}

} // namespace

// Refused reads are counted too.
uint32_t rom_read_count() {
    return g_rom_reads;
}

bool rom_read(uint8_t* rdram, uint32_t address, uint32_t bus_address, std::size_t count) {
    // Checked before the subtraction below, which would otherwise wrap to a large offset.
    if (bus_address < kRomBusBase) {
        trace_rom_read(rdram, address, bus_address, count, true);
        g_rom_reads++;
        refuse_rom_read();
        return false;
    }
    const std::span<const uint8_t> rom = get_rom();
    const uint64_t offset = bus_address - kRomBusBase;
    // 64-bit: an offset near the top plus a large count must not wrap.
    const bool out_of_range = offset + uint64_t{count} > rom.size() || !destination_in_rdram(address, count);
    // The first kRomReadTraceLimit reads are traced, and after that just the refused ones. The
    // counter goes up after the trace, so the first read is #0.
    if (g_rom_reads < kRomReadTraceLimit || out_of_range) {
        trace_rom_read(rdram, address, bus_address, count, out_of_range);
    }
    g_rom_reads++;
    if (out_of_range) {
        refuse_rom_read();
        return false;
    }
    copy_to_rdram(rdram, address, rom.data() + offset, count);
    return true;
}

bool sram_read(uint8_t* rdram, uint32_t address, uint32_t offset, std::size_t count) {
    // Held until the function returns, so the save buffer stays locked for both the size check and
    // the copy.
    SaveBufferLock lock = lock_save_buffer();
    const std::span<uint8_t> bytes = lock.bytes();
    if (uint64_t{offset} + count > bytes.size() || !destination_in_rdram(address, count)) {
        std::fprintf(stderr, "[brx][sram] refusing read of 0x%zX bytes at save offset 0x%X (buffer 0x%zX)\n", count,
                     offset, bytes.size());
        return false;
    }
    copy_to_rdram(rdram, address, bytes.data() + offset, count);
    return true;
}

bool sram_write(const uint8_t* rdram, uint32_t address, uint32_t offset, std::size_t count) {
    // The address is the source here, but it has to pass the same RDRAM check. When it fails, the
    // save buffer is not touched.
    if (!destination_in_rdram(address, count) || !save_write_from_rdram(rdram, address, offset, count)) {
        std::fprintf(stderr, "[brx][sram] refusing write of 0x%zX bytes at save offset 0x%X (buffer 0x%zX)\n", count,
                     offset, save_data().size());
        return false;
    }
    return true;
}

// Direction 0 reads into RDRAM and any other value writes from it. The ROM window lies above the
// SRAM window, so the ROM test comes first and whatever remains at or above kSramBusBase is save
// memory.
void do_dma(uint8_t* rdram, uint32_t queue, uint32_t address, uint32_t bus_address, std::size_t count,
            uint32_t direction) {
    if (direction != 0) {
        if (bus_address >= kRomBusBase) {
            throw std::runtime_error("ROM DMA write unimplemented");
        }
        if (bus_address < kSramBusBase) {
            std::fprintf(stderr, "[WARN] PI DMA write to unknown region, phys address 0x%08X\n", bus_address);
            return;
        }
        if (!sram_allowed()) {
            sram_not_allowed();
        }
        sram_write(rdram, address, bus_address - kSramBusBase, count);
    } else if (bus_address >= kRomBusBase) {
        // A refused read left the overlay area unfilled: its code must not run.
        if (rom_read(rdram, address, bus_address, count) && address == kOverlayArea) {
            overlays::map_overlay_for_dma(bus_address);
        }
    } else if (bus_address < kSramBusBase) {
        std::fprintf(stderr, "[WARN] PI DMA read from unknown region, phys address 0x%08X\n", bus_address);
        return;
    } else {
        if (!sram_allowed()) {
            sram_not_allowed();
        }
        sram_read(rdram, address, bus_address - kSramBusBase, count);
    }
    // Queued after the copy, so the data is in place when the game receives the message. A refused
    // ROM or SRAM copy gets here too, so a thread waiting on the queue is still woken.
    kestrel::enqueue_external_message(queue, 0, false, true);
}

} // namespace xlate
