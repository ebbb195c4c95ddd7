#include "game/code_sections.h"

#include "xlate/code_registry.h"
#include "xlate/os_wrappers.h"

namespace brx::code {

namespace {
constexpr xlate::CodeSectionLayout kLayout[] = {
    {0x1000, 0x80000400, 0x50, kEntrySection},
    {0x1050, 0x80000450, 0x29960, kMainSegment},
    {0xA21750, 0x80090000, 0x33BC0, kFrontEndOverlay},
    {0xA69570, 0x80090000, 0x55F70, kMatchOverlay},
};
constexpr int32_t kOverlaysByIndex[] = {-1};
static_assert(xlate::kOsWrapperSection == kMainSegment);
} // namespace

void register_code_tables() {
    xlate::register_code_tables(kLayout, std::size(kLayout), kOverlaysByIndex);
}

} // namespace brx::code
