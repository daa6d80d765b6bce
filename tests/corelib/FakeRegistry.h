// A small registry for the tests: data nodes that publish attributes, a
// units object with a selection list and a variables proxy.
#pragma once
#include "corelib/IDataPublisher.h"
#include "corelib/IKor3Variables.h"
#include "corelib/IPublisherHold.h"
#include "corelib/IRegistry.h"
#include "corelib/IUnitsObject.h"
#include "tests/corelib/FakeUnits.h"

#include <array>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using Address = std::array<RegistryIdType, 5>;

// Unused places stay 0, so Addr({0x5001, 0x2001}) gives {0x5001, 0x2001, 0, 0, 0}, the same form
// that FakeRegistry::Find rebuilds for its map lookup. The list may hold at most five ids.
inline Address Addr(std::initializer_list<RegistryIdType> ids) {
    Address a{0, 0, 0, 0, 0};
    size_t i = 0;
    for (RegistryIdType id : ids) a[i++] = id;
    return a;
}

// The window and subscriber forms of the attribute calls both end in Get and Set; a write from a
// window passes a null origin. AddRef and Release only count and never delete the node, which
// belongs to the registry's map or to the test that declared it.
class FakeNode : public IDataPublisher {
public:
    virtual ~FakeNode() = default;
    // A node is a publisher only: it holds no subscriber across threads.
    HRESULT QueryInterface(const GUID& iid, void** out) override {
        if (iid == IID_IPublisherHold) {
            *out = nullptr;
            return E_NOINTERFACE;
        }
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++addRefs; }
    ULONG Release() override { return ++releases; }
    HRESULT GetAttribute(HWND, AttributeIdEnum a, TqlVariant& v) override { return Get(a, v); }
    HRESULT GetAttribute(IDataSubscriber*, AttributeIdEnum a, TqlVariant& v) override { return Get(a, v); }
    HRESULT SetAttribute(HWND, AttributeIdEnum a, TqlVariant& v) override { return Set(nullptr, a, v); }
    HRESULT SetAttribute(IDataSubscriber* origin, AttributeIdEnum a, TqlVariant& v) override { return Set(origin, a, v); }
    // Window subscriptions are accepted but not recorded, so Set never notifies a window.
    HRESULT Subscribe(HWND, AttributeIdEnum, int, ULONG) override { return S_OK; }
    // Entries are appended without a check for duplicates: subscribing twice for the same
    // attribute leaves two entries, which lets a test notice an earlier subscription that was not
    // ended.
    HRESULT Subscribe(IDataSubscriber* s, AttributeIdEnum a, int poll, ULONG cookie) override {
        if (refuseSubscribe) return E_FAIL;
        subs.push_back({s, a, poll, cookie});
        return S_OK;
    }
    HRESULT Unsubscribe(HWND, AttributeIdEnum) override { return S_OK; }
    HRESULT Unsubscribe(IDataSubscriber* s, AttributeIdEnum a) override {
        for (size_t i = 0; i < subs.size(); ++i)
            if (subs[i].s == s && subs[i].a == a) {
                subs.erase(subs.begin() + static_cast<long>(i));
                return S_OK;
            }
        return E_FAIL;
    }
    HRESULT Reserved(void*& out) override {
        out = nullptr;
        return E_FAIL;
    }

    HRESULT Get(AttributeIdEnum a, TqlVariant& v) {
        auto it = attrs.find(a);
        if (it == attrs.end()) return E_FAIL;
        v = it->second;
        return S_OK;
    }
    // The throw and the refusal come before the store, so a failed write leaves the attribute,
    // lastOrigin and the subscribers untouched. The value is stored before the callbacks run, so a
    // subscriber that reads it back sees the new one.
    HRESULT Set(IDataSubscriber* origin, AttributeIdEnum a, TqlVariant& v) {
        if (throwOnSet) throw 42;
        if (refuseSet) return E_FAIL;
        attrs[a] = v;
        lastOrigin = origin;
        // The writer is not told of its own change, and an entry for ATTR_NULL hears of any
        // attribute. The loop walks subs itself, so a callback must not add or remove entries on
        // this node.
        for (const Sub& s : subs)
            if (s.s != origin && (s.a == ATTR_NULL || s.a == a)) s.s->OnAttributeChange(a, s.cookie);
        return S_OK;
    }

    struct Sub {
        IDataSubscriber* s;
        AttributeIdEnum a;
        int poll;
        ULONG cookie;
    };
    std::map<AttributeIdEnum, TqlVariant> attrs;
    std::vector<Sub> subs;
    IDataSubscriber* lastOrigin = nullptr;
    bool refuseSubscribe = false;
    bool refuseSet = false;
    bool throwOnSet = false;
    int addRefs = 0;
    int releases = 0;
};

// Tests fill vars, keyed by handle. refs starts at 0, so a count of 0 after a call shows that each
// proxy handed out by the registry was given back.
class FakeVariables : public IKor3Variables {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT GetErrorMessage(std::string& text) override {
        text = error;
        return S_OK;
    }
    HRESULT GetVarHandle(const RegistryIdType* address, int& handle) override {
        for (auto& [h, v] : vars)
            if (std::equal(v.address.begin(), v.address.end(), address)) {
                handle = h;
                return S_OK;
            }
        return E_FAIL;
    }
    HRESULT GetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value) override {
        auto it = vars.find(handle);
        if (it == vars.end()) return E_HANDLE;
        auto a = it->second.attrs.find(id);
        if (a == it->second.attrs.end()) {
            error = "Internal Error: Attribute does not exist for this item.";
            return E_FAIL;
        }
        value = a->second;
        return S_OK;
    }
    // Clears the address first, so an unknown handle leaves zeros in the first depth places. A
    // known handle writes five ids, so the buffer needs room for five.
    HRESULT GetVarHandleRegAddr(int handle, RegistryIdType* address, short depth) override {
        for (short i = 0; i < depth; ++i) address[i] = 0;
        auto it = vars.find(handle);
        if (it == vars.end()) return E_HANDLE;
        std::copy(it->second.address.begin(), it->second.address.end(), address);
        return S_OK;
    }
    // The request is recorded before the refusal is looked at, so assigned and flags show a
    // refused call too. Refusal is the plain number 1, not a negative failure code.
    HRESULT AssignAddressVariable(int destination, TqlVariant source, BOOL checkWriteable, BOOL numericOnly,
                                  BOOL plottableOnly, BOOL rejectSlow) override {
        assigned = {destination, source.GetText()};
        flags = {checkWriteable, numericOnly, plottableOnly, rejectSlow};
        if (!refusal.empty()) {
            error = refusal;
            return 1;
        }
        return 0;
    }
    // The fallback texts are set first and remain when the handle is unknown or has no target.
    // Otherwise name, units and decimals come from the variable pointed to, which must exist in
    // vars, as at throws otherwise.
    HRESULT GetAddressVariable(int handle, int& target, TqlVariant& name, std::string& units, int& decimals) override {
        name = "Unknown Variable";
        units = "?";
        decimals = 0;
        auto it = vars.find(handle);
        if (it == vars.end() || it->second.target == 0) return E_FAIL;
        target = it->second.target;
        const Var& t = vars.at(target);
        name = t.name.c_str();
        units = t.units;
        decimals = t.decimals;
        return S_OK;
    }
#include "FakeVariablesStubs.inc"

    struct Var {
        Address address;
        std::string name;
        std::string units;
        int decimals = 0;
        // Handle of the variable this one points to; 0 means none, so 0 cannot serve as a target.
        int target = 0;
        std::map<AttributeIdEnum, TqlVariant> attrs;
    };
    std::map<int, Var> vars;
    std::string error;
    std::string refusal;
    std::pair<int, std::string> assigned;
    std::array<BOOL, 4> flags{};
    ULONG refs = 0;
};

class FakeRegistry : public IRegistry {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override {
        ++releases;
        return 1;
    }
    // Puts the instance into the low byte of the first placeholder, an id with the 0x8000 bit and
    // a low byte of 0xFF: 0x81FF with instance 3 becomes 0x8103. Copying ends after a 0 or the
    // fifth id. Without a placeholder the copy is still made, but the call fails.
    HRESULT ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short instance) override {
        bool replaced = false;
        size_t i = 0;
        for (;; ++i) {
            RegistryIdType id = templ[i];
            if (!replaced && (id & 0x8000) && (id & 0xFF) == 0xFF) {
                id = (id & 0xFF00) + instance;
                replaced = true;
            }
            out[i] = id;
            if (templ[i] == 0 || i == 4) break;
        }
        return replaced ? S_OK : E_FAIL;
    }
    HRESULT GetAttribute(const RegistryIdType* address, AttributeIdEnum a, TqlVariant& v) override {
        FakeNode* n = Find(address);
        return n ? n->Get(a, v) : E_FAIL;
    }
    // Counts a reference for the caller, who has to release it.
    HRESULT GetZentarVariables(IKor3Variables** out) override {
        if (!variablesAvailable) return E_FAIL;
        variables.AddRef();
        *out = &variables;
        return S_OK;
    }
    HRESULT GetPublisher(const RegistryIdType* address, IDataPublisher*& publisher) override {
        publisher = Find(address);
        return publisher ? S_OK : E_FAIL;
    }
    HRESULT GetInterfaceRev(RevEnum& rev, unsigned short& baseRev) override {
        rev = static_cast<RevEnum>(interfaceRev);
        baseRev = 0;
        return S_OK;
    }
    HRESULT GetCurrentRegistryType(RegTypeEnum& type) override {
        type = static_cast<RegTypeEnum>(registryType);
        return S_OK;
    }
#include "FakeRegistryStubs.inc"

    // Stops at the first 0 or after five ids, so whatever follows a terminating 0 in the caller's
    // array does not affect the lookup.
    FakeNode* Find(const RegistryIdType* address) {
        Address a{0, 0, 0, 0, 0};
        for (size_t i = 0; i < 5 && address[i]; ++i) a[i] = address[i];
        auto it = nodes.find(a);
        return it == nodes.end() ? nullptr : it->second.get();
    }
    // An address added before gives back its existing node, with attributes and subscribers kept.
    FakeNode& Add(const Address& a) {
        auto& p = nodes[a];
        if (!p) p = std::make_unique<FakeNode>();
        return *p;
    }

    std::map<Address, std::unique_ptr<FakeNode>> nodes;
    FakeVariables variables;
    bool variablesAvailable = true;
    int interfaceRev = 36;
    int registryType = REG_KOR3;
    int releases = 0;
};
