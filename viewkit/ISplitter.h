// The splitter's own interface: a dialog template loaded into each of its
// two panes, the first pane's size, even panes, and the INI section that
// keeps the bar's position.
#pragma once
#include "viewkit/ViewkitIds.h"
#include "viewkit/ViewkitTypes.h"

#include <string>

class CBaseUAppContainer;

class ISplitter : public IUnknown {
public:
    virtual HRESULT CreateLeftPane(UINT dialogId) = 0;
    virtual HRESULT SetLeftPaneSize(WORD size) = 0;
    virtual HRESULT CreateTopPane(UINT dialogId) = 0;
    virtual HRESULT SetTopPaneSize(WORD size) = 0;
    virtual HRESULT CreateRightPane(UINT dialogId) = 0;
    virtual HRESULT SetRightPaneSize(WORD size) = 0;  // the second pane takes what is left
    virtual HRESULT CreateBottomPane(UINT dialogId) = 0;
    virtual HRESULT SetBottomPaneSize(WORD size) = 0;
    virtual HRESULT SetContainer(CBaseUAppContainer* container) = 0;
    virtual HRESULT MakePanesEven() = 0;
    virtual HRESULT MakePanesEven2() = 0;
    virtual HRESULT SetPersistence(const std::string& section) = 0;

protected:
    ~ISplitter() = default;
};
