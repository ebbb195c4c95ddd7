#include "raster/shader_compiler.h"

namespace Glint {

// Linux draws with SPIR-V, which needs no run-time compiler.
dxc::CreateInstance ShaderCompiler::hostCreateInstance() {
    return nullptr;
}

} // namespace Glint
