// Test mods (tests/mods, built by brx_test_mods) read from their ".xlm" the
// way the mod loader reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testsupport/build_path.h"
#include "xlate/mods/file_handle.h"
#include "xlate/mods/mod_symbols.h"
#include "xlate/xlator/context.h"

namespace Xlator::test {

inline std::string mod_path(const std::string& mod, const std::string& extension) {
    return std::string(xlate::test::build_path("BRX_TEST_MOD_DIR")) + "/" + mod + extension;
}

// The context as the loader fills it for a mod.
inline Context read_mod(const std::string& mod) {
    Context context;
    xlate::mods::ModOpenError error = xlate::mods::ModOpenError::Good;
    xlate::mods::ZipModFileHandle zip(mod_path(mod, ".xlm"), error);
    EXPECT_EQ(error, xlate::mods::ModOpenError::Good);
    bool found_syms = false;
    bool found_binary = false;
    const std::vector<char> syms = zip.read_file("mod_syms.bin", found_syms, 1 << 20);
    const std::vector<char> code = zip.read_file("mod_binary.bin", found_binary, 1 << 20);
    EXPECT_TRUE(found_syms && found_binary);
    const std::vector<uint8_t> syms_bytes(syms.begin(), syms.end());
    const std::vector<uint8_t> code_bytes(code.begin(), code.end());
    EXPECT_EQ(xlate::mods::parse_mod_symbols(syms_bytes, code_bytes, {}, context), xlate::mods::SymbolFileResult::Ok);
    context.all_base_sections_relocatable = true;
    context.skip_symbol_validation = true;
    context.code_image = code_bytes;
    return context;
}

} // namespace Xlator::test
