/*
 * Builds a page from a dialog template and runs it: a window with one soft control per known item,
 * plus scroll bars, timers, tooltips and help topics. Create or AttachWindow supplies the first
 * window, and ChangeDialog, which needs a container from SetUApp, replaces it and its controls
 * with those of another page. Size and child changes enter through eventFilter and lead to
 * TellSize, where the container lays the page out, and to UpdateScrollBars. The scroll position is
 * the offset between page and window coordinates, and the measuring and moving code relies on it.
 */
#include "viewkit/CSoftView.h"

#include "platform/gui/dlgcommon.h"

#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"
#include "platform/winstyles.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/CoSvcActionButtonCtrl.h"
#include "viewkit/CoSvcButtonCtrl.h"
#include "viewkit/CoSvcComboBoxCtrl.h"
#include "viewkit/CoSvcEditCtrl.h"
#include "viewkit/CoSvcGrdBtnCtrl.h"
#include "viewkit/CoSvcIpAddressCtrl.h"
#include "viewkit/CoSvcLedCtrl.h"
#include "viewkit/editors/CoSvcDnAssemblyCtrl.h"
#include "viewkit/editors/CoSvcPbCtrl.h"
#include "viewkit/CoSvcListBox.h"
#include "viewkit/CoSvcMaskCtrl.h"
#include "viewkit/editors/CoSvcCamCtrl.h"
#include "viewkit/editors/CoSvcGraphCamIndexCtrl.h"
#include "viewkit/editors/CoSvcGraphCtrl.h"
#include "viewkit/CoSvcSheetCtrl.h"
#include "viewkit/CoSvcSliderCtrl.h"
#include "viewkit/CoSvcSpinCtrl.h"
#include "viewkit/CoSvcSplitterCtrl.h"
#include "viewkit/CoSvcStaticCtrl.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/editors/CoContSvcObjEdit.h"

#include <QApplication>
#include <QChildEvent>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QStyle>
#include <QToolTip>
#include <QWheelEvent>

#include <algorithm>
#include <cstdlib>

namespace {

// Shared by all views: the module of the page that was loaded last by id.
HINSTANCE g_currentModule = nullptr;

// Class atoms as dialog templates define them. The scroll bar's 0x84 is left out, so such an item
// gets no soft control.
constexpr WORD kAtomButton = 0x80, kAtomEdit = 0x81, kAtomStatic = 0x82, kAtomList = 0x83, kAtomCombo = 0x85;

// One arrow-key or scroll-arrow step of the page's scroll bars, in pixels.
constexpr int kSoftViewLineStep = 20;

}  // namespace

HINSTANCE CSoftView::CurrentResourceModule() { return g_currentModule; }

// The message window exists before any page does. While a page is missing or being built, a help
// hit test goes to m_onMessage like other messages, and without a handler the answer is 0.
CSoftView::CSoftView()
    : m_msgWnd(std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
          // The context help asks the page which topic lies at a point.
          if (msg == WM_HELPHITTEST && m_wnd && !m_building)
              return static_cast<LRESULT>(OnHelpHitTest(m_wnd->mapFromGlobal(plat::HelpHitTestPoint(l))));
          return m_onMessage ? m_onMessage(msg, w, l) : 0;
      })) {}

CSoftView::CSoftView(UINT) : CSoftView() {}

CSoftView::CSoftView(UINT dialogId, HINSTANCE module) : CSoftView() {
    m_templateId = dialogId;
    m_module = module;
    m_decoder.SetModule(module);
}

// The controls go first, while their window still exists. This still calls UnsupportControl, so
// the container has to be alive here or have been taken away with SetUApp(nullptr).
CSoftView::~CSoftView() {
    DeleteAllControls();
    m_timerObjects.clear();
    if (m_ownsWindow) {
        delete m_wnd.data();
    } else {
        // A taken-over window keeps no trace of the view.
        ScrollToPosition(QPoint(0, 0));
        // Deleted after the scrolling back, which works through the bars.
        delete m_hBar.data();
        delete m_vBar.data();
        delete m_corner.data();
    }
}

// Both need the same module: FindTemplate builds the page's window from m_module, while the
// decoder lists the items for the controls. A page already on show is not reloaded.
HRESULT CSoftView::SetModuleInstance(HINSTANCE module) {
    m_module = module;
    m_decoder.SetModule(module);
    return S_OK;
}

HRESULT CSoftView::SetUApp(CBaseUAppContainer* container) {
    m_container = container;
    return S_OK;
}

// Gives back a template in every case. A wanted page is looked up in the view's module when there
// is one, else in the module chain; missing tells the caller that a substitute came instead.
std::optional<plat::DialogTemplate> CSoftView::FindTemplate(UINT dialogId, bool* missing) const {
    WORD id = static_cast<WORD>(dialogId & 0xFFFF);
    std::optional<plat::DialogTemplate> t = m_module ? m_module->LoadDialog(id) : plat::LoadChainDialog(id);
    // The blank pages themselves are meant to be empty.
    if (missing) *missing = !t && dialogId != kBlankPage && dialogId != kBlankForm;
    if (t) return t;
    // The page is missing: the blank page keeps the view alive.
    if (m_module) t = m_module->LoadDialog(static_cast<WORD>(kBlankPage));
    if (!t) t = plat::LoadChainDialog(static_cast<WORD>(kBlankForm));
    // The last resort is an empty template, which is why callers may dereference the result
    // without a test.
    if (!t) t = plat::DialogTemplate{};
    return t;
}

bool CSoftView::CreateViewWindow(QWidget* parent, const QRect& rect, DWORD style, UINT controlId, UINT dialogId) {
    std::optional<plat::DialogTemplate> t = FindTemplate(dialogId, &m_pageMissing);
    QWidget* w = plat::CreatePageFromTemplate(*t, parent);
    if (!w) return false;
    w->setProperty("ctrlId", static_cast<int>(controlId));
    w->setProperty(kSvcPageHwndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(GetSafeHwnd())));
    // The page's own window answers for it (its help topics).
    plat::SetMessageWindow(w, GetSafeHwnd());
    if (style & WS_BORDER) w->setStyleSheet(QString());
    // A rectangle without width or height keeps the template's size and puts the page at the
    // parent's origin.
    w->setGeometry(rect.isValid() ? rect : QRect(QPoint(0, 0), w->size()));
    w->installEventFilter(this);
    w->setVisible(style & WS_VISIBLE);
    // Set after the geometry and visibility steps, so that the events sent during them do not
    // match m_wnd in eventFilter and start no layout of a half-made page.
    m_wnd = w;
    m_ownsWindow = TRUE;
    m_style = style;
    m_controlId = controlId;
    StartAtTheTop();
    return true;
}

// Style 0 stands for the default style. A second call fails while the view counts as created;
// UnattachWindow ends that state.
BOOL CSoftView::Create(QWidget* parent, const QRect& rect, DWORD style, UINT controlId) {
    if (style == 0) style = kDefaultStyle;
    if (m_created || !CreateViewWindow(parent, rect, style, controlId, m_templateId)) return FALSE;
    m_created = TRUE;
    return TRUE;
}

HRESULT CSoftView::ChangeDialog(UINT dialogId, UINT context, BOOL create) {
    if (!m_container || !m_wnd) return E_FAIL;
    // Page and context are the same: nothing is rebuilt and the controls keep their state, but the
    // container still hears that the page is there.
    if (dialogId == m_dialogId && context == m_context) {
        m_container->DialogLoaded(dialogId);
        return S_OK;
    }
    // Holds off tooltips and help hit tests, which would otherwise walk the control list while it
    // is being emptied and filled.
    m_building = TRUE;
    DeleteAllControls();
    QWidget* old = m_wnd.data();
    QWidget* parent = old->parentWidget();
    QRect rect = old->geometry();
    DWORD style = m_style | WS_CHILD;
    UINT controlId = m_controlId;
    // A page inside a hidden parent is not visible, yet not hidden itself either. The second test
    // keeps it marked as shown, so that its successor appears together with the parent.
    bool visible = old->isVisible() || !old->isHidden();
    old->removeEventFilter(this);
    old->hide();
    if (m_ownsWindow) old->deleteLater();  // the page may be inside one of its own events
    // Cleared along with the bars, which are children of the old window; the new window makes its
    // own when it needs them.
    m_wnd = nullptr;
    m_hBar = nullptr;
    m_vBar = nullptr;
    m_corner = nullptr;
    CreateViewWindow(parent, rect, visible ? (style | WS_VISIBLE) : (style & ~DWORD(WS_VISIBLE)), controlId, dialogId);
    // Set before the controls are created, so that CurrentResourceModule already answers for this
    // page while they attach.
    g_currentModule = m_module;
    if (m_pageMissing) {
        // Drops the items of the previous page, so that the loop below does not build them on the
        // substitute page.
        m_decoder.Clear();
        ShowNoSettingsNotice();
    } else {
        m_decoder.LoadDialog(static_cast<WORD>(dialogId & 0xFFFF));
    }
    for (WORD i = 0; i < m_decoder.GetCount(); ++i) {
        const BaseDlgItem& item = m_decoder.GetItem(i);
        if (create == 1) {
            // An item without an id cannot be addressed by the container. The comparison covers
            // 0xFFFF of the classic layout as well as 0xFFFFFFFF.
            if (item.id >= 0xFFFF) continue;
            if (item.classIsAtom) CreateStandardControl(item);
            else CreateCustomControl(item);
        } else if (QWidget* w = plat::FindControl(m_wnd, static_cast<int>(item.id)); w && w != m_wnd) {
            // Without creation the template's plain windows stay on the page, greyed. The page
            // itself is left out in case its own id equals an item's.
            w->setEnabled(false);
        }
    }
    m_dialogId = dialogId;
    m_context = context;
    m_container->DialogLoaded(dialogId);
    // Tested again because DialogLoaded runs the container's code, which may have let the window
    // go.
    if (m_wnd) {
        TellSize(dialogId);
        // Timers outlive a page change; their periods start afresh with the new page.
        RestartTimers();
    }
    m_building = FALSE;
    return S_OK;
}

void CSoftView::ShowNoSettingsNotice() {
    if (!m_wnd) return;
    std::string name;
    if (!m_container || FAILED(m_container->GetPageName(name)) || name.empty()) name = "This page";
    auto* notice = new QLabel(m_wnd);
    notice->setObjectName(QStringLiteral("softViewNoSettings"));
    // Plain text shows a page name with markup characters as it is written.
    notice->setTextFormat(Qt::PlainText);
    notice->setText(QString::fromStdString(name) + QStringLiteral("\n\nThis page has no settings to show."));
    notice->move(12, 12);
    notice->adjustSize();
    notice->show();
}

// Decodes the items alone and touches neither window nor controls. With kNoPage set, a resize
// updates the bars without asking the container for a layout.
HRESULT CSoftView::ChangeDialog(const std::vector<BYTE>* resource, UINT) {
    m_decoder.DecodeResource(resource);
    m_dialogId = kNoPage;
    return S_OK;
}

// Custom controls get the resource module before they attach, standard ones after it. The control
// is recorded even when attaching fails, so that each SupportControl is matched by an
// UnsupportControl when the page goes.
void CSoftView::AddControl(std::unique_ptr<SvcSoftControl> control, const BaseDlgItem& item, bool resourceFirst) {
    IViewkit* vk = control->GetViewkitInterface();
    int id = static_cast<int>(item.id);
    if (resourceFirst) vk->SetResourceInstance(m_module);
    HRESULT attached = vk->AttachControl(m_wnd.data(), id);
    if (!resourceFirst) vk->SetResourceInstance(m_module);
    if (QWidget* w = control->GetWindow(); SUCCEEDED(attached) && w) {
        w->installEventFilter(this);  // its tooltip (tooltip requests of its children come up to it)
    }
    // Both lists grow together: the interface at an index belongs to the control at the same
    // index, and DeleteAllControls and EnableWindow rely on that.
    m_interfaces.push_back(vk);
    m_controls.push_back(std::move(control));
    if (m_container) m_container->SupportControl(vk);
}

void CSoftView::CreateStandardControl(const BaseDlgItem& item) {
    std::unique_ptr<SvcSoftControl> c;
    switch (item.classAtom) {
        case kAtomButton:
            // A group box has the button class in a template but takes no clicks, so the static
            // control serves it.
            if ((item.style & 0xFFFF) == BS_GROUPBOX) c = std::make_unique<CoSvcStaticCtrl>();
            else c = std::make_unique<CoSvcButtonCtrl>();
            break;
        case kAtomEdit: c = std::make_unique<CoSvcEditCtrl>(); break;
        case kAtomStatic: c = std::make_unique<CoSvcStaticCtrl>(); break;
        case kAtomList: c = std::make_unique<CoSvcListBox>(); break;
        case kAtomCombo: c = std::make_unique<CoSvcComboBoxCtrl>(); break;
        // Other atoms keep the plain window of the template, without a soft control and unknown to
        // the container.
        default: return;
    }
    AddControl(std::move(c), item, false);
}

void CSoftView::CreateCustomControl(const BaseDlgItem& item) {
    std::unique_ptr<SvcSoftControl> c;
    const std::string& cls = item.className;
    if (cls == "SysTabControl32") {
        c = std::make_unique<CoSvcTabCtrl>();
        // Its pages load only through the container of the page it sits on.
        void* tab = nullptr;
        // QueryInterface hands out a reference, which the Release below gives back. If the
        // interface cannot be had, the new control is dropped before it is attached.
        if (FAILED(c->GetViewkitInterface()->QueryInterface(IID_ITab, &tab)) || !tab) return;
        static_cast<ITab*>(tab)->SetContainer(m_container);
        static_cast<ITab*>(tab)->Release();
    } else if (cls == "msctls_trackbar32") {
        c = std::make_unique<CoSvcSliderCtrl>();
    } else if (cls == "SysTreeView32" || cls == "SysListView32") {
        c = std::make_unique<CoSvcTreeCtrl>();
    } else if (cls == "SvcCustomControl") {
        // For this class the item's text is not a caption: it names the kind of control to create.
        const std::string& t = item.text;
        if (t == "CoSvcIpCtrl") c = std::make_unique<CoSvcIpAddressCtrl>();
        else if (t == "CoSvcSpinCtrl") c = std::make_unique<CoSvcSpinCtrl>();
        else if (t == "CoSvcActionButtonCtrl") c = std::make_unique<CoSvcActionButtonCtrl>();
        else if (t == "SvcLed") c = std::make_unique<CoSvcLedCtrl>();
        else if (t == "CoSvcGrdBtnCtrl") c = std::make_unique<CoSvcGrdBtnCtrl>();
        else if (t == "CoSvcSplitterCtrl") c = std::make_unique<CoSvcSplitterCtrl>();
        else if (t == "CoSvcSheetCtrl") c = std::make_unique<CoSvcSheetCtrl>();
        else if (t == "SvcMask") c = std::make_unique<CoSvcMaskCtrl>();
        else if (t == "SvcDnAssembly") c = std::make_unique<CoSvcDnAssemblyCtrl>();
        else if (t == "CoSvcPbCtrl") c = std::make_unique<CoSvcPbCtrl>();
        else if (t == "SvcCam") c = std::make_unique<CoSvcCamCtrl>();
        else if (t == "SvcGraphCamIndex") c = std::make_unique<CoSvcGraphCamIndexCtrl>();
        else if (t == "SvcGraph") c = std::make_unique<CoSvcGraphCtrl>();
        else if (t == "CoContSvcObjEdit") c = std::make_unique<CoContSvcObjEdit>();
    }
    // An unknown class or text leaves c empty, and the item is passed over without an error.
    if (c) AddControl(std::move(c), item, true);
}

void CSoftView::DeleteAllControls() {
    for (size_t i = 0; i < m_controls.size(); ++i) {
        IViewkit* vk = m_interfaces[i];
        // The order matters: the filter and the window are let go first, then the container is
        // told while the interface still works, and the control is deleted last.
        if (QWidget* w = m_controls[i]->GetWindow()) w->removeEventFilter(this);
        vk->UnattachWindow();
        if (m_container) m_container->UnsupportControl(vk);
        m_controls[i].reset();
    }
    m_controls.clear();
    m_interfaces.clear();
}

BOOL CSoftView::CleanUp() {
    DeleteAllControls();
    return TRUE;
}

HRESULT CSoftView::EnableWindow(BOOL enable) {
    for (size_t i = 0; i < m_controls.size(); ++i) {
        int id = 0;
        if (FAILED(m_interfaces[i]->GetControlId(&id))) continue;
        for (WORD k = 0; k < m_decoder.GetCount(); ++k) {
            const BaseDlgItem& item = m_decoder.GetItem(k);
            // An item that the template itself marks as disabled is not touched in either
            // direction, so enabling the page does not wake controls that were meant to stay grey.
            if (static_cast<int>(item.id) == id && !(item.style & WS_DISABLED)) {
                m_interfaces[i]->EnableWindow(enable);
                break;
            }
        }
    }
    return S_OK;
}

HRESULT CSoftView::ShowWindow(BOOL show) {
    // Only the value 1 shows the page.
    if (m_wnd) m_wnd->setVisible(show == 1);
    return S_OK;
}

HRESULT CSoftView::SetWindowPos(int x, int y, int cx, int cy) {
    if (m_wnd) m_wnd->setGeometry(x, y, cx, cy);
    return S_OK;
}

// Right and bottom lie just outside the rectangle: {10, 10, 110, 60} gives a size of 100 by 50.
HRESULT CSoftView::SetWindowPos(const RECT& r) { return SetWindowPos(r.left, r.top, r.right - r.left, r.bottom - r.top); }

// The window stays the caller's: the view scrolls and watches it but does not delete it. A view
// that already counts as created refuses.
HRESULT CSoftView::AttachWindow(QWidget* window) {
    if (m_created || !window) return E_FAIL;
    m_wnd = window;
    m_ownsWindow = FALSE;
    window->setProperty(kSvcPageHwndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(GetSafeHwnd())));
    window->installEventFilter(this);
    StartAtTheTop();
    m_created = TRUE;
    return S_OK;
}

HRESULT CSoftView::UnattachWindow() {
    if (!m_created) return E_FAIL;
    DeleteAllControls();
    if (m_wnd && !m_ownsWindow) {
        // The window goes back as it came: unscrolled, without bars.
        ScrollToPosition(QPoint(0, 0));
        delete m_hBar.data();
        delete m_vBar.data();
        delete m_corner.data();
        m_wnd->removeEventFilter(this);
    }
    // A window of the view's own stays in m_wnd, hidden or not, until the destructor deletes it.
    if (!m_ownsWindow) m_wnd = nullptr;
    m_created = FALSE;
    return S_OK;
}

HRESULT CSoftView::CreateTimer(UINT timerId, UINT periodMs) {
    if (!m_container || !m_created || !m_wnd) return E_FAIL;
    auto& t = m_timerObjects[timerId];
    // An id already in use keeps its timer object and its one connection; only the period is
    // replaced and the count starts again.
    if (!t) {
        t = std::make_unique<QTimer>();
        t->setSingleShot(true);
        connect(t.get(), &QTimer::timeout, this, [this, timerId] { OnTick(timerId); });
    }
    m_timers[timerId] = periodMs;
    t->start(static_cast<int>(periodMs));
    return S_OK;
}

HRESULT CSoftView::DestroyTimer(UINT timerId) {
    if (!m_container || !m_created || !m_wnd) return E_FAIL;
    // The timer is stopped but not deleted, because this may be called from DoTick, inside that
    // timer's own signal. Erasing the period is what keeps OnTick from arming it again.
    if (auto it = m_timerObjects.find(timerId); it != m_timerObjects.end()) it->second->stop();
    m_timers.erase(timerId);
    return S_OK;
}

void CSoftView::OnTick(UINT timerId) {
    if (!m_container || !m_created) return;
    m_container->DoTick(timerId);
    // Re-armed only after the tick's work: the period counts from its end.
    auto period = m_timers.find(timerId);
    // Both lookups come after DoTick, which may have destroyed the timer or changed its period.
    // With a period of 500 ms and a tick that works for 200 ms, ticks begin about 700 ms apart.
    auto timer = m_timerObjects.find(timerId);
    if (period != m_timers.end() && timer != m_timerObjects.end()) timer->second->start(static_cast<int>(period->second));
}

void CSoftView::RestartTimers() {
    for (auto& [id, period] : m_timers) {
        auto it = m_timerObjects.find(id);
        if (it != m_timerObjects.end()) it->second->start(static_cast<int>(period));
    }
}

DWORD CSoftView::OnHelpHitTest(const QPoint& clientPoint) {
    QPoint screen = m_wnd ? m_wnd->mapToGlobal(clientPoint) : clientPoint;
    // The controls are asked in the order of their creation, and the first one with a topic wins.
    for (IViewkit* vk : m_interfaces) {
        DWORD id = 0;
        // A control without a topic of its own (help id 0) leaves the
        // question to the page, whose topic is then shown.
        if (SUCCEEDED(vk->HelpHitTest(&id, screen.x(), screen.y())) && id != 0) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[CSoftView::OnHelpHitTest] Calculated HelpID= 0x%08x", id);
            return id;
        }
    }
    if (m_dialogId != 0) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS,
                                       "[CSoftView::OnHelpHitTest] No controls found that meet Help Hit test, "
                                       "Returning View Id (%d) + 0x20000",
                                       m_dialogId);
        // Page 300 (0x12C) gives topic 0x2012C.
        return m_dialogId + 0x20000;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[CSoftView::OnHelpHitTest] No controls found that meet Help Hit test");
    return 0;
}

BOOL CSoftView::OnToolTipNotify(int controlId, std::string& text) {
    if (m_building) return FALSE;
    for (IViewkit* vk : m_interfaces) {
        int id = 0;
        // The first control with this id answers for good: if it has no text, later ones are not
        // asked.
        if (SUCCEEDED(vk->GetControlId(&id)) && id == controlId) {
            return SUCCEEDED(vk->GetToolTipText(text)) ? TRUE : FALSE;
        }
    }
    return FALSE;
}

HRESULT CSoftView::OnCmdMsg(UINT id, int code) {
    // Any success code counts as handled, not S_OK alone; the base container's E_NOTIMPL is
    // negative and lets the command go on.
    if (m_container && m_container->OnCmdMsg(id, code) >= 0) return S_OK;
    return E_NOTIMPL;
}

// A new window starts at the top of its page, with bars of its own.
void CSoftView::StartAtTheTop() {
    m_hBar = nullptr;
    m_vBar = nullptr;
    m_corner = nullptr;
    // The children of a new window stand where the template put them, which corresponds to an
    // unscrolled page.
    m_scrollPos = QPoint(0, 0);
    WatchPageWindows();
    UpdateScrollBars();
}

void CSoftView::WatchPageWindows() {
    // Direct children are enough, because they alone decide how far the page reaches. Later ones
    // are added in eventFilter.
    for (QObject* o : m_wnd->children())
        if (o->isWidgetType()) o->installEventFilter(this);
}

QSize CSoftView::ContentSize() const {
    QRect all;
    for (QObject* o : m_wnd->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || !w->isVisibleTo(m_wnd) || IsScrollBar(w)) continue;
        // Adding the scroll position turns window into page coordinates, so the result does not
        // change with scrolling: a control at y = -40 on a page scrolled by 100 counts at y = 60.
        all |= w->geometry().translated(m_scrollPos);
    }
    // QRect's right and bottom are inclusive, hence the + 1. The size counts from the page's
    // origin, not from the leftmost control, because the bars start at 0.
    return all.isEmpty() ? QSize() : QSize(std::max(0, all.right() + 1), std::max(0, all.bottom() + 1));
}

// A label without frame, background or picture shows its text only. When
// the page fits the view but for the empty room of such labels, they are cut
// back to the view; otherwise (and as their text needs it) they keep the
// width the page gave them.
void CSoftView::FitLabels(int clientWidth) {
    // The state lives on the label, so it lasts from call to call and goes away with the label. A
    // cut width of 0 means that the label has its given width.
    static const char* kGiven = "softViewGivenWidth";
    static const char* kCut = "softViewCutWidth";
    struct Plain {
        QLabel* label;
        int given, need;
    };
    std::vector<Plain> plain;
    int reach = 0;  // how far the page shows, in page coordinates
    for (QObject* o : m_wnd->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || IsScrollBar(w)) continue;
        const int x = w->x() + m_scrollPos.x();
        auto* l = qobject_cast<QLabel*>(w);
        // These labels show more than left-aligned text, or place it by their width, so cutting
        // them would change the picture. They count with their full width.
        if (!l || l->frameShape() != QFrame::NoFrame || l->autoFillBackground() || !l->pixmap().isNull() ||
            l->movie() || l->textFormat() == Qt::RichText || (l->alignment() & Qt::AlignHorizontal_Mask) != Qt::AlignLeft) {
            if (w->isVisibleTo(m_wnd)) reach = std::max(reach, x + w->width());
            continue;
        }
        const int cut = l->property(kCut).toInt();
        // A width the page set since is the page's.
        if (cut == 0 || l->width() != cut) l->setProperty(kGiven, l->width());
        // For a given width of 300 and a text 90 pixels wide, without margin or indent, the need
        // below is min(300, 90 + 4) = 94.
        const int given = l->property(kGiven).toInt();
        // Its text on one line, as it shows in the width the page gave it.
        const int need =
            l->text().isEmpty()
                ? 1
                : std::min(given, l->fontMetrics().horizontalAdvance(l->text()) + 2 * l->margin() + std::max(l->indent(), 0) + 4);
        if (l->isVisibleTo(m_wnd)) reach = std::max(reach, x + need);
        plain.push_back({l, given, need});
    }
    const bool fits = reach <= clientWidth;
    for (const Plain& p : plain) {
        const int x = p.label->x() + m_scrollPos.x();
        // With that label at x = 100 and a client width of 250, the result is min(300, max(94,
        // 150)) = 150 if the page fits. If it does not, the label gets its 300 back.
        const int want = fits ? std::min(p.given, std::max(p.need, clientWidth - x)) : p.given;
        p.label->setProperty(kCut, want == p.given ? 0 : want);
        // Resizing only on a difference matters, since each resize of a child asks for another
        // recheck of the page.
        if (want != p.label->width()) p.label->resize(want, p.label->height());
    }
}

void CSoftView::ParkScrollBar(QWidget* bar) {
    // The bars and the corner are made when first needed, so null is normal here.
    if (!bar) return;
    bar->hide();
    // Out of the way of page code that walks the page's windows.
    bar->setGeometry(-10000, -10000, 1, 1);
}

void CSoftView::TellSize(UINT dialogId) {
    // The container's SetSize moves and resizes windows, which can lead back here; m_sizing ends
    // that recursion.
    if (!m_wnd || !m_container || m_sizing) return;
    m_sizing = TRUE;
    // Bars that come or go change the client area; the page hears of it
    // again, as a window hears of its size when its scroll bars change.
    for (int round = 0; round < 3; ++round) {
        UpdateScrollBars();
        const QRect client = GetClientRect();
        // Taken before the bars are parked: a hidden bar no longer counts, and the rectangle would
        // come out too large.
        RECT r = ScreenClientRect();
        // The page lays its windows out without the bars among them.
        ParkScrollBar(m_hBar);
        ParkScrollBar(m_vBar);
        ParkScrollBar(m_corner);
        m_container->SetSize(dialogId, r);
        if (!m_wnd) break;
        UpdateScrollBars();
        // An unchanged client area means that the layout and the bars agree. The limit of three
        // rounds ends a layout that brings a bar back each time it goes.
        if (GetClientRect() == client) break;
    }
    m_sizing = FALSE;
}

void CSoftView::PageWindowsChanged() {
    // One layout can move dozens of windows; the flag folds their events into a single recheck.
    if (m_recheckPending) return;
    m_recheckPending = TRUE;
    // Queued, so that the recheck sees the page after the current changes are done. With the view
    // as context, the call is dropped if the view is destroyed first.
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_recheckPending = FALSE;
            if (!m_wnd || m_sizing) return;
            const QRect client = GetClientRect();
            UpdateScrollBars();
            // The container lays the page out again only if a bar came or went; otherwise its own
            // moves would keep asking for new layouts.
            if (GetClientRect() != client && m_dialogId != kNoPage) TellSize(m_dialogId);
        },
        Qt::QueuedConnection);
}

QScrollBar* CSoftView::MakeScrollBar(Qt::Orientation orientation) {
    auto* bar = new QScrollBar(orientation, m_wnd);
    bar->setObjectName(orientation == Qt::Horizontal ? QStringLiteral("softViewHScroll") : QStringLiteral("softViewVScroll"));
    bar->setSingleStep(kSoftViewLineStep);
    bar->hide();
    // Both bars share this handler, and it reads both values, so moving one keeps the other
    // direction where it is. A hidden bar counts as 0.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        MoveChildren(QPoint(m_hBar && !m_hBar->isHidden() ? m_hBar->value() : 0,
                            m_vBar && !m_vBar->isHidden() ? m_vBar->value() : 0));
    });
    return bar;
}

QRect CSoftView::GetClientRect() const {
    if (!m_wnd) return QRect();
    // Asks isHidden, not isVisible, so that the bars also count while the page or its parent is
    // not on show.
    const int right = m_vBar && !m_vBar->isHidden() ? m_vBar->x() : m_wnd->width();
    const int bottom = m_hBar && !m_hBar->isHidden() ? m_hBar->y() : m_wnd->height();
    return QRect(0, 0, right, bottom);
}

RECT CSoftView::ScreenClientRect() const {
    const QRect client = GetClientRect();
    const QPoint tl = m_wnd ? m_wnd->mapToGlobal(QPoint(0, 0)) : QPoint();
    // For a page at (100, 200) with a client area of 300 by 150 this is {100, 200, 400, 350}.
    return RECT{tl.x(), tl.y(), tl.x() + client.width(), tl.y() + client.height()};
}

void CSoftView::UpdateScrollBars() {
    if (!m_wnd) return;
    m_totalSize = ContentSize();
    const QSize size = m_wnd->size();
    const int extent = m_wnd->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_wnd);
    // One bar takes room from the other direction, which may then need its
    // bar too.
    bool needH = false, needV = false;
    auto need = [&] {
        if (size.isEmpty()) return;
        // For a window of 200 by 100, bars of 16 and content of 190 by 120, the first pass finds
        // just the vertical bar. The second sees 190 > 184 and adds the horizontal one, and the
        // third confirms both.
        for (int pass = 0; pass < 3; ++pass) {
            needH = m_totalSize.width() > size.width() - (needV ? extent : 0);
            needV = m_totalSize.height() > size.height() - (needH ? extent : 0);
        }
    };
    need();
    if (!size.isEmpty()) {
        // Labels are fitted to the width left by the first decision. The content is then measured
        // again, because shorter labels can make the horizontal bar needless.
        FitLabels(size.width() - (needV ? extent : 0));
        m_totalSize = ContentSize();
        need();
    }
    const QSize client(std::max(0, size.width() - (needV ? extent : 0)), std::max(0, size.height() - (needH ? extent : 0)));
    if (needH && !m_hBar) m_hBar = MakeScrollBar(Qt::Horizontal);
    if (needV && !m_vBar) m_vBar = MakeScrollBar(Qt::Vertical);
    if (m_hBar && !needH) ParkScrollBar(m_hBar);
    if (m_vBar && !needV) ParkScrollBar(m_vBar);
    if (m_hBar) {
        m_hBar->setVisible(needH);
        if (needH) {
            m_hBar->setGeometry(0, client.height(), client.width(), extent);
            m_hBar->setPageStep(std::max(1, client.width()));
            // Content of 500 in a client width of 300 gives the range 0 to 200; at 200 the last
            // column of the page touches the right edge. If the range shrinks below the current
            // value, the bar corrects it and its signal moves the page.
            m_hBar->setRange(0, m_totalSize.width() - client.width());
            // The bars are siblings of the page's controls, which would otherwise be painted over
            // them.
            m_hBar->raise();
        }
    }
    if (m_vBar) {
        m_vBar->setVisible(needV);
        if (needV) {
            m_vBar->setGeometry(client.width(), 0, extent, client.height());
            m_vBar->setPageStep(std::max(1, client.height()));
            m_vBar->setRange(0, m_totalSize.height() - client.height());
            m_vBar->raise();
        }
    }
    // Where both bars meet, the window's background covers the page.
    if (needH && needV) {
        if (!m_corner) {
            m_corner = new QWidget(m_wnd);
            m_corner->setObjectName(QStringLiteral("softViewCorner"));
            m_corner->setBackgroundRole(QPalette::Window);
            m_corner->setAutoFillBackground(true);
        }
        m_corner->setGeometry(client.width(), client.height(), extent, extent);
        m_corner->show();
        m_corner->raise();
    } else {
        ParkScrollBar(m_corner);
    }
    // A bar that went away leaves its direction at the page's start.
    MoveChildren(QPoint(needH ? m_hBar->value() : 0, needV ? m_vBar->value() : 0));
}

void CSoftView::ScrollToPosition(const QPoint& pos) {
    // The bar limits the value to its range, and its signal moves the children. A direction
    // without a shown bar is already at its start.
    if (m_hBar && !m_hBar->isHidden()) m_hBar->setValue(pos.x());
    if (m_vBar && !m_vBar->isHidden()) m_vBar->setValue(pos.y());
}

void CSoftView::MoveChildren(const QPoint& to) {
    // From 20 to 60 the delta is -40, so the children move up by 40. A null delta ends the call
    // before any window is touched.
    const QPoint delta = m_scrollPos - to;
    if (!m_wnd || delta.isNull()) return;
    m_scrollPos = to;
    // Every child window of the page moves, as the page's content; the bars
    // and windows of their own (pop-ups) stay.
    for (QObject* o : m_wnd->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w || w->isWindow() || IsScrollBar(w)) continue;
        w->move(w->pos() + delta);
    }
}

bool CSoftView::ScrollByKey(int key, Qt::KeyboardModifiers modifiers) {
    QScrollBar* v = m_vBar && !m_vBar->isHidden() ? m_vBar.data() : nullptr;
    QScrollBar* h = m_hBar && !m_hBar->isHidden() ? m_hBar.data() : nullptr;
    QScrollBar* bar = nullptr;
    int to = 0;
    switch (key) {
        case Qt::Key_PageDown:
        case Qt::Key_PageUp:
            // The paging keys, Home and End prefer the vertical bar and fall back to the
            // horizontal one; the arrow keys use the bar of their own direction.
            bar = v ? v : h;
            if (bar) to = bar->value() + (key == Qt::Key_PageDown ? bar->pageStep() : -bar->pageStep());
            break;
        case Qt::Key_Down:
        case Qt::Key_Up:
            bar = v;
            if (bar) to = bar->value() + (key == Qt::Key_Down ? bar->singleStep() : -bar->singleStep());
            break;
        case Qt::Key_Right:
        case Qt::Key_Left:
            bar = h;
            if (bar) to = bar->value() + (key == Qt::Key_Right ? bar->singleStep() : -bar->singleStep());
            break;
        case Qt::Key_Home:
        case Qt::Key_End:
            // Ctrl goes to the page's start or end in both directions.
            bar = v ? v : h;
            if (bar) to = key == Qt::Key_Home ? bar->minimum() : bar->maximum();
            if ((modifiers & Qt::ControlModifier) && v && h) h->setValue(key == Qt::Key_Home ? h->minimum() : h->maximum());
            break;
        default: break;
    }
    if (!bar) return false;
    // The bar limits the target to its range. The key counts as used even when the page is already
    // at its end.
    bar->setValue(to);
    return true;
}

bool CSoftView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == m_wnd.data()) {
        // TellSize updates the bars itself. Without a container or a page loaded by id, the bars
        // alone follow the new size.
        if (m_container && m_dialogId != kNoPage) TellSize(m_dialogId);
        else UpdateScrollBars();
        return false;
    }
    // Windows that the page's controls add later stay below the bars, and
    // are watched as the others.
    if (event->type() == QEvent::ChildAdded && watched == m_wnd.data()) {
        QObject* child = static_cast<QChildEvent*>(event)->child();
        if (child->isWidgetType() && !IsScrollBar(child)) child->installEventFilter(this);
        // A new child is stacked on top, so the bars and the corner are raised above it again.
        if (m_hBar && !m_hBar->isHidden()) m_hBar->raise();
        if (m_vBar && !m_vBar->isHidden()) m_vBar->raise();
        if (m_corner && !m_corner->isHidden()) m_corner->raise();
        return false;
    }
    // A window of the page that moves, changes size, shows or hides may
    // change how far the page reaches.
    // So may a label's new text: its size hint changes, and the page hears
    // of it.
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            // Events of the bars themselves are left out: UpdateScrollBars places them, and each
            // update would otherwise ask for the next.
            if (m_wnd && watched->parent() == m_wnd.data() && !IsScrollBar(watched)) PageWindowsChanged();
            break;
        case QEvent::LayoutRequest:
            if (m_wnd && watched == m_wnd.data()) PageWindowsChanged();
            break;
        default: break;
    }
    // The wheel and the keys the page's controls leave come up to the page.
    if (event->type() == QEvent::Wheel && watched == m_wnd.data()) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint angle = wheel->angleDelta();
        QScrollBar* v = m_vBar && !m_vBar->isHidden() ? m_vBar.data() : nullptr;
        QScrollBar* h = m_hBar && !m_hBar->isHidden() ? m_hBar.data() : nullptr;
        const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
        // The larger movement picks the direction. If that bar is not shown the other one takes
        // over, so an ordinary wheel still scrolls a page that is just too wide.
        QScrollBar* bar = sideways ? (h ? h : v) : (v ? v : h);
        const int delta = sideways ? angle.x() : angle.y();
        if (!bar || delta == 0) return false;
        // One wheel notch is 120: with 3 lines and a step of 20 the page moves by 120 * 3 * 20 /
        // 120 = 60 pixels. Multiplying first keeps small touchpad deltas alive, for 15 gives 900 /
        // 120 = 7.
        bar->setValue(bar->value() - delta * QApplication::wheelScrollLines() * bar->singleStep() / 120);
        return true;
    }
    if (event->type() == QEvent::KeyPress && watched == m_wnd.data()) {
        auto* key = static_cast<QKeyEvent*>(event);
        // A key the page cannot use returns false and continues on its normal way.
        return ScrollByKey(key->key(), key->modifiers());
    }
    if (event->type() == QEvent::ToolTip) {
        // The item under the pointer: the watched widget or the item it belongs to.
        auto* w = qobject_cast<QWidget*>(watched);
        while (w && w != m_wnd && !(w->parentWidget() == m_wnd && w->property("ctrlId").isValid())) w = w->parentWidget();
        std::string text;
        auto* help = static_cast<QHelpEvent*>(event);
        // The walk above ends at a direct child of the page that carries an id, at the page itself
        // or at null. So a tooltip request from a part inside a composite control finds that
        // control's text.
        if (w && w != m_wnd && OnToolTipNotify(w->property("ctrlId").toInt(), text) && !text.empty()) {
            QToolTip::showText(help->globalPos(), plat::ToQString(text), w);
        } else {
            QToolTip::hideText();
        }
        // The request is consumed even without a text, so Qt shows no tooltip of its own for it.
        return true;
    }
    return false;
}
