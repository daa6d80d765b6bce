// A registry that holds the Graph object's items itself and plays the device
// behind their direct transfers: the capture buffer holds Wave().
#pragma once
#include "projmodel/diag/vmGraphBase.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/registry/PrivateHome.h"

#include <cstdlib>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace graphtest {

// A private home for the tests' files; the graph log goes to the user's own
// data folder inside it.
inline const std::string& GraphHomeDir() {
    static PrivateHome home("graph_home");
    static const bool data = ::setenv("XDG_DATA_HOME", (home.dir + "/.local/share").c_str(), 1) == 0;
    (void)data;
    return home.dir;
}

// The value the device records for channel ch at sample s.
inline int32_t Wave(int ch, int s) { return (ch % 2 ? -1 : 1) * ((ch + 1) * 1000 + s); }

// Variables whose user level can be set, as the registry's proxy allows.
class GraphVariables : public FakeVariables {
public:
    HRESULT SetXolAdvSysMode(EnumUserLevel, EnumUserLevelGroup) override { return S_OK; }
};

// The registry's Graph items, and the device behind its direct transfers.
class GraphRegistry : public FakeRegistry {
public:
    HRESULT GetAttribute(const RegistryIdType* a, AttributeIdEnum attr, TqlVariant& v) override {
        if (a[0] != vmGraphBase::kGraphObject) return FakeRegistry::GetAttribute(a, attr, v);
        auto it = items.find({a[1], attr});
        if (it == items.end()) return E_FAIL;
        v = it->second;
        return S_OK;
    }
    HRESULT SetAttribute(RegistryIdType* a, AttributeIdEnum attr, TqlVariant& v) override {
        items[{a[1], attr}] = v;
        return S_OK;
    }
    HRESULT ReadDirect(const RegistryIdType* a, TqlVariant& v, OnlineValueStorageEnum, int) override {
        reads.push_back(a[1]);
        if (a[1] != vmGraphBase::CaptureData) return S_OK;
        const int page = static_cast<int>(static_cast<long>(items[{vmGraphBase::CapturePage, ATTR_cvxValue}]));
        if (page == failPage) return E_FAIL;
        CByteArray bytes;
        for (int k = 0; k < 32; ++k) {
            const int word = 32 * page + k;
            const uint32_t w = wordAt ? wordAt(word) : static_cast<uint32_t>(Wave(word % 4, word / 4));
            if (bigEndian) {
                for (int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<BYTE>(w >> shift));
                continue;
            }
            // Two big-endian halves, the low half first.
            bytes.push_back(static_cast<BYTE>(w >> 8));
            bytes.push_back(static_cast<BYTE>(w));
            bytes.push_back(static_cast<BYTE>(w >> 24));
            bytes.push_back(static_cast<BYTE>(w >> 16));
        }
        if (page == shortPage) bytes.pop_back();
        items[{vmGraphBase::CaptureData, ATTR_cvxValue}] = bytes;
        v = items[{vmGraphBase::CaptureData, ATTR_cvxValue}];
        return S_OK;
    }
    HRESULT WriteDirect(const RegistryIdType* a, TqlVariant& v, int) override {
        writes.emplace_back(a[1], static_cast<long>(v));
        return S_OK;
    }
    HRESULT SuspendPolling(int suspend, const char* caller) override {
        if (std::string(caller) != "Graphing") return S_OK;
        suspended += suspend ? 1 : -1;
        return S_OK;
    }
    HRESULT UpdateGraphCommands() override { return downloadOk ? S_OK : E_FAIL; }
    HRESULT GetRegistryTypeString(RegTypeEnum&, std::string& text) override {
        text = "Kor-3";
        return S_OK;
    }
    HRESULT GetAttribute(const char* name, AttributeIdEnum attr, TqlVariant& v) override {
        auto it = named.find({name, attr});
        if (it == named.end()) return E_FAIL;
        v = it->second;
        return S_OK;
    }
    HRESULT GetZentarVariables(IKor3Variables** out) override {
        graphVariables.AddRef();
        *out = &graphVariables;
        return S_OK;
    }
    HRESULT GetUserDefinedMotorName(std::string& name) override {
        name = motorName;
        return S_OK;
    }
    std::string motorName = "Test motor";
    void Set(RegistryIdType item, TqlVariant v) { items[{item, ATTR_cvxValue}] = v; }

    std::map<std::pair<RegistryIdType, AttributeIdEnum>, TqlVariant> items;
    std::vector<RegistryIdType> reads;
    std::vector<std::pair<RegistryIdType, long>> writes;
    int suspended = 0;
    int failPage = -1;
    int shortPage = -1;
    bool downloadOk = true;
    bool bigEndian = false;
    GraphVariables graphVariables;
    // Values by dotted name (local values of other objects).
    std::map<std::pair<std::string, AttributeIdEnum>, TqlVariant> named;
    // The word the device records; Wave() unless set.
    std::function<uint32_t(int word)> wordAt;
};

}  // namespace graphtest
