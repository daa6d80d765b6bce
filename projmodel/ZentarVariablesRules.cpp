// The checks the program compiler makes of a statement against the device.
#include "projmodel/ZentarVariables.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/CUApp.h"
#include "registry/VariantInt.h"

#include <cmath>

namespace {
constexpr int kDepth = 5;
// Instance ids carry their number in the low byte; 0xFF marks the template.
constexpr int kLastInstance = 0xFE;
}  // namespace

// True when `n` is a whole number from 0 to 254 and the registry can convert the template address
// to that instance. The converted address itself isn't used.
int ZentarVariables::_InstanceExists(RegistryIdType object, RegistryIdType templ, Kor3FLOAT n) {
    IRegistry* registry = m_pApp ? m_pApp->GetIRegistry() : nullptr;
    if (!registry || n.decimals != 0 || n.mantissa < 0 || n.mantissa > kLastInstance) return 0;
    const RegistryIdType address[kDepth] = {object, templ, 0x2001, 0, 0};
    RegistryIdType converted[kDepth] = {};
    return registry->ConvertInstance(address, converted, static_cast<unsigned short>(n.mantissa)) == S_OK;
}

// Accepts a block when its first instance exists and first plus count stays below the table size:
// with a size of 100, 90 plus 9 passes and 90 plus 10 doesn't. An unreadable size rejects the
// block.
int ZentarVariables::_ValidBlock(RegistryIdType object, RegistryIdType templ, Kor3FLOAT first, Kor3FLOAT count) {
    if (count.decimals != 0 || !_InstanceExists(object, templ, first)) return 0;
    // m_pApp needs no test here, because _InstanceExists has already returned 0 if it or the
    // registry is missing.
    IRegistry* registry = m_pApp->GetIRegistry();
    const RegistryIdType sizeAddress[kDepth] = {object, 0x2015, 0, 0, 0};
    TqlVariant v;
    int64_t size = 0;
    if (registry->GetAttribute(sizeAddress, ATTR_cvxValue, v) != S_OK || !VariantToInt64(v, size)) return 0;
    // Summed in 64 bits: a large or negative count never wraps inside the table.
    if (count.mantissa < 0 || first.mantissa < 0) return 0;
    const int64_t end = static_cast<int64_t>(first.mantissa) + count.mantissa;
    return end < size;
}

// The task of a program instance: the value of its thread parameter.
int ZentarVariables::_ProgramTask(const RegistryIdType* programAddress, int64_t& task) {
    IRegistry* registry = m_pApp ? m_pApp->GetIRegistry() : nullptr;
    if (!registry) return 0;
    // Only the first two ids of the program address are used, so callers may pass a two-element
    // array or the start of a full variable address.
    const RegistryIdType address[kDepth] = {programAddress[0], programAddress[1], 0x21AF, 0, 0};
    TqlVariant v;
    return registry->GetAttribute(address, ATTR_cvxValue, v) == S_OK && VariantToInt64(v, task);
}

// Requires both programs to run in the same task, and fails if either task can't be read. Program
// 3 is looked up as id 0x8403; only the low byte of a number counts. Below module revision 10
// every whole number passes without a lookup.
int ZentarVariables::IsValidProgramThread(int program, Kor3FLOAT other) {
    if (other.decimals != 0) return 0;
    if (_ModuleRev() < 10) return 1;
    const RegistryIdType own[2] = {0x500A, static_cast<RegistryIdType>(0x8400 + (program & 0xFF))};
    const RegistryIdType theirs[2] = {0x500A, static_cast<RegistryIdType>(0x8400 + (other.mantissa & 0xFF))};
    int64_t a = 0, b = 0;
    return _ProgramTask(own, a) && _ProgramTask(theirs, b) && a == b;
}

// The counterpart of IsValidProgramThread: the program behind the handle must belong to a
// different task than `program`. Here a revision below 10 means no.
int ZentarVariables::IsValidProgramInitiate(int handle, int program) {
    if (InValidVarHandle(handle) || _ModuleRev() < 10) return 0;
    RegistryIdType address[kDepth + 1] = {};
    if (!GetVarHandleRegAddr(handle, address, kDepth)) return 0;
    const RegistryIdType own[2] = {0x500A, static_cast<RegistryIdType>(0x8400 + (program & 0xFF))};
    int64_t a = 0, b = 0;
    return _ProgramTask(own, a) && _ProgramTask(address, b) && a != b;
}

// Only op code 136 is refused; a handle whose op code can't be read passes.
int ZentarVariables::IsValidCMD(int handle) {
    unsigned short op = 0;
    return !GetVarHandleOpCode(handle, 0, op) || op != 136;
}

// Option 1 or 2 selects the attribute to read, and a nonzero op code there means the command
// supports that option.
int ZentarVariables::IsValidCMDForCapture(int handle, int option) {
    if (option != 1 && option != 2) return 0;
    int64_t n = 0;
    return _ReadInt(handle, option == 1 ? ATTR_CmdOpcodeOption1 : ATTR_CmdOpcodeOption2, n) && n != 0;
}

// `kind` counts from 1 and selects the attribute by position, so the order of `ids` matters. The
// op code found must lie between 136 and 138.
int ZentarVariables::IsValidCMDForBlend(int handle, int kind) {
    static const AttributeIdEnum ids[] = {ATTR_CmdOpBlendInit, ATTR_CmdOpBlendInitUsingLst,
                                          ATTR_CmdOpBlendInitUsingCpt};
    if (kind < 1 || kind > 3) return 0;
    int64_t n = 0;
    return _ReadInt(handle, ids[kind - 1], n) && n >= 136 && n <= 138;
}

int ZentarVariables::IsValidCMDForProfile(int handle, int kind) {
    int64_t n = 0;
    return kind == 1 && _ReadInt(handle, ATTR_CmdOpcodeOptionProfiler, n) && n != 0;
}

// A variable without the restriction flag passes at once. A flagged one passes only in an event
// check, with type 5 and an obtainable drag string; the string is discarded and only the call's
// result counts.
int ZentarVariables::_ValidKind(int handle, int checkEvent, AttributeIdEnum restriction) {
    if (!_FlagSet(handle, restriction)) return 1;
    if (!checkEvent || !IsType(handle, static_cast<DtaTypeEnum>(5))) return 0;
    std::string drag;
    return restriction == ATTR_NoServo ? GetServoDragString(handle, drag) : GetCyclicDragString(handle, drag);
}

// Fails closed: a number is in range only when the variable's limits and
// resolution can be read and the number lies within them.
int ZentarVariables::IsValidRange(int handle, Kor3FLOAT n) {
    if (InValidVarHandle(handle) || !m_pIZentarVariables) return 0;
    const double value = n.Value();
    int64_t digits = 0, low = 0, high = 0;
    if (!_ReadInt(handle, ATTR_LSBDigits, digits) || !_ReadInt(handle, ATTR_Min, low) ||
        !_ReadInt(handle, ATTR_Max, high))
        return 0;
    const double scale = std::pow(10.0, static_cast<double>(digits));
    // Compare in the variable's own resolution so that 2.00 against a raw
    // limit of 200 does not trip over binary fractions.
    const double raw = std::round(value * scale * 1e6) / 1e6;
    if (raw < static_cast<double>(low) || raw > static_cast<double>(high)) return 0;
    // Zero is refused only when the attribute can be read and is set. The test uses the mantissa,
    // so 0.00 counts as zero too.
    int64_t zeroNotAllowed = 0;
    if (_ReadInt(handle, ATTR_cvxZeroNotAllowed, zeroNotAllowed) && zeroNotAllowed != 0 && n.mantissa == 0) return 0;
    // Only success clears an earlier error; the failing returns leave the error text and flag as
    // they were.
    m_strError.clear();
    m_bError = 0;
    return 1;
}

int ZentarVariables::IsValidKor3FLOATDigits(int handle, short digits) {
    int64_t lsb = 0;
    if (!_ReadInt(handle, ATTR_LSBDigits, lsb)) {
        _SetError("Internal Error: LSB data not available.");
        return 0;
    }
    // A variable with 2 digits takes numbers with up to 2 decimals; a third would be lost, so it
    // is reported as an error.
    if (static_cast<short>(lsb) >= digits) return 1;
    _SetError("Error: The destination variable's resolution is less than the resolution of the number. ");
    return 0;
}

int ZentarVariables::IsWriteable(int handle) {
    // The handle check and _RegPreamble come first because the next line uses m_pIZentarVariables
    // without a test of its own.
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    return _RegVerdict(m_pIZentarVariables->IsWriteable(handle));
}

int ZentarVariables::IsValidType(int handle, AtomicTypeEnum type) {
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    return _RegPostamble(m_pIZentarVariables->IsValidType(handle, type));
}

int ZentarVariables::IsValidText(int length) {
    if (!_RegPreamble()) return 0;
    // The interface takes an unsigned length, so a negative one is passed as 0 and not as a huge
    // number.
    return _RegVerdict(m_pIZentarVariables->IsValidText(static_cast<unsigned>(length < 0 ? 0 : length)));
}

// Returns 1 if the registry's current type is among `types`; a missing registry, a failed query or
// an empty list gives 0.
int ZentarVariables::_RegistryTypeIn(std::initializer_list<int> types) {
    IRegistry* registry = m_pApp ? m_pApp->GetIRegistry() : nullptr;
    RegTypeEnum type{};
    if (!registry || registry->GetCurrentRegistryType(type) != S_OK) return 0;
    for (int t : types)
        if (t == type) return 1;
    return 0;
}
