// Helpers of the registry-object tests: a built registry, addresses written
// inline, and an interface subscriber that records what it is told.
#pragma once
#include <gtest/gtest.h>

#include <atomic>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "corelib/RegistryMessages.h"
#include "registry/CoRegistry.h"
#include "registry/VariantInt.h"

// A zero-terminated registry address.
struct Addr {
    RegistryIdType ids[MAX_REGISTRY_DEPTH] = {};
    Addr(std::initializer_list<RegistryIdType> list) {
        size_t i = 0;
        for (RegistryIdType id : list) ids[i++] = id;
    }
    operator const RegistryIdType*() const { return ids; }
};

// Gives a node the create flag (and the read flag) that a device's
// description would, on the description node too, so that instances made
// later carry them.
inline void MarkFunctionFlags(CoRegistry& reg, const Addr& address, bool read) {
    for (DescNode* node : {reg.GetDescNode(address), static_cast<DescNode*>(reg.GetRegNode(address))}) {
        if (!node) continue;
        node->SetAttribute(ATTR_FnCreate, TqlVariant(1));
        if (read) node->SetAttribute(ATTR_FnRead, TqlVariant(1));
    }
}

// A created registry of a type and revision.
inline std::unique_ptr<CoRegistry> MakeRegistry(RegTypeEnum type = REG_KOR3, int rev = 28) {
    auto reg = std::make_unique<CoRegistry>();
    EXPECT_TRUE(SUCCEEDED(reg->Create(type, static_cast<RevEnum>(rev))));
    reg->_SetCreated();
    return reg;
}

// Lets a parameter take any 32-bit value: the device-I/O tests use
// DistUnits as a plain object whose values need not be sound units settings
// (the length is 1 to 2000 and the decimal places 0 to 6 otherwise).
inline void OpenLimits(CoRegistry& reg, const RegistryIdType* address) {
    RegNode* node = reg.GetRegNode(address);
    ASSERT_NE(node, nullptr);
    ASSERT_EQ(node->SetAttribute(ATTR_Min, TqlVariant(static_cast<int>(INT32_MIN))), S_OK);
    ASSERT_EQ(node->SetAttribute(ATTR_Max, TqlVariant(static_cast<int>(INT32_MAX))), S_OK);
}

inline int64_t IntOf(CoRegistry& reg, const RegistryIdType* address, AttributeIdEnum id = ATTR_cvxValue) {
    TqlVariant v;
    int64_t n = INT64_MIN;
    if (SUCCEEDED(reg.GetAttribute(address, id, v))) VariantToInt64(v, n);
    return n;
}

class RecordingSubscriber : public IDataSubscriber {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override {
        std::lock_guard<std::mutex> guard(lock);
        changes.emplace_back(attribute, cookie);
        return S_OK;
    }
    HRESULT OnClose(ULONG cookie) override {
        std::lock_guard<std::mutex> guard(lock);
        closes.push_back(cookie);
        return S_OK;
    }
    std::vector<std::pair<uint32_t, ULONG>> Changes() {
        std::lock_guard<std::mutex> guard(lock);
        return changes;
    }
    std::atomic<int> refs{0};
    std::mutex lock;
    std::vector<std::pair<uint32_t, ULONG>> changes;
    std::vector<ULONG> closes;
};

// A window on the test thread that keeps the registry messages it receives.
class MessageLog {
public:
    struct Msg {
        UINT msg;
        WPARAM w;
        LPARAM l;
    };
    MessageLog()
        : window([this](UINT m, WPARAM w, LPARAM l) -> LRESULT {
              messages.push_back({m, w, l});
              return 0;
          }) {}
    HWND Handle() const { return window.Handle(); }
    std::vector<Msg> Take() {
        plat::PumpMessages();
        std::vector<Msg> out;
        out.swap(messages);
        return out;
    }
    std::vector<Msg> messages;
    plat::FunctionWindow window;
};
