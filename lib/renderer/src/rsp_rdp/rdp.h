// The renderer's model of the N64 rasteriser's state: images, the eight tile
// descriptors, other modes, combine, colours, convert and key, the scissor,
// and the RDP-list fields. It does not draw: every setter that changes a
// drawing attribute marks its draw-status bit on the State, which copies the
// attribute into the next draw call. Used only on the graphics thread.
#pragma once

#include <array>
#include <cstdint>

#include "interpreter/interpreter_state.h"
#include "math/fixed_point_rect.h"
#include "math/matrix.h"
#include "workload/draw_records.h"
#include "xlate/trace_counter.h"

namespace Glint {

class State;
struct GBI;

// Alignment of display-list rectangles or of SetScissor. Origins are
// fractions of the colour-image width (o / 256); 2048 and above mean none.
struct AlignRecord {
    uint16_t originLeft = 0x800;
    uint16_t originRight = 0x800;
    int32_t offsetLeft = 0;
    int32_t offsetTop = 0;
    int32_t offsetRight = 0;
    int32_t offsetBottom = 0;
    int32_t minX = INT32_MIN;
    int32_t minY = INT32_MIN;
    int32_t maxX = INT32_MAX;
    int32_t maxY = INT32_MAX;
};

// The 10.2 bounds of screen points: trunc(x x 4) for the upper left and
// ceil(x) x 4 for the lower right. Coordinates that are not finite (a
// vertex at w 0) or lie far off screen are held to +-2^24 pixels first.
struct ScreenBounds {
    FixedPointRect rect = FixedPointRect::makeNull();

    void add(float x, float y);
};

class RDP {
public:
    static constexpr int kStackDepth = 16;
    static constexpr uint32_t kTileCount = 8;
    static constexpr uint32_t kOriginNone = 0x800;

    // Zeroed TMEM, tiles and images, then the initial state.
    explicit RDP(State* state);

    // Every stack index 1, colours, modes and keys 0, the scissor at
    // 2048 x 2048 pixels, alignments at their defaults.
    void setInitialState();
    // Run at every full sync: only the extended alignment and flags.
    void resetExtended();

    // RDRAM addresses as the commands give them: masked to 24 bits, or to
    // 31 with extended addressing and bit 31 set. False when the result lies
    // outside the RDRAM window (the command is skipped).
    bool maskAddress(uint32_t address, uint32_t& masked) const;

    void setColorImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setDepthImage(uint32_t address);
    void setTextureImage(uint8_t fmt, uint8_t siz, uint16_t width, uint32_t address);
    void setCombine(uint64_t combine);
    void setTile(uint8_t tile, uint8_t fmt, uint8_t siz, uint16_t line, uint16_t tmem, uint8_t palette, uint8_t cmt,
                 uint8_t maskt, uint8_t shiftt, uint8_t cms, uint8_t masks, uint8_t shifts);
    void setTileSize(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void setTileReplacement(uint8_t tile, uint64_t hash);
    void clearTileReplacement(uint8_t tile);
    void setOtherMode(uint32_t high, uint32_t low);
    void setEnvColor(uint32_t rgba);
    void setPrimColor(uint8_t lodFraction, uint8_t minLevel, uint32_t rgba);
    void setPrimDepth(uint16_t z, uint16_t dz);
    void setBlendColor(uint32_t rgba);
    void setFogColor(uint32_t rgba);
    void setFillColor(uint32_t color);
    void setConvert(const std::array<int32_t, 6>& k);
    void setKeyR(uint32_t center, uint32_t scale, uint32_t width);
    void setKeyGB(uint32_t centerG, uint32_t scaleG, uint32_t widthG, uint32_t centerB, uint32_t scaleB);
    void setRectAlign(const AlignRecord& align) { rectAlign = align; }
    void setScissorAlign(const AlignRecord& align) { scissorAlign = align; }
    void setRectFlag(uint8_t flag) { rectFlag = flag; }
    void setExtendedFlag0(bool on);
    void setExtendedFlags12(uint32_t value);
    void setExtendedFlag3(bool on);
    // SetScissor with the scissor alignment, or with a given one.
    void setScissor(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void setScissorExtended(uint8_t mode, int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align);
    // Before a draw: when the colour or depth image changed, the current
    // pair ends (colour changes first) and a pair for the new images starts.
    void updateFramebufferPair();
    // Installs the RDP-only command table of RDP-list mode.
    void setGBI(const GBI& gbi) { rdpList.rdpOnlyGBI = &gbi; }

    // Rectangles and raw triangles (rdp_rectangles.cpp). Coordinates in
    // 10.2; s and t S10.5, dsdx and dtdy S5.10.
    void fillRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry);
    void fillRectExtended(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, const AlignRecord& align);
    void texRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t, int16_t dsdx,
                 int16_t dtdy, bool flip);
    void texRectExtended(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, uint8_t tile, int16_t s, int16_t t,
                         int16_t dsdx, int16_t dtdy, bool flip, const AlignRecord& align);
    // One rectangle draw call of its own.
    void drawRect(int32_t ulx, int32_t uly, int32_t lrx, int32_t lry, int16_t s, int16_t t, int16_t dsdx, int16_t dtdy,
                  bool flip, const AlignRecord& align);
    // `count` triangles: 12 position, 6 texture-coordinate and 12 colour
    // floats each.
    void drawTriangle(uint32_t count, const float* positions, const float* texcoords, const float* colors, uint8_t tile,
                      uint8_t levels);
    // One raw triangle command of an RDP list (0x08 to 0x0F, its whole
    // length at `command`), rebuilt into three vertices (rdp_triangles.cpp).
    void drawRawTriangle(const uint8_t* command);
    // Grows the texture-coordinate bounds of the call tiles of the draw call
    // under construction; nothing while it has none.
    void extendTileCoordinates(float s, float t);
    // Merges the scissor into the current pair's union and the part of
    // `drawn` inside it into the drawn colour (and depth) rectangle; nothing
    // under an inverted scissor.
    void growDrawnRectangles(const FixedPointRect& drawn, bool depthUpdate);

    // TMEM loads (rdp_loads.cpp): recorded into the workload here, copied
    // into TMEM only when the full sync replays them. Coordinates 10.2;
    // LoadBlock's in texels with dxt 1.11.
    void loadTile(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void loadBlock(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t dxt);
    void loadTLUT(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    // The replay of one load from RDRAM as it is now; it becomes the last
    // load of its TMEM word.
    void replayLoad(const LoadOperation& load);
    // A load reading what the current pair drew ends the pair, so that the
    // next pair samples it.
    void checkLoadOverlap(uint64_t start, uint64_t end);
    // The replacement hash of a LoadTile of that region with four object
    // values, and whether the texture cache has a replacement for it; false
    // (no hash) for reversed coordinates or a region past RDRAM.
    bool hashTileLoad(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt, uint8_t b1, uint8_t b2,
                      uint16_t h1, uint16_t h2, uint64_t& hash);

    // Whether a LoadTile of that region would read a framebuffer that maps
    // onto its texels; records nothing (the S2DEX backgrounds' fast path).
    bool loadTileFromFramebuffer(uint8_t tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);

    // Extended commands only: pushes mark nothing, pops mark the attribute.
    void pushCombine();
    void popCombine();
    void pushEnvColor();
    void popEnvColor();
    void pushPrimColor(); // with the LOD entry
    void popPrimColor();
    void pushBlendColor();
    void popBlendColor();
    void pushFogColor();
    void popFogColor();
    void pushFillColor();
    void popFillColor();
    void pushScissor(); // rectangle, mode and both origins
    void popScissor();

    // Tops of the stacks.
    uint64_t combine() const { return combineStack[combineIndex - 1]; }
    const Vector4& envColor() const { return envColorStack[envColorIndex - 1]; }
    const Vector4& primColor() const { return primColorStack[primColorIndex - 1]; }
    const Vector4& primLOD() const { return primLODStack[primColorIndex - 1]; }
    const Vector4& primDepth() const { return primDepthStack[primDepthIndex - 1]; }
    const Vector4& blendColor() const { return blendColorStack[blendColorIndex - 1]; }
    const Vector4& fogColor() const { return fogColorStack[fogColorIndex - 1]; }
    uint32_t fillColor() const { return fillColorStack[fillColorIndex - 1]; }
    const FixedPointRect& scissor() const { return scissorStack[scissorIndex - 1]; }
    uint8_t scissorMode() const { return scissorModeStack[scissorIndex - 1]; }

    std::array<uint8_t, 4096> tmem{};
    ImageRecord textureImage;
    std::array<TileDescriptor, kTileCount> tiles{};
    std::array<uint64_t, kTileCount> tileReplacement{};
    ImageRecord colorImage;
    bool colorImageChanged = false;
    uint32_t depthImageAddress = 0;
    bool depthImageChanged = false;
    AlignRecord rectAlign;
    AlignRecord scissorAlign;
    uint8_t rectFlag = 0;
    std::array<uint16_t, kStackDepth> scissorOriginLeftStack{};
    std::array<uint16_t, kStackDepth> scissorOriginRightStack{};
    uint32_t extendedDrawFlags = 0;
    std::array<LoadOperation, 512> loadOperationByTmem{};
    // Command lengths, the RDP-only table and the carry-over of RDP lists.
    RDPListState rdpList;
    State* state = nullptr;
    uint32_t otherModeL = 0;
    uint32_t otherModeH = 0;
    std::array<uint64_t, kStackDepth> combineStack{}; // first word low, second high
    std::array<Vector4, kStackDepth> envColorStack{};
    std::array<Vector4, kStackDepth> primColorStack{};
    std::array<Vector4, kStackDepth> primLODStack{}; // x fraction / 256, y level / 32
    std::array<Vector4, kStackDepth> primDepthStack{};
    std::array<Vector4, kStackDepth> blendColorStack{};
    std::array<Vector4, kStackDepth> fogColorStack{};
    std::array<uint32_t, kStackDepth> fillColorStack{};
    std::array<FixedPointRect, kStackDepth> scissorStack{};
    std::array<uint8_t, kStackDepth> scissorModeStack{};
    int combineIndex = 1;
    int envColorIndex = 1;
    int primColorIndex = 1; // the prim LOD shares it
    int primDepthIndex = 1;
    int blendColorIndex = 1;
    int fogColorIndex = 1;
    int fillColorIndex = 1;
    int scissorIndex = 1;
    std::array<int32_t, 6> convertK{};
    Vector4 keyCenter; // r, g, b / 255; the fourth lane is left alone
    Vector4 keyScale;

private:
    void mark(DrawAttribute attribute);
    bool setColor(std::array<Vector4, kStackDepth>& stack, int index, uint32_t rgba);
    // A load's coordinates into its tile; the tile index wrapped to 0..7.
    TileDescriptor& storeLoadCoordinates(uint8_t& tile, uint16_t uls, uint16_t ult, uint16_t lrs, uint16_t lrt);
    void recordLoad(LoadType type, uint8_t tile);
    void warnLoad(const char* text, uint32_t a, uint32_t b = 0, uint32_t c = 0);
    // The TMEM words a load fills forget what they tracked; with "Copy with
    // GPU", words filled from a framebuffer are tracked again, with a tile
    // copy of the rectangle when one maps (makeTile) onto its pixels.
    void trackLoad(const TileDescriptor& tile, uint32_t length, uint64_t start, uint64_t end, uint32_t lineWidth,
                   uint32_t rows, bool makeTile);

    mutable xlate::TraceOnce addressReport_;
};

} // namespace Glint
