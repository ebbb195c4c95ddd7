// The program test build's one addition to the mods' exports: "print_text",
// the host function behind the print patch symbol, so a test mod can show
// what it computed on standard output. Registered before main, ahead of any
// mod load; the program itself offers mods no such export.
#include "xlate/mod_exports.h"
#include "xlate/os_wrappers.h"

namespace {

[[maybe_unused]] const bool registered = [] {
    xlate::register_mod_export("print_text", xlate::os::print_text);
    return true;
}();

} // namespace
