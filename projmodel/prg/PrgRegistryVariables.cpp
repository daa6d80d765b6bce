/*
 * Turns the program compiler's questions about registry variables into calls on the registry's
 * variables proxy and translates the answers. A caller first resolves a name or path to a handle
 * and then passes that handle to the attribute, type, range and command checks, most of which go
 * through Ready before they touch the proxy. Failures come back as FALSE or -1, usually with a
 * text in m_error that GetErrorMessage hands out. Program, capture and profile numbers take
 * another route: a dotted name is built from the number and looked up.
 */
#include "projmodel/prg/PrgRegistryVariables.h"

#include <cmath>
#include <string>

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "registry/RegistryIds.h"
#include "registry/VariantInt.h"

// A failed request for the proxy is not reported here. The object stays usable with m_vars null,
// and each method that needs the proxy tests for that itself. The registry pointer is stored
// without taking a reference.
PrgRegistryVariables::PrgRegistryVariables(IRegistry* registry) : m_registry(registry) {
    if (m_registry && FAILED(m_registry->GetZentarVariables(&m_vars))) m_vars = nullptr;
}

PrgRegistryVariables::~PrgRegistryVariables() {
    if (m_vars) m_vars->Release();
}

// Returns FALSE so that a caller can record the message and leave in one return statement; the int
// methods append ", -1" to turn it into their own failure value.
BOOL PrgRegistryVariables::Fail(const std::string& message) {
    m_error = message;
    return FALSE;
}

// Replaces m_error with the proxy's message even when that is empty. Without a proxy the text
// stays empty, so an earlier message is erased.
BOOL PrgRegistryVariables::Failed() {
    std::string text;
    if (m_vars) m_vars->GetErrorMessage(text);
    m_error = text;
    return FALSE;
}

// The guard for handle-based calls: the proxy is tested before the handle, so a missing registry
// is reported as such even when the handle is bad too.
bool PrgRegistryVariables::Ready(int handle) {
    if (!m_vars) return Fail("Internal Error: The registry is not available.");
    if (Invalid(handle)) return Fail("Internal Error: varHandle is not valid");
    return true;
}

// Fails in three ways: not ready, attribute refused by the proxy (its message is kept), or a
// variant that does not convert to an integer (own message). Callers with a default, such as
// IsValidRange, ignore the failure, but the message it left stays in m_error.
bool PrgRegistryVariables::IntAttribute(int handle, AttributeIdEnum id, int64_t& value) {
    if (!Ready(handle)) return false;
    TqlVariant v;
    if (m_vars->GetVarHandleAttribute(handle, id, v) != S_OK) return Failed();
    return VariantToInt64(v, value) || Fail("Internal Error: Attribute does not exist for this item.");
}

// An attribute that is absent or not numeric counts as a flag that is not set, and the proxy's
// message is not fetched for it.
bool PrgRegistryVariables::HasFlag(int handle, AttributeIdEnum id) {
    if (!Ready(handle)) return false;
    TqlVariant v;
    int64_t n = 0;
    return m_vars->GetVarHandleAttribute(handle, id, v) == S_OK && VariantToInt64(v, n) && n != 0;
}

bool PrgRegistryVariables::FamilyIn(std::initializer_list<int> types) {
    RegTypeEnum type = REG_INVALID;
    if (!m_registry || FAILED(m_registry->GetCurrentRegistryType(type))) return false;
    for (int t : types)
        if (t == type) return true;
    return false;
}

// The level is remembered even without a proxy, and the proxy's own answer is not looked at, so
// the result is TRUE in every case.
BOOL PrgRegistryVariables::SetXolAdvSysMode(int level, int group) {
    m_level = level;
    if (m_vars)
        m_vars->SetXolAdvSysMode(static_cast<EnumUserLevel>(level), static_cast<EnumUserLevelGroup>(group));
    return TRUE;
}

int PrgRegistryVariables::GetInterfaceRev() {
    RevEnum rev = REV_0;
    unsigned short base = 0;
    if (!m_registry || FAILED(m_registry->GetInterfaceRev(rev, base))) return 0;
    return rev;
}

// The comma expressions record the message first and then yield -1. Only S_OK counts as found;
// other success codes are treated as failures.
int PrgRegistryVariables::GetVarHandleAtomic(const char* name, int length) {
    int handle = 0;
    if (!m_vars) return Fail("Internal Error: The registry is not available."), -1;
    if (m_vars->GetVarHandleAtomic(name, length, handle) != S_OK) return Failed(), -1;
    return handle;
}

int PrgRegistryVariables::GetVarHandle(const RegistryIdType* path) {
    int handle = 0;
    if (!m_vars) return -1;
    // A handle of 0 is a failure even when the call reports S_OK, because Ready would refuse it
    // later anyway.
    if (m_vars->GetVarHandle(path, handle) != S_OK || handle == 0) return Failed(), -1;
    return handle;
}

int PrgRegistryVariables::GetBoolean(const char* text, int length) {
    if (!m_vars) return -1;
    // Three answers are possible: S_OK is true, S_FALSE is false and anything else is an error
    // returned as -1. S_FALSE is itself a success code, so a FAILED test could not tell false from
    // true.
    const HRESULT hr = m_vars->GetBoolean(text, length);
    if (hr == S_OK) return 1;
    if (hr == S_FALSE) return 0;
    Failed();
    return -1;
}

int PrgRegistryVariables::GetSelection(const char* text, int length) {
    int selection = 0;
    if (!m_vars) return -1;
    if (m_vars->GetSelection(text, length, selection) != S_OK) return Failed(), -1;
    return selection;
}

BOOL PrgRegistryVariables::GetSelectionValue(int handle, int selection, int& value) {
    if (!Ready(handle)) return FALSE;
    return m_vars->GetSelectionValue(handle, selection, value) == S_OK ? TRUE : Failed();
}

// Compares with S_OK because S_FALSE would pass a SUCCEEDED test. A plain "no" records no message,
// unlike IsValidType and IsWriteable below.
BOOL PrgRegistryVariables::IsVariableCommand(int handle) {
    return Ready(handle) && m_vars->IsVariableCommand(handle) == S_OK;
}
BOOL PrgRegistryVariables::IsServoVariableCommand(int handle) {
    return IsVariableCommand(handle) && !HasFlag(handle, ATTR_NoServo);
}
BOOL PrgRegistryVariables::IsCyclicVariableCommand(int handle) {
    return IsVariableCommand(handle) && !HasFlag(handle, ATTR_NoCyclic);
}
BOOL PrgRegistryVariables::IsSelector(int handle) { return Ready(handle) && m_vars->IsSelector(handle) == S_OK; }

BOOL PrgRegistryVariables::CodeAddress(int handle, CByteArray& code) {
    if (!Ready(handle)) return FALSE;
    return m_vars->CodeAddress(handle, code) == S_OK ? TRUE : Failed();
}
// The three decoders work on program bytes instead of a handle, so they need only the proxy and do
// not go through Ready.
BOOL PrgRegistryVariables::DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) {
    return m_vars && m_vars->DecodeAddr(code, position, address) == S_OK ? TRUE : Failed();
}
BOOL PrgRegistryVariables::DecodeAddrToText(CByteArray& code, int& position, std::string& text) {
    return m_vars && m_vars->DecodeAddrToText(code, position, text) == S_OK ? TRUE : Failed();
}
BOOL PrgRegistryVariables::DecodeAddrToHex(CByteArray& code, int& position, std::string& text) {
    return m_vars && m_vars->DecodeAddrToHex(code, position, text) == S_OK ? TRUE : Failed();
}

// The use number picks the attribute that holds the opcode, and the value is cut to 16 bits. The
// opcode is zeroed first, so it is 0 after a failure.
BOOL PrgRegistryVariables::GetVarHandleOpCode(int handle, int use, unsigned short& opcode) {
    opcode = 0;
    AttributeIdEnum id{};
    if (!PrgCommandOpcodeAttribute(use, id)) return Fail("Internal Error: Unknown command use.");
    int64_t n = 0;
    // Overwrites the more technical message IntAttribute has just stored with one meant for the
    // program's writer.
    if (!IntAttribute(handle, id, n)) return Fail("Error: This command is not valid. ");
    opcode = static_cast<unsigned short>(n);
    return TRUE;
}

BOOL PrgRegistryVariables::GetVarHandleInstance(int handle, unsigned short& id) {
    int64_t n = 0;
    if (!IntAttribute(handle, ATTR_cvxInstanceId, n)) return FALSE;
    id = static_cast<unsigned short>(n);
    return TRUE;
}

BOOL PrgRegistryVariables::GetVarHandleDtaTypeEnum(int handle, int& type) {
    int64_t n = 0;
    if (!IntAttribute(handle, ATTR_AtomicDataType, n)) return FALSE;
    type = static_cast<int>(n);
    return TRUE;
}

// The description data carry no assignment limits for output events: no
// event is ever at its limit.
BOOL PrgRegistryVariables::GetVarHandleAssignmentLimit(int, int&) { return FALSE; }
BOOL PrgRegistryVariables::GetVarHandleAssignmentCount(int, int&) { return FALSE; }

BOOL PrgRegistryVariables::GetTreeLabel(int handle, std::string& label) {
    if (!Ready(handle)) return FALSE;
    TqlVariant v;
    if (m_vars->GetVarHandleAttribute(handle, ATTR_TreeLabel, v) != S_OK) return Failed();
    label = v.GetText();
    return TRUE;
}

// An unreadable data type gives FALSE just as a different type does; only the unreadable case sets
// a message.
BOOL PrgRegistryVariables::IsType(int handle, int dataType) {
    int type = 0;
    return GetVarHandleDtaTypeEnum(handle, type) && type == dataType;
}

BOOL PrgRegistryVariables::IsValidType(int handle, int typeBit) {
    if (!Ready(handle)) return FALSE;
    return m_vars->IsValidType(handle, static_cast<AtomicTypeEnum>(typeBit)) == S_OK ? TRUE : Failed();
}

BOOL PrgRegistryVariables::IsWriteable(int handle) {
    if (!Ready(handle)) return FALSE;
    return m_vars->IsWriteable(handle) == S_OK ? TRUE : Failed();
}

BOOL PrgRegistryVariables::IsValidText(int handle) {
    int type = 0;
    if (!GetVarHandleDtaTypeEnum(handle, type)) return FALSE;
    if (type != 8 && type != 18) return Fail("Error: A string variable can only be assigned a quoted text string.");
    return TRUE;
}

// Compares the decimals as written, not the value: 1.50 held as mantissa 150 with 2 decimals fails
// for a variable with 1 digit, although 1.5 would fit. A variable without the digits attribute
// takes whole numbers only.
BOOL PrgRegistryVariables::IsValidKor3FLOATDigits(int handle, short decimals) {
    int64_t digits = 0;
    if (!IntAttribute(handle, ATTR_LSBDigits, digits)) digits = 0;
    if (decimals > digits)
        return Fail("Error: The number has more decimal places than the destination variable's resolution (" +
                    std::to_string(digits) + "). ");
    return TRUE;
}

// Each limit is looked up on its own, so a variable may have a stated minimum and take its maximum
// from the data type. A limit found in neither place is not checked.
BOOL PrgRegistryVariables::IsValidRange(int handle, Kor3FLOAT value) {
    int64_t digits = 0, low = 0, high = 0;
    if (!IntAttribute(handle, ATTR_LSBDigits, digits)) digits = 0;
    bool hasLow = IntAttribute(handle, ATTR_Min, low);
    bool hasHigh = IntAttribute(handle, ATTR_Max, high);
    // Without stated limits the data type's own range holds.
    int type = 0;
    if ((!hasLow || !hasHigh) && GetVarHandleDtaTypeEnum(handle, type)) {
        int64_t typeLow = 0, typeHigh = 0;
        switch (type) {
        case 1: typeLow = INT16_MIN, typeHigh = INT16_MAX; break;
        case 2: typeLow = INT32_MIN, typeHigh = INT32_MAX; break;
        // typeLow keeps its initial 0 for the unsigned types.
        case 3: typeHigh = UINT16_MAX; break;
        case 4: typeHigh = UINT32_MAX; break;
        case 16: typeLow = INT8_MIN, typeHigh = INT8_MAX; break;
        case 17: typeHigh = UINT8_MAX; break;
        // Clearing type switches off the fallback below, so a data type without a listed range
        // gains no limits.
        default: type = 0;
        }
        if (type && !hasLow) low = typeLow, hasLow = true;
        if (type && !hasHigh) high = typeHigh, hasHigh = true;
    }
    // The limits are held in the variable's least significant digits.
    const double scaled = value.mantissa * std::pow(10.0, static_cast<double>(digits) - value.decimals);
    if ((hasLow && scaled < static_cast<double>(low)) || (hasHigh && scaled > static_cast<double>(high)))
        return Fail("Error: The number is outside the range of the destination variable. ");
    return TRUE;
}

// Takes whole, non-negative numbers only: 2.0 written with one decimal is refused before any
// lookup.
BOOL PrgRegistryVariables::InstanceExists(const char* object, Kor3FLOAT number) {
    if (!m_vars || number.decimals != 0 || number.mantissa < 0) return FALSE;
    const std::string name = std::string(object) + "." + std::to_string(number.mantissa);
    int handle = 0;
    if (m_vars->GetVarHandle(name.c_str(), static_cast<int>(name.size()), handle) != S_OK || handle == 0) return FALSE;
    // A missing instance resolves to its object's description (instance
    // number 0xFF): only a node of that very instance counts.
    RegistryIdType address[MAX_REGISTRY_DEPTH + 1] = {};
    if (m_vars->GetVarHandleRegAddr(handle, address, MAX_REGISTRY_DEPTH) != S_OK) return FALSE;
    // The second address word must have a top nibble of 8 or more and carry the instance in its
    // low byte. The bound of 0xFE keeps 255 from matching the description and keeps 300, whose low
    // byte is 44, from passing as instance 44.
    return (address[1] & 0xF000) >= 0x8000 && (address[1] & 0xFF) == (number.mantissa & 0xFF) &&
           number.mantissa <= 0xFE;
}

// Looks up a name such as "Program.3.ThreadNumber" and reads its value. Since 0 is returned on
// failure as well, callers must test known before using the result.
int PrgRegistryVariables::ProgramTask(int number, bool& known) {
    known = false;
    if (!m_vars) return 0;
    const std::string name = "Program." + std::to_string(number) + ".ThreadNumber";
    int handle = 0;
    if (m_vars->GetVarHandle(name.c_str(), static_cast<int>(name.size()), handle) != S_OK || !handle) return 0;
    TqlVariant v;
    int64_t n = 0;
    if (m_vars->GetVarHandleAttribute(handle, ATTR_cvxValue, v) != S_OK || !VariantToInt64(v, n)) return 0;
    known = true;
    return static_cast<int>(n);
}

BOOL PrgRegistryVariables::IsValidProgramThread(int task, Kor3FLOAT program) {
    if (!IsValidProgram(program)) return FALSE;
    bool known = false;
    const int own = ProgramTask(program.mantissa, known);
    // An unknown task lets the program pass; only a task that was read and differs is refused.
    return !known || own == task;
}

BOOL PrgRegistryVariables::IsValidProgramInitiate(int handle, int task) {
    unsigned short id = 0;
    if (!GetVarHandleInstance(handle, id)) return FALSE;
    bool known = false;
    // The low byte of the instance id serves as the program number. The test is the reverse of
    // IsValidProgramThread: a program known to run on the given task is refused.
    const int other = ProgramTask(id & 0xFF, known);
    return !known || other != task;
}

BOOL PrgRegistryVariables::IsValidCMD(int handle) {
    unsigned short op = 0;
    return GetVarHandleOpCode(handle, 0, op);
}

BOOL PrgRegistryVariables::IsValidCMDForCapture(int handle, int option) {
    unsigned short op = 0;
    return (option == 1 || option == 2) && GetVarHandleOpCode(handle, option, op);
}

BOOL PrgRegistryVariables::IsValidCMDForBlend(int handle, int option) {
    unsigned short op = 0;
    // Options 1 to 3 become uses 10 to 12 of PrgCommandOpcodeAttribute. The range test must come
    // first, since option -9 would otherwise map to the plain opcode, use 0.
    return option >= 1 && option <= 3 && GetVarHandleOpCode(handle, 9 + option, op);
}

BOOL PrgRegistryVariables::IsValidCMDForProfile(int handle, int option) {
    int64_t n = 0;
    // Both options are checked against the same attribute. Only its presence as an integer
    // matters; the value itself is dropped.
    return (option == 1 || option == 2) && IntAttribute(handle, ATTR_CmdOpcodeOptionProfiler, n);
}
