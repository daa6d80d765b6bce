#include "viewkit/CSoftView.h"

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

#include <QHelpEvent>
#include <QToolTip>

namespace {

HINSTANCE g_currentModule = nullptr;

constexpr WORD kAtomButton = 0x80, kAtomEdit = 0x81, kAtomStatic = 0x82, kAtomList = 0x83, kAtomCombo = 0x85;

}  // namespace

HINSTANCE CSoftView::CurrentResourceModule() { return g_currentModule; }

CSoftView::CSoftView()
    : m_msgWnd(std::make_unique<plat::FunctionWindow>([this](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
          return m_onMessage ? m_onMessage(msg, w, l) : 0;
      })) {}

CSoftView::CSoftView(UINT) : CSoftView() {}

CSoftView::CSoftView(UINT dialogId, HINSTANCE module) : CSoftView() {
    m_templateId = dialogId;
    m_module = module;
    m_decoder.SetModule(module);
}

CSoftView::~CSoftView() {
    DeleteAllControls();
    m_timerObjects.clear();
    if (m_ownsWindow) delete m_wnd.data();
}

HRESULT CSoftView::SetModuleInstance(HINSTANCE module) {
    m_module = module;
    m_decoder.SetModule(module);
    return S_OK;
}

HRESULT CSoftView::SetUApp(CBaseUAppContainer* container) {
    m_container = container;
    return S_OK;
}

std::optional<plat::DialogTemplate> CSoftView::FindTemplate(UINT dialogId) const {
    WORD id = static_cast<WORD>(dialogId & 0xFFFF);
    std::optional<plat::DialogTemplate> t = m_module ? m_module->LoadDialog(id) : plat::LoadChainDialog(id);
    if (t) return t;
    // The page is missing: the blank page keeps the view alive.
    if (m_module) t = m_module->LoadDialog(static_cast<WORD>(kBlankPage));
    if (!t) t = plat::LoadChainDialog(static_cast<WORD>(kBlankForm));
    if (!t) t = plat::DialogTemplate{};
    return t;
}

bool CSoftView::CreateViewWindow(QWidget* parent, const QRect& rect, DWORD style, UINT controlId, UINT dialogId) {
    std::optional<plat::DialogTemplate> t = FindTemplate(dialogId);
    QWidget* w = plat::CreatePageFromTemplate(*t, parent);
    if (!w) return false;
    w->setProperty("ctrlId", static_cast<int>(controlId));
    w->setProperty(kSvcPageHwndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(GetSafeHwnd())));
    if (style & WS_BORDER) w->setStyleSheet(QString());
    w->setGeometry(rect.isValid() ? rect : QRect(QPoint(0, 0), w->size()));
    w->installEventFilter(this);
    w->setVisible(style & WS_VISIBLE);
    m_wnd = w;
    m_ownsWindow = TRUE;
    m_style = style;
    m_controlId = controlId;
    return true;
}

BOOL CSoftView::Create(QWidget* parent, const QRect& rect, DWORD style, UINT controlId) {
    if (style == 0) style = kDefaultStyle;
    if (m_created || !CreateViewWindow(parent, rect, style, controlId, m_templateId)) return FALSE;
    m_created = TRUE;
    return TRUE;
}

HRESULT CSoftView::ChangeDialog(UINT dialogId, UINT context, BOOL create) {
    if (!m_container || !m_wnd) return E_FAIL;
    if (dialogId == m_dialogId && context == m_context) {
        m_container->DialogLoaded(dialogId);
        return S_OK;
    }
    m_building = TRUE;
    DeleteAllControls();
    QWidget* old = m_wnd.data();
    QWidget* parent = old->parentWidget();
    QRect rect = old->geometry();
    DWORD style = m_style | WS_CHILD;
    UINT controlId = m_controlId;
    bool visible = old->isVisible() || !old->isHidden();
    old->removeEventFilter(this);
    old->hide();
    if (m_ownsWindow) old->deleteLater();  // the page may be inside one of its own events
    m_wnd = nullptr;
    CreateViewWindow(parent, rect, visible ? (style | WS_VISIBLE) : (style & ~DWORD(WS_VISIBLE)), controlId, dialogId);
    g_currentModule = m_module;
    m_decoder.LoadDialog(static_cast<WORD>(dialogId & 0xFFFF));
    for (WORD i = 0; i < m_decoder.GetCount(); ++i) {
        const BaseDlgItem& item = m_decoder.GetItem(i);
        if (create == 1) {
            if (item.id >= 0xFFFF) continue;
            if (item.classIsAtom) CreateStandardControl(item);
            else CreateCustomControl(item);
        } else if (QWidget* w = plat::FindControl(m_wnd, static_cast<int>(item.id)); w && w != m_wnd) {
            w->setEnabled(false);
        }
    }
    m_dialogId = dialogId;
    m_context = context;
    m_container->DialogLoaded(dialogId);
    if (m_wnd) {
        QPoint tl = m_wnd->mapToGlobal(QPoint(0, 0));
        RECT r{tl.x(), tl.y(), tl.x() + m_wnd->width(), tl.y() + m_wnd->height()};
        m_container->SetSize(dialogId, r);
        RestartTimers();
    }
    m_building = FALSE;
    return S_OK;
}

HRESULT CSoftView::ChangeDialog(const std::vector<BYTE>* resource, UINT) {
    m_decoder.DecodeResource(resource);
    m_dialogId = kNoPage;
    return S_OK;
}

void CSoftView::AddControl(std::unique_ptr<SvcSoftControl> control, const BaseDlgItem& item, bool resourceFirst) {
    IViewkit* vk = control->GetViewkitInterface();
    int id = static_cast<int>(item.id);
    if (resourceFirst) vk->SetResourceInstance(m_module);
    HRESULT attached = vk->AttachControl(m_wnd.data(), id);
    if (!resourceFirst) vk->SetResourceInstance(m_module);
    if (QWidget* w = control->GetWindow(); SUCCEEDED(attached) && w) {
        w->installEventFilter(this);  // its tooltip (tooltip requests of its children come up to it)
    }
    m_interfaces.push_back(vk);
    m_controls.push_back(std::move(control));
    if (m_container) m_container->SupportControl(vk);
}

void CSoftView::CreateStandardControl(const BaseDlgItem& item) {
    std::unique_ptr<SvcSoftControl> c;
    switch (item.classAtom) {
        case kAtomButton:
            if ((item.style & 0xFFFF) == BS_GROUPBOX) c = std::make_unique<CoSvcStaticCtrl>();
            else c = std::make_unique<CoSvcButtonCtrl>();
            break;
        case kAtomEdit: c = std::make_unique<CoSvcEditCtrl>(); break;
        case kAtomStatic: c = std::make_unique<CoSvcStaticCtrl>(); break;
        case kAtomList: c = std::make_unique<CoSvcListBox>(); break;
        case kAtomCombo: c = std::make_unique<CoSvcComboBoxCtrl>(); break;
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
        if (FAILED(c->GetViewkitInterface()->QueryInterface(IID_ITab, &tab)) || !tab) return;
        static_cast<ITab*>(tab)->SetContainer(m_container);
        static_cast<ITab*>(tab)->Release();
    } else if (cls == "msctls_trackbar32") {
        c = std::make_unique<CoSvcSliderCtrl>();
    } else if (cls == "SysTreeView32" || cls == "SysListView32") {
        c = std::make_unique<CoSvcTreeCtrl>();
    } else if (cls == "SvcCustomControl") {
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
    if (c) AddControl(std::move(c), item, true);
}

void CSoftView::DeleteAllControls() {
    for (size_t i = 0; i < m_controls.size(); ++i) {
        IViewkit* vk = m_interfaces[i];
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
            if (static_cast<int>(item.id) == id && !(item.style & WS_DISABLED)) {
                m_interfaces[i]->EnableWindow(enable);
                break;
            }
        }
    }
    return S_OK;
}

HRESULT CSoftView::ShowWindow(BOOL show) {
    if (m_wnd) m_wnd->setVisible(show == 1);
    return S_OK;
}

HRESULT CSoftView::SetWindowPos(int x, int y, int cx, int cy) {
    if (m_wnd) m_wnd->setGeometry(x, y, cx, cy);
    return S_OK;
}

HRESULT CSoftView::SetWindowPos(const RECT& r) { return SetWindowPos(r.left, r.top, r.right - r.left, r.bottom - r.top); }

HRESULT CSoftView::AttachWindow(QWidget* window) {
    if (m_created || !window) return E_FAIL;
    m_wnd = window;
    m_ownsWindow = FALSE;
    window->setProperty(kSvcPageHwndProperty, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(GetSafeHwnd())));
    window->installEventFilter(this);
    m_created = TRUE;
    return S_OK;
}

HRESULT CSoftView::UnattachWindow() {
    if (!m_created) return E_FAIL;
    DeleteAllControls();
    if (m_wnd && !m_ownsWindow) m_wnd->removeEventFilter(this);
    if (!m_ownsWindow) m_wnd = nullptr;
    m_created = FALSE;
    return S_OK;
}

HRESULT CSoftView::CreateTimer(UINT timerId, UINT periodMs) {
    if (!m_container || !m_created || !m_wnd) return E_FAIL;
    auto& t = m_timerObjects[timerId];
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
    if (auto it = m_timerObjects.find(timerId); it != m_timerObjects.end()) it->second->stop();
    m_timers.erase(timerId);
    return S_OK;
}

void CSoftView::OnTick(UINT timerId) {
    if (!m_container || !m_created) return;
    m_container->DoTick(timerId);
    // Re-armed only after the tick's work: the period counts from its end.
    auto period = m_timers.find(timerId);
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
    for (IViewkit* vk : m_interfaces) {
        DWORD id = 0;
        if (SUCCEEDED(vk->HelpHitTest(&id, screen.x(), screen.y()))) {
            tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[CSoftView::OnHelpHitTest] Calculated HelpID= 0x%08x", id);
            return id;
        }
    }
    if (m_dialogId != 0) {
        tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS,
                                       "[CSoftView::OnHelpHitTest] No controls found that meet Help Hit test, "
                                       "Returning View Id (%d) + 0x20000",
                                       m_dialogId);
        return m_dialogId + 0x20000;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_HELP_IDS, "[CSoftView::OnHelpHitTest] No controls found that meet Help Hit test");
    return 0;
}

BOOL CSoftView::OnToolTipNotify(int controlId, std::string& text) {
    if (m_building) return FALSE;
    for (IViewkit* vk : m_interfaces) {
        int id = 0;
        if (SUCCEEDED(vk->GetControlId(&id)) && id == controlId) {
            return SUCCEEDED(vk->GetToolTipText(text)) ? TRUE : FALSE;
        }
    }
    return FALSE;
}

HRESULT CSoftView::OnCmdMsg(UINT id, int code) {
    if (m_container && m_container->OnCmdMsg(id, code) >= 0) return S_OK;
    return E_NOTIMPL;
}

bool CSoftView::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Resize && watched == m_wnd.data()) {
        if (m_container && m_dialogId != kNoPage) {
            QPoint tl = m_wnd->mapToGlobal(QPoint(0, 0));
            RECT r{tl.x(), tl.y(), tl.x() + m_wnd->width(), tl.y() + m_wnd->height()};
            m_container->SetSize(m_dialogId, r);
        }
        return false;
    }
    if (event->type() == QEvent::ToolTip) {
        // The item under the pointer: the watched widget or the item it belongs to.
        auto* w = qobject_cast<QWidget*>(watched);
        while (w && w != m_wnd && !(w->parentWidget() == m_wnd && w->property("ctrlId").isValid())) w = w->parentWidget();
        std::string text;
        auto* help = static_cast<QHelpEvent*>(event);
        if (w && w != m_wnd && OnToolTipNotify(w->property("ctrlId").toInt(), text) && !text.empty()) {
            QToolTip::showText(help->globalPos(), plat::ToQString(text), w);
        } else {
            QToolTip::hideText();
        }
        return true;
    }
    return false;
}
