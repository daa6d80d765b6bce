/*
 * Runs a tab control whose pages are soft views living as child windows of the QTabBar itself. A
 * page has a logical number, its index in m_views and the tables beside it, and while shown also a
 * physical tab, its index in m_tabOrder, which maps back to the logical number. LoadDialog needs
 * an attached bar and a container; it creates the view, gives it a tab and brings a page to the
 * front, and the later show, select and unload calls keep both numberings in step. m_changingTabs
 * is raised around the control's own changes to the bar, so that OnTabChanged answers just the
 * user's. A proxy style and accessibility classes adapt Qt to a bar that also contains the pages.
 */
#include "viewkit/CoSvcTabCtrl.h"

#include "platform/gui/qtext.h"
#include "platform/winstyles.h"
#include "viewkit/CSoftView.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QPointer>
#include <QProxyStyle>
#include <QStyleOption>
#include <QTabBar>
#include <QToolButton>

#include <algorithm>
#include <vector>

namespace {

// The pages of a tab control are windows inside its bar, which Qt's own
// accessible tab bar does not list: the bar of a tab control is told to
// assistive tools with its tabs and then its pages, so that a screen reader
// (or anything that walks the accessibility tree) reaches the page's fields.
constexpr const char* kSoftTabsProperty = "caldxSoftTabs";

// Stands for a position in the bar, not for a particular tab: once tab 0 is removed, the interface
// with index 0 describes the tab that was second. It has no QObject of its own, so it reaches the
// bar through a QPointer and turns invalid when the bar is gone or has too few tabs.
class TabItemAccessible final : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    TabItemAccessible(QTabBar* bar, int index) : m_bar(bar), m_index(index) {}
    bool isValid() const override { return m_bar && m_index < m_bar->count(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return m_bar ? m_bar->window()->windowHandle() : nullptr; }
    QList<QPair<QAccessibleInterface*, QAccessible::Relation>> relations(QAccessible::Relation) const override {
        return {};
    }
    QAccessibleInterface* focusChild() const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(m_bar.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    QString text(QAccessible::Text t) const override {
        if (!isValid() || t != QAccessible::Name) return {};
        // The mnemonic marks go, so "A&cceleration" is told as "Acceleration".
        return QString(m_bar->tabText(m_index)).remove(QLatin1Char('&'));
    }
    void setText(QAccessible::Text, const QString&) override {}
    QRect rect() const override {
        if (!isValid()) return {};
        const QRect r = m_bar->tabRect(m_index);
        // tabRect is relative to the bar, while assistive tools expect screen coordinates.
        return QRect(m_bar->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::PageTab; }
    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) return s;
        s.selectable = true;
        s.selected = m_bar->currentIndex() == m_index;
        s.disabled = !m_bar->isTabEnabled(m_index);
        s.invisible = !m_bar->isVisible() || !m_bar->isTabVisible(m_index);
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType t) override {
        return t == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }
    QStringList actionNames() const override { return {pressAction()}; }
    void doAction(const QString& name) override {
        // m_changingTabs is not raised here, so the change of tab reaches OnTabChanged and the
        // page is shown just as after a click.
        if (isValid() && name == pressAction()) m_bar->setCurrentIndex(m_index);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    QPointer<QTabBar> m_bar;
    int m_index;
};

// Lists the tabs first and the page windows after them: with 3 tabs and 3 pages, children 0 to 2
// are tabs and child 3 is the first page.
class SoftTabsAccessible final : public QAccessibleWidget {
public:
    explicit SoftTabsAccessible(QTabBar* bar) : QAccessibleWidget(bar, QAccessible::PageTabList) {}
    ~SoftTabsAccessible() override {
        // The tab interfaces have no object whose destruction would make Qt drop them, so the
        // bar's interface deletes those it registered.
        for (QAccessible::Id id : m_tabs) QAccessible::deleteAccessibleInterface(id);
    }
    int childCount() const override { return Bar()->count() + static_cast<int>(Pages().size()); }
    QAccessibleInterface* child(int index) const override {
        const int tabs = Bar()->count();
        if (index < 0) return nullptr;
        if (index < tabs) {
            // Interfaces are made on demand but without gaps, so that the position in m_tabs
            // equals the tab's index: asking for child 2 first makes 0, 1 and 2. The vector does
            // not shrink when tabs go; the surplus entries become valid again if the bar regains
            // that many tabs.
            while (static_cast<int>(m_tabs.size()) <= index)
                m_tabs.push_back(QAccessible::registerAccessibleInterface(
                    new TabItemAccessible(Bar(), static_cast<int>(m_tabs.size()))));
            return QAccessible::accessibleInterface(m_tabs[static_cast<size_t>(index)]);
        }
        const std::vector<QWidget*> pages = Pages();
        const size_t page = static_cast<size_t>(index - tabs);
        return page < pages.size() ? QAccessible::queryAccessibleInterface(pages[page]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface* child) const override {
        if (!child) return -1;
        // m_tabs can be longer than the bar after tabs were removed, hence the second bound.
        for (size_t i = 0; i < m_tabs.size() && static_cast<int>(i) < Bar()->count(); ++i)
            if (QAccessible::accessibleInterface(m_tabs[i]) == child) return static_cast<int>(i);
        const std::vector<QWidget*> pages = Pages();
        for (size_t i = 0; i < pages.size(); ++i)
            if (pages[i] == child->object()) return Bar()->count() + static_cast<int>(i);
        return -1;
    }

private:
    QTabBar* Bar() const { return static_cast<QTabBar*>(widget()); }
    // The page windows: the bar's own children but its scroll arrows.
    std::vector<QWidget*> Pages() const {
        std::vector<QWidget*> out;
        // Direct children are enough, since the fields inside a page are listed by the page's own
        // interface.
        for (QWidget* w : Bar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!w->isWindow() && !qobject_cast<QToolButton*>(w)) out.push_back(w);
        return out;
    }
    mutable std::vector<QAccessible::Id> m_tabs;
};

QAccessibleInterface* SoftTabsFactory(const QString& className, QObject* object) {
    // Qt offers the factory objects of other classes too, and bars that belong to no tab control.
    // Null leaves those to Qt's other factories.
    if (className != QLatin1String("QTabBar") || !object || !object->property(kSoftTabsProperty).toBool())
        return nullptr;
    return new SoftTabsAccessible(static_cast<QTabBar*>(object));
}

// The bar of a tab control holds its pages below its row of tabs, so it is
// as large as the whole control, often taller than wide. The style places a
// bar's scroll arrows (and the marks of tabs cut at its ends) by the bar's
// rectangle, taking a bar taller than wide for one with its tabs down the
// side: the arrows then sit below each other at the bottom of the page, and
// the row of tabs is scrolled out of sight. They are placed for the row of
// tabs.
class TabRowStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    QRect subElementRect(SubElement element, const QStyleOption* option, const QWidget* widget) const override {
        const auto* bar = qobject_cast<const QTabBar*>(widget);
        const bool rowElement = element == SE_TabBarScrollLeftButton || element == SE_TabBarScrollRightButton ||
                                element == SE_TabBarTearIndicatorLeft || element == SE_TabBarTearIndicatorRight;
        if (!bar || !option || !rowElement) return QProxyStyle::subElementRect(element, option, widget);
        // For a bar 300 wide and 200 high with tabs 24 deep, the row is 300 by 24. The base style
        // then sees a wide bar and places the arrows side by side.
        const QRect row = RowOf(*bar, option->rect);
        if (row == option->rect) return QProxyStyle::subElementRect(element, option, widget);
        // The style places them from the rectangle's origin.
        const QRect at(QPoint(0, 0), row.size());
        QRect placed;
        if (const auto* tab = qstyleoption_cast<const QStyleOptionTab*>(option)) {
            // The option is const, so a copy takes the new rectangle. It is copied as a tab option
            // because a plain QStyleOption would lose fields such as the shape, which the base
            // style may look at.
            QStyleOptionTab copy(*tab);
            copy.rect = at;
            placed = QProxyStyle::subElementRect(element, &copy, widget);
        } else {
            QStyleOption copy(*option);
            copy.rect = at;
            placed = QProxyStyle::subElementRect(element, &copy, widget);
        }
        return placed.translated(row.topLeft());
    }

private:
    static bool Vertical(QTabBar::Shape shape) {
        return shape == QTabBar::RoundedWest || shape == QTabBar::RoundedEast || shape == QTabBar::TriangularWest ||
               shape == QTabBar::TriangularEast;
    }
    // The part of the bar's rectangle that its row of tabs takes.
    static QRect RowOf(const QTabBar& bar, const QRect& all) {
        const bool vertical = Vertical(bar.shape());
        // The tabs are laid out by now: the arrows are placed last.
        int depth = 0;
        for (int i = 0; i < bar.count(); ++i) {
            const QRect tab = bar.tabRect(i);  // empty for a hidden tab
            // The deepest tab counts, as tabs of one row can differ in size. For a bar at the side
            // the depth runs across, so it is the width.
            depth = std::max(depth, vertical ? tab.width() : tab.height());
        }
        // Without a visible tab there is no row to measure. Returning the full rectangle makes
        // subElementRect fall back to the plain style.
        if (depth <= 0) return all;
        switch (bar.shape()) {
        case QTabBar::RoundedSouth:
        case QTabBar::TriangularSouth:
            // bottom() is the last line inside the rectangle, hence the + 1: with top 0, height
            // 200 and depth 24 the row starts at 199 + 1 - 24 = 176. The std::min keeps the row
            // within the bar.
            return QRect(all.left(), all.bottom() + 1 - std::min(depth, all.height()), all.width(), std::min(depth, all.height()));
        case QTabBar::RoundedWest:
        case QTabBar::TriangularWest: return QRect(all.left(), all.top(), std::min(depth, all.width()), all.height());
        case QTabBar::RoundedEast:
        case QTabBar::TriangularEast:
            return QRect(all.right() + 1 - std::min(depth, all.width()), all.top(), std::min(depth, all.width()), all.height());
        default: return QRect(all.left(), all.top(), all.width(), std::min(depth, all.height()));
        }
    }
};

// One style for the bars of all tab controls, on the application's own.
QStyle* TabRowStyleFor() {
    // The application owns the style, and the QPointer turns null when it is deleted, so a later
    // call makes a new one instead of returning a dead pointer.
    static QPointer<QStyle> style;
    if (!style) {
        // QProxyStyle takes ownership of a style object it is given. Passing the name lets it
        // create a base style of its own and leaves the application's alone.
        style = new TabRowStyle(QApplication::style()->name());
        // QWidget::setStyle does not take ownership, so the style needs this parent.
        style->setParent(qApp);
    }
    return style;
}

}  // namespace

// The ITab face that QueryInterface and GetTabInterface hand out; it forwards to the control.
// AddRef and Release count nothing: the object belongs to the control, and a pointer to it is dead
// once the control is destroyed.
class CoSvcTabCtrl::XTabCls final : public ITab {
public:
    explicit XTabCls(CoSvcTabCtrl& o) : m(o) {}
    HRESULT QueryInterface(const GUID& iid, void** out) override { return m.QueryInterface(iid, out); }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT LoadDialog(UINT id, const std::string& caption, UINT context) override {
        return m.LoadDialog(id, caption, context);
    }
    HRESULT UnloadDialog(UINT page) override { return m.UnloadDialog(page); }
    HRESULT SetContainer(CBaseUAppContainer* c) override { return m.SetContainer(c); }
    HRESULT SelectLogicalPage(WORD page) override { return m.SelectLogicalPage(page); }
    HRESULT CleanUp() override { return m.CleanUp(); }
    HRESULT ShowLogicalPage(WORD page, BOOL show) override { return m.ShowLogicalPage(page, show); }
    HRESULT EnableLogicalPage(WORD page, BOOL enable) override { return m.EnableLogicalPage(page, enable); }
    HRESULT GetCurSel(int* tab) override { return m.GetCurSel(tab); }

private:
    CoSvcTabCtrl& m;
};

CoSvcTabCtrl::CoSvcTabCtrl() : m_xTab(std::make_unique<XTabCls>(*this)) {}

CoSvcTabCtrl::~CoSvcTabCtrl() {
    // m_dialogs holds plain pointers to the views that m_views owns, so it is emptied first.
    m_dialogs.clear();
    m_views.clear();
}

HRESULT CoSvcTabCtrl::QueryInterface(const GUID& iid, void** out) {
    if (out && iid == IID_ITab) {
        *out = static_cast<ITab*>(m_xTab.get());
        return S_OK;
    }
    return SvcSoftControl::QueryInterface(iid, out);
}

ITab* CoSvcTabCtrl::GetTabInterface() { return m_xTab.get(); }

bool CoSvcTabCtrl::AcceptsWidget(QWidget* w) const { return qobject_cast<QTabBar*>(w) != nullptr; }
QTabBar* CoSvcTabCtrl::Bar() const { return qobject_cast<QTabBar*>(GetWindow()); }

void CoSvcTabCtrl::OnAttached() {
    // The static makes the installation happen once, at the first attached tab control, however
    // many follow.
    static const bool installed = (QAccessible::installFactory(&SoftTabsFactory), true);
    (void)installed;
    // SoftTabsFactory tests this property, so it has to be set before the bar's interface is asked
    // for again.
    Bar()->setProperty(kSoftTabsProperty, true);
    // The bar was told to assistive tools as it was made, before it became
    // this control's: that account goes, and the next one lists the pages.
    if (QAccessible::isActive())
        if (QAccessibleInterface* told = QAccessible::queryAccessibleInterface(Bar());
            told && !dynamic_cast<SoftTabsAccessible*>(told))
            QAccessible::deleteAccessibleInterface(QAccessible::uniqueId(told));
    Bar()->setStyle(TabRowStyleFor());
    Bar()->setDrawBase(true);
    Bar()->setExpanding(false);
    connect(Bar(), &QTabBar::currentChanged, this, &CoSvcTabCtrl::OnTabChanged);
}

void CoSvcTabCtrl::OnDetaching() {
    if (Widget()) disconnect(Widget(), nullptr, this, nullptr);
}

bool CoSvcTabCtrl::OnWidgetEvent(QObject* watched, QEvent* event) {
    // The shown page follows the control's size.
    if (watched == Widget() && event->type() == QEvent::Resize && m_current >= 0) {
        // Just the current page is resized here. Hidden pages miss the change and get their
        // geometry in RedrawPhysicalPage when they come to the front.
        m_views[static_cast<size_t>(m_current)]->GetWindow()->setGeometry(DisplayArea());
    }
    return false;
}

// The user picked a tab: show its page.
void CoSvcTabCtrl::OnTabChanged(int tab) {
    // A tab of -1 is what the bar reports when it has no current tab left.
    if (m_changingTabs || tab < 0) return;
    ChangeToPhysicalPage(tab);
}

HRESULT CoSvcTabCtrl::UnattachWindow() {
    if (!IsAttached()) return E_FAIL;
    // The pages have to go while the bar is still attached, so CleanUpPages itself calls the base
    // class's UnattachWindow as its last step.
    CleanUpPages(true);
    return S_OK;
}

HRESULT CoSvcTabCtrl::SetDataSource(IDataPublisher* publisher, UINT) {
    if (publisher) publisher->Release();  // binds nothing
    return E_NOTIMPL;
}

HRESULT CoSvcTabCtrl::GetToolTipText(std::string& text) {
    text = "CTab";
    return E_NOTIMPL;
}

HRESULT CoSvcTabCtrl::SetResourceInstance(HINSTANCE module) {
    // LoadDialog passes the module to a view as it creates it, so a change here affects pages
    // created later and not the existing ones.
    m_module = module;
    return S_OK;
}

HRESULT CoSvcTabCtrl::HelpHitTest(DWORD* helpId, int, int) {
    if (helpId) *helpId = 0;
    return E_NOTIMPL;
}

HRESULT CoSvcTabCtrl::SetContainer(CBaseUAppContainer* container) {
    m_container = container;
    return S_OK;
}

// The client area below the row of tabs.
QRect CoSvcTabCtrl::DisplayArea() const {
    QTabBar* bar = Bar();
    if (!bar) return {};
    int top = bar->count() ? bar->tabRect(0).bottom() + 1 : bar->fontMetrics().height() + 8;
    return QRect(0, top, bar->width(), std::max(0, bar->height() - top));
}

// Gives -1 for a hidden page, which keeps its logical number but has no tab.
int CoSvcTabCtrl::TabOf(UINT page) const {
    for (size_t i = 0; i < m_tabOrder.size(); ++i)
        if (m_tabOrder[i] == page) return static_cast<int>(i);
    return -1;
}

// A dialog id that is already loaded keeps its page: the template is loaded again with the new
// context, and the caption passed in is ignored. A new id is appended, so existing pages keep
// their numbers.
HRESULT CoSvcTabCtrl::LoadDialog(UINT dialogId, const std::string& caption, UINT context) {
    if (!IsAttached()) return E_FAIL;
    // The lock is recursive because the methods called below take it again; with a plain mutex
    // this thread would block itself.
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (!m_container) return E_FAIL;
    CSoftView* view = nullptr;
    if (auto it = m_dialogs.find(dialogId); it != m_dialogs.end()) {
        view = it->second;
    } else {
        UINT page = static_cast<UINT>(m_views.size());
        auto created = std::make_unique<CSoftView>(dialogId);
        created->SetModuleInstance(m_module);
        created->SetUApp(m_container);
        // Nothing has been entered in the tables yet, so a failure here destroys the view and
        // leaves them equally long.
        if (!created->Create(Bar(), QRect(), WS_CHILD | WS_VISIBLE, kFirstPageId + page)) return E_FAIL;
        view = created.get();
        m_views.push_back(std::move(created));
        m_shown.push_back(1);
        m_enabled.push_back(1);
        m_captions.push_back(caption);
        m_dialogs[dialogId] = view;
        AddLogicalPageToControl(page, true);
        // The step before has put the new page in front; this returns to page 0. If page 0 is
        // hidden the call fails, and the new page stays current.
        SelectLogicalPage(0);
    }
    view->ChangeDialog(dialogId, context, TRUE);
    // The page's window is made again for the template: back into the display area.
    if (QWidget* w = view->GetWindow()) {
        w->setGeometry(DisplayArea());
        // A view found by its dialog id comes without its page number, which is needed to decide
        // whether the remade window may be visible.
        size_t page = 0;
        while (page < m_views.size() && m_views[page].get() != view) ++page;
        w->setVisible(static_cast<int>(page) == m_current);
    }
    return S_OK;
}

BOOL CoSvcTabCtrl::AddLogicalPageToControl(UINT page, bool select) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    QTabBar* bar = Bar();
    CSoftView* view = m_views[page].get();
    // Tabs stay sorted by logical page. With pages 0 and 2 on show, page 1 goes in at position 1,
    // so a page that was hidden returns to its old place.
    size_t at = 0;
    while (at < m_tabOrder.size() && m_tabOrder[at] <= page) ++at;
    // Inserting the first tab makes the bar emit currentChanged, at a moment when m_tabOrder does
    // not list the tab yet.
    m_changingTabs = true;
    int tab = bar->insertTab(static_cast<int>(at), plat::ToQString(m_captions[page]));
    m_changingTabs = false;
    if (tab < 0) return FALSE;
    m_tabOrder.insert(m_tabOrder.begin() + static_cast<long>(at), page);
    bar->setTabData(tab, page);
    QWidget* w = view->GetWindow();
    // Done after the insertion, because DisplayArea can measure a real tab from now on, where it
    // had to estimate for an empty bar.
    w->setGeometry(DisplayArea());
    if (select) {
        if (m_current >= 0 && m_current != static_cast<int>(page))
            m_views[static_cast<size_t>(m_current)]->GetWindow()->hide();
        m_current = static_cast<int>(page);
        m_changingTabs = true;
        bar->setCurrentIndex(tab);
        m_changingTabs = false;
        w->show();
    } else {
        w->hide();
    }
    m_shown[page] = 1;
    return TRUE;
}

HRESULT CoSvcTabCtrl::SelectLogicalPage(WORD page) {
    if (!IsAttached()) return E_FAIL;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_views.empty()) return E_FAIL;
    // Selecting the current page again succeeds without redrawing. A hidden page or a number out
    // of range fails below and leaves the selection unchanged.
    if (static_cast<int>(page) == m_current) return S_OK;
    if (page >= m_views.size() || !m_shown[page]) return E_FAIL;
    int tab = TabOf(page);
    if (tab < 0) return E_FAIL;
    ChangeToPhysicalPage(tab);
    return S_OK;
}

void CoSvcTabCtrl::ChangeToPhysicalPage(int tab) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (tab < 0 || tab >= static_cast<int>(m_tabOrder.size())) return;
    m_changingTabs = true;
    Bar()->setCurrentIndex(tab);
    m_changingTabs = false;
    // m_current still names the old page here; RedrawPhysicalPage overwrites it with the new one,
    // so the old page has to be hidden before that call.
    if (m_current >= 0) m_views[static_cast<size_t>(m_current)]->GetWindow()->hide();
    RedrawPhysicalPage(tab);
}

// Shows the page of a tab and records it as current. The tab is not checked here: callers pass an
// index that is valid in m_tabOrder. Hiding the page shown before is also left to them.
void CoSvcTabCtrl::RedrawPhysicalPage(int tab) {
    UINT page = m_tabOrder[static_cast<size_t>(tab)];
    QWidget* w = m_views[page]->GetWindow();
    w->show();
    w->setGeometry(DisplayArea());
    w->update();
    m_current = static_cast<int>(page);
    // ShowPage comes here without having set the bar's tab. After a removal the bar may have
    // picked another neighbour than the control did, and this brings the two together.
    m_changingTabs = true;
    Bar()->setCurrentIndex(tab);
    m_changingTabs = false;
}

// Takes away just the tab; the view and its table entries stay, so the page can be shown again.
// The signal is muted because m_tabOrder still lists the old tab while the bar removes it.
void CoSvcTabCtrl::RemoveTab(int tab) {
    m_changingTabs = true;
    Bar()->removeTab(tab);
    m_changingTabs = false;
    m_tabOrder.erase(m_tabOrder.begin() + tab);
}

HRESULT CoSvcTabCtrl::ShowLogicalPage(WORD page, BOOL show) {
    if (!IsAttached()) return E_FAIL;
    return ShowPage(page, show) ? S_OK : E_FAIL;
}

// Hiding a page removes its tab but not its view, and the logical numbers of the others do not
// move. Showing it again also selects it.
BOOL CoSvcTabCtrl::ShowPage(UINT page, BOOL show) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_views.empty() || page >= m_views.size()) return FALSE;
    if (m_shown[page] == show) return TRUE;
    if (show) {
        AddLogicalPageToControl(page, true);
        m_views[page]->GetWindow()->update();
    } else {
        int tab = TabOf(page);
        if (tab < 0) return FALSE;
        if (m_current == static_cast<int>(page)) {
            // The neighbour on the left takes over, or the one on the right when the first tab
            // goes. With pages 0, 2 and 5 on show, hiding 5 selects 2, and hiding 0 also selects
            // 2. Hiding the last remaining page leaves -1, no current page. The choice is made
            // before RemoveTab shifts m_tabOrder.
            int next = -1;
            if (tab == 0) next = m_tabOrder.size() > 1 ? static_cast<int>(m_tabOrder[1]) : -1;
            else next = static_cast<int>(m_tabOrder[static_cast<size_t>(tab - 1)]);
            m_views[page]->GetWindow()->hide();
            if (next >= 0) m_views[static_cast<size_t>(next)]->GetWindow()->show();
            RemoveTab(tab);
            m_current = next;
        } else {
            RemoveTab(tab);
        }
    }
    m_shown[page] = show ? 1 : 0;
    // The tab is looked up afresh, since a removal may have moved it; m_current is a logical
    // number and stays right.
    if (m_current >= 0) RedrawPhysicalPage(TabOf(static_cast<UINT>(m_current)));
    return TRUE;
}

HRESULT CoSvcTabCtrl::EnableLogicalPage(WORD page, BOOL enable) {
    if (!IsAttached()) return E_FAIL;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_views.empty() || page >= m_views.size()) return E_FAIL;
    m_enabled[page] = enable ? 1 : 0;
    m_views[page]->GetWindow()->setEnabled(enable != FALSE);  // the tab stays selectable
    return S_OK;
}

HRESULT CoSvcTabCtrl::UnloadDialog(UINT page) {
    if (!IsAttached()) return E_FAIL;
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (m_views.empty() || page >= m_views.size()) return E_FAIL;
    // Hiding comes first, while the numbering is still intact, so that the tab goes and a
    // neighbour becomes current. From here on m_current does not name this page.
    if (m_shown[page]) ShowPage(page, FALSE);
    for (auto it = m_dialogs.begin(); it != m_dialogs.end();) {
        // The entries must go before the view is destroyed, or a later LoadDialog with this id
        // would find a dead pointer.
        it = it->second == m_views[page].get() ? m_dialogs.erase(it) : std::next(it);
    }
    m_views[page]->CleanUp();
    m_views.erase(m_views.begin() + page);
    m_shown.erase(m_shown.begin() + page);
    m_enabled.erase(m_enabled.begin() + page);
    m_captions.erase(m_captions.begin() + page);
    // Later pages move down one number everywhere, so that tabs, views and
    // the tables keep agreeing.
    for (size_t t = 0; t < m_tabOrder.size(); ++t) {
        // Unloading page 1 of 0, 1, 2 and 3 turns 2 and 3 into 1 and 2, here and in the data of
        // their tabs.
        if (m_tabOrder[t] > page) {
            --m_tabOrder[t];
            Bar()->setTabData(static_cast<int>(t), m_tabOrder[t]);
        }
    }
    for (size_t p = page; p < m_views.size(); ++p) {
        // The window ids were given as kFirstPageId plus the page number at creation, so they move
        // down as well.
        if (QWidget* w = m_views[p]->GetWindow()) w->setProperty("ctrlId", kFirstPageId + static_cast<int>(p));
    }
    // With page 3 current, unloading page 1 makes it page 2.
    if (m_current > static_cast<int>(page)) --m_current;
    return S_OK;
}

HRESULT CoSvcTabCtrl::CleanUp() {
    if (!IsAttached()) return E_FAIL;
    CleanUpPages(false);
    return S_OK;
}

// Tabs go before views, with the signal muted, because the bar picks a new current tab as they are
// removed and OnTabChanged would bring pages to the front that are about to go. With false the
// control stays attached and keeps its container, so LoadDialog can start again at page 0.
void CoSvcTabCtrl::CleanUpPages(bool unsubclass) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    if (QTabBar* bar = Bar()) {
        m_changingTabs = true;
        while (bar->count()) bar->removeTab(0);
        m_changingTabs = false;
    }
    for (auto& v : m_views) v->CleanUp();
    m_dialogs.clear();
    m_views.clear();
    m_shown.clear();
    m_enabled.clear();
    m_captions.clear();
    m_tabOrder.clear();
    m_current = -1;
    // Last, because Bar() above depends on the attached window.
    if (unsubclass) SvcSoftControl::UnattachWindow();
}

// Gives the physical tab, not the logical page: with page 0 hidden, page 1 is reported as 0. A bar
// without tabs gives -1 and still S_OK.
HRESULT CoSvcTabCtrl::GetCurSel(int* tab) {
    if (!IsAttached() || !tab) return E_FAIL;
    *tab = Bar()->currentIndex();
    return S_OK;
}
