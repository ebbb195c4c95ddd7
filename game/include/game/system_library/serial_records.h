// The serial library's controller records: the frames of one channel in the
// command blocks handed to the raw SI transfer, and the caller's status and
// pad records they are read into.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::syslib {

// `ControllerFrame`: the 8 bytes of one channel in a status or button block
// (channel n at byte 8n): filler, bytes sent, bytes expected (bits 7 and 6
// the port's error flags), command, then four answer bytes.
struct ControllerFrame {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint8_t, 0> filler{};
    static constexpr xlate::Field<uint8_t, 1> tx{};
    static constexpr xlate::Field<uint8_t, 2> rx{};
    static constexpr xlate::Field<uint8_t, 3> command{};
    static constexpr xlate::ArrayField<uint8_t, 4, 4> answer{};
};
static_assert(ControllerFrame::answer.end == ControllerFrame::size);
inline constexpr uint8_t kFrameErrorBits = 0xC0; // in the rx byte; >> 4 gives the error value

// `ControllerStatus`: type (frame byte 5 high, byte 4 low), accessory status
// bits, error value.
struct ControllerStatus {
    static constexpr uint32_t size = 4;
    static constexpr xlate::Field<uint16_t, 0> type{};
    static constexpr xlate::Field<uint8_t, 2> status{}; // AccessoryStatus bits
    static constexpr xlate::Field<uint8_t, 3> error{};  // a ChannelError value
};
static_assert(ControllerStatus::error.end == ControllerStatus::size);
// Bits of ControllerStatus::status.
inline constexpr uint8_t kAccessoryPresent = 0x01;
inline constexpr uint8_t kAccessoryChanged = 0x02;
inline constexpr uint8_t kAccessoryAddressCrcError = 0x04;

// `ControllerPad`: buttons, stick x and y, error value; byte 5 is padding.
struct ControllerPad {
    static constexpr uint32_t size = 6;
    static constexpr xlate::Field<uint16_t, 0> buttons{};
    static constexpr xlate::Field<int8_t, 2> stick_x{};
    static constexpr xlate::Field<int8_t, 3> stick_y{};
    static constexpr xlate::Field<uint8_t, 4> error{};
};
static_assert(ControllerPad::error.end + 1 == ControllerPad::size);

// Error values of both records: the channel answered, the answer did not
// fit, nobody answered.
inline constexpr uint8_t kChannelAnswered = 0;
inline constexpr uint8_t kChannelOverrun = 4;
inline constexpr uint8_t kChannelNoResponse = 8;

// `AccessoryFrame`: the 40 bytes of one accessory block write or read, at
// byte c of the accessory buffer for channel c (c skip bytes of 0 before
// it), so it may start at any byte: its address is two bytes, high first.
inline constexpr uint32_t kAccessoryBlockSize = 32;
struct AccessoryFrame {
    static constexpr uint32_t size = 40;
    static constexpr xlate::Field<uint8_t, 1> tx{};
    static constexpr xlate::Field<uint8_t, 2> rx{}; // bits 7 and 6: error flags in the reply
    static constexpr xlate::Field<uint8_t, 3> command{};
    static constexpr xlate::ArrayField<uint8_t, 4, 2> address{}; // (block << 5) | address CRC
    static constexpr xlate::ArrayField<uint8_t, 6, kAccessoryBlockSize> data{};
    static constexpr xlate::Field<uint8_t, 38> data_crc{};
};
static_assert(AccessoryFrame::address.end == AccessoryFrame::data.offset);
static_assert(AccessoryFrame::data.end == AccessoryFrame::data_crc.offset);
static_assert(AccessoryFrame::data_crc.end + 1 == AccessoryFrame::size);

} // namespace brx::syslib
