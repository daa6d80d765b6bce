// Motor-type selections: setting them from a motor name, pointing them at
// the instances that carry an uploaded motor, the option-module family's
// default motor, and the names of the standard motors.
#include "corelib/LockedBoxes.h"
#include "registry/CoRegistry.h"
#include "registry/MotorFields.h"

using namespace motorfields;

namespace {
// Writes below MotorAxis whatever the category is. _SetcvxMotorType, which has to follow the
// category, builds its address through GetRIDAxis instead. The ids after the parameter stay zero
// and end the address.
HRESULT WriteId(CoRegistry& reg, RegistryIdType parameter, RegistryIdType value) {
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {RID_MotorAxis, parameter};
    TqlVariant v(static_cast<int>(value));
    return reg.SetAttribute(address, ATTR_cvxValue, v);
}
}  // namespace

HRESULT CoRegistry::_SetcvxMotorType(const std::string& name) {
    Guard guard = Lock();
    RegistryIdType instance = 0;
    if (!_FindCustomServoMotorInstance(name, instance)) return E_FAIL;
    // The axis object of the category: MotorAxis, or Motor where the
    // register-mapped drives keep their motor selection.
    RegistryIdType address[MAX_REGISTRY_DEPTH] = {};
    // GetRIDAxis fills only the first id, so the address must start zeroed: the slots behind
    // RID_cvxMotorType are its terminator.
    GetRIDAxis(address);
    address[1] = RID_cvxMotorType;
    TqlVariant v(static_cast<int>(instance));
    SetAttribute(address, ATTR_cvxValue, v);
    return S_OK;
}

HRESULT CoRegistry::_SetXol4cvxMotorType(const std::string& name) {
    Guard guard = Lock();
    if (m_nCategory != REGCAT_XOL4) return E_FAIL;
    // Below revision 21 the drive mode is not read and the servo list is used. From 21 on the
    // drive decides, and a mode that can't be read counts as servo.
    const int mode = m_eInterfaceRev >= 21 ? _DriveModeOr(kServoMode) : kServoMode;
    RegistryIdType instance = 0;
    // Each mode searches only its own list. A vector motor's name given in servo mode is not
    // found, and a mode that is neither of the two ends in E_FAIL.
    if (mode == kClosedLoopVectorMode && _FindVectorMotorInstanceXol4(name, instance)) {
        WriteId(*this, RID_cvxVectorMotorType, instance);
        return S_OK;
    }
    if (mode == kServoMode && _FindCustomServoMotorInstance(name, instance)) {
        WriteId(*this, RID_cvxMotorType, instance);
        return S_OK;
    }
    return E_FAIL;
}

BOOL CoRegistry::_SetcvxMotortypeUpload() {
    Guard guard = Lock();
    RegistryIdType servoName[MAX_REGISTRY_DEPTH] = {RID_Motor, RID_UserDefinedMotorName};
    TqlVariant v;
    std::string name;
    if (SUCCEEDED(GetAttribute(servoName, ATTR_cvxValue, v)) && v.vt == VT_BSTR) name = v.bstrVal;
    RegistryIdType instance = kFirstCustomMotor;
    // A name that no instance carries, or a record without a readable name, selects the first
    // custom motor.
    if (!_FindCustomServoMotorInstance(name, instance)) instance = kFirstCustomMotor;
    WriteId(*this, RID_cvxMotorType, instance);
    RegistryIdType vectorName[MAX_REGISTRY_DEPTH] = {RID_VectorMotor, RID_UserDefinedMotorName};
    TqlVariant text;
    // The vector selection is touched only when the VectorMotor record yields a text name;
    // otherwise it keeps its value.
    if (SUCCEEDED(GetAttribute(vectorName, ATTR_cvxValue, text)) && text.vt == VT_BSTR) {
        RegistryIdType vector = kFirstVectorMotor;
        if (!_FindVectorMotorInstanceXol4(text.bstrVal, vector)) vector = kFirstVectorMotor;
        WriteId(*this, RID_cvxVectorMotorType, vector);
    }
    return TRUE;
}

HRESULT CoRegistry::_SetXol4DefaultMotor() {
    Guard guard = Lock();
    if (m_nCategory != REGCAT_XOL4) return E_FAIL;
    // Goes first because it fails when the first custom instance is missing, so the selections
    // below are never pointed at an instance that does not exist.
    HRESULT hr = _SetXol4DefaultCustomMotorName();
    if (FAILED(hr)) return hr;
    WriteId(*this, RID_cvxMotorType, kFirstCustomMotor);
    hr = WriteId(*this, RID_MotorType, kFirstCustomMotor);
    // The same limit as in AddCustomMotorInstanceXol4Vector: at revision 20 or lower no vector
    // instances are made, so there is nothing to select.
    if (m_eInterfaceRev >= 21) hr = WriteId(*this, RID_cvxVectorMotorType, kFirstVectorMotor);
    return hr;
}

HRESULT CoRegistry::_SetXol4DefaultCustomMotorName() {
    Guard guard = Lock();
    RegistryIdType first[MAX_REGISTRY_DEPTH] = {RID_cvxUnits, RID_EnumMotorType, kFirstCustomMotor};
    if (!GetRegNode(first)) {
        lockedboxes::ShowBox("Error: Vireo requires at least one valid motor definition in rkstdmotor.ddf or the custom "
                             "motor file (default name: rkmotor.ddf)",
                             MB_OK);
        return E_FAIL;
    }
    RegistryIdType name[MAX_REGISTRY_DEPTH] = {RID_cvxUnits, RID_EnumMotorType, kFirstCustomMotor,
                                               RID_UserDefinedMotorName};
    RegistryIdType record[MAX_REGISTRY_DEPTH] = {RID_Motor, RID_UserDefinedMotorName};
    TqlVariant v;
    HRESULT hr = GetAttribute(name, ATTR_cvxValue, v);
    // Runs only after a successful read, so a failed read can't overwrite the record's name;
    // either failure ends in the box below.
    if (SUCCEEDED(hr)) hr = SetAttribute(record, ATTR_cvxValue, v);
    if (FAILED(hr)) {
        lockedboxes::ShowBox(
            "Internal Error: _SetXol4DefaultCustomMotorName can not access [RID_cvxUnits, RID_EnumMotorType]", MB_OK);
        return E_FAIL;
    }
    return hr;
}

HRESULT CoRegistry::_LoadListStdMotorNames(std::vector<std::string>& names) {
    Guard guard = Lock();
    RegistryIdType list[MAX_REGISTRY_DEPTH] = {RID_cvxUnits, RID_EnumMotorType};
    RegNode* node = GetRegNode(list);
    if (!node) return E_FAIL;
    for (const auto& c : node->Children()) {
        // Instances are skipped, which leaves the fixed entries of the list; their names are taken
        // from the title attribute.
        if (IsInstanceId(c->GetId())) continue;
        TqlVariant title;
        // Names are appended to what the caller passes in, and an entry without a text title is
        // left out without an error.
        if (c->GetAttribute(ATTR_Title, title) && title.vt == VT_BSTR) names.push_back(title.bstrVal);
    }
    return S_OK;
}
