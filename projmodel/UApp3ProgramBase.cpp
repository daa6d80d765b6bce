#include "projmodel/UApp3ProgramBase.h"

#include "projmodel/CUApp.h"
#include "projmodel/CoUApp3Program.h"

UApp3ProgramBase::UApp3ProgramBase(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources), m_pPublisher(std::make_unique<CoUApp3Program>()) {
    m_pPublisher->Bind(this);
}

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

const UApp3ProgramBase::LineRecord* UApp3ProgramBase::Line(int line) const {
    return line >= 0 && static_cast<size_t>(line) < m_lines.size() ? &m_lines[static_cast<size_t>(line)] : nullptr;
}

int UApp3ProgramBase::GetLineErrorFlag(int line, int& flag) const {
    const LineRecord* r = Line(line);
    if (!r) return 0;
    flag = r->errorFlag;
    return 1;
}

int UApp3ProgramBase::GetLineErrorText(int line, std::string& text) const {
    text.clear();
    const LineRecord* r = Line(line);
    if (!r) return 0;
    text = r->errorText;
    return 1;
}

int UApp3ProgramBase::CopyLineError(int line, int from) {
    if (!Line(line)) return 0;
    const LineRecord* source = Line(from);
    if (source && source->errorFlag) {
        LineRecord& target = m_lines[static_cast<size_t>(line)];
        target.errorFlag = 1;
        if (target.errorText.empty()) target.errorText = source->errorText;
    }
    return 1;
}

int UApp3ProgramBase::ProbeLine(int) const { return 0; }

int UApp3ProgramBase::GetLineMarks(int line, int& marks) const {
    marks = 0;
    const LineRecord* r = Line(line);
    if (!r) return 0;
    if (r->whereAmI) marks |= 1;
    return 1;
}

int UApp3ProgramBase::GetOnlineStatus(int& status) const {
    status = m_pUApp ? static_cast<int>(m_pUApp->GetfLastOnlineStatus()) : 0;
    return 1;
}

int UApp3ProgramBase::GetToolBarEnableMask(int&) { return 1; }
