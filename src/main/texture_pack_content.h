// Mods carrying "glint.json" are texture packs.
#pragma once

namespace brx {

// Registers the content type with the program's mod system: a pack is
// switched on and off with its mod, also while the game runs, and the packs
// are reloaded in a new load order.
void register_texture_pack_content();

} // namespace brx
