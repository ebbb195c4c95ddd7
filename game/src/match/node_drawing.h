// A scene node's not-drawn bit, kept in its first draw record's first word:
// how the match hides and shows the nodes it owns.
#pragma once

#include <cstdint>

#include "game/engine/scene_records.h"
#include "xlate/record.h"

namespace brx::match {

inline bool not_drawn(const uint8_t* rdram, uint32_t node) {
    const uint32_t record = xlate::read(rdram, node, engine::SceneNode::first_record);
    return (xlate::rd_u32(rdram, xlate::address_of(record, engine::DrawRecord::kind)) & engine::kDrawRecordNotDrawn) !=
           0;
}

inline void set_not_drawn(uint8_t* rdram, uint32_t node, bool hidden) {
    const uint32_t record = xlate::read(rdram, node, engine::SceneNode::first_record);
    const uint32_t word = xlate::address_of(record, engine::DrawRecord::kind);
    const uint32_t v = xlate::rd_u32(rdram, word);
    xlate::wr_u32(rdram, word, hidden ? v | engine::kDrawRecordNotDrawn : v & ~engine::kDrawRecordNotDrawn);
}

} // namespace brx::match
