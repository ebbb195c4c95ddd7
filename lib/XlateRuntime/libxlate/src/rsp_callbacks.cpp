/*
 * Stores a copy of the callbacks; references returned earlier see later replacements.
 */
#include "xlate/rsp.h"

namespace xlate::rsp {

namespace {
callbacks g_callbacks;
} // namespace

void set_callbacks(const callbacks& cb) { g_callbacks = cb; }
const callbacks& get_callbacks() { return g_callbacks; }

} // namespace xlate::rsp
