// The embedded programs of the shader library, each as SPIR-V and as DXIL
// (empty where the build has no DirectX shader compiler).
#pragma once

#include <cstdint>
#include <span>

// Declares two functions for a program by pasting suffixes onto the symbol: fullscreenVS gives
// fullscreenVSSpirv() and fullscreenVSDxil(). The spans only view the bytes and do not own them.
// The expansion already ends each declaration with a semicolon, so the uses below have none.
#define GLINT_EMBEDDED_SHADER(symbol)                                                                                  \
    std::span<const uint8_t> symbol##Spirv();                                                                          \
    std::span<const uint8_t> symbol##Dxil();

// These functions are at global scope, and the shader library chooses between the two forms at run
// time. The CS, PS or VS at the end of a symbol goes with the entry point used there: CSMain,
// PSMain or VSMain. Programs with MS2, MS4 or MS8 are picked for that sample count. A new program
// needs its line before the macro is undefined.
GLINT_EMBEDDED_SHADER(fullscreenVS)
GLINT_EMBEDDED_SHADER(bicubicCS)
GLINT_EMBEDDED_SHADER(boxFilterCS)
GLINT_EMBEDDED_SHADER(composePS)
GLINT_EMBEDDED_SHADER(idleCS)
GLINT_EMBEDDED_SHADER(fbChangesClearCS)
GLINT_EMBEDDED_SHADER(fbChangesUploadCompareCS)
GLINT_EMBEDDED_SHADER(fbChangesUploadAllCS)
GLINT_EMBEDDED_SHADER(fbReinterpretCS)
GLINT_EMBEDDED_SHADER(fbWriteColorCS)
GLINT_EMBEDDED_SHADER(fbWriteDepthCS)
GLINT_EMBEDDED_SHADER(fbWriteDepthMSCS)
GLINT_EMBEDDED_SHADER(textureFilterCS)
GLINT_EMBEDDED_SHADER(histogramAverageCS)
GLINT_EMBEDDED_SHADER(histogramClearCS)
GLINT_EMBEDDED_SHADER(histogramSetCS)
GLINT_EMBEDDED_SHADER(luminanceHistogramCS)
GLINT_EMBEDDED_SHADER(rspModifyCS)
GLINT_EMBEDDED_SHADER(rspProcessCS)
GLINT_EMBEDDED_SHADER(rspSmoothNormalCS)
GLINT_EMBEDDED_SHADER(rspWorldCS)
GLINT_EMBEDDED_SHADER(textureCopyPS)
GLINT_EMBEDDED_SHADER(textureDecodeCS)
GLINT_EMBEDDED_SHADER(videoInterfacePS)
GLINT_EMBEDDED_SHADER(videoInterfacePixelPS)
GLINT_EMBEDDED_SHADER(fbChangesDrawColorPS)
GLINT_EMBEDDED_SHADER(fbChangesDrawDepthPS)
GLINT_EMBEDDED_SHADER(renderTargetCopyDepthToColorPS)
GLINT_EMBEDDED_SHADER(renderTargetCopyColorToDepthPS)
GLINT_EMBEDDED_SHADER(postProcessPS)
GLINT_EMBEDDED_SHADER(visualizationPS)
GLINT_EMBEDDED_SHADER(rspVertexTestZCS)
GLINT_EMBEDDED_SHADER(rspVertexTestZMSCS)
GLINT_EMBEDDED_SHADER(renderTargetCopyDepthToColorMS2PS)
GLINT_EMBEDDED_SHADER(renderTargetCopyColorToDepthMS2PS)
GLINT_EMBEDDED_SHADER(textureCopyMS2PS)
GLINT_EMBEDDED_SHADER(renderTargetCopyDepthToColorMS4PS)
GLINT_EMBEDDED_SHADER(renderTargetCopyColorToDepthMS4PS)
GLINT_EMBEDDED_SHADER(textureCopyMS4PS)
GLINT_EMBEDDED_SHADER(renderTargetCopyDepthToColorMS8PS)
GLINT_EMBEDDED_SHADER(renderTargetCopyColorToDepthMS8PS)
GLINT_EMBEDDED_SHADER(textureCopyMS8PS)

#undef GLINT_EMBEDDED_SHADER
