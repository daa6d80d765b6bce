// The data interface of the list and value controls: fill a list, select a
// value, set a text, value, range or position. Slot order is part of the
// contract; each control answers E_NOTIMPL for what it does not support.
#pragma once
#include "corelib/TqlVariant.h"
#include "viewkit/ViewkitIds.h"

#include <string>

class IControlData : public IUnknown {
public:
    virtual HRESULT AddString(const std::string& text, WORD value) = 0;
    virtual HRESULT AddRange(short first, short end) = 0;  // "%d" for first .. end - 1
    // Parallel arrays ended by a null text; a null texts array empties the list.
    virtual HRESULT SetStrings(const WORD* values, const char* const* texts) = 0;
    virtual HRESULT SelectValue(int value) = 0;
    virtual HRESULT SetCheck(BOOL check) = 0;
    virtual HRESULT SetRange(short minimum, short maximum) = 0;
    virtual HRESULT SetValue(TqlVariant* value) = 0;
    virtual HRESULT SetText(const std::string& text) = 0;
    virtual HRESULT SetPos(short pos) = 0;
    virtual HRESULT SetPos(WORD pos) = 0;

protected:
    ~IControlData() = default;
};
