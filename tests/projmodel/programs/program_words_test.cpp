// What a Kor-3 project's motion program tells its editor about the words of
// a program: the choices that may follow a word (functional objects,
// instances with their names or key data, members, selection values), the
// word tips and help ids of variables, and the page of the instance a word
// names; first through the program's publisher, then from the editor on the
// program's page.
#include "corelib/IKor3Variables.h"
#include "corelib/IRegistry.h"
#include "projmodel/programs/UApp3ProgramBaseCollection.h"
#include "tests/projmodel/programs/ProgramPageFixture.h"
#include "tests/viewkit/editors/ProgEditFixture.h"
#include "viewkit/IProgPublisher.h"
#include "viewkit/editors/CpopupWnd.h"

#include <gtest/gtest.h>

#include <QListWidget>
#include <QPointer>
#include <QTimer>

namespace {

constexpr RegistryIdType kIndex = 0x5007, kIndexInstance = 0x80FF;
const char* const kFunctional = "Enter the functional name, return. Or Double click name.";

// One answer of the publisher to a word.
struct Choices {
    HRESULT result = E_FAIL;
    int mode = 3, kind = 0, found = 0;
    std::string prompt;
    std::vector<std::string> names;
};

class ProgramWords : public prgtest::ProgramOnPage {
protected:
    IProgPublisher* Publisher() { return program->GetProgPublisher(); }
    Choices Ask(const std::string& word) {
        Choices c;
        c.result = Publisher()->GetPickList(word, &c.mode, &c.kind, c.prompt, &c.names, &c.found);
        return c;
    }
    // Sets an attribute of a variable as the description data would carry it.
    void Describe(const char* name, AttributeIdEnum attribute, long value) {
        IKor3Variables* vars = nullptr;
        ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
        int handle = -1;
        ASSERT_EQ(vars->GetVarHandle(name, static_cast<int>(std::strlen(name)), handle), S_OK) << name;
        TqlVariant v(value);
        ASSERT_EQ(vars->SetVarHandleAttribute(handle, attribute, v), S_OK) << name;
        vars->Release();
    }
    std::string Label(const char* name) {
        ZentarVariables& d = uapp.GetVariables();
        std::string label;
        d.GetTreeLabel(d.GetVarHandle(name, static_cast<int>(std::strlen(name))), label);
        return label;
    }
    void Name(unsigned short program, const char* name) {
        RegistryIdType at[5] = {0x500A, static_cast<RegistryIdType>(0x8400 | program), 0x2001, 0, 0};
        TqlVariant v(name);
        ASSERT_EQ(reg->GetRegistryInterface()->SetAttribute(at, ATTR_cvxValue, v), S_OK);
    }
    void MakeIndex(short n) {
        RegistryIdType collection[5] = {kIndex, 0, 0, 0, 0};
        ASSERT_EQ(reg->CreateSpecificInstance(collection, kIndexInstance, n), S_OK);
        reg->GetRegistryInterface()->InvokeAllCalcs();
    }
};

// Without a word: the objects a program names, those the description data
// marks visible and valid in a variable.
TEST_F(ProgramWords, TheEmptyWordOffersTheFunctionalObjects) {
    Choices none = Ask("");
    EXPECT_EQ(none.result, E_FAIL);  // this data marks none of them
    EXPECT_EQ(none.found, 0);
    EXPECT_EQ(none.kind, 32);
    EXPECT_EQ(none.prompt, kFunctional);

    for (const char* object : {"Index", "Jog", "Home"}) Describe(object, ATTR_UserVisible, 1);
    for (const char* object : {"Index", "Jog"}) Describe(object, ATTR_cvxFunctionValidInVariable, 1);
    Describe("Index.AnyCommandComplete", ATTR_cvxFunctionValidInVariable, 1);  // no object: never offered
    Choices some = Ask("");
    ASSERT_EQ(some.result, S_OK);
    EXPECT_EQ(some.mode, 1);
    EXPECT_EQ(some.found, 1);
    EXPECT_EQ(some.kind, 32);
    EXPECT_EQ(some.prompt, kFunctional);
    EXPECT_EQ(some.names, (std::vector<std::string>{Label("Index"), Label("Jog")}));
}

// A word names an object, an instance or a parameter: the choices of its
// kind, with the prompt that asks for them.
TEST_F(ProgramWords, AWordOffersTheChoicesOfItsKind) {
    MakeIndex(2);
    MakeIndex(5);
    Choices indexes = Ask("Index");
    ASSERT_EQ(indexes.result, S_OK);
    EXPECT_EQ(indexes.kind, 256);
    EXPECT_EQ(indexes.mode, 2);
    EXPECT_EQ(indexes.found, 1);
    EXPECT_EQ(indexes.prompt, "Enter " + Label("Index") + " number or name, return. Or Double click name.");
    // Each instance is offered with the key data of its Initiate command,
    // not only the first one.
    ASSERT_EQ(indexes.names.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        const std::string& entry = indexes.names[i];
        const size_t cut = entry.find('\n');
        ASSERT_NE(cut, std::string::npos) << entry;
        EXPECT_EQ(entry.substr(0, cut), i == 0 ? "2" : "5");
        EXPECT_NE(entry.find("Dist="), std::string::npos) << entry;
    }

    // Programs carry no key data: their numbers with their names.
    Choices programs = Ask("Program");
    ASSERT_EQ(programs.result, S_OK);
    EXPECT_EQ(programs.mode, 2);
    ASSERT_EQ(programs.names.size(), 1u);
    EXPECT_EQ(programs.names[0].substr(0, 2), "0\n");

    // An instance offers its members; the kind is that of the last one listed.
    Choices members = Ask("Index.2");
    ASSERT_EQ(members.result, S_OK);
    EXPECT_EQ(members.mode, 1);
    EXPECT_EQ(members.kind, 4);
    EXPECT_EQ(members.prompt, "Enter name, when only one entry available return. Or Double click name.");
    EXPECT_NE(std::find(members.names.begin(), members.names.end(), "Dist"), members.names.end());

    // A Boolean parameter offers its words; a text parameter nothing.
    Choices words = Ask("Program.0.RunAnytimeEnable");
    ASSERT_EQ(words.result, S_OK);
    EXPECT_EQ(words.kind, 64);
    EXPECT_EQ(words.prompt, "Enter the desired name, return. Or Double click name.");
    EXPECT_NE(std::find(words.names.begin(), words.names.end(), "On"), words.names.end());
    EXPECT_EQ(Ask("Program.0.Name").result, E_FAIL);

    // The handle of a word gives the same answer as the word.
    ZentarVariables& d = uapp.GetVariables();
    Choices byHandle;
    byHandle.result = Publisher()->GetHandlePickList(d.GetVarHandle("Index", 5), &byHandle.mode, &byHandle.kind,
                                                     byHandle.prompt, &byHandle.names, &byHandle.found);
    EXPECT_EQ(byHandle.result, S_OK);
    EXPECT_EQ(byHandle.names, indexes.names);
    EXPECT_EQ(Publisher()->GetHandlePickList(-1, &byHandle.mode, &byHandle.kind, byHandle.prompt, &byHandle.names,
                                             &byHandle.found),
              E_FAIL);
}

// Tips and help ids: a variable's help text and help id; a word that names
// no variable, or a variable without a help id, answers E_FAIL with id -1.
TEST_F(ProgramWords, TipsAndHelpIdsOfVariables) {
    struct Case {
        const char* word;
        HRESULT tip;
        HRESULT help;
        int id;
    } cases[] = {
        {"Program.0.Name", S_OK, E_FAIL, -1},
        {"Index", E_FAIL, E_FAIL, -1},  // an object is no variable
        {"NoSuchVariable", E_FAIL, E_FAIL, -1},
        {"", E_FAIL, E_FAIL, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.word);
        std::string tip = "old";
        int id = 7;
        EXPECT_EQ(Publisher()->GetWordTip(c.word, tip), c.tip);
        EXPECT_EQ(tip.empty(), c.tip != S_OK);
        EXPECT_EQ(Publisher()->GetHelpId(c.word, &id), c.help);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(Ask(c.word).result == S_OK, std::string(c.word) == "Index");
    }
    Describe("Program.0.Name", ATTR_HelpId, 4242);
    int id = 0;
    EXPECT_EQ(Publisher()->GetHelpId("Program.0.Name", &id), S_OK);
    EXPECT_EQ(id, 4242);
}

// From the program's page: the editor's question mark offers the word's
// choices and inserts the one picked, its help shows the variable's tip and
// F1 finds its help id, and its command opens the page of the instance a
// word names.
TEST_F(ProgramWords, TheEditorOnThePageAsksTheProgram) {
    Describe("Program.0.Name", ATTR_HelpId, 4242);
    auto* programs = dynamic_cast<UApp3Programs*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
    ASSERT_NE(programs, nullptr);
    ASSERT_TRUE(programs->AddProgram());
    auto* second = dynamic_cast<UApp3Program*>(programs->Instances().back());
    ASSERT_NE(second, nullptr);
    ASSERT_NE(second, program);
    // Adding a program shows its page: back to the first one.
    uapp.RequestNodePage(program);
    ASSERT_TRUE(vkt::PumpUntil([&] {
        return uapp.GetUappCurrent() == program && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
    }));
    editor = pv.view.GetWindow()->findChild<CoSvcObjEditCtrl*>();
    ASSERT_NE(editor, nullptr);

    editor->setText("Program.0.Name = 5\n");
    editor->SetCaret(1, 10);
    ASSERT_TRUE(editor->OnCommand(CoSvcObjEditCtrl::ID_PROG_HELP));
    auto* tip = editor->findChild<CpopupWnd*>();
    ASSERT_NE(tip, nullptr);
    std::string expected;
    ASSERT_EQ(Publisher()->GetWordTip("Program.0.Name", expected), S_OK);
    EXPECT_EQ(tip->GetText(), expected);
    editor->SetCaret(1, 10);
    const long caret = editor->SendScintilla(QsciScintillaBase::SCI_GETCURRENTPOS);
    const QPoint inside(static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, caret)),
                        static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, caret)) + 2);
    const QPoint at = editor->viewport()->mapToGlobal(inside);
    EXPECT_EQ(editor->DoHelpHitTest(at), 4242u);

    pet::SetSwitch("EnQuestioning", 1);
    editor->setText("");
    // The first dialog offers the programs; the one picked ends with a dot,
    // so the assistant asks on for its members: that one is cancelled.
    std::vector<std::string> offered;
    int dialogs = 0;
    QTimer answer;
    QPointer<QDialog> handled;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dlg || dlg == handled || !dlg->isVisible()) return;
        handled = dlg;
        QListWidget* list = dlg->findChild<QListWidget*>();
        if (++dialogs > 1 || !list || list->count() < 2) return dlg->reject();
        for (int i = 0; i < list->count(); ++i) offered.push_back(list->item(i)->text().toStdString());
        list->setCurrentRow(1);
        emit list->itemDoubleClicked(list->currentItem());
    });
    answer.start(10);
    Name(0, "Start");
    Name(1, "Homing");
    editor->setFocus();
    QTest::keyClicks(editor, "Program.?");
    answer.stop();
    pet::SetSwitch("EnQuestioning", 0);
    EXPECT_EQ(offered, (std::vector<std::string>{"Start", "Homing"}));
    EXPECT_EQ(editor->text().toStdString().rfind("Program.1.", 0), 0u) << editor->text().toStdString();

    editor->setText("Program.1.Name = 5\n");
    editor->SetCaret(1, 10);
    ASSERT_TRUE(editor->OnCommand(CoSvcObjEditCtrl::ID_PROG_EDIT_INSTANCE));
    EXPECT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == second; }));
}

}  // namespace
