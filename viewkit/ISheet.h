// The sheet control's own interface: named sheets, each standing for a
// 32-bit reference the page chooses.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

#include <string>

class ISheet : public IUnknown {
public:
    virtual HRESULT LoadPage(const std::string& name, UINT reference) = 0;  // added and made current
    virtual HRESULT RenamePage(UINT reference, const std::string& name) = 0;
    virtual HRESULT RemovePage(UINT reference) = 0;
    virtual HRESULT SetContainer(void* container) = 0;
    virtual HRESULT SelectPageByReference(UINT reference) = 0;  // reports nothing
    virtual HRESULT GetPageCount(int* count) = 0;
    virtual HRESULT CleanUp() = 0;  // the sheets stay
    virtual HRESULT RemoveAllPages() = 0;
    virtual HRESULT GetCurrentPage(int* index) = 0;
    virtual HRESULT Reserved1(DWORD) = 0;
    virtual HRESULT Reserved2(DWORD) = 0;

protected:
    ~ISheet() = default;
};
