// The mod API's configuration, version, save-file and dependency exports,
// called through the register convention on a test RDRAM with a mod heap.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "testsupport/files.h"
#include "testsupport/null_mod_system.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/mod_exports.h"
#include "xlate/mods/config_exports.h"
#include "xlate/mods/mod_heap.h"
#include "xlate/runtime.h"
#include "xlate/save_data.h"
#include "xlate/xlator/live_generator.h"

namespace xlate::mods::test {
namespace {

// Calls the configuration, version, save-file and dependency exports the way translated mod code
// would: arguments go into a register context, guest strings into a test RDRAM, and results are
// read back from registers or guest memory. A small mod system with fixed answers stands behind
// the exports and is installed globally for the length of a test. Strings that are returned live
// in a mod heap at the end of RDRAM, whose allocation count shows whether blocks are taken and
// given back. Exports that depend on the calling mod get its index as a third argument, either
// directly or through a shim.
constexpr uint32_t kString = 0x80100000; // where the tests put guest strings
// 2 KiB after kString, so a string of up to 2047 characters and its terminator does not reach
// these words.
constexpr uint32_t kWords = 0x80100800;
constexpr uint32_t kHeapAt = 0x9FF00000; // a heap of 1 MiB at the end of RDRAM

// Mod 0 "example" 1.2.3 and mod 1 "other" 4.5.6, with options by id.
class ExportMods : public xlate::test::NullModSystem {
public:
    // Only mod 0 has options. Another mod or an unknown id gets an empty value, which the number
    // exports turn into 0.
    config::ConfigValue get_mod_config_value(std::size_t mod, const std::string& id) override {
        const auto it = options.find(id);
        return mod == 0 && it != options.end() ? it->second : config::ConfigValue{};
    }
    Version get_mod_version(std::size_t mod) override { return mod == 0 ? Version(1, 2, 3) : Version(4, 5, 6); }
    // An index other than 0 and 1 has an empty id; the save-file test uses that as a mod that does
    // not exist.
    std::string get_mod_id(std::size_t mod) override { return mod == 0 ? "example" : mod == 1 ? "other" : ""; }
    DependencyStatus get_dependency_status(std::size_t, const std::string& id) override {
        return id == "dep.loaded" ? DependencyStatus::Met : DependencyStatus::NotLoaded;
    }
    std::map<std::string, config::ConfigValue> options;
};

class ConfigExports : public ::testing::Test {
protected:
    void SetUp() override {
        // The values sit at the edges of the conversions: fractions of both signs, a number too
        // large for 32 bits, one with bit 31 set, and strings of 15 and 16 characters on either
        // side of a block size.
        mods.options = {{"f29", 2.9},
                        {"fm29", -2.9},
                        {"f1e10", 1e10},
                        {"u31", uint32_t{0x80000001}},
                        {"on", true},
                        {"name", std::string("abc")},
                        {"sixteen", std::string(16, 'p')},
                        {"fifteen", std::string(15, 'q')},
                        {"long", std::string(200, 'r')}};
        set_mod_system(&mods);
        ::testing::internal::CaptureStdout();
        // The heap is set up anew for every test, so blocks left by one do not count in the next.
        // Its output is captured to keep the test log short.
        init_mod_heap(rdram, kHeapAt);
        ::testing::internal::GetCapturedStdout();
    }
    // The global pointer refers to a member of this fixture and has to be cleared before the
    // fixture is destroyed.
    void TearDown() override { set_mod_system(nullptr); }

    void put_string(const std::string& text, uint32_t at = kString) {
        // The loop runs one step past the text to write the terminating zero, which matters
        // because an earlier, longer string may still be there.
        for (std::size_t i = 0; i <= text.size(); ++i) {
            rdram.set_u8(at + static_cast<uint32_t>(i), i < text.size() ? static_cast<uint8_t>(text[i]) : 0);
        }
    }
    std::string guest_string(uint32_t at) const {
        std::string text;
        for (uint8_t c; (c = rdram.u8(at)) != 0; ++at) {
            text.push_back(static_cast<char>(c));
        }
        return text;
    }
    // The heap's statistics are read at its place in host memory, offset 0x1FF00000 from the start
    // of RDRAM. The address is fixed, so the count is of use only while the heap is at kHeapAt.
    uint32_t allocated() const { return ModHeap::stats(rdram.base() + (kHeapAt - 0x80000000u)).allocated; }

    // Calls a mod-aware export for mod 0 with a0 the guest string `id`.
    xlate_context call(xlate_indexed_func_t* fn, const std::string& id, std::size_t mod = 0) {
        // The id is written to the same place on each call, so a string put there earlier is lost.
        put_string(id);
        xlate_context ctx{};
        ctx.r4 = n64_reg(kString);
        fn(rdram, &ctx, mod);
        return ctx;
    }

    ExportMods mods;
    xlate::test::Rdram rdram;
};

TEST_F(ConfigExports, NumbersThroughTheRegisterConvention) {
    // The integer is cut toward zero and then sign-extended as a 32-bit word: -2.9 becomes -2, or
    // 0xFFFFFFFFFFFFFFFE. 1e10 does not fit and gives 0x80000000. For 0x80000001 the double stays
    // the unsigned 2147483649 while v0 looks negative.
    const struct {
        const char* id;
        uint64_t v0;
        double f0;
    } cases[] = {
        {"f29", 2, 2.9},
        {"fm29", 0xFFFFFFFFFFFFFFFEu, -2.9},
        {"f1e10", 0xFFFFFFFF80000000u, 1e10},
        {"u31", 0xFFFFFFFF80000001u, 2147483649.0},
        {"on", 1, 1.0},
        {"name", 0, 0.0},
        {"unknown", 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(call(xlate_get_config_u32, c.id).r2, c.v0);
        EXPECT_EQ(call(xlate_get_config_double, c.id).f0.d, c.f0);
    }
    // An id outside RDRAM's read-write part reads as no option.
    xlate_context ctx{};
    ctx.r4 = n64_reg(0xA0000000u);
    // A leftover value in the result register, to show that the export writes 0 and does not
    // simply return early.
    ctx.r2 = 9;
    xlate_get_config_u32(rdram, &ctx, 0);
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(ConfigExports, StringsInHeapBlocksOfTheirLengthRoundedDownPlusSixteen) {
    // The block has the length rounded down to 16, plus 16, so there is room for the terminator:
    // 15 characters get 16 bytes, 16 get 32. With the header that is 32 and 48, and the heap
    // counts the 48 as 64.
    const struct {
        const char* id;
        uint32_t fragment; // the block's payload plus the heap's 16-byte header
    } cases[] = {{"name", 32}, {"fifteen", 32}, {"sixteen", 64}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        const uint32_t before = allocated();
        const xlate_context got = call(xlate_get_config_string, c.id);
        const auto address = static_cast<uint32_t>(got.r2);
        ASSERT_NE(address, 0u);
        EXPECT_EQ(got.r2, n64_reg(address)) << "sign-extended";
        EXPECT_EQ(guest_string(address), std::get<std::string>(mods.options.at(c.id)));
        EXPECT_EQ(allocated() - before, c.fragment);
        xlate_context free_ctx{};
        free_ctx.r4 = got.r2;
        // The free function takes the sign-extended address just as the string export returned it.
        // The count must then be back at its earlier value.
        xlate_free_config_string(rdram, &free_ctx);
        EXPECT_EQ(allocated(), before);
    }
    const uint32_t before = allocated();
    EXPECT_EQ(call(xlate_get_config_string, "on").r2, 0u) << "a bool is no string";
    EXPECT_EQ(allocated(), before) << "nothing allocated";
    // Address 0 is what a failed string call returns, so freeing it has to leave the heap alone.
    xlate_context zero{};
    xlate_free_config_string(rdram, &zero);
    EXPECT_EQ(allocated(), before);

    // A heap of 256 bytes has no block for 200 characters.
    ::testing::internal::CaptureStdout();
    // The new heap takes over from the one at kHeapAt, but allocated() still looks there. Counts
    // therefore have to be taken before this point.
    init_mod_heap(rdram, 0x9FFFFF00);
    ::testing::internal::GetCapturedStdout();
    xlate_context ctx = call(xlate_get_config_string, "long");
    EXPECT_EQ(ctx.r2, 0u);
}

TEST_F(ConfigExports, GuestStringsAreBoundedToRdramAndFourKilobytes) {
    const auto read = [&](uint32_t address) {
        xlate_context ctx{};
        ctx.r4 = n64_reg(address);
        return read_arg_string(rdram, &ctx, 0);
    };
    // The limit includes the terminator: one character less than the limit is the longest string
    // that can be read. On failure value_or gives a text of 4 characters, so the size check fails
    // instead of throwing.
    put_string(std::string(kGuestStringLimit - 1, 'a'));
    EXPECT_EQ(read(kString).value_or("none").size(), kGuestStringLimit - 1);
    put_string(std::string(kGuestStringLimit, 'a'));
    EXPECT_FALSE(read(kString)) << "no terminator within the limit";
    // The last byte of RDRAM is not zero, so the string has no end inside memory and is refused,
    // not cut off.
    rdram.set_u8(0x9FFFFFFF, 'z');
    EXPECT_FALSE(read(0x9FFFFFFF)) << "runs into the end of RDRAM";
    EXPECT_FALSE(read(0xA0000000));
    EXPECT_FALSE(read(0x00001000));
}

TEST_F(ConfigExports, EachModSeesItsOwnVersionThroughItsShim) {
    // The lookups by name below depend on this registration.
    register_config_exports();
    xlate_indexed_func_t* version = find_mod_indexed_export("xlate_get_mod_version");
    ASSERT_EQ(version, &xlate_get_mod_version);
    // Both shims wrap the same function and differ only in the bound mod index, so different
    // versions show that the index arrives.
    const Xlator::ShimFunction first(version, 0);
    const Xlator::ShimFunction second(version, 1);
    for (const auto& [shim, expected] : {std::pair{&first, Version(1, 2, 3)}, std::pair{&second, Version(4, 5, 6)}}) {
        xlate_context ctx{};
        ctx.r4 = n64_reg(kWords);
        ctx.r5 = n64_reg(kWords + 4);
        ctx.r6 = n64_reg(kWords + 8);
        shim->entry()(rdram, &ctx);
        EXPECT_EQ(rdram.u32(kWords), static_cast<uint32_t>(expected.major));
        EXPECT_EQ(rdram.u32(kWords + 4), static_cast<uint32_t>(expected.minor));
        EXPECT_EQ(rdram.u32(kWords + 8), static_cast<uint32_t>(expected.patch));
    }
    // Addresses outside RDRAM or between words are not written.
    xlate_context ctx{};
    // The second address lies between words, and the third is 0 because the context is zeroed;
    // none of the three may be written. A store at kWords + 2 would show in the word cleared here.
    ctx.r4 = n64_reg(0xA0000000u);
    ctx.r5 = n64_reg(kWords + 2);
    rdram.set_u32(kWords, 0);
    xlate_get_mod_version(rdram, &ctx, 0);
    EXPECT_EQ(rdram.u32(kWords), 0u);

    EXPECT_EQ(find_mod_export("xlate_free_config_string"), &xlate_free_config_string);
    EXPECT_EQ(find_mod_indexed_export("xlate_is_dependency_met"), &xlate_is_dependency_met);
    // The status comes back as a plain number: 0 for a dependency that is met and 2 for one that
    // is not loaded.
    EXPECT_EQ(call(xlate_is_dependency_met, "dep.loaded").r2, 0u);
    EXPECT_EQ(call(xlate_is_dependency_met, "dep.gone").r2, 2u);
}

TEST_F(ConfigExports, SaveFileSwitchesIntoTheModsFolderAndRefusesOtherNames) {
    const std::filesystem::path dir = xlate::test::fresh_dir("config_exports");
    // The save folder is derived from this path, so it must be set before the first switch.
    register_config_path(dir);
    ::testing::internal::CaptureStdout();
    call(xlate_change_save_file, "second");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    // The file goes under saves, in a folder named by the mod's id, and gets the .bin extension
    // from the export.
    const std::filesystem::path switched = dir / "saves" / "example" / "second.bin";
    EXPECT_EQ(get_save_file_path(), switched);
    // A parent folder, a leading dot and a separator are each refused. The refusal is logged with
    // the mod's id, and the earlier save file stays in use.
    for (const char* name : {"../x", ".hidden", "a/b"}) {
        SCOPED_TRACE(name);
        ::testing::internal::CaptureStdout();
        call(xlate_change_save_file, name);
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_NE(log.find("Not changing the save file of mod example"), std::string::npos) << log;
        EXPECT_EQ(get_save_file_path(), switched);
    }
    ::testing::internal::CaptureStdout();
    call(xlate_change_save_file, "third", 7);
    EXPECT_NE(::testing::internal::GetCapturedStdout().find("Not changing the save file"), std::string::npos);
    EXPECT_EQ(get_save_file_path(), switched) << "no mod of that index";

    xlate_context path{};
    // This export takes no mod index and returns the address of a guest string with the path of
    // the current save file.
    xlate_get_save_file_path(rdram, &path);
    EXPECT_EQ(guest_string(static_cast<uint32_t>(path.r2)), switched.string());
}

} // namespace
} // namespace xlate::mods::test
