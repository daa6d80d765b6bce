// The device slots of the IRegistry part: the online state and polling of
// the registry thread, direct access, download, upload and the update to
// RAM, each forwarded to the registry's own device I/O.
#include "registry/CoRegistry.h"
#include "registry/XRegistryCls.h"

HRESULT XRegistryCls::SetOnlineStatus(int online) { return m_pOuter->_SetOnlineStatus(online); }

HRESULT XRegistryCls::OnSysTimer(UINT id, LONG data) { return m_pOuter->OnSysTimer(id, data); }

BOOL XRegistryCls::CheckForGoOffineRequest() { return m_pOuter->_CheckForGoOffineRequest(); }

HRESULT XRegistryCls::SuspendPolling(int suspend, const char* caller) {
    m_pOuter->SuspendPolling(suspend, caller);
    return S_OK;
}

BOOL XRegistryCls::IsPoll() { return !m_pOuter->IsDbgPollStopped() && m_pOuter->IsPoll() ? TRUE : FALSE; }

HRESULT XRegistryCls::HasPollFinished() { return m_pOuter->HasPollFinished() ? S_OK : S_FALSE; }

HRESULT XRegistryCls::WaitForPollToFinish(DWORD milliseconds) { return m_pOuter->WaitForPollToFinish(milliseconds); }

HRESULT XRegistryCls::ReadDirect(const RegistryIdType* address, TqlVariant& value, OnlineValueStorageEnum storage,
                                 int takeWhatWeCanGet) {
    if (!address) return E_INVALIDARG;
    return m_pOuter->_ReadDirect(address, value, storage, 1, takeWhatWeCanGet);
}

HRESULT XRegistryCls::WriteDirect(const RegistryIdType* address, TqlVariant& value, int wait) {
    if (!address) return E_INVALIDARG;
    return m_pOuter->_WriteDirect(address, value, wait);
}

HRESULT XRegistryCls::ClearAllCommunicationErrorCodes(const RegistryIdType* address, std::string& messages) {
    return m_pOuter->ClearAllCommunicationErrorCodes(address, messages);
}

HRESULT XRegistryCls::UpdateGraphCommands() { return m_pOuter->_UpdateGraphCommands(); }

HRESULT XRegistryCls::Download(StatusWnd* progress) { return m_pOuter->Download(progress); }

HRESULT XRegistryCls::Upload(StatusWnd* progress, unsigned short driveType) {
    // A second upload from a message dispatched while one waits leaves this one's state alone.
    if (m_pOuter->IsWaiting()) return m_pOuter->Upload(progress);
    m_pOuter->_ClearCreated();
    HRESULT result = m_pOuter->Upload(progress);
    m_pOuter->SetRegistrySubstate(REGSUB_OFFLINE);
    if (result == S_OK) {
        result = m_pOuter->SetDriveType(driveType);
        if (result >= 0) {
            // Only a custom motor (or, in the Xol4 family, one the motor
            // files lack) is checked: a standard motor passes unasked.
            m_pOuter->VerifyMotor(TRUE, TRUE);
            m_pOuter->_SetCreated();
        }
    } else if (result > 0) {
        m_pOuter->_SetCreated();
    }
    m_pOuter->_ResetUpdateFlags();
    m_pOuter->SetRegistrySubstate(REGSUB_ONLINE);
    return result;
}

HRESULT XRegistryCls::SetUpdateToRam(RegistryIdType* address, int needsModuleUpdate) {
    if (!address) return E_INVALIDARG;
    return m_pOuter->_SetUpdateToRam(address, needsModuleUpdate);
}

HRESULT XRegistryCls::IsUpdateToRamPending() {
    const uint32_t substate = m_pOuter->GetRegistrySubstate();
    return substate == REGSUB_RAM_UPDATE || substate == REGSUB_FULL_UPDATE ? S_OK : S_FALSE;
}

HRESULT XRegistryCls::UpdateModule() { return m_pOuter->_UpdateModule(); }
