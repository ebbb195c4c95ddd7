// Model records, the texture image pair and the layout of model and image
// files as loaded.
#pragma once

#include <cstdint>

#include "xlate/record.h"

namespace brx::engine {

// The first bytes of a model file; vertices follow at +8.
enum class ModelFileFlags : uint8_t { lit = 0x80, vertex_count_mask = 0x7F };
struct ModelFileHeader {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint8_t, 0> scale_minus_one{};
    static constexpr xlate::Field<uint8_t, 1> flags{}; // ModelFileFlags
    static constexpr xlate::Field<uint8_t, 2> face_count{};
    static constexpr xlate::Field<uint8_t, 3> bound_counts{}; // high nibble A, low nibble B
    static constexpr xlate::Field<int8_t, 4> x_base{};
    static constexpr xlate::Field<int8_t, 5> y_base{};
    static constexpr xlate::Field<int8_t, 6> z_base{};
    static constexpr xlate::Field<uint8_t, 7> texture_bases{};
};
// A vertex as the model file packs it: signed coordinates around the
// header's bases, texel coordinates and a colour.
struct PackedVertex {
    static constexpr uint32_t size = 8;
    static constexpr xlate::ArrayField<int8_t, 0, 3> position{}; // x, y, z
    static constexpr xlate::Field<uint8_t, 3> s{};
    static constexpr xlate::Field<uint8_t, 4> t{};
    static constexpr xlate::ArrayField<uint8_t, 5, 3> colour{}; // red, green, blue
};
static_assert(PackedVertex::colour.end == PackedVertex::size);
inline constexpr uint32_t kPackedVertexSize = PackedVertex::size;
inline constexpr uint32_t kPackedFaceSize = 3;

// `ModelRecord`, owned by its caller; arrays use a 40-byte stride.
struct ModelRecord {
    static constexpr uint32_t size = 40;
    static constexpr xlate::Field<uint8_t, 0x00> loaded{};
    static constexpr xlate::Field<int8_t, 0x01> face_count{};
    static constexpr xlate::Field<int8_t, 0x02> vertex_count{};
    static constexpr xlate::Field<int8_t, 0x03> first_slot{};
    // Signed bytes to their readers, which add them as the slots a joint
    // mesh's faces test against.
    static constexpr xlate::Field<int8_t, 0x04> first_range_count{};
    static constexpr xlate::Field<int8_t, 0x05> second_range_count{};
    static constexpr xlate::Field<uint8_t, 0x06> lit{}; // 0x80 or 0
    static constexpr xlate::Field<int16_t, 0x08> texture_width{};
    static constexpr xlate::Field<int16_t, 0x0A> texture_height{};
    static constexpr xlate::Field<uint32_t, 0x0C> vertices{};
    static constexpr xlate::Field<uint32_t, 0x10> display_list{};
    static constexpr xlate::Field<uint32_t, 0x14> face_list{};
    static constexpr xlate::Field<uint32_t, 0x18> texels{};
    static constexpr xlate::Field<uint32_t, 0x1C> palette{};
    static constexpr xlate::Field<uint32_t, 0x20> first_range_record{};
    static constexpr xlate::Field<uint32_t, 0x24> second_range_record{};
};

// The texel file's header; texels follow at +8.
struct ImageFileHeader {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint8_t, 0> column_end{};
    static constexpr xlate::Field<uint8_t, 1> rows_minus_one{};
    static constexpr xlate::Field<uint8_t, 2> format{}; // 1 = 8-bit index, else 4-bit
    static constexpr xlate::Field<uint8_t, 4> clamp_s{};
    static constexpr xlate::Field<uint8_t, 5> clamp_t{};
    static constexpr xlate::Field<uint8_t, 6> log2_width{};
    static constexpr xlate::Field<uint8_t, 7> log2_height{};
};
inline constexpr uint8_t kImageFormat8Bit = 1;

// The 16-bit image file of a sprite: columns below `column_end` and rows
// below `row_end` are drawn; RGBA 5551 texels follow at +8, lines of
// column_end + 1 texels.
struct DirectImageHeader {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint16_t, 0> column_end{};
    static constexpr xlate::Field<uint16_t, 2> row_end{};
};

struct ImagePair {
    static constexpr uint32_t size = 8;
    static constexpr xlate::Field<uint32_t, 0> texels{};
    static constexpr xlate::Field<uint32_t, 4> palette{};
};

} // namespace brx::engine
