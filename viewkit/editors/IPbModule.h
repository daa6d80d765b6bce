// The module assignment tree's own interface. The module list is the page's;
// the tree changes it in place and tells the page after each change.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"
#include "viewkit/editors/ModuleBlock.h"

#include <string>

class IRegistry;

inline constexpr GUID IID_IPbModule = {0xD0F7D05E, 0x1F85, 0x4FCB, {0xB6, 0xBA, 0xDF, 0xD7, 0xCF, 0xF7, 0x24, 0x1B}};

class IPbModule : public IUnknown {
public:
    virtual HRESULT SetRegistry(IRegistry* registry) = 0;                  // 3
    virtual HRESULT SetModuleList(ModuleList& list, int direction) = 0;    // 4
    virtual HRESULT Reserved5() = 0;                                       // 5: S_OK
    virtual HRESULT Reserved6() = 0;                                       // 6: S_OK
    virtual HRESULT MakeWidthsEven() = 0;                                  // 7: S_OK
    virtual HRESULT SetName(const std::string& name) = 0;                  // 8
    virtual HRESULT SetTreeContext(int context) = 0;                       // 9
    virtual HRESULT TestHandle(int handle) = 0;                            // 10
    virtual HRESULT AddHandle(int handle) = 0;                             // 11
    virtual HRESULT AddMenuParm(int row) = 0;                              // 12
    virtual HRESULT DeleteAssignment() = 0;                                // 13
    virtual HRESULT SetPersistence(const std::string& prefix) = 0;         // 14

protected:
    ~IPbModule() = default;
};
