// corpus.cpp -- the representative shaders and how the game compiles them
#include "tests/deps/d3dcompiler/corpus.h"

#include <cstdio>

namespace hlsltest {

// Gives 17 entries: eight files with no defines, four files twice (plain and with SINGLE_RT), and
// shadow.sh once with NUMVEC. The stage define is left out here because compile_corpus adds it.
std::vector<CorpusShader> corpus()
{
    std::vector<CorpusShader> r;
    const char* plain[] = {"font.sh", "distfont.sh", "disticon.sh", "uiImage.sh", "roundedBox.sh", "debug_vis.sh",
                           "land.sh", "water.sh"};
    for (const char* f : plain)
        r.push_back({f, {}});
    const char* variants[] = {"effect.sh", "blendPart.sh", "glowPart.sh", "postBlend.sh"};
    for (const char* f : variants) {
        r.push_back({f, {}});
        r.push_back({f, {{"SINGLE_RT", " 1"}}});
    }
    r.push_back({"shadow.sh", {{"NUMVEC", " 8"}}});
    return r;
}

std::string read_corpus_file(const std::string& dir, const std::string& name)
{
    std::string text;
    // dir and name are joined with no separator, so dir must end in a slash. A file that cannot be
    // opened gives the same empty text as an empty file.
    FILE* f = fopen((dir + name).c_str(), "rb");
    if (!f)
        return text;
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        text.append(buf, n);
    fclose(f);
    return text;
}

Compiled compile_corpus(const std::string& dir, const CorpusShader& s, bool pixel)
{
    MemoryInclude inc;
    for (const char* h : {"common.h", "particles.h"})
        inc.files[h] = read_corpus_file(dir, h);
    // A copy, since the stage define is appended and the entry itself is const and used again for
    // the other stage.
    std::vector<hlsl::Define> defs = s.defines;
    defs.push_back({pixel ? "PSH" : "VSH", " 1"});
    return compile(read_corpus_file(dir, s.file), pixel ? "psh" : "vsh", pixel ? "ps_3_0" : "vs_3_0", defs, &inc,
                   kGameFlags, s.file.c_str());
}

}  // namespace hlsltest
