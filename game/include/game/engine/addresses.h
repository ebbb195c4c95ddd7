// RDRAM addresses that several files of the game's engine share.
#pragma once

#include <cstdint>

#include "kestrel/traced_game_words.h"
#include "xlate/record.h"

namespace brx::engine {

// ---- Boot, system threads, ROM reads and the heap ---------------------------

// The entry (section 0) and the boot procedure it continues at.
inline constexpr uint32_t kEntryAddress = 0x80000400;
inline constexpr uint32_t kBootProcedure = 0x80000450;
// The game's zero-initialised data, cleared by the entry through 0x8006208F.
inline constexpr uint32_t kBssStart = 0x800387F0;
inline constexpr uint32_t kBssClearCount = 0x29898;
inline constexpr uint32_t kBootStackTop = 0x8003A9A0;

// The idle thread: its OSThread is the first record of the BSS; its stack top
// doubles as the PI manager's message buffer.
inline constexpr uint32_t kIdleThread = 0x800387F0;
inline constexpr uint32_t kIdleThreadStackTop = 0x8003C9A0;

// The one reply queue and I/O message that every ROM read shares, and the
// word that holds the cartridge handle's address.
inline constexpr uint32_t kDmaReplyMessage = 0x8003CA38;
inline constexpr uint32_t kDmaReplyQueue = 0x8003CA40;
inline constexpr uint32_t kCartHandleWord = 0x8003CA58;
inline constexpr uint32_t kDmaIoMessage = 0x8003CA60;

// ---- Scheduler and graphics thread ----------------------------------------------

// The game's 80-byte video modes, by mode number, and the word that is
// non-zero in the game's initial data until the first framebuffer swap.
inline constexpr uint32_t kViModeTable = 0x80032C70;
inline constexpr uint32_t kViModeSize = 80;
inline constexpr uint32_t kFirstSwapWord = 0x8002D28C;

// Set to 1 by the graphics thread when the pre-reset message has come; read
// by the controller reading.
inline constexpr uint32_t kPreResetSeen = 0x8002D29C;

// ---- Camera projection ---------------------------------------------------------

// The camera's perspective and view matrices; their product is
// kViewProjectionMatrix.
inline constexpr uint32_t kPerspectiveMatrix = 0x80047B50;
inline constexpr uint32_t kViewMatrix = 0x80047B90;

// The camera patch image (game/patches/camera_patch.s): where the runtime
// copies it, its size, the bytes of its one function, and the game's aspect
// ratio (4/3 as a single) that ends it.
inline constexpr uint32_t kCameraPatchAddress = 0x80801000;
inline constexpr uint32_t kCameraPatchSize = 0x114;
inline constexpr uint32_t kCameraPatchCodeSize = 0x110;
inline constexpr xlate::Global<float, 0x80801110> kDefaultAspectRatio{};
inline constexpr uint32_t kDefaultAspectRatioBits = 0x3FAAAAAB;
// The game's own func_80006860, which the patch replaces: its bytes of code.
inline constexpr uint32_t kReplacedCameraRomSize = 0xD4;
// The host's aspect hook, called by the patch as a manual patch symbol.
inline constexpr uint32_t kAspectRatioHookSymbol = 0x8F000084;

} // namespace brx::engine
