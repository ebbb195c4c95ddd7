// A slot follows node 17 of its owner's character with the model's hold
// offset, stays where it was when released and is hidden without a model.
// Every frame its node's matrix is built from its angles, heading and place,
// and its origin and sample points are taken in arena coordinates.
#include "game/match/effect_slots.h"

#include "game/calling.h"
#include "game/code_sections.h"
#include "game/engine/animation_records.h"
#include "game/engine/entities.h"
#include "game/engine/entity_records.h"
#include "game/engine/model_binding.h"
#include "game/engine/ring_ropes.h"
#include "game/engine/scene.h"
#include "game/engine/scene_math.h"
#include "game/match/effect_slot_records.h"
#include "game/rom_data.h"
#include "game/system_library/matrix_kit.h"
#include "node_drawing.h"
#include "xlate/code_registry.h"
#include "xlate/fpu.h"
#include "xlate/record.h"

using namespace brx;
using namespace brx::match;
using engine::SceneNode;

namespace {

constexpr uint32_t kEffectKind = 3;
constexpr uint32_t kHoldNode = 17;
constexpr uint32_t kHeldBone = 17; // its rotation gives a released slot its angles
// Node angles are kept in units with 4096 to a full turn; the matrix calls and the bone records
// use degrees, so values pass through angle_units or degrees_of on the way.
constexpr float kAngleUnits = 4096.0f;
constexpr float kOuterHalf = 230.0f;
constexpr uint32_t kMatrixBytes = engine::kMatrixFloats * 4;
// Two matrices, then room for the stack arguments of the point transform.
constexpr uint32_t kRotation = 0x20;
// Both matrices sit in the update's stack frame above the first 0x20 bytes, which stay free for
// call arguments. A longer argument list must move kRotation, and the two values derived from it
// then follow.
constexpr uint32_t kTurn = kRotation + kMatrixBytes;
constexpr uint32_t kUpdateFrame = kTurn + kMatrixBytes;

// One row per model. list is the address of a word that holds the built display list, not the list
// itself, so it has to be read through memory at each use; parts, files and values are addresses
// handed on to the loader unchanged.
struct EffectModel {
    uint32_t list;
    uint32_t parts;
    uint32_t files;
    uint32_t values;
    uint32_t part_count;
    uint8_t points;
    engine::Vec3 hold;
};

constexpr uint32_t kModels = kEffectModelBlock.address;
constexpr uint32_t kLists = rom::kEffectModelLists.address;
// The row index is the model number stored in a slot. Rows 0 and 1 share files and hold and differ
// in values; rows 2 and 3 have files of their own but the same hold, and func_80091DA8 relies on
// that pairing.
const EffectModel kModelTable[kEffectModels] = {
    {xlate::address_of(kModels, EffectModels::list_0),
     EffectModels::parts_0.at(kModels),
     kLists,
     kLists + 4,
     2,
     2,
     {-20.0f, -5.0f, 30.0f}},
    {xlate::address_of(kModels, EffectModels::list_1),
     EffectModels::parts_1.at(kModels),
     kLists,
     kLists + 8,
     2,
     2,
     {-20.0f, -5.0f, 30.0f}},
    {xlate::address_of(kModels, EffectModels::list_2),
     EffectModels::parts_2.at(kModels),
     kLists + 0xC,
     kLists + 0x14,
     3,
     4,
     {10.0f, -5.0f, 40.0f}},
    {xlate::address_of(kModels, EffectModels::list_3),
     EffectModels::parts_3.at(kModels),
     kLists + 0x1C,
     kLists + 0x24,
     3,
     4,
     {10.0f, -5.0f, 40.0f}},
};

// The list word is read at the moment of the call, so func_80091B80 must have filled it before,
// and it reads zero again after func_80091D14.
void attach(uint8_t* rdram, xlate_context* ctx, uint32_t node, const EffectModel& m) {
    call(func_80008A30, rdram, ctx, node, m.parts, xlate::rd_u32(rdram, m.list), 0);
}

// The owner indexes the body nodes directly, so callers rule out the negative "no owner" value
// before the cast to unsigned.
uint32_t hold_node(uint32_t owner) {
    return engine::EntityNodes::nodes.at(engine::kBodyNodes.at(owner), kHoldNode);
}

// The product is taken in float, the division in double, and the result is cut toward zero. A
// quarter of the stored divisor gives 1024 units, and the same angle negated gives -1024.
int32_t angle_units(const uint8_t* rdram, float degrees) {
    return xlate::trunc_w(static_cast<double>(degrees * kAngleUnits) /
                          xlate::rd_f64(rdram, rom::kEffectTurnDegrees.address));
}

// A released slot keeps its place in the arena and the owner's turn.
void release_in_place(uint8_t* rdram, uint32_t record, uint32_t previous) {
    // previous has to be the index of a character that really held the slot, since its bones are
    // read here. The owner's turn comes from bone 0 and the three tilt angles from the held bone.
    const uint32_t bones = engine::kCharacterBones.at(previous);
    const uint32_t bone_0 = engine::CharacterBones::bones.at(bones, 0);
    const uint32_t held = engine::CharacterBones::bones.at(bones, kHeldBone);
    xlate::write(rdram, record, EffectSlot::heading,
                 angle_units(rdram, xlate::read(rdram, bone_0, engine::BoneRecord::heading)));
    for (uint32_t k = 0; k < 3; k++) {
        const float degrees = xlate::read(rdram, held, engine::BoneRecord::rotation[k]);
        xlate::write(rdram, record, EffectSlot::angles[k], angle_units(rdram, degrees));
    }
    // The origin was taken at the last update_slot, so the slot stays where it was last placed.
    // Positions carry x with the opposite sign to arena coordinates: an origin of (12, 5, 40)
    // becomes the position (-12, 5, 40).
    const engine::Vec3 o = engine::read_vec3f(rdram, EffectSlot::origin.at(record));
    engine::write_vec3f(rdram, EffectSlot::position.at(record), {-o.x, o.y, o.z});
}

// Sets place and angles of an unowned slot and flips x as a release does. The heading is not
// touched, so a slot that was released earlier still turns by its last owner's heading on top of
// these angles.
void take_placement(uint8_t* rdram, uint32_t record, uint32_t p) {
    const engine::Vec3 v = engine::read_vec3f(rdram, EffectPlacement::position.at(p));
    engine::write_vec3f(rdram, EffectSlot::position.at(record), {-v.x, v.y, v.z});
    for (uint32_t k = 0; k < 3; k++) {
        xlate::write(rdram, record, EffectSlot::angles[k], xlate::read(rdram, p, EffectPlacement::angles[k]));
    }
}

// The model shown changes: v = true when it did.
bool change_model(uint8_t* rdram, xlate_context* ctx, uint32_t slot, int32_t m) {
    const uint32_t record = kEffectSlotRecords.at(slot);
    const uint32_t node = kEffectNodes.at(slot);
    // An unchanged model is not attached again, and the false result lets func_80091DA8 leave the
    // hold offset as it is.
    if (m == xlate::read(rdram, record, EffectSlot::model)) {
        return false;
    }
    if (m >= 0 && m < static_cast<int32_t>(kEffectModels)) {
        const EffectModel& model = kModelTable[m];
        set_not_drawn(rdram, node, false);
        attach(rdram, ctx, node, model);
        xlate::write(rdram, record, EffectSlot::point_count, model.points);
    } else {
        // Any number outside the table hides the node and is stored as -1. The comparison above
        // uses the number as passed, so asking for 9 twice comes through here both times and
        // returns true both times, while asking for -1 twice stops at the comparison.
        xlate::write(rdram, record, EffectSlot::point_count, uint8_t{0});
        set_not_drawn(rdram, node, true);
        m = -1;
    }
    xlate::write(rdram, record, EffectSlot::model, static_cast<int8_t>(m));
    return true;
}

float degrees_of(const uint8_t* rdram, int32_t units) {
    return static_cast<float>(static_cast<double>(units) * xlate::rd_f64(rdram, rom::kEffectAngleDegrees.address));
}

// The node's local matrix: the three angles' rotation times the heading's.
void build_matrix(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t record, uint32_t node) {
    // Three calls in fixed order: tilt and heading go to separate stack matrices, their product
    // fills the local matrix, and the position is applied last because the product would overwrite
    // it.
    const uint32_t local = xlate::address_of(node, SceneNode::local_matrix);
    call(func_80008BD0, rdram, ctx, stack.at(kRotation),
         float_word(degrees_of(rdram, xlate::read(rdram, record, EffectSlot::angles[0]))),
         float_word(degrees_of(rdram, xlate::read(rdram, record, EffectSlot::angles[1]))),
         float_word(degrees_of(rdram, xlate::read(rdram, record, EffectSlot::angles[2]))));
    call(func_80008D54, rdram, ctx, stack.at(kTurn),
         float_word(degrees_of(rdram, xlate::read(rdram, record, EffectSlot::heading))));
    call(func_80002004, rdram, ctx, stack.at(kRotation), stack.at(kTurn), local);
    const engine::Vec3 p = engine::read_vec3f(rdram, EffectSlot::position.at(record));
    call(func_80008D34, rdram, ctx, local, float_word(p.x), float_word(p.y), float_word(p.z));
}

void transform(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t node, float x, float z,
               uint32_t out) {
    // The matrix and the three coordinates take the four register arguments, so the addresses for
    // the resulting x, y and z travel on the stack. The input y is fixed at zero, which keeps the
    // sample points in the node's own y = 0 plane.
    for (uint32_t k = 0; k < 3; k++) {
        stack.set_argument(rdram, k, xlate::address_of(out, engine::Vec3f::axis[k]));
    }
    call(func_80013950, rdram, ctx, xlate::address_of(node, SceneNode::global_matrix), float_word(x), float_word(0.0f),
         float_word(z));
}

float absolute(float v) {
    return v < 0.0f ? -v : v;
}

// The two diagonals cut the floor into four sides numbered by two sign tests. (100, 20) has sum
// 120 and difference 80, giving 0; (20, 100) gives 1, (20, -100) gives 2 and (-100, 20) gives 3. A
// point exactly on a diagonal counts as not negative.
uint32_t visibility(uint8_t* rdram, xlate_context* ctx, float x, float z) {
    const uint32_t side = (x + z < 0.0f ? 2u : 0u) + (x - z < 0.0f ? 1u : 0u);
    return call(func_800110A0, rdram, ctx, side);
}

// An unowned slot's class from its last point; there is no inner square.
uint8_t unowned_class(uint8_t* rdram, xlate_context* ctx, const engine::Vec3& p) {
    // The tests run from low to high priority of place: below the height the inner square does not
    // matter, and only a point above it can get class 4, 5 or 1 from the tests that follow.
    if (static_cast<double>(p.y) < xlate::rd_f64(rdram, rom::kEffectClassHeight.address)) {
        return static_cast<uint8_t>(visibility(rdram, ctx, p.x, p.z));
    }
    // Both bounds are strict, so a point at exactly 230 on either axis falls through to the next
    // test.
    if (absolute(p.x) < kOuterHalf && absolute(p.z) < kOuterHalf) {
        return 4;
    }
    // This call takes x and z in the float registers and answers in r2, so the registers are set
    // by hand. Its answer decides whether the visibility result is turned into 5 or 1 or is used
    // as it stands.
    ctx->f12.fl = p.x;
    ctx->f14.fl = p.z;
    func_8000CCBC(rdram, ctx);
    if (static_cast<uint32_t>(ctx->r2) != 0) {
        return visibility(rdram, ctx, p.x, p.z) != 0 ? 5 : 1;
    }
    return static_cast<uint8_t>(visibility(rdram, ctx, p.x, p.z));
}

// Works through one slot whose model is not -1; the caller checks that, because the model number
// indexes the point tables below.
void update_slot(uint8_t* rdram, xlate_context* ctx, const StackFrame& stack, uint32_t slot) {
    const uint32_t record = kEffectSlotRecords.at(slot);
    const uint32_t node = kEffectNodes.at(slot);
    const int8_t model = xlate::read(rdram, record, EffectSlot::model);
    build_matrix(rdram, ctx, stack, record, node);
    // Has to stand between building the local matrix and the transforms, which read the node's
    // global matrix.
    call(func_80002274, rdram, ctx, node);
    transform(rdram, ctx, stack, node, 0.0f, 0.0f, EffectSlot::origin.at(record));
    // Starts at the origin so that a slot without sample points would still be classed by a valid
    // place; otherwise it ends as the last point transformed.
    uint32_t last = EffectSlot::origin.at(record);
    const uint8_t count = xlate::read(rdram, record, EffectSlot::point_count);
    for (uint32_t k = 0; k < count && k < kEffectPoints; k++) {
        // The tables hold four signed bytes per model whether or not all are used: model 2, point
        // 3 is entry 11, while model 1 uses entries 4 and 5 and skips 6 and 7.
        const uint32_t at = 4 * static_cast<uint32_t>(model) + k;
        const auto x = static_cast<float>(xlate::rd_s8(rdram, rom::kEffectPointX.address + at));
        const auto z = static_cast<float>(xlate::rd_s8(rdram, rom::kEffectPointZ.address + at));
        last = EffectSlot::points.at(record, k);
        transform(rdram, ctx, stack, node, x, z, last);
    }
    const int8_t owner = xlate::read(rdram, record, EffectSlot::owner);
    // A held slot copies the layer of the node that holds it, so it is drawn in the same layer as
    // its owner; a free one is classed by where its last point lies.
    const uint8_t kind = owner >= 0 ? xlate::read(rdram, hold_node(static_cast<uint32_t>(owner)), SceneNode::layer)
                                    : unowned_class(rdram, ctx, engine::read_vec3f(rdram, last));
    xlate::write(rdram, node, SceneNode::layer, kind);
}

} // namespace

// Set-up for the whole module. The lists are built first because attach reads them, then each slot
// gets its node and is left unowned, without a model and hidden.
extern "C" void func_80091B80(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame + 8);
    for (const EffectModel& m : kModelTable) {
        xlate::wr_u32(rdram, m.list, call(func_80008774, rdram, ctx, m.parts, m.files, m.values, m.part_count));
    }
    for (uint32_t slot = 0; slot < kEffectSlots; slot++) {
        const uint32_t node = kEffectNodes.at(slot);
        // The node set-up takes a fifth argument, which goes on the stack; the frame is 8 bytes
        // larger to hold it.
        stack.set_argument(rdram, 0, float_word(0.0f));
        call(func_80001730, rdram, ctx, node, kEffectKind, float_word(0.0f), float_word(0.0f));
        // Model 0 is attached only so that the node has something bound; the record still says -1,
        // so a first request for model 0 counts as a change and makes the node visible.
        attach(rdram, ctx, node, kModelTable[0]);
        call(func_800017AC, rdram, ctx, node);
        set_not_drawn(rdram, node, true);
        const uint32_t record = kEffectSlotRecords.at(slot);
        xlate::write(rdram, record, EffectSlot::unused, uint8_t{0});
        xlate::write(rdram, record, EffectSlot::owner, int8_t{-1});
        xlate::write(rdram, record, EffectSlot::model, int8_t{-1});
        engine::write_vec3f(rdram, EffectSlot::position.at(record), {0.0f, 0.0f, 0.0f});
        for (uint32_t k = 0; k < 3; k++) {
            xlate::write(rdram, record, EffectSlot::angles[k], 0);
        }
        xlate::write(rdram, record, EffectSlot::heading, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80091B80, 0x194, func_80091B80);

// Gives each list back and then clears its word; the pointer must be read before it is zeroed.
// Slot records and nodes are left alone, so func_80091B80 has to run again before a model is
// attached.
extern "C" void func_80091D14(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kCallFrame);
    for (const EffectModel& m : kModelTable) {
        call(func_8000896C, rdram, ctx, m.parts, xlate::rd_u32(rdram, m.list), m.part_count);
        xlate::wr_u32(rdram, m.list, 0);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80091D14, 0x94, func_80091D14);

// Sets what a slot shows and who holds it. The model is changed first, since both the placement
// test and the hold offset below read the model from the record.
extern "C" void func_80091DA8(uint8_t* rdram, xlate_context* ctx) {
    const uint32_t slot = arg(ctx, 0);
    const auto owner = static_cast<int16_t>(arg(ctx, 1));
    const auto m = static_cast<int16_t>(arg(ctx, 2));
    const uint32_t placement = arg(ctx, 3);
    const StackFrame stack(ctx, kCallFrame);
    const uint32_t record = kEffectSlotRecords.at(slot);
    bool changed = change_model(rdram, ctx, slot, m);
    const int8_t previous = xlate::read(rdram, record, EffectSlot::owner);
    if (owner == previous) {
        // A placement counts only when the slot was already free before this call and shows a
        // model. A call that releases the slot ignores it, and the next call with owner -1 applies
        // it.
        if (owner == -1 && xlate::read(rdram, record, EffectSlot::model) != -1 && placement != 0) {
            take_placement(rdram, record, placement);
        }
    } else {
        const uint32_t node = kEffectNodes.at(slot);
        if (owner >= 0) {
            xlate::write(rdram, node, SceneNode::parent, hold_node(static_cast<uint32_t>(owner)));
            // Under a new owner the slot hangs from the hold node, so leftover angles and heading
            // from its free time would tilt it in the hand.
            xlate::write(rdram, record, EffectSlot::heading, 0);
            for (uint32_t k = 0; k < 3; k++) {
                xlate::write(rdram, record, EffectSlot::angles[k], 0);
            }
            // Forces the hold offset below even when the model stays the same, because position
            // still holds an arena place or the old owner's offset.
            changed = true;
        } else {
            // Without a parent the position stands for a place in the arena, so the release must
            // write it along with the angles. It uses the previous owner and the last origin,
            // neither of which has been overwritten yet.
            xlate::write(rdram, node, SceneNode::parent, 0u);
            release_in_place(rdram, record, static_cast<uint32_t>(previous));
        }
        xlate::write(rdram, record, EffectSlot::owner, static_cast<int8_t>(owner));
    }
    if (owner >= 0 && changed) {
        const int8_t model = xlate::read(rdram, record, EffectSlot::model);
        // Picks row 0 for models 0 and 1 and row 2 for models 2 and 3, as the pairs share their
        // offsets; changing the offset in row 1 or 3 alone has no effect. A model of -1 falls to
        // row 0, which keeps the index in range.
        const engine::Vec3& hold = kModelTable[model >= 2 ? 2 : 0].hold;
        engine::write_vec3f(rdram, EffectSlot::position.at(record), hold);
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x80091DA8, 0x428, func_80091DA8);

// One stack frame serves all slots, each overwriting the matrices of the one before. Slots without
// a model are skipped and keep their last origin and points.
extern "C" void func_800921D0(uint8_t* rdram, xlate_context* ctx) {
    const StackFrame stack(ctx, kUpdateFrame);
    for (uint32_t slot = 0; slot < kEffectSlots; slot++) {
        if (xlate::read(rdram, kEffectSlotRecords.at(slot), EffectSlot::model) != -1) {
            update_slot(rdram, ctx, stack, slot);
        }
    }
}
XLATE_REGISTER_FUNCTION(brx::code::kMatchOverlay, 0x800921D0, 0x2A0, func_800921D0);
