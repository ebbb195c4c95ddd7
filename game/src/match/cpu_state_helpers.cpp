// The routines the CPU states share: a value picked from a list by a draw,
// the direction bits toward the opponent by sector and by axis, the code of
// a fixed or corner heading close to the opponent's, and the frames left of
// the opponent's animation in the two situations a state waits out.
#include <cstdio>

#include "angle_calls.h"
#include "cpu_frame.h"
#include "game/code_sections.h"
#include "game/engine/vector_records.h"
#include "game/match/cpu.h"
#include "game/match/geometry.h"
#include "game/match/relation_records.h"
#include "game/rom_data.h"
#include "xlate/code_registry.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::match;
using R = ParticipantRecord;

namespace {

constexpr double kAxisDeadZone = 12.0;
constexpr int32_t kNearHeading = 170;
constexpr int16_t kTimedAction = 61;
constexpr int16_t kTimedSituation = 6;
// Timing index of the animation length byte +0x360.
constexpr uint32_t kLengthTiming = 0;

// The point and relation the corner headings are measured with.
constexpr uint32_t kPointSlot = kCallFrame;
constexpr uint32_t kRelationSlot = kPointSlot + engine::Vec3f::size;
constexpr uint32_t kHeadingFrame = kRelationSlot + PlanarRelation::size;

int32_t heading_gap(const cpu::Cpu& c, int32_t heading) {
    const int32_t own = xlate::read(c.rdram, c.context, CpuContext::heading);
    const int32_t d = folded(c.rdram, c.ctx, heading, own);
    return d < 0 ? -d : d;
}

int32_t corner_heading(const cpu::Cpu& c, const StackFrame& stack, uint32_t k) {
    const uint32_t corner = rom::kCornerPoints.address + CornerPoint::size * k;
    const uint32_t point = planar_point_on_stack(c.rdram, stack, kPointSlot, corner);
    const uint32_t relation = stack.at(kRelationSlot);
    call(func_8009FB94, c.rdram, c.ctx, cpu::body_point(c.own), point, relation);
    return xlate::read(c.rdram, relation, PlanarRelation::heading);
}

// Frames left of the opponent's animation, on a roll of the skill share.
int32_t frames_left(const cpu::Cpu& c, int32_t frames, uint32_t factor_address) {
    if (!c.roll(c.skill_share(cpu::rom_double(c.rdram, factor_address)))) {
        frames = 0;
    }
    return frames < 0 ? 0 : frames;
}

int32_t animation_left(const cpu::Cpu& c) {
    const uint32_t play = xlate::address_of(c.opp, R::play);
    const uint8_t length = xlate::read(c.rdram, play, engine::AnimPlayRecord::timing, kLengthTiming);
    return static_cast<int32_t>(length) - xlate::read(c.rdram, c.opp, R::frame);
}

} // namespace

// (value list) v0 the value the next draw picks.
extern "C" void func_800DF948(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t list = arg(ctx, 0);
    uint32_t e = list;
    const cpu::Cpu c = cpu::current(rdram, ctx);
    const int16_t r = c.draw();
    // The list ends at its -1 entry; a list that reaches the end of RDRAM
    // without one ends at its last entry there.
    for (;;) {
        const int16_t t = xlate::read(rdram, e, ValueEntry::threshold);
        if (t == kChoiceListEnd || t >= r) {
            break;
        }
        if (!xlate::inside_console_rdram(e + ValueEntry::size, ValueEntry::size)) {
            std::fprintf(stderr, "[brx] Value list at 0x%08X runs to the end of RDRAM without its end entry\n", list);
            break;
        }
        e += ValueEntry::size;
    }
    ctx->r2 = xlate::read(rdram, e, ValueEntry::value);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800DF948, 0xA0, func_800DF948);

// V0 code of a heading near the opponent's, or -1.
extern "C" void func_800E0710(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kHeadingFrame);
    const cpu::Cpu c = cpu::current(rdram, ctx);
    for (uint32_t i = 0; i < 4; i++) {
        const auto fixed = static_cast<int32_t>(xlate::rd_u32(rdram, rom::kDiagonalHeadings.address + 4 * i));
        if (heading_gap(c, fixed) < kNearHeading) {
            ctx->r2 = 2 * i;
            return;
        }
    }
    for (uint32_t i = 0; i < 4; i++) {
        if (heading_gap(c, corner_heading(c, stack, i)) < kNearHeading) {
            ctx->r2 = 2 * i + 1;
            return;
        }
    }
    ctx->r2 = xlate::n64_reg(-1);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E0710, 0x198, func_800E0710);

// V0 frames left of the opponent's action 61, or 0.
extern "C" void func_800E2E80(uint8_t* rdram, xlate_context* ctx) {
    const cpu::Cpu c = cpu::current(rdram, ctx);
    int32_t v = 0;
    if (c.opponent_action() == kTimedAction) {
        v = frames_left(c, animation_left(c) - 1, rom::kAction61TimingFactor.address);
    }
    ctx->r2 = xlate::n64_reg(v);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E2E80, 0xE8, func_800E2E80);

// V0 frames left of the opponent in situation 6, or 0.
extern "C" void func_800E3608(uint8_t* rdram, xlate_context* ctx) {
    const cpu::Cpu c = cpu::current(rdram, ctx);
    int32_t v = 0;
    if (c.opponent_situation() == kTimedSituation) {
        v = frames_left(c, animation_left(c), rom::kSituation6TimingFactor.address);
    }
    ctx->r2 = xlate::n64_reg(v);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E3608, 0xE4, func_800E3608);

// V0 direction bits of the sector toward the opponent.
extern "C" void func_800E55E8(uint8_t* rdram, xlate_context* ctx) {
    const cpu::Cpu c = cpu::current(rdram, ctx);
    const uint32_t sector = call(func_8009F828, rdram, ctx, cpu::body_point(c.own), cpu::body_point(c.opp)) & 7;
    ctx->r2 = xlate::rd_u16(rdram, rom::kSectorDirections.address + 2 * sector);
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E55E8, 0x5C, func_800E55E8);

// V0 direction bits along the axes toward the opponent.
extern "C" void func_800E5644(uint8_t* rdram, xlate_context* ctx) {
    const cpu::Cpu c = cpu::current(rdram, ctx);
    const uint32_t own = cpu::body_point(c.own);
    const uint32_t opp = cpu::body_point(c.opp);
    const float dx = xlate::read(rdram, opp, BodyPoint::x) - xlate::read(rdram, own, BodyPoint::x);
    const float dz = xlate::read(rdram, opp, BodyPoint::z) - xlate::read(rdram, own, BodyPoint::z);
    const double x = dx;
    const double z = dz;
    uint32_t bits = 0;
    if ((x < 0.0 ? -x : x) > kAxisDeadZone) {
        bits |= x < 0.0 ? cpu::kLeft : cpu::kRight;
    }
    if ((z < 0.0 ? -z : z) > kAxisDeadZone) {
        bits |= z < 0.0 ? cpu::kDown : cpu::kUp;
    }
    ctx->r2 = bits;
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800E5644, 0x15C, func_800E5644);
