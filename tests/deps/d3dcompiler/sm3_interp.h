// sm3_interp.h -- runs vs_3_0/ps_3_0 bytecode for one vertex or one pixel, to check compiled
// shaders by what they compute.
//
// The caller fills the inputs of a Machine (v#, constants, vPos/vFace, a sampler callback),
// runs it, and reads o#, oC#, oDepth and `killed`. def/defi/defb in the shader override the
// caller's constants, as on the device. What our compiler must never emit (predication,
// subroutines, ps_1_x source modifiers) is refused with an error rather than guessed at.
//
// dsx/dsy without a quad: the interpreter reruns the shader for the neighbouring pixel, with
// every input moved by its per-pixel change (v_ddx/v_ddy, vPos by one), up to the same
// instruction, and returns the difference of the two values. That is the hardware's finite
// difference for the pixel to the right (or below); it agrees with it wherever both pixels take
// the same path. Each dsx/dsy reached costs a rerun, and the reruns count against the step
// limit, so derivatives deep inside long loops fail rather than take forever.
#pragma once
#include "deps/d3dcompiler/src/sm3.h"

#include <functional>
#include <string>

namespace sm3 {

struct Vec4 {
  float x = 0, y = 0, z = 0, w = 0;
  float &operator[](unsigned i) { return (&x)[i]; }
  float operator[](unsigned i) const { return (&x)[i]; }
};

// How texld/texldb/texldp/texldl/texldd asked for a sample: texldp has already divided by w;
// `level` is the bias (texldb), the level (texldl) or 0.
enum SampleKind { SAMPLE_IMPLICIT, SAMPLE_BIAS, SAMPLE_LEVEL, SAMPLE_GRADIENT };
typedef std::function<Vec4(unsigned sampler, const Vec4 &coord, SampleKind kind, float level)>
    SampleFn;

struct Machine {
  // Inputs, set by the caller.
  Vec4 v[16];
  Vec4 v_ddx[16], v_ddy[16];  // change of each input per pixel to the right / below
  Vec4 c[256];
  int i[16][4] = {};
  bool b[16] = {};
  Vec4 vpos;
  float vface = 1;
  SampleFn sample;
  // Results.
  Vec4 o[12];   // vs_3_0 outputs
  Vec4 oC[4];   // ps_3_0 colour outputs
  float oDepth = 0;
  bool killed = false;  // texkill fired
  Vec4 r[32];
  unsigned steps = 0;  // instructions executed, with those of the reruns for dsx/dsy
  std::string error;   // why run() failed
};

// Runs the shader to its end (or texkill), first clearing the results and temporaries, so one
// machine serves pixel after pixel. False, with m.error set, for bytecode it cannot run.
bool run(const Token *code, size_t count, Machine &m);
inline bool run(const std::vector<Token> &code, Machine &m) { return run(code.data(), code.size(), m); }

// The register a dcl gave to a semantic: v# of a vertex or pixel shader input, o# of a vertex
// shader output; -1 if none.
int input_register(const std::vector<Token> &code, Usage usage, unsigned index);
int output_register(const std::vector<Token> &code, Usage usage, unsigned index);

}  // namespace sm3
