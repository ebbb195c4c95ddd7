// The renderer's switches that are never written to a file: what to emulate
// of the console, and the enhancements over it. The renderer context and the
// inspector edit them; set-up publishes them to the render threads.
#pragma once

#include <cstdint>

namespace Glint {

struct EmulatorConfiguration {
    bool postBlendNoise = true;
    bool postBlendNoiseNegative = false;
    bool renderToRAM = true;
    bool copyWithGPU = true;

    bool operator==(const EmulatorConfiguration&) const = default;
};

struct EnhancementConfiguration {
    enum class PresentationMode : uint32_t { Console, SkipBuffering, PresentEarly };

    bool reinterpretFixULS = true;
    PresentationMode presentationMode = PresentationMode::Console;
    bool removeBlackBorders = true;
    bool fixRectLR = true;
    bool forceBranch = false;
    bool fixBilerpMismatch = true;
    bool framebufferFastPath = true;
    bool scaleLOD = false;

    bool operator==(const EnhancementConfiguration&) const = default;
};

} // namespace Glint
