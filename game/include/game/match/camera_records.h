// The match camera's record: the eye and target the projection reads, the
// scene's light direction between them, the cue, zoom and the current and
// goal cameras the approach moves between. Owned by the camera; the scene
// set-up gives it its start values.
#pragma once

#include <cstdint>

#include "game/engine/vector_records.h"
#include "xlate/record.h"

namespace brx::match {

// Six values of a camera: eye x, y, z', target x, y, z' (z' = -z).
inline constexpr uint32_t kCameraValues = 6;

struct CameraRecord {
    static constexpr uint32_t size = 0x78;
    static constexpr xlate::RecordAt<engine::Vec3f, 0x00> eye{};
    static constexpr xlate::RecordAt<engine::Vec3f, 0x10> target{};
    static constexpr xlate::RecordAt<engine::Vec3f, 0x20> light{}; // the scene's light direction
    // Bits 0..5 shot code, 6 first frame, 7 snap, 8..10 participant + 1.
    static constexpr xlate::Field<int16_t, 0x2C> cue{};
    static constexpr xlate::Field<float, 0x30> zoom{};
    static constexpr xlate::ArrayField<float, 0x34, kCameraValues> current{};
    static constexpr xlate::ArrayField<float, 0x4C, kCameraValues> goal{};
    static constexpr xlate::Field<int16_t, 0x64> cue_ran{}; // 1 when the cue camera ran last frame
    static constexpr xlate::Field<int32_t, 0x68> shot_frames{};
    static constexpr xlate::Field<float, 0x6C> facing_angle{};
    static constexpr xlate::Field<int32_t, 0x70> facing_from_first{};
    static constexpr xlate::Field<float, 0x74> orbit_angle{};
};
static_assert(CameraRecord::current.end == CameraRecord::goal.offset);
static_assert(CameraRecord::orbit_angle.end == CameraRecord::size);
inline constexpr xlate::Block<CameraRecord, 0x800F0520> kCameraRecord{};
static_assert(kCameraRecord.address + CameraRecord::cue.offset == 0x800F054C);

} // namespace brx::match
