// A units object with a selection list, for tests.
#pragma once
#include "corelib/IUnitsObject.h"

#include <string>
#include <utility>
#include <vector>

// Walks pairs with a POSITION that holds the index plus 1, so that null can mean the end. With two
// pairs the positions are 1, 2 and null, and GetNext returns S_FALSE along with the last pair.
// GetNext must get a position that is not null.
class FakeUnits : public IUnitsObject {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    HRESULT FormatValue(int, std::string&, int, int) override { return E_NOTIMPL; }
    HRESULT GetHeadPosition(POSITION& pos) override {
        pos = pairs.empty() ? nullptr : reinterpret_cast<POSITION>(1);
        return pairs.empty() ? E_FAIL : S_OK;
    }
    HRESULT GetNext(POSITION& pos, int& value, std::string& name, int) override {
        size_t i = reinterpret_cast<size_t>(pos) - 1;
        value = pairs[i].first;
        name = pairs[i].second;
        pos = i + 1 < pairs.size() ? reinterpret_cast<POSITION>(i + 2) : nullptr;
        return pos ? S_OK : S_FALSE;
    }
    std::vector<std::pair<int, std::string>> pairs;
    ULONG refs = 1;
};
