// The style every document starts from: the body rule (size, theme text
// colour, the primary font at typography row 7) and the base sheet, followed
// by the program's own "xlate.rcss"; a document-layer plugin puts them after
// every document's own rules.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "xlateui/doc/style_sheet.h"

namespace xlateui {

// Built on the first call and kept: register the primary font before it.
const std::string& build_base_body_rule();

// Parses the base rules ("xlateui base styles") into a new base container,
// merges the file's rules after them and registers the plugin. An unreadable
// file leaves the base rules alone in force and is returned.
doc::StyleSheetError load_style_sheet(const std::filesystem::path& rcss_file);

// UI shut-down: the plugin goes and the base container with it.
void release_style_sheet();

// The current base container (null before the first load).
std::shared_ptr<const doc::StyleSheetContainer> get_base_style_sheet();

} // namespace xlateui
