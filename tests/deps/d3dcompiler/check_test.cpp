// check_test.cpp -- the IR check passes sound code and ends the process on a broken invariant
#include "deps/d3dcompiler/src/check.h"
#include "tests/libs/fatal_match.h"

#include <gtest/gtest.h>

namespace {

using hlsl::Inst;
using hlsl::IrOrder;
using hlsl::Op;

// Sets no source and has a single component, so reading component 1 of it goes past its width.
Inst literal()
{
    Inst in;
    in.op = Op::Const;
    in.width = 1;
    return in;
}

// x + x of value v, one component.
Inst twice(int v, uint8_t comp = 0)
{
    Inst in;
    in.op = Op::Add;
    in.width = 1;
    in.nsrc = 2;
    in.src[0].v = in.src[1].v = v;
    in.src[0].swz[0] = in.src[1].swz[0] = comp;
    return in;
}

struct Case {
    const char* what;
    std::vector<Inst> code;
    IrOrder order;
    // Matched against the message the dying process prints, so rewording a condition in the
    // checker means changing the text here too.
    const char* failure;  // expression text of the failing check, or null
};

TEST(HlslCheck, IrShape)
{
#ifndef VELMORA_CHECKS
    // Without the checks nothing would end the process, and every case that expects a death would
    // fail.
    GTEST_SKIP() << "the checks are compiled in only in the sanitizer and fuzz trees";
#endif
    // A value's number is its index in code. In {literal(), twice(2), twice(0)} instruction 1
    // reads value 2, which comes later and is an Add, so even LiteralsAppended rejects it.
    const Case cases[] = {
        {"in order", {literal(), twice(0)}, IrOrder::Strict, nullptr},
        {"literal appended by a pass", {twice(1), literal()}, IrOrder::LiteralsAppended, nullptr},
        {"literal after its reader in lowered code", {twice(1), literal()}, IrOrder::Strict,
         "s.v < i || (order == IrOrder::LiteralsAppended && literal)"},
        {"value read before it is defined", {literal(), twice(2), twice(0)}, IrOrder::LiteralsAppended,
         "s.v < i || (order == IrOrder::LiteralsAppended && literal)"},
        {"value that does not exist", {literal(), twice(7)}, IrOrder::Strict, "s.v >= 0 && s.v < n"},
        {"component the source lacks", {literal(), twice(0, 1)}, IrOrder::Strict, "s.swz[k] < width"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hlsl::Module m;
        m.code = c.code;
        if (!c.failure) {
            hlsl::check_ir(m, c.order);
            continue;
        }
        // The call runs in a child process, so its death does not stop the loop.
        EXPECT_DEATH(hlsl::check_ir(m, c.order), assert_regex(c.failure));
    }
}

}  // namespace
