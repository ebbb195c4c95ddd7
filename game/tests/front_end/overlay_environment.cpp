// Once per test binary: the game's code tables, as the program's start-up
// registers them, and the runtime's overlay state. Each test then maps its
// overlay through the game's overlay load (overlay_fixture.h).
#include <gtest/gtest.h>

#include "game/code_sections.h"
#include "xlate/overlays.h"

namespace brx::front_end::test {
namespace {

class CodeTables : public ::testing::Environment {
public:
    void SetUp() override {
        brx::code::register_code_tables();
        xlate::overlays::init_overlays();
    }
};

[[maybe_unused]] ::testing::Environment* const kCodeTables = ::testing::AddGlobalTestEnvironment(new CodeTables);

} // namespace
} // namespace brx::front_end::test
