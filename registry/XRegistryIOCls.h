// The registry's IRegistryIO part: what the document's device stream calls
// to hand the registry its stream and to report answers and errors. It
// counts no references and lives as long as its registry. SetStreamError and
// SetDataPending come from the stream's own thread; the others from the GUI
// thread. Each slot forwards to the registry.
#pragma once
#include "registry/IRegistryIO.h"

class CoRegistry;

class XRegistryIOCls : public IRegistryIO {
public:
    explicit XRegistryIOCls(CoRegistry* outer) : m_pOuter(outer) {}

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetStreamError(const std::string& message) override;
    HRESULT SetDataPending() override;
    // Binds the registry's datagram stream to stream (null unbinds it).
    HRESULT SetStreamIO(IStreamIO* stream) override;
    HRESULT GetRegistryAddress(const RegistryIdType* address, DWORD& modbusAddress, DtaTypeEnum& type,
                               UINT& size) override;

private:
    CoRegistry* m_pOuter;
};
