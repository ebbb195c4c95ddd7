/*
 * Hashes a shader description, writes one out as shader source assignments and reports the
 * multisampling request.
 */
#include "raster/shader_description.h"

#include <cstdio>

#include <xxhash.h>

#include "raster/raster_shader.h"
#include "shaders/multisampling.h"
#include "xlate/trace_counter.h"

namespace Glint {

uint64_t ShaderDescription::hash() const {
    // The record is five 32-bit words without padding, so equal descriptions have equal bytes and
    // equal hashes.
    return XXH3_64bits(this, sizeof(ShaderDescription));
}

std::string RasterShader::writeRenderParams(const ShaderDescription& d) {
    // The order is the HLSL path's, not the record's.
    std::string text = "RenderParams rp;";
    // Appends one assignment: an omL of 16 becomes "rp.omL = 16U;".
    const auto field = [&](const char* name, uint32_t value, const char* suffix) {
        text += name;
        text += std::to_string(value);
        text += suffix;
    };
    field("rp.omL = ", d.omL, "U;");
    field("rp.omH = ", d.omH, "U;");
    field("rp.ccL = ", d.ccL, "U;");
    field("rp.ccH = ", d.ccH, "U;");
    field("rp.flags = ", d.flags, ";");
    return text;
}

// The requested count goes into the message and nowhere else; no member is set from it.
Multisampling::Multisampling(uint32_t requestedSampleCount, bool) {
    static xlate::TraceOnce said;
    if (said.first()) {
        std::fprintf(stderr, "[brx][msaa] requested sampleCount=%d (forcing 1; see resolve workaround)\n",
                     int(requestedSampleCount));
    }
}

} // namespace Glint
