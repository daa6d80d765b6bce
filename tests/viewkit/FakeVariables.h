// Variables whose attributes a test sets: reads of listed attributes
// fail, and every write is recorded. Everything else answers E_NOTIMPL.
#pragma once
#include "corelib/IKor3Variables.h"

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace vkt {

// Attributes are kept by id alone and the handle is ignored, so all handles share one set. A test
// fills attrs and unreadable before running the code under test, then looks at writes and attrs.
class FakeVariables : public IKor3Variables {
public:
    // Offers no other interface; the out pointer is cleared so that a caller is not left with a
    // stale one.
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = nullptr;
        return E_FAIL;
    }
    ULONG AddRef() override { return ++refs; }
    // Only counts and never deletes, so the test owns the object and can compare refs before and
    // after to find an unbalanced reference.
    ULONG Release() override { return --refs; }
    HRESULT GetVarHandleAttribute(int, AttributeIdEnum id, TqlVariant& value) override {
        // An id in unreadable fails even when attrs holds a value for it, and an id that was never
        // set fails too. In both cases value is left as the caller passed it.
        if (unreadable.count(id) || !attrs.count(id)) return E_FAIL;
        value = attrs[id];
        return S_OK;
    }
    HRESULT SetVarHandleAttribute(int, AttributeIdEnum id, TqlVariant& value) override {
        // Each write is appended, so writing one id twice leaves two entries here, in call order,
        // but only the last value in attrs. Being unreadable does not stop a write; it only keeps
        // later reads failing.
        writes.emplace_back(id, value);
        attrs[id] = value;
        return S_OK;
    }
    // Answers E_FAIL, unlike the stubs below, and leaves the address array unfilled.
    HRESULT GetVarHandleRegAddr(int, RegistryIdType*, short) override { return E_FAIL; }
    // From here on the stubs leave their output arguments untouched, so callers must check the
    // result before using them.
    HRESULT GetBoolean(const char*, int) override { return E_NOTIMPL; }
    HRESULT GetErrorMessage(std::string&) override { return E_NOTIMPL; }
    HRESULT GetSelection(const char*, int, int&) override { return E_NOTIMPL; }
    HRESULT GetSelectionValue(int, int, int&) override { return E_NOTIMPL; }
    HRESULT GetVarHandle(const char*, int, int&) override { return E_NOTIMPL; }
    HRESULT GetVarHandle(const RegistryIdType*, int&) override { return E_NOTIMPL; }
    HRESULT GetVarHandleAtomic(const char*, int, int&) override { return E_NOTIMPL; }
    HRESULT IsVariableCommand(int) override { return E_NOTIMPL; }
    HRESULT IsSelector(int) override { return E_NOTIMPL; }
    HRESULT IsValidText(unsigned) override { return E_NOTIMPL; }
    HRESULT IsValidType(int, AtomicTypeEnum) override { return E_NOTIMPL; }
    HRESULT IsWriteable(int) override { return E_NOTIMPL; }
    HRESULT CodeCommand(int, CByteArray&) override { return E_NOTIMPL; }
    HRESULT CodeInteger(int, CByteArray&) override { return E_NOTIMPL; }
    HRESULT CodeShort(int, CByteArray&) override { return E_NOTIMPL; }
    HRESULT CodeAddress(int, CByteArray&) override { return E_NOTIMPL; }
    HRESULT DecodeAddrToText(CByteArray&, int&, std::string&) override { return E_NOTIMPL; }
    HRESULT DecodeAddrToHex(CByteArray&, int&, std::string&) override { return E_NOTIMPL; }
    HRESULT GetRidName(int, std::string&) override { return E_NOTIMPL; }
    HRESULT DecodeAddr(CByteArray&, int&, RegistryIdType (&)[5]) override { return E_NOTIMPL; }
    HRESULT DecodeShort(CByteArray&, int&, short&) override { return E_NOTIMPL; }
    HRESULT GetFirstVarHandle(int&, int&, const RegistryIdType*, int, int, int) override { return E_NOTIMPL; }
    HRESULT GetNextVarHandle(int&, int&) override { return E_NOTIMPL; }
    HRESULT GetParentVarHandle(int, int&) override { return E_NOTIMPL; }
    HRESULT GetVarHandlePublisher(int, IDataPublisher**) override { return E_NOTIMPL; }
    HRESULT GetDragString(int, std::string&) override { return E_NOTIMPL; }
    HRESULT GetVarHandleNodeType(int, RegistryTypeEnum&) override { return E_NOTIMPL; }
    HRESULT SetXolAdvSysMode(EnumUserLevel, EnumUserLevelGroup) override { return E_NOTIMPL; }
    HRESULT GetRegistryDepth(unsigned&) override { return E_NOTIMPL; }
    HRESULT AssignAddressVariable(int, TqlVariant, BOOL, BOOL, BOOL, BOOL) override { return E_NOTIMPL; }
    HRESULT GetAddressVariable(int, int&, TqlVariant&, std::string&, int&) override { return E_NOTIMPL; }
    HRESULT GetVariableName(int, TqlVariant&) override { return E_NOTIMPL; }
    HRESULT GetVariableAbbreviatedName(int, TqlVariant&) override { return E_NOTIMPL; }

    std::map<UINT, TqlVariant> attrs;
    std::set<UINT> unreadable;
    std::vector<std::pair<UINT, TqlVariant>> writes;
    // Starts at 1 to stand for the test's own reference.
    int refs = 1;
};

}  // namespace vkt
