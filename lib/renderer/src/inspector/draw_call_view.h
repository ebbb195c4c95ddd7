// The draw-call node of the debugger: what the State recorded for one call
// (changed attributes, geometry, loads and tiles, modes, colours) and its
// actions: start a draw-call preset, dump a tile's TMEM bytes, dump the
// call's raster shader texts. Runs inside the debugger's child region.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>

#include "inspector/debugger.h"

namespace Glint {

class TextureCache;
struct DrawCallKey;
struct TransformGroup;

// The name tables; "Unknown (%d)" for a value without a name.
std::string textureFormatName(uint32_t format);
std::string pixelSizeName(uint32_t size);
std::string addressingName(uint32_t clampMirror);
// A heading and, on the same line, the name.
void drawNamedValue(const char* heading, const std::string& name, uint32_t value);
// "0x%08X (POS %u ROT %u ...)"
void drawTransformGroupLine(const TransformGroup& group);

// The key of the "Create draw call mod" button: up to eight non-zero tile
// hashes in their slots, the combine words and the modes.
void fillDrawCallKey(const Workload& workload, const DrawCall& call, DrawCallKey& key);
// Writes the TMEM bytes of the texture the cache holds for `hash` to the
// file the save dialog gives; false, with nothing written, for an unknown
// hash or a cancelled dialog.
bool dumpTileTMEM(TextureCache& cache, uint64_t hash, uint64_t workloadId,
                  const std::function<std::filesystem::path()>& chooseFile);

// Call `at.call` of its projection; `projectionHovered` tints it, and while
// the selection is revealed on `revealedProjection` it is opened or closed.
void drawDrawCall(DebuggerFrame& frame, const CallIndices& at, bool projectionHovered, bool revealedProjection);

} // namespace Glint
