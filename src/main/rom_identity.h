// The one ROM the program accepts. The values come from the build's
// configuration; each program links one definition of them (the shipped
// program its configured identity, the program test build a test game's).
#pragma once

#include <string_view>

namespace brx {
extern const std::string_view kRomXxh3Text;
extern const std::string_view kRomInternalName;
} // namespace brx
