// The camera patch image (game/patches/camera_patch.s): the MIPS code the
// runtime copies to kCameraPatchAddress at every game start, in place of the
// game's func_80006860. Its place and size are in game/engine/addresses.h;
// the build's check of the image reads this header alone.
#pragma once

#include <cstdint>
#include <span>

#include "game/engine/addresses.h"

namespace brx::engine {

// One `jal` of the patch image: its offset in the image and its target.
struct PatchCall {
    uint32_t offset;
    uint32_t target;
};

// Every call the patch image makes, in image order. The patch section's
// relocations are made from this table, and the build refuses an image whose
// `jal`s differ from it.
inline constexpr PatchCall kCameraPatchCalls[] = {
    {0x44, kAspectRatioHookSymbol},
    {0x88, 0x8001BD90}, // perspective matrix
    {0xD4, 0x8001C020}, // view matrix
    {0xE8, 0x800016F8}, // view-projection product
    {0xF8, 0x80001724}, // normalisation into the frame record
};

} // namespace brx::engine

// The image's bytes as the build assembled and checked them.
std::span<const uint8_t> brx_camera_patch_image();
