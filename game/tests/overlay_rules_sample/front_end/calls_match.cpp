// A front-end file that breaks each overlay rule once.
#include "game/engine/pads.h"
#include "game/match/participant_records.h"

XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800B0000, 0x20, func_800B0000);
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x800A3E8C, 0x20, func_800A3E8C);
XLATE_REGISTER_FUNCTION(brx::code::kFrontEndOverlay, 0x80090000, 0x20, func_80090000_s2);
