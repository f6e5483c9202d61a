// hlslc.cpp -- native command-line compiler: hlslc [-D NAME=VALUE]... [-o out] [-l] file entry profile
#include "deps/d3dcompiler/src/compiler.h"
#include "deps/d3dcompiler/src/disassemble.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Appends to out rather than replacing it, so callers pass an empty string. Binary mode keeps the
// bytes as stored, and an empty file succeeds with nothing added.
bool read_file(const std::string& path, std::string& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.append(buf, n);
    fclose(f);
    return true;
}

// Includes are read relative to the folder of the main source, as the game resolves them
// against its data folder.
class FileInclude : public hlsl::IncludeHandler {
public:
    // dir is joined to the include name as it is, so it must be empty or end with a slash.
    explicit FileInclude(std::string dir) : dir_(std::move(dir)) {}
    bool open(const char* name, bool, const void*, const void** data, unsigned* size) override
    {
        // Each text gets its own heap string because its data() pointer is handed out until close:
        // growing texts_ then moves only pointers, while moving a short string itself could change
        // its data address.
        std::string* text = new std::string;
        if (!read_file(dir_ + name, *text)) {
            delete text;
            return false;
        }
        texts_.push_back(text);
        *data = text->data();
        *size = (unsigned)text->size();
        return true;
    }
    void close(const void* data) override
    {
        for (size_t k = 0; k < texts_.size(); k++)
            if (texts_[k]->data() == data) {
                delete texts_[k];
                texts_.erase(texts_.begin() + k);
                return;
            }
    }

private:
    std::string dir_;
    std::vector<std::string*> texts_;
};

}  // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> names, values;
    std::vector<const char*> pos;
    const char* out_path = nullptr;
    bool listing = false;
    for (int k = 1; k < argc; k++) {
        if (!strcmp(argv[k], "-D") && k + 1 < argc) {
            std::string d = argv[++k];
            size_t eq = d.find('=');
            // Splits at the first equals sign: A=1=2 defines A as 1=2, while a bare A, where eq is
            // npos, keeps the whole text as its name and gets the value 1.
            names.push_back(d.substr(0, eq));
            values.push_back(eq == std::string::npos ? "1" : d.substr(eq + 1));
        } else if (!strcmp(argv[k], "-o") && k + 1 < argc) {
            out_path = argv[++k];
        } else if (!strcmp(argv[k], "-l")) {
            listing = true;
        } else {
            pos.push_back(argv[k]);
        }
    }
    if (pos.size() != 3) {
        fprintf(stderr, "usage: hlslc [-D NAME=VALUE]... [-o out] [-l] file entry profile\n");
        return 2;
    }
    std::string src;
    if (!read_file(pos[0], src)) {
        fprintf(stderr, "hlslc: cannot read %s\n", pos[0]);
        return 2;
    }
    // These entries point into names and values, so they are made only after both vectors have
    // stopped growing, and both must outlive the compile.
    std::vector<hlsl::Define> defs;
    for (size_t k = 0; k < names.size(); k++)
        defs.push_back({names[k].c_str(), values[k].c_str()});
    defs.push_back({nullptr, nullptr});
    std::string path = pos[0];
    // For dir/a.fx the include folder is dir/ with its slash; for a plain a.fx it is empty, which
    // means the current folder.
    size_t slash = path.find_last_of('/');
    FileInclude inc(slash == std::string::npos ? std::string() : path.substr(0, slash + 1));
    hlsl::CompileResult r = hlsl::compile(src.data(), src.size(), pos[0], defs.data(), &inc, pos[1], pos[2],
                                          hlsl::kFlagDebug | 0x8000 | hlsl::kFlagWarningsAreErrors);
    // Printed whatever the outcome. Exit code 1 means a failed compile, 2 means bad arguments or a
    // file that cannot be read or written.
    fputs(r.messages.c_str(), stderr);
    if (!r.ok)
        return 1;
    if (listing) {
        std::string text;
        sm3::disassemble((const sm3::Token*)r.code.data(), r.code.size() / 4, text);
        fputs(text.c_str(), stdout);
    }
    if (out_path) {
        FILE* f = fopen(out_path, "wb");
        // The null test comes first, so fwrite runs only on an open file; a short count is treated
        // as a failure too.
        if (!f || fwrite(r.code.data(), 1, r.code.size(), f) != r.code.size()) {
            fprintf(stderr, "hlslc: cannot write %s\n", out_path);
            return 2;
        }
        fclose(f);
    }
    return 0;
}
