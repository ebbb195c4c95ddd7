// The entry a failed step of a code mod's load gives.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "xlate/mods/errors.h"
#include "xlate/mods/mod_context.h"

namespace xlate::mods {

// {id, FailedToLoadCode, the code's text and ":" detail when there is one}.
inline ModLoadResult code_failure(const std::string& mod_id, CodeModLoadError error, const std::string& detail) {
    std::string text = code_load_error_to_string(error);
    if (!detail.empty()) {
        text += ":" + detail;
    }
    return {mod_id, ModLoadError::FailedToLoadCode, text};
}

// "section: 0x<ROM address> func: 0x<eight digits of VRAM>".
std::string function_detail(uint32_t section_rom, uint32_t vram);

// The absolute jump written over a game function's native entry.
std::array<uint8_t, 12> entry_overwrite(xlate_func_t* target);

} // namespace xlate::mods
