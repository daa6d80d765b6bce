// The tab control's own interface: pages loaded from dialog templates with
// their tab captions, shown, hidden, enabled and selected by page number
// (the order in which they were loaded, from 0).
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

#include <string>

class CBaseUAppContainer;

class ITab : public IUnknown {
public:
    virtual HRESULT LoadDialog(UINT dialogId, const std::string& caption, UINT context) = 0;
    virtual HRESULT UnloadDialog(UINT page) = 0;
    virtual HRESULT SetContainer(CBaseUAppContainer* container) = 0;  // pages load only with one
    virtual HRESULT SelectLogicalPage(WORD page) = 0;
    virtual HRESULT CleanUp() = 0;  // every page goes; the control stays attached
    virtual HRESULT ShowLogicalPage(WORD page, BOOL show) = 0;
    virtual HRESULT EnableLogicalPage(WORD page, BOOL enable) = 0;
    virtual HRESULT GetCurSel(int* tab) = 0;  // index of the selected tab

protected:
    ~ITab() = default;
};
