/*
 * Presents the registry held by m_pOuter through an interface of HRESULT methods. Most calls go
 * straight through; others turn a BOOL or a plain value into a result code and an output argument.
 * Create and SwapXol4SlotType do more: they run several steps on m_pOuter whose order matters. The
 * yes-or-no answers do not share one code for "no", which is S_FALSE in some methods and E_FAIL in
 * others, so callers need to know which one they are testing.
 */
#include "registry/XRegistryCls.h"

#include "corelib/CoreInterfaceIds.h"
#include "corelib/KorBaseCalculationObject.h"
#include "drivelink/DlMessages.h"
#include "registry/CoHandleProxy.h"
#include "registry/CoRegistry.h"
#include "registry/db/DbSource.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"

// The null test comes first because *out is bound to a reference in the call below.
HRESULT XRegistryCls::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_FAIL;
    return m_pOuter->_QueryInterface(iid, *out);
}

// An id without a name is no error: it gives an empty name and S_OK. E_FAIL means that there is no
// reader to ask.
HRESULT XRegistryCls::RidToName(RegistryIdType id, std::string& name) {
    DbSource* reader = m_pOuter->GetReader();
    if (!reader) return E_FAIL;
    const char* text = reader->RidToName(id);
    name = text ? text : "";
    return S_OK;
}

// Copies an address template and puts the instance number into its first placeholder, an id with
// bit 15 set and a low byte of 0xFF: 0x81FF with instance 3 becomes 0x8103. Later placeholders are
// copied as they are. E_FAIL means that no placeholder was found, although out is filled by then;
// S_FALSE means that the address was formed but has no node.
HRESULT XRegistryCls::ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short instance) {
    bool replaced = false;
    size_t i = 0;
    // Stops one entry short of MAX_REGISTRY_DEPTH to leave room for the closing RID_NULL, so out
    // needs space for up to MAX_REGISTRY_DEPTH entries and a longer template is cut.
    for (; templ[i] != RID_NULL && i + 1 < MAX_REGISTRY_DEPTH; ++i) {
        RegistryIdType id = templ[i];
        // RID_Root is kept out of the test so that the root of an address is not taken for a
        // placeholder.
        if (!replaced && (id & 0x8000) && (id & 0xFF) == 0xFF && id != RID_Root) {
            // Only the low byte of instance is used, so a larger number cannot spill into the
            // upper byte of the id.
            id = (id & 0xFF00) + (instance & 0xFF);
            replaced = true;
        }
        out[i] = id;
    }
    out[i] = RID_NULL;
    if (!replaced) return E_FAIL;
    return m_pOuter->GetRegNode(out) ? S_OK : S_FALSE;
}

// Builds the registry in steps, each run only if the one before succeeded: the tree, the base
// revision and drive type, then the custom motors. The first failing code is returned.
HRESULT XRegistryCls::Create(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseInterfaceRev,
                             unsigned short driveType) {
    if (m_pOuter->IsWaiting()) return m_pOuter->Create(type, interfaceRev);  // refused, state left alone
    m_pOuter->SetRegistryState(REGSTATE_BUILDING);
    // Kept apart from hr, which the later steps overwrite, so that a success code other than S_OK
    // can still be returned at the end.
    const HRESULT created = m_pOuter->Create(type, interfaceRev);
    HRESULT hr = created;
    if (FAILED(hr)) {
        tqlTraceDlg::PostMsg("[CoRegistry::XRegistryCls::Create] ERROR 1 failed to create registry");
    } else {
        m_pOuter->SetBaseInterfaceRev(baseInterfaceRev);
        hr = m_pOuter->SetDriveType(driveType);
        if (FAILED(hr)) {
            tqlTraceDlg::PostMsg("[CoRegistry::XRegistryCls::Create] ERROR 1 failed to Set Drive Type in registry");
        } else if (FAILED(hr = m_pOuter->LoadCustomMotors(baseInterfaceRev))) {
            tqlTraceDlg::PostMsg("[CoRegistry::XRegistryCls::Create] failed to load motors from DDF files.");
        } else {
            // A registry built for an older revision than the device's is
            // usable but limited: the caller is told so.
            hr = created;
            // Anything but S_OK counts as a failure here, S_FALSE included. It changes the
            // returned code only: _SetCreated still runs.
            if (m_pOuter->GetRegistryCategory() == REGCAT_XOL4 && m_pOuter->_SetXol4DefaultMotor() != S_OK) hr = E_FAIL;
            m_pOuter->_SetCreated();
        }
    }
    // Failed steps come through here too, so REGSTATE_BUILDING does not stay behind. The state
    // therefore does not tell whether the build succeeded; the returned code does.
    m_pOuter->SetRegistryState(REGSTATE_CREATED);
    return hr;
}

HRESULT XRegistryCls::CreateInstance(RegistryIdType* collection, RegistryIdType placeholder,
                                     RegistryIdType& newInstance) {
    return m_pOuter->CreateInstance(collection, placeholder, newInstance);
}
HRESULT XRegistryCls::CreateSpecificInstance(RegistryIdType* collection, RegistryIdType placeholder, short number) {
    return m_pOuter->CreateSpecificInstance(collection, placeholder, number);
}
HRESULT XRegistryCls::DeleteInstance(RegistryIdType* instance) { return m_pOuter->DeleteInstance(instance); }
HRESULT XRegistryCls::RenumberInstance(RegistryIdType* instance, short& number) {
    return m_pOuter->RenumberInstance(instance, number);
}
HRESULT XRegistryCls::Destroy() { return m_pOuter->Destroy(); }
HRESULT XRegistryCls::GetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) {
    return m_pOuter->GetAttribute(dottedName, attribute, value);
}
HRESULT XRegistryCls::GetAttribute(const RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) {
    return m_pOuter->GetAttribute(address, attribute, value);
}
HRESULT XRegistryCls::GetCalculationObject(int key, ICalculationObject** object) {
    return m_pOuter->GetCalculationObject(key, object);
}
// When no object could be made, the caller gets E_FAIL and a null pointer in *variables.
HRESULT XRegistryCls::GetZentarVariables(IKor3Variables** variables) {
    if (!variables) return E_FAIL;
    *variables = CoHandleProxy::MakeVariables(m_pOuter);
    return *variables ? S_OK : E_FAIL;
}
HRESULT XRegistryCls::GetEncodeProgramInstance(unsigned short program, RegistryIdType& instance) {
    return m_pOuter->GetEncodeProgramInstance(program, instance);
}
HRESULT XRegistryCls::Encode() { return m_pOuter->Encode(); }
HRESULT XRegistryCls::Serialize(CArchive& archive) { return m_pOuter->_Serialize(archive); }
// S_OK says only that the call returned; no outcome of the encoding is passed on.
HRESULT XRegistryCls::EncodeFile(const char* path) {
    m_pOuter->_EncodeFile(path);
    return S_OK;
}
// A failed decode gives S_FALSE, which the SUCCEEDED macro accepts, so callers must compare with
// S_OK and read errors. XMLMergeFile answers in the same way.
HRESULT XRegistryCls::DecodeFile(const char* path, std::string& errors) {
    return m_pOuter->_DecodeFile(path, errors) ? S_OK : S_FALSE;
}
HRESULT XRegistryCls::XMLMergeFile(const char* path, std::string& errors) {
    return m_pOuter->_XMLMergeFile(path, errors) ? S_OK : S_FALSE;
}
HRESULT XRegistryCls::GetPublisher(const RegistryIdType* address, IDataPublisher*& publisher) {
    return m_pOuter->GetPublisher(address, publisher);
}
// Unlike Create, this sets no registry state of its own and passes the result on as it is.
HRESULT XRegistryCls::Recreate(RegTypeEnum type, RevEnum interfaceRev, unsigned short baseRev, int force) {
    return m_pOuter->Recreate(type, interfaceRev, baseRev, force);
}
HRESULT XRegistryCls::SetAttribute(const char* dottedName, AttributeIdEnum attribute, TqlVariant& value) {
    return m_pOuter->SetAttribute(dottedName, attribute, value);
}
HRESULT XRegistryCls::SetAttribute(RegistryIdType* address, AttributeIdEnum attribute, TqlVariant& value) {
    return m_pOuter->SetAttribute(address, attribute, value);
}
HRESULT XRegistryCls::SetSuppressGoOffline(int suppress) {
    m_pOuter->SetSuppressGoOffline(suppress);
    return S_OK;
}
// Any nonzero value sets the mark, and zero clears it.
HRESULT XRegistryCls::SetTargetModified(int modified) {
    if (modified) m_pOuter->SetTargetModified();
    else m_pOuter->ClearTargetModified();
    return S_OK;
}
// "No" is S_FALSE, so SUCCEEDED is true for both answers; compare with S_OK.
HRESULT XRegistryCls::IsTargetModified() { return m_pOuter->IsTargetModified() ? S_OK : S_FALSE; }

HRESULT XRegistryCls::Dump(CDumpContext& dc) { return m_pOuter->Dump(dc); }
HRESULT XRegistryCls::SetTracing(int on, const char* fileName) { return m_pOuter->_SetTracing(on, fileName); }

HRESULT XRegistryCls::GetDriveType(unsigned short& driveType) { return m_pOuter->GetDriveType(driveType); }
HRESULT XRegistryCls::SetDriveType(unsigned short driveType) { return m_pOuter->SetDriveType(driveType); }
HRESULT XRegistryCls::GetInterfaceRev(RevEnum& interfaceRev, unsigned short& baseInterfaceRev) {
    interfaceRev = m_pOuter->GetInterfaceRevision();
    baseInterfaceRev = m_pOuter->GetBaseInterfaceRev();
    return S_OK;
}
// Asked of the class with the caller's type and info, not of m_pOuter; GetCurrentRegistryType
// gives the type of this registry.
HRESULT XRegistryCls::GetRegistryType(RegTypeEnum& type, DevInfo& info) {
    return CoRegistry::_GetRegistryType(type, info);
}
HRESULT XRegistryCls::GetCurrentRegistryType(RegTypeEnum& type) {
    type = m_pOuter->GetCurrentRegistryType();
    return S_OK;
}
HRESULT XRegistryCls::GetRegistryCategory(int& category) {
    category = m_pOuter->GetRegistryCategory();
    return S_OK;
}
HRESULT XRegistryCls::GetRegistryTypeString(RegTypeEnum& type, std::string& text) {
    return CoRegistry::_GetRegistryTypeString(type, text);
}
// Hands out the address of the registry's own mutex, not a copy: the caller may lock it but must
// not delete it.
HRESULT XRegistryCls::GetMutex(CMutex*& mutex) {
    mutex = &m_pOuter->GetUserMutex();
    return S_OK;
}
HRESULT XRegistryCls::RecalculateEnumRegistrySubstate() { return m_pOuter->_RecalculateEnumRegistrySubstate(); }

// The toggle returns the state before the change while the message names the state after it, so a
// call that finds polling stopped reports "Active".
HRESULT XRegistryCls::DbgTogglePoll() {
    const bool wasStopped = m_pOuter->ToggleDbgPollStop();
    tqlTraceDlg::PostMsgWithFilter(TRACE_ONLINE_STATE, "[CoRegistry::XRegistryCls::DbgTogglePoll] - <cntrl><alt>P Polling is %s",
                                   wasStopped ? "Active" : "Stopped");
    return S_OK;
}
HRESULT XRegistryCls::IsDbgPollStopped() { return m_pOuter->IsDbgPollStopped() ? S_OK : S_FALSE; }
HRESULT XRegistryCls::AddSysProgramInstance(unsigned short instance) {
    m_pOuter->AddSysProgramInstance(instance);
    return S_OK;
}
HRESULT XRegistryCls::GetRegistryDepth(unsigned int& depth) {
    depth = m_pOuter->GetRegistryDepth();
    return S_OK;
}
HRESULT XRegistryCls::InvokeAllCalcs() {
    // Runs before the release below, so the calculations are invoked while the online hold is
    // still in place.
    m_pOuter->_InvokeAllCalcs(1);
    // Only the hold that going online took: a transfer's own holds are
    // balanced, and another holder's stay until that holder lets go.
    m_pOuter->ReleaseOnlineHold("Release polling");
    return S_OK;
}
HRESULT XRegistryCls::SetXol4SlotType(int slot, EnumXol4SlotType type) {
    return m_pOuter->SetXol4SlotType(slot, static_cast<int>(type)) ? S_OK : E_FAIL;
}
// On E_FAIL type keeps the value the caller gave it. The local int is needed because m_pOuter
// fills an int, not the enum.
HRESULT XRegistryCls::GetXol4SlotType(int slot, EnumXol4SlotType& type) {
    int value = 0;
    if (!m_pOuter->GetXol4SlotType(slot, value)) return E_FAIL;
    type = static_cast<EnumXol4SlotType>(value);
    return S_OK;
}
// S_OK comes back whatever pointer GetDataRoot gives, so the caller should test root itself.
HRESULT XRegistryCls::GetRegNodeRoot(RegNode*& root) {
    root = m_pOuter->GetDataRoot();
    return S_OK;
}

// Maps a registry type to the id of the message that SetHelpFile loads. Related types share one
// id, and a type not listed gets the default, so a new type needs a case here only if its help
// differs from that.
UINT XRegistryCls::HelpFileStringId(int registryType) {
    switch (registryType) {
    case REG_XOL4:
    case REG_XOL4_PELLOR_B:
    case REG_XOL4_PELLOR_VRZ: return 14537;
    case REG_KOR3EIP:
    case REG_KOR4EIP: return 14650;
    case REG_KORWYB:
    case REG_VYXB: return 14582;
    case REG_KORWYI:
    case REG_KORWYIDN:
    case REG_VYXI:
    case REG_VYXIDN: return 14583;
    case REG_VYXP:
    case REG_VYXPDN:
    case REG_VYXPPB: return 14580;
    case REG_OVM: return 14496;
    case REG_KOR2OVD: return 14422;
    default: return 14438;
    }
}

// path is purely an output: whatever the caller passed in is cleared first, so that no old text
// remains if nothing is loaded. The message depends on the current registry type, so the call has
// to be repeated after that type changes.
HRESULT XRegistryCls::SetHelpFile(std::string& path) {
    path.clear();
    drivelink::LoadMessage(HelpFileStringId(m_pOuter->GetCurrentRegistryType()), path);
    SetHelpFileToString(path);
    return S_OK;
}

// "No" is E_FAIL here, not S_FALSE as in IsTargetModified, so SUCCEEDED does tell the two answers
// apart.
HRESULT XRegistryCls::IsOnline() { return m_pOuter->IsOnline() ? S_OK : E_FAIL; }

// text is taken by value and moved on, which can save a second copy of the string.
HRESULT XRegistryCls::SetVariable(int line, std::string text, std::string& errors) {
    return m_pOuter->_SetVariable(line, std::move(text), errors);
}
HRESULT XRegistryCls::SwapXol4SlotType(int slot) {
    // The encoder counts read the slots' nodes: they let go of the registry
    // while the slot is rebuilt and count again afterwards.
    KorBaseCalculationObject* counts = m_pOuter->GetEncoderCounts();
    if (counts) counts->ReleaseRegistry();
    // The result is held back until the end: a failed swap is announced as well, and the counts
    // get their registry back in either case.
    const HRESULT result = m_pOuter->_SwapXol4SlotType(slot);
    // Whoever listens for the end of a swap hears it.
    RegistryIdType done[MAX_REGISTRY_DEPTH] = {RID_Hardware, RID_cvxDoneSwapingSlots, 0, 0, 0};
    // Writing 0 and then 1 makes the second write a change of value whatever stood there before.
    // The results of these writes are not checked and do not affect the returned code.
    for (int value : {0, 1}) {
        TqlVariant v(value);
        SetAttribute(done, ATTR_cvxValue, v);
    }
    if (counts) {
        // The registry must be set again before Invoke, since ReleaseRegistry made the object let
        // go of it.
        counts->GetICalculationObject()->SetRegistry(this);
        counts->Invoke();
    }
    return result;
}
// The mode is set before the initialization runs, and only the result of the latter is returned.
HRESULT XRegistryCls::SetNewFileRkPrograms() {
    m_pOuter->_SetNewFileRkMode();
    return m_pOuter->_SetNewFileRkInitialize();
}
HRESULT XRegistryCls::TransferIn(IRegistry* source) { return m_pOuter->_TransferIn(source); }

// S_OK in vector (induction motor) mode, else E_FAIL: never the BOOL itself,
// which callers would read as S_OK (0) for servo and S_FALSE (1) for vector.
HRESULT XRegistryCls::IsVectorMode() { return m_pOuter->_IsVectorMode() ? S_OK : E_FAIL; }
HRESULT XRegistryCls::SaveDDFValues() { return m_pOuter->_SaveDDFValues(); }
// A null name is passed on as an empty one, so that the call below does not receive a null
// pointer; SetcvxMotorType does the same.
HRESULT XRegistryCls::SetXol4cvxMotorType(const char* name) { return m_pOuter->_SetXol4cvxMotorType(name ? name : ""); }
HRESULT XRegistryCls::SetcvxMotorType(const char* name) { return m_pOuter->_SetcvxMotorType(name ? name : ""); }
HRESULT XRegistryCls::GetUserDefinedMotorName(std::string& name) { return m_pOuter->_GetUserDefinedMotorName(name); }
