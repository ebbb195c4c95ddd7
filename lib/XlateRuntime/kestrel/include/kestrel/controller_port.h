// The console's controller port: the 64-byte PIF RAM image, the joybus
// walker that executes a command block against the four pads, and the
// accessory on port 0, a Controller Pak kept in the first 32 KB of the save
// data or, once the game probes for one, a Rumble Pak.
//
// How the game's serial routines use it: build a command block in RDRAM, call
// osSiRawStartDma(rdram, kSiWriteToPort, block) and wait for the SI event,
// then osSiRawStartDma(rdram, kSiReadFromPort, block) and wait again; the
// block then holds the answers. Every transfer posts exactly one SI event.
// Translated code calls the wrapper xlate::os::osSiRawStartDma (a0 the
// direction, a1 the block's address; v0 = 0).
//
// Command block, walked from byte 0 with channel 0:
//   0x00        no command for this channel: next byte, next channel
//   0x01..0x3F  tx, the number of bytes sent; the next byte holds rx (low 6
//               bits), the number of answer bytes, whose bit 7 the port sets
//               when nobody answers; then the tx sent bytes (the first is the
//               command), then the rx answer bytes; next channel after them
//   0xFE        end of the commands
//   other       filler (0xFF, 0x40..0xFD): next byte, same channel
// The walk also ends when an entry would run past byte 64, after channel 3,
// or when the position passes 62.
//
// Accessory addresses (sent bytes 1 and 2, high byte first): below 0x8000 the
// pak's memory, at save offset (address & 0x7FE0): the five check bits are
// not verified. 0x8000..0xBFFF the identity and bank-select area; 0xC000 and
// up the Rumble Pak motor.
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <span>

#include "kestrel/input_glue.h"

namespace kestrel {

inline constexpr std::size_t kPifRamSize = 64;
inline constexpr std::size_t kPakSize = 0x8000;      // bytes of save data the pak occupies
inline constexpr std::size_t kPakBlockSize = 32;     // bytes of one accessory transfer
inline constexpr std::size_t kBlankPakImageSize = 0x300;

// Directions of osSiRawStartDma: 1 runs a block, anything else reads back.
inline constexpr int32_t kSiWriteToPort = 1;
inline constexpr int32_t kSiReadFromPort = 0;

// Joybus commands (the first sent byte of an entry).
inline constexpr uint8_t kJoybusStatus = 0x00;
inline constexpr uint8_t kJoybusReadButtons = 0x01;
inline constexpr uint8_t kJoybusAccessoryRead = 0x02;
inline constexpr uint8_t kJoybusAccessoryWrite = 0x03;
inline constexpr uint8_t kJoybusReset = 0xFF;

inline constexpr uint8_t kPifSkipChannel = 0x00;
inline constexpr uint8_t kPifEndOfCommands = 0xFE;
inline constexpr uint8_t kPifRxLengthMask = 0x3F;
inline constexpr uint8_t kPifNoResponse = 0x80; // in the rx byte

// Accessory address areas.
inline constexpr uint16_t kPakAccessoryArea = 0x8000;
inline constexpr uint16_t kPakRumbleProbeEnd = 0x9000; // a Rumble Pak reads 0x80 below this
inline constexpr uint16_t kPakMotorArea = 0xC000;
inline constexpr uint16_t kPakBankSelectAddress = 0x8000; // block 0x400
inline constexpr uint16_t kPakOffsetMask = 0x7FE0;
inline constexpr uint16_t kPakOffsetCheckBits = 0x001F; // the address CRC below the block number
inline constexpr uint8_t kRumblePakProbeValue = 0x80;

enum class PakIdentity { ControllerPak, RumblePak };
// "mempak" or "rumble", as the access trace names them.
const char* pak_identity_text(PakIdentity identity);

// The data check of a 32-byte accessory block: CRC-8, polynomial 0x85, most
// significant bit first, followed by eight zero bits.
uint8_t pak_data_crc(std::span<const uint8_t, kPakBlockSize> data);
// The five check bits of an accessory address field for a block number (the
// field is (block << 5) | check bits): CRC-5, generator bits 0x15, over the
// low 11 bits of the block followed by five zero bits. The port ignores them;
// frame builders need them.
uint8_t pak_address_crc(uint16_t block);

// What a blank pak gets at save offset 0: four identity blocks, the page
// table of bank 0 and its backup; the rest of the 32 KB stays zero.
std::array<uint8_t, kBlankPakImageSize> blank_controller_pak_image();

// The port's outside world: the pak's bytes (offsets from 0 to kPakSize), the
// motor of port 0's Rumble Pak, and the clock of the input trace.
class ControllerPortHost {
public:
    virtual ~ControllerPortHost() = default;
    // False when the range cannot be served; nothing is copied then.
    virtual bool read_pak(uint8_t* destination, std::size_t offset, std::size_t count) = 0;
    virtual bool write_pak(const uint8_t* source, std::size_t offset, std::size_t count) = 0;
    virtual void set_motor(bool on) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
    // The bank select: 32 bytes of one value written at block 0x400 (address
    // 0x8000) while the accessory stays a Controller Pak. A host with more
    // than one bank serves later offsets from that bank; a one-bank pak
    // ignores it, like the save-data host.
    virtual void select_bank(uint8_t bank) { static_cast<void>(bank); }
};

// One port with its accessory and its once-per-run state. Traces go to
// standard error. Not thread-safe: the game thread that holds the CPU drives it.
class ControllerPort {
public:
    // input_log: trace button reads that are not all zero, each channel at
    // most once per kInputLogInterval.
    explicit ControllerPort(ControllerPortHost& host, bool input_log = false);

    static constexpr std::chrono::milliseconds kInputLogInterval{500};
    static constexpr int kTraceLimit = 64;

    // Executes the command block in place against the pads (pads[n] answers
    // channel n): answers, no-response bits, pak reads and writes. Touches
    // nothing outside the block and the pak's kPakSize bytes. A pak range the
    // host cannot serve is answered with the no-response bit.
    void run_commands(std::span<uint8_t, kPifRamSize> block, std::span<const PadState, kControllerPorts> pads);

    // At its first call only: when all kPakSize bytes are zero, writes the
    // blank image and says so on standard error.
    void format_if_blank();

    // "[brx][pak] ..." line for an accessory-area read ('R') or an identity
    // write ('W'); repeats of the last traced access and lines beyond
    // kTraceLimit are dropped.
    void trace_access(char kind, uint16_t address, uint8_t data);

    PakIdentity identity() const { return identity_; }
    // How many command blocks read channel 0's buttons: the game's pad reads,
    // one a game frame.
    uint64_t button_reads() const { return button_reads_; }

private:
    struct Entry {
        uint8_t& rx_byte;
        std::span<const uint8_t> sent;
        std::span<uint8_t> answer;
    };
    void run_entry(int channel, const Entry& entry, const PadState& pad);
    void answer_buttons(int channel, std::span<uint8_t> answer, const PadState& pad);
    bool read_accessory(uint16_t address, std::span<uint8_t> answer);
    bool write_accessory(uint16_t address, std::span<const uint8_t, kPakBlockSize> data);
    void write_identity_area(uint16_t address, std::span<const uint8_t, kPakBlockSize> data);
    void set_identity(PakIdentity identity, uint16_t address, uint8_t data);

    ControllerPortHost* host_;
    bool input_log_;
    PakIdentity identity_ = PakIdentity::ControllerPak;

    bool format_checked_ = false;
    bool first_read_seen_ = false;
    bool first_write_seen_ = false;
    bool first_motor_on_seen_ = false;
    bool first_motor_off_seen_ = false;

    uint64_t button_reads_ = 0;
    int traced_lines_ = 0;
    bool any_traced_ = false;
    char last_kind_ = 0;
    uint16_t last_address_ = 0;
    uint8_t last_data_ = 0;

    std::array<bool, kControllerPorts> input_logged_{};
    std::array<std::chrono::steady_clock::time_point, kControllerPorts> last_input_log_{};
};

// ---- The process's port ------------------------------------------------------
// Over the save buffer (xlate/save_data.h; its writes wake the saving thread),
// the input glue and the SI event. BRX_INPUT_LOG starting with "1" switches
// the input trace on (read once).

// The raw SI transfer. kSiWriteToPort: the 64 bytes at address go into the PIF
// RAM image, the pads are read (poll_input, get_controller_inputs) and the
// block is executed. Any other direction: the image goes to the 64 bytes at
// address. Both copy byte by byte in N64 order and post one SI event. Returns 0.
int32_t osSiRawStartDma(uint8_t* rdram, int32_t direction, uint32_t address);

void format_controller_pak_if_blank();
void trace_pak_access(char kind, uint16_t address, uint8_t data);
PakIdentity controller_pak_identity();
// The process's port's button_reads(); readable from any thread.
uint64_t controller_reads();

// The host the process's port serves from: the save-data host when null.
// For tests that put a pak of their own behind the real port; resets the
// port as reset_controller_port does.
void use_controller_port_host(ControllerPortHost* host);

// Back to the start of a run: the image zero, the Controller Pak identity,
// the once-only flags and the trace counters cleared. For tests that drive
// the process's port more than once.
void reset_controller_port();

} // namespace kestrel
