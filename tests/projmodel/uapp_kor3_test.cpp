// The motion-module family container offscreen over a small registry: its
// status line, its online calculation and its commands, with writes the
// device refuses.
#include "UAppFixture.h"
#include "corelib/CCmdUI.h"
#include "platform/gui/msgbox.h"
#include "platform/winmsg.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/calcOnlineKor3.h"
#include "registry/RegNode.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/netbus/trace_capture.h"

#include <gtest/gtest.h>

namespace {

using namespace uapptest;

// A registry that is online, polls, and takes or refuses direct writes.
class Registry : public FakeRegistry {
public:
    HRESULT IsOnline() override { return online ? S_OK : S_FALSE; }
    BOOL IsPoll() override { return TRUE; }
    HRESULT WriteDirect(const RegistryIdType* address, TqlVariant& value, int) override {
        writes.push_back({Addr({address[0], address[1]}), static_cast<int>(value)});
        return refuseWrites ? E_FAIL : S_OK;
    }
    HRESULT SetAttribute(RegistryIdType* address, AttributeIdEnum a, TqlVariant& value) override {
        writes.push_back({Addr({address[0], address[1]}), static_cast<int>(value)});
        FakeNode* n = Find(address);
        return n ? n->Set(nullptr, a, value) : E_FAIL;
    }
    HRESULT SuspendPolling(int, const char*) override { return S_OK; }
    std::vector<std::pair<Address, int>> writes;
    bool online = true;
    bool refuseWrites = false;
};

TEST(Kor3StatusLine, StateWordsBecomeTexts) {
    CUAppKor3 uapp;
    EXPECT_EQ(uapp._GetGlobalProfilerProgControllerStatus(), "Drive Disabled. ");
    uapp.SetDriveEnableStatus(1);
    EXPECT_EQ(uapp._GetGlobalProfilerProgControllerStatus(), "Drive Ready and Idle");
    uapp.SetGlobalWhereAmI(0x04050123, 0);
    EXPECT_EQ(uapp.GetStatusText(), "Prog5,");
    uapp.SetGlobalWhereAmI(0x0C050123, 0);
    EXPECT_EQ(uapp.GetStatusText(), "Homing,Prog5,");
    struct Case {
        UINT state;
        int profiler;
        const char* text;
    } cases[] = {{0x0803, 0, "Index3,"}, {0x0C01, 0, "Jog1,"},   {0x1000, 0, ""},       {0x1400, 0, "Stopping,"},
                 {0x2005, 0, "Cam5,"},   {0x2400, 0, "TorqueMode,"}, {0, 0, "Profiler0 Unknown State: 0x0,"},
                 {0xFC00, 1, "Profiler1 Unknown State: 0xfc00,"}};
    for (const Case& c : cases) {
        uapp.SetMotionState(c.state, c.profiler);
        std::string text;
        EXPECT_EQ(uapp.GetStatusBarProfilerString(text, static_cast<UINT>(c.profiler)), S_OK);
        EXPECT_EQ(text, c.text) << std::hex << c.state;
    }
    std::string text = "x";
    EXPECT_EQ(uapp.GetStatusBarProfilerString(text, 7), S_OK);
    EXPECT_EQ(text, "");
    // Drive disabled, program 2 running, profiler 0 idle, profiler 1 jogging.
    uapp.SetDriveEnableStatus(0);
    uapp.SetGlobalWhereAmI(0x04020000, 0);
    uapp.SetMotionState(0x1000, 0);
    uapp.SetMotionState(0x0C01, 1);
    EXPECT_EQ(uapp.GetStatusText(), "Drive Disabled. Prog2,Jog1,");
    EXPECT_EQ(uapp._GetGlobalWhereAmI(0), 0x04020000u);
    EXPECT_EQ(uapp._GetGlobalWhereAmI(5), 0u);
    uapp._ClearStatusBarWithProgramControllerAndMotionProfile();
    EXPECT_EQ(uapp._GetGlobalWhereAmI(0), 0u);
    EXPECT_EQ(uapp.GetStatusText(), "Drive Disabled. Prog2,Jog1,");  // the text waits for the next rebuild
}

TEST(Kor3StatusLine, EachSetterChangesOnlyItsOwnState) {
    CUAppKor3 uapp;
    uapp.SetFeedholdStatus(1);
    EXPECT_EQ(uapp.IsDriveEnabled(), 0);
    uapp.SetDriveEnableStatus(1);
    EXPECT_EQ(uapp.GetFeedholdStatus(), 1);
    uapp.SetFeedholdStatus(0);
    EXPECT_EQ(uapp.IsDriveEnabled(), 1);
    uapp.SetMotionState(0x0803, 0);
    EXPECT_EQ(uapp._GetGlobalWhereAmI(0), 0u);
    uapp.SetGlobalWhereAmI(0x04010000, 0);
    std::string text;
    uapp.GetStatusBarProfilerString(text, 0);
    EXPECT_EQ(text, "Index3,");
}

class Kor3Calc : public ::testing::Test {
protected:
    void SetUp() override {
        reg.Add(Addr({20515, 8528})).attrs[ATTR_cvxValue] = 1;
        reg.Add(Addr({20505, 8348})).attrs[ATTR_cvxValue] = 0;
        auto& pos = reg.Add(Addr({20486, 8270}));
        pos.attrs[ATTR_cvxValue] = 12345;
        pos.attrs[ATTR_UnitString] = "rev  ";
        reg.Add(Addr({20481, 8216})).attrs[ATTR_cvxValue] = 3;
        reg.Add(Addr({20486, 8360})).attrs[ATTR_cvxValue] = 1;
        reg.Add(Addr({20486, 8226})).attrs[ATTR_cvxValue] = 1;
        reg.Add(Addr({20501, 8213})).attrs[ATTR_cvxValue] = 2;
        reg.Add(Addr({20501, 0xC400, 8581})).attrs[ATTR_cvxValue] = 0;
        reg.Add(Addr({20501, 0xC401, 8581})).attrs[ATTR_cvxValue] = 0x04050000;
        reg.Add(Addr({20524, 8213})).attrs[ATTR_cvxValue] = 1;
        reg.Add(Addr({20524, 0xC800, 8527})).attrs[ATTR_cvxValue] = 0x0803;
        for (RegistryIdType id : {8675, 8677, 8678, 8679, 8681}) reg.Add(Addr({20486, id}));
        calc = uapp.GetCalcOnlineKor3();
        calc->SetRegistry(&reg);
    }
    void TearDown() override { calc->ReleaseRegistry(); }
    void Metrics(int16_t limit) {
        // Big-endian fields, then swapped in 16-bit units as the device sends them.
        std::vector<uint8_t> be = {0, 0, 0, 42, 0, 0, static_cast<uint8_t>(limit >> 8), static_cast<uint8_t>(limit),
                                   0, 7, 0, 9};
        for (size_t i = 0; i < be.size(); i += 2) std::swap(be[i], be[i + 1]);
        CByteArray blob(be.begin(), be.end());
        TqlVariant v;
        v = blob;
        reg.Find(Addr({20486, 8675}).data())->attrs[ATTR_cvxValue] = v;
    }
    Registry reg;
    CUAppKor3 uapp;
    calcOnlineKor3* calc = nullptr;
};

TEST_F(Kor3Calc, ARunFeedsTheContainersStatus) {
    reg.interfaceRev = 13;
    ASSERT_EQ(calc->Invoke(), 1);
    EXPECT_EQ(calc->GetOnlineStatus(), 1u);
    EXPECT_EQ(uapp.IsDriveEnabled(), 1);
    EXPECT_EQ(uapp.GetFeedholdStatus(), 1);
    EXPECT_EQ(uapp.GetStatusText(), "Prog5,Index3,");
    EXPECT_EQ(calc->GetPosString(), "12.345 rev");
    EXPECT_EQ(calc->GetVelString(), "0. ?");  // not in this registry: 0, units unknown
    // Subscribed rows re-run the calculation when they change.
    TqlVariant idle(0x1000);
    reg.Find(Addr({20524, 0xC800, 8527}).data())->Set(nullptr, ATTR_cvxValue, idle);
    EXPECT_EQ(uapp.GetStatusText(), "Prog5,");
}

TEST_F(Kor3Calc, MarginLimitKeepsTheSmallestPositive) {
    reg.interfaceRev = 13;
    struct Step {
        int16_t limit;
        int kept;
    } steps[] = {{0, 9999999}, {-5, 9999999}, {200, 200}, {150, 150}, {180, 150}};
    for (const Step& s : steps) {
        Metrics(s.limit);
        calc->Invoke();
        EXPECT_EQ(calc->GetMarginLimit(), s.kept) << s.limit;
    }
    TqlVariant v;
    reg.Find(Addr({20486, 8677}).data())->Get(ATTR_cvxValue, v);
    EXPECT_EQ(static_cast<int>(v), 150);
    reg.Find(Addr({20486, 8681}).data())->Get(ATTR_cvxValue, v);
    EXPECT_EQ(static_cast<int>(v), 42);
    calc->ResetLimit();
    Metrics(180);
    calc->Invoke();
    EXPECT_EQ(calc->GetMarginLimit(), 180);
}

// The report goes to the GUI thread; the run goes on, so the feedhold the
// device reports keeps reaching the container while a report is pending.
TEST_F(Kor3Calc, AFaultReportIsHandedToTheGuiThreadAndTheRunGoesOn) {
    uapp.SetBatchTestMode(1);
    reg.Find(Addr({20505, 8348}).data())->attrs[ATTR_cvxValue] = 1;
    reg.online = false;
    calc->Invoke();
    EXPECT_EQ(uapp.GetFeedholdStatus(), 1);  // offline: no report
    reg.Find(Addr({20486, 8226}).data())->attrs[ATTR_cvxValue] = 0;
    reg.online = true;
    calc->Invoke();
    EXPECT_EQ(uapp.GetFeedholdStatus(), 0);
    reg.Find(Addr({20486, 8226}).data())->attrs[ATTR_cvxValue] = 1;
    calc->Invoke();
    EXPECT_EQ(uapp.GetFeedholdStatus(), 1);
    EXPECT_TRUE(reg.writes.empty());
    plat::PumpMessages();
    // No root yet: the container takes no commands, so nothing is acknowledged.
    EXPECT_TRUE(reg.writes.empty());
}

// A registry whose instances are the ones it holds, as the program's
// registry answers.
class HeldInstancesRegistry : public Registry {
public:
    HRESULT ConvertInstance(const RegistryIdType* templ, RegistryIdType* out, unsigned short n) override {
        const HRESULT r = Registry::ConvertInstance(templ, out, n);
        return r == S_OK && !Find(out) ? S_FALSE : r;
    }
};

// A project that holds no motion profiler (a Kor-3 project holds none): the
// status line names the motion the drive runs by the in-progress flags of
// the motion objects the project holds, an index added after the first run
// among them, and says the drive is idle when none is set.
TEST(Kor3StatusLine, WithoutAProfilerTheMotionObjectsTellWhatTheDriveRuns) {
    HeldInstancesRegistry reg;
    reg.interfaceRev = 13;
    reg.Add(Addr({20515, 8528})).attrs[ATTR_cvxValue] = 1;  // online
    reg.Add(Addr({20486, 8360})).attrs[ATTR_cvxValue] = 1;  // drive enabled
    reg.Add(Addr({20524, 8213})).attrs[ATTR_cvxValue] = 0;  // no profiler
    const Address home = Addr({0x5013, 0x2557}), gear = Addr({0x5039, 0x2557}), torque = Addr({0x518A, 0x2557});
    for (const Address& a : {home, gear, torque}) reg.Add(a).attrs[ATTR_cvxValue] = 0;
    for (RegistryIdType n = 0; n < 8; ++n) reg.Add(Addr({0x501D, static_cast<RegistryIdType>(0xAC00 + n), 0x2557})).attrs[ATTR_cvxValue] = 0;
    const Address indexSize = Addr({0x5007, 0x2015});
    reg.Add(indexSize).attrs[ATTR_cvxValue] = 0;
    CUAppKor3 uapp;
    calcOnlineKor3* calc = uapp.GetCalcOnlineKor3();
    calc->SetRegistry(&reg);
    ASSERT_EQ(calc->Invoke(), 1);
    EXPECT_EQ(uapp.GetStatusText(), "Drive Ready and Idle");

    // Index 3 added to the project.
    const Address index3 = Addr({0x5007, 0x8003, 0x2557});
    reg.Add(index3).attrs[ATTR_cvxValue] = 0;
    reg.Find(indexSize.data())->attrs[ATTR_cvxValue] = 4;
    calc->Invoke();
    const struct {
        Address flag;
        const char* text;
    } cases[] = {{home, "Homing,"},
                 {index3, "Index3,"},
                 {Addr({0x501D, 0xAC02, 0x2557}), "Jog2,"},
                 {gear, "Gearing,"},
                 {torque, "TorqueMode,"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        TqlVariant on(1), off(0);
        reg.Find(c.flag.data())->Set(nullptr, ATTR_cvxValue, on);
        calc->Invoke();
        EXPECT_EQ(uapp.GetStatusText(), c.text);
        reg.Find(c.flag.data())->Set(nullptr, ATTR_cvxValue, off);
        calc->Invoke();
        EXPECT_EQ(uapp.GetStatusText(), "Drive Ready and Idle");
    }
    calc->ReleaseRegistry();
}

class Kor3Commands : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, pv.module.get()), 1);
        ASSERT_NE(uapp.GetUappRoot(), nullptr);
        // The root's page is shown at the first tick.
        ASSERT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() != nullptr; }));
    }
    void TearDown() override { uapp.ShutDown(); }
    CCmdUI Update(UINT id) {
        CCmdUI ui(id);
        uapp.OnUpdateCommand(&ui);
        return ui;
    }
    ProjectView pv;
    Registry reg;
    CUAppKor3 uapp;
    plat::ScopedMessageBoxAnswer boxes{IDOK};
};

TEST_F(Kor3Commands, FeedholdAndStopKeepTheirStateWhenTheWriteFails) {
    uapp.SimulateOnline(1);
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    EXPECT_EQ(uapp.GetFeedholdStatus(), 1);
    EXPECT_EQ(Update(CUAppKor3::kCmdFeedhold).m_nCheck, 1);
    reg.refuseWrites = true;
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    EXPECT_EQ(uapp.GetFeedholdStatus(), 1);  // the device still holds
    EXPECT_EQ(uapp.SetMotionStopped(1), 0);
    EXPECT_EQ(uapp.IsMotionStopped(), 0);
    reg.refuseWrites = false;
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    EXPECT_EQ(uapp.GetFeedholdStatus(), 0);
    EXPECT_EQ(uapp.SetMotionStopped(1), 1);
    EXPECT_EQ(uapp.IsMotionStopped(), 1);
    const std::vector<std::pair<Address, int>> expected = {
        {Addr({20486, 8226}), 1}, {Addr({20486, 8226}), 0}, {Addr({20486, 8260}), 1},
        {Addr({20486, 8226}), 0}, {Addr({20486, 8260}), 1}};
    EXPECT_EQ(reg.writes, expected);
}

TEST_F(Kor3Commands, ResetAndFaultReportFollowTheFamilyClass) {
    reg.Add(Addr({20505, 8348})).attrs[ATTR_cvxValue] = 1;
    uapp.SetBatchTestMode(1);
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdResetFaults), 0);  // acted, yet left to the ordinary routing
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFaultReport), 1);
    const std::vector<std::pair<Address, int>> expected = {{Addr({20505, 8312}), 1}, {Addr({20505, 8348}), 0}};
    EXPECT_EQ(reg.writes, expected);
    reg.writes.clear();
    reg.registryType = 10;
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdResetFaults), 0);
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFaultReport), 1);
    EXPECT_TRUE(reg.writes.empty());
    EXPECT_FALSE(Update(CUAppKor3::kCmdViewFaults).m_bEnabled);
}

// In secure mode the family's commands write nothing to the drive.
TEST_F(Kor3Commands, SecureModeRefusesTheFamilysCommands) {
    uapp.SimulateOnline(1);
    uapp.SetModeSecure(1);
    reg.Add(Addr({20505, 8297})).attrs[ATTR_cvxValue] = 1;  // a fault to view
    for (UINT id : {CUAppKor3::kCmdResetFaults, CUAppKor3::kCmdResetErrors, CUAppKor3::kCmdFeedhold,
                    CUAppKor3::kCmdViewFaults, CUAppKor3::kCmdWhereAmI}) {
        EXPECT_EQ(uapp.OnCommand(id), 0) << id;
        EXPECT_FALSE(Update(id).m_bEnabled) << id << ": refused, so greyed";
    }
    EXPECT_TRUE(reg.writes.empty());
    EXPECT_EQ(uapp.GetFeedholdStatus(), 0);
    uapp.SetModeSecure(0);
    for (UINT id : {CUAppKor3::kCmdResetFaults, CUAppKor3::kCmdFeedhold, CUAppKor3::kCmdViewFaults})
        EXPECT_TRUE(Update(id).m_bEnabled) << id;
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    EXPECT_EQ(uapp.GetFeedholdStatus(), 1);
}

// Online, View Faults is enabled while either fault bitmap of the project's
// kind holds a fault: the items, as the registry gives them, that the kind's
// fault or error calculation reads and the Faults page shows.
TEST_F(Kor3Commands, ViewFaultsFollowsTheFaultBitmapsOfEachKind) {
    uapp.SimulateOnline(1);
    struct Case {
        RegTypeEnum type;
        const char* bitmaps[2];
    };
    const Case cases[] = {
        {REG_KOR3, {"Fault.DriveFaultsBitmap", "Fault.KorFaultsBitmap"}},
        {REG_KOR4, {"Fault.DriveFaultsBitmap", "Fault.KorFaultsBitmap"}},
        {REG_XOL4, {"Xol4Error.RkDriveErrorsBitmap", "Xol4Error.Xol4ErrorsBitmap"}},
        {REG_VYXP, {"Fault.FaultBitmap1", "Fault.FaultBitmap2"}},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<CoRegistry> project = MakeRegistry(c.type, 36);
        reg.registryType = c.type;
        for (const char* name : c.bitmaps) {
            SCOPED_TRACE(name);
            RegNode* node = project->GetRegNode(name, -1);
            ASSERT_NE(node, nullptr);
            ASSERT_NE(node->GetParent(), nullptr);
            FakeNode& bitmap = reg.Add(Addr({node->GetParent()->GetId(), node->GetId()}));
            bitmap.attrs[ATTR_cvxValue] = 0;
            EXPECT_FALSE(Update(CUAppKor3::kCmdViewFaults).m_bEnabled);
            bitmap.attrs[ATTR_cvxValue] = 4;
            EXPECT_TRUE(Update(CUAppKor3::kCmdViewFaults).m_bEnabled);
            bitmap.attrs[ATTR_cvxValue] = 0;
        }
    }
}

// The report opens the fault dialog (a fault family) or the error dialog
// (the option module), once: a report that comes while it is open is
// absorbed, one posted before it closed finds the report taken back, and
// the report is acknowledged once, when the dialog closes.
TEST_F(Kor3Commands, AReportOpensItsDialogOnceAndIsAcknowledged) {
    std::vector<int> shown;
    int nested = -1;
    uapp.SetFaultDialogRunner([&](int familyClass, IRegistry* registry, QWidget*) {
        shown.push_back(familyClass);
        EXPECT_EQ(registry, &reg);
        EXPECT_EQ(uapp.IsFaultReportOpen(), 1);
        nested = uapp.OnCommand(CUAppKor3::kCmdFaultReport);
        EXPECT_TRUE(reg.writes.empty()) << "acknowledged only when the dialog closed";
    });
    const struct Case {
        int registryType;
        Address report;
        int familyClass;
    } cases[] = {{1, Addr({20505, 8348}), 1}, {7, Addr({20584, 8348}), 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.registryType);
        shown.clear();
        reg.writes.clear();
        reg.registryType = c.registryType;
        reg.Add(c.report).attrs[ATTR_cvxValue] = 1;
        EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFaultReport), 1);
        EXPECT_EQ(shown, std::vector<int>{c.familyClass});
        EXPECT_EQ(nested, 1);
        const std::vector<std::pair<Address, int>> acknowledged = {{c.report, 0}};
        EXPECT_EQ(reg.writes, acknowledged);
        EXPECT_EQ(uapp.IsFaultReportOpen(), 0);
        // A report posted before the dialog closed: already answered.
        EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFaultReport), 1);
        EXPECT_EQ(shown.size(), 1u);
    }
}

TEST_F(Kor3Commands, WhereAmIIsGreyedAndOffBelowRevisionSix) {
    reg.Add(Addr({20501, 8213})).attrs[ATTR_cvxValue] = 1;  // a program task whose state it follows
    uapp.SimulateOnline(1);
    reg.interfaceRev = 9;
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdWhereAmI), 1);
    EXPECT_EQ(uapp.IsWhereAmIOn(), 1);
    EXPECT_EQ(uapp.GetSelectedTask(), 0);
    CCmdUI ui = Update(CUAppKor3::kCmdWhereAmI);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_nCheck, 1);
    reg.interfaceRev = 5;
    ui = Update(CUAppKor3::kCmdWhereAmI);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_EQ(uapp.IsWhereAmIOn(), 0);
    // Offline: the simulation ends and the device is gone too (the
    // container answers what its online calculation reads).
    reg.online = false;
    uapp.SimulateOnline(0);
    EXPECT_FALSE(Update(CUAppKor3::kCmdFeedhold).m_bEnabled);
}

// The global where-am-I follows a program task's state word: where the
// registry describes no task whose state could be read, it is greyed online
// too, and says why; once a task is described it is offered, with no reason.
TEST_F(Kor3Commands, WhereAmIIsGreyedWithItsReasonWhereNoTaskStateIsDescribed) {
    uapp.SimulateOnline(1);
    reg.interfaceRev = 13;
    CCmdUI ui = Update(CUAppKor3::kCmdWhereAmI);
    EXPECT_FALSE(ui.m_bEnabled);
    EXPECT_NE(ui.m_strReason.find("no program task state"), std::string::npos) << ui.m_strReason;
    reg.Add(Addr({20501, 8213})).attrs[ATTR_cvxValue] = 0;  // a task table without tasks
    EXPECT_FALSE(Update(CUAppKor3::kCmdWhereAmI).m_bEnabled);
    reg.Find(Addr({20501, 8213}).data())->attrs[ATTR_cvxValue] = 1;
    ui = Update(CUAppKor3::kCmdWhereAmI);
    EXPECT_TRUE(ui.m_bEnabled);
    EXPECT_EQ(ui.m_strReason, "");
    reg.online = false;
    uapp.SimulateOnline(0);
}

// A write the device refuses is reported in the trace and told to the user,
// each with what failed; a batch test is not stopped by a box.
TEST_F(Kor3Commands, RefusedWritesAreReported) {
    TraceCapture trace;
    uapp.SimulateOnline(1);
    reg.refuseWrites = true;
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdResetFaults), 0);
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdFeedhold), 1);
    EXPECT_EQ(uapp.SetMotionStopped(1), 0);
    EXPECT_EQ(trace.Count("Reset faults failed"), 1);
    EXPECT_EQ(trace.Count("Feedhold failed"), 1);
    EXPECT_EQ(trace.Count("Stop motion failed"), 1);
    EXPECT_EQ(uapp.GetFeedholdStatus(), 0);
    EXPECT_EQ(uapp.IsMotionStopped(), 0);
    ASSERT_EQ(boxes.Shown().size(), 3u);
    const char* told[] = {"Reset faults", "Feedhold", "Stop motion"};
    for (size_t i = 0; i < 3; ++i)
        EXPECT_NE(boxes.Shown()[i].text.find(told[i]), std::string::npos) << boxes.Shown()[i].text;
    uapp.SetBatchTestMode(1);
    EXPECT_EQ(uapp.SetMotionStopped(1), 0);
    EXPECT_EQ(trace.Count("Stop motion failed"), 2);
    EXPECT_EQ(boxes.Shown().size(), 3u);
}

}  // namespace
