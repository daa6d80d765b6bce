// What a user touches in the running program, for the tests that walk a
// user's road: toolbar buttons found by their text, nodes of the project
// tree clicked where they are drawn, fields of a page found by the label
// beside them and typed into, and the scanner dialog worked through its
// range fields, its Start Scan button, a row of its list and OK.
#pragma once
#include "appframe/MainFrame.h"
#include "platform/gui/MbScanListView.h"
#include "platform/gui/dialogbuilder.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "tests/platform/qt_app.h"
#include "viewkit/CSoftView.h"
#include "viewkit/editors/CDlgToolBar.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/CoSvcToolBarCtrl.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ScanRangeDlg.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace hands {

// The toolbar button with this text, once it is enabled; false (and a test
// failure) when it is missing or stays greyed.
inline bool ClickToolbar(MainFrame* frame, const QString& text) {
    QAction* action = nullptr;
    for (QAction* a : frame->ToolBar()->actions())
        if (a->text() == text) action = a;
    EXPECT_NE(action, nullptr) << "no toolbar button " << text.toStdString();
    if (!action) return false;
    const bool enabled = ProcessUntil(
        [&] {
            frame->UpdateToolbarButtons();
            return action->isEnabled();
        });
    EXPECT_TRUE(enabled) << "the toolbar button " << text.toStdString() << " stays greyed";
    auto* button = qobject_cast<QAbstractButton*>(frame->ToolBar()->widgetForAction(action));
    EXPECT_NE(button, nullptr) << text.toStdString();
    if (!enabled || !button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// The row of the project's tree that shows this caption, scrolled into view.
inline QModelIndex NodeRow(ZentarView* view, const QString& caption) {
    QTreeView* tree = view->GetTreeCtrl()->List();
    const QModelIndexList hits = tree->model()->match(tree->model()->index(0, 0), Qt::DisplayRole, caption, 1,
                                                      Qt::MatchExactly | Qt::MatchRecursive);
    EXPECT_FALSE(hits.isEmpty()) << "no node " << caption.toStdString();
    if (hits.isEmpty()) return {};
    tree->scrollTo(hits.front());
    return hits.front();
}

// A right click on the node: its pop-up menu (which runs until a choice).
inline void RightClickNode(ZentarView* view, const QString& caption) {
    QTreeView* tree = view->GetTreeCtrl()->List();
    const QModelIndex row = NodeRow(view, caption);
    if (!row.isValid()) return;
    const QPoint at = tree->visualRect(row).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
    QApplication::sendEvent(tree->viewport(), &event);
}

// Chooses the entry of that text in the context menu a right click on the
// area opens, and waits until the menu is gone and the entry has run.
inline void ChooseInContextMenu(QWidget* area, const QString& entry) {
    bool chosen = false;
    QTimer::singleShot(0, [&] {
        QMenu* menu = nullptr;
        ASSERT_TRUE(ProcessUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        for (QAction* a : menu->actions())
            if (a->text() == entry && a->isEnabled()) {
                menu->close();
                a->trigger();
                chosen = true;
                return;
            }
        menu->close();
    });
    const QPoint at = area->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, area->mapToGlobal(at));
    QApplication::sendEvent(area, &event);
    ASSERT_TRUE(ProcessUntil([&] { return chosen && QApplication::activePopupWidget() == nullptr; }))
        << "no " << entry.toStdString() << " in the context menu";
}

// The rows the shown page's list with that control id lists, each its
// columns' texts joined by "|".
inline std::vector<std::string> ListRows(ZentarView* view, int id) {
    std::vector<std::string> rows;
    QWidget* page = view->GetSoftView()->GetWindow();
    for (SvcTreeListCtrl* list : page->findChildren<SvcTreeListCtrl*>()) {
        int at = 0;
        for (QWidget* w = list; w && w != page && !at; w = w->parentWidget())
            if (w->property("ctrlId").isValid()) at = w->property("ctrlId").toInt();
        if (at != id || !list->model()) continue;
        const QAbstractItemModel* m = list->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            std::string row;
            for (int c = 0; c < m->columnCount(); ++c)
                row += (c ? "|" : "") + m->data(m->index(r, c)).toString().toStdString();
            rows.push_back(row);
        }
    }
    return rows;
}

// Rows one to a line.
inline std::string Joined(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += r + "\n";
    return out;
}

// A button of the shown program page's tool bar clicked once it is offered;
// false when the page has no such button or it stays greyed.
inline bool ClickProgramTool(ZentarView* view, UINT id) {
    auto* tools = view->findChild<CoSvcToolBarCtrl*>();
    QAction* action = tools ? tools->ToolBar()->Action(id) : nullptr;
    if (!action) return false;
    if (!ProcessUntil([&] {
            tools->OnIdleUpdateCmdUI(1);
            return action->isEnabled();
        }))
        return false;
    auto* button = qobject_cast<QAbstractButton*>(tools->ToolBar()->widgetForAction(action));
    if (!button) return false;
    QTest::mouseClick(button, Qt::LeftButton);
    return true;
}

// Clicks the node of the project's tree that shows this caption and waits
// for its page; false when there is no such node or no page came.
inline bool ClickNode(ZentarView* view, const QString& caption) {
    QTreeView* tree = view->GetTreeCtrl()->List();
    const QModelIndex row = NodeRow(view, caption);
    if (!row.isValid()) return false;
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(row).center());
    CUApp* uapp = view->GetDocument() ? view->GetDocument()->GetUApp() : nullptr;
    const bool shown = uapp && ProcessUntil(
                                   [&] {
                                       const UAppNodeBase* current = uapp->GetUappCurrent();
                                       return tree->currentIndex() == row && current &&
                                              current->GetCaption() == caption.toStdString() && uapp->GetBvmCurrent() &&
                                              uapp->GetBvmCurrent()->IsDialogLoaded();
                                   });
    EXPECT_TRUE(shown) << "the page of " << caption.toStdString() << " did not come";
    return shown;
}

// The control of type T on the page that the label names: the one on the
// label's row nearest to its right, an enabled one before a greyed one.
template <typename T>
T* Labelled(ZentarView* view, const QString& label) {
    QWidget* page = view->GetSoftView()->GetWindow();
    if (!page) return nullptr;
    T* best = nullptr;
    std::pair<bool, int> bestRank{true, INT_MAX};  // (greyed, distance)
    for (QLabel* l : page->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(page) || l->text().trimmed().remove(QLatin1Char(':')) != label) continue;
        const QRect lr(l->mapTo(page, QPoint(0, 0)), l->size());
        for (T* e : page->findChildren<T*>()) {
            if (!e->isVisibleTo(page)) continue;
            const QRect er(e->mapTo(page, QPoint(0, 0)), e->size());
            const int gap = er.left() - lr.right();
            if (gap < -2 || lr.center().y() < er.top() - 3 || lr.center().y() > er.bottom() + 3) continue;
            const std::pair<bool, int> rank{!e->isEnabled(), gap};
            if (rank < bestRank) best = e, bestRank = rank;
        }
    }
    return best;
}

// The text the page shows to the right of the control the label names, on
// its row (a value's unit); empty when it shows none.
inline std::string Beside(ZentarView* view, const QString& label) {
    QWidget* page = view->GetSoftView()->GetWindow();
    QWidget* control = Labelled<QLineEdit>(view, label);
    if (!control) control = Labelled<QComboBox>(view, label);
    if (!page || !control) return {};
    const QRect cr(control->mapTo(page, QPoint(0, 0)), control->size());
    const QLabel* nearest = nullptr;
    int gap = INT_MAX;
    for (QLabel* l : page->findChildren<QLabel*>()) {
        if (!l->isVisibleTo(page)) continue;
        const QRect lr(l->mapTo(page, QPoint(0, 0)), l->size());
        if (lr.left() < cr.right() - 2 || lr.center().y() < cr.top() - 3 || lr.center().y() > cr.bottom() + 3) continue;
        if (lr.left() - cr.right() < gap) nearest = l, gap = lr.left() - cr.right();
    }
    return nearest ? nearest->text().trimmed().toStdString() : std::string();
}

// The edit field of the page that the label names.
inline QLineEdit* Field(ZentarView* view, const QString& label) {
    QLineEdit* field = Labelled<QLineEdit>(view, label);
    EXPECT_NE(field, nullptr) << "no field labelled " << label.toStdString();
    return field;
}

// The list the label names, when the page shows one on its row nearer to
// it than any field (a row may hold another column's list further right;
// an editable list's own field lies within the list).
inline QComboBox* LabelledList(ZentarView* view, const QString& label) {
    QComboBox* list = Labelled<QComboBox>(view, label);
    QLineEdit* field = Labelled<QLineEdit>(view, label);
    if (!list || !field || list->isAncestorOf(field)) return list;
    QWidget* page = view->GetSoftView()->GetWindow();
    if (list->isEnabled() != field->isEnabled()) return list->isEnabled() ? list : nullptr;
    return list->mapTo(page, QPoint(0, 0)).x() <= field->mapTo(page, QPoint(0, 0)).x() ? list : nullptr;
}

// What the control the label names shows: a field's text or a list's choice;
// empty when the page has neither.
inline std::string Shown(ZentarView* view, const QString& label) {
    if (auto* list = LabelledList(view, label)) return list->currentText().toStdString();
    if (auto* field = Labelled<QLineEdit>(view, label)) return field->text().toStdString();
    return {};
}

// Enters the value into the control the label names: typed into a field
// (Return pressed), or chosen in a list with the arrow keys.
inline bool Enter(ZentarView* view, const QString& label, const QString& value) {
    if (auto* list = LabelledList(view, label)) {
        const int wanted = list->findText(value);
        EXPECT_GE(wanted, 0) << label.toStdString() << " offers no " << value.toStdString();
        if (wanted < 0) return false;
        list->setFocus();
        while (list->currentIndex() != wanted) {
            const int before = list->currentIndex();
            QTest::keyClick(list, list->currentIndex() < wanted ? Qt::Key_Down : Qt::Key_Up);
            if (list->currentIndex() == before) break;  // the list takes no keys
        }
        EXPECT_EQ(list->currentIndex(), wanted) << label.toStdString();
        return list->currentIndex() == wanted;
    }
    QLineEdit* field = Field(view, label);
    if (!field) return false;
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, value);
    QTest::keyClick(field, Qt::Key_Return);
    return true;
}

// Types text over what the field holds and presses Return.
inline void Type(QLineEdit* field, const QString& text) {
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, text);
    QTest::keyClick(field, Qt::Key_Return);
}

// The drive's Modbus Id, 1, typed on the project's Setup page.
inline void TypeTheDrivesId(ZentarBaseDoc& doc) {
    auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(ClickNode(view, QStringLiteral("Setup")));
    QLineEdit* id = Field(view, QStringLiteral("Modbus Id"));
    ASSERT_NE(id, nullptr);
    Type(id, QStringLiteral("1"));
}

// What the user does in the scanner dialog that the next command opens:
// stops the scan it starts with, types the IP range a.b.c.d to a.b.c.endD,
// presses Start Scan, clicks the row of the device at that address and
// unit, and presses OK. Keeps the dialog's title and whether the row came.
struct ScannerVisit {
    std::string title;
    bool listed = false;
};
inline void InScannerPick(ScannerVisit* visit, const std::array<int, 5>& range, const std::string& address,
                          const std::string& unit) {
    QTimer::singleShot(0, [visit, range, address, unit] {
        QWidget* dlg = nullptr;
        MbScanListView* list = nullptr;
        const bool opened = ProcessUntil(
            [&] {
                dlg = QApplication::activeModalWidget();
                list = dlg ? dynamic_cast<MbScanListView*>(plat::FindControl(dlg, ScanRangeDlg::IDC_LIST)) : nullptr;
                return list != nullptr;
            });
        EXPECT_TRUE(opened) << "no scanner came";
        if (!opened) return;
        visit->title = dlg->windowTitle().toStdString();
        // Whatever goes wrong, the dialog is left with Cancel.
        auto leave = [dlg](int id) {
            if (auto* b = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, id))) QTest::mouseClick(b, Qt::LeftButton);
        };
        auto* go = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, ScanRangeDlg::IDC_GO));
        if (go && go->text() == QLatin1String("Stop Scan")) QTest::mouseClick(go, Qt::LeftButton);
        const bool stopped = go && go->text() == QLatin1String("Start Scan");
        EXPECT_TRUE(stopped) << "Stop Scan did not stop the scan";
        const int ids[5] = {ScanRangeDlg::IDC_START_A, ScanRangeDlg::IDC_START_B, ScanRangeDlg::IDC_START_C,
                            ScanRangeDlg::IDC_START_D, ScanRangeDlg::IDC_END_D};
        bool typed = stopped;
        for (size_t i = 0; typed && i < 5; ++i) {
            auto* e = qobject_cast<QLineEdit*>(plat::FindControl(dlg, ids[i]));
            typed = e && e->isEnabled() && e->isVisibleTo(dlg);
            EXPECT_TRUE(typed) << "range field " << ids[i] << " cannot be typed in";
            if (!typed) break;
            e->setFocus();
            e->selectAll();
            QTest::keyClicks(e, QString::number(range[i]));
        }
        if (!typed) return leave(IDCANCEL);
        QTest::mouseClick(go, Qt::LeftButton);
        QTreeWidgetItem* row = nullptr;
        visit->listed = ProcessUntil(
            [&] {
                for (int i = 0; i < list->GetItemCount() && !row; ++i)
                    if (list->GetItemText(i, 0) == address && list->GetItemText(i, 1) == unit &&
                        !list->GetItemText(i, 2).empty())
                        row = list->topLevelItem(i);
                return row != nullptr;
            },
            60000);
        EXPECT_TRUE(visit->listed) << "the scanner did not list " << address << " id " << unit;
        if (!row) return leave(IDCANCEL);
        list->scrollToItem(row);
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(row).center());
        EXPECT_TRUE(row->isSelected());
        leave(IDOK);
    });
}

// The Fault window a drive's fault brings up by itself runs its own loop: a
// timer of that loop reads the faults it lists and presses its Reset, as a
// user reads them and resets the drive. Listed() is empty until the window came.
class FaultWindowReader {
public:
    FaultWindowReader() {
        m_watch.setInterval(50);
        QObject::connect(&m_watch, &QTimer::timeout, [this] { Look(); });
        m_watch.start();
    }
    const std::string& Listed() const { return m_listed; }

private:
    void Look() {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg || dlg->windowTitle() != QStringLiteral("Fault")) return;
        m_watch.stop();
        if (auto* names = dlg->findChild<QListWidget*>())
            for (int i = 0; i < names->count(); ++i) m_listed += names->item(i)->text().toStdString() + "\n";
        for (QAbstractButton* b : dlg->findChildren<QAbstractButton*>())
            if (b->text() == QStringLiteral("Reset")) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        ADD_FAILURE() << "the Fault window has no Reset";
    }

    QTimer m_watch;
    std::string m_listed;
};

}  // namespace hands
