// The match's four effect slots: the model blocks of the four effect models,
// each slot's scene node and its record of owner, model, place, angles and
// the points computed from its node every frame. Owned by the effect slots.
#pragma once

#include <cstdint>

#include "game/engine/model_records.h"
#include "game/engine/scene_records.h"
#include "game/engine/vector_records.h"
#include "xlate/record.h"

namespace brx::match {

inline constexpr uint32_t kEffectSlots = 4;
inline constexpr uint32_t kEffectModels = 4;
inline constexpr uint32_t kEffectPoints = 4;

inline constexpr xlate::Block<engine::SceneNode, 0x800EB820, kEffectSlots> kEffectNodes{};

// The four models back to back: each a display-list word, a pad word and its
// parts (two for models 0 and 1, three for models 2 and 3).
struct EffectModels {
    static constexpr uint32_t size = 0x1B0;
    static constexpr xlate::Field<uint32_t, 0x000> list_0{};
    static constexpr xlate::RecordAt<engine::ModelRecord, 0x008, 2> parts_0{};
    static constexpr xlate::Field<uint32_t, 0x058> list_1{};
    static constexpr xlate::RecordAt<engine::ModelRecord, 0x060, 2> parts_1{};
    static constexpr xlate::Field<uint32_t, 0x0B0> list_2{};
    static constexpr xlate::RecordAt<engine::ModelRecord, 0x0B8, 3> parts_2{};
    static constexpr xlate::Field<uint32_t, 0x130> list_3{};
    static constexpr xlate::RecordAt<engine::ModelRecord, 0x138, 3> parts_3{};
};
static_assert(EffectModels::parts_0.end == EffectModels::list_1.offset);
static_assert(EffectModels::parts_1.end == EffectModels::list_2.offset);
static_assert(EffectModels::parts_2.end == EffectModels::list_3.offset);
static_assert(EffectModels::parts_3.end == EffectModels::size);
inline constexpr xlate::Block<EffectModels, 0x800EBB90> kEffectModelBlock{};
static_assert(kEffectNodes.end == kEffectModelBlock.address);

struct EffectSlot {
    static constexpr uint32_t size = 92;
    static constexpr xlate::Field<uint8_t, 0x00> unused{};
    static constexpr xlate::Field<uint8_t, 0x01> point_count{};
    static constexpr xlate::Field<int8_t, 0x02> owner{}; // participant, -1 none
    static constexpr xlate::Field<int8_t, 0x03> model{}; // -1 none
    // An offset from the owner's node 17 while owned, a place in the arena otherwise.
    static constexpr xlate::RecordAt<engine::Vec3f, 0x04> position{};
    static constexpr xlate::ArrayField<int32_t, 0x10, 3> angles{}; // 4096ths of a turn
    static constexpr xlate::Field<int32_t, 0x1C> heading{};
    static constexpr xlate::RecordAt<engine::Vec3f, 0x20> origin{}; // arena coordinates, every frame
    static constexpr xlate::RecordAt<engine::Vec3f, 0x2C, kEffectPoints> points{};
};
static_assert(EffectSlot::points.end == EffectSlot::size);
inline constexpr xlate::Block<EffectSlot, 0x800EBD40, kEffectSlots> kEffectSlotRecords{};
static_assert(kEffectModelBlock.end == kEffectSlotRecords.address);

// What a caller hands to place an unowned slot: x (stored negated), y, z
// and the three angles.
struct EffectPlacement {
    static constexpr uint32_t size = 24;
    static constexpr xlate::RecordAt<engine::Vec3f, 0x00> position{};
    static constexpr xlate::ArrayField<int32_t, 0x0C, 3> angles{};
};

} // namespace brx::match
