// check.cpp -- the failure report of HLSL_ASSERT and the IR's shape check
#include "check.h"

#include <cstdio>
#include <cstdlib>

namespace hlsl {

void check_failed(const char* file, int line, const char* expr)
{
    fprintf(stderr, "%s(%d): failed ASSERT(%s)\n", file, line, expr);
    // abort need not flush open streams, so the report is pushed out first.
    fflush(stderr);
    abort();
}

#ifdef VELMORA_CHECKS

namespace {

bool is_texture(Op op)
{
    return op == Op::Tex || op == Op::TexLod || op == Op::TexProj || op == Op::TexBias;
}

// Components of source k that instruction `in` reads.
int components_read(const Inst& in, int k)
{
    // The default is to read as many components as are produced; the listed operations differ. A
    // Dp3 reads three, a TexKill four although its width is 0, and a Select one component of its
    // condition.
    switch (in.op) {
    case Op::Dp3: case Op::Nrm:
        return 3;
    case Op::Dp4: case Op::TexKill:
        return 4;
    case Op::Rcp: case Op::Rsq: case Op::Exp: case Op::Log: case Op::Pow: case Op::SinCos: case Op::UniformRel:
        return 1;
    case Op::Select:
        return k == 0 ? 1 : in.width;
    default:
        return is_texture(in.op) ? 4 : in.width;
    }
}

void check_source(const Module& m, int i, const Src& s, int reads, IrOrder order)
{
    int n = (int)m.code.size();
    // Comes first because the lines below index the code with s.v.
    HLSL_ASSERT(s.v >= 0 && s.v < n);
    bool literal = m.code[s.v].op == Op::Const;
    // With i = 3, source 2 passes in either order, while source 8 passes only as a literal under
    // LiteralsAppended.
    HLSL_ASSERT(s.v < i || (order == IrOrder::LiteralsAppended && literal));
    int width = m.code[s.v].width;
    // Only the swizzle lanes the reader uses are held to the source's width; a Dp3 leaves lane 3
    // unchecked.
    for (int k = 0; k < reads; k++)
        HLSL_ASSERT(s.swz[k] < width);
}

}  // namespace

void check_ir(const Module& m, IrOrder order)
{
    for (int i = 0; i < (int)m.code.size(); i++) {
        const Inst& in = m.code[i];
        // Output serves as the upper bound of Op, so an operation declared after it would fail
        // here.
        HLSL_ASSERT(in.op <= Op::Output);
        HLSL_ASSERT(in.op == Op::TexKill ? in.width == 0 : in.width >= 1 && in.width <= 4);
        // A Construct keeps its sources in parts, one for each component and each read through its
        // first swizzle lane, and leaves src unused.
        if (in.op == Op::Construct) {
            HLSL_ASSERT(in.nsrc == 0 && in.parts.size() == (size_t)in.width);
            for (const Src& p : in.parts)
                check_source(m, i, p, 1, order);
        } else {
            HLSL_ASSERT(in.nsrc == src_count(in.op) && in.parts.empty());
            for (int k = 0; k < in.nsrc; k++)
                check_source(m, i, in.src[k], components_read(in, k), order);
        }
        switch (in.op) {
        case Op::Input:
            HLSL_ASSERT(in.a >= 0 && in.a < (int)m.inputs.size());
            break;
        case Op::Output:
            HLSL_ASSERT(in.a >= 0 && in.a < (int)m.outputs.size());
            break;
        case Op::Uniform: case Op::UniformRel:
            HLSL_ASSERT(in.a >= 0 && in.a < (int)m.globals.size());
            // b counts registers within the global: with reg_count 4 it runs from 0 to 3.
            HLSL_ASSERT(in.b >= 0 && in.b < m.globals[in.a].reg_count);
            break;
        default:
            if (is_texture(in.op)) {
                HLSL_ASSERT(in.a >= 0 && in.a < (int)m.globals.size());
                HLSL_ASSERT(m.globals[in.a].type.base == Base::Sampler);
            }
            break;
        }
    }
}

#endif

}  // namespace hlsl
