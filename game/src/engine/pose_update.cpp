// The per-frame pose of a character: the stream restarted or switched when
// the caller's animation or frame asks for it, the key frame decoded, the
// first frames blended with the previous pose, one local matrix per bone,
// the root at the character's position and heading, the bones' global
// points, and the events of the frame (entity sounds, rope reactions and
// contacts). Also the bones' vertex boxes and the character's scale.
#include <cstdio>

#include "animation_tables.h"
#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation.h"
#include "game/engine/animation_records.h"
#include "game/engine/entity_records.h"
#include "game/engine/ring_ropes.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/engine/sound_effects.h"
#include "game/engine/vector_records.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/memory.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;

namespace {

// Headings arrive in units of 4096 to the full turn, so 2048 is half a turn; the bones work in
// degrees.
constexpr float kHalfTurnUnits = 2048.0f;
constexpr float kTurnDegrees = 360.0f;
constexpr float kTurnUnits = 4096.0f;
constexpr float kHalfTurn = 180.0f;
constexpr uint32_t kLookAtBone = 5;
// This bone is passed over both when the boxes are measured and when global points are made, so
// its box, pivot, heading and global points are not set by those loops.
constexpr uint32_t kNoGlobalPointsBone = 20;
// The transition weight table has one entry for each of the frames 0 to 4, so this bounds both the
// caller's test and the table index.
constexpr uint32_t kLastTransitionFrame = 4;
// Added to a plain sound event code to get the sound number: code 1 plays sound 257 and code 189
// plays 445.
constexpr int32_t kEventSoundBase = 256;
constexpr uint32_t kEvents = 8;

// Outgoing stack arguments of the point transform: three result addresses.
constexpr uint32_t kTransformArguments = kStackArguments + 3 * 4;

// The bands of an event code, in rising order. The if chain in func_8000B1B0 tests upper bounds
// one after another, so a band's lower end is implied by the test before it, and moving a limit
// shifts two bands. Codes 221 to 229 and 231 to 239 have no names here: they start a rope contact,
// and the code number packs the contact and the rope.
enum EventCodes : int32_t {
    kLastSound = 189,
    kFirstSetSound = 190,
    kLastSetSound = 199,
    kFirstReaction = 200,
    kLastReaction = 219,
    kEndFrontContacts = 220,
    kEndBackContacts = 230,
    kFirstEndByTable = 240,
    kLastEndByTable = 255,
    kTableBase = 220, // 240..255 read the table from entry 20
};
// A reaction kind with this value takes its ring side from the heading alone; other positive kinds
// start from where the character stands.
constexpr int32_t kHeadingKind = 9;

// The argument is cut to its low 16 bits and then to two bits, so the result is within 0 to 3
// whatever the caller passes, and 4 becomes 0.
uint32_t character(xlate_context* ctx, int index = 0) {
    return static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, index))) & 3;
}
uint32_t bone_of(uint32_t n, uint32_t b) {
    return CharacterBones::bones.at(kCharacterBones.at(n), b);
}
uint32_t node_of(uint32_t n, uint32_t i) {
    return EntityNodes::nodes.at(kBodyNodes.at(n), i);
}
uint32_t matrix_at(uint32_t block, uint32_t b) {
    return block + syslib::kMatrixBytes * b;
}
int8_t parent_of(const uint8_t* rdram, uint32_t b) {
    return xlate::rd_s8(rdram, rom::kBoneParents.address + b);
}
// A parent byte that names no animated bone counts as none.
uint32_t animated_parent(const uint8_t* rdram, uint32_t b) {
    const int8_t p = parent_of(rdram, b);
    return p >= 1 && p <= static_cast<int8_t>(kAnimatedBones) ? static_cast<uint32_t>(p) : 0;
}

// The callee takes its angle in the float register f12 and returns in f0, so it is called directly
// with the register set by hand.
float wrapped(uint8_t* rdram, xlate_context* ctx, float angle) {
    ctx->f12.fl = angle;
    func_80009158(rdram, ctx);
    return ctx->f0.fl;
}

// Transforms a point by a matrix into three floats (x negated when asked).
void transform(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t matrix, const float (&p)[3],
               uint32_t out, bool negate_x) {
    // The matrix and the three coordinates fill the four register arguments, so the result
    // addresses go on the stack. The caller's frame must have been made with at least
    // kTransformArguments bytes, or these writes would land on other data in it.
    for (uint32_t a = 0; a < 3; a++) {
        stack.set_argument(rdram, a, out + 4 * a);
    }
    call(func_80013950, rdram, ctx, matrix, float_word(p[0]), float_word(p[1]), float_word(p[2]));
    if (negate_x) {
        xlate::wr_f32(rdram, out, -xlate::rd_f32(rdram, out));
    }
}

void read3(const uint8_t* rdram, uint32_t at, float (&v)[3]) {
    for (uint32_t a = 0; a < 3; a++) {
        v[a] = xlate::read(rdram, at, Vec3f::axis, a);
    }
}

// The ring side of a point: 0 faces +z, 1 +x, 2 -z, 3 -x.
int32_t side_of(float x, float z) {
    // The two diagonals x = z and x = -z cut the ring into four quarters. For x = 3, z = -5 the
    // first test holds but 3 >= 5 fails, giving side 2. Ties follow the >= tests, so the exact
    // centre counts as side 1.
    if (x >= z) {
        return x >= -z ? 1 : 2;
    }
    return x >= -z ? 0 : 3;
}

bool contact_code(int32_t k) {
    return k >= 0 && k < static_cast<int32_t>(kContactCodes);
}

} // namespace

// ---- Bone boxes and scale ----------------------------------------------------------

extern "C" void func_80009224(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const uint32_t centre = arg(ctx, 1);
    const uint32_t low = arg(ctx, 2);
    const uint32_t high = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    const int32_t count = xlate::read(rdram, node, SceneNode::vertex_count);
    // A node without vertices leaves all three outputs as they were, which also avoids a division
    // by zero below.
    if (count < 1) {
        return;
    }
    const uint32_t vertices = xlate::read(rdram, node, SceneNode::vertices);
    int32_t lo[3], hi[3];
    int64_t sum[3] = {0, 0, 0};
    for (int32_t i = 0; i < count; i++) {
        const uint32_t v = vertices + RspVertex::size * static_cast<uint32_t>(i);
        const int32_t p[3] = {xlate::read(rdram, v, RspVertex::x), xlate::read(rdram, v, RspVertex::y),
                              xlate::read(rdram, v, RspVertex::z)};
        for (uint32_t a = 0; a < 3; a++) {
            // The first vertex seeds both limits, so lo and hi need no starting values.
            if (i == 0 || p[a] < lo[a]) {
                lo[a] = p[a];
            }
            if (i == 0 || p[a] > hi[a]) {
                hi[a] = p[a];
            }
            sum[a] += p[a];
        }
    }
    for (uint32_t a = 0; a < 3; a++) {
        // The 64-bit sum and count travel as high and low words in four registers. The quotient
        // comes back as an integer, so the mean loses its fraction before it becomes a float.
        const uint64_t s = static_cast<uint64_t>(sum[a]);
        const uint64_t c = static_cast<uint64_t>(static_cast<int64_t>(count));
        call(func_8001358C, rdram, ctx, static_cast<uint32_t>(s >> 32), static_cast<uint32_t>(s),
             static_cast<uint32_t>(c >> 32), static_cast<uint32_t>(c));
        const int64_t mean = static_cast<int64_t>(result64(ctx));
        xlate::write(rdram, centre, Vec3f::axis, a, static_cast<float>(mean));
        xlate::write(rdram, low, Vec3f::axis, a, static_cast<float>(lo[a]));
        xlate::write(rdram, high, Vec3f::axis, a, static_cast<float>(hi[a]));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009224, 0x39C, func_80009224);

// Measures the box of each bone from 1 up except bone 20 and derives the pivot from it.
// func_80009D00 carries both box centre and pivot into global points each update, so this must
// have run for the character before those points mean anything.
extern "C" void func_80009B78(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t b = 1; b < kBoneCount; b++) {
        if (b == kNoGlobalPointsBone) {
            continue;
        }
        const uint32_t bone = bone_of(n, b);
        call(func_80009224, rdram, ctx, node_of(n, b), xlate::address_of(bone, BoneRecord::box_centre[0]),
             xlate::address_of(bone, BoneRecord::box_min[0]), xlate::address_of(bone, BoneRecord::box_max[0]));
        // The pivot is the centre in x and z but the lowest point in y: a centre of (2, 8, 1) with
        // a lowest y of -10 gives (2, -10, 1). It has to follow the call above, which fills the
        // fields read here.
        xlate::write(rdram, bone, BoneRecord::pivot, 0, xlate::read(rdram, bone, BoneRecord::box_centre, 0));
        xlate::write(rdram, bone, BoneRecord::pivot, 1, xlate::read(rdram, bone, BoneRecord::box_min, 1));
        xlate::write(rdram, bone, BoneRecord::pivot, 2, xlate::read(rdram, bone, BoneRecord::box_centre, 2));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009B78, 0x12C, func_80009B78);

// Returns the character's scale in f0 by following a chain of tables: group, member list, variant
// record, then a size class that indexes the scale table.
extern "C" void func_8000B8B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const int32_t code = xlate::read(rdram, kEntityCodes.address, EntityCodes::code, n);
    const int32_t variant = xlate::read(rdram, kEntityCodes.address, EntityCodes::variant, n);
    // The high byte of the code picks the group and the low part, counted from 1, picks the
    // member. Code 0x0103 reads group 1 and then entry 2 of its list. Both indexes are masked to 0
    // to 31.
    const uint32_t groups = rom::kCharacterVariants.address + 4 * (static_cast<uint32_t>(code >> 8) & 31);
    const auto in_rdram = [](uint32_t a) { return xlate::inside_console_rdram(a, 4); };
    // The lists come with the game's data and the variant from the entity: a
    // variant the lists do not reach counts as size class 0.
    uint32_t size_class = 0;
    const uint32_t members = xlate::rd_u32(rdram, groups);
    const uint32_t list =
        in_rdram(members) ? xlate::rd_u32(rdram, members + 4 * (static_cast<uint32_t>(code - 1) & 31)) : 0;
    const uint32_t entry = list + 4 * static_cast<uint32_t>(variant);
    // Each address is checked before it is followed, and a failed check turns into record 0, which
    // the next test sends to the fallback.
    const uint32_t record = in_rdram(list) && in_rdram(entry) ? xlate::rd_u32(rdram, entry) : 0;
    if (in_rdram(record)) {
        // The size class is bits 12 to 14 of the record's word, so it is 0 to 7; a word of 0x3000
        // gives class 3.
        size_class = (xlate::read(rdram, record, CharacterVariant::word) >> 12) & 7;
    } else {
        std::fprintf(stderr, "[brx] entity %u: character %d variant %d has no variant record; size class 0\n", n, code,
                     variant);
    }
    ctx->f0.fl = xlate::rd_f32(rdram, rom::kSizeClassScales.address + 4 * size_class);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B8B0, 0x80, func_8000B8B0);

// Stores the character's scale as a matrix in its slot, with the same factor on all three axes.
// func_80009D00 puts this matrix into the root's local matrix on every update, so the scale need
// not be looked up per frame.
extern "C" void func_80009CA4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const StackFrame stack(ctx, kCallFrame);
    call(func_8000B8B0, rdram, ctx, n);
    // The scale comes back in f0, so it is saved before another call can overwrite that register.
    const uint32_t s = float_word(ctx->f0.fl);
    call(func_8001C710, rdram, ctx, xlate::address_of(kCharacterSlots.at(n), CharacterSlot::scale_matrix[0]), s, s, s);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009CA4, 0x5C, func_80009CA4);

// ---- Rope contacts -------------------------------------------------------------------

extern "C" void func_8000B7CC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const int32_t k = static_cast<int16_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kCallFrame);
    // Codes outside the table are ignored, which matters because event tables can supply any
    // signed byte.
    if (!contact_code(k)) {
        return;
    }
    const uint32_t ropes = kContactRopes.at(n);
    const int8_t rope = xlate::read(rdram, ropes, ContactRow::entry, static_cast<uint32_t>(k));
    if (rope < 0) {
        return;
    }
    // The side is read after the rope test because a side entry has meaning only while its rope
    // entry is 0 or more; ending a contact leaves the old side in place.
    const int8_t side = xlate::read(rdram, kContactSides.at(n), ContactRow::entry, static_cast<uint32_t>(k));
    call(func_800101F0, rdram, ctx, n, 0, widened(side), widened(rope));
    xlate::write(rdram, ropes, ContactRow::entry, static_cast<uint32_t>(k), int8_t{-1});
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B7CC, 0x78, func_8000B7CC);

// Ends whatever contacts the character still holds. func_80009D00 calls it when an animation
// starts or restarts, since the events that would have ended them belong to the abandoned run.
extern "C" void func_8000B844(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t k = 0; k < kContactCodes; k++) {
        call(func_8000B7CC, rdram, ctx, n, k);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B844, 0x6C, func_8000B844);

// ---- Events --------------------------------------------------------------------------

extern "C" void func_8000B1B0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const int16_t frame = static_cast<int16_t>(arg(ctx, 1));
    const StackFrame stack(ctx, kCallFrame);
    const int16_t id = xlate::read(rdram, kCharacterSlots.at(n), CharacterSlot::streaming);
    // This switch silences the two sound bands alone; rope reactions and contacts still run when
    // it is off.
    const bool sounds = xlate::read(rdram, kAnimationGlobals.address, AnimationGlobals::sound_events) != 0;
    const uint32_t bones = kCharacterBones.at(n);
    for (uint32_t j = 0; j < kEvents; j++) {
        const int32_t at = animation_info_byte(rdram, id, AnimInfo::event_frame[j].offset);
        const int32_t code = animation_info_byte(rdram, id, AnimInfo::event_code[j].offset);
        // Code 0 marks an unused slot. Scanning goes on after a match, so several events on the
        // same frame all fire, in slot order.
        if (code == 0 || at != frame) {
            continue;
        }
        if (code <= kLastSound) {
            if (sounds) {
                call(func_8000DE1C, rdram, ctx, n, static_cast<uint32_t>(code + kEventSoundBase));
            }
        } else if (code <= kLastSetSound) {
            if (sounds) {
                // Codes 190 to 199 become an index 0 to 9, and func_8000E1B8 turns that index and
                // the character into the sound to play.
                const uint32_t sound = call(func_8000E1B8, rdram, ctx, n, static_cast<uint32_t>(code - kFirstSetSound));
                call(func_8000DE1C, rdram, ctx, n, sound);
            }
        } else if (code <= kLastReaction) {
            // Codes 200 to 219 read entries 0 to 19 of the byte table. A kind of zero or less
            // means the code has no reaction.
            const int8_t kind =
                xlate::rd_s8(rdram, rom::kEventRopeBytes.address + static_cast<uint32_t>(code - kFirstReaction));
            if (kind < 1) {
                continue;
            }
            const uint32_t bone1 = CharacterBones::bones.at(bones, 1);
            const float x = xlate::read(rdram, bone1, BoneRecord::global_centre, 0);
            const float z = xlate::read(rdram, bone1, BoneRecord::global_centre, 2);
            int32_t side = side_of(x, z);
            const float heading = xlate::read(rdram, CharacterBones::bones.at(bones, 0), BoneRecord::heading);
            const double offset = xlate::rd_f64(rdram, rom::kHeadingSectorOffset.address);
            const double divisor = xlate::rd_f64(rdram, rom::kHeadingSectorDivisor.address);
            // The heading was stored negated, so it is negated back before being cut into numbered
            // sectors. Only the sector's parity is used below for ordinary kinds; kind 9 uses the
            // whole number.
            const int32_t sector = xlate::trunc_w((static_cast<double>(-heading) + offset) / divisor);
            if (kind == kHeadingKind) {
                // One side back from the sector, with 3 added instead of subtracting 1 so that
                // sector 0 gives 3; sector 2 gives 1.
                side = (sector + 3) % 4;
            } else if ((sector & 1) != (side & 1)) {
                // Even sides lie on the z axis and odd ones on the x axis. When the nearest side
                // is on the other axis than the heading's sector, the nearer side of the sector's
                // axis is taken instead. At x = 50, z = -20 the nearest side is 1, but an even
                // sector changes it to 2.
                if ((side & 1) != 0) {
                    side = z >= 0.0f ? 0 : 2;
                } else {
                    side = x >= 0.0f ? 1 : 3;
                }
            }
            // A side that faces x runs along z and the reverse, so this is the place along the
            // rope.
            const float along = (side & 1) != 0 ? z : x;
            call(func_800103B0, rdram, ctx, widened(kind), widened(static_cast<int16_t>(side)), float_word(along));
        } else if (code == kEndFrontContacts || code == kEndBackContacts) {
            const uint32_t first = code == kEndFrontContacts ? 1 : 5;
            for (uint32_t k = first; k < first + 3; k++) {
                call(func_8000B7CC, rdram, ctx, n, k);
            }
        } else if (code < kFirstEndByTable) {
            // Within each group of nine codes, every three share a contact and count the rope down
            // from 2 to 0. Code 225 gives m = 4, contact 2 and rope 1; code 238 gives m = 7,
            // contact 7 and rope 1.
            const int32_t m = code < kEndBackContacts ? code - (kEndFrontContacts + 1) : code - (kEndBackContacts + 1);
            const uint32_t k = static_cast<uint32_t>(m / 3 + (code < kEndBackContacts ? 1 : 5));
            const int32_t rope = 2 - m % 3;
            const uint8_t b = xlate::rd_u8(rdram, rom::kContactSideBones.address + k);
            if (b >= kBoneCount) {
                continue; // names no bone of the character
            }
            const uint32_t bone = CharacterBones::bones.at(bones, b);
            const int32_t side = side_of(xlate::read(rdram, bone, BoneRecord::global_centre, 0),
                                         xlate::read(rdram, bone, BoneRecord::global_centre, 2));
            // The order matters: the new contact is started, then the old one under the same code
            // is ended from the table entries, and only then are the entries replaced. Writing the
            // entries first would make the ending call act on the new contact and lose the old
            // one.
            call(func_800101F0, rdram, ctx, n, k, static_cast<uint32_t>(side), static_cast<uint32_t>(rope));
            call(func_8000B7CC, rdram, ctx, n, k);
            xlate::write(rdram, kContactRopes.at(n), ContactRow::entry, k, static_cast<int8_t>(rope));
            xlate::write(rdram, kContactSides.at(n), ContactRow::entry, k, static_cast<int8_t>(side));
        } else if (code <= kLastEndByTable) {
            // Codes 240 to 255 read entries 20 to 35, behind the reaction kinds in the same table.
            // The byte is signed, and one that names no contact is ignored by func_8000B7CC.
            const int8_t k =
                xlate::rd_s8(rdram, rom::kEventRopeBytes.address + static_cast<uint32_t>(code - kTableBase));
            call(func_8000B7CC, rdram, ctx, n, widened(k));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000B1B0, 0x61C, func_8000B1B0);

// ---- Blend and bone matrices ---------------------------------------------------------

extern "C" void func_8000A7F0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const int32_t f = static_cast<int16_t>(arg(ctx, 1));
    const uint8_t flags = static_cast<uint8_t>(arg(ctx, 2));
    const StackFrame stack(ctx, kCallFrame);
    if (f < 0 || f > static_cast<int32_t>(kLastTransitionFrame)) {
        return; // the five weights are for frames 0..4
    }
    const float w = xlate::rd_f32(rdram, rom::kTransitionWeights.address + 4 * static_cast<uint32_t>(f));
    const double threshold = xlate::rd_f64(rdram, rom::kTransitionFlip.address);
    using B = BoneRecord;
    // On the first frame the old pose is moved so that bone 1 stands at zero in x and z, while
    // heights stay. With bone 1 at (100, 90, -40), it becomes (0, 90, 0) and the others shift by
    // the same amount. Later frames skip this because the saved pose is by then one of the new
    // animation.
    if (f == 0 && (flags & xlate::bits(PoseFlags::keep_previous)) == 0) {
        const uint32_t bone1 = bone_of(n, 1);
        // Both values are taken before the loop, since its first pass changes bone 1 itself.
        const float px = xlate::read(rdram, bone1, B::previous_position, 0);
        const float pz = xlate::read(rdram, bone1, B::previous_position, 2);
        for (uint32_t b = 1; b <= kAnimatedBones; b++) {
            const uint32_t bone = bone_of(n, b);
            xlate::write(rdram, bone, B::previous_position, 0, xlate::read(rdram, bone, B::previous_position, 0) - px);
            xlate::write(rdram, bone, B::previous_position, 2, xlate::read(rdram, bone, B::previous_position, 2) - pz);
        }
    }
    const auto above = [threshold](float d) {
        return (d < 0.0f ? -static_cast<double>(d) : static_cast<double>(d)) > threshold;
    };
    for (uint32_t b = 1; b <= kAnimatedBones; b++) {
        const uint32_t bone = bone_of(n, b);
        // Positions are blended just for bones with parent byte 0. A bone with an animated parent
        // gets its position from the parent's matrix in func_8000A5C4, so a blend here would be
        // overwritten.
        if (parent_of(rdram, b) == 0) {
            for (uint32_t a = 0; a < 3; a++) {
                const float p = xlate::read(rdram, bone, B::position, a);
                xlate::write(rdram, bone, B::position, a,
                             p + w * (xlate::read(rdram, bone, B::previous_position, a) - p));
            }
        }
        float d[3];
        for (uint32_t a = 0; a < 3; a++) {
            ctx->f12.fl = xlate::read(rdram, bone, B::rotation, a);
            ctx->f14.fl = xlate::read(rdram, bone, B::previous_rotation, a);
            func_800091FC(rdram, ctx);
            d[a] = ctx->f0.fl;
        }
        // When x and z both have to swing far, each is moved on by half a turn and wrapped again;
        // differences of 170 and 175 enter the wrap as 350 and 355. One large difference alone is
        // left as it is.
        if (above(d[0]) && above(d[2])) {
            d[0] = wrapped(rdram, ctx, d[0] + kHalfTurn);
            d[2] = wrapped(rdram, ctx, d[2] + kHalfTurn);
        }
        for (uint32_t a = 0; a < 3; a++) {
            // The difference is held here only for the moment; func_8000A5C4 replaces it with the
            // final angles of each bone it visits.
            xlate::write(rdram, bone, B::previous_rotation, a, d[a]);
            // The weighted difference is added to the decoded angle: 40 degrees with a difference
            // of 20 and a weight of 0.5 gives 50.
            xlate::write(rdram, bone, B::rotation, a, xlate::read(rdram, bone, B::rotation, a) + w * d[a]);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000A7F0, 0x3B0, func_8000A7F0);

// Builds each animated bone's local matrix from its angles and position. A parent moves its
// child's joint but adds nothing to the child's angles, which are used as they stand. The matrices
// kept in the scratch block leave out the pre-translation, so children are placed from the
// parent's joint matrix.
extern "C" void func_8000A5C4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const StackFrame stack(ctx, kTransformArguments);
    using B = BoneRecord;
    const auto joint = [rdram](uint32_t b, uint32_t a) {
        return static_cast<int32_t>(xlate::rd_s8(rdram, rom::kBoneJoints.address + 2 * b + a));
    };
    // The order table must name a parent before its children, because a child reads the parent's
    // scratch matrix, which would otherwise still hold an earlier pose.
    for (uint32_t i = 0; i < rom::kBoneOrder.count; i++) {
        const uint32_t e = xlate::rd_u8(rdram, rom::kBoneOrder.address + i);
        if (e < 1 || e > kAnimatedBones) {
            continue;
        }
        const uint32_t bone = bone_of(n, e);
        const uint32_t p = animated_parent(rdram, e);
        if (p != 0) {
            // Joints are stored as signed x and y bytes in one common layout, so the offset from
            // the parent is a difference: (10, 25) under a parent at (4, 5) gives (6, 20, 0).
            const float offset[3] = {static_cast<float>(joint(e, 0) - joint(p, 0)),
                                     static_cast<float>(joint(e, 1) - joint(p, 1)), 0.0f};
            transform(rdram, ctx, stack, matrix_at(kBoneScratchMatrices.address, p), offset,
                      xlate::address_of(bone, B::position[0]), false);
        }
        const uint32_t m = matrix_at(kBoneScratchMatrices.address, e);
        float rot[3], pos[3];
        read3(rdram, xlate::address_of(bone, B::rotation[0]), rot);
        read3(rdram, xlate::address_of(bone, B::position[0]), pos);
        call(func_80008BD0, rdram, ctx, m, float_word(rot[0]), float_word(rot[1]), float_word(rot[2]));
        call(func_80008D34, rdram, ctx, m, float_word(pos[0]), float_word(pos[1]), float_word(pos[2]));
        call(func_80002004, rdram, ctx, matrix_at(kBonePreTranslations.address, e), m,
             xlate::address_of(node_of(n, e), SceneNode::local_matrix[0]));
        for (uint32_t a = 0; a < 3; a++) {
            // Saves the pose as actually shown, blend and look-at included, so that a following
            // transition starts from what was on screen.
            xlate::write(rdram, bone, B::previous_position, a, pos[a]);
            xlate::write(rdram, bone, B::previous_rotation, a, rot[a]);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000A5C4, 0x22C, func_8000A5C4);

// ---- Pose update ---------------------------------------------------------------------

extern "C" void func_80009D00(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t n = character(ctx);
    const int16_t id = static_cast<int16_t>(arg(ctx, 1));
    int16_t frame = static_cast<int16_t>(arg(ctx, 2));
    const uint32_t position = arg(ctx, 3);
    const uint32_t look_at = stack_word(rdram, ctx, 0);
    const uint8_t flags = static_cast<uint8_t>(stack_word(rdram, ctx, 1));
    const StackFrame stack(ctx, kTransformArguments + syslib::kMatrixBytes);
    // The root matrix is built in this frame, above the area for outgoing arguments, so that the
    // transform calls do not overwrite it.
    const uint32_t turn = stack.at(kTransformArguments);
    using S = CharacterSlot;
    using B = BoneRecord;
    const uint32_t slot = kCharacterSlots.at(n);
    const uint32_t bone0 = bone_of(n, 0);
    const uint32_t bone1 = bone_of(n, 1);

    // 1, 2: the heading in degrees, half a turn on.
    const float units = static_cast<float>(xlate::read(rdram, position, PosePosition::heading));
    // A heading of 1024 units gives (1024 + 2048) * 360 / 4096 = 270, stored as -270. The result
    // is not wrapped.
    const float h = -(((units + kHalfTurnUnits) * kTurnDegrees) / kTurnUnits);
    bool decoded = false;
    bool reloaded = false;
    float old_x = 0.0f, old_z = 0.0f;

    // 3..5: a new animation starts at frame 0; frame 0 again restarts it.
    if (xlate::read(rdram, slot, S::playing) != id) {
        // The -1 makes the next test succeed, so a change of animation always passes through the
        // restart steps, whatever frame the caller asked for.
        xlate::write(rdram, slot, S::last_decoded, int16_t{-1});
        frame = 0;
    }
    // Frame 0 asked for again while it is still the last decoded frame is not a restart; without
    // the second test the stream would be reloaded on every such call.
    if (frame == 0 && xlate::read(rdram, slot, S::last_decoded) != 0) {
        // Records 1 when the same animation starts over and 0 for a different one, which later
        // decides whether to blend. It has to be read off before playing is set to -1 below to
        // force the reload.
        xlate::write(rdram, slot, S::restart, static_cast<uint8_t>(xlate::read(rdram, slot, S::playing) == id ? 1 : 0));
        call(func_8000B844, rdram, ctx, n);
        xlate::write(rdram, slot, S::playing, int16_t{-1});
    }
    if (xlate::read(rdram, slot, S::playing) != id) {
        call(func_8000A42C, rdram, ctx, n, widened(id));
        xlate::write(rdram, slot, S::playing, id);
        // Bone 1's global centre still holds the last update's value here, and it is kept for the
        // root follow step. On a character's first update there is no earlier place to keep.
        if (xlate::read(rdram, slot, S::first_update) == 0) {
            old_x = xlate::read(rdram, bone1, B::global_centre, 0);
            old_z = xlate::read(rdram, bone1, B::global_centre, 2);
            reloaded = true;
        }
    }

    // 6: decode the frame once.
    if (frame != xlate::read(rdram, slot, S::last_decoded)) {
        const int32_t count = static_cast<int32_t>(call(func_80009678, rdram, ctx, widened(id)));
        if (frame < count) {
            // Odd frames take a different routine from even ones, except an odd frame that is the
            // last. With 8 frames, 1, 3 and 5 go to func_8000AC80, while 7 goes to func_8000ABA0
            // with the even frames.
            if ((frame & 1) != 0 && frame + 1 != count) {
                call(func_8000AC80, rdram, ctx, n, 0);
            } else {
                call(func_8000ABA0, rdram, ctx, n);
            }
            // The blend needs a previous pose and a switch to a different animation, so the first
            // update and a restart of the same animation go without it.
            if ((flags & xlate::bits(PoseFlags::transition)) != 0 && xlate::read(rdram, slot, S::first_update) == 0 &&
                frame <= static_cast<int16_t>(kLastTransitionFrame) && xlate::read(rdram, slot, S::restart) == 0) {
                call(func_8000A7F0, rdram, ctx, n, widened(frame), flags);
            }
            // This comes after the blend so that the given angles replace bone 5's rotation
            // outright, and before the matrices are built so that they take effect in this frame.
            if (look_at != 0) {
                const uint32_t bone5 = bone_of(n, kLookAtBone);
                const double offset = xlate::rd_f64(rdram, rom::kLookAtOffset.address);
                xlate::write(rdram, bone5, B::rotation, 0,
                             static_cast<float>(offset + static_cast<double>(xlate::rd_f32(rdram, look_at))));
                xlate::write(rdram, bone5, B::rotation, 1, xlate::rd_f32(rdram, look_at + 4));
                xlate::write(rdram, bone5, B::rotation, 2, kHalfTurn);
            }
            call(func_8000A5C4, rdram, ctx, n);
            decoded = true;
        }
        // Also set when the frame lies past the end: the old pose then stays, and the same frame
        // is not tried again.
        xlate::write(rdram, slot, S::last_decoded, frame);
    }

    const uint32_t node0 = node_of(n, 0);
    const uint32_t node1 = node_of(n, 1);
    float root[3];
    // Read before step 8 overwrites it, so this is the root of the last update, with x already
    // negated.
    read3(rdram, xlate::address_of(bone0, B::position[0]), root);

    // 7: root follow, from last frame's root through node 1's parent. A body
    // not assembled yet has no parent to place.
    const uint32_t parent = xlate::read(rdram, node1, SceneNode::parent);
    // Keeps bone 1 from jumping when a new animation begins. The new pose is placed at the old
    // root, and the distance by which bone 1 moved in x and z is added to the caller's position.
    // If its centre was at x = 120 and now falls at 95, the position gains 25. Height is left
    // alone.
    if ((flags & xlate::bits(PoseFlags::root_follow)) != 0 && reloaded && parent != 0) {
        const uint32_t pg = xlate::address_of(parent, SceneNode::global_matrix[0]);
        call(func_80008D54, rdram, ctx, pg, float_word(h));
        call(func_80008D34, rdram, ctx, pg, float_word(root[0]), float_word(root[1]), float_word(root[2]));
        const uint32_t g1 = xlate::address_of(node1, SceneNode::global_matrix[0]);
        call(func_80002004, rdram, ctx, xlate::address_of(node1, SceneNode::local_matrix[0]), pg, g1);
        float centre[3];
        read3(rdram, xlate::address_of(bone1, B::box_centre[0]), centre);
        // The value written here is provisional; step 9 computes the centre again once the root
        // has moved.
        transform(rdram, ctx, stack, g1, centre, xlate::address_of(bone1, B::global_centre[0]), true);
        const float moved_x = old_x - xlate::read(rdram, bone1, B::global_centre, 0);
        const float moved_z = old_z - xlate::read(rdram, bone1, B::global_centre, 2);
        xlate::write(rdram, position, PosePosition::position, 0,
                     xlate::read(rdram, position, PosePosition::position, 0) + moved_x);
        xlate::write(rdram, position, PosePosition::position, 2,
                     xlate::read(rdram, position, PosePosition::position, 2) + moved_z);
    }

    // 8: the root at the position and heading, through the slot's scale.
    root[0] = -xlate::read(rdram, position, PosePosition::position, 0);
    root[1] = xlate::read(rdram, position, PosePosition::position, 1);
    root[2] = xlate::read(rdram, position, PosePosition::position, 2);
    for (uint32_t a = 0; a < 3; a++) {
        xlate::write(rdram, bone0, B::position, a, root[a]);
    }
    call(func_80008D54, rdram, ctx, turn, float_word(h));
    call(func_80008D34, rdram, ctx, turn, float_word(root[0]), float_word(root[1]), float_word(root[2]));
    call(func_80002004, rdram, ctx, xlate::address_of(slot, S::scale_matrix[0]), turn,
         xlate::address_of(node0, SceneNode::local_matrix[0]));
    // The local matrices of the root and bones must be complete before this call, as the loop
    // below goes on to read the nodes' global matrices.
    call(func_80002274, rdram, ctx, node0);
    xlate::write(rdram, bone0, B::heading, h);

    // 9: headings and global points of the bones.
    for (uint32_t b = 1; b < kBoneCount; b++) {
        if (b == kNoGlobalPointsBone) {
            continue;
        }
        const uint32_t bone = bone_of(n, b);
        // A bone's heading is the root's plus its own turn about y, without wrapping: -270 and 30
        // give -240.
        xlate::write(rdram, bone, B::heading, h + xlate::read(rdram, bone, B::rotation, 1));
        const uint32_t global = xlate::address_of(node_of(n, b), SceneNode::global_matrix[0]);
        float p[3];
        read3(rdram, xlate::address_of(bone, B::box_centre[0]), p);
        transform(rdram, ctx, stack, global, p, xlate::address_of(bone, B::global_centre[0]), true);
        read3(rdram, xlate::address_of(bone, B::pivot[0]), p);
        transform(rdram, ctx, stack, global, p, xlate::address_of(bone, B::global_pivot[0]), true);
    }

    // 10, 11.
    if (decoded) {
        call(func_8000B1B0, rdram, ctx, n, widened(static_cast<int16_t>(frame + 1)));
    }
    // Cleared last, since the reload and blend tests above both need to see it during the first
    // update.
    if (xlate::read(rdram, slot, S::first_update) != 0) {
        xlate::write(rdram, slot, S::first_update, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80009D00, 0x5E0, func_80009D00);
