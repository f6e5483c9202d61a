// corpus.h -- the representative shaders under tests/deps/d3dcompiler/shaders and the defines each is built with
#pragma once
#include "tests/deps/d3dcompiler/shader_util.h"

#include <string>
#include <vector>

namespace hlsltest {

struct CorpusShader {
    std::string file;
    std::vector<hlsl::Define> defines;
};

// Every file with the game's define lists (SINGLE_RT variants, NUMVEC " 8").
std::vector<CorpusShader> corpus();

// Reads a shader file of the corpus folder; includes come from the same folder.
std::string read_corpus_file(const std::string& dir, const std::string& name);

// Compiles one entry with the game's flags, includes read from dir.
Compiled compile_corpus(const std::string& dir, const CorpusShader& s, bool pixel);

}  // namespace hlsltest
