// The draw-call node, in the order it is drawn.
#include "inspector/draw_call_view.h"

#include <algorithm>
#include <fstream>

#include <imgui.h>

#include "framebuffers/framebuffer_manager.h"
#include "inspector/draw_call_picking.h"
#include "inspector/texture_replacement_panel.h"
#include "presets/color_conversions.h"
#include "presets/presets.h"
#include "raster/raster_shader.h"
#include "raster/shader_description.h"
#include "textures/texture_cache.h"
#include "textures/texture_map.h"
#include "utilities/file_dialog.h"

namespace Glint {

namespace {

std::string unknown(uint32_t value) {
    return "Unknown (" + std::to_string(int32_t(value)) + ")";
}

void drawAttributes(uint32_t changed) {
    if (changed == 0) {
        return;
    }
    ImGui::Text("Draw Attributes Changed");
    ImGui::Indent();
    for (uint32_t bit = 0; bit < 28; bit++) {
        if ((changed >> bit) & 1) {
            ImGui::Text("%s", drawAttributeName(bit));
        }
    }
    ImGui::Unindent();
}

void drawRectangle(const DrawCall& call) {
    const FixedPointRect& r = call.rect;
    ImGui::Separator();
    ImGui::Text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", r.left, r.top, r.right, r.bottom, r.left / 4.0f,
                r.top / 4.0f, r.right / 4.0f, r.bottom / 4.0f);
    // The raw step shows in its unsigned 32-bit form.
    ImGui::Text("Dsdx: %u (%0.6f)", uint32_t(int32_t(call.dsdx)), call.dsdx / 1024.0f);
    ImGui::Text("Dtdy: %u (%0.6f)", uint32_t(int32_t(call.dtdy)), call.dtdy / 1024.0f);
}

void drawTileLines(const TileDescriptor& t) {
    ImGui::Text("Addressing S");
    ImGui::SameLine();
    ImGui::Text("%s", addressingName(t.cms).c_str());
    ImGui::Text("Addressing T");
    ImGui::SameLine();
    ImGui::Text("%s", addressingName(t.cmt).c_str());
    ImGui::Text("Mask S %u", t.masks);
    ImGui::Text("Mask T %u", t.maskt);
    ImGui::Text("Shift S %u", t.shifts);
    ImGui::Text("Shift T %u", t.shiftt);
    ImGui::Text("Upper left S %u (%0.2f)", t.uls, t.uls / 4.0f);
    ImGui::Text("Upper left T %u (%0.2f)", t.ult, t.ult / 4.0f);
    ImGui::Text("Lower right S %u (%0.2f)", t.lrs, t.lrs / 4.0f);
    ImGui::Text("Lower right T %u (%0.2f)", t.lrt, t.lrt / 4.0f);
    drawNamedValue("Color format:", textureFormatName(t.fmt), t.fmt);
    drawNamedValue("Pixel size:", pixelSizeName(t.siz), t.siz);
    ImGui::Text("Line %u", t.line);
    ImGui::Text("TMEM %u", t.tmem);
    ImGui::Text("Palette %u", t.palette);
}

// Forced open while the selection is revealed on it, and scrolled to.
bool revealedTreeNode(const DebuggerState& d, int32_t selected, uint32_t global, const char* id, const char* format,
                      uint32_t n) {
    const bool chosen = d.revealSelection && selected >= 0 && uint32_t(selected) == global;
    if (chosen) {
        ImGui::SetNextItemOpen(true);
        ImGui::SetScrollHereY(0.0f);
    }
    return ImGui::TreeNode(id, format, int(n));
}

void drawLoad(const DebuggerState& d, const LoadOperation& load, uint32_t global, uint32_t n) {
    if (!revealedTreeNode(d, d.selectedLoadIndex, global, "Load operation", "Load operation #%d:", n)) {
        return;
    }
    ImGui::Text("Texture");
    ImGui::Indent();
    ImGui::Text("Address: 0x%08X", load.texture.address);
    drawNamedValue("Color format:", textureFormatName(load.texture.fmt), load.texture.fmt);
    drawNamedValue("Pixel size:", pixelSizeName(load.texture.siz), load.texture.siz);
    ImGui::Text("Width: %u", load.texture.width);
    ImGui::Unindent();
    ImGui::Text("Tile");
    ImGui::Indent();
    drawTileLines(load.tile);
    ImGui::Unindent();
    ImGui::Text("Operation");
    ImGui::Indent();
    ImGui::Text("Type:");
    ImGui::SameLine();
    const uint32_t type = static_cast<uint32_t>(load.type);
    static const char* const types[] = {"Tile", "Block", "TLUT"};
    ImGui::Text("%s", type < 3 ? types[type] : "");
    if (type < 3) {
        ImGui::Text("Tile #%u", load.tileIndex);
        ImGui::Text("Upper left S %u (%0.2f)", load.uls, load.uls / 4.0f);
        ImGui::Text("Upper left T %u (%0.2f)", load.ult, load.ult / 4.0f);
        ImGui::Text("Lower right S %u (%0.2f)", load.lrs, load.lrs / 4.0f);
        if (load.type == LoadType::Block) {
            ImGui::Text("DXT %u", load.lrt);
        } else {
            ImGui::Text("Lower right T %u (%0.2f)", load.lrt, load.lrt / 4.0f);
        }
    }
    ImGui::Unindent();
    ImGui::TreePop();
}

void drawTileCopy(FramebufferManager* manager, uint64_t id) {
    const auto found = manager != nullptr ? manager->tileCopies.find(id) : decltype(manager->tileCopies.find(id)){};
    const TileCopy* copy = manager != nullptr && found != manager->tileCopies.end() ? &found->second : nullptr;
    if (copy == nullptr || !ImGui::TreeNode("Tile Copy", "Tile Copy ID %llu", static_cast<unsigned long long>(id))) {
        return;
    }
    ImGui::Text("Address %u / 0x%X", copy->address, copy->address);
    ImGui::Text("Left %u", copy->left);
    ImGui::Text("Top %u", copy->top);
    ImGui::Text("Width %u", copy->width);
    ImGui::Text("Height %u", copy->height);
    ImGui::TreePop();
}

void drawTile(DebuggerFrame& frame, const DrawCall& call, const DrawCallTile& tile, uint32_t global, uint32_t n) {
    const DebuggerState& d = frame.debugger;
    if (!revealedTreeNode(d, d.selectedTileIndex, global, "Texture tile", "Texture tile #%d:", n)) {
        return;
    }
    drawTileLines(tile.tile);
    ImGui::Text("Sample Width %u", tile.sampleWidth);
    ImGui::Text("Sample Height %u", tile.sampleHeight);
    if (tile.maxTexcoord[0] >= tile.minTexcoord[0] && tile.maxTexcoord[1] >= tile.minTexcoord[1]) {
        ImGui::Text("Min Texcoord: %d %d", tile.minTexcoord[0], tile.minTexcoord[1]);
        ImGui::Text("Max Texcoord: %d %d", tile.maxTexcoord[0], tile.maxTexcoord[1]);
    }
    if (tile.fromFramebuffer) {
        drawTileCopy(frame.framebufferManager, tile.textureHash);
    } else {
        const uint32_t filter = (call.omH >> 12) & 3;
        const uint32_t cycle = (call.omH >> 20) & 3;
        const uint32_t hint = filter != 0 && cycle != 2 ? kReplacementShiftAuto : kReplacementShiftNone;
        drawTextureReplacementPanel({frame.textureCache}, tile.textureHash, hint);
    }
    if (ImGui::Button("Dump TMEM") && frame.textureCache != nullptr) {
        dumpTileTMEM(*frame.textureCache, tile.textureHash, frame.workload.id, [] {
            return FileDialog::saveFile({{"BIN Files", "bin"}});
        });
    }
    ImGui::TreePop();
}

void drawTextures(DebuggerFrame& frame, const DrawCall& call) {
    const DrawData& data = frame.workload.drawData;
    for (uint32_t n = 0; n < call.loadCount; n++) {
        const uint64_t global = uint64_t(call.loadIndex) + n;
        if (global >= data.loadOperations.size()) {
            break;
        }
        ImGui::PushID(int(n));
        drawLoad(frame.debugger, data.loadOperations[global], uint32_t(global), n);
        ImGui::PopID();
    }
    for (uint32_t n = 0; n < call.tileCount; n++) {
        const uint64_t global = uint64_t(call.tileIndex) + n;
        if (global >= data.callTiles.size()) {
            break;
        }
        ImGui::PushID(int(n + call.loadCount));
        drawTile(frame, call, data.callTiles[global], uint32_t(global), n);
        ImGui::PopID();
    }
}

void drawColors(const DrawCall& call, const FramebufferPair& pair) {
    const RDPParams& p = call.rdpParams;
    ImGui::Text("Prim color: %f %f %f %f", p.primColor[0], p.primColor[1], p.primColor[2], p.primColor[3]);
    ImGui::Text("Prim LOD (Frac/Min): %f %f", p.primLOD[0], p.primLOD[1]);
    ImGui::Text("Prim depth (Z/DZ): %f %f", p.primDepth[0], p.primDepth[1]);
    ImGui::Text("Env color: %f %f %f %f", p.envColor[0], p.envColor[1], p.envColor[2], p.envColor[3]);
    ImGui::Text("Fog color: %f %f %f %f", p.fogColor[0], p.fogColor[1], p.fogColor[2], p.fogColor[3]);
    // A 16-bit image keeps its fill colour in the low half.
    const Float4 fill =
        pair.colorSiz == 3 ? rgba8ToFloat4(call.fillColor) : rgba5551ToFloat4(uint16_t(call.fillColor & 0xFFFF));
    ImGui::Text("Fill color: %f %f %f %f", fill[0], fill[1], fill[2], fill[3]);
    ImGui::Text("Blend color: %f %f %f %f", p.blendColor[0], p.blendColor[1], p.blendColor[2], p.blendColor[3]);
    ImGui::Text("Convert K: %d %d %d %d %d %d", p.convertK[0], p.convertK[1], p.convertK[2], p.convertK[3],
                p.convertK[4], p.convertK[5]);
    ImGui::Text("Key center: %f %f %f", p.keyCenter[0], p.keyCenter[1], p.keyCenter[2]);
    ImGui::Text("Key scale: %f %f %f", p.keyScale[0], p.keyScale[1], p.keyScale[2]);
    ImGui::Text("Scissor: %d %d %d %d", call.scissor.left, call.scissor.top, call.scissor.right, call.scissor.bottom);
    ImGui::Text("Scissor Mode: %u", call.scissorMode);
}

void dumpShader(const DrawCall& call, bool pixel) {
    const RasterShaderText text = RasterShader::generateShaderSource(ShaderDescription::of(call.renderParams));
    const std::filesystem::path path = FileDialog::saveFile({{"HLSL", "hlsl"}});
    if (path.empty()) {
        return;
    }
    std::ofstream file(path, std::ios::trunc);
    file << (pixel ? text.pixelShaderText : text.vertexShaderText);
}

void drawCallBody(DebuggerFrame& frame, const CallIndices& at, DrawCall& call) {
    const FramebufferPair& pair = frame.workload.fbPairs[at.pair];
    const Projection& projection = pair.projections[at.projection];
    if (ImGui::Button("Create draw call mod")) {
        fillDrawCallKey(frame.workload, call, frame.presetKey);
        frame.createPreset = true;
    }
    drawAttributes(call.changedAttributes);
    if (projection.type == Projection::Rectangle) {
        drawRectangle(call);
    }
    ImGui::Separator();
    ImGui::Text("Triangle count: %u", call.triangleCount);
    if (projection.usesViewProjection()) {
        ImGui::Text("Face Indices Start: %u", call.faceIndicesStart);
        ImGui::Separator();
    }
    drawTextures(frame, call);
    ImGui::Text("Other mode low: %u", call.omL);
    ImGui::Text("Other mode high: %u", call.omH);
    ImGui::Text("Geometry mode: %u", call.geometryMode);
    drawColors(call, pair);
    const bool pixel = ImGui::Button("Dump Pixel Shader");
    const bool vertex = ImGui::Button("Dump Vertex Shader");
    if (pixel || vertex) {
        dumpShader(call, pixel);
    }
}

} // namespace

std::string textureFormatName(uint32_t format) {
    static const char* const names[] = {"G_IM_FMT_RGBA", nullptr, "G_IM_FMT_CI", "G_IM_FMT_IA", "G_IM_FMT_I"};
    return format < 5 && names[format] != nullptr ? names[format] : unknown(format);
}

std::string pixelSizeName(uint32_t size) {
    static const char* const names[] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b"};
    return size < 4 ? names[size] : unknown(size);
}

std::string addressingName(uint32_t clampMirror) {
    static const char* const names[] = {"G_TX_WRAP", "G_TX_MIRROR", "G_TX_CLAMP", "G_TX_MIRROR | G_TX_CLAMP"};
    return clampMirror < 4 ? names[clampMirror] : unknown(clampMirror);
}

void drawNamedValue(const char* heading, const std::string& name, uint32_t) {
    ImGui::Text("%s", heading);
    ImGui::SameLine();
    ImGui::Text("%s", name.c_str());
}

void drawTransformGroupLine(const TransformGroup& g) {
    ImGui::Text("0x%08X (POS %u ROT %u SCA %u SKEW %u PERSP %u VERT %u TC %u TILE %u LOOKAT %u ORDER %u ASPECT %u "
                "EDIT %u)",
                g.groupId, g.position, g.rotation, g.scale, g.skew, g.perspective, g.vertex, g.texcoord, g.tile,
                g.lookAt, g.order, g.aspect, g.editable);
}

void fillDrawCallKey(const Workload& workload, const DrawCall& call, DrawCallKey& key) {
    const std::vector<DrawCallTile>& tiles = workload.drawData.callTiles;
    std::fill(std::begin(key.tmemHashes), std::end(key.tmemHashes), 0);
    for (uint32_t n = 0; n < call.tileCount && n < DrawCallKey::kHashSlots; n++) {
        const uint64_t global = uint64_t(call.tileIndex) + n;
        if (global < tiles.size()) {
            key.tmemHashes[n] = tiles[global].textureHash;
        }
    }
    key.combineL = call.ccL;
    key.combineH = call.ccH;
    key.otherModeL = call.omL;
    key.otherModeH = call.omH;
    key.geometryMode = call.geometryMode;
}

bool dumpTileTMEM(TextureCache& cache, uint64_t hash, uint64_t workloadId,
                  const std::function<std::filesystem::path()>& chooseFile) {
    // The slot stays valid while the cache is locked.
    cache.incrementLock();
    uint32_t slot = 0;
    const Texture* texture = cache.useTextureForTile(hash, workloadId, slot) ? cache.getTextureByIndex(slot) : nullptr;
    bool written = false;
    if (texture != nullptr) {
        const std::filesystem::path path = chooseFile();
        if (!path.empty()) {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(texture->bytes.data()), std::streamsize(texture->bytes.size()));
            written = bool(file);
        }
    }
    cache.decrementLock();
    return written;
}

void drawDrawCall(DebuggerFrame& frame, const CallIndices& at, bool projectionHovered, bool revealedProjection) {
    DebuggerState& d = frame.debugger;
    DrawCall& call = frame.workload.fbPairs[at.pair].projections[at.projection].drawCalls[at.call];
    if (d.revealSelection) {
        const bool selected = revealedProjection && at.call == d.selectedCall;
        ImGui::SetNextItemOpen(selected);
        if (selected) {
            ImGui::SetScrollHereY(0.0f);
        }
    }
    const std::string label = "Call #" + std::to_string(at.call);
    const bool open = ImGui::CollapsingHeader(label.c_str());
    if (projectionHovered || ImGui::IsItemHovered()) {
        call.highlightColor = hoveredCallColor();
    }
    if (open) {
        ImGui::Indent();
        drawCallBody(frame, at, call);
        ImGui::Unindent();
    }
}

} // namespace Glint
