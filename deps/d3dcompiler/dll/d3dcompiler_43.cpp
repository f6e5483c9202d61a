// d3dcompiler_43.cpp -- the DLL's D3DCompile and D3DDisassemble over the portable compiler
#include <windows.h>
#include <d3dcompiler.h>

#include "deps/d3dcompiler/src/compiler.h"
#include "deps/d3dcompiler/src/disassemble.h"

#include <new>
#include <string>
#include <vector>

namespace {

// A reference-counted byte buffer handed to the caller.
class Blob final : public ID3DBlob {
public:
    // The buffer is zero-filled at its final size and nothing here resizes it, so the pointer from
    // GetBufferPointer holds until the last Release.
    explicit Blob(size_t size) : data_(size) {}
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == __uuidof(IUnknown) || iid == IID_ID3D10Blob) {
            // The pointer handed out counts as a reference of its own, which the caller gives back
            // with Release.
            AddRef();
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&refs_); }
    ULONG STDMETHODCALLTYPE Release() override
    {
        // The new count is kept in a local because refs_ is gone once delete this has run, yet the
        // count still has to be returned.
        LONG n = InterlockedDecrement(&refs_);
        if (n == 0)
            delete this;
        return n;
    }
    LPVOID STDMETHODCALLTYPE GetBufferPointer() override { return data_.data(); }
    SIZE_T STDMETHODCALLTYPE GetBufferSize() override { return data_.size(); }

private:
    // Starts at one: that reference belongs to whoever receives the pointer from make_blob, so
    // returning a blob needs no AddRef.
    LONG refs_ = 1;
    std::vector<unsigned char> data_;
};

ID3DBlob* make_blob(const void* data, size_t size)
{
    Blob* b = new (std::nothrow) Blob(size);
    // An empty blob skips the copy, so data may be null when size is 0.
    if (b && size)
        memcpy(b->GetBufferPointer(), data, size);
    return b;
}

// Reads #include files through the caller's ID3DInclude.
class IncludeAdapter : public hlsl::IncludeHandler {
public:
    explicit IncludeAdapter(ID3DInclude* inc) : inc_(inc) {}
    bool open(const char* name, bool system, const void* parent, const void** data, unsigned* size) override
    {
        *data = nullptr;
        *size = 0;
        UINT bytes = 0;
        HRESULT hr = inc_->Open(system ? D3D_INCLUDE_SYSTEM : D3D_INCLUDE_LOCAL, name, parent, data, &bytes);
        *size = bytes;
        // A handler that reports success with a null pointer is believed only for an empty file;
        // null with 12 bytes counts as a failed open.
        return SUCCEEDED(hr) && (*data || bytes == 0);
    }
    void close(const void* data) override { inc_->Close(data); }

private:
    // Borrowed from the caller of D3DCompile and not reference-counted; it is needed only while
    // that call runs.
    ID3DInclude* inc_;
};

}  // namespace

extern "C" HRESULT WINAPI D3DCompile(const void* data, SIZE_T data_size, const char* filename,
                                     const D3D_SHADER_MACRO* defines, ID3DInclude* include, const char* entrypoint,
                                     const char* target, UINT sflags, UINT eflags, ID3DBlob** shader,
                                     ID3DBlob** error_messages)
{
    (void)eflags;
    // The outputs are cleared ahead of the argument checks, so a caller that ignores the result
    // finds null, not a stale pointer.
    if (shader)
        *shader = nullptr;
    if (error_messages)
        *error_messages = nullptr;
    if (!data || !shader)
        return E_INVALIDARG;
    std::vector<hlsl::Define> defs;
    for (const D3D_SHADER_MACRO* d = defines; d && d->Name; d++)
        defs.push_back({d->Name, d->Definition});
    // The list ends with a null name, as the caller's own does; without macros it holds this entry
    // alone.
    defs.push_back({nullptr, nullptr});
    // The standard file include is not ours to offer: treat it as none, not as an object.
    IncludeAdapter adapter(include);
    bool has_include = include && include != D3D_COMPILE_STANDARD_FILE_INCLUDE;
    hlsl::CompileResult r;
    try {
        r = hlsl::compile((const char*)data, data_size, filename, defs.data(), has_include ? &adapter : nullptr,
                          entrypoint, target, sflags);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;  // nothing may unwind into the caller
    }
    // Messages go out before the verdict is looked at, so a successful compile can deliver text
    // too; the extra byte is the terminating zero.
    if (error_messages && !r.messages.empty())
        *error_messages = make_blob(r.messages.c_str(), r.messages.size() + 1);
    if (!r.ok)
        return E_FAIL;
    *shader = make_blob(r.code.data(), r.code.size());
    return *shader ? S_OK : E_OUTOFMEMORY;
}

extern "C" HRESULT WINAPI D3DDisassemble(const void* data, SIZE_T data_size, UINT flags, const char* comments,
                                         ID3DBlob** disassembly)
{
    (void)flags;
    (void)comments;
    if (disassembly)
        *disassembly = nullptr;
    // Tokens are four bytes wide: 10 bytes are refused, 12 become three tokens.
    if (!data || !disassembly || data_size % 4 != 0)
        return E_INVALIDARG;
    std::string text;
    try {
        if (!sm3::disassemble((const sm3::Token*)data, data_size / 4, text))
            return E_FAIL;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
    *disassembly = make_blob(text.c_str(), text.size() + 1);
    return *disassembly ? S_OK : E_OUTOFMEMORY;
}
