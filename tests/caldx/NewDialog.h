// File > New as a user answers it in the tests: the kind is picked in the
// tree of families once the dialog shows.
#pragma once
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "projmodel/UAppNodeBase.h"
#include "zentar/CZentarFileSave.h"
#include "platform/gui/dialogbuilder.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "platform/wintypes.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/platform/qt_app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QSize>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

// Picks the row of the File > New tree with this text once the dialog shows.
inline void ChooseInNewDialog(const QString& kind) {
    QTimer::singleShot(0, [kind] {
        QWidget* dlg = QApplication::activeModalWidget();
        ASSERT_NE(dlg, nullptr);
        auto* tree = qobject_cast<QTreeWidget*>(plat::FindControl(dlg, 37028));
        ASSERT_NE(tree, nullptr);
        const QList<QTreeWidgetItem*> rows = tree->findItems(kind, Qt::MatchExactly | Qt::MatchRecursive);
        ASSERT_FALSE(rows.isEmpty()) << kind.toStdString();
        tree->setCurrentItem(rows.front());
        qobject_cast<QAbstractButton*>(plat::FindControl(dlg, IDOK))->click();
    });
}

// The program's template of this resource id (null when it has none).
template <class App>
QdMultiDocTemplate* FindTemplate(App& app, UINT id) {
    for (const auto& t : app.GetTemplates())
        if (auto* q = dynamic_cast<QdMultiDocTemplate*>(t.get()); q && q->GetResourceID() == id) return q;
    return nullptr;
}

// A project of that template made through File > New, the kind picked by its
// row text; null when none was made.
template <class App>
ZentarBaseDoc* NewProjectThroughMenu(App& app, QdMultiDocTemplate* made, const QString& kind) {
    if (!made) return nullptr;
    const size_t before = made->GetDocuments().size();
    ChooseInNewDialog(kind);
    app.Frame()->SendCommand(0xE100);  // File > New
    if (made->GetDocuments().size() != before + 1) return nullptr;
    return dynamic_cast<ZentarBaseDoc*>(made->GetDocuments().back());
}

// File > New of that template's kind, picked by its row text: the kind, the
// project and the view of its window; false (and a test failure) when the
// program has no such kind, no project came or its window shows no view.
template <class App>
bool NewProjectShown(App& app, UINT templateId, const QString& row, QdMultiDocTemplate*& kind, ZentarBaseDoc*& made,
                     ZentarView*& view) {
    kind = FindTemplate(app, templateId);
    made = kind ? NewProjectThroughMenu(app, kind, row) : nullptr;
    view = made ? dynamic_cast<ZentarView*>(made->GetFirstView()) : nullptr;
    EXPECT_NE(kind, nullptr) << "no kind " << templateId;
    EXPECT_NE(made, nullptr) << "File > New made no " << row.toStdString();
    EXPECT_TRUE(!made || view) << row.toStdString() << " shows no view";
    return view != nullptr;
}

// A project of any kind made through File > New, the kind picked by its row
// text; null when none was made.
template <class App>
ZentarBaseDoc* NewOfKind(App& app, const QString& kind) {
    std::map<const void*, size_t> before;
    for (const auto& t : app.GetTemplates()) before[t.get()] = t->GetDocuments().size();
    ChooseInNewDialog(kind);
    app.Frame()->SendCommand(0xE100);  // File > New
    for (const auto& t : app.GetTemplates())
        if (t->GetDocuments().size() == before[t.get()] + 1)
            return dynamic_cast<ZentarBaseDoc*>(t->GetDocuments().back());
    return nullptr;
}

// File > Open, once the projects of the kind that the caller closed are
// gone; the program's open dialog answers with the file: the project it
// opened, null when none came.
inline ZentarBaseDoc* OpenedAgain(MainFrame* frame, QdMultiDocTemplate* kind) {
    const bool closed = ProcessUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return kind->GetDocuments().empty();
    });
    EXPECT_TRUE(closed) << "a project of the kind stayed open";
    if (!closed || !menus::Choose(frame, "&File", "&Open...")) return nullptr;
    if (!ProcessUntil([&] { return kind->GetDocuments().size() == 1u; })) return nullptr;
    return dynamic_cast<ZentarBaseDoc*>(kind->GetDocuments().front());
}

// The program's environment under an instance name of the test's own: the
// name followed by the process's id.
inline AServerApp::Environment InstanceNamed(const std::string& name) {
    AServerApp::Environment env;
    env.instanceName = name + std::to_string(getpid());
    return env;
}

// The program started, its window resized to size when one is given; its
// window, or null when the program did not start.
inline MainFrame* Started(AServerApp& app, QSize size = {}) {
    if (!app.InitInstance({})) return nullptr;
    if (size.isValid()) app.Frame()->resize(size);
    return app.Frame();
}

// The program's environment whose File > Open dialog answers with chosen.
inline AServerApp::Environment OpeningChosen(const char* name, const std::string& chosen) {
    AServerApp::Environment env = InstanceNamed(name);
    env.askOpenFile = [&chosen](QWidget*, const std::vector<std::string>&, std::string& path) {
        path = chosen;
        return true;
    };
    return env;
}

// Every node of a project's tree from `root` on, each before its children.
inline std::vector<UAppNodeBase*> EveryNode(UAppNodeBase* root) {
    std::vector<UAppNodeBase*> nodes;
    std::function<void(TqlNode<>*)> collect = [&](TqlNode<>* from) {
        for (TqlNode<>* n = from; n; n = n->GetNext()) {
            if (auto* node = dynamic_cast<UAppNodeBase*>(n)) nodes.push_back(node);
            if (n->GetChild()) collect(n->GetChild()->FindHead());
        }
    };
    collect(root);
    return nodes;
}

// While it lives, the save dialog is answered with the path, the secure
// download copy ticked when asked; it answers nothing once gone.
class SaveDialogAnswers {
public:
    explicit SaveDialogAnswers(std::string path, bool secure = false) {
        CZentarFileSave::SetAnswerer([path = std::move(path), secure](CZentarFileSave& dlg) {
            if (secure) EXPECT_TRUE(dlg.HasSecureBox());
            dlg.Answer(path, secure ? TRUE : FALSE);
            return true;
        });
    }
    ~SaveDialogAnswers() { CZentarFileSave::SetAnswerer({}); }
    SaveDialogAnswers(const SaveDialogAnswers&) = delete;
    SaveDialogAnswers& operator=(const SaveDialogAnswers&) = delete;
};
