// What the mod menu's sources share.
#pragma once

#include <functional>

#include "xlateui/ui_context.h"

namespace xlateui {

// Runs `work` with `target` open on this thread, then puts back the context
// that was open before (if any).
void run_in_context(ContextId target, const std::function<void()>& work);

} // namespace xlateui
