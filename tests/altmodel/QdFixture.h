// A small register-mapped drive registry for the family's tests: its type,
// revision, category and online state are set by the test; direct writes
// and reads are recorded and may be refused.
#pragma once
#include "tests/corelib/FakeRegistry.h"

#include <set>
#include <utility>
#include <vector>

namespace qdtest {

class QdRegistry : public FakeRegistry {
public:
    explicit QdRegistry(int type = 14, int rev = 30) {
        registryType = type;
        interfaceRev = rev;
    }
    HRESULT IsOnline() override { return online ? S_OK : S_FALSE; }
    BOOL IsPoll() override { return polling ? TRUE : FALSE; }
    HRESULT GetRegistryCategory(int& c) override {
        c = category;
        return S_OK;
    }
    HRESULT SuspendPolling(int suspend, const char* caller) override {
        suspensions.push_back({suspend, caller ? caller : ""});
        return S_OK;
    }
    HRESULT WriteDirect(const RegistryIdType* address, TqlVariant& value, int) override {
        writes.push_back({Key(address), static_cast<int>(value)});
        direct.push_back({Key(address), static_cast<int>(value)});
        return refuseWrites ? E_FAIL : S_OK;
    }
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum a, TqlVariant& value) override {
        writes.push_back({Key(address), value.vt == VT_BSTR ? 0 : static_cast<int>(value)});  // a text as 0
        FakeNode* n = Find(address);
        return n ? n->Set(nullptr, a, value) : E_FAIL;
    }
    HRESULT ReadDirect(const RegistryIdType* address, TqlVariant&, OnlineValueStorageEnum, int) override {
        reads.push_back(Key(address));
        return failReads.count(Key(address)) ? E_FAIL : S_OK;
    }
    static Address Key(const RegistryIdType* address) {
        Address a{0, 0, 0, 0, 0};
        for (size_t i = 0; i < 5 && address[i]; ++i) a[i] = address[i];
        return a;
    }
    // A value at an address (made when missing).
    void Set(std::initializer_list<RegistryIdType> ids, TqlVariant v, AttributeIdEnum a = ATTR_cvxValue) {
        Add(Addr(ids)).attrs[a] = v;
    }

    bool online = true;
    bool polling = true;
    bool refuseWrites = false;
    int category = 4;
    std::vector<std::pair<Address, int>> writes;  // the values set and the direct writes
    std::vector<std::pair<Address, int>> direct;  // the direct writes alone
    std::vector<Address> reads;
    std::set<Address> failReads;
    std::vector<std::pair<int, std::string>> suspensions;
};

}  // namespace qdtest
