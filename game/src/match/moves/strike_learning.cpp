// The strike memory learns how far and how early a participant's strikes
// reach: on the strike's first active frame the planar distance from the
// participant's position to the point that leads the strike, plus a margin,
// is folded with the frame into the entry of the strike's kind. The CPU
// opponents read it to judge distance and timing.
#include "game/match/moves/strike_learning.h"

#include <optional>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/match/geometry.h"
#include "game/match/participant_records.h"
#include "move_frame.h"
#include "xlate/code_registry.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr double kReachMargin = 15.0;
constexpr double kHalf = 2.0;

// The entry by the move index: the strikes of the table only.
std::optional<uint32_t> kind_of(int16_t move) {
    switch (move) {
        case 5:
        case 123:
            return 0;
        case 6:
        case 124:
            return 1;
        case 125:
            return 2;
        case 126:
            return 3;
        case 128:
            return 4;
        case 154:
            return 5;
        case 155:
            return 6;
        case 4:
        case 122:
            return 7;
        default:
            return std::nullopt;
    }
}

} // namespace

extern "C" void func_800CD894(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t r = arg(ctx, 0);
    const uint8_t first = xlate::read(rdram, R::play.at(r), engine::AnimPlayRecord::timing, 0);
    if (xlate::read(rdram, r, R::frame) != first) {
        return;
    }
    const int16_t move = xlate::read(rdram, r, R::move_index);
    const std::optional<uint32_t> k = kind_of(move);
    if (!k) {
        // A chained move's index comes from the move data: outside the table
        // there is no entry to write.
        static bool reported = false;
        moves::report_once(reported, "[brx] strike memory: move %d has no kind; nothing learned\n", move);
        return;
    }
    const uint8_t v = xlate::read(rdram, R::move.at(r), MoveParameters::contact_parts, 0);
    call(func_8009FB94, rdram, ctx, r + R::x.offset, R::body_points.at(r, v), 0);
    const float distance = ctx->f0.fl;
    const auto d = static_cast<float>(double{distance} + kReachMargin);
    const uint32_t entry = ParticipantStatistics::entries.at(kStatistics.at(index_of(rdram, r)), *k);
    const int16_t samples = xlate::read(rdram, entry, StatisticsEntry::samples);
    if (samples == 0) {
        xlate::write(rdram, entry, StatisticsEntry::reach, d);
        xlate::write(rdram, entry, StatisticsEntry::first_active_frame, int16_t{first});
    } else {
        const float sum = xlate::read(rdram, entry, StatisticsEntry::reach) + d;
        xlate::write(rdram, entry, StatisticsEntry::reach, static_cast<float>(double{sum} / kHalf));
        const int32_t frames = xlate::read(rdram, entry, StatisticsEntry::first_active_frame) + first;
        xlate::write(rdram, entry, StatisticsEntry::first_active_frame, static_cast<int16_t>(frames / 2));
    }
    xlate::write(rdram, entry, StatisticsEntry::samples, static_cast<int16_t>(samples + 1));
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800CD894, 0x31C, func_800CD894);
