// Ten samplers of one filter, one per pair of U and V address modes.
#pragma once

#include <memory>

#include "strata/render_interface.h"

namespace Glint {

struct SamplerSet {
    // The first word names the U address mode, the second the V mode.
    std::unique_ptr<strata::RenderSampler> wrapWrap;
    std::unique_ptr<strata::RenderSampler> wrapMirror;
    std::unique_ptr<strata::RenderSampler> wrapClamp;
    std::unique_ptr<strata::RenderSampler> mirrorWrap;
    std::unique_ptr<strata::RenderSampler> mirrorMirror;
    std::unique_ptr<strata::RenderSampler> mirrorClamp;
    std::unique_ptr<strata::RenderSampler> clampWrap;
    std::unique_ptr<strata::RenderSampler> clampMirror;
    std::unique_ptr<strata::RenderSampler> clampClamp;
    std::unique_ptr<strata::RenderSampler> borderBorder;
};

// The members in declaration order, each with its U and V address modes.
using SamplerMember = std::unique_ptr<strata::RenderSampler> SamplerSet::*;
inline constexpr SamplerMember kSamplerMembers[10] = {
    &SamplerSet::wrapWrap,     &SamplerSet::wrapMirror,  &SamplerSet::wrapClamp, &SamplerSet::mirrorWrap,
    &SamplerSet::mirrorMirror, &SamplerSet::mirrorClamp, &SamplerSet::clampWrap, &SamplerSet::clampMirror,
    &SamplerSet::clampClamp,   &SamplerSet::borderBorder};

// Fills `set` with samplers of `filter`; anisotropy 16 when `anisotropy`.
void createSamplerSet(SamplerSet& set, strata::RenderDevice& device, strata::RenderFilter filter, bool anisotropy);
// Releases from borderBorder back to wrapWrap.
void releaseSamplerSet(SamplerSet& set);

} // namespace Glint
