// The configuration, version, save-file, path and dependency exports of the
// mod API.
#include "xlate/mods/config_exports.h"

#include <cstdio>
#include <filesystem>

#include "xlate/calling.h"
#include "xlate/file_name.h"
#include "xlate/mod_exports.h"
#include "xlate/mod_system.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/rdram.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"

namespace xlate::mods {

namespace {

// The offset of a guest address inside RDRAM's read-write part with `bytes`
// after it, or none.
std::optional<uint32_t> rdram_offset(uint32_t address, uint32_t bytes) {
    // The unsigned subtraction wraps for an address below the window, so the first test below has
    // to reject those. Once offset is known not to exceed kHeapRdramEnd, the last test can
    // subtract without wrapping, which comparing offset + bytes could not promise for a large
    // count.
    const uint32_t offset = address - kRdramWindowStart;
    if (address < kRdramWindowStart || offset > kHeapRdramEnd || kHeapRdramEnd - offset < bytes) {
        return std::nullopt;
    }
    return offset;
}

// A double truncated toward zero as the host's conversion does: 0x80000000
// for NaN and for values outside the signed 32-bit range.
uint32_t truncated_word(double value) {
    // Both bounds are exclusive and lie one beyond the int32 range at the low end, because
    // -2147483648.5 still truncates to a value that fits. Writing the test as a negation sends NaN
    // here too, since NaN fails each comparison. It has to come before the cast, which is
    // undefined in C++ for values that do not fit.
    if (!(value > -2147483649.0 && value < 2147483648.0)) {
        return 0x80000000u;
    }
    // Going through int32_t keeps the sign in two's complement: -1.5 becomes -1 and then
    // 0xFFFFFFFF.
    return static_cast<uint32_t>(static_cast<int32_t>(value));
}

// Guest code gets the path as text, so it is made absolute first and does not depend on the host's
// working directory. The char8_t text is then copied unit by unit into a plain string, still
// UTF-8.
std::string utf8(const std::filesystem::path& path) {
    const std::u8string text = std::filesystem::absolute(path).u8string();
    return std::string(text.begin(), text.end());
}

// Shared by the three getters: the guest's first argument is the address of the option id. An id
// that cannot be read gives a default-constructed value instead of a lookup.
config::ConfigValue option_value(const uint8_t* rdram, const xlate_context* ctx, std::size_t mod_index) {
    const std::optional<std::string> id = read_arg_string(rdram, ctx, 0);
    return id ? get_mod_config_value(mod_index, *id) : config::ConfigValue{};
}

} // namespace

// Reads the n-th argument as the address of a zero-terminated guest string. The result is none,
// never a shortened text, when the address is outside RDRAM or no terminator turns up within the
// allowed length.
std::optional<std::string> read_arg_string(const uint8_t* rdram, const xlate_context* ctx, unsigned n) {
    const uint32_t address = arg(ctx, n);
    const std::optional<uint32_t> start = rdram_offset(address, 1);
    if (!start) {
        return std::nullopt;
    }
    // At least 1, because the start was checked with one byte after it. Capping at the end of
    // RDRAM means the loop needs no further address checks.
    const uint32_t room = std::min(kGuestStringLimit, kHeapRdramEnd - *start);
    std::string text;
    for (uint32_t i = 0; i < room; ++i) {
        const uint8_t byte = rd_u8(rdram, address + i);
        if (byte == 0) {
            return text;
        }
        text.push_back(static_cast<char>(byte));
    }
    return std::nullopt;
}

// Hands a string to the guest in a block from the mod heap, with its address in r2, or 0 when
// there is no block. The guest then owns the block and has to free it.
void return_string(uint8_t* rdram, xlate_context* ctx, const std::string& text) {
    // Rounds up to a multiple of 16 that leaves room for the terminator: 15 characters take 16
    // bytes, and 16 characters take 32.
    const auto size = static_cast<uint32_t>(text.size() / 16 * 16 + 16);
    void* block = text.size() < kHeapRdramEnd ? heap_alloc(rdram, size) : nullptr;
    if (block == nullptr) {
        ctx->r2 = 0;
        return;
    }
    // heap_alloc gives a host pointer, so the distance from the start of rdram plus the window
    // start turns it into the address the guest uses.
    const uint32_t address = static_cast<uint32_t>(static_cast<uint8_t*>(block) - rdram) + kRdramWindowStart;
    for (std::size_t i = 0; i < text.size(); ++i) {
        wr_u8(rdram, address + static_cast<uint32_t>(i), static_cast<uint8_t>(text[i]));
    }
    wr_u8(rdram, address + static_cast<uint32_t>(text.size()), 0);
    ctx->r2 = n64_reg(address);
}

// Converts whatever the option holds to one word: 3.9 gives 3, true gives 1, and a string or other
// kind of value leaves 0.
void xlate_get_config_u32(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index) {
    const config::ConfigValue value = option_value(rdram, ctx, mod_index);
    uint32_t word = 0;
    if (const auto* u = std::get_if<uint32_t>(&value)) {
        word = *u;
    } else if (const auto* d = std::get_if<double>(&value)) {
        word = truncated_word(*d);
    } else if (const auto* b = std::get_if<bool>(&value)) {
        word = *b ? 1 : 0;
    }
    ctx->r2 = n64_reg(word);
}

void xlate_get_config_double(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index) {
    const config::ConfigValue value = option_value(rdram, ctx, mod_index);
    double result = 0.0;
    if (const auto* u = std::get_if<uint32_t>(&value)) {
        result = static_cast<double>(*u);
    } else if (const auto* d = std::get_if<double>(&value)) {
        result = *d;
    } else if (const auto* b = std::get_if<bool>(&value)) {
        result = *b ? 1.0 : 0.0;
    }
    ctx->f0.d = result;
}

// Numbers and booleans are not turned into text; for them r2 is 0, the same as for a failed
// allocation.
void xlate_get_config_string(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index) {
    const config::ConfigValue value = option_value(rdram, ctx, mod_index);
    if (const auto* s = std::get_if<std::string>(&value)) {
        return_string(rdram, ctx, *s);
    } else {
        ctx->r2 = 0;
    }
}

void xlate_free_config_string(uint8_t* rdram, xlate_context* ctx) {
    xlate_free(rdram, ctx);
}

// The guest passes three addresses, for major, minor and patch. Each is checked by itself, so one
// bad address skips its own part while the others are still written.
void xlate_get_mod_version(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index) {
    const Version version = get_mod_version(mod_index);
    const int32_t parts[] = {version.major, version.minor, version.patch};
    for (unsigned i = 0; i < 3; ++i) {
        const uint32_t address = arg(ctx, i);
        // Whole aligned words inside RDRAM only.
        if (address % 4 == 0 && rdram_offset(address, 4)) {
            wr_u32(rdram, address, static_cast<uint32_t>(parts[i]));
        }
    }
}

// Failures are only printed: r2 is not set here, so the guest gets no result to test.
void xlate_change_save_file(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index) {
    const std::optional<std::string> name = read_arg_string(rdram, ctx, 0);
    const std::string mod_id = get_mod_id(mod_index);
    if (!name || mod_id.empty()) {
        std::printf("Not changing the save file: %s\n", name ? "no mod called" : "the name is no string in RDRAM");
        return;
    }
    if (const FileNameError error = change_save_file(mod_id, *name); error != FileNameError::None) {
        std::printf("Not changing the save file of mod %s to \"%s\": %s\n", mod_id.c_str(), name->c_str(),
                    file_name_error_text(error));
    }
}

void xlate_get_save_file_path(uint8_t* rdram, xlate_context* ctx) {
    return_string(rdram, ctx, utf8(get_save_file_path()));
}

void xlate_get_mod_folder_path(uint8_t* rdram, xlate_context* ctx) {
    return_string(rdram, ctx, utf8(get_mods_directory()));
}

void xlate_get_mod_file_path(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index) {
    return_string(rdram, ctx, utf8(get_mod_path(mod_index)));
}

// The guest receives the enumerator's number, so renumbering DependencyStatus would change what
// mods see.
void xlate_is_dependency_met(uint8_t* rdram, xlate_context* ctx, std::size_t mod_index) {
    const std::optional<std::string> id = read_arg_string(rdram, ctx, 0);
    // An unreadable id is no dependency the mod declares; never "met".
    const DependencyStatus status = id ? get_dependency_status(mod_index, *id) : DependencyStatus::NotDeclared;
    ctx->r2 = n64_reg(static_cast<uint32_t>(status));
}

// A function that takes a mod_index has to be registered through the indexed call and the others
// through the plain one, as the two differ in signature.
void register_config_exports() {
    register_mod_indexed_export("xlate_get_config_u32", &xlate_get_config_u32);
    register_mod_indexed_export("xlate_get_config_double", &xlate_get_config_double);
    register_mod_indexed_export("xlate_get_config_string", &xlate_get_config_string);
    register_mod_export("xlate_free_config_string", &xlate_free_config_string);
    register_mod_indexed_export("xlate_get_mod_version", &xlate_get_mod_version);
    register_mod_indexed_export("xlate_change_save_file", &xlate_change_save_file);
    register_mod_export("xlate_get_save_file_path", &xlate_get_save_file_path);
    register_mod_export("xlate_get_mod_folder_path", &xlate_get_mod_folder_path);
    register_mod_indexed_export("xlate_get_mod_file_path", &xlate_get_mod_file_path);
    register_mod_indexed_export("xlate_is_dependency_met", &xlate_is_dependency_met);
}

} // namespace xlate::mods
