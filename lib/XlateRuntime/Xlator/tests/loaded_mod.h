// A test mod (tests/mods, built by brx_test_mods) read from its ".xlm" the way
// the mod loader reads it, placed in a test RDRAM away from its link address
// and translated whole by the mod system's live code handle, its section
// addresses set after the translation as the loader sets them. Free of the
// test framework, so the benchmarks use it too.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "testsupport/build_path.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/mods/code_handles.h"
#include "xlate/mods/file_handle.h"
#include "xlate/mods/mod_symbols.h"
#include "xlate/traps.h"
#include "xlate/xlator/context.h"

namespace Xlator::test {

inline std::string mod_path(const std::string& mod, const std::string& extension) {
    return std::string(xlate::test::build_path("BRX_TEST_MOD_DIR")) + "/" + mod + extension;
}

// The context as the loader fills it for a mod; false, leaving it empty, when
// the archive or its symbols cannot be read.
inline bool load_packed_mod(const std::string& mod, Context& context) {
    context = Context{};
    xlate::mods::ModOpenError error = xlate::mods::ModOpenError::Good;
    xlate::mods::ZipModFileHandle zip(mod_path(mod, ".xlm"), error);
    bool found_syms = false;
    bool found_binary = false;
    const std::vector<char> syms = zip.read_file("mod_syms.bin", found_syms, 1 << 20);
    const std::vector<char> code = zip.read_file("mod_binary.bin", found_binary, 1 << 20);
    const std::vector<uint8_t> syms_bytes(syms.begin(), syms.end());
    const std::vector<uint8_t> code_bytes(code.begin(), code.end());
    if (error != xlate::mods::ModOpenError::Good || !found_syms || !found_binary ||
        xlate::mods::parse_mod_symbols(syms_bytes, code_bytes, {}, context) != xlate::mods::SymbolFileResult::Ok) {
        context = Context{};
        return false;
    }
    context.all_base_sections_relocatable = true;
    context.skip_symbol_validation = true;
    context.code_image = code_bytes;
    return true;
}

class LoadedMod {
public:
    static constexpr uint32_t kLoad = 0x80600000; // where the mod's first section is placed

    explicit LoadedMod(const std::string& name) {
        read_ = load_packed_mod(name, context_) && !context_.sections.empty();
        if (!read_) {
            return;
        }
        const uint32_t first = context_.sections.front().vram;
        for (const Section& s : context_.sections) {
            const uint32_t at = kLoad + (s.vram - first);
            local_sections_.push_back(at);
            rdram_.set_bytes(at, std::span<const uint8_t>(context_.code_image.data() + s.rom, s.size));
        }
        xlate::mods::ModRuntimeTable table;
        table.get_function = lookup;
        table.switch_error = xlate::switch_error;
        table.do_break = xlate::do_break;
        handle_ = std::make_unique<xlate::mods::LiveTranscoderCodeHandle>(
            context_, table, xlate::mods::LiveTranscoderCodeHandle::HookMap{},
            xlate::mods::LiveTranscoderCodeHandle::HookMap{}, std::vector<std::size_t>{}, false);
        for (std::size_t i = 0; i < local_sections_.size(); ++i) {
            handle_->set_local_section_address(i, local_sections_[i]);
        }
        // Guest addresses of functions as they stand in RDRAM.
        by_address().clear();
        for (std::size_t f = 0; f < context_.functions.size() && handle_->good(); ++f) {
            xlate_func_t* native = std::get<xlate_func_t*>(handle_->get_function_pointer(f));
            by_address()[address_of(context_.functions[f])] = native;
            if (!context_.functions[f].name.empty()) {
                by_name_[context_.functions[f].name] = native;
            }
        }
    }

    // The archive was read and every function translated.
    bool good() const { return read_ && handle_->good(); }
    std::size_t function_count() const { return context_.functions.size(); }
    std::size_t translated() const { return handle_ ? handle_->translated() : 0; }
    xlate_func_t* function(const std::string& name) const {
        const auto it = by_name_.find(name);
        return it == by_name_.end() ? nullptr : it->second;
    }
    xlate::test::Rdram& rdram() { return rdram_; }
    // Where the named function's words stand in RDRAM.
    uint32_t address_of(const std::string& name) const {
        for (const Function& fn : context_.functions) {
            if (fn.name == name) {
                return address_of(fn);
            }
        }
        return 0;
    }

private:
    uint32_t address_of(const Function& fn) const {
        return local_sections_[fn.section_index] + (fn.vram - context_.sections[fn.section_index].vram);
    }
    static std::map<uint32_t, xlate_func_t*>& by_address() {
        static std::map<uint32_t, xlate_func_t*> map;
        return map;
    }
    static xlate_func_t* lookup(uint32_t vram) {
        const auto it = by_address().find(vram);
        if (it == by_address().end()) {
            std::fprintf(stderr, "no function at 0x%08X\n", vram);
            std::abort();
        }
        return it->second;
    }

    Context context_;
    bool read_ = false;
    xlate::test::Rdram rdram_;
    std::vector<uint32_t> local_sections_;
    std::unique_ptr<xlate::mods::LiveTranscoderCodeHandle> handle_;
    std::map<std::string, xlate_func_t*> by_name_;
};

} // namespace Xlator::test
