// The document window: the navigation tree and pages of the user
// application, the status panes, the toolbar of every kind following the
// active document, the tree toggle, commands reaching the document, and the
// reset of the program's settings.
#include "ViewFixture.h"
#include "appframe/QdMessages.h"
#include "corelib/CCmdUI.h"
#include "trace/Utils.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "viewkit/SvcTreeModel.h"

#include <QApplication>
#include <QDir>
#include <QHeaderView>
#include <QMdiArea>

#include <algorithm>

#include <filesystem>
#include <sstream>

namespace {

// The toolbar buttons of the kinds as the kinds' table gives them ("-" a separator).
std::vector<UINT> Buttons(const std::string& text) {
    std::vector<UINT> out;
    std::istringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        item.erase(0, item.find_first_not_of(' '));
        out.push_back(item == "-" ? 0u : static_cast<UINT>(std::stoul(item)));
    }
    return out;
}
const std::string kModule =
    "57600, 57601, 57603, 57607, -, 16854, -, 14011, 14014, 16855, -, 16856, -, 14478, 14566, 14012, -, 19268, 19275, "
    "-, 19272, 19283, -, 14005, 14007, 14514, -, 19341, 14083, 14516, -, 14479, -, 57666, 57669";
const std::string kOption =
    "57600, 57601, 57603, 57607, -, 16854, -, 14011, 14014, 16855, -, 16856, -, 14478, 14566, 14012, -, 19268, 19275, "
    "-, 19272, 19283, -, 14528, 14527, 14514, 14535, -, 19341, 14083, 14516, -, 14479, -, 57666, 57669";
const std::string kWyb =
    "57600, 57601, 57603, 57607, -, 16854, -, 14011, 14014, 16855, -, 16856, -, 14478, -, 14012, -, 14005, 14007, "
    "14514, -, 14479, -, 57666, 57669";
const std::string kDrive =
    "57600, 57601, 57603, 57607, -, 16854, -, 14011, 14014, 16855, -, 16856, -, 14478, 14012, -, 14005, 14007, "
    "14514, -, 14479, -, 57666, 57669";

ZentarView::PaneState Pane(ZentarView* view, UINT id) {
    ZentarView::PaneState state;
    EXPECT_TRUE(view->GetPaneState(id, state)) << id;
    return state;
}

}  // namespace

TEST_F(ViewTest, DocumentWindowShowsTreePagesPanesAndTheKindsToolbar) {
    ViewDoc* doc = Open(REG_KOR3, 0x10305, 3290);
    ZentarView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(doc->GetMainDocWnd(), view);
    // The container is built on the view's tree and pages.
    ASSERT_NE(view->GetContainer(), nullptr);
    EXPECT_EQ(view->GetContainer(), doc->GetUApp());
    ASSERT_NE(view->GetTreeCtrl(), nullptr);
    EXPECT_GT(view->GetTreeCtrl()->List()->Model().rowCount({}), 0);
    // The root's page comes with the container's first tick.
    ASSERT_TRUE(ProcessUntil([&] { return view->GetSoftView()->GetDialogId() != CSoftView::kNoPage; }));
    EXPECT_EQ(view->GetSoftView()->GetDialogId(), 4044u);

    // Offline: connection reads "Disconnected", range and profilers are
    // disabled, the path shows that none is set.
    view->UpdatePanes();
    EXPECT_EQ(Pane(view, ZentarView::ID_PANE_CONNECTION).text, "Disconnected");
    EXPECT_TRUE(Pane(view, ZentarView::ID_PANE_CONNECTION).enabled);
    for (UINT id : {ZentarView::ID_PANE_RANGE, ZentarView::ID_PANE_PROFILER1, ZentarView::ID_PANE_PROFILER2})
        EXPECT_FALSE(Pane(view, id).enabled) << id;
    EXPECT_TRUE(Pane(view, ZentarView::ID_PANE_PATH).enabled);
    EXPECT_EQ(Pane(view, ZentarView::ID_PANE_PATH).text, "Path not set");

    // The activation put the kind's toolbar up and made the document current.
    ASSERT_TRUE(ProcessUntil([&] { return m_frame->GetToolbarCommands() == Buttons(kModule); }));
    EXPECT_TRUE(m_frame->IsCurrentDocument(doc));
    EXPECT_TRUE(doc->HasLostFocus());

    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        QCoreApplication::processEvents();
        EXPECT_TRUE(m_frame->grab().save(QString("%1/zentar_document_window.png").arg(dir)));
    }

    // The tree toggle: checked while shown; the pages take the room.
    CCmdUI ui(ZentarView::ID_SHOW_SPLITTER);
    ASSERT_TRUE(view->OnCmdMsg(ZentarView::ID_SHOW_SPLITTER, &ui));
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
    m_frame->SendCommand(ZentarView::ID_SHOW_SPLITTER);
    EXPECT_FALSE(view->IsSplitterShown());
    EXPECT_FALSE(view->TreePane()->isVisible());
    CCmdUI after(ZentarView::ID_SHOW_SPLITTER);
    view->OnCmdMsg(ZentarView::ID_SHOW_SPLITTER, &after);
    EXPECT_EQ(after.m_nCheck, 0);
    view->OnCmdMsg(ZentarView::ID_SHOW_SPLITTER, nullptr);
    EXPECT_TRUE(view->TreePane()->isVisible());
}

// The tree's root names the axis from the first moment: the project's axis
// name, or the root's own caption while the axis has none.
// The path pane of a serial path names the port and the project's address;
// a project without an address shows that no path is set, and the panes
// after it are still refreshed.
TEST_F(ViewTest, ThePathPaneOfAProjectWithoutAnAddressSaysNoPathIsSet) {
    ViewDoc* doc = Open(REG_KOR3, 0x10305, 3290);
    ZentarView* view = ViewOf(doc);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(doc->_SetAddress(4));
    doc->m_pathState = 1;
    doc->m_comPort = 3;
    view->UpdatePanes();
    EXPECT_EQ(Pane(view, ZentarView::ID_PANE_PATH).text, "COM 3: #4");
    doc->noAddress = true;
    view->UpdatePanes();
    EXPECT_EQ(Pane(view, ZentarView::ID_PANE_PATH).text, "Path not set");
    EXPECT_TRUE(Pane(view, ZentarView::ID_PANE_PATH).enabled);
    EXPECT_EQ(Pane(view, ZentarView::ID_PANE_CONNECTION).text, "Disconnected");
}

TEST_F(ViewTest, TreeRootShowsTheAxisNameOrItsOwnCaptionFromTheStart) {
    auto rootText = [](ZentarBaseDoc* doc) {
        SvcTreeModel& model = ViewOf(doc)->GetTreeCtrl()->List()->Model();
        return model.data(model.index(0, 0, {}), Qt::DisplayRole).toString().toStdString();
    };
    ViewDoc* unnamed = Open(REG_KOR3, 0x10305, 3290);
    EXPECT_EQ(rootText(unnamed), "Axis");
    ViewDoc* named = Open(REG_KOR3, 0x10305, 3290, [](ViewDoc* doc) {
        TqlVariant name("Conveyor 2");
        ASSERT_EQ(doc->GetRegistry()->SetAttribute("MotorAxis.Name", ATTR_cvxValue, name), S_OK);
    });
    EXPECT_EQ(rootText(named), "Conveyor 2");
    // Naming and un-naming the axis later follows at once.
    named->GetUApp()->SetModuleName("Feeder");
    EXPECT_TRUE(ProcessUntil([&] { return rootText(named) == "Feeder"; })) << rootText(named);
    named->GetUApp()->SetModuleName("");
    EXPECT_TRUE(ProcessUntil([&] { return rootText(named) == "Axis"; })) << rootText(named);
}

// The project tree keeps the order of the project's parts: a click on a
// column heading sorts nothing.
TEST_F(ViewTest, AClickOnTheTreesHeadingKeepsItsOrder) {
    ViewDoc* doc = Open(REG_KOR3, 0x10305, 3290);
    SvcTreeListCtrl* list = ViewOf(doc)->GetTreeCtrl()->List();
    SvcTreeModel& model = list->Model();
    auto rows = [&] {
        std::vector<std::string> out;
        const QModelIndex root = model.index(0, 0, {});
        for (int r = 0; r < model.rowCount(root); ++r)
            out.push_back(model.data(model.index(r, 0, root), Qt::DisplayRole).toString().toStdString());
        return out;
    };
    const std::vector<std::string> before = rows();
    ASSERT_GT(before.size(), 2u);
    ASSERT_FALSE(std::is_sorted(before.begin(), before.end()));
    for (int click = 0; click < 2; ++click) {
        emit list->header()->sectionClicked(0);
        QApplication::processEvents();
        EXPECT_EQ(rows(), before) << click;
    }
    EXPECT_FALSE(list->header()->isSortIndicatorShown());
}

// Each kind posts its own toolbar: the module kinds from this deliverable's
// module, the register-mapped kinds their template's with no module.
TEST_F(ViewTest, ActivationPostsTheToolbarOfTheDocumentsKind) {
    struct Case {
        RegTypeEnum type;
        DWORD code;
        UINT templateId;
        bool fromModule;
    };
    const Case cases[] = {
        {REG_VYXI, 0x50104, 3319, false},
        {REG_KOR3, 0x10305, 3290, true},
        {REG_XOL4, 0x10309, 3303, true},
        {REG_KORWYB, 0x20101, 3314, false},
    };
    std::vector<std::pair<WPARAM, LPARAM>> posted;
    plat::FunctionWindow main([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == QdMsg::CHANGE_TOOLBAR()) posted.emplace_back(w, l);
        return 0;
    });
    const auto zentar = plat::ResModule::Load("Zentar");
    ASSERT_NE(zentar, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templateId);
        ViewDoc* doc = Open(c.type, c.code, c.templateId);
        m_app->SetMainWnd(&main, nullptr, m_frame->MdiArea());
        posted.clear();
        ViewOf(doc)->OnActivateView(TRUE, ViewOf(doc), nullptr);
        plat::PumpMessages();
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].first, c.templateId);
        EXPECT_EQ(posted[0].second, c.fromModule ? reinterpret_cast<LPARAM>(zentar.get()) : 0);
        m_app->SetMainWnd(m_frame.get(), m_frame.get(), m_frame->MdiArea());
        doc->OnCloseDocument();
    }
}

TEST_F(ViewTest, EveryKindsToolbarCarriesItsButtons) {
    const std::map<std::string, std::vector<UINT>> rows = {
        {kModule, {3290, 3296, 3297, 3298, 3299, 3301, 3305, 3306, 3321, 3322, 3325}},
        {kOption, {3303, 3326, 3327}},
        {kWyb, {3314}},
        {kDrive, {3315, 3316, 3318, 3319, 3320, 3323, 3324}},
    };
    for (const auto& [buttons, ids] : rows)
        for (UINT id : ids) {
            // Found along the resource chain when the module is not named.
            m_frame->OnChangeToolbar(id, 0);
            EXPECT_EQ(m_frame->GetToolbarCommands(), Buttons(buttons)) << id;
        }
}

// The current document follows the active child frame; closing the last
// one gives the frame its own toolbar back.
TEST_F(ViewTest, CurrentDocumentFollowsActivationAndTheLastCloseRestoresTheFramesToolbar) {
    const std::vector<UINT> own = m_frame->GetToolbarCommands();
    ViewDoc* first = Open(REG_KOR3, 0x10305, 3290);
    ViewDoc* second = Open(REG_VYXI, 0x50104, 3319);
    ASSERT_TRUE(ProcessUntil([&] { return m_frame->IsCurrentDocument(second); }));
    ASSERT_TRUE(ProcessUntil([&] { return m_frame->GetToolbarCommands() == Buttons(kDrive); }));
    m_frame->MdiArea()->setActiveSubWindow(ViewOf(first)->GetParentFrame());
    ASSERT_TRUE(ProcessUntil([&] { return m_frame->IsCurrentDocument(first); }));
    ASSERT_TRUE(ProcessUntil([&] { return m_frame->GetToolbarCommands() == Buttons(kModule); }));

    // Toolbar commands go to the active document.
    m_frame->SendCommand(ZentarBaseDoc::ID_GLOBAL_DOWNLOAD);
    EXPECT_EQ(first->downloads, 1);
    EXPECT_EQ(second->downloads, 0);

    second->OnCloseDocument();
    EXPECT_TRUE(ProcessUntil([&] { return m_frame->IsCurrentDocument(first); }));
    first->OnCloseDocument();
    EXPECT_TRUE(ProcessUntil([&] { return m_frame->GetCurrentDocument() == nullptr; }));
    EXPECT_TRUE(ProcessUntil([&] { return m_frame->GetToolbarCommands() == own; }));
}

// Exit while a document's device operation runs: the program goes on while
// the user lets the operation run, and ends once the document the user let
// close after it has gone, never before with no window left to show it.
TEST_F(ViewTest, ExitDuringADeviceOperationEndsWithTheLastDocument) {
    const struct {
        int answer;
        bool exits;
    } cases[] = {{IDNO, false}, {IDYES, true}};  // an exit ends the frame: last
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exits ? "operation cancelled" : "operation let run");
        bool destroyed = false;
        ViewDoc* doc = Open(REG_KOR3, 0x10305, 3290);
        doc->destroyed = &destroyed;
        {
            ZentarBaseDoc::TransferScope transfer(*doc);
            plat::ScopedMessageBoxAnswer answer(c.answer);
            m_frame->close();
            ASSERT_EQ(answer.Shown().size(), 1u);
            EXPECT_NE(answer.Shown()[0].text.find("still running"), std::string::npos);
            EXPECT_TRUE(m_frame->isVisible());
            EXPECT_FALSE(destroyed);
        }
        if (c.exits) {
            EXPECT_TRUE(ProcessUntil([&] { return destroyed && !m_frame->isVisible(); }));
        } else {
            QCoreApplication::processEvents();
            EXPECT_FALSE(destroyed);
            EXPECT_TRUE(m_frame->isVisible());
            doc->OnCloseDocument();
            EXPECT_TRUE(ProcessUntil([&] { return destroyed; }));
            EXPECT_TRUE(m_frame->isVisible());
        }
    }
}

// The reset moves the INI file aside as "old_tql_kor3.ini", deleting an
// older one first; without an INI file nothing happens; "No" changes nothing.
TEST_F(ViewTest, ResetSettingsMovesTheIniFileAside) {
    ViewDoc* doc = Open(REG_VYXI, 0x50104, 3319);
    ZentarView* view = ViewOf(doc);
    std::string ini;
    GetINIFileName(ini);
    const std::string old = ini.substr(0, ini.find_last_of('/') + 1) + "old_tql_kor3.ini";
    std::remove(old.c_str());
    struct Case {
        const char* name;
        const char* iniBefore;  // null: no INI file
        const char* oldBefore;  // null: no old file
        int answer;
        const char* iniAfter;
        const char* oldAfter;
    };
    const Case cases[] = {
        {"first reset", "[A]\nk=1\n", nullptr, IDYES, nullptr, "[A]\nk=1\n"},
        {"second reset replaces the old file", "[A]\nk=2\n", "[A]\nk=1\n", IDYES, nullptr, "[A]\nk=2\n"},
        {"no INI file", nullptr, "[A]\nk=2\n", IDYES, nullptr, nullptr},
        {"answered No", "[A]\nk=3\n", nullptr, IDNO, "[A]\nk=3\n", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::remove(ini.c_str());
        std::remove(old.c_str());
        if (c.iniBefore) std::ofstream(ini) << c.iniBefore;
        if (c.oldBefore) std::ofstream(old) << c.oldBefore;
        plat::ScopedMessageBoxAnswer answer(c.answer);
        CCmdUI ui(ZentarView::ID_RESET_CALDRIS_SETTINGS);
        ASSERT_TRUE(view->OnCmdMsg(ZentarView::ID_RESET_CALDRIS_SETTINGS, &ui));
        EXPECT_TRUE(ui.m_bEnabled);
        view->OnCmdMsg(ZentarView::ID_RESET_CALDRIS_SETTINGS, nullptr);
        ASSERT_EQ(answer.Shown().size(), 1u);
        EXPECT_NE(answer.Shown()[0].text.find("renamed OLD_tql_kor3.ini"), std::string::npos);
        EXPECT_EQ(std::filesystem::exists(ini), c.iniAfter != nullptr);
        if (c.iniAfter) {
            EXPECT_EQ(ReadAll(ini), c.iniAfter);
        }
        // With no INI file the older copy is still deleted first.
        const bool oldExpected = c.oldAfter != nullptr;
        EXPECT_EQ(std::filesystem::exists(old), oldExpected);
        if (c.oldAfter) {
            EXPECT_EQ(ReadAll(old), c.oldAfter);
        }
    }
    std::remove(old.c_str());
}
