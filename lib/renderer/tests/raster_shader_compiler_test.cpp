// The shader compiler wrapper over a stand-in compiler behind the same
// interface (Linux has no DirectX shader compiler): the arguments per
// profile and format, the libraries a link registers, the errors it raises
// or prints; and the HLSL texts of the DXIL build.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "raster/raster_shader.h"
#include "raster/shader_compiler.h"

namespace Glint::test {
namespace {

using strata::RenderShaderFormat;

// A GUID is sixteen bytes without padding, so comparing the raw bytes compares the values.
bool sameGuid(const GUID& a, const GUID& b) {
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Reference counting is left out: every object lives in the test's Stand-in.
template <typename Base>
struct Unknown : Base {
    // The top bit of the code is set, which makes the HRESULT negative and therefore a failure.
    HRESULT QueryInterface(const GUID&, void**) override { return HRESULT(0x80004002u); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
};

// Hands out its own string's storage, so a pointer from GetBufferPointer holds only until bytes is
// assigned again.
struct Blob : Unknown<dxc::IDxcBlobEncoding> {
    std::string bytes;
    void* GetBufferPointer() override { return bytes.data(); }
    size_t GetBufferSize() override { return bytes.size(); }
    HRESULT GetEncoding(int* known, uint32_t* codePage) override {
        *known = 0;
        *codePage = 0;
        return 0;
    }
};

// The outcome of a compile or a link, set up by the test beforehand. Its status is separate from
// what Compile and Link themselves return: those report 0 even when the status stored here is a
// failure.
struct Result : Unknown<dxc::IDxcOperationResult> {
    HRESULT status = 0;
    // When false, GetErrorBuffer fails and hands out null, for the case where even the error text
    // can't be fetched.
    bool errorsReadable = true;
    Blob output;
    Blob errors;
    HRESULT GetStatus(HRESULT* s) override {
        *s = status;
        return 0;
    }
    // Hands out the address of the member itself, which lets tests recognise the result by
    // comparing pointers.
    HRESULT GetResult(dxc::IDxcBlob** out) override {
        *out = &output;
        return 0;
    }
    HRESULT GetErrorBuffer(dxc::IDxcBlobEncoding** out) override {
        *out = errorsReadable ? &errors : nullptr;
        return errorsReadable ? 0 : HRESULT(0x80004005u);
    }
};

// Turns wide strings into plain ones by cutting each wchar_t down to a char, which is right for
// ASCII text such as the arguments, names and profiles used here. With a count of 0 texts is not
// read, so it may be null.
std::vector<std::string> narrow(const wchar_t* const* texts, uint32_t count) {
    std::vector<std::string> out;
    for (uint32_t i = 0; i < count; i++) {
        out.emplace_back(texts[i], texts[i] + std::wcslen(texts[i]));
    }
    return out;
}

// A fake compiler, utility object and linker that share one record. Each nested object points back
// to its owner and writes there what it was called with, and Compile and Link both hand out the
// same result member. The wrapper gets these objects through create, a plain function with no room
// for context, so the instance in use is found through current.
struct StandIn {
    struct Compiler : Unknown<dxc::IDxcCompiler> {
        StandIn* owner = nullptr;
        HRESULT Compile(dxc::IDxcBlob* source, dxc::WideText, dxc::WideText, dxc::WideText, dxc::WideText* arguments,
                        uint32_t count, const dxc::DxcDefine*, uint32_t, dxc::IDxcIncludeHandler*,
                        dxc::IDxcOperationResult** result) override {
            owner->compiledSource = static_cast<const char*>(source->GetBufferPointer());
            owner->arguments = narrow(arguments, count);
            *result = &owner->result;
            return 0;
        }
    };
    struct Utils : Unknown<dxc::IDxcUtils> {
        StandIn* owner = nullptr;
        HRESULT CreateBlobFromBlob(dxc::IDxcBlob*, uint32_t, uint32_t, dxc::IDxcBlob**) override {
            // Fails for each call, so the wrapper can't get its source blob this way;
            // CreateBlobFromPinned is the one that works here.
            return HRESULT(0x80004001u);
        }
        HRESULT CreateBlobFromPinned(const void* data, uint32_t size, uint32_t, dxc::IDxcBlobEncoding** out) override {
            // Copies the text instead of pinning it, into a single blob that the next call
            // overwrites.
            owner->wrapped.bytes.assign(static_cast<const char*>(data), size);
            *out = &owner->wrapped;
            return 0;
        }
    };
    struct Linker : Unknown<dxc::IDxcLinker> {
        StandIn* owner = nullptr;
        HRESULT RegisterLibrary(dxc::WideText name, dxc::IDxcBlob*) override {
            // Recorded before the status is returned, so a registration that fails is still
            // listed.
            owner->registered.push_back(narrow(&name, 1)[0]);
            return owner->registerStatus;
        }
        HRESULT Link(dxc::WideText entry, dxc::WideText profile, const dxc::WideText* names, uint32_t count,
                     const dxc::WideText*, uint32_t, dxc::IDxcOperationResult** result) override {
            // Joined by a space, as in "VSMain vs_6_3"; an empty string therefore means that Link
            // was not called.
            owner->linked = narrow(&entry, 1)[0] + " " + narrow(&profile, 1)[0];
            owner->linkNames = narrow(names, count);
            *result = &owner->result;
            return 0;
        }
    };

    StandIn() {
        // The nested objects hold raw pointers to this instance, so a StandIn must not be copied
        // or moved.
        compiler.owner = this;
        utils.owner = this;
        linker.owner = this;
        // The newest StandIn takes over: create serves it from here on, even if an older one is
        // still alive.
        current = this;
    }
    ~StandIn() { current = nullptr; }

    // Passed to ShaderCompiler in place of the library's own creation function. A status of 0 or
    // more hands out the object; a negative one leaves *object untouched.
    static HRESULT create(const GUID& clsid, const GUID&, void** object) {
        StandIn& s = *current;
        // The object is cast to its interface before it becomes a void pointer, because the caller
        // casts the void pointer straight back to that interface and needs the matching address.
        if (sameGuid(clsid, dxc::kClsidCompiler) && s.compilerStatus >= 0) {
            *object = static_cast<dxc::IDxcCompiler*>(&s.compiler);
            return 0;
        }
        if (sameGuid(clsid, dxc::kClsidUtils) && s.utilsStatus >= 0) {
            *object = static_cast<dxc::IDxcUtils*>(&s.utils);
            return 0;
        }
        if (sameGuid(clsid, dxc::kClsidLinker)) {
            *object = static_cast<dxc::IDxcLinker*>(&s.linker);
            return 0;
        }
        // A failing compiler or utils status falls through the checks above and is returned here.
        return sameGuid(clsid, dxc::kClsidCompiler) ? s.compilerStatus : s.utilsStatus;
    }

    static inline StandIn* current = nullptr;
    Compiler compiler;
    Utils utils;
    Linker linker;
    Result result;
    // Holds the source text after CreateBlobFromPinned; the link test also uses it as one of its
    // two library blobs.
    Blob wrapped;
    HRESULT compilerStatus = 0;
    HRESULT utilsStatus = 0;
    // Returned by each RegisterLibrary call; a negative value makes registration fail while
    // creating the linker still works.
    HRESULT registerStatus = 0;
    std::string compiledSource;
    std::vector<std::string> arguments;
    std::vector<std::string> registered;
    std::vector<std::string> linkNames;
    std::string linked;
};

// The whole argument list is compared, so its order counts as well as its contents.
struct ArgumentCase {
    const wchar_t* profile;
    RenderShaderFormat format;
    std::vector<std::string> arguments;
};

TEST(ShaderCompiler, ArgumentsFollowTheProfileAndFormat) {
    // For SPIR-V the profile decides the extra arguments: lib_6_3 gets the ray tracing environment
    // and extension, a vertex profile gets the inverted Y, and ps_6_3 gets neither. vs_lib shows
    // that the start of the name wins, since it also contains "lib" yet gets the vertex arguments.
    // For DXIL both profiles give the same two arguments.
    const std::vector<ArgumentCase> cases = {
        {L"lib_6_3",
         RenderShaderFormat::SPIRV,
         {"-Qstrip_debug", "-spirv", "-fvk-use-dx-layout", "-fspv-target-env=vulkan1.1spirv1.4",
          "-fspv-extension=SPV_KHR_ray_tracing"}},
        {L"vs_6_3", RenderShaderFormat::SPIRV, {"-Qstrip_debug", "-spirv", "-fvk-use-dx-layout", "-fvk-invert-y"}},
        {L"vs_lib", RenderShaderFormat::SPIRV, {"-Qstrip_debug", "-spirv", "-fvk-use-dx-layout", "-fvk-invert-y"}},
        {L"ps_6_3", RenderShaderFormat::SPIRV, {"-Qstrip_debug", "-spirv", "-fvk-use-dx-layout"}},
        {L"lib_6_3", RenderShaderFormat::DXIL, {"-Qstrip_debug", "-Qstrip_reflect"}},
        {L"ps_6_3", RenderShaderFormat::DXIL, {"-Qstrip_debug", "-Qstrip_reflect"}},
    };
    for (const ArgumentCase& c : cases) {
        StandIn s;
        s.result.output.bytes = "compiled";
        ShaderCompiler compiler(StandIn::create);
        dxc::IDxcBlob* out = nullptr;
        compiler.compile("text", L"main", c.profile, c.format, &out);
        EXPECT_EQ(s.arguments, c.arguments);
        // Compares the first four characters alone, so the check does not depend on anything that
        // follows the text in the blob.
        EXPECT_EQ(s.compiledSource.substr(0, 4), "text");
        EXPECT_EQ(out, &s.result.output);
    }
    // Any other format compiles nothing.
    StandIn s;
    ShaderCompiler compiler(StandIn::create);
    dxc::IDxcBlob* out = nullptr;
    compiler.compile("text", L"main", L"lib_6_3", RenderShaderFormat::NONE, &out);
    // The list would hold at least -Qstrip_debug if the compiler had been called as in the cases
    // above.
    EXPECT_TRUE(s.arguments.empty());
    EXPECT_EQ(out, nullptr);
}

TEST(ShaderCompiler, CompileErrorsRaiseTheCompilersMessage) {
    StandIn s;
    // Compile still returns 0; the failure shows up only in the status of the result.
    s.result.status = HRESULT(0x80004005u);
    // The explicit length keeps the embedded NUL: 25 characters of message, the NUL and the 4 of
    // "tail" make 30. Without it the string would end at the NUL and the tail would never be in
    // the blob.
    s.result.errors.bytes = std::string("error X3000: syntax error\0tail", 30);
    ShaderCompiler compiler(StandIn::create);
    dxc::IDxcBlob* out = nullptr;
    try {
        compiler.compile("broken", L"main", L"lib_6_3", RenderShaderFormat::DXIL, &out);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Shader compilation error: error X3000: syntax error");
    }
    EXPECT_EQ(out, nullptr);
    // The status is still a failure, so the link below takes the error path too, now without a
    // readable text. A fixed message has to stand in for the compiler's.
    s.result.errorsReadable = false;
    try {
        compiler.link(L"VSMain", L"vs_6_3", nullptr, nullptr, 0, &out);
        FAIL() << "no exception";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "Failed to get shader compiler error");
    }
}

TEST(ShaderCompiler, LinkRegistersLibrariesInOrderAndPrintsRegistrationFailures) {
    StandIn s;
    ShaderCompiler compiler(StandIn::create);
    dxc::IDxcBlob* libraries[2] = {&s.wrapped, &s.result.output};
    const wchar_t* names[2] = {L"RasterVSEntry", L"RasterVSLibrary"};
    dxc::IDxcBlob* out = nullptr;
    compiler.link(L"VSMain", L"vs_6_3", libraries, names, 2, &out);
    EXPECT_EQ(s.registered, (std::vector<std::string>{"RasterVSEntry", "RasterVSLibrary"}));
    // Link must be given the names under which the libraries were registered, since that is how it
    // finds them.
    EXPECT_EQ(s.linkNames, s.registered);
    EXPECT_EQ(s.linked, "VSMain vs_6_3");
    EXPECT_EQ(out, &s.result.output);

    // Second round with registration failing. The first failure is printed, not thrown, and ends
    // the work: one name is recorded instead of two, Link is not reached and out stays null.
    s.registerStatus = HRESULT(0x80070057u);
    // The records add up across calls, so the first round's have to go before the counts below
    // mean anything.
    s.registered.clear();
    s.linked.clear();
    out = nullptr;
    testing::internal::CaptureStderr();
    compiler.link(L"VSMain", L"vs_6_3", libraries, names, 2, &out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "RegisterLibrary failed with error code 0x80070057.\n");
    EXPECT_EQ(s.registered.size(), 1u);
    EXPECT_EQ(s.linked, "");
    EXPECT_EQ(out, nullptr);
}

TEST(ShaderCompiler, WithoutAnInstanceNothingIsCalled) {
    StandIn s;
    // Must be set before the ShaderCompiler is constructed, because the constructor is what asks
    // for the instances and prints the failure.
    s.compilerStatus = HRESULT(0x80040154u);
    testing::internal::CaptureStderr();
    ShaderCompiler compiler(StandIn::create);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DxcCreateInstance(DxcCompiler) failed with error code 0x80040154.\n");
    dxc::IDxcBlob* out = nullptr;
    compiler.compile("text", L"main", L"lib_6_3", RenderShaderFormat::DXIL, &out);
    compiler.link(L"VSMain", L"vs_6_3", nullptr, nullptr, 0, &out);
    EXPECT_TRUE(s.arguments.empty());
    EXPECT_EQ(s.linked, "");
    EXPECT_EQ(out, nullptr);

    StandIn u;
    u.utilsStatus = HRESULT(0x80040154u);
    testing::internal::CaptureStderr();
    ShaderCompiler noUtils(StandIn::create);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DxcCreateInstance(DxcUtils) failed with error code 0x80040154.\n");
    noUtils.compile("text", L"main", L"lib_6_3", RenderShaderFormat::DXIL, &out);
    EXPECT_TRUE(u.arguments.empty());
    EXPECT_EQ(out, nullptr);

    // The host here has no compiler library at all.
    testing::internal::CaptureStderr();
    ShaderCompiler host;
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "DxcCreateInstance(DxcCompiler) failed with error code 0x8007007E.\n");
}

// Compared byte for byte with the generated text, so the CRLF line ends and the space before
// typedef matter.
constexpr const char* kPrelude =
    "uint select_uint(bool cond, uint val1, uint val2) {\r\n    return select(cond, val1, val2);\r\n}\r\n"
    "int select_int(bool cond, int val1, int val2) {\r\n    return select(cond, val1, val2);\r\n}\r\n"
    " typedef uint RenderFlags;\r\n    struct RenderParams {\r\n        uint ccL;\r\n        uint ccH;\r\n"
    "        uint omL;\r\n        uint omH;\r\n        RenderFlags flags;\r\n    };\r\n\r\n";

TEST(RasterShaderText, EntryPointsOfBothShadingForms) {
    // Checks the expected text itself first: a slip while editing the literal is reported here as
    // a wrong length, not as a mismatch somewhere in two long shader texts.
    ASSERT_EQ(std::strlen(kPrelude), 353u);
    // Stops after the smooth colour without closing the parameter list, because the two shading
    // forms differ from that point.
    const std::string vsHead = "void RasterVS(const RenderParams, in float4, in float2, in float4, out float4, out "
                               "float2, out float4, out float4);[shader(\"vertex\")]void VSMain(   in float4 iPosition "
                               ": POSITION,   in float2 iUV : TEXCOORD,   in float4 iColor : COLOR,   out float4 "
                               "oPosition : SV_POSITION,   out float2 oUV : TEXCOORD,   out float4 oSmoothColor : "
                               "COLOR0";
    const std::string vsTail =
        "   RasterVS(getRenderParams(), iPosition, iUV, iColor, oPosition, oUV, oSmoothColor, oFlatColor);}";
    // Also left open after the smooth colour: the flat form adds one more input before psOutputs
    // closes the list.
    const std::string psHead = "bool RasterPS(const RenderParams, float4, float2, float4, float4, bool, out float4, "
                               "out float4);[shader(\"pixel\")]void PSMain(  in float4 vertexPosition : SV_POSITION, "
                               "in float2 vertexUV : TEXCOORD, in float4 vertexSmoothColor : COLOR0";
    const std::string psOutputs = ", out float4 pixelColor : SV_TARGET0, out float4 pixelAlpha : SV_TARGET1) {";
    const std::string psTail =
        "   float4 resultColor;   float4 resultAlpha;   if (!RasterPS(getRenderParams(), vertexPosition, vertexUV, "
        "vertexSmoothColor, vertexFlatColor, false, resultColor, resultAlpha)) discard;   pixelColor = resultColor;   "
        "pixelAlpha = resultAlpha;}";
    for (const bool smooth : {true, false}) {
        // The two rounds differ in the smooth shading flag alone, so any other difference in the
        // text comes from the shading form.
        const ShaderDescription d{0xFC121824u, 0xFF33FFFFu, 0x0C184240u, 1u << 20,
                                  smooth ? RenderFlag::kSmoothShade : 0u};
        // Built with writeRenderParams itself, so this test checks where that text is placed and
        // not what it says.
        const std::string params = std::string(kPrelude) + "RenderParams getRenderParams() {" +
                                   RasterShader::writeRenderParams(d) + "; return rp; }";
        const RasterShaderText text = RasterShader::generateShaderSource(d);
        // RasterVS writes a flat colour in both forms. The smooth form gives it a local variable
        // that is then discarded; the flat form passes it on as COLOR1.
        EXPECT_EQ(text.vertexShaderText,
                  params + vsHead + (smooth ? ") { float4 oFlatColor;" : ", out float4 oFlatColor : COLOR1) {") +
                      vsTail);
        // RasterPS takes a flat colour in both forms too. The smooth form copies the interpolated
        // colour into a local of that name; the flat form reads COLOR1 with nointerpolation, so
        // the value is not blended across the triangle.
        EXPECT_EQ(text.pixelShaderText,
                  params + psHead + (smooth ? "" : ", nointerpolation in float4 vertexFlatColor : COLOR1") + psOutputs +
                      (smooth ? "float4 vertexFlatColor = vertexSmoothColor;" : "") + psTail);
        // Smooth text must lack COLOR1 and flat text must contain it, so one comparison with
        // smooth covers both directions.
        EXPECT_EQ(text.vertexShaderText.find("COLOR1") == std::string::npos, smooth);
        EXPECT_EQ(text.pixelShaderText.find("nointerpolation") == std::string::npos, smooth);
    }
}

} // namespace
} // namespace Glint::test
