// The match's pending rows as its test binary sees them; their stand-ins
// record into the trace the front end's tests keep (front_end_trace.h).
#pragma once

#include <span>

#include "front_end_trace.h"

namespace brx::match::test {

std::span<const front_end::test::PendingRoutine> match_pending_routines();

} // namespace brx::match::test
