// The load-order positions the hook and event sorts compare, taken once per
// sort; entries of mods not in the load order sort last.
#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_hooks.h"

namespace xlate::mods {

inline std::vector<std::size_t> mod_order_positions(const ModContext& context) {
    std::vector<std::size_t> positions(context.mod_count());
    for (std::size_t i = 0; i < positions.size(); ++i) {
        positions[i] = context.get_mod_order_position(i);
    }
    return positions;
}

inline void sort_by_position(std::vector<HookEntry>& entries, const std::vector<std::size_t>& positions,
                             bool descending) {
    const auto position = [&](const HookEntry& e) {
        return e.mod_index < positions.size() ? positions[e.mod_index] : ModContext::kNotPlaced;
    };
    std::sort(entries.begin(), entries.end(), [&](const HookEntry& a, const HookEntry& b) {
        return descending ? position(a) > position(b) : position(a) < position(b);
    });
}

} // namespace xlate::mods
