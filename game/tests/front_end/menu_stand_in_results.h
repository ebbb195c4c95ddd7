// What the menu routines' stand-ins answer when a test gives no hook: a
// value each routine can give, so a caller's path stays one the game takes.
#pragma once

#include <cstdint>

#include "xlate/xlate_context.h"

namespace brx::front_end::test {

// Sets v0 for a menu routine's stand-in; false for an address it does not answer.
bool menu_stand_in_result(uint32_t address, xlate_context* ctx);

} // namespace brx::front_end::test
