/*
 * Passes the device stream's calls on to the registry: the three setters answer S_OK whatever
 * happens there, so their result tells a caller nothing, while the interface query and the address
 * lookup hand back the registry's own result.
 */
#include "registry/XRegistryIOCls.h"

#include "registry/CoRegistry.h"

HRESULT XRegistryIOCls::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_FAIL;
    return m_pOuter->_QueryInterface(iid, *out);
}

HRESULT XRegistryIOCls::SetStreamError(const std::string& message) {
    m_pOuter->SetStreamError(message, 1);
    return S_OK;
}

HRESULT XRegistryIOCls::SetDataPending() {
    m_pOuter->SetDataPending();
    return S_OK;
}

HRESULT XRegistryIOCls::SetStreamIO(IStreamIO* stream) {
    m_pOuter->SetStreamIO(stream);
    return S_OK;
}

HRESULT XRegistryIOCls::GetRegistryAddress(const RegistryIdType* address, DWORD& modbusAddress, DtaTypeEnum& type,
                                           UINT& size) {
    return m_pOuter->_GetRegistryAddress(address, modbusAddress, type, size);
}
