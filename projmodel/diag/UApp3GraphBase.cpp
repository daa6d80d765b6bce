/*
 * Keeps the two windows of a graph node, the graph window and the variables popup, and makes each
 * on request. Both are held through QPointer, which turns null when the widget is destroyed, so a
 * null pointer means that the next request builds a new one. The graph window also reports back
 * through a callback that clears its pointer.
 */
#include "projmodel/diag/UApp3GraphBase.h"

#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/diag/GraphWindow.h"

#include <QApplication>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <QWidget>

#include <map>

namespace {
// The program's main window, which owns the node's windows; null without one.
QWidget* MainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->inherits("QMainWindow")) return w;
    return nullptr;
}
}  // namespace

UApp3GraphBase::UApp3GraphBase(CUApp* uapp, CSoftView* view, HINSTANCE resources)
    : UAppNodeBase(uapp, view, resources) {
    SetNodeID(idGraph);
}

UApp3GraphBase::~UApp3GraphBase() {
    // The window's callback captures this node, so the window is closed while the node's members
    // still exist.
    if (!m_pGraphWindow.isNull()) m_pGraphWindow->close();
    ClosePopups();
}

GraphWindow* UApp3GraphBase::OnCreateGraphWindow() {
    if (!m_pGraphWindow.isNull()) return m_pGraphWindow.data();
    // Widgets cannot exist without a QApplication; callers must expect null here.
    if (!QApplication::instance()) return nullptr;
    // The main window owns it, so it stays above the program; without one it stands alone.
    m_pGraphWindow = new GraphWindow(MainWindow(), [this] { UnhookGraphWindow(); });
    return m_pGraphWindow.data();
}

void UApp3GraphBase::UnhookGraphWindow() { m_pGraphWindow.clear(); }

namespace {

// The registry's parameters by their dotted names, grouped by object; an
// entry drags its name as text into a custom-variable box.
constexpr int kParameter = 4;  // node type of a parameter id

class VariablesPopup : public QWidget {
public:
    VariablesPopup(QWidget* owner, IRegistry* reg) : QWidget(owner, Qt::Tool) {
        // Closing destroys the popup, so the next request builds it again with a freshly read
        // tree.
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowTitle("Select Variables From Tree");
        auto* layout = new QVBoxLayout(this);
        m_tree = new QTreeWidget(this);
        m_tree->setHeaderHidden(true);
        m_tree->setDragEnabled(true);
        m_tree->setDragDropMode(QAbstractItemView::DragOnly);
        layout->addWidget(m_tree);
        Fill(reg);
        resize(320, 480);
    }
    QTreeWidget* Tree() const { return m_tree; }

private:
    void Fill(IRegistry* reg) {
        IKor3Variables* vars = nullptr;
        // Without a registry or its variables the tree simply stays empty. Past this line the
        // interface is held until the Release below, so the loop must not return early.
        if (!reg || FAILED(reg->GetZentarVariables(&vars)) || !vars) return;
        std::map<std::string, QTreeWidgetItem*> groups;
        const RegistryIdType root[5] = {0, 0, 0, 0, 0};
        int handle = 0, depth = 0;
        // The walk stops at the first result other than S_OK, success codes such as S_FALSE
        // included.
        for (HRESULT r = vars->GetFirstVarHandle(handle, depth, root, 0, 0, -1); r == S_OK;
             r = vars->GetNextVarHandle(handle, depth)) {
            RegistryTypeEnum type{};
            TqlVariant name;
            if (vars->GetVarHandleNodeType(handle, type) != S_OK || static_cast<int>(type) != kParameter ||
                FAILED(vars->GetVariableName(handle, name)))
                continue;
            const std::string text = name.GetText();
            // "A.B" goes under the group "A". A name without a dot makes find give npos, so the
            // whole name becomes its own group.
            const std::string group = text.substr(0, text.find('.'));
            // A reference into the map: a new group starts as null, and assigning parent stores
            // the item for later names.
            QTreeWidgetItem*& parent = groups[group];
            if (!parent) {
                parent = new QTreeWidgetItem(m_tree, QStringList(QString::fromStdString(group)));
                // Enabled alone, so a group heading can be neither selected nor dragged; the
                // entries keep their default flags, which allow both.
                parent->setFlags(Qt::ItemIsEnabled);
            }
            new QTreeWidgetItem(parent, QStringList(QString::fromStdString(text)));
        }
        vars->Release();
        m_tree->sortItems(0, Qt::AscendingOrder);
    }
    QTreeWidget* m_tree = nullptr;
};

}  // namespace

int UApp3GraphBase::OnPopUpVariables() {
    if (!QApplication::instance()) return 0;
    // A popup that still exists is shown again as it is, without refilling its tree.
    if (m_pPopup.isNull()) {
        m_pPopup = new VariablesPopup(MainWindow(), _GetRegistryInterface());
    }
    m_pPopup->show();
    m_pPopup->raise();
    return m_pPopup->isVisible() ? 1 : 0;
}

void UApp3GraphBase::DisplayPopups() {
    // Shows an existing popup again but does not create one.
    if (!m_pPopup.isNull()) m_pPopup->show();
}

void UApp3GraphBase::ClosePopups() {
    if (!m_pPopup.isNull()) m_pPopup->close();
}

GraphWindow* UApp3GraphBase::GetGraphWindow() const { return m_pGraphWindow.data(); }

QWidget* UApp3GraphBase::GetVariablesPopup() const { return m_pPopup.data(); }
