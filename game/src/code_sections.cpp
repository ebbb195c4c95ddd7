// The game's code sections and the camera patch image's section, handed to
// the runtime at start-up. The runtime maps the overlays from these rows: the
// sections linked for its overlay area.
#include "game/code_sections.h"

#include <array>
#include <span>

#include "game/engine/addresses.h"
#include "game/engine/camera.h"
#include "game/engine/camera_patch.h"
#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"

namespace brx::code {

namespace {
constexpr xlate::CodeSectionLayout kLayout[] = {
    {kEntrySegmentRom, engine::kEntryAddress, 0x50, kEntrySection},
    {0x1050, engine::kBootProcedure, 0x29960, kMainSegment}, // opens with the boot procedure
    {0xA21750, xlate::kOverlayArea, 0x33BC0, kFrontEndOverlay},
    {0xA69570, xlate::kOverlayArea, 0x55F70, kMatchOverlay},
};
constexpr int32_t kOverlaysByIndex[] = {-1};
static_assert(xlate::kOsWrapperSection == kMainSegment);
static_assert(kLayout[kMainSegment].index == kMainSegment);
static_assert(kLayout[kMainSegment].rom + kLayout[kMainSegment].size <= kEntrySegmentRom + kEntrySegmentSize,
              "the game start maps the main segment with the entry segment");
static_assert(kLayout[kFrontEndOverlay].size <= xlate::kOverlayAreaSize &&
                  kLayout[kMatchOverlay].size <= xlate::kOverlayAreaSize,
              "an overlay fits the area the runtime clears for it");

// ---- The camera patch image --------------------------------------------------

static_assert(engine::kCameraPatchAddress == xlate::kPatchImageAddress);

constexpr uint32_t kJalRelocation = 4; // R_MIPS_26
constexpr xlate::CodeSectionLayout kMain = kLayout[kMainSegment];

constexpr bool is_manual_patch_symbol(uint32_t address) {
    return address >= xlate::kManualPatchSymbolFirst && address <= xlate::kManualPatchSymbolLast;
}
constexpr bool in_main_segment(uint32_t address) {
    return address >= kMain.vram && address - kMain.vram < kMain.size;
}

// A call of the patch binds to a host function or to a main-segment routine.
constexpr xlate::SectionReloc patch_reloc(engine::PatchCall call) {
    if (is_manual_patch_symbol(call.target)) {
        return {call.offset, call.target, xlate::kManualPatchSymbolSection, kJalRelocation};
    }
    return {call.offset, call.target - kMain.vram, static_cast<uint16_t>(kMainSegment), kJalRelocation};
}

constexpr bool patch_calls_bind() {
    for (const engine::PatchCall& call : engine::kCameraPatchCalls) {
        if (!is_manual_patch_symbol(call.target) && !in_main_segment(call.target)) {
            return false;
        }
    }
    return true;
}
static_assert(patch_calls_bind(), "every call of the patch goes to a host function or into the main segment");

constexpr auto kCameraPatchRelocs = [] {
    std::array<xlate::SectionReloc, std::size(engine::kCameraPatchCalls)> relocs{};
    for (std::size_t i = 0; i < relocs.size(); i++) {
        relocs[i] = patch_reloc(engine::kCameraPatchCalls[i]);
    }
    return relocs;
}();

// Its one function is also section 1's func_80006860, so the game's calls of
// that address reach it.
const xlate::SectionFunction kCameraPatchFunctions[] = {{func_80006860, 0, engine::kCameraPatchCodeSize}};

// ROM offset 0: the image is the program's, not the cartridge's. Nothing
// consults a patch section's index field; it holds 2.
constexpr std::size_t kPatchSectionIndexField = 2;
xlate::SectionTableEntry g_patch_sections[] = {
    {0, engine::kCameraPatchAddress, engine::kCameraPatchCodeSize, kCameraPatchFunctions,
     std::size(kCameraPatchFunctions), kCameraPatchRelocs.data(), kCameraPatchRelocs.size(), kPatchSectionIndexField},
};
} // namespace

void register_code_tables() {
    xlate::register_code_tables(kLayout, std::size(kLayout), kOverlaysByIndex);
    const std::span<const uint8_t> image = brx_camera_patch_image();
    xlate::overlays::register_patches(image.data(), image.size(), g_patch_sections, std::size(g_patch_sections));
}

} // namespace brx::code
