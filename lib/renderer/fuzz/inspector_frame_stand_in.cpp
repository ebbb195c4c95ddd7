// The fuzz target's State has no present queue and so no inspector: the
// full sync's inspector frame without the ImGui it would need.
#include "state/state.h"

namespace Glint {

void State::inspect() {}

} // namespace Glint
