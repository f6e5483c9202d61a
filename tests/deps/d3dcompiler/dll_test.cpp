// dll_test.cpp -- D3DCompile and D3DDisassemble of d3dcompiler_43.dll as the game calls them
#include <windows.h>
#include <d3dcompiler.h>

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

// Warnings count as errors here, so a test that wants a warning to pass must give its own flags.
const UINT kGameFlags = D3DCOMPILE_DEBUG | D3DCOMPILE_OPTIMIZATION_LEVEL3 | D3DCOMPILE_WARNINGS_ARE_ERRORS;

std::string blob_text(ID3DBlob* b)
{
    if (!b)
        return std::string();
    const char* p = (const char*)b->GetBufferPointer();
    size_t n = b->GetBufferSize();
    EXPECT_GT(n, 0u);
    EXPECT_EQ(p[n - 1], '\0');
    return std::string(p, n ? n - 1 : 0);
}

// Hands out a pointer to its own text, so Close has nothing to free. log keeps the order of calls
// with the include kind and whether a parent was given.
class RecordingInclude : public ID3DInclude {
public:
    std::vector<std::string> log;
    std::string text = "#define K 2\n";
    HRESULT STDMETHODCALLTYPE Open(D3D_INCLUDE_TYPE type, LPCSTR name, LPCVOID parent, LPCVOID* data, UINT* size) override
    {
        log.push_back(std::string("open ") + name + (type == D3D_INCLUDE_LOCAL ? " local" : " system") +
                      (parent ? " child" : " top"));
        if (std::string(name) != "inc.h")
            return E_FAIL;
        *data = text.data();
        *size = (UINT)text.size();
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Close(LPCVOID data) override
    {
        // Close must bring back the very pointer that Open gave; anything else shows up in the log
        // as "close ?".
        log.push_back(data == text.data() ? "close inc.h" : "close ?");
        return S_OK;
    }
};

// Owns both blobs and releases them even when an assertion leaves the test early. Pass it by
// reference: a copy would release the same blobs a second time.
struct Result {
    HRESULT hr;
    ID3DBlob* code = nullptr;
    ID3DBlob* errors = nullptr;
    ~Result()
    {
        if (code)
            code->Release();
        if (errors)
            errors->Release();
    }
};

// Needs a fresh Result, because the blob pointers are overwritten without a release. "test.sh" is
// the file name that the expected messages begin with.
void compile(Result& r, const std::string& src, const D3D_SHADER_MACRO* defines, ID3DInclude* inc, const char* entry,
             const char* target, UINT flags = kGameFlags)
{
    r.hr = D3DCompile(src.data(), src.size(), "test.sh", defines, inc, entry, target, flags, 0, &r.code, &r.errors);
}

}  // namespace

TEST(HlslDll, CompilesWithDefinesAndIncludes)
{
    RecordingInclude inc;
    // The values keep a leading blank. NUMVEC gives v eight registers from c31, so v[7] is c38.
    D3D_SHADER_MACRO defs[] = {{"NUMVEC", " 8"}, {"PSH", " 1"}, {nullptr, nullptr}};
    Result r;
    compile(r, "#include \"inc.h\"\n#include <inc.h>\nfloat4 v[NUMVEC] : register(c31);\n"
               "float4 psh(float4 a : COLOR0) : COLOR0 { return a * K * PSH + v[7]; }",
            defs, &inc, "psh", "ps_3_0");
    ASSERT_EQ(r.hr, S_OK) << blob_text(r.errors);
    EXPECT_EQ(r.errors, nullptr);
    ASSERT_NE(r.code, nullptr);
    ASSERT_EQ(r.code->GetBufferSize() % 4, 0u);
    // The stream must open with the ps_3_0 version token.
    EXPECT_EQ(*(const DWORD*)r.code->GetBufferPointer(), 0xFFFF0300u);
    // Quotes arrive as local and angle brackets as system. The first include is closed before the
    // second is opened, and both have no parent because they stand in the main source.
    std::vector<std::string> want = {"open inc.h local top", "close inc.h", "open inc.h system top", "close inc.h"};
    EXPECT_EQ(inc.log, want);

    ID3DBlob* listing = nullptr;
    ASSERT_EQ(D3DDisassemble(r.code->GetBufferPointer(), r.code->GetBufferSize(), 0, nullptr, &listing), S_OK);
    EXPECT_NE(blob_text(listing).find("instruction slots used"), std::string::npos);
    listing->Release();
}

TEST(HlslDll, ErrorsComeBackAsTextAndFail)
{
    Result r;
    compile(r, "float4 psh() : COLOR0\n{\n    return nope;\n}\n", nullptr, nullptr, "psh", "ps_3_0");
    EXPECT_TRUE(FAILED(r.hr));
    EXPECT_EQ(r.code, nullptr);
    EXPECT_EQ(blob_text(r.errors), "test.sh(3,12): error X3004: undeclared identifier 'nope'\n");
}

TEST(HlslDll, WarningsFailOnlyUnderWarningsAreErrors)
{
    // Assigning a float4 to a float3 drops a component, which raises the warning.
    const char* src = "float4 psh(float4 a : COLOR0) : COLOR0 { float3 v = a; return v.xyzz; }";
    Result strict;
    compile(strict, src, nullptr, nullptr, "psh", "ps_3_0");
    EXPECT_TRUE(FAILED(strict.hr));
    EXPECT_NE(blob_text(strict.errors).find("error X3206: implicit truncation of vector type"), std::string::npos);
    Result lax;
    compile(lax, src, nullptr, nullptr, "psh", "ps_3_0", D3DCOMPILE_OPTIMIZATION_LEVEL3);
    // Success may still come with a message blob, so errors being set does not mean failure.
    EXPECT_EQ(lax.hr, S_OK);
    EXPECT_NE(lax.code, nullptr);
    EXPECT_NE(blob_text(lax.errors).find("warning X3206"), std::string::npos);
}

// The standard file include is a marker, not an object: it must not be called through.
TEST(HlslDll, BadArgumentsFailSafely)
{
    Result std_inc;
    compile(std_inc, "#include \"x.h\"\n", nullptr, D3D_COMPILE_STANDARD_FILE_INCLUDE, "psh", "ps_3_0");
    EXPECT_TRUE(FAILED(std_inc.hr));
    EXPECT_NE(blob_text(std_inc.errors).find("error X1507: failed to open source file: 'x.h'"), std::string::npos);
    Result no_entry;
    compile(no_entry, "float4 psh() : COLOR0 { return 0; }", nullptr, nullptr, nullptr, "ps_3_0");
    EXPECT_TRUE(FAILED(no_entry.hr));
    Result no_target;
    compile(no_target, "float4 psh() : COLOR0 { return 0; }", nullptr, nullptr, "psh", nullptr);
    EXPECT_TRUE(FAILED(no_target.hr));
    ID3DBlob* code = nullptr;
    EXPECT_EQ(D3DCompile(nullptr, 0, "x", nullptr, nullptr, "psh", "ps_3_0", 0, 0, &code, nullptr), E_INVALIDARG);
    ID3DBlob* listing = nullptr;
    // Six bytes are passed, one and a half tokens, so the size is no multiple of four and the end
    // token is never reached.
    DWORD junk[3] = {0xFFFF0300, 0x12345678, 0};
    EXPECT_TRUE(FAILED(D3DDisassemble(junk, 6, 0, nullptr, &listing)));
    EXPECT_EQ(listing, nullptr);
}

TEST(HlslDll, BlobIsAComObject)
{
    Result r;
    compile(r, "float4 psh() : COLOR0 { return 1; }", nullptr, nullptr, "psh", "ps_3_0");
    ASSERT_NE(r.code, nullptr);
    void* same = nullptr;
    ASSERT_EQ(r.code->QueryInterface(IID_ID3D10Blob, &same), S_OK);
    EXPECT_EQ(same, (void*)r.code);
    // Release returns the references left: QueryInterface raised the count to 2, and the remaining
    // one belongs to r.
    EXPECT_EQ(r.code->Release(), 1u);  // the reference QueryInterface added
    void* other = nullptr;
    // A refused interface must also clear the output pointer, which COM callers rely on.
    EXPECT_EQ(r.code->QueryInterface(IID_IClassFactory, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);
}
