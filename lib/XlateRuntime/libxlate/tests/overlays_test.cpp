// Code sections and overlays: mapping by ROM range and by cartridge DMA,
// unloading, the fatal lookups, the patch image and the mod-system queries.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "kestrel/external_messages.h"
#include "kestrel/messages.h"
#include "kestrel/os_records.h"
#include "testsupport/rdram_fixture.h"
#include "xlate/overlays.h"
#include "xlate/pi_dma.h"
#include "xlate/rom_image.h"

namespace xlate::test {

namespace {

using xlate::SectionFunction;
using xlate::SectionReloc;
using xlate::SectionTableEntry;
namespace ov = xlate::overlays;

// The bodies are empty because the tests only compare the addresses that a lookup returns and
// never call them.
void f_entry(uint8_t*, xlate_context*) {}
void f_main(uint8_t*, xlate_context*) {}
void f_replaced(uint8_t*, xlate_context*) {}
void f_front(uint8_t*, xlate_context*) {}
void f_front_only(uint8_t*, xlate_context*) {}
void f_match(uint8_t*, xlate_context*) {}
void f_patch(uint8_t*, xlate_context*) {}
void f_symbol(uint8_t*, xlate_context*) {}

// The game's layout, with a few functions per section.
const SectionFunction kEntryFuncs[] = {{f_entry, 0, 56}};
// The patch replaces f_replaced at 0x80006860: the section keeps pointing at
// the patch's host function.
const SectionFunction kMainFuncs[] = {{f_main, 0, 8}, {f_patch, 0x6410, 212}};
// Both overlays have a function at offset 0, but this one also has one at 0x20. After a switch to
// the match overlay, a lookup at 0x80090020 must therefore fail, which shows that the old
// functions were removed and not just overwritten where the new ones fall.
const SectionFunction kFrontFuncs[] = {{f_front, 0, 8}, {f_front_only, 0x20, 8}};
const SectionFunction kMatchFuncs[] = {{f_match, 0, 8}};
const SectionFunction kPatchFuncs[] = {{f_patch, 0, 0x110}};
// The first entry pairs the manual symbol section with 0x8F000084, the address that SetUp
// registers for f_symbol.
const SectionReloc kPatchRelocs[] = {{0x44, 0x8F000084, xlate::kManualPatchSymbolSection, 4},
                                     {0x88, 0x1B940, 1, 4}};

// gtest builds a new fixture for each test, so the tables, patch image and ROM are registered
// afresh and the game-start mapping is made again. The manual patch symbols are the exception:
// they are registered once per process.
class Overlays : public ::testing::Test {
protected:
    // The order matters: the tables must be registered before init_overlays can sort them, and the
    // sections must be sorted before load_overlays maps a ROM range.
    void SetUp() override {
        // Registered out of ROM order: init sorts them.
        sections_ = {
            {0xA69570, 0x80090000, 0x55F70, kMatchFuncs, 1, nullptr, 0, 3},
            {0x1000, 0x80000400, 0x50, kEntryFuncs, 1, nullptr, 0, 0},
            {0xA21750, 0x80090000, 0x33BC0, kFrontFuncs, 2, nullptr, 0, 2},
            {0x1050, 0x80000450, 0x29960, kMainFuncs, 2, nullptr, 0, 1},
        };
        patches_ = {{0, 0x80801000, 0x110, kPatchFuncs, 1, kPatchRelocs, 2, 2}};
        ov::register_sections({sections_.data(), sections_.size(), 4}, {kOverlaysByIndex, 1});
        // Four bytes longer than the patch section's 0x110, so a test can tell a copy of the whole
        // image from a copy of the section. The bytes count up and wrap at 256, so offset 0x110
        // holds 0x10.
        image_.resize(0x114);
        for (std::size_t i = 0; i < image_.size(); i++) {
            image_[i] = static_cast<uint8_t>(i);
        }
        ov::register_patches(image_.data(), image_.size(), patches_.data(), patches_.size());
        // A repeated symbol address ends the process, as the last test of this file shows, so a
        // second SetUp in the same process must not register the table again.
        static bool symbols_registered = false;
        if (!symbols_registered) {
            // No length is passed, so the entry with address 0 ends the table. It is static
            // because it is registered once and has to outlive this fixture.
            static const xlate::ManualPatchSymbol kSymbols[] = {{0x8F000084, f_symbol}, {0, nullptr}};
            ov::register_manual_patch_symbols(kSymbols);
            symbols_registered = true;
        }
        // Holds both overlays, so their DMAs are real reads.
        xlate::set_rom_contents(std::vector<uint8_t>(0xA69570 + 0x10));
        ov::init_overlays();
        // The range covers ROM 0x1000 to 0x101000. It holds the entry and the main segment, which
        // ends at 0x1050 + 0x29960 = 0x2A9B0, but neither overlay. The main segment lands at
        // 0x80000400 + 0x50 = 0x80000450.
        ov::load_overlays(0x1000, 0x80000400, 0x100000);
    }

    // A DMA into the overlay area, as the game makes it; the trace is dropped.
    void dma(uint32_t bus, uint32_t ram = xlate::kOverlayArea) {
        // The trace goes into last_stderr_, which each call overwrites, so a test must look at it
        // before the next DMA.
        testing::internal::CaptureStderr();
        // Queue 0 means that no test queue gets a completion, and the last 0 makes it a read.
        // Reading 0x10 bytes is enough: the start address in ROM picks the section, and the whole
        // section is mapped whatever the count.
        xlate::do_dma(rdram_, 0, ram, bus, 0x10, 0);
        last_stderr_ = testing::internal::GetCapturedStderr();
    }
    // The index is the position after sorting by ROM address, not the order in sections_: index 0
    // is the entry, though it is registered second.
    uint32_t load_address(std::size_t index) { return ov::section_load_addresses()[index]; }

    static constexpr int32_t kOverlaysByIndex[] = {-1};
    // These are members because registration is given raw pointers into them. Locals of SetUp
    // would be gone before the test body runs.
    std::vector<SectionTableEntry> sections_;
    std::vector<SectionTableEntry> patches_;
    std::vector<uint8_t> image_;
    Rdram rdram_;
    std::string last_stderr_;
};

// After SetUp alone, the boot sections and the patch section resolve, while the overlay area does
// not. The patch needs no load_overlays call of its own.
TEST_F(Overlays, GameStartMapsTheEntryMainSegmentAndPatch) {
    EXPECT_EQ(xlate::get_function(0x80000400), f_entry);
    EXPECT_EQ(xlate::get_function(0x80000450), f_main);
    // The main segment starts at 0x80000450, and 0x80000450 + 0x6410 = 0x80006860.
    EXPECT_EQ(xlate::get_function(0x80006860), f_patch);
    EXPECT_EQ(xlate::get_function(0x80801000), f_patch);
    EXPECT_EQ(load_address(0), 0x80000400u);
    EXPECT_EQ(load_address(2), 0x80090000u); // the VRAM while not loaded
    // EXPECT_EXIT runs the lookup in a child process, so the exit does not end the test run and
    // the mappings here stay as they are. The anchors require this line to be the whole output.
    EXPECT_EXIT(xlate::get_function(0x80090000), testing::ExitedWithCode(1), "^Failed to find function at 0x80090000\n$");
}

TEST_F(Overlays, OverlayDmaMapsOneOverlayAndUnmapsTheOther) {
    // Bus address 0x10A21750 is the ROM window at 0x10000000 plus ROM offset 0xA21750.
    dma(0x10A21750);
    EXPECT_NE(last_stderr_.find("[brx][ovl] map overlay rom=0xA21750 -> 0x80090000 size=0x33BC0\n"), std::string::npos);
    EXPECT_EQ(xlate::get_function(0x80090000), f_front);
    EXPECT_EQ(xlate::get_function(0x80090020), f_front_only);

    dma(0x10A69570);
    EXPECT_NE(last_stderr_.find("[brx][ovl] map overlay rom=0xA69570 -> 0x80090000 size=0x55F70\n"), std::string::npos);
    EXPECT_EQ(xlate::get_function(0x80090000), f_match);
    // The match overlay has nothing at offset 0x20, so a front-end function left over from the
    // first DMA would be found here.
    EXPECT_EXIT(xlate::get_function(0x80090020), testing::ExitedWithCode(1), "Failed to find function at 0x80090020\n");

    dma(0x10A21750);
    EXPECT_EQ(xlate::get_function(0x80090000), f_front);
    EXPECT_EQ(xlate::get_function(0x80090020), f_front_only);
    // The main segment stays mapped throughout.
    EXPECT_EQ(xlate::get_function(0x80000450), f_main);
}

TEST_F(Overlays, DmaElsewhereOrFromAnotherRomMapsNothing) {
    // The source is a known overlay, but the target is not the overlay area, so there is not even
    // a warning.
    dma(0x10A21750, 0x80100000);
    EXPECT_EQ(last_stderr_.find("[brx][ovl]"), std::string::npos);
    dma(0x10A00000);
    EXPECT_NE(last_stderr_.find("[brx][ovl] DMA to 0x80090000 from unrecognized rom 0xA00000\n"), std::string::npos);
    // A section linked elsewhere is no overlay, even when read into the area.
    dma(0x10001050);
    EXPECT_NE(last_stderr_.find("[brx][ovl] DMA to 0x80090000 from unrecognized rom 0x1050\n"), std::string::npos);
    EXPECT_EXIT(xlate::get_function(0x80090000), testing::ExitedWithCode(1), "Failed to find function");
}

TEST_F(Overlays, RefusedOverlayReadMapsNothingAndStillCompletes) {
    constexpr uint32_t kQueue = 0x80200000;
    // The queue must exist before pending messages are delivered, because they may be addressed to
    // it. Creating it again sets its count back to 0.
    kestrel::osCreateMesgQueue(rdram_, kQueue, kQueue + 0x20, 8);
    kestrel::deliver_external_messages(rdram_); // nothing left from an earlier test
    kestrel::osCreateMesgQueue(rdram_, kQueue, kQueue + 0x20, 8);
    testing::internal::CaptureStderr();
    xlate::do_dma(rdram_, kQueue, xlate::kOverlayArea, 0x10A21750, 0x10, 0);
    testing::internal::GetCapturedStderr();
    // A precondition: without a mapped front-end overlay, the check after the refused read would
    // prove nothing.
    ASSERT_EQ(xlate::get_function(0x80090000), f_front);

    // The match overlay lies past the end of this image.
    xlate::set_rom_contents(std::vector<uint8_t>(0xA69570));
    testing::internal::CaptureStderr();
    // The image now ends at 0xA69570, exactly where the match overlay starts, so even the first
    // byte of this read is out of range.
    xlate::do_dma(rdram_, kQueue, xlate::kOverlayArea, 0x10A69570, 0x10, 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("[brx][rom_read] refusing out-of-range read\n"), std::string::npos) << err;
    EXPECT_EQ(err.find("[brx][ovl]"), std::string::npos) << err;
    EXPECT_EQ(xlate::get_function(0x80090000), f_front) << "the front-end overlay stays mapped";
    kestrel::deliver_external_messages(rdram_);
    // One message comes from the good read and one from the refused one. Game code that waits on
    // the queue would hang if a refusal posted nothing.
    EXPECT_EQ(rdram_.s32(kQueue + kestrel::kOSMesgQueueValidCount), 2) << "both reads completed";
}

TEST_F(Overlays, UnloadingLeavesWhatLiesOutsideTheRange) {
    ov::unload_overlays(xlate::kOverlayArea, xlate::kOverlayAreaSize); // nothing loaded there
    EXPECT_EQ(xlate::get_function(0x80000450), f_main);

    // The main segment ends where this range starts, the entry where it would.
    ov::unload_overlays(0x80000450 + 0x29960, 0x1000);
    // This range ends at 0x80000400, where the entry begins. Ranges exclude their end, so sections
    // that merely touch one are neither unloaded nor taken for a partial unload.
    ov::unload_overlays(0x80000000, 0x400);
    EXPECT_EQ(xlate::get_function(0x80000450), f_main);
    EXPECT_EQ(xlate::get_function(0x80000400), f_entry);

    // Exactly the entry: 0x80000400 + 0x50 is the first address of the main segment, which must
    // survive.
    ov::unload_overlays(0x80000400, 0x50);
    EXPECT_EQ(load_address(0), 0x80000400u);
    EXPECT_EXIT(xlate::get_function(0x80000400), testing::ExitedWithCode(1), "Failed to find function");
    EXPECT_EQ(xlate::get_function(0x80000450), f_main);
}

TEST_F(Overlays, PartialUnloadIsFatal) {
    // The range covers 0x20 of the entry's 0x50 bytes. A section is mapped as a whole or not at
    // all, so the process ends instead of keeping half of one.
    EXPECT_EXIT(ov::unload_overlays(0x80000400, 0x20), testing::ExitedWithCode(1),
                "Cannot partially unload section\n  rom: 0x00001000 size: 0x00000050 loaded_addr: 0x80000400\n"
                "  unloaded_ram: 0x80000400 unloaded_size : 0x00000020\n");
}

TEST_F(Overlays, LoadingARangeWithoutAWholeSectionMapsNothing) {
    ov::init_overlays();
    // A section is mapped when the range holds all of it. The second range runs to 0xA81751 and so
    // also reaches into the match section, but that ends at 0xABF4E0.
    ov::load_overlays(0xA21750, 0x80090000, 0x33BBF); // one byte short
    ov::load_overlays(0xA21751, 0x80090000, 0x60000); // starts inside it
    EXPECT_EXIT(xlate::get_function(0x80090000), testing::ExitedWithCode(1), "Failed to find function");
    ov::load_overlays(0x1000, 0x80400400, 0x50); // a section may load away from its VRAM
    EXPECT_EQ(xlate::get_function(0x80400400), f_entry);
    EXPECT_EQ(load_address(0), 0x80400400u);
}

TEST_F(Overlays, PatchImageIsCopiedWithTheByteOrderOfRdram) {
    ov::load_patch_image(rdram_, xlate::kPatchImageAddress);
    EXPECT_EQ(rdram_.u32(0x80801000), 0x00010203u);
    // Offset 0x110 is just past the patch section, so this word shows that the copy follows the
    // image's size and not the section's.
    EXPECT_EQ(rdram_.u32(0x80801110), 0x10111213u);
    EXPECT_EQ(ov::get_patch_data().size(), 0x114u);
}

TEST_F(Overlays, QueriesOfTheModSystem) {
    // Sorted: entry, main, front end, match.
    const auto& by_rom = ov::get_sections_by_rom();
    ASSERT_EQ(by_rom.size(), 4u);
    EXPECT_EQ(by_rom.at(0xA21750), 2);
    EXPECT_EQ(ov::get_section_vram(1), 0x80000450u);
    // Four sections give the indices 0 to 3, so 4 is the first invalid one. It yields a null
    // pointer and does not end the process.
    EXPECT_EQ(ov::get_section_relocs(4).first, nullptr);

    SectionFunction found{};
    EXPECT_TRUE(ov::find_section_function(2, 0x20, found));
    EXPECT_EQ(found.func, f_front_only);
    EXPECT_FALSE(ov::find_section_function(0, 0x50, found)); // offset at the section's size
    EXPECT_FALSE(ov::find_section_function(4, 0, found));
    // SetUp loads neither overlay, yet the match function is found: this query goes by the ROM
    // address and the linked VRAM, not by what is mapped.
    EXPECT_EQ(ov::get_function_by_section_rom(0xA69570, 0x80090000), f_match);
    EXPECT_EQ(ov::get_function_by_section_rom(0x1234, 0x80090000), nullptr);

    EXPECT_EQ(ov::get_section_function(xlate::kManualPatchSymbolSection, 0x8F000084), f_symbol);
    EXPECT_EQ(ov::get_section_function(xlate::kManualPatchSymbolSection, 0x8F000008), nullptr);
    EXPECT_EQ(ov::get_section_function(xlate::kManualPatchSymbolSection, 0x90000000), nullptr);

    EXPECT_EQ(ov::get_patch_section_ram(0), 0x80801000u);
    // The error value cannot be 0, because 0 is the real ROM address of patch section 0.
    EXPECT_EQ(ov::get_patch_section_ram(1), 0xFFFFFFFFu);
    EXPECT_EQ(ov::get_patch_section_rom(1), 0xFFFFFFFFu);
    EXPECT_EQ(ov::get_patch_function(0, 1), nullptr);
    EXPECT_EQ(ov::get_patch_function(0, 0)->func, f_patch);
    EXPECT_EQ(ov::get_patch_section_relocs(0).second, 2u);
    EXPECT_EQ(ov::get_patch_sections_by_rom().at(0), 0);

    // The map is keyed by host function. f_patch stands both in the main segment and in the patch
    // section, and the entry tells which patch section and function index it comes from.
    const auto patched = ov::get_patched_functions();
    ASSERT_EQ(patched.size(), 1u);
    EXPECT_EQ(patched.at(f_patch).section, 0);
    EXPECT_EQ(patched.at(f_patch).index, 0u);
}

TEST(ManualPatchSymbols, RepeatedAddressStopsRegistration) {
    static const xlate::ManualPatchSymbol kTable[] = {
        {0x8F100000, f_symbol}, {0x8F100004, f_symbol}, {0x8F100000, f_main}, {0, nullptr}};
    // The third entry repeats the first address with another function. The registration runs in a
    // child process, so these symbols never reach the table that the other tests use.
    EXPECT_EXIT(ov::register_manual_patch_symbols(kTable), testing::ExitedWithCode(1),
                "Duplicate manual patch symbol address \\(syms.ld\\)!");
}

} // namespace

} // namespace xlate::test
