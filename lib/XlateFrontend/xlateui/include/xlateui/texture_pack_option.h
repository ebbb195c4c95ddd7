// The mod option that switches a mod's own texture pack on and off.
#pragma once

#include "xlate/config_store.h"

namespace xlateui::renderer {

inline constexpr const char* kTexturePackOptionId = "_xlate_texture_pack_enabled";

// True for the texture-pack option as a Bool or an Enum of exactly two
// values; the id with any other form is false, shown in an error box when
// `report` is set. Every other option is false, silently.
bool check_hd_texture_pack_option(const xlate::config::ConfigOption& option, bool report);

} // namespace xlateui::renderer
