/*
 * Turns shader text into SPIR-V or DXIL blobs and links shader libraries through the DXC
 * interfaces. The constructor makes a compiler and a utils object from one factory function, and
 * either may stay null after a printed failure. compile wraps the text with utils, picks arguments
 * by format and profile, runs the compiler and passes the outcome through checkResult before
 * fetching the blob. link makes its own linker on each call and ends the same way. Callers
 * therefore meet two kinds of failure: an exception from checkResult, or a plain return with the
 * out pointer untouched.
 */
#include "raster/shader_compiler.h"

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace Glint {

namespace {

using dxc::Released;

// Win32's ERROR_MOD_NOT_FOUND as an HRESULT: what a missing library gives.
constexpr HRESULT kNoLibrary = HRESULT(0x8007007Eu);

HRESULT createWith(dxc::CreateInstance create, const GUID& clsid, const GUID& iid, void** object) {
    // A null factory gives kNoLibrary, which is negative as a signed HRESULT, so the callers'
    // tests for a result below 0 catch it like a failure of the factory itself.
    return create != nullptr ? create(clsid, iid, object) : kNoLibrary;
}

// An HRESULT as the messages print it, 32 bits on every host.
unsigned long code(HRESULT result) {
    // Going through uint32_t stops sign extension where unsigned long has 64 bits: 0x8007007E
    // would otherwise print as 0xFFFFFFFF8007007E.
    return static_cast<unsigned long>(static_cast<uint32_t>(result));
}

bool contains(const std::wstring& text, const wchar_t* part) {
    return text.find(part) != std::wstring::npos;
}

// The compile's arguments; false for a format it does not compile.
bool compileArguments(const std::wstring& profile, strata::RenderShaderFormat format,
                      std::vector<const wchar_t*>& arguments) {
    arguments = {L"-Qstrip_debug"};
    if (format == strata::RenderShaderFormat::SPIRV) {
        arguments.push_back(L"-spirv");
        arguments.push_back(L"-fvk-use-dx-layout");
        // Vulkan's clip space has Y pointing down, unlike Direct3D's, so vertex profiles such as
        // vs_6_0 flip it here. Library profiles such as lib_6_3 get the ray tracing target and
        // extension instead; a pixel profile gets neither.
        if (profile.size() >= 2 && contains(profile, L"vs")) {
            arguments.push_back(L"-fvk-invert-y");
        } else if (profile.size() >= 3 && contains(profile, L"lib")) {
            arguments.push_back(L"-fspv-target-env=vulkan1.1spirv1.4");
            arguments.push_back(L"-fspv-extension=SPV_KHR_ray_tracing");
        }
        return true;
    }
    if (format == strata::RenderShaderFormat::DXIL) {
        arguments.push_back(L"-Qstrip_reflect");
        return true;
    }
    return false;
}

} // namespace

ShaderCompiler::ShaderCompiler(dxc::CreateInstance create) : createInstance(create) {
    HRESULT result = createWith(create, dxc::kClsidCompiler, dxc::kIidCompiler, reinterpret_cast<void**>(&compiler));
    if (result < 0) {
        compiler = nullptr;
        std::fprintf(stderr, "DxcCreateInstance(DxcCompiler) failed with error code 0x%lX.\n", code(result));
        // Utils is not tried without a compiler, so both pointers stay null.
        return;
    }
    result = createWith(create, dxc::kClsidUtils, dxc::kIidUtils, reinterpret_cast<void**>(&utils));
    if (result < 0) {
        utils = nullptr;
        std::fprintf(stderr, "DxcCreateInstance(DxcUtils) failed with error code 0x%lX.\n", code(result));
    }
}

ShaderCompiler::~ShaderCompiler() {
    if (utils != nullptr) {
        utils->Release();
    }
    if (compiler != nullptr) {
        compiler->Release();
    }
}

dxc::IDxcBlobEncoding* ShaderCompiler::wrap(const void* data, size_t size) {
    dxc::IDxcBlobEncoding* blob = nullptr;
    if (utils == nullptr) {
        return nullptr;
    }
    const HRESULT result = utils->CreateBlobFromPinned(data, uint32_t(size), 0, &blob);
    if (result < 0) {
        std::fprintf(stderr, "CreateBlobFromPinned failed with error code 0x%lX.\n", code(result));
        return nullptr;
    }
    return blob;
}

void ShaderCompiler::compile(const std::string& source, const wchar_t* entryPoint, const wchar_t* targetProfile,
                             strata::RenderShaderFormat shaderFormat, dxc::IDxcBlob** out) {
    if (compiler == nullptr) {
        return; // no instance: nothing to compile with
    }
    // The blob points into source without copying it, which holds because source outlives this
    // call. With a compiler but no utils, wrap returns null and the call ends below.
    Released<dxc::IDxcBlobEncoding> blob{wrap(source.data(), source.size())};
    std::vector<const wchar_t*> arguments;
    if (blob.object == nullptr || !compileArguments(targetProfile, shaderFormat, arguments)) {
        return;
    }
    Released<dxc::IDxcOperationResult> result;
    compiler->Compile(blob.object, L"", entryPoint, targetProfile, const_cast<dxc::WideText*>(arguments.data()),
                      uint32_t(arguments.size()), nullptr, 0, nullptr, &result.object);
    // Returns only for a result object whose status is success, so a null result has already
    // thrown before GetResult is called.
    checkResult(result.object);
    result.object->GetResult(out);
}

void ShaderCompiler::link(const wchar_t* entryPoint, const wchar_t* targetProfile, dxc::IDxcBlob* const* libraries,
                          const wchar_t* const* libraryNames, uint32_t libraryCount, dxc::IDxcBlob** out) {
    if (compiler == nullptr) {
        return;
    }
    Released<dxc::IDxcLinker> linker;
    HRESULT status =
        createWith(createInstance, dxc::kClsidLinker, dxc::kIidLinker, reinterpret_cast<void**>(&linker.object));
    if (status < 0) {
        linker.object = nullptr;
        std::fprintf(stderr, "DxcCreateInstance(DxcLinker) failed with error code 0x%lX.\n", code(status));
        return;
    }
    for (uint32_t i = 0; i < libraryCount; i++) {
        status = linker.object->RegisterLibrary(libraryNames[i], libraries[i]);
        if (status < 0) {
            std::fprintf(stderr, "RegisterLibrary failed with error code 0x%lX.\n", code(status));
            return;
        }
    }
    Released<dxc::IDxcOperationResult> result;
    linker.object->Link(entryPoint, targetProfile, libraryNames, libraryCount, nullptr, 0, &result.object);
    checkResult(result.object);
    result.object->GetResult(out);
}

void ShaderCompiler::checkResult(dxc::IDxcOperationResult* result) {
    // Starting from failure makes a missing result or an unreadable status count as a failed
    // operation.
    HRESULT status = -1;
    if (result == nullptr || result->GetStatus(&status) < 0) {
        status = -1;
    }
    if (status >= 0) {
        return;
    }
    Released<dxc::IDxcBlobEncoding> errors;
    if (result == nullptr || result->GetErrorBuffer(&errors.object) < 0 || errors.object == nullptr) {
        throw std::runtime_error("Failed to get shader compiler error");
    }
    const auto* bytes = static_cast<const char*>(errors.object->GetBufferPointer());
    const std::string text(bytes != nullptr ? bytes : "", bytes != nullptr ? errors.object->GetBufferSize() : 0);
    // c_str() cuts the text at its first NUL, so a terminator counted in the buffer size does not
    // end up in the message.
    throw std::runtime_error("Shader compilation error: " + std::string(text.c_str()));
}

} // namespace Glint
