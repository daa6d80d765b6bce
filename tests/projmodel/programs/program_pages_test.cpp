// The program pages offscreen over the real parameter registry of a module,
// in a project view whose tree holds the program branch: the motion page
// with the editor bound to its program, the compile when the page is left,
// the caret kept for the next visit, the program and task combo boxes and
// their refusals, the cyclic and real-time pages with their description and
// peak-duration button, and the collection pages. Each page is kept as a PNG.
#include "../UAppFixture.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/UApp3Program.h"
#include "projmodel/programs/UApp3ProgramBase.h"
#include "projmodel/programs/UApp3Programs.h"
#include "projmodel/programs/vmProgram.h"
#include "projmodel/programs/vmProgramCyclic.h"
#include "projmodel/programs/vmPrograms.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "tests/projmodel/programs/CompiledProgram.h"
#include "tests/registry/RegistryFixture.h"
#include "viewkit/ITab.h"
#include "viewkit/ITreeList.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/IProgSubscriber.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QTest>

#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

#include <algorithm>

namespace {

using namespace uapptest;

class ProgramPages : public ::testing::Test {
protected:
    void SetUp() override {
        vkt::TestHome();
        TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
        TqlWinRegistry().SetUserLevel("ProgLevel", USER_LEVEL_EASY);
        ASSERT_NE(pv.module, nullptr);
        reg = MakeRegistry(type, 28);
        ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 3), S_OK);
        for (const char* name : {"Program.0.Name=Home", "Program.1.Name=Cycle", "Program.2.Name=Park"}) {
            const std::string pair = name;
            TqlVariant v(pair.substr(pair.find('=') + 1).c_str());
            ASSERT_EQ(reg->SetAttribute(pair.substr(0, pair.find('=')).c_str(), ATTR_cvxValue, v), S_OK);
        }
        ASSERT_EQ(uapp.Initialize(reg->GetRegistryInterface(), &pv.tree, &pv.view, pv.module.get()), 1);
        programs = dynamic_cast<UApp3Programs*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
        ASSERT_NE(programs, nullptr);
        int ok = 1;
        std::string messages;
        programs->CreateUappFromRegistry(ok, messages, 0);
        ASSERT_EQ(ok, 1) << messages;
        uapp.RefreshChoiceTreeView();
        ASSERT_EQ(programs->Instances().size(), 3u);
    }
    void TearDown() override { uapp.ShutDown(); }
    UApp3Program* Program(size_t n) { return dynamic_cast<UApp3Program*>(programs->Instances().at(n)); }
    bool Show(UAppNodeBase* node) {
        uapp.RequestNodePage(node);
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
        });
    }
    template <class Page>
    Page* Current() {
        return dynamic_cast<Page*>(uapp.GetBvmCurrent());
    }
    QWidget* Control(int id) { return plat::FindControl(pv.view.GetWindow(), id); }
    QComboBox* Combo(int id) { return qobject_cast<QComboBox*>(Control(id)); }
    QsciScintilla* EditorWidget() { return pv.view.GetWindow()->findChild<QsciScintilla*>(); }
    std::vector<std::string> Entries(QComboBox* combo) {
        std::vector<std::string> out;
        for (int i = 0; combo && i < combo->count(); ++i) out.push_back(combo->itemText(i).toStdString());
        return out;
    }
    std::string Item(UApp3ProgramBase& node, RegistryIdType item) {
        RegistryIdType templ[5] = {node.GetRegistryObjectId(), node.GetInstanceParameterId(), item, 0, 0}, at[5] = {};
        TqlVariant v;
        IRegistry* ir = reg->GetRegistryInterface();
        if (ir->ConvertInstance(templ, at, static_cast<unsigned short>(node.GetInstance())) != S_OK ||
            FAILED(ir->GetAttribute(at, ATTR_cvxValue, v)) || v.vt != VT_TQLBYTEARRAY)
            return "<none>";
        return std::string(v.pTqlBytes->begin(), v.pTqlBytes->end());
    }
    // The texts of the message boxes shown since the last call.
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (size_t i = seen; i < boxes.Shown().size(); ++i) out.push_back(boxes.Shown()[i].text);
        seen = boxes.Shown().size();
        return out;
    }
    void Shot(const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2").arg(dir, name)));
        }
    }

    RegTypeEnum type = REG_KOR3;
    ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    std::unique_ptr<CoRegistry> reg;
    CUAppKor3 uapp;
    UApp3Programs* programs = nullptr;
    size_t seen = 0;
};

using compiled::CodeWords;
using compiled::Messages;
using compiled::NamesPath;

// The page's editor holds the program's text; what is typed there is
// compiled into the registry when the page is left, and the caret is where
// it was when the page shows again.
TEST_F(ProgramPages, TheEditorShowsTheProgramAndItsTextIsCompiledWhenThePageIsLeft) {
    // The program counts in the second of two user variables.
    TqlVariant two(2L);
    ASSERT_EQ(reg->SetAttribute("Var.cvxTableSize", ATTR_cvxValue, two), S_OK);
    UApp3Program* second = Program(1);
    second->SetText("Wait For Time 5\r\n");
    ASSERT_TRUE(Show(second));
    auto* page = Current<vmProgram>();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->HasEditor());
    EXPECT_EQ(second->GetEditor(), page->GetEditor());
    QsciScintilla* editor = EditorWidget();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->text().toStdString(), "Wait For Time 5\r\n");

    editor->setFocus();
    editor->setCursorPosition(1, 0);
    for (const char* line : {"Label1:", "Wait For Time 2", "If ModuleInput.1 = On Then", "ModuleOutput.2 = On",
                             "Var.1.Value = Var.1.Value + 1", "Endif", "If Var.1.Value > 9 Then", "Var.1.Value = 0",
                             "Endif", "Wait For DriveInput.1", "GoTo Label1:"}) {
        QTest::keyClicks(editor, line);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    QTest::keyClicks(editor, "End");
    int row = 0, column = 0;
    editor->getCursorPosition(&row, &column);
    ASSERT_TRUE(Show(programs));
    // The page is left: the editor is gone, the text typed is compiled.
    EXPECT_EQ(second->GetEditor(), nullptr);
    EXPECT_FALSE(page->HasEditor());
    const std::string stored = Item(*second, UApp3ProgramBase::kItemCabinet);
    EXPECT_NE(stored.find("Wait For Time 2"), std::string::npos) << stored;
    EXPECT_EQ(second->GetText(), stored);
    EXPECT_EQ(second->IsValid(), 1) << Messages(*second);
    const std::string code = Item(*second, UApp3ProgramBase::kItemCode);
    ASSERT_GE(code.size(), 4u);
    EXPECT_EQ(code.substr(code.size() - 2), std::string("\0\x38", 2));
    // The code names the lines the program reads, waits for and sets, and
    // the user variable's value it counts in.
    const std::vector<uint16_t> words = CodeWords(code);
    for (const std::vector<uint16_t>& path : std::vector<std::vector<uint16_t>>{
             {0x5008, 0x8C01}, {0x5009, 0x9002}, {0x5020, 0x8C01}, {0x5032, 0xD001, 0x219B}})
        EXPECT_TRUE(NamesPath(words, path)) << std::hex << path[0] << "." << path[1];

    ASSERT_TRUE(Show(second));
    ASSERT_NE(EditorWidget(), nullptr);
    EXPECT_EQ(EditorWidget()->text().toStdString(), stored);
    int again = 0, againColumn = 0;
    EditorWidget()->getCursorPosition(&again, &againColumn);
    EXPECT_EQ(std::pair(again, againColumn), std::pair(row, column));
}

// A text with an error is compiled when the page is left: the line records
// show the error and the page changes all the same.
TEST_F(ProgramPages, LeavingThePageWithAnErrorMarksItsLineAndStillLeaves) {
    UApp3Program* first = Program(0);
    first->SetText("Wait For Time 5\r\nNoSuchWord here\r\n");
    ASSERT_TRUE(Show(first));
    ASSERT_TRUE(Show(Program(1)));
    EXPECT_EQ(first->IsValid(), 0);
    int flag = 0;
    ASSERT_TRUE(first->GetLineErrorFlag(2, flag));
    EXPECT_EQ(flag, 1);
    // The page shows again with the text as it was left.
    ASSERT_TRUE(Show(first));
    EXPECT_EQ(EditorWidget()->text().toStdString(), "Wait For Time 5\r\nNoSuchWord here\r\n");
}

// A syntax error typed on the page ("End If" where the language wants
// "Endif"): leaving the page tells each wrong line in words, the line's
// tooltip tells it too, and no page keeps the user from the program to mend
// it, neither the collection above it nor another program. Deleting it says
// nothing of its errors.
TEST_F(ProgramPages, AProgramWithErrorsIsToldWhenLeftAndCanAlwaysBeReopened) {
    UApp3Program* first = Program(0);
    ASSERT_TRUE(Show(first));
    const std::string typed = "Wait For Time 5\r\nIf 1 Then\r\nEnd If\r\n";
    EditorWidget()->setText(QString::fromStdString(typed));
    Texts();
    ASSERT_TRUE(Show(programs));
    const std::vector<std::string> told = Texts();
    ASSERT_EQ(told.size(), 1u);
    EXPECT_EQ(told[0].rfind("Home has marked Errors:\nLine ", 0), 0u) << told[0];
    EXPECT_EQ(boxes.Shown().back().caption, "Program Errors");
    std::string first_error;
    int line = 0;
    for (int n = 1; n <= 4 && first_error.empty(); ++n) {
        int flag = 0;
        if (first->GetLineErrorFlag(n, flag) && flag) {
            line = n;
            first->GetLineErrorText(n, first_error);
        }
    }
    ASSERT_NE(line, 0);
    EXPECT_NE(told[0].find("Line " + std::to_string(line) + ": " + first_error), std::string::npos) << told[0];
    EXPECT_EQ(Item(*first, UApp3ProgramBase::kItemCabinet), typed) << "kept as typed";

    // From the collection, to another program, back and to the program with
    // errors: never "Unable to change view".
    for (UAppNodeBase* to : {static_cast<UAppNodeBase*>(Program(1)), static_cast<UAppNodeBase*>(programs),
                             static_cast<UAppNodeBase*>(first)}) {
        EXPECT_TRUE(Show(to));
        for (const std::string& t : Texts()) EXPECT_EQ(t.find("Unable to change view"), std::string::npos) << t;
    }
    EXPECT_EQ(EditorWidget()->text().toStdString(), typed);
    auto* editor = dynamic_cast<CoSvcObjEditCtrl*>(EditorWidget());
    ASSERT_NE(editor, nullptr);
    editor->RefreshAll(TRUE);
    EXPECT_EQ(editor->LineErrorText(line), "Line " + std::to_string(line) + ": " + first_error);
    EXPECT_EQ(editor->LineErrorText(1), "");

    // A new program is added beside it; Delete Program of the shown program
    // with errors leaves its page without a word of them.
    ASSERT_TRUE(Show(programs));
    Texts();
    EXPECT_TRUE(programs->AddProgram());
    EXPECT_EQ(programs->Instances().size(), 4u);
    ASSERT_TRUE(Show(first));
    Texts();
    programs->SetCurrentInstance(first);
    EXPECT_EQ(programs->DeleteCurrentInstance(), 1);
    EXPECT_EQ(Texts(), std::vector<std::string>{});
    EXPECT_EQ(programs->Instances().size(), 3u);
    EXPECT_NE(uapp.GetUappCurrent(), static_cast<UAppNodeBase*>(first));
}

// The program combo lists the programs and a create entry after the
// highest; it selects the page's own program. Choosing another program
// shows its page; a refused create shows the page's own program again.
TEST_F(ProgramPages, TheProgramComboSwitchesProgramsAndARefusedCreateKeepsThePagesProgram) {
    UApp3Program* first = Program(0);
    ASSERT_TRUE(Show(first));
    QComboBox* combo = Combo(vmProgram::kProgramCombo);
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(Entries(combo), (std::vector<std::string>{"0", "1", "2", "3"}));
    EXPECT_EQ(combo->currentText().toStdString(), "0");

    // Online: the create entry is refused and the combo shows program 0,
    // not the highest program listed.
    uapp.ChangeOnlineStatus(1);
    Texts();
    combo->activated(3);
    EXPECT_EQ(Texts(), std::vector<std::string>{"You can not create a Program while online."});
    EXPECT_EQ(combo->currentText().toStdString(), "0");
    EXPECT_EQ(programs->Instances().size(), 3u);

    // Offline and declined: nothing is made, the combo is set back.
    uapp.ChangeOnlineStatus(0);
    boxes.SetAnswer(IDNO);
    combo->activated(3);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Do you want to create a new Program?"});
    boxes.SetAnswer(IDYES);
    EXPECT_EQ(combo->currentText().toStdString(), "0");
    EXPECT_EQ(programs->Instances().size(), 3u);

    // Another entry shows that program's page.
    combo->activated(2);
    EXPECT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == Program(2); }));

    // Offline and agreed: a program is added.
    ASSERT_TRUE(Show(first));
    Combo(vmProgram::kProgramCombo)->activated(3);
    EXPECT_EQ(programs->Instances().size(), 4u);
}

// The name edit writes the program's name and renames its tree node.
TEST_F(ProgramPages, TheNameTypedOnThePageRenamesTheProgram) {
    UApp3Program* first = Program(0);
    ASSERT_TRUE(Show(first));
    auto* page = Current<vmProgram>();
    ASSERT_NE(page, nullptr);
    TqlVariant name("Homing");
    EXPECT_EQ(page->SetAttribute(vmProgram::kName, ATTR_cvxValue, name), 1);
    EXPECT_EQ(first->GetCaption(), "Homing");
    TqlVariant stored;
    ASSERT_EQ(reg->GetAttribute("Program.0.Name", ATTR_cvxValue, stored), S_OK);
    EXPECT_EQ(stored.GetText().rfind("Homing", 0), 0u) << stored.GetText();
}

// A module of the Kor-3 kind has no tasks on this page: the combo and its
// title are hidden.
TEST_F(ProgramPages, AKor3ModuleHidesTheTaskCombo) {
    ASSERT_TRUE(Show(Program(0)));
    for (UINT id : {vmProgram::kTaskCombo, vmProgram::kTaskTitle}) {
        ASSERT_NE(Control(static_cast<int>(id)), nullptr) << id;
        EXPECT_FALSE(Control(static_cast<int>(id))->isVisible()) << id;
    }
    EXPECT_TRUE(Control(vmProgram::kProgramCombo)->isVisible());
}

// The page's drag tree holds the program functions; a double click on an
// item that pastes puts its text into the editor, one that does not beeps
// and changes nothing; Ctrl+V behaves as the double click, other keys do
// nothing.
TEST_F(ProgramPages, TheDragTreeOffersProgramTextThatPastesIntoTheEditor) {
    UApp3Program* first = Program(0);
    first->SetText("End\r\n");
    ASSERT_TRUE(Show(first));
    auto* page = Current<vmProgram>();
    ASSERT_NE(page, nullptr);
    DragDataNode* top = page->GetDragTreeTop();
    ASSERT_NE(top, nullptr);
    // A leaf that pastes, and a node that does not.
    DragDataNode* pasteable = nullptr;
    DragDataNode* other = nullptr;
    std::function<void(TqlNode<>*)> walk = [&](TqlNode<>* n) {
        for (; n; n = n->GetNext()) {
            auto* d = dynamic_cast<DragDataNode*>(n);
            if (d && d->GetSize() > 0) {
                std::string text;
                const bool pastes = d->ElementAt(0).GetAttribute(ProgramPageBase::kPasteAttribute) == 2;
                if (pastes && !pasteable && d->GetDragData(text) && !text.empty()) pasteable = d;
                if (!pastes && !other) other = d;
            }
            if (n->GetChild()) walk(n->GetChild()->FindHead());
        }
    };
    walk(top);
    ASSERT_NE(pasteable, nullptr);
    ASSERT_NE(other, nullptr);
    // The rows' values, as the drag tree's events give them.
    auto* list = QueryControl<ITreeList>(page->GetControl(ProgramPageBase::kDragTree), IID_ITreeList);
    ASSERT_NE(list, nullptr);
    auto valueOf = [&](DragDataNode* node) {
        int value = 0;
        EXPECT_EQ(list->SelectNode(*node), S_OK);
        EXPECT_EQ(list->GetActivatedItem(&value), S_OK);
        return static_cast<ULONG>(value);
    };
    const ULONG otherItem = valueOf(other);
    const ULONG pasteItem = valueOf(pasteable);
    list->Release();
    EXPECT_EQ(page->LeftDblClk(ProgramPageBase::kDragTree, otherItem), 1);
    EXPECT_EQ(page->KeyPressed(ProgramPageBase::kDragTree, otherItem, 'A', 0), 1);
    EXPECT_EQ(EditorWidget()->text().toStdString(), "End\r\n");

    std::string text;
    ASSERT_TRUE(pasteable->GetDragData(text));
    EXPECT_EQ(page->KeyPressed(ProgramPageBase::kDragTree, pasteItem, ProgramPageBase::kPasteKey, 0), 1);
    EXPECT_TRUE(vkt::PumpUntil([&] {
        return EditorWidget()->text().toStdString().find(text) != std::string::npos;
    })) << text << " in " << EditorWidget()->text().toStdString();
    Shot("program_page.png");
}

// The collection pages load their dialog with the collection's context and
// take the list's value as handled.
TEST_F(ProgramPages, TheCollectionPageListsThePrograms) {
    Program(1)->SetText("Wait For Time 5\r\n");
    ASSERT_TRUE(Show(programs));
    auto* page = Current<vmPrograms>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetInstance(), vmPrograms::kContext);
    EXPECT_EQ(page->SetValue(vmCommonInstances::kTreeControl, 1u, 0), 1);
    EXPECT_EQ(page->SetValue(4711u, 1u, 0), 0);
    Shot("programs_page.png");
}

// The cyclic and real-time program pages: the editor with the program, the
// description by kind and instance, the name control of the cyclic page,
// and the peak-duration button greyed while offline. Both tabs are kept as
// pictures.
class ProgramRtPages : public ProgramPages {
protected:
    void SetUp() override {
        ProgramPages::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_EQ(reg->_CreateProgramInstances(RID_CyclicProgram, 2), S_OK);
        ASSERT_EQ(reg->_CreateProgramInstances(RID_RealTimeProgram, 2), S_OK);
        for (auto id : {UAppNodeBase::idProgramCyclicCollection, UAppNodeBase::idProgramServoCollection}) {
            auto* collection = dynamic_cast<UApp3CommonInstances*>(uapp.GetUappRoot()->FindNode(id));
            ASSERT_NE(collection, nullptr) << id;
            int ok = 1;
            std::string messages;
            collection->CreateUappFromRegistry(ok, messages, 0);
            ASSERT_EQ(ok, 1) << messages;
            ASSERT_EQ(collection->Instances().size(), 2u) << id;
            (id == UAppNodeBase::idProgramCyclicCollection ? cyclic : servo) = collection->Instances();
        }
        uapp.RefreshChoiceTreeView();
    }
    QAbstractButton* Button(int id) { return qobject_cast<QAbstractButton*>(Control(id)); }
    void SelectTab(WORD tab) {
        auto* tabs = QueryControl<ITab>(uapp.GetBvmCurrent()->GetControl(ProgramPageBase::kTab), IID_ITab);
        ASSERT_NE(tabs, nullptr);
        EXPECT_EQ(tabs->SelectLogicalPage(tab), S_OK);
        tabs->Release();
        QCoreApplication::processEvents();
    }
    std::vector<UAppCommonInstance*> cyclic, servo;
};

TEST_F(ProgramRtPages, TheDescriptionFollowsTheKindAndTheInstance) {
    struct Case {
        UAppCommonInstance* node;
        const char* text;
        const char* shot;
    } cases[] = {
        {cyclic[0], "Real Time Cyclic Program", "program_cyclic_page.png"},
        {cyclic[1], "unknown Program", nullptr},
        {servo[0], "Real Time Program", "program_servo_page.png"},
        {servo[1], "unknown control Loop Program", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto* program = dynamic_cast<UApp3ProgramBase*>(c.node);
        ASSERT_NE(program, nullptr);
        program->SetText("Wait For Time 1\r\n");
        ASSERT_TRUE(Show(c.node));
        auto* page = Current<vmProgramCyclic>();
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->HasEditor(), TRUE);
        ASSERT_NE(EditorWidget(), nullptr);
        EXPECT_EQ(EditorWidget()->text().toStdString(), "Wait For Time 1\r\n");
        TqlVariant value;
        EXPECT_EQ(page->GetAttribute(vmProgramCyclic::kDescription, ATTR_cvxValue, value), 1);
        EXPECT_EQ(value.GetText(), c.text);
        EXPECT_EQ(page->GetAttribute(vmProgramCyclic::kDescription, ATTR_HelpId, value), 1);
        EXPECT_EQ(static_cast<long>(value), 372381);
        EXPECT_EQ(page->GetAttribute(vmProgramCyclic::kDescription, ATTR_HelpString, value), 1);
        EXPECT_EQ(value.GetText(), page->GetKind().tooltip);
        // Offline the peak-duration button is grey.
        QAbstractButton* reset = Button(static_cast<int>(page->GetKind().peakReset));
        ASSERT_NE(reset, nullptr);
        EXPECT_FALSE(reset->isEnabled());
        if (c.shot) {
            Shot(c.shot);
            SelectTab(1);
            Shot((std::string("online_") + c.shot).c_str());
            SelectTab(0);
        }
    }
    // The cyclic page's update-rate title is bound but given no value.
    ASSERT_TRUE(Show(cyclic[0]));
    auto* page = Current<vmProgramCyclic>();
    ASSERT_NE(page, nullptr);
    TqlVariant untouched(7L);
    EXPECT_EQ(page->GetAttribute(40687, ATTR_cvxValue, untouched), 1);
    EXPECT_EQ(static_cast<long>(untouched), 7);
}

// What is typed on a cyclic program's page is compiled as a cyclic
// program when the page is left: the drive's I/O lines read and set, into
// code that names them.
TEST_F(ProgramRtPages, TheCyclicProgramTypedOnItsPageIsCompiledWhenLeft) {
    TqlVariant one(1L);
    ASSERT_EQ(reg->SetAttribute("Var.cvxTableSize", ATTR_cvxValue, one), S_OK);
    ASSERT_TRUE(Show(cyclic[0]));
    QsciScintilla* editor = EditorWidget();
    ASSERT_NE(editor, nullptr);
    editor->setFocus();
    for (const char* line : {"If DriveInput.2 = On Then", "DriveOutput.3 = On", "Var.0.Value = Var.0.Value + 1", "Else",
                             "DriveOutput.3 = Off", "Endif", "If Var.0.Value > 1000 Then", "Var.0.Value = 0", "Endif"}) {
        QTest::keyClicks(editor, line);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    ASSERT_TRUE(Show(cyclic[1]));
    auto* program = dynamic_cast<UApp3ProgramBase*>(cyclic[0]);
    EXPECT_EQ(Item(*program, UApp3ProgramBase::kItemCabinet).rfind("If DriveInput.2 = On Then", 0), 0u);
    EXPECT_EQ(program->IsValid(), 1) << Messages(*program) << Item(*program, UApp3ProgramBase::kItemCabinet);
    const std::vector<uint16_t> words = CodeWords(Item(*program, UApp3ProgramBase::kItemCode));
    for (const std::vector<uint16_t>& path :
         std::vector<std::vector<uint16_t>>{{0x5020, 0x8C02}, {0x5105, 0x9003}, {0x5032, 0xD000, 0x219B}})
        EXPECT_TRUE(NamesPath(words, path)) << std::hex << path[0] << "." << path[1];
}

}  // namespace
