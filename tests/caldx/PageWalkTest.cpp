// Every page and tab of every device kind, opened as a user opens them: File
// > New makes a project of each kind the New dialog offers, each node of its
// tree is chosen, and each tab of its page is chosen in turn; each project is
// walked again online to the simulated device. Each node shows its own page,
// or, without controls of its own, a page naming what is under it. On each page and tab its
// template is one the list of templates gives (made, or missing with the
// reason), nothing of the project is written by showing it and no message
// box comes; no button says it does nothing, no command of the drive is a
// field to type into; every control a user edits has a label, no two of
// the labels shown (the template's and those the page writes) the same,
// every control lies inside the view and no text is cut off: no label,
// caption, column heading or tab, nor a list's cell, nor a name in the project's tree. No label shows without
// its control, no parameter shows in two controls of one page, and a live
// reading of the device shows in a field that takes no typing and looks so.
// With CALDX_PAGE_SHOTS set to a folder, each page is kept there as a
// picture.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/NewDialog.h"
#include "tests/platform/qt_app.h"
#include "tests/registry/LiveValues.h"
#include "tests/sim/SimDevice.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/cBaseStream.h"
#include "zentar/family/RegisterMappedDoc.h"
#include "registry/RegNode.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QHeaderView>
#include <QStyle>
#include <QTabBar>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTimer>
#include <QTreeView>
#include <QTreeWidget>

#include <algorithm>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aft;

namespace {

// The list of templates: id -> state ("generated", "derived",
// "hand-written", "missing").
const std::map<int, std::string>& TemplateList() {
    static const std::map<int, std::string> list = [] {
        std::map<int, std::string> out;
        const char* path = std::getenv("CALDX_PAGE_TEMPLATES");
        std::ifstream in(path ? path : "");
        for (std::string line; std::getline(in, line);) {
            if (line.empty() || line[0] == '#') continue;
            std::vector<std::string> c;
            std::stringstream ss(line);
            for (std::string f; std::getline(ss, f, '\t');) c.push_back(f);
            if (c.size() >= 3) out[std::stoi(c[1])] = c[2];
        }
        return out;
    }();
    return list;
}

// The kinds the File > New dialog offers: the rows without children.
std::vector<QString> KindsOffered(AServerApp& app) {
    std::vector<QString> kinds;
    QTimer::singleShot(0, [&kinds] {
        QWidget* dlg = QApplication::activeModalWidget();
        if (!dlg) return;
        if (auto* tree = qobject_cast<QTreeWidget*>(plat::FindControl(dlg, 37028))) {
            std::function<void(QTreeWidgetItem*)> walk = [&](QTreeWidgetItem* item) {
                if (item->childCount() == 0) kinds.push_back(item->text(0));
                for (int i = 0; i < item->childCount(); ++i) walk(item->child(i));
            };
            for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i));
        }
        if (auto* cancel = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDCANCEL))) cancel->click();
        else dlg->close();
    });
    app.Frame()->SendCommand(0xE100);  // File > New
    return kinds;
}

// What showing a page may not change: the project's own marks.
struct Marks {
    bool doc, project, target, uapp;
    bool operator==(const Marks&) const = default;
};

Marks MarksOf(ZentarBaseDoc& doc) {
    CUApp* uapp = doc.GetUApp();
    return {doc.IsModified() != FALSE, doc.GetCoRegistry().IsProjectChanged(),
            doc.GetCoRegistry().IsTargetModified() != FALSE, uapp && uapp->IsModified() != 0};
}

// Why a shown text does not show whole in its control; empty when it does.
std::string CutOff(QWidget* w) {
    const QFontMetrics fm = w->fontMetrics();
    if (auto* l = qobject_cast<QLabel*>(w)) {
        const QString text = l->text().trimmed();
        if (text.isEmpty() || l->textFormat() == Qt::RichText) return {};
        const QRect room = l->contentsRect();
        if (l->wordWrap()) {
            if (l->heightForWidth(room.width()) > room.height() + 1)
                return "its text \"" + text.toStdString() + "\" needs more lines than it has";
        } else if (fm.horizontalAdvance(text) > room.width() + 1) {
            return "its text \"" + text.toStdString() + "\" is wider than it";
        }
        return {};
    }
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w) || qobject_cast<QPushButton*>(w)) {
        auto* b = static_cast<QAbstractButton*>(w);
        const QString text = b->text().trimmed().remove('&');
        if (text.isEmpty()) return {};
        // the box or the button's frame takes its room beside the text
        const int frame = qobject_cast<QPushButton*>(w) ? 4 : w->sizeHint().width() - fm.horizontalAdvance(b->text());
        if (fm.horizontalAdvance(text) + frame > w->width() + 1) return "its text \"" + text.toStdString() + "\" is wider than it";
    }
    return {};
}

// Why a column heading or a tab does not show its text whole; empty when
// every one does.
std::string HeadingsCut(QWidget* page) {
    std::string out;
    for (QHeaderView* h : page->findChildren<QHeaderView*>()) {
        if (!h->isVisibleTo(page) || !h->model() || h->orientation() != Qt::Horizontal) continue;
        const QFontMetrics fm = h->fontMetrics();
        const int margin = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        for (int i = 0; i < h->count(); ++i) {
            if (h->isSectionHidden(i)) continue;
            const QString text = h->model()->headerData(i, Qt::Horizontal, Qt::DisplayRole).toString();
            if (text.isEmpty()) continue;
            int need = fm.horizontalAdvance(text) + margin;
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == i)
                need += h->style()->pixelMetric(QStyle::PM_HeaderMarkSize, nullptr, h);
            if (need > h->sectionSize(i) + 1)
                out += " the column heading \"" + text.toStdString() + "\" (" + std::to_string(h->sectionSize(i)) +
                       " of " + std::to_string(need) + " pixels);";
        }
    }
    for (QTabBar* bar : page->findChildren<QTabBar*>()) {
        if (!bar->isVisibleTo(page)) continue;
        const QFontMetrics fm = bar->fontMetrics();
        for (int i = 0; i < bar->count(); ++i) {
            if (!bar->isTabVisible(i) || bar->tabText(i).isEmpty()) continue;
            const int need = fm.horizontalAdvance(QString(bar->tabText(i)).remove('&'));
            if (need > bar->tabRect(i).width())
                out += " the tab \"" + bar->tabText(i).toStdString() + "\";";
        }
    }
    return out;
}

// The cells of a page's lists and tables whose text does not show whole in
// its column: the text in the view's own font, with the room the cell's
// margins, its icon and, in the first column, the branch indent take.
std::string CellsCut(QWidget* page) {
    std::string out;
    for (QTreeView* view : page->findChildren<QTreeView*>()) {
        if (!view->isVisibleTo(page) || !view->model() || view->header()->isHidden()) continue;
        QAbstractItemModel* model = view->model();
        const QFontMetrics fm = view->fontMetrics();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model->rowCount(parent); ++r) {
                for (int c = 0; c < model->columnCount(parent); ++c) {
                    // the last column stretches or scrolls to its text
                    if (view->isColumnHidden(c) || c == model->columnCount(parent) - 1) continue;
                    const QModelIndex index = model->index(r, c, parent);
                    const QString text = index.data(Qt::DisplayRole).toString();
                    const QRect cell = view->visualRect(index);
                    if (text.isEmpty() || cell.isEmpty()) continue;
                    const int beside = view->sizeHintForIndex(index).width() - fm.horizontalAdvance(text);
                    const int need = fm.horizontalAdvance(text) + std::max(beside, 0);
                    if (need > cell.width() + 1)
                        out += " the cell \"" + text.toStdString() + "\" of column \"" +
                               model->headerData(c, Qt::Horizontal).toString().toStdString() + "\" (" +
                               std::to_string(cell.width()) + " of " + std::to_string(need) + " pixels);";
                }
                const QModelIndex row = model->index(r, 0, parent);
                if (view->isExpanded(row)) walk(row);
            }
        };
        walk(QModelIndex());
    }
    return out;
}

// The names of the project's tree that do not show whole in their column.
std::string TreeNamesCut(QTreeView* tree) {
    std::string out;
    if (!tree || !tree->model()) return out;
    const QFontMetrics fm = tree->fontMetrics();
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
            const QModelIndex index = tree->model()->index(r, 0, parent);
            const QRect cell = tree->visualRect(index);
            const QString text = index.data(Qt::DisplayRole).toString();
            if (!text.isEmpty() && !cell.isEmpty()) {
                // the icon and the cell's margins take their room beside the text
                const int beside = tree->sizeHintForIndex(index).width() - fm.horizontalAdvance(text);
                if (fm.horizontalAdvance(text) + std::max(beside, 0) > cell.width() + 1)
                    out += " \"" + text.toStdString() + "\" (" + std::to_string(cell.width()) + " pixels)";
            }
            if (tree->isExpanded(index)) walk(index);
        }
    };
    walk(QModelIndex());
    return out;
}

bool IsValueWidget(QWidget* w) {
    return qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractSpinBox*>(w) ||
           (qobject_cast<QAbstractSlider*>(w) && !qobject_cast<QScrollBar*>(w));
}

class PageWalk : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        GetINIFileName(ini);
        ASSERT_NO_FATAL_FAILURE(roundtrip::ProgramAtTheTcpDriveWithEveryKind(sim, home, ini));
    }

    // Chooses the node in the project's tree as a user clicks it; false when
    // its page did not come.
    bool Choose(ZentarView& view, CUApp& uapp, UAppNodeBase* node) {
        CoSvcTreeCtrl* tree = view.GetTreeCtrl();
        auto* item = tree->ItemOf(node);
        if (!item) return false;
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        // A node without a page of its own is current at once.
        return ProcessUntil(
            [&] {
                return uapp.GetUappCurrent() == node &&
                       (!node->GetViewManager() || (uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded()));
            });
    }

    // The checks of one shown page or tab view, and of its tabs in turn.
    void Check(CSoftView* view, const std::string& where, ZentarBaseDoc& doc, const Marks& marks,
               plat::ScopedMessageBoxAnswer& boxes, int depth = 0) {
        if (!view || !view->GetWindow()) return;
        const int id = static_cast<int>(view->GetDialogId());
        ++seen[id];
        const std::string at = where + " (template " + std::to_string(id) + ")";
        if (id != static_cast<int>(CSoftView::kBlankPage) && !TemplateList().count(id))
            ADD_FAILURE() << at << ": a template the list does not name";
        QWidget* page = view->GetWindow();
        // A page shown on a screen gets the size it was given when it shows;
        // off screen, a tab's page given its size while hidden keeps that
        // resize pending: it gets it here, as on a screen.
        if (page->testAttribute(Qt::WA_PendingResizeEvent)) {
            page->setAttribute(Qt::WA_PendingResizeEvent, false);
            QResizeEvent resized(page->size(), page->size());
            QApplication::sendEvent(page, &resized);
            QApplication::processEvents();
        }
        // What scrolling reaches: the page less its scroll bars, plus their range.
        QSize client = page->size();
        int hRange = 0, vRange = 0;
        for (QScrollBar* bar : page->findChildren<QScrollBar*>(Qt::FindDirectChildrenOnly)) {
            if (bar->isHidden()) continue;
            if (bar->orientation() == Qt::Vertical) {
                client.rwidth() -= bar->width();
                vRange = bar->maximum();
            } else {
                client.rheight() -= bar->height();
                hRange = bar->maximum();
            }
        }
        const QRect area(QPoint(0, 0), client + QSize(hRange, vRange));
        const QPoint scrolled = view->GetScrollPosition();
        // The texts that name a control: labels, and the caption of a choice
        // that the value beside it belongs to.
        std::vector<std::pair<QWidget*, QString>> labels;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
            if (!w->isVisibleTo(page)) continue;
            auto* l = qobject_cast<QLabel*>(w);
            auto* choice = qobject_cast<QAbstractButton*>(w);
            const QString text = l ? l->text().trimmed() : choice && choice->isCheckable() ? choice->text().trimmed() : QString();
            if (!text.isEmpty()) labels.emplace_back(w, text);
        }
        std::map<std::string, int> labelOf;  // a label's text -> the control it names
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->isVisibleTo(page) || w->parentWidget() != page) continue;  // a tab's own page is checked with it
            if (const std::string cut = CutOff(w); !cut.empty())
                ADD_FAILURE() << at << " control " << w->property("ctrlId").toInt() << ": " << cut;
            // No button offers what it does not do.
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().trimmed().remove('&') == "No action")
                ADD_FAILURE() << at << " control " << w->property("ctrlId").toInt() << ": a button that does nothing";
            if (!w->property("ctrlId").isValid()) continue;
            const int ctrl = w->property("ctrlId").toInt();
            const std::string what = at + " control " + std::to_string(ctrl);
            if (!area.contains(w->geometry().translated(scrolled)))
                ADD_FAILURE() << what << ": outside the view once scrolled (at " << w->x() << "," << w->y() << " size "
                              << w->width() << "x" << w->height() << ", the view reaches " << area.width() << "x"
                              << area.height() << ")";
            QWidget* value = IsValueWidget(w) ? w : nullptr;
            if (!value)
                for (QWidget* inner : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                    if (IsValueWidget(inner)) value = inner;
            // a number the page shows in a text of its own (a reading it serves) is a value too
            if (auto* l = qobject_cast<QLabel*>(w)) {
                bool number = false;
                l->text().trimmed().toDouble(&number);
                if (number) value = w;
            }
            if (auto* b = qobject_cast<QAbstractButton*>(w); b && b->text().trimmed().isEmpty() && b->icon().isNull()) {
                // a check box without a caption is named by a label beside it
                if (b->isCheckable()) value = w;
                else if (b->isEnabled()) ADD_FAILURE() << what << ": a button without a label";
            }
            if (!value || !value->isEnabled()) continue;
            // Its label: the nearest text on its row to its left, else one just above it.
            const QRect r = w->geometry();  // a label moves with its control
            const QString* label = nullptr;
            int nearest = 0;
            bool onRow = false;
            for (const auto& [l, text] : labels) {
                // a label reaches as far as its text (the rest of its width is empty)
                QRect lr = l->geometry();
                if (qobject_cast<QLabel*>(l) && (qobject_cast<QLabel*>(l)->alignment() & Qt::AlignLeft))
                    lr.setWidth(std::min(lr.width(), l->fontMetrics().horizontalAdvance(text) + 2));
                const bool left = lr.right() <= r.left() + 2 && lr.center().y() >= r.top() - 3 && lr.center().y() <= r.bottom() + 3;
                const bool above = lr.bottom() <= r.top() + 2 && lr.bottom() >= r.top() - 24 && lr.left() < r.right() &&
                                   lr.right() > r.left();
                if (!left && (!above || onRow)) continue;
                const int distance = left ? r.left() - lr.right() : r.top() - lr.bottom();
                if (!label || (left && !onRow) || distance < nearest) {
                    label = &text;
                    nearest = distance;
                    onRow = left;
                }
            }
            if (!label) {
                ADD_FAILURE() << what << ": a control without a label";
                continue;
            }
            // The texts shown, the template's and those a page writes at run
            // time, name one control each.
            const std::string text = label->toStdString();
            if (auto [it, fresh] = labelOf.emplace(text, ctrl); !fresh)
                ADD_FAILURE() << what << ": its label \"" << text << "\" names control " << it->second << " too";
        }
        if (const std::string cut = HeadingsCut(page); !cut.empty()) ADD_FAILURE() << at << ": cut off:" << cut;
        // the lists fit their columns to what their cells were last given, as before a repaint
        QCoreApplication::sendPostedEvents();
        if (const std::string cut = CellsCut(page); !cut.empty()) ADD_FAILURE() << at << ": cut off:" << cut;
        CheckBindings(page, at, doc);
        if (const char* dir = std::getenv("CALDX_PAGE_SHOTS")) {
            QDir().mkpath(dir);
            std::string name = at;
            for (char& c : name)
                if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
            page->grab().save(QString("%1/%2.png").arg(dir, QString::fromStdString(name)));
        }
        if (!(MarksOf(doc) == marks))
            ADD_FAILURE() << at << ": showing it wrote to the project";
        for (; boxesSeen < boxes.Shown().size(); ++boxesSeen)
            ADD_FAILURE() << at << ": a message box: " << boxes.Shown()[boxesSeen].text;
        if (depth > 3) return;
        for (size_t i = 0; i < view->GetControlCount(); ++i) {
            auto* tab = dynamic_cast<CoSvcTabCtrl*>(view->GetControlObject(i));
            if (!tab) continue;
            for (size_t p = 0; p < tab->PageCount(); ++p) {
                tab->SelectLogicalPage(static_cast<WORD>(tab->TabOrder().size() > p ? tab->TabOrder()[p] : p));
                // the page sizes its controls to the tab's page once the events of the choice are through
                QCoreApplication::sendPostedEvents();
                QApplication::processEvents();
                Check(tab->PageView(p), where + " / tab " + std::to_string(p), doc, marks, boxes, depth + 1);
            }
        }
    }

    // The page a clicked node shows is its own: the template its page
    // names; a node whose page has no controls of its own (a group of the
    // tree such as Motion or I/O Setup, a node with no page) says what is
    // under it, naming each node below it, so that the page of the node
    // clicked before never stays on screen for it.
    void CheckItsOwnPage(ZentarView& view, CUApp& uapp, UAppNodeBase* node, const std::string& where) {
        CSoftView* soft = view.GetSoftView();
        QWidget* window = soft ? soft->GetWindow() : nullptr;
        if (!window) {
            ADD_FAILURE() << where << ": no page shown";
            return;
        }
        BaseViewManager* page = node->GetViewManager();
        bool controls = false;
        for (QWidget* w : window->findChildren<QWidget*>())
            controls = controls || (w->property("ctrlId").isValid() && w->property("ctrlId").toInt() > 0);
        const UINT shown = soft->GetDialogId();
        if (page && shown == page->GetuiDialog() && (controls || node == uapp.GetUappRoot())) return;
        if (page && shown != page->GetuiDialog() && shown != CSoftView::kBlankPage) {
            ADD_FAILURE() << where << ": shows template " << shown << ", its page is " << page->GetuiDialog();
            return;
        }
        std::string said;
        for (QLabel* l : window->findChildren<QLabel*>())
            if (l->isVisibleTo(window)) said += l->text().toStdString() + "\n";
        if (said.find(node->GetCaption()) == std::string::npos)
            ADD_FAILURE() << where << ": its page (template " << shown << ") does not name it: \"" << said << "\"";
        CoSvcTreeCtrl* tree = view.GetTreeCtrl();
        for (TqlNode<>* c = node->GetChild() ? node->GetChild()->FindHead() : nullptr; c; c = c->GetNext())
            if (auto* child = dynamic_cast<UAppNodeBase*>(c); child && tree->ItemOf(child) &&
                                                             said.find(child->GetCaption()) == std::string::npos)
                ADD_FAILURE() << where << ": its page does not name \"" << child->GetCaption() << "\" under it: \""
                              << said << "\"";
    }

    // What the controls of one shown page or tab show: no label without its
    // control, one control for each parameter, live readings that take no
    // typing and look so.
    void CheckBindings(QWidget* page, const std::string& at, ZentarBaseDoc& doc) {
        CUApp* uapp = doc.GetUApp();
        BaseViewManager* bvm = uapp ? uapp->GetBvmCurrent() : nullptr;
        IRegistry* reg = doc.GetRegistry();
        if (!bvm || !reg) return;
        std::vector<QWidget*> shown;
        for (QWidget* w : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (w->isVisibleTo(page)) shown.push_back(w);
        // A label names a control on its row to its right.
        for (QWidget* w : shown) {
            auto* l = qobject_cast<QLabel*>(w);
            if (!l || l->text().trimmed().isEmpty()) continue;
            const int id = w->property("ctrlId").toInt();
            const SvcDbItemStruct* record = id > 0 && id < 0xFFFF ? bvm->GetControlInfo(id) : nullptr;
            // a text without an id names the control on its row (a note
            // runs across the page and wraps); a title names its parameter's
            const bool naming = id <= 0 || id >= 0xFFFF
                                    ? l->buddy() != nullptr || (!l->wordWrap() && l->geometry().right() < page->width() / 2)
                                    : record && record->attribute == ATTR_Title;
            if (!naming) continue;
            const int row = l->geometry().center().y();
            bool named = false;
            for (QWidget* c : shown)
                if (c != w && !qobject_cast<QLabel*>(c) && c->x() > l->x() && row >= c->y() - 2 && row <= c->geometry().bottom() + 2)
                    named = true;
            if (!named) ADD_FAILURE() << at << ": the label \"" << l->text().toStdString() << "\" without its control";
        }
        // The parameter each shown control is bound to through the table.
        std::map<std::vector<RegistryIdType>, int> shownFor;
        for (QWidget* w : shown) {
            const int id = w->property("ctrlId").toInt();
            if (id <= 0 || id >= 0xFFFF || qobject_cast<QLabel*>(w)) continue;
            const SvcDbItemStruct* record = bvm->GetControlInfo(id);
            if (!record || record->attribute != ATTR_cvxValue) continue;
            RegistryIdType address[5] = {};
            reg->ConvertInstance(record->address, address, bvm->GetInstance());
            if (!address[0]) continue;
            std::vector<RegistryIdType> key(address, address + 5);
            if (auto [it, fresh] = shownFor.emplace(key, id); !fresh)
                ADD_FAILURE() << at << " control " << id << ": shows the parameter control " << it->second
                              << " shows";
            size_t n = 0;
            while (n < 5 && address[n]) ++n;
            CoRegistry& co = doc.GetCoRegistry();
            const std::string object = n >= 2 ? livevalues::NameOf(co, address[n - 2]) : std::string();
            const std::string name = livevalues::NameOf(co, address[n - 1]);
            const char* kind = livevalues::ClassOf(object, name);
            if (!kind || Excepted().count(object + "." + name)) continue;
            const std::string what = at + " control " + std::to_string(id) + " (" + object + "." + name + ")";
            // A command is given by a button, never typed as a number.
            if (std::string(kind) == "a command") {
                if (auto* e = qobject_cast<QLineEdit*>(w); e && e->isEnabled() && !e->isReadOnly())
                    ADD_FAILURE() << what << ": a command in a field that takes typing";
                continue;
            }
            if (auto* e = qobject_cast<QLineEdit*>(w)) {
                if (!e->isEnabled()) continue;
                if (!e->isReadOnly()) ADD_FAILURE() << what << ": a live reading in a field that takes typing";
                else if (e->palette().color(QPalette::Base) == page->palette().color(QPalette::Base))
                    ADD_FAILURE() << what << ": a live reading in a field that looks as if it took typing";
            } else if ((qobject_cast<QComboBox*>(w) || qobject_cast<QAbstractButton*>(w)) && w->isEnabled()) {
                ADD_FAILURE() << what << ": a live reading in a control that takes a choice";
            }
        }
    }
    static const std::set<std::string>& Excepted() {
        static const std::set<std::string> excepted = livevalues::Exceptions();
        return excepted;
    }

    // Every node of the project's tree chosen in turn.
    void Walk(ZentarBaseDoc& doc, const std::string& kind, plat::ScopedMessageBoxAnswer& boxes) {
        auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
        ASSERT_NE(view, nullptr);
        CUApp* uapp = doc.GetUApp();
        ASSERT_NE(uapp, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); }));
        boxesSeen = boxes.Shown().size();
        const Marks marks = MarksOf(doc);
        const std::vector<UAppNodeBase*> nodes = EveryNode(uapp->GetUappRoot());
        ASSERT_GT(nodes.size(), 3u) << kind;
        for (UAppNodeBase* node : nodes) {
            if (!view->GetTreeCtrl()->ItemOf(node)) continue;  // not in the tree the user sees
            const std::string where = kind + ": " + node->GetCaption();
            if (!Choose(*view, *uapp, node)) {
                ADD_FAILURE() << where << ": its page did not come";
                continue;
            }
            ++pages;
            CheckItsOwnPage(*view, *uapp, node, where);
            Check(view->GetSoftView(), where, doc, marks, boxes);
        }
        // Every node chosen, the tree shows its branches open.
        if (const std::string cut = TreeNamesCut(view->GetTreeCtrl()->List()); !cut.empty())
            ADD_FAILURE() << kind << ": names cut off in the project's tree:" << cut;
    }

    // Online to the simulated device: a registry kind to the drive, which
    // answers registry reads from what it holds, a register-mapped kind to
    // the register-mapped drive beside it on the line. The graph page reads
    // the drive's peak current going online: the drive holds it, and the
    // register-mapped project is given the register that holds it there.
    void GoOnline(ZentarBaseDoc& doc) {
        const bool mapped = dynamic_cast<RegisterMappedDoc*>(&doc) != nullptr;
        if (mapped) {
            RegistryIdType peak[] = {0x50AA, 0x22FC, 0};
            if (RegNode* node = doc.GetCoRegistry().GetRegNode(peak))
                node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + kPeakCurrentRegister));
        } else {
            ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, doc));
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
            ASSERT_NO_FATAL_FAILURE(roundtrip::DriveHoldsZero(sim, doc, 0x5090, 0x22FC));
        }
        ASSERT_EQ(doc.GetStream()->OpenTcp(mapped ? 2 : 1, "127.0.0.1", FALSE), 0) << doc.GetStream()->GetLastStatusText();
        // As going online leaves a register-mapped project: taken for what
        // its drive holds.
        if (mapped) ASSERT_EQ(doc.GetRegistry()->SetTargetModified(0), S_OK);
        ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
        ASSERT_TRUE(ProcessUntil([&] { return doc.GetUApp()->GetOnlineStatus() == 1; }));
    }
    // The register-mapped drive's holding register of its peak current.
    static constexpr int kPeakCurrentRegister = 50;

    TempHome home;
    SimDevice sim;
    std::string ini;
    std::map<int, int> seen;  // template id -> times shown
    int pages = 0;
    size_t boxesSeen = 0;  // the boxes already reported
};

// The kinds the New dialog offers, in shards of every eleventh kind (two
// kinds each), each walked offline and online in a process of its own.
class PageWalkShard : public PageWalk, public ::testing::WithParamInterface<int> {};
constexpr int kShards = 11;

TEST_P(PageWalkShard, EveryPageAndTabOfEveryKindOfflineAndOnline) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxPageWalk-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 800);
    const std::vector<QString> kinds = KindsOffered(app);
    ASSERT_GE(kinds.size(), 10u);
    bool moduleDrive = false;
    for (size_t k = static_cast<size_t>(GetParam()); k < kinds.size(); k += kShards) {
        const QString& kind = kinds[k];
        SCOPED_TRACE(kind.toStdString());
        ZentarBaseDoc* doc = NewOfKind(app, kind);
        ASSERT_NE(doc, nullptr) << kind.toStdString();
        RegTypeEnum type{};
        if (SUCCEEDED(doc->GetRegistry()->GetCurrentRegistryType(type)))
            for (int advanced : {1, 2, 3, 4, 5, 6, 8, 9, 16, 17, 20})
                moduleDrive = moduleDrive || static_cast<int>(type) == advanced;
        boxesSeen = boxes.Shown().size();
        Walk(*doc, kind.toStdString() + " offline", boxes);
        ASSERT_NO_FATAL_FAILURE(GoOnline(*doc));
        Walk(*doc, kind.toStdString() + " online", boxes);
        doc->GetRegistry()->SetOnlineStatus(0);
        doc->GetStream()->CloseStream();
        doc->OnCloseDocument();
        QApplication::processEvents();
    }
    EXPECT_GT(pages, 20);
    // The Advanced page of the module family and the Vyx-P drives shows their settings.
    if (moduleDrive) { EXPECT_TRUE(seen.count(4089) || seen.count(4111) || seen.count(4294)); }
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

INSTANTIATE_TEST_SUITE_P(Kinds, PageWalkShard, ::testing::Range(0, kShards));

}  // namespace
