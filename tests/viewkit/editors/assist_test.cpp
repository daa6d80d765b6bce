// The program editor's typing assistants: the field walk after a paste, the
// floating edit box, the question-mark assistant, the instance choice and
// the value-entry dialog.
#include "ProgEditFixture.h"
#include "viewkit/editors/CDlgStatusBar.h"
#include "viewkit/editors/PrgFloatingEdit.h"
#include "viewkit/editors/PrgObjEditDataDlg.h"

#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>

#include <memory>

using namespace pet;

namespace {

void Paste(EditorPage& p, const char* text) {
    QApplication::clipboard()->setText(text);
    p.editor->OnEditPaste();
}

}  // namespace

TEST(ProgEditAssist, APastedFieldIsFilledThroughTheFloatingBox) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("");
    Paste(p, "Index.1.Dist = #");
    ASSERT_TRUE(WaitForBox(p));
    EXPECT_EQ(p.Text(), "Index.1.Dist = " + std::string(20, ' '));
    EXPECT_EQ(p.editor->FloatingEdit()->Edit()->parentWidget(), p.editor->FloatingEdit()->Window());
    // Keys typed into the editor go to the box, Enter commits it.
    p.Type("100");
    EXPECT_EQ(p.editor->FloatingEdit()->GetText(), "100");
    p.Key(Qt::Key_Return);
    ASSERT_TRUE(WalkEnded(p));
    EXPECT_EQ(p.Text(), "Index.1.Dist = 100");
    // The whole paste with its field is one undo step.
    p.editor->OnEditUndo();
    EXPECT_EQ(p.Text(), "");
}

TEST(ProgEditAssist, KeysTypedRightAfterTheBoxOpensLandInIt) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("");
    Paste(p, "Var.1 = #");
    ASSERT_TRUE(WaitForBox(p));
    QLineEdit* edit = p.editor->FloatingEdit()->Edit();
    // The release of the key that opened the box does not commit it ...
    QTest::keyRelease(edit, Qt::Key_Return);
    ASSERT_NE(p.editor->FloatingEdit(), nullptr);
    // ... and what is typed at once is kept.
    QTest::keyClicks(edit, "42");
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(WalkEnded(p));
    EXPECT_EQ(p.Text(), "Var.1 = 42");
}

TEST(ProgEditAssist, AHintFieldShowsItsTextInTheStatusBar) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("");
    Paste(p, "Wait For /*time in ms*/");
    ASSERT_TRUE(WaitForBox(p));
    EXPECT_EQ(p.frame->GetStatusBarText(), "time in ms");
    // A paste into the open box with a tab commits the part before the tab.
    QApplication::clipboard()->setText("250\tmore");
    p.editor->OnEditPaste();
    ASSERT_TRUE(WalkEnded(p));
    EXPECT_EQ(p.Text(), "Wait For 250");
    EXPECT_EQ(p.frame->GetStatusBarText(), "");
}

TEST(ProgEditAssist, WithBothOptionsOffNoFieldIsTouched) {
    EditorPage q(false);
    ASSERT_TRUE(q.Ready());
    q.Text("");
    Paste(q, "Index.#.Dist = #");
    ASSERT_TRUE(WalkEnded(q));
    EXPECT_EQ(q.editor->FloatingEdit(), nullptr);
    EXPECT_EQ(q.Text(), "Index.#.Dist = #");
}

TEST(ProgEditAssist, AFieldAfterADotOpensTheInstanceChoice) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("");
    p.pub.picks["Index."] = {256, {"1\nIndex 1", "2\nIndex 2"}};
    OnNextModal([](QDialog* dlg) {
        QLineEdit* edit = dlg->findChild<QLineEdit*>();
        QTest::keyClicks(edit, "2");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    Paste(p, "Index.#.Dist");
    ASSERT_TRUE(WalkEnded(p));
    EXPECT_EQ(p.Text(), "Index.2.Dist");
    ASSERT_FALSE(p.pub.askedWords.empty());
    EXPECT_EQ(p.pub.askedWords[0], "Index.");
}

TEST(ProgEditAssist, QuestionMarkAssistantFollowsItsSwitch) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.Text("");
    p.pub.picks["Index"] = {32, {"Index"}};
    SetSwitch("EnQuestioning", 0);
    p.Type("Index?");
    EXPECT_EQ(p.Text(), "Index?");
    EXPECT_TRUE(p.pub.askedWords.empty());
    // With the switch on, cancelling the dialog deletes the '?'.
    SetSwitch("EnQuestioning", 1);
    p.Text("");
    OnNextModal([](QDialog* dlg) { QTest::keyClick(dlg->findChild<QLineEdit*>(), Qt::Key_Escape); });
    p.Type("Index?");
    EXPECT_EQ(p.Text(), "Index");
    ASSERT_EQ(p.pub.askedWords.size(), 1u);
    EXPECT_EQ(p.pub.askedWords[0], "Index");
    SetSwitch("EnQuestioning", 0);
}

TEST(ProgEditAssist, ChooseInstanceReplacesTheInstanceNumber) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.pub.picks["Index."] = {256, {"1", "7"}};
    p.Text("Index.3.Dist = 5");
    OnNextModal([](QDialog* dlg) {
        QListWidget* list = dlg->findChild<QListWidget*>();
        list->setCurrentRow(1);
        emit list->itemDoubleClicked(list->currentItem());
    });
    p.editor->SetCaret(1, 2);
    p.editor->OnCommand(CoSvcObjEditCtrl::ID_PROG_CHOOSE_INSTANCE);
    EXPECT_EQ(p.Text(), "Index.7.Dist = 5");
    // The user who cancels the choice, or is offered none, keeps the
    // instance the word had.
    struct Kept {
        const char* what;
        const char* text;
        bool offered;
    } kept[] = {{"cancelled", "Index.3.Dist = 5", true},
                {"cancelled at the end of the word", "x = Index.12", true},
                {"no choices", "Home.4.Dist = 5", false}};
    for (const Kept& k : kept) {
        SCOPED_TRACE(k.what);
        p.Text(k.text);
        bool shown = false;
        if (k.offered)
            OnNextModal([&shown](QDialog* dlg) {
                shown = true;
                QTest::keyClick(dlg->findChild<QLineEdit*>(), Qt::Key_Escape);
            });
        p.editor->SetCaret(1, static_cast<int>(std::string(k.text).find('.')) - 1);
        // As the user reaches it: the editor's context menu.
        std::unique_ptr<QMenu> menu(p.editor->CreateContextMenu());
        QAction* choose = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == "&Choose an Instance...") choose = a;
        ASSERT_NE(choose, nullptr);
        choose->trigger();
        EXPECT_EQ(shown, k.offered);
        EXPECT_EQ(p.Text(), k.text);
    }
    // A word without a dot or without an instance does nothing.
    p.Text("Index = 5");
    p.editor->SetCaret(1, 2);
    p.editor->OnCommand(CoSvcObjEditCtrl::ID_PROG_CHOOSE_INSTANCE);
    EXPECT_EQ(p.Text(), "Index = 5");
}

TEST(ProgEditAssist, DroppedIoLinesBecomeInstanceFields) {
    EditorPage q(false);
    ASSERT_TRUE(q.Ready());
    q.Text("");
    q.editor->DoDropPaste("driveinput.#");
    ASSERT_TRUE(WalkEnded(q));
    EXPECT_EQ(q.Text(), "DriveInput.$");
}

TEST(ProgEditAssist, LineItemsLandOnTheirOwnLine) {
    struct Row {
        const char* text;
        int line;
        bool drop;
        const char* expected;
    };
    const Row rows[] = {
        // Onto a line with text: after that line.
        {"a\r\nb\r\n", 1, false, "a\r\nX\r\nb\r\n"},
        // Onto a blank line: in its place.
        {"a\r\n\r\nb\r\n", 2, false, "a\r\nX\r\nb\r\n"},
        // Onto a blank first line: below it.
        {"\r\nb\r\n", 1, false, "\r\nX\r\nb\r\n"},
        // A drop onto a blank first line joins it with the second first.
        {"\r\nb\r\nc\r\n", 1, true, "b\r\nX\r\nc\r\n"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.expected);
        EditorPage p(false);
        ASSERT_TRUE(p.Ready());
        p.Text(r.text);
        p.editor->SetCaret(r.line, 0);
        if (r.drop) p.editor->DoDropPaste("\r\nX");
        else Paste(p, "\r\nX");
        ASSERT_TRUE(WalkEnded(p));
        EXPECT_EQ(p.Text(), r.expected);
    }
}

// ---- the value-entry dialog ----

struct DialogCase {
    const char* name;
    int kind;
    bool suffix;
    std::vector<std::string> choices;
    const char* typed;
    const char* result;  // nullptr: the dialog stays open
};

TEST(ProgEditDataDlg, OkAnswersAsTheKindAndFilterSay) {
    vkt::App();
    auto module = plat::ResModule::Load("Kor3RZ");
    ASSERT_TRUE(module);
    const std::vector<DialogCase> cases = {
        {"digits of an instance", 256, true, {"1", "2"}, "12", "12."},
        {"the one entry left", 32, true, {"Index\nIndex objects", "Jog\nJog objects"}, "ind", "Index."},
        {"a selection value", 64, true, {"On", "Off"}, "on", " = On"},
        {"a full label among several", 32, false, {"Jog", "JogPlus"}, "jog", "jog"},
        {"nothing matches", 32, true, {"Index", "Jog"}, "zz", nullptr},
    };
    for (const DialogCase& c : cases) {
        SCOPED_TRACE(c.name);
        PrgObjEditDataDlg dlg(module.get(), c.suffix);
        dlg.SetKind(c.kind);
        dlg.SetChoices(std::make_unique<std::vector<std::string>>(c.choices));
        bool stayed = false;
        const std::string typed = c.typed;
        OnNextModal([&dlg, &stayed, typed](QDialog* w) {
            QLineEdit* edit = w->findChild<QLineEdit*>();
            QTest::keyClicks(edit, typed.c_str());
            QTest::keyClick(edit, Qt::Key_Return);
            stayed = w->isVisible();
            if (stayed) dlg.OnCancel();
        });
        const int answer = dlg.DoModal();
        if (c.result) {
            EXPECT_EQ(answer, IDOK);
            EXPECT_EQ(dlg.GetText(), c.result);
        } else {
            EXPECT_TRUE(stayed);
            EXPECT_EQ(answer, IDCANCEL);
        }
    }
}

TEST(ProgEditDataDlg, DigitsShowTheWholeListAndItsHeightFollowsTheCount) {
    vkt::App();
    auto module = plat::ResModule::Load("Kor3RZ");
    ASSERT_TRUE(module);
    std::vector<std::string> eleven;
    for (int i = 0; i < 11; ++i) eleven.push_back("Choice" + std::to_string(i));
    PrgObjEditDataDlg dlg(module.get(), FALSE);
    dlg.SetChoices(std::make_unique<std::vector<std::string>>(eleven));
    int small = 0, large = 0, list = 0;
    size_t shownForDigits = 0;
    OnNextModal([&](QDialog* w) {
        QListWidget* l = w->findChild<QListWidget*>();
        list = l->height();
        large = w->height();
        dlg.FitChoiceList(7);
        small = w->height();
        QTest::keyClicks(w->findChild<QLineEdit*>(), "123");
        shownForDigits = dlg.Shown().size();
        dlg.OnCancel();
    });
    dlg.DoModal();
    EXPECT_EQ(shownForDigits, 11u);
    // 11 entries: twice the list's template height; 7: 1.2 times.
    EXPECT_GT(large, small);
    EXPECT_NEAR(large - small, (2.0 - 1.2) * (list / 2.0), 3);
}

TEST(ProgEditDataDlg, ChoicePartsSplitAtLineFeeds) {
    const std::vector<std::string> list = {"text\nlabel", "a\nb\nc", "plain"};
    EXPECT_EQ(PrgObjEditDataDlg::GetChoicePart(list, 0, 1), "text");
    EXPECT_EQ(PrgObjEditDataDlg::GetChoicePart(list, 0, 2), "label");
    EXPECT_EQ(PrgObjEditDataDlg::GetChoicePart(list, 1, 2), "b");
    EXPECT_EQ(PrgObjEditDataDlg::GetChoicePart(list, 2, 2), "plain");
    EXPECT_THROW(PrgObjEditDataDlg::GetChoicePart(list, 3, 1), std::out_of_range);
}

// The re-check after the dialog indents the line and spells its words anew:
// the chosen text still lands where the '?' was, not where the caret was.
TEST(ProgEditAssist, TheChosenTextTakesThePlaceOfTheMarkWhenTheRecheckRewritesTheLine) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    p.pub.picks["Index."] = {32, {"Dist", "Vel"}};
    p.Text("if x = 1 then\r\n");
    p.editor->SetCaret(2, 0);
    p.RewriteOnParse([](const std::string& line) {
        std::string out = line;
        if (out.rfind("if ", 0) == 0) out.replace(0, 2, "If"), out.replace(out.find("then"), 4, "Then");
        else if (out.rfind("Index", 0) == 0) out = "    " + out;  // indented inside the block
        return out;
    });
    SetSwitch("EnQuestioning", 1);
    OnNextModal([](QDialog* dlg) {
        QListWidget* list = dlg->findChild<QListWidget*>();
        list->setCurrentRow(1);
        emit list->itemDoubleClicked(list->currentItem());
    });
    p.Type("Index.?");
    SetSwitch("EnQuestioning", 0);
    p.pub.onParse = nullptr;
    // The dialog chains on to the next word; nothing follows "Vel" here.
    EXPECT_EQ(p.Text(), "If x = 1 Then\r\n    Index.Vel.");
}
