// The variables proxy: variables (registry nodes named by dotted text, as a
// user writes them in a program) for the program editor, the code
// generator, the wiring pages and the registry's own file readers.
//
// Reference counted, unlike every other interface part of the registry:
// made with count 1, handed out through QueryInterface (count + 1), deleted
// by the Release that brings the count to 0. AddRef and Release answer 1.
// A proxy must not outlive its registry. It runs one enumeration at a time
// and is used on its creator's thread; every registry access takes the
// registry's own lock.
//
// Handles are the registry's variable handles (CoRegistry::GetVarHandle).
// Every handle is checked before use: one that does not name a live node of
// this registry is never followed (E_HANDLE).
#pragma once
#include <atomic>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

#include "corelib/IKor3Variables.h"
#include "corelib/LockedBoxes.h"
#include "registry/IHandleProxy.h"
#include "registry/RegistryIds.h"

class CoRegistry;
class DescNode;
class RegNode;

class CoHandleProxy {
public:
    // Made with one reference, which the creator releases through either
    // interface.
    static CoHandleProxy* Create();
    // Makes a proxy bound to registry and gives its IKor3Variables with one
    // reference (null when none can be had).
    static IKor3Variables* MakeVariables(CoRegistry* registry);

    // The proxy of variables that MakeVariables made (null for any other).
    static CoHandleProxy* Of(IKor3Variables* variables);
    // GetVarHandleAtomic, telling also whether its answer holds while the
    // tree keeps its shape (DescNode::ShapeChanges) and the node its program
    // user level and existence: the name was found by registry ids, not by
    // a user name, which a value holds.
    HRESULT AtomicHandle(const char* name, int length, int& handle, bool& lasting);

    IHandleProxy* GetIHandleProxy() { return &m_xHandleProxy; }
    IKor3Variables* GetIKor3Variables() { return &m_xVariables; }
    int GetRefCount() const { return m_refs; }

private:
    CoHandleProxy() = default;
    ~CoHandleProxy() = default;
    CoHandleProxy(const CoHandleProxy&) = delete;
    CoHandleProxy& operator=(const CoHandleProxy&) = delete;

    HRESULT QueryInterface(const GUID& iid, void** out);
    ULONG AddRef();
    ULONG Release();

    // IKor3Variables, in slot order.
    HRESULT GetBoolean(const char* text, int length);
    HRESULT GetErrorMessage(std::string& text);
    HRESULT GetSelection(const char* text, int length, int& selection);
    HRESULT GetSelectionValue(int handle, int selection, int& value);
    HRESULT GetVarHandle(const char* name, int length, int& handle);
    HRESULT GetVarHandle(const RegistryIdType* address, int& handle);
    HRESULT GetVarHandleAtomic(const char* name, int length, int& handle);
    HRESULT IsVariableCommand(int handle);
    HRESULT IsSelector(int handle);
    HRESULT IsValidText(unsigned length);
    HRESULT IsValidType(int handle, AtomicTypeEnum value);
    HRESULT IsWriteable(int handle);
    HRESULT CodeCommand(int command, CByteArray& code);
    HRESULT CodeInteger(int value, CByteArray& code);
    HRESULT CodeShort(int value, CByteArray& code);
    HRESULT CodeAddress(int handle, CByteArray& code);
    HRESULT DecodeAddrToText(CByteArray& code, int& position, std::string& text);
    HRESULT DecodeAddrToHex(CByteArray& code, int& position, std::string& text);
    HRESULT GetRidName(int id, std::string& name);
    HRESULT DecodeAddr(CByteArray& code, int& position, RegistryIdType (&address)[5]);
    HRESULT DecodeShort(CByteArray& code, int& position, short& value);
    HRESULT GetFirstVarHandle(int& handle, int& depth, const RegistryIdType* start, int mask, int access, int group);
    HRESULT GetNextVarHandle(int& handle, int& depth);
    HRESULT GetParentVarHandle(int handle, int& parent);
    HRESULT GetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value);
    HRESULT GetVarHandlePublisher(int handle, IDataPublisher** publisher);
    HRESULT SetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value);
    HRESULT GetDragString(int handle, std::string& text);
    HRESULT GetVarHandleNodeType(int handle, RegistryTypeEnum& type);
    HRESULT GetVarHandleRegAddr(int handle, RegistryIdType* address, short size);
    HRESULT SetXolAdvSysMode(EnumUserLevel level, EnumUserLevelGroup group);
    HRESULT GetRegistryDepth(unsigned& depth);
    HRESULT AssignAddressVariable(int destination, TqlVariant source, BOOL checkWriteable, BOOL numericOnly,
                                  BOOL plottableOnly, BOOL rejectSlow);
    HRESULT GetAddressVariable(int handle, int& target, TqlVariant& name, std::string& units, int& decimals);
    HRESULT GetVariableName(int handle, TqlVariant& name, bool abbreviated);

    // The live node of a handle, or null with the error set.
    DescNode* NodeOf(int handle, HRESULT& result);
    // The registry's lock and the live node of a handle (see NodeOf).
    struct Entered {
        std::unique_lock<BoxDeferringMutex> guard;
        DescNode* node = nullptr;
        HRESULT result = S_OK;
    };
    Entered Enter(int handle);
    int HandleOf(DescNode* node);
    // The data node of a dotted name, or null with the failure; the caller
    // holds the registry's lock.
    DescNode* NodeByName(const char* name, int length, HRESULT& result);
    DescNode* NodeByName(const char* name, int length, HRESULT& result, bool& byIds);
    HRESULT Fail(HRESULT result, const std::string& message);
    bool SystemMode() const { return m_nUserLevel == 15; }
    bool Matches(DescNode* node, bool& descend);
    bool NextInWalk(DescNode*& node);
    int TypeOf(DescNode* node);
    HRESULT ReadAddress(CByteArray& code, int& position, RegistryIdType (&address)[5]);

    class XHandleProxy : public IHandleProxy {
    public:
        explicit XHandleProxy(CoHandleProxy* outer) : m_p(outer) {}
        HRESULT QueryInterface(const GUID& iid, void** out) override { return m_p->QueryInterface(iid, out); }
        ULONG AddRef() override { return m_p->AddRef(); }
        ULONG Release() override { return m_p->Release(); }
        HRESULT SetRegistry(CoRegistry* registry) override {
            m_p->m_pRegistry = registry;
            return S_OK;
        }

    private:
        CoHandleProxy* m_p;
    };
    class XVariables;
    friend class XVariables;
    class XVariables : public IKor3Variables {
    public:
        explicit XVariables(CoHandleProxy* outer) : m_p(outer) {}
        CoHandleProxy* Outer() const { return m_p; }
        HRESULT QueryInterface(const GUID& iid, void** out) override { return m_p->QueryInterface(iid, out); }
        ULONG AddRef() override { return m_p->AddRef(); }
        ULONG Release() override { return m_p->Release(); }
        HRESULT GetBoolean(const char* t, int n) override { return m_p->GetBoolean(t, n); }
        HRESULT GetErrorMessage(std::string& t) override { return m_p->GetErrorMessage(t); }
        HRESULT GetSelection(const char* t, int n, int& s) override { return m_p->GetSelection(t, n, s); }
        HRESULT GetSelectionValue(int h, int s, int& v) override { return m_p->GetSelectionValue(h, s, v); }
        HRESULT GetVarHandle(const char* t, int n, int& h) override { return m_p->GetVarHandle(t, n, h); }
        HRESULT GetVarHandle(const RegistryIdType* a, int& h) override { return m_p->GetVarHandle(a, h); }
        HRESULT GetVarHandleAtomic(const char* t, int n, int& h) override { return m_p->GetVarHandleAtomic(t, n, h); }
        HRESULT IsVariableCommand(int h) override { return m_p->IsVariableCommand(h); }
        HRESULT IsSelector(int h) override { return m_p->IsSelector(h); }
        HRESULT IsValidText(unsigned n) override { return m_p->IsValidText(n); }
        HRESULT IsValidType(int h, AtomicTypeEnum v) override { return m_p->IsValidType(h, v); }
        HRESULT IsWriteable(int h) override { return m_p->IsWriteable(h); }
        HRESULT CodeCommand(int c, CByteArray& b) override { return m_p->CodeCommand(c, b); }
        HRESULT CodeInteger(int v, CByteArray& b) override { return m_p->CodeInteger(v, b); }
        HRESULT CodeShort(int v, CByteArray& b) override { return m_p->CodeShort(v, b); }
        HRESULT CodeAddress(int h, CByteArray& b) override { return m_p->CodeAddress(h, b); }
        HRESULT DecodeAddrToText(CByteArray& b, int& p, std::string& t) override { return m_p->DecodeAddrToText(b, p, t); }
        HRESULT DecodeAddrToHex(CByteArray& b, int& p, std::string& t) override { return m_p->DecodeAddrToHex(b, p, t); }
        HRESULT GetRidName(int id, std::string& n) override { return m_p->GetRidName(id, n); }
        HRESULT DecodeAddr(CByteArray& b, int& p, RegistryIdType (&a)[5]) override { return m_p->DecodeAddr(b, p, a); }
        HRESULT DecodeShort(CByteArray& b, int& p, short& v) override { return m_p->DecodeShort(b, p, v); }
        HRESULT GetFirstVarHandle(int& h, int& d, const RegistryIdType* s, int m, int a, int g) override {
            return m_p->GetFirstVarHandle(h, d, s, m, a, g);
        }
        HRESULT GetNextVarHandle(int& h, int& d) override { return m_p->GetNextVarHandle(h, d); }
        HRESULT GetParentVarHandle(int h, int& p) override { return m_p->GetParentVarHandle(h, p); }
        HRESULT GetVarHandleAttribute(int h, AttributeIdEnum id, TqlVariant& v) override {
            return m_p->GetVarHandleAttribute(h, id, v);
        }
        HRESULT GetVarHandlePublisher(int h, IDataPublisher** p) override { return m_p->GetVarHandlePublisher(h, p); }
        HRESULT SetVarHandleAttribute(int h, AttributeIdEnum id, TqlVariant& v) override {
            return m_p->SetVarHandleAttribute(h, id, v);
        }
        HRESULT GetDragString(int h, std::string& t) override { return m_p->GetDragString(h, t); }
        HRESULT GetVarHandleNodeType(int h, RegistryTypeEnum& t) override { return m_p->GetVarHandleNodeType(h, t); }
        HRESULT GetVarHandleRegAddr(int h, RegistryIdType* a, short n) override {
            return m_p->GetVarHandleRegAddr(h, a, n);
        }
        HRESULT SetXolAdvSysMode(EnumUserLevel l, EnumUserLevelGroup g) override { return m_p->SetXolAdvSysMode(l, g); }
        HRESULT GetRegistryDepth(unsigned& d) override { return m_p->GetRegistryDepth(d); }
        HRESULT AssignAddressVariable(int d, TqlVariant s, BOOL w, BOOL n, BOOL p, BOOL r) override {
            return m_p->AssignAddressVariable(d, s, w, n, p, r);
        }
        HRESULT GetAddressVariable(int h, int& t, TqlVariant& n, std::string& u, int& d) override {
            return m_p->GetAddressVariable(h, t, n, u, d);
        }
        HRESULT GetVariableName(int h, TqlVariant& n) override { return m_p->GetVariableName(h, n, false); }
        HRESULT GetVariableAbbreviatedName(int h, TqlVariant& n) override { return m_p->GetVariableName(h, n, true); }

    private:
        CoHandleProxy* m_p;
    };

    std::atomic<int> m_refs{1};
    int m_nUserLevel = 8;
    int m_nGroup = 6;
    CoRegistry* m_pRegistry = nullptr;
    // Enumeration state.
    // Start and cursor are kept as handles: a node deleted between two calls
    // ends the enumeration instead of being followed.
    int m_nStart = 0;
    int m_nCursor = 0;
    int m_nDepth = 0;
    uint32_t m_nMask = 0;
    uint32_t m_nAccess = 0;
    int m_nGroupFilter = -1;
    bool m_bDescend = true;
    std::string m_error = "<no error>";
    // Names already resolved to their atomic node and its handle, kept while
    // the tree keeps its shape (DescNode::ShapeChanges: a parameter file
    // names the same parameters again and again). Only names found by
    // registry ids are kept: a user name is a value, which can change at
    // any time.
    struct NameHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
    };
    struct ResolvedName {
        DescNode* atomic;
        int handle;  // the atomic node's
    };
    static constexpr size_t kMaxResolvedNames = 1 << 16;
    std::unordered_map<std::string, ResolvedName, NameHash, std::equal_to<>> m_resolved;
    uint64_t m_resolvedShape = 0;
    XHandleProxy m_xHandleProxy{this};
    XVariables m_xVariables{this};
};
