// Loads the run-time shader compiler's libraries from the folder of the
// module that holds the renderer, before anything else of the renderer is set
// up. Windows needs "dxil.dll" and "dxcompiler.dll" there; Linux has no
// run-time shader compiler (SPIR-V needs none), so its list is empty.
#pragma once

namespace Glint {

// True when every required library loaded; false after a line on standard
// error naming what failed. The libraries stay loaded for the run.
bool preloadShaderCompilerLibraries();

} // namespace Glint
