// Which translated RSP microcode runs a task: the game's audio microcode for
// audio tasks, a no-op for any other kind.
#pragma once

#include "kestrel/os_task.h"
#include "xlate/rsp_dispatch.h"

namespace brx {

// The program's choice for the runtime's task runner. Traces the first four
// tasks and every task of an unknown kind.
xlate::rsp::RspUcodeFunc* get_rsp_microcode(const kestrel::OSTask* task);

} // namespace brx
