// What the model and texture list builders share: a writer of command words
// into a list block, and the list's head (the vertex cull) and tail (the
// branch to the faces).
#pragma once

#include <cstdint>

#include "display_list/commands.h"
#include "game/engine/heap.h"
#include "game/engine/model_records.h"
#include "xlate/rdram.h"
#include "xlate/record.h"

namespace brx::engine {

inline constexpr uint32_t kMainListBytes = 512;
inline constexpr uint32_t kKseg0 = 0x80000000;
// Lists of eight vertices or fewer are tested against the view first.
inline constexpr int32_t kMostCulledVertices = 8;

// G_SETOTHERMODE_L over the render mode and the two blender cycles.
inline constexpr uint32_t kRenderModeCommand = display_list::other_mode_l(3, 0x1D);

class ListWriter {
public:
    ListWriter(uint8_t* rdram, uint32_t at) : rdram_(rdram), at_(at) {}
    void put(uint32_t w0, uint32_t w1) {
        xlate::wr_u32(rdram_, at_, w0);
        xlate::wr_u32(rdram_, at_ + 4, w1);
        at_ += display_list::kCommandBytes;
    }
    void put(const display_list::CommandWords& c) { put(c.w0, c.w1); }
    uint32_t at() const { return at_; }

private:
    uint8_t* rdram_;
    uint32_t at_;
};

// The record's main-list block; a record without one ends the process,
// since the list would be written through address 0.
inline ListWriter main_list_writer(uint8_t* rdram, uint32_t record, const char* routine) {
    return {rdram, block_or_exit(xlate::read(rdram, record, ModelRecord::display_list), routine, kMainListBytes)};
}

// G_CULLDL over the record's vertex slots when it has few enough vertices.
inline void put_vertex_cull(ListWriter& list, const uint8_t* rdram, uint32_t record) {
    const int32_t count = xlate::read(rdram, record, ModelRecord::vertex_count);
    if (xlate::read(rdram, record, ModelRecord::vertices) == 0 || count > kMostCulledVertices) {
        return;
    }
    const int32_t first = xlate::read(rdram, record, ModelRecord::first_slot);
    list.put(display_list::command(display_list::kCullList) | (static_cast<uint32_t>(first * 2) & 0xFFFF),
             static_cast<uint32_t>((count + first) * 2) & 0xFFFF);
}

// A branch (no return) to the face list by its physical address, or the end.
inline void put_faces_or_end(ListWriter& list, const uint8_t* rdram, uint32_t record) {
    const uint32_t faces = xlate::read(rdram, record, ModelRecord::face_list);
    if (faces != 0) {
        list.put(display_list::command(display_list::kDisplayList) | (display_list::kDisplayListBranch << 16),
                 faces & ~kKseg0);
    } else {
        list.put(display_list::command(display_list::kEndList), 0);
    }
}

} // namespace brx::engine
