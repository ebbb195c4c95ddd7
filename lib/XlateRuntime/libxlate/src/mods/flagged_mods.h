// The installer's view of the runtime's list of flagged mods. Kept apart so
// the installer does not see the runtime's mod-system interface.
#pragma once

#include <optional>
#include <string>

#include "xlate/version.h"

namespace xlate::mods {

// The reason text when the id is flagged at that version.
std::optional<std::string> flagged_mod_reason(const std::string& mod_id, const Version& version);

} // namespace xlate::mods
