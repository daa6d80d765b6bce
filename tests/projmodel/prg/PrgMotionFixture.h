// A code generator that compiles with the system's own language parsers,
// over a dictionary with Index instance 2, Capture 1 and Program 1, where
// Index.2.Dist is a writeable number and Index.2.Initiate a command with
// every option.
#pragma once
#include "PrgFixture.h"

namespace prgtest {
inline constexpr uint16_t IDX = 0x5007, I2 = 0x8002, DIST = 0x2006;
}

struct MotionBench {
    PrgDictionary dict;
    CByteArray code;
    TestProgramNode node;
    PrgCoding coding;
    int dist = 0, initiate = 0;

    explicit MotionBench(int rev = 36, RegTypeEnum type = REG_KOR3) : dict(type, rev) {
        dict.Instance(0x5007, 0x80FF, 2);
        dict.Instance(0x5031, 0xCCFF, 1);
        dict.Instance(0x500A, 0x84FF, 1);
        dist = dict.Allow("Index.2.Dist");
        dict.SetAttribute(dist, ATTR_DataAccess, 2);
        initiate = dict.Allow("Index.2.Initiate");
        dict.SetAttribute(initiate, ATTR_CmdOpcode, 38);
        dict.SetAttribute(initiate, ATTR_CmdOpcodeOption1, 78);
        dict.SetAttribute(initiate, ATTR_CmdOpcodeOption2, 141);
        dict.SetAttribute(initiate, ATTR_CmdOpcodeOptionProfiler, 1);
        dict.SetAttribute(initiate, ATTR_CmdOpBlendInit, 136);
        dict.SetAttribute(initiate, ATTR_CmdOpBlendInitUsingLst, 137);
        dict.SetAttribute(initiate, ATTR_CmdOpBlendInitUsingCpt, 138);
        coding.SetVariables(dict.variables.get());
        coding.SetOutput(&code);
    }
    // 1 when the text parsed to its end (checks may still have failed).
    BOOL Compile(const std::string& text, int kind = 0) { return CompileText(coding, node, text, kind); }
    std::vector<uint16_t> Words() const { return CodeWords(code); }
};
