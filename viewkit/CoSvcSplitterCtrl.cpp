/*
 * Splits an item into two panes, each showing a dialog page, with a divider the user can drag.
 * AttachControl builds a QSplitter with two holder widgets, and CreateLeftPane and CreateRightPane
 * load a CSoftView into them, for which the module and the container must be set first. The first
 * resize to a real size lays the panes out, from the saved position if there is one. Size requests
 * and drags then pass through the splitter, and with a section set by SetPersistence the first
 * pane's size is written to the INI file.
 */
#include "viewkit/CoSvcSplitterCtrl.h"

#include "platform/gui/qtext.h"
#include "platform/profile.h"
#include "platform/winstyles.h"
#include "trace/TraceFilter.h"
#include "trace/Utils.h"
#include "trace/tqlTraceDlg.h"
#include "viewkit/CSoftView.h"

#include <QDialog>
#include <QSplitter>

// The ISplitter face of the control, owned by it and with a fixed count, so holding it does not
// keep the control alive. Left and top calls are the same call, as are right and bottom; the
// item's style decides which way the panes lie. Sizes for the second pane are accepted without
// effect, because it gets whatever the first one leaves.
class CoSvcSplitterCtrl::XSplitterCls final : public ISplitter {
public:
    explicit XSplitterCls(CoSvcSplitterCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT CreateLeftPane(UINT id) override { return m.CreateLeftPane(id); }
    HRESULT SetLeftPaneSize(WORD size) override { return m.SetLeftPaneSize(size); }
    HRESULT CreateTopPane(UINT id) override { return m.CreateLeftPane(id); }
    HRESULT SetTopPaneSize(WORD size) override { return m.SetLeftPaneSize(size); }
    HRESULT CreateRightPane(UINT id) override { return m.CreateRightPane(id); }
    HRESULT SetRightPaneSize(WORD) override { return m.IsAttached() ? S_OK : E_FAIL; }
    HRESULT CreateBottomPane(UINT id) override { return m.CreateRightPane(id); }
    HRESULT SetBottomPaneSize(WORD) override { return m.IsAttached() ? S_OK : E_FAIL; }
    HRESULT SetContainer(CBaseUAppContainer* c) override { return m.SetContainer(c); }
    HRESULT MakePanesEven() override { return m.MakePanesEven(); }
    HRESULT MakePanesEven2() override { return m.MakePanesEven(); }
    HRESULT SetPersistence(const std::string& section) override { return m.SetPersistence(section); }

private:
    CoSvcSplitterCtrl& m;
};

CoSvcSplitterCtrl::CoSvcSplitterCtrl() : m_xSplitter(std::make_unique<XSplitterCls>(*this)) {}

CoSvcSplitterCtrl::~CoSvcSplitterCtrl() { CleanUp(); }

HRESULT CoSvcSplitterCtrl::QueryInterface(const GUID& iid, void** out) {
    if (out && iid == IID_ISplitter) {
        *out = static_cast<ISplitter*>(m_xSplitter.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

ISplitter* CoSvcSplitterCtrl::GetSplitterInterface() { return m_xSplitter.get(); }

HRESULT CoSvcSplitterCtrl::AttachControl(QWidget* parent, int id) {
    if (IsAttached()) return E_FAIL;
    // The base class attaches first, since Initialize reads its style and size from the attached
    // widget.
    if (FAILED(SvcSoftControl::AttachControl(parent, id))) return E_FAIL;
    if (!Initialize()) {
        SvcSoftControl::UnattachWindow();
        return E_FAIL;
    }
    return S_OK;
}

// A dialog's item gets the same panes as a page's: a splitter without them
// could do nothing.
HRESULT CoSvcSplitterCtrl::AttachControl(QDialog* parent, int id) {
    // The cast picks the QWidget overload; without it this function would call itself without end.
    return AttachControl(static_cast<QWidget*>(parent), id);
}

bool CoSvcSplitterCtrl::Initialize() {
    QWidget* item = Widget();
    // The WS_EX_DLGMODALFRAME bit of the item serves as the direction flag: set means one pane
    // above the other, clear means side by side.
    m_rows = (item->property("ctrlExStyle").toUInt() & WS_EX_DLGMODALFRAME) ? TRUE : FALSE;
    m_splitter = new QSplitter(m_rows ? Qt::Vertical : Qt::Horizontal, item);
    // Keeps a drag from collapsing a pane to nothing below its minimum size.
    m_splitter->setChildrenCollapsible(false);
    m_splitter->setGeometry(item->rect());
    tqlTraceDlg::PostMsgWithFilter(TRACE_SPLITTER, ">Init");
    for (auto& holder : m_holders) {
        holder = new QWidget(m_splitter);
        holder->resize(20, 20);
        holder->installEventFilter(this);  // the pane's page fills its holder
        m_splitter->addWidget(holder);
    }
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] {
        // SetFirstPane saves once itself when it is done, so a move it causes is not saved here as
        // well.
        if (!m_laying) SavePosition();
    });
    m_splitter->show();
    tqlTraceDlg::PostMsgWithFilter(TRACE_SPLITTER, "Init>");
    return true;
}

void CoSvcSplitterCtrl::CleanUp() {
    // Makes a second call harmless, as when the destructor runs after UnattachWindow.
    if (!IsAttached()) return;
    // The views go before the splitter because their windows were created inside its holders.
    m_first.reset();
    m_second.reset();
    delete m_splitter.data();
    SvcSoftControl::UnattachWindow();
}

HRESULT CoSvcSplitterCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    CleanUp();
    return S_OK;
}

HRESULT CoSvcSplitterCtrl::SetDataSource(IDataPublisher* publisher, UINT) {
    if (!IsAttached()) return E_FAIL;
    // The reference passed in is given back at once, although the answer is E_NOTIMPL.
    if (publisher) publisher->Release();  // binds nothing
    return E_NOTIMPL;
}

HRESULT CoSvcSplitterCtrl::SetValue(const char* text) {
    if (!IsAttached()) return E_FAIL;
    Widget()->setWindowTitle(plat::ToQString(text ? text : ""));
    return S_OK;
}

HRESULT CoSvcSplitterCtrl::GetToolTipText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    text = "CSplitter";
    return E_NOTIMPL;
}

HRESULT CoSvcSplitterCtrl::GetWindowText(std::string& text) {
    if (!IsAttached()) return E_FAIL;
    // Returns the title stored by SetValue. The text is filled in even though the result is
    // E_NOTIMPL.
    text = plat::FromQString(Widget()->windowTitle());
    return E_NOTIMPL;
}

HRESULT CoSvcSplitterCtrl::SetResourceInstance(HINSTANCE module) {
    // Works before attachment too; LoadPane fails until a module has been set.
    m_module = module;
    return E_NOTIMPL;
}

HRESULT CoSvcSplitterCtrl::HelpHitTest(DWORD* helpId, int, int) {
    if (!IsAttached()) return E_FAIL;
    if (helpId) *helpId = 0;
    return E_NOTIMPL;
}

HRESULT CoSvcSplitterCtrl::SetContainer(CBaseUAppContainer* container) {
    if (!IsAttached()) return E_FAIL;
    m_container = container;
    return S_OK;
}

HRESULT CoSvcSplitterCtrl::SetPersistence(const std::string& section) {
    if (!IsAttached()) return E_FAIL;
    m_section = section;
    return S_OK;
}

HRESULT CoSvcSplitterCtrl::CreateLeftPane(UINT dialogId) {
    if (!IsAttached()) return E_FAIL;
    return LoadPane(m_first, m_holders[0], dialogId);
}

HRESULT CoSvcSplitterCtrl::CreateRightPane(UINT dialogId) {
    if (!IsAttached()) return E_FAIL;
    return LoadPane(m_second, m_holders[1], dialogId);
}

// Creates the pane's view on the first call and reuses it for later dialogs. Only a missing module
// or container is an error; without a holder, or when the view cannot be created, the result is
// still S_OK and the pane stays empty.
HRESULT CoSvcSplitterCtrl::LoadPane(std::unique_ptr<CSoftView>& pane, QWidget* holder, UINT dialogId) {
    if (!m_module || !m_container) return E_FAIL;
    if (!holder) return S_OK;
    if (!pane) {
        pane = std::make_unique<CSoftView>();
        if (!pane->Create(holder, holder->rect())) {
            // Dropped so that the next call tries to create the view again.
            pane.reset();
            return S_OK;
        }
    }
    pane->SetModuleInstance(m_module);
    pane->SetUApp(m_container);
    // A new serial number each time: the template is loaded again even when
    // the dialog is the same.
    pane->ChangeDialog(dialogId, m_paneCount++, TRUE);
    if (QWidget* w = pane->GetWindow()) w->setGeometry(holder->rect());
    return S_OK;
}

int CoSvcSplitterCtrl::FirstPaneSize() const {
    if (!m_splitter || m_splitter->sizes().isEmpty()) return 0;
    return m_splitter->sizes().first();
}

void CoSvcSplitterCtrl::SetFirstPane(int ideal, int minimum) {
    if (!m_splitter) return;
    m_laying = true;
    // The minimum applies only along the split direction; across it the pane stays free.
    m_holders[0]->setMinimumSize(m_rows ? QSize(0, minimum) : QSize(minimum, 0));
    int total = m_rows ? m_splitter->height() : m_splitter->width();
    // The divider takes its share first: a width of 400 with a handle of 5 leaves 395, so an ideal
    // of 195 gives the second pane 200.
    total -= m_splitter->handleWidth();
    m_splitter->setSizes({ideal, std::max(0, total - ideal)});
    m_laying = false;
    if (m_loaded) SavePosition();
}

HRESULT CoSvcSplitterCtrl::SetLeftPaneSize(WORD size) {
    if (!IsAttached()) return E_FAIL;
    // Requests before the first layout are dropped, not kept for later; a size of 0 means no
    // change.
    if (!m_splitter || !m_layoutDone || size == 0) return S_OK;
    // Below 5 there is nothing left for the pane (rather than a wrapped size).
    int ideal = std::max(0, static_cast<int>(size) - 5);
    // The minimum never exceeds the size asked for, so a small request is not widened by it: 3
    // gives 0 for both.
    SetFirstPane(ideal, std::min(ideal, kMinimumPane));
    return S_OK;
}

HRESULT CoSvcSplitterCtrl::MakePanesEven() {
    if (!IsAttached()) return E_FAIL;
    if (!m_splitter || !m_layoutDone) return E_FAIL;
    if (!Widget()->isVisible()) {
        // An item not yet visible has no reliable size to halve, so the request waits for a resize
        // in OnSize. There a saved position is preferred to the even split.
        m_pending = TRUE;
        return S_OK;
    }
    int extent = m_rows ? Widget()->height() : Widget()->width();
    // Half the extent less 5: a width of 400 gives 195.
    int w = extent / 2 - 5;
    SetFirstPane(w, std::min(w, kMinimumPane));
    m_pending = FALSE;
    return S_OK;
}

void CoSvcSplitterCtrl::OnSize() {
    if (!m_splitter) return;
    QWidget* item = Widget();
    m_splitter->setGeometry(item->rect());
    tqlTraceDlg::PostMsgWithFilter(TRACE_SPLITTER, ">Size");
    // Runs for the first non-empty size and again while an even split is pending. Other resizes
    // only fit the splitter to the item and leave the division to Qt.
    if (m_pending || (!m_layoutDone && item->width() > 0 && item->height() > 0)) {
        int w = PersistedPosition();
        int extent = m_rows ? item->height() : item->width();
        // -1 means that no position is saved or no section is set.
        if (w == -1) w = extent / 2 - 5;
        SetFirstPane(w, kMinimumPane);
        m_layoutDone = TRUE;
        // A resize while still hidden keeps the request pending, so the layout is done once more
        // when the item is visible.
        if (item->isVisible()) m_pending = FALSE;
    }
    tqlTraceDlg::PostMsgWithFilter(TRACE_SPLITTER, "Size>");
}

int CoSvcSplitterCtrl::PersistedPosition() {
    if (m_section.empty()) return -1;
    std::string ini;
    GetINIFileName(ini);
    // Allows saving from now on, even if nothing was stored. Until the INI file has been consulted
    // SavePosition does nothing, so a default layout cannot overwrite the stored position.
    m_loaded = TRUE;
    return plat::ProfileIntIn(m_section.c_str(), "SPLITTER_POS", -1, -1, 1 << 16, ini.c_str());
}

void CoSvcSplitterCtrl::SavePosition() {
    if (m_section.empty() || !m_loaded) return;
    std::string ini;
    GetINIFileName(ini);
    // Stores the size the splitter really gave the first pane, which can differ from the one
    // requested.
    WritePrivateProfileString(m_section.c_str(), "SPLITTER_POS", std::to_string(FirstPaneSize()).c_str(),
                              ini.c_str());
}

bool CoSvcSplitterCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Resize) return false;
    if (watched == Widget()) {
        OnSize();
    } else if (watched == m_holders[0] || watched == m_holders[1]) {
        // A holder changes size with every drag as well as with the item, and its page has to
        // follow. Returning false below lets Qt handle the resize too.
        CSoftView* pane = watched == m_holders[0] ? m_first.get() : m_second.get();
        if (pane && pane->GetWindow()) pane->GetWindow()->setGeometry(static_cast<QWidget*>(watched)->rect());
    }
    return false;
}
