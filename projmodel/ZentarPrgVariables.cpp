/*
 * Answers a program compiler's questions about variables: finding a handle, coding and decoding
 * addresses, and judging whether a variable, number or program may be used in a given place. Most
 * calls go straight to the dictionary m_dict, with integers cast to its enums on the way. The text
 * and range checks add a message of their own in m_error, which GetErrorMessage returns when the
 * dictionary has none. The two program task checks also read the registry, through the application
 * the dictionary holds, and their answer depends on the interface revision.
 */
#include "projmodel/ZentarPrgVariables.h"

#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/ZentarVariables.h"
#include "registry/VariantInt.h"

std::string ZentarPrgVariables::GetErrorMessage() {
    // The dictionary's text wins; m_error is seen only while that text is empty.
    const std::string text = m_dict.GetErrorMessage();
    return text.empty() ? m_error : text;
}

BOOL ZentarPrgVariables::SetXolAdvSysMode(int level, int group) {
    // The levels are cast without a range check and the result is TRUE whatever they are, so the
    // caller must pass values the enums know.
    m_dict.SetXolAdvSysMode(static_cast<EnumUserLevel>(level), static_cast<EnumUserLevelGroup>(group));
    return TRUE;
}

int ZentarPrgVariables::GetXolAdvSysMode() { return m_dict.GetXolAdvSysMode(); }

int ZentarPrgVariables::GetInterfaceRev() {
    // REV_0 is the answer if the dictionary leaves rev untouched. The base number is required by
    // the call but dropped here.
    RevEnum rev = REV_0;
    unsigned short base = 0;
    m_dict.GetInterfaceRev(rev, base);
    return rev;
}

int ZentarPrgVariables::GetVarHandleAtomic(const char* name, int length) {
    // A new lookup starts with no local message, so text from an earlier IsValidText or
    // IsValidRange can't be taken for this one's.
    m_error.clear();
    return m_dict.GetVarHandleAtomic(name, length);
}
int ZentarPrgVariables::GetVarHandle(const RegistryIdType* path) { return m_dict.GetVarHandle(path); }
int ZentarPrgVariables::GetBoolean(const char* text, int length) { return m_dict.GetBoolean(text, length); }
int ZentarPrgVariables::GetSelection(const char* text, int length) { return m_dict.GetSelection(text, length); }
BOOL ZentarPrgVariables::GetSelectionValue(int handle, int selection, int& value) {
    return m_dict.GetSelectionValue(handle, selection, value);
}
BOOL ZentarPrgVariables::IsVariableCommand(int handle) { return m_dict.IsVariableCommand(handle); }
BOOL ZentarPrgVariables::IsServoVariableCommand(int handle) { return m_dict.IsServoVariableCommand(handle); }
BOOL ZentarPrgVariables::IsCyclicVariableCommand(int handle) { return m_dict.IsCyclicVariableCommand(handle); }
BOOL ZentarPrgVariables::IsSelector(int handle) { return m_dict.IsSelector(handle); }

BOOL ZentarPrgVariables::CodeAddress(int handle, CByteArray& code) { return m_dict.CodeAddress(handle, code); }
BOOL ZentarPrgVariables::DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) {
    return m_dict.DecodeAddr(code, position, address);
}
BOOL ZentarPrgVariables::DecodeAddrToText(CByteArray& code, int& position, std::string& text) {
    return m_dict.DecodeAddrToText(code, position, text);
}
BOOL ZentarPrgVariables::DecodeAddrToHex(CByteArray& code, int& position, std::string& text) {
    return m_dict.DecodeAddrToHex(code, position, text);
}

BOOL ZentarPrgVariables::GetVarHandleOpCode(int handle, int use, unsigned short& opcode) {
    return m_dict.GetVarHandleOpCode(handle, use, opcode);
}
BOOL ZentarPrgVariables::GetVarHandleInstance(int handle, unsigned short& id) {
    return m_dict.GetVarHandleInstance(handle, id);
}
BOOL ZentarPrgVariables::GetVarHandleDtaTypeEnum(int handle, int& type) {
    DtaTypeEnum t;
    const int ok = m_dict.GetVarHandleDtaTypeEnum(handle, t);
    type = t;
    return ok;
}
BOOL ZentarPrgVariables::GetVarHandleAssignmentLimit(int handle, int& n) {
    return m_dict.GetVarHandleAssignmentLimit(handle, n);
}
BOOL ZentarPrgVariables::GetVarHandleAssignmentCount(int handle, int& n) {
    return m_dict.GetVarHandleAssignmentCount(handle, n);
}
BOOL ZentarPrgVariables::GetTreeLabel(int handle, std::string& label) { return m_dict.GetTreeLabel(handle, label); }

BOOL ZentarPrgVariables::IsType(int handle, int dataType) {
    return m_dict.IsType(handle, static_cast<DtaTypeEnum>(dataType));
}
BOOL ZentarPrgVariables::IsValidType(int handle, int typeBit) {
    return m_dict.IsValidType(handle, static_cast<AtomicTypeEnum>(typeBit));
}
BOOL ZentarPrgVariables::IsWriteable(int handle) { return m_dict.IsWriteable(handle); }

// The compiler asks whether a quoted text may go to this variable.
BOOL ZentarPrgVariables::IsValidText(int handle) {
    m_error.clear();
    int type = 0;
    // A failed type lookup refuses without setting m_error, so any explanation has to come from
    // the dictionary.
    if (!GetVarHandleDtaTypeEnum(handle, type)) return FALSE;
    // Only these two data types take quoted text. Type 8 returns TRUE with m_error empty, while
    // type 9 falls through to the message.
    if (type == 8 || type == 18) return TRUE;
    m_error = "Error: A string variable can only be assigned a quoted text string.";
    return FALSE;
}

BOOL ZentarPrgVariables::IsValidKor3FLOATDigits(int handle, short decimals) {
    return m_dict.IsValidKor3FLOATDigits(handle, decimals);
}
BOOL ZentarPrgVariables::IsValidRange(int handle, Kor3FLOAT value) {
    // Cleared first so that a number in range leaves no message from an earlier refusal.
    m_error.clear();
    if (m_dict.IsValidRange(handle, value)) return TRUE;
    m_error = "Error: The number is outside the range of the destination variable. ";
    return FALSE;
}

BOOL ZentarPrgVariables::IsValidCapture(Kor3FLOAT number) { return m_dict.IsValidCapture(number); }
BOOL ZentarPrgVariables::IsValidProfile(Kor3FLOAT number) { return m_dict.IsValidProfile(number); }
BOOL ZentarPrgVariables::IsValidProgram(Kor3FLOAT number) { return m_dict.IsValidProgram(number); }
BOOL ZentarPrgVariables::IsValidSysProgram(Kor3FLOAT number) { return m_dict.IsValidSysProgram(number); }
BOOL ZentarPrgVariables::IsValidSpecialProgram(Kor3FLOAT number) { return m_dict.IsValidSpecialProgram(number); }

// Reads the task number of a program instance from the registry. It returns false, leaving task
// unchanged, when there is no application or registry, the read fails or the value doesn't convert
// to an integer; callers must test the result before using task.
bool ZentarPrgVariables::ProgramTask(RegistryIdType instanceId, int& task) {
    IRegistry* registry = m_dict.GetApp() ? m_dict.GetApp()->GetIRegistry() : nullptr;
    // Ids after the last used one are zero, filling the address to its five places.
    const RegistryIdType address[5] = {0x500A, instanceId, 0x21AF, 0, 0};
    TqlVariant v;
    int64_t n = 0;
    if (!registry || registry->GetAttribute(address, ATTR_cvxValue, v) != S_OK || !VariantToInt64(v, n)) return false;
    task = static_cast<int>(n);
    return true;
}

// The compiler knows the task of the program being compiled, not its
// instance: a called program must run in that task. The description data
// give programs no task number: a task that cannot be read refuses nothing.
BOOL ZentarPrgVariables::IsValidProgramThread(int task, Kor3FLOAT program) {
    // A program number must be whole, and this holds for every revision because it is tested
    // before the revision.
    if (program.decimals != 0) return FALSE;
    if (GetInterfaceRev() < 10) return TRUE;
    int other = 0;
    // The instance id is 0x8400 plus the low byte of the number: program 18 gives 0x8412. If its
    // task reads as 2, only a caller in task 2 is accepted.
    return !ProgramTask(static_cast<RegistryIdType>(0x8400 + (program.mantissa & 0xFF)), other) || other == task;
}

// A program may start only a program of another task (one whose task cannot
// be read is not refused).
BOOL ZentarPrgVariables::IsValidProgramInitiate(int handle, int task) {
    // Below revision 10 the answer is no, whereas IsValidProgramThread accepts whole numbers
    // there. The handle is tested first, so an invalid one never reaches the dictionary.
    if (ZentarVariables::InValidVarHandle(handle) || GetInterfaceRev() < 10) return FALSE;
    RegistryIdType address[6] = {};
    if (!m_dict.GetVarHandleRegAddr(handle, address, 5)) return FALSE;
    int other = 0;
    // The second id of the variable's address is the program instance, the same place ProgramTask
    // puts it in its own address. With the caller in task 1, a program in task 1 is refused and
    // one in task 2 accepted.
    return !ProgramTask(address[1], other) || other != task;
}

// This and the checks below leave m_error alone: a refusal here adds no local text, and a message
// from an earlier check stays until a call that clears it.
BOOL ZentarPrgVariables::IsValidCMD(int handle) { return m_dict.IsValidCMD(handle); }
BOOL ZentarPrgVariables::IsValidCMDForCapture(int handle, int option) {
    return m_dict.IsValidCMDForCapture(handle, option);
}
BOOL ZentarPrgVariables::IsValidCMDForBlend(int handle, int option) { return m_dict.IsValidCMDForBlend(handle, option); }
BOOL ZentarPrgVariables::IsValidCMDForProfile(int handle, int option) {
    return m_dict.IsValidCMDForProfile(handle, option);
}
BOOL ZentarPrgVariables::IsValidServo(int handle, int use) { return m_dict.IsValidServo(handle, use); }
BOOL ZentarPrgVariables::IsValidCyclic(int handle, int use) { return m_dict.IsValidCyclic(handle, use); }

BOOL ZentarPrgVariables::IsValidKor4() { return m_dict.IsValidKor4(); }
BOOL ZentarPrgVariables::IsValidXol4() { return m_dict.IsValidXol4(); }
BOOL ZentarPrgVariables::IsValidVyxP() { return m_dict.IsValidVyxP(); }
BOOL ZentarPrgVariables::IsValidKor3E() { return m_dict.IsValidKor3E(); }
BOOL ZentarPrgVariables::IsValidKor4E() { return m_dict.IsValidKor4E(); }
