#include "registry/XRegistryIOCls.h"

#include "registry/CoRegistry.h"

HRESULT XRegistryIOCls::QueryInterface(const GUID& iid, void** out) {
    if (!out) return E_FAIL;
    return m_pOuter->_QueryInterface(iid, *out);
}

HRESULT XRegistryIOCls::SetStreamError(const std::string&) { return E_NOTIMPL; }

HRESULT XRegistryIOCls::SetDataPending() { return E_NOTIMPL; }

HRESULT XRegistryIOCls::SetStreamIO(IStreamIO* stream) {
    m_pOuter->GetRegStream().SetStreamIO(stream);
    return S_OK;
}

HRESULT XRegistryIOCls::GetRegistryAddress(const RegistryIdType*, DWORD&, DtaTypeEnum&, UINT&) { return E_NOTIMPL; }
