#include "settings_pages.h"

#include "xlateui/graphics_settings.h"
#include "xlateui/settings_modal.h"

namespace brx {

void register_settings_pages() {
    xlateui::config::create_graphics_tab("Graphics");
    xlateui::config::finalize();
}

} // namespace brx
