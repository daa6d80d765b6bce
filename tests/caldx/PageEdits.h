// A project set up on its pages as a user sets it up: on each page of the
// project's tree one value is changed through the page's own controls.
// Shared by the tests that keep such a project (File > Save) and send it to
// the drive (Device > Download).
#pragma once
#include "appframe/MainFrame.h"
#include "platform/gui/dialogbuilder.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UAppCommonInstance.h"
#include "projmodel/UAppNodeBase.h"
#include "projmodel/fieldbus/vmVariables.h"
#include "registry/CoRegistry.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcTreeItem.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QRadioButton>
#include <QTimer>
#include <QToolBar>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pageedits {

// The texts a user types over a field's text to change it: a number one
// more and one less, then one step of its last decimal more and less (for
// a narrow range), in as many decimals; other text one letter other.
inline std::vector<std::string> OtherTexts(const std::string& text) {
    char* end = nullptr;
    const double number = std::strtod(text.c_str(), &end);
    std::vector<std::string> typed;
    if (!text.empty() && end && *end == '\0') {
        const size_t dot = text.find('.');
        const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
        std::vector<double> steps{1.0, -1.0};
        if (decimals > 0) steps.insert(steps.end(), {std::pow(10.0, -decimals), -std::pow(10.0, -decimals)});
        for (double step : steps) {
            char out[64];
            std::snprintf(out, sizeof out, "%.*f", decimals, number + step);
            typed.push_back(out);
        }
    } else {
        typed.push_back(text.empty() ? "E" : text.substr(0, text.size() - 1) + (text.back() == 'E' ? "F" : "E"));
    }
    return typed;
}

// Types text over what the field holds and presses Return.
inline void TypeOver(QLineEdit* edit, const std::string& text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, QString::fromStdString(text));
    QTest::keyClick(edit, Qt::Key_Return);
}

// Runs the attempts in turn until the project holds a changed value it
// keeps; true then.
inline bool UntilChanged(CoRegistry& reg, const std::vector<std::function<void()>>& tries) {
    for (const auto& attempt : tries) {
        reg.ClearProjectChanged();
        attempt();
        QApplication::processEvents();
        if (reg.IsProjectChanged()) return true;
    }
    return false;
}

// One value changed on the shown page through its own controls, as a user
// changes it: a typed field takes a number one more (or less) or a text one
// letter other and Return, a drop-down list its next choice by the arrow
// key, a check box or an option not chosen the space bar. True, with the
// control's id in what, once the project holds a changed value it keeps.
inline bool EditOneValue(QWidget* page, CoRegistry& reg, std::string& what) {
    // A change may build the page's controls anew: those gone are passed by.
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) controls.emplace_back(w);
    for (const QPointer<QWidget>& w : controls) {
        if (!w || !w->property("ctrlId").isValid() || !w->isVisibleTo(page) || !w->isEnabled()) continue;
        const std::string id = std::to_string(w->property("ctrlId").toInt());
        std::vector<std::function<void()>> tries;
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly()) {
            for (const std::string& t : OtherTexts(edit->text().trimmed().toStdString()))
                tries.push_back([edit = QPointer<QLineEdit>(edit), t] {
                    if (edit) TypeOver(edit, t);
                });
            what = "typed field " + id;
        } else if (auto* combo = qobject_cast<QComboBox*>(w); combo && combo->count() > 1 && !combo->isEditable()) {
            const Qt::Key key = combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up;
            tries.push_back([combo = QPointer<QComboBox>(combo), key] {
                if (!combo) return;
                combo->setFocus();
                QTest::keyClick(combo, key);
            });
            what = "list " + id;
        } else if (auto* button = qobject_cast<QAbstractButton*>(w);
                   button && (qobject_cast<QCheckBox*>(w) || (qobject_cast<QRadioButton*>(w) && !button->isChecked()))) {
            tries.push_back([button = QPointer<QAbstractButton>(button)] {
                if (!button) return;
                button->setFocus();
                QTest::keyClick(button, Qt::Key_Space);
            });
            what = (qobject_cast<QCheckBox*>(w) ? "check box " : "option ") + id;
        }
        if (UntilChanged(reg, tries)) return true;
    }
    return false;
}

// The id of the page's control that holds w: w's own, or that of the
// nearest widget around it that carries one.
inline int ControlId(QWidget* w, QWidget* page) {
    for (QWidget* at = w; at && at != page; at = at->parentWidget())
        if (at->property("ctrlId").isValid()) return at->property("ctrlId").toInt();
    return 0;
}

// One cell of a table on the shown page changed in place, as a user changes
// it: two clicks on a bound cell open its editor, which takes another text
// and Return or its next choice; a check cell toggles on the click. True,
// with the table's column in what, once the project holds a changed value.
// A column other than 0 picks the cells of that column only.
inline bool EditOneCell(QWidget* page, CoRegistry& reg, std::string& what, int onlyColumn = 0) {
    for (SvcTreeListCtrl* list : page->findChildren<SvcTreeListCtrl*>()) {
        if (!list->isVisibleTo(page) || !list->isEnabled()) continue;
        SvcTreeModel& model = list->Model();
        // The first rows, or every row for a column some rows leave empty.
        for (int row = 0; row < model.rowCount() && (row < 4 || onlyColumn); ++row) {
            for (int column = 1; column < model.columnCount(); ++column) {
                if (onlyColumn && column != onlyColumn) continue;
                const QModelIndex at = model.index(row, column);
                SvcTreeItem* item = model.ItemOf(at);
                const int kind = item ? item->GetEditKind(column) : SvcTreeItem::kNone;
                if (kind != SvcTreeItem::kEdit && kind != SvcTreeItem::kList && kind != SvcTreeItem::kCheck) continue;
                list->scrollTo(at);
                const QPoint center = list->visualRect(at).center();
                auto click = [list = QPointer<SvcTreeListCtrl>(list), center] {
                    if (list) QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, center);
                };
                std::vector<std::function<void()>> tries;
                if (kind == SvcTreeItem::kCheck) {
                    tries.push_back(click);
                } else {
                    click();
                    if (kind == SvcTreeItem::kEdit) click();  // the first click only marks the cell
                    QApplication::processEvents();
                    if (auto* edit = list->findChild<QLineEdit*>(); edit && kind == SvcTreeItem::kEdit) {
                        for (const std::string& t : OtherTexts(edit->text().trimmed().toStdString()))
                            tries.push_back([list = QPointer<SvcTreeListCtrl>(list), click, t] {
                                if (!list) return;
                                if (!list->Editor()) click(), click();
                                if (auto* e = list->findChild<QLineEdit*>(); e && e->isVisible()) TypeOver(e, t);
                            });
                    } else if (auto* combo = list->findChild<QComboBox*>(); combo && kind == SvcTreeItem::kList) {
                        const Qt::Key key = combo->currentIndex() + 1 < combo->count() ? Qt::Key_Down : Qt::Key_Up;
                        tries.push_back([combo = QPointer<QComboBox>(combo), key] {
                            if (combo) QTest::keyClick(combo, key);
                        });
                    }
                }
                what = "table " + std::to_string(ControlId(list, page)) + " row " + std::to_string(row) +
                       " column " + std::to_string(column);
                if (UntilChanged(reg, tries)) return true;
                if (list->Editor()) QTest::keyClick(list, Qt::Key_Escape);
            }
        }
    }
    return false;
}

// The control of the page with this id: the widget that carries it, or
// one inside such a widget.
template <class W>
W* ControlIn(QWidget* page, int id) {
    for (W* w : page->findChildren<W*>())
        if (ControlId(w, page) == id && w->isVisibleTo(page)) return w;
    return nullptr;
}

// The dialog a step answers itself: the walk's closer leaves it open.
inline std::string& DialogAnswered() {
    static std::string title;
    return title;
}

// A variable mapped on a page of a fieldbus map, as a user maps one: a click
// on a variable of the page's variables tree (its first branch opened down
// to a variable), Assign, and OK in the address dialog on the address it
// offers. True once the project holds the changed map.
inline bool MapAVariable(QWidget* page, CoRegistry& reg, std::string& what) {
    auto* tree = ControlIn<SvcTreeListCtrl>(page, vmVariables::kTree);
    auto* assign = ControlIn<QAbstractButton>(page, vmVariables::kAssign);
    if (!tree || !assign) return false;
    // The variables in tree order, their branches opened, until one that
    // the page can assign is clicked.
    std::function<bool(const QModelIndex&)> clickAssignable = [&](const QModelIndex& parent) {
        for (int row = 0; row < tree->Model().rowCount(parent); ++row) {
            const QModelIndex at = tree->Model().index(row, 0, parent);
            if (tree->Model().rowCount(at) > 0) {
                tree->expand(at);
                if (clickAssignable(at)) return true;
                continue;
            }
            tree->scrollTo(at);
            QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualRect(at).center());
            QApplication::processEvents();
            if (assign->isEnabled()) return true;
        }
        return false;
    };
    if (!clickAssignable(QModelIndex())) return false;
    const QString title = QStringLiteral("Modbus Address");
    DialogAnswered() = title.toStdString();
    QTimer::singleShot(0, [title] {
        QDialog* dlg = nullptr;
        if (!ProcessUntil([&] {
                dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
                return dlg && dlg->windowTitle() == title;
            }))
            return;
        if (auto* ok = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))) QTest::mouseClick(ok, Qt::LeftButton);
    });
    reg.ClearProjectChanged();
    QTest::mouseClick(assign, Qt::LeftButton);
    QApplication::processEvents();
    DialogAnswered().clear();
    what = "variable " + tree->currentIndex().data().toString().toStdString() + " assigned";
    return reg.IsProjectChanged();
}

// The value of the shown page: a variable mapped on a map's page, else one
// of its fields, else a cell of its tables.
inline bool EditShownPage(ZentarView* view, CoRegistry& reg, std::string& what) {
    CSoftView* page = view->GetSoftView();
    if (!page || !page->GetWindow()) return false;
    return MapAVariable(page->GetWindow(), reg, what) || EditOneValue(page->GetWindow(), reg, what) ||
           EditOneCell(page->GetWindow(), reg, what);
}

// A column of a page's table whose values another column's edit leaves
// as they were, edited on its own: the page by its caption, the column by
// its index and heading.
struct MoreCells {
    const char* caption;
    int column;
    const char* heading;
};
constexpr MoreCells kMoreCells[] = {
    {"Digital Inputs", 2, "Debounce"},
};

// The further columns of the shown page (kMoreCells), each changed in one
// cell; "caption / heading: what" of each the project took.
inline void EditMoreCells(ZentarView* view, CoRegistry& reg, const std::string& caption,
                          std::vector<std::string>& edited) {
    CSoftView* page = view->GetSoftView();
    if (!page || !page->GetWindow()) return;
    for (const MoreCells& m : kMoreCells) {
        std::string what;
        if (caption == m.caption && EditOneCell(page->GetWindow(), reg, what, m.column))
            edited.push_back(caption + " / " + m.heading + ": " + what);
    }
}

// Whether the node is the current one and its page is shown.
inline bool Shows(CUApp* uapp, UAppNodeBase* node) {
    return uapp->GetUappCurrent() == node && uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded();
}

// How a user adds an instance to a collection of motion objects that a new
// project holds none of: the toolbar's button of the kind, or (none named)
// New on the pop-up menu of the collection's row. Jogs and homes are the
// drive's fixed set, which an upload brings: a new project holds none and
// no command adds one.
struct AddRoute {
    int collection;
    const char* toolbarButton;
};
constexpr AddRoute kAddRoutes[] = {
    {UAppNodeBase::idIndexes, "New Index"},
    {UAppNodeBase::idCams, nullptr},
};

// A new instance of the collection whose page is shown, added as a user adds
// one (kAddRoutes); the node made, once its page came. Null for a collection
// that holds instances already or that a user adds none to.
inline UAppNodeBase* AddAnInstance(ZentarView* view, CUApp* uapp, UAppNodeBase* node) {
    auto* collection = dynamic_cast<UApp3CommonInstances*>(node);
    const AddRoute* route = nullptr;
    for (const AddRoute& r : kAddRoutes)
        if (r.collection == node->GetNodeID()) route = &r;
    if (!collection || !route || !collection->Instances().empty()) return nullptr;
    if (route->toolbarButton) {
        MainFrame* frame = nullptr;
        for (QWidget* w = view; w && !frame; w = w->parentWidget()) frame = dynamic_cast<MainFrame*>(w);
        if (!frame || !hands::ClickToolbar(frame, QString::fromUtf8(route->toolbarButton))) return nullptr;
    } else {
        QTimer::singleShot(0, [] {
            QMenu* menu = nullptr;
            if (!ProcessUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
                return;
            QTest::keyClick(menu, Qt::Key_N);  // New, by its underlined letter
        });
        QTreeView* tree = view->GetTreeCtrl()->List();
        const QPoint at = tree->visualRect(tree->currentIndex()).center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
    }
    UAppNodeBase* made = nullptr;
    const bool came = ProcessUntil(
        [&] {
            const std::vector<UAppCommonInstance*> now = collection->Instances();
            made = now.empty() ? nullptr : now.back();
            return made && Shows(uapp, made);
        });
    return came ? made : nullptr;
}

// The pages of a new Kor-3 project on which the walk changes a value, by
// what they set up: a page missing from what EditOnEveryPage returns fails
// the test. A new Kor-3 project shows no page of these: jogs and homes (the
// drive's fixed set, which only an upload brings; no command adds one: the
// held-instances test edits them on an uploaded project), the
// torque mode (a page of the Ethernet variant's drive type, not of the
// plain Kor-3's) and an option slot (the option module's hardware:
// kOptionModulePageKinds).
struct PageKind {
    const char* kind;
    const char* caption;  // as EditOnEveryPage names the page
};
constexpr PageKind kKor3PageKinds[] = {
    {"setup", "Setup"},
    {"setup", "Motor"},
    {"limits and ramps", "Position"},
    {"limits and ramps", "Velocity"},
    {"limits and ramps", "Acceleration"},
    {"limits and ramps", "Torque"},
    {"limits and ramps", "Distance Recovery"},
    {"user units", "User Units"},
    {"master units", "Master Units"},
    {"tuning", "Tuning"},
    {"dual loop", "Dual Loop"},
    {"indexes", "Indexes / Index #0"},
    {"gearing", "Gearing"},
    {"virtual master", "Virtual Master"},
    {"cam table", "Cam Tables / Cam Table 0"},
    {"I/O names", "Digital Inputs"},
    {"I/O debounce", "Digital Inputs / Debounce"},
    {"I/O names", "Digital Outputs"},
    {"analog I/O", "Analog Input"},
    {"analog I/O", "Analog Outputs"},
    {"limit switches", "Programmable Limit Switches"},
    {"queue", "Queue"},
    {"user bits", "User Bits"},
    {"timers", "Timers"},
    {"user variables", "User Variables"},
    {"fieldbus map", "Modbus"},
};

// The pages of a new option-module project on which the walk changes a
// value, among them those a Kor-3 project lacks: the torque mode and the
// option slots of the hardware, where the walk gives each slot another
// module. Its captions name the module a new project holds in each slot.
constexpr PageKind kOptionModulePageKinds[] = {
    {"setup", "Setup"},
    {"setup", "Drive Encoder"},
    {"setup", "Absolute Position"},
    {"option slot", "Slot 1 - Xol-Vireo"},
    {"option slot", "Slot 2 - Empty"},
    {"option slot", "Slot 3 - Empty"},
    {"limits and ramps", "Position"},
    {"limits and ramps", "Velocity"},
    {"limits and ramps", "Acceleration"},
    {"limits and ramps", "Current"},
    {"limits and ramps", "Distance Recovery"},
    {"user units", "User Units"},
    {"master units", "Master Units"},
    {"tuning", "Tuning"},
    {"indexes", "Indexes / Index #0"},
    {"gearing", "Gearing"},
    {"torque mode", "Torque Mode"},
    {"virtual master", "Virtual Master"},
    {"cam table", "Cam Tables / Cam Table 0"},
    {"I/O setup", "Drive I/O Setup"},
    {"I/O setup", "Module I/O Setup"},
    {"analog I/O", "Module Analog Input"},
    {"analog I/O", "Analog Outputs"},
    {"limit switches", "Programmable Limit Switches"},
    {"queue", "Queue"},
    {"PID loop", "PID Loop"},
    {"user bits", "User Bits"},
    {"timers", "Timers"},
    {"user variables", "User Variables"},
};

// The page kinds of the table that the walk's list does not name, one a
// line; empty when every one was edited.
template <size_t N>
std::string NotEdited(const std::vector<std::string>& edited, const PageKind (&kinds)[N]) {
    std::string missing;
    for (const PageKind& k : kinds) {
        const std::string caption = std::string(k.caption) + ": ";
        bool found = false;
        for (const std::string& e : edited) found = found || e.rfind(caption, 0) == 0;
        if (!found) missing += std::string(k.kind) + " (" + k.caption + ")\n";
    }
    return missing;
}

// Walks the project's tree from its root, shows the page of each node and
// changes one value on it (EditShownPage), on a new instance's page for a
// collection that a new project holds none of (AddAnInstance); returns
// "caption: control" of each page whose value the project took. A dialog
// that a change opens, but the one a step answers itself, is cancelled and
// named on the output, so that the walk goes on.
inline std::vector<std::string> EditOnEveryPage(ZentarBaseDoc& doc) {
    std::vector<std::string> edited;
    auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
    CUApp* uapp = doc.GetUApp();
    EXPECT_NE(view, nullptr);
    EXPECT_NE(uapp, nullptr);
    if (!view || !uapp) return edited;
    EXPECT_TRUE(ProcessUntil([&] { return uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); }));
    CoRegistry& reg = doc.GetCoRegistry();
    std::vector<std::string> dialogs;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dlg && dlg->windowTitle().toStdString() != DialogAnswered()) {
            dialogs.push_back(dlg->windowTitle().toStdString());
            dlg->reject();
        }
    });
    closer.start(100);
    for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
        if (!node->GetViewManager()) continue;
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        auto* item = tree->ItemOf(node);
        if (!item) continue;
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil([&] { return Shows(uapp, node); })) continue;
        std::string caption = node->GetCaption(), what;
        if (UAppNodeBase* made = AddAnInstance(view, uapp, node)) caption += " / " + made->GetCaption();
        if (EditShownPage(view, reg, what)) edited.push_back(caption + ": " + what);
        EditMoreCells(view, reg, caption, edited);
    }
    closer.stop();
    for (const std::string& d : dialogs) std::printf("a change opened the dialog \"%s\"\n", d.c_str());
    return edited;
}

// Walks the project's tree as EditOnEveryPage does and types a value into
// every typed field of every page, each in turn: a number one more or less,
// or a text one letter other, and Return. Returns "caption: field id" of each
// field whose typed value the project took (it marked itself changed);
// notTaken gets those of the fields where no typed value did.
inline std::vector<std::string> TypeIntoEveryField(ZentarBaseDoc& doc, std::vector<std::string>& notTaken) {
    std::vector<std::string> typed;
    auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
    CUApp* uapp = doc.GetUApp();
    EXPECT_NE(view, nullptr);
    EXPECT_NE(uapp, nullptr);
    if (!view || !uapp) return typed;
    EXPECT_TRUE(ProcessUntil([&] { return uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); }));
    CoRegistry& reg = doc.GetCoRegistry();
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dlg->reject();
    });
    closer.start(100);
    for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
        if (!node->GetViewManager()) continue;
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        auto* item = tree->ItemOf(node);
        if (!item) continue;
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        if (!ProcessUntil([&] { return Shows(uapp, node); })) continue;
        CSoftView* soft = view->GetSoftView();
        QWidget* page = soft ? soft->GetWindow() : nullptr;
        if (!page) continue;
        std::vector<QPointer<QLineEdit>> fields;
        for (QLineEdit* f : page->findChildren<QLineEdit*>()) fields.emplace_back(f);
        for (const QPointer<QLineEdit>& field : fields) {
            if (!field || !field->isVisibleTo(page) || !field->isEnabled() || field->isReadOnly()) continue;
            const int id = ControlId(field, page);
            if (id <= 0) continue;
            std::vector<std::function<void()>> tries;
            for (const std::string& t : OtherTexts(field->text().trimmed().toStdString()))
                tries.push_back([field, t] {
                    if (field) TypeOver(field, t);
                });
            const std::string what = node->GetCaption() + ": field " + std::to_string(id);
            const std::string before = field->text().toStdString();
            const bool took = UntilChanged(reg, tries);
            // A value the project does not take is typed back, so that what
            // the project computes from it is as it was.
            if (!took && field) TypeOver(field, before);
            (took ? typed : notTaken).push_back(what);
            if (!Shows(uapp, node)) break;  // a change that took the page away
        }
    }
    closer.stop();
    return typed;
}

}  // namespace pageedits
