// The chain struggle: the attacker strings exchanges on the victim, which may
// prepare a counter before each hit; a counter on the last exchange turns
// the move around.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

extern "C" {
void func_800D8AB0(uint8_t* rdram, xlate_context* ctx); // move routine: the attacker (action 0x44)
void func_800D941C(uint8_t* rdram, xlate_context* ctx); // move routine: the victim (action 0x45)
void func_800D9C10(uint8_t* rdram, xlate_context* ctx); // (P, held, pressed, stick; direction word) v0 1 counted
void func_800D9CAC(uint8_t* rdram, xlate_context* ctx); // (P, O, direction word, exchanges left) the next exchange
void func_800D9F68(uint8_t* rdram, xlate_context* ctx); // (attacker, victim, pressed) the exchange's counter
void func_800DA118(uint8_t* rdram, xlate_context* ctx); // (attacker, victim, pressed) the finisher's counter
void func_800DA300(uint8_t* rdram, xlate_context* ctx); // (record) its carry-over from its exchanges left
void func_800DA380(uint8_t* rdram, xlate_context* ctx); // (index) v0 exchanges left for the HUD, or -1
}
