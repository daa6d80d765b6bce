// The pop-up windows beside a program's page: the per-node list that keeps
// one pop-up of a kind, creates, shows, closes and forgets them; and the I/O
// and operator pickers that a Kor-3 project's motion program opens from its
// editor's tool bar, with their cells, drag texts, colours and the Boolean
// words of the device.
#include "corelib/CoreInterfaceIds.h"
#include "corelib/ICalculationObject.h"
#include "corelib/IUnitsObject.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/programs/PrgTreeMenu.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/ITreeList.h"
#include "projmodel/programs/PrgPopUps.h"
#include "projmodel/programs/PrgWndCtrl.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3Programs.h"
#include "registry/CoRegistry.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/projmodel/programs/ProgramPageFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/viewkit/PageFixture.h"
#include "viewkit/CoSvcGrdBtnCtrl.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWindow>

#include <cstdlib>

namespace {

// A pop-up that records what the control asks of it.
struct Probe {
    int creates = 0, displays = 0, deleted = 0;
    bool createFails = false;
};

class FakePopUp : public tqlSoftViewDialog {
public:
    explicit FakePopUp(Probe& p) : tqlSoftViewDialog(4074), m_probe(p) {}
    ~FakePopUp() override { ++m_probe.deleted; }
    BOOL CreateMe(HWND owner, HINSTANCE module) override {
        tqlSoftViewDialog::CreateMe(owner, module);
        ++m_probe.creates;
        return m_probe.createFails ? FALSE : TRUE;
    }
    BOOL Display() override {
        ++m_probe.displays;
        return TRUE;
    }
    int SubRoutineFirstChangeMapping(IViewkit*) override { return 7; }

private:
    Probe& m_probe;
};

struct PrgWndCtrlTest : ::testing::Test {
    vkt::AppInit init;
};

TEST_F(PrgWndCtrlTest, KeepsOnePopUpOfAKindAndShowsItAgain) {
    Probe io, io2, ops;
    PrgWndCtrl ctrl;
    EXPECT_TRUE(ctrl.DisplayWindow(PrgWndCtrl::kKindIO));  // none yet: nothing to show
    EXPECT_FALSE(ctrl.SubRoutineFirstChangeMapping(PrgWndCtrl::kKindIO, nullptr));
    ASSERT_TRUE(ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(io), PrgWndCtrl::kKindIO));
    // A second I/O pop-up is refused and deleted; the first one stays.
    EXPECT_FALSE(ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(io2), PrgWndCtrl::kKindIO));
    EXPECT_EQ(io2.deleted, 1);
    EXPECT_EQ(ctrl.GetCount(), 1u);
    ASSERT_TRUE(ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(ops), PrgWndCtrl::kKindOperators));
    EXPECT_FALSE(ctrl.IsKindFree(PrgWndCtrl::kKindOperators));
    EXPECT_TRUE(ctrl.IsKindFree(-1));
    EXPECT_EQ(ctrl.FindProxy(-1), nullptr);

    // First display creates the window, later ones bring it up.
    EXPECT_TRUE(ctrl.DisplayWindow(PrgWndCtrl::kKindIO));
    EXPECT_TRUE(ctrl.DisplayWindow(PrgWndCtrl::kKindIO));
    EXPECT_EQ(io.creates, 1);
    EXPECT_EQ(io.displays, 1);
    PrgWndProxy* proxy = ctrl.FindProxy(PrgWndCtrl::kKindIO);
    ASSERT_NE(proxy, nullptr);
    EXPECT_EQ(proxy->Title(), "HiddenWnd");
    EXPECT_FALSE(proxy->IsVisible());
    EXPECT_TRUE(proxy->IsShown());
    EXPECT_EQ(ctrl.SubRoutineFirstChangeMapping(PrgWndCtrl::kKindIO, nullptr), TRUE);

    // Leaving the page closes the windows and keeps the pop-ups; coming back
    // creates each window again.
    EXPECT_TRUE(ctrl.CloseAll());
    EXPECT_FALSE(proxy->IsShown());
    EXPECT_EQ(ctrl.GetCount(), 2u);
    EXPECT_TRUE(ctrl.DisplayAll());
    EXPECT_EQ(io.creates, 2);
    EXPECT_EQ(ops.creates, 1);
    EXPECT_EQ(io.deleted + ops.deleted, 0);
}

TEST_F(PrgWndCtrlTest, APopUpWhoseWindowFailsStaysListedAndStopsDisplayAll) {
    Probe first, failing, last;
    failing.createFails = true;
    PrgWndCtrl ctrl;
    ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(first), 1);
    ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(failing), 2);
    ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(last), 3);
    EXPECT_FALSE(ctrl.DisplayWindow(2));
    EXPECT_FALSE(ctrl.DisplayAll());
    EXPECT_EQ(first.creates, 1);
    EXPECT_EQ(last.creates, 0);
    EXPECT_NE(ctrl.FindProxy(2), nullptr);
    EXPECT_FALSE(ctrl.FindProxy(2)->IsShown());
}

TEST_F(PrgWndCtrlTest, TheUsersCloseRemovesThePopUpAfterItsOwnHandlingAndANewOneCanOpen) {
    Probe tree, again;
    {
        PrgWndCtrl ctrl;
        ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(tree), PrgWndCtrl::kKindVariables);
        ASSERT_TRUE(ctrl.DisplayWindow(PrgWndCtrl::kKindVariables));
        // The close box only posts the request to the hidden proxy window.
        ctrl.FindProxy(PrgWndCtrl::kKindVariables)->GetPopUp()->close();
        EXPECT_EQ(tree.deleted, 0);
        EXPECT_EQ(ctrl.GetCount(), 1u);
        plat::PumpMessages();
        EXPECT_EQ(tree.deleted, 1);
        EXPECT_TRUE(ctrl.IsKindFree(PrgWndCtrl::kKindVariables));
        EXPECT_FALSE(ctrl.RemoveWindow(nullptr));

        ASSERT_TRUE(ctrl.AddWindow(nullptr, std::make_unique<FakePopUp>(again), PrgWndCtrl::kKindVariables));
        ASSERT_TRUE(ctrl.DisplayWindow(PrgWndCtrl::kKindVariables));
        EXPECT_EQ(again.creates, 1);
    }
    // The control deletes what it holds.
    EXPECT_EQ(again.deleted, 1);
}

TEST_F(PrgWndCtrlTest, TheProgrammableDrivesPickerHasFifteenInputsAndEightOutputs) {
    vkt::Page page;
    page.Add<QWidget>(1, QRect(0, 0, 200, 300));
    page.Add<QWidget>(2, QRect(0, 0, 200, 300));
    CoSvcGrdBtnCtrl grid;
    ASSERT_EQ(grid.GetViewkitInterface()->AttachControl(&page.widget, 1), S_OK);
    PrgPopUpIO_VyxP picker;
    EXPECT_FALSE(picker.SubRoutineFirstChangeMapping(nullptr));
    ASSERT_TRUE(picker.SubRoutineFirstChangeMapping(grid.GetViewkitInterface()));
    EXPECT_EQ(grid.RowCount(), 17);
    struct Case {
        WORD row, column;
        const char *text, *drag;
    } cases[] = {
        {0, 0, "DriveInput.1", "DriveInput.1"},   {14, 0, "DriveInput.15", "DriveInput.15"},
        {7, 1, "DriveOutput.8", "DriveOutput.8"}, {15, 1, "= On", " = On"},
        {16, 1, "= Off", " = Off"},
    };
    for (const Case& c : cases) {
        const CoSvcGrdBtnCtrl::Cell* cell = grid.FindCell(c.row, c.column);
        ASSERT_NE(cell, nullptr) << c.text;
        EXPECT_EQ(cell->text, c.text);
        EXPECT_EQ(cell->dragText, c.drag);
    }
    EXPECT_EQ(grid.FindCell(15, 0), nullptr);
    EXPECT_EQ(grid.FindCell(8, 1), nullptr);
    // Without an owning program there is no registry: the operator picker
    // still binds, with no Boolean words.
    CoSvcGrdBtnCtrl ops;
    ASSERT_EQ(ops.GetViewkitInterface()->AttachControl(&page.widget, 2), S_OK);
    PrgPopUpOpr opr;
    ASSERT_TRUE(opr.SubRoutineFirstChangeMapping(ops.GetViewkitInterface()));
    EXPECT_NE(ops.FindCell(9, 3), nullptr);
    EXPECT_EQ(ops.FindCell(0, 3), nullptr);
}

using prgtest::KorProject;

// The variables tree the program's pop-ups show; null when none is shown.
PrgTreeMenu* VariablesTree(PrgWndCtrl& popups) {
    PrgWndProxy* proxy = popups.FindProxy(PrgWndCtrl::kKindVariables);
    return proxy ? dynamic_cast<PrgTreeMenu*>(proxy->GetPopUp()) : nullptr;
}

// A Kor-3 project with one motion program, its pages in the family's
// resource module.
class ProgramPickers : public ::testing::Test, protected prgtest::ProjectWithProgram {
protected:
    void SetUp() override { Open(REG_KOR3, 28); }
    void TearDown() override { Close(); }
    PrgPopUpGrid* Picker(int kind) {
        PrgWndProxy* proxy = program->GetWndCtrl().FindProxy(kind);
        return proxy ? dynamic_cast<PrgPopUpGrid*>(proxy->GetPopUp()) : nullptr;
    }
    static CoSvcGrdBtnCtrl* Grid(PrgPopUpGrid& popup) {
        CSoftView* view = popup.View();
        for (size_t i = 0; view && i < view->GetControlCount(); ++i)
            if (auto* g = dynamic_cast<CoSvcGrdBtnCtrl*>(view->GetControlObject(i))) return g;
        return nullptr;
    }
    static void Shot(PrgPopUpGrid& popup, const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(popup.grab().save(QString(dir) + "/" + name));
        }
    }

};

TEST_F(ProgramPickers, APickerStaysAboveTheWindowItWasOpenedFrom) {
    QWidget from;
    from.show();
    QApplication::setActiveWindow(&from);
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdIoPicker), 1);
    PrgPopUpGrid* picker = Picker(PrgWndCtrl::kKindIO);
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(picker->windowHandle(), nullptr);
    EXPECT_EQ(picker->windowHandle()->transientParent(), from.windowHandle());
    EXPECT_EQ(picker->parentWidget(), nullptr);  // the window does not own it
}

TEST_F(ProgramPickers, TheIoPickerOffersTheModulesPointsAndOnOff) {
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdIoPicker), 1);
    PrgPopUpGrid* picker = Picker(PrgWndCtrl::kKindIO);
    ASSERT_NE(dynamic_cast<PrgPopUpIO_Kor*>(picker), nullptr);
    EXPECT_EQ(picker->windowTitle().toStdString(), "Select Kor-3/4 Inputs/Outputs");
    EXPECT_TRUE(picker->isVisible());
    CoSvcGrdBtnCtrl* grid = Grid(*picker);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(picker->GetGrid(), nullptr);
    EXPECT_EQ(grid->RowCount(), 14);

    struct Case {
        WORD row, column;
        const char *text, *drag;
        COLORREF face, hoverFace;
    } cases[] = {
        {0, 0, "ModuleInput.1", "ModuleInput.1", 0x00FF00, 0x008000},
        {7, 0, "ModuleInput.8", "ModuleInput.8", 0x00FF00, 0x008000},
        {8, 0, "DriveInput.1", "DriveInput.1", 0x00FF00, 0x008000},
        {11, 0, "DriveInput.4", "DriveInput.4", 0x00FF00, 0x008000},
        {3, 1, "ModuleOutput.4", "ModuleOutput.4", 0x0000FF, 0x000080},
        {10, 1, "DriveOutput.3", "DriveOutput.3", 0x0000FF, 0x000080},
        {12, 1, "= On", " = On", 0xC0C0C0, 0x808080},
        {13, 1, "= Off", " = Off", 0xC0C0C0, 0x808080},
    };
    for (const Case& c : cases) {
        const CoSvcGrdBtnCtrl::Cell* cell = grid->FindCell(c.row, c.column);
        ASSERT_NE(cell, nullptr) << c.text;
        EXPECT_EQ(cell->text, c.text);
        EXPECT_EQ(cell->dragText, c.drag);
        EXPECT_EQ(cell->face, c.face) << c.text;
        EXPECT_EQ(cell->selectedFace, c.hoverFace) << c.text;
        EXPECT_EQ(cell->pressedFace, c.hoverFace) << c.text;
        EXPECT_EQ(cell->pressedText, 0x000000u) << c.text;
    }
    // No output beside the last module inputs, no point beside "= On".
    EXPECT_EQ(grid->FindCell(4, 1), nullptr);
    EXPECT_EQ(grid->FindCell(11, 1), nullptr);
    EXPECT_EQ(grid->FindCell(12, 0), nullptr);
    Shot(*picker, "program_io_picker_kor.png");

    // Asked again: the same pop-up comes up, no second one is made.
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdIoPicker), 1);
    EXPECT_EQ(Picker(PrgWndCtrl::kKindIO), picker);
    EXPECT_EQ(program->GetWndCtrl().GetCount(), 1u);
}

TEST_F(ProgramPickers, TheOperatorPickerHoldsOperatorsFunctionsAndTheDevicesBooleanWords) {
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdOperatorPicker), 1);
    PrgPopUpGrid* picker = Picker(PrgWndCtrl::kKindOperators);
    ASSERT_NE(dynamic_cast<PrgPopUpOpr*>(picker), nullptr);
    EXPECT_EQ(picker->windowTitle().toStdString(), "Select Math Operator");
    CoSvcGrdBtnCtrl* grid = Grid(*picker);
    ASSERT_NE(grid, nullptr);
    struct Case {
        WORD row, column;
        const char *text, *drag;
    } cases[] = {
        {0, 0, "=", "="},           {1, 0, "+", "+"},         {9, 0, "BitOR", "BitOR"}, {5, 1, "^", "^"},
        {2, 1, "<>", "<>"},         {6, 2, "Sin()", "Sin(#)"}, {9, 2, "Modulus()", "Modulus(#,#)"},
        {9, 3, "Abs()", "Abs(#)"},  {8, 3, "ArcTan()", "ArcTan(#)"},
    };
    for (const Case& c : cases) {
        const CoSvcGrdBtnCtrl::Cell* cell = grid->FindCell(c.row, c.column);
        ASSERT_NE(cell, nullptr) << c.text;
        EXPECT_EQ(cell->text, c.text);
        EXPECT_EQ(cell->dragText, c.drag);
        EXPECT_EQ(cell->face, 0xC0C0C0u);
    }
    EXPECT_EQ(grid->FindCell(6, 1), nullptr);

    // The Boolean words come from the registry's units object, two to a row
    // from the right.
    ICalculationObject* object = nullptr;
    ASSERT_EQ(reg->GetRegistryInterface()->GetCalculationObject(PrgPopUpOpr::kBoolUnits, &object), S_OK);
    void* found = nullptr;
    ASSERT_EQ(object->QueryInterface(IID_IUnitsObject, &found), S_OK);
    auto* units = static_cast<IUnitsObject*>(found);
    std::vector<std::string> words;
    POSITION pos = nullptr;
    units->GetHeadPosition(pos);
    while (pos) {
        int value = 0;
        std::string text;
        if (FAILED(units->GetNext(pos, value, text, 1))) break;
        while (!text.empty() && text.back() == ' ') text.pop_back();
        words.push_back(text);
    }
    units->Release();
    ASSERT_FALSE(words.empty());
    for (size_t i = 0; i < words.size(); ++i) {
        const CoSvcGrdBtnCtrl::Cell* cell = grid->FindCell(static_cast<WORD>(i / 2), static_cast<WORD>(3 - i % 2));
        ASSERT_NE(cell, nullptr) << words[i];
        EXPECT_EQ(cell->text, words[i]);
        EXPECT_EQ(cell->dragText, words[i]);
    }
    Shot(*picker, "program_operator_picker.png");
}

TEST_F(ProgramPickers, LeavingThePageClosesThePickersAndComingBackRefillsThemWhereTheyWere) {
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdIoPicker), 1);
    PrgPopUpGrid* picker = Picker(PrgWndCtrl::kKindIO);
    ASSERT_NE(picker, nullptr);
    picker->move(120, 90);
    const QRect moved = picker->geometry();
    // The position is kept in the INI file at once, for both I/O pickers.
    QRect kept;
    picker->GetPositionInINI("PrgPopUpIO", QRect(1, 1, 1, 1), kept);
    EXPECT_EQ(kept, moved);
    PrgPopUpIO_VyxP other;
    EXPECT_EQ(other.m_left, moved.left());
    EXPECT_EQ(other.m_top, moved.top());

    ASSERT_TRUE(program->GetWndCtrl().CloseAll());
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(picker->GetGrid(), nullptr);
    ASSERT_TRUE(program->GetWndCtrl().DisplayAll());
    EXPECT_EQ(Picker(PrgWndCtrl::kKindIO), picker);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_EQ(picker->geometry().topLeft(), moved.topLeft());
    CoSvcGrdBtnCtrl* grid = Grid(*picker);
    ASSERT_NE(grid, nullptr);
    ASSERT_NE(grid->FindCell(13, 1), nullptr);
    EXPECT_EQ(grid->FindCell(13, 1)->dragText, " = Off");
}

// The variables tree: built at the program level when it shows, built anew
// from the registry at every showing, its context menu limited to the
// maximum level and checked at the current one.
TEST_F(ProgramPickers, TheVariablesTreeIsBuiltAgainAtEveryShowingAndFollowsTheLevel) {
    TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_DETAILED);
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdVariablesTree), 1);
    PrgTreeMenu* tree = VariablesTree(program->GetWndCtrl());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->windowTitle().toStdString(), "Select Variables From Tree");
    EXPECT_EQ(tree->GetDragFilter(), DRAGFILTER_NORMAL);
    ASSERT_NE(tree->GetTreeList(), nullptr);
    ASSERT_NE(tree->GetRoot(), nullptr);
    EXPECT_EQ(tree->GetTreeLevel(), USER_LEVEL_EASY);

    // Only the levels up to the maximum, the current one checked.
    auto items = [&] {
        std::vector<std::pair<std::string, DWORD>> out;
        int n = 0;
        tree->GetLevelMenu().GetNumberOfItems(n);
        for (int i = 0; i < n; ++i) {
            std::string text;
            DWORD style = 0;
            tree->GetLevelMenu().GetTXT(i, text);
            tree->GetLevelMenu().GetStyle(i, style);
            out.emplace_back(text, style);
        }
        return out;
    };
    using Items = std::vector<std::pair<std::string, DWORD>>;
    EXPECT_EQ(items(), (Items{{"Program &VRZ Mode", 8}, {"Program &Detailed Mode", 0}}));

    // What the tree list shows are the nodes of the current tree.
    auto shown = [&] {
        std::vector<std::string> out;
        CSoftView* view = tree->View();
        for (size_t i = 0; view && i < view->GetControlCount(); ++i)
            if (auto* list = dynamic_cast<CoSvcTreeCtrl*>(view->GetControlObject(i))) {
                auto& model = list->List()->Model();
                for (int r = 0; r < model.rowCount({}); ++r)
                    out.push_back(model.index(r, 0, {}).data().toString().toStdString());
            }
        return out;
    };
    auto chain = [&] {
        std::vector<std::string> out;
        for (DragDataNode* n = tree->GetRoot(); n; n = n->Next()) out.push_back(n->GetText());
        return out;
    };
    const std::vector<std::string> first = shown();
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first, chain());

    // Shown again: a new tree, the list showing it (the old one is gone).
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdVariablesTree), 1);
    EXPECT_EQ(program->GetWndCtrl().GetCount(), 1u);
    EXPECT_EQ(shown(), chain());
    EXPECT_EQ(shown(), first);

    // The level menu's command goes to the program, which shows its pop-ups
    // again: the tree is built at the new level, its item checked.
    ASSERT_EQ(program->OnCommand(19292, 0), 1);
    EXPECT_EQ(tree->GetTreeLevel(), USER_LEVEL_DETAILED);
    EXPECT_EQ(items(), (Items{{"Program &VRZ Mode", 0}, {"Program &Detailed Mode", 8}}));
    EXPECT_EQ(shown(), chain());
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(tree->grab().save(QString(dir) + "/program_variables_tree.png"));
    }

    // Leaving the page drops the window with its list and tree; coming back
    // builds both again.
    ASSERT_TRUE(program->GetWndCtrl().CloseAll());
    EXPECT_EQ(tree->GetTreeList(), nullptr);
    ASSERT_TRUE(program->GetWndCtrl().DisplayAll());
    ASSERT_NE(tree->GetTreeList(), nullptr);
    EXPECT_EQ(shown(), chain());
    TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
}

// A stored level above the user's maximum (settings edited by hand, or the
// maximum lowered since) is never applied: the variables tree is built at
// the maximum, which its menu checks.
TEST_F(ProgramPickers, TheVariablesTreeNeverGoesAboveTheMaximumLevel) {
    TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_DETAILED);
    TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_SYSTEM);
    ASSERT_EQ(program->OnEditorNotify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdVariablesTree), 1);
    PrgTreeMenu* tree = VariablesTree(program->GetWndCtrl());
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->GetTreeLevel(), USER_LEVEL_DETAILED);
    int n = 0;
    tree->GetLevelMenu().GetNumberOfItems(n);
    ASSERT_EQ(n, 2);
    DWORD style = 0;
    tree->GetLevelMenu().GetStyle(1, style);
    EXPECT_EQ(style, 8u) << "the Detailed item is checked";
    TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_EASY);
    TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
}

using PickersOnThePage = prgtest::ProgramOnPage;

TEST_F(PickersOnThePage, TheEditorsPopUpsInsertAVariableAnIoLineAndAnOperator) {
    editor->setText("");
    ASSERT_TRUE(editor->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdIoPicker));
    ASSERT_TRUE(editor->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdOperatorPicker));
    ASSERT_TRUE(editor->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdVariablesTree));
    EXPECT_EQ(program->GetWndCtrl().GetCount(), 3u);

    // A variable from the tree: the text a drag of its first draggable leaf carries.
    PrgTreeMenu* tree = VariablesTree(program->GetWndCtrl());
    ASSERT_NE(tree, nullptr);
    std::string variable;
    std::function<bool(DragDataNode*)> find = [&](DragDataNode* n) {
        for (; n; n = n->Next()) {
            if (n->GetVarHandle() > 0 && n->GetDragData(variable) && !variable.empty()) return true;
            if (find(n->FirstChild())) return true;
        }
        return false;
    };
    ASSERT_TRUE(find(tree->GetRoot()));

    Drop(DragText(PrgWndCtrl::kKindIO, 0, 1));  // ModuleOutput.1
    Drop(DragText(PrgWndCtrl::kKindIO, 12, 1));  // " = On"
    const std::string io = editor->text().toStdString();
    EXPECT_NE(io.find("ModuleOutput.1 = On"), std::string::npos) << io;

    Drop(variable);
    Drop(DragText(PrgWndCtrl::kKindOperators, 1, 0));  // +
    const std::string text = editor->text().toStdString();
    EXPECT_NE(text.find(variable), std::string::npos) << text;
    EXPECT_NE(text.find("+"), std::string::npos) << text;
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(pv.frame.grab().save(QString(dir) + "/program_page_with_pickers.png"));
    }
}

// A function taken from the operator picker opens a box over its argument
// while the picker's window is still the active one: what the user types
// next goes into the box, and the line it makes compiles.
// A drive whose programs may call the picker's functions.
class PickersOnANewerDrivesPage : public prgtest::ProgramOnPage {
protected:
    int Rev() const override { return 36; }
};

TEST_F(PickersOnANewerDrivesPage, WhatIsTypedAfterAPickersFunctionFillsItsArgumentAndCompiles) {
    pv.frame.show();
    ASSERT_TRUE(editor->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdOperatorPicker));
    auto* picker = dynamic_cast<PrgPopUpGrid*>(program->GetWndCtrl().FindProxy(PrgWndCtrl::kKindOperators)->GetPopUp());
    ASSERT_NE(picker, nullptr);
    picker->activateWindow();
    ASSERT_TRUE(vkt::PumpUntil([&] { return QApplication::activeWindow() == picker; }));

    editor->setText("Wait For Time ");
    const std::string abs = DragText(PrgWndCtrl::kKindOperators, 9, 3);
    ASSERT_EQ(abs, "Abs(#)");
    Drop(abs);
    ASSERT_TRUE(vkt::PumpUntil([&] { return editor->FloatingEdit() != nullptr; }));
    // The keys go where the user's keys go: to the focus of the active window.
    ASSERT_TRUE(vkt::PumpUntil([&] { return QApplication::activeWindow() == editor->window(); }));
    QWidget* keys = QApplication::focusWidget();
    ASSERT_NE(keys, nullptr);
    QTest::keyClicks(keys, "-5");
    QTest::keyClick(keys, Qt::Key_Return);
    ASSERT_TRUE(vkt::PumpUntil([&] { return editor->FloatingEdit() == nullptr; }));
    const std::string text = editor->text().toStdString();
    EXPECT_NE(text.find("Wait For Time Abs(-5)"), std::string::npos) << text;

    program->SetText(text);
    const int compiled = program->Compile();
    std::string error;
    BOOL marked = 0;
    if (program->GetProgPublisher()->GetLineError(1, &marked) == S_OK && marked)
        program->GetProgPublisher()->GetLineErrorText(1, error);
    EXPECT_EQ(compiled, 1) << text << ": " << error;
    EXPECT_TRUE(program->IsValid()) << text << ": " << error;
}

// Leaving the program's page closes its pop-ups; showing the page again
// (its "Edit" tab loaded anew) opens them again where they were, the
// variables tree built afresh.
TEST_F(PickersOnThePage, ThePopUpsCloseWithThePageAndComeBackWithItsEditTab) {
    ASSERT_TRUE(editor->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdIoPicker));
    ASSERT_TRUE(editor->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdVariablesTree));
    PrgWndCtrl& popups = program->GetWndCtrl();
    ASSERT_EQ(popups.GetCount(), 2u);
    auto* picker = dynamic_cast<PrgPopUpGrid*>(popups.FindProxy(PrgWndCtrl::kKindIO)->GetPopUp());
    auto* tree = dynamic_cast<PrgTreeMenu*>(popups.FindProxy(PrgWndCtrl::kKindVariables)->GetPopUp());
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(picker->isVisible());
    ASSERT_NE(tree->GetTreeList(), nullptr);

    UAppNodeBase* other = uapp.GetUappRoot()->FindNode(UAppNodeBase::idPrograms);
    ASSERT_NE(other, nullptr);
    uapp.RequestNodePage(other);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == other; }));
    EXPECT_FALSE(picker->isVisible());
    EXPECT_FALSE(tree->isVisible());
    EXPECT_EQ(tree->GetTreeList(), nullptr);
    EXPECT_EQ(popups.GetCount(), 2u);  // kept, to come back

    uapp.RequestNodePage(program);
    ASSERT_TRUE(vkt::PumpUntil([&] {
        return uapp.GetUappCurrent() == program && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
    }));
    ASSERT_TRUE(vkt::PumpUntil([&] { return picker->isVisible() && tree->isVisible(); }));
    EXPECT_EQ(popups.FindProxy(PrgWndCtrl::kKindIO)->GetPopUp(), picker);
    EXPECT_NE(tree->GetTreeList(), nullptr);
    EXPECT_NE(picker->GetGrid(), nullptr);
}

}  // namespace

// The editor's variables tree offers, under its "Jog", "Index" and
// "Variables" folders, those objects' variables: dropped into the program
// they make lines that compile.
TEST_F(PickersOnThePage, TheVariablesTreeOffersJogIndexAndUserVariablesThatCompile) {
    // The project holds an index and a user variable.
    const RegistryIdType var[MAX_REGISTRY_DEPTH] = {RID_Var, 0, 0, 0, 0};
    ASSERT_EQ(reg->CreateSpecificInstance(var, RID_UserVariablesInstance, 0), S_OK);
    const RegistryIdType index[MAX_REGISTRY_DEPTH] = {0x5007, 0, 0, 0, 0};
    ASSERT_EQ(reg->CreateSpecificInstance(index, 0x80FF, 1), S_OK);
    editor->setText("");
    ASSERT_TRUE(editor->Notify(UApp3ProgramBase::kToolBarNotify, UApp3ProgramBase::kCmdVariablesTree));
    PrgTreeMenu* tree = VariablesTree(program->GetWndCtrl());
    ASSERT_NE(tree, nullptr);
    // The drag texts of the variables below a folder of the tree.
    auto textsUnder = [&](const std::string& folder) {
        std::vector<std::string> texts;
        std::function<void(DragDataNode*, bool)> walk = [&](DragDataNode* n, bool inside) {
            for (; n; n = n->Next()) {
                const bool in = inside || (n->GetTreeLevel() == 1 && n->GetText() == folder);
                if (n->GetTreeLevel() == 1 && !in) continue;
                std::string text;
                if (in && n->GetVarHandle() > 0 && n->GetDragData(text) && !text.empty()) texts.push_back(text);
                walk(n->FirstChild(), in);
            }
        };
        walk(tree->GetRoot(), false);
        return texts;
    };
    // A variable of each folder dropped into the editor: the user variable
    // is assigned the sum of the others.
    std::vector<std::string> dropped;
    for (const auto& [folder, chosen] : {std::pair<std::string, std::string>{"Variables", "Var.0.Value"},
                                         {"Jog", "Jog.1.Vel"},
                                         {"Index", "Index.1.Dist"}}) {
        const std::vector<std::string> offered = textsUnder(folder);
        EXPECT_NE(std::find(offered.begin(), offered.end(), chosen), offered.end())
            << folder << " offers " << ::testing::PrintToString(offered);
        editor->setText("");
        Drop(chosen);
        dropped.push_back(editor->text().toStdString());
        EXPECT_EQ(dropped.back(), chosen);
    }
    const std::string lines = dropped[0] + " = " + dropped[1] + " + " + dropped[2] + "\n";
    program->SetText(lines);
    const int compiled = program->Compile();
    std::string error;
    BOOL marked = 0;
    if (program->GetProgPublisher()->GetLineError(1, &marked) == S_OK && marked)
        program->GetProgPublisher()->GetLineErrorText(1, error);
    EXPECT_EQ(compiled, 1) << lines << ": " << error;
    EXPECT_TRUE(program->IsValid()) << lines << ": " << error;
}
