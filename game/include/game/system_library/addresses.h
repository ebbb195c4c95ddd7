// RDRAM addresses that several files of the game's system library share.
#pragma once

#include <cstdint>

#include "xlate/boot_values.h"
#include "xlate/record.h"

namespace brx::syslib {

// ---- Trigonometry: constants of the game's data segment ---------------------

// Sine: the odd polynomial's coefficients P1..P4 (four doubles from here), the
// reciprocal of pi, pi as a high and a low part (doubles), and the float it
// returns for arguments of 2^28 and more.
inline constexpr uint32_t kSineCoefficients = 0x800343B8;
inline constexpr uint32_t kSineInversePi = 0x800343D8;
inline constexpr uint32_t kSinePiHigh = 0x800343E0;
inline constexpr uint32_t kSinePiLow = 0x800343E8;
inline constexpr uint32_t kSineHugeResult = 0x800343F0;
// Cosine: the same set of its own.
inline constexpr uint32_t kCosineCoefficients = 0x80034408;
inline constexpr uint32_t kCosineInversePi = 0x80034428;
inline constexpr uint32_t kCosinePiHigh = 0x80034430;
inline constexpr uint32_t kCosinePiLow = 0x80034438;
inline constexpr uint32_t kCosineHugeResult = 0x80034440;
// The quiet NaN (float) that sine and cosine return for a NaN.
inline constexpr uint32_t kTrigQuietNan = 0x800347D0;
// Arctangent: the doubles the reflected result is subtracted from, for
// arguments above 1 and below -1.
inline constexpr uint32_t kAtanReflectAbove = 0x80033F20;
inline constexpr uint32_t kAtanReflectBelow = 0x80033F28;
// Two-argument arctangent: the float for y = 0 with x < 0, and the
// quarter-turn doubles for y >= 0 and y < 0.
inline constexpr uint32_t kAtan2NegativeXAxis = 0x80033F30;
inline constexpr uint32_t kAtan2QuarterTurnUpper = 0x80033F38;
inline constexpr uint32_t kAtan2QuarterTurnLower = 0x80033F40;

// ---- Matrix kit -------------------------------------------------------------

// Degrees-to-radians factors of the game's data: a double for the perspective
// builder, floats for the rotation and position builders.
inline constexpr uint32_t kPerspectiveDegreeFactor = 0x80034380;
inline constexpr uint32_t kRotationDegreeFactor = 0x80034390;
inline constexpr uint32_t kPositionDegreeFactor = 0x800343A0;
// Statics where the rotation and position builders leave their factor.
inline constexpr xlate::Global<float, 0x8005F220> kRotationFactorCopy{};
inline constexpr xlate::Global<float, 0x8005F230> kPositionFactorCopy{};

// ---- Memory, random, kernel: scheduler, PI, disk drive, timers, VI ---------

// The pseudo-random generator's seed (its first value comes with the data).
inline constexpr uint32_t kRandomSeed = 0x80032C40;

// The library's global interrupt mask word.
inline constexpr xlate::Global<uint32_t, 0x80032C00> kGlobalInterruptMask{};
// The PI event's interrupt bits in that mask.
inline constexpr uint32_t kPiInterruptBits = 0x00100401;

// The word the boot leaves with the cartridge's bus base (a KSEG1 address).
inline constexpr xlate::Global<uint32_t, xlate::kBootRomBase> kCartridgeBase{};
// The boot's TV type: 1 for NTSC.
inline constexpr xlate::Global<uint32_t, xlate::kBootTvType> kTvType{};

// The PI handle's device type of the disk drive (PiHandle::type).
inline constexpr uint8_t kPiDeviceDiskDrive = 2;
// Command types that move sectors (read, write) and the error states.
inline constexpr uint32_t kDiskCommandRead = 0;
inline constexpr uint32_t kDiskCommandWrite = 1;
inline constexpr uint32_t kDiskErrorNone = 0;
inline constexpr uint32_t kDiskErrorAborted = 4;
inline constexpr uint32_t kDiskErrorAbortRequest = 29;
// The word that names the disk drive's handle (pi_records.h).
inline constexpr xlate::Global<uint32_t, 0x8005F2B4> kDiskHandlePointer{};
// The drive's registers, from its handle's base.
inline constexpr uint32_t kDriveStatus = 0x508;
inline constexpr uint32_t kDriveBmControl = 0x510;
inline constexpr uint32_t kDriveSectorBuffer = 0x400;
inline constexpr uint32_t kDriveBmStart = 0x80000000;
inline constexpr uint32_t kDriveBmReset = 0x10000000;
inline constexpr uint32_t kDriveClearMechanismInterrupt = 0x01000000;
// Drive status bits: a sector waits in the buffer, a buffer-manager error, a
// drive command finished.
inline constexpr uint32_t kDriveDataRequest = 0x40000000;
inline constexpr uint32_t kDriveBmError = 0x08000000;
inline constexpr uint32_t kDriveMechanismInterrupt = 0x02000000;

// The PI status register (KSEG1): busy bits, and the value that
// acknowledges its interrupt.
inline constexpr uint32_t kPiStatus = 0xA4600010;
inline constexpr uint32_t kPiStatusBusy = 0x3; // DMA or I/O busy
inline constexpr uint32_t kPiStatusClearInterrupt = 0x2;

// The count words: the 64-bit time, the count at the last retrace, the
// retrace count, and the count when the next timer expiry was programmed
// (the timer ring is timer_records.h's, the VI contexts vi_records.h's).
inline constexpr xlate::Global<uint64_t, 0x8005F300> kCurrentTime{};
inline constexpr xlate::Global<uint32_t, 0x8005F308> kBaseCounter{};
inline constexpr xlate::Global<uint32_t, 0x8005F30C> kRetraceCount{};
inline constexpr xlate::Global<uint32_t, 0x8005F310> kTimerCounter{};

// ---- Serial bus: SI access lock, controller and accessory buffers ------------

// The SI access lock: a one-slot queue holding the token (message 0) while the
// lock is free; the ready word is 1 once the queue exists.
inline constexpr uint32_t kSiAccessReady = 0x80033E00;
inline constexpr uint32_t kSiAccessQueue = 0x8005F328;
inline constexpr uint32_t kSiAccessQueueBuffer = 0x8005F320;

// The two 64-byte command blocks handed to the raw SI transfer: status
// queries and button reads, and accessory traffic. 60 bytes of frames, then
// the status word (1: the block carries commands).
inline constexpr uint32_t kControllerPifBuffer = 0x8005EF10;
inline constexpr uint32_t kAccessoryPifBuffer = 0x8005F1E0;
inline constexpr uint32_t kPifBufferSize = 64;
inline constexpr uint32_t kPifBufferWords = 16;
inline constexpr uint32_t kPifStatusWord = 0x3C; // from a buffer
inline constexpr uint8_t kPifEndMarker = 0xFE;
// The command the port was last given, and the channels the requests cover.
inline constexpr xlate::Global<uint8_t, 0x8005EF50> kLastControllerCommand{};
inline constexpr xlate::Global<uint8_t, 0x8005EF51> kPolledChannelCount{};
inline constexpr uint8_t kMaxPolledChannels = 4;
inline constexpr uint8_t kCommandStatus = 0;
inline constexpr uint8_t kCommandReadButtons = 1;
inline constexpr uint8_t kCommandAccessoryRead = 2;
inline constexpr uint8_t kCommandAccessoryWrite = 3;
inline constexpr uint8_t kCommandNone = 0xFE; // the next request is rebuilt

// Results of the block routines and the accessory status query.
inline constexpr uint32_t kAccessoryDone = 0;
inline constexpr uint32_t kAccessoryMissing = 1;
inline constexpr uint32_t kAccessoryNewPak = 2;
inline constexpr uint32_t kAccessoryFailure = 4;

// ---- Rumble Pak ----------------------------------------------------------------

// Per channel n at + 64n: the prepared command blocks that write the motor-off
// and the motor-on data at the motor block; and the two data blocks. All are
// filled by the probe.
inline constexpr uint32_t kMotorStopBlocks = 0x8005EFA0;
inline constexpr uint32_t kMotorStartBlocks = 0x8005F0A0;
inline constexpr uint32_t kMotorStopData = 0x8005F1A0;
inline constexpr uint32_t kMotorStartData = 0x8005F1C0;
// The accessory blocks a Rumble Pak answers at: identity (the probe's test
// pattern) and motor.
inline constexpr uint16_t kRumbleProbeBlock = 0x400;
inline constexpr uint16_t kRumbleMotorBlock = 0x600;
// The result of the probe for an accessory that is not a Rumble Pak.
inline constexpr uint32_t kNotRumblePak = 11;

} // namespace brx::syslib
