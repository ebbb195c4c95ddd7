// The video interface's register snapshot with its derived values, the crop
// insets read from BRX_CROP, the VI history and the output viewport that fits
// the picture into the swap chain.
#pragma once

#include <array>
#include <cstdint>

#include "strata/render_records.h"

namespace Glint {

struct VIRect {
    float x = 0.0f;
    float y = 0.0f;
    float width = 0.0f;
    float height = 0.0f;
};

struct VIResolution {
    uint32_t width = 0;
    uint32_t height = 0;
};

// The fourteen VI words in the console's register order (the OS layer's
// cells keep the same order, so a snapshot is a copy of its words).
struct VIRegisters {
    uint32_t status = 0;
    uint32_t origin = 0;
    uint32_t width = 0;
    uint32_t intr = 0;
    uint32_t vCurrent = 0;
    uint32_t burst = 0;
    uint32_t vSync = 0;
    uint32_t hSync = 0;
    uint32_t leap = 0;
    uint32_t hStart = 0;
    uint32_t vStart = 0;
    uint32_t vBurst = 0;
    uint32_t xScale = 0;
    uint32_t yScale = 0;

    static VIRegisters fromWords(const std::array<uint32_t, 14>& words);
    std::array<uint32_t, 14> words() const;

    static VIRect uncroppedRect();
    static VIRect croppedRect();
    float gamma() const;
    bool sameOutputGeometry(const VIRegisters& other) const;
    bool isDisplayActive() const;
    bool differsFrom(const VIRegisters& other) const;
    uint32_t framebufferPixelSize() const;
    uint32_t framebufferAddress() const;
    VIResolution videoResolution() const;
    float horizontalScale() const;
    float verticalScale() const;
    float horizontalOffset() const;
    float verticalOffset() const;

    bool operator==(const VIRegisters&) const = default;
};
static_assert(sizeof(VIRegisters) == 14 * 4);

struct CropInsets {
    float left = 4.0f;
    float top = 4.0f;
    float right = 4.0f;
    float bottom = 8.0f;
};

// Parses a BRX_CROP text: four numbers, or one for all four; anything else
// (null included) gives the defaults.
CropInsets parseCropInsets(const char* text);

// The insets of this run: BRX_CROP read once, on first use, thread-safely.
const CropInsets& loadCropInsets();

class VIHistory {
public:
    void push(const VIRegisters& snapshot, uint32_t value);
    void pushFrameInterval(uint32_t count);
    uint32_t gameFramerate() const;
    const VIRegisters& current() const;
    uint32_t currentValue() const;
    // Snapshot i of the three in storage order, and the value pushed with it.
    const VIRegisters& registersAt(uint32_t i) const { return entries_[i % 3].registers; }
    uint32_t valueAt(uint32_t i) const { return entries_[i % 3].value; }

private:
    struct Entry {
        VIRegisters registers;
        uint32_t value = 0;
    };
    std::array<Entry, 3> entries_{};
    std::array<uint32_t, 3> counts_{};
    int32_t index_ = 0;
    int32_t countIndex_ = 0;
};

struct VIOutputViewport {
    strata::RenderViewport viewport;
    strata::RenderRect scissor;
};

// Fits the picture into a swapWidth x swapHeight target; the crop insets hide
// the border through the scissor without moving the picture.
VIOutputViewport computeVIOutputViewport(uint32_t swapWidth, uint32_t swapHeight, const VIRegisters& vi, float scaleX,
                                         float scaleY, uint32_t divisor, bool removeBlackBorders, const VIRect& crop);
VIOutputViewport computeVIOutputViewport(uint32_t swapWidth, uint32_t swapHeight, const VIRegisters& vi, float scaleX,
                                         float scaleY, uint32_t divisor, bool removeBlackBorders);

} // namespace Glint
