// Paths of the build and the checkout that a test binary reads at run time.
#pragma once

#include <string_view>

namespace xlate::test {

// The path the build gave this binary under `name` (brx_test_path in
// cmake/defaults.cmake); a name it was not given ends the test run with a
// message naming it.
const char* build_path(std::string_view name);

} // namespace xlate::test
