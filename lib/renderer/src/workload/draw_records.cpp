/*
 * Hashes a framebuffer tile and turns attribute bits and end reasons into readable text.
 */
#include "workload/draw_records.h"

#include <xxhash.h>

namespace Glint {

uint64_t FramebufferTile::hash() const {
    // Hashing raw bytes works because the fields fill all 32 bytes. The named padding is zero by
    // default; writing to it would make tiles with otherwise equal fields hash differently.
    return XXH3_64bits(this, sizeof(*this));
}

// Takes the raw bit number, so any value is accepted. Some defined attributes have no case here,
// such as PrimDepth (22), and also give "Unknown".
const char* drawAttributeName(uint32_t bit) {
    switch (bit) {
        case 0:
            return "Zero";
        case 1:
            return "UID";
        case 2:
            return "Tris";
        case 5:
            return "Scissor";
        case 7:
            return "Combine";
        case 8:
            return "Texture";
        case 9:
            return "OtherMode";
        case 11:
            return "GeometryMode";
        case 12:
            return "PrimColor";
        case 13:
            return "EnvColor";
        case 14:
            return "FogColor";
        case 15:
            return "FillColor";
        case 16:
            return "BlendColor";
        case 18:
            return "Lights";
        case 26:
            return "Extended";
        default:
            return "Unknown";
    }
}

// EndReason::None and values outside the enum share the fallback text.
const char* endReasonText(uint32_t reason) {
    switch (static_cast<EndReason>(reason)) {
        case EndReason::ColorSampled:
            return "The next framebuffer pair samples from this color image.";
        case EndReason::DepthSampled:
            return "The next framebuffer pair samples from this depth image.";
        case EndReason::ColorChanged:
            return "The color image was changed.";
        case EndReason::DepthChanged:
            return "The depth image was changed.";
        case EndReason::ListsProcessed:
            return "All display lists were processed.";
        default:
            return "No valid reason provided.";
    }
}

} // namespace Glint
