// The settings pages of the settings modal, registered in their tab order.
#pragma once

namespace brx {

// The pages, then every settings file and the controls file, read once.
// Before any controller event and before the renderer starts, so it starts
// with the stored graphics settings.
void register_settings_pages();

} // namespace brx
