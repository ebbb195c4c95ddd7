// Test mods (tests/mods, built by brx_test_mods) read from their ".xlm" the
// way the mod loader reads them.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "loaded_mod.h"
#include "xlate/xlator/context.h"

namespace Xlator::test {

// The context as the loader fills it for a mod.
inline Context read_mod(const std::string& mod) {
    Context context;
    EXPECT_TRUE(load_packed_mod(mod, context)) << mod << ": the archive or its symbols could not be read";
    return context;
}

} // namespace Xlator::test
