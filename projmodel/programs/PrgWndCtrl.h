// The small tool windows that a node opens beside its page: at most one of
// each kind per node, created on first display, brought to the front on
// later displays, closed together when the page is left and deleted with
// the node.
//
// Each pop-up is held by a PrgWndProxy, a hidden window ("HiddenWnd") that
// takes the pop-up's close request: the pop-up posts WM_CLOSE to it, and its
// handler removes the proxy (and with it the pop-up) from the control.
#pragma once
#include "platform/winmsg.h"
#include "viewkit/ViewkitTypes.h"

#include <memory>
#include <vector>

class IViewkit;
class PrgWndCtrl;
class UAppNodeBase;
class tqlSoftViewDialog;

class PrgWndProxy : public plat::Window {
public:
    PrgWndProxy(PrgWndCtrl* control, std::unique_ptr<tqlSoftViewDialog> popup, int kind);
    ~PrgWndProxy() override;

    // Creates the pop-up's window on the first call (and after Close), else
    // brings it up; FALSE when the window cannot be created.
    BOOL Show();
    // Destroys the pop-up's window and keeps the object.
    BOOL Close();
    BOOL SubRoutineFirstChangeMapping(IViewkit* control);

    int GetKind() const { return m_nKind; }
    BOOL IsShown() const { return m_bShown; }
    tqlSoftViewDialog* GetPopUp() const { return m_pPopUp.get(); }
    PrgWndCtrl* GetWndCtrl() const { return m_pControl; }

    LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;

private:
    void OnClose();

    int m_nKind = -1;
    BOOL m_bShown = FALSE;
    std::unique_ptr<tqlSoftViewDialog> m_pPopUp;
    PrgWndCtrl* m_pControl = nullptr;
};

class PrgWndCtrl {
public:
    // Pop-up kinds.
    static constexpr int kKindIO = 1;
    static constexpr int kKindVariables = 2;
    static constexpr int kKindOperators = 3;
    // The controls of the pop-ups' pages that are handed to their pop-up.
    static constexpr UINT kIoGridControl = 44142;
    static constexpr UINT kVariablesTreeControl = 44094;
    static constexpr UINT kOperatorGridControl = 44143;

    PrgWndCtrl() = default;
    virtual ~PrgWndCtrl();
    PrgWndCtrl(const PrgWndCtrl&) = delete;
    PrgWndCtrl& operator=(const PrgWndCtrl&) = delete;

    // Takes popup as the pop-up of kind; FALSE (popup deleted) when one of
    // that kind is listed already. The resource module is kept either way.
    BOOL AddWindow(HINSTANCE resource, std::unique_ptr<tqlSoftViewDialog> popup, int kind);
    // FALSE only when the pop-up of kind exists and its window was not made.
    BOOL DisplayWindow(int kind);
    BOOL DisplayAll();
    BOOL CloseAll();
    // Hands a control of a pop-up's page to the pop-up of kind, which fills it.
    BOOL SubRoutineFirstChangeMapping(int kind, IViewkit* control);
    // Removes and deletes proxy; FALSE for null or a proxy not listed.
    BOOL RemoveWindow(PrgWndProxy* proxy);
    BOOL IsKindFree(int kind) const { return FindProxy(kind) == nullptr; }
    PrgWndProxy* FindProxy(int kind) const;
    // The kind whose page holds controlId; 0 for other controls.
    static int KindOfControl(UINT controlId);

    // The pop-ups' pages stop reporting to the user application (whose pages
    // may be gone when the node is deleted at shut-down).
    void DetachFromContainer();

    HINSTANCE GetResourceModule() const { return m_hResource; }
    void SetOwnerNode(UAppNodeBase* node) { m_pOwnerNode = node; }
    UAppNodeBase* GetOwnerNode() const { return m_pOwnerNode; }
    size_t GetCount() const { return m_proxies.size(); }

private:
    void DeleteAll();

    std::vector<std::unique_ptr<PrgWndProxy>> m_proxies;
    HINSTANCE m_hResource = nullptr;
    UAppNodeBase* m_pOwnerNode = nullptr;
};
