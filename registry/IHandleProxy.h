// The binding part of the variables proxy: which registry it answers for.
#pragma once
#include "platform/com.h"

class CoRegistry;

inline constexpr GUID IID_IHandleProxy = {0x81B20EF9, 0x5B2A, 0x479C, {0x80, 0xD6, 0x91, 0xB5, 0xCE, 0xCB, 0xB2, 0xA3}};

class IHandleProxy : public IUnknown {
public:
    virtual HRESULT SetRegistry(CoRegistry* registry) = 0;  // 3

protected:
    ~IHandleProxy() = default;
};
