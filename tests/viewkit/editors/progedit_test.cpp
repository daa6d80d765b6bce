// The program editor on a program page: its subscriber interface, the error
// marks, the online-edit guard on every way text can change, the modified
// notice, the frame's enable rules and the text files.
#include "ProgEditFixture.h"
#include "viewkit/editors/CDlgStatusBar.h"
#include "viewkit/editors/CDlgToolBar.h"
#include "viewkit/editors/CpopupWnd.h"
#include "viewkit/editors/ProgramLexer.h"
#include "platform/settings.h"

#include <QClipboard>
#include <QInputDialog>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>

using namespace pet;

namespace {

std::string Lines(int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += "Line" + std::to_string(i) + "\r\n";
    return s;
}

// An empty folder of the temporary folder, made anew.
std::filesystem::path FreshFolder(const char* name) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / name;
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    return dir;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

TEST(ProgEditPage, PageTemplateShowsAWorkingEditor) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    // The container answers for the editor before any publisher is set and
    // fills its item with the frame: tool bar, editor, status bar.
    EXPECT_EQ(p.editor->property("ctrlId").toInt(), CoSvcObjEditCtrl::kEditorId);
    EXPECT_EQ(p.frame->ToolBarCommands().size(), 23u);
    ASSERT_NE(p.frame->ToolBar()->Action(CoSvcToolBarCtrl::ID_UNDO), nullptr);
    EXPECT_EQ(p.frame->ToolBar()->Action(CoSvcToolBarCtrl::ID_UNDO)->toolTip().toStdString(), "Undo");
    EXPECT_GT(p.editor->height(), 100);
    // A second attach creates no second frame.
    EXPECT_EQ(p.container->AttachControl(p.page.view.GetWindow(), 44004), E_FAIL);
    // A help hit test over the tool bar finds no word.
    DWORD id = 7;
    const QPoint onBar = p.frame->ToolBar()->mapToGlobal(QPoint(5, 5));
    EXPECT_EQ(p.container->GetViewkitInterface()->HelpHitTest(&id, onBar.x(), onBar.y()), E_NOTIMPL);
    EXPECT_EQ(id, 0u);
    std::string tip;
    EXPECT_EQ(p.container->GetViewkitInterface()->GetToolTipText(tip), E_NOTIMPL);
    EXPECT_EQ(tip, "CContSvcObjEdit");
}

TEST(ProgEditPage, SubscriberGivesLinesWithTheirBreaks) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    std::string line = "x";
    EXPECT_EQ(p.sub->GetFirstLine(line), E_FAIL);
    EXPECT_EQ(line, "");
    p.Text("a = 1\r\nb = 2\r\nc");
    ASSERT_EQ(p.sub->GetFirstLine(line), S_OK);
    EXPECT_EQ(line, "a = 1\r\n");
    ASSERT_EQ(p.sub->GetNextLine(line), S_OK);
    EXPECT_EQ(line, "b = 2\r\n");
    // The node rewrites the line it read; the caret on it goes to column 0.
    p.sub->SetRowCol(2, 3);
    std::string indented = "  b = 2\r\n";
    EXPECT_EQ(p.sub->SetTextIntoLine(indented), S_OK);
    int row = 0, col = 9;
    p.sub->GetRowCol(&row, &col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(col, 0);
    ASSERT_EQ(p.sub->GetNextLine(line), S_OK);
    EXPECT_EQ(line, "c");
    EXPECT_EQ(p.sub->GetNextLine(line), E_FAIL);
    std::string all;
    p.sub->GetText(all);
    EXPECT_EQ(all, "a = 1\r\n  b = 2\r\nc");
    // SetRowCol with line 0 leaves the caret.
    p.sub->SetRowCol(0, 5);
    p.sub->GetRowCol(&row, &col);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(p.sub->DoEditCommand(12345), E_NOTIMPL);
}

TEST(ProgEditPage, AParseRewriteIsOneUndoStep) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("a\r\nb\r\n");
    p.RewriteOnParse([](const std::string& line) { return "  " + line; });
    p.editor->RefreshAll(TRUE);
    EXPECT_EQ(p.Text(), "  a\r\n  b\r\n");
    p.pub.onParse = nullptr;
    p.editor->OnEditUndo();
    EXPECT_EQ(p.Text(), "a\r\nb\r\n");
    EXPECT_EQ(CoSvcObjEditCtrl::UndoGroupDepth(), 0);
}

TEST(ProgEditPage, ErrorsBeyondTheTextMarkTheLastLine) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text(Lines(10));
    // The parser read two lines more than the editor holds (the last empty
    // line counts as line 11).
    p.pub.lastLine = 12;
    p.pub.errors = {{3, "Error: three"}, {12, "Error: twelve"}};
    p.editor->RefreshAll(TRUE);
    const int last = p.editor->LineCount();
    EXPECT_TRUE(p.editor->HasErrorMark(3));
    EXPECT_TRUE(p.editor->HasBookmark(3));
    EXPECT_FALSE(p.editor->HasErrorMark(4));
    EXPECT_TRUE(p.editor->HasErrorMark(last));
    ASSERT_FALSE(p.pub.copied.empty());
    EXPECT_EQ(p.pub.copied.back(), std::make_pair(last, 12));
    // The pop-up of the last line shows line 12's message on light red.
    p.frame->SetbEditHelpEnabled(TRUE);
    p.editor->SetCaret(last, 0);
    ASSERT_TRUE(p.editor->PopUpMessage(p.editor->_GetCaretPosFromLineCol(0, 0) + QPoint(2, 2), TRUE));
    ASSERT_NE(p.editor->PopUp(), nullptr);
    EXPECT_EQ(p.editor->PopUp()->GetText(), "Error: twelve");
    EXPECT_EQ(p.editor->PopUp()->GetBackground(), QColor(255, 175, 175));
    // Mark Next walks to the errors; Clear Marks keeps the red dots, but
    // Mark Next no longer finds them until the next refresh.
    p.editor->SetCaret(1, 0);
    p.editor->MarkNext();
    EXPECT_EQ(p.editor->CaretLine(), 3);
    p.editor->ClearMarks();
    EXPECT_TRUE(p.editor->HasErrorMark(3));
    EXPECT_EQ(p.editor->BookmarkCount(), 0);
    p.editor->SetCaret(1, 0);
    p.editor->MarkNext();
    EXPECT_EQ(p.editor->CaretLine(), 1);
    p.editor->RefreshAll(TRUE);
    EXPECT_TRUE(p.editor->HasBookmark(3));
    // A fixed line loses its dot at the next refresh.
    p.pub.errors.erase(3);
    p.editor->RefreshAll(TRUE);
    EXPECT_FALSE(p.editor->HasErrorMark(3));
    EXPECT_FALSE(p.editor->HasBookmark(3));
}

TEST(ProgEditPage, ALockedProgramIsNotReparsedByARefresh) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text(Lines(3));
    p.pub.locked = 1;
    const int before = p.pub.parses;
    p.editor->RefreshAll(FALSE);
    EXPECT_EQ(p.pub.parses, before);
    p.editor->RefreshAll(TRUE);
    EXPECT_EQ(p.pub.parses, before + 1);
}

// Every way the text can change asks before it changes a locked program.
struct GuardCase {
    const char* name;
    std::function<void(EditorPage&)> edit;
};

TEST(ProgEditPage, EveryEditOfALockedProgramAsksFirst) {
    const std::vector<GuardCase> cases = {
        {"typing", [](EditorPage& p) { p.Type("x"); }},
        {"Enter", [](EditorPage& p) { p.Key(Qt::Key_Return); }},
        {"Tab", [](EditorPage& p) { p.Key(Qt::Key_Tab); }},
        {"paste", [](EditorPage& p) {
             QApplication::clipboard()->setText("pasted");
             p.Key(Qt::Key_V, Qt::ControlModifier);
         }},
        {"cut", [](EditorPage& p) { p.Key(Qt::Key_X, Qt::ControlModifier); }},
        {"delete", [](EditorPage& p) { p.Key(Qt::Key_Delete); }},
        {"backspace", [](EditorPage& p) { p.Key(Qt::Key_Backspace); }},
        {"undo", [](EditorPage& p) { p.Key(Qt::Key_Z, Qt::ControlModifier); }},
        {"redo", [](EditorPage& p) { p.Key(Qt::Key_Y, Qt::ControlModifier); }},
        {"line duplicate", [](EditorPage& p) { p.Key(Qt::Key_D, Qt::ControlModifier); }},
        {"drop", [](EditorPage& p) { p.editor->OnDrop("dropped", QPoint(40, 5)); }},
        {"instance choice", [](EditorPage& p) {
             // Instance 7 is chosen when the guard lets the choice go on.
             p.pub.picks["Index."] = {256, {"1", "7"}};
             QTimer pick;
             pick.setInterval(10);
             QObject::connect(&pick, &QTimer::timeout, [&pick] {
                 if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                     pick.stop();
                     QListWidget* list = dlg->findChild<QListWidget*>();
                     list->setCurrentRow(1);
                     emit list->itemDoubleClicked(list->currentItem());
                 }
             });
             pick.start();
             p.editor->SetCaret(1, 2);
             p.editor->OnCommand(CoSvcObjEditCtrl::ID_PROG_CHOOSE_INSTANCE);
         }},
    };
    for (const GuardCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const int answer : {IDNO, IDYES}) {
            EditorPage p;
            ASSERT_TRUE(p.Ready());
            p.Text("Index.1.Dist = 5\r\nsecond line\r\n");
            // An undo and a redo step to take back (the text put in is
            // none).
            p.editor->SetCaret(2, 0);
            p.Type("z");
            p.editor->SetCaret(1, 0);
            p.Type("y");
            p.editor->OnEditUndo();
            p.editor->SetCaret(1, 3);
            p.editor->SendScintilla(QsciScintillaBase::SCI_SETSEL, 0UL, 5L);
            p.pub.locked = 1;
            p.pub.online = 1;
            BoxAnswers boxes;
            boxes.answer = [answer](const plat::MessageBoxRequest&) { return answer; };
            const std::string before = p.Text();
            c.edit(p);
            vkt::Pump();
            ASSERT_FALSE(boxes.texts.empty());
            EXPECT_NE(boxes.texts[0].find("Do you want to continue editing the program?"), std::string::npos);
            if (answer == IDNO) {
                EXPECT_EQ(p.Text(), before);
                EXPECT_TRUE(p.pub.locked);
            } else {
                EXPECT_NE(p.Text(), before);
                EXPECT_FALSE(p.pub.locked);
                ASSERT_FALSE(p.pub.notified.empty());
                EXPECT_EQ(p.pub.notified[0], std::make_pair(4001u, 19261u));
            }
        }
    }
}

TEST(ProgEditPage, AnUnlockThatDoesNotTakeIsReportedAndNothingChanges) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("abc");
    p.pub.locked = 1;
    p.pub.stayLocked = 1;
    BoxAnswers boxes;
    boxes.answer = [](const plat::MessageBoxRequest&) { return IDYES; };
    p.Type("x");
    EXPECT_EQ(p.Text(), "abc");
    ASSERT_EQ(boxes.texts.size(), 2u);
    EXPECT_EQ(boxes.texts[1], "Internal Error: The Editor unlocked, but has your program marked as Read Only.\n");
}

TEST(ProgEditPage, TheFirstCharacterMarksTheProgramModified) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    // The program's own text is no change, nor is moving the caret.
    p.Text("abc");
    p.pub.modified = 0;
    p.Key(Qt::Key_Right);
    EXPECT_EQ(p.pub.modified, 0);
    // The first character typed is told at once.
    p.Type("x");
    EXPECT_GE(p.pub.modified, 1);
    EXPECT_EQ(p.Text(), "axbc");
}

// The text the page puts in is the program as it stands, not an edit:
// Undo, by key or command, neither empties the program nor takes an
// earlier text back, and an edit typed after it is undone alone.
TEST(ProgEditPage, UndoNeverTakesBackTheTextThePagePutIn) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("first\r\n");
    p.Text("abc\r\n");
    p.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(p.Text(), "abc\r\n");
    p.editor->OnEditUndo();
    EXPECT_EQ(p.Text(), "abc\r\n");
    p.Type("x");
    EXPECT_EQ(p.Text(), "xabc\r\n");
    p.Key(Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(p.Text(), "abc\r\n");
    p.editor->OnEditUndo();
    EXPECT_EQ(p.Text(), "abc\r\n");
}

TEST(ProgEditPage, EnterRechecksTheProgram) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("abc");
    const int before = p.pub.parses;
    p.Key(Qt::Key_End);
    p.Key(Qt::Key_Return);
    EXPECT_EQ(p.pub.parses, before + 1);
    EXPECT_EQ(p.Text(), "abc\r\n");
}

TEST(ProgEditPage, HelpEditModeShowsLineNumberWithoutTipAndTypingEndsIt) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("one\r\n(two)\r\nthree");
    p.frame->OnCommand(CoSvcToolBarCtrl::ID_HELP_EDIT);
    EXPECT_TRUE(p.frame->GetbEditHelpEnabled());
    p.editor->SetCaret(2, 0);
    ASSERT_TRUE(p.editor->PopUpMessage(p.editor->_GetCaretPosFromLineCol(0, 0) + QPoint(1, 2), TRUE));
    EXPECT_EQ(p.editor->PopUp()->GetText(), "Line Number: 2");
    EXPECT_EQ(p.editor->PopUp()->GetBackground(), QColor(255, 255, 0));
    p.pub.tips["three"] = "The third word";
    p.editor->SetCaret(3, 1);
    ASSERT_TRUE(p.editor->PopUpMessage(p.editor->_GetCaretPosFromLineCol(0, 0) + QPoint(1, 2), TRUE));
    EXPECT_EQ(p.editor->PopUp()->GetText(), "The third word");
    p.Type("x");
    EXPECT_FALSE(p.frame->GetbEditHelpEnabled());
    EXPECT_EQ(p.editor->PopUp(), nullptr);
}

TEST(ProgEditPage, WordRuleTakesDottedPathsAndHelpFindsTheirId) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("If DriveInput.3 > 5 Then\r\n");
    p.editor->SetCaret(1, 6);
    p.editor->_SelectWordKor3(TRUE);
    EXPECT_EQ(p.editor->SelectedText(), "DriveInput.3");
    p.pub.helpIds["DriveInput.3"] = 4242;
    p.editor->SetCaret(1, 7);
    DWORD id = 0;
    const QPoint at = p.editor->viewport()->mapToGlobal(p.editor->_GetCaretPosFromLineCol(0, 0) + QPoint(1, 2));
    EXPECT_EQ(p.container->GetViewkitInterface()->HelpHitTest(&id, at.x(), at.y()), S_OK);
    EXPECT_EQ(id, 4242u);
}

TEST(ProgEditFrame, ProgramButtonsFollowOnlineAndLock) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    struct Row {
        BOOL online, locked;
        int mask;
        bool run, stop, where;
    };
    const Row rows[] = {
        {0, 1, 0x800, false, false, false},
        {1, 0, 0, false, true, false},
        {1, 1, 0, true, true, false},
        {1, 1, 0x800, true, true, true},
    };
    for (const Row& r : rows) {
        p.pub.online = r.online, p.pub.locked = r.locked, p.pub.mask = r.mask;
        bool enabled = false, checked = false;
        p.frame->OnUpdateCommand(CoSvcToolBarCtrl::ID_RUN, enabled, checked);
        EXPECT_EQ(enabled, r.run);
        p.frame->OnUpdateCommand(CoSvcToolBarCtrl::ID_STOP, enabled, checked);
        EXPECT_EQ(enabled, r.stop);
        p.frame->OnUpdateCommand(CoSvcToolBarCtrl::ID_WHERE_AM_I, enabled, checked);
        EXPECT_EQ(enabled, r.where);
        p.frame->OnUpdateCommand(CoSvcToolBarCtrl::ID_LOCK, enabled, checked);
        EXPECT_EQ(checked, r.locked != 0);
    }
    p.frame->OnIdleUpdateCmdUI(1);
    EXPECT_TRUE(p.frame->ToolBar()->Action(CoSvcToolBarCtrl::ID_WHERE_AM_I)->isEnabled());
    EXPECT_TRUE(p.frame->ToolBar()->Action(CoSvcToolBarCtrl::ID_LOCK)->isChecked());
}

TEST(ProgEditFrame, LockWhileOnlineAsksAndCancelKeepsTheLock) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.pub.online = 1, p.pub.locked = 1;
    BoxAnswers boxes;
    boxes.answer = [](const plat::MessageBoxRequest&) { return IDCANCEL; };
    p.frame->OnCommand(CoSvcToolBarCtrl::ID_LOCK);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_TRUE(p.pub.locked);
    EXPECT_TRUE(p.pub.notified.empty());
    boxes.answer = [](const plat::MessageBoxRequest&) { return IDOK; };
    p.frame->OnCommand(CoSvcToolBarCtrl::ID_LOCK);
    EXPECT_FALSE(p.pub.locked);
}

TEST(ProgEditFrame, DisableParserAsksOnlyWhenSwitchingOffAndRechecks) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    BoxAnswers boxes;
    boxes.answer = [](const plat::MessageBoxRequest&) { return IDOK; };
    const int before = p.pub.parses;
    p.frame->OnCommand(CoSvcToolBarCtrl::ID_DISABLE_PARSER);
    p.frame->OnCommand(CoSvcToolBarCtrl::ID_DISABLE_PARSER);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find("lag by  disabling"), std::string::npos);
    EXPECT_EQ(p.pub.parses, before + 2);
    EXPECT_FALSE(p.pub.parserDisabled);
    // Pickers and program commands go to the publisher.
    p.frame->OnCommand(CoSvcToolBarCtrl::ID_VARIABLE_PICKER);
    EXPECT_EQ(p.pub.notified.back(), std::make_pair(4001u, 19331u));
}

TEST(ProgEditOptions, TogglesAreStoredAndFileEntriesNeedSystemLevel) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    SetSwitch("EnAutoIndent", 1);
    const BOOL before = p.editor->GetOptions().autoIndent;
    p.editor->OnCommand(CoSvcObjEditCtrl::ID_OPT_AUTO_INDENT);
    int stored = -1;
    TqlWinRegistry().QuickRead("UserLevel", "EnAutoIndent", stored);
    EXPECT_EQ(stored, before ? 0 : 1);
    p.editor->OnCommand(CoSvcObjEditCtrl::ID_OPT_AUTO_INDENT);
    auto hasOpen = [&p] {
        std::unique_ptr<QMenu> menu(p.editor->CreateContextMenu());
        for (QAction* a : menu->actions())
            if (a->data().toUInt() == CoSvcObjEditCtrl::ID_PROG_OPEN) return true;
        return false;
    };
    p.pub.dragTreeMode = 14;
    EXPECT_FALSE(hasOpen());
    p.pub.dragTreeMode = 15;
    EXPECT_TRUE(hasOpen());
    // The drag-tree switch makes the publisher rebuild its tree at the same mode.
    p.pub.dragTreeMode = 8;
    p.editor->OnCommand(CoSvcObjEditCtrl::ID_OPT_DRAG_TREE);
    EXPECT_EQ(p.pub.modesSet, (std::vector<int>{12, 8}));
    p.editor->OnCommand(CoSvcObjEditCtrl::ID_OPT_DRAG_TREE);
}

TEST(ProgEditFiles, SaveAndOpenRoundTripAndFailuresLeaveEverythingWhole) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    const std::filesystem::path dir = FreshFolder("progedit_files");
    const std::string file = (dir / "prog.txt").string();
    BoxAnswers boxes;
    std::string asked = file;
    p.editor->SetFileAsker([&asked](QWidget*, bool, std::string& path) {
        path = asked;
        return !asked.empty();
    });
    p.Text("a = 1\r\nb = 2\r\n");
    ASSERT_TRUE(p.editor->_DoFileSave());
    EXPECT_EQ(ReadFile(file), "a = 1\r\nb = 2\r\n");
    EXPECT_FALSE(p.editor->isModified());

    // A save that cannot be written is reported and the old file stays whole.
    p.Text("changed\r\n");
    chmod(dir.c_str(), 0500);
    const bool asRoot = geteuid() == 0;
    if (!asRoot) {
        EXPECT_FALSE(p.editor->_DoFileSave());
        ASSERT_FALSE(boxes.texts.empty());
        EXPECT_NE(boxes.texts.back().find("could not be written"), std::string::npos);
        EXPECT_EQ(ReadFile(file), "a = 1\r\nb = 2\r\n");
    }
    chmod(dir.c_str(), 0700);

    // A file that cannot be read is reported and the text stays.
    p.editor->setModified(false);
    asked = dir.string();  // a folder
    boxes.texts.clear();
    EXPECT_FALSE(p.editor->_CloseAndOpenNewFile());
    EXPECT_EQ(p.Text(), "changed\r\n");
    ASSERT_FALSE(boxes.texts.empty());
    EXPECT_NE(boxes.texts.back().find("could not be read"), std::string::npos);

    // Opening the saved file makes it the text.
    asked = file;
    EXPECT_TRUE(p.editor->_CloseAndOpenNewFile());
    EXPECT_EQ(p.Text(), "a = 1\r\nb = 2\r\n");
    std::filesystem::remove_all(dir);
}

TEST(ProgEditFiles, OpeningOverChangesAsksAndCancelKeepsThem) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    BoxAnswers boxes;
    boxes.answer = [](const plat::MessageBoxRequest&) { return IDCANCEL; };
    p.Text("keep");
    p.Type("x");
    bool asked = false;
    p.editor->SetFileAsker([&asked](QWidget*, bool, std::string&) { return asked = true, false; });
    EXPECT_FALSE(p.editor->_CloseAndOpenNewFile());
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts[0], "Save changes to Untitled?");
    EXPECT_FALSE(asked);
    EXPECT_EQ(p.Text(), "xkeep");
}

TEST(ProgEditPopUp, SizesItselfToItsText) {
    vkt::App();
    QWidget owner;
    CpopupWnd one(&owner), two(&owner), empty(&owner);
    one.SetText("Error: x");
    two.SetText("Error: x\nsecond line");
    const QSize a = one.SizeForText(), b = two.SizeForText(), e = empty.SizeForText();
    const QFontMetrics fm(QFont{});
    EXPECT_GT(b.height(), a.height());
    EXPECT_EQ(e.height(), fm.boundingRect("1").height() / 4);
    EXPECT_EQ(e.width(), fm.boundingRect("1").width());
}

namespace {

// Answers the input dialog that asks label with text, once it shows.
void AnswerInput(const QString& label, const QString& text) {
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, label, text] {
        auto* dlg = qobject_cast<QInputDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible() || dlg->labelText() != label) return;
        timer->stop();
        timer->deleteLater();
        dlg->setTextValue(text);
        dlg->accept();
    });
    timer->start();
}

// Replace as the user reaches it: the context menu, then the two questions.
void ReplaceFromMenu(EditorPage& p, const QString& what, const QString& with) {
    std::unique_ptr<QMenu> menu(p.editor->CreateContextMenu());
    QAction* replace = nullptr;
    for (QAction* a : menu->actions())
        if (a->text() == "Rep&lace...") replace = a;
    ASSERT_NE(replace, nullptr);
    AnswerInput("Find what:", what);
    AnswerInput("Replace with:", with);
    replace->trigger();
}

}  // namespace

// A replacement that holds the searched text replaces each match the text
// had once and ends; one undo takes the whole replace back.
TEST(ProgEditFind, ReplaceVisitsEachOriginalMatchOnceAndUndoesInOneStep) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    struct Case {
        const char* what;
        const char* with;
        const char* before;
        const char* after;
    } cases[] = {
        {"Axis", "AXIS", "MotorAxis.Enable = On\r\naxis = MotorAxis.Vel\r\n",
         "MotorAXIS.Enable = On\r\nAXIS = MotorAXIS.Vel\r\n"},
        {"Move", "MoveAbs", "Move x\r\nMove y Move z\r\n", "MoveAbs x\r\nMoveAbs y MoveAbs z\r\n"},
        {"a", "aa", "aaa", "aaaaaa"},
        {"end", "x", "no match here\r\n", "no match here\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.Text(c.before);
        p.editor->setModified(false);
        const int before = p.pub.modified;
        ReplaceFromMenu(p, c.what, c.with);
        EXPECT_EQ(p.Text(), c.after);
        if (std::string(c.before) == c.after) continue;
        EXPECT_GT(p.pub.modified, before) << "the publisher hears of the change";
        p.editor->OnCommand(19312);  // Undo
        EXPECT_EQ(p.Text(), c.before);
    }
}

// A program file holding a NUL byte, or more than a program holds, is
// refused with the file's name and the reason; the editor's text stays and
// nothing is cut.
TEST(ProgEditFiles, AFileHoldingANulByteOrTooMuchIsRefusedNamingFileAndReason) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    const std::filesystem::path dir = FreshFolder("progedit_nul");
    const std::string file = (dir / "nul.txt").string();
    {
        std::ofstream out(file, std::ios::binary);
        out << "a = 1\r\n" << '\0' << "b = 2\r\n";
    }
    BoxAnswers boxes;
    p.editor->SetFileAsker([&file](QWidget*, bool, std::string& path) { return path = file, true; });
    p.Text("kept\r\n");
    p.editor->setModified(false);
    EXPECT_FALSE(p.editor->_CloseAndOpenNewFile());
    EXPECT_EQ(p.Text(), "kept\r\n");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(file), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("NUL byte at offset 7"), std::string::npos) << boxes.texts[0];
    EXPECT_TRUE(p.editor->TextFilePath().empty()) << "a later save does not go to the refused file";

    // More than a program can hold (here 4 MB on one line) is refused the
    // same way, at once; exactly as much is read whole.
    const std::string oneLine(4u << 20, 'x');
    std::ofstream(file, std::ios::binary | std::ios::trunc) << oneLine;
    boxes.texts.clear();
    EXPECT_FALSE(p.editor->_CloseAndOpenNewFile());
    EXPECT_EQ(p.Text(), "kept\r\n");
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_NE(boxes.texts[0].find(file), std::string::npos) << boxes.texts[0];
    EXPECT_NE(boxes.texts[0].find("more than the 65535 bytes a program can hold"), std::string::npos) << boxes.texts[0];
    std::ofstream(file, std::ios::binary | std::ios::trunc) << oneLine.substr(0, kProgramTextMaxBytes);
    EXPECT_TRUE(p.editor->_CloseAndOpenNewFile());
    EXPECT_EQ(p.Text().size(), kProgramTextMaxBytes);

    // A whole text without NUL bytes, high letters included, is read whole.
    {
        std::ofstream out(file, std::ios::binary);
        out << "a = 1 '\xE4\xF6\r\nb = 2\r\n";
    }
    p.editor->setModified(false);
    EXPECT_TRUE(p.editor->_CloseAndOpenNewFile());
    EXPECT_EQ(p.Text(), "a = 1 '\xE4\xF6\r\nb = 2\r\n");
    std::filesystem::remove_all(dir);
}

// The stored colour set colours keywords, comments, numbers, quoted texts
// and labels, in a fixed-width font, and a changed set shows once the
// editor takes the focus again.
TEST(ProgEditColours, TheStoredColourSetColoursEachKindOfWord) {
    // The application profile, as the program sets it up at start.
    const std::string key = plat::RegistryKey();
    plat::SetRegistryKey("ProgEditColoursTest");
    struct Restore {
        std::string key;
        ~Restore() { plat::SetRegistryKey(key); }
    } restore{key};
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    const char* s = TqlWinRegistry::kEditorSection;
    ASSERT_TRUE(TqlWinRegistry().ResetSyntaxColoringRegistryValues());
    ASSERT_EQ(p.sub->SetLanguageWords({"IF", "THEN", "ENDIF", "WAIT", "FOR"}), S_OK);
    p.Text("Start: If x = 12 Then 'go\r\nWait For Index.1.Dist \"a b\" /* one\r\ntwo */ if\r\n");
    p.editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
    const std::string text = p.Text();
    auto styleOf = [&](const std::string& word, size_t from = 0) {
        const size_t at = text.find(word, from);
        EXPECT_NE(at, std::string::npos) << word;
        return static_cast<int>(ProgramLexer::KindOf(static_cast<int>(
            p.editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(at)))));
    };
    struct Case {
        const char* word;
        int style;
    } cases[] = {{"Start:", ProgramLexer::kLabel},   {"If", ProgramLexer::kKeyword},   {"x =", ProgramLexer::kDefault},
                 {"12", ProgramLexer::kNumber},      {"Then", ProgramLexer::kKeyword}, {"'go", ProgramLexer::kComment},
                 {"Wait", ProgramLexer::kKeyword},   {"Index", ProgramLexer::kDefault}, {"1.Dist", ProgramLexer::kDefault},
                 {"\"a b\"", ProgramLexer::kString}, {"one", ProgramLexer::kComment},  {"two", ProgramLexer::kComment}};
    for (const Case& c : cases) EXPECT_EQ(styleOf(c.word), c.style) << c.word;
    EXPECT_EQ(styleOf("if\r", text.find("*/")), ProgramLexer::kKeyword) << "after the block comment ends";

    ProgramLexer* lexer = p.editor->Lexer();
    EXPECT_EQ(lexer->color(ProgramLexer::kComment), QColor(0, 128, 0));
    EXPECT_EQ(lexer->color(ProgramLexer::kKeyword), QColor(0, 0, 255));
    EXPECT_EQ(lexer->color(ProgramLexer::kString), QColor(0, 128, 64));
    EXPECT_EQ(lexer->color(ProgramLexer::kNumber), QColor(255, 0, 0));
    EXPECT_EQ(lexer->paper(ProgramLexer::kDefault), QColor(255, 255, 255));
    for (int style = 0; style < ProgramLexer::kStyleCount; ++style) {
        EXPECT_TRUE(lexer->font(style).fixedPitch()) << style;
        EXPECT_EQ(lexer->font(style).styleHint(), QFont::Monospace) << style;
    }

    // The options change the set: the editor follows when it takes the focus.
    plat::WriteProfileString(s, "Keyword", "128,0,128");
    plat::WriteProfileString(s, "Background", "255,255,224");
    QFocusEvent focus(QEvent::FocusIn, Qt::OtherFocusReason);
    QApplication::sendEvent(p.editor, &focus);
    EXPECT_EQ(lexer->color(ProgramLexer::kKeyword), QColor(128, 0, 128));
    EXPECT_EQ(lexer->paper(ProgramLexer::kComment), QColor(255, 255, 224));
    EXPECT_EQ(p.editor->SendScintilla(QsciScintillaBase::SCI_STYLEGETFORE, ProgramLexer::kKeyword),
              QColor(128, 0, 128).red() | (QColor(128, 0, 128).blue() << 16));
    // A value that does not read keeps its default.
    plat::WriteProfileString(s, "Comment", "green");
    EXPECT_EQ(p.sub->ReloadSettings(), S_OK);
    EXPECT_EQ(lexer->color(ProgramLexer::kComment), QColor(0, 128, 0));
    TqlWinRegistry().ResetSyntaxColoringRegistryValues();
}

// A keyword that is a statement alone is coloured only where it stands alone
// on its line; a misspelt block end ("End If" for "Endif", "Else If") shows
// no keyword colour at all, so the colour never vouches for a wrong line.
TEST(ProgEditColours, OnlyTheLanguagesKeywordsAreColoured) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    ASSERT_EQ(p.sub->SetLanguageWords({"IF", "THEN", "ELSE", "ENDIF", "END"}, {"END", "ELSE", "ENDIF"}), S_OK);
    struct Case {
        const char* line;
        const char* word;  // the first occurrence in the line
        int style;
    } cases[] = {
        {"End If", "End", ProgramLexer::kDefault},        {"End If", "If", ProgramLexer::kDefault},
        {"  end   if 'x", "if", ProgramLexer::kDefault},  {"Endif", "Endif", ProgramLexer::kKeyword},
        {"Endif  'done", "Endif", ProgramLexer::kKeyword}, {"End", "End", ProgramLexer::kKeyword},
        {"End /* stop */", "End", ProgramLexer::kKeyword}, {"Else If", "Else", ProgramLexer::kDefault},
        {"Else If", "If", ProgramLexer::kDefault},        {"Else", "Else", ProgramLexer::kKeyword},
        {"If x Then", "If", ProgramLexer::kKeyword},      {"If x Then", "Then", ProgramLexer::kKeyword},
        {"x = End If", "x", ProgramLexer::kDefault},
    };
    for (const Case& c : cases) {
        // The line between others: the next line is coloured afresh.
        p.Text(std::string(c.line) + "\r\nIf y Then\r\n");
        p.editor->SendScintilla(QsciScintillaBase::SCI_COLOURISE, 0, -1);
        const std::string text = p.Text();
        auto styleAt = [&](size_t at) {
            return static_cast<int>(ProgramLexer::KindOf(static_cast<int>(
                p.editor->SendScintilla(QsciScintillaBase::SCI_GETSTYLEAT, static_cast<unsigned long>(at)))));
        };
        const size_t at = text.find(c.word);
        ASSERT_NE(at, std::string::npos) << c.line;
        EXPECT_EQ(styleAt(at), c.style) << c.line << ": " << c.word;
        EXPECT_EQ(styleAt(text.find("If y")), ProgramLexer::kKeyword) << c.line << ": the next line";
    }
}

// The re-check after Enter indents the line just typed: the caret stays on
// the new line, so what is typed next follows in order.
TEST(ProgEditPage, TypingGoesOnBehindALineTheRecheckIndents) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("");
    p.RewriteOnParse([](const std::string& line) {
        return line.rfind("a", 0) == 0 || line.rfind("b", 0) == 0 ? "  " + line : line;
    });
    p.editor->setFocus();
    for (const char* line : {"If x Then", "a = 1", "b = 2", "Endif"}) {
        p.Type(line);
        p.Key(Qt::Key_Return);
    }
    p.pub.onParse = nullptr;
    EXPECT_EQ(p.Text(), "If x Then\r\n  a = 1\r\n  b = 2\r\nEndif\r\n");
}
