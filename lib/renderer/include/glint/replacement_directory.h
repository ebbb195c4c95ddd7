// One texture pack of a replacement list: the folder or archive, and the
// folder inside an archive the pack starts at (empty for its root, as for
// mods' packs). The texture cache, the inspector and the texture-pack actions
// share it.
#pragma once

#include <filesystem>
#include <string>

namespace xlateui::renderer {

struct ReplacementDirectory {
    std::filesystem::path path;
    std::string name;
};

} // namespace xlateui::renderer
