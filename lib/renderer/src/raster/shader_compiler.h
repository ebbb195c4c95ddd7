// The run-time shader compiler the DXIL raster build uses: one instance for
// all compile threads, over the platform's DirectX shader compiler
// (dxcompiler.dll, loaded on Windows after preloadShaderCompilerLibraries).
// Compiler diagnostics are thrown; instance, blob and registration failures
// are printed and leave the out blob empty.
#pragma once

#include <string>

#include "raster/dxc_interface.h"
#include "strata/render_interface.h"

namespace Glint {

class ShaderCompiler {
public:
    // The host's compiler library: dxcompiler.dll on Windows; none elsewhere,
    // where every call then fails with a message.
    static dxc::CreateInstance hostCreateInstance();

    explicit ShaderCompiler(dxc::CreateInstance createInstance = hostCreateInstance());
    ~ShaderCompiler();
    ShaderCompiler(const ShaderCompiler&) = delete;
    ShaderCompiler& operator=(const ShaderCompiler&) = delete;

    // Compiles the text; out stays as it was when nothing is compiled.
    void compile(const std::string& source, const wchar_t* entryPoint, const wchar_t* targetProfile,
                 strata::RenderShaderFormat shaderFormat, dxc::IDxcBlob** out);
    void link(const wchar_t* entryPoint, const wchar_t* targetProfile, dxc::IDxcBlob* const* libraries,
              const wchar_t* const* libraryNames, uint32_t libraryCount, dxc::IDxcBlob** out);
    // Throws "Shader compilation error: " and the compiler's messages when
    // the operation failed.
    static void checkResult(dxc::IDxcOperationResult* result);
    // Wraps bytes the caller keeps alive in a blob (code page 0); null after
    // a printed failure.
    dxc::IDxcBlobEncoding* wrap(const void* data, size_t size);

    dxc::IDxcCompiler* compiler = nullptr;
    dxc::IDxcUtils* utils = nullptr;

private:
    dxc::CreateInstance createInstance = nullptr;
};

} // namespace Glint
