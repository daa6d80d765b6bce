// A device stream held in memory for the registry tests.
#pragma once
#include <algorithm>
#include <deque>
#include <vector>

#include "registry/IStreamIO.h"

// A device stream whose receive buffer the test fills and whose send buffer
// it inspects; Flush moves the send buffer to the sent packets.
class MemoryStreamIO : public IStreamIO {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT GetInSize(int* size) override {
        *size = static_cast<int>(in.size());
        return S_OK;
    }
    HRESULT ReadArray(std::vector<BYTE>* out, int n) override {
        size_t take = n < 0 ? in.size() : std::min(in.size(), static_cast<size_t>(n));
        out->assign(in.begin(), in.begin() + static_cast<long>(take));
        in.erase(in.begin(), in.begin() + static_cast<long>(take));
        return S_OK;
    }
    HRESULT Read(BYTE* out, int n) override {
        if (Peek(out, n) != S_OK) return E_FAIL;
        in.erase(in.begin(), in.begin() + n);
        return S_OK;
    }
    HRESULT Peek(BYTE* out, int n) override {
        if (static_cast<size_t>(n) > in.size()) return E_FAIL;
        std::copy(in.begin(), in.begin() + n, out);
        return S_OK;
    }
    HRESULT WriteArray(const std::vector<BYTE>* data) override {
        if (failWrites) return E_FAIL;
        out.insert(out.end(), data->begin(), data->end());
        return S_OK;
    }
    HRESULT Write(const BYTE* data, int n) override {
        std::vector<BYTE> bytes(data, data + n);
        return WriteArray(&bytes);
    }
    HRESULT Reserved1() override { return E_NOTIMPL; }
    HRESULT Reserved2() override { return E_NOTIMPL; }
    HRESULT Flush() override {
        if (failWrites) return 5;
        packets.push_back(out);
        out.clear();
        return S_OK;
    }
    HRESULT Reserved3() override { return E_NOTIMPL; }
    HRESULT GetQueueCounts(UINT*, UINT*) override { return E_FAIL; }
    HRESULT ResetQueueCounters() override { return S_OK; }
    HRESULT GetStatistics(int*, int*, UINT*, UINT*, int*, DWORD*) override { return E_NOTIMPL; }

    std::deque<BYTE> in;
    std::vector<BYTE> out;
    std::vector<std::vector<BYTE>> packets;
    bool failWrites = false;
};
