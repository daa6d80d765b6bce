// Custom and user-defined motors: where the motor records live in each
// registry category, the custom-motor instances built from the motor files,
// copying a motor description into an instance and out of the user-defined
// motor record, and finding an instance by its motor name.
#include <algorithm>
#include <cmath>

#include "drivelink/DdfUtil.h"
#include "corelib/LockedBoxes.h"
#include "registry/CoRegistry.h"
#include "registry/MotorFields.h"
#include "registry/VariantInt.h"
#include "trace/MessageBoxes.h"
#include "trace/tqlTraceDlg.h"

using namespace motorfields;

namespace {

// A zero-terminated registry address built a level at a time.
struct Path {
    // Starts all zero, and the constructors and With leave the last slot alone, so an address
    // always ends in a terminator.
    RegistryIdType ids[MAX_REGISTRY_DEPTH] = {};
    Path() = default;
    explicit Path(const RegistryIdType* from) {
        // Copies up to the terminator, at most MAX_REGISTRY_DEPTH - 1 ids, so a source without a
        // terminator is not read past that depth.
        for (size_t i = 0; i + 1 < MAX_REGISTRY_DEPTH && from[i] != RID_NULL; ++i) ids[i] = from[i];
    }
    Path(std::initializer_list<RegistryIdType> list) {
        size_t i = 0;
        for (RegistryIdType id : list)
            if (i + 1 < MAX_REGISTRY_DEPTH) ids[i++] = id;
    }
    // Returns a longer copy and leaves this path as it was, so one list path can serve for many
    // instances. For example {cvxUnits, EnumMotorType} with an instance and then a field id
    // becomes a four-level address. A full path comes back unchanged.
    Path With(RegistryIdType id) const {
        Path p = *this;
        for (size_t i = 0; i + 1 < MAX_REGISTRY_DEPTH; ++i)
            if (p.ids[i] == RID_NULL) {
                p.ids[i] = id;
                break;
            }
        return p;
    }
    // Lets a Path stand where the registry takes a plain id array. The pointer lives only as long
    // as the Path, so a temporary is good for the call it is passed to and must not be kept.
    operator const RegistryIdType*() const { return ids; }
};

template <class D>
std::string MotorLabel(const D& d) {
    // Section 3 with the display name ABC gives "Motor3 (ABC)".
    return ddf::Printf("Motor%d (%s)", static_cast<int>(d.m_sectionNumber), d.GetDisplayName().c_str());
}

// Limit text of a refused parameter: the limit scaled by its decimal places,
// empty when the parameter has none.
std::string LimitText(RegNode* node, AttributeIdEnum id, int digits) {
    TqlVariant v;
    int64_t n = 0;
    if (!node->GetAttribute(id, v) || !VariantToInt64(v, n)) return {};
    // A stored limit of 1250 with 2 decimal places is shown as 12.50; with 0 places it is shown as
    // 1250.00.
    return ddf::Printf("%.2f", static_cast<double>(n) * std::pow(10.0, -digits));
}

// The error box of a motor value that a parameter refused.
void ReportRange(RegNode* node, const std::string& motor, const std::string& parameter, const std::string& source,
                 UINT solution) {
    TqlVariant v;
    int64_t digits = 0;
    // A parameter without a readable digit count shows its limits unscaled.
    if (!node->GetAttribute(ATTR_LSBDigits, v) || !VariantToInt64(v, digits)) digits = 0;
    const std::string text = ddf::Msg(14463, motor, parameter) +
                             ddf::Msg(14376, LimitText(node, ATTR_Min, static_cast<int>(digits)),
                                      LimitText(node, ATTR_Max, static_cast<int>(digits))) +
                             "{" + source + "}";
    ErrorBox(text.c_str(), 14463, solution);
}

// Writes the fields of a description into one instance, step by step. A
// refused value is reported and the instance deleted; a missing parameter
// ends the fill (traced when who is given).
template <class D>
class InstanceFill {
public:
    // The description is held by reference and must outlive the fill. A null who silences the
    // trace of missing parameters but not the error box of refused values.
    InstanceFill(CoRegistry& reg, Path instance, const D& motor, UINT solution, const char* who)
        : m_reg(reg), m_instance(instance), m_motor(motor), m_solution(solution), m_who(who) {}

    // False once the fill has stopped.
    bool Exists(const char* label) {
        // Asked before the first field, so that a missing instance is traced under the caller's
        // label and not as a missing field.
        if (m_reg.GetRegNode(m_instance)) return true;
        return Missing(label);
    }
    bool Field(const MotorField<D>& f) {
        // Text goes in as the description holds it; every other kind is first turned into its
        // stored form by StoredValue, which TakeStoredValue reverses when ReadField reads the
        // record.
        TqlVariant v = f.kind == MotorFieldKind::Text ? TqlVariant(m_motor.*f.text)
                                                      : TqlVariant(motorfields::StoredValue(f, m_motor));
        return Write(f.id, v, f.label);
    }
    // Picks one table entry by id, so that a caller can set its own order or choice of fields. An
    // id that the table lacks stops the fill like a missing parameter, traced as "?".
    bool FieldById(RegistryIdType id, const std::vector<MotorField<D>>& table) {
        for (const auto& f : table)
            if (f.id == id) return Field(f);
        return Missing("?");
    }
    bool Write(RegistryIdType id, TqlVariant v, const char* label) {
        RegNode* node = m_reg.GetRegNode(m_instance.With(id));
        // A missing parameter stops the fill but leaves the instance with the values written so
        // far; only a refused value deletes it.
        if (!node) return Missing(label);
        if (FAILED(node->SetAttribute(ATTR_cvxValue, v))) {
            // The report must come before the deletion: it reads the limits from the node, which
            // belongs to the instance. After DeleteInstance neither the node nor the instance may
            // be used, so callers must stop on false.
            ReportRange(node, MotorLabel(m_motor), label, m_motor.m_source, m_solution);
            m_reg.DeleteInstance(m_instance);
            return false;
        }
        return true;
    }
    HRESULT Title() {
        RegNode* node = m_reg.GetRegNode(m_instance);
        return node ? node->SetAttribute(ATTR_Title, TqlVariant(m_motor.m_name)) : E_FAIL;
    }
    // Asks without tracing, for fields that a registry may rightly lack.
    bool Has(RegistryIdType id) const { return m_reg.GetRegNode(m_instance.With(id)) != nullptr; }

private:
    bool Missing(const char* label) {
        if (m_who)
            tqlTraceDlg::PostMsg(
                "[CoRegistry::%s] ERROR: Registry missing parameter cvxUnits.EnumMotorType.cvxCustomMotorInstance.%s",
                m_who, label);
        return false;
    }
    CoRegistry& m_reg;
    Path m_instance;
    const D& m_motor;
    UINT m_solution;
    const char* m_who;
};

template <class D>
bool ReadField(CoRegistry& reg, const Path& record, const MotorField<D>& f, D& d) {
    // The counterpart of InstanceFill::Field. A failed read, a value of the wrong type or one that
    // is no integer returns false and leaves the field of d unchanged.
    TqlVariant v;
    if (FAILED(reg.GetAttribute(record.With(f.id), ATTR_cvxValue, v))) return false;
    if (f.kind == MotorFieldKind::Text) {
        if (v.vt != VT_BSTR) return false;
        d.*f.text = ddf::TrimMotorName(v.bstrVal);
        return true;
    }
    int64_t n = 0;
    if (!VariantToInt64(v, n)) return false;
    motorfields::TakeStoredValue(f, d, n);
    return true;
}

// A new instance below list; a refusal is shown and traced.
HRESULT NewInstance(CoRegistry& reg, const Path& list, RegistryIdType placeholder, const char* who,
                    const std::string& name, RegistryIdType& instance) {
    // The new id is meant for use only when the result is a success; callers build the instance
    // path from it.
    const HRESULT hr = reg.CreateInstance(list, placeholder, instance);
    if (FAILED(hr)) {
        const std::string text = ddf::Printf("Failed to create Motor.ddf instance for motor: %s", name.c_str());
        lockedboxes::ShowBox(text, MB_OK);
        tqlTraceDlg::PostMsg("[CoRegistry::%s]%s", who, text.c_str());
    }
    return hr;
}

template <class D>
bool InWindow(const D& d, unsigned short revision) {
    // Both ends belong to the window: a motor for revisions 14 to 20 is taken at 14 and at 20 but
    // not at 21.
    return d.m_minRevision <= revision && revision <= d.m_maxRevision;
}

}  // namespace

// ---- addresses ----

BOOL CoRegistry::GetRIDEnumMotorType(RegistryIdType* address) const {
    // The address is filled for every category, with the EnumMotorType list outside the WYX to OVM
    // range. The return value only tells whether the category lies between MODULE and OVM. The
    // buffer needs room for three ids, the terminator included.
    const bool qd = m_nCategory >= REGCAT_WYX && m_nCategory <= REGCAT_OVM;
    address[0] = RID_cvxUnits;
    address[1] = qd ? RID_EnumQdMotorType : RID_EnumMotorType;
    address[2] = RID_NULL;
    return m_nCategory >= REGCAT_MODULE && m_nCategory <= REGCAT_OVM;
}

// Sets only the first id and no terminator, so the caller must pass a zeroed address, as Path
// does. The return value follows the same category range as in GetRIDEnumMotorType.
BOOL CoRegistry::GetRIDUserDefinedMotorData(RegistryIdType* address) const {
    const bool ours = m_nCategory >= REGCAT_WYX && m_nCategory <= REGCAT_OVM;
    address[0] = ours ? RID_Motor : RID_UserDefinedMotorData;
    return m_nCategory >= REGCAT_MODULE && m_nCategory <= REGCAT_OVM;
}

// Splits the categories just as GetRIDUserDefinedMotorData does: from WYX to OVM the axis object
// and the motor record are both Motor, elsewhere they are two objects. Only the first id is
// written here too.
BOOL CoRegistry::GetRIDAxis(RegistryIdType* address) const {
    const bool ours = m_nCategory >= REGCAT_WYX && m_nCategory <= REGCAT_OVM;
    address[0] = ours ? RID_Motor : RID_MotorAxis;
    return m_nCategory >= REGCAT_MODULE && m_nCategory <= REGCAT_OVM;
}

bool CoRegistry::_ReadInt(std::initializer_list<RegistryIdType> path, int64_t& value) {
    TqlVariant v;
    // False covers both a failed read and a value that is no integer; callers then use their own
    // default.
    return SUCCEEDED(GetAttribute(Path(path), ATTR_cvxValue, v)) && VariantToInt64(v, value);
}

HRESULT CoRegistry::_WriteInt(std::initializer_list<RegistryIdType> path, int64_t value) {
    // The value is stored as an int, so callers must keep it within that range.
    TqlVariant v(static_cast<int>(value));
    return SetAttribute(Path(path), ATTR_cvxValue, v);
}

int CoRegistry::_DriveModeOr(int fallback) {
    int64_t mode = 0;
    // The caller picks what an unreadable mode means: the name record and the Xol4 selection pass
    // servo mode, _IsVectorMode passes 0.
    return _ReadInt({RID_RkDrive, RID_DriveMode}, mode) ? static_cast<int>(mode) : fallback;
}

// ---- loading the motor files into instances ----

HRESULT CoRegistry::LoadCustomMotors(unsigned short baseRevision) {
    // Held over the whole rebuild. The methods that add instances lock again on the same thread,
    // so the lock has to be recursive.
    Guard guard = Lock();
    // The base revision stays 0 while the instances are deleted and rebuilt, and takes the
    // requested value in the last step.
    SetBaseInterfaceRev(0);
    // The motor files are read once for each registry object. Later calls rebuild the instances
    // from the lists in memory, filtered by the new base revision.
    if (!m_bMotorFilesLoaded) {
        const int type = m_eRegType;
        if (type == REG_XOL4 || type == REG_XOL4_PELLOR_B || type == REG_XOL4_PELLOR_VRZ) {
            // The registry type chooses the file format and the list it fills, while the category
            // further down chooses the list that is turned into instances. A new type has to agree
            // in both places.
            MotorFileXol4 file;
            file.Load(m_motorListXol4, m_vectorMotorList, baseRevision);
        } else if ((type >= REG_VYXB && type <= REG_VYXPDN) || type == REG_VYXPPB) {
            MotorFile file;
            file.Load(m_motorList, baseRevision, MotorFile::eVyxStandardDDF);
        } else if (type >= REG_FIRST && type <= REG_LAST) {
            MotorFile file;
            file.Load(m_motorList, baseRevision, MotorFile::eStandardDDF);
        }
        m_bMotorFilesLoaded = true;
    }
    Path list;
    GetRIDEnumMotorType(list.ids);
    RegNode* listNode = GetRegNode(list);
    if (!listNode) {
        tqlTraceDlg::PostMsg("[CoRegistry::LoadCustomMotors] ERROR: Can not find cvxUnits.EnumMotorType.");
        return E_FAIL;
    }
    // Clears the motor list of this category and the vector list. A registry without a vector list
    // is passed over below, not treated as an error.
    for (RegistryIdType l : {list.ids[1], RegistryIdType{RID_EnumVectorMotorType}}) {
        const Path parent{RID_cvxUnits, l};
        RegNode* node = GetRegNode(parent);
        if (!node) continue;
        // Ids are collected first, since deleting an instance changes the children being walked.
        // Placeholders stay: NewInstance hands a placeholder id to CreateInstance for every motor.
        std::vector<RegistryIdType> instances;
        for (const auto& c : node->Children())
            if (IsInstanceId(c->GetId()) && !IsInstancePlaceholder(c->GetId())) instances.push_back(c->GetId());
        for (RegistryIdType id : instances) DeleteInstance(parent.With(id));
    }
    if (m_nCategory == REGCAT_XOL4) {
        // The results are not collected: a motor that is refused shows its own error, and the
        // remaining motors are still added.
        for (const auto& m : m_motorListXol4)
            if (InWindow(*m, baseRevision)) AddCustomMotorInstanceXol4(*m);
        for (const auto& m : m_vectorMotorList)
            if (InWindow(*m, baseRevision)) AddCustomMotorInstanceXol4Vector(*m);
    } else {
        for (const auto& m : m_motorList)
            if (InWindow(*m, baseRevision)) AddCustomMotorInstance(*m);
    }
    SetBaseInterfaceRev(baseRevision);
    return S_OK;
}

HRESULT CoRegistry::AddCustomMotorInstance(MotorDesc& motor) {
    Guard guard = Lock();
    // The list depends on the category, so the same description lands in EnumQdMotorType from WYX
    // to OVM and in EnumMotorType elsewhere.
    Path list;
    GetRIDEnumMotorType(list.ids);
    RegistryIdType instance = 0;
    const HRESULT hr =
        NewInstance(*this, list, RID_cvxCustomMotorInstance, "AddCustomMotorInstance", motor.GetDisplayName(), instance);
    if (FAILED(hr)) return hr;
    // Without a name for the trace, a parameter that the registry lacks ends this fill silently
    // with E_FAIL.
    InstanceFill<MotorDesc> fill(*this, list.With(instance), motor, 14099, nullptr);
    for (const auto& f : Servo()) {
        // These two depend on the interface revision and are written after the title; in this loop
        // a registry without them would end the fill.
        if (f.id == RID_EncoderType || f.id == RID_VariableGain) continue;
        if (!fill.Field(f)) return E_FAIL;
    }
    HRESULT result = fill.Title();
    if (m_eInterfaceRev >= 14) {
        for (RegistryIdType id : {RID_EncoderType, RID_VariableGain}) {
            // Even from revision 14 on, a registry may lack either field. It is then skipped,
            // while one that is present but refuses its value still fails the call.
            if (!fill.Has(id)) continue;
            if (!fill.FieldById(id, Servo())) return E_FAIL;
            result = S_OK;
        }
    }
    return result;
}

HRESULT CoRegistry::AddCustomMotorInstanceXol4(MotorDescXol4& motor) {
    Guard guard = Lock();
    Path list;
    GetRIDEnumMotorType(list.ids);
    RegistryIdType instance = 0;
    const HRESULT hr = NewInstance(*this, list, RID_cvxCustomMotorInstance, "AddCustomMotorInstanceXol4",
                                   motor.GetDisplayName(), instance);
    // The result tells whether the instance was created. A fill that stops shows or traces the
    // reason itself, and a refused value has already deleted the instance again.
    if (SUCCEEDED(hr)) LoadCustomServoMotorInstanceXol4(motor, instance);
    return hr;
}

HRESULT CoRegistry::AddCustomMotorInstanceXol4Vector(MotorDescXol4Vector& motor) {
    Guard guard = Lock();
    // Up to revision 20 nothing is created and the call still succeeds, so LoadCustomMotors needs
    // no check of its own.
    if (m_eInterfaceRev <= 20) return S_OK;
    const Path list{RID_cvxUnits, RID_EnumVectorMotorType};
    RegistryIdType instance = 0;
    const HRESULT hr = NewInstance(*this, list, RID_cvxVectorMotorInstance, "AddCustomMotorInstanceXol4Vector",
                                   motor.GetDisplayName(), instance);
    if (SUCCEEDED(hr)) LoadCustomServoMotorInstanceXol4Vector(motor, instance);
    return hr;
}

HRESULT CoRegistry::LoadCustomServoMotorInstanceKor(MotorDesc& motor, RegistryIdType instance) {
    Guard guard = Lock();
    Path list;
    GetRIDEnumMotorType(list.ids);
    // Fills an instance that already exists, in the list of the category. Unlike
    // AddCustomMotorInstance it gives a name, so missing parameters are traced.
    InstanceFill<MotorDesc> fill(*this, list.With(instance), motor, 14099, "LoadCustomServoMotorInstanceKor");
    if (!fill.Exists("cvxUnits.EnumMotorType")) return E_FAIL;
    if (!fill.FieldById(RID_ContinuousCurrentRating, Servo())) return E_FAIL;
    // The flag is always written as 1 and not taken from the description, so it has no table entry
    // to go through.
    if (!fill.Write(RID_CustomMotorFlag, TqlVariant(1), "CustomMotorFlag")) return E_FAIL;
    // Written in the order listed, not in table order. The first failure ends the call, and a
    // refused value also deletes the instance.
    for (RegistryIdType id : {RID_EncoderLinesPerRev, RID_EncoderLinesPerRevExponent, RID_EncoderMarkerAngle,
                              RID_EncoderReferenceMotion, RID_EncoderType, RID_EncoderUAngle, RID_MaxOperatingSpeed,
                              RID_MotorKE, RID_MotorPoles, RID_PeakCurrent, RID_PhaseToPhaseInductance,
                              RID_PhaseToPhaseResistance, RID_RotorInertia, RID_UserDefinedMotorName})
        if (!fill.FieldById(id, Servo())) return E_FAIL;
    fill.Title();
    // Comes last and is required here whatever the revision: a registry without VariableGain makes
    // the call fail, though the values written before stay.
    return fill.FieldById(RID_VariableGain, Servo()) ? S_OK : E_FAIL;
}

HRESULT CoRegistry::LoadCustomServoMotorInstanceXol4(MotorDescXol4& motor, RegistryIdType instance) {
    Guard guard = Lock();
    // The list is fixed to EnumMotorType and does not follow the category, so the instance id must
    // come from that list.
    InstanceFill<MotorDescXol4> fill(*this, Path{RID_cvxUnits, RID_EnumMotorType, instance}, motor, 14522,
                                     "LoadCustomServoMotorInstanceXol4");
    if (!fill.Exists("cvxUnits.EnumMotorType")) return E_FAIL;
    // The table sets both the fields and their order. The title is set only when each field was
    // accepted, so a half-filled instance keeps the title it had.
    for (const auto& f : Xol4Servo())
        if (!fill.Field(f)) return E_FAIL;
    return fill.Title();
}

HRESULT CoRegistry::LoadCustomServoMotorInstanceXol4Vector(MotorDescXol4Vector& motor, RegistryIdType instance) {
    Guard guard = Lock();
    // Same course as the servo fill, but the instance id must come from EnumVectorMotorType.
    InstanceFill<MotorDescXol4Vector> fill(*this, Path{RID_cvxUnits, RID_EnumVectorMotorType, instance}, motor,
                                           14522, "LoadCustomServoMotorInstanceXol4Vector");
    if (!fill.Exists("cvxUnits.EnumVectorMotorType")) return E_FAIL;
    for (const auto& f : Xol4Vector())
        if (!fill.Field(f)) return E_FAIL;
    return fill.Title();
}

// ---- the user-defined motor record ----

HRESULT CoRegistry::GetUserDefinedMotor(MotorDesc& motor) {
    Guard guard = Lock();
    Path record;
    // Only the record's first id is needed; ReadField adds the field id to it.
    GetRIDUserDefinedMotorData(record.ids);
    for (const auto& f : Servo()) {
        // Left for the steps below: two fields exist only from revision 14 on, and text is read at
        // the end.
        if (f.id == RID_EncoderType || f.id == RID_VariableGain || f.kind == MotorFieldKind::Text) continue;
        if (!ReadField(*this, record, f, motor)) return E_FAIL;
    }
    if (m_eInterfaceRev >= 14) {
        for (const auto& f : Servo())
            if ((f.id == RID_EncoderType || f.id == RID_VariableGain) && !ReadField(*this, record, f, motor))
                return E_FAIL;
    } else {
        // Older registries have no such fields. Both are zeroed so that a description used before
        // does not keep its old values.
        motor.m_encoderType = 0;
        motor.m_variableGain = 0;
    }
    // Reads the last entry of the table, after the loop has skipped all text. The motor name must
    // therefore stay last in Servo(): a text field at any other place would not be read.
    return ReadField(*this, record, Servo().back(), motor) ? S_OK : E_FAIL;
}

HRESULT CoRegistry::GetUserDefinedMotorXol4(MotorDescXol4& motor) {
    Guard guard = Lock();
    const Path record{RID_Motor};
    // Stops at the first unreadable field, and the fields before it have by then been replaced. On
    // failure the description is a mixture and should not be used.
    for (const auto& f : Xol4Servo())
        if (!ReadField(*this, record, f, motor)) return E_FAIL;
    return S_OK;
}

HRESULT CoRegistry::GetUserDefinedMotorXol4Vector(MotorDescXol4Vector& motor) {
    Guard guard = Lock();
    const Path record{RID_VectorMotor};
    for (const auto& f : Xol4Vector())
        if (!ReadField(*this, record, f, motor)) return E_FAIL;
    // Set only once every field has been read; the record itself supplies no folder.
    motor.m_folder = "UploadedMotor";
    return S_OK;
}

// ---- finding an instance by name ----

BOOL CoRegistry::_FindMotorInstance(const RegistryIdType* list, RegistryIdType base, const std::string& name,
                                    RegistryIdType& instance) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(list);
    if (!node) return FALSE;
    std::vector<RegistryIdType> ids;
    for (const auto& c : node->Children()) {
        const RegistryIdType id = c->GetId();
        // Only ids with the same high byte as base count. With a base of 0x8401, for example,
        // 0x8405 is looked at and 0x8505 is not.
        if ((id & 0xFF00) == (base & 0xFF00) && !IsInstancePlaceholder(id)) ids.push_back(id);
    }
    // Sorted so that the lowest id wins when several instances carry the same name, whatever order
    // the children are in.
    std::sort(ids.begin(), ids.end());
    const Path parent(list);
    for (RegistryIdType id : ids) {
        TqlVariant v;
        // An instance without a readable text name is passed over and does not end the search.
        if (FAILED(GetAttribute(parent.With(id).With(RID_UserDefinedMotorName), ATTR_cvxValue, v)) ||
            v.vt != VT_BSTR)
            continue;
        if (ddf::SameMotorName(v.bstrVal, name)) {
            // Written only on a match; after FALSE the caller's value is unchanged.
            instance = id;
            return TRUE;
        }
    }
    return FALSE;
}

BOOL CoRegistry::_FindCustomServoMotorInstance(const std::string& name, RegistryIdType& instance) {
    Path list;
    // Follows the category, so the search covers the list that AddCustomMotorInstance fills.
    GetRIDEnumMotorType(list.ids);
    return _FindMotorInstance(list, kFirstCustomMotor, name, instance);
}

BOOL CoRegistry::_FindVectorMotorInstanceXol4(const std::string& name, RegistryIdType& instance) {
    return _FindMotorInstance(Path{RID_cvxUnits, RID_EnumVectorMotorType}, kFirstVectorMotor, name, instance);
}

// ---- flags and names ----

BOOL CoRegistry::IsCustomMotor() {
    Path record;
    GetRIDUserDefinedMotorData(record.ids);
    int64_t flag = 0;
    // A flag that is missing or unreadable counts as not custom, and any value other than 0 counts
    // as custom.
    return (_ReadInt({record.ids[0], RID_CustomMotorFlag}, flag) && flag != 0) ? TRUE : FALSE;
}

HRESULT CoRegistry::SetCustomMotorFlag(bool custom) {
    Path record;
    GetRIDUserDefinedMotorData(record.ids);
    return _WriteInt({record.ids[0], RID_CustomMotorFlag}, custom ? 1 : 0);
}

BOOL CoRegistry::_MotorNameRecord(RegistryIdType& record) {
    // Outside the Xol4 category the drive mode plays no part, and the answer is always TRUE.
    if (m_nCategory != REGCAT_XOL4) {
        Path p;
        GetRIDUserDefinedMotorData(p.ids);
        record = p.ids[0];
        return TRUE;
    }
    // The same split at revision 21 as for the vector instances: up to 20 the servo record is the
    // only choice.
    if (m_eInterfaceRev <= 20) {
        record = RID_Motor;
        return TRUE;
    }
    // An unreadable mode counts as servo. For a mode that is neither servo nor closed-loop vector
    // the result is FALSE and record is not set, so callers must check before using it.
    const int mode = _DriveModeOr(kServoMode);
    if (mode == kServoMode) record = RID_Motor;
    else if (mode == kClosedLoopVectorMode) record = RID_VectorMotor;
    else return FALSE;
    return TRUE;
}

HRESULT CoRegistry::SetUserDefinedMotorName(const std::string& name) {
    Guard guard = Lock();
    RegistryIdType record = 0;
    // In a drive mode without a motor record there is no place for the name, which counts as
    // success and not as an error.
    if (!_MotorNameRecord(record)) return S_OK;
    TqlVariant v(name);
    return SetAttribute(Path{record, RID_UserDefinedMotorName}, ATTR_cvxValue, v);
}

HRESULT CoRegistry::_GetUserDefinedMotorName(std::string& name) {
    Guard guard = Lock();
    RegistryIdType record = 0;
    if (!_MotorNameRecord(record)) {
        // No motor record for this mode gives an empty name with S_OK, which callers can tell from
        // "Unknown", the mark of a failed read.
        name.clear();
        return S_OK;
    }
    TqlVariant v;
    const HRESULT hr = GetAttribute(Path{record, RID_UserDefinedMotorName}, ATTR_cvxValue, v);
    if (FAILED(hr) || v.vt != VT_BSTR) {
        name = "Unknown";
        // A read that succeeds but yields no text is turned into E_FAIL, so "Unknown" never comes
        // with a success code.
        return FAILED(hr) ? hr : E_FAIL;
    }
    name = v.bstrVal;
    return hr;
}

BOOL CoRegistry::_IsVectorMode() {
    // The checks run in this order, so the drive mode is read only for Xol4 registries from
    // revision 21 on.
    return (m_nCategory == REGCAT_XOL4 && m_eInterfaceRev >= 21 &&
            _DriveModeOr(0) == kClosedLoopVectorMode)
               ? TRUE
               : FALSE;
}
