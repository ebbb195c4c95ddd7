// The game's code tables assemble from its registrations and the OS-call
// wrappers, and the game start's load maps the entry and the wrappers.
#include <gtest/gtest.h>

#include "game/code_sections.h"
#include "game/engine/addresses.h"
#include "game/functions.h"
#include "xlate/os_wrappers.h"
#include "xlate/overlays.h"

namespace brx::test {

namespace {

TEST(GameCodeSections, EntryAndWrappersResolveAfterTheEntrySegmentLoad) {
    // Registration is once per process: the scenario runs in a child.
    EXPECT_EXIT(
        {
            brx::code::register_code_tables();
            xlate::overlays::init_overlays();
            xlate::overlays::load_overlays(0x1000, brx::engine::kEntryAddress, 0x100000);
            if (xlate::get_function(brx::engine::kEntryAddress) != func_80000400) {
                std::exit(2);
            }
            for (const xlate::OsWrapper& w : xlate::os_wrappers()) {
                if (w.address != 0 && xlate::get_function(w.address) != w.func) {
                    std::exit(3);
                }
                if (w.patch_symbol != 0 &&
                    xlate::overlays::get_section_function(xlate::kManualPatchSymbolSection, w.patch_symbol) != w.func) {
                    std::exit(4);
                }
            }
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
}

} // namespace

} // namespace brx::test
