// The joybus walker and the accessory on port 0: answers of the controllers,
// the Controller Pak's reads and writes, the Rumble Pak's identity and motor,
// and their traces.
#include "kestrel/controller_port.h"

#include <algorithm>
#include <cstdio>

namespace kestrel {

namespace {

// Positions past this one cannot hold an entry (tx and rx bytes).
constexpr std::size_t kLastEntryPosition = 62;
// A first byte above this is not taken as a sent length.
constexpr uint8_t kMaxSentBytes = 0x3F;

// Status answer: the standard controller's type, then the accessory byte.
constexpr uint8_t kStatusTypeHigh = 0x05;
constexpr uint8_t kStatusTypeLow = 0x00;
constexpr uint8_t kStatusAccessoryPresent = 1;

constexpr std::size_t kStatusAnswerSize = 3;
constexpr std::size_t kButtonsAnswerSize = 4;
constexpr std::size_t kReadSentSize = 3;               // command, address high, address low
// 33 bytes: the check follows the 32 data bytes.
constexpr std::size_t kReadAnswerSize = kPakBlockSize + 1; // data, data check
constexpr std::size_t kWriteSentSize = 3 + kPakBlockSize;
constexpr std::size_t kWriteAnswerSize = 1;             // data check

const char* identity_line_text(PakIdentity identity) {
    return identity == PakIdentity::RumblePak ? "RUMBLE PAK" : "CONTROLLER PAK";
}

} // namespace

const char* pak_identity_text(PakIdentity identity) {
    return identity == PakIdentity::RumblePak ? "rumble" : "mempak";
}

ControllerPort::ControllerPort(ControllerPortHost& host, bool input_log) : host_(&host), input_log_(input_log) {}

// Walks the block entry by entry: a sent length, an answer length, the sent bytes, then room for
// the answer. The position in the walk decides the channel, so each entry or skip marker moves on
// to the next controller port.
void ControllerPort::run_commands(std::span<uint8_t, kPifRamSize> block,
                                  std::span<const PadState, kControllerPorts> pads) {
    std::size_t p = 0;
    int channel = 0;
    while (p <= kLastEntryPosition && channel < kControllerPorts) {
        const uint8_t b = block[p];
        // The end and skip markers are tested before the length limit, which would otherwise pass
        // over a marker above 0x3F without its effect.
        if (b == kPifEndOfCommands) {
            return;
        }
        if (b == kPifSkipChannel) {
            p++;
            channel++;
            continue;
        }
        // Passed over as padding: it takes one byte but no channel.
        if (b > kMaxSentBytes) {
            p++;
            continue;
        }
        const std::size_t tx = b;
        const std::size_t rx = block[p + 1] & kPifRxLengthMask;
        // An entry that would run past the block ends the walk, since no later position can be
        // trusted to start an entry. One with 1 sent and 4 answer bytes at position 0 fits and
        // puts the next entry at 7.
        if (p + 2 + tx + rx > kPifRamSize) {
            return;
        }
        // The entry refers to the block itself, so answers and the no-response mark land in place
        // for the game to read.
        const Entry entry{block[p + 1], block.subspan(p + 2, tx), block.subspan(p + 2 + tx, rx)};
        run_entry(channel, entry, pads[static_cast<std::size_t>(channel)]);
        p += 2 + tx + rx;
        channel++;
    }
}

// Runs one command. Cases that answer return early; those that break out of the switch reach the
// last line, which marks the entry as unanswered.
void ControllerPort::run_entry(int channel, const Entry& entry, const PadState& pad) {
    // Channel 0 always answers: the accessory lives there.
    if (channel > 0 && pad.error != kControllerAnswered) {
        entry.rx_byte |= kPifNoResponse;
        return;
    }
    const std::span<uint8_t> answer = entry.answer;
    switch (entry.sent[0]) {
    case kJoybusStatus:
    case kJoybusReset:
        if (answer.size() >= kStatusAnswerSize) {
            answer[0] = kStatusTypeHigh;
            answer[1] = kStatusTypeLow;
            answer[2] = channel == 0 ? kStatusAccessoryPresent : 0;
        }
        return;
    case kJoybusReadButtons:
        // Counts the command on channel 0 even when the answer area is too short to fill.
        button_reads_ += channel == 0 ? 1 : 0;
        if (answer.size() >= kButtonsAnswerSize) {
            answer_buttons(channel, answer, pad);
        }
        return;
    case kJoybusAccessoryRead:
        // Both lengths are checked here because read_accessory writes 33 bytes without checking
        // again.
        if (channel == 0 && entry.sent.size() >= kReadSentSize && answer.size() >= kReadAnswerSize) {
            // The address arrives high byte first, and its low bits hold the address check, which
            // is not verified here; pak accesses mask those bits off.
            const auto address = static_cast<uint16_t>((entry.sent[1] << 8) | entry.sent[2]);
            if (read_accessory(address, answer)) {
                return;
            }
        }
        break;
    case kJoybusAccessoryWrite:
        if (channel == 0 && entry.sent.size() >= kWriteSentSize && answer.size() >= kWriteAnswerSize) {
            const auto address = static_cast<uint16_t>((entry.sent[1] << 8) | entry.sent[2]);
            const auto data = entry.sent.subspan<3, kPakBlockSize>();
            // The data check is returned only when the write was accepted; a refusal by the host
            // leaves the entry marked as unanswered.
            if (write_accessory(address, data)) {
                answer[0] = pak_data_crc(data);
                return;
            }
        }
        break;
    default:
        break;
    }
    entry.rx_byte |= kPifNoResponse;
}

// Writes the buttons high byte first, then the stick as two's complement bytes, so -1 becomes
// 0xFF. The answer is complete before the logging, whose early returns therefore lose nothing.
void ControllerPort::answer_buttons(int channel, std::span<uint8_t> answer, const PadState& pad) {
    answer[0] = static_cast<uint8_t>(pad.buttons >> 8);
    answer[1] = static_cast<uint8_t>(pad.buttons);
    answer[2] = static_cast<uint8_t>(pad.stick_x);
    answer[3] = static_cast<uint8_t>(pad.stick_y);
    if (!input_log_ || (pad.buttons == 0 && pad.stick_x == 0 && pad.stick_y == 0)) {
        return;
    }
    const auto ch = static_cast<std::size_t>(channel);
    const auto now = host_->now();
    // The flag lets a channel's first line through, as there is no earlier log time to compare
    // with.
    if (input_logged_[ch] && now - last_input_log_[ch] < kInputLogInterval) {
        return;
    }
    input_logged_[ch] = true;
    last_input_log_[ch] = now;
    std::fprintf(stderr, "[brx][input] ch%d buttons=%04X stick=(%d,%d)\n", channel, pad.buttons, pad.stick_x,
                 pad.stick_y);
}

// Fills 32 data bytes and their check. Addresses below the accessory area come from the host's pak
// storage; those above give one repeated byte that depends on the identity. False means the host
// could not read, and the caller then marks no response.
bool ControllerPort::read_accessory(uint16_t address, std::span<uint8_t> answer) {
    const auto data = answer.first<kPakBlockSize>();
    if (address < kPakAccessoryArea) {
        format_if_blank();
        if (!host_->read_pak(data.data(), address & kPakOffsetMask, kPakBlockSize)) {
            return false;
        }
    } else {
        // The probe value is shown only while the accessory is a Rumble Pak and only below the
        // probe's end; other reads here give zeros, which is how the game tells the two paks
        // apart.
        const uint8_t fill =
            identity_ == PakIdentity::RumblePak && address < kPakRumbleProbeEnd ? kRumblePakProbeValue : 0x00;
        std::fill(data.begin(), data.end(), fill);
        trace_access('R', address, fill);
    }
    // Computed last, because it covers the data just placed in the answer.
    answer[kPakBlockSize] = pak_data_crc(data);
    if (!first_read_seen_) {
        first_read_seen_ = true;
        std::fprintf(stderr, "[brx] first Controller Pak read (addr=0x%04X)\n", address);
    }
    return true;
}

// The address picks the effect: pak storage first, then the identity area, then the motor. Only a
// storage write can fail; the other two are always accepted.
bool ControllerPort::write_accessory(uint16_t address, std::span<const uint8_t, kPakBlockSize> data) {
    if (address < kPakAccessoryArea) {
        format_if_blank();
        if (!host_->write_pak(data.data(), address & kPakOffsetMask, kPakBlockSize)) {
            return false;
        }
    } else if (address < kPakMotorArea) {
        write_identity_area(address, data);
    } else {
        // Bit 0 of the first byte switches the motor; the remaining data is ignored. The identity
        // is not consulted.
        const bool on = (data[0] & 1) != 0;
        host_->set_motor(on);
        // Picks the flag for this direction, so the first start and the first stop are each
        // printed once.
        bool& seen = on ? first_motor_on_seen_ : first_motor_off_seen_;
        if (!seen) {
            seen = true;
            std::fprintf(stderr, "[brx][pak] first motor %s (addr=0x%04X data=0x%02X)\n", on ? "ON" : "OFF", address,
                         data[0]);
        }
    }
    if (!first_write_seen_) {
        first_write_seen_ = true;
        std::fprintf(stderr, "[brx] first Controller Pak write (addr=0x%04X)\n", address);
    }
    return true;
}

// The bank select and the Rumble Pak probe both write 32 equal bytes here:
// 0x80 makes the accessory a Rumble Pak, any other value a Controller Pak,
// whose host hears of a select at 0x8000.
void ControllerPort::write_identity_area(uint16_t address, std::span<const uint8_t, kPakBlockSize> data) {
    const uint8_t first = data[0];
    const bool uniform = std::all_of(data.begin(), data.end(), [first](uint8_t b) { return b == first; });
    if (uniform) {
        const PakIdentity wanted =
            first == kRumblePakProbeValue ? PakIdentity::RumblePak : PakIdentity::ControllerPak;
        // The identity changes before the bank test below, so one write can do both: 32 zero bytes
        // at 0x8001 turn a Rumble Pak back into a Controller Pak and select bank 0.
        if (wanted != identity_) {
            set_identity(wanted, address, first);
        }
        // Clearing the check bits is needed for the match, since address 0x8000 arrives as 0x8001
        // with its check.
        if (identity_ == PakIdentity::ControllerPak &&
            (address & static_cast<uint16_t>(~kPakOffsetCheckBits)) == kPakBankSelectAddress) {
            host_->select_bank(first);
        }
    } else if (identity_ == PakIdentity::RumblePak) {
        // Mixed bytes are no probe, so a Rumble Pak falls back to a Controller Pak; no bank is
        // selected.
        set_identity(PakIdentity::ControllerPak, address, first);
    }
    trace_access('W', address, first);
}

void ControllerPort::set_identity(PakIdentity identity, uint16_t address, uint8_t data) {
    identity_ = identity;
    if (identity == PakIdentity::ControllerPak) {
        // Stops the motor with the change, so that it does not keep running once the accessory is
        // no longer a Rumble Pak.
        host_->set_motor(false);
    }
    std::fprintf(stderr, "[brx][pak] identity -> %s (bank write addr=0x%04X data=0x%02X)\n",
                 identity_line_text(identity), address, data);
}

// Prints an access only when its kind, address or data differs from the one before, so a game that
// polls the same address does not use up the line limit.
void ControllerPort::trace_access(char kind, uint16_t address, uint8_t data) {
    if (any_traced_ && kind == last_kind_ && address == last_address_ && data == last_data_) {
        return;
    }
    // Needed for the first access, which could otherwise match the initial values and be dropped.
    any_traced_ = true;
    last_kind_ = kind;
    last_address_ = address;
    last_data_ = data;
    if (traced_lines_ >= kTraceLimit) {
        return;
    }
    traced_lines_++;
    std::fprintf(stderr, "[brx][pak] %s addr=0x%04X data=0x%02X identity=%s\n", kind == 'R' ? "read " : "write",
                 address, data, pak_identity_text(identity_));
}

} // namespace kestrel
