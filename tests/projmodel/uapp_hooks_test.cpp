// The container's document hooks, project state and project report over a
// small registry: polling suspension that always returns to where it was,
// the fieldbus flags, the modified state, the print options dialog and the
// task selection offscreen (kept as PNGs), and the project report read from
// the print job's objects.
#include "InstanceFakes.h"
#include "UAppFixture.h"
#include "appframe/PrintJob.h"
#include "corelib/LockedBoxes.h"
#include "drivelink/DisconnectException.h"
#include "platform/gui/CDC.h"
#include "platform/gui/dialogbuilder.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/SelectGlobalWhereAmI.h"
#include "projmodel/ZentarNvm.h"
#include "projmodel/vmCommonInstances.h"
#include "tests/appframe/PrintedText.h"
#include "tests/platform/modal.h"
#include "tests/registry/PrivateHome.h"
#include "platform/profile.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QListWidget>
#include <QPainter>
#include <QPrinter>
#include <QTimer>

#include <cstdio>
#include <functional>

namespace {

using namespace uapptest;
using namespace instancetest;

PrivateHome g_home("hooks_home");

class HookRegistry : public InstanceRegistry {
public:
    HRESULT SuspendPolling(int suspend, const char* caller) override {
        suspended += suspend ? 1 : -1;
        callers.push_back(caller);
        return S_OK;
    }
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum a, TqlVariant& v) override {
        Add(Addr({address[0], address[1], address[2]})).attrs[a] = v;
        return S_OK;
    }
    // The device refuses every read; each is counted, and those made while
    // the reading thread holds a registry lock.
    HRESULT ReadDirect(const RegistryIdType*, TqlVariant&, OnlineValueStorageEnum, int) override {
        ++reads;
        if (lockedboxes::HeldByThisThread() > 0) ++readsUnderLock;
        return E_FAIL;
    }
    HRESULT GetRegistryDepth(unsigned int& d) override {
        d = 4;
        return S_OK;
    }
    int suspended = 0;
    std::vector<std::string> callers;
    int reads = 0;
    int readsUnderLock = 0;
};

void SetIni(const char* section, const char* key, const char* value) {
    std::string ini;
    GetINIFileName(ini);
    WritePrivateProfileString(section, key, value, ini.c_str());
}


void Shot(QWidget* w, const char* name) {
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(w->grab().save(QString("%1/%2").arg(dir, name)));
    }
}

class Hooks : public ::testing::Test {
protected:
    void SetUp() override {
        SetIni("PreferencesCaldrOperation", "DownloadOptions", nullptr);
        reg.Hold(kIndexes, kIndexTemplate, {0, 1});
        uapp.SetWiring(&wiring);
        ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, pv.module.get()), 1);
        indexes = dynamic_cast<TestIndexes*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idIndexes));
        ASSERT_NE(indexes, nullptr);
        reg.callers.clear();
    }
    void TearDown() override {
        uapp.ShutDown();
        SetIni("PreferencesCaldrOperation", "DownloadOptions", nullptr);
    }

    UAppNodeFactory::Scoped motion{"UApp3Motion", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                       auto* node = new TestIndexes(u, v, r);
                                       node->SetPage(new vmCommonInstances(vmCommonInstances::kDialog, node, v, r,
                                                                           "Indexes"));
                                       return node;
                                   }};
    ProjectView pv;
    plat::ScopedMessageBoxAnswer boxes{IDNO};
    HookRegistry reg;
    RecordingWiring wiring;
    CUAppKor3 uapp;
    TestIndexes* indexes = nullptr;
};

TEST_F(Hooks, PollingSuspensionAlwaysReturnsToWhereItWas) {
    ASSERT_NE(uapp.GetNvm(), nullptr);
    EXPECT_EQ(uapp.PreDownload(), 1);
    EXPECT_EQ(reg.suspended, 1);
    EXPECT_EQ(uapp.PostDownload(), 0);
    EXPECT_EQ(reg.suspended, 0);
    EXPECT_EQ(uapp.PreUpload(), 0);
    EXPECT_EQ(uapp.PostUpload(&reg), 1);
    EXPECT_EQ(reg.suspended, 0);
    EXPECT_EQ(reg.callers, (std::vector<std::string>{"Pre download", "Post Download", "Pre Upload", "Post Upload"}));

    // A snapshot step that fails on the device ends the transfer: polling
    // is resumed before the failure goes on to the document.
    SetIni("PreferencesCaldrOperation", "DownloadOptions", "2");
    // A device kind that keeps the table of non-volatile values, which it
    // fails to read.
    reg.Add(Addr({ZentarNvm::kObject, ZentarNvm::kTableSize})).attrs[ATTR_cvxValue] = 0;
    uapp.SimulateOnline(1);
    EXPECT_THROW(uapp.PreDownload(), CDisconnectException3);
    EXPECT_EQ(reg.suspended, 0);
    EXPECT_EQ(uapp.PreUpload(), 0);
    SetIni("PreferencesCaldrOperation", "UploadNVMOptions", "0");
    EXPECT_THROW(uapp.PostUpload(&reg), CDisconnectException3);
    EXPECT_EQ(reg.suspended, 0);
    EXPECT_THROW(uapp.UpdateFromNvm(), CDisconnectException3);
    EXPECT_EQ(reg.suspended, 0);
    SetIni("PreferencesCaldrOperation", "UploadNVMOptions", nullptr);

    // After the shutdown the snapshot holds no registry: a late hook does nothing.
    uapp.ShutDown();
    EXPECT_EQ(uapp.GetNvm()->GetRegistry(), nullptr);
    EXPECT_EQ(uapp.NotifyNewRegistry(), 0);
    EXPECT_EQ(uapp.UpdateFromNvm(), 0);
}

// An update from the device's non-volatile memory asked for while offline
// runs when the project goes online. A download or a reconnection tells the
// container so while the registry holds its lock: the update, which waits on
// the device, runs once the lock is let go, with polling suspended around
// it, and not at all when the project went offline again meanwhile.
TEST_F(Hooks, AnNvmUpdateAskedForOfflineRunsOnceTheRegistrysLockIsLetGo) {
    // A device kind that keeps the table of non-volatile values.
    reg.Add(Addr({ZentarNvm::kObject, ZentarNvm::kTableSize})).attrs[ATTR_cvxValue] = 0;
    ZentarNvm& nvm = *uapp.GetNvm();
    const auto askOffline = [&] {
        uapp.ChangeOnlineStatus(0);
        EXPECT_EQ(uapp.UpdateFromNvm(), 0);
        EXPECT_EQ(nvm.IsRefreshPending(), 1);
    };
    BoxDeferringMutex registryLock;
    askOffline();
    EXPECT_EQ(reg.reads, 0);
    reg.callers.clear();
    {
        std::lock_guard<BoxDeferringMutex> held(registryLock);
        uapp.ChangeOnlineStatus(1);
        EXPECT_EQ(reg.reads, 0) << "the device is not asked while the lock is held";
    }
    EXPECT_TRUE(vkt::PumpUntil([&] { return nvm.IsRefreshPending() == 0; }));
    EXPECT_GT(reg.reads, 0);
    EXPECT_EQ(reg.readsUnderLock, 0);
    EXPECT_EQ(reg.suspended, 0);
    EXPECT_EQ(reg.callers, (std::vector<std::string>{"UpdateFromNVM", "UpdateFromNVM"}));

    // Online and offline again before the container's next turn: nothing
    // is read, and the update waits for the next time online.
    askOffline();
    const int reads = reg.reads;
    {
        std::lock_guard<BoxDeferringMutex> held(registryLock);
        uapp.ChangeOnlineStatus(1);
        uapp.ChangeOnlineStatus(0);
    }
    for (int i = 0; i < 3; ++i) plat::PumpMessages();
    EXPECT_EQ(reg.reads, reads);
    EXPECT_EQ(nvm.IsRefreshPending(), 1);
    // Online with no lock held: it runs at once.
    uapp.ChangeOnlineStatus(1);
    EXPECT_EQ(nvm.IsRefreshPending(), 0);
    EXPECT_GT(reg.reads, reads);
    EXPECT_EQ(reg.readsUnderLock, 0);
    uapp.ChangeOnlineStatus(0);
}

// Another holder keeps polling suspended through every transfer path: a
// download that failed before its pre-download step, an upload and a
// reconnection (which hold and release polling themselves and then call
// PostUpload), and a download and upload that run both hooks.
TEST_F(Hooks, TransferHooksGiveBackOnlyTheirOwnHold) {
    const struct Path {
        const char* name;
        std::function<void(CUAppKor3&, HookRegistry&)> run;
    } paths[] = {
        {"download failed before PreDownload", [](CUAppKor3& u, HookRegistry&) { u.PostDownload(); }},
        {"upload",
         [](CUAppKor3& u, HookRegistry& r) {
             r.SuspendPolling(1, "Upload");
             r.SuspendPolling(0, "Upload");
             u.PostUpload(&r);
         }},
        {"reconnect",
         [](CUAppKor3& u, HookRegistry& r) {
             r.SuspendPolling(1, "ReconnectAction");
             u.PostUpload(nullptr);
             r.SuspendPolling(0, "ReconnectAction");
         }},
        {"download", [](CUAppKor3& u, HookRegistry&) { u.PreDownload(), u.PostDownload(), u.PostDownload(); }},
        {"upload with its pre step",
         [](CUAppKor3& u, HookRegistry& r) { u.PreUpload(), u.PostUpload(&r), u.PostUpload(&r); }},
    };
    SetIni("PreferencesCaldrOperation", "UploadNVMOptions", "1");
    for (const Path& p : paths) {
        reg.suspended = 0;
        reg.SuspendPolling(1, "Faults page");
        p.run(uapp, reg);
        EXPECT_EQ(reg.suspended, 1) << p.name;
    }
    // A hold still open when the container shuts down goes with it.
    reg.suspended = 0;
    EXPECT_EQ(uapp.PreDownload(), 1);
    EXPECT_EQ(uapp.PreDownload(), 1);  // held once
    EXPECT_EQ(reg.suspended, 1);
    uapp.ShutDown();
    EXPECT_EQ(reg.suspended, 0);
    SetIni("PreferencesCaldrOperation", "UploadNVMOptions", nullptr);
}

TEST_F(Hooks, EachFieldbusSetterSetsOnlyItsFlag) {
    using Setter = void (CUApp::*)(int);
    struct Case {
        Setter set;
        int dn, pb, eip;
    } cases[] = {{&CUApp::SetProfibusAvailable, 1, 0, 1},
                 {&CUApp::SetDeviceNetAvailable, 0, 0, 1},
                 {&CUApp::SetEthernetAvailable, 0, 0, 0},
                 {&CUApp::SetProfibusAvailable, 0, 1, 0}};
    const int values[] = {0, 0, 0, 1};
    for (size_t i = 0; i < std::size(cases); ++i) {
        (uapp.*cases[i].set)(values[i]);
        EXPECT_EQ(uapp.GetDeviceNetFlag(), cases[i].dn) << i;
        EXPECT_EQ(uapp.GetProfibusFlag(), cases[i].pb) << i;
        EXPECT_EQ(uapp.GetEthernetFlag(), cases[i].eip) << i;
    }
    // Whether the modules exist is the registry's answer.
    EXPECT_EQ(uapp.IsEthernetAvailable(), 0);
    reg.Add(Addr({20591})).attrs[ATTR_KorParameter] = 1;
    EXPECT_EQ(uapp.IsEthernetAvailable(), 1);
    EXPECT_EQ(uapp.IsDeviceNetAvailable(), 0);
    EXPECT_EQ(uapp.IsProfibusAvailable(), 0);
}

TEST_F(Hooks, ModifiedStateCoversTheWiringAndTheNodes) {
    int ok = 1;
    std::string errors;
    uapp.CreateUappFromRegistry(ok, errors, 1);
    EXPECT_EQ(reg.suspended, 0);
    EXPECT_EQ(indexes->GetInstanceCount(), 2);
    EXPECT_EQ(wiring.calls.back(), "load");
    uapp.ClearModified();
    EXPECT_EQ(uapp.IsModified(), 0);
    wiring.modified = 1;
    EXPECT_EQ(uapp.IsModified(), 1);
    uapp.ClearModified();
    EXPECT_EQ(wiring.modified, 0);
    indexes->Instances()[1]->SetModified();
    EXPECT_EQ(uapp.IsModified(), 1);
    uapp.ClearModified();
    EXPECT_EQ(uapp.IsModified(), 0);
    uapp.SetModified(1);
    EXPECT_EQ(uapp.IsModified(), 1);
    uapp.LoadFromRegistry(ok, errors, 1);  // a load clears the nodes' marks only
    EXPECT_EQ(uapp.IsModified(), 1);
    uapp.ClearModified();

    // The time stamp of the serial EEPROM: seconds since 1970.
    const uint32_t before = static_cast<uint32_t>(std::time(nullptr));
    uapp.SetSerialEETimeStamp();
    const auto stamp = static_cast<unsigned int>(reg.Find(Addr({20523, 8310}).data())->attrs[ATTR_cvxValue]);
    EXPECT_GE(stamp, before);
    EXPECT_LE(stamp, before + 5);

    CUApp bare;
    ok = 1;
    errors.clear();
    bare.AmIValid(ok, 1, errors, 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(errors, "Unable to verify");
    EXPECT_EQ(bare.IsModified(), 0);
    EXPECT_EQ(bare.NotifyNewRegistry(), 1);
    EXPECT_EQ(bare.UpdateFromNvm(), 0);
}

TEST(ReportDeviceNames, ByRegistryType) {
    struct Case {
        int type;
        const char* name;
    } cases[] = {{1, "Kor-3"}, {7, "Xol-Vireo"}, {19, "Kor-2"}, {21, "Pellor XB / Xol-Vireo"}, {22, "Pellor XZ"},
                 {0, "Kor-?"}, {23, "Kor-?"}, {99, "Kor-?"}};
    for (const Case& c : cases) EXPECT_EQ(CUApp::DeviceNameOfType(c.type), c.name) << c.type;
}

TEST_F(Hooks, TheReportPrintsTheChosenSectionsAndACancelPrintsNothing) {
    int ok = 1;
    std::string errors;
    uapp.CreateUappFromRegistry(ok, errors, 1);
    uapp.SetFilename("/projects/axis one.qd3");
    QImage image(850, 1100, QImage::Format_RGB32);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);

    // Cancelled: nothing printed, the options kept.
    {
        CDC dc(nullptr, &image);
        PrintJob job(&dc);
        OnModal([](QWidget* dlg) {
            Click(dlg, CPrintOptionsDlg::kClearAll);
            Click(dlg, IDCANCEL);
        });
        EXPECT_EQ(uapp.Print(&job), 0);
        EXPECT_TRUE(job.Objects().empty());
        EXPECT_EQ(uapp.GetPrintOptions(), 255u);
    }

    // Printed on a Letter-sized printer: every section, then without the
    // motion objects. The report is read from the job's printed objects: its
    // hundreds of pages are not drawn into the file.
    for (bool motion : {true, false}) {
        const std::string pdf = g_home.dir + "/report.pdf";
        PdfPrintJob printed(pdf);
        PrintJob& job = *printed.job;
        OnModal([motion](QWidget* dlg) {
            if (!motion) {
                Click(dlg, CPrintOptionsDlg::kClearAll);
                Click(dlg, CPrintOptionsDlg::kSetup);
                Click(dlg, CPrintOptionsDlg::kPrograms);
            }
            Click(dlg, IDOK);
        });
        ASSERT_EQ(uapp.Print(&job), 1);
        EXPECT_EQ(uapp.GetPrintOptions(), motion ? 0x3Fu : 0x11u);  // bits 6 and 7 go
        const std::string text = JobText(job);
        for (const char* expected : {"Coldmere Motion Systems", "Kor-3", "Technical Support", "Filename",
                                     "/projects/axis one.qd3", "Date/Time printed", "Kor-3 Drive", "Page 1"})
            EXPECT_NE(text.find(expected), std::string::npos) << expected << "\n" << text;
        // The motion objects' tables; the programs print their own in both.
        EXPECT_EQ(text.find("Index #1") != std::string::npos, motion) << text;
        EXPECT_NE(text.find("Motion Programs"), std::string::npos) << text;
    }
}

TEST(PrintOptions, FlagsSelectAllClearAllAndTheOptionModuleMode) {
    vkt::AppInit init;
    struct Case {
        int xol4;
        std::vector<int> clicks;
        int end;  // IDOK or IDCANCEL
        DWORD options;
        bool fieldbusShown;
    } cases[] = {
        {0, {}, IDOK, 0x2A, true},  // the opener's flags come back unchanged
        {0, {CPrintOptionsDlg::kClearAll}, IDOK, 0x00, true},
        {1, {CPrintOptionsDlg::kClearAll, CPrintOptionsDlg::kSelectAll}, IDOK, 0x3F, false},
        {1, {}, IDOK, 0x2A, false},  // hidden, the fieldbus flag keeps the opener's value
        {0, {CPrintOptionsDlg::kSetup, CPrintOptionsDlg::kVariables}, IDOK, 0x29, true},
    };
    for (const Case& c : cases) {
        CPrintOptionsDlg dlg(nullptr);
        dlg.SetXol4(c.xol4);
        dlg.SetOptions(0x2A);
        bool shown = false;
        QTimer::singleShot(0, [&] {
            QWidget* box = plat::FindControl(dlg.Window(), CPrintOptionsDlg::kFieldbus);
            shown = box && box->isVisible();
            if (c.xol4 == 0 && c.clicks.empty()) Shot(dlg.Window(), "print_options.png");
            for (int id : c.clicks) Click(dlg.Window(), id);
            Click(dlg.Window(), c.end);
        });
        EXPECT_EQ(dlg.DoModal(), c.end);
        EXPECT_EQ(dlg.GetOptions(), c.options);
        EXPECT_EQ(shown, c.fieldbusShown);
    }
}

// Task names at {0x5015, task, 0x2001} and their count at {0x5015, 0x2015}.
class TaskRegistry : public FakeRegistry {
public:
    explicit TaskRegistry(int count) {
        Add(Addr({0x5015, 0x2015})).attrs[ATTR_cvxValue] = count;
        for (int i = 0; i < count && i < 300; ++i)
            Add(Addr({0x5015, static_cast<RegistryIdType>(0xC400 + i), 0x2001})).attrs[ATTR_cvxValue] =
                ("Task " + std::to_string(i) + (i == 1 ? " (conveyor)" : "")).c_str();
    }
    HRESULT IsOnline() override { return S_OK; }
};

TEST(TaskSelection, RowsNameTheTasksAndADoubleClickChooses) {
    vkt::AppInit init;
    TaskRegistry reg(4);
    {
        SelectGlobalWhereAmI dlg(nullptr);
        dlg.SetIRegistry(&reg);
        dlg.SetSelectedTask(1);
        int rows = 0, current = -1;
        QTimer::singleShot(0, [&] {
            auto* list = qobject_cast<QListWidget*>(plat::FindControl(dlg.Window(), SelectGlobalWhereAmI::kTaskList));
            ASSERT_NE(list, nullptr);
            rows = list->count();
            current = list->currentRow();
            Shot(dlg.Window(), "task_selection.png");
            emit list->itemDoubleClicked(list->item(2));
        });
        EXPECT_EQ(dlg.DoModal(), IDOK);
        EXPECT_EQ(rows, 4);
        EXPECT_EQ(current, 1);
        EXPECT_EQ(dlg.GetSelectedTask(), 2);
    }
    // No tasks: an empty list, and OK gives the opener's task back.
    TaskRegistry none(0);
    SelectGlobalWhereAmI dlg(nullptr);
    dlg.SetIRegistry(&none);
    dlg.SetSelectedTask(3);
    QTimer::singleShot(0, [&] { Click(dlg.Window(), IDOK); });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.GetSelectedTask(), 3);
}

TEST(TaskSelection, WhereAmIAsksOnNewerModulesWithSeveralTasks) {
    ProjectView pv;
    TaskRegistry reg(3);
    reg.interfaceRev = 12;
    CUAppKor3 uapp;
    ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, pv.module.get()), 1);
    uapp.SimulateOnline(1);
    OnModal([](QWidget* dlg) { Click(dlg, IDCANCEL); });
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdWhereAmI), 1);
    EXPECT_EQ(uapp.IsWhereAmIOn(), 0);  // cancelled: switched off again
    OnModal([](QWidget* dlg) {
        auto* list = qobject_cast<QListWidget*>(plat::FindControl(dlg, SelectGlobalWhereAmI::kTaskList));
        if (list) list->setCurrentRow(2);
        Click(dlg, IDOK);
    });
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdWhereAmI), 1);
    EXPECT_EQ(uapp.IsWhereAmIOn(), 1);
    EXPECT_EQ(uapp.GetSelectedTask(), 2);
    uapp.ShutDown();
}

}  // namespace
