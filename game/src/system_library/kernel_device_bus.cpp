// Word accesses of the kernel routines to uncached (KSEG1) addresses: RDRAM,
// the cartridge's ROM window, and the device bus behind the registers.
#include <atomic>
#include <cstddef>
#include <span>

#include "game/system_library/kernel.h"
#include "xlate/pi_dma.h"
#include "xlate/rdram.h"
#include "xlate/rom_image.h"

namespace brx::syslib {

namespace {

constexpr uint32_t kPhysicalMask = 0x1FFFFFFF;
constexpr uint32_t kRomWindowEnd = 0x1FC00000;

// Installed by tests only; game threads read it one at a time.
std::atomic<DeviceBus*> g_bus{nullptr};

bool in_console_rdram(uint32_t physical) {
    return physical < xlate::kConsoleRdramSize;
}

bool in_rom_window(uint32_t physical) {
    return physical >= xlate::kRomBusBase && physical < kRomWindowEnd;
}

// A big-endian word of the ROM image; 0 past its end.
uint32_t rom_word(uint32_t physical) {
    const std::span<const uint8_t> rom = xlate::get_rom();
    const std::size_t offset = (physical - xlate::kRomBusBase) & ~std::size_t{3};
    if (offset + 4 > rom.size()) {
        return 0;
    }
    return (uint32_t{rom[offset]} << 24) | (uint32_t{rom[offset + 1]} << 16) | (uint32_t{rom[offset + 2]} << 8) |
           rom[offset + 3];
}

} // namespace

void set_device_bus(DeviceBus* bus) {
    g_bus.store(bus);
}

uint32_t device_read(const uint8_t* rdram, uint32_t address) {
    const uint32_t physical = address & kPhysicalMask;
    if (in_console_rdram(physical)) {
        return xlate::rd_u32(rdram, xlate::kRdramWindowStart | (physical & ~3u));
    }
    if (in_rom_window(physical)) {
        return rom_word(physical);
    }
    DeviceBus* bus = g_bus.load();
    return bus != nullptr ? bus->read_word(physical) : 0;
}

void device_write(uint8_t* rdram, uint32_t address, uint32_t value) {
    const uint32_t physical = address & kPhysicalMask;
    if (in_console_rdram(physical)) {
        xlate::wr_u32(rdram, xlate::kRdramWindowStart | (physical & ~3u), value);
        return;
    }
    if (in_rom_window(physical)) {
        return;
    }
    if (DeviceBus* bus = g_bus.load(); bus != nullptr) {
        bus->write_word(physical, value);
    }
}

} // namespace brx::syslib
