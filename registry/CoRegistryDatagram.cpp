// Stored datagram sequences (program data read back from a device) and the
// Modbus-address lookup of the register-mapped families' streams.
#include "corelib/TqlStream.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "trace/TraceFilter.h"
#include "trace/tqlTraceDlg.h"

HRESULT CoRegistry::_GetAddrCommand(TqlStream& stream, std::vector<DWORD>& address, RegistryIdType& command) {
    address.clear();
    for (;;) {
        unsigned short word = 0;
        if (stream.GetSize() < 2 || !stream.Get(word)) return 1;
        if ((word >> 12) != 0) {
            // A sequence never nests deeper than the registry does.
            if (address.size() >= MAX_REGISTRY_DEPTH) return E_FAIL;
            address.push_back(word);
            continue;
        }
        command = word;
        return command == RID_NULL ? E_FAIL : S_OK;
    }
}

HRESULT CoRegistry::_DecodeRegNode(TqlStream& stream) {
    Guard guard = Lock();
    std::vector<DWORD> address;
    RegistryIdType command = RID_NULL;
    const HRESULT got = _GetAddrCommand(stream, address, command);
    if (got != S_OK) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::_DecodeRegNode] ERROR: in reteriving address & "
                                                       "commmand from stream. ERROR: Stream too short");
        return E_FAIL;
    }
    if (command == RID_Term) return S_OK;
    RegNode* node = GetDataRoot();
    if (!node || address.empty()) return E_FAIL;
    for (DWORD id : address) {
        auto* child = static_cast<RegNode*>(node->FindChild(static_cast<RegistryIdType>(id)));
        if (!child) {
            const HRESULT hr = node->CreateSpecificInstance(static_cast<RegistryIdType>(id), nullptr);
            child = SUCCEEDED(hr) ? static_cast<RegNode*>(node->FindChild(static_cast<RegistryIdType>(id))) : nullptr;
            // The collection counts its instances, the new one too.
            if (child) UpdateTableSize(node);
            if (!child) {
                tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::_DecodeRegNode] %s%X",
                                               hr == E_FAIL ? "cannot create any more specified type instance  0x"
                                                            : "invalid argument 0x",
                                               static_cast<unsigned>(id));
                return E_FAIL;
            }
        }
        node = child;
    }
    unsigned short length = 0;
    if (stream.GetSize() < 2 || !stream.Get(length) || stream.GetSize() < length) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::_DecodeRegNode] ERROR: Stream too short.");
        return E_FAIL;
    }
    int remaining = length;
    // Data stored or given to a drive before a present state of the device
    // was kept out of the node's create data hold its value in its place.
    const HRESULT hr = node->DecodeChildren(stream, remaining, node->IsOlderCreateData(stream, length));
    // A collection's table size counts the instances it holds: a decoded
    // size never claims instances that no datagram made (those whose create
    // data is empty are not sent), or the instance counters would take them
    // for made and never make them.
    UpdateTableSize(node);
    if (FAILED(hr)) tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::_DecodeRegNode] ERROR: Node decode fail");
    return hr;
}

HRESULT CoRegistry::_GetRegistryAddress(const RegistryIdType* address, DWORD& modbusAddress, DtaTypeEnum& type,
                                        UINT& size) {
    Guard guard = Lock();
    RegNode* node = GetRegNode(address);
    if (!node) return E_INVALIDARG;
    TqlVariant start, dataType, value;
    if (!node->GetAttribute(ATTR_ModbusAddrStart, start)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::_GetRegistryAddress] ATTR_ModbusAddrStart failed [%d]",
                                       E_FAIL);
        return E_FAIL;
    }
    if (!node->GetAttribute(ATTR_AtomicDataType, dataType)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::_GetRegistryAddress] ATTR_AtomicDataType failed [%d]",
                                       E_FAIL);
        return E_FAIL;
    }
    if (!node->GetAttribute(ATTR_cvxValue, value)) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_REGISTRY, "[CoRegistry::_GetRegistryAddress] ATTR_cvxValue failed [%d]",
                                       E_FAIL);
        return E_FAIL;
    }
    modbusAddress = static_cast<DWORD>(static_cast<long>(start));
    type = static_cast<DtaTypeEnum>(static_cast<int>(dataType));
    if (type == DTA_BLOB || type == DTA_BLOB2 || type == DTA_REGADDR) {
        size = value.vt == VT_TQLBYTEARRAY && value.pTqlBytes ? static_cast<UINT>(value.pTqlBytes->size()) : 0;
        tqlTraceDlg::PostMsgWithFilter(TRACE_POLLING, "[CoRegistry::_GetRegistryAddress] ->%s [%u] = Blob2",
                                       node->GetTraceName(), static_cast<unsigned>(modbusAddress));
    } else {
        size = static_cast<UINT>(value.GetSize());
        if (type == DTA_STRING)
            tqlTraceDlg::PostMsgWithFilter(TRACE_POLLING, "[CoRegistry::_GetRegistryAddress] ->%s [%u] = %s",
                                           node->GetTraceName(), static_cast<unsigned>(modbusAddress),
                                           value.GetText().c_str());
        else
            tqlTraceDlg::PostMsgWithFilter(TRACE_POLLING, "[CoRegistry::_GetRegistryAddress] ->%s [%u] = %d",
                                           node->GetTraceName(), static_cast<unsigned>(modbusAddress),
                                           value.vt == VT_BSTR ? 0 : static_cast<int>(value));
    }
    return S_OK;
}
