// What the code generator and the parse dispatcher need of the program node
// whose text they compile: its text, its line records and its task.
#pragma once
#include <string>
#include <vector>

#include "platform/wintypes.h"
#include "projmodel/prg/PrgInstrMsg.h"

class IPrgProgramNode {
public:
    virtual ~IPrgProgramNode() = default;

    // The program text; parsing never changes it.
    virtual const std::string& GetProgramText() = 0;
    // Reuses the last line record when line and position are both the same,
    // else appends one and makes it the current record.
    virtual void GetInstrMsg(int line, int position) = 0;
    // Red dot on the current record; an error also clears the node's flag
    // that the compile had no error.
    virtual void SetLineError(BOOL flag) = 0;
    // Stores the message in the current record unless it holds one already.
    virtual void SetLineMessage(const std::string& text) = 0;
    // Red dot and first message on the record of a source line.
    virtual void MarkLineError(int line, const std::string& text) = 0;
    virtual void SetElseInstr(BOOL flag) = 0;
    // Moves the word position of every record at or after position by count.
    virtual void ShiftPositions(int position, int count) = 0;
    virtual int GetCurrentLine() = 0;
    virtual const std::vector<PrgInstrMsg>& GetInstrMsgs() = 0;
    virtual int GetTaskNumber() = 0;
    virtual bool IsCyclicProgram() = 0;
};
