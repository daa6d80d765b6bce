// Every page that shows live readings of the drive follows the drive while
// it is shown, for each kind the simulated drive plays: the project is made
// through File > New, taken online to the drive, and each node of its tree
// chosen as a user chooses it. The live fields of a page are found from
// the page's own data: a field bound to the drive's value that takes no
// typing, as the pages show a live reading (the drive's identity aside,
// which is fixed while it runs), so a new page is covered as it comes. While
// the page is shown the drive's reading changes (set on the drive, or, for
// what the drive's axis model keeps, by a motion the program commands) and
// the field shows it by the time the drive has answered the program's third
// read of it; once the page is left the reading is no longer read, unless
// the program reads it anyway (the status bar's position). The positions and
// velocities show in the user's units, on the pages as in the status bar.
#include "appframe/MainFrame.h"
#include "caldx/AServerApp.h"
#include "corelib/LockedBoxes.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/DriveForProject.h"
#include "tests/caldx/NewDialog.h"
#include "tests/platform/qt_app.h"
#include "tests/registry/LiveValues.h"
#include "tests/sim/SimDevice.h"
#include "tests/sim/SimValues.h"
#include "viewkit/CSoftView.h"
#include "viewkit/CoSvcTabCtrl.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/cBaseStream.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unistd.h>
#include <vector>

using namespace aft;

namespace {

// A field of the shown page bound to a reading only the drive writes.
struct LiveField {
    int ctrl = 0;
    QWidget* widget = nullptr;
    std::vector<RegistryIdType> path;
    std::string name;  // Object.Item, for messages
    RegNode* node = nullptr;
    bool kept = false;  // a setting the project keeps, shown and not typed
};

// What a field shows.
QString Shown(QWidget* w) {
    if (auto* e = qobject_cast<QLineEdit*>(w)) return e->text();
    if (auto* l = qobject_cast<QLabel*>(w)) return l->text();
    if (auto* c = qobject_cast<QComboBox*>(w)) return c->currentText();
    if (auto* b = qobject_cast<QAbstractButton*>(w)) return b->isChecked() ? "checked" : "unchecked";
    for (QWidget* inner : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (qobject_cast<QLineEdit*>(inner) || qobject_cast<QComboBox*>(inner)) return Shown(inner);
    return {};
}

// A field the page shows a value in that the user cannot type: what the
// pages bind to a reading of the drive.
bool TakesNoTyping(QWidget* w) {
    auto* e = qobject_cast<QLineEdit*>(w);
    if (!e)
        for (QLineEdit* inner : w->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly)) e = inner;
    return e && e->isReadOnly();
}

class LivePages : public ::testing::Test {
public:
    static constexpr WORD kOptionModule = 0;

protected:
    void SetUp() override {
        App();
        GetINIFileName(ini);
        ASSERT_NO_FATAL_FAILURE(roundtrip::ProgramAtTheTcpDriveWithEveryKind(sim, home, ini));
    }

    // Takes the project offline, closes it and ends the program.
    static void OfflineAndQuit(AServerApp& app, ZentarBaseDoc* doc) {
        doc->GetRegistry()->SetOnlineStatus(0);
        doc->GetStream()->CloseStream();
        doc->OnCloseDocument();
        QApplication::processEvents();
        app.CloseAllDocuments(TRUE);
        app.ExitInstance();
        delete app.Frame();
    }

    // Chooses the node in the project's tree as a user clicks it; false when
    // its page did not come.
    bool Choose(ZentarView& view, CUApp& uapp, UAppNodeBase* node) {
        CoSvcTreeCtrl* tree = view.GetTreeCtrl();
        auto* item = tree->ItemOf(node);
        if (!item) return false;
        tree->List()->setCurrentIndex(tree->List()->Model().IndexOf(item, 0));
        tree->OnListEvent(CoSvcTreeCtrl::kClick);
        return ProcessUntil(
            [&] {
                return uapp.GetUappCurrent() == node &&
                       (!node->GetViewManager() || (uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded()));
            });
    }

    // The live fields of a shown page and of every page of its tabs.
    void CollectLive(CSoftView* view, ZentarBaseDoc& doc, std::vector<LiveField>& out, int depth = 0) {
        if (!view || !view->GetWindow() || depth > 3) return;
        CUApp* uapp = doc.GetUApp();
        BaseViewManager* bvm = uapp ? uapp->GetBvmCurrent() : nullptr;
        IRegistry* reg = doc.GetRegistry();
        if (!bvm || !reg) return;
        QWidget* page = view->GetWindow();
        for (QWidget* w : page->findChildren<QWidget*>()) {
            if (!w->property("ctrlId").isValid()) continue;
            const int id = w->property("ctrlId").toInt();
            if (id <= 0 || id >= 0xFFFF) continue;
            const SvcDbItemStruct* record = bvm->GetControlInfo(static_cast<UINT>(id));
            if (!record || record->kind != 1 || record->attribute != ATTR_cvxValue) continue;
            RegistryIdType address[5] = {};
            reg->ConvertInstance(record->address, address, bvm->GetInstance());
            if (!address[0]) continue;
            RegNode* node = doc.GetCoRegistry().GetRegNode(address);
            if (!node || !w->isVisibleTo(page) || !w->isEnabled() || !TakesNoTyping(w)) continue;
            LiveField f;
            f.ctrl = id;
            f.widget = w;
            for (RegistryIdType a : address)
                if (a) f.path.push_back(a);
            f.node = node;
            f.kept = node->IsKeptByProject();
            const size_t n = f.path.size();
            f.name = (n >= 2 ? livevalues::NameOf(doc.GetCoRegistry(), f.path[n - 2]) + "." : std::string()) +
                     livevalues::NameOf(doc.GetCoRegistry(), f.path[n - 1]);
            // The drive's identity is fixed while it runs.
            if (!f.kept && n >= 2 && livevalues::NameOf(doc.GetCoRegistry(), f.path[n - 2]) == "ProductRevInfo")
                continue;
            bool seen = false;
            for (const LiveField& o : out) seen = seen || o.path == f.path;
            if (!seen) out.push_back(f);
        }
        for (size_t i = 0; i < view->GetControlCount(); ++i) {
            auto* tab = dynamic_cast<CoSvcTabCtrl*>(view->GetControlObject(i));
            if (!tab) continue;
            for (size_t p = 0; p < tab->PageCount(); ++p) CollectLive(tab->PageView(p), doc, out, depth + 1);
        }
    }

    // Online to the simulated drive, made the drive of the project's kind
    // (drive: the simulator's command that makes it) with the module's code.
    // Module 0: the drive carrying the option module, which reports no
    // identity of its own.
    void GoOnline(ZentarBaseDoc& doc, WORD module, const std::string& drive = "kor3") {
        if (module == kOptionModule) {
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"option_module"})"));
        } else {
            ASSERT_TRUE(sim.Cmd(R"({"cmd":")" + drive + "\"}"));
            ASSERT_NO_FATAL_FAILURE(roundtrip::MakeDriveFor(sim, doc, module));
            ASSERT_NO_FATAL_FAILURE(roundtrip::DriveHoldsZero(sim, doc, 0x5090, 0x22FC));
        }
        ASSERT_EQ(doc.GetStream()->OpenTcp(1, "127.0.0.1", FALSE), 0) << doc.GetStream()->GetLastStatusText();
        ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
        // Polling starts once the calculations have run, as after a connect.
        doc.GetRegistry()->InvokeAllCalcs();
        ASSERT_TRUE(ProcessUntil([&] { return doc.GetUApp()->GetOnlineStatus() == 1; }));
    }

    std::string Value(const std::vector<RegistryIdType>& path) { return sim.RegHex(SimPathIds(path)); }
    int Reads(const std::vector<RegistryIdType>& path) { return sim.RegReads(SimPathIds(path)); }

    TempHome home;
    SimDevice sim;
    std::string ini;
};

struct Kind {
    const char* name;  // as the New dialog offers it
    WORD module;
    bool mapped = false;  // a register-mapped kind, online to the register-mapped drive
    const char* drive = "kor3";  // the simulator's command that makes the drive of the kind
};

// A value the drive may hold instead of held (hex, big-endian): another
// number of the same size that shows otherwise.
std::string Other(const std::string& held) {
    if (held.empty() || held.size() > 16) return {};
    unsigned long long v = std::stoull(held, nullptr, 16);
    const size_t bytes = held.size() / 2;
    v = bytes <= 2 ? v ^ 1 : v + 1234;
    if (bytes < 8) v &= (1ULL << (8 * bytes)) - 1;
    char out[17];
    std::snprintf(out, sizeof out, "%0*llx", static_cast<int>(held.size()), v);
    return out;
}

class LivePagesOfKind : public LivePages, public ::testing::WithParamInterface<Kind> {
protected:
    // The registry holds the value the drive holds at path (hex).
    static bool RegistryHolds(ZentarBaseDoc& doc, const LiveField& f, const std::string& hex) {
        TqlVariant v;
        RegistryIdType at[5] = {};
        for (size_t i = 0; i < f.path.size() && i < 5; ++i) at[i] = f.path[i];
        if (doc.GetRegistry()->GetAttribute(at, ATTR_cvxValue, v) != S_OK) return false;
        long long held = static_cast<long long>(std::stoull(hex, nullptr, 16));
        const size_t bytes = hex.size() / 2;
        if (bytes < 8 && (held >> (8 * bytes - 1)) & 1) held -= 1LL << (8 * bytes);
        const long long shown = static_cast<long>(v);
        const long long mask = bytes < 8 ? (1LL << (8 * bytes)) - 1 : -1;
        return (shown & mask) == (held & mask);
    }
    // Sends a command as the program does, through the project's registry.
    bool Command(ZentarBaseDoc& doc, const char* name, int value) {
        RegNode* node = doc.GetCoRegistry().GetRegNode(name, -1);
        if (!node) return false;
        RegistryIdType at[5] = {};
        size_t n = 0;
        std::vector<RegistryIdType> path = PathOf(doc.GetCoRegistry(), name);
        for (RegistryIdType id : path) at[n++] = id;
        TqlVariant v(value);
        return doc.GetRegistry()->WriteDirect(at, v, 1) == S_OK;
    }
};

TEST_P(LivePagesOfKind, EveryLiveFieldFollowsTheDriveWhileShownAndIsNotReadWhenLeft) {
    const Kind& kind = GetParam();
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxLivePages-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 800);
    ZentarBaseDoc* doc = NewOfKind(app, QString::fromLatin1(kind.name));
    ASSERT_NE(doc, nullptr);
    ASSERT_NO_FATAL_FAILURE(GoOnline(*doc, kind.module, kind.drive));
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CUApp* uapp = doc->GetUApp();
    UAppNodeBase* root = uapp->GetUappRoot();

    // The pages and their live fields, as the pages' data give them.
    std::vector<std::pair<UAppNodeBase*, std::vector<LiveField>>> pages;
    std::set<std::vector<RegistryIdType>> every;
    for (UAppNodeBase* node : EveryNode(root)) {
        if (node == root || !view->GetTreeCtrl()->ItemOf(node)) continue;
        if (!Choose(*view, *uapp, node)) continue;
        std::vector<LiveField> live;
        CollectLive(view->GetSoftView(), *doc, live);
        for (const LiveField& f : live) every.insert(f.path);
        if (!live.empty()) pages.emplace_back(node, live);
    }
    ASSERT_FALSE(pages.empty()) << "no page shows a live reading";
    // What the program reads with the project's own page shown: the status
    // bar's position among them, whose reads tell the poll cycles.
    ASSERT_TRUE(Choose(*view, *uapp, root));
    const std::vector<RegistryIdType> clock = PathOf(doc->GetCoRegistry(), "MotorAxis.PosnFeedback");
    auto cycles = [&](int n) {
        const int from = Reads(clock);
        return ProcessUntil([&] { return Reads(clock) >= from + n; }, 60000);
    };
    std::map<std::vector<RegistryIdType>, int> before;
    for (const auto& path : every) before[path] = Reads(path);
    ASSERT_TRUE(cycles(3)) << "the status bar's position is not read";
    std::set<std::vector<RegistryIdType>> readAnyway;
    for (const auto& path : every)
        if (Reads(path) > before[path] + 1) readAnyway.insert(path);

    for (auto& [node, live] : pages) {
        const std::string where = std::string(kind.name) + ": " + node->GetCaption();
        SCOPED_TRACE(where);
        ASSERT_TRUE(Choose(*view, *uapp, node));
        // The fields as the page shows them now (a tab's page too).
        live.clear();
        CollectLive(view->GetSoftView(), *doc, live);
        // A setting the project keeps that the page shows where it takes no
        // typing stays the project's while online, though the drive holds
        // another.
        std::vector<LiveField> kept;
        for (auto it = live.begin(); it != live.end();) {
            if (!it->kept) {
                ++it;
                continue;
            }
            kept.push_back(*it);
            it = live.erase(it);
        }
        std::map<int, std::string> project;  // control -> the project's value, as text
        std::map<int, QString> keptShown;
        for (const LiveField& f : kept) {
            TqlVariant v;
            f.node->GetAttribute(ATTR_cvxValueString, v);
            project[f.ctrl] = v.GetText();
            keptShown[f.ctrl] = Shown(f.widget);
            const std::string drive = Value(f.path);
            if (!drive.empty() && !Other(drive).empty() && RegistryHolds(*doc, f, drive)) {
                ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + SimPathIds(f.path) + R"(],"value":")" +
                                    Other(drive) + "\"}"));
            }
        }
        // What the page shows once the drive has answered three reads of each.
        auto answered = [&](std::map<std::vector<RegistryIdType>, int>& from) {
            for (auto& [path, n] : from) n = Reads(path);
            ProcessUntil(
                [&] {
                    for (const auto& [path, n] : from)
                        if (Reads(path) < n + 3) return false;
                    return true;
                },
                60000);
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
        };
        std::map<std::vector<RegistryIdType>, int> from;
        std::map<int, std::string> held;  // control -> what the drive held
        std::map<int, QString> was;       // control -> what the page showed
        for (const LiveField& f : live) {
            held[f.ctrl] = Value(f.path);
            if (held[f.ctrl].empty()) ADD_FAILURE() << f.name << ": the drive holds no such reading";
            else from[f.path] = 0;
        }
        answered(from);
        for (const LiveField& f : live) was[f.ctrl] = Shown(f.widget);
        // The drive's readings change while the page is shown.
        for (const LiveField& f : live) {
            const std::string other = Other(held[f.ctrl]);
            if (!other.empty()) {
                ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + SimPathIds(f.path) + R"(],"value":")" +
                                    other + "\"}"));
            }
        }
        answered(from);
        bool moving = false;
        auto follows = [&](const LiveField& f) {
            const std::string now = Value(f.path);
            // a reading that moves on is past what the drive held
            return now != held[f.ctrl] && Shown(f.widget) != was[f.ctrl] &&
                   (RegistryHolds(*doc, f, now) || (moving && !RegistryHolds(*doc, f, held[f.ctrl])));
        };
        // A reading the drive's axis model keeps went back at once: the axis
        // moves instead, as the program commands it.
        for (const LiveField& f : live)
            if (!held[f.ctrl].empty() && !Other(held[f.ctrl]).empty() && !follows(f) && Value(f.path) == held[f.ctrl])
                moving = true;
        if (moving) {
            // The drive moves only while enabled: its enable input on, as on a bench.
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
            EXPECT_TRUE(Command(*doc, "TorqueMode.Activate", 1));
            EXPECT_TRUE(Command(*doc, "VirtualMaster.SerialPlus", 1));
            answered(from);
        }
        for (const LiveField& f : live) {
            if (held[f.ctrl].empty() || Other(held[f.ctrl]).empty()) continue;
            EXPECT_TRUE(follows(f)) << f.name << " (control " << f.ctrl << "): shows \""
                                    << Shown(f.widget).toStdString() << "\" (\"" << was[f.ctrl].toStdString()
                                    << "\" before) while the drive holds " << Value(f.path) << " (" << held[f.ctrl]
                                    << " before)";
        }
        if (moving) {
            Command(*doc, "VirtualMaster.SerialStop", 1);
            Command(*doc, "VirtualMaster.SerialStop", 0);
            Command(*doc, "MotorAxis.Stop", 1);
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":false})"));
        }
        if (!kept.empty()) {
            ASSERT_TRUE(cycles(3));
        }
        for (const LiveField& f : kept) {
            TqlVariant v;
            f.node->GetAttribute(ATTR_cvxValueString, v);
            EXPECT_EQ(v.GetText(), project[f.ctrl]) << f.name << " (control " << f.ctrl
                                                    << "), a setting of the project, took the drive's value";
            EXPECT_EQ(Shown(f.widget).toStdString(), keptShown[f.ctrl].toStdString()) << f.name;
            EXPECT_EQ(f.node->IsPolled(), S_FALSE) << f.name << ", a setting of the project, is polled";
        }
        // Left, its readings are no longer read unless another shows them.
        ASSERT_TRUE(Choose(*view, *uapp, root));
        QCoreApplication::processEvents();
        std::map<std::vector<RegistryIdType>, int> left;
        for (const LiveField& f : live) left[f.path] = Reads(f.path);
        ASSERT_TRUE(cycles(3));
        for (const LiveField& f : live)
            if (!readAnyway.count(f.path)) {
                EXPECT_LE(Reads(f.path), left[f.path] + 1) << f.name << " is still read with the page left";
            }
    }
    OfflineAndQuit(app, doc);
}

// A download or a reconnection takes the project online while the registry
// holds its lock, and the page shown hears of it there: no page waits on the
// drive under the lock (in a debug build that stops the program), and each
// still comes online and tells no internal error. A register-mapped project,
// whose data give its parameters no registers, is online to the
// register-mapped drive.
class PagesOfKindOnline : public LivePagesOfKind {
protected:
    // Online to the drive the kind's projects go to.
    void Online(ZentarBaseDoc& doc, const Kind& kind) {
        if (!kind.mapped) {
            ASSERT_NO_FATAL_FAILURE(GoOnline(doc, kind.module, kind.drive));
            return;
        }
        ASSERT_EQ(doc.GetStream()->OpenTcp(2, "127.0.0.1", FALSE), 0) << doc.GetStream()->GetLastStatusText();
        ASSERT_EQ(doc.GetRegistry()->SetOnlineStatus(1), S_OK);
        doc.GetRegistry()->InvokeAllCalcs();
        ASSERT_TRUE(ProcessUntil([&] { return doc.GetUApp()->GetOnlineStatus() == 1; }));
    }

    // The program started (every box answered OK), a project of the case's
    // kind made through File > New and taken online to its drive, and the
    // project's view.
    void StartOnline(const char* instance) {
        const Kind& kind = GetParam();
        boxes.emplace(IDOK);
        AServerApp::Environment env;
        env.instanceName = std::string(instance) + "-" + std::to_string(getpid());
        app = std::make_unique<AServerApp>(env);
        ASSERT_TRUE(app->InitInstance({}));
        app->Frame()->resize(1100, 800);
        doc = NewOfKind(*app, QString::fromLatin1(kind.name));
        ASSERT_NE(doc, nullptr);
        ASSERT_NO_FATAL_FAILURE(Online(*doc, kind));
        view = dynamic_cast<ZentarView*>(doc->GetFirstView());
        ASSERT_NE(view, nullptr);
        uapp = doc->GetUApp();
    }

    // The boxes are answered until the program has ended: the program goes
    // before them.
    std::optional<plat::ScopedMessageBoxAnswer> boxes;
    std::unique_ptr<AServerApp> app;
    ZentarBaseDoc* doc = nullptr;
    ZentarView* view = nullptr;
    CUApp* uapp = nullptr;
};

TEST_P(PagesOfKindOnline, EveryPageGoesOnlineUnderTheRegistrysLockWithoutWaitingOnTheDrive) {
    ASSERT_NO_FATAL_FAILURE(StartOnline("CaldxLivePagesLock"));
    IRegistry* reg = doc->GetRegistry();
    for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
        if (!view->GetTreeCtrl()->ItemOf(node)) continue;
        const std::string where = std::string(GetParam().name) + ": " + node->GetCaption();
        SCOPED_TRACE(where);
        if (!Choose(*view, *uapp, node)) continue;
        const size_t shown = boxes->Shown().size();
        const int loops = lockedboxes::EventLoopsUnderLock();
        ASSERT_EQ(reg->SetOnlineStatus(0), S_OK);
        ASSERT_TRUE(ProcessUntil([&] { return uapp->GetOnlineStatus() == 0; }));
        // The registry tells its subscribers of the online flag under its lock.
        ASSERT_EQ(reg->SetOnlineStatus(1), S_OK);
        EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), loops) << "waited on the drive under the registry's lock";
        reg->InvokeAllCalcs();
        ASSERT_TRUE(ProcessUntil([&] { return uapp->GetOnlineStatus() == 1; }));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        EXPECT_EQ(lockedboxes::EventLoopsUnderLock(), loops) << "waited on the drive under the registry's lock";
        for (size_t i = shown; i < boxes->Shown().size(); ++i)
            if (boxes->Shown()[i].text.find("Internal Error") != std::string::npos)
                ADD_FAILURE() << "the box \"" << boxes->Shown()[i].text << "\"";
    }
    OfflineAndQuit(*app, doc);
}

// A lamp or a list that shows a setting the project keeps (one it downloads
// and saves) shows the drive's own value online: no page shown online has
// the drive's value polled into the project's, where it would replace the
// project's setting unmarked.
TEST_P(PagesOfKindOnline, NoPageShownOnlinePollsTheDrivesValueIntoASettingTheProjectKeeps) {
    ASSERT_NO_FATAL_FAILURE(StartOnline("CaldxLivePagesKept"));
    // The settings the project keeps that a poll reads: into the project's
    // value (a fault), or as the drive's own.
    struct Polled {
        RegNode* node;
        std::vector<RegistryIdType> path;
        std::string name;
    };
    std::function<void(RegNode*, std::vector<Polled>&, std::vector<Polled>&)> walk =
        [&](RegNode* node, std::vector<Polled>& intoProject, std::vector<Polled>& asDrives) {
            if (!node) return;
            if (node->IsAtomic() && node->IsKeptByProject() && (node->PollsValue() || node->PollsDeviceValue())) {
                Polled p{node, {}, {}};
                for (DescNode* n = node; n && n->GetParent(); n = n->GetParent()) p.path.insert(p.path.begin(), n->GetId());
                for (RegistryIdType id : p.path)
                    p.name += (p.name.empty() ? "" : ".") + livevalues::NameOf(doc->GetCoRegistry(), id);
                (node->PollsValue() ? intoProject : asDrives).push_back(p);
            }
            for (const auto& child : node->Children()) walk(static_cast<RegNode*>(child.get()), intoProject, asDrives);
        };
    std::set<RegNode*> tried;
    for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot())) {
        if (!view->GetTreeCtrl()->ItemOf(node)) continue;
        SCOPED_TRACE(std::string(GetParam().name) + ": " + node->GetCaption());
        if (!Choose(*view, *uapp, node)) continue;
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        std::vector<Polled> intoProject, asDrives;
        walk(doc->GetCoRegistry().GetDataRoot(), intoProject, asDrives);
        for (const Polled& p : intoProject)
            ADD_FAILURE() << p.name << ", a setting the project keeps, is polled into the project's value";
        // The drive holds another value than the project: the poll brings
        // the drive's, and the project's value and its changed mark stay.
        // The drive holds each setting a page shows from the start, as a
        // drive does: one it lacks it answers as unknown, and the program
        // rightly asks no more.
        std::vector<std::pair<Polled, std::string>> changed;  // and the project's value
        for (const Polled& p : asDrives) {
            if (!tried.insert(p.node).second) continue;
            TqlVariant mine;
            p.node->GetAttribute(ATTR_cvxValueString, mine);
            const std::string drive = Value(p.path);
            if (drive.empty()) {
                ADD_FAILURE() << p.name << " (" << SimPathIds(p.path) << "): the drive holds no such setting";
                continue;
            }
            if (Other(drive).empty()) continue;
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + SimPathIds(p.path) + R"(],"value":")" +
                                Other(drive) + "\"}"));
            changed.emplace_back(p, mine.GetText());
        }
        if (changed.empty()) continue;
        doc->GetCoRegistry().ClearProjectChanged();
        std::map<RegNode*, int> from;
        for (const auto& [p, mine] : changed) from[p.node] = Reads(p.path);
        EXPECT_TRUE(ProcessUntil(
            [&] {
                for (const auto& [p, mine] : changed)
                    if (Reads(p.path) < from[p.node] + 3) return false;
                return true;
            },
            60000));
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        for (const auto& [p, mine] : changed) {
            TqlVariant now, devices;
            p.node->GetAttribute(ATTR_cvxValueString, now);
            EXPECT_EQ(now.GetText(), mine) << p.name << ", a setting the project keeps, took the drive's value";
            EXPECT_GE(Reads(p.path), from[p.node] + 3) << p.name << " is not read while its page is shown";
            ASSERT_TRUE(p.node->GetAttribute(ATTR_korValue, devices)) << p.name;
            const std::string held = Value(p.path);
            const long long drive = static_cast<long long>(std::stoull(held, nullptr, 16));
            EXPECT_EQ(static_cast<long long>(static_cast<long>(devices)) & ((1LL << (4 * held.size())) - 1), drive)
                << p.name << ": the drive's value is not what the poll brought";
        }
        EXPECT_FALSE(doc->GetCoRegistry().IsProjectChanged()) << "polling changed the project";
    }
    OfflineAndQuit(*app, doc);
}

// The control of the shown page bound to the parameter name; null when none.
QLineEdit* FieldOf(ZentarBaseDoc& doc, const char* name) {
    CUApp* uapp = doc.GetUApp();
    BaseViewManager* bvm = uapp ? uapp->GetBvmCurrent() : nullptr;
    auto* view = dynamic_cast<ZentarView*>(doc.GetFirstView());
    RegNode* wanted = doc.GetCoRegistry().GetRegNode(name, -1);
    if (!bvm || !view || !view->GetSoftView()->GetWindow() || !wanted) return nullptr;
    for (QLineEdit* e : view->GetSoftView()->GetWindow()->findChildren<QLineEdit*>()) {
        QWidget* w = e->property("ctrlId").isValid() ? static_cast<QWidget*>(e) : e->parentWidget();
        if (!w || !w->property("ctrlId").isValid()) continue;
        const SvcDbItemStruct* record = bvm->GetControlInfo(w->property("ctrlId").toUInt());
        if (!record || record->attribute != ATTR_cvxValue) continue;
        RegistryIdType address[5] = {};
        doc.GetRegistry()->ConvertInstance(record->address, address, bvm->GetInstance());
        if (address[0] && doc.GetCoRegistry().GetRegNode(address) == wanted) return e;
    }
    return nullptr;
}

// The user names the distance units "mm" on the User Units page; online,
// the drive's axis moves: its Status page and the status bar's position
// and velocity show the same values, in the user's units with their names.
TEST_F(LivePages, PositionAndVelocityShowInTheUsersUnits) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxLiveUnits-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 800);
    ZentarBaseDoc* doc = NewOfKind(app, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CUApp* uapp = doc->GetUApp();
    auto choose = [&](const char* caption) {
        for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot()))
            if (node->GetCaption() == caption && view->GetTreeCtrl()->ItemOf(node)) return Choose(*view, *uapp, node);
        return false;
    };
    ASSERT_TRUE(choose("User Units"));
    QLineEdit* name = FieldOf(*doc, "DistUnits.Name");
    ASSERT_NE(name, nullptr);
    name->setFocus();
    name->selectAll();
    QTest::keyClicks(name, QStringLiteral("mm"));
    QTest::keyClick(name, Qt::Key_Return);
    ASSERT_NO_FATAL_FAILURE(GoOnline(*doc, roundtrip::kKor3Module));
    ASSERT_TRUE(choose("Status"));
    QLineEdit* position = FieldOf(*doc, "MotorAxis.PosnFeedback");
    QLineEdit* velocity = FieldOf(*doc, "MotorAxis.VelFeedback");
    ASSERT_NE(position, nullptr);
    ASSERT_NE(velocity, nullptr);
    // The page and the status bar show the same numbers: the status bar's
    // "position units @ velocity units", the velocity's units distance
    // units per time.
    std::string pane;
    auto same = [&](const std::string& shownPosition, bool moving) {
        return ProcessUntil(
            [&] {
                view->UpdatePanes();
                TqlSplitterView::PaneState range;
                if (!view->GetPaneState(ZentarView::ID_PANE_RANGE, range)) return false;
                pane = range.text;
                const std::string p = position->text().trimmed().toStdString();
                const std::string v = velocity->text().trimmed().toStdString();
                const std::string front = p + " mm @ " + v + " mm";
                return (shownPosition.empty() || p == shownPosition) &&
                       (v.find_first_of("123456789") != std::string::npos) == moving &&
                       pane.compare(0, front.size(), front) == 0;
            },
            60000);
    };
    // The axis stands at 4660 of the drive's units: the user's units are
    // the distance units' decimal places off.
    TqlVariant places;
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("DistUnits.Decimal", ATTR_cvxValue, places), S_OK);
    const int digits = static_cast<int>(places);
    const std::string at = QString::number(4660 / std::pow(10.0, digits), 'f', digits).toStdString();
    const std::vector<RegistryIdType> feedback = PathOf(doc->GetCoRegistry(), "MotorAxis.PosnFeedback");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + SimPathIds(feedback) + R"(],"value":"00001234"})"));
    EXPECT_TRUE(same(at, false)) << "the status bar shows \"" << pane << "\", the Status page "
                                 << position->text().toStdString() << " and " << velocity->text().toStdString()
                                 << " (" << at << " mm at rest)";
    // It runs in torque mode.
    RegistryIdType torque[5] = {};
    {
        const std::vector<RegistryIdType> path = PathOf(doc->GetCoRegistry(), "TorqueMode.Activate");
        std::copy(path.begin(), path.end(), torque);
    }
    // The drive moves only while enabled: its enable input on, as on a bench.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"enable_input","on":true})"));
    TqlVariant on(1);
    ASSERT_EQ(doc->GetRegistry()->WriteDirect(torque, on, 1), S_OK);
    EXPECT_TRUE(same({}, true)) << "the status bar shows \"" << pane << "\", the Status page "
                                << position->text().toStdString() << " and " << velocity->text().toStdString();
    // The master axis' speed is its distance units per second, not the
    // ratio of motor to master distance that master velocities are.
    TqlVariant masterUnits, masterSpeedUnits;
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("MasterDistUnits.Name", ATTR_cvxValue, masterUnits), S_OK);
    ASSERT_EQ(doc->GetCoRegistry().GetAttribute("MasterAxis.VelFeedback", ATTR_UnitString, masterSpeedUnits), S_OK);
    EXPECT_EQ(QString::fromStdString(masterSpeedUnits.GetText()).trimmed().toStdString(),
              QString::fromStdString(masterUnits.GetText()).trimmed().toStdString() + "/s");
    RegistryIdType stop[5] = {};
    {
        const std::vector<RegistryIdType> at = PathOf(doc->GetCoRegistry(), "MotorAxis.Stop");
        std::copy(at.begin(), at.end(), stop);
    }
    TqlVariant yes(1);
    doc->GetRegistry()->WriteDirect(stop, yes, 1);
    OfflineAndQuit(app, doc);
}

// Online, the Online tab of a page that sets up a quantity of the motor or
// the master, or a motion object, shows what the drive holds of it: each
// page chosen in the tree as a user chooses it, its Online tab shown, and a
// reading the drive holds (set on the drive) shown in its field, which
// takes no typing. Offline the tab is hidden.
TEST_F(LivePages, TheOnlineTabsShowWhatTheDriveHolds) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    AServerApp::Environment env;
    env.instanceName = "CaldxOnlineTabs-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 800);
    ZentarBaseDoc* doc = NewOfKind(app, QStringLiteral("Kor-3 Setup"));
    ASSERT_NE(doc, nullptr);
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);
    CUApp* uapp = doc->GetUApp();
    auto choose = [&](const std::string& caption) {
        for (UAppNodeBase* node : EveryNode(uapp->GetUappRoot()))
            if (node->GetCaption() == caption && view->GetTreeCtrl()->ItemOf(node)) return Choose(*view, *uapp, node);
        return false;
    };
    // The page, the reading its Online tab shows, what is set on the drive
    // (the axis' position for its counts) and to what, and what the field
    // then shows.
    const struct {
        const char* page;
        const char* reading;
        const char* set;
        long value;
        const char* shown;
    } tabs[] = {
        {"Position", "MotorAxis.PosnFeedbackInCounts", "MotorAxis.PosnFeedback", 3333, "3333"},
        {"Torque", "MotorAxis.TorqueCommandLimited", "MotorAxis.TorqueCommandLimited", 42, "42"},
        {"Master Units", "MasterAxis.MasterEncRevCount", "MasterAxis.MasterEncRevCount", 17, "17"},
        {"Gearing", "Gear.CommandInProgress", "Gear.CommandInProgress", 1, "1"},
    };
    // Offline the pages show no Online tab.
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.page);
        ASSERT_TRUE(choose(tab.page));
        QLineEdit* field = FieldOf(*doc, tab.reading);
        ASSERT_NE(field, nullptr);
        EXPECT_FALSE(field->isVisibleTo(view->GetSoftView()->GetWindow()));
    }
    ASSERT_NO_FATAL_FAILURE(GoOnline(*doc, roundtrip::kKor3Module));
    for (const auto& tab : tabs) {
        SCOPED_TRACE(tab.page);
        const std::vector<RegistryIdType> set = PathOf(doc->GetCoRegistry(), tab.set);
        const std::vector<RegistryIdType> path = PathOf(doc->GetCoRegistry(), tab.reading);
        ASSERT_FALSE(set.empty() || path.empty());
        // The value at the width the drive keeps the item in (hex).
        const std::string before = Value(set);
        ASSERT_FALSE(before.empty()) << tab.set;
        char hex[17];
        std::snprintf(hex, sizeof hex, "%0*lx", static_cast<int>(before.size()), static_cast<unsigned long>(tab.value));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + SimPathIds(set) + R"(],"value":")" + hex + "\"}"));
        ASSERT_TRUE(choose(tab.page));
        QLineEdit* field = FieldOf(*doc, tab.reading);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly());
        EXPECT_TRUE(ProcessUntil(
            [&] {
                return field->isVisibleTo(view->GetSoftView()->GetWindow()) && field->isEnabled() &&
                       field->text().trimmed() == QString::fromLatin1(tab.shown);
            },
            60000))
            << tab.reading << " shows \"" << field->text().toStdString() << "\" (visible "
            << field->isVisibleTo(view->GetSoftView()->GetWindow()) << ", enabled " << field->isEnabled()
            << ") while the drive holds " << Value(path);
        EXPECT_TRUE(doc->IsConnected());
    }
    OfflineAndQuit(app, doc);
}

INSTANTIATE_TEST_SUITE_P(Kinds, LivePagesOfKind,
                         ::testing::Values(Kind{"Kor-3 Setup", roundtrip::kKor3Module},
                                           Kind{"Kor-4 Setup", roundtrip::kKor4Module},
                                           Kind{"Vyx-P Setup", roundtrip::kKor3Module, false, "vyxp"},
                                           Kind{"Ostrel Rk Setup", LivePages::kOptionModule}),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::string name = info.param.name;
                             name = name.substr(0, name.rfind(" Setup"));
                             for (char& c : name)
                                 if (c == '-' || c == ' ') c = '_';
                             return name;
                         });

INSTANTIATE_TEST_SUITE_P(Kinds, PagesOfKindOnline,
                         ::testing::Values(Kind{"Kor-3 Setup", roundtrip::kKor3Module},
                                           Kind{"Kor-4 Setup", roundtrip::kKor4Module},
                                           Kind{"Vyx-P Setup", roundtrip::kKor3Module, false, "vyxp"},
                                           Kind{"Ostrel Rk Setup", LivePages::kOptionModule},
                                           Kind{"Vyx-B Setup", 0, true}),
                         [](const ::testing::TestParamInfo<Kind>& info) {
                             std::string name = info.param.name;
                             name = name.substr(0, name.rfind(" Setup"));
                             for (char& c : name)
                                 if (c == '-' || c == ' ') c = '_';
                             return name;
                         });

}  // namespace
