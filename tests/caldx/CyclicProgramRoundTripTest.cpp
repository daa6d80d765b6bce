// A cyclic program as a user works with it: a new Kor-3 project takes the
// drive's cyclic program with Device > Upload, the user types a program on
// its page with the words the page's drag tree offers (the drive's and the
// module's lines, a user variable, assignments and conditions), and leaving
// the page compiles it. Device > Download sends it to the drive, and a
// second new project's Upload brings the same text and code back.
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/CUApp.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/programs/DragDataNode.h"
#include "projmodel/programs/UApp3ProgramBase.h"
#include "projmodel/programs/vmProgramCyclic.h"
#include "registry/CoRegistry.h"
#include "registry/ProgramBlob.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/projmodel/programs/CompiledProgram.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "viewkit/CSoftView.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

// Named, as the target's sources are built together.
namespace cyclic_round_trip {

using namespace aft;
using namespace roundtrip;
using compiled::CodeWords;
using compiled::Messages;
using compiled::NamesPath;

constexpr UINT kKor3Template = 3290;

// The bytes of the first cyclic program's item; "<none>" when there is none.
std::string CyclicItem(ZentarBaseDoc& doc, RegistryIdType item) {
    const RegistryIdType at[MAX_REGISTRY_DEPTH] = {RID_CyclicProgram, 0xA600, item, 0, 0};
    TqlVariant v;
    if (FAILED(doc.GetRegistry()->GetAttribute(at, ATTR_cvxValue, v)) || v.vt != VT_TQLBYTEARRAY || !v.pTqlBytes)
        return "<none>";
    return std::string(v.pTqlBytes->begin(), v.pTqlBytes->end());
}

// The words the drag tree below top inserts.
std::set<std::string> DragWords(DragDataNode* top) {
    std::set<std::string> words;
    std::function<void(TqlNode<>*)> walk = [&](TqlNode<>* n) {
        for (; n; n = n->GetNext()) {
            std::string drag;
            if (auto* d = dynamic_cast<DragDataNode*>(n); d && d->GetDragType() == DRAG_HANDLE && d->GetDragData(drag))
                words.insert(drag);
            if (n->GetChild()) walk(n->GetChild()->FindHead());
        }
    };
    walk(top);
    return words;
}

class CyclicProgramRoundTrip : public roundtrip::SerialDriveTest {
protected:
    // File > New, Kor-3, at the drive's Modbus address; null when none came.
    ZentarBaseDoc* NewProject(MainFrame* frame) {
        ChooseInNewDialog(QStringLiteral("Kor-3 Setup"));
        auto* before = dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc());
        EXPECT_TRUE(menus::Choose(frame, "&File", "&New"));
        ZentarBaseDoc* made = nullptr;
        EXPECT_TRUE(ProcessUntil([&] {
            made = dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc());
            return made && made != before && frame->GetMenuId() == kKor3Template;
        }));
        if (made) EXPECT_TRUE(made->_SetAddress(1));
        return made;
    }
    // Device > Download, then Disconnect; no box comes. A project that was
    // connected to the drive goes to it again; another one finds it with
    // the scanner.
    void Download(MainFrame* frame, ZentarBaseDoc& doc, bool knowsTheDrive) {
        boxes.clear();
        std::string title;
        if (!knowsTheDrive) PickFirstScannedDevice(&title, nullptr);
        ASSERT_TRUE(menus::Choose(frame, "&Device", "Down&load"));
        if (!knowsTheDrive) EXPECT_EQ(title, "Download to Device ID 1");
        ASSERT_TRUE(doc.IsConnected()) << AllBoxes();
        EXPECT_TRUE(boxes.empty()) << AllBoxes();
        ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    }
    // Device > Upload Drive; only the question whether the drive's
    // non-volatile values come too.
    void Upload(MainFrame* frame, ZentarBaseDoc& doc) {
        boxes.clear();
        std::string title;
        PickFirstScannedDevice(&title, nullptr);
        ASSERT_TRUE(menus::Choose(frame, "&Device", "U&pload Drive"));
        EXPECT_EQ(title, "Upload from Device ID 1");
        ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
        EXPECT_NE(boxes[0].find("upload the NVM values"), std::string::npos) << AllBoxes();
        if (doc.IsConnected()) ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    }
    // The project's first cyclic program node; null when it has none.
    static UApp3ProgramBase* FirstCyclic(ZentarBaseDoc& doc) {
        auto* cyclic = dynamic_cast<UApp3CommonInstances*>(
            doc.GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idProgramCyclicCollection));
        if (!cyclic || cyclic->Instances().empty()) return nullptr;
        return dynamic_cast<UApp3ProgramBase*>(cyclic->Instances().front());
    }
};

// A cyclic program of a new Kor-3 project, the drive's lines, a user
// variable, assignments and conditions typed on its page, compiles when the
// page is left; Download sends it, a second new project's Upload brings the
// same name, text and code back, and compiling it there gives the same code.
TEST_F(CyclicProgramRoundTrip, AProgramTypedOnTheCyclicPageCompilesGoesToTheDriveAndComesBackEqual) {
    AServerApp app(InstanceNamed("CaldxCyclicRoundTrip-"));
    MainFrame* frame = Started(app, QSize(1200, 900));
    ASSERT_NE(frame, nullptr);

    // The drive as it comes holds an empty cyclic program, which the project
    // that set it up left there; the program is blocked: it does not run.
    ZentarBaseDoc* setup = NewProject(frame);
    ASSERT_NE(setup, nullptr);
    ASSERT_EQ(setup->GetCoRegistry()._CreateProgramInstances(RID_CyclicProgram, 1), S_OK);
    ASSERT_NO_FATAL_FAILURE(MakeDriveFor(sim, *setup));
    ASSERT_NO_FATAL_FAILURE(Download(frame, *setup, false));
    ASSERT_NO_FATAL_FAILURE(SetSimValue(sim, setup->GetCoRegistry(), "CyclicProgram.0.Blocked", 1));

    // A new project, at an interface revision whose Upload brings cyclic
    // programs, takes it with Upload.
    ZentarBaseDoc* doc = NewProject(frame);
    ASSERT_NE(doc, nullptr);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    doc->GetRegistry()->GetInterfaceRev(rev, base);
    ASSERT_GE(static_cast<int>(rev), 32);
    ASSERT_EQ(FirstCyclic(*doc), nullptr);
    ASSERT_NO_FATAL_FAILURE(Upload(frame, *doc));
    UApp3ProgramBase* program = FirstCyclic(*doc);
    ASSERT_NE(program, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);

    // Two user variables, chosen on the User Variables page.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("User Variables")));
    auto* count = qobject_cast<QComboBox*>(plat::FindControl(view->GetSoftView()->GetWindow(), 44220));
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(count->currentText(), QStringLiteral("0"));
    count->setFocus();
    QTest::keyClick(count, Qt::Key_Down);
    QTest::keyClick(count, Qt::Key_Down);
    TqlVariant variables;
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("Var.cvxTableSize", ATTR_cvxValue, variables), S_OK);
    ASSERT_EQ(static_cast<long>(variables), 2);

    // The cyclic program's page. The editor's "Show Functions In Drag Tree"
    // puts the program functions into the page's drag tree: the lines and
    // the user variable's value are among its words.
    ASSERT_TRUE(hands::ClickNode(view, QString::fromStdString(program->GetCaption())));
    auto* page = dynamic_cast<vmProgramCyclic*>(doc->GetUApp()->GetBvmCurrent());
    ASSERT_NE(page, nullptr);
    QWidget* window = view->GetSoftView()->GetWindow();
    auto* editor = window->findChild<CoSvcObjEditCtrl*>();
    ASSERT_NE(editor, nullptr);
    ASSERT_NO_FATAL_FAILURE(hands::ChooseInContextMenu(editor->viewport(), QStringLiteral("Sho&w Functions In Drag Tree")));
    const std::set<std::string> offered = DragWords(page->GetDragTreeTop());
    for (const char* word : {"DriveInput.#", "DriveOutput.#", "ModuleInput.#", "ModuleOutput.#", "Var.#.Value"})
        EXPECT_TRUE(offered.count(word)) << word << " is not offered";

    // The user names the program and types it, each word as the tree gives
    // it with its number filled in.
    auto* name = qobject_cast<QLineEdit*>(plat::FindControl(window, static_cast<int>(page->GetKind().name)));
    ASSERT_NE(name, nullptr);
    hands::Type(name, QStringLiteral("Follower"));
    EXPECT_EQ(program->GetCaption().rfind("Follower", 0), 0u) << program->GetCaption();
    // The project's tree shows the new name.
    EXPECT_TRUE(ProcessUntil([&] {
        return view->GetTreeCtrl()->List()->currentIndex().data().toString().startsWith(QStringLiteral("Follower"));
    }));
    editor->setFocus();
    for (const char* line : {"' Follow the start line and count its cycles", "If DriveInput.1 = On Then",
                             "DriveOutput.1 = On", "Var.1.Value = Var.1.Value + 1", "Else", "DriveOutput.1 = Off",
                             "Endif", "If ModuleInput.2 = On AND Var.1.Value > 100 Then", "ModuleOutput.3 = On",
                             "Var.1.Value = 0", "Endif"}) {
        QTest::keyClicks(editor, line);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    menus::Shot(frame, "cyclic_program_typed.png");

    // Leaving the page compiles it: the code reads and sets the lines and
    // the variable the text names, and ends the program.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Cyclic Programs")));
    ASSERT_EQ(program->IsValid(), 1) << Messages(*program);
    EXPECT_EQ(Messages(*program), "");
    const std::string typed = CyclicItem(*doc, UApp3ProgramBase::kItemCabinet);
    EXPECT_NE(typed.find("Var.1.Value = Var.1.Value + 1"), std::string::npos) << typed;
    const std::string code = CyclicItem(*doc, UApp3ProgramBase::kItemCode);
    const std::vector<uint16_t> words = CodeWords(code);
    ASSERT_FALSE(words.empty());
    EXPECT_EQ(words.back(), 0x38);
    const std::vector<std::vector<uint16_t>> paths = {{0x5020, 0x8C01},          // DriveInput.1
                                                      {0x5105, 0x9001},          // DriveOutput.1
                                                      {0x5008, 0x8C02},          // ModuleInput.2
                                                      {0x5009, 0x9003},          // ModuleOutput.3
                                                      {0x5032, 0xD001, 0x219B}};  // Var.1.Value
    for (const auto& path : paths)
        EXPECT_TRUE(NamesPath(words, path)) << std::hex << path[0] << "." << path[1];

    // Download, then a second new project's Upload.
    ASSERT_NO_FATAL_FAILURE(MakeDriveFor(sim, *doc));
    ASSERT_NO_FATAL_FAILURE(Download(frame, *doc, true));
    ZentarBaseDoc* copy = NewProject(frame);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(FirstCyclic(*copy), nullptr);
    ASSERT_NO_FATAL_FAILURE(Upload(frame, *copy));
    UApp3ProgramBase* back = FirstCyclic(*copy);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(CyclicItem(*copy, UApp3ProgramBase::kItemName), CyclicItem(*doc, UApp3ProgramBase::kItemName));
    EXPECT_EQ(CyclicItem(*copy, UApp3ProgramBase::kItemCabinet), typed);
    EXPECT_EQ(CyclicItem(*copy, UApp3ProgramBase::kItemCode), code);

    // Its page shows the text; compiled again when it is left, the code is the same.
    auto* copyView = dynamic_cast<ZentarView*>(copy->GetFirstView());
    ASSERT_NE(copyView, nullptr);
    ASSERT_TRUE(hands::ClickNode(copyView, QString::fromStdString(back->GetCaption())));
    auto* backEditor = copyView->GetSoftView()->GetWindow()->findChild<CoSvcObjEditCtrl*>();
    ASSERT_NE(backEditor, nullptr);
    EXPECT_EQ(backEditor->text().toStdString(), typed);
    ASSERT_TRUE(hands::ClickNode(copyView, QStringLiteral("Cyclic Programs")));
    EXPECT_EQ(back->IsValid(), 1) << Messages(*back);
    EXPECT_EQ(CyclicItem(*copy, UApp3ProgramBase::kItemCode), code);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace cyclic_round_trip
