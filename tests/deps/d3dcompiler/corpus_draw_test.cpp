// corpus_draw_test.cpp -- every representative game shader compiled by our DLL's D3DCompile
// (includes through ID3DInclude, the game's flags) and drawn once by Wine's Direct3D 9, so the
// device accepts each vs/ps pair and links its outputs to the pixel shader's inputs.
#include <d3dcompiler.h>
#include <gtest/gtest.h>

#include "tests/deps/d3dcompiler/corpus.h"
#include "tests/deps/d3dcompiler/quad_harness.h"

namespace {

// Serves #include files from the corpus folder.
class FolderInclude : public ID3DInclude {
 public:
  HRESULT STDMETHODCALLTYPE Open(D3D_INCLUDE_TYPE, LPCSTR name, LPCVOID, LPCVOID *data, UINT *size) override {
    // The string lives on the heap so that the pointer handed out stays valid while opened grows
    // for nested includes; Close frees it.
    std::string *text = new std::string(hlsltest::read_corpus_file(HLSLC_SHADER_DIR, name));
    // read_corpus_file reports a missing file as empty text, so an empty header is refused here as
    // well.
    if (text->empty()) {
      delete text;
      return E_FAIL;
    }
    opened.push_back(text);
    *data = text->data();
    *size = UINT(text->size());
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close(LPCVOID data) override {
    // Close receives just the data pointer, so the string is found by comparing addresses; an
    // unknown pointer is refused.
    for (size_t k = 0; k < opened.size(); ++k)
      if (opened[k]->data() == data) {
        delete opened[k];
        opened.erase(opened.begin() + k);
        return S_OK;
      }
    return E_FAIL;
  }
  std::vector<std::string *> opened;
};

// Returns the token stream, or an empty vector when the compile fails, which the test asserts on.
// errors is overwritten only if a message blob came back.
std::vector<sm3::Token> compile_entry(const hlsltest::CorpusShader &s, bool pixel, std::string &errors) {
  std::string source = hlsltest::read_corpus_file(HLSLC_SHADER_DIR, s.file);
  std::vector<D3D_SHADER_MACRO> macros;
  for (const hlsl::Define &d : s.defines) macros.push_back({d.name, d.value ? d.value : "1"});
  macros.push_back({pixel ? "PSH" : "VSH", "1"});
  // D3DCompile takes no macro count; the null pair marks the end of the array.
  macros.push_back({nullptr, nullptr});
  FolderInclude include;
  ID3DBlob *code = nullptr, *messages = nullptr;
  HRESULT hr = D3DCompile(source.data(), source.size(), s.file.c_str(), macros.data(), &include,
                          pixel ? "psh" : "vsh", pixel ? "ps_3_0" : "vs_3_0", hlsltest::kGameFlags, 0,
                          &code, &messages);
  EXPECT_TRUE(include.opened.empty()) << s.file << ": every include opened is closed";
  if (messages) {
    errors.assign(static_cast<const char *>(messages->GetBufferPointer()), messages->GetBufferSize());
    messages->Release();
  }
  std::vector<sm3::Token> tokens;
  if (SUCCEEDED(hr) && code) {
    // The blob size is in bytes and a token takes four.
    tokens.resize(code->GetBufferSize() / 4);
    memcpy(tokens.data(), code->GetBufferPointer(), tokens.size() * 4);
  }
  if (code) code->Release();
  return tokens;
}

}  // namespace

TEST(CorpusDraw, EveryShaderCompilesAndDraws) {
  std::string error;
  QuadHarness *harness = shared_harness(error);
  ASSERT_NE(harness, nullptr) << error;
  std::vector<hlsltest::CorpusShader> shaders = hlsltest::corpus();
  ASSERT_FALSE(shaders.empty());
  for (const hlsltest::CorpusShader &s : shaders) {
    std::string name = s.file;
    // The defines go into the name so that the plain and SINGLE_RT builds of one file can be told
    // apart in a failure.
    for (const hlsl::Define &d : s.defines) name += std::string(" ") + d.name;
    std::string errors;
    std::vector<sm3::Token> vs = compile_entry(s, false, errors);
    ASSERT_FALSE(vs.empty()) << name << " vsh: " << errors;
    std::vector<sm3::Token> ps = compile_entry(s, true, errors);
    ASSERT_FALSE(ps.empty()) << name << " psh: " << errors;
    std::vector<Pixel> out[QuadHarness::MAX_TARGETS];
    // EXPECT rather than ASSERT, so one rejected pair does not hide the shaders after it. The
    // pixels in out are not compared; the result of draw is what counts.
    EXPECT_TRUE(harness->draw(vs, ps, QuadHarness::MAX_TARGETS, out, error)) << name << ": " << error;
  }
}
