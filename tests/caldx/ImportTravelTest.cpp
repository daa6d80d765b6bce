// Another family's project taken over as a user takes it: a Kor-3 project
// whose jog is set up on its page is saved; a Vyx-P project, given its
// drive's Modbus Id on its Setup page, takes it over with File > Import >
// Kor3 File, the file's path (a space and an umlaut in its name) pasted
// into the import dialog. The jog's values
// arrive on its page, while the project stays for its own drive: its drive
// type and its Modbus Id. A file cut short, imported while a page shows,
// changes nothing. Saved with File > Save As, closed and opened again, the
// project shows the values still; Device > Download sends it to the Vyx-P
// drive, and a new Vyx-P project's Device > Upload Drive brings them back.
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/ScannerChoice.h"
#include "tests/caldx/UserHands.h"
#include "tests/platform/qt_app.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QCompleter>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <string>

using namespace aft;

namespace {

constexpr UINT kVyxPTemplate = 3321;

// What the jog's page shows, by the label beside each value.
using Shown = std::map<std::string, std::string>;
const Shown kJogTyped = {{"Acceleration", "123.45"}, {"Velocity", "678.90"}};

class ImportTravel : public roundtrip::SerialDriveTest {
protected:
    void TearDown() override {
        CZentarFileSave::SetAnswerer({});
        roundtrip::SerialDriveTest::TearDown();
    }
    ZentarBaseDoc* Active() const { return dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc()); }
    static ZentarView* ViewOf(ZentarBaseDoc* doc) {
        return doc ? dynamic_cast<ZentarView*>(doc->GetFirstView()) : nullptr;
    }
    // File > New, the kind picked in the tree of families; the new project.
    ZentarBaseDoc* NewOfKind(const QString& kind) {
        ZentarBaseDoc* before = Active();
        ChooseInNewDialog(kind);
        if (!menus::Choose(frame, "&File", "&New")) return nullptr;
        if (!ProcessUntil([&] { return Active() && Active() != before; })) return nullptr;
        return Active();
    }
    // The project's jog 1 page, under the caption its tree shows for it.
    Shown JogPage(ZentarBaseDoc* doc, const char* caption) {
        Shown shown;
        ZentarView* view = ViewOf(doc);
        if (!view || !hands::ClickNode(view, QString::fromLatin1(caption))) return shown;
        for (const auto& [label, value] : kJogTyped) shown[label] = hands::Shown(view, QString::fromStdString(label));
        return shown;
    }
    // What the Setup page shows in the fields that say which drive the
    // project is for.
    Shown DrivePage(ZentarBaseDoc* doc) {
        Shown shown;
        ZentarView* view = ViewOf(doc);
        if (!view || !hands::ClickNode(view, QStringLiteral("Setup"))) return shown;
        for (const char* label : {"Drive Type", "Modbus Id"}) shown[label] = hands::Shown(view, QString::fromLatin1(label));
        return shown;
    }
    // The import dialog the next command opens is answered as a user answers
    // it, once it shows: the file's path pasted as its name, and Open pressed.
    // (The menu asks its entries' update rules before the command runs,
    // which may turn the event loop: the answer waits for the dialog.)
    void InImportDialogPaste(const std::string& path) {
        importTitle.clear();
        answerer = std::make_unique<QTimer>();
        answerer->setInterval(20);
        QObject::connect(answerer.get(), &QTimer::timeout, [this, path] {
            auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dlg || !dlg->isVisible()) return;
            answerer->stop();
            importTitle = dlg->windowTitle().toStdString();
            auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
            EXPECT_NE(name, nullptr);
            if (!name) return dlg->reject();
            // Pasted whole: typed a character at a time, each "/" would take
            // the dialog into a folder of its own. The list of names that
            // completes what is typed is put away.
            QGuiApplication::clipboard()->setText(QString::fromStdString(path));
            name->setFocus();
            QTest::keyClick(name, Qt::Key_V, Qt::ControlModifier);
            if (QCompleter* completer = name->completer(); completer && completer->popup()->isVisible())
                QTest::keyClick(completer->popup(), Qt::Key_Escape);
            auto* buttons = dlg->findChild<QDialogButtonBox*>();
            QPushButton* open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            EXPECT_TRUE(open && open->isEnabled()) << "the import dialog offers no Open";
            if (!open || !open->isEnabled()) return dlg->reject();
            QTest::mouseClick(open, Qt::LeftButton);
        });
        answerer->start();
    }
    // Device > Download or Upload Drive, the first drive the scanner lists
    // picked; the scanner's title.
    std::string Travel(const char* entry) {
        std::string title;
        PickFirstScannedDevice(&title, nullptr);
        boxes.clear();
        EXPECT_TRUE(menus::Choose(frame, "&Device", entry));
        return title;
    }

    MainFrame* frame = nullptr;
    std::unique_ptr<QTimer> answerer;
    std::string importTitle;
};

TEST_F(ImportTravel, AKor3ProjectImportedIntoAVyxPProjectArrivesAndTravelsToTheVyxPDrive) {
    // Its name holds a space and a letter beyond ASCII, as a user's may.
    const std::string kor3Path = home.File("import s\xc3\xb6urce.Kor3");
    const std::string vyxpPath = home.File("imported.vyxp");
    for (const std::string& p : {kor3Path, vyxpPath}) std::filesystem::remove(p);
    std::string chosen;
    AServerApp::Environment env = InstanceNamed("CaldxImportTravel-");
    env.askOpenFile = [&chosen](QWidget*, const std::vector<std::string>&, std::string& path) {
        path = chosen;
        return !path.empty();
    };
    AServerApp app(env);
    frame = Started(app, QSize(1100, 800));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* vyxp = FindTemplate(app, kVyxPTemplate);
    ASSERT_NE(vyxp, nullptr);

    // The Kor-3 project: its jog 1 set up on the jog's page, at a Modbus Id
    // of its own, saved.
    ZentarBaseDoc* source = NewOfKind(QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(source, nullptr);
    ZentarView* view = ViewOf(source);
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Jog #1")));
    for (const auto& [label, value] : kJogTyped)
        ASSERT_TRUE(hands::Enter(view, QString::fromStdString(label), QString::fromStdString(value))) << label;
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Name"), QStringLiteral("Imported")));
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    ASSERT_TRUE(hands::Enter(view, QStringLiteral("Modbus Id"), QStringLiteral("7")));
    {
        SaveDialogAnswers answer(kor3Path);
        ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    }
    ASSERT_TRUE(std::filesystem::exists(kor3Path)) << AllBoxes();

    // The Vyx-P project, for the drive at Modbus Id 1, takes it over.
    ZentarBaseDoc* target = NewOfKind(QStringLiteral("Vyx-P Setup"));
    ASSERT_NE(target, nullptr);
    ASSERT_NE(target, source);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*target));
    const Shown drive = DrivePage(target);
    ASSERT_EQ(drive.at("Modbus Id"), "1");
    ASSERT_NE(drive.at("Drive Type"), "");
    boxes.clear();
    InImportDialogPaste(kor3Path);
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Import>Kor3 File"));
    answerer.reset();
    EXPECT_EQ(importTitle, "Import");
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_EQ(Active(), target);
    EXPECT_EQ(JogPage(target, "Imported"), kJogTyped);
    EXPECT_EQ(DrivePage(target), drive);
    EXPECT_TRUE(target->IsProjectModified()) << "a project an import changed would close without the question";

    // A file cut short, imported while the jog's page shows: one box names
    // it, and the project and its pages stay as they were.
    const std::string broken = home.File("cut short.Kor3");
    {
        std::ifstream in(kor3Path, std::ios::binary);
        const std::string whole{std::istreambuf_iterator<char>(in), {}};
        std::ofstream(broken, std::ios::binary | std::ios::trunc) << whole.substr(0, whole.size() / 2);
    }
    ASSERT_EQ(JogPage(target, "Imported"), kJogTyped);
    boxes.clear();
    InImportDialogPaste(broken);
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Import>Kor3 File"));
    answerer.reset();
    ASSERT_EQ(boxes.size(), 1u) << AllBoxes();
    EXPECT_NE(boxes[0].find("cut short.Kor3"), std::string::npos) << AllBoxes();
    EXPECT_EQ(JogPage(target, "Imported"), kJogTyped);
    EXPECT_EQ(DrivePage(target), drive);
    std::filesystem::remove(broken);

    // Saved, closed and opened again.
    {
        SaveDialogAnswers answer(vyxpPath);
        ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
    }
    ASSERT_TRUE(std::filesystem::exists(vyxpPath)) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    ASSERT_TRUE(ProcessUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return vyxp->GetDocuments().empty();
    }));
    chosen = vyxpPath;
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Open..."));
    ASSERT_TRUE(ProcessUntil([&] { return vyxp->GetDocuments().size() == 1u && Active(); }));
    ZentarBaseDoc* reopened = Active();
    ASSERT_EQ(reopened->GetPathName(), vyxpPath);
    EXPECT_EQ(JogPage(reopened, "Imported"), kJogTyped);
    EXPECT_EQ(DrivePage(reopened), drive);

    // To the Vyx-P drive and back into a new project.
    ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, *reopened, roundtrip::kVyxPDrive));
    EXPECT_EQ(Travel("Down&load"), "Download to Device ID 1");
    ASSERT_TRUE(reopened->IsConnected()) << AllBoxes();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    ZentarBaseDoc* copy = NewOfKind(QStringLiteral("Vyx-P Setup"));
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, reopened);
    ASSERT_NO_FATAL_FAILURE(hands::TypeTheDrivesId(*copy));
    EXPECT_EQ(Travel("U&pload Drive"), "Upload from Device ID 1");
    ASSERT_TRUE(copy->IsConnected()) << AllBoxes();
    ASSERT_TRUE(menus::Choose(frame, "&Device", "&Disconnect"));
    EXPECT_EQ(JogPage(copy, "Imported"), kJogTyped);
    EXPECT_EQ(DrivePage(copy), drive);

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

}  // namespace
