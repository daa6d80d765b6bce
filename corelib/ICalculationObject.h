// A calculation object as the registry drives it.
#pragma once
#include "corelib/CoreInterfaceIds.h"

class IRegistry;

class ICalculationObject : public IUnknown {
public:
    virtual HRESULT Invoke() = 0;
    virtual HRESULT InvokeAtCreate() = 0;
    virtual HRESULT SetRegistry(IRegistry* registry) = 0;
    virtual HRESULT SetInstance(unsigned short instance) = 0;

protected:
    ~ICalculationObject() = default;
};
