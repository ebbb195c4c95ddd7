// Controls-file stores of a test's own, so each load starts from nothing.
#pragma once

#include <gtest/gtest.h>

#include "xlateui/input_bindings.h"
#include "xlateui/input_controls_file.h"
#include "xlateui/input_profiles.h"

namespace xlateinput::test {

// One independent set of stores. The profile list is constructed from the defaults, so defaults
// has to stay declared before it.
struct Stores {
    DefaultBindings defaults;
    ProfileList profiles{defaults};
    ControllerList controllers;

    // A load through the view fills this object, so the view must not outlive it.
    ControlsStores view() { return {profiles, controllers, defaults}; }
    int32_t sp_keyboard() const { return profiles.get_sp_keyboard_profile_index(); }
    int32_t sp_controller() const { return profiles.get_sp_controller_profile_index(); }
    InputBinding bound(int32_t profile, GameInput input, std::size_t slot) const {
        return profiles.get_binding(profile, input, slot);
    }
    // Both slots of every input as the kind's default list has them.
    bool has_defaults(int32_t profile, InputDevice device) {
        for (std::size_t i = 0; i < kGameInputCount; i++) {
            const auto input = static_cast<GameInput>(i);
            const BindingList& list = defaults.get(device, input);
            for (std::size_t slot = 0; slot < kBindingSlots; slot++) {
                // A default list may be shorter than the slots: with one entry, slot 0 must equal
                // it and slot 1 must be an empty binding.
                if (bound(profile, input, slot) != (slot < list.size() ? list[slot] : InputBinding{})) {
                    return false;
                }
            }
        }
        return true;
    }
    // An index without a profile gives false, so true means that the profile exists and holds
    // nothing.
    bool is_empty(int32_t profile) const {
        const InputProfile* p = profiles.get_profile(profile);
        return p != nullptr && p->bindings == decltype(p->bindings){};
    }
};

} // namespace xlateinput::test
