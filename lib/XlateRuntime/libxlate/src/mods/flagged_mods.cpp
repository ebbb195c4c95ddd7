/*
 * Asks the mod system whether this id and version are blocked, then fetches the reason by id
 * alone.
 */
#include "flagged_mods.h"

#include "xlate/mod_system.h"

namespace xlate::mods {

std::optional<std::string> flagged_mod_reason(const std::string& mod_id, const Version& version) {
    if (!is_mod_version_blocked(mod_id, version)) {
        return std::nullopt;
    }
    return get_mod_block_reason_text(get_mod_block_reason(mod_id));
}

} // namespace xlate::mods
