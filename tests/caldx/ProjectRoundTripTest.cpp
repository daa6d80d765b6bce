// The program makes a project as a user does: File > New picks the Kor-3
// kind in the tree of families, the project is saved, closed, opened again
// through File > Open's document manager, and comes back equal. The Vyx
// kinds do the same with their XML projects and show their register-mapped
// project tree; the older register-mapped kinds and the Ovd drives' kinds
// open and save the same way.
#include "appframe/AppframeTest.h"
#include "appframe/BatchTestRunner.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "tests/caldx/NewDialog.h"
#include "platform/gui/CMDIChildWnd.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/CView.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/gui/qtext.h"
#include "altmodel/CUAppQd.h"
#include "corelib/IRegistry.h"
#include "tests/appframe/RecordingHooks.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/UserHands.h"
#include "tests/registry/WholeTransfer.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/editors/SvcChart.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/family/VyxDoc.h"

#include <QAbstractButton>
#include <QAbstractItemModel>
#include <QDir>
#include <QApplication>
#include <QComboBox>
#include <QTimer>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unistd.h>

using namespace aft;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Motor files that list no motor, those of every drive, in the home folder.
void MotorFilesListingNoMotor(TempHome& home) {
    for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
        std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
}

// Saves a project to path (written: what the file then holds), closes it
// and opens the file again with File > Open, whose dialog answers chosen:
// the document its template opened, unmodified; null (the failure recorded)
// when it opened none.
ZentarBaseDoc* SaveCloseAndOpen(AServerApp& app, QdMultiDocTemplate* tmpl, ZentarBaseDoc* made, const std::string& path,
                                std::string& chosen, std::string& written) {
    std::filesystem::remove(path);
    if (!made->DoSave(path.c_str())) {
        ADD_FAILURE() << "the project was not saved to " << path;
        return nullptr;
    }
    written = ReadAll(path);
    made->OnCloseDocument();
    EXPECT_TRUE(tmpl->GetDocuments().empty());
    chosen = path;
    app.Frame()->SendCommand(0xE101);  // File > Open
    EXPECT_EQ(tmpl->GetDocuments().size(), 1u);
    auto* reopened =
        tmpl->GetDocuments().size() == 1 ? dynamic_cast<ZentarBaseDoc*>(tmpl->GetDocuments().front()) : nullptr;
    if (reopened) { EXPECT_FALSE(reopened->IsModified()); }
    return reopened;
}

TEST(ProjectRoundTrip, AKor3ProjectIsMadeSavedAndOpenedAgainEqual) {
    App();
    TempHome home;
    MotorFilesListingNoMotor(home);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen;
    AServerApp app(OpeningChosen("CaldxProjectRoundTrip-", chosen));
    ASSERT_TRUE(app.InitInstance({}));
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);

    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);
    // The project keeps its file name for the drive: saved again under the
    // same name in another folder, it is the same file. Both paths are
    // longer than the drive's field, which then keeps the file name alone.
    const std::string path = home.File("projects of the first line/axis1.kor3");
    const std::string again = home.File("projects saved again elsewhere/axis1.kor3");
    for (const std::string& p : {path, again}) {
        std::filesystem::create_directories(std::filesystem::path(p).parent_path());
        ASSERT_GT(p.size(), 32u);
    }
    std::string written;
    ZentarBaseDoc* reopened = SaveCloseAndOpen(app, kor3, made, path, chosen, written);
    ASSERT_FALSE(written.empty());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetPathName(), path);
    ASSERT_TRUE(reopened->DoSave(again.c_str()));
    EXPECT_TRUE(ReadAll(again) == written);
    // The project is now the newest of the recent files.
    ASSERT_NE(app.GetRecentFileList(), nullptr);
    EXPECT_FALSE(app.GetRecentFileList()->Files().empty());

    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
    std::filesystem::remove(path);
    std::filesystem::remove(again);
}

// Every text of the project tree's rows, depth first, indented by level.
void TreeTexts(const QAbstractItemModel& model, const QModelIndex& parent, int depth, std::vector<std::string>& out) {
    for (int r = 0; r < model.rowCount(parent); ++r) {
        const QModelIndex i = model.index(r, 0, parent);
        out.push_back(std::string(2 * depth, ' ') + i.data().toString().toStdString());
        TreeTexts(model, i, depth + 1, out);
    }
}

// What an XML project holds: its root element's kind and revisions and its
// parameters in order (not the minute it was saved in, nor its layout).
std::vector<std::string> ProjectContent(const std::string& xml) {
    std::vector<std::string> content;
    const size_t root = xml.find("<CaldrisPro ");
    if (root != std::string::npos) content.push_back(xml.substr(root, xml.find('>', root) - root));
    for (size_t at = xml.find("<Parm "); at != std::string::npos; at = xml.find("<Parm ", at + 1))
        content.push_back(xml.substr(at, xml.find("</Parm>", at) - at));
    return content;
}

// The boxes shown other than the note that the user's motor files list no
// motors yet (this home folder has none).
std::string Unexpected(const plat::ScopedMessageBoxAnswer& boxes) {
    std::string all;
    for (const plat::MessageBoxRequest& r : boxes.Shown())
        if (r.text != "No motors are defined in the motor ddf files.") {
            all += r.text + "\n";
            // A decoding report names its log: show what it says.
            const size_t at = r.text.find("See errors in file: \"");
            if (at != std::string::npos) {
                const size_t from = at + 21;
                all += ReadAll(r.text.substr(from, r.text.find('"', from) - from));
            }
        }
    return all;
}

// A Kor-3 home's Reference is chosen by name on the home's page: the list
// names the sensor, the marker and both, the marker greys the action on the
// sensor, the Homes page's key data name the reference of each home, and
// File > Save keeps the choice (the number the project holds), which File >
// Open shows again.
TEST(ProjectRoundTrip, AKor3HomesReferenceIsChosenByNameAndKept) {
    static RegistryIdType kReference2[] = {20499, 0x8802, 0x203F, 0};  // Home.2.Reference
    App();
    TempHome home;
    MotorFilesListingNoMotor(home);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen;
    AServerApp app(OpeningChosen("CaldxHomeReference-", chosen));
    MainFrame* frame = Started(app, QSize(1024, 700));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Home #2")));
    QComboBox* list = hands::LabelledList(view, QStringLiteral("Reference"));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> offered;
    for (int i = 0; i < list->count(); ++i) offered.push_back(list->itemText(i).toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{"Sensor", "Marker", "Sensor and Marker"}));
    EXPECT_EQ(list->currentText().toStdString(), "Sensor");
    const struct {
        const char* reference;
        long value;
        bool sensorAction;  // the action on the sensor can be chosen
    } choices[] = {{"Marker", 1, false}, {"Sensor and Marker", 2, true}, {"Sensor", 0, true}, {"Marker", 1, false}};
    for (const auto& c : choices) {
        SCOPED_TRACE(c.reference);
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Reference"), QString::fromLatin1(c.reference)));
        TqlVariant reference;
        ASSERT_EQ(made->GetRegistry()->GetAttribute(kReference2, ATTR_cvxValue, reference), S_OK);
        EXPECT_EQ(static_cast<long>(reference), c.value);
        int actions = 0;
        for (QAbstractButton* b : view->GetSoftView()->GetWindow()->findChildren<QAbstractButton*>())
            if (b->isVisible() && (b->text() == QStringLiteral("Home from the Sensor when it is Active") ||
                                   b->text() == QStringLiteral("Back off the Sensor before Homing"))) {
                ++actions;
                EXPECT_EQ(b->isEnabled(), c.sensorAction) << b->text().toStdString();
            }
        EXPECT_EQ(actions, 2);
    }
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Homes")));
    const std::vector<std::string> rows = hands::ListRows(view, 44057);
    ASSERT_EQ(rows.size(), 8u) << hands::Joined(rows);
    EXPECT_NE(rows[2].find("Home #2,Marker,"), std::string::npos) << rows[2];
    EXPECT_NE(rows[3].find("Home #3,Sensor,"), std::string::npos) << rows[3];

    const std::string path = home.File("home_reference.kor3");
    std::filesystem::remove(path);
    CZentarFileSave::SetAnswerer([&path](CZentarFileSave& dlg) {
        dlg.Answer(path, FALSE);
        return true;
    });
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    CZentarFileSave::SetAnswerer({});
    ASSERT_TRUE(std::filesystem::exists(path));
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    chosen = path;
    ZentarBaseDoc* opened = OpenedAgain(frame, kor3);
    ASSERT_NE(opened, nullptr);
    TqlVariant reference;
    ASSERT_EQ(opened->GetRegistry()->GetAttribute(kReference2, ATTR_cvxValue, reference), S_OK);
    EXPECT_EQ(static_cast<long>(reference), 1);
    auto* again = dynamic_cast<ZentarView*>(opened->GetFirstView());
    ASSERT_NE(again, nullptr);
    ASSERT_TRUE(hands::ClickNode(again, QStringLiteral("Home #2")));
    EXPECT_EQ(hands::Shown(again, QStringLiteral("Reference")), "Marker");
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    std::filesystem::remove(path);
    EXPECT_EQ(Unexpected(boxes), "");
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// A project saved in a folder whose names hold letters beyond ASCII shows
// its file's name as the user wrote it: in its window's title, in the
// question that closing it asks, and in the message of a save that fails.
TEST(ProjectRoundTrip, AFileNameBeyondAsciiIsShownAsWritten) {
    App();
    TempHome home;
    MotorFilesListingNoMotor(home);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen, savePath;
    AServerApp app(OpeningChosen("CaldxNonAsciiName-", chosen));
    ASSERT_TRUE(app.InitInstance({}));
    CZentarFileSave::SetAnswerer([&](CZentarFileSave& dlg) {
        dlg.Answer(savePath, FALSE);
        return true;
    });
    QdMultiDocTemplate* kor3 = FindTemplate(app, 3290);
    ASSERT_NE(kor3, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, kor3, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(made, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return app.Frame()->GetMenuId() == 3290u; }));
    CView* view = made->GetFirstView();
    CMDIChildWnd* frame = view ? view->GetParentFrame() : nullptr;
    ASSERT_NE(frame, nullptr);

    const QString folder = QString::fromUtf8("Projekte \xc3\xa4\xc3\xb6\xc3\xbc \xc3\xb1");
    const QString name = QString::fromUtf8("Achse \xc3\xa4 1.Kor3");
    std::filesystem::create_directories(home.File(folder.toStdString()));
    // Each box whose text holds what is looked for, as the box shows it.
    auto shownWith = [&](const QString& what) {
        int n = 0;
        for (const plat::MessageBoxRequest& r : boxes.Shown())
            if (plat::ToQString(r.text).contains(what)) ++n;
        return n;
    };

    savePath = home.File((folder + QLatin1Char('/') + name).toStdString());
    ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(savePath));
    EXPECT_EQ(made->GetPathName(), savePath);
    EXPECT_TRUE(frame->windowTitle().contains(QLatin1Char('[') + name + QLatin1Char(']')))
        << frame->windowTitle().toStdString();

    // Saved where no folder is: the message names the path as written.
    const QString missing = folder + QString::fromUtf8("/fehlt \xc3\xb6/") + name;
    savePath = home.File(missing.toStdString());
    ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "Save &As..."));
    EXPECT_FALSE(std::filesystem::exists(savePath));
    EXPECT_EQ(shownWith(QStringLiteral("Unable to write the file ") + QString::fromStdString(home.File("")) + missing),
              1)
        << Unexpected(boxes);

    // Closed with a change: the question names the project's file.
    made->SetModifiedFlag(TRUE);
    boxes.SetAnswer(IDNO);
    ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "&Close"));
    ASSERT_TRUE(ProcessUntil([&] {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return kor3->GetDocuments().empty();
    }));
    EXPECT_EQ(shownWith(QStringLiteral("Save changes to ") + QStringLiteral("Kor-3    [") + name + QStringLiteral("]?")), 1)
        << Unexpected(boxes);

    CZentarFileSave::SetAnswerer({});
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
    std::filesystem::remove_all(home.File(folder.toStdString()));
}

// File > New of each Vyx kind makes its register-mapped document with its
// own registry type, default name, title, address and page tree; its XML
// project is claimed by its own template on File > Open and the reopened
// project saves to the same content.
TEST(ProjectRoundTrip, EachVyxKindIsMadeShownSavedAndOpenedAgainEqual) {
    static RegistryIdType kShunt[] = {0x50A9, 0x20F8, 0};     // Setup.ShuntResistance
    static RegistryIdType kAxisName[] = {0x50A9, 0x2339, 0};  // Setup.AxisName
    struct VyxKind {
        const char* newName;
        UINT templateId;
        int regType;
        const char* regTag;
        const char* namePrefix;
        const char* titlePrefix;
        DWORD option1;
    };
    const VyxKind kinds[] = {
        {"Vyx-B Setup", 3318, 13, "REG_VYXB", "Vyx-B_AXIS_", " Vyx-B Configuration  [", 1},
        {"Vyx-I Setup", 3319, 14, "REG_VYXI", "Vyx-I_AXIS_", " Vyx-I Configuration  [", 4},
        {"Vyx-IDN Setup", 3320, 15, "REG_VYXIDN", "Vyx-IDN_AXIS_", " Vyx-IDN Configuration  [", 4},
    };
    App();
    TempHome home;
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen;
    AServerApp app(OpeningChosen("CaldxVyxKinds-", chosen));
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1024, 700);
    for (const VyxKind& k : kinds) {
        SCOPED_TRACE(k.newName);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        auto* made = dynamic_cast<VyxDoc*>(NewProjectThroughMenu(app, tmpl, QString::fromLatin1(k.newName)));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Unexpected(boxes), "");
        ASSERT_NE(dynamic_cast<CUAppQd*>(made->GetUApp()), nullptr);
        EXPECT_EQ(made->GetRegistryType(), k.regType);
        EXPECT_EQ(made->GetDriveType() & 0xFFu, k.option1);
        EXPECT_EQ(made->GetOption1ID(), k.option1);
        EXPECT_EQ(made->GetPathName().rfind(k.namePrefix, 0), 0u) << made->GetPathName();
        EXPECT_EQ(made->GetTitle().rfind(k.titlePrefix, 0), 0u) << made->GetTitle();
        EXPECT_FALSE(made->IsModified());

        // The page tree of the register-mapped application is in the window.
        auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
        ASSERT_NE(view, nullptr);
        std::vector<std::string> rows;
        TreeTexts(view->GetTreeCtrl()->List()->Model(), {}, 0, rows);
        ASSERT_FALSE(rows.empty());
        // A new project has no axis name yet: its root shows the family.
        EXPECT_EQ(rows.front(), "Vyxel Vyx");
        for (const char* node : {"Motor", "Tuning"})
            EXPECT_NE(std::find_if(rows.begin(), rows.end(),
                                   [&](const std::string& r) { return r.find(node) != std::string::npos; }),
                      rows.end())
                << node;
        if (k.templateId == 3318)
            if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
                QDir().mkpath(dir);
                QApplication::processEvents();
                EXPECT_TRUE(app.Frame()->grab().save(QString("%1/vyx_b_project.png").arg(dir)));
            }

        // The drive's address is kept in the project's registry.
        ASSERT_TRUE(made->_SetAddress(7));
        CDWordArray addresses;
        ASSERT_TRUE(made->_GetAddresses(addresses));
        EXPECT_EQ(addresses, (CDWordArray{7}));
        // Settings the user made are kept by the project file; live values
        // and the drive's privileged key are not.
        IRegistry* reg = made->GetRegistry();
        ASSERT_NE(reg, nullptr);
        TqlVariant shuntSet(470), nameSet("Feeder");
        ASSERT_EQ(reg->SetAttribute(kShunt, ATTR_cvxValue, shuntSet), S_OK);
        ASSERT_EQ(reg->SetAttribute(kAxisName, ATTR_cvxValue, nameSet), S_OK);
        const std::string path = home.File(std::string("axis_") + std::to_string(k.templateId) + ".vyx");
        std::string written;
        ZentarBaseDoc* reopened = SaveCloseAndOpen(app, tmpl, made, path, chosen, written);
        ASSERT_FALSE(ProjectContent(written).empty());
        EXPECT_NE(written.find(std::string("RegType=\"") + k.regTag + "\""),
                  std::string::npos);
        for (const char* kept : {"<Parm name=\"Setup.ModbusId\">7</Parm>", "<Parm name=\"Setup.ShuntResistance\">470",
                                 "<Parm name=\"Setup.AxisName\">Feeder"})
            EXPECT_NE(written.find(kept), std::string::npos) << kept;
        for (const char* dropped : {"Setup.ModulePrivilegedKey", "AxisStatus.", "cvxData.OnlineStatus"})
            EXPECT_EQ(written.find(dropped), std::string::npos) << dropped;
        ASSERT_NE(dynamic_cast<VyxDoc*>(reopened), nullptr);
        EXPECT_EQ(reopened->GetRegistryType(), k.regType);
        CDWordArray reopenedAddresses;
        ASSERT_TRUE(reopened->_GetAddresses(reopenedAddresses));
        EXPECT_EQ(reopenedAddresses, (CDWordArray{7}));
        TqlVariant shunt, axis;
        ASSERT_EQ(reopened->GetRegistry()->GetAttribute(kShunt, ATTR_cvxValue, shunt), S_OK);
        EXPECT_EQ(static_cast<long>(shunt), 470);
        ASSERT_EQ(reopened->GetRegistry()->GetAttribute(kAxisName, ATTR_cvxValue, axis), S_OK);
        EXPECT_EQ(axis.GetText().substr(0, 6), "Feeder");
        const std::string again = home.File("again.vyx");
        ASSERT_TRUE(reopened->DoSave(again.c_str()));
        const std::vector<std::string> first = ProjectContent(written), second = ProjectContent(ReadAll(again));
        EXPECT_EQ(second.size(), first.size());
        const auto differs = std::mismatch(first.begin(), first.end(), second.begin(), second.end());
        if (differs.first != first.end())
            ADD_FAILURE() << "saved " << *differs.first << "\nsaved again "
                          << (differs.second != second.end() ? *differs.second : std::string("nothing"));
        reopened->OnCloseDocument();
        std::filesystem::remove(path);
        std::filesystem::remove(again);
    }
    EXPECT_EQ(Unexpected(boxes), "");
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// File > New of each of the older register-mapped kinds and of the Ovd
// drives makes its own document with its registry type, default name, title
// and address; its ".ex" project is claimed by its own template on File >
// Open and comes back with the drive's address and settings.
TEST(ProjectRoundTrip, EachExKindIsMadeSavedAndOpenedAgainWithItsSettings) {
    static RegistryIdType kShunt[] = {0x50A9, 0x20F8, 0};  // Setup.ShuntResistance
    struct ExKind {
        const char* newName;
        UINT templateId;
        const char* docClass;
        int regType;
        const char* regTag;
        const char* namePrefix;
        const char* titlePrefix;
        DWORD option1;
    };
    const ExKind kinds[] = {
        {"Wyb Setup", 3314, "KorWyiDoc", 10, "REG_KORWYB", "Wyb_AXIS_", "Wyb   [", 1},
        {"Wyi Setup", 3315, "KorWyiDoc", 11, "REG_KORWYI", "Wyi_AXIS_", "Wyi   [", 4},
        {"WyiDn Setup", 3316, "KorWyiDoc", 12, "REG_KORWYIDN", "WyiDN_AXIS_", "Wyi/DN   [", 8},
        {"Ovm with Kor-2 Setup", 3324, "Kor2Doc", 19, "REG_KOR2OVD", "Kor2_AXIS_", "Kor-2    [", 4},
        {"Ovm Setup", 3323, "OvmDoc", 18, "REG_OVM", "Ovm_AXIS_", " Ovm Configuration  [", 1},
    };
    App();
    TempHome home;
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen;
    AServerApp app(OpeningChosen("CaldxExKinds-", chosen));
    ASSERT_TRUE(app.InitInstance({}));
    for (const ExKind& k : kinds) {
        SCOPED_TRACE(k.newName);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QString::fromLatin1(k.newName));
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(Unexpected(boxes), "");
        EXPECT_STREQ(made->GetRuntimeClass()->m_lpszClassName, k.docClass);
        ASSERT_NE(dynamic_cast<CUAppQd*>(made->GetUApp()), nullptr);
        EXPECT_EQ(made->GetRegistryType(), k.regType);
        EXPECT_EQ(made->GetDriveTypeA() & 0xFFu, k.option1);
        EXPECT_EQ(made->GetPathName().rfind(k.namePrefix, 0), 0u) << made->GetPathName();
        EXPECT_EQ(made->GetTitle().rfind(k.titlePrefix, 0), 0u) << made->GetTitle();

        ASSERT_TRUE(made->_SetAddress(5));
        TqlVariant shunt(330);
        ASSERT_EQ(made->GetRegistry()->SetAttribute(kShunt, ATTR_cvxValue, shunt), S_OK);
        const std::string path = home.File(std::string("drive_") + std::to_string(k.templateId) + ".ex");
        std::string written;
        ZentarBaseDoc* reopened = SaveCloseAndOpen(app, tmpl, made, path, chosen, written);
        EXPECT_NE(written.find(std::string("RegType=\"") + k.regTag + "\""), std::string::npos);
        ASSERT_NE(reopened, nullptr);
        EXPECT_EQ(reopened->GetRegistryType(), k.regType);
        CDWordArray addresses;
        ASSERT_TRUE(reopened->_GetAddresses(addresses));
        EXPECT_EQ(addresses, (CDWordArray{5}));
        TqlVariant got;
        ASSERT_EQ(reopened->GetRegistry()->GetAttribute(kShunt, ATTR_cvxValue, got), S_OK);
        EXPECT_EQ(static_cast<long>(got), 330);
        reopened->OnCloseDocument();
        std::filesystem::remove(path);
    }
    EXPECT_EQ(Unexpected(boxes), "");
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

// Setup.DriveType, the drive of a register-mapped project.
RegistryIdType kDriveType[] = {0x50A9, 0x20F0, 0};

// Each register-mapped kind: the drives its Setup page offers, one of them
// that no new project holds, and its number.
struct DriveTypeKind {
    const char* newName;
    UINT templateId;
    const char* ext;
    std::vector<std::string> offered;
    const char* chosen;
    long value;
};
const std::vector<std::string> kWybDrives = {"Wyb202", "Wyb203", "Wyb205"}, kWyiDrives = {"Wyi202", "Wyi203", "Wyi205"},
                               kVyxbDrives = {"Vyx202B", "Vyx204B", "Vyx206B", "Vyx209B", "Vyx216B"},
                               kVyxiDrives = {"Vyx202I", "Vyx204I", "Vyx206I", "Vyx209I", "Vyx216I"},
                               kOvdDrives = {"Ovd404", "Ovd407", "Ovd410", "Ovd420", "Ovd434"};
const DriveTypeKind kDriveTypeKinds[] = {
    {"Wyb Setup", 3314, ".ex", kWybDrives, "Wyb205", 3},
    {"Wyi Setup", 3315, ".ex", kWyiDrives, "Wyi203", 2},
    {"WyiDn Setup", 3316, ".ex", kWyiDrives, "Wyi205", 3},
    {"Vyx-B Setup", 3318, ".vyx", kVyxbDrives, "Vyx216B", 5},
    {"Vyx-I Setup", 3319, ".vyx", kVyxiDrives, "Vyx209I", 4},
    {"Vyx-IDN Setup", 3320, ".vyx", kVyxiDrives, "Vyx204I", 2},
    {"Ovm Setup", 3323, ".ex", kOvdDrives, "Ovd420", 14},
    {"Ovm with Kor-2 Setup", 3324, ".ex", kOvdDrives, "Ovd434", 15},
};

// The Setup page's Drive Type list of each register-mapped kind offers the
// drives of its family by name and shows a new project's drive by its name;
// the drive a user chooses in the list is kept by File > Save and shown again
// by the project File > Open brings back.
TEST(ProjectRoundTrip, EachRegisterMappedKindsDriveTypeIsChosenByNameAndKept) {
    App();
    TempHome home;
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen;
    AServerApp app(OpeningChosen("CaldxDriveTypeNames-", chosen));
    MainFrame* frame = Started(app, QSize(1024, 700));
    ASSERT_NE(frame, nullptr);
    for (const DriveTypeKind& k : kDriveTypeKinds) {
        SCOPED_TRACE(k.newName);
        QdMultiDocTemplate* tmpl = nullptr;
        ZentarBaseDoc* made = nullptr;
        ZentarView* view = nullptr;
        ASSERT_TRUE(NewProjectShown(app, k.templateId, QString::fromLatin1(k.newName), tmpl, made, view));
        ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
        QComboBox* list = hands::LabelledList(view, QStringLiteral("Drive Type"));
        ASSERT_NE(list, nullptr);
        std::vector<std::string> offered;
        for (int i = 0; i < list->count(); ++i) offered.push_back(list->itemText(i).toStdString());
        EXPECT_EQ(offered, k.offered);
        // A new project's drive is one of its family's, shown by its name.
        EXPECT_NE(std::find(k.offered.begin(), k.offered.end(), list->currentText().toStdString()), k.offered.end())
            << list->currentText().toStdString();
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Drive Type"), QString::fromLatin1(k.chosen)));
        TqlVariant type;
        ASSERT_EQ(made->GetRegistry()->GetAttribute(kDriveType, ATTR_cvxValue, type), S_OK);
        EXPECT_EQ(static_cast<long>(type), k.value);

        const std::string path = home.File(std::string("drive_type_") + std::to_string(k.templateId) + k.ext);
        std::filesystem::remove(path);
        {
            const SaveDialogAnswers saving(path);
            ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
        }
        ASSERT_TRUE(std::filesystem::exists(path));
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
        chosen = path;
        ZentarBaseDoc* opened = OpenedAgain(frame, tmpl);
        ASSERT_NE(opened, nullptr);
        ASSERT_EQ(opened->GetRegistry()->GetAttribute(kDriveType, ATTR_cvxValue, type), S_OK);
        EXPECT_EQ(static_cast<long>(type), k.value);
        auto* again = dynamic_cast<ZentarView*>(opened->GetFirstView());
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(hands::ClickNode(again, QStringLiteral("Setup")));
        EXPECT_EQ(hands::Shown(again, QStringLiteral("Drive Type")), k.chosen);
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
        std::filesystem::remove(path);
    }
    EXPECT_EQ(Unexpected(boxes), "");
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// A register-mapped index's Type is chosen by name on its page: the list
// names the six types, the distance's caption follows the type chosen, the
// Indexes page's table names each index's type, and File > Save keeps the
// choice, which File > Open shows again. A project that holds a type as a
// number, as projects saved before did, opens with that type named.
TEST(ProjectRoundTrip, ARegisterMappedIndexTypeIsChosenByNameAndKept) {
    static RegistryIdType kType1[] = {20487, 0x8001, 8194, 0};  // Index.1.Type
    struct Choice {
        const char* type;
        long value;
        const char* caption;  // of the distance field
    };
    const Choice choices[] = {
        {"Absolute", 1, "Position"},
        {"Registration", 2, "Limit Distance"},
        {"Position Tracker", 5, "Position"},
        {"Incremental", 0, "Distance"},
        {"Rotary Plus", 3, "Position"},
    };
    App();
    TempHome home;
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen;
    AServerApp app(OpeningChosen("CaldxIndexTypeNames-", chosen));
    MainFrame* frame = Started(app, QSize(1024, 700));
    ASSERT_NE(frame, nullptr);
    QdMultiDocTemplate* tmpl = FindTemplate(app, 3319);
    ASSERT_NE(tmpl, nullptr);
    ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QStringLiteral("Vyx-I Setup"));
    ASSERT_NE(made, nullptr);
    auto* view = dynamic_cast<ZentarView*>(made->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Index 1")));
    QComboBox* list = hands::LabelledList(view, QStringLiteral("Type"));
    ASSERT_NE(list, nullptr);
    std::vector<std::string> offered;
    for (int i = 0; i < list->count(); ++i) offered.push_back(list->itemText(i).toStdString());
    EXPECT_EQ(offered, (std::vector<std::string>{"Incremental", "Absolute", "Registration", "Rotary Plus",
                                                  "Rotary Minus", "Position Tracker"}));
    EXPECT_EQ(list->currentText().toStdString(), "Incremental");
    // The profile chart's velocity axis names no unknown units.
    const QList<SvcChart*> charts = view->GetSoftView()->GetWindow()->findChildren<SvcChart*>();
    ASSERT_EQ(charts.size(), 1);
    EXPECT_EQ(charts.front()->YTitle().rfind("Velocity", 0), 0u) << charts.front()->YTitle();
    EXPECT_EQ(charts.front()->YTitle().find('?'), std::string::npos) << charts.front()->YTitle();
    for (const Choice& c : choices) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(hands::Enter(view, QStringLiteral("Type"), QString::fromLatin1(c.type)));
        TqlVariant type;
        ASSERT_EQ(made->GetRegistry()->GetAttribute(kType1, ATTR_cvxValue, type), S_OK);
        EXPECT_EQ(static_cast<long>(type), c.value);
        EXPECT_NE(hands::Labelled<QLineEdit>(view, QString::fromLatin1(c.caption)), nullptr);
    }
    // The Indexes page's table names the types: index 1's chosen, the others' a new project's.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Indexes")));
    const std::vector<std::string> rows = hands::ListRows(view, 44057);
    ASSERT_EQ(rows.size(), 16u) << hands::Joined(rows);
    EXPECT_EQ(rows[0].rfind("0|Incremental|", 0), 0u) << rows[0];
    EXPECT_EQ(rows[1].rfind("1|Rotary Plus|", 0), 0u) << rows[1];

    const std::string path = home.File("index_type.vyx");
    std::filesystem::remove(path);
    CZentarFileSave::SetAnswerer([&path](CZentarFileSave& dlg) {
        dlg.Answer(path, FALSE);
        return true;
    });
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Save"));
    CZentarFileSave::SetAnswerer({});
    std::string written = ReadAll(path);
    const std::string kept = "<Parm name=\"Index.1.Type\">";
    ASSERT_NE(written.find(kept), std::string::npos);
    ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    // Opened again as saved, and as a project that holds the type as a number.
    const size_t at = written.find(kept) + kept.size();
    std::string numbered = written;
    numbered.replace(at, written.find('<', at) - at, "4");
    const std::string older = home.File("index_type_numbered.vyx");
    std::ofstream(older, std::ios::binary) << numbered;
    const struct {
        std::string file;
        long value;
        const char* shown;
    } files[] = {{path, 3, "Rotary Plus"}, {older, 4, "Rotary Minus"}};
    for (const auto& f : files) {
        SCOPED_TRACE(f.file);
        chosen = f.file;
        ZentarBaseDoc* opened = OpenedAgain(frame, tmpl);
        ASSERT_NE(opened, nullptr);
        TqlVariant type;
        ASSERT_EQ(opened->GetRegistry()->GetAttribute(kType1, ATTR_cvxValue, type), S_OK);
        EXPECT_EQ(static_cast<long>(type), f.value);
        auto* again = dynamic_cast<ZentarView*>(opened->GetFirstView());
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(hands::ClickNode(again, QStringLiteral("Index 1")));
        EXPECT_EQ(hands::Shown(again, QStringLiteral("Type")), f.shown);
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    }
    std::filesystem::remove(path);
    std::filesystem::remove(older);
    EXPECT_EQ(Unexpected(boxes), "");
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// A batch script's "Drive:" line names the drive by the name the Setup
// page's list shows: for each register-mapped kind, and for the drive
// families whose drive is the motor axis's, a project made with File > New
// and saved is opened by a script chosen with Tools > Batch Test, which sets
// its drive and saves it; File > Open brings the project back with that
// drive, and the script's log holds no error.
TEST(ProjectRoundTrip, ABatchScriptsDriveLineSetsEachKindsDriveByItsName) {
    static RegistryIdType kMotorAxisDriveType[] = {0x5006, 0x20F0, 0};  // MotorAxis.DriveType
    struct Kind {
        const char* newName;
        UINT templateId;
        const char* ext;
        const char* drive;
        long value;
        const RegistryIdType* item;  // where the project keeps its drive
    };
    std::vector<Kind> kinds = {{"Kor-3 Setup", 3290, ".kor3", "Ovd410", 13, kMotorAxisDriveType},
                               {"Vyx-P Setup", 3321, ".VyxP", "Vyx209P", 4, kMotorAxisDriveType}};
    for (const DriveTypeKind& k : kDriveTypeKinds)
        kinds.push_back({k.newName, k.templateId, k.ext, k.chosen, k.value, kDriveType});
    App();
    TempHome home;
    // The older drives are hidden by default; the Preferences' "Enable Batch
    // Testing" puts Batch Test in the Tools menu.
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\nBATCHTEST=1\n");
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    auto hooks = std::make_shared<HookLog>();
    std::string chosen;
    AServerApp::Environment env = OpeningChosen("CaldxBatchDrive-", chosen);
    env.frameHooks = [hooks] { return std::make_unique<RecordingHooks>(hooks); };
    AServerApp app(env);
    MainFrame* frame = Started(app);
    ASSERT_NE(frame, nullptr);
    for (const Kind& k : kinds) {
        SCOPED_TRACE(k.newName);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        ASSERT_NE(NewProjectThroughMenu(app, tmpl, QString::fromLatin1(k.newName)), nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == k.templateId; })) << frame->GetMenuId();
        const std::string path = home.File(std::string("batch_drive_") + std::to_string(k.templateId) + k.ext);
        std::filesystem::remove(path);
        {
            const SaveDialogAnswers saving(path);
            ASSERT_TRUE(menus::Choose(frame, "&File", "Save &As..."));
        }
        ASSERT_TRUE(std::filesystem::exists(path));
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));

        hooks->script = home.File("drive.tst");
        std::ofstream(hooks->script) << "Drive: " << k.drive << "\nOpen: " << path << "\nSave: " << path << "\n";
        ASSERT_TRUE(menus::Choose(frame, "&Tools", "&Batch Test"));
        ASSERT_TRUE(ProcessUntil([&] { return !frame->IsBatchTestRunning(); }));
        const std::string log = ReadAll(BatchTestRunner::LogPath());
        EXPECT_EQ(log.find("ERROR"), std::string::npos) << log;
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));

        chosen = path;
        ZentarBaseDoc* opened = OpenedAgain(frame, tmpl);
        ASSERT_NE(opened, nullptr);
        TqlVariant type;
        ASSERT_EQ(opened->GetRegistry()->GetAttribute(k.item, ATTR_cvxValue, type), S_OK);
        EXPECT_EQ(static_cast<long>(type), k.value);
        ASSERT_TRUE(menus::Choose(frame, "&File", "&Close"));
    }
    EXPECT_EQ(Unexpected(boxes), "");
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete frame;
}

// An XML project of each register-mapped kind, every value its file keeps
// edited, is saved with File > Save As, closed with File > Close and opened
// with File > Open: the whole registry comes back as it was saved.
TEST(ProjectRoundTrip, AnEditedXmlProjectSavedAsThroughTheMenuKeepsEveryValue) {
    struct XmlKind {
        const char* newName;
        UINT templateId;
        const char* ext;
    };
    const XmlKind kinds[] = {
        {"Wyb Setup", 3314, ".ex"},  {"Wyi Setup", 3315, ".ex"},           {"WyiDn Setup", 3316, ".ex"},
        {"Ovm Setup", 3323, ".ex"},  {"Ovm with Kor-2 Setup", 3324, ".ex"}, {"Vyx-B Setup", 3318, ".vyx"},
        {"Vyx-I Setup", 3319, ".vyx"},
    };
    App();
    TempHome home;
    home.WriteIni("[General]\nM1=0\nM2=0\nM3=0\n");  // the older drives are hidden by default
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::string chosen, savePath;
    AServerApp app(OpeningChosen("CaldxXmlSaveAs-", chosen));
    ASSERT_TRUE(app.InitInstance({}));
    int dialogs = 0;
    CZentarFileSave::SetAnswerer([&](CZentarFileSave& dlg) {
        ++dialogs;
        dlg.Answer(savePath, FALSE);
        return true;
    });
    for (const XmlKind& k : kinds) {
        SCOPED_TRACE(k.newName);
        QdMultiDocTemplate* tmpl = FindTemplate(app, k.templateId);
        ASSERT_NE(tmpl, nullptr);
        ZentarBaseDoc* made = NewProjectThroughMenu(app, tmpl, QString::fromLatin1(k.newName));
        ASSERT_NE(made, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return app.Frame()->GetMenuId() == k.templateId; }));
        ASSERT_TRUE(made->_SetAddress(6));
        CoRegistry& reg = made->GetCoRegistry();
        EXPECT_GT(wholetransfer::EditEveryFileValue(reg), 100);
        const std::vector<wholetransfer::Kept> saved = wholetransfer::AllValues(reg);

        savePath = home.File(std::string("edited_") + std::to_string(k.templateId) + k.ext);
        std::filesystem::remove(savePath);
        dialogs = 0;
        ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "Save &As..."));
        EXPECT_EQ(dialogs, 1);
        ASSERT_TRUE(std::filesystem::exists(savePath));
        EXPECT_EQ(made->GetPathName(), savePath);
        EXPECT_FALSE(made->IsModified());
        ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "&Close"));
        ASSERT_TRUE(ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return tmpl->GetDocuments().empty();
        })) << Unexpected(boxes);

        chosen = savePath;
        ASSERT_TRUE(menus::Choose(app.Frame(), "&File", "&Open..."));
        ASSERT_EQ(tmpl->GetDocuments().size(), 1u);
        auto* reopened = dynamic_cast<ZentarBaseDoc*>(tmpl->GetDocuments().front());
        ASSERT_NE(reopened, nullptr);
        EXPECT_FALSE(reopened->IsModified());
        const std::vector<std::string> lost = wholetransfer::AllDifferences(saved, reopened->GetCoRegistry());
        std::string text;
        for (const std::string& l : lost) text += l + "\n";
        EXPECT_TRUE(lost.empty()) << lost.size() << " of " << saved.size() << " values differ:\n" << text;
        EXPECT_EQ(Unexpected(boxes), "");
        reopened->OnCloseDocument();
        std::filesystem::remove(savePath);
    }
    CZentarFileSave::SetAnswerer({});
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace
