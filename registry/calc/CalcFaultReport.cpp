/*
 * Turns polled fault bitmaps into a text list and a flag for the fault window, with the details
 * supplied by derived classes through _Shape and the other virtual methods. The first run of
 * Invoke creates the fault instances, fetches the units objects that give names and then acquires
 * the rows. Later runs compare the bitmaps with those kept in m_nPrevious to tell new faults from
 * standing ones. The units objects are held until ReleaseRegistry.
 */
#include "registry/calc/CalcFaultReport.h"

#include "corelib/IKor3Variables.h"
#include "registry/calc/CalcRids.h"
#include "registry/RegistryIds.h"
#include "registry/VariantInt.h"

namespace {
namespace calc_fault_report {
constexpr int kEnumerationSelection = static_cast<int>(0x802007FF);

// Releases an interface obtained with one reference when it goes out of scope.
struct VariablesGuard {
    IKor3Variables* p = nullptr;
    ~VariablesGuard() {
        if (p) p->Release();
    }
};
}  // namespace calc_fault_report
}  // namespace

CalcFaultReport::CalcFaultReport(const char* className) { m_strClassName = className; }

HRESULT CalcFaultReport::OnAttributeChange(AttributeIdEnum, ULONG) {
    Invoke();
    return S_OK;
}

void CalcFaultReport::ReleaseRegistry() {
    if (m_pFaultNames) m_pFaultNames->Release();
    if (m_pErrorNames) m_pErrorNames->Release();
    m_pFaultNames = nullptr;
    m_pErrorNames = nullptr;
    KorBaseCalculationObject::ReleaseRegistry();
}

// The pointer returned carries the reference QueryInterface added; the caller stores it in a
// member and ReleaseRegistry gives it back. Null means no such item or no units interface.
IUnitsObject* CalcFaultReport::_UnitsObject(RegistryIdType item) {
    ICalculationObject* object = nullptr;
    if (!m_pIRegistry || FAILED(m_pIRegistry->GetCalculationObject(static_cast<int>(item), &object)) || !object)
        return nullptr;
    void* units = nullptr;
    if (FAILED(object->QueryInterface(IID_IUnitsObject, &units))) return nullptr;
    return static_cast<IUnitsObject*>(units);
}

int CalcFaultReport::_CreateFromEnumeration(const Shape& shape, RegistryIdType namesItem) {
    using namespace calc_fault_report;
    VariablesGuard variables;
    if (FAILED(m_pIRegistry->GetZentarVariables(&variables.p)) || !variables.p) return 0;
    const RegistryIdType start[5] = {calc_rid::cvxUnits, namesItem, 0, 0, 0};
    int handle = 0, depth = 0;
    if (FAILED(variables.p->GetFirstVarHandle(handle, depth, start, kEnumerationSelection, 0, 0))) return 0;
    const int firstDepth = depth;
    int created = 0;
    // The walk stays at the depth of the first entry or below it and stops when it climbs out of
    // the names item. An entry without a number or a name is passed over and not counted.
    while (handle != 0 && depth >= firstDepth) {
        TqlVariant number, name;
        int64_t n = 0;
        if (SUCCEEDED(variables.p->GetVarHandleAttribute(handle, ATTR_DefaultNum, number)) &&
            VariantToInt64(number, n) &&
            SUCCEEDED(variables.p->GetVarHandleAttribute(handle, ATTR_cvxUserName, name))) {
            RegistryIdType collection[5] = {shape.collection, 0, 0, 0, 0};
            m_pIRegistry->CreateSpecificInstance(collection, shape.placeholder, static_cast<short>(n));
            // The instance id joins the placeholder's high byte to the low byte of the number:
            // placeholder 0x8BFF and number 33 give 0x8B21. The instance is created first so that
            // the name has somewhere to go.
            RegistryIdType instance[5] = {shape.collection,
                                          static_cast<RegistryIdType>((shape.placeholder & 0xFF00) | (n & 0xFF)), 0,
                                          0, 0};
            m_pIRegistry->SetAttribute(instance, ATTR_cvxUserName, name);
            ++created;
        }
        if (FAILED(variables.p->GetNextVarHandle(handle, depth))) break;
    }
    return created;
}

void CalcFaultReport::_CreateFaultInstances(const Shape& shape) {
    RegTypeEnum type = static_cast<RegTypeEnum>(0);
    m_pIRegistry->GetCurrentRegistryType(type);
    size_t count = 0;
    // A static table wins; without one the names' enumeration is tried, and if that makes no
    // instance, the unnamed ones are created. A names item of 0 skips both of the latter.
    if (const CalcIoInstanceRow* rows = _StaticFaults(type, count))
        CalcIoInstances::Create(*m_pIRegistry, shape.collection, shape.placeholder, rows, count);
    else if (RegistryIdType names = _FaultNames(type); names && _CreateFromEnumeration(shape, names) == 0)
        for (int number : _InstancesWithoutNames()) {
            RegistryIdType collection[5] = {shape.collection, 0, 0, 0, 0};
            m_pIRegistry->CreateSpecificInstance(collection, shape.placeholder, static_cast<short>(number));
        }
    if (!m_pFaultNames) m_pFaultNames = _UnitsObject(_FaultNames(type));
    if (!m_pErrorNames) m_pErrorNames = _UnitsObject(shape.errorNames);
}

std::string CalcFaultReport::_FaultName(int value) {
    std::string text;
    if (m_pFaultNames) m_pFaultNames->FormatValue(value, text, 1, -1);
    // Derived: where the description data's names hold none for the fault,
    // the fault's own instance names it (its abbreviation, else its name, as
    // the static tables give them); else it is told by its number, so that
    // its line is never blank.
    const Shape shape = _Shape();
    RegistryIdType instance[5] = {shape.collection,
                                  static_cast<RegistryIdType>((shape.placeholder & 0xFF00) | (value & 0xFF)), 0, 0, 0};
    // Tried in order until the text is not blank: first the abbreviation, then the user name.
    // Values outside 0 to 255 are not looked up, because the mask above would turn 256 into
    // instance 0 and borrow a wrong name.
    for (AttributeIdEnum attribute : {ATTR_cvxAbbrevName, ATTR_cvxUserName}) {
        if (text.find_first_not_of(' ') != std::string::npos || value < 0 || value > 0xFF) break;
        TqlVariant name;
        if (m_pIRegistry && SUCCEEDED(m_pIRegistry->GetAttribute(instance, attribute, name)) && name.vt == VT_BSTR &&
            name.GetText() != std::to_string(value))  // an unnamed instance answers its number
            text = name.GetText();
    }
    if (text.find_first_not_of(' ') == std::string::npos) text = "Fault " + std::to_string(value);
    return text;
}

std::string CalcFaultReport::_ErrorName(int value) {
    std::string text;
    if (m_pErrorNames) m_pErrorNames->FormatValue(value, text, 1, -1);
    return text;
}

std::string CalcFaultReport::_SubFaultLine(int row) {
    int value = 0;
    _Read(static_cast<unsigned>(row), value, ATTR_cvxValue);
    if (value == 0) return "";
    const std::string name = _ErrorName(value);
    return name.empty() ? "" : "  " + name + "\r\n";
}

int CalcFaultReport::Invoke() {
    if (_EnterInvoke()) return 0;
    const Shape shape = _Shape();
    // The instances must exist before the rows are acquired, since a table may address them: the
    // sub-error rows of CalcError point into instances such as 0x8B27 for error 39.
    if (m_apDataPublishers.empty() && m_pIRegistry) {
        _CreateFaultInstances(shape);
        _AquirePublishers(shape.table);
    }
    // Leaving here keeps m_nPrevious as it was, so faults that are on now still count as new in
    // the first run that has the names.
    if (shape.needsErrorNames && !m_pErrorNames) {
        _ExitInvoke();
        return 1;
    }
    uint32_t bitmaps[2] = {0, 0};
    for (int b = 0; b < shape.bitmaps; ++b) _Read(static_cast<unsigned>(b), bitmaps[b], ATTR_cvxValue);
    int reset = 0;
    _Read(static_cast<unsigned>(shape.resetRow), reset, ATTR_cvxValue);
    std::string lists[2];
    for (int b = 0; b < shape.bitmaps; ++b) {
        for (int bit = 0; bit < 32; ++bit) {
            const uint32_t mask = 1u << bit;
            if (!(bitmaps[b] & mask)) continue;
            // With 0x1 before and 0x5 now, bit 2 raises the flag while bit 0 is merely listed
            // again. Since m_nPrevious starts at zero, faults already on at the first full run are
            // new as well.
            if (!(m_nPrevious[b] & mask)) m_bNewFault = 1;  // only a bit that comes on is news
            lists[b] += _FaultName(_ValueOfBit(b, bit)) + "\r\n";
            lists[b] += _ExtraLine(b, bit);
        }
    }
    const std::string text = lists[0] + lists[1];
    // The flag outlives the run and falls back to 0 when the list is empty and no reset is active.
    // During a reset the window row is left alone, while the list and the stored bitmaps are still
    // updated.
    if (reset == 0) {
        if (text.empty()) m_bNewFault = 0;
        _Write(static_cast<unsigned>(shape.windowRow), m_bNewFault, ATTR_cvxValue);
    }
    _Write(static_cast<unsigned>(shape.referenceRow), text.c_str(), ATTR_cvxValue);
    m_nPrevious[0] = bitmaps[0];
    m_nPrevious[1] = bitmaps[1];
    _ExitInvoke();
    return 1;
}
