// The register convention as translated routines use it. The helpers are the
// runtime's (xlate/calling.h), the same ones the OS-call wrappers use; game
// code names them in brx and spells the convention only through them
// (game/README.md).
#pragma once

#include "xlate/calling.h"

namespace brx {

using xlate::kCallFrame;
using xlate::kStackArguments;

using xlate::arg;
using xlate::arg64;
using xlate::arg_float;
using xlate::stack_doubleword;
using xlate::stack_float;
using xlate::stack_word;

using xlate::float_word;
using xlate::widened;

using xlate::result;
using xlate::result64;
using xlate::set_result64;

using xlate::StackFrame;

using xlate::call;
using xlate::call_with;

} // namespace brx
