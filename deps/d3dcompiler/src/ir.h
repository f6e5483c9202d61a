// ir.h -- the straight-line vector code between lowering and code generation
//
// Every instruction defines one value of 1 to 4 float components, once (SSA);
// control flow has been flattened and functions inlined by the lowering, so a
// program is a plain list in which a value is always defined before its uses.
// Only literal constants, which live in def registers, may be appended by the
// passes after their readers. check.h checks this shape in the checking builds.
#pragma once
#include "ast.h"

#include <cstdint>
#include <string>
#include <vector>

namespace hlsl {

enum class Op : uint8_t {
    Const,       // c[0..width)
    Input,       // input slot a, 4 components
    Uniform,     // constant register b of global a, 4 components
    UniformRel,  // register b + src0.x of global a (vertex shaders)
    Construct,   // one single-component source per component
    Add, Mul, Mad, Min, Max, Slt, Sge, Cmp, Lrp, Frc, Abs, Dsx, Dsy, Mov,  // per component
    Dp3, Dp4,                   // one component
    Rcp, Rsq, Exp, Log, Pow,    // one component from replicated scalars
    Nrm,                        // three components
    SinCos,                     // x = cos, y = sin of a scalar in [-pi, pi]
    Tex, TexLod, TexProj, TexBias,  // sampler global a, 4 components
    Select,                     // src0.x != 0 ? src1 : src2, as a branch (vertex shaders)
    TexKill,                    // no value
    Output,                     // output slot a, no value
};

struct Src {
    int v = -1;
    uint8_t swz[4] = {0, 1, 2, 3};  // value component read for each result component
    bool neg = false;
    bool abs = false;
};

struct Inst {
    Op op;
    uint8_t width = 4;
    bool sat = false;
    int nsrc = 0;
    Src src[3];
    std::vector<Src> parts;  // Construct
    float c[4] = {0, 0, 0, 0};
    int a = 0, b = 0;
    SrcPos pos;
};

// Register usage numbers as the declarations encode them.
enum Usage { UsagePosition = 0, UsageBlendWeight, UsageBlendIndices, UsageNormal, UsagePSize, UsageTexcoord,
             UsageTangent, UsageBinormal, UsageTessFactor, UsagePositionT, UsageColor, UsageFog, UsageDepth,
             UsageSample };

struct IoSlot {
    int usage = 0;
    int index = 0;
    int width = 4;
    int misc = -1;       // pixel inputs: 0 VPOS, 1 VFACE
    int out_kind = 0;    // outputs: 0 o#, 1 oC#, 2 oDepth
    std::string name;    // semantic as written
    SrcPos pos;
};

struct Global {
    std::string name;
    Type type;
    char reg_set = 0;    // 'c' or 's'; 0 when the compiler chooses
    int reg_index = -1;
    int reg_count = 0;   // constant or sampler registers it spans
    bool used = false;   // set by code generation
    int reg = -1;        // assigned register
    std::vector<float> init;  // initial value, when declared
};

struct Module {
    bool pixel = false;
    std::vector<Inst> code;
    std::vector<IoSlot> inputs;
    std::vector<IoSlot> outputs;
    std::vector<Global> globals;
    const Program* prog = nullptr;
};

bool per_component(Op op);
int src_count(Op op);

}  // namespace hlsl
