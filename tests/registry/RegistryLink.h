// What a device stream tells a registry in the end-to-end tests: the
// registry's own device-I/O calls behind the stream's interface.
#pragma once
#include "registry/CoRegistry.h"
#include "registry/IRegistryIO.h"

class RegistryLink : public IRegistryIO {
public:
    explicit RegistryLink(CoRegistry& reg) : m_reg(reg) {}
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    void SetStreamError(const std::string& message) override { m_reg.SetStreamError(message, 1); }
    void SetDataPending() override { m_reg.SetDataPending(); }
    void SetStreamIO(IStreamIO* stream) override { m_reg.SetStreamIO(stream); }
    HRESULT GetRegistryAddress(const RegistryIdType* address, DWORD& modbusAddress, DtaTypeEnum& type,
                               UINT& size) override {
        return m_reg._GetRegistryAddress(address, modbusAddress, type, size);
    }

private:
    CoRegistry& m_reg;
};
