// The HLSL entry points of the DXIL raster build, and that build: the texts
// compiled as libraries and linked against the prebuilt raster libraries.
#include <span>
#include <stdexcept>

#include "raster/raster_shader.h"
#include "raster/shader_compiler.h"

// One vertex library serves smooth and flat shading, because the generated entry point absorbs the
// difference; the SPIR-V build picks a separate module for flat. Only the pixel stage has a
// multisampled variant.
std::span<const uint8_t> rasterSpecVSDxil();
std::span<const uint8_t> rasterSpecPSDxil();
std::span<const uint8_t> rasterSpecMSPSDxil();

namespace Glint {

namespace {

// Comes first in both stage texts, since the entry points and getRenderParams use RenderParams.
// The cc words precede the om words here, while the SPIR-V build numbers its constants with om
// first, so the order of one cannot be copied to the other.
constexpr const char* kPrelude = "uint select_uint(bool cond, uint val1, uint val2) {\r\n"
                                 "    return select(cond, val1, val2);\r\n"
                                 "}\r\n"
                                 "int select_int(bool cond, int val1, int val2) {\r\n"
                                 "    return select(cond, val1, val2);\r\n"
                                 "}\r\n"
                                 " typedef uint RenderFlags;\r\n"
                                 "    struct RenderParams {\r\n"
                                 "        uint ccL;\r\n"
                                 "        uint ccH;\r\n"
                                 "        uint omL;\r\n"
                                 "        uint omH;\r\n"
                                 "        RenderFlags flags;\r\n"
                                 "    };\r\n"
                                 "\r\n";

// RasterVS is declared without a body, which the link with the prebuilt library has to supply. It
// writes both colours in either case: for smooth shading oFlatColor is a local that is thrown
// away, for flat shading it becomes the extra output COLOR1.
std::string vertexEntry(bool smooth) {
    std::string text = "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out float2, out "
                       "float4, out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition : POSITION,   in "
                       "float2 iUV : TEXCOORD,   in float4 iColor : COLOR,   out float4 oPosition : SV_POSITION,   out "
                       "float2 oUV : TEXCOORD,   out float4 oSmoothColor : COLOR0";
    text += smooth ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {";
    text += "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);}";
    return text;
}

// Mirrors vertexEntry: COLOR1 is read only when the vertex stage of the same description writes
// it, so both must be generated with the same `smooth`. For smooth shading the interpolated colour
// is passed as the flat one too, as RasterPS takes both. When RasterPS returns false the pixel is
// discarded and neither target is written.
std::string pixelEntry(bool smooth) {
    std::string text = "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, out "
                       "float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, in float2 "
                       "vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    if (!smooth) {
        text += ", nointerpolation in float4 vertexFlatColor : COLOR1";
    }
    text += ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    if (smooth) {
        text += "float4 vertexFlatColor = vertexSmoothColor;";
    }
    text += "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, "
            "vertexUV, vertexSmoothColor, vertexFlatColor, false, resultColor, resultAlpha)) discard;   pixelColor = "
            "resultColor;   pixelAlpha = resultAlpha;}";
    return text;
}

// Compiles an entry text and links it with its prebuilt library; an empty
// result is a failed build, never a pipeline without that stage.
void linkStage(ShaderCompiler& compiler, const std::string& text, std::span<const uint8_t> library,
               const wchar_t* entry, const wchar_t* profile, const wchar_t* entryName, const wchar_t* libraryName,
               dxc::Released<dxc::IDxcBlob>& linked) {
    // An empty span skips the wrap and leaves null, so an absent library and a failed wrap end in
    // the same exception.
    dxc::Released<dxc::IDxcBlobEncoding> prebuilt{library.empty() ? nullptr
                                                                  : compiler.wrap(library.data(), library.size())};
    if (prebuilt.object == nullptr) {
        throw std::runtime_error("the prebuilt DXIL raster library is missing");
    }
    dxc::Released<dxc::IDxcBlob> compiled;
    // Compiled to a library profile rather than to `profile`, because the linker takes libraries;
    // the vertex or pixel profile applies only at the link.
    compiler.compile(text, entry, L"lib_6_3", strata::RenderShaderFormat::DXIL, &compiled.object);
    if (compiled.object == nullptr) {
        throw std::runtime_error("compiling the raster entry points gave nothing");
    }
    // The two arrays run in parallel: names[i] belongs to libraries[i], and the count passed to
    // link covers both.
    dxc::IDxcBlob* libraries[2] = {compiled.object, prebuilt.object};
    const wchar_t* names[2] = {entryName, libraryName};
    compiler.link(entry, profile, libraries, names, 2, &linked.object);
    if (linked.object == nullptr) {
        throw std::runtime_error("linking the raster shader gave nothing");
    }
}

} // namespace

// Both texts start with the same parameters, so the two stages work from identical values. For a
// description without kSmoothShade, the vertex text declares COLOR0 and COLOR1 as outputs and the
// pixel text takes both as inputs; with the flag, only COLOR0 passes between them.
RasterShaderText RasterShader::generateShaderSource(const ShaderDescription& description) {
    const bool smooth = (description.flags & RenderFlag::kSmoothShade) != 0;
    // The text from writeRenderParams has to declare the variable `rp`; the tail added here closes
    // its last statement and returns it.
    const std::string params =
        std::string(kPrelude) + "RenderParams getRenderParams() {" + writeRenderParams(description) + "; return rp; }";
    return {params + vertexEntry(smooth), params + pixelEntry(smooth)};
}

// Reached from RasterShader::build for DXIL. Each failure up to the link throws, and the compile
// thread reports it and goes on. A null from createShader does not throw here; the caller tests
// both stages before it makes a pipeline.
void buildDxilShaders(const RasterShaderBuildInputs& in, RasterShader& shader) {
    if (in.shaderCompiler == nullptr) {
        throw std::runtime_error("no shader compiler for the DXIL raster build");
    }
    const RasterShaderText text = RasterShader::generateShaderSource(in.description);
    // Sampling changes only which prebuilt pixel library is linked: a count of 0 or 1 takes the
    // plain one, 2 or more the multisampled one. The generated text is the same for both.
    const bool multisampled = in.multisampling.sampleCount >= 2;
    dxc::Released<dxc::IDxcBlob> vertex;
    dxc::Released<dxc::IDxcBlob> pixel;
    // The entry name has to match the function in the generated text, here for compile and link
    // and again in createShader below.
    linkStage(*in.shaderCompiler, text.vertexShaderText, rasterSpecVSDxil(), L"VSMain", L"vs_6_3", L"RasterVSEntry",
              L"RasterVSLibrary", vertex);
    linkStage(*in.shaderCompiler, text.pixelShaderText, multisampled ? rasterSpecMSPSDxil() : rasterSpecPSDxil(),
              L"PSMain", L"ps_6_3", L"RasterPSEntry", L"RasterPSLibrary", pixel);
    shader.vertexShader = in.device->createShader(vertex.object->GetBufferPointer(), vertex.object->GetBufferSize(),
                                                  "VSMain", in.shaderFormat);
    shader.pixelShader = in.device->createShader(pixel.object->GetBufferPointer(), pixel.object->GetBufferSize(),
                                                 "PSMain", in.shaderFormat);
}

} // namespace Glint
