/*
 * Turns raw VI register words into a picture size, a framebuffer address, gamma and scales, and
 * fits that picture into a swap chain. The register methods work on one snapshot and change
 * nothing in it. The crop insets are the state shared by the whole process: they are read from the
 * environment once and reach the viewport through croppedRect. VIHistory keeps two separate rings
 * of three, one for snapshots and one for frame intervals.
 */
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "vi/vi.h"

namespace Glint {

VIRegisters VIRegisters::fromWords(const std::array<uint32_t, 14>& words) {
    VIRegisters registers;
    // No field is named in this copy, so moving one in the struct would silently change what each
    // word means.
    std::memcpy(&registers, words.data(), sizeof(registers));
    return registers;
}

std::array<uint32_t, 14> VIRegisters::words() const {
    std::array<uint32_t, 14> result{};
    std::memcpy(result.data(), this, sizeof(*this));
    return result;
}

VIRect VIRegisters::uncroppedRect() {
    return {0.0f, 0.0f, 1.0f, 1.0f};
}

VIRect VIRegisters::croppedRect() {
    const CropInsets& c = loadCropInsets();
    // Insets are in units of a 320x240 picture, the result in fractions of it. The defaults give x
    // 0.0125, y 0.0167, width 0.975 and height 0.95.
    return {c.left / 320.0f, c.top / 240.0f, 1.0f - (c.left + c.right) / 320.0f, 1.0f - (c.top + c.bottom) / 240.0f};
}

float VIRegisters::gamma() const {
    return (status & 0x08) != 0 ? 1.0f / 2.2f : 1.0f;
}

bool VIRegisters::sameOutputGeometry(const VIRegisters& other) const {
    // The masks keep the two fields of each word and ignore the other bits. Origin and status are
    // not compared, so swapping framebuffers leaves the geometry the same.
    return width == other.width && (hStart & 0x03FF03FF) == (other.hStart & 0x03FF03FF) &&
           (vStart & 0x03FF03FF) == (other.vStart & 0x03FF03FF) &&
           (xScale & 0x0FFF0FFF) == (other.xScale & 0x0FFF0FFF) && (yScale & 0x0FFF0FFF) == (other.yScale & 0x0FFF0FFF);
}

bool VIRegisters::isDisplayActive() const {
    return ((hStart >> 16) & 0x3FF) != 0 && (status & 3) != 0;
}

bool VIRegisters::differsFrom(const VIRegisters& other) const {
    return words() != other.words();
}

uint32_t VIRegisters::framebufferPixelSize() const {
    const uint32_t type = status & 3;
    // A size code, not a byte count: 2 is two bytes a pixel and 3 is four, as the shift in
    // framebufferAddress shows.
    return type < 2 ? 0 : type;
}

uint32_t VIRegisters::framebufferAddress() const {
    const uint32_t type = status & 3;
    // Types 0 and 1 have no pixel size. Leaving here also keeps type - 1 below from wrapping for
    // type 0.
    if ((type & 2) == 0) {
        return origin;
    }
    const uint32_t line = width << (type - 1);
    const bool serrate = (status & 0x40) != 0;
    // Steps origin back one line, or two in the odd field of a serrated mode. With width 320 and
    // type 2 a line is 0x280 bytes, so origin 0x100280 gives 0x100000. An origin smaller than the
    // step is returned as it is, since the subtraction would wrap.
    const uint32_t back = (serrate && (vCurrent & 1) != 0) ? 2 * line : line;
    return origin < back ? origin : origin - back;
}

VIResolution VIRegisters::videoResolution() const {
    uint32_t w = width;
    if ((status & 0x40) != 0) {
        const int32_t hDelta = static_cast<int32_t>(hStart & 0x3FF) - static_cast<int32_t>((hStart >> 16) & 0x3FF);
        const uint32_t xs = xScale & 0xFFF;
        // Halves the width when the scaled span shows clearly less than a full line. Width 640,
        // span 640 and scale 512 compare 341.3 with 320 and give 320; scale 1024 compares 341.3
        // with 640 and keeps 640.
        if (static_cast<float>(w) / 1.875f > static_cast<float>(hDelta) * static_cast<float>(xs) / 1024.0f) {
            w = width >> 1;
        }
    }
    if (w == 0 || width == 0) {
        return {};
    }
    const int32_t vDelta = static_cast<int32_t>(vStart & 0x3FF) - static_cast<int32_t>((vStart >> 16) & 0x3FF);
    const float ys = static_cast<float>(yScale & 0xFFF);
    const float ratio = static_cast<float>(w) / static_cast<float>(width);
    // The vertical span counts half-lines, hence the 2. A span of 474 at scale 1024 with the full
    // width gives 237. A zero scale makes the divisor infinite and the height 0, which returns an
    // empty size, as a negative span does.
    const long h = lroundf(static_cast<float>(vDelta) / (2.0f * (1024.0f / ys) * ratio));
    if (h <= 0) {
        return {};
    }
    // Goes to a multiple of four after adding two: 237 becomes 239 / 4 = 59.75, rounded to 60, so
    // 240.
    const long rounded = 4 * lroundf(static_cast<float>(h + 2) * 0.25f);
    return {w, static_cast<uint32_t>(rounded)};
}

float VIRegisters::horizontalScale() const {
    // The low 12 bits are a step in 1/1024 units, and the scale is its inverse: 0x200 gives 2.0.
    return 1024.0f / static_cast<float>(xScale & 0xFFF);
}
float VIRegisters::verticalScale() const {
    return 1024.0f / static_cast<float>(yScale & 0xFFF);
}
float VIRegisters::horizontalOffset() const {
    // The offset sits in the upper half in the same units: 0x200 gives 0.5.
    return static_cast<float>((xScale >> 16) & 0xFFF) / 1024.0f;
}
float VIRegisters::verticalOffset() const {
    return static_cast<float>((yScale >> 16) & 0xFFF) / 1024.0f;
}

CropInsets parseCropInsets(const char* text) {
    CropInsets insets;
    if (text == nullptr) {
        return insets;
    }
    float v[4] = {};
    const int read = std::sscanf(text, "%f,%f,%f,%f", &v[0], &v[1], &v[2], &v[3]);
    // Two or three numbers match neither case and keep the defaults: "8" sets all four to 8, "8,4"
    // changes nothing.
    if (read == 4) {
        insets = {v[0], v[1], v[2], v[3]};
    } else if (read == 1) {
        insets = {v[0], v[0], v[0], v[0]};
    }
    return insets;
}

const CropInsets& loadCropInsets() {
    static std::once_flag once;
    static CropInsets insets;
    std::call_once(once, [] { insets = parseCropInsets(std::getenv("BRX_CROP")); });
    return insets;
}

void VIHistory::push(const VIRegisters& snapshot, uint32_t value) {
    // Moves on before writing, so index_ names the newest entry. Until the first push, current()
    // returns a zeroed snapshot.
    index_ = (index_ + 1) % 3;
    entries_[index_] = {snapshot, value};
}

void VIHistory::pushFrameInterval(uint32_t count) {
    countIndex_ = (countIndex_ + 1) % 3;
    counts_[countIndex_] = count;
}

uint32_t VIHistory::gameFramerate() const {
    const uint32_t n = counts_[0];
    // A rate is given only when all three intervals agree, so it stays 0 until three pushes and
    // after a change. An interval of 2 gives 30, and 3 gives 20.
    if (n == 0 || counts_[1] != n || counts_[2] != n) {
        return 0;
    }
    return 60 / n;
}

const VIRegisters& VIHistory::current() const {
    return entries_[index_].registers;
}
uint32_t VIHistory::currentValue() const {
    return entries_[index_].value;
}

VIOutputViewport computeVIOutputViewport(uint32_t swapWidth, uint32_t swapHeight, const VIRegisters& vi, float scaleX,
                                         float scaleY, uint32_t divisor, bool removeBlackBorders, const VIRect& crop) {
    float mx = 320.0f;
    float my = 240.0f;
    if (removeBlackBorders) {
        // Same 4:3 proportions; a zero video height would leave nothing to fit.
        const float h = static_cast<float>(vi.videoResolution().height);
        if (h > 0.0f) {
            mx = h * 1.3333334f;
            my = h;
        }
    }
    const float d = static_cast<float>(divisor == 0 ? 1 : divisor);
    const float csx = scaleX * mx / d;
    const float csy = scaleY * my / d;
    const float W = static_cast<float>(swapWidth);
    const float H = static_cast<float>(swapHeight);
    // Takes the smaller of the two ratios so the whole picture fits. At 1920x1080 and scale 1, K
    // is 1080 / 240 = 4.5, giving a 1440x1080 viewport at x 240.
    const float K = (csx / csy < W / H) ? H / csy : W / csx;
    VIOutputViewport out;
    out.viewport = {W / 2.0f - csx / 2.0f * K, H / 2.0f - csy / 2.0f * K, csx * K, csy * K, 0.0f, 1.0f};
    // Crop edges go through the same centring and K as the viewport. In that example the default
    // left inset of 4 becomes 18 pixels, so the scissor runs from 258 to 1662 across and from 18
    // to 1044 down.
    out.scissor.left = static_cast<int32_t>(lroundf((crop.x * csx - csx / 2.0f) * K + W / 2.0f));
    out.scissor.top = static_cast<int32_t>(lroundf((crop.y * csy - csy / 2.0f) * K + H / 2.0f));
    out.scissor.right = static_cast<int32_t>(lroundf(((crop.x + crop.width) * csx - csx / 2.0f) * K + W / 2.0f));
    out.scissor.bottom = static_cast<int32_t>(lroundf(((crop.y + crop.height) * csy - csy / 2.0f) * K + H / 2.0f));
    return out;
}

VIOutputViewport computeVIOutputViewport(uint32_t swapWidth, uint32_t swapHeight, const VIRegisters& vi, float scaleX,
                                         float scaleY, uint32_t divisor, bool removeBlackBorders) {
    return computeVIOutputViewport(swapWidth, swapHeight, vi, scaleX, scaleY, divisor, removeBlackBorders,
                                   VIRegisters::croppedRect());
}

} // namespace Glint
