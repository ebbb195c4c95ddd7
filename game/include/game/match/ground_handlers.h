// The ground state handlers: the posture settle, down (action 0x28) and
// kneeling (action 0x29).
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800ABA58(uint8_t* rdram, xlate_context* ctx); // posture settle: the action of the end posture
void func_800ABEB4(uint8_t* rdram, xlate_context* ctx); // down: struggle countdown, stay-down roll
void func_800AC57C(uint8_t* rdram, xlate_context* ctx); // kneeling: hold counter, then the common end
}
