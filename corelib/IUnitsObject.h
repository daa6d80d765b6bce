// A parameter's units object: formats raw values and, for a selection,
// lists its value/name pairs.
#pragma once
#include "corelib/CoreInterfaceIds.h"
#include "platform/comobj.h"

#include <string>

class IUnitsObject : public IUnknown {
public:
    virtual HRESULT FormatValue(int value, std::string& text, int withUnits, int decimals) = 0;
    // Position of the first pair (null when the list is empty).
    virtual HRESULT GetHeadPosition(POSITION& position) = 0;
    // The pair at position; position moves on (null after the last pair).
    virtual HRESULT GetNext(POSITION& position, int& value, std::string& name, int flags) = 0;

protected:
    ~IUnitsObject() = default;
};
