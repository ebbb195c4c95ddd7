// Code handles: live translation of hand-made contexts, offline libraries and
// the native libraries of a manifest, both built here with the host compiler
// from one source whose exports the defines choose.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "testsupport/files.h"
#include "xlate/mods/code_handles.h"
#include "xlate/mods/mod_context.h"
#include "xlate/mods/mod_context_system.h"
#include "xlate/mods/mod_library.h"
#include "xlate/overlays.h"
#include "xlate/xlator/decoder.h"

namespace xlate::mods::test {
namespace {

namespace fs = std::filesystem;

// Exercises the ways mod code gets loaded and run: hand-written MIPS words translated live, and
// shared libraries compiled during the test and opened through a handle or a manifest. Both kinds
// of handle follow the same order: construct, check good(), patch reference symbols and imports,
// then fetch functions by index and call them on a zeroed register context. The functions leave a
// known number in v0, which tells which one ran. Failures are checked as an error code plus the
// exact or partial detail text. The last test ends a child process through an import shim.
constexpr uint32_t kJrRa = 0x03E00008;
constexpr uint32_t kNop = 0;
// The console's CPU has no SPECIAL2 group (a MIPS32 mul).
constexpr uint32_t kUnknownWord = 0x70851002;

// One section of two-word functions at 0x80400000, the words as given.
Xlator::Context context_of(const std::vector<std::vector<uint32_t>>& functions) {
    // Functions are laid out back to back, so a function's address depends on the sizes before it:
    // with two-word functions, function 2 starts at 0x80400000 + 16 = 0x80400010. Tests that give
    // relocation addresses rely on this.
    Xlator::Context context;
    Xlator::Section section;
    section.vram = 0x80400000;
    section.relocatable = true;
    context.sections.push_back(section);
    context.section_functions.emplace_back();
    for (const std::vector<uint32_t>& words : functions) {
        Xlator::Function f;
        // The image size before this function's bytes are appended is its offset, so the address
        // and rom must be taken ahead of the word loop.
        f.vram = section.vram + static_cast<uint32_t>(context.code_image.size());
        f.rom = static_cast<uint32_t>(context.code_image.size());
        f.size = static_cast<uint32_t>(words.size() * 4);
        for (const uint32_t w : words) {
            // The words are kept twice: byte-swapped in the function's list, and as big-endian
            // bytes in the code image. 0x03E00008 goes into the image as 03 E0 00 08.
            f.words.push_back(__builtin_bswap32(w)); // as stored
            for (int shift = 24; shift >= 0; shift -= 8) {
                context.code_image.push_back(static_cast<uint8_t>(w >> shift));
            }
        }
        // Both indexes record the position the function is about to take, so they have to be
        // filled before the push_back below. Afterwards size() would name the next function.
        context.functions_by_vram[f.vram].push_back(context.functions.size());
        context.section_functions[0].push_back(context.functions.size());
        context.functions.push_back(f);
    }
    // The size is written to the stored section, since the local one was copied into the context
    // before any code existed. No functions gives a section of size 0.
    context.sections[0].size = static_cast<uint32_t>(context.code_image.size());
    return context;
}

// Translation depends on decoder options that are shared by the whole process. The fixture saves
// them, sets the initial ones for the test and puts the saved ones back, so tests run later in the
// same process see no change.
class LiveCodeHandle : public ::testing::Test {
protected:
    void SetUp() override {
        saved_ = Xlator::decoder_options();
        Xlator::init_decoder_options();
    }
    void TearDown() override { Xlator::set_decoder_options(saved_); }
    Xlator::DecoderOptions saved_;
};

TEST_F(LiveCodeHandle, EmptyContextIsGoodAndAnUnknownOpcodeStopsTheTranslation) {
    // The argument is the base event index, and the handle has to hand the same 10 back below.
    const ModRuntimeTable table = runtime_table(10);
    const Xlator::Context none = context_of({});
    std::unique_ptr<ModCodeHandle> handle;
    std::string detail;
    ASSERT_EQ(make_live_code_handle(none, table, {}, {}, handle, detail), CodeModLoadError::Good);
    EXPECT_TRUE(handle->good());
    EXPECT_EQ(handle->get_api_version(), 1);
    EXPECT_EQ(handle->get_base_event_index(), 10u);
    // An index past the functions gives a null pointer, here already index 0 because the context
    // has none.
    EXPECT_EQ(std::get<xlate_func_t*>(handle->get_function_pointer(0)), nullptr);

    // Guards the premise of the test: if the decoder ever accepted this word, the expectations
    // below would fail for a confusing reason. The address is where function 2 starts, after two
    // functions of 8 bytes.
    ASSERT_FALSE(Xlator::decode(kUnknownWord, 0x80400010).valid());
    const Xlator::Context bad =
        context_of({{kJrRa, kNop}, {kJrRa, kNop}, {kUnknownWord, kJrRa, kNop}, {kJrRa, kNop}, {kJrRa, kNop}});
    // Building the handle directly keeps it after a failure, so its progress can be read.
    // Functions 0 and 1 were translated, function 2 stopped the run, and function 3 has no pointer
    // although its own words are valid.
    LiveTranscoderCodeHandle live(bad, table, {}, {}, {}, false);
    EXPECT_FALSE(live.good());
    EXPECT_EQ(live.translated(), 2u) << "nothing after the third function";
    EXPECT_EQ(std::get<xlate_func_t*>(live.get_function_pointer(3)), nullptr);
    std::unique_ptr<ModCodeHandle> refused;
    // The factory gives out no handle for the same context. Its detail has the zero-based index of
    // the failing function and then the total, so the third of five reads "function 2 of 5".
    EXPECT_EQ(make_live_code_handle(bad, table, {}, {}, refused, detail), CodeModLoadError::FailedToTranslate);
    EXPECT_EQ(detail, "function 2 of 5");
    EXPECT_EQ(refused, nullptr);
}

// mfc0 $2, $12 through the table's status read, whose word has bit 31 set.
TEST_F(LiveCodeHandle, FunctionsRunThroughTheRuntimeTable) {
    ModRuntimeTable table = runtime_table(0);
    // The stub replaces one entry of this test's own table, which must happen before the handle is
    // made from it. A value with bit 31 set tells sign extension from zero extension.
    table.cop0_status_read = [](const xlate_context*) -> uint32_t { return 0x80000001; };
    // The function under test is at index 1, behind a plain return, so the call also shows that
    // the index picks the right code.
    const Xlator::Context context = context_of({{kJrRa, kNop}, {0x40026000, kJrRa, kNop}});
    std::unique_ptr<ModCodeHandle> handle;
    std::string detail;
    ASSERT_EQ(make_live_code_handle(context, table, {}, {}, handle, detail), CodeModLoadError::Good) << detail;
    xlate_context regs{};
    // A starting value other than the expected one shows that the translated code wrote the
    // register.
    regs.r2 = 5;
    // A null RDRAM is enough because these words touch registers only. A function with a load or
    // store would need real memory.
    std::get<xlate_func_t*>(handle->get_function_pointer(1))(nullptr, &regs);
    EXPECT_EQ(regs.r2, 0xFFFFFFFF80000001u) << "the status word sign-extended";
}

// Two callees with different results, so that v0 shows which of them a patched call reached.
void sets_0x11(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 0x11;
}
void sets_0x22(uint8_t*, xlate_context* ctx) {
    ctx->r2 = 0x22;
}

// Function 0 calls a game function (a manual patch symbol), function 1 import
// 0; both sites are patched after the translation.
TEST_F(LiveCodeHandle, ReferenceAndImportCallsArePatched) {
    // The address is the key by which the relocation below finds the host function. The zero entry
    // closes the table.
    static const ManualPatchSymbol symbols[] = {{0x8F000100, &sets_0x11}, {0, nullptr}};
    overlays::register_manual_patch_symbols(symbols);
    // The first jal encodes 0x8F000100: its low 26 bits, 0x03C00040, times 4 are 0x0F000100, and
    // the top four bits come from the call's own address. The second encodes 0x80400000, which is
    // function 0 itself, so a result of 0x22 can only come from patching the import.
    Xlator::Context context = context_of({{0x0FC00040, kNop, kJrRa, kNop}, {0x0C100000, kNop, kJrRa, kNop}});
    context.add_dependency("other");
    // The second argument is the index of the dependency added just before, so the dependency has
    // to be there first.
    context.add_import("imported", 0);
    Xlator::Reloc game;
    // The call is the first word of function 0, and that is the start of the section.
    game.address = 0x80400000;
    game.type = Xlator::kRelocMips26;
    game.via_symbol = true;
    game.target_section = Xlator::kSectionAbsolute;
    game.target_offset = 0x8F000100;
    // The copy keeps the type and via_symbol. Function 0 has four words, so the import's jal is 16
    // bytes further, at 0x80400010. For the import section the offset is the number of the import,
    // not an address.
    Xlator::Reloc import = game;
    import.address = 0x80400010;
    import.target_section = Xlator::kSectionImport;
    import.target_offset = 0;
    // The relocations must be in the context before the handle is built, because translation uses
    // them to find the calls to leave open for patching.
    context.sections[0].relocs = {game, import};
    LiveTranscoderCodeHandle handle(context, runtime_table(0), {}, {}, {}, false);
    ASSERT_TRUE(handle.good());
    std::string detail;
    // This step resolves the game function only. The import has to be set by its own call below,
    // and both must be done before the functions run.
    EXPECT_EQ(handle.populate_reference_symbols(context, detail), CodeModLoadError::Good) << detail;
    handle.set_imported_function(0, &sets_0x22);
    for (const auto& [index, v0] : {std::pair{0, 0x11u}, std::pair{1, 0x22u}}) {
        xlate_context regs{};
        std::get<xlate_func_t*>(handle.get_function_pointer(index))(nullptr, &regs);
        EXPECT_EQ(regs.r2, v0) << "function " << index;
    }

    // No symbol is registered at this address. Translation itself is not where that shows: the
    // lookup in populate_reference_symbols reports it.
    context.sections[0].relocs[0].target_offset = 0x8F000200;
    LiveTranscoderCodeHandle missing(context, runtime_table(0), {}, {}, {}, false);
    EXPECT_EQ(missing.populate_reference_symbols(context, detail), CodeModLoadError::InvalidReferenceSymbol);
    EXPECT_EQ(detail, "section: fffe func offset: 0x8f000200");
}

TEST_F(LiveCodeHandle, UnresolvedReferenceSymbolNamesSectionAndOffset) {
    // Both numbers are printed in lower-case hex without padding, and only the offset has the 0x
    // prefix. The second line shows that a zero offset still gets a digit.
    EXPECT_EQ(reference_symbol_detail(0xFFFE, 0x8F000040), "section: fffe func offset: 0x8f000040");
    EXPECT_EQ(reference_symbol_detail(3, 0), "section: 3 func offset: 0x0");
}

// ---- Native libraries built from one source -----------------------------------

// Functions 0 and 2 carry export names; 1 and 3 are reached by index. Each
// sets v0 to 100 plus its index.
const char* const kLibrarySource = R"(
#include "xlate/xlate_context.h"
#define BODY(n) { ctx->r2 = 100 + n; }
extern "C" {
#ifndef NO_VERSION
int32_t xlate_api_version = API_VERSION;
#endif
void first(uint8_t*, xlate_context* ctx) BODY(0)
void SECOND(uint8_t*, xlate_context* ctx) BODY(1)
void third(uint8_t*, xlate_context* ctx) BODY(2)
void FOURTH(uint8_t*, xlate_context* ctx) BODY(3)
void* imported_funcs[2];
void* reference_symbol_funcs[2];
uint32_t base_event_index;
void* xlate_trigger_event;
void* get_function;
void* cop0_status_write;
void* cop0_status_read;
void* switch_error;
void* do_break;
void* reference_section_addresses;
#ifndef NO_SECTIONS
uint32_t section_addresses[2];
#endif
}
)";

// These are never called. The library test only compares their addresses with the pointers stored
// in the library.
void game_a(uint8_t*, xlate_context*) {}
void game_b(uint8_t*, xlate_context*) {}

// Gives a test a fresh folder with the library source in it. The tests compile variants of that
// source and describe them with a context of four functions, two sections and two imports,
// matching the sizes of the arrays the source exports.
class NativeLibraries : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = xlate::test::fresh_dir("code_handles");
        xlate::test::write_text(dir_ / "library.cpp", kLibrarySource);
    }

    // Builds dir/<file> with the defines; "" for the full contract.
    fs::path build(const std::string& file, const std::string& defines) {
        const fs::path out = dir_ / file;
        // The defines of the caller come after the defaults because the compiler applies -D and -U
        // in order. "-UFOURTH -DFOURTH=fourth" first drops mod_func_3 and then sets the new name;
        // placed earlier, it would be overridden by the default.
        const std::string command = std::string(BRX_HOST_CXX) + " -shared -fPIC -O1 -I" + BRX_CORE_INCLUDE +
                                    " -DAPI_VERSION=1 -DSECOND=mod_func_1 -DFOURTH=mod_func_3 " + defines + " -o " +
                                    out.string() + " " + (dir_ / "library.cpp").string();
        // An EXPECT, since an ASSERT can't be used in a function that returns a value. After a
        // failed build the test goes on, and the load of the file fails as well.
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return out;
    }

    // Functions 0 and 2 named, or all four.
    static Xlator::Context context(bool all_named = false) {
        // The words only give the context four functions. With an offline library the code that
        // runs comes from the library, which is why v0 is 100 plus the index there.
        Xlator::Context context = context_of({{kJrRa, kNop}, {kJrRa, kNop}, {kJrRa, kNop}, {kJrRa, kNop}});
        context.functions[0].name = "first";
        context.functions[2].name = "third";
        // A function with a name is looked up under that name, one without it as mod_func_ and its
        // index. Naming 1 and 3 therefore changes which exports the library must have.
        if (all_named) {
            context.functions[1].name = "second";
            context.functions[3].name = "fourth";
        }
        // A second section with the contents of the first, so that section addresses and
        // relocations can be tested across sections.
        context.sections.push_back(context.sections[0]);
        context.add_dependency("other");
        context.add_import("a", 0);
        context.add_import("b", 0);
        return context;
    }

    fs::path dir_;
};

TEST_F(NativeLibraries, OfflineLibraryContract) {
    // The same library is varied in one respect per case. In the third case function 1 is called
    // "second" while the library only has mod_func_1: a name is not replaced by the index form. In
    // the fifth, mod_func_03 does not stand in for mod_func_3.
    const struct {
        const char* name;
        const char* defines;
        CodeModLoadError error;
        const char* detail; // a part of it
        // Only the cases that name all four functions set this; the others leave it out and get
        // functions 1 and 3 by index.
        bool all_named = false;
    } cases[] = {
        {"everything", "", CodeModLoadError::Good, ""},
        {"all under their export names", "-USECOND -DSECOND=second -UFOURTH -DFOURTH=fourth", CodeModLoadError::Good,
         "", true},
        {"a named function is not found by its index", "", CodeModLoadError::FailedToLoadOfflineLibrary,
         "missing export second", true},
        {"no section addresses", "-DNO_SECTIONS", CodeModLoadError::FailedToLoadOfflineLibrary,
         "missing export section_addresses"},
        {"function 3 with a leading zero", "-UFOURTH -DFOURTH=mod_func_03",
         CodeModLoadError::FailedToLoadOfflineLibrary, "missing export mod_func_3"},
        {"version 2", "-UAPI_VERSION -DAPI_VERSION=2", CodeModLoadError::UnsupportedApiVersion, "2"},
        {"no version", "-DNO_VERSION", CodeModLoadError::NoSpecifiedApiVersion, ""},
    };
    const Xlator::Context ctx = context();
    int at = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new file name per case, x0 to x6, because the system loader may return a library it
        // already has open when the same path is opened again.
        const fs::path path = build("x" + std::to_string(at++) + ".offline.dll", c.defines);
        std::unique_ptr<ModCodeHandle> handle;
        std::string detail;
        EXPECT_EQ(make_offline_code_handle(path, context(c.all_named), runtime_table(4), handle, detail), c.error);
        // An empty part is found in any text, so for those cases this line checks nothing about
        // the detail.
        EXPECT_NE(detail.find(c.detail), std::string::npos) << detail;
        // The handle is given out on success only; after an error the pointer is still null.
        EXPECT_EQ(handle != nullptr, c.error == CodeModLoadError::Good);
        // rfind with position 0 can match only at the start, which makes it a test for a prefix.
        if (c.error == CodeModLoadError::FailedToLoadOfflineLibrary) {
            EXPECT_EQ(detail.rfind(path.string(), 0), 0u) << "the detail starts with the path: " << detail;
        }
        // Version errors carry the file name without its folder, followed by a colon and the
        // version if there is one: "x5.offline.dll:2" for version 2, but just "x6.offline.dll"
        // when the library exports no version.
        if (c.error == CodeModLoadError::UnsupportedApiVersion || c.error == CodeModLoadError::NoSpecifiedApiVersion) {
            EXPECT_EQ(detail, path.filename().string() + (*c.detail ? std::string(":") + c.detail : ""));
        }
    }

    const fs::path text = dir_ / "text.offline.dll";
    // 256 bytes are more than an ELF header needs, so the loader objects to the contents and not
    // to a file that is too short.
    xlate::test::write_text(text, std::string(256, 'x'));
    std::unique_ptr<ModCodeHandle> none;
    std::string detail;
    EXPECT_EQ(make_offline_code_handle(text, ctx, runtime_table(4), none, detail),
              CodeModLoadError::FailedToLoadOfflineLibrary);
    EXPECT_EQ(detail.rfind(text.string() + ": ", 0), 0u) << detail;
    EXPECT_NE(detail.find("invalid ELF header"), std::string::npos) << "the loader's own text: " << detail;
}

TEST_F(NativeLibraries, OfflineHandleCallsItsFunctionsAndFillsTheLibrarysVariables) {
    const fs::path path = build("x.offline.dll", "");
    // Two calls of game functions (manual patch symbols) and one of an import,
    // in section and relocation order; then one that names nothing.
    static const ManualPatchSymbol symbols[] = {{0x8F000040, &game_a}, {0x8F000080, &game_b}, {0, nullptr}};
    overlays::register_manual_patch_symbols(symbols);
    Xlator::Context ctx = context();
    // The address is left at its default. An offline library is not patched at a place in code;
    // its calls go through slots that are numbered by the order of the relocations.
    const auto jal = [](uint16_t section, uint32_t offset) {
        Xlator::Reloc r;
        r.type = Xlator::kRelocMips26;
        r.via_symbol = true;
        r.target_section = section;
        r.target_offset = offset;
        return r;
    };
    // The import between the two game calls takes no slot among the reference symbols: game_b gets
    // slot 0 and game_a, in the next section, slot 1. The higher address comes first to show that
    // slots are not sorted by address.
    ctx.sections[0].relocs = {jal(Xlator::kSectionAbsolute, 0x8F000080), jal(Xlator::kSectionImport, 0)};
    ctx.sections[1].relocs = {jal(Xlator::kSectionAbsolute, 0x8F000040)};
    ModRuntimeTable table = runtime_table(7);
    DynamicLibraryCodeHandle handle(path, ctx, table);
    ASSERT_TRUE(handle.good()) << handle.error();
    EXPECT_EQ(handle.get_api_version(), 1);
    EXPECT_EQ(handle.get_base_event_index(), 7u);
    for (std::size_t i = 0; i < 4; ++i) {
        xlate_context regs{};
        std::get<xlate_func_t*>(handle.get_function_pointer(i))(nullptr, &regs);
        EXPECT_EQ(regs.r2, 100 + i);
    }
    // Index 4 is one past the last function and gives null, as with a live handle.
    EXPECT_EQ(std::get<xlate_func_t*>(handle.get_function_pointer(4)), nullptr);

    // Any pointer that can be recognised would do as an import; the library's own third function
    // is at hand.
    xlate_func_t* target = std::get<xlate_func_t*>(handle.get_function_pointer(2));
    handle.set_imported_function(1, target);
    handle.set_imported_function(2, target); // past the imports: refused
    handle.set_local_section_address(0, 0x81000000);
    handle.set_local_section_address(1, 0x81000400);
    // The context has two sections and section_addresses has two elements, so there is no slot for
    // index 2.
    handle.set_local_section_address(2, 0x81000800);
    std::string detail;
    EXPECT_EQ(handle.populate_reference_symbols(ctx, detail), CodeModLoadError::Good) << detail;
    // Section 5 does not exist in this context. The call fails on this last relocation, and the
    // checks below find the two slots before it still filled.
    ctx.sections[1].relocs.push_back(jal(5, 0x40));
    EXPECT_EQ(handle.populate_reference_symbols(ctx, detail), CodeModLoadError::InvalidReferenceSymbol);
    EXPECT_EQ(detail, "section: 5 func offset: 0x40");

    // The same module, seen from outside the handle.
    platform::DynamicLibrary view;
    // Opening a path that is already loaded gives the same module with the same variables, so what
    // the handle wrote can be read here. The handle has to stay alive for this, and the file must
    // not be rebuilt in between.
    ASSERT_TRUE(view.open(path)) << view.error();
    // A symbol's address is the address of the variable. The pointer variables are therefore read
    // through one more dereference, while the arrays are used directly.
    const auto var = [&](const char* name) { return view.symbol(name); };
    EXPECT_EQ(*static_cast<void**>(var("get_function")), reinterpret_cast<void*>(table.get_function));
    EXPECT_EQ(*static_cast<void**>(var("xlate_trigger_event")), reinterpret_cast<void*>(table.trigger_event));
    EXPECT_EQ(*static_cast<void**>(var("cop0_status_read")), reinterpret_cast<void*>(table.cop0_status_read));
    EXPECT_EQ(*static_cast<void**>(var("cop0_status_write")), reinterpret_cast<void*>(table.cop0_status_write));
    EXPECT_EQ(*static_cast<void**>(var("switch_error")), reinterpret_cast<void*>(table.switch_error));
    EXPECT_EQ(*static_cast<void**>(var("do_break")), reinterpret_cast<void*>(table.do_break));
    EXPECT_EQ(*static_cast<uint32_t**>(var("reference_section_addresses")), table.reference_section_addresses);
    const auto* imported = static_cast<void* const*>(var("imported_funcs"));
    // Import 0 was not set, so its slot has the zero it was loaded with; setting import 1 did not
    // shift into it.
    EXPECT_EQ(imported[0], nullptr);
    EXPECT_EQ(imported[1], reinterpret_cast<void*>(target));
    const auto* references = static_cast<void* const*>(var("reference_symbol_funcs"));
    EXPECT_EQ(references[0], reinterpret_cast<void*>(&game_b));
    EXPECT_EQ(references[1], reinterpret_cast<void*>(&game_a));
    const auto* sections = static_cast<const uint32_t*>(var("section_addresses"));
    EXPECT_EQ(sections[0], 0x81000000u);
    EXPECT_EQ(sections[1], 0x81000400u);
}

// The decision is made from the name alone, as no such files exist. It needs something before
// ".offline.xlm", in exactly this case, so a file called just ".offline.xlm" is no offline mod.
// For the library only the last extension changes.
TEST(OfflineMods, KnownByTheirNameWithTheLibraryBeside) {
    const struct {
        const char* file;
        bool offline;
    } cases[] = {
        {"mods/example.offline.xlm", true},
        {"example.xlm", false},
        {"offline.xlm", false},
        {".offline.xlm", false},
        {"example.OFFLINE.xlm", false},
        {"example.offline.zip", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_offline_mod(c.file), c.offline) << c.file;
    }
    EXPECT_EQ(offline_library_path("mods/example.offline.xlm"), fs::path("mods/example.offline.dll"));
}

TEST_F(NativeLibraries, ManifestLibraries) {
    // Four variants for the cases below. two.dll has first and third under their names, and
    // three.dll has fourth as well, so "fourth" is missing from the one and found in the other.
    build("two.dll", "");
    build("three.dll", "-UFOURTH -DFOURTH=fourth");
    build("old.dll", "-UAPI_VERSION -DAPI_VERSION=2");
    build("bare.dll", "-DNO_VERSION");
    const struct {
        const char* name;
        std::vector<NativeLibraryManifest> libraries;
        CodeModLoadError error;
        const char* detail;
        // How many libraries the mod has afterwards, failed ones included. A name with a folder in
        // it gives 0 because it is refused before anything is opened; a missing file still counts
        // as 1.
        std::size_t loaded;
    } cases[] = {
        {"two libraries both reachable",
         {{"two", {"first", "third"}}, {"three", {"fourth"}}},
         CodeModLoadError::Good,
         "",
         2},
        {"missing file", {{"absent", {"first"}}}, CodeModLoadError::FailedToLoadNativeLibrary, "absent.dll", 1},
        {"missing export", {{"two", {"first", "fourth"}}}, CodeModLoadError::FailedToFindNativeExport, "two:fourth", 1},
        {"export listed twice", {{"two", {"first", "first"}}}, CodeModLoadError::DuplicateExport, "first", 1},
        {"export in two libraries",
         {{"two", {"third"}}, {"three", {"third"}}},
         CodeModLoadError::DuplicateExport,
         "third",
         2},
        {"version 2", {{"old", {"first"}}}, CodeModLoadError::UnsupportedApiVersion, "old.dll:2", 1},
        {"no version", {{"bare", {"first"}}}, CodeModLoadError::NoSpecifiedApiVersion, "bare.dll", 1},
        {"a folder in the name", {{"../two", {"first"}}}, CodeModLoadError::FailedToLoadNativeLibrary, "../two.dll", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModHandle mod;
        mod.manifest.file_path = dir_ / "example.xlm";
        mod.manifest.native_libraries = c.libraries;
        // An entry from before the call. It has to be gone afterwards in the failing cases too,
        // which shows that the export map is rebuilt and not added to.
        mod.native_exports.emplace("stale", nullptr);
        std::string detail;
        EXPECT_EQ(load_native_libraries(mod, detail), c.error);
        EXPECT_EQ(detail, c.detail);
        EXPECT_EQ(mod.loaded_libraries.size(), c.loaded) << "a failed library stays with the mod";
        EXPECT_FALSE(mod.native_exports.contains("stale"));
        if (c.error == CodeModLoadError::Good) {
            // Only names listed in the manifest become exports. three.dll also contains first and
            // third, but as it lists just "fourth" there is no duplicate and the total is 3.
            ASSERT_EQ(mod.native_exports.size(), 3u);
            for (const auto& [name, value] :
                 std::vector<std::pair<std::string, uint64_t>>{{"first", 100}, {"third", 102}, {"fourth", 103}}) {
                xlate_context regs{};
                mod.native_exports.at(name)(nullptr, &regs);
                EXPECT_EQ(regs.r2, value) << name;
            }
        }
    }
    // An unsupported version replaces the detail with its number. The value -1 stands for a
    // library without a version and leaves the detail as it was, so the caller's text survives.
    int32_t version = 5;
    std::string detail = "kept";
    EXPECT_EQ(check_api_version(version, detail), CodeModLoadError::UnsupportedApiVersion);
    EXPECT_EQ(detail, "5");
    detail = "kept";
    EXPECT_EQ(check_api_version(-1, detail), CodeModLoadError::NoSpecifiedApiVersion);
    EXPECT_EQ(detail, "kept");
    EXPECT_EQ(check_api_version(1, detail), CodeModLoadError::Good);
}

// An import of an optional dependency that is not loaded, bound through a
// shim to the handler with import 1 of mod 1.
TEST(UnmetDependency, CallEndsTheProgramNamingModFunctionAndDependency) {
    ContextModSystem system;
    // Two mods, so that the one under test has index 1 and an index wrongly taken as 0 would show
    // the name "First Mod". The ids are made from the first letters, test.F and test.E.
    for (const char* name : {"First Mod", "Example Mod"}) {
        ModManifest manifest;
        manifest.mod_id = std::string("test.") + name[0];
        manifest.display_name = name;
        system.context().add_mod(std::move(manifest), nullptr, {}, {}, {});
    }
    // The symbols belong to the mod in the context and are changed in place. The second argument
    // of add_import is the dependency's index, so missing_func belongs to dep.absent.
    Xlator::Context& symbols = *system.context().get_mod(1)->symbols;
    symbols.add_dependency("dep.present");
    symbols.add_dependency("dep.absent");
    symbols.add_import("present_func", 0);
    symbols.add_import("missing_func", 1);
    // The lookups below and the handler find the mods through this global pointer, so it must be
    // set before them and cleared before the local system goes away.
    set_mod_system(&system);
    EXPECT_EQ(get_mod_import_info(1, 1).function_name, "missing_func");
    EXPECT_EQ(get_mod_import_info(1, 1).dependency_id, "dep.absent");
    // Indexes out of range give empty strings instead of failing. Mod 1 has imports 0 and 1 only,
    // and mod 7 was never added.
    EXPECT_EQ(get_mod_import_info(1, 2).function_name, "") << "an import past the mod's";
    EXPECT_EQ(get_mod_import_info(7, 0).dependency_id, "") << "a mod past the opened ones";

    // The shim passes one 64-bit number to the handler: the mod's index in the upper half and the
    // import's in the lower, here 0x100000001. It is what lets a plain two-argument function
    // pointer know whose import it is.
    const Xlator::ShimFunction shim(unmet_dependency_handler, uint64_t{1} << 32 | 1);
    ASSERT_NE(shim.entry(), nullptr);
    // The block runs in a child process, so the exit does not end the test program. The matcher
    // sees only the child's stderr, and the dup2 sends stdout there too, so that lines printed to
    // either can match.
    EXPECT_EXIT(
        {
            dup2(STDERR_FILENO, STDOUT_FILENO);
            xlate_context ctx{};
            shim.entry()(nullptr, &ctx);
        },
        ::testing::ExitedWithCode(1),
        "Fatal error in mod \"Example Mod\": Called function \"missing_func\" in unmet optional dependency "
        "\"dep.absent\".\n"
        "(.|\n)*Exiting with exit status '1'. Function unmet_dependency_handler, at file .*mods/code_handles.cpp");
    set_mod_system(nullptr);
}

} // namespace
} // namespace xlate::mods::test
