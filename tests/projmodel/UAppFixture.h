// A project view for container tests: a frame with the choice tree on the
// left and the soft view on the right, a module-family container built on
// the root node and the family's control table, and stand-in branch nodes
// that show generated pages of the family's module.
#pragma once
#include "platform/resmodule.h"
#include "corelib/KorBaseCalculationObject.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UApp3Root.h"
#include "projmodel/UAppNodeFactory.h"
#include "tests/viewkit/ViewkitFakes.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"

#include <QCoreApplication>
#include <QDir>
#include <QLabel>
#include <QWidget>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace uapptest {

// The family container's part that the tests need: the root, table 0 and
// the pending page change made on the tick.
class TestContainer : public CUApp {
public:
    TestContainer() { m_ControlTable.InitializeMap(0); }
    UAppNodeBase* _CreateRootNode() override { return new UApp3Root(this, GetSoftView(), GetResourceModule()); }
    int _DoTick(UINT) override {
        if (IsChangePending()) _ChangeView(GetPendingNode());
        return 1;
    }
    HRESULT GetResourceDllName(std::string& name) override {
        name = "Kor3RZ";
        return S_OK;
    }
    void KeepDriveInitNode(UAppNodeBase* node) { m_pDriveInitNode = node; }
    void UseSubscriber(IDataSubscriber* subscriber) { m_pSubscriber = subscriber; }
    // The container owns the calculation from here on.
    void UseOnlineCalc(KorBaseCalculationObject* calc) {
        delete m_pCalcOnline;
        m_pCalcOnline = calc;
    }
};

// A page that records the online statuses it is given and on which thread,
// and may refuse to be left.
class RecordingPage : public BaseViewManager {
public:
    using BaseViewManager::BaseViewManager;
    int ChangeOnlineStatus(UINT online) override {
        statuses.push_back(online);
        threads.push_back(std::this_thread::get_id());
        return 1;
    }
    int _CleanUpNode() override { return refuseCleanUp ? 0 : BaseViewManager::_CleanUpNode(); }
    int HandleCommand(UINT id) override {
        commands.push_back(id);
        return handleCommands;
    }
    std::vector<UINT> statuses;
    std::vector<std::thread::id> threads;
    std::vector<UINT> commands;
    bool refuseCleanUp = false;
    int handleCommands = 0;
};

// A branch node with a page of a generated template of the family module.
class BranchNode : public UAppNodeBase {
public:
    BranchNode(CUApp* uapp, CSoftView* view, HINSTANCE res, enumTypeID id, const char* caption, UINT dialog)
        : UAppNodeBase(uapp, view, res) {
        SetNodeID(id);
        page = new RecordingPage(dialog, this, view, res);
        SetViewManager(page);
        SetCaption(caption);
    }
    void ChangeOnlineStatus(UINT online) override {
        statuses.push_back(online);
        threads.push_back(std::this_thread::get_id());
        UAppNodeBase::ChangeOnlineStatus(online);
    }
    void AmIValid(int& ok, int, std::string& messages, int) override {
        if (invalidText.empty()) return;
        ok = 0;
        messages = invalidText;
    }
    int OnCommand(UINT id, LONG) override {
        commands.push_back(id);
        return handleCommands;
    }
    RecordingPage* page;
    std::vector<UINT> statuses;
    std::vector<std::thread::id> threads;
    std::vector<UINT> commands;
    std::string invalidText;
    int handleCommands = 0;
};

inline UAppNodeFactory::Maker BranchMaker(UAppNodeBase::enumTypeID id, const char* caption, UINT dialog) {
    return [=](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* { return new BranchNode(u, v, r, id, caption, dialog); };
}

// The first node of a class in a chain and below it, depth first.
template <typename Node>
Node* FindIn(TqlNode<>* node) {
    for (; node; node = node->GetNext()) {
        if (auto* found = dynamic_cast<Node*>(node)) return found;
        if (TqlNode<>* child = node->GetChild())
            if (Node* found = FindIn<Node>(child->FindHead())) return found;
    }
    return nullptr;
}

// The visible text on a control's row nearest right of it: the unit a page
// shows beside a value.
inline QLabel* UnitBeside(QWidget* control) {
    QLabel* best = nullptr;
    for (auto* label : control->parentWidget()->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly))
        if (!label->isHidden() && label->geometry().top() == control->geometry().top() &&
            label->geometry().left() > control->geometry().right() &&
            (!best || label->geometry().left() < best->geometry().left()))
            best = label;
    return best;
}

// The project view: tree and soft view side by side in one frame.
struct ProjectView {
    vkt::AppInit init;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("Kor3RZ");
    QWidget frame;
    QWidget* treeHost = new QWidget(&frame);
    QWidget* treeSlot = new QWidget(treeHost);
    CoSvcTreeCtrl tree;
    CSoftView view;

    ProjectView() {
        frame.resize(1000, 640);
        treeHost->setGeometry(0, 0, 260, 640);
        treeSlot->setGeometry(0, 0, 260, 640);
        treeSlot->setProperty("ctrlId", 101);
        tree.GetViewkitInterface()->AttachWindow(treeSlot);
        view.Create(&frame, QRect(270, 0, 720, 640));
        frame.show();
    }
    ITreeList* List() { return tree.GetTreeListInterface(); }
    // The rows the tree shows, depth first.
    std::vector<std::string> Rows() {
        std::vector<std::string> out;
        auto& model = tree.List()->Model();
        std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
            for (int r = 0; r < model.rowCount(parent); ++r) {
                QModelIndex i = model.index(r, 0, parent);
                out.push_back(i.data().toString().toStdString());
                walk(i);
            }
        };
        walk({});
        return out;
    }
    // Clicks a node's row as the user does.
    void Click(TqlNode<>* node) {
        QModelIndex i = tree.List()->Model().IndexOf(tree.ItemOf(node), 0);
        tree.List()->setCurrentIndex(i);
        tree.OnListEvent(CoSvcTreeCtrl::kClick);
    }
    // Keeps a picture of the frame as <name>.png in CALDX_SHOT_DIR (when
    // set), once the pending redraws are painted.
    void Shot(const std::string& name) {
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(frame.grab().save(QString("%1/%2.png").arg(dir, QString::fromStdString(name))));
        }
    }
};

// Whether a page's control is enabled, and shown (false for a control the page lacks).
inline BOOL Enabled(BaseViewManager* page, UINT id) {
    BOOL on = FALSE;
    if (IViewkit* c = page ? page->GetControl(id) : nullptr) c->IsWindowEnabled(&on);
    return on;
}
inline BOOL Visible(BaseViewManager* page, UINT id) {
    BOOL on = FALSE;
    if (IViewkit* c = page ? page->GetControl(id) : nullptr) c->IsWindowVisible(&on);
    return on;
}

}  // namespace uapptest
