/*
 * Ties mods that carry glint.json to the renderer: the callbacks only queue an enable or disable
 * by mod id, or an update after a reorder.
 */
#include "texture_pack_content.h"

#include <mutex>

#include "glint/glint_context.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_context_system.h"

namespace brx {

void register_texture_pack_content() {
    xlate::mods::ModContentType packs;
    packs.file_name = "glint.json";
    packs.allow_runtime_toggle = true;
    packs.on_enabled = [](xlate::mods::ModContext&, xlate::mods::ModHandle& mod) {
        xlateui::renderer::queue_texture_pack_enable(mod.manifest.mod_id);
    };
    packs.on_disabled = [](xlate::mods::ModContext&, xlate::mods::ModHandle& mod) {
        xlateui::renderer::queue_texture_pack_disable(mod.manifest.mod_id);
    };
    packs.on_reordered = [](xlate::mods::ModContext&) { xlateui::renderer::queue_texture_pack_update(); };
    // Held until the function returns, so the shared context is both reached and changed under its
    // mutex.
    const std::lock_guard lock(xlate::mods::mod_context_mutex());
    xlate::mods::program_mod_system().context().register_content_type(packs);
}

} // namespace brx
