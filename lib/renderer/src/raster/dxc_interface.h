// The few calls of the DirectX shader compiler that the shader compiler
// wrapper makes, declared here from its documented COM interface: the
// platform library is loaded at run time on Windows and never linked. Each
// interface lists its methods in vtable order up to the last one called.
#pragma once

#include <cstddef>
#include <cstdint>

#ifdef _WIN32
#include <unknwn.h>
#define GLINT_DXC_CALL __stdcall
#else
// Off Windows there is no COM: the same base, declared here, lets the wrapper
// build and the tests' fake compilers derive from it.
struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using HRESULT = int32_t;
using ULONG = uint32_t;
#define GLINT_DXC_CALL
struct IUnknown {
    virtual HRESULT QueryInterface(const GUID& iid, void** object) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};
#endif

namespace Glint::dxc {

// The compiler's identifiers as it documents them.
inline constexpr GUID kClsidCompiler = {0x73e22d93, 0xe6ce, 0x47f3, {0xb5, 0xbf, 0xf0, 0x66, 0x4f, 0x39, 0xc1, 0xb0}};
inline constexpr GUID kClsidLinker = {0xef6a8087, 0xb0ea, 0x4d56, {0x9e, 0x45, 0xd0, 0x7e, 0x1a, 0x8b, 0x78, 0x06}};
inline constexpr GUID kClsidUtils = {0x6245d6af, 0x66e0, 0x48fd, {0x80, 0xb4, 0x4d, 0x27, 0x17, 0x96, 0x74, 0x8c}};
inline constexpr GUID kIidCompiler = {0x8c210bf3, 0x011f, 0x4422, {0x8d, 0x70, 0x6f, 0x9a, 0xcb, 0x8d, 0xb6, 0x17}};
inline constexpr GUID kIidLinker = {0xf1b5be2a, 0x62dd, 0x4327, {0xa1, 0xc2, 0x42, 0xac, 0x1e, 0x1e, 0x78, 0xe6}};
inline constexpr GUID kIidUtils = {0x4605c4cb, 0x2019, 0x492a, {0xad, 0xa4, 0x65, 0xf2, 0x0b, 0xb7, 0xd6, 0x7f}};

using WideText = const wchar_t*;

struct IDxcBlob : IUnknown {
    virtual void* GLINT_DXC_CALL GetBufferPointer() = 0;
    virtual size_t GLINT_DXC_CALL GetBufferSize() = 0;
};

struct IDxcBlobEncoding : IDxcBlob {
    virtual HRESULT GLINT_DXC_CALL GetEncoding(int* known, uint32_t* codePage) = 0;
};

struct IDxcOperationResult : IUnknown {
    virtual HRESULT GLINT_DXC_CALL GetStatus(HRESULT* status) = 0;
    virtual HRESULT GLINT_DXC_CALL GetResult(IDxcBlob** result) = 0;
    virtual HRESULT GLINT_DXC_CALL GetErrorBuffer(IDxcBlobEncoding** errors) = 0;
};

struct DxcDefine {
    WideText name;
    WideText value;
};
struct IDxcIncludeHandler;

struct IDxcCompiler : IUnknown {
    virtual HRESULT GLINT_DXC_CALL Compile(IDxcBlob* source, WideText sourceName, WideText entryPoint,
                                           WideText targetProfile, WideText* arguments, uint32_t argumentCount,
                                           const DxcDefine* defines, uint32_t defineCount,
                                           IDxcIncludeHandler* includeHandler, IDxcOperationResult** result) = 0;
};

struct IDxcLinker : IUnknown {
    virtual HRESULT GLINT_DXC_CALL RegisterLibrary(WideText name, IDxcBlob* library) = 0;
    virtual HRESULT GLINT_DXC_CALL Link(WideText entryPoint, WideText targetProfile, const WideText* libraryNames,
                                        uint32_t libraryCount, const WideText* arguments, uint32_t argumentCount,
                                        IDxcOperationResult** result) = 0;
};

struct IDxcUtils : IUnknown {
    virtual HRESULT GLINT_DXC_CALL CreateBlobFromBlob(IDxcBlob* blob, uint32_t offset, uint32_t length,
                                                      IDxcBlob** result) = 0;
    virtual HRESULT GLINT_DXC_CALL CreateBlobFromPinned(const void* data, uint32_t size, uint32_t codePage,
                                                        IDxcBlobEncoding** result) = 0;
};

// A compiler object released when the scope ends.
template <typename T>
struct Released {
    T* object = nullptr;
    Released() = default;
    explicit Released(T* held) : object(held) {}
    Released(const Released&) = delete;
    Released& operator=(const Released&) = delete;
    ~Released() {
        if (object != nullptr) {
            object->Release();
        }
    }
};

// DxcCreateInstance: the library's one export.
using CreateInstance = HRESULT(GLINT_DXC_CALL*)(const GUID& clsid, const GUID& iid, void** object);

} // namespace Glint::dxc
