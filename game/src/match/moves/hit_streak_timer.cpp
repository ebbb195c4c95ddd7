// A participant's hit streak lasts while grounded hits keep coming: each one
// arms a 60-frame timer, and the step that finds it run out ends the streak.
#include "game/match/moves/hit_streak_timer.h"

#include "../participant_state.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/match/participant_records.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr int32_t kArm = 0;
constexpr int32_t kRun = 1;
constexpr int16_t kStreakFrames = 60;

} // namespace

extern "C" void func_800CC14C(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t record = arg(ctx, 0);
    const auto mode = static_cast<int32_t>(arg(ctx, 1));
    const uint32_t timer = kHitStreakTimer.at(index_of(rdram, record));
    if (mode == kArm) {
        xlate::write(rdram, timer, HalfEntry::value, kStreakFrames);
    } else if (mode == kRun) {
        const int16_t left = xlate::read(rdram, timer, HalfEntry::value);
        if (left <= 0) {
            xlate::write(rdram, record, R::hit_streak, uint8_t{0});
        } else {
            xlate::write(rdram, timer, HalfEntry::value, static_cast<int16_t>(left - 1));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CC14C, 0xB8, func_800CC14C);
