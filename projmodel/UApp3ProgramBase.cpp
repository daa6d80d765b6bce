/*
 * Supplies the part of a program node that its publisher talks to. The operations that need a real
 * program answer 0 until a derived class overrides them, while the line queries read the records
 * in m_lines. In those queries the return value tells whether the line has a record, and the
 * output parameter, cleared first, carries the finding.
 */
#include "projmodel/UApp3ProgramBase.h"

#include "projmodel/CUApp.h"
#include "projmodel/CoUApp3Program.h"

UApp3ProgramBase::UApp3ProgramBase(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources), m_pPublisher(std::make_unique<CoUApp3Program>()) {
    m_pPublisher->Bind(this);
}

// The body runs before the members are destroyed, so the publisher lets go of the node while
// m_lines is still whole.
UApp3ProgramBase::~UApp3ProgramBase() { m_pPublisher->Bind(nullptr); }

IProgPublisher* UApp3ProgramBase::GetProgPublisher() { return m_pPublisher->GetProgPublisher(); }

int UApp3ProgramBase::ParseProgram(int, int, int) { return 0; }
int UApp3ProgramBase::Notify(UINT, UINT) { return 0; }
int UApp3ProgramBase::GetPickList(const std::string&, int*, int*, std::string&, std::vector<std::string>*, int*) {
    return 0;
}
int UApp3ProgramBase::GetHandlePickList(int, int*, int*, std::string&, std::vector<std::string>*, int*) { return 0; }
int UApp3ProgramBase::GetVariableHelpString(const std::string&, std::string&) { return 0; }
int UApp3ProgramBase::GetVariableHelpId(const std::string&, int&) { return 0; }
int UApp3ProgramBase::EditInstance(const std::string&) { return 0; }

int UApp3ProgramBase::GetLineErrorFlag(int line, int& flag) const {
    flag = 0;
    const PrgInstrMsg* r = m_lines.FindLineRecord(line);
    if (!r) return 0;
    flag = r->redDot;
    return 1;
}

int UApp3ProgramBase::GetLineErrorText(int line, std::string& text) const {
    text.clear();
    const PrgInstrMsg* r = m_lines.FindLineRecord(line);
    if (!r) return 0;
    text = r->message;
    return 1;
}

int UApp3ProgramBase::CopyLineError(int line, int from) {
    PrgInstrMsg* target = m_lines.FindLineRecordExact(line);
    if (!target) return 0;
    // The target pointer is held across this second look-up, so a look-up may move the cursor of
    // m_lines but must not move the records.
    const PrgInstrMsg* source = m_lines.FindLineRecordExact(from);
    if (source && source->redDot) {
        target->redDot = 1;
        if (target->message.empty()) target->message = source->message;
    }
    return 1;
}

// The answer is 0 whether or not the line has a record; what remains of the call is the look-up's
// effect on the cursor.
int UApp3ProgramBase::ProbeLine(int line) const {
    m_lines.FindLineRecordExact(line);
    return 0;
}

int UApp3ProgramBase::GetLineMarks(int line, int& marks) const {
    marks = 0;
    if (!m_lines.FindLineRecordExact(line)) return 0;
    if (line == m_nWhereAmILine) marks |= 1;
    return 1;
}

int UApp3ProgramBase::GetOnlineStatus(int& status) const {
    status = m_pUApp ? static_cast<int>(m_pUApp->GetfLastOnlineStatus()) : 0;
    return 1;
}

// Answers success and leaves the mask as the caller set it.
int UApp3ProgramBase::GetToolBarEnableMask(int&) { return 1; }
