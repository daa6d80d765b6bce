/*
 * Answers questions about device variables by passing them to the registry's variables interface
 * and turning its HRESULTs into 1/0 results, handles or texts. SetupZentarVariables has to succeed
 * first; until then calls that need the interface fail with an internal error. A typical call
 * rejects the handles 0 and -1, runs _RegPreamble to clear the last error and check the interface,
 * asks the registry, and lets _RegPostamble judge the result. Attribute questions go through
 * _ReadAttribute and the integer, word and flag readers built on it. The error text is shared by
 * all calls, so fetch it before asking the next question.
 */
#include "projmodel/ZentarVariables.h"
#include "platform/trim.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "corelib/IUnitsObject.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/CUApp.h"
#include "projmodel/prg/IPrgVariables.h"
#include "registry/VariantInt.h"

#include <algorithm>
#include <map>

namespace {

// Address buffers in this file are declared one slot longer than this, so a 0 can stand behind the
// fifth id.
constexpr int kVariablesDepth = 5;  // ids in a registry address

// Tree images of the object kinds that have their own picture.
const std::map<RegistryIdType, int>& ObjectImages() {
    // The map is built once, on the first call, and shared afterwards. An id listed twice would
    // keep the image put last, because the assignment overwrites.
    static const std::map<RegistryIdType, int> images = [] {
        std::map<RegistryIdType, int> m;
        auto put = [&m](int image, std::initializer_list<RegistryIdType> ids) {
            for (RegistryIdType id : ids) m[id] = image;
        };
        put(0, {0x5009, 0x50A4, 0x5105});
        put(1, {0x50A3});
        put(2, {0x5008, 0x5020, 0x509F});
        put(3, {0x509E});
        put(4, {0x5006, 0x5090, 0x509B});
        put(6, {0x5001, 0x5002, 0x5003, 0x5004, 0x5018, 0x501A, 0x5026, 0x5029, 0x502A, 0x509A, 0x50A5,
                0x50A7, 0x50A9, 0x50AA, 0x50AC, 0x50AD, 0x50AE, 0x50B2, 0x50B4, 0x50B6, 0x50BE});
        put(10, {0x500C});
        put(12, {0x501D, 0x50A6});
        put(14, {0x500A});
        put(17, {0x501C, 0x5088});
        put(20, {0x5007});
        put(21, {0x5013});
        put(28, {0x50A1});
        put(31, {0x5032});
        put(32, {0x5031});
        put(33, {0x5039});
        put(36, {0x5033});
        put(37, {0x511D});
        put(38, {0x502E});
        put(39, {0x5035, 0x5089});
        put(40, {0x500B});
        put(41, {0x5019});
        put(42, {0x5014, 0x5091});
        put(43, {0x501B});
        put(44, {0x5015});
        put(45, {0x502C});
        put(46, {0x5017});
        put(47, {0x503F, 0x50AF});
        put(48, {0x5040, 0x50B0});
        put(49, {0x5068});
        put(50, {0x5042});
        put(51, {0x503B});
        put(52, {0x506A});
        put(57, {0x508E});
        put(58, {0x5045});
        put(59, {0x5067});
        put(60, {0x5038});
        put(61, {0x5021, 0x507E, 0x508C});
        put(62, {0x507F});
        put(63, {0x506F});
        put(64, {0x500D});
        put(66, {0x50B7});
        put(67, {0x508F});
        put(68, {0x50B8});
        put(69, {0x50BA});
        put(70, {0x518A});
        put(71, {0x50BD});
        put(72, {0x50BF});
        return m;
    }();
    return images;
}

// Each of the columns serves a different conversion, so a type may have a short name and still
// fail the other two: type 12 gives REG_ID but has no long name.
struct TypeNames {
    const char* shortName;
    const char* longName;  // null: no long name
    int atomic;            // 0: no atomic type
};

// The position in the table is the type number less one: INT16 is type 1 at index 0, BLOB4 is type
// 21 at index 20. A row inserted in the middle would renumber all that follow, and a row added at
// the end needs the upper bound raised too.
const TypeNames* TypeRow(int type) {
    // Static storage keeps the returned row pointer valid after the function has returned.
    static const TypeNames rows[] = {
        {"INT16", "16 bit Integer", 8},
        {"INT32", "32 bit Integer", 4},
        {"UINT16", "Unsigned 16 bit Integer", 8},
        {"UINT32", "Unsigned 32 bit Integer", 4},
        {"InputEvent", "Input Event", 256},
        {"OutputEvent", "Output Event", 512},
        {"BOOL", "Boolean", 32},
        {"String", "Text String", 16},
        {"BLOB", "Blob", 0},
        {"ENUM", "Selection", 128},
        {"UNKNOWN", "Unknown", 0},
        {"REG_ID", nullptr, 8},
        {"REG_BYREF", nullptr, 0},
        {"NONE", nullptr, 0},
        {"IUNKNOWN", nullptr, 0},
        {"INT8", "8 bit Integer", 1024},
        {"UINT8", "Unsigned 8 bit Integer", 1024},
        {"Name", nullptr, 0},
        {"BLOB2", "Blob2", 0},
        {"ADDRESS", "Registry Address", 32768},
        {"BLOB4", "Blob4", 0},
    };
    return type >= 1 && type <= 21 ? &rows[type - 1] : nullptr;
}

}  // namespace

ZentarVariables::ZentarVariables() : m_UserLevel(static_cast<EnumUserLevel>(8)) {}

ZentarVariables::~ZentarVariables() {
    m_strError.clear();
    // This gives back the reference obtained in SetupZentarVariables. Copying is deleted in the
    // class, so no second object can release it again.
    if (m_pIZentarVariables) m_pIZentarVariables->Release();
}

// May be called again, also with a null app to detach. The old interface is released and cleared
// before the new one is requested, so a failed setup leaves no stale pointer. The app is stored
// even when setup fails, and a failure here sets no error text.
int ZentarVariables::SetupZentarVariables(CUApp* app) {
    m_pApp = app;
    if (m_pIZentarVariables) {
        m_pIZentarVariables->Release();
        m_pIZentarVariables = nullptr;
    }
    if (!app || !app->GetIRegistry()) return 0;
    IKor3Variables* vars = nullptr;
    if (FAILED(app->GetIRegistry()->GetZentarVariables(&vars)) || !vars) return 0;
    m_pIZentarVariables = vars;
    return 1;
}

// Text and flag have to change together: GetErrorMessage returns the text only while the flag is
// set.
void ZentarVariables::_SetError(const std::string& text) {
    m_strError = text;
    m_bError = 1;
}

// Clearing comes first, so that after a successful call no message from an earlier one remains. A
// result of 1 also promises that m_pIZentarVariables is not null, which the code after it relies
// on.
int ZentarVariables::_RegPreamble() {
    m_strError.clear();
    m_bError = 0;
    if (m_pIZentarVariables) return 1;
    _SetError("Internal Error: No m_pIZentarVariables Interface.");
    return 0;
}

// Only S_OK counts as success. A negative code makes the registry supply the reason; other codes,
// such as S_FALSE with its value 1, get the fixed text. Methods for which S_FALSE is an ordinary
// no must therefore filter it out beforehand. Call this only after _RegPreamble returned 1, since
// it uses the interface pointer.
int ZentarVariables::_RegPostamble(HRESULT result) {
    if (result == S_OK) return 1;
    if (result < 0) {
        std::string text;
        m_pIZentarVariables->GetErrorMessage(text);
        _SetError(text);
        return 0;
    }
    _SetError("Internal Error: Unknown return from Kor3 Registry.");
    return 0;
}

// Replacing S_FALSE by E_FAIL steers it into the negative branch, where the reason is fetched.
int ZentarVariables::_RegVerdict(HRESULT result) { return _RegPostamble(result == S_FALSE ? E_FAIL : result); }

// An invalid handle returns before _RegPreamble runs, so the error state is then still that of the
// previous call.
int ZentarVariables::_ReadAttribute(int handle, AttributeIdEnum id, TqlVariant& value) {
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    return _RegPostamble(m_pIZentarVariables->GetVarHandleAttribute(handle, id, value));
}

// The read can succeed and the value still not be a number. _RegPostamble has reported success by
// then, so this case needs its own text.
int ZentarVariables::_ReadInt(int handle, AttributeIdEnum id, int64_t& value) {
    TqlVariant v;
    if (!_ReadAttribute(handle, id, v)) return 0;
    if (VariantToInt64(v, value)) return 1;
    _SetError("Internal Error: Attribute does not exist for this item.");
    return 0;
}

// An attribute that cannot be read counts as not set. For the restriction flags this means that a
// variable without the attribute is unrestricted.
int ZentarVariables::_FlagSet(int handle, AttributeIdEnum id) {
    int64_t n = 0;
    return _ReadInt(handle, id, n) && n != 0;
}

// The level is kept here even without an interface, so GetXolAdvSysMode can answer; the registry
// hears of it only if the interface is present at this moment.
void ZentarVariables::SetXolAdvSysMode(EnumUserLevel level, EnumUserLevelGroup group) {
    m_UserLevel = level;
    m_UserLevelGroup = group;
    if (m_pIZentarVariables) m_pIZentarVariables->SetXolAdvSysMode(level, group);
}

// The result is 1 in every case: without an app or a registry the revision is REV_0 with base 0.
// It needs no variables interface and leaves the error text alone.
int ZentarVariables::GetInterfaceRev(RevEnum& rev, unsigned short& baseRev) {
    rev = REV_0;
    baseRev = 0;
    IRegistry* registry = m_pApp ? m_pApp->GetIRegistry() : nullptr;
    if (registry) registry->GetInterfaceRev(rev, baseRev);
    return 1;
}

int ZentarVariables::_ModuleRev() {
    RevEnum rev = REV_0;
    unsigned short base = 0;
    GetInterfaceRev(rev, base);
    return rev;
}

int ZentarVariables::GetVarHandle(const char* name, int length) {
    int handle = -1;
    if (!_RegPreamble() || !_RegPostamble(m_pIZentarVariables->GetVarHandle(name, length, handle))) return -1;
    // Even after S_OK a handle of 0 is turned into -1, so callers have a single value to test for.
    return InValidVarHandle(handle) ? -1 : handle;
}

int ZentarVariables::GetVarHandle(const RegistryIdType* address) {
    int handle = -1;
    if (!_RegPreamble() || !_RegPostamble(m_pIZentarVariables->GetVarHandle(address, handle))) return -1;
    return InValidVarHandle(handle) ? -1 : handle;
}

int ZentarVariables::GetVarHandleAtomic(const char* name, int length) {
    int handle = -1;
    if (!_RegPreamble() || !_RegPostamble(m_pIZentarVariables->GetVarHandleAtomic(name, length, handle))) return -1;
    return InValidVarHandle(handle) ? -1 : handle;
}

// The raw HRESULT is returned because a walk has three outcomes: S_OK for a handle, E_FAIL for the
// end with the handle set to 0, and other codes that record an error. A missing interface also
// gives E_FAIL, but leaves the handle untouched and sets an error text, while a normal end leaves
// the text empty.
HRESULT ZentarVariables::GetFirstVarHandle(int& handle, int& level, const RegistryIdType* start, int mask, int access,
                                           int group) {
    if (!_RegPreamble()) return E_FAIL;
    const HRESULT r = m_pIZentarVariables->GetFirstVarHandle(handle, level, start, mask, access, group);
    if (r == E_FAIL) handle = 0;
    else if (r != S_OK) _RegPostamble(r);
    return r;
}

// No start or filter is passed, so this continues the walk begun by GetFirstVarHandle, which has
// to be called first.
HRESULT ZentarVariables::GetNextVarHandle(int& handle, int& level) {
    if (!_RegPreamble()) return E_FAIL;
    const HRESULT r = m_pIZentarVariables->GetNextVarHandle(handle, level);
    if (r == E_FAIL) handle = 0;
    else if (r != S_OK) _RegPostamble(r);
    return r;
}

int ZentarVariables::GetVarHandleRegAddr(int handle, RegistryIdType* address, short depth) {
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    return _RegPostamble(m_pIZentarVariables->GetVarHandleRegAddr(handle, address, depth));
}

int ZentarVariables::GetVarHandleNodeType(int handle, RegistryTypeEnum& type) {
    type = static_cast<RegistryTypeEnum>(0);
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    return _RegPostamble(m_pIZentarVariables->GetVarHandleNodeType(handle, type));
}

// Only an invalid handle puts a placeholder into the name. When the registry refuses, the caller's
// string stays as it was.
int ZentarVariables::GetVariableAbbreviatedName(int handle, std::string& name) {
    if (InValidVarHandle(handle)) {
        name = "internal error";
        return 0;
    }
    if (!_RegPreamble()) return 0;
    TqlVariant v;
    if (!_RegPostamble(m_pIZentarVariables->GetVariableAbbreviatedName(handle, v))) return 0;
    name = v.GetText();
    return 1;
}

int ZentarVariables::GetBoolean(const char* text, int length) {
    if (!_RegPreamble()) return -1;
    const HRESULT r = m_pIZentarVariables->GetBoolean(text, length);
    if (r == S_OK) return 1;
    if (r == S_FALSE) return 0;
    // E_FAIL means that the text is no boolean, an expected answer while parsing, so it gives -1
    // without an error text.
    if (r != E_FAIL) _RegPostamble(r);
    return -1;
}

int ZentarVariables::GetSelection(const char* text, int length) {
    int selection = -1;
    if (!_RegPreamble()) return -1;
    const HRESULT r = m_pIZentarVariables->GetSelection(text, length, selection);
    if (r == S_OK) return selection;
    if (r != E_FAIL) _RegPostamble(r);
    return -1;
}

int ZentarVariables::GetSelectionValue(int handle, int selection, int& value) {
    value = 0;
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    return _RegPostamble(m_pIZentarVariables->GetSelectionValue(handle, selection, value));
}

int ZentarVariables::IsVariableCommand(int handle) {
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    const HRESULT r = m_pIZentarVariables->IsVariableCommand(handle);
    // S_FALSE is the plain answer no. Passed on to _RegPostamble it would be recorded as an
    // unknown return.
    return r == S_FALSE ? 0 : _RegPostamble(r);
}

int ZentarVariables::IsSelector(int handle) {
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    const HRESULT r = m_pIZentarVariables->IsSelector(handle);
    return r == S_FALSE ? 0 : _RegPostamble(r);
}

int ZentarVariables::GetVarHandleHelpId(int handle) {
    int64_t id = 0;
    return _ReadInt(handle, ATTR_HelpId, id) ? static_cast<int>(id) : 0;
}

int ZentarVariables::GetVarHandleOpCode(int handle, int use, unsigned short& opcode) {
    opcode = 0;
    AttributeIdEnum id{};
    // A use that maps to no attribute ends here with opcode 0, before the registry is asked.
    if (!PrgCommandOpcodeAttribute(use, id)) return 0;
    return _ReadWord(handle, id, opcode);
}

int ZentarVariables::GetVarHandleInstance(int handle, unsigned short& id) {
    return _ReadWord(handle, ATTR_cvxInstanceId, id);
}

int ZentarVariables::GetVarHandleRID(int handle, unsigned short& id) { return _ReadWord(handle, ATTR_cvxRegId, id); }

int ZentarVariables::_ReadWord(int handle, AttributeIdEnum id, unsigned short& word) {
    word = 0;
    int64_t n = 0;
    if (!_ReadInt(handle, id, n)) return 0;
    // Only the low 16 bits are kept: 0x1500A would become 0x500A.
    word = static_cast<unsigned short>(n);
    return 1;
}

int ZentarVariables::GetVarHandleCvxKorValueString(int handle, std::string& text) {
    TqlVariant v;
    if (!_ReadAttribute(handle, ATTR_cvxKorValueString, v)) return 0;
    text = v.GetText();
    return 1;
}

int ZentarVariables::GetVarHandleDtaTypeEnum(int handle, DtaTypeEnum& type) {
    // 11 is the UNKNOWN row of the type table. It stays in place when the read fails, and
    // GetTreeIcon counts on that because it ignores the result.
    type = static_cast<DtaTypeEnum>(11);
    int64_t n = 0;
    if (!_ReadInt(handle, ATTR_AtomicDataType, n)) return 0;
    type = static_cast<DtaTypeEnum>(n);
    return 1;
}

int ZentarVariables::IsType(int handle, DtaTypeEnum type) {
    DtaTypeEnum actual;
    return GetVarHandleDtaTypeEnum(handle, actual) && actual == type;
}

int ZentarVariables::GetVarHandleKeyData(int handle, std::string& text) {
    text.clear();
    if (InValidVarHandle(handle)) {
        text = "internal error";
        return 0;
    }
    if (!_RegPreamble()) return 0;
    TqlVariant v;
    const HRESULT r = m_pIZentarVariables->GetVarHandleAttribute(handle, ATTR_cvxKeyData, v);
    // E_FAIL is taken as having no key data and returns without an error text. That is why this
    // method does not go through _ReadAttribute, which would record one.
    if (r == E_FAIL) return 0;
    if (!_RegPostamble(r)) return 0;
    text = v.GetText();
    return 1;
}

int ZentarVariables::IsOptional(int handle) {
    int64_t n = 0;
    // The attribute's own number is returned, not reduced to 1, so test for nonzero.
    return _ReadInt(handle, ATTR_ParentOptional, n) ? static_cast<int>(n) : 0;
}

// The return value tells whether the attribute could be read, and valid carries the answer; a
// readable 0 gives 1 with valid 0.
int ZentarVariables::GetVarHandlecvxFunctionValidInVariable(int handle, int& valid) {
    valid = 0;
    int64_t n = 0;
    if (!_ReadInt(handle, ATTR_cvxFunctionValidInVariable, n)) return 0;
    valid = n != 0;
    return 1;
}

int ZentarVariables::GetVarHandleAssignmentLimit(int handle, int& limit) {
    limit = 0;
    // Besides limiting the question to output events (type 6), this check proves the handle valid
    // and the interface present. The direct registry call below depends on it.
    if (!IsType(handle, static_cast<DtaTypeEnum>(6))) return 0;
    TqlVariant v;
    const HRESULT r = m_pIZentarVariables->GetVarHandleAttribute(handle, ATTR_Max, v);
    if (r == E_FAIL) return 0;
    if (!_RegPostamble(r)) return 0;
    int64_t n = 0;
    if (!VariantToInt64(v, n)) return 0;
    limit = static_cast<int>(n);
    return 1;
}

// The wire points of the input-event tree belong to the wiring model; a
// dictionary without one knows no wires, so every output event counts 0.
int ZentarVariables::GetVarHandleAssignmentCount(int handle, int& count) {
    count = 0;
    if (!IsType(handle, static_cast<DtaTypeEnum>(6))) return 0;
    return 1;
}

int ZentarVariables::UghGetVarHandleFunctionalInstanceType(int handle, unsigned short& type) {
    type = 0;
    RegistryTypeEnum kind;
    // Node type 256 is the one that stands for an instance; other nodes are refused.
    if (!GetVarHandleNodeType(handle, kind) || kind != 256) return 0;
    RegistryIdType address[kVariablesDepth + 1] = {};
    if (!GetVarHandleRegAddr(handle, address, kVariablesDepth)) return 0;
    // The object the instance belongs to: everything from the first
    // instance id on is cleared.
    bool cleared = false;
    // With 0x500A, 0x84FF, 0x2001 the second id has bit 0x8000 set, so it and all behind it become
    // 0 and 0x500A remains. 0x2001 lacks the bit, which is why the flag has to stay set once
    // raised.
    for (int i = 0; i < kVariablesDepth; ++i) {
        if (!cleared && (address[i] & 0x8000)) cleared = true;
        if (cleared) address[i] = 0;
    }
    const int object = GetVarHandle(address);
    if (object == -1) return 0;
    int64_t n = 0;
    if (!_ReadInt(object, ATTR_DefaultInstance, n)) return 0;
    type = static_cast<unsigned short>(n);
    return 1;
}

int ZentarVariables::GetTreeLabel(int handle, std::string& label) {
    if (InValidVarHandle(handle)) {
        label = "internal error";
        return 0;
    }
    TqlVariant v;
    // The abbreviated name wins and the tree label is the fallback. Each read starts by clearing
    // the error, so a failed first read leaves no message when the second succeeds.
    if (!_ReadAttribute(handle, ATTR_cvxAbbrevName, v) && !_ReadAttribute(handle, ATTR_TreeLabel, v)) return 0;
    label = v.GetText();
    return 1;
}

// A result of 1 with image -1 means a known node without a picture of its own, such as an instance
// or an object not in the image map. A result of 0 means no icon could be decided.
int ZentarVariables::GetTreeIcon(int handle, int& image) {
    image = -1;
    RegistryTypeEnum kind;
    if (InValidVarHandle(handle) || !GetVarHandleNodeType(handle, kind)) return 0;
    const int node = kind;
    if (node == 256) return 1;
    unsigned short rid = 0;
    // The result can be ignored: on failure the id is 0, which is not in the map, and the image
    // stays -1.
    GetVarHandleRID(handle, rid);
    if (node == 32) {
        const auto& images = ObjectImages();
        auto it = images.find(rid);
        if (it != images.end()) image = it->second;
        return 1;
    }
    if (node == 1) {
        image = 28;
        return 1;
    }
    if (node != 4) return 0;
    DtaTypeEnum type;
    GetVarHandleDtaTypeEnum(handle, type);
    switch (static_cast<int>(type)) {
    case 1: case 2: case 3: case 4: case 16: case 17: image = IsWriteable(handle) ? 27 : 26; break;
    case 5: image = 24; break;
    case 6: image = 23; break;
    case 7: image = IsWriteable(handle) ? 29 : 30; break;
    case 8: case 18: image = 56; break;
    case 10: image = IsWriteable(handle) ? 25 : 65; break;
    // Also reached when the data type could not be read. Only a command gets a picture here, the
    // same 28 as node type 1.
    case 11:
        if (!IsVariableCommand(handle)) return 0;
        image = 28;
        break;
    case 19: case 21: image = 14; break;
    case 20: image = 55; break;
    default: return 0;
    }
    return 1;
}

int ZentarVariables::GetInstanceName(int handle, std::string& name) {
    RegistryTypeEnum kind;
    if (!GetVarHandleNodeType(handle, kind) || kind != 256) return 0;
    RegistryIdType address[kVariablesDepth + 1] = {};
    if (!GetVarHandleRegAddr(handle, address, kVariablesDepth)) return 0;
    int i = 0;
    while (i < kVariablesDepth && !(address[i] & 0x8000)) ++i;
    // Refuses an address without an instance id (i is 5) and one whose instance id is last (i is
    // 4), as the name id would then have no place among the five.
    if (i + 1 >= kVariablesDepth) return 0;
    address[i + 1] = 0x2001;
    // Ids below the instance would otherwise still follow the name id. With the instance at index
    // 1, 0x2001 goes to index 2 and indexes 3 to 5 are cleared, including the spare slot.
    for (int k = i + 2; k <= kVariablesDepth; ++k) address[k] = 0;
    IRegistry* registry = m_pApp ? m_pApp->GetIRegistry() : nullptr;
    TqlVariant v;
    // The value is read from the registry itself, not through the variables interface, so a
    // failure here records no error text.
    if (!registry || registry->GetAttribute(address, ATTR_cvxValue, v) != S_OK) return 0;
    name = v.GetText();
    name = plat::TrimRight(name, plat::kBlanks);
    return 1;
}

int ZentarVariables::GetDragString(int handle, std::string& text) {
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    std::string drag;
    if (!_RegPostamble(m_pIZentarVariables->GetDragString(handle, drag))) return 0;
    const bool command = IsVariableCommand(handle);
    // A command is marked by a leading line break. The text is assigned only now, so a refused
    // request leaves the caller's string unchanged.
    text = command ? "\n" + drag : drag;
    return 1;
}

int ZentarVariables::_RestrictedDragString(int handle, AttributeIdEnum restriction, std::string& text) {
    if (InValidVarHandle(handle)) {
        text = "internal error";
        return 0;
    }
    // Without the restriction, or when its flag cannot be read, the ordinary drag text is used.
    // With it, the text comes from ATTR_ServoDragString, whichever restriction was asked about.
    if (!_FlagSet(handle, restriction)) return GetDragString(handle, text);
    TqlVariant v;
    if (!_ReadAttribute(handle, ATTR_ServoDragString, v)) return 0;
    text = IsVariableCommand(handle) ? "\n" + v.GetText() : v.GetText();
    return 1;
}

// A returned object has to be released by the caller, as ReadEnumArray does.
IUnitsObject* ZentarVariables::_UnitsObject(int handle) {
    TqlVariant v;
    if (!_ReadAttribute(handle, ATTR_cvxUnitsObject, v)) return nullptr;
    try {
        return static_cast<IUnitsObject*>(static_cast<IUnknown*>(v));
    } catch (...) {
        return nullptr;  // the attribute holds no units object
    }
}

// Names are appended, so clear the vector first if it is reused. If the head position cannot be
// obtained nothing is added, and the result is still 1.
int ZentarVariables::ReadEnumArray(int handle, std::vector<std::string>& names) {
    DtaTypeEnum type;
    if (!GetVarHandleDtaTypeEnum(handle, type)) return 0;
    // Only input events (5), booleans (7) and selections (10) that are not commands are accepted.
    if ((type != 5 && type != 7 && type != 10) || IsVariableCommand(handle)) return 0;
    IUnitsObject* units = _UnitsObject(handle);
    if (!units) return 0;
    POSITION position = nullptr;
    if (SUCCEEDED(units->GetHeadPosition(position)))
        while (position) {
            int value = 0;
            std::string name;
            const HRESULT r = units->GetNext(position, value, name, 1);
            name = plat::TrimRight(name, plat::kBlanks);
            names.push_back(name);
            // A failed call may not have advanced the position, so without this exit the loop
            // might not end.
            if (FAILED(r)) break;
        }
    units->Release();
    return 1;
}

int ZentarVariables::CodeAddress(int handle, CByteArray& code) {
    if (InValidVarHandle(handle) || !_RegPreamble()) return 0;
    return _RegPostamble(m_pIZentarVariables->CodeAddress(handle, code));
}

int ZentarVariables::DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]) {
    // The order of the two operands matters: when _RegPreamble returns 0, the null interface
    // pointer is not used.
    return _RegPreamble() && _RegPostamble(m_pIZentarVariables->DecodeAddr(code, position, address));
}

int ZentarVariables::DecodeAddrToHex(CByteArray& code, int& position, std::string& text) {
    return _RegPreamble() && _RegPostamble(m_pIZentarVariables->DecodeAddrToHex(code, position, text));
}

int ZentarVariables::DecodeAddrToText(CByteArray& code, int& position, std::string& text) {
    return _RegPreamble() && _RegPostamble(m_pIZentarVariables->DecodeAddrToText(code, position, text));
}

std::string ZentarVariables::GetDataTypeString(int type) {
    const TypeNames* row = TypeRow(type);
    return row ? row->shortName : "ERROR";
}

int ZentarVariables::ConvertDtaTypeEnumtoCString(DtaTypeEnum type, std::string& text) {
    const TypeNames* row = TypeRow(type);
    // Types such as 12 to 15 have a row but no long name, so they fail here although
    // GetDataTypeString names them.
    if (!row || !row->longName) {
        text = "Internal Error";
        return 0;
    }
    text = row->longName;
    return 1;
}

// The atomic types are single bits, and several data types share one: INT16, UINT16 and REG_ID all
// give 8, so the mapping cannot be reversed. The value 2 set on failure occurs in no row.
int ZentarVariables::ConvertDtaTypeEnumTOAtomicTypeEnum(DtaTypeEnum type, AtomicTypeEnum& atomic) {
    const TypeNames* row = TypeRow(type);
    if (!row || !row->atomic) {
        atomic = static_cast<AtomicTypeEnum>(2);
        return 0;
    }
    atomic = static_cast<AtomicTypeEnum>(row->atomic);
    return 1;
}
