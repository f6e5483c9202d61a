// ctab.cpp -- constant table in the layout D3DX reads (D3DXSHADER_CONSTANTTABLE)
//
// The table is a byte block after the "CTAB" four-character code; every
// offset in it counts from the start of the block. Constants are sorted by
// name, each with a register set, first register, count and a type record.
#include "ctab.h"

#include "sm3.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace hlsl {

namespace {

// Serialises the used globals of a module into a comment appended to the token stream. write_ctab
// reserves the header and one 20-byte entry per global, then appends names and type records to a
// growing Blob and patches their offsets back into the reserved space. type_info does the same for
// types, recursing into struct members. Positions are passed around as offsets, not pointers,
// because an append may reallocate the buffer.
enum { SetBool = 0, SetInt4 = 1, SetFloat4 = 2, SetSampler = 3 };
enum { ClassScalar = 0, ClassVector = 1, ClassMatrixRows = 2, ClassMatrixColumns = 3, ClassObject = 4, ClassStruct = 5 };
enum { TypeBool = 1, TypeInt = 2, TypeFloat = 3, TypeSampler1D = 11, TypeSampler2D = 12, TypeSampler3D = 13, TypeSamplerCube = 14 };

struct Blob {
    std::vector<uint8_t> b;
    size_t size() const { return b.size(); }
    // Stores the first two bytes of v, which are its low half on a little-endian host; the upper
    // half is dropped.
    void u16(size_t at, uint32_t v) { memcpy(&b[at], &v, 2); }
    void u32(size_t at, uint32_t v) { memcpy(&b[at], &v, 4); }
    size_t reserve(size_t n)
    {
        size_t at = b.size();
        b.resize(at + n, 0);
        return at;
    }
    size_t str(const std::string& s)
    {
        // reserve fills with zeros, so the one extra byte is already the terminator.
        size_t at = reserve(s.size() + 1);
        memcpy(&b[at], s.c_str(), s.size());
        return at;
    }
    // Rounds the size up to a multiple of four: 5 bytes become 8, with three 0xAB fillers. Strings
    // need this before any record or the final split into dwords.
    void align() { b.resize((b.size() + 3) & ~size_t(3), 0xAB); }
};

// Returns the offset of the 16-byte type record. Member types and names are written first, because
// the member table stores their offsets and must itself be one unbroken run of 8-byte pairs.
size_t type_info(Blob& bl, const Type& t, const Program& prog)
{
    std::vector<size_t> member_types;
    std::vector<size_t> member_names;
    if (t.base == Base::Struct) {
        for (const VarDecl& mem : prog.structs[t.struct_index].members) {
            member_types.push_back(type_info(bl, mem.type, prog));
            member_names.push_back(bl.str(mem.name));
            bl.align();
        }
    }
    size_t members = 0;
    if (!member_types.empty()) {
        members = bl.reserve(8 * member_types.size());
        for (size_t k = 0; k < member_types.size(); k++) {
            bl.u32(members + 8 * k, (uint32_t)member_names[k]);
            bl.u32(members + 8 * k + 4, (uint32_t)member_types[k]);
        }
    }
    size_t at = bl.reserve(16);
    int cls, type, rows = 1, cols = 1;
    if (t.base == Base::Sampler) {
        cls = ClassObject;
        type = t.sampler_dim == 1 ? TypeSampler1D : t.sampler_dim == 3 ? TypeSampler3D : t.sampler_dim == 4 ? TypeSamplerCube : TypeSampler2D;
    } else if (t.base == Base::Struct) {
        cls = ClassStruct;
        type = 0;
    } else {
        cls = t.dims == 0 ? ClassScalar : t.dims == 1 ? ClassVector : t.row_major ? ClassMatrixRows : ClassMatrixColumns;
        type = t.base == Base::Bool ? TypeBool : t.base == Base::Int ? TypeInt : TypeFloat;
        rows = t.dims == 2 ? t.rows : 1;
        cols = t.cols;
    }
    bl.u16(at, cls);
    bl.u16(at + 2, type);
    bl.u16(at + 4, rows);
    bl.u16(at + 6, cols);
    // A type that is not an array is written as one element, not zero.
    bl.u16(at + 8, t.array ? t.array : 1);
    bl.u16(at + 10, (uint32_t)member_types.size());
    bl.u32(at + 12, (uint32_t)members);
    return at;
}

}  // namespace

void write_ctab(const Module& m, const char* profile, std::vector<uint32_t>& out)
{
    std::vector<const Global*> used;
    for (const Global& g : m.globals)
        if (g.used)
            used.push_back(&g);
    std::sort(used.begin(), used.end(), [](const Global* a, const Global* b) { return a->name < b->name; });
    Blob bl;
    size_t head = bl.reserve(28);
    // Reserved as one block so that entry k sits at infos + 20 * k, whatever the length of the
    // names and type records that follow.
    size_t infos = bl.reserve(20 * used.size());
    for (size_t k = 0; k < used.size(); k++) {
        const Global& g = *used[k];
        size_t name = bl.str(g.name);
        bl.align();
        size_t ti = type_info(bl, g.type, *m.prog);
        size_t at = infos + 20 * k;
        bl.u32(at, (uint32_t)name);
        bl.u16(at + 4, g.type.base == Base::Sampler ? SetSampler : SetFloat4);
        bl.u16(at + 6, g.reg);
        bl.u16(at + 8, g.reg_count);
        bl.u32(at + 12, (uint32_t)ti);
    }
    size_t creator = bl.str("Velmora HLSL compiler");
    size_t target = bl.str(profile);
    bl.align();
    bl.u32(head, 28);
    bl.u32(head + 4, (uint32_t)creator);
    bl.u32(head + 8, m.pixel ? sm3::PS_3_0 : sm3::VS_3_0);
    bl.u32(head + 12, (uint32_t)used.size());
    bl.u32(head + 16, (uint32_t)infos);
    bl.u32(head + 20, 0);
    bl.u32(head + 24, (uint32_t)target);
    // Counts the four-character code as one dword: a 64-byte blob gives 17. The align above makes
    // the division exact.
    size_t dwords = 1 + bl.size() / 4;
    out.push_back(sm3::comment_token((unsigned)dwords));
    out.push_back(0x42415443);  // "CTAB"
    for (size_t k = 0; k < bl.size(); k += 4) {
        uint32_t w;
        memcpy(&w, &bl.b[k], 4);
        out.push_back(w);
    }
}

}  // namespace hlsl
