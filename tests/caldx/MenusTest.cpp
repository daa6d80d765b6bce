// The program's menus as a new user meets them, offscreen: each project
// kind brings its own menu (and the program's menu comes back when the last
// project closes), every entry reaches a handler, greyed commands never run
// from a menu, a toolbar button or a key, File > Save, Save As and Close
// keep the project and ask before anything is lost, File > Print prints
// the project report, and the Window menu lists the open projects.
#include "tests/appframe/PdfText.h"
#include "appframe/AppframeTest.h"
#include "appframe/MainFrame.h"
#include "appframe/QdMultiDocTemplate.h"
#include "caldx/AServerApp.h"
#include "corelib/CCmdUI.h"
#include "corelib/IRegistry.h"
#include "corelib/TqlWinRegistry.h"
#include "platform/gui/qtext.h"
#include "platform/gui/CRecentFileList.h"
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "projmodel/diag/UApp3Graph.h"
#include "projmodel/diag/vmGraph.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/caldx/MenuDriver.h"
#include "tests/caldx/NewDialog.h"
#include "tests/caldx/PageEdits.h"
#include "tests/registry/LiveValues.h"
#include "tests/registry/WholeTransfer.h"
#include "tests/caldx/UserHands.h"
#include "projmodel/UApp3CommonInstances.h"
#include "projmodel/UAppCommonInstance.h"
#include "tests/platform/qt_app.h"
#include "tests/platform/modal.h"
#include "tests/zentar/SimFamilyDoc.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "viewkit/editors/CDlgToolBar.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "viewkit/editors/CoSvcToolBarCtrl.h"
#include "corelib/TqlWinRegistry.h"
#include "projmodel/programs/UApp3ProgramBase.h"
#include "projmodel/programs/UApp3ProgramBaseCollection.h"
#include "viewkit/IViewkit.h"
#include "viewkit/SvcIpAddressEdit.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "viewkit/editors/CoSvcObjEditCtrl.h"
#include "zentar/CZentarFileSave.h"
#include "zentar/ZentarImportFileDlg.h"
#include "zentar/ZentarView.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "platform/resmodule.h"
#include <QLabel>
#include "platform/gui/ImageStrip.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QCompleter>
#include <QContextMenuEvent>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QMenu>
#include <QPrinter>
#include <QRegularExpression>
#include <QTimer>
#include <QSplitter>
#include <QTabBar>
#include <QToolBar>
#include <QTreeView>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QtTest/QTest>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <unistd.h>

using namespace aft;
using namespace menus;

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}




class MenusTest : public ::testing::Test {
protected:
    void SetUp() override {
        App();
        for (const char* f : {"stdmotor.ddf", "rkstdmotor.ddf", "motor.ddf", "rkmotor.ddf", "vyxstdmotor.ddf"})
            std::ofstream(home.File(f)) << "[Definition]\nrevision=0x4132\nserial=1000\nnameCount=0\n";
        m_previous = plat::SetMessageBoxAnswerer([this](const plat::MessageBoxRequest& r) {
            boxes.push_back(r.text);
            if (r.text.rfind("Save changes to ", 0) == 0) return saveAnswer;
            return (r.type & 0xF) == MB_YESNO ? IDYES : IDOK;
        });
        AServerApp::Environment env;
        env.instanceName = "CaldxMenusTest-" + std::to_string(getpid()) + "-" +
                           ::testing::UnitTest::GetInstance()->current_test_info()->name();
        env.askOpenFile = [this](QWidget*, const std::vector<std::string>&, std::string& path) {
            path = openPath;
            return !path.empty();
        };
        app = std::make_unique<AServerApp>(env);
        ASSERT_TRUE(app->InitInstance({}));
        frame = app->Frame();
        CZentarFileSave::SetAnswerer([this](CZentarFileSave& dlg) {
            ++saveDialogs;
            if (savePath.empty()) return false;
            dlg.Answer(savePath, FALSE);
            return true;
        });
    }
    void TearDown() override {
        CZentarFileSave::SetAnswerer({});
        saveAnswer = IDNO;
        if (app) {
            app->CloseAllDocuments(TRUE);
            app->ExitInstance();
        }
        delete frame;
        app.reset();
        plat::SetMessageBoxAnswerer(m_previous);
    }
    QdMultiDocTemplate* Template(UINT id) { return FindTemplate(*app, id); }
    template <size_t N>
    void SetUpOnItsPagesSavedClosedAndOpened(UINT kind, const pageedits::PageKind (&pages)[N], const std::string& file);
    // A new project of the kind, its window active and its menu shown.
    ZentarBaseDoc* NewProject(UINT id) {
        QdMultiDocTemplate* t = Template(id);
        EXPECT_NE(t, nullptr) << id;
        if (!t) return nullptr;
        auto* doc = dynamic_cast<ZentarBaseDoc*>(t->OpenDocumentFile(nullptr));
        EXPECT_NE(doc, nullptr) << id;
        EXPECT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == id; })) << id << " shows " << frame->GetMenuId();
        return doc;
    }
    // A new Kor-3 project's motion program made with the toolbar's New
    // Program, Motion Programs chosen in its tree: the project's view, once
    // the program's page is loaded; null (and a test failure) when none came.
    ZentarView* NewProgramShown(ZentarBaseDoc*& doc) {
        doc = NewProject(3290);
        auto* view = doc ? dynamic_cast<ZentarView*>(doc->GetFirstView()) : nullptr;
        EXPECT_NE(view, nullptr);
        if (!view || !hands::ClickNode(view, QStringLiteral("Motion Programs")) ||
            !hands::ClickToolbar(frame, QStringLiteral("New Program")))
            return nullptr;
        const bool shown = ProcessUntil([&] {
            UAppNodeBase* current = doc->GetUApp()->GetUappCurrent();
            QWidget* page = view->GetSoftView() ? view->GetSoftView()->GetWindow() : nullptr;
            return current && current->GetNodeID() == UAppNodeBase::idProgram && doc->GetUApp()->GetBvmCurrent() &&
                   doc->GetUApp()->GetBvmCurrent()->IsDialogLoaded() && page && page->findChild<CoSvcObjEditCtrl*>();
        });
        EXPECT_TRUE(shown) << "no program page came: " << ::testing::PrintToString(boxes);
        return shown ? view : nullptr;
    }
    // The shown window of that title (the editor's pickers); null when none.
    static QWidget* ShownWindow(const QString& title) {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowTitle() == title) return w;
        return nullptr;
    }
    bool Open(const std::string& path) {
        openPath = path;
        return Choose(frame, "&File", "&Open...");
    }
    size_t OpenProjects() const { return frame->MdiArea()->subWindowList().size(); }
    // File > Save of the project of the kind into `file` of the home
    // folder, File > Close and File > Open of it: the project opened again,
    // alone, with its menu shown; null when any step fails.
    ZentarBaseDoc* SavedClosedAndOpened(UINT kind, const std::string& file) {
        const std::string path = home.File(file);
        std::filesystem::remove(path);
        savePath = path;
        EXPECT_TRUE(Choose(frame, "&File", "&Save"));
        EXPECT_TRUE(std::filesystem::exists(path)) << path;
        if (!std::filesystem::exists(path) || !Choose(frame, "&File", "&Close")) return nullptr;
        openPath = path;
        ZentarBaseDoc* reopened = OpenedAgain(frame, Template(kind));
        const bool shown = reopened && ProcessUntil([&] { return OpenProjects() == 1 && frame->GetMenuId() == kind; });
        EXPECT_TRUE(shown) << "the project of " << file << " is not open with its menu shown";
        return shown ? reopened : nullptr;
    }
    // The name of the project's user program, as its page changes it (the
    // description data does not mark the program items as kept: the test does).
    static void Change(ZentarBaseDoc& doc, const std::string& name) {
        CoRegistry& reg = doc.GetCoRegistry();
        TqlVariant size;
        ASSERT_EQ(reg.GetAttribute("Program.TableSize", ATTR_cvxValue, size), S_OK);
        if (static_cast<long>(size) == 0) {
            ASSERT_EQ(reg._CreateProgramInstances(0x500A, 1), S_OK);
        }
        TqlVariant v(name.c_str());
        ASSERT_EQ(reg.SetAttribute("Program.0.Name", ATTR_cvxValue, v), S_OK);
    }
    static std::string Value(ZentarBaseDoc& doc) {
        TqlVariant v;
        if (doc.GetCoRegistry().GetAttribute("Program.0.Name", ATTR_cvxValue, v) != S_OK) return "<none>";
        std::string text = v.GetText();
        return text.erase(text.find_last_not_of(' ') + 1);
    }
    // The closed projects' windows are gone once the event loop has run.
    bool AllClosed() {
        return ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return OpenProjects() == 0 && Template(3290)->GetDocuments().empty();
        });
    }
    int Asked() const {
        return static_cast<int>(std::count_if(boxes.begin(), boxes.end(),
                                              [](const std::string& b) { return b.rfind("Save changes to ", 0) == 0; }));
    }

    TempHome home;
    std::vector<std::string> boxes;
    int saveAnswer = IDNO;
    std::string openPath;
    std::string savePath;
    int saveDialogs = 0;
    std::unique_ptr<AServerApp> app;
    MainFrame* frame = nullptr;
    plat::MessageBoxAnswerer m_previous;
};

// File > Import of a register-mapped kind merges the chosen project of its
// kin into the open one: its values come in, the project keeps its drive
// type and is marked as changed; a cancelled file choice merges nothing.
TEST_F(MenusTest, ARegisterMappedKindImportsItsKinsProjectFromItsMenu) {
    static RegistryIdType kShunt[] = {0x50A9, 0x20F8, 0};  // Setup.ShuntResistance
    ZentarBaseDoc* doc = NewProject(3319);
    ASSERT_NE(doc, nullptr);
    TqlVariant kept(330);
    ASSERT_EQ(doc->GetRegistry()->SetAttribute(kShunt, ATTR_cvxValue, kept), S_OK);
    const std::string source = home.File("kin.vyx");
    // Written aside, as another project: not the open one's file, and not
    // among the recent files.
    ASSERT_TRUE(doc->OnSaveDocument(source.c_str()));
    TqlVariant changed(100);
    ASSERT_EQ(doc->GetRegistry()->SetAttribute(kShunt, ATTR_cvxValue, changed), S_OK);
    std::string chosen;
    std::string filter;
    auto previous = ZentarImportFileDlg::SetAnswerer([&](ZentarImportFileDlg& dlg) {
        filter = dlg.GetDesktopFilter();
        dlg.Answer(chosen);
        return !chosen.empty();
    });
    const auto shunt = [&] {
        TqlVariant v;
        EXPECT_EQ(doc->GetRegistry()->GetAttribute(kShunt, ATTR_cvxValue, v), S_OK);
        return static_cast<long>(v);
    };
    ASSERT_TRUE(Choose(frame, "&File", "&Import>Ex (Wyi) File"));
    EXPECT_EQ(filter, "Vyxel Ex files (*.ex);;All Files (*.*)");
    EXPECT_EQ(shunt(), 100);

    chosen = source;
    boxes.clear();
    ASSERT_TRUE(Choose(frame, "&File", "&Import>Vyx (Vyx-IDN) file"));
    EXPECT_EQ(filter, "Vyxel Vyx files (*.vyx);;All Files (*.*)");
    EXPECT_EQ(shunt(), 330);
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), "Do you wish to Restore the original Motor Type?"), boxes.end());
    EXPECT_EQ(doc->GetRegistryType(), 14);
    EXPECT_TRUE(doc->IsProjectModified());
    ZentarImportFileDlg::SetAnswerer(previous);
}

// File > Import of a file that gives a parameter twice with two values: the
// later value is merged, the loss of the earlier is a line of the log beside
// the file, and the box after the merge names that log.
TEST_F(MenusTest, AnImportThatLosesAValueSaysSoInTheLogAndItsBox) {
    static RegistryIdType kShunt[] = {0x50A9, 0x20F8, 0};  // Setup.ShuntResistance
    ZentarBaseDoc* doc = NewProject(3319);
    ASSERT_NE(doc, nullptr);
    TqlVariant kept(330);
    ASSERT_EQ(doc->GetRegistry()->SetAttribute(kShunt, ATTR_cvxValue, kept), S_OK);
    const std::string source = home.File("twice.vyx");
    ASSERT_TRUE(doc->OnSaveDocument(source.c_str()));
    std::string text;
    {
        std::ifstream in(source);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    std::smatch parm;
    ASSERT_TRUE(std::regex_search(text, parm, std::regex("<Parm name=\"(Setup\\.ShuntResistance)\">([^<]*)</Parm>")));
    const std::string value = parm[2];
    const size_t after = static_cast<size_t>(parm.position(0) + parm.length(0));
    text.insert(after, "<Parm name=\"Setup.ShuntResistance\">1" + value + "</Parm>");
    std::ofstream(source, std::ios::trunc) << text;
    auto previous = ZentarImportFileDlg::SetAnswerer([&](ZentarImportFileDlg& dlg) {
        dlg.Answer(source);
        return true;
    });
    boxes.clear();
    ASSERT_TRUE(Choose(frame, "&File", "&Import>Vyx (Vyx-IDN) file"));
    ZentarImportFileDlg::SetAnswerer(previous);
    const std::string log = source + ".log";
    const std::string told = "Errors reported in decoding \"" + source + "\"\n See errors in file: \"" + log + "\"";
    EXPECT_NE(std::find(boxes.begin(), boxes.end(), told), boxes.end()) << ::testing::PrintToString(boxes);
    std::ifstream in(log);
    const std::string logged((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_NE(logged.find("Parameter given again with another value, the later value is kept: [Setup.ShuntResistance=1" +
                          value + "]"),
              std::string::npos)
        << logged;
    TqlVariant v;
    ASSERT_EQ(doc->GetRegistry()->GetAttribute(kShunt, ATTR_cvxValue, v), S_OK);
    EXPECT_NE(static_cast<long>(v), 330);
}

// Each kind's menu: the file commands with its own imports, the device
// commands, and for the option modules their drive menu. The program's
// menu returns with the last project closed.
TEST_F(MenusTest, EachKindShowsItsOwnMenuAndTheProgramsMenuReturns) {
    EXPECT_EQ(frame->GetMenuId(), 2800u);
    struct Case {
        UINT kind;
        std::vector<std::string> imports;
        bool driveMenu;
    } cases[] = {
        {3290, {"Kor4 File", "Vro File", "VyxP File"}, false},
        {3296, {"Kor3/Kor4 File", "Vro File", "VyxP File"}, false},
        {3321, {"Kor3 File", "Kor4 File", "Vro File"}, false},
        {3303, {"Kor3 File", "Kor4 File", "VyxP File", "Pellor X-Base (VroB File)", "Pellor X-Vireo (VroE File)"}, true},
        {3326, {"Kor3 File", "Kor4 File", "VyxP File", "Ostrel Rk (Vro File)", "Pellor X-Vireo (VroE File)"}, true},
        {3327, {"Kor3 File", "Kor4 File", "VyxP File", "Ostrel Rk (Vro File)", "Pellor X-Base (VroB File)"}, true},
        {3319, {"Ex (Wyi) File", "Vyx (Vyx-IDN) file"}, false},
        {3323, {"Vyx (Vyx-B) file", "Ex (Wyb) file"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        ZentarBaseDoc* doc = NewProject(c.kind);
        ASSERT_NE(doc, nullptr);
        std::vector<std::string> bar;
        for (QAction* a : frame->menuBar()->actions()) bar.push_back(a->text().toStdString());
        EXPECT_EQ(bar, (std::vector<std::string>{"&File", "&Device", "&Options", "&Tools", "&View", "&Window", "&Help"}));
        EXPECT_EQ(Texts(Popup(frame, "&File")),
                  (std::vector<std::string>{"&New", "&Open...", "&Close", "-", "&Save", "Save &As...", "-", "&Import >",
                                            "-", "&Print...", "P&rint Setup...", "-", "R&ecent File", "-", "E&xit"}));
        QAction* import = Entry(frame, "&File", "&Import");
        ASSERT_TRUE(import && import->menu());
        EXPECT_EQ(Texts(import->menu()), c.imports);
        // Every import of the kind is offered.
        for (const std::string& i : c.imports) EXPECT_TRUE(Enabled(frame, "&File", "&Import>" + i)) << i;
        EXPECT_EQ(Texts(Popup(frame, "&Device")),
                  (std::vector<std::string>{"Down&load", "U&pload Drive", "Upload &NVM", "&Update Drive", "-",
                                            "Re&connect", "&Disconnect", "Pat&h Change", "Launch Device &Scanner...",
                                            "-", "Reboo&t Drive", "Change &Address...", "Change &Baud Rate...", "-",
                                            "Con&vert"}));
        if (c.kind == 3319) {
            // A register-mapped kind imports its kin's projects.
            emit import->menu()->aboutToShow();
            import->menu()->adjustSize();
            Shot(import->menu(), "menu_3319_File_Import.png");
        }
        EXPECT_EQ(Entry(frame, "&Tools", "Drive Menu...") != nullptr, c.driveMenu);
        EXPECT_EQ(Popup(frame, "&File")->actions()[4]->shortcut(), QKeySequence(QStringLiteral("Ctrl+S")));
        // The kind's toolbar buttons are named in words, as their menu
        // entries are (the tree's button: Show Navigation Tree).
        auto* toolbar = frame->findChild<QToolBar*>(QStringLiteral("AFX_IDW_TOOLBAR"));
        ASSERT_NE(toolbar, nullptr);
        QAction* treeButton = nullptr;
        EXPECT_TRUE(ProcessUntil([&] {
            treeButton = nullptr;
            for (QAction* a : toolbar->actions())
                if (a->data().toUInt() == 14479u) treeButton = a;
            return treeButton != nullptr;
        }));
        if (treeButton) EXPECT_EQ(treeButton->text().toStdString(), "Show Navigation Tree");
        for (QAction* a : toolbar->actions())
            if (!a->isSeparator())
                EXPECT_FALSE(QRegularExpression(QStringLiteral("^([A-Z][a-z]+){2,}$")).match(a->text()).hasMatch())
                    << "a button named " << a->text().toStdString();
        if (c.kind == 3290 || c.kind == 3303) {
            for (const char* popup : {"&File", "&Device", "&Options", "&Tools", "&View", "&Window", "&Help"}) {
                QMenu* menu = Popup(frame, popup);
                emit menu->aboutToShow();
                menu->adjustSize();
                std::string name = popup;
                name.erase(std::remove(name.begin(), name.end(), '&'), name.end());
                Shot(menu, "menu_" + std::to_string(c.kind) + "_" + name + ".png");
            }
        }
        doc->OnCloseDocument();
        EXPECT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == 2800u; })) << frame->GetMenuId();
    }
    EXPECT_EQ(Popup(frame, "&Window"), nullptr);
    EXPECT_NE(Entry(frame, "&Options", "Co&mmunications..."), nullptr);
    EXPECT_NE(Entry(frame, "&Help", "View &Manuals..."), nullptr);
}

// Every entry of a kind's menu and every button of its toolbar reaches a
// handler; every command of the documents' maps is on a menu, the toolbar
// or a key.
TEST_F(MenusTest, EveryEntryReachesAHandlerAndEveryCommandHasAnEntry) {
    for (UINT kind : {3290u, 3303u}) {
        SCOPED_TRACE(kind);
        ZentarBaseDoc* doc = NewProject(kind);
        ASSERT_NE(doc, nullptr);
        std::vector<UINT> ids;
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu()) CommandIds(a->menu(), ids);
        for (UINT id : ids)
            if (id != 57616) {
                EXPECT_TRUE(frame->IsCommandHandled(id)) << "menu command " << id;
            }
        const std::vector<UINT> buttons = frame->GetToolbarCommands();
        ASSERT_FALSE(buttons.empty());
        std::vector<UINT> reached = ids;
        reached.insert(reached.end(), buttons.begin(), buttons.end());
        for (UINT key : {0xE100u, 0xE101u, 0xE103u, 0xE107u, 0xE150u, 0xE151u, 57670u, 57669u}) reached.push_back(key);
        const std::vector<UINT> commands = {14002, 14003, 14004, 14011, 14012, 14014, 14440, 14478, 14514, 14566,
                                            16851, 16852, 16854, 16855, 16856, 16857, 14479, 14647, 57602, 57603,
                                            57604, 57607, 57606, 15608, 14015, 14562, 14019, 57664, 57668};
        for (UINT id : commands)
            EXPECT_NE(std::find(reached.begin(), reached.end(), id), reached.end()) << "command " << id << " unreachable";
        if (kind == 3303) {
            EXPECT_NE(std::find(ids.begin(), ids.end(), 14535u), ids.end());
        }
        doc->OnCloseDocument();
    }
}

// Every key a menu entry shows runs the entry's command while the command is
// enabled, also with no project open (Ctrl+N, Ctrl+O); the keys of a
// project's commands are tried with Save below.
TEST_F(MenusTest, EveryKeyShownInAMenuRunsItsCommand) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == frame; }));
    auto keyed = [&] {
        std::vector<QAction*> out;
        std::function<void(QMenu*)> walk = [&](QMenu* m) {
            for (QAction* a : m->actions()) {
                if (a->menu()) walk(a->menu());
                else if (!a->shortcut().isEmpty() && a->property("cmdId").isValid()) out.push_back(a);
            }
        };
        for (QAction* a : frame->menuBar()->actions())
            if (a->menu()) walk(a->menu());
        return out;
    };
    const std::vector<QAction*> actions = keyed();
    bool sawNew = false;
    for (QAction* a : actions) {
        const UINT id = a->property("cmdId").toUInt();
        if (!frame->IsCommandEnabled(id)) continue;
        sawNew |= id == ID_FILE_NEW;
        int ran = 0;
        frame->SetCommandHandler(id, [&ran] { ++ran; });
        const QKeyCombination key = a->shortcut()[0];
        QTest::keyClick(frame, key.key(), key.keyboardModifiers());
        EXPECT_EQ(ran, 1) << a->text().toStdString() << " " << a->shortcut().toString().toStdString();
    }
    EXPECT_TRUE(sawNew);
    // A menu opened and closed leaves the keyboard on the menu bar: the keys
    // still run their commands once each, and no key has two owners.
    for (const auto& [key, id] : {std::pair{QKeyCombination(Qt::CTRL | Qt::Key_N), UINT(ID_FILE_NEW)},
                                  std::pair{QKeyCombination(Qt::CTRL | Qt::Key_O), UINT(ID_FILE_OPEN)}}) {
        int ran = 0;
        frame->SetCommandHandler(id, [&ran] { ++ran; });
        frame->menuBar()->setFocus(Qt::OtherFocusReason);
        ASSERT_TRUE(ProcessUntil([&] { return QApplication::focusWidget() == frame->menuBar(); }));
        QTest::keyClick(frame->menuBar(), key.key(), key.keyboardModifiers());
        EXPECT_EQ(ran, 1) << QKeySequence(key).toString().toStdString() << " with the menu bar focused";
    }
}

// Offline, the commands that need the device are greyed on the menu and on
// the toolbar, and neither a menu, a button nor a key runs them; a running
// transfer and secure mode grey what they name.
TEST_F(MenusTest, GreyedCommandsNeverRun) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    ASSERT_FALSE(doc->IsConnected());
    struct Case {
        const char* entry;
        UINT id;
        bool offline;
    } cases[] = {
        {"&Disconnect", 14012, false},   {"Upload &NVM", 14566, false}, {"&Update Drive", 14478, false},
        {"Reboo&t Drive", 14004, false}, {"Change &Address...", 14002, false},
        {"Change &Baud Rate...", 14003, false}, {"Re&connect", 16855, false},  // no path yet
        {"U&pload Drive", 14440, true},  {"Down&load", 14014, true},     {"Pat&h Change", 16856, true},
    };
    frame->OnTimer(1);  // the toolbar follows the rules on the tick
    for (const Case& c : cases) {
        SCOPED_TRACE(c.entry);
        EXPECT_EQ(Enabled(frame, "&Device", c.entry), c.offline);
        EXPECT_EQ(frame->IsCommandEnabled(c.id), c.offline);
        for (QAction* b : frame->ToolBar()->actions())
            if (b->data().isValid() && b->data().toUInt() == c.id) {
                EXPECT_EQ(b->isEnabled(), c.offline);
            }
    }
    // A greyed command sent anyway (a key, a stale button) does nothing.
    boxes.clear();
    for (UINT id : {14004u, 14002u, 14003u, 14012u, 14566u}) frame->SendCommand(id);
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    // Upload All belongs to the program's menu, not to a project's.
    EXPECT_FALSE(frame->IsCommandEnabled(14011));

    {
        // Busy: a transfer of the project runs.
        ZentarBaseDoc::TransferScope busy(*doc);
        ASSERT_TRUE(busy.Acquired());
        EXPECT_FALSE(Enabled(frame, "&Device", "Down&load"));
        EXPECT_FALSE(Enabled(frame, "&File", "&Save"));
        EXPECT_FALSE(Enabled(frame, "&File", "Save &As..."));
        saveDialogs = 0;
        frame->SendCommand(0xE104);
        EXPECT_EQ(saveDialogs, 0);
    }
    EXPECT_TRUE(Enabled(frame, "&Device", "Down&load"));
    EXPECT_TRUE(Enabled(frame, "&File", "&Save"));

    // Secure mode: the protected copy is never saved in the clear.
    doc->SetIgnoreSecureTest(TRUE);
    EXPECT_FALSE(Enabled(frame, "&File", "&Save"));
    doc->SetIgnoreSecureTest(FALSE);
    EXPECT_TRUE(Enabled(frame, "&File", "&Save"));
}

// Save As names the file, Save writes it again without asking, Close and
// the program's own close ask about changes: Cancel keeps the project, Yes
// saves it, No lets it go. What was saved opens again equal.
TEST_F(MenusTest, SaveSaveAsAndCloseKeepTheProject) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    const std::string before = "Axis";
    const std::string path = home.File("axis-menus.kor3");
    std::filesystem::remove(path);

    // A new project has no file: Save asks for one (cancelled here).
    savePath.clear();
    ASSERT_TRUE(Choose(frame, "&File", "&Save"));
    EXPECT_EQ(saveDialogs, 1);
    EXPECT_FALSE(std::filesystem::exists(path));

    Change(*doc, before + "1");
    // Close asks; Cancel keeps it open, changes and all.
    saveAnswer = IDCANCEL;
    ASSERT_TRUE(Choose(frame, "&File", "&Close"));
    QApplication::processEvents();
    EXPECT_EQ(Asked(), 1);
    ASSERT_EQ(OpenProjects(), 1u);
    EXPECT_EQ(Value(*doc), before + "1");

    savePath = path;
    ASSERT_TRUE(Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(path));
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_FALSE(doc->IsProjectModified());
    const std::string first = ReadAll(path);

    // A save that cannot be written says so and leaves the file as it was.
    Change(*doc, before + "2");
    savePath = home.File("no such folder/axis.kor3");
    boxes.clear();
    ASSERT_TRUE(Choose(frame, "&File", "Save &As..."));
    ASSERT_FALSE(boxes.empty());
    EXPECT_NE(boxes.back().find("Unable to write"), std::string::npos) << boxes.back();
    EXPECT_EQ(ReadAll(path), first);
    EXPECT_EQ(doc->GetPathName(), path);
    EXPECT_TRUE(doc->IsProjectModified());

    // Ctrl+S: the project's own file, no dialog.
    saveDialogs = 0;
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == frame; }));
    QTest::keyClick(frame, Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(saveDialogs, 0);
    EXPECT_FALSE(doc->IsProjectModified());
    EXPECT_NE(ReadAll(path), first);

    // The program's close: Cancel keeps everything open.
    Change(*doc, before + "3");
    saveAnswer = IDCANCEL;
    EXPECT_FALSE(frame->close());
    ASSERT_EQ(OpenProjects(), 1u);
    // Close with Yes saves, then the project goes.
    saveAnswer = IDYES;
    const int asked = Asked();
    ASSERT_TRUE(Choose(frame, "&File", "&Close"));
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(Asked(), asked + 1);

    // A project saved through the menu opens again from it and is written
    // back byte for byte.
    ZentarBaseDoc* plain = NewProject(3290);
    ASSERT_NE(plain, nullptr);
    // A name typed with another kind's extension (".ex" is that of the XML
    // projects) keeps this kind's own, by which File > Open knows it.
    savePath = home.File("axis-plain.ex");
    const std::string saved = savePath + ".KOR3";
    ASSERT_TRUE(Choose(frame, "&File", "Save &As..."));
    ASSERT_TRUE(std::filesystem::exists(saved));
    EXPECT_FALSE(std::filesystem::exists(savePath));
    ASSERT_TRUE(Choose(frame, "&File", "&Close"));
    ASSERT_TRUE(AllClosed());
    ASSERT_TRUE(Open(saved));
    ASSERT_TRUE(ProcessUntil([&] { return OpenProjects() == 1 && frame->GetMenuId() == 3290u; }))
        << OpenProjects() << " " << frame->GetMenuId() << " " << (boxes.empty() ? "" : boxes.back());
    auto* reopened = dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc());
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->GetPathName(), saved);
    EXPECT_FALSE(reopened->IsProjectModified());
    // Saved again under its name in another folder, it is the same file
    // (the project keeps its file name, not its folder, for the drive).
    std::filesystem::create_directories(home.File("again"));
    savePath = home.File("again/axis-plain.ex.KOR3");
    ASSERT_TRUE(Choose(frame, "&File", "Save &As..."));
    EXPECT_TRUE(ReadAll(savePath) == ReadAll(saved));
    // Opened twice, by two spellings of its path: the recent files hold it once.
    const std::string cwd = std::filesystem::current_path().string();
    std::filesystem::current_path(home.Shared());
    app->AddToRecentFileList("./axis-plain.kor3");
    std::filesystem::current_path(cwd);
    const auto& files = app->GetRecentFileList()->Files();
    EXPECT_EQ(std::count(files.begin(), files.end(), saved), 1) << files.front();
    // An unchanged project closes without a question.
    const int asked2 = Asked();
    ASSERT_TRUE(Choose(frame, "&File", "&Close"));
    EXPECT_TRUE(AllClosed());
    EXPECT_EQ(Asked(), asked2);
}

// A project set up on its pages: on each page of its tree one value is
// changed through the page's own controls (every kind of page the table
// names among them), File > Save writes the project, File > Close closes it
// and File > Open brings it back with every value of the whole registry as
// it was saved, parameter by parameter. The file's name carries the kind's
// own extension.
template <size_t N>
void MenusTest::SetUpOnItsPagesSavedClosedAndOpened(UINT kind, const pageedits::PageKind (&pages)[N],
                                                   const std::string& file) {
    frame->resize(1100, 800);
    ZentarBaseDoc* doc = NewProject(kind);
    ASSERT_NE(doc, nullptr);
    CoRegistry& reg = doc->GetCoRegistry();
    const std::vector<std::string> edited = pageedits::EditOnEveryPage(*doc);
    std::string list;
    for (const std::string& e : edited) list += e + "\n";
    EXPECT_EQ(pageedits::NotEdited(edited, pages), "") << "edited:\n" << list;
    // A change of this session is kept: the project asks to be saved.
    EXPECT_TRUE(doc->IsProjectModified());

    const std::string path = home.File(file);
    std::filesystem::remove(path);
    savePath = path;
    ASSERT_TRUE(Choose(frame, "&File", "&Save"));
    ASSERT_TRUE(std::filesystem::exists(path)) << (boxes.empty() ? "" : boxes.back());
    EXPECT_FALSE(doc->IsProjectModified());
    // Every value of the registry, whether it travels to the drive or not.
    const std::vector<wholetransfer::Kept> saved = wholetransfer::AllValues(reg);
    EXPECT_GT(std::count_if(saved.begin(), saved.end(), [](const wholetransfer::Kept& k) { return k.travels; }), 300);
    const int asked = Asked();
    ASSERT_TRUE(Choose(frame, "&File", "&Close"));
    ASSERT_TRUE(AllClosed());
    EXPECT_EQ(Asked(), asked);
    ASSERT_TRUE(Open(path));
    ASSERT_TRUE(ProcessUntil([&] { return OpenProjects() == 1 && frame->GetMenuId() == kind; }));
    auto* reopened = dynamic_cast<ZentarBaseDoc*>(frame->GetActiveQdDoc());
    ASSERT_NE(reopened, nullptr);
    // What the project does not keep: the working values that the pages of
    // what does not travel write themselves when shown, and the commands and
    // live readings, which never travel.
    EXPECT_EQ(livevalues::WithoutLiveValues(wholetransfer::DifferencesBut(
                  saved, reopened->GetCoRegistry(),
                  {{"FaultLog.ClearLog", "the fault log page's command, given live"},
                   {"Capture.", "the capture page's working table of the live position capture"},
                   {"Graph.CaptureData", "the chart page's captured samples, read live"},
                   {"Graph.CapturePage", "the page of the capture being read, given live"},
                   {"Graph.TriggerState", "the chart page's Run and Stop, given live"},
                   {"Graph.TriggerState2", "the state of the capture the drive reports"},
                   {"Graph.cvxBufferSizePercent", "worked out by the chart page when it is shown"},
                   {"Graph.cvxTriggerLocation", "worked out by the chart page when it is shown"},
                   {"Graph.cvxSamplePeriod", "worked out by the chart page when it is shown"}})),
              "")
        << "edited:\n" << list;
}

TEST_F(MenusTest, AProjectSetUpOnItsPagesKeepsTheValuesThroughSaveCloseAndOpen) {
    SetUpOnItsPagesSavedClosedAndOpened(3290, pageedits::kKor3PageKinds, "pages.kor3");
}

// The Kor-3's fieldbus variants the same way, each with the pages of its
// own fieldbus; the Ethernet variant's drive type has the torque mode too.
TEST_F(MenusTest, AKor3DeviceNetProjectSetUpOnItsPagesKeepsTheValuesThroughSaveCloseAndOpen) {
    const pageedits::PageKind pages[] = {{"fieldbus map", "Modbus"}, {"fieldbus map", "DeviceNet"}};
    SetUpOnItsPagesSavedClosedAndOpened(3301, pages, "pages-dn.kor3");
}
TEST_F(MenusTest, AKor3ProfibusProjectSetUpOnItsPagesKeepsTheValuesThroughSaveCloseAndOpen) {
    const pageedits::PageKind pages[] = {{"fieldbus map", "Modbus"}, {"fieldbus map", "Profibus"}};
    SetUpOnItsPagesSavedClosedAndOpened(3298, pages, "pages-pb.kor3");
}
TEST_F(MenusTest, AKor3EthernetProjectSetUpOnItsPagesKeepsTheValuesThroughSaveCloseAndOpen) {
    const pageedits::PageKind pages[] = {{"fieldbus map", "Modbus"},
                                         {"fieldbus settings", "Ethernet"},
                                         {"fieldbus settings", "Ethernet HTML"},
                                         {"torque mode", "Torque Mode"}};
    SetUpOnItsPagesSavedClosedAndOpened(3305, pages, "pages-e.kor3");
}

// A Kor-4 project, whose pages are those of a Kor-3's, the same way.
TEST_F(MenusTest, AKor4ProjectSetUpOnItsPagesKeepsTheValuesThroughSaveCloseAndOpen) {
    SetUpOnItsPagesSavedClosedAndOpened(3296, pageedits::kKor3PageKinds, "pages.kor4");
}

// The option module's own pages (its torque mode and the option slots of
// its hardware) the same way.
TEST_F(MenusTest, AnOptionModuleProjectSetUpOnItsPagesKeepsTheValuesThroughSaveCloseAndOpen) {
    SetUpOnItsPagesSavedClosedAndOpened(3303, pageedits::kOptionModulePageKinds, "pages.VRO");
}

// A slave of the Vyx-P's Modbus master set up in the Modbus Master page's
// grid as a user sets it up: two slaves chosen in the page's list, the
// Slaves tab, two clicks on slave 1's IP address cell and the address typed
// into the four fields of the editor that opens, Return on the last. The
// project keeps the address as the dotted text its parameter holds, the
// grid shows it, and File > Save, Close and Open bring it back.
TEST_F(MenusTest, ASlavesIpAddressTypedIntoTheModbusMasterGridIsKept) {
    frame->resize(1100, 800);
    ZentarBaseDoc* doc = NewProject(3321);
    ASSERT_NE(doc, nullptr);
    constexpr int kSlaveCount = 44878, kSlaves = 44859, kIpColumn = 3;
    const char* const kAddress = "MbMaster.1.IpAddress";
    auto shownPage = [](ZentarBaseDoc& d) -> QWidget* {
        auto* view = dynamic_cast<ZentarView*>(d.GetFirstView());
        if (!view || !hands::ClickNode(view, QStringLiteral("Modbus Master"))) return nullptr;
        QWidget* page = view->GetSoftView()->GetWindow();
        for (QTabBar* bar : page->findChildren<QTabBar*>())
            for (int t = 0; t < bar->count(); ++t)
                if (bar->tabText(t) == QStringLiteral("Slaves"))
                    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(t).center());
        QApplication::processEvents();
        return page;
    };
    QWidget* page = shownPage(*doc);
    ASSERT_NE(page, nullptr);
    auto* count = pageedits::ControlIn<QComboBox>(page, kSlaveCount);
    ASSERT_NE(count, nullptr);
    ASSERT_EQ(count->currentText(), QStringLiteral("0"));
    QTest::keyClick(count, Qt::Key_Down);
    QTest::keyClick(count, Qt::Key_Down);
    QApplication::processEvents();
    auto* grid = pageedits::ControlIn<SvcTreeListCtrl>(page, kSlaves);
    ASSERT_NE(grid, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return grid->Model().rowCount() == 2; })) << grid->Model().rowCount();

    const QModelIndex cell = grid->Model().index(1, kIpColumn);
    const QPoint at = grid->visualRect(cell).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    SvcIpAddressEdit* editor = nullptr;
    ASSERT_TRUE(ProcessUntil([&] { return (editor = grid->findChild<SvcIpAddressEdit*>()) && editor->isVisible(); }));
    const char* const parts[] = {"127", "0", "0", "5"};
    for (int f = 0; f < 4; ++f) {
        editor->Field(f)->setFocus();
        editor->Field(f)->selectAll();
        QTest::keyClicks(editor->Field(f), QString::fromUtf8(parts[f]));
    }
    QTest::keyClick(editor->Field(3), Qt::Key_Return);
    QApplication::processEvents();
    TqlVariant typed;
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute(kAddress, ATTR_cvxValue, typed), S_OK);
    // A text is kept blank-padded to its length.
    EXPECT_EQ(QString::fromStdString(typed.GetText()).trimmed(), QStringLiteral("127.0.0.5"));
    EXPECT_TRUE(doc->IsProjectModified());
    // The editor closes once another cell is clicked; the cell shows the address.
    const QModelIndex name = grid->Model().index(0, 1);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(name).center());
    EXPECT_TRUE(ProcessUntil([&] { return grid->Model().index(1, kIpColumn).data().toString() == "127.0.0.5"; }))
        << grid->Model().index(1, kIpColumn).data().toString().toStdString();

    ZentarBaseDoc* reopened = SavedClosedAndOpened(3321, "slaves.VyxP");
    ASSERT_NE(reopened, nullptr);
    TqlVariant kept;
    ASSERT_EQ(reopened->GetCoRegistry().GetAttribute(kAddress, ATTR_cvxValue, kept), S_OK);
    EXPECT_EQ(QString::fromStdString(kept.GetText()).trimmed(), QStringLiteral("127.0.0.5"));
    page = shownPage(*reopened);
    ASSERT_NE(page, nullptr);
    grid = pageedits::ControlIn<SvcTreeListCtrl>(page, kSlaves);
    ASSERT_NE(grid, nullptr);
    EXPECT_TRUE(ProcessUntil([&] { return grid->Model().index(1, kIpColumn).data().toString() == "127.0.0.5"; }));
}

// A Kor-3 Profibus project's node address, as a user meets it on the
// Profibus page: 0 in a new project; the address typed over it is the
// project's, and File > Save, Close and Open bring it back onto the page.
TEST_F(MenusTest, TheProfibusAddressTypedOnItsPageIsKept) {
    frame->resize(1100, 800);
    ZentarBaseDoc* doc = NewProject(3298);
    ASSERT_NE(doc, nullptr);
    const QString address = QStringLiteral("Address");
    auto shownPage = [](ZentarBaseDoc& d) -> ZentarView* {
        auto* view = dynamic_cast<ZentarView*>(d.GetFirstView());
        return view && hands::ClickNode(view, QStringLiteral("Profibus")) ? view : nullptr;
    };
    ZentarView* view = shownPage(*doc);
    ASSERT_NE(view, nullptr);
    QLineEdit* field = hands::Field(view, address);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->text(), QStringLiteral("0"));
    EXPECT_TRUE(field->isEnabled());
    hands::Type(field, QStringLiteral("12"));
    TqlVariant typed;
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("Profibus.Configuration.Address", ATTR_cvxValue, typed), S_OK);
    EXPECT_EQ(QString::fromStdString(typed.GetText()).trimmed(), QStringLiteral("12"));
    EXPECT_TRUE(doc->IsProjectModified());

    ZentarBaseDoc* reopened = SavedClosedAndOpened(3298, "profibus.kor3");
    ASSERT_NE(reopened, nullptr);
    view = shownPage(*reopened);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(hands::Shown(view, address), "12");
}

// File > Print and the toolbar's Print: the print options, then the report
// on the session's printer (a PDF file here).
TEST_F(MenusTest, PrintPrintsTheProjectReport) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    const std::string pdf = home.File("report.pdf");
    // Print Setup: the session's printer writes this file.
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(pdf));
        dlg->accept();
    });
    ASSERT_TRUE(Choose(frame, "&File", "P&rint Setup..."));
    ASSERT_NE(app->Printer(), nullptr);
    ASSERT_EQ(app->Printer()->outputFileName().toStdString(), pdf);

    for (bool fromToolbar : {false, true}) {
        SCOPED_TRACE(fromToolbar ? "toolbar" : "menu");
        std::filesystem::remove(pdf);
        bool options = false, printDialog = false;
        // The printer first, as always, then the report's options.
        OnModal([&](QWidget* print) {
            printDialog = true;
            OnModal([&](QWidget* dlg) {
                options = true;
                Shot(dlg, "print_options.png");
                Click(dlg, IDOK);
            });
            qobject_cast<QDialog*>(print)->accept();
        });
        if (fromToolbar) {
            QAction* button = nullptr;
            for (QAction* b : frame->ToolBar()->actions())
                if (b->data().isValid() && b->data().toUInt() == 0xE107) button = b;
            ASSERT_NE(button, nullptr);
            frame->OnTimer(1);
            ASSERT_TRUE(button->isEnabled());
            button->trigger();
        } else {
            ASSERT_TRUE(Choose(frame, "&File", "&Print..."));
        }
        EXPECT_TRUE(options);
        EXPECT_TRUE(printDialog);
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::string text = PdfText(pdf);
        for (const char* expected : {"Kor-3", "Filename", "Date/Time printed", "Kor-3 Drive", "Page 1"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        // A value whose unit is not known prints without one, not as "0 ?".
        const std::regex unknownUnit(R"([0-9] \?(\s|$))");
        std::smatch found;
        EXPECT_FALSE(std::regex_search(text, found, unknownUnit))
            << "a value printed with an unknown unit: "
            << text.substr(static_cast<size_t>(std::max<long>(found.position() - 80, 0)), 120);
        // A list with no rows takes no page of its own: each list's table has rows.
        const std::string header = "Number Name Key Data";
        for (size_t at = text.find(header); at != std::string::npos; at = text.find(header, at + 1)) {
            size_t row = text.find_first_not_of(" \n", at + header.size());
            EXPECT_TRUE(row != std::string::npos && std::isdigit(static_cast<unsigned char>(text[row])))
                << "a list with no rows: " << text.substr(at > 60 ? at - 60 : 0, 160);
        }
    }
    // Cancelled options: nothing is printed.
    std::filesystem::remove(pdf);
    OnModal([&](QWidget* print) {
        OnModal([](QWidget* dlg) { Click(dlg, IDCANCEL); });
        qobject_cast<QDialog*>(print)->accept();
    });
    ASSERT_TRUE(Choose(frame, "&File", "&Print..."));
    EXPECT_FALSE(std::filesystem::exists(pdf));
}

// The project report of every kind, printed with every section chosen, lays
// out without overlap: no two words of a page, where the PDF places them,
// cover each other (a title over the next title, a heading over its first
// row, a long title into its value).
TEST_F(MenusTest, ThePrintedReportOfEveryKindHasNoOverlappingTexts) {
    const std::string pdf = home.File("layout.pdf");
    QTimer::singleShot(0, [&] {
        auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dlg, nullptr);
        auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename"));
        ASSERT_NE(name, nullptr);
        name->setText(QString::fromStdString(pdf));
        dlg->accept();
    });
    ASSERT_TRUE(Choose(frame, "&File", "P&rint Setup..."));
    for (UINT kind : {3290u, 3296u, 3303u, 3319u, 3321u, 3323u, 3324u}) {
        SCOPED_TRACE(kind);
        ZentarBaseDoc* doc = NewProject(kind);
        ASSERT_NE(doc, nullptr);
        std::filesystem::remove(pdf);
        // The printer, then the report's options with every section chosen.
        OnModal([&](QWidget* print) {
            OnModal([&](QWidget* dlg) {
                Click(dlg, CPrintOptionsDlg::kSelectAll);
                Click(dlg, IDOK);
            });
            qobject_cast<QDialog*>(print)->accept();
        });
        ASSERT_TRUE(Choose(frame, "&File", "&Print..."));
        ASSERT_TRUE(std::filesystem::exists(pdf));
        const std::vector<PdfWord> words = PdfWords(pdf);
        EXPECT_GT(words.size(), 20u);
        EXPECT_EQ(OverlappingWords(words), "");
        // KEEP_PDF names a folder that keeps the reports to look at.
        if (const char* keep = std::getenv("KEEP_PDF"))
            std::filesystem::copy_file(pdf, std::string(keep) + "/report_" + std::to_string(kind) + ".pdf",
                                       std::filesystem::copy_options::overwrite_existing);
        doc->OnCloseDocument();
        ASSERT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == 2800u; }));
    }
}

// Help as a user asks for it, with no help file installed: F1 inside a
// dialog, and the context help (Shift+F1) on a control of a page, each end
// in the message that no help file is installed.
TEST_F(MenusTest, HelpFromADialogAndFromAPageControlSaysNoHelpFileIsInstalled) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    const std::string none = "No help file is installed";
    auto all = [&] {
        std::string text;
        for (const std::string& b : boxes) text += b + "\n";
        return text;
    };
    auto noHelpShown = [&] {
        return std::count_if(boxes.begin(), boxes.end(), [&](const std::string& b) { return b.rfind(none, 0) == 0; });
    };
    // F1 in the report's options dialog (the printer's dialog first).
    bool options = false;
    OnModal([&](QWidget* print) {
        OnModal([&](QWidget* dlg) {
            options = true;
            QKeyEvent f1(QEvent::KeyPress, Qt::Key_F1, Qt::NoModifier);
            QApplication::sendEvent(dlg->focusWidget() ? dlg->focusWidget() : dlg, &f1);
            EXPECT_TRUE(dlg->isVisible());
            Click(dlg, IDCANCEL);
        });
        qobject_cast<QDialog*>(print)->accept();
    });
    ASSERT_TRUE(Choose(frame, "&File", "&Print..."));
    EXPECT_TRUE(options);
    EXPECT_EQ(noHelpShown(), 1) << all();

    // Shift+F1, then a click on a field of the project's page.
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    QWidget* page = view->GetSoftView()->GetWindow();
    ASSERT_NE(page, nullptr);
    QWidget* field = nullptr;
    for (QLineEdit* w : page->findChildren<QLineEdit*>())
        if (w->isVisible() && plat::ControlId(w) > 0 && plat::ControlId(w) != 0xFFFF) {
            field = w;
            break;
        }
    ASSERT_NE(field, nullptr);
    frame->OnMyContextHelp();
    ASSERT_TRUE(frame->IsHelpMode());
    QTest::mouseClick(field, Qt::LeftButton, Qt::NoModifier, field->rect().center());
    EXPECT_FALSE(frame->IsHelpMode());
    EXPECT_EQ(noHelpShown(), 2) << all();
}

// Shift+F1 on every page of every kind, as a user asks for a control's help:
// a click on the page's first field, list or label that has an id ends the
// help mode and says once that no help file is installed.
TEST_F(MenusTest, ContextHelpOnEveryPageOfEveryKindSaysNoHelpFileIsInstalledOnce) {
    const std::string none = "No help file is installed";
    auto noHelpShown = [&] {
        return std::count_if(boxes.begin(), boxes.end(), [&](const std::string& b) { return b.rfind(none, 0) == 0; });
    };
    for (UINT kind : {3290u, 3303u, 3319u, 3321u, 3323u}) {
        SCOPED_TRACE(kind);
        ZentarBaseDoc* doc = NewProject(kind);
        ASSERT_NE(doc, nullptr);
        auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        CUApp* uapp = doc->GetUApp();
        ASSERT_TRUE(view && uapp);
        int asked = 0;
        for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
            if (!node->GetViewManager()) continue;
            CoSvcTreeCtrl* tree = view->GetTreeCtrl();
            auto* item = tree->ItemOf(node);
            if (!item) continue;
            tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
            tree->OnListEvent(CoSvcTreeCtrl::kClick);
            if (!ProcessUntil([&] { return pageedits::Shows(uapp, node); })) continue;
            QWidget* page = view->GetSoftView()->GetWindow();
            if (!page) continue;
            QWidget* control = nullptr;
            for (QWidget* w : page->findChildren<QWidget*>()) {
                const bool kind = qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) || qobject_cast<QLabel*>(w);
                const int id = plat::ControlId(w);
                if (kind && w->isVisible() && id > 0 && id != 0xFFFF) {
                    control = w;
                    break;
                }
            }
            if (!control) continue;
            SCOPED_TRACE(node->GetCaption());
            const auto before = noHelpShown();
            frame->OnMyContextHelp();
            ASSERT_TRUE(frame->IsHelpMode());
            QTest::mouseClick(control, Qt::LeftButton, Qt::NoModifier, control->rect().center());
            EXPECT_FALSE(frame->IsHelpMode());
            EXPECT_EQ(noHelpShown(), before + 1) << "control " << plat::ControlId(control);
            ++asked;
        }
        EXPECT_GT(asked, 5);
        doc->OnCloseDocument();
        ASSERT_TRUE(ProcessUntil([&] { return frame->GetMenuId() == 2800u; }));
    }
}

// A new Kor-3 project's navigation tree holds the graph node; choosing it
// shows the graph page, whose device buttons are off while the project is
// offline and whose Print says there is no plot yet.
TEST_F(MenusTest, TheGraphNodeShowsItsPageFromTheProjectTree) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    auto* node = dynamic_cast<UApp3Graph*>(doc->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idGraph));
    ASSERT_NE(node, nullptr);
    auto* page = dynamic_cast<vmGraph*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    CoSvcTreeCtrl* tree = view->GetTreeCtrl();
    tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(tree->ItemOf(node), 0));
    tree->OnListEvent(CoSvcTreeCtrl::kClick);
    ASSERT_TRUE(ProcessUntil([&] { return view->GetSoftView()->GetDialogId() == vmGraph::kDialog && page->IsDialogLoaded(); }));
    for (UINT id : {vmGraphBase::kRun, vmGraphBase::kStop, vmGraphBase::kPlot, vmGraphBase::kPrint}) {
        IViewkit* button = page->GetControl(id);
        ASSERT_NE(button, nullptr) << id;
        BOOL enabled = TRUE;
        button->IsWindowEnabled(&enabled);
        EXPECT_FALSE(enabled) << id;
    }
    const size_t shown = boxes.size();
    page->OnPrint();
    ASSERT_EQ(boxes.size(), shown + 1);
    EXPECT_EQ(boxes.back(), "The plot is not available for printing");
    Shot(frame, "graph_page_program.png");
}

// The Window menu lists the open projects and brings the chosen one up;
// F6 moves between the navigation tree and the page.
TEST_F(MenusTest, TheWindowMenuListsAndArrangesTheProjects) {
    ZentarBaseDoc* first = NewProject(3290);
    ZentarBaseDoc* second = NewProject(3303);
    ASSERT_TRUE(first && second);
    QMenu* window = Popup(frame, "&Window");
    ASSERT_NE(window, nullptr);
    emit window->aboutToShow();
    std::vector<std::string> entries = Texts(window);
    ASSERT_EQ(entries.size(), 6u) << entries.back();
    EXPECT_EQ(entries[4].substr(0, 3), "&1 ");
    EXPECT_EQ(entries[5].substr(0, 3), "&2 ");
    Shot(window, "menu_window.png");
    EXPECT_TRUE(Choose(frame, "&Window", "&Tile"));
    // Cascade leaves each project window big enough to work in, one below
    // and right of the other, the active one in front.
    frame->resize(1100, 800);
    frame->show();
    ASSERT_TRUE(ProcessUntil([&] { return frame->MdiArea()->viewport()->height() > 400; }));
    EXPECT_TRUE(Choose(frame, "&Window", "&Cascade"));
    const QSize area = frame->MdiArea()->viewport()->size();
    const QList<QMdiSubWindow*> cascaded = frame->MdiArea()->subWindowList(QMdiArea::StackingOrder);
    ASSERT_EQ(cascaded.size(), 2);
    for (QMdiSubWindow* w : cascaded) {
        EXPECT_GE(w->height(), area.height() / 2) << w->windowTitle().toStdString();
        EXPECT_GE(w->width(), area.width() / 2) << w->windowTitle().toStdString();
        EXPECT_TRUE(QRect(QPoint(0, 0), area).contains(w->geometry())) << w->windowTitle().toStdString();
    }
    EXPECT_GT(cascaded[1]->y(), cascaded[0]->y());
    EXPECT_GT(cascaded[1]->x(), cascaded[0]->x());
    EXPECT_EQ(frame->MdiArea()->activeSubWindow(), cascaded[1]);
    EXPECT_TRUE(Choose(frame, "&Window", "&Arrange Icons"));
    // Choosing the first project's entry makes it the active one, with its menu.
    window = Popup(frame, "&Window");
    emit window->aboutToShow();
    QAction* firstEntry = window->actions()[4];
    firstEntry->trigger();
    EXPECT_TRUE(ProcessUntil([&] { return frame->GetActiveQdDoc() == first && frame->GetMenuId() == 3290u; }));
    // Once more: the list is rebuilt, not added to.
    window = Popup(frame, "&Window");
    emit window->aboutToShow();
    emit window->aboutToShow();
    EXPECT_EQ(Texts(window).size(), 6u);
    EXPECT_TRUE(frame->IsCommandEnabled(0xE150));
    frame->SendCommand(0xE150);
    frame->SendCommand(0xE151);
}

// The project tree shows its nodes with the pictures of the family's image
// strip (bitmap 4006 of the family's resource module).
TEST_F(MenusTest, TheProjectTreeShowsTheFamilysImages) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    auto* view = doc->GetViews().empty() ? nullptr : dynamic_cast<ZentarView*>(doc->GetViews().front());
    ASSERT_NE(view, nullptr);
    auto* tree = view->TreePane()->findChild<QTreeView*>();
    ASSERT_NE(tree, nullptr);
    ASSERT_TRUE(ProcessUntil([&] { return tree->model()->rowCount() > 0; }));
    const std::vector<QIcon> strip =
        plat::ImageStrip(plat::ResModule::Load("Kor3RZ").get(), CUApp::kStandardImagesBitmap, 16);
    ASSERT_GT(strip.size(), 1u);
    const QModelIndex root = tree->model()->index(0, 0);
    const QIcon icon = qvariant_cast<QIcon>(tree->model()->data(root, Qt::DecorationRole));
    ASSERT_FALSE(icon.isNull());
    // The root of a Kor-3 project: image 1 of the strip.
    EXPECT_EQ(icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32),
              strip[1].pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32));
    tree->expandAll();
    QWidget* window = view->Splitter() ? static_cast<QWidget*>(view->Splitter()) : tree;
    Shot(window, "project_tree.png");
}

// The Help buttons of the watch window, the drive-menu watch and the option
// dialogs open the help of their dialog; with no help file installed they
// say so, naming the file.
TEST_F(MenusTest, TheDialogsHelpButtonsOpenTheirHelp) {
    const auto helpShown = [&](const std::function<void()>& open, const std::function<QWidget*()>& find,
                               const char* what) {
        SCOPED_TRACE(what);
        boxes.clear();
        open();
        QWidget* dlg = nullptr;
        ASSERT_TRUE(ProcessUntil([&] { return (dlg = find()) != nullptr; }));
        auto* help = dlg->findChild<QAbstractButton*>(QStringLiteral("57670"));
        if (!help) help = qobject_cast<QAbstractButton*>(plat::FindControl(dlg, 57670));
        ASSERT_NE(help, nullptr);
        help->click();
        ASSERT_EQ(boxes.size(), 1u) << (boxes.empty() ? "" : boxes[0] + " | " + boxes.back());
        EXPECT_EQ(boxes[0].rfind("No help file is installed: ", 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(".chm"), std::string::npos) << boxes[0];
    };
    const auto titled = [](const char* title) {
        return [title]() -> QWidget* {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w->windowTitle() == QString::fromLatin1(title)) return w;
            return nullptr;
        };
    };
    // The watch window is offered offline while online views are shown.
    std::string ini;
    GetINIFileName(ini);
    WritePrivateProfileString("General", "DISPLAY_ONLINE", "1", ini.c_str());
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    helpShown([&] { ASSERT_TRUE(Choose(frame, "&Tools", "&Watch Window...")); }, titled("Select Parameters"),
              "watch window");
    WritePrivateProfileString("General", "DISPLAY_ONLINE", nullptr, ini.c_str());
    // The option dialogs are modal: Help, then Cancel.
    for (const char* entry : {"&User Levels...", "&General..."}) {
        QWidget* modal = nullptr;
        QTimer::singleShot(0, [&] {
            ASSERT_TRUE(ProcessUntil([&] { return (modal = QApplication::activeModalWidget()) != nullptr; }));
            helpShown([] {}, [&] { return modal; }, entry);
            if (auto* cancel = qobject_cast<QAbstractButton*>(plat::FindControl(modal, IDCANCEL))) cancel->click();
            else qobject_cast<QDialog*>(modal)->reject();
        });
        ASSERT_TRUE(Choose(frame, "&Options", entry));
        EXPECT_NE(modal, nullptr) << entry;
    }
    ZentarBaseDoc* option = NewProject(3303);
    ASSERT_NE(option, nullptr);
    // The drive's menu watch needs a connected drive: opened as its command does.
    helpShown([&] { option->OnToolsWatchRkMenu(); }, titled("Drive Menu Watch Window"), "drive menu watch");
}

// Help with no help file installed says so instead of opening nothing.
TEST(MenusHelp, AMissingHelpFileIsReported) {
    App();
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    FrameHooks hooks;
    hooks.HtmlHelp(nullptr, "/nonexistent/folder/Caldx.chm>Main", HH_HELP_CONTEXT, 5);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("No help file is installed"), std::string::npos);
    EXPECT_NE(boxes.Shown()[0].text.find("/nonexistent/folder/Caldx.chm"), std::string::npos);
}

// New on the program collection, as a user gives it: the tree's pop-up menu
// on "Motion Programs" and the toolbar's New Program each add a program, and
// the new program is the tree's current row with its page shown.
// A tree row's pop-up menu greys the commands the program would not run
// now: New on a collection copies its current instance, so an empty index
// collection offers it greyed (its toolbar's New Index adds the first).
TEST_F(MenusTest, ATreeRowsPopUpMenuGreysWhatWouldNotRun) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    auto* indexes =
        dynamic_cast<UApp3CommonInstances*>(doc->GetUApp()->GetUappRoot()->FindNode(UAppNodeBase::idIndexes));
    ASSERT_NE(indexes, nullptr);
    ASSERT_TRUE(indexes->Instances().empty());
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Indexes")));
    std::vector<std::pair<std::string, bool>> offered;
    QTimer::singleShot(0, [&] {
        QMenu* menu = nullptr;
        ASSERT_TRUE(ProcessUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        for (QAction* a : menu->actions())
            if (!a->isSeparator()) offered.emplace_back(a->text().toStdString(), a->isEnabled());
        QTest::keyClick(menu, Qt::Key_N);  // a greyed item's letter chooses nothing
        if (QApplication::activePopupWidget() == menu) menu->close();
    });
    hands::RightClickNode(view, QStringLiteral("Indexes"));
    EXPECT_TRUE(ProcessUntil([&] { return !offered.empty() && !QApplication::activePopupWidget(); }));
    const auto newItem = std::find_if(offered.begin(), offered.end(), [](const auto& o) { return o.first == "&New"; });
    ASSERT_NE(newItem, offered.end());
    EXPECT_FALSE(newItem->second);
    EXPECT_TRUE(indexes->Instances().empty());
    EXPECT_TRUE(boxes.empty());
}

// A click on a node of the project tree shows its page and leaves the
// keyboard with the tree: the arrow keys walk on from the clicked node.
TEST_F(MenusTest, TheProjectTreeKeepsTheKeyboardAfterAClick) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == frame; }));
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    QTreeView* tree = view->GetTreeCtrl()->List();
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Status")));
    EXPECT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tree));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
    EXPECT_EQ(tree->currentIndex().data().toString(), QStringLiteral("Graph"));
}

// Tab leaves the project tree for the first field of the page it shows (the
// node stays chosen); Right opens a closed node and Left closes it, the
// chosen node staying where it is.
TEST_F(MenusTest, TabLeavesTheProjectTreeForThePagesFirstFieldAndRightOpensANode) {
    frame->show();
    frame->activateWindow();
    ASSERT_TRUE(ProcessUntil([&] { return QApplication::activeWindow() == frame; }));
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    QTreeView* tree = view->GetTreeCtrl()->List();
    for (const char* node : {"Setup", "Jog #0", "Status"}) {
        SCOPED_TRACE(node);
        ASSERT_TRUE(hands::ClickNode(view, QString::fromLatin1(node)));
        ASSERT_EQ(QApplication::focusWidget(), static_cast<QWidget*>(tree));
        QWidget* page = view->GetSoftView()->GetWindow();
        ASSERT_NE(page, nullptr);
        // The page's first field in its tab order.
        QWidget* first = nullptr;
        for (QWidget* w = page->nextInFocusChain(); w && w != page && !first; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus) == Qt::TabFocus && w->isEnabled() &&
                w->isVisibleTo(page))
                first = w->focusProxy() ? w->focusProxy() : w;
        ASSERT_NE(first, nullptr) << "the page has no field";
        QTest::keyClick(tree, Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), first)
            << (QApplication::focusWidget() ? QApplication::focusWidget()->metaObject()->className() : "nothing");
        EXPECT_EQ(tree->currentIndex().data().toString().toStdString(), node);
    }
    // A node below the root that holds others.
    const QModelIndex root = tree->model()->index(0, 0);
    QString parent;
    for (int row = 0; row < tree->model()->rowCount(root) && parent.isEmpty(); ++row)
        if (tree->model()->rowCount(tree->model()->index(row, 0, root)) > 0)
            parent = tree->model()->index(row, 0, root).data().toString();
    ASSERT_FALSE(parent.isEmpty());
    ASSERT_TRUE(hands::ClickNode(view, parent));
    const QModelIndex indexes = tree->currentIndex();
    tree->collapse(indexes);
    QTest::keyClick(tree, Qt::Key_Right);
    EXPECT_TRUE(tree->isExpanded(indexes));
    EXPECT_EQ(tree->currentIndex(), indexes);
    QTest::keyClick(tree, Qt::Key_Left);
    EXPECT_FALSE(tree->isExpanded(indexes));
    EXPECT_EQ(tree->currentIndex(), indexes);
}

// The alternate-mode page of a register-mapped drive (Vyx-I) names its
// three modes as their setup tabs do; the mode chosen by a click shows its
// own setup tab alone.
TEST_F(MenusTest, TheAlternateModePageNamesItsModesAsTheirTabs) {
    ZentarBaseDoc* doc = NewProject(3319);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Alternate Mode")));
    QWidget* page = view->GetSoftView()->GetWindow();
    ASSERT_NE(page, nullptr);
    std::map<std::string, QRadioButton*> modes;
    for (QRadioButton* r : page->findChildren<QRadioButton*>())
        if (r->property("ctrlId").toInt() >= 46000 && r->property("ctrlId").toInt() <= 46002)
            modes[r->text().toStdString()] = r;
    std::vector<std::string> names;
    for (const auto& m : modes) names.push_back(m.first);
    ASSERT_EQ(names, (std::vector<std::string>{"Pulse Mode", "Torque Mode", "Velocity Mode"}));
    auto* tabs = page->findChild<QTabBar*>();
    ASSERT_NE(tabs, nullptr);
    for (const char* mode : {"Torque Mode", "Pulse Mode", "Velocity Mode"}) {
        SCOPED_TRACE(mode);
        QRadioButton* r = modes[mode];
        QTest::mouseClick(r, Qt::LeftButton, {}, QPoint(6, r->height() / 2));
        EXPECT_TRUE(ProcessUntil([&] { return r->isChecked(); }));
        std::vector<std::string> shown;
        for (int i = 0; i < tabs->count(); ++i)
            if (tabs->isTabVisible(i) && tabs->tabText(i).endsWith(QStringLiteral("Setup")))
                shown.push_back(tabs->tabText(i).toStdString());
        EXPECT_EQ(shown, std::vector<std::string>{std::string(mode) + " Setup"});
    }
}

// A new Vyx-P project's Ethernet page offers the Modbus TCP port, 502, not 0.
TEST_F(MenusTest, ANewVyxPProjectsEthernetPageShowsTheModbusTcpPort) {
    ZentarBaseDoc* doc = NewProject(3321);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Ethernet")));
    EXPECT_EQ(hands::Shown(view, QStringLiteral("Modbus Port Number")), "502");
}

TEST_F(MenusTest, NewOnTheProgramCollectionAddsAProgramAndSelectsIt) {
    ZentarBaseDoc* doc = NewProject(3290);
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CUApp* uapp = doc->GetUApp();
    auto* programs = dynamic_cast<UApp3CommonInstances*>(uapp->GetUappRoot()->FindNode(UAppNodeBase::idPrograms));
    ASSERT_NE(programs, nullptr);
    QTreeView* tree = view->GetTreeCtrl()->List();
    // The program made last is the current node, its row the tree's current
    // one, and its page is shown.
    auto added = [&](size_t count) {
        return ProcessUntil(
            [&] {
                const std::vector<UAppCommonInstance*> now = programs->Instances();
                if (now.size() != count) return false;
                UAppNodeBase* current = uapp->GetUappCurrent();
                return current && current->GetNodeID() == UAppNodeBase::idProgram &&
                       tree->currentIndex().data().toString().toStdString() == current->GetCaption() &&
                       uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded();
            });
    };
    const size_t before = programs->Instances().size();

    // The pop-up menu of the collection's row, pressed with the right button
    // while another node is current (the press comes first, then the
    // menu, as the window system sends them): New.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Setup")));
    {
        const QModelIndex row = hands::NodeRow(view, QStringLiteral("Motion Programs"));
        ASSERT_TRUE(row.isValid());
        QTest::mousePress(tree->viewport(), Qt::RightButton, {}, tree->visualRect(row).center());
    }
    QTimer::singleShot(0, [] {
        QMenu* menu = nullptr;
        ASSERT_TRUE(ProcessUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }));
        bool offered = false;
        for (QAction* a : menu->actions()) offered = offered || (a->text() == QStringLiteral("&New") && a->isEnabled());
        EXPECT_TRUE(offered) << "no New in the pop-up menu";
        if (offered) QTest::keyClick(menu, Qt::Key_N);  // its underlined letter
        else menu->close();
    });
    hands::RightClickNode(view, QStringLiteral("Motion Programs"));
    EXPECT_TRUE(added(before + 1)) << programs->Instances().size();

    // The toolbar's New Program, with the collection chosen again.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Motion Programs")));
    ASSERT_TRUE(hands::ClickToolbar(frame, QStringLiteral("New Program")));
    EXPECT_TRUE(added(before + 2)) << programs->Instances().size();
    // Each new program's row names it.
    for (UAppCommonInstance* program : programs->Instances())
        EXPECT_EQ(program->GetCaption(), "Program #" + std::to_string(program->GetInstance()));
    EXPECT_TRUE(boxes.empty());
}

// The file dialog that comes up next, looked for while the program runs on:
// the path pasted into its file name field (the list of names that
// completes it put away) and its Open or Save button clicked.
void AnswerFileDialog(const std::string& path, bool* answered) {
    auto* timer = new QTimer;
    timer->setInterval(20);
    QObject::connect(timer, &QTimer::timeout, [timer, path, answered] {
        auto* dlg = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dlg || !dlg->isVisible()) return;
        timer->stop();
        timer->deleteLater();
        auto* field = dlg->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        EXPECT_NE(field, nullptr);
        if (!field) return dlg->reject();
        // Pasted whole: typed a character at a time, each "/" would take the
        // dialog into a folder of its own.
        QGuiApplication::clipboard()->setText(QString::fromStdString(path));
        field->setFocus();
        QTest::keyClick(field, Qt::Key_V, Qt::ControlModifier);
        if (QCompleter* completer = field->completer(); completer && completer->popup()->isVisible())
            QTest::keyClick(completer->popup(), Qt::Key_Escape);
        auto* buttons = dlg->findChild<QDialogButtonBox*>();
        QPushButton* accept = nullptr;
        for (auto which : {QDialogButtonBox::Open, QDialogButtonBox::Save})
            if (QPushButton* b = buttons ? buttons->button(which) : nullptr) accept = b;
        EXPECT_TRUE(accept && accept->isEnabled());
        if (!accept || !accept->isEnabled()) return dlg->reject();
        QTest::mouseClick(accept, Qt::LeftButton);
        *answered = true;
    });
    timer->start();
}

// A program's text saved with the editor's Save As Text File into a folder
// whose name is Greek, under a Chinese file name, and opened again with its
// Open Text File: the file dialogs hand such paths over whole (they were
// cut down to the program's code page, and the file was not found).
TEST_F(MenusTest, TheProgramEditorSavesAndOpensTextFilesWhosePathsHoldAnyLetters) {
    // The user works at the system program level, at which the editor
    // offers its text files.
    ASSERT_TRUE(TqlWinRegistry().SetUserLevel("MaxLevel", static_cast<EnumUserLevel>(15)));
    ASSERT_TRUE(TqlWinRegistry().SetUserLevel("ProgLevel", static_cast<EnumUserLevel>(15)));
    ZentarBaseDoc* doc = nullptr;
    ZentarView* view = NewProgramShown(doc);
    ASSERT_NE(view, nullptr);
    auto* editor = view->GetSoftView()->GetWindow()->findChild<CoSvcObjEditCtrl*>();
    // The file system names them in UTF-8, as the program's files are named.
    const std::string folder = home.File("\xce\xa0\xcf\x81\xcf\x8c\xce\xb3\xcf\x81\xce\xb1\xce\xbc\xce\xbc\xce\xb1");
    std::filesystem::create_directories(folder);
    const std::string file = folder + "/\xe7\xa8\x8b\xe5\xba\x8f 1.txt";

    editor->setFocus();
    QTest::keyClicks(editor, QStringLiteral("Wait 1"));
    QTest::keyClick(editor, Qt::Key_Return);
    const std::string typed = editor->text().toStdString();
    bool answered = false;
    AnswerFileDialog(file, &answered);
    ASSERT_NO_FATAL_FAILURE(hands::ChooseInContextMenu(editor->viewport(), QStringLiteral("&Save&As Text File...")));
    EXPECT_TRUE(answered);
    EXPECT_EQ(ReadAll(file), typed);
    EXPECT_TRUE(boxes.empty()) << boxes.front();

    // Another text typed over it and not kept; the saved file opened again.
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("Halt"));
    ASSERT_NE(editor->text().toStdString(), typed);
    saveAnswer = IDNO;
    answered = false;
    AnswerFileDialog(file, &answered);
    ASSERT_NO_FATAL_FAILURE(hands::ChooseInContextMenu(editor->viewport(), QStringLiteral("&Open Text File...")));
    EXPECT_TRUE(answered);
    EXPECT_EQ(editor->text().toStdString(), typed);
    // The question before the changes were dropped named the file as it is.
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes.front(), "Save changes to " + plat::PathText(file) + "?");
    std::filesystem::remove_all(folder);
}

}  // namespace

// Variables dragged from the DeviceNet page's variables tree onto the
// assembly blocks as a user drags them: one onto a word of the block map,
// one onto the polled connection's send block in the assembly tree. The
// press on a variable starts the drag; its data then enters each target at
// its edge and moves over it to where it is let go, as Qt delivers a drag
// (a widget that refuses a drag's entry is told nothing of its moves). The
// blocks take the variables, the tree names them, and File > Save, Close
// and Open bring the map back.
namespace dnmap {
constexpr int kVariables = 44150, kAssembly = 44202, kAssemblyTree = 44203;

// The drag a press on the row starts (the press hands its data to a QDrag
// of the tree's own); null when the row starts none.
const QMimeData* DragStartedOn(SvcTreeListCtrl* tree, const QModelIndex& row) {
    const qsizetype before = tree->findChildren<QDrag*>().size();
    tree->scrollTo(row);
    const QPoint at = tree->visualRect(row).center();
    QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, at);
    const QList<QDrag*> drags = tree->findChildren<QDrag*>();
    return drags.size() > before ? drags.back()->mimeData() : nullptr;
}

// The drag entering the widget at the first point and moving over the
// others in turn, let go at the first point the widget takes it (none:
// it leaves again). Whether it was dropped.
bool DragOver(QWidget* w, const QMimeData* data, const std::vector<QPoint>& path) {
    constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(path.front(), kActions, data, Qt::LeftButton, Qt::NoModifier);
    enter.ignore();
    QApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    for (const QPoint& p : path) {
        QDragMoveEvent move(p, kActions, data, Qt::LeftButton, Qt::NoModifier);
        move.ignore();
        QApplication::sendEvent(w, &move);
        if (!move.isAccepted() || move.dropAction() == Qt::IgnoreAction) continue;
        QDropEvent drop(QPointF(p), kActions, data, Qt::LeftButton, Qt::NoModifier);
        drop.ignore();
        QApplication::sendEvent(w, &drop);
        return drop.isAccepted();
    }
    QDragLeaveEvent leave;
    QApplication::sendEvent(w, &leave);
    return false;
}

// A path in from the left edge at mid height, then row by row over the widget.
std::vector<QPoint> PathOver(QWidget* w) {
    std::vector<QPoint> path{QPoint(0, w->height() / 2)};
    for (int y = 2; y < w->height(); y += 4)
        for (int x = 2; x < w->width(); x += 4) path.emplace_back(x, y);
    return path;
}

// The rows of a tree, depth first, their branches opened.
std::vector<QModelIndex> Rows(QTreeView* tree, const QModelIndex& parent = {}) {
    std::vector<QModelIndex> out;
    for (int r = 0; r < tree->model()->rowCount(parent); ++r) {
        const QModelIndex at = tree->model()->index(r, 0, parent);
        out.push_back(at);
        tree->expand(at);
        for (const QModelIndex& c : Rows(tree, at)) out.push_back(c);
    }
    return out;
}
std::string Texts(QTreeView* tree) {
    std::string out;
    for (const QModelIndex& row : Rows(tree)) out += row.data().toString().toStdString() + "|";
    return out;
}

// The first variable of each name in the tree, with its name.
std::vector<std::pair<std::string, QModelIndex>> Variables(SvcTreeListCtrl* tree, const std::vector<std::string>& names) {
    std::vector<std::pair<std::string, QModelIndex>> out;
    for (const QModelIndex& row : Rows(tree)) {
        const std::string name = row.data().toString().toStdString();
        const bool taken = std::any_of(out.begin(), out.end(), [&](const auto& o) { return o.first == name; });
        if (tree->Model().rowCount(row) == 0 && !taken && std::find(names.begin(), names.end(), name) != names.end())
            out.emplace_back(name, row);
    }
    return out;
}
}  // namespace dnmap

TEST_F(MenusTest, VariablesDraggedOntoTheDeviceNetAssemblyBlocksAreKept) {
    frame->resize(1200, 900);
    ZentarBaseDoc* doc = NewProject(3301);
    ASSERT_NE(doc, nullptr);
    auto pageOf = [](ZentarBaseDoc& d) -> QWidget* {
        auto* view = dynamic_cast<ZentarView*>(d.GetFirstView());
        return view && hands::ClickNode(view, QStringLiteral("DeviceNet")) ? view->GetSoftView()->GetWindow() : nullptr;
    };
    QWidget* page = pageOf(*doc);
    ASSERT_NE(page, nullptr);
    auto* variables = pageedits::ControlIn<SvcTreeListCtrl>(page, dnmap::kVariables);
    auto* blocks = pageedits::ControlIn<SvcTreeListCtrl>(page, dnmap::kAssemblyTree);
    QWidget* map = nullptr;
    for (QWidget* w : page->findChildren<QWidget*>())
        if (w->property("ctrlId").toInt() == dnmap::kAssembly && w->isVisibleTo(page)) map = w;
    ASSERT_TRUE(variables && blocks && map);

    // A 16-bit setting and a selection: each takes one word.
    const auto chosen = dnmap::Variables(variables, {"MacID", "DriveType"});
    ASSERT_EQ(chosen.size(), 2u) << dnmap::Texts(variables);
    const QMimeData* first = dnmap::DragStartedOn(variables, chosen[0].second);
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(dnmap::DragOver(map, first, dnmap::PathOver(map))) << "the block map takes " << chosen[0].first;
    // The assembly tree, entered at its top, takes the other on the polled send block.
    QModelIndex send;
    for (const QModelIndex& row : dnmap::Rows(blocks))
        if (row.data().toString() == QStringLiteral("[Master Send]")) send = row;
    ASSERT_TRUE(send.isValid()) << dnmap::Texts(blocks);
    const QMimeData* second = dnmap::DragStartedOn(variables, chosen[1].second);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(dnmap::DragOver(blocks->viewport(), second,
                                {QPoint(1, 1), blocks->visualRect(send).center()}))
        << "the send block takes " << chosen[1].first;
    QApplication::processEvents();
    // The change-of-state receive block (the one the map shows first) and
    // the polled send block, each in its first word.
    const std::string placed[] = {"Change of State|[Master Receive]|Word0 - Devicenet.MacID|",
                                  "Polled|[Master Send]|Word0 - MotorAxis.DriveType|"};
    const std::string shown = dnmap::Texts(blocks);
    for (const std::string& p : placed) EXPECT_NE(shown.find(p), std::string::npos) << p << " in " << shown;
    EXPECT_TRUE(doc->IsProjectModified());
    CoRegistry& reg = doc->GetCoRegistry();
    TqlVariant count;
    ASSERT_EQ(reg.GetAttribute("Devicenet.DnAssembly.TableSize", ATTR_cvxValue, count), S_OK);
    EXPECT_EQ(static_cast<long>(count), 2);

    ZentarBaseDoc* reopened = SavedClosedAndOpened(3301, "assembly.kor3");
    ASSERT_NE(reopened, nullptr);
    TqlVariant kept;
    ASSERT_EQ(reopened->GetCoRegistry().GetAttribute("Devicenet.DnAssembly.TableSize", ATTR_cvxValue, kept), S_OK);
    EXPECT_EQ(static_cast<long>(kept), 2);
    page = pageOf(*reopened);
    ASSERT_NE(page, nullptr);
    blocks = pageedits::ControlIn<SvcTreeListCtrl>(page, dnmap::kAssemblyTree);
    ASSERT_NE(blocks, nullptr);
    EXPECT_EQ(dnmap::Texts(blocks), shown);
}

// A motion program's page offers the program levels in the pop-up menus of
// its drag tree and of its editor's variables tree: the level in force is
// the one checked. A level chosen there is checked from then on in both.
TEST_F(MenusTest, TheProgramTreesLevelMenusCheckTheLevelInForce) {
    const EnumUserLevel before = TqlWinRegistry().GetUserLevel("ProgLevel");
    struct Restore {  // the user's program level is left as it was found
        EnumUserLevel level;
        ~Restore() { TqlWinRegistry().SetUserLevel("ProgLevel", level); }
    } restore{before};
    ZentarBaseDoc* doc = nullptr;
    ZentarView* view = NewProgramShown(doc);
    ASSERT_NE(view, nullptr);

    // The shown tree list of a window that is not the project's tree.
    auto treeIn = [&](QWidget* window) -> QTreeView* {
        for (SvcTreeListCtrl* t : window->findChildren<SvcTreeListCtrl*>())
            if (t != view->GetTreeCtrl()->List() && t->isVisible()) return t;
        return nullptr;
    };
    // The entries of a tree's pop-up menu with their check marks; the entry
    // with the letter given is then chosen, else the menu is closed.
    auto menuOf = [&](QTreeView* tree, Qt::Key choose) {
        std::vector<std::pair<std::string, bool>> offered;
        QTimer::singleShot(0, [&offered, choose] {
            QMenu* menu = nullptr;
            if (!ProcessUntil([&] { return (menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) != nullptr; }))
                return;
            for (QAction* a : menu->actions())
                if (!a->isSeparator()) offered.emplace_back(a->text().toStdString(), a->isChecked());
            if (choose != Qt::Key_unknown) QTest::keyClick(menu, choose);
            if (QApplication::activePopupWidget() == menu) menu->close();
        });
        const QPoint at = tree->viewport()->rect().center();
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, tree->viewport()->mapToGlobal(at));
        QApplication::sendEvent(tree->viewport(), &event);
        ProcessUntil([&] { return !offered.empty() && !QApplication::activePopupWidget(); });
        return offered;
    };
    auto checkedIn = [](const std::vector<std::pair<std::string, bool>>& offered) {
        std::vector<std::string> checked;
        for (const auto& [text, on] : offered)
            if (on) checked.push_back(text);
        return checked;
    };
    auto textOf = [](int level) {
        for (const auto& item : UApp3ProgramBaseCollection::kLevelItems)
            if (item.level == level) return std::string(item.text);
        return std::string("<level ") + std::to_string(level) + ">";
    };

    QTreeView* dragTree = treeIn(view);
    ASSERT_NE(dragTree, nullptr);
    const int level = UApp3ProgramBaseCollection::CurrentLevel();
    EXPECT_EQ(checkedIn(menuOf(dragTree, Qt::Key_unknown)), std::vector<std::string>{textOf(level)});

    // Another level chosen in the drag tree's menu, by its underlined letter.
    const bool detailed = level == UApp3ProgramBaseCollection::kLevelItems[1].level;
    const int chosen = UApp3ProgramBaseCollection::kLevelItems[detailed ? 0 : 1].level;
    menuOf(dragTree, detailed ? Qt::Key_V : Qt::Key_D);
    ASSERT_TRUE(ProcessUntil([&] { return UApp3ProgramBaseCollection::CurrentLevel() == chosen; })) << ::testing::PrintToString(boxes);
    dragTree = treeIn(view);
    ASSERT_NE(dragTree, nullptr);
    EXPECT_EQ(checkedIn(menuOf(dragTree, Qt::Key_unknown)), std::vector<std::string>{textOf(chosen)});

    // The editor's variables tree, opened from its tool bar's button.
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_VARIABLE_PICKER));
    QWidget* picker = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        picker = ShownWindow(QStringLiteral("Select Variables From Tree"));
        return picker != nullptr && treeIn(picker) != nullptr;
    }));
    EXPECT_EQ(checkedIn(menuOf(treeIn(picker), Qt::Key_unknown)), std::vector<std::string>{textOf(chosen)});
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);
}

// A motion program made of variables the user drags from the editor's
// variables tree: a jog's velocity from the "Jog" folder, the bus voltage
// from "Position" and an output line from "Outputs", joined by typed words.
// The tree's folders show their objects' variables; the program they make
// compiles when the page is left and comes back with File > Save, Close and
// Open.
TEST_F(MenusTest, VariablesDraggedFromTheEditorsVariablesTreeMakeAProgramThatCompiles) {
    frame->resize(1200, 900);
    ZentarBaseDoc* doc = nullptr;
    ZentarView* view = NewProgramShown(doc);
    ASSERT_NE(view, nullptr);
    // The editor the page shows now.
    auto editorNow = [&]() -> CoSvcObjEditCtrl* {
        QWidget* page = view->GetSoftView()->GetWindow();
        return page ? page->findChild<CoSvcObjEditCtrl*>() : nullptr;
    };
    auto* program = dynamic_cast<UApp3ProgramBase*>(doc->GetUApp()->GetUappCurrent());
    ASSERT_NE(program, nullptr);

    // The tree, opened from the editor's tool bar.
    ASSERT_TRUE(hands::ClickProgramTool(view, CoSvcToolBarCtrl::ID_VARIABLE_PICKER));
    SvcTreeListCtrl* tree = nullptr;
    ASSERT_TRUE(ProcessUntil([&] {
        if (QWidget* w = ShownWindow(QStringLiteral("Select Variables From Tree")))
            for (SvcTreeListCtrl* t : w->findChildren<SvcTreeListCtrl*>())
                if (t->isVisible()) tree = t;
        return tree != nullptr;
    }));
    // The row at the end of a path of texts from the top, each opened as
    // the user opens it; invalid where the path ends early.
    auto rowAt = [&](const std::vector<QString>& path) {
        QModelIndex at;
        for (const QString& text : path) {
            QModelIndex next;
            for (int r = 0; r < tree->model()->rowCount(at) && !next.isValid(); ++r)
                if (tree->model()->index(r, 0, at).data().toString() == text) next = tree->model()->index(r, 0, at);
            if (!next.isValid()) return next;
            tree->expand(next);
            at = next;
        }
        return at;
    };
    // The folders of the tree each show variables (they were all but empty).
    const QModelIndex top = rowAt({QStringLiteral("Variables")});
    ASSERT_TRUE(top.isValid());
    std::string empty;
    int folders = 0;
    for (int r = 0; r < tree->model()->rowCount(top); ++r, ++folders)
        if (tree->model()->rowCount(tree->model()->index(r, 0, top)) == 0)
            empty += tree->model()->index(r, 0, top).data().toString().toStdString() + " ";
    EXPECT_EQ(empty, "");
    EXPECT_GT(folders, 20);
    // Its variables carry the family's tree images, as the page's drag tree's do.
    for (const std::vector<QString>& path : {std::vector<QString>{"Variables", "Jog", "Jog.1", "Vel"},
                                             std::vector<QString>{"Variables", "Position", "BusVoltage"}})
        EXPECT_FALSE(rowAt(path).data(Qt::DecorationRole).value<QIcon>().isNull()) << path.back().toStdString();

    // Each variable dragged from its row and let go just after the end of
    // the program's text, where the typing goes on.
    auto drag = [&](const std::vector<QString>& path) {
        const QModelIndex row = rowAt(path);
        EXPECT_TRUE(row.isValid()) << path.back().toStdString() << " is not in the tree";
        const QMimeData* data = row.isValid() ? dnmap::DragStartedOn(tree, row) : nullptr;
        EXPECT_NE(data, nullptr) << path.back().toStdString() << " starts no drag";
        CoSvcObjEditCtrl* editor = editorNow();
        if (!data || !editor) return false;
        const long end = editor->length();
        const auto x = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTXFROMPOSITION, 0UL, end));
        const auto y = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_POINTYFROMPOSITION, 0UL, end));
        const int line = static_cast<int>(editor->SendScintilla(QsciScintillaBase::SCI_TEXTHEIGHT, 0UL, 0L));
        if (!dnmap::DragOver(editor->viewport(), data, {QPoint(x + 2, y + line / 2)})) return false;
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        return true;
    };
    auto type = [&](const char* text) {
        CoSvcObjEditCtrl* editor = editorNow();
        ASSERT_NE(editor, nullptr);
        editor->setFocus();
        QTest::keyClick(editor, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(editor, QString::fromUtf8(text));
    };
    type("If ");
    ASSERT_TRUE(drag({"Variables", "Jog", "Jog.1", "Vel"}));
    type(" > ");
    ASSERT_TRUE(drag({"Variables", "Position", "BusVoltage"}));
    type(" Then\r");
    ASSERT_TRUE(drag({"Variables", "Outputs", "DriveOutput.1"}));
    type(" = On\rEndif\r");
    ASSERT_NE(editorNow(), nullptr);
    const std::string typed = editorNow()->text().toStdString();
    for (const char* word : {"Jog.1.Vel", "MotorAxis.BusVoltage", "DriveOutput.1 = On"})
        EXPECT_NE(typed.find(word), std::string::npos) << word << " in " << typed;
    menus::Shot(frame, "variables_tree_program.png");

    // Leaving the page compiles it.
    ASSERT_TRUE(hands::ClickNode(view, QStringLiteral("Motion Programs")));
    EXPECT_EQ(program->IsValid(), 1) << typed;
    TqlVariant text, code;
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("Program.0.cvxCabinet", ATTR_cvxValue, text), S_OK);
    ASSERT_TRUE(text.vt == VT_TQLBYTEARRAY && text.pTqlBytes);
    const std::string kept(text.pTqlBytes->begin(), text.pTqlBytes->end());
    EXPECT_EQ(kept, typed);
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("Program.0.Code", ATTR_cvxValue, code), S_OK);
    ASSERT_TRUE(code.vt == VT_TQLBYTEARRAY && code.pTqlBytes);
    EXPECT_GT(code.pTqlBytes->size(), 2u);
    const CByteArray compiled = *code.pTqlBytes;
    EXPECT_TRUE(boxes.empty()) << ::testing::PrintToString(boxes);

    ZentarBaseDoc* reopened = SavedClosedAndOpened(3290, "picked.kor3");
    ASSERT_NE(reopened, nullptr);
    TqlVariant textBack, codeBack;
    ASSERT_EQ(reopened->GetCoRegistry().GetAttribute("Program.0.cvxCabinet", ATTR_cvxValue, textBack), S_OK);
    ASSERT_TRUE(textBack.vt == VT_TQLBYTEARRAY && textBack.pTqlBytes);
    EXPECT_EQ(std::string(textBack.pTqlBytes->begin(), textBack.pTqlBytes->end()), typed);
    ASSERT_EQ(reopened->GetCoRegistry().GetAttribute("Program.0.Code", ATTR_cvxValue, codeBack), S_OK);
    ASSERT_TRUE(codeBack.vt == VT_TQLBYTEARRAY && codeBack.pTqlBytes);
    EXPECT_EQ(*codeBack.pTqlBytes, compiled);
}

// A new Kor-3, Kor-4 or option-module project (each kind of that family)
// whose pages are only shown, as a user looks through them, and whose
// Download the user cancels in the scanner (no drive chosen) is no changed
// project: File > Close asks nothing.
TEST_F(MenusTest, ANewProjectOnlyLookedAtAndNotDownloadedClosesWithoutAsking) {
    frame->resize(1100, 800);
    QTimer canceller;
    QObject::connect(&canceller, &QTimer::timeout, [] {
        if (auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            dlg && dlg->windowTitle().startsWith(QStringLiteral("Download")))
            dlg->reject();
    });
    canceller.start(50);
    for (UINT kind : {3290u, 3296u, 3303u, 3326u, 3327u}) {
        SCOPED_TRACE(kind);
        ZentarBaseDoc* doc = NewProject(kind);
        ASSERT_NE(doc, nullptr);
        auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        CUApp* uapp = doc->GetUApp();
        ASSERT_NE(view, nullptr);
        ASSERT_NE(uapp, nullptr);
        ASSERT_TRUE(ProcessUntil([&] { return uapp->GetBvmCurrent() && uapp->GetBvmCurrent()->IsDialogLoaded(); }));
        std::string changedBy;
        for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
            if (!node->GetViewManager()) continue;
            CoSvcTreeCtrl* tree = view->GetTreeCtrl();
            auto* item = tree->ItemOf(node);
            if (!item) continue;
            tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
            tree->OnListEvent(CoSvcTreeCtrl::kClick);
            ProcessUntil([&] { return pageedits::Shows(uapp, node); });
            if (doc->IsProjectModified() && changedBy.empty()) changedBy = node->GetCaption();
        }
        EXPECT_EQ(changedBy, "") << "showing this page changed the project";
        ASSERT_TRUE(Choose(frame, "&Device", "Down&load"));
        EXPECT_FALSE(doc->IsConnected());
        EXPECT_FALSE(doc->IsProjectModified()) << "after the cancelled download";
        boxes.clear();
        ASSERT_TRUE(Choose(frame, "&File", "&Close"));
        EXPECT_EQ(Asked(), 0);
        ASSERT_TRUE(ProcessUntil([&] {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            return OpenProjects() == 0;
        }));
    }
}
