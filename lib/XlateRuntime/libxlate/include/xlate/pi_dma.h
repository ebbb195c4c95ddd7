// Cartridge transfers through the peripheral interface: ROM reads from the
// ROM image, the SRAM window onto the save buffer, and the completion
// message each finished transfer posts to the game.
#pragma once

#include <cstddef>
#include <cstdint>

namespace xlate {

inline constexpr uint32_t kRomBusBase = 0x10000000;
inline constexpr uint32_t kSramBusBase = 0x08000000;
inline constexpr uint32_t kCartHandleAddress = 0x80800000;
inline constexpr uint32_t kCartBaseAddress = 0xB0000000;
// Reads beyond this many print no trace unless they are refused.
inline constexpr uint32_t kRomReadTraceLimit = 30;

// Copies count bytes of the ROM image at bus_address into RDRAM at address
// in the RDRAM byte order (copy_to_rdram). A read outside the image (or one
// whose destination leaves RDRAM) is refused with its trace lines and copies
// nothing; false then.
bool rom_read(uint8_t* rdram, uint32_t address, uint32_t bus_address, std::size_t count);

// The SRAM window: offsets into the save buffer. A range outside the buffer
// is refused with a log line and copies nothing; false then.
bool sram_read(uint8_t* rdram, uint32_t address, uint32_t offset, std::size_t count);
bool sram_write(const uint8_t* rdram, uint32_t address, uint32_t offset, std::size_t count);

// direction 0 reads from the device into RDRAM, any other value writes. A
// finished transfer (refused reads included) posts message 0 to queue;
// unknown regions post nothing. A write to ROM throws std::runtime_error.
// A ROM read into the overlay area maps its overlay only when the read was
// done.
void do_dma(uint8_t* rdram, uint32_t queue, uint32_t address, uint32_t bus_address, std::size_t count,
            uint32_t direction);

// The ROM reads made so far; only the first kRomReadTraceLimit print.
uint32_t rom_read_count();

} // namespace xlate
