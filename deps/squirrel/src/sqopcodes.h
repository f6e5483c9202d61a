// sqopcodes.h -- the register machine's instruction set.
// R[n] is register n of the current frame (R[0] is 'this'), K[n] literal n of the function.
// Jump offsets are relative to the instruction after the jump.
// Loaded bytecode is checked against the operand table in sqfuncproto.cpp: a new or changed
// opcode needs its row there (how it uses a, b, c and x, and whether it may run other code).
#ifndef SQOPCODES_H
#define SQOPCODES_H
#include <stdint.h>

#define SQ_OPCODES(X) \
  X(NOP)        /* */ \
  X(LOADNULL)   /* R[a .. a+x-1] = null */ \
  X(LOADINT)    /* R[a] = x */ \
  X(LOADFLOAT)  /* R[a] = float with the bits of x */ \
  X(LOADBOOL)   /* R[a] = x != 0 */ \
  X(LOADK)      /* R[a] = K[x] */ \
  X(MOVE)       /* R[a] = R[b] */ \
  X(GETOUTER)   /* R[a] = outer x */ \
  X(SETOUTER)   /* outer x = R[b] */ \
  X(INCOUTER)   /* outer x += b (a signed 8-bit integer) */ \
  X(LOADROOT)   /* R[a] = root table */ \
  X(GETBASE)    /* R[a] = base class of the method's class */ \
  X(GETG)       /* R[a] = this[K[x]], else root[K[x]] */ \
  X(SETG)       /* this[K[x]] = R[b] (or root when only it has the key) */ \
  X(GET)        /* R[a] = R[b][R[c]] */ \
  X(GETK)       /* R[a] = R[b][K[x]] */ \
  X(SET)        /* R[a][R[b]] = R[c] */ \
  X(SETK)       /* R[a][K[x]] = R[c] */ \
  X(NEWSLOT)    /* R[a][R[b]] <- R[c]; x bit0: static, bit1: a class body's member, x>>2: attribute register + 1 */ \
  X(DELETE)     /* R[a] = delete R[b][R[c]] */ \
  X(ADD) X(SUB) X(MUL) X(DIV) X(MOD)      /* R[a] = R[b] op R[c] */ \
  X(ADDK) X(SUBK) X(MULK) X(DIVK) X(MODK) /* R[a] = R[b] op K[x] */ \
  X(ADDI) X(SUBI) X(MULI) X(DIVI) X(MODI) /* R[a] = R[b] op x (an integer) */ \
  X(BAND) X(BOR) X(BXOR) X(SHL) X(SHR) X(USHR) /* R[a] = R[b] op R[c] */ \
  X(BANDI) X(BORI) X(BXORI) X(SHLI) X(SHRI) X(USHRI) /* R[a] = R[b] op x (an integer) */ \
  X(NEG) X(NOT) X(BNOT) /* R[a] = op R[b] */ \
  X(EQ) X(NE) X(LT) X(LE) X(GT) X(GE) X(CMP3) /* R[a] = R[b] op R[c] */ \
  X(EQK) X(NEK) X(LTK) X(LEK) X(GTK) X(GEK) /* R[a] = R[b] op K[c] */ \
  X(JMP)        /* jump x */ \
  X(JZ)         /* if R[a] is false jump x */ \
  X(JNZ)        /* if R[a] is true jump x */ \
  X(JEQ) X(JNE) X(JLT) X(JLE) X(JGT) X(JGE) /* if (R[a] op RK) == (c & 1) jump x; RK = c & 2 ? K[b] : R[b] */ \
  X(JEQI) X(JNEI) X(JLTI) X(JLEI) X(JGTI) X(JGEI) /* if (R[a] op b) == (c & 1) jump x; b a signed 8-bit integer */ \
  X(CALL)       /* R[a] = R[b](R[b+1] as this, R[b+2 .. b+c]); c counts this */ \
  X(TAILCALL)   /* as CALL, reusing this frame when the callee is a script function */ \
  X(PREPCALL)   /* R[a] = R[b][R[c]]; R[a+1] = R[b] */ \
  X(PREPCALLK)  /* R[a] = R[b][K[x]]; R[a+1] = R[b] */ \
  X(PREPCALLG)  /* R[a] = this[K[x]], else root[K[x]]; R[a+1] = this */ \
  X(PREPCALLR)  /* R[a] = R[b]; R[a+1] = this */ \
  X(RETURN)     /* return R[a] if c else null */ \
  X(CLOSURE)    /* R[a] = closure of nested function x */ \
  X(NEWTABLE)   /* R[a] = {} sized for x */ \
  X(NEWARRAY)   /* R[a] = [] with capacity x */ \
  X(APPEND)     /* R[a].append(R[b]) */ \
  X(NEWCLASS)   /* R[a] = class extends R[b] (b 255: none), attributes R[c] (255: none) */ \
  X(PREPFOREACH) /* iterator R[a+1] = start */ \
  X(FOREACH)    /* next of R[a] by iterator R[a+1] into key R[a+2], value R[a+3]; at the end jump x */ \
  X(YIELD)      /* suspend the generator giving R[a] if c else null */ \
  X(RESUME)     /* R[a] = resume R[b] */ \
  X(PUSHTRAP)   /* on an error, jump x with the error in R[a] */ \
  X(POPTRAP)    /* drop x traps */ \
  X(THROW)      /* raise R[a] */ \
  X(INSTANCEOF) /* R[a] = R[b] instanceof R[c] */ \
  X(TYPEOF)     /* R[a] = typeof R[b] */ \
  X(CLONE)      /* R[a] = clone R[b] */ \
  X(IN)         /* R[a] = R[b] in R[c] */ \
  X(CLOSE)      /* close outers of registers >= a */ \
  X(INCL)       /* R[a] += x (integer fast path, then generic add) */ \
  X(FORLT)      /* R[a] += 1, then while R[a] < R[b] jump x: the step and test of a counted for loop */ \
  X(FORLTK)     /* as FORLT with the bound K[b] */ \
  X(LINE)       /* source line x starts (emitted with debug info only): calls the debug hook */

enum SQOpcode : uint8_t {
#define SQ_OP_ENUM(n) OP_##n,
  SQ_OPCODES(SQ_OP_ENUM)
#undef SQ_OP_ENUM
  OP_COUNT
};

struct SQInstruction {
  uint8_t op, a, b, c;
  int32_t x;
};

#define SQ_NOREG 255

#endif
