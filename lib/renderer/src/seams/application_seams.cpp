// The stand-ins' few operations with a body.
#include "seams/application_seams.h"

namespace Glint {

TextureCache::TextureCache(RenderWorker*, RenderWorker*, uint32_t threadCount, const ShaderLibrary*)
    : threadCount(threadCount) {}

} // namespace Glint
