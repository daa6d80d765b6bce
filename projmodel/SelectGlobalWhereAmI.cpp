/*
 * Fills a list with the device's tasks and keeps the chosen task number in m_nSelectedTask. The
 * registry and current task must be set before the dialog is initialised, as the list is filled
 * then. Moving through the rows changes the number at once, and a double click also closes with
 * OK.
 */
#include "projmodel/SelectGlobalWhereAmI.h"

#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/qtext.h"
#include "registry/VariantInt.h"
#include "registry/calc/CalcInstanceSteps.h"

#include <QListWidget>

#include <algorithm>

namespace {
const RegistryIdType kWhereAmITaskCount[5] = {0x5015, 0x2015, 0, 0, 0};
const RegistryIdType kTaskName[5] = {0x5015, 0xC4FF, 0x2001, 0, 0};
}  // namespace

SelectGlobalWhereAmI::SelectGlobalWhereAmI(QWidget* parent) : QdCommonDlg(kTemplate, parent, "Kor3RZ") {
    if (QListWidget* list = List()) {
        QObject::connect(list, &QListWidget::currentRowChanged, Window(), [this](int row) {
            // Row -1 means no current row, as after a clear, and leaves the choice as it was.
            if (QListWidget* l = List(); l && row >= 0) m_nSelectedTask = l->item(row)->data(Qt::UserRole).toInt();
        });
        QObject::connect(list, &QListWidget::itemDoubleClicked, Window(), [this](QListWidgetItem* item) {
            m_nSelectedTask = item->data(Qt::UserRole).toInt();
            EndDialog(IDOK);
        });
    }
}

QListWidget* SelectGlobalWhereAmI::List() const {
    return qobject_cast<QListWidget*>(plat::FindControl(Window(), kTaskList));
}

void SelectGlobalWhereAmI::OnInitDialog() { FillList(); }

void SelectGlobalWhereAmI::FillList() {
    QListWidget* list = List();
    if (!list) return;
    int64_t count = 0;
    TqlVariant v;
    // Without a registry the count stays 0, so the loop below, which uses the pointer untested,
    // does not run.
    if (m_pRegistry && SUCCEEDED(m_pRegistry->GetAttribute(kWhereAmITaskCount, ATTR_cvxValue, v))) VariantToInt64(v, count);
    // Task numbers are instance numbers: a wild count stops where they do.
    count = std::clamp<int64_t>(count, 0, CalcInstanceSteps::kMaxInstances);
    // Saved because clearing and refilling can fire the row handler, which writes m_nSelectedTask.
    const int selected = m_nSelectedTask;
    list->clear();
    for (int i = 0; i < count; ++i) {
        RegistryIdType address[5] = {};
        m_pRegistry->ConvertInstance(kTaskName, address, static_cast<unsigned short>(i));
        TqlVariant name;
        m_pRegistry->GetAttribute(address, ATTR_cvxValue, name);
        auto* item = new QListWidgetItem(plat::ToQString(name.GetText()), list);
        item->setData(Qt::UserRole, i);
    }
    // The opener's task is selected by row; rows follow task numbers.
    if (selected >= 0 && selected < list->count()) list->setCurrentRow(selected);
    // A task without a row is kept too: with 4 tasks and 7 selected, no row is set here and the
    // number stays 7.
    m_nSelectedTask = selected;
}

LRESULT SelectGlobalWhereAmI::FindHelp(WPARAM, LPARAM) {
    if (m_pRegistry) {
        std::string scratch;
        m_pRegistry->SetHelpFile(scratch);
    }
    return 1;
}
