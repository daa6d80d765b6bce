// The rows of tabs of the pages at the project window's normal size: a new
// project of each kind with tabbed pages, every page of its tree chosen as a
// user clicks it. The tabs of each shown bar start at its left end, inside
// the part of the bar the pane shows, and the arrows that scroll a row too
// long for its bar sit in the row; a row that fits its bar shows whole.
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "platform/gui/msgbox.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "tests/caldx/NewDialog.h"
#include "tests/platform/qt_app.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QApplication>
#include <QMdiSubWindow>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <string>

using namespace aft;

namespace {

// What is wrong with the rows of tabs shown on the page; empty when nothing.
std::string RowsAmiss(QWidget* page) {
    std::string out;
    for (QTabBar* bar : page->findChildren<QTabBar*>()) {
        if (!bar->isVisible() || bar->count() == 0) continue;
        const QRegion shown = bar->visibleRegion();
        const std::string name = "the bar of \"" + bar->tabText(0).toStdString() + "\"";
        const QRect first = bar->tabRect(0);
        if (first.left() != 0 || !shown.contains(first.center()))
            out += " " + name + ": its first tab at " + std::to_string(first.x()) + " of " + std::to_string(bar->width()) +
                   " (shown " + std::to_string(shown.boundingRect().width()) + ");";
        bool arrows = false;
        for (QToolButton* arrow : bar->findChildren<QToolButton*>(Qt::FindDirectChildrenOnly)) {
            if (!arrow->isVisible()) continue;
            arrows = true;
            if (!shown.contains(arrow->geometry()) || arrow->geometry().top() >= first.bottom())
                out += " " + name + ": a scroll arrow outside its row of tabs;";
        }
        if (arrows) continue;
        for (int i = 0; i < bar->count(); ++i)
            if (bar->isTabVisible(i) && !shown.contains(bar->tabRect(i)))
                out += " " + name + ": the tab \"" + bar->tabText(i).toStdString() + "\" is not shown whole;";
    }
    return out;
}

class TabRows : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { App(); }
    TempHome home;
};

TEST_P(TabRows, EveryPageShowsItsTabsAtTheWindowsNormalSize) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp app(InstanceNamed("CaldxTabRows-"));
    // As the program opens on a 1280x900 screen.
    MainFrame* frame = Started(app, QSize(1024, 745));
    ASSERT_NE(frame, nullptr);
    ZentarBaseDoc* doc = NewOfKind(app, QString::fromLatin1(GetParam()));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    for (QWidget* w = view; w; w = w->parentWidget())
        if (qobject_cast<QMdiSubWindow*>(w)) EXPECT_FALSE(w->isMaximized()) << "the project's window opened maximised";
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    int pages = 0;
    for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
        if (!node->GetViewManager()) continue;
        CoSvcTreeCtrl* tree = view->GetTreeCtrl();
        auto* item = tree->ItemOf(node);
        if (!item) continue;
        const QModelIndex row = tree->List()->Model().IndexOf(item, 0);
        tree->List()->scrollTo(row);
        QTest::mouseClick(tree->List()->viewport(), Qt::LeftButton, {}, tree->List()->visualRect(row).center());
        // Every page of the tree comes when its node is clicked: one that
        // never does fails by its name, not passed over.
        if (!ProcessUntil([&] {
                return uapp->GetUappCurrent() == node && uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded();
            })) {
            ADD_FAILURE() << "the page of \"" << node->GetCaption() << "\" did not come";
            continue;
        }
        QApplication::processEvents();
        QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
        if (!page) {
            ADD_FAILURE() << "the page of \"" << node->GetCaption() << "\" shows no window";
            continue;
        }
        ++pages;
        if (const std::string amiss = RowsAmiss(page); !amiss.empty())
            ADD_FAILURE() << "the page of \"" << node->GetCaption() << "\":" << amiss;
    }
    EXPECT_GT(pages, 0);
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

INSTANTIATE_TEST_SUITE_P(Kinds, TabRows,
                         ::testing::Values("Ostrel Rk Setup", "Pellor XB Setup", "Kor-4 Setup", "Vyx-P Setup", "Kor-3 Setup"));

}  // namespace
