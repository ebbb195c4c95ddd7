/*
 * Describes the game to the runtime: its ROM hash, names, save type, thumbnail and entry point go
 * into one entry, and the aspect hook is tied to its patch symbol. The list of supported games
 * starts empty and is shared by reference, so an entry added through it is seen by later callers.
 */
#include "game_registration.h"

#include <charconv>
#include <span>

#include "aspect_ratio_hook.h"
#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/functions.h"
#include "rom_identity.h"
#include "xlate/overlays.h"
#include "xlate/rdram.h"

// Declared outside the namespace because the function is a global one.
std::span<const uint8_t> brx_thumbnail_png();

namespace brx {

std::optional<uint64_t> configured_rom_hash() {
    return parse_rom_hash(kRomXxh3Text);
}

std::optional<uint64_t> parse_rom_hash(std::string_view text) {
    if (text.starts_with("0x") || text.starts_with("0X")) {
        // The prefix must go first, since from_chars doesn't accept "0x" even in base 16.
        text.remove_prefix(2);
    }
    // Sixteen digits fill 64 bits exactly, so the parse can't overflow; shorter text is refused,
    // not padded with zeros.
    if (text.size() != 16) {
        return std::nullopt;
    }
    uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
    if (ec != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

xlate::GameEntry make_game_entry() {
    xlate::GameEntry game;
    // A missing or malformed hash text is recorded as 0 and raises no error here.
    game.rom_hash = configured_rom_hash().value_or(0);
    game.internal_name = std::string(kRomInternalName);
    game.display_name = "BRX vs. VTQ Circuit";
    game.game_id = kGameId;
    game.mod_game_id = "virudevevuviv";
    game.save_type = 3;
    game.thumbnail = brx_thumbnail_png();
    game.enabled = true;
    game.decompress_code = nullptr;
    game.code_is_compressed = false;
    game.entry_address = xlate::n64_reg(engine::kEntryAddress);
    game.entry_segment_rom = code::kEntrySegmentRom;
    game.entry_segment_size = code::kEntrySegmentSize;
    game.entry_function = func_80000400;
    return game;
}

void register_program_patch_symbols() {
    static const xlate::ManualPatchSymbol kSymbols[] = {
        {engine::kAspectRatioHookSymbol, aspect_ratio_hook},
        {0, nullptr},
    };
    xlate::overlays::register_manual_patch_symbols(kSymbols);
}

std::vector<xlate::GameEntry>& supported_games() {
    static std::vector<xlate::GameEntry> games;
    return games;
}

xlate::Version project_version() {
    return xlate::Version(0, 1, 2, "");
}

} // namespace brx
