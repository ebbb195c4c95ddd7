// Where each wrapper answers: its main-segment address (a function without
// MIPS code in the section table) and its manual patch symbol. The addresses
// are the game's: rows of its main segment (kOsWrapperSection) where the OS
// library it was linked with lies, kept here only; the symbols are those the
// patch image calls.
#include "xlate/os_wrappers.h"

namespace xlate {

namespace {
using namespace os;

// Each row gives the name, the main-segment address, the manual patch symbol and the wrapper. A 0
// means the wrapper has no place of that kind: osPiStartDma answers only at 0x8F00007C, osGetTime
// only at 0x80023800, and osSendMesg at both of its addresses. Patch symbols must differ from row
// to row, because register_manual_patch_symbols ends the process on a repeated address. Calls with
// nothing to do here share no_effect; osSpTaskLoad is one, since osSpTaskStartGo is handed the
// task itself and submits it.
constexpr OsWrapper kWrappers[] = {
    {"osCreateThread", 0x80011560, 0, osCreateThread},
    {"osStartThread", 0x800116B0, 0, osStartThread},
    {"osSetThreadPri", 0x80011B10, 0, osSetThreadPri},
    {"osGetThreadPri", 0x8001D940, 0, osGetThreadPri},
    {"osCreateMesgQueue", 0x80011AE0, 0x8F00002C, osCreateMesgQueue},
    {"osSendMesg", 0x80011C20, 0x8F000024, osSendMesg},
    {"osRecvMesg", 0x80011F00, 0x8F000030, osRecvMesg},
    {"osSetEventMesg", 0x800125E0, 0, osSetEventMesg},
    {"osViSetEvent", 0x80012650, 0, osViSetEvent},
    {"osViSetMode", 0x80012500, 0, osViSetMode},
    {"osViBlack", 0x80012570, 0, osViBlack},
    {"osViSetSpecialFeatures", 0x80012FB0, 0, osViSetSpecialFeatures},
    {"osViGetCurrentFramebuffer", 0x800127E0, 0, osViGetCurrentFramebuffer},
    {"osViGetNextFramebuffer", 0x80012820, 0, osViGetNextFramebuffer},
    {"osViSwapBuffer", 0x80012860, 0, osViSwapBuffer},
    {"osCreateViManager", 0x800121A0, 0, no_effect},
    {"osGetCount", 0x8001EB30, 0x8F000028, osGetCount},
    {"osGetTime", 0x80023800, 0, osGetTime},
    {"osAiSetFrequency", 0x80013DA0, 0, osAiSetFrequency},
    {"osAiSetNextBuffer", 0x80016B40, 0, osAiSetNextBuffer},
    {"osAiGetLength", 0x80016BF0, 0, osAiGetLength},
    {"osContInit", 0x800172E0, 0, osContInit},
    {"osCartRomInit", 0x80011990, 0, osCartRomInit},
    {"osEPiStartDma", 0x80011E20, 0, osEPiStartDma},
    {"osPiStartDma", 0, 0x8F00007C, osPiStartDma},
    {"osCreatePiManager", 0x80011800, 0, no_effect},
    {"osSpTaskStartGo", 0x80012B8C, 0, osSpTaskStartGo},
    {"osSpTaskLoad", 0x800129FC, 0, no_effect},
    {"osSpTaskYield", 0x80012C80, 0, no_effect},
    {"osSpTaskYielded", 0x80012760, 0, osSpTaskYielded},
    {"osDpSetNextBuffer", 0x80012BD0, 0, no_effect},
    {"osInitialize", 0x800112D0, 0, no_effect},
    {"osInvalDCache", 0x80011D70, 0x8F00000C, no_effect},
    {"osInvalICache", 0x80012040, 0x8F000010, no_effect},
    {"osWritebackDCache", 0x80013C80, 0x8F000014, no_effect},
    {"osWritebackDCacheAll", 0x800128B0, 0x8F000018, no_effect},
    {"osSetIntMask", 0x800126C0, 0, no_effect},
    {"__osDisableInt", 0x80012160, 0, no_effect},
    {"__osRestoreInt", 0x80012180, 0, no_effect},
    {"osVirtualToPhysical", 0x80013C00, 0x8F000078, osVirtualToPhysical},
    {"set_video_feature_flags", 0, 0x8F000034, no_effect},
    {"__ull_div", 0, 0x8F00006C, ull_div},
    {"__ll_div", 0, 0x8F000068, ll_div},
    {"__ull_rem", 0, 0x8F000070, ull_rem},
    {"__ull_to_d", 0x800138E4, 0, ull_to_d},
    {"__ull_to_f", 0x80013918, 0, ull_to_f},
    {"print_text", 0, 0x8F000000, print_text},
    {"quit", 0, 0x8F000004, request_exit},
};
} // namespace

// The span views a constant array with static storage, so it stays valid for the whole run and
// callers need not copy it. Its length is the only end mark: there is no closing row with a null
// function, as register_manual_patch_symbols expects of its own table.
std::span<const OsWrapper> os_wrappers() {
    return kWrappers;
}

} // namespace xlate
