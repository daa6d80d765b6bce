// The owner of a soft view. The view calls it back for every control it
// creates and deletes, after every page load, on every resize and on every
// tick of a view timer. Every operation of the base answers E_FAIL.
#pragma once
#include "viewkit/IViewkit.h"

#include <string>

class CBaseUAppContainer {
public:
    CBaseUAppContainer() = default;
    virtual ~CBaseUAppContainer() = default;
    CBaseUAppContainer(const CBaseUAppContainer&) = delete;
    CBaseUAppContainer& operator=(const CBaseUAppContainer&) = delete;

    virtual HRESULT SetSize(UINT dialogId, RECT& viewRect);  // view rectangle in screen coordinates
    virtual HRESULT SupportControl(IViewkit* control);       // after the control is attached
    virtual HRESULT ShutDown();
    virtual HRESULT GetResourceDllName(std::string& name);
    virtual HRESULT UnsupportControl(IViewkit* control);     // detached, before it is deleted
    virtual HRESULT DialogLoaded(UINT dialogId);              // also when the page was already on show
    virtual HRESULT GetStatusBarRangeString(std::string& text);
    virtual HRESULT F1Help();
    virtual HRESULT RefreshView();
    virtual HRESULT DoTick(UINT timerId);
    // The name of the page on show (the tree node's caption), for a page
    // that has nothing else to show.
    virtual HRESULT GetPageName(std::string& name);

    // Command hook: the view offers every command (code 0) and command-update
    // request (code 1) here first; S_OK means handled, a failure code not.
    virtual HRESULT OnCmdMsg(UINT id, int code);
};
