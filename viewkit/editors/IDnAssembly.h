// The DeviceNet assembly map's own interface: the registry whose variables
// name the items, and the block shown and edited in place.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

class IRegistry;
struct DnAssemblyBlock;

inline constexpr GUID IID_IDnAssembly = {0x0C8A9018, 0xB0FF, 0x448D, {0xA7, 0x17, 0x5E, 0xFB, 0x63, 0xC6, 0x49, 0x5F}};

class IDnAssembly : public IUnknown {
public:
    virtual HRESULT SetRegistry(IRegistry* registry) = 0;          // 3
    virtual HRESULT SetBlockData(DnAssemblyBlock* block) = 0;      // 4: the page's; kept until the next call

protected:
    ~IDnAssembly() = default;
};
