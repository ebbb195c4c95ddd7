// The ring ropes: each set's side node with its vertex buffer, strip list and
// six strip draw records; the rope shape from each rope's peak and
// deflections; the phases of the scripted reactions with their damped
// rebounds; the contacts that make a rope follow a bone; and the visibility
// of the ring's four sides.
#include "game/engine/ring_ropes.h"

#include <cstdio>

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/heap.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/engine/vector_records.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "game/system_library/memory.h"
#include "mesh_lists.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/rdram.h"

using namespace brx;
using namespace brx::engine;
namespace dl = display_list;

namespace {

// Seven columns of three ropes with four corners each make 84 vertices, at 16 bytes apiece.
constexpr uint32_t kVertexBufferBytes = kRopeVertices * dl::kVertexBytes; // 1,344
// func_8000FBF0 writes twelve commands of two words, 96 bytes, so its list fits. The writer there
// is given no limit, so a longer list has to be checked against this size by hand.
constexpr uint32_t kStripListBytes = 512;
constexpr uint32_t kVerticesPerColumn = kRopesPerSet * kRopeCorners; // 12
// A strip spans two neighbouring columns. Its 24 vertices are handed over as one range, which is
// why the strip list can address them as 0 to 23 whichever strip is being drawn.
constexpr int16_t kStripVertices = 2 * kVerticesPerColumn;
constexpr uint8_t kSideNodeLayer = 4;
constexpr float kSideDistance = 230.0f;
// With the step below, the columns stand at -224, -150, -76, -2, 72, 146 and 220. The last one
// falls four units short of kRingHalf, so it keeps a small share of a deflection where the first
// column has none.
constexpr int32_t kFirstColumnX = -224;
constexpr int32_t kColumnStep = 74;
constexpr float kRingHalf = 224.0f;
// The midpoint of the first two columns: (-224 + -150) / 2 = -187. It has to move together with
// kFirstColumnX and kColumnStep.
constexpr int32_t kFirstStripX = -187;
constexpr float kStripY = 180.0f;
// Leaves at least 44 units between a clamped peak and either end at 224, which keeps the divisors
// in func_8000F8A4 away from zero.
constexpr float kPeakLimit = 180.0f;
// Vertex texture coordinates are fixed point with five fractional bits, so one texel counts as 32.
constexpr uint32_t kTexelShift = 5;
constexpr uint8_t kOpaque = 255;
constexpr float kContactDrop = 2.0f;
// A divisor, not a factor: dividing by it gives the half.
constexpr float kHalf = 2.0f;
constexpr int16_t kContactFrames = 6;
constexpr int16_t kPhaseFrames = 6;
constexpr int16_t kLongPhaseFrames = 13;
// Float forms of the two frame counts above, used as divisors for the step per frame. Each count
// and its float form must change together.
constexpr float kPhaseSteps = 6.0f;
constexpr float kLongPhaseSteps = 13.0f;
constexpr int16_t kBulgeKind = 7;
constexpr int16_t kOutwardKind = 6;
constexpr uint32_t kVisible = 5;
constexpr float kSquareHalf = 280.0f;

// Strip list: no culling while the ribbons draw, opaque shade colour.
constexpr uint32_t kNoCulling = 0x00003000;
// The strip list clears both culling bits and afterwards sets only this one again.
constexpr uint32_t kBackCulling = 0x00002000;
constexpr uint32_t kOpaqueSurface = 0x0F0A4000;
constexpr uint32_t kShadeCombineHigh = 0xFCFFFFFF;
constexpr uint32_t kShadeCombineLow = 0xFFFE793C;

// Rope states are indexed by set, while the contacts below are indexed by side. The two numbers
// are linked only through the ROM table in set_of_side, so neither may stand in for the other.
uint32_t rope_state(uint32_t set, uint32_t rope) {
    return kRopeStates.at(kRopesPerSet * set + rope);
}
uint32_t rope_contact(uint32_t side, uint32_t rope) {
    return kRopeContacts.at(kRopesPerSet * side + rope);
}
int32_t column_x(uint32_t m) {
    return kFirstColumnX + kColumnStep * static_cast<int32_t>(m);
}
float resting_height(const uint8_t* rdram, uint32_t rope) {
    return static_cast<float>(xlate::rd_u8(rdram, rom::kRopeHeights.address + rope));
}
// The tuning factors are stored as doubles. Callers multiply in double precision and narrow the
// product to float afterwards, which affects the last bits of the result.
double constant(const uint8_t* rdram, const rom::RomData& d) {
    return xlate::rd_f64(rdram, d.address);
}

// The set that side s drives; false for a side or a set outside 0..3.
bool set_of_side(const uint8_t* rdram, int32_t side, uint32_t& set) {
    // The side can come straight from a caller's argument, so it is checked before it indexes the
    // ROM table, and the value read from the table is checked before it indexes the states. On
    // failure the set is left untouched and the caller must give up.
    if (side < 0 || side >= static_cast<int32_t>(kRopeSets)) {
        std::fprintf(stderr, "[brx] rope side %d is not a side of the ring; ignored\n", side);
        return false;
    }
    set = xlate::rd_u8(rdram, rom::kRopeSetOfSide.address + static_cast<uint32_t>(side));
    if (set >= kRopeSets) {
        std::fprintf(stderr, "[brx] rope side %d names set %u; ignored\n", side, set);
        return false;
    }
    return true;
}

// Sets 0 and 1 run the other way along their side; the peak stays inside.
float along_on_set(uint32_t set, float along) {
    // The sign is turned before the clamp. On set 1 a position of 200 becomes -200 and then -180;
    // on set 2 it stays positive and becomes 180.
    if (set < 2) {
        along = -along;
    }
    if (along < -kPeakLimit) {
        along = -kPeakLimit;
    }
    if (along > kPeakLimit) {
        along = kPeakLimit;
    }
    return along;
}

// Packs two triangles into one command: the first word is returned and the second comes back
// through the reference. Vertex numbers are doubled because the command expects them that way, so
// vertex 23 is stored as 46.
uint32_t triangle_pair(uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t f, uint32_t& second) {
    second = (2 * d << 16) | (2 * e << 8) | (2 * f);
    return dl::command(dl::kTri2) | (2 * a << 16) | (2 * b << 8) | (2 * c);
}

void start_phase(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t set, uint32_t rope, int32_t kind,
                 int32_t frames, float along, float vertical, float outward) {
    // The first four arguments travel in registers and these two on the stack, outward before
    // vertical, which is the reverse of this helper's own parameter order. func_8000FF08 reads
    // them back by the same slots. The peak is passed on as given, so any clamping must happen
    // before this call.
    stack.set_argument(rdram, 0, float_word(outward));
    stack.set_argument(rdram, 1, float_word(vertical));
    call(func_8000FF08, rdram, ctx, rope_state(set, rope), static_cast<uint32_t>(kind), static_cast<uint32_t>(frames),
         float_word(along));
}

struct Target {
    float vertical, outward;
};
// Ropes 2, 1, 0 of a set in that order with one target each.
void start_three(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t set, int32_t kind,
                 int32_t frames, float along, const Target (&targets)[3]) {
    // The first target belongs to rope 2 and the last to rope 0. For kind 6 this gives rope 2 an
    // outward target of 60, rope 1 one of 40 and rope 0 one of 20.
    for (uint32_t i = 0; i < 3; i++) {
        start_phase(rdram, ctx, stack, set, 2 - i, kind, frames, along, targets[i].vertical, targets[i].outward);
    }
}

// A bone's global centre as the contacts read it.
bool bone_centre(const uint8_t* rdram, uint32_t entity, int32_t bone, float (&p)[3]) {
    // Bone numbers come from a table of signed bytes, so a negative entry is possible and counts
    // as no bone. When this returns false, p has not been written.
    if (entity >= kCharacters || bone < 0 || bone >= static_cast<int32_t>(kBoneCount)) {
        return false;
    }
    const uint32_t record = CharacterBones::bones.at(kCharacterBones.at(entity), static_cast<uint32_t>(bone));
    for (uint32_t a = 0; a < 3; a++) {
        p[a] = xlate::read(rdram, record, BoneRecord::global_centre, a);
    }
    return true;
}

} // namespace

extern "C" void func_8000F790(uint8_t* rdram, xlate_context* ctx) {
    // Fills in the parts of the vertices that do not change as the ropes move: x, texture
    // coordinates and shade. The y and z fields are left to func_8000F8A4, so a new buffer needs
    // both routines before it is drawn.
    const uint32_t node = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t buffer = xlate::read(rdram, node, SceneNode::vertices);
    if (buffer == 0) {
        return; // a side whose buffer was never allocated or already freed
    }
    for (uint32_t v = 0; v < kRopeVertices; v++) {
        // Vertices are ordered by column, then rope, then corner. Vertex 29 lies in column 2 (29 /
        // 12), at x = -76, and is corner 1 (29 % 4) of its rope.
        const uint32_t m = v / kVerticesPerColumn;
        const uint32_t j = v % kRopeCorners;
        const uint32_t vertex = buffer + dl::kVertexBytes * v;
        const int32_t x = column_x(m);
        // Fetched anew for each vertex, so the texture is shifted by a different amount, less than
        // eight texels, even between corners of one column.
        const int32_t r = static_cast<int32_t>(call(func_80011BF0, rdram, ctx)) % 8;
        const uint8_t grey = xlate::rd_u8(rdram, rom::kRopeCornerGrey.address + j);
        xlate::write(rdram, vertex, RspVertex::x, static_cast<int16_t>(x));
        // Measured from the first column so that the texture runs along the rope. For column 2 and
        // a shift of 3 this is (-76 + 3 + 224) << 5 = 4832; the largest value, from the last
        // column, still fits in 16 bits.
        xlate::write(rdram, vertex, RspVertex::s, static_cast<int16_t>((x + r - kFirstColumnX) << kTexelShift));
        xlate::write(rdram, vertex, RspVertex::t,
                     static_cast<int16_t>(xlate::rd_u8(rdram, rom::kRopeCornerT.address + j) << kTexelShift));
        xlate::write(rdram, vertex, RspVertex::red, grey);
        xlate::write(rdram, vertex, RspVertex::green, grey);
        xlate::write(rdram, vertex, RspVertex::blue, grey);
        xlate::write(rdram, vertex, RspVertex::alpha, kOpaque);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000F790, 0x114, func_8000F790);

extern "C" void func_8000F8A4(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t buffer = arg(ctx, 0);
    // A negative set turns into a huge unsigned number here, so the single comparison below
    // rejects it as well.
    const uint32_t set = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    if (buffer == 0 || set >= kRopeSets) {
        return; // nothing to shape before the set-up or after the release
    }
    const uint32_t side = kRopeSides.at(set);
    // Rebuilds y and z of the whole buffer from the rope states, then the depths by which the
    // strips are placed. Nothing is carried over from the previous shape, so it may be called at
    // any time once the states hold valid peaks.
    for (uint32_t m = 0; m < kRopeColumns; m++) {
        const float x = static_cast<float>(column_x(m));
        float z_of_rope = 0.0f;
        for (uint32_t rope = 0; rope < kRopesPerSet; rope++) {
            const uint32_t r = rope_state(set, rope);
            const float p = xlate::read(rdram, r, RopeState::along);
            // The weight is 1 at the peak p and falls in a straight line to 0 at -224 and 224.
            // With p = 0 the column at -150 gets 74 / 224, about 0.33, so a vertical deflection of
            // -10 lowers it by about 3.3. A peak exactly on either end would make a divisor zero,
            // so p must stay strictly between them.
            const float w = p <= x ? (kRingHalf - x) / (kRingHalf - p) : (x + kRingHalf) / (p + kRingHalf);
            // Vertical deflection is relative to the rope's resting height, while the outward one
            // below is relative to the side node's own plane.
            const float y = xlate::read(rdram, r, RopeState::vertical) * w + resting_height(rdram, rope);
            const float z = w * xlate::read(rdram, r, RopeState::outward);
            for (uint32_t j = 0; j < kRopeCorners; j++) {
                const uint32_t vertex = buffer + dl::kVertexBytes * (kVerticesPerColumn * m + kRopeCorners * rope + j);
                const float dy = static_cast<float>(xlate::rd_s8(rdram, rom::kRopeCornerY.address + j));
                const float dz = static_cast<float>(xlate::rd_s8(rdram, rom::kRopeCornerZ.address + j));
                xlate::write(rdram, vertex, RspVertex::y, static_cast<int16_t>(xlate::trunc_w(y + dy)));
                xlate::write(rdram, vertex, RspVertex::z, static_cast<int16_t>(xlate::trunc_w(z + dz)));
            }
            // Overwritten by each rope in turn, so after the loop it holds the value of rope 2,
            // and that rope alone decides the depth of the column.
            z_of_rope = z;
        }
        // Truncation goes towards zero, so a slight inward bend such as -0.5 counts as 0. From -1
        // inwards the depth is held at -1, however far the rope is pushed in.
        int32_t depth = xlate::trunc_w(z_of_rope);
        if (depth < 0) {
            depth = -1;
        }
        xlate::write(rdram, side, RopeSide::column_depth, m, static_cast<int16_t>(depth));
    }
    // A strip takes the larger depth of its two columns, so depths of 12 and 30 give a centroid z
    // of 30. Strips that got no record in func_8000FD88 are passed over, though their vertices are
    // still shaped.
    for (uint32_t i = 0; i < kRopeStrips; i++) {
        const int16_t a = xlate::read(rdram, side, RopeSide::column_depth, i);
        const int16_t b = xlate::read(rdram, side, RopeSide::column_depth, i + 1);
        const uint32_t record = xlate::read(rdram, side, RopeSide::strip, i);
        if (record != 0) {
            xlate::write(rdram, record, DrawRecord::centroid, 2, static_cast<float>(a > b ? a : b));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000F8A4, 0x34C, func_8000F8A4);

extern "C" void func_8000FBF0(uint8_t* rdram, xlate_context* ctx) {
    ListWriter list(rdram, arg(ctx, 0));
    // Culling must be off because the two triangles of a ribbon, (a, a+1, c) and (a+1, c, c+1),
    // wind in opposite directions. With back culling on, one half of each ribbon would vanish.
    list.put(dl::command(dl::kClearGeometry), kNoCulling);
    list.put(kRenderModeCommand, kOpaqueSurface);
    list.put(kShadeCombineHigh, kShadeCombineLow);
    // Per rope the ribbon between corners 2 and 3, then the one between 0 and 1.
    for (uint32_t rope = 0; rope < kRopesPerSet; rope++) {
        // Vertex numbers are relative to the strip's range, which lets the six strips share this
        // one list.
        const uint32_t base = kRopeCorners * rope;
        for (uint32_t pair : {2u, 0u}) {
            const uint32_t a = base + pair;
            // The same corner one column further on. For rope 0 and pair 2 the triangles are 2, 3,
            // 14 and 3, 14, 15; the highest number reached, for rope 2, is 23.
            const uint32_t c = a + kVerticesPerColumn;
            uint32_t second = 0;
            const uint32_t first = triangle_pair(a, a + 1, c, a + 1, c, c + 1, second);
            list.put(first, second);
        }
    }
    list.put(dl::command(dl::kPipeSync), 0);
    // The geometry mode outlives the list, so back culling is switched on again for whatever is
    // drawn next.
    list.put(dl::command(dl::kSetGeometry), kBackCulling);
    list.put(dl::command(dl::kEndList), 0);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000FBF0, 0x198, func_8000FBF0);

extern "C" void func_8000FD88(uint8_t* rdram, xlate_context* ctx) {
    // The set is wrapped into 0..3 rather than rejected, so the node and side look-ups below stay
    // in range.
    const uint32_t set = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 0))) & 3;
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t node = kRopeSideNodes.at(set);
    // The game writes through whatever the heap returns; a full heap ends
    // the match here instead.
    const uint32_t buffer =
        block_or_exit(call(func_800007F4, rdram, ctx, kVertexBufferBytes), "func_8000FD88", kVertexBufferBytes);
    // Both addresses are kept in the node, because func_8000FECC later frees what it finds there
    // and func_80010C6C reshapes the buffer through the same field.
    xlate::write(rdram, node, SceneNode::vertices, buffer);
    const uint32_t list =
        block_or_exit(call(func_800007F4, rdram, ctx, kStripListBytes), "func_8000FD88", kStripListBytes);
    xlate::write(rdram, node, SceneNode::display_list, list);
    call(func_8000FBF0, rdram, ctx, list);

    const uint32_t side = kRopeSides.at(set);
    for (uint32_t i = 0; i < kRopeStrips; i++) {
        // Emptied on each pass so that the value read back after the two calls cannot be left over
        // from the strip before. A zero found there means that this strip got no record. The
        // records themselves are remembered in the side, not through this field.
        xlate::write(rdram, node, SceneNode::first_record, 0u);
        call(func_80001808, rdram, ctx, node, 0);
        call(func_800017AC, rdram, ctx, node);
        const uint32_t record = xlate::read(rdram, node, SceneNode::first_record);
        // Stored even when it is zero, since func_8000F8A4 uses that zero to skip the strip.
        xlate::write(rdram, side, RopeSide::strip, i, record);
        if (record == 0) {
            continue; // the pool is used up: the strip is not drawn
        }
        xlate::write(rdram, record, DrawRecord::kind, DrawRecordKind::range);
        xlate::write(rdram, record, DrawRecord::centroid, 0,
                     static_cast<float>(kFirstStripX + kColumnStep * static_cast<int32_t>(i)));
        xlate::write(rdram, record, DrawRecord::centroid, 1, kStripY);
        xlate::write(rdram, record, DrawRecord::range_count, kStripVertices);
        xlate::write(rdram, record, DrawRecord::range_slot, int16_t{0});
        // Each strip starts one column after the previous one, so neighbours share a column and no
        // gap opens between them. Strip 5 starts at vertex 60 and ends at 83, the last in the
        // buffer.
        xlate::write(rdram, record, DrawRecord::range_vertices, buffer + dl::kVertexBytes * kVerticesPerColumn * i);
    }
    call(func_8000F790, rdram, ctx, node);
    // Has to come after the loop above, because it writes the centroid depth into the records
    // stored there. It also reads the set's rope states, which must hold a valid peak by now.
    call(func_8000F8A4, rdram, ctx, buffer, set);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000FD88, 0x144, func_8000FD88);

extern "C" void func_8000FECC(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t node = arg(ctx, 0);
    const StackFrame stack(ctx, kCallFrame);
    // Frees both blocks first and then clears the fields. The zero in the vertices field is what
    // makes func_8000F790 and func_8000F8A4 return early after the release.
    call(func_800008FC, rdram, ctx, xlate::read(rdram, node, SceneNode::vertices));
    call(func_800008FC, rdram, ctx, xlate::read(rdram, node, SceneNode::display_list));
    xlate::write(rdram, node, SceneNode::vertices, 0u);
    xlate::write(rdram, node, SceneNode::display_list, 0u);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000FECC, 0x3C, func_8000FECC);

extern "C" void func_8000FF08(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t r = arg(ctx, 0);
    const int16_t kind = static_cast<int16_t>(arg(ctx, 1));
    const int16_t frames = static_cast<int16_t>(arg(ctx, 2));
    const float along = arg_float(ctx, 3);
    const float outward = stack_float(rdram, ctx, 0);
    const float vertical = stack_float(rdram, ctx, 1);
    // A scripted phase starts at half its deflection, not at rest, and covers the other half in
    // the given frames. A vertical target of -10 over 6 frames starts at -5 and moves by about
    // -0.83 a frame.
    const float v0 = vertical / kHalf;
    const float h0 = outward / kHalf;
    xlate::write(rdram, r, RopeState::along, along);
    xlate::write(rdram, r, RopeState::vertical, v0);
    xlate::write(rdram, r, RopeState::outward, h0);
    // The full target is kept because func_80010C6C derives the next swing from it once the frames
    // have run out.
    xlate::write(rdram, r, RopeState::vertical_target, vertical);
    xlate::write(rdram, r, RopeState::outward_target, outward);
    // No frames means no movement: the zero steps mark both axes as resting for func_80010C6C, and
    // the division is avoided. Kind 11 of func_800103B0 relies on this to reset a rope.
    if (frames != 0) {
        xlate::write(rdram, r, RopeState::vertical_step, (vertical - v0) / static_cast<float>(frames));
        xlate::write(rdram, r, RopeState::outward_step, (outward - h0) / static_cast<float>(frames));
    } else {
        xlate::write(rdram, r, RopeState::vertical_step, 0.0f);
        xlate::write(rdram, r, RopeState::outward_step, 0.0f);
    }
    xlate::write(rdram, r, RopeState::kind, kind);
    xlate::write(rdram, r, RopeState::frames, frames);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000FF08, 0xA0, func_8000FF08);

extern "C" void func_8000FFA8(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame + 0x10);
    // Turns each standing contact into a rope position taken from the bone as it is now. It runs
    // at the start of every update, so a touched rope has its phase restarted each time and starts
    // to rebound only when the contact is withdrawn.
    for (uint32_t side = 0; side < kRopeSets; side++) {
        for (uint32_t rope = 0; rope < kRopesPerSet; rope++) {
            const uint32_t c = rope_contact(side, rope);
            const int16_t entity = xlate::read(rdram, c, RopeContact::entity);
            const int16_t code = xlate::read(rdram, c, RopeContact::bone_code);
            // Either a negative entity or code 0 means that nothing touches this rope.
            if (entity < 0 || code == 0) {
                continue;
            }
            // Codes index an eight-byte table of bones.
            if (code < 0 || code >= static_cast<int16_t>(rom::kRopeContactBones.count)) {
                continue;
            }
            const uint32_t bones = rom::kRopeContactBones.address;
            float p[3];
            // Codes with both low bits set stand for the midpoint of two bones, found by clearing
            // one of the bits at a time: code 7 uses table entries 6 and 5, code 3 uses 2 and 1.
            // Other codes name a single entry.
            if ((code & 3) == 3) {
                float a[3], b[3];
                if (!bone_centre(rdram, static_cast<uint32_t>(entity), xlate::rd_s8(rdram, bones + (code & ~1)), a) ||
                    !bone_centre(rdram, static_cast<uint32_t>(entity), xlate::rd_s8(rdram, bones + (code & ~2)), b)) {
                    continue;
                }
                p[0] = (a[0] + b[0]) / kHalf;
                // Both heights are lowered before averaging, so the midpoint sits two units below
                // the bones just as a single bone's point does.
                p[1] = ((a[1] - kContactDrop) + (b[1] - kContactDrop)) / kHalf;
                p[2] = (a[2] + b[2]) / kHalf;
            } else {
                if (!bone_centre(rdram, static_cast<uint32_t>(entity), xlate::rd_s8(rdram, bones + code), p)) {
                    continue;
                }
                p[1] = p[1] - kContactDrop;
            }
            float along = 0.0f, outward = 0.0f;
            // Maps the world position to the side: sides 0 and 2 run along x and face +z and -z,
            // sides 1 and 3 run along z and face +x and -x. Outward is positive away from the
            // centre on each of them.
            switch (side) {
                case 0:
                    along = p[0], outward = p[2];
                    break;
                case 1:
                    along = p[2], outward = p[0];
                    break;
                case 2:
                    along = p[0], outward = -p[2];
                    break;
                default:
                    along = p[2], outward = -p[0];
                    break;
            }
            // The slots are along, outward, height. This differs from the outward, vertical order
            // that func_8000FF08 expects.
            stack.set_argument(rdram, 0, float_word(along));
            stack.set_argument(rdram, 1, float_word(outward));
            stack.set_argument(rdram, 2, float_word(p[1]));
            call(func_80010244, rdram, ctx, side, rope, 0, static_cast<uint32_t>(kContactFrames));
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x8000FFA8, 0x248, func_8000FFA8);

extern "C" void func_800101F0(uint8_t* rdram, xlate_context* ctx) {
    const int16_t entity = static_cast<int16_t>(arg(ctx, 0));
    const int16_t code = static_cast<int16_t>(arg(ctx, 1));
    const int16_t side = static_cast<int16_t>(arg(ctx, 2));
    const int16_t rope = static_cast<int16_t>(arg(ctx, 3));
    // Side and rope are checked here because they pick the memory to write. Entity and code are
    // stored unchecked and are examined by func_8000FFA8 when it uses them.
    if (side < 0 || side >= static_cast<int16_t>(kRopeSets) || rope < 0 || rope >= static_cast<int16_t>(kRopesPerSet)) {
        std::fprintf(stderr, "[brx] rope contact on side %d, rope %d is outside the ring; ignored\n", side, rope);
        return;
    }
    const uint32_t c = rope_contact(static_cast<uint32_t>(side), static_cast<uint32_t>(rope));
    // There is one contact per side and rope, so a new one replaces the old. Writing a negative
    // entity or code 0 withdraws it.
    xlate::write(rdram, c, RopeContact::entity, entity);
    xlate::write(rdram, c, RopeContact::bone_code, code);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800101F0, 0x54, func_800101F0);

extern "C" void func_80010244(uint8_t* rdram, xlate_context* ctx) {
    const int16_t side = static_cast<int16_t>(arg(ctx, 0));
    // A negative rope becomes a large unsigned number and fails the range check below.
    const uint32_t rope = static_cast<uint32_t>(static_cast<int16_t>(arg(ctx, 1)));
    const int16_t kind = static_cast<int16_t>(arg(ctx, 2));
    const int16_t frames = static_cast<int16_t>(arg(ctx, 3));
    const float along = stack_float(rdram, ctx, 0);
    const float outward = stack_float(rdram, ctx, 1);
    const float height = stack_float(rdram, ctx, 2);
    uint32_t set = 0;
    if (!set_of_side(rdram, side, set) || rope >= kRopesPerSet) {
        return;
    }
    const uint32_t r = rope_state(set, rope);
    // The state belongs to the set, so the peak is turned into the set's direction and clamped
    // before it is stored.
    xlate::write(rdram, r, RopeState::along, along_on_set(set, along));
    const float vertical = height - resting_height(rdram, rope);
    // The undeflected rope lies 230 units from the centre. A bone at 240 gives an outward
    // deflection of 10, and one at 220 pulls the rope inwards by 10.
    const float bulge = outward - kSideDistance;
    xlate::write(rdram, r, RopeState::vertical, vertical);
    xlate::write(rdram, r, RopeState::outward, bulge);
    // The rope is placed at the full deflection at once, and the frames are spent on the way back
    // past rest. From a vertical of 4 with rebound factor f the target is -4f, and each of six
    // steps is -4(1 + f) / 6.
    if (frames != 0) {
        const double rebound = constant(rdram, rom::kRopeRebound);
        const float vertical_target = static_cast<float>(static_cast<double>(-vertical) * rebound);
        const float outward_target = static_cast<float>(static_cast<double>(-bulge) * rebound);
        xlate::write(rdram, r, RopeState::vertical_target, vertical_target);
        xlate::write(rdram, r, RopeState::outward_target, outward_target);
        xlate::write(rdram, r, RopeState::vertical_step, (vertical_target - vertical) / static_cast<float>(frames));
        xlate::write(rdram, r, RopeState::outward_step, (outward_target - bulge) / static_cast<float>(frames));
    } else {
        xlate::write(rdram, r, RopeState::vertical_step, 0.0f);
        xlate::write(rdram, r, RopeState::outward_step, 0.0f);
    }
    xlate::write(rdram, r, RopeState::kind, kind);
    xlate::write(rdram, r, RopeState::frames, frames);
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80010244, 0x16C, func_80010244);

extern "C" void func_800103B0(uint8_t* rdram, xlate_context* ctx) {
    const int16_t kind = static_cast<int16_t>(arg(ctx, 0));
    const int16_t side = static_cast<int16_t>(arg(ctx, 1));
    const float given = arg_float(ctx, 2);
    const StackFrame stack(ctx, kCallFrame);
    // Checked before the side, so an unknown kind is dropped without a message. The kinds differ
    // in which ropes move, how far and for how many frames.
    if (kind < 1 || kind > 11) {
        return;
    }
    uint32_t k = 0;
    if (!set_of_side(rdram, side, k)) {
        return;
    }
    const float along = along_on_set(k, given);
    switch (kind) {
        case 1:
            start_phase(rdram, ctx, stack, k, 2, kind, 6, along, -10.0f, 0.0f);
            break;
        case 2:
            // Ropes 2 and 1 get opposite targets and so move against each other. Kinds 4 and 5 do
            // the same with a wider swing, on ropes 2 and 1 and on ropes 1 and 0.
            start_phase(rdram, ctx, stack, k, 2, kind, 12, along, 10.0f, 0.0f);
            start_phase(rdram, ctx, stack, k, 1, kind, 12, along, -10.0f, 0.0f);
            break;
        case 3:
            start_phase(rdram, ctx, stack, k, 0, kind, 12, along, 10.0f, 0.0f);
            break;
        case 4:
            start_phase(rdram, ctx, stack, k, 2, kind, 10, along, 15.0f, 0.0f);
            start_phase(rdram, ctx, stack, k, 1, kind, 10, along, -15.0f, 0.0f);
            break;
        case 5:
            start_phase(rdram, ctx, stack, k, 1, kind, 10, along, 15.0f, 0.0f);
            start_phase(rdram, ctx, stack, k, 0, kind, 10, along, -15.0f, 0.0f);
            break;
        case 6:
            start_three(rdram, ctx, stack, k, kind, 12, along, {{0.0f, 60.0f}, {0.0f, 40.0f}, {0.0f, 20.0f}});
            break;
        case 7:
            start_three(rdram, ctx, stack, k, kind, 7, along, {{-3.0f, 65.0f}, {-3.0f, 40.0f}, {0.0f, 20.0f}});
            break;
        case 8:
            start_three(rdram, ctx, stack, k, kind, 6, along, {{10.0f, 0.0f}, {10.0f, 0.0f}, {10.0f, 0.0f}});
            break;
        case 9:
            // Acts at a corner: one end of set k and the opposite end of the set numbered before
            // it, wrapping from 0 to 3. The peaks at -220 and 220 are written directly and bypass
            // the clamp at 180, but still lie inside the ends at 224. The caller's position is not
            // used.
            start_three(rdram, ctx, stack, k, kind, 4, -220.0f, {{-5.0f, 10.0f}, {-5.0f, 10.0f}, {-5.0f, 10.0f}});
            start_three(rdram, ctx, stack, (k - 1) & 3, kind, 4, 220.0f,
                        {{-5.0f, 10.0f}, {-5.0f, 10.0f}, {-5.0f, 10.0f}});
            break;
        case 10:
            // Shakes all four sets alike with the peak in the middle. The side has no influence on
            // the result, yet an invalid one has already ended the routine above.
            for (uint32_t set = 0; set < kRopeSets; set++) {
                start_three(rdram, ctx, stack, set, kind, 4, 0.0f, {{6.0f, 0.0f}, {6.0f, 0.0f}, {6.0f, 0.0f}});
            }
            break;
        default:
            // Kind 11 puts the three ropes back to rest: kind 0, no frames, no deflection and a
            // peak at 0, which also gives func_8000F8A4 valid divisors.
            start_three(rdram, ctx, stack, k, 0, 0, 0.0f, {{0.0f, 0.0f}, {0.0f, 0.0f}, {0.0f, 0.0f}});
            break;
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800103B0, 0x768, func_800103B0);

extern "C" void func_80010B18(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame + syslib::kMatrixBytes);
    // The scratch matrix lies above the call frame, so the outgoing stack arguments written below
    // do not overwrite it.
    const uint32_t turn = stack.at(kCallFrame);
    const double side_turn = constant(rdram, rom::kRopeSideTurn);
    for (uint32_t k = 0; k < kRopeSets; k++) {
        // Resets rope states before any shaping that depends on them. This call takes k as a side
        // and goes through the ROM table, whereas the node and func_8000FD88 below take k as a
        // set.
        call(func_800103B0, rdram, ctx, 11, k, float_word(0.0f));
        const uint32_t node = kRopeSideNodes.at(k);
        stack.set_argument(rdram, 0, float_word(kSideDistance));
        call(func_80001730, rdram, ctx, node, kSideNodeLayer, float_word(0.0f), float_word(0.0f));
        // The angle is k times one ROM constant, so set 0 is not turned at all and set 3 is turned
        // three times as far as set 1.
        call(func_80008D54, rdram, ctx, turn, float_word(static_cast<float>(static_cast<double>(k) * side_turn)));
        const uint32_t local = xlate::address_of(node, SceneNode::local_matrix);
        call(func_800139F0, rdram, ctx, local, turn, local);
        call(func_8000FD88, rdram, ctx, k);
        call(func_80002274, rdram, ctx, node);
        for (uint32_t rope = 0; rope < kRopesPerSet; rope++) {
            // The contacts start out withdrawn, so the first update leaves the ropes at rest.
            xlate::write(rdram, rope_contact(k, rope), RopeContact::entity, int16_t{-1});
            xlate::write(rdram, rope_contact(k, rope), RopeContact::bone_code, int16_t{0});
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80010B18, 0x154, func_80010B18);

extern "C" void func_80010C6C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    // Contacts come first so that the loop below already works on the positions they set. Such a
    // rope takes one step of its rebound in the same update, and its count stays at 5 as long as
    // the contact is renewed.
    func_8000FFA8(rdram, ctx);
    const double damping = constant(rdram, rom::kRopeDamping);
    const double bulge_damping = constant(rdram, rom::kRopeOutwardDamping);
    const double rest = constant(rdram, rom::kRopeRestThreshold);
    const auto magnitude = [](float f) { return f < 0.0f ? -static_cast<double>(f) : static_cast<double>(f); };
    using R = RopeState;
    for (uint32_t set = 0; set < kRopeSets; set++) {
        for (uint32_t rope = 0; rope < kRopesPerSet; rope++) {
            const uint32_t r = rope_state(set, rope);
            // Counts down for resting ropes too, and the count is reloaded at the end of the pass.
            // A phase of 6 frames reaches 0 on its sixth update, after its sixth step has been
            // added.
            const int16_t frames = static_cast<int16_t>(xlate::read(rdram, r, R::frames) - 1);
            xlate::write(rdram, r, R::frames, frames);
            // A step of zero marks the axis as resting. The two axes are handled separately but
            // share one frame count.
            if (xlate::read(rdram, r, R::vertical_step) != 0.0f) {
                const float v = xlate::read(rdram, r, R::vertical) + xlate::read(rdram, r, R::vertical_step);
                xlate::write(rdram, r, R::vertical, v);
                if (frames < 1) {
                    // Each swing goes to the other side of rest and is scaled by the damping
                    // factor d: a target of -10 is followed by 10d, then by -10d². The step runs
                    // from the present position to the new target.
                    const float target =
                        static_cast<float>(-static_cast<double>(xlate::read(rdram, r, R::vertical_target)) * damping);
                    xlate::write(rdram, r, R::vertical_target, target);
                    if (magnitude(target) >= rest) {
                        xlate::write(rdram, r, R::vertical_step, (target - v) / kPhaseSteps);
                    } else {
                        // Once the next target is smaller than the threshold, the axis snaps to
                        // zero instead of trembling on.
                        xlate::write(rdram, r, R::vertical, 0.0f);
                        xlate::write(rdram, r, R::vertical_target, 0.0f);
                        xlate::write(rdram, r, R::vertical_step, 0.0f);
                        // The kind is cleared only when the other axis rests as well. If both come
                        // to rest in one update, this test still sees the outward step, and the
                        // matching test further down clears the kind.
                        if (xlate::read(rdram, r, R::outward_step) == 0.0f) {
                            xlate::write(rdram, r, R::kind, int16_t{0});
                        }
                    }
                }
            }
            if (xlate::read(rdram, r, R::outward_step) != 0.0f) {
                const float h = xlate::read(rdram, r, R::outward) + xlate::read(rdram, r, R::outward_step);
                xlate::write(rdram, r, R::outward, h);
                if (frames < 1) {
                    // Kind 7 swings outward with its own damping factor and takes 13 steps instead
                    // of 6 for a rebound.
                    const bool bulge = xlate::read(rdram, r, R::kind) == kBulgeKind;
                    const float target =
                        static_cast<float>(-static_cast<double>(xlate::read(rdram, r, R::outward_target)) *
                                           (bulge ? bulge_damping : damping));
                    xlate::write(rdram, r, R::outward_target, target);
                    if (magnitude(target) < rest) {
                        xlate::write(rdram, r, R::outward, 0.0f);
                        xlate::write(rdram, r, R::outward_target, 0.0f);
                        xlate::write(rdram, r, R::outward_step, 0.0f);
                        if (xlate::read(rdram, r, R::vertical_step) == 0.0f) {
                            xlate::write(rdram, r, R::kind, int16_t{0});
                        }
                    } else {
                        xlate::write(rdram, r, R::outward_step, (target - h) / (bulge ? kLongPhaseSteps : kPhaseSteps));
                    }
                }
            }
            if (frames < 1) {
                if (xlate::read(rdram, r, R::kind) == kBulgeKind) {
                    xlate::write(rdram, r, R::frames, kLongPhaseFrames);
                    // The first rebound of kind 7 has a negative target, so the kind stays. The
                    // next one is positive and turns the rope into kind 6, whose later rebounds
                    // use the ordinary damping and length. This comes after the step was computed,
                    // so that positive swing still runs over 13 frames.
                    if (xlate::read(rdram, r, R::outward_target) > 0.0f) {
                        xlate::write(rdram, r, R::kind, kOutwardKind);
                    }
                } else {
                    xlate::write(rdram, r, R::frames, kPhaseFrames);
                }
            }
        }
        const uint32_t node = kRopeSideNodes.at(set);
        // Reshapes the set even if nothing moved. After the release the address is zero and the
        // call does nothing.
        call(func_8000F8A4, rdram, ctx, xlate::read(rdram, node, SceneNode::vertices), set);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80010C6C, 0x2C0, func_80010C6C);

extern "C" void func_80010F2C(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (uint32_t k = 0; k < kRopeSets; k++) {
        call(func_8000FECC, rdram, ctx, kRopeSideNodes.at(k));
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80010F2C, 0x48, func_80010F2C);

extern "C" void func_80010F74(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame + 0x18);
    // Two points of three floats fill the 0x18 bytes reserved above the call frame.
    const uint32_t p = stack.at(kCallFrame);
    const uint32_t q = p + Vec3f::size;
    const float h = kSquareHalf;
    // The edge of the square that side i looks along: P, then Q.
    const float corners[4][2][2] = {{{h, -h}, {h, h}}, {{h, h}, {-h, h}}, {{-h, -h}, {h, -h}}, {{-h, h}, {-h, -h}}};
    for (uint32_t i = 0; i < 4; i++) {
        // The edges lie at height 0, and all four run the same way round the square, in the order
        // 0, 1, 3, 2. Swapping the points of one edge would break that agreement, so a change to
        // one must be made to the others too.
        write_vec3f(rdram, p, {corners[i][0][0], 0.0f, corners[i][0][1]});
        write_vec3f(rdram, q, {corners[i][1][0], 0.0f, corners[i][1][1]});
        const uint32_t seen = call(func_800020EC, rdram, ctx, q, p);
        // Stored as 5 or 0; func_800110A0 hands the word out unchanged.
        xlate::write(rdram, kRopeVisibility.address, RopeVisibility::word, i, seen != 0 ? kVisible : 0u);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x80010F74, 0x12C, func_80010F74);

// The game's callers pass 0..3; any other side reads word side & 3.
extern "C" void func_800110A0(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t side = arg(ctx, 0) & 3;
    ctx->r2 = xlate::n64_reg(xlate::read(rdram, kRopeVisibility.address, RopeVisibility::word, side));
}
XLATE_REGISTER_FUNCTION(brx::code::kMainSegment, 0x800110A0, 0x30, func_800110A0);
