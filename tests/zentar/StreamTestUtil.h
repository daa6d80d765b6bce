// Pieces shared by the stream tests: a registry that records what the
// stream tells it and answers address look-ups from a table, and datagram
// builders.
#pragma once
#include "registry/IRegistryIO.h"
#include "registry/IStreamIO.h"
#include "tests/registry/DatagramWords.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace ztest {

class FakeRegistryIO : public IRegistryIO {
public:
    struct Entry {
        DWORD modbusAddress;
        DtaTypeEnum type;
        UINT size;
    };

    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT SetStreamError(const std::string& message) override {
        std::lock_guard<std::mutex> lock(m_lock);
        errors.push_back(message);
        return S_OK;
    }
    HRESULT SetDataPending() override {
        ++pending;
        return S_OK;
    }
    HRESULT SetStreamIO(IStreamIO*) override { return S_OK; }
    HRESULT GetRegistryAddress(const RegistryIdType* address, DWORD& modbusAddress, DtaTypeEnum& type,
                               UINT& size) override {
        std::vector<WORD> path;
        for (int i = 0; i < 6 && address[i] != 0; ++i) path.push_back(static_cast<WORD>(address[i]));
        auto it = entries.find(path);
        if (it == entries.end()) return E_FAIL;
        modbusAddress = it->second.modbusAddress;
        type = it->second.type;
        size = it->second.size;
        return S_OK;
    }
    std::vector<std::string> Errors() {
        std::lock_guard<std::mutex> lock(m_lock);
        return errors;
    }

    std::map<std::vector<WORD>, Entry> entries;
    std::atomic<int> pending{0};

private:
    std::mutex m_lock;
    std::vector<std::string> errors;
};

// Big-endian words, as datagrams carry them.
using ::Words;

inline std::vector<BYTE> Concat(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Everything waiting in the stream's receive buffer.
inline std::vector<BYTE> Received(IStreamIO* io) {
    std::vector<BYTE> out;
    io->ReadArray(&out, -1);
    return out;
}

}  // namespace ztest
