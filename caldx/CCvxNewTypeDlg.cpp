/*
 * Lets the user pick a template from a two-level tree. On opening, the listed templates whose
 * resource id stands in a fixed family table become rows under their family, each row carrying its
 * template's pointer. Selection changes enable or disable OK, and OK or a double click stores the
 * selected row's template and closes the dialog. With no template row, or a single one, the dialog
 * ends without asking. The list is borrowed and must outlive the dialog.
 */
#include "caldx/CCvxNewTypeDlg.h"

#include "appframe/QdMultiDocTemplate.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/resmodule.h"
#include "trace/Utils.h"

#include <QAbstractButton>
#include <QTreeWidget>

namespace {

constexpr int kTreeId = 37028;

struct Family {
    const char* name;
    std::vector<UINT> templates;
};

// A template whose id is not in this table gets no row. The order of rows follows the template
// list, not this table.
const std::vector<Family>& Families() {
    static const std::vector<Family> families = {
        {"Kor-3", {3290, 3298, 3301, 3305}},
        {"Kor-4", {3296, 3297, 3299, 3306}},
        {"Xol-Vireo", {3303, 3326, 3327}},
        {"Vyxel Classic", {3314, 3315, 3316}},
        {"Vyxel Vyx", {3318, 3319, 3320, 3321, 3322, 3325}},
        {"Ovm", {3323}},
        {"Kor-2", {3324}},
    };
    return families;
}

// The row's template (rows of families carry none).
constexpr int kTemplateRole = Qt::UserRole + 1;

}  // namespace

CCvxNewTypeDlg::CCvxNewTypeDlg(const TemplateList* list, QWidget* parent)
    : QdCommonDlgWithKorBaseHelp(2814, parent, "Caldx"), m_pList(list) {
    if (QTreeWidget* tree = Tree()) {
        tree->setRootIsDecorated(true);
        // Window() is the context object of both connections, so Qt drops these handlers, which
        // capture this, when that window is destroyed.
        QObject::connect(tree, &QTreeWidget::itemSelectionChanged, Window(), [this] { _OnSelectionChanged(); });
        QObject::connect(tree, &QTreeWidget::itemDoubleClicked, Window(), [this](QTreeWidgetItem* item) {
            // A family row only opens or closes.
            if (item && item->data(0, kTemplateRole).isValid()) OnOK();
        });
    }
}

const char* CCvxNewTypeDlg::FamilyOf(UINT resourceId) {
    for (const Family& f : Families())
        for (UINT id : f.templates)
            if (id == resourceId) return f.name;
    return nullptr;
}

QTreeWidget* CCvxNewTypeDlg::Tree() const { return qobject_cast<QTreeWidget*>(plat::FindControl(Window(), kTreeId)); }

void CCvxNewTypeDlg::OnInitDialog() {
    QTreeWidget* tree = Tree();
    if (!tree || !m_pList) {
        EndDialog(-1);
        return;
    }
    std::vector<QTreeWidgetItem*> templateRows;
    std::vector<std::pair<const char*, QTreeWidgetItem*>> groups;
    for (const auto& t : *m_pList) {
        auto* qt = dynamic_cast<QdMultiDocTemplate*>(t.get());
        if (!qt) continue;
        const char* family = FamilyOf(qt->GetResourceID());
        if (!family) continue;
        QTreeWidgetItem* group = nullptr;
        // This compares addresses, not text. It works because FamilyOf returns the table's own
        // pointer, the same one for all ids of a family.
        for (auto& [name, row] : groups)
            if (name == family) group = row;
        if (!group) {
            group = new QTreeWidgetItem(tree, QStringList(QString::fromLatin1(family)));
            groups.emplace_back(family, group);
        }
        std::string name;
        if (!qt->GetDocString(name, CMultiDocTemplate::fileNewName) || name.empty()) continue;
        auto* row = new QTreeWidgetItem(group, QStringList(QString::fromLatin1(name.c_str())));
        // The pointer is stored as void* from a QdMultiDocTemplate*, and the readers cast it back
        // to that same type; storing a base class pointer here would break those casts.
        row->setData(0, kTemplateRole, QVariant::fromValue(static_cast<void*>(qt)));
        templateRows.push_back(row);
    }
    // With no kind to offer there is nothing to choose; with one, it is the choice.
    if (templateRows.empty()) {
        EndDialog(-1);
        return;
    }
    if (templateRows.size() == 1) {
        m_pSelected = static_cast<QdMultiDocTemplate*>(templateRows.front()->data(0, kTemplateRole).value<void*>());
        EndDialog(IDOK);
        return;
    }
    // Sets the first state of OK, before any selection signal arrives.
    _OnSelectionChanged();
}

QdMultiDocTemplate* CCvxNewTypeDlg::_SelectedTemplate() const {
    QTreeWidget* tree = Tree();
    QTreeWidgetItem* item = tree ? tree->currentItem() : nullptr;
    // In Qt an item can be current without being selected, so both are checked.
    if (!item || !item->isSelected()) return nullptr;
    const QVariant v = item->data(0, kTemplateRole);
    return v.isValid() ? static_cast<QdMultiDocTemplate*>(v.value<void*>()) : nullptr;
}

void CCvxNewTypeDlg::_OnSelectionChanged() {
    if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(Window(), IDOK)))
        ok->setEnabled(_SelectedTemplate() != nullptr);
}

void CCvxNewTypeDlg::OnOK() {
    m_pSelected = _SelectedTemplate();
    if (m_pSelected) EndDialog(IDOK);
}

void CCvxNewTypeDlg::OnHelp() {
    std::string name;
    // The help file's name comes from a string resource; the fixed name serves when the module
    // does not load or the string is empty.
    if (auto res = plat::ResModule::Load("Caldx")) res->LoadString(14420, name);
    SetHelpFileToString(name.empty() ? "Caldx.chm" : name);
    CallHelpHandler(TemplateId());
}
