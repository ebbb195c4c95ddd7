// The fuzz target's State has no device, so Render to RAM draws nothing:
// the full sync's drawing step without the renderer it would need.
#include "state/state.h"

namespace Glint {

struct State::PairDrawing {};

void State::PairDrawingDeleter::operator()(PairDrawing* drawing) const {
    delete drawing;
}

void State::drawPairsToRAM(Workload&, const std::vector<uint32_t>&, const TMEMCopy*) {}

} // namespace Glint
