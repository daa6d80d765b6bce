// A project set up on its pages as a user sets it up: on each page of the
// project's tree one value is changed through the page's own controls.
// Shared by the tests that keep such a project (File > Save) and send it to
// the drive (Device > Download).
#pragma once
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "registry/CoRegistry.h"
#include "tests/caldx/NewDialog.h"
#include "tests/platform/qt_app.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace pageedits {

// One value changed on the shown page through its own controls, as a user
// changes it: a typed field takes a number one more (or less) or a text one
// letter other and Return, a drop-down list its next choice by the arrow
// key, a check box a click. True, with the control's id in what, once the
// project holds a changed value it keeps.
inline bool EditOneValue(QWidget* page, CoRegistry& reg, std::string& what) {
    // A change may build the page's controls anew: those gone are passed by.
    std::vector<QPointer<QWidget>> controls;
    for (QWidget* w : page->findChildren<QWidget*>()) controls.emplace_back(w);
    for (const QPointer<QWidget>& w : controls) {
        if (!w || !w->property("ctrlId").isValid() || !w->isVisibleTo(page) || !w->isEnabled()) continue;
        const std::string id = std::to_string(w->property("ctrlId").toInt());
        std::vector<std::function<void()>> tries;
        if (auto* edit = qobject_cast<QLineEdit*>(w); edit && !edit->isReadOnly()) {
            const std::string text = edit->text().trimmed().toStdString();
            char* end = nullptr;
            const double number = std::strtod(text.c_str(), &end);
            std::vector<std::string> typed;
            if (!text.empty() && end && *end == '\0') {
                const size_t dot = text.find('.');
                const int decimals = dot == std::string::npos ? 0 : static_cast<int>(text.size() - dot - 1);
                for (double step : {1.0, -1.0}) {
                    char out[64];
                    std::snprintf(out, sizeof out, "%.*f", decimals, number + step);
                    typed.push_back(out);
                }
            } else {
                typed.push_back(text.empty() ? "E" : text.substr(0, text.size() - 1) + (text.back() == 'E' ? "F" : "E"));
            }
            for (const std::string& t : typed)
                tries.push_back([edit = QPointer<QLineEdit>(edit), t] {
                    if (!edit) return;
                    edit->setFocus();
                    edit->selectAll();
                    QTest::keyClicks(edit, QString::fromStdString(t));
                    QTest::keyClick(edit, Qt::Key_Return);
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
        } else if (auto* box = qobject_cast<QCheckBox*>(w)) {
            tries.push_back([box = QPointer<QCheckBox>(box)] {
                if (box) QTest::mouseClick(box, Qt::LeftButton);
            });
            what = "check box " + id;
        }
        for (const auto& attempt : tries) {
            reg.ClearProjectChanged();
            attempt();
            QApplication::processEvents();
            if (reg.IsProjectChanged()) return true;
        }
    }
    return false;
}

// Walks the project's tree from its root, shows the page of each node and
// changes one value on it (EditOneValue); returns "caption: control" of
// each page whose value the project took. A dialog that a change opens is
// cancelled and named on the output, so that the walk goes on.
inline std::vector<std::string> EditOnEveryPage(ZentarBaseDoc& doc) {
    std::vector<std::string> edited;
    auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
    CUApp* uapp = doc.GetUApp();
    EXPECT_NE(view, nullptr);
    EXPECT_NE(uapp, nullptr);
    if (!view || !uapp) return edited;
    EXPECT_TRUE(ProcessUntil([&] { return uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); }, 10000));
    CoRegistry& reg = doc.GetCoRegistry();
    std::vector<std::string> dialogs;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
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
        if (!ProcessUntil([&] { return uapp->GetUappCurrent() == node && uapp->GetBvmCurrent() &&
                                       uapp->GetBvmCurrent()->IsDialogLoaded(); },
                          10000))
            continue;
        CSoftView* page = view->GetSoftView();
        std::string what;
        if (page && page->GetWindow() && EditOneValue(page->GetWindow(), reg, what))
            edited.push_back(node->GetCaption() + ": " + what);
    }
    closer.stop();
    for (const std::string& d : dialogs) std::printf("a change opened the dialog \"%s\"\n", d.c_str());
    return edited;
}

}  // namespace pageedits
