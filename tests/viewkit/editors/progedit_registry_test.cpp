// The program editor of a program page bound to program 1 of a live
// registry: typing, pasting a statement with fields, walking them and the
// red dots of the compile, with the program text and code kept in the
// registry's parameters. The picture of the page is kept.
#include "ProgEditFixture.h"
#include "RegistryProgram.h"
#include "viewkit/editors/CDlgToolBar.h"
#include "viewkit/editors/CpopupWnd.h"
#include "viewkit/editors/PrgFloatingEdit.h"

#include <QClipboard>
#include <QLineEdit>
#include <QPainter>

#include <filesystem>

using namespace pet;

TEST(ProgEditRegistry, TypePasteWalkAndMarkAProgramOfARegistry) {
    EditorPage p;
    ASSERT_TRUE(p.Ready());
    RegistryProgram program;
    program.Bind(p.sub);
    ASSERT_EQ(p.sub->SetPublisher(&program), S_OK);
    p.sub->SetText("Index.2.Dist = 1\n", TRUE);
    EXPECT_EQ(program.Cabinet(), "Index.2.Dist = 1\n");
    EXPECT_GT(program.CodeBytes(), 0u);
    EXPECT_FALSE(p.editor->HasErrorMark(1));

    // A typed line with a syntax error gets its red dot when Enter re-checks.
    p.editor->SetCaret(2, 0);
    p.Type("Index.2.Dist = = 2");
    p.Key(Qt::Key_Return);
    EXPECT_TRUE(p.editor->HasErrorMark(2));
    EXPECT_FALSE(p.editor->HasErrorMark(1));
    EXPECT_NE(program.Cabinet().find("Index.2.Dist = = 2"), std::string::npos);
    EXPECT_GE(program.modified, 1);

    // A statement pasted with two fields: the instance after the dot from
    // the value-entry dialog, the value through the floating box.
    OnNextModal([](QDialog* dlg) {
        QLineEdit* edit = dlg->findChild<QLineEdit*>();
        QTest::keyClicks(edit, "2");
        QTest::keyClick(edit, Qt::Key_Return);
    });
    p.editor->SetCaret(3, 0);
    QApplication::clipboard()->setText("Index.#.Dist = #");
    p.editor->OnEditPaste();
    ASSERT_TRUE(WaitForBox(p));
    EXPECT_EQ(p.editor->LineText(3), "Index.2.Dist = " + std::string(20, ' '));
    p.Type("250");
    p.frame->OnIdleUpdateCmdUI(1);
    const QImage withBox = p.page.frame.grab().toImage();
    p.Key(Qt::Key_Return);
    ASSERT_TRUE(WalkEnded(p));
    EXPECT_EQ(p.editor->LineText(3), "Index.2.Dist = 250");
    EXPECT_NE(program.Cabinet().find("Index.2.Dist = 250"), std::string::npos);

    // Fix the bad line: its dot goes at the next check.
    p.editor->SetCaret(2, 15);
    p.Key(Qt::Key_Delete);
    p.Key(Qt::Key_Delete);
    p.editor->RefreshAll(FALSE);
    EXPECT_FALSE(p.editor->HasErrorMark(2));
    const size_t codeAfterFix = program.CodeBytes();
    EXPECT_GT(codeAfterFix, 0u);

    // Break it again and mark a line by hand: Mark Next walks both.
    p.editor->SetCaret(1, 0);
    p.Type("Index.2.Dist = = 3");
    p.Key(Qt::Key_Return);
    p.editor->SetCaret(4, 0);
    p.editor->ToggleBookmark();
    EXPECT_TRUE(p.editor->HasErrorMark(1));
    p.editor->SetCaret(2, 0);
    p.editor->MarkNext();
    EXPECT_EQ(p.editor->CaretLine(), 4);
    // The where-am-I arrow follows the publisher's line.
    program.whereAmI = 3;
    p.editor->RefreshAll(FALSE);
    EXPECT_TRUE((p.editor->markersAtLine(2) >> CoSvcObjEditCtrl::kMarkWhereAmI) & 1u);
    EXPECT_FALSE((p.editor->markersAtLine(1) >> CoSvcObjEditCtrl::kMarkWhereAmI) & 1u);

    // The error's pop-up, then the page's picture.
    p.frame->SetbEditHelpEnabled(TRUE);
    p.editor->SetCaret(1, 3);
    ASSERT_TRUE(p.editor->PopUpMessage(p.editor->_GetCaretPosFromLineCol(0, 0) + QPoint(2, 2), TRUE));
    EXPECT_EQ(p.editor->PopUp()->GetText(), "Unexpected '='");
    // The frame's idle update greys what an offline program cannot do.
    EXPECT_TRUE(vkt::PumpUntil([&p] { return !p.frame->ToolBar()->Action(CoSvcToolBarCtrl::ID_RUN)->isEnabled(); }));
    QImage shot = p.page.frame.grab().toImage();
    {
        // The pop-up is a window of its own: drawn into the picture where it shows.
        QPainter painter(&shot);
        const QPoint at = p.page.frame.mapFromGlobal(p.editor->PopUp()->pos());
        painter.drawPixmap(at, p.editor->PopUp()->grab());
    }
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        std::filesystem::create_directories(dir);
        EXPECT_TRUE(shot.save(QString("%1/progedit_page.png").arg(dir)));
        EXPECT_TRUE(withBox.save(QString("%1/progedit_floating_box.png").arg(dir)));
    }
}
