// A page rebuilt at run time from a dialog template of a resource module:
// one soft control per template item, each announced to the container. The
// view builds, tears down and sizes pages, runs its timers (a tick is never
// re-armed before the container's DoTick returns), answers tooltip and
// context-help requests, and offers commands to the container first.
//
// Each page change destroys the view window and creates a new one in its
// place (same parent, rectangle, style and id). A page whose template the
// module lacks shows the module's blank page 4012 instead (the library's own
// blank form when the module has none either), so the view always keeps a
// window, and on it the page's name (the container's GetPageName) with the
// words that the page has no settings to show; no message box.
//
// Like the framework's scroll view it derives from, the view scrolls: its
// scroll range reaches as far as the page's windows do (the template's items
// where the template put them, or where the page laid them out for the
// view's size), scroll bars appear along the right and bottom edges only
// while the window is smaller than that, and scrolling moves the page's
// child windows; the square where the two bars meet is filled with the
// window's background. The wheel, and the page keys that the focused control
// leaves, scroll it too. The container's SetSize is given the client area
// without the bars, and is given it again when bars come or go.
#pragma once
#include "viewkit/CBaseUAppContainer.h"
#include "viewkit/DecodeDlgResource.h"
#include "viewkit/SvcSoftControl.h"

#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScrollBar>
#include <QTimer>

#include <map>
#include <memory>
#include <vector>

class CSoftView : public QObject {
    Q_OBJECT
public:
    static constexpr UINT kNoPage = 999;          // dialog id before the first page
    static constexpr UINT kBlankForm = 3280;      // the library's blank form
    static constexpr UINT kBlankPage = 4012;      // a family module's blank page
    static constexpr DWORD kDefaultStyle = 0x50800000;  // WS_CHILD | WS_VISIBLE | WS_BORDER

    CSoftView();
    explicit CSoftView(UINT dialogId);  // the id is not used: the page comes with ChangeDialog
    CSoftView(UINT dialogId, HINSTANCE module);
    ~CSoftView() override;
    CSoftView(const CSoftView&) = delete;
    CSoftView& operator=(const CSoftView&) = delete;

    // Creates the view window from the current template inside parent.
    BOOL Create(QWidget* parent, const QRect& rect, DWORD style = 0, UINT controlId = 0);
    HRESULT SetModuleInstance(HINSTANCE module);
    HRESULT SetUApp(CBaseUAppContainer* container);
    // Builds the page of dialogId; create exactly 1 makes the soft controls,
    // any other value shows the item windows disabled.
    HRESULT ChangeDialog(UINT dialogId, UINT context, BOOL create);
    // Decodes a loaded template into the item list only (dialog id 999).
    HRESULT ChangeDialog(const std::vector<BYTE>* resource, UINT unused);
    HRESULT ChangeInstance(UINT) { return E_NOTIMPL; }
    HRESULT CreateTimer(UINT timerId, UINT periodMs);
    HRESULT DestroyTimer(UINT timerId);
    HRESULT EnableWindow(BOOL enable);
    HRESULT ShowWindow(BOOL show);
    HRESULT SetWindowPos(int x, int y, int cx, int cy);
    HRESULT SetWindowPos(const RECT& rect);
    HRESULT AttachWindow(QWidget* window);
    HRESULT UnattachWindow();
    HRESULT AttachControl(QWidget*, UINT) { return E_NOTIMPL; }
    BOOL CleanUp();

    // Context help at a point in client coordinates: the first control that
    // claims it gives its help id, else the page's id + 0x20000, else 0.
    DWORD OnHelpHitTest(const QPoint& clientPoint);
    // The tooltip text of the control with that id; FALSE while a page is
    // being built or when no control gives one.
    BOOL OnToolTipNotify(int controlId, std::string& text);
    // Offers a command (code 0) or command-update request (code 1) to the
    // container; S_OK when it was handled.
    HRESULT OnCmdMsg(UINT id, int code);

    QWidget* GetWindow() const { return m_wnd.data(); }
    // The message window of the page (items post their notifications here).
    HWND GetSafeHwnd() const { return m_msgWnd->Handle(); }
    UINT GetDialogId() const { return m_dialogId; }
    UINT GetContext() const { return m_context; }
    BOOL IsCreated() const { return m_created; }
    BOOL IsBuilding() const { return m_building; }
    HINSTANCE GetModule() const { return m_module; }
    const DecodeDlgResource& GetDecoder() const { return m_decoder; }
    size_t GetControlCount() const { return m_interfaces.size(); }
    IViewkit* GetControl(size_t index) const { return m_interfaces.at(index); }
    SvcSoftControl* GetControlObject(size_t index) const { return m_controls.at(index).get(); }
    // Messages delivered to the page's message window, for the page's owner.
    void SetMessageHandler(std::function<LRESULT(UINT, WPARAM, LPARAM)> handler) { m_onMessage = std::move(handler); }

    // The scroll range: as far right and down as the page's shown windows
    // reach, without scrolling.
    QSize GetTotalSize() const { return m_totalSize; }
    // The point of the page shown at the window's top left corner.
    QPoint GetScrollPosition() const { return m_scrollPos; }
    // Scrolls so that the page point shows at the top left corner, as far
    // as the scroll range allows.
    void ScrollToPosition(const QPoint& pos);
    // The window's client area without its scroll bars.
    QRect GetClientRect() const;

    // The module that resources of the current page come from (the last
    // module a page was built from).
    static HINSTANCE CurrentResourceModule();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool CreateViewWindow(QWidget* parent, const QRect& rect, DWORD style, UINT controlId, UINT dialogId);
    // The template of dialogId, else the blank page; missing tells which.
    std::optional<plat::DialogTemplate> FindTemplate(UINT dialogId, bool* missing = nullptr) const;
    // The notice of a page without a template.
    void ShowNoSettingsNotice();
    void DeleteAllControls();
    void CreateStandardControl(const BaseDlgItem& item);
    void CreateCustomControl(const BaseDlgItem& item);
    void AddControl(std::unique_ptr<SvcSoftControl> control, const BaseDlgItem& item, bool resourceFirst);
    void OnTick(UINT timerId);
    void StartAtTheTop();
    void WatchPageWindows();
    QSize ContentSize() const;
    void FitLabels(int clientWidth);
    void UpdateScrollBars();
    void ParkScrollBar(QWidget* bar);
    void TellSize(UINT dialogId);
    void PageWindowsChanged();
    QScrollBar* MakeScrollBar(Qt::Orientation orientation);
    void MoveChildren(const QPoint& to);
    bool ScrollByKey(int key, Qt::KeyboardModifiers modifiers);
    // The bars and the corner where they meet, which are no part of the page.
    bool IsScrollBar(const QObject* o) const {
        return o && (o == m_hBar.data() || o == m_vBar.data() || o == m_corner.data());
    }
    RECT ScreenClientRect() const;
    void RestartTimers();

    HINSTANCE m_module = nullptr;
    BOOL m_created = FALSE;
    BOOL m_building = FALSE;
    BOOL m_ownsWindow = FALSE;
    bool m_pageMissing = false;  // the window shows the blank page in place of a missing one
    BOOL m_sizing = FALSE;          // the container is being told the size
    BOOL m_recheckPending = FALSE;  // a look at the page's reach is queued
    CBaseUAppContainer* m_container = nullptr;
    DecodeDlgResource m_decoder;
    UINT m_templateId = kBlankForm;
    UINT m_dialogId = kNoPage;
    UINT m_context = 0;
    DWORD m_style = kDefaultStyle;
    UINT m_controlId = 0;
    QPointer<QWidget> m_wnd;
    QSize m_totalSize;
    QPoint m_scrollPos;
    QPointer<QScrollBar> m_hBar;
    QPointer<QScrollBar> m_vBar;
    QPointer<QWidget> m_corner;  // fills the square between the two bars
    std::vector<std::unique_ptr<SvcSoftControl>> m_controls;
    std::vector<IViewkit*> m_interfaces;
    std::map<UINT, UINT> m_timers;
    std::map<UINT, std::unique_ptr<QTimer>> m_timerObjects;
    std::unique_ptr<plat::Window> m_msgWnd;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> m_onMessage;
};
