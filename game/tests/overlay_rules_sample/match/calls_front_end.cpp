// A match file that includes a front-end header.
#include "game/engine/hand_over_records.h"
#include "game/front_end/screen_records.h"

XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800B0000, 0x20, func_800B0000);
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800A3E8C, 0x20, func_800A3E8C_s3);
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80090000, 0x20, func_80090000_s3);
