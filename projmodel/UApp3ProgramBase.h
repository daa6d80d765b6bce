// The base of the program nodes: a node that owns one program publisher
// bound to itself, and the state the publisher reads: the parse state, the
// lock and parser switches, the drag-tree mode, the line records of the
// last compile and the where-am-I line. Program node classes fill the
// records when they parse and override the operations below.
#pragma once
#include "projmodel/UAppNodeBase.h"
#include "projmodel/programs/PrgLineRecords.h"

#include <memory>
#include <string>
#include <vector>

class CoUApp3Program;
class IProgPublisher;

class UApp3ProgramBase : public UAppNodeBase {
public:
    UApp3ProgramBase(CUApp* uapp, CSoftView* view, HINSTANCE resources);
    ~UApp3ProgramBase() override;

    IProgPublisher* GetProgPublisher();

    // What the publisher forwards to; nonzero on success.
    virtual int ParseProgram(int a, int b, int c);
    virtual int Notify(UINT id, UINT code);
    virtual int GetPickList(const std::string& word, int* mode, int* kind, std::string& prompt,
                            std::vector<std::string>* names, int* found);
    virtual int GetHandlePickList(int handle, int* mode, int* kind, std::string& prompt,
                                  std::vector<std::string>* names, int* found);
    virtual int GetDragTreeMode() const { return m_nDragTreeMode; }
    virtual void SetDragTreeMode(int mode) { m_nDragTreeMode = mode; }
    virtual int GetVariableHelpString(const std::string& word, std::string& text);
    virtual int GetVariableHelpId(const std::string& word, int& id);
    virtual int EditInstance(const std::string& word);
    int GetLineErrorFlag(int line, int& flag) const;
    int GetLineErrorText(int line, std::string& text) const;
    // Marks line as erroneous when from is, taking from's text when line has
    // none; 0 when line has no record.
    int CopyLineError(int line, int from);
    int ProbeLine(int line) const;
    int GetLineMarks(int line, int& marks) const;
    int GetOnlineStatus(int& status) const;
    virtual int GetToolBarEnableMask(int& mask);
    int IsParserDisabled() const { return m_bParserDisabled; }

    PrgLineRecords& Lines() { return m_lines; }
    int m_nWhereAmILine = -1;  // source line of the last where-am-I; -1 when none
    int m_nParseState = 0;
    int m_bLocked = 0;
    int m_bParserDisabled = 0;
    int IsNodeModified() const { return m_bModified; }

private:
    std::unique_ptr<CoUApp3Program> m_pPublisher;
    int m_nDragTreeMode = 0;
    mutable PrgLineRecords m_lines;  // look-ups move its cursor
};
