// The draw-call node, in the order it is drawn.
#include "inspector/draw_call_view.h"

#include <algorithm>
#include <fstream>

#include <imgui.h>

#include "framebuffers/framebuffer_manager.h"
#include "inspector/draw_call_picking.h"
#include "inspector/texture_replacement_panel.h"
#include "presets/color_conversions.h"
#include "presets/combiner_formula.h"
#include "presets/presets.h"
#include "raster/raster_shader.h"
#include "raster/shader_description.h"
#include "textures/texture_cache.h"
#include "textures/texture_map.h"
#include "utilities/file_dialog.h"

namespace Glint {

namespace {

// Shown as signed, so 0xFFFFFFFF reads "Unknown (-1)".
std::string unknown(uint32_t value) {
    return "Unknown (" + std::to_string(int32_t(value)) + ")";
}

// One line for each set bit among bits 0 to 27; higher bits are ignored. With no bits set, even
// the heading is left out.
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

// Edges are stored in quarter pixels and printed raw and divided, so 42 reads as 10.50. Steps have
// ten fraction bits: 1024 is 1.0, while -1024 prints as 4294966272 beside -1.000000.
void drawRectangle(const DrawCall& call) {
    const FixedPointRect& r = call.rect;
    ImGui::Separator();
    ImGui::Text("Rect: %d %d %d %d (%0.2f %0.2f %0.2f %0.2f)", r.left, r.top, r.right, r.bottom, r.left / 4.0f,
                r.top / 4.0f, r.right / 4.0f, r.bottom / 4.0f);
    // The raw step shows in its unsigned 32-bit form.
    ImGui::Text("Dsdx: %u (%0.6f)", uint32_t(int32_t(call.dsdx)), call.dsdx / 1024.0f);
    ImGui::Text("Dtdy: %u (%0.6f)", uint32_t(int32_t(call.dtdy)), call.dtdy / 1024.0f);
}

// Shared by the load and the tile nodes. Corner coordinates carry two fraction bits, so a raw 124
// is followed by 31.00.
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
    // The selection holds a workload-wide index, so it is compared with `global`, while `n` is the
    // position within the call and only labels the node. The sign test comes first because a
    // selection of -1, meaning none, would turn into a huge unsigned index.
    const bool chosen = d.revealSelection && selected >= 0 && uint32_t(selected) == global;
    if (chosen) {
        // This applies to the next item submitted, so it has to come before TreeNode. Outside a
        // reveal the node keeps whatever open state the user gave it.
        ImGui::SetNextItemOpen(true);
        ImGui::SetScrollHereY(0.0f);
    }
    // The ID string is the same for all siblings; the PushID calls in drawTextures keep their open
    // states apart.
    return ImGui::TreeNode(id, format, int(n));
}

void drawLoad(const DebuggerState& d, const LoadOperation& load, uint32_t global, uint32_t n) {
    // A closed node returns before anything is drawn, and TreePop is owed only when TreeNode
    // returned true. The other nodes here follow the same pattern.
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
    // A type past the table prints an empty name, and the test below then leaves out its tile and
    // extents.
    ImGui::Text("%s", type < 3 ? types[type] : "");
    if (type < 3) {
        ImGui::Text("Tile #%u", load.tileIndex);
        ImGui::Text("Upper left S %u (%0.2f)", load.uls, load.uls / 4.0f);
        ImGui::Text("Upper left T %u (%0.2f)", load.ult, load.ult / 4.0f);
        ImGui::Text("Lower right S %u (%0.2f)", load.lrs, load.lrs / 4.0f);
        // A block load keeps its DXT step in the field that holds the lower T edge for other
        // loads, so it is printed as a plain integer and not divided by 4.
        if (load.type == LoadType::Block) {
            ImGui::Text("DXT %u", load.lrt);
        } else {
            ImGui::Text("Lower right T %u (%0.2f)", load.lrt, load.lrt / 4.0f);
        }
    }
    ImGui::Unindent();
    ImGui::TreePop();
}

// Draws nothing when there is no manager or when it holds no copy under this ID.
void drawTileCopy(FramebufferManager* manager, uint64_t id) {
    // With a null manager the lookup is skipped and an empty iterator only supplies the type. The
    // next line tests the manager again before it compares that iterator.
    const auto found = manager != nullptr ? manager->tileCopies.find(id) : decltype(manager->tileCopies.find(id)){};
    const TileCopy* copy = manager != nullptr && found != manager->tileCopies.end() ? &found->second : nullptr;
    // The node is submitted only when the copy exists, as the || stops at the null test.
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
    // A minimum above its maximum describes no range, so both lines are dropped when either axis
    // is inverted.
    if (tile.maxTexcoord[0] >= tile.minTexcoord[0] && tile.maxTexcoord[1] >= tile.minTexcoord[1]) {
        ImGui::Text("Min Texcoord: %d %d", tile.minTexcoord[0], tile.minTexcoord[1]);
        ImGui::Text("Max Texcoord: %d %d", tile.maxTexcoord[0], tile.maxTexcoord[1]);
    }
    // The hash field has two uses: for a tile taken from a framebuffer it is the tile copy's ID,
    // otherwise it identifies a texture in the cache.
    if (tile.fromFramebuffer) {
        drawTileCopy(frame.framebufferManager, tile.textureHash);
    } else {
        // These are the filter and cycle fields that drawOtherModeHigh names. The automatic shift
        // is hinted for any filter but G_TF_POINT outside G_CYC_COPY: omH = 0x2000 has filter 2
        // and cycle 0 and gives Auto, while 0x202000 has cycle 2 and gives None.
        const uint32_t filter = (call.omH >> 12) & 3;
        const uint32_t cycle = (call.omH >> 20) & 3;
        const uint32_t hint = filter != 0 && cycle != 2 ? kReplacementShiftAuto : kReplacementShiftNone;
        drawTextureReplacementPanel({frame.textureCache}, tile.textureHash, hint);
    }
    // The button comes first in the condition so that it is drawn even without a cache; only the
    // dump needs one.
    if (ImGui::Button("Dump TMEM") && frame.textureCache != nullptr) {
        dumpTileTMEM(*frame.textureCache, tile.textureHash, frame.workload.id, [] {
            return FileDialog::saveFile({{"BIN Files", "bin"}});
        });
    }
    ImGui::TreePop();
}

// Walks the call's ranges in the workload's shared load and tile arrays. Indices are summed in 64
// bits so that a large start cannot wrap back into range.
void drawTextures(DebuggerFrame& frame, const DrawCall& call) {
    const DrawData& data = frame.workload.drawData;
    for (uint32_t n = 0; n < call.loadCount; n++) {
        const uint64_t global = uint64_t(call.loadIndex) + n;
        // Indices only grow from here, so the first one past the end finishes the list.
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
        // Tile IDs carry on where the load IDs stop: after 2 loads the tiles get 2, 3 and so on.
        ImGui::PushID(int(n + call.loadCount));
        drawTile(frame, call, data.callTiles[global], uint32_t(global), n);
        ImGui::PopID();
    }
}

// The pair is needed for the fill colour, whose layout follows the colour image's pixel size. Size
// 3 is 32 bits and uses the whole word; any other size uses the low 16 bits, so 0xF801F801 is read
// as 0xF801, opaque red in 5551 form.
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
    // The source of both stages is built from the call's render parameters before the dialog
    // opens; `pixel` then chooses which one is written.
    const RasterShaderText text = RasterShader::generateShaderSource(ShaderDescription::of(call.renderParams));
    const std::filesystem::path path = FileDialog::saveFile({{"HLSL", "hlsl"}});
    // An empty path means no file was chosen, and nothing is written.
    if (path.empty()) {
        return;
    }
    // Replaces the contents of an existing file.
    std::ofstream file(path, std::ios::trunc);
    file << (pixel ? text.pixelShaderText : text.vertexShaderText);
}

// Bounded read that returns a copy, so the inspector can show a call whose indices run past a
// stream. The fallback is a zero value unless the caller gives another.
template <typename T>
T entryOr(const std::vector<T>& entries, std::size_t index, T fallback = T{}) {
    return index < entries.size() ? entries[index] : fallback;
}

void drawVertexContents(const Workload& w, const DrawCall& call) {
    if (!ImGui::TreeNode("Vertex contents")) {
        return;
    }
    const DrawData& d = w.drawData;
    // One line per corner, so a vertex shared by several triangles is listed each time. A start of
    // 30 with 2 triangles covers 30 to 35. The 64-bit product keeps a large triangle count from
    // wrapping.
    for (uint64_t m = call.faceIndicesStart; m < uint64_t(call.faceIndicesStart) + 3ull * call.triangleCount; m++) {
        if (m >= d.faceIndices.size()) {
            break;
        }
        // The vertex index itself is not tested here. Each stream below is read through a bounded
        // helper, so a missing entry shows as zero and the rest of the line stays useful.
        const uint32_t v = d.faceIndices[m];
        const auto at = [](const std::vector<float>& stream, uint64_t index) {
            return index < stream.size() ? stream[index] : 0.0f;
        };
        // Four bytes per vertex, widened so that they print as numbers. The float streams hold
        // three positions and two texture coordinates per vertex: vertex 5 reads positions 15 to
        // 17, coordinates 10 and 11, and bytes 20 to 23.
        const auto byte = [&](uint32_t n) { return uint32_t(entryOr(d.normalColors, 4ull * v + n)); };
        const Vector4 tf = entryOr(d.transformedPositions, v);
        const Vector4 sc = entryOr(d.screenPositions, v);
        ImGui::Text(
            "#%u: INDEX %u POS %0.2f %0.2f %0.2f TC %0.2f %0.2f NORM/COL %u %u %u %u VIEWPROJ %u WORLD %u FOG %u "
            "LIGHT %u/%u LOOKAT %u POS_TF %0.2f %0.2f %0.2f %0.2f POS_SCR %0.2f %0.2f %0.4f",
            uint32_t(m), v, at(d.positions, 3ull * v), at(d.positions, 3ull * v + 1), at(d.positions, 3ull * v + 2),
            at(d.texcoords, 2ull * v), at(d.texcoords, 2ull * v + 1), byte(0), byte(1), byte(2), byte(3),
            uint32_t(entryOr(d.viewProjIndices, v)), uint32_t(entryOr(d.worldIndices, v)),
            uint32_t(entryOr(d.fogIndices, v)), uint32_t(entryOr(d.lightIndices, v)),
            uint32_t(entryOr(d.lightCounts, v)), uint32_t(entryOr(d.lookAtIndices, v)), tf.x, tf.y, tf.z, tf.w, sc.x,
            sc.y, sc.z);
    }
    ImGui::TreePop();
}

// `matrix` indexes several parallel arrays, each bounded on its own, so an index past one of them
// shows a default there and does not hide the others.
void drawMatrixBlock(const Workload& w, uint16_t matrix, const char* which) {
    const DrawData& d = w.drawData;
    ImGui::Text("%s matrix segmented address: 0x%08X", which, entryOr(d.worldTransformSegmentedAddresses, matrix));
    ImGui::Text("%s matrix physical address: 0x%08X", which, entryOr(d.worldTransformPhysicalAddresses, matrix));
    ImGui::Text("%s matrix group:", which);
    ImGui::Indent();
    // The fallback has to be an index that fails the test below. With the usual zero, a matrix
    // without a group entry would be shown as belonging to group 0.
    const uint32_t group = entryOr(d.worldTransformGroups, matrix, UINT32_MAX);
    if (group < d.transformGroups.size()) {
        drawTransformGroupLine(d.transformGroups[group]);
    }
    ImGui::Unindent();
    ImGui::Text("%s matrix:", which);
    ImGui::Indent();
    const Matrix4 m = entryOr(d.worldTransforms, matrix);
    for (int r = 0; r < 4; r++) {
        ImGui::Text("%f %f %f %f", m[r][0], m[r][1], m[r][2], m[r][3]);
    }
    ImGui::Unindent();
}

// Shows the two ends of the call's matrix index range. Matrices between them are not listed, and
// equal ends print the same matrix twice.
void drawMatrices(const Workload& w, const DrawCall& call) {
    if (!ImGui::TreeNode("Min/Max model matrix", "Min/Max model matrix: %u/%u", call.minTransform, call.maxTransform)) {
        return;
    }
    drawMatrixBlock(w, call.minTransform, "Min");
    drawMatrixBlock(w, call.maxTransform, "Max");
    ImGui::TreePop();
}

void drawTriangleContents(const Workload& w, const DrawCall& call) {
    if (!ImGui::TreeNode("Triangle contents")) {
        return;
    }
    const DrawData& d = w.drawData;
    // triangleIndexStart counts vertices, not triangles or floats, as it does in the picking code.
    for (uint64_t m = call.triangleIndexStart; m < uint64_t(call.triangleIndexStart) + 3ull * call.triangleCount; m++) {
        // Tests the last element read from each stream. For vertex 10 these are position 43,
        // texture coordinate 21 and colour 43; the first stream to fall short ends the list.
        if (4 * m + 3 >= d.rawPositions.size() || 2 * m + 1 >= d.rawTexcoords.size() ||
            4 * m + 3 >= d.rawColors.size()) {
            break;
        }
        const float* p = &d.rawPositions[4 * m];
        const float* t = &d.rawTexcoords[2 * m];
        const float* c = &d.rawColors[4 * m];
        ImGui::Text("#%u: POS %0.3f %0.3f %0.3f %0.3f TC %0.3f %0.3f COL %0.3f %0.3f %0.3f %0.3f", uint32_t(m), p[0],
                    p[1], p[2], p[3], t[0], t[1], c[0], c[1], c[2], c[3]);
    }
    ImGui::TreePop();
}

void drawCombine(const DrawCall& call) {
    // The ID is the fixed first string and the label only displays the values, so the node stays
    // open when they change. The mode nodes below work the same way.
    if (!ImGui::TreeNode("Combine", "Combine: %u %u", call.ccL, call.ccH)) {
        return;
    }
    // Both cycles are written out whatever cycle type the call uses; that type is shown under the
    // high mode word.
    for (uint32_t cycle = 0; cycle < 2; cycle++) {
        ImGui::Text("Cycle #%u:", cycle);
        ImGui::Indent();
        const std::string color = combinerFormulaText(call.ccL, call.ccH, cycle, CombinerChannel::Color);
        const std::string alpha = combinerFormulaText(call.ccL, call.ccH, cycle, CombinerChannel::Alpha);
        ImGui::Text("Color: %s", color.c_str());
        ImGui::Text("Alpha: %s", alpha.c_str());
        ImGui::Unindent();
    }
    ImGui::TreePop();
}

void drawOtherModeLow(const DrawCall& call) {
    if (!ImGui::TreeNode("Other mode low", "Other mode low: %u", call.omL)) {
        return;
    }
    // These tables are indexed by two masked bits, so each needs all four entries: the "UNKNOWN"
    // at 2 keeps G_AC_DITHER at 3.
    static const char* const compare[] = {"G_AC_NONE", "G_AC_THRESHOLD", "UNKNOWN", "G_AC_DITHER"};
    static const char* const coverage[] = {"CVG_DST_CLAMP", "CVG_DST_WRAP", "CVG_DST_FULL", "CVG_DST_SAVE"};
    static const char* const zmodes[] = {"ZMODE_OPA", "ZMODE_INTER", "ZMODE_XLU", "ZMODE_DEC"};
    const uint32_t l = call.omL;
    const auto bit = [l](uint32_t n) { return int((l >> n) & 1); };
    ImGui::Text("Alpha compare: %s", compare[l & 3]);
    ImGui::Text("Coverage destination: %s", coverage[(l >> 8) & 3]);
    ImGui::Text("Coverage multiply alpha: %d", bit(12));
    ImGui::Text("Alpha coverage select: %d", bit(13));
    ImGui::Text("Color on coverage: %d", bit(7));
    ImGui::Text("Anti-aliasing enabled: %d", bit(3));
    ImGui::Text("Z source: %s", bit(2) ? "G_ZS_PRIM" : "G_ZS_PIXEL");
    ImGui::Text("Z compare: %d", bit(4));
    ImGui::Text("Z update: %d", bit(5));
    ImGui::Text("Z mode: %s", zmodes[(l >> 10) & 3]);
    ImGui::Text("Force blender: %d", bit(14));
    // The text depends on both mode words. Each indented line opens and closes its own indent, so
    // none is left over for the next line or node.
    for (const BlenderLine& line : blenderLines(call.omL, call.omH)) {
        if (line.indented) {
            ImGui::Indent();
        }
        ImGui::Text("%s", line.text.c_str());
        if (line.indented) {
            ImGui::Unindent();
        }
    }
    ImGui::TreePop();
}

void drawOtherModeHigh(const DrawCall& call) {
    if (!ImGui::TreeNode("Other mode high", "Other mode high: %u", call.omH)) {
        return;
    }
    // A two-bit field of the high mode word: where it starts and a name for each of its four
    // values.
    struct Field {
        const char* heading;
        uint32_t shift;
        const char* names[4];
    };
    static const Field fields[] = {
        {"Cycle type:", 20, {"G_CYC_1CYCLE", "G_CYC_2CYCLE", "G_CYC_COPY", "G_CYC_FILL"}},
        {"Texture filtering:", 12, {"G_TF_POINT", "Unknown", "G_TF_BILERP", "G_TF_AVERAGE"}},
        {"Texture detail:", 17, {"G_TD_CLAMP", "G_TD_SHARPEN", "G_TD_DETAIL", "G_TD_SHARPEN | G_TD_DETAIL"}},
        {"Texture LUT:", 14, {"G_TT_NONE", "Unknown", "G_TT_RGBA16", "G_TT_IA16"}},
        {"Alpha Dither:", 4, {"G_AD_PATTERN", "G_AD_NOTPATTERN", "G_AD_NOISE", "G_AD_DISABLE"}},
        {"RGB Dither:", 6, {"G_CD_MAGICSQ", "G_CD_BAYER", "G_CD_NOISE", "G_CD_DISABLE"}},
    };
    const uint32_t h = call.omH;
    for (const Field& field : fields) {
        ImGui::Text("%s", field.heading);
        ImGui::SameLine();
        // The mask keeps the index within the four names. For 0x102000, shift 20 gives 1,
        // G_CYC_2CYCLE, and shift 12 gives 2, G_TF_BILERP.
        ImGui::Text("%s", field.names[(h >> field.shift) & 3]);
    }
    ImGui::Text("Combiner key: %s", (h >> 8) & 1 ? "G_CK_KEY" : "G_CK_NONE");
    ImGui::Text("Texture LOD: %s", (h >> 16) & 1 ? "G_TL_LOD" : "G_TL_TILE");
    ImGui::Text("Texture perspective: %s", (h >> 19) & 1 ? "G_TP_PERSP" : "G_TP_NONE");
    ImGui::TreePop();
}

void drawGeometryMode(const DrawCall& call) {
    if (!ImGui::TreeNode("Geometry mode", "Geometry mode: %u", call.geometryMode)) {
        return;
    }
    const uint32_t g = call.geometryMode;
    const auto bit = [g](uint32_t n) { return int((g >> n) & 1); };
    ImGui::Text("Lighting: %d", bit(17));
    ImGui::Text("Point lighting: %d", bit(22));
    ImGui::Text("Texture gen: %d", bit(18));
    ImGui::Text("Texture gen linear: %d", bit(19));
    ImGui::Text("Fog: %d", bit(16));
    // The cull and smooth shading bits are found through masks carried by the call, not at fixed
    // positions like the others. The cull value is printed where it sits in the word, unshifted,
    // so it is not a 0 to 3 code.
    ImGui::Text("Cull flags: %u", g & call.cullBothMask);
    ImGui::Text("Shading: %u", uint32_t(bit(2)));
    ImGui::Text("Shading smooth: %u", (g & call.smoothShadingMask) != 0 ? 1u : 0u);
    ImGui::TreePop();
}

// `at` has to name an existing pair and projection, since both are indexed unchecked, and `call`
// is expected to be the one it names.
void drawCallBody(DebuggerFrame& frame, const CallIndices& at, DrawCall& call) {
    const FramebufferPair& pair = frame.workload.fbPairs[at.pair];
    const Projection& projection = pair.projections[at.projection];
    if (ImGui::Button("Create draw call mod")) {
        // The key is filled before the flag is raised, so whoever acts on createPreset finds this
        // call's values in presetKey.
        fillDrawCallKey(frame.workload, call, frame.presetKey);
        frame.createPreset = true;
    }
    drawAttributes(call.changedAttributes);
    if (projection.type == Projection::Rectangle) {
        drawRectangle(call);
    }
    ImGui::Separator();
    ImGui::Text("Triangle count: %u", call.triangleCount);
    // The same split as in picking: calls with a view projection read indexed vertices and world
    // matrices, the others read the raw triangle streams directly.
    if (projection.usesViewProjection()) {
        ImGui::Text("Face Indices Start: %u", call.faceIndicesStart);
        drawVertexContents(frame.workload, call);
        drawMatrices(frame.workload, call);
        ImGui::Separator();
    } else {
        drawTriangleContents(frame.workload, call);
    }
    drawTextures(frame, call);
    drawCombine(call);
    drawOtherModeLow(call);
    drawOtherModeHigh(call);
    drawGeometryMode(call);
    drawColors(call, pair);
    // Both buttons are submitted before either result is tested. Joined in one || expression, a
    // click on the first would skip drawing the second for that frame.
    const bool pixel = ImGui::Button("Dump Pixel Shader");
    const bool vertex = ImGui::Button("Dump Vertex Shader");
    if (pixel || vertex) {
        dumpShader(call, pixel);
    }
}

} // namespace

// Format 1 has no name in the table, so it falls through to "Unknown (1)", as does anything from 5
// up.
std::string textureFormatName(uint32_t format) {
    static const char* const names[] = {"G_IM_FMT_RGBA", nullptr, "G_IM_FMT_CI", "G_IM_FMT_IA", "G_IM_FMT_I"};
    return format < 5 && names[format] != nullptr ? names[format] : unknown(format);
}

std::string pixelSizeName(uint32_t size) {
    static const char* const names[] = {"G_IM_SIZ_4b", "G_IM_SIZ_8b", "G_IM_SIZ_16b", "G_IM_SIZ_32b"};
    return size < 4 ? names[size] : unknown(size);
}

// Bit 0 is mirror and bit 1 is clamp, so 3 is both and 0 is plain wrapping.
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
    // The key is reused between calls. Without the reset, a call with one tile would keep the
    // later hashes of the call before it.
    std::fill(std::begin(key.tmemHashes), std::end(key.tmemHashes), 0);
    // Tiles past the key's slots are left out. A tile outside the workload leaves its slot at
    // zero, and the others keep their own positions.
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

// Finds the tile's texture, asks for a file and writes the texture's bytes unchanged. chooseFile
// runs only when a texture was found, so a missing one opens no dialog. The result is false for a
// missing texture, an empty path or a stream error.
bool dumpTileTMEM(TextureCache& cache, uint64_t hash, uint64_t workloadId,
                  const std::function<std::filesystem::path()>& chooseFile) {
    // The slot stays valid while the cache is locked.
    cache.incrementLock();
    uint32_t slot = 0;
    // The lookup fills `slot`, so getTextureByIndex may run only after it has succeeded.
    const Texture* texture = cache.useTextureForTile(hash, workloadId, slot) ? cache.getTextureByIndex(slot) : nullptr;
    bool written = false;
    if (texture != nullptr) {
        const std::filesystem::path path = chooseFile();
        if (!path.empty()) {
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file.write(reinterpret_cast<const char*>(texture->bytes.data()), std::streamsize(texture->bytes.size()));
            // The stream tests false if the file could not be opened or the write failed.
            written = bool(file);
        }
    }
    // Balances the lock taken above. There is no early return between the two, and a new one would
    // leave the cache locked; the lock also covers the time the dialog is open, since `texture` is
    // still read afterwards.
    cache.decrementLock();
    return written;
}

// Draws one call as a collapsible header. `at` is indexed unchecked, so the caller has to pass
// indices that exist in the workload.
void drawDrawCall(DebuggerFrame& frame, const CallIndices& at, bool projectionHovered, bool revealedProjection) {
    DebuggerState& d = frame.debugger;
    DrawCall& call = frame.workload.fbPairs[at.pair].projections[at.projection].drawCalls[at.call];
    if (d.revealSelection) {
        const bool selected = revealedProjection && at.call == d.selectedCall;
        // During a reveal each call's header is forced, the selected one open and the others
        // closed. At other times the user's own choice stands.
        ImGui::SetNextItemOpen(selected);
        if (selected) {
            ImGui::SetScrollHereY(0.0f);
        }
    }
    // The label is also the ImGui ID, and "Call #0" recurs in each projection, so the caller needs
    // a separate ID scope for each of them.
    const std::string label = "Call #" + std::to_string(at.call);
    const bool open = ImGui::CollapsingHeader(label.c_str());
    // IsItemHovered refers to the last item submitted, so it has to be asked before the body adds
    // more. Hovering the projection tints all of its calls this way.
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
