// The match camera's record: the eye and target the projection reads, the
// scene's light direction between them, the cue, zoom and the current and
// goal cameras the approach moves between, and the camera's own words in the
// overlay's data. Owned by the camera; the scene set-up gives the record its
// start values, the overlay's image the words theirs.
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

// Cue bits besides the shot code (bits 0..5) and the participant + 1 (8..10).
enum class CueBits : int16_t { shot = 0x3F, first_frame = 0x40, snap = 0x80, participant = 0x700 };

// The choice between the cameras and the pair camera's shot state.
struct CameraChoice {
    static constexpr uint32_t size = 0x10;
    static constexpr xlate::Field<int16_t, 0x0> mode{}; // 0: the free camera; never written
    static constexpr xlate::Field<int32_t, 0x4> last_drawn_shot{};
    static constexpr xlate::Field<int32_t, 0x8> shot{};
    static constexpr xlate::Field<int32_t, 0xC> shot_held{};
};
inline constexpr xlate::Block<CameraChoice, 0x800E6794> kCameraChoice{};

// The free camera's orbit: yaw, radius and centre (z negated), the eye
// height, the target's offsets from the centre and the orbit's last sine and
// cosine terms.
struct FreeCamera {
    static constexpr uint32_t size = 0x2C;
    static constexpr xlate::Field<float, 0x00> radius_sine{}; // radius x sin yaw
    static constexpr xlate::Field<float, 0x04> eye_height{};
    static constexpr xlate::Field<float, 0x08> radius_cosine{}; // radius x cos yaw
    static constexpr xlate::Field<float, 0x0C> offset_x{};
    static constexpr xlate::Field<float, 0x10> target_height{};
    static constexpr xlate::Field<float, 0x14> offset_z{};
    static constexpr xlate::Field<float, 0x18> centre_x{};
    static constexpr xlate::Field<float, 0x20> centre_z{};
    static constexpr xlate::Field<float, 0x24> radius{};
    static constexpr xlate::Field<float, 0x28> yaw{}; // radians
};
inline constexpr xlate::Block<FreeCamera, 0x800E67A4> kFreeCamera{};
static_assert(kCameraChoice.end == kFreeCamera.address);

// The cue camera's last cue code and the shot it chose for it.
struct CueCamera {
    static constexpr uint32_t size = 0x8;
    static constexpr xlate::Field<int32_t, 0x0> last_code{};
    static constexpr xlate::Field<int32_t, 0x4> shot{};
};
inline constexpr xlate::Block<CueCamera, 0x800E67D0> kCueCamera{};
static_assert(kFreeCamera.end == kCueCamera.address);

} // namespace brx::match
