// The watch windows of a document online with the simulated device: the
// selection dialog makes the floating watch window, whose values follow the
// device through the registry's polling thread; watch lists are saved and
// restored; the document closes every watch window when it goes offline.
#include "DocSimFixture.h"
#include "corelib/CCmdUI.h"
#include "corelib/IKor3Variables.h"
#include "corelib/TqlWinRegistry.h"
#include "registry/DescNode.h"
#include "platform/gui/msgloop.h"
#include "zentar/CMenuWatchDlg.h"
#include "zentar/CSelectWatchQdDlg.h"
#include "zentar/CWatch.h"
#include "zentar/WatchListFile.h"

#include <QPointer>

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <filesystem>

namespace {

// Does nothing unless the environment variable names a folder, so ordinary runs leave no pictures
// behind.
void Shot(QWidget* w, const char* name) {
    const char* dir = std::getenv("CALDX_SHOT_DIR");
    if (!dir) return;
    QDir().mkpath(dir);
    EXPECT_TRUE(w->grab().save(QString("%1/%2.png").arg(dir, name)));
}


}  // namespace

// Holds what the watch window tests share: a document brought online, the dialog opened through
// its menu command, and helpers that read trees, lines and handles back as plain values.
class WatchSim : public DocSimTest {
public:
    void SetUp() override {
        DocSimTest::SetUp();
        plat::InstallQtMessageDelivery();
    }
    // The order matters: the base class takes the documents down first, their windows are then
    // deleted, and message delivery is removed last, when no window is left that could need it.
    void TearDown() override {
        DocSimTest::TearDown();
        // Windows closed by the documents go at the next turn of the loop.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        plat::RemoveQtMessageDelivery();
    }
    // Connects a document to the simulated device and lets polling run. The checks here are EXPECT
    // because a fatal ASSERT can't be used in a function that returns a value.
    SimFamilyDoc& Online() {
        SimFamilyDoc& doc = NewDoc();
        // The device gets its value before the connection is made, so a test that later writes
        // 1234 changes a known 100.
        DeviceValue(doc, 0x5006, 0x2103, 100);  // MotorAxis.PosnCommand
        CDWordArray one{1};
        doc.SetPathState("test", "none", one, 0);
        EXPECT_TRUE(doc.ConnectToDevice(one));
        // Waits up to a minute for the stream's event before the registry is told that it is
        // online.
        EXPECT_TRUE(doc.GetStream()->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
        EXPECT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
        // Going online holds the polling until the document lets it run.
        doc.GetRegistry()->SuspendPolling(0, "test");
        return doc;
    }
    // The registry's tables carry no watch user levels: the test gives two
    // parameters theirs, one seen from "Easy Mode" up, one only from "Too
    // Much Mode" up (every other parameter is seen at every level).
    static void WatchLevels(SimFamilyDoc& doc) {
        CoRegistry& reg = doc.GetCoRegistry();
        // The attribute is set on both the description node and the registry node of an address.
        // Either lookup may give null, which is skipped.
        const auto level = [&](RegistryIdType object, RegistryIdType item, int bits) {
            RegistryIdType at[MAX_REGISTRY_DEPTH] = {object, item, 0, 0, 0};
            for (DescNode* node : {reg.GetDescNode(at), static_cast<DescNode*>(reg.GetRegNode(at))})
                if (node) node->SetAttribute(ATTR_UserLevelWatch, TqlVariant(bits));
        };
        level(0x5006, 0x2103, 8);  // MotorAxis.PosnCommand
        level(0x500D, 0x20DF, 2);  // Modbus.ModbusId
    }
    // Lists the leaves alone, each with its full path: PosnCommand under MotorAxis gives
    // "MotorAxis/PosnCommand", while MotorAxis itself isn't listed as long as it has children.
    static std::vector<std::string> Tree(QTreeWidget* tree) {
        std::vector<std::string> out;
        // A std::function and not auto, because the lambda calls itself by name.
        std::function<void(QTreeWidgetItem*, const std::string&)> walk = [&](QTreeWidgetItem* item, const std::string& at) {
            const std::string path = at.empty() ? item->text(0).toStdString() : at + "/" + item->text(0).toStdString();
            if (item->childCount() == 0) out.push_back(path);
            for (int i = 0; i < item->childCount(); ++i) walk(item->child(i), path);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), "");
        return out;
    }
    static bool Offers(CSelectWatchQdDlg& dlg, const std::string& path) {
        const std::vector<std::string> tree = Tree(dlg.SourceTree());
        return std::find(tree.begin(), tree.end(), path) != tree.end();
    }
    // Passing a CCmdUI asks for the state of the command without running it; the tests pass null
    // in its place to run it.
    BOOL Enabled(SimFamilyDoc& doc, UINT id) {
        CCmdUI ui(id);
        doc.OnCmdMsg(id, &ui);
        return ui.m_bEnabled;
    }
    // Opens the dialog the way a user does, through the menu command, and checks that the command
    // is enabled before and disabled after. The reference is valid only until the document closes
    // its watch windows.
    CSelectWatchQdDlg& OpenSelection(SimFamilyDoc& doc) {
        EXPECT_TRUE(Enabled(doc, ZentarBaseDoc::ID_TOOLS_WATCHDRIVEPARAMETERS));
        doc.OnCmdMsg(ZentarBaseDoc::ID_TOOLS_WATCHDRIVEPARAMETERS, nullptr);
        EXPECT_NE(doc.GetSelectWatchDlg(), nullptr);
        EXPECT_FALSE(Enabled(doc, ZentarBaseDoc::ID_TOOLS_WATCHDRIVEPARAMETERS)) << "one dialog per document";
        return *doc.GetSelectWatchDlg();
    }
    // Looks a variable up by its dotted name. The interface pointer is released before returning,
    // since the handle is a plain number that the tests go on using without it.
    int Handle(SimFamilyDoc& doc, const std::string& name) {
        IKor3Variables* v = nullptr;
        EXPECT_EQ(doc.GetRegistry()->GetZentarVariables(&v), S_OK);
        int handle = 0;
        EXPECT_EQ(v->GetVarHandle(name.c_str(), static_cast<int>(name.size()), handle), S_OK) << name;
        v->Release();
        return handle;
    }
    // The first writable whole-number parameter of an object (0 if none) and its address.
    static int WritableWholeNumber(SimFamilyDoc& doc, RegistryIdType (&at)[5]) {
        IKor3Variables* v = nullptr;
        if (doc.GetRegistry()->GetZentarVariables(&v) != S_OK) return 0;
        v->SetXolAdvSysMode(USER_LEVEL_SYSTEM, static_cast<EnumUserLevelGroup>(6));
        RegistryIdType root[5] = {};
        int handle = 0, depth = 0, found = 0;
        // The step to the next handle still runs once after a match, before the condition ends the
        // loop. That is why the match is kept in found: handle has moved on by then.
        for (HRESULT r = v->GetFirstVarHandle(handle, depth, root, 0, 0, -1); r == S_OK && !found;
             r = v->GetNextVarHandle(handle, depth)) {
            RegistryTypeEnum type{};
            TqlVariant atomic;
            if (v->GetVarHandleNodeType(handle, type) != S_OK || type != 4 || v->IsWriteable(handle) != S_OK) continue;
            if (v->GetVarHandleAttribute(handle, ATTR_AtomicDataType, atomic) != S_OK || atomic.GetText() != "3")
                continue;
            // Ids beyond the second are refused because a caller passes just at[0] and at[1] when
            // it sets the device's value. Object 0x500D, which holds Modbus.ModbusId, is left out.
            // The address array is also overwritten by rejected candidates, so it means something
            // only when the result isn't 0.
            if (v->GetVarHandleRegAddr(handle, at, 5) != S_OK || at[2] != 0 || at[0] == 0x500D) continue;
            found = handle;
        }
        v->Release();
        return found;
    }
    static std::string TextOf(CWatch* w, const std::string& label) {
        for (const CWatch::Line& l : w->Lines())
            if (l.label.find(label) != std::string::npos) return l.text;
        return "<none>";
    }
    // A missing line counts as not highlighted, so a wait on this simply goes on until the line
    // exists and is marked.
    static bool Highlighted(CWatch* w, const std::string& label) {
        for (const CWatch::Line& l : w->Lines())
            if (l.label.find(label) != std::string::npos) return l.highlighted;
        return false;
    }
};

TEST_P(WatchSim, TheWatchWindowFollowsTheChoiceAndTheDevicesValues) {
    SimFamilyDoc& doc = Online();
    WatchLevels(doc);
    // Both levels are stored before the dialog opens, so its first tree is already the one for the
    // easy level.
    TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_SYSTEM);
    TqlWinRegistry().SetUserLevel("WatchLevel", USER_LEVEL_EASY);
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    EXPECT_TRUE(Offers(dlg, "MotorAxis/PosnCommand"));
    EXPECT_FALSE(Offers(dlg, "Modbus/ModbusId")) << "only from Too Much Mode up";
    dlg.OnUserLevel(USER_LEVEL_TOO_MUCH);
    EXPECT_TRUE(Offers(dlg, "MotorAxis/PosnCommand"));
    EXPECT_TRUE(Offers(dlg, "Modbus/ModbusId"));
    EXPECT_EQ(TqlWinRegistry().GetUserLevel("WatchLevel"), USER_LEVEL_TOO_MUCH);
    EXPECT_EQ(doc.GetWatchWindow(), nullptr) << "no window before the first variable";

    dlg.OnSelectDefaults();
    ASSERT_FALSE(dlg.Selection().empty());
    CWatch* w = doc.GetWatchWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->WatchLineCount(), dlg.Selection().size());
    EXPECT_EQ(dlg.WatchedTree()->topLevelItemCount(), static_cast<int>(dlg.Selection().size()));
    // Kept as a number because the choice grows later in the test, and the line counts are
    // compared with this starting point.
    const size_t defaults = dlg.Selection().size();
    dlg.OnSelectDefaults();
    EXPECT_EQ(dlg.Selection().size(), defaults) << "a predefined choice adds nothing twice";
    EXPECT_EQ(TextOf(w, "Axis Address"), "1") << "fixed lines read once";
    // The height is a whole number of lines, three more than the variables, plus 10. With 5
    // variables and lines of 16 that is 8 * 16 + 10 = 138, and (138 - 10) / 8 gives 16 back. The
    // division drops a remainder, so multiplying again on the next line fails if the height isn't
    // an exact multiple.
    const int lineHeight = (w->ClientSizeNeeded().height() - 10) / static_cast<int>(defaults + 3);
    EXPECT_EQ(w->ClientSizeNeeded().height(), lineHeight * static_cast<int>(defaults + 3) + 10);

    // A value the device changes reaches the window through the polling
    // thread and is marked.
    const int posn = Handle(doc, "MotorAxis.PosnCommand");
    // The parameter must be among the defaults, or the window would have no line for it and the
    // wait below would run out.
    ASSERT_NE(std::find(dlg.Selection().begin(), dlg.Selection().end(), posn), dlg.Selection().end());
    const std::string before = TextOf(w, "PosnCommand");
    DeviceValue(doc, 0x5006, 0x2103, 1234);
    // The test's thread has to keep turning the message loop here, because a value found by the
    // polling thread reaches the window through it.
    EXPECT_TRUE(ProcessUntil([&] { return Highlighted(w, "PosnCommand"); })) << before;
    EXPECT_NE(TextOf(w, "PosnCommand"), before);
    EXPECT_GE(w->Client()->width(), w->ClientSizeNeeded().width());
    EXPECT_GE(w->Client()->height(), w->ClientSizeNeeded().height());
    Shot(w, "zentar_watch_window");
    // Selecting a variable fills the dialog's editing part. The controls are found by their object
    // names, which are the control ids written as decimal text.
    dlg.SelectVariable(posn);
    auto* name = dlg.Window()->findChild<QLabel*>(QString::number(CSelectWatchQdDlg::IDC_NAME));
    EXPECT_EQ(name->text().toStdString(), "MotorAxis.PosnCommand");
    auto* edit = dlg.Window()->findChild<QLineEdit*>(QString::number(CSelectWatchQdDlg::IDC_EDIT));
    auto* check = dlg.Window()->findChild<QWidget*>(QString::number(CSelectWatchQdDlg::IDC_CHECK));
    // Which of the two controls appears depends on the variable, so either one is accepted.
    EXPECT_TRUE(edit->isVisibleTo(dlg.Window()) || check->isVisibleTo(dlg.Window())) << "an editor for the value";
    dlg.Window()->resize(dlg.Window()->sizeHint());
    Shot(dlg.Window(), "zentar_watch_selection");

    // Double-clicking the same parameter twice lists it twice; an empty
    // choice closes the window.
    EXPECT_TRUE(dlg.AddDropped(posn));
    EXPECT_EQ(w->WatchLineCount(), defaults + 1);
    // The branch has a valid handle of its own, so the refusal comes from AddDropped and not from
    // a failed lookup.
    EXPECT_FALSE(dlg.AddDropped(Handle(doc, "MotorAxis"))) << "a branch is no parameter";
    dlg.OnClearAll();
    // The document lets go of the window at once, even though the window itself closes later. The
    // next drop therefore makes a new one.
    EXPECT_EQ(doc.GetWatchWindow(), nullptr);
    EXPECT_TRUE(dlg.AddDropped(posn));
    CWatch* current = doc.GetWatchWindow();
    EXPECT_NE(current, nullptr) << "the first variable makes a new window";
    // A window whose close arrives after another took its place (the close
    // is posted) leaves the document's window alone.
    auto* stray = new CWatch(doc.GetRegistry(), nullptr, &doc);
    // SendMessage returns only after the close has been handled, so the check that follows already
    // sees its effect.
    SendMessage(stray->Handle(), WM_CLOSE, 0, 0);
    EXPECT_EQ(doc.GetWatchWindow(), current);
}

// The description data give no parameter a watch level: the dialog still
// offers the device's parameters at the lowest level, and a double click on
// one in the source tree watches it.
TEST_P(WatchSim, TheSourceTreeOffersTheParametersAndADoubleClickWatchesOne) {
    SimFamilyDoc& doc = Online();
    TqlWinRegistry().SetUserLevel("MaxLevel", USER_LEVEL_TOO_MUCH);
    TqlWinRegistry().SetUserLevel("WatchLevel", USER_LEVEL_EASY);
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    for (const char* path : {"MotorAxis/PosnCommand", "MotorAxis/VelFeedback", "Modbus/ModbusId"})
        EXPECT_TRUE(Offers(dlg, path)) << path;

    QTreeWidget* source = dlg.SourceTree();
    // Without the recursive flag findItems looks at top-level items only, so a node of the same
    // name deeper in the tree isn't counted.
    const QList<QTreeWidgetItem*> axis = source->findItems("MotorAxis", Qt::MatchExactly);
    ASSERT_EQ(axis.size(), 1);
    QTreeWidgetItem* posn = nullptr;
    for (int i = 0; i < axis.front()->childCount(); ++i)
        if (axis.front()->child(i)->text(0) == "PosnCommand") posn = axis.front()->child(i);
    ASSERT_NE(posn, nullptr);
    // A row under a collapsed parent has an empty rectangle, so the branch must be open before the
    // row can be scrolled to and clicked.
    axis.front()->setExpanded(true);
    source->scrollToItem(posn);
    // The tree lays its rows out at the next turn of the loop.
    QRect at;
    EXPECT_TRUE(ProcessUntil(
        [&] {
            // Measured again on each turn, since layout and scrolling move the row. The wait ends
            // with the rectangle that the clicks below use.
            at = source->visualItemRect(posn);
            return !at.isEmpty() && source->viewport()->rect().contains(at.center());
        }));
    // A double click: the first click, then the second.
    QTest::mouseClick(source->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());
    QTest::mouseDClick(source->viewport(), Qt::LeftButton, Qt::NoModifier, at.center());

    // Comparing the whole list also shows that the pair of clicks added the parameter once and not
    // twice.
    EXPECT_EQ(dlg.Selection(), std::vector<int>{Handle(doc, "MotorAxis.PosnCommand")});
    CWatch* w = doc.GetWatchWindow();
    ASSERT_NE(w, nullptr) << "the first variable makes the window";
    EXPECT_EQ(w->WatchLineCount(), 1u);
    DeviceValue(doc, 0x5006, 0x2103, 1234);
    EXPECT_TRUE(ProcessUntil([&] { return Highlighted(w, "PosnCommand"); })) << "the value follows the device";
}

TEST_P(WatchSim, TheWindowClosesItselfOnceTheDeviceIsGone) {
    SimFamilyDoc& doc = Online();
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    ASSERT_TRUE(dlg.AddDropped(Handle(doc, "MotorAxis.PosnCommand")));
    ASSERT_NE(doc.GetWatchWindow(), nullptr);
    // Only the connection is cut; the test never tells the document to close its watch windows.
    // The window has to notice the loss by itself while the loop runs.
    doc.GetStream()->CloseStream();
    if (doc.GetStream()->m_pTransport) doc.GetStream()->m_pTransport->Disconnect();
    ASSERT_FALSE(doc.IsConnected());
    EXPECT_TRUE(ProcessUntil([&] { return doc.GetWatchWindow() == nullptr; }));
    EXPECT_EQ(doc.GetSelectWatchDlg(), &dlg) << "the dialog stays";
}

// "Clear All" posts the window's close: a document closed before that close
// arrives closes the window itself, and the late close finds it closed.
TEST_P(WatchSim, AWindowWhoseCloseWasPostedGoesWithItsDocument) {
    SimFamilyDoc& doc = Online();
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    ASSERT_TRUE(dlg.AddDropped(Handle(doc, "MotorAxis.PosnCommand")));
    // A QPointer turns null when its object is deleted, which lets the test tell a window that is
    // closed from one that is gone.
    QPointer<CWatch> window = doc.GetWatchWindow();
    ASSERT_FALSE(window.isNull());
    dlg.OnClearAll();
    ASSERT_FALSE(window.isNull());
    ASSERT_EQ(window->WatchLineCount(), 1u) << "its close has not arrived";
    // Destroys the document, and its dialog with it, so doc and dlg must not be used from here on.
    // Only the guarded window pointer is still good.
    docs.clear();
    ASSERT_FALSE(window.isNull()) << "deleted at the next turn of the loop";
    EXPECT_EQ(window->WatchLineCount(), 0u) << "closed with its document";
    plat::PumpMessages();  // the late close
}

TEST_P(WatchSim, AChoiceSavedToAFileComesBackAndBadFilesAreReported) {
    SimFamilyDoc& doc = Online();
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    const std::vector<std::string> names = {"MotorAxis.PosnCommand", "Modbus.ModbusId", "MotorAxis.VelFeedback"};
    for (const std::string& n : names) ASSERT_TRUE(dlg.AddDropped(Handle(doc, n)));
    // A copy, since the dialog's own list is emptied and refilled further down.
    const std::vector<int> chosen = dlg.Selection();
    QLineEdit* file = dlg.Window()->findChild<QLineEdit*>(QString::number(CSelectWatchQdDlg::IDC_FILE));
    const std::string folder = DocSimHome().dir + "/lists";
    std::filesystem::create_directories(folder);

    file->setText(QString::fromStdString(folder + "/mine"));
    dlg.OnSave();
    EXPECT_EQ(file->text().toStdString(), folder + "/mine.wch") << "the extension is added";
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    // Emptied first, so whatever the dialog holds afterwards can only have come from the file.
    dlg.OnClearAll();
    dlg.OnRestore();
    EXPECT_EQ(dlg.Selection(), chosen);
    ASSERT_NE(doc.GetWatchWindow(), nullptr);
    // Whole lists are compared here and above, so the order of the parameters has to survive the
    // file as well as their number.
    EXPECT_EQ(doc.GetWatchWindow()->Handles(), chosen);

    // A list that cannot be written is reported, never silently lost.
    file->setText(QString::fromStdString(folder + "/missing/folder/x.wch"));
    dlg.OnSave();
    EXPECT_TRUE(Shown("The watch list was not saved.")) << AllBoxes();
    boxes.clear();

    // Missing, damaged and foreign files.
    dlg.OnRestore();
    EXPECT_TRUE(Shown("Could not find file: " + folder + "/missing/folder/x.wch")) << AllBoxes();
    // Three parameters were chosen before this restore. One that finds no file leaves the choice
    // empty and doesn't keep the old one.
    EXPECT_TRUE(dlg.Selection().empty());
    // Messages pile up in this list, so it is emptied before the next step to keep an earlier one
    // from satisfying a later check.
    boxes.clear();
    std::string error;
    // The first entry is a known parameter. The second is well formed, but its ids aren't in the
    // registry.
    ASSERT_TRUE(WatchListFile::Write(folder + "/damaged.wch", {{0x5006, 0x2103, 0, 0, 0}, {0x7F01, 0x7F02, 0, 0, 0}}, error));
    {
        // The inner block closes the stream, which puts the added bytes on disk before the dialog
        // reads the file.
        std::ofstream add(folder + "/damaged.wch", std::ios::binary | std::ios::app);
        // Ten bytes are five ids, from 0x0201 to 0x0A09, none of them zero. An entry holds at most
        // four, so the file counts as damaged at the fifth.
        add.write("\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A", 10);
    }
    file->setText(QString::fromStdString(folder + "/damaged.wch"));
    dlg.OnRestore();
    // The two problems are handled apart: an unknown entry is dropped from the choice, while the
    // damage behind it brings up a message. Neither costs the good entry before them.
    EXPECT_EQ(dlg.Selection(), std::vector<int>{Handle(doc, "MotorAxis.PosnCommand")}) << "unknown ids are skipped";
    EXPECT_TRUE(Shown("is damaged")) << AllBoxes();
}

TEST_P(WatchSim, TheDocumentClosesEveryWatchWindowWhenItGoesOffline) {
    SimFamilyDoc& doc = Online();
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    ASSERT_TRUE(dlg.AddDropped(Handle(doc, "MotorAxis.PosnCommand")));
    EXPECT_TRUE(Enabled(doc, ZentarBaseDoc::ID_TOOLS_WATCH_RKMENU));
    doc.OnCmdMsg(ZentarBaseDoc::ID_TOOLS_WATCH_RKMENU, nullptr);
    ASSERT_NE(doc.GetMenuWatchDlg(), nullptr);
    EXPECT_FALSE(Enabled(doc, ZentarBaseDoc::ID_TOOLS_WATCH_RKMENU)) << "one menu watch per document";
    // The guarded pointers are taken while the windows are open, because the document's getters
    // give null as soon as it is offline.
    QPointer<QDialog> menu = doc.GetMenuWatchDlg()->Window();
    QPointer<QDialog> selection = dlg.Window();
    QPointer<QWidget> window = doc.GetWatchWindow();

    doc.OnDisconnect();
    EXPECT_EQ(doc.GetWatchWindow(), nullptr);
    EXPECT_EQ(doc.GetSelectWatchDlg(), nullptr);
    EXPECT_EQ(doc.GetMenuWatchDlg(), nullptr);
    // Going offline only schedules the deletion of the windows. This runs the scheduled deletions,
    // after which dlg refers to a dialog that is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(menu.isNull() && selection.isNull() && window.isNull());
    EXPECT_FALSE(Enabled(doc, ZentarBaseDoc::ID_TOOLS_WATCH_RKMENU)) << "offline";
}

// Runs the suite over the TCP link. It covers the tests below this line too, as the test framework
// gathers a suite's parameterised tests before it creates the runs.
INSTANTIATE_TEST_SUITE_P(Links, WatchSim, testing::Values(DocLink::Tcp), DocLinkName);

TEST_P(WatchSim, AValueWrittenFromTheDialogReachesTheDeviceAndARefusalIsShown) {
    SimFamilyDoc& doc = Online();
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    RegistryIdType at[5] = {};
    const int found = WritableWholeNumber(doc, at);
    ASSERT_NE(found, 0) << "a writable parameter";
    // Starts the device at 3, so the 2 read back later can only be there because it was written.
    DeviceValue(doc, at[0], at[1], 3);
    TqlWinRegistry().SetUserLevel("WatchLevel", USER_LEVEL_SYSTEM);
    ASSERT_TRUE(dlg.AddDropped(found));
    dlg.SelectVariable(found);
    auto* edit = dlg.Window()->findChild<QLineEdit*>(QString::number(CSelectWatchQdDlg::IDC_EDIT));
    auto* write = dlg.Window()->findChild<QWidget*>(QString::number(CSelectWatchQdDlg::IDC_WRITE));
    ASSERT_TRUE(edit->isVisibleTo(dlg.Window()) && edit->isEnabled() && write->isEnabled());
    edit->setText("2");
    // Setting the text from code doesn't emit textEdited, which Qt keeps for typing, so the test
    // emits it to make the dialog take the text as a user's input.
    emit edit->textEdited("2");
    dlg.OnWrite();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    TqlVariant back;
    // Asks the device itself and not the dialog, which could show the typed text without having
    // sent it.
    ASSERT_EQ(doc.GetRegistry()->ReadDirect(at, back, static_cast<OnlineValueStorageEnum>(1), 0), S_OK);
    EXPECT_EQ(back.GetText(), "2");

    edit->setText("two");
    emit edit->textEdited("two");
    dlg.OnWrite();
    EXPECT_TRUE(Shown("\"two\" is not a value of this variable")) << AllBoxes();
    // The refused text must not have reached the device, which still holds the 2 from the first
    // write.
    ASSERT_EQ(doc.GetRegistry()->ReadDirect(at, back, static_cast<OnlineValueStorageEnum>(1), 0), S_OK);
    EXPECT_EQ(back.GetText(), "2");
    boxes.clear();
    // A valid number this time, so the failure below can only be the device's refusal and not the
    // check of the text.
    edit->setText("1");
    emit edit->textEdited("1");

    // Tells the simulator to answer this address with an error. The path is the two ids in
    // decimal: 0x5006 and 0x2103 would be sent as [20486,8451].
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[)" + std::to_string(at[0]) + "," + std::to_string(at[1]) +
                        R"(],"code":28928})"));
    dlg.OnWrite();
    EXPECT_TRUE(Shown("Watch Window Write Failed")) << AllBoxes();
    // After a failed write the button stays enabled, so the user can try again.
    EXPECT_TRUE(write->isEnabled());
}

// The document goes offline while the dialog's "Write" is telling the user
// that the value was refused: the dialog goes with the document's other watch
// windows once the button's handler has returned.
TEST_P(WatchSim, TheDocumentGoingOfflineDuringAWritesMessageTakesTheDialogAfterTheWrite) {
    SimFamilyDoc& doc = Online();
    CSelectWatchQdDlg& dlg = OpenSelection(doc);
    RegistryIdType at[5] = {};
    const int found = WritableWholeNumber(doc, at);
    ASSERT_NE(found, 0) << "a writable parameter";
    TqlWinRegistry().SetUserLevel("WatchLevel", USER_LEVEL_SYSTEM);
    ASSERT_TRUE(dlg.AddDropped(found));
    dlg.SelectVariable(found);
    // Guarded pointer, because the dialog is deleted before the test ends and its state is checked
    // on both sides of that.
    QPointer<QDialog> selection = dlg.Window();
    auto* edit = selection->findChild<QLineEdit*>(QString::number(CSelectWatchQdDlg::IDC_EDIT));
    auto* write = selection->findChild<QPushButton*>(QString::number(CSelectWatchQdDlg::IDC_WRITE));
    ASSERT_TRUE(edit->isEnabled() && write->isEnabled());
    edit->setText("two");
    emit edit->textEdited("two");
    // Called when the message box asks for its answer, so the document goes offline while the
    // dialog's write handler is still waiting for that box to return.
    answerFor = [&](const std::string&) {
        answerFor = nullptr;
        doc.OnDisconnect();
        return IDOK;
    };
    // A real click and not a direct OnWrite call, so the button's own signal is also under way
    // when the document disconnects. click() returns only after the handler has finished.
    write->click();
    EXPECT_TRUE(Shown("\"two\" is not a value of this variable")) << AllBoxes();
    EXPECT_EQ(doc.GetSelectWatchDlg(), nullptr);
    ASSERT_FALSE(selection.isNull());
    // Hidden but not yet deleted: freeing the dialog inside its own handler would leave that
    // handler running on freed memory. The deletion follows with the deferred events below.
    EXPECT_TRUE(selection->isHidden());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(selection.isNull());
}

TEST_P(WatchSim, TheMenuWatchReadsAndWritesTheHostDrivesParameterThroughTheModule) {
    // This test needs another registry than Online() gives, so it goes through the connection
    // steps itself. The path and the address are set before connecting.
    docs.push_back(std::make_unique<SimFamilyDoc>(REG_XOL4));
    SimFamilyDoc& doc = *docs.back();
    ASSERT_TRUE(doc.OnNewDocument());
    doc.chosenPath = "127.0.0.1";
    ASSERT_TRUE(doc._SetAddress(1));
    CDWordArray one{1};
    doc.SetPathState("test", "none", one, 0);
    ASSERT_TRUE(doc.ConnectToDevice(one));
    ASSERT_TRUE(doc.GetStream()->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
    doc.GetRegistry()->SuspendPolling(0, "test");
    using M = CMenuWatchDlg;
    // Cleared first, so the 1, 21 and 2 found in these registers after the read must have been put
    // there by the dialog.
    for (RegistryIdType item : {M::RID_MenuID, M::RID_ParamID, M::RID_Decimal, M::RID_ErrorStatus})
        DeviceValue(doc, M::RID_RkMenu, item, 0);
    // The raw value 1234 with two decimals is what the dialog has to show as 12.34.
    DeviceValue(doc, M::RID_RkMenu, M::RID_DriveDecimal, 2);
    DeviceValue(doc, M::RID_RkMenu, M::RID_Value, 1234);

    ASSERT_TRUE(Enabled(doc, ZentarBaseDoc::ID_TOOLS_WATCH_RKMENU));
    doc.OnCmdMsg(ZentarBaseDoc::ID_TOOLS_WATCH_RKMENU, nullptr);
    M* dlg = doc.GetMenuWatchDlg();
    ASSERT_NE(dlg, nullptr);
    // The text is split at the dot and not read as a fraction: menu 1 and parameter 21, which the
    // checks on the device confirm.
    dlg->Window()->findChild<QLineEdit*>(QString::number(M::IDC_MENU_PARAMETER))->setText("1.21");
    dlg->OnRead();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(dlg->GetData(), "12.34");
    // Reads one register of the menu object straight from the device, past whatever the dialog
    // shows.
    const auto device = [&](RegistryIdType item) {
        RegistryIdType at[5] = {M::RID_RkMenu, item, 0, 0, 0};
        TqlVariant v;
        EXPECT_EQ(doc.GetRegistry()->ReadDirect(at, v, static_cast<OnlineValueStorageEnum>(1), 0), S_OK);
        return v.GetText();
    };
    EXPECT_EQ(device(M::RID_MenuID), "1");
    EXPECT_EQ(device(M::RID_ParamID), "21");
    // The number of decimals reported by the drive has been copied to the register that goes with
    // the request, which was 0 before.
    EXPECT_EQ(device(M::RID_Decimal), "2");

    // Scaled the other way with the same two decimals: -2.5 * 100 = -250. The missing second
    // decimal counts as zero and the sign is kept.
    dlg->Window()->findChild<QLineEdit*>(QString::number(M::IDC_DATA))->setText("-2.5");
    dlg->OnWrite();
    EXPECT_TRUE(boxes.empty()) << AllBoxes();
    EXPECT_EQ(device(M::RID_Value), "-250");
    // Closes the windows directly while the document is still online, so the dialog goes without a
    // disconnect.
    doc.CloseWatchWindows();
    EXPECT_EQ(doc.GetMenuWatchDlg(), nullptr);
}
