// The registry's side of device I/O: what a document's stream calls back
// into while it carries the registry's datagrams. Found through
// IRegistry::QueryInterface; not reference counted.
#pragma once
#include "platform/com.h"
#include "platform/wintypes.h"
#include "registry/AttributeIds.h"
#include "registry/RegistryIds.h"

#include <string>

class IStreamIO;

// {1187AF89-87DB-4F23-90CD-1CC28C5B4121}
constexpr GUID IID_IRegistryIO = {0x1187AF89, 0x87DB, 0x4F23, {0x90, 0xCD, 0x1C, 0xC2, 0x8C, 0x5B, 0x41, 0x21}};

// Error codes a device answers after the command RID_Error.
enum : WORD {
    E_selObjectNotFound = 0x7100,
    E_selIllegalCommand = 0x7101,
    E_selWriteValueOutOfRange = 0x711B,
    E_selOutOfRAM = 0x711E,
    E_selOutOfFLASH = 0x7120,
};

class IRegistryIO : public IUnknown {
public:
    // Records the message and asks the registry to go offline; acted on at
    // the document's next heartbeat. The stream never throws into the registry.
    virtual HRESULT SetStreamError(const std::string& message) = 0;
    // Answer bytes wait in the stream; the registry decodes them on its thread.
    virtual HRESULT SetDataPending() = 0;
    // The stream that requests go to and answers come from (null: none).
    virtual HRESULT SetStreamIO(IStreamIO* stream) = 0;
    // The node's first Modbus register, data type and current byte size (the
    // byte count of the blob for the byte-array types); negative when an
    // attribute is missing.
    virtual HRESULT GetRegistryAddress(const RegistryIdType* address, DWORD& modbusAddress, DtaTypeEnum& type,
                                       UINT& size) = 0;

protected:
    ~IRegistryIO() = default;
};
