/*
 * Answers calls to menu routines from a fixed table keyed by address. A found result goes to r2,
 * the register for v0; an address without an entry leaves the context untouched and gives false,
 * so the caller can tell the two apart.
 */
#include "menu_stand_in_results.h"

#include <map>

#include "xlate/rdram.h"

namespace brx::front_end::test {

namespace {

constexpr int32_t kStay = -1;
// Marks an entry whose answer is the caller's own a0, so 0x7FFF0000 itself cannot serve as a fixed
// result.
constexpr int32_t kArgument = 0x7FFF0000; // answer a0

// Screen routines stay (-1) unless they name the screen they go on to;
// pak routines and tests answer 0 (done, or false).
const std::map<uint32_t, int32_t> kResults = {
    {0x800A4BC8, 0},     {0x800A5540, 0},         {0x800A5554, 0},     {0x800AC4A8, 13},    {0x800AC55C, kStay},
    {0x800AD984, kStay}, {0x800B2EA8, 0},         {0x800B2F50, 0},     {0x800B3098, kStay}, {0x800B3454, kStay},
    {0x800B3FA0, kStay}, {0x800B4D3C, kArgument}, {0x800B4F78, kStay}, {0x800B5630, kStay}, {0x800B9554, 0},
    {0x800B9CE8, 0},     {0x800B9D74, 0},         {0x800BA22C, -1},    {0x800BA254, -1},    {0x800BA27C, -1},
    {0x800BA2A4, 0},     {0x800BA55C, 0},         {0x800BA838, 0},     {0x800BAAF4, 0},     {0x800BADCC, 0},
    {0x800BB06C, 0},     {0x800BB268, 0},         {0x800BB358, 0},     {0x800BB62C, -1},    {0x800BB8B8, 0},
};

} // namespace

bool menu_stand_in_result(uint32_t address, xlate_context* ctx) {
    const auto it = kResults.find(address);
    if (it == kResults.end()) {
        return false;
    }
    const int32_t v = it->second == kArgument ? static_cast<int32_t>(ctx->r4) : it->second;
    ctx->r2 = xlate::n64_reg(static_cast<uint32_t>(v));
    return true;
}

} // namespace brx::front_end::test
