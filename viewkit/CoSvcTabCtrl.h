// The soft control of a tab-control item: a container whose tabs each show
// a page, a child soft view that loads its own template from the same
// resource module and reports to the same container. Pages are numbered in
// load order from 0; the tabs show the pages that are not hidden, ordered by
// page number. Each page view's window has the control id 9000 + its page
// number. The control binds no attribute.
#pragma once
#include "viewkit/ITab.h"
#include "viewkit/SvcSoftControl.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CSoftView;
class QTabBar;

class CoSvcTabCtrl : public SvcSoftControl {
    Q_OBJECT
public:
    static constexpr int kFirstPageId = 9000;

    CoSvcTabCtrl();
    ~CoSvcTabCtrl() override;

    HRESULT QueryInterface(const GUID& iid, void** out) override;
    ITab* GetTabInterface();

    // ITab.
    HRESULT LoadDialog(UINT dialogId, const std::string& caption, UINT context);
    HRESULT UnloadDialog(UINT page);
    HRESULT SetContainer(CBaseUAppContainer* container);
    HRESULT SelectLogicalPage(WORD page);
    HRESULT CleanUp();
    HRESULT ShowLogicalPage(WORD page, BOOL show);
    HRESULT EnableLogicalPage(WORD page, BOOL enable);
    HRESULT GetCurSel(int* tab);

    // The page shown now (-1: none), the page count, and a page's view.
    int CurrentPage() const { return m_current; }
    size_t PageCount() const { return m_views.size(); }
    CSoftView* PageView(size_t page) const { return page < m_views.size() ? m_views[page].get() : nullptr; }
    // Page number of each tab, in tab order.
    const std::vector<UINT>& TabOrder() const { return m_tabOrder; }

    // IViewkit where the tab control differs.
    HRESULT UnattachWindow() override;
    HRESULT SetDataSource(IDataPublisher* publisher, UINT attribute) override;
    HRESULT Update() override { return E_NOTIMPL; }
    HRESULT SetValue(short) override { return E_NOTIMPL; }
    HRESULT SetValue(LONG) override { return E_NOTIMPL; }
    HRESULT SetValue(double) override { return E_NOTIMPL; }
    HRESULT SetValue(const char*) override { return E_NOTIMPL; }
    HRESULT SetCheck(BOOL) override { return E_NOTIMPL; }
    HRESULT GetWindowText(std::string&) override { return E_NOTIMPL; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT SetReadOnly(BOOL) override { return S_OK; }
    HRESULT GetToolTipText(std::string& text) override;
    HRESULT SetResourceInstance(HINSTANCE module) override;
    HRESULT HelpHitTest(DWORD* helpId, int x, int y) override;

protected:
    bool HasControlData() const override { return false; }
    bool AcceptsWidget(QWidget* widget) const override;
    void OnAttached() override;
    void OnDetaching() override;
    bool OnWidgetEvent(QObject* watched, QEvent* event) override;

private:
    class XTabCls;
    QTabBar* Bar() const;
    QRect DisplayArea() const;
    int TabOf(UINT page) const;  // index of the page's tab, -1 when it has none
    BOOL AddLogicalPageToControl(UINT page, bool select);
    void ChangeToPhysicalPage(int tab);
    void RedrawPhysicalPage(int tab);
    void RemoveTab(int tab);
    BOOL ShowPage(UINT page, BOOL show);
    void CleanUpPages(bool unsubclass);
    void OnTabChanged(int tab);

    std::unique_ptr<XTabCls> m_xTab;
    std::recursive_mutex m_lock;  // page operations nest (a load adds a tab and selects)
    HINSTANCE m_module = nullptr;
    CBaseUAppContainer* m_container = nullptr;
    int m_current = -1;
    std::vector<UINT> m_tabOrder;
    std::vector<int> m_shown;
    std::vector<int> m_enabled;
    std::vector<std::string> m_captions;
    std::vector<std::unique_ptr<CSoftView>> m_views;
    std::map<UINT, CSoftView*> m_dialogs;  // a dialog loaded again reuses its view
    bool m_changingTabs = false;           // tab changes the control makes itself
};
