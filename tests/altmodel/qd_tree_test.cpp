// The register-mapped families' container over a small registry, offscreen:
// the tree it builds for each registry type and revision, the node rows and
// pages, its commands and their enabling, the fault dialog the device asks
// for, the motion stop, the tick and the status-bar texts.
#include "QdFixture.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/UAppQdRoot.h"
#include "altmodel/calc/calcOnlineQd.h"
#include "altmodel/nodes/UAppQdAnalogInputWyb.h"
#include "altmodel/nodes/UAppQdAnalogOutputWyb.h"
#include "altmodel/nodes/UAppQdIndex.h"
#include "altmodel/nodes/UAppQdIndexGroup.h"
#include "altmodel/nodes/UAppQdPosition.h"
#include "altmodel/nodes/UAppQdTeach.h"
#include "altmodel/nodes/UAppQdTuning.h"
#include "corelib/CCmdUI.h"
#include "platform/profile.h"
#include "projmodel/BaseViewManager.h"
#include "tests/projmodel/UAppFixture.h"
#include "trace/Utils.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using qdtest::QdRegistry;

// The project view with the family's module, and a container on it.
struct QdProject {
    // Members are destroyed in reverse order, so the container goes before the registry, module
    // and view that Open hands it as raw pointers. Keep uapp below those three.
    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    QdRegistry reg;
    CUAppQd uapp;

    // The name is set before Open builds the tree, and it comes back as the first row, "Axis A".
    QdProject(int type, int rev) : reg(type, rev) {
        reg.Set({20649, 9017}, "Axis A");
        // Stands in for the real dialog. The count goes up before onDialog runs, so the callback
        // already sees its own dialog counted. The lambda holds this, so a QdProject must stay
        // where it was constructed.
        uapp.SetFaultDialogRunner([this](IRegistry*, QWidget*) { ++dialogs; if (onDialog) onDialog(); });
    }
    // Shuts down in the destructor body, while dialogs and onDialog still exist; they are declared
    // after uapp and would otherwise be gone before it.
    ~QdProject() { uapp.ShutDown(); }
    bool Open() { return uapp.Initialize(&reg, &pv.tree, &pv.view, module.get()) == 1 && uapp.GetUappRoot(); }
    // Asks the container how it would show the command, without running it. The returned object
    // carries the answer in m_bEnabled.
    CCmdUI Update(UINT id) {
        CCmdUI ui(id);
        uapp.OnUpdateCommand(&ui);
        return ui;
    }
    int dialogs = 0;
    std::function<void()> onDialog;
};

// The separator depends on the text so far being empty: {"A", "B"} gives "A|B", but an empty first
// row would leave no trace.
std::string Join(const std::vector<std::string>& rows) {
    std::string out;
    for (const std::string& r : rows) out += (out.empty() ? "" : "|") + r;
    return out;
}

// Starts with a separator so that it can be appended straight to a row list: "|Index 0|Index 1"
// and so on to "|Index 15".
std::string Indexes() {
    std::string out;
    for (int i = 0; i < 16; ++i) out += "|Index " + std::to_string(i);
    return out;
}

TEST(QdTree, TheTreeFollowsTheRegistryTypeAndRevision) {
    // Declared first so that it outlives the projects made in the loop.
    vkt::AppInit init;
    // The rows that vary are the point of the table. Types 10 and 13 have no User Units, Alternate
    // Mode or Motion branch; Shunt appears for 13, 14 and 15, and Network for 12 and 15. Teach is
    // absent just for type 14 at revision 29.
    struct Case {
        int type, rev;
        std::string rows;
    } cases[] = {
        {10, 30,
         "Axis A|Status|Graph|Setup|Motor|Position|Velocity|Ramps|Torque|Tuning|Teach|Faults|"
         "I/O|Digital Inputs|Digital Outputs|Analog Input|Analog Outputs"},
        {13, 28,
         "Axis A|Status|Graph|Setup|Motor|Position|Velocity|Ramps|Torque|Tuning|Shunt|Teach|Faults|"
         "I/O|Digital Inputs|Digital Outputs|Analog Input|Analog Outputs"},
        {14, 29,
         "Axis A|Status|Graph|Setup|Motor|User Units|Position|Velocity|Ramps|Torque|Tuning|Shunt|Alternate Mode|Faults|"
         "I/O|Digital Inputs|Digital Outputs|Analog Input|Analog Outputs|Motion|Jog|Home|Indexes" + Indexes()},
        {12, 31,
         "Axis A|Status|Graph|Setup|Motor|User Units|Position|Velocity|Ramps|Torque|Tuning|Alternate Mode|Teach|Faults|"
         "I/O|Digital Inputs|Digital Outputs|Analog Input|Analog Outputs|Motion|Jog|Home|Indexes" + Indexes() +
             "|Network|DeviceNet"},
        {15, 30,
         "Axis A|Status|Graph|Setup|Motor|User Units|Position|Velocity|Ramps|Torque|Tuning|Shunt|Alternate Mode|Teach|"
         "Faults|I/O|Digital Inputs|Digital Outputs|Analog Input|Analog Outputs|Motion|Jog|Home|Indexes" + Indexes() +
             "|Network|DeviceNet"},
    };
    for (const Case& c : cases) {
        QdProject p(c.type, c.rev);
        ASSERT_TRUE(p.Open()) << c.type;
        EXPECT_EQ(Join(p.pv.Rows()), c.rows) << c.type << " rev " << c.rev;
        UAppNodeBase* root = p.uapp.GetUappRoot();
        // The analog nodes with a user range from revision 30 and on the base types.
        const bool userRange = c.type == 10 || c.type == 13 || c.rev >= 30;
        // Of the five cases, only type 14 at revision 29 makes userRange false; type 13 at
        // revision 28 is true through its type.
        UAppNodeBase* analogIn = root->FindNode(UAppNodeBase::idAnalogIn);
        ASSERT_NE(analogIn, nullptr);
        // The row text is "Analog Input" in both variants, so the class of the node has to tell
        // them apart.
        EXPECT_EQ(dynamic_cast<UAppQdAnalogInputWyb*>(analogIn) != nullptr, userRange) << c.type;
        bool outputWyb = false;
        // Looks only at the siblings after the analog input, which relies on the outputs following
        // it, as the expected rows have them.
        for (TqlNode<>* n = analogIn->GetNext(); n; n = n->GetNext())
            outputWyb = outputWyb || dynamic_cast<UAppQdAnalogOutputWyb*>(n) != nullptr;
        EXPECT_EQ(outputWyb, userRange) << c.type;
        // Types 10 and 13 have no Indexes row and skip this block, since dynamic_cast turns a null
        // pointer into null. A group missing from the other types is caught by the row comparison
        // above.
        if (auto* group = dynamic_cast<UAppQdIndexGroup*>(root->FindNode(UAppNodeBase::idIndexes))) {
            TqlArray<TqlRes<std::string>> list;
            EXPECT_EQ(group->GetIndexList(list), 1);
            // Fatal on purpose: the loop below reads entries 0 to 15 without checking the size
            // again.
            ASSERT_EQ(list.GetSize(), 16);
            for (int i = 0; i < 16; ++i) {
                EXPECT_EQ(list.GetAt(i).GetValue(), std::to_string(i));
                // An entry's value is the index number as text, while its attribute 1 is the key
                // by which the group finds the node.
                UAppQdIndex* index = group->GetIndexNode(list.GetAt(i).GetAttribute(1));
                ASSERT_NE(index, nullptr);
                EXPECT_EQ(index->GetIndex(), i);
                EXPECT_EQ(index->GetNodeInstance(), i);
            }
        }
    }
}

// A node's page and help id by registry type: the types 16 and 17 are known
// to the classes but get no page from those that choose by type.
TEST(QdTree, PagesAndHelpIdsByType) {
    vkt::AppInit init;
    // A missing page does not settle the help id. Type 16 has neither for Position, but the analog
    // input on type 14 at revision 29 has no page and still carries 0x20000 + 4472. Hence the two
    // separate columns.
    struct Case {
        int type, rev;
        std::function<UAppNodeBase*(CUApp*)> make;
        int dialog;  // 0: no page
        DWORD help;
    } cases[] = {
        {10, 30, [](CUApp* u) { return new UAppQdPosition(u, nullptr, nullptr); }, 4431, 0x20000 + 4431},
        {14, 30, [](CUApp* u) { return new UAppQdPosition(u, nullptr, nullptr); }, 4409, 0x20000 + 4409},
        {16, 30, [](CUApp* u) { return new UAppQdPosition(u, nullptr, nullptr); }, 0, 0xFFFFFFFF},
        {17, 30, [](CUApp* u) { return new UAppQdTuning(u, nullptr, nullptr); }, 0, 0xFFFFFFFF},
        {16, 30, [](CUApp* u) { return new UAppQdAnalogInputWyb(u, nullptr, nullptr); }, 0, 0xFFFFFFFF},
        {14, 30, [](CUApp* u) { return new UAppQdAnalogInputWyb(u, nullptr, nullptr); }, 4472, 0x20000 + 4472},
        {14, 29, [](CUApp* u) { return new UAppQdAnalogInputWyb(u, nullptr, nullptr); }, 0, 0x20000 + 4472},
        {16, 30, [](CUApp* u) { return new UAppQdTeach(u, nullptr, nullptr); }, 0, 0x20000 + 4459},
        {14, 29, [](CUApp* u) { return new UAppQdTeach(u, nullptr, nullptr); }, 0, 0x20000 + 4459},
        // Its page is the one its help id names.
        {13, 28, [](CUApp* u) { return new UAppQdAnalogOutputWyb(u, nullptr, nullptr); }, 4460, 0x20000 + 4460},
        {15, 0, [](CUApp* u) { return new UAppQdIndex(u, nullptr, nullptr, 15); }, 4403, 0x20000 + 4403},
    };
    for (const Case& c : cases) {
        QdProject p(c.type, c.rev);
        ASSERT_TRUE(p.Open());
        // The node is not put into the tree, so the test owns it. Declared after p, it is deleted
        // before the container it was given.
        std::unique_ptr<UAppNodeBase> node(c.make(&p.uapp));
        BaseViewManager* page = node->GetViewManager();
        // A null page is mapped to 0, so one comparison covers both a wrong page and an unexpected
        // one.
        EXPECT_EQ(page ? static_cast<int>(page->GetuiDialog()) : 0, c.dialog) << c.type << " " << node->GetCaption();
        EXPECT_EQ(node->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), c.help) << c.type << " " << node->GetCaption();
        // Rendering succeeds exactly where a page is expected, even if a help id exists without
        // one.
        EXPECT_EQ(node->RenderNode() != 0, c.dialog != 0);
    }
}

class QdCommands : public ::testing::Test {
protected:
    void SetUp() override {
        p.reg.Set({0x5023, 0x2150}, 1);  // online
        // The device's request for the fault dialog; 1 asks for it.
        p.reg.Set({0x5019, 0x209C}, 0);
        // Read for the status text: 1 gives "Drive Ready", 0 "Drive Disabled".
        p.reg.Set({0x509F, 0x23AB}, 1);
        // The fault bitmap; a value other than 0 makes the View commands available.
        p.reg.Set({0x5019, 0x2069}, 0);
        ASSERT_TRUE(p.Open());
        // The current node is set while messages are pumped, not necessarily by the time Open
        // returns. Tests here dereference GetUappCurrent, so they must not start earlier.
        ASSERT_TRUE(vkt::PumpUntil([&] { return p.uapp.GetUappCurrent() != nullptr; }));
        // Drops whatever opening wrote, so that a test can compare the full list of writes with
        // its own.
        p.reg.writes.clear();
    }
    // Must stay above p: the project is constructed after it and destroyed before it.
    vkt::AppInit init;
    QdProject p{14, 30};
};

// The fault commands report that they were handled, so that no other
// handler writes the device a second time.
TEST_F(QdCommands, FaultCommandsAreHandledOnceAndFollowTheCategory) {
    for (UINT id : {CUAppQd::kCmdClearFaults, CUAppQd::kCmdClearErrors})
        EXPECT_EQ(p.uapp.OnCmdMsg(id, 0), S_OK) << id;
    // One entry per command, both to the same item. A command writing twice would make the list
    // longer than two.
    const std::vector<std::pair<Address, int>> twoResets = {{Addr({0x5019, 0x2078}), 1}, {Addr({0x5019, 0x2078}), 1}};
    EXPECT_EQ(p.reg.writes, twoResets);
    EXPECT_EQ(p.uapp.OnCmdMsg(CUAppQd::kCmdViewFaults, 0), S_OK);
    // The command returns before the node change has to be visible, so the test pumps messages
    // until it is.
    ASSERT_TRUE(vkt::PumpUntil([&] { return p.uapp.GetUappCurrent()->GetNodeID() == UAppNodeBase::idFaults; }));

    // Another category: the commands do nothing to the device.
    p.reg.category = 1;
    p.reg.writes.clear();
    // Still S_OK although nothing is written: the command counts as handled and is not passed on.
    EXPECT_EQ(p.uapp.OnCmdMsg(CUAppQd::kCmdClearFaults, 0), S_OK);
    EXPECT_EQ(p.uapp.OnCmdMsg(CUAppQd::kCmdFaultDialog, 0), S_OK);
    EXPECT_TRUE(p.reg.writes.empty());
    EXPECT_EQ(p.dialogs, 0);
    EXPECT_FALSE(p.Update(CUAppQd::kCmdViewFaults).m_bEnabled);
}

// A secure download holds the project: the fault commands are refused like
// every other command, and write nothing to the drive.
TEST_F(QdCommands, SecureModeRefusesTheFaultCommands) {
    p.uapp.SetModeSecure(1);
    for (UINT id : {CUAppQd::kCmdClearFaults, CUAppQd::kCmdClearErrors, CUAppQd::kCmdViewFaults,
                    CUAppQd::kCmdViewErrors})
        EXPECT_EQ(p.uapp.OnCmdMsg(id, 0), E_NOTIMPL) << id;
    // Lets a posted node change arrive first; without this the check on the current node could
    // pass too early.
    plat::PumpMessages();
    EXPECT_TRUE(p.reg.writes.empty());
    EXPECT_NE(p.uapp.GetUappCurrent()->GetNodeID(), UAppNodeBase::idFaults);
    p.uapp.SetModeSecure(0);
    // Exactly one reset follows, which also shows that the refused commands were not kept for
    // later.
    EXPECT_EQ(p.uapp.OnCmdMsg(CUAppQd::kCmdClearFaults, 0), S_OK);
    const std::vector<std::pair<Address, int>> reset = {{Addr({0x5019, 0x2078}), 1}};
    EXPECT_EQ(p.reg.writes, reset);
}

// Online, Clear Faults is offered only where it acts: not in secure mode,
// nor for a drive without the fault items.
TEST_F(QdCommands, ClearFaultsIsGreyedWhereItCannotAct) {
    p.uapp.GetCalcOnlineQd()->Invoke();
    plat::PumpMessages();
    // Categories 3, 4 and 5 allow the reset and 1 does not; secure mode overrides even category 4.
    const struct Case {
        int secure;
        int category;
        bool enabled;
    } cases[] = {{0, 4, true}, {1, 4, false}, {0, 1, false}, {1, 1, false}, {0, 3, true}, {0, 5, true}};
    for (const Case& c : cases) {
        p.uapp.SetModeSecure(c.secure);
        // The calculation is not invoked again in this loop, so both the enabling and the command
        // must go by the category at the time of the call.
        p.reg.category = c.category;
        for (UINT id : {CUAppQd::kCmdClearFaults, CUAppQd::kCmdClearErrors}) {
            EXPECT_EQ(p.Update(id).m_bEnabled != 0, c.enabled) << id << " secure " << c.secure << " category " << c.category;
            // What is offered acts; what is greyed writes nothing.
            p.reg.writes.clear();
            // The result is ignored because it differs among the greyed cases: secure mode gives
            // E_NOTIMPL, category 1 gives S_OK. What counts is whether something was written.
            p.uapp.OnCmdMsg(id, 0);
            EXPECT_EQ(!p.reg.writes.empty(), c.enabled) << id << " secure " << c.secure << " category " << c.category;
        }
    }
    p.uapp.SetModeSecure(0);
}

TEST_F(QdCommands, EnablingFollowsTheOnlineStateAndTheFaultBitmap) {
    p.uapp.GetCalcOnlineQd()->Invoke();
    plat::PumpMessages();
    // Clear Faults needs no pending fault, unlike the View commands.
    EXPECT_TRUE(p.Update(CUAppQd::kCmdClearFaults).m_bEnabled);
    EXPECT_FALSE(p.Update(CUAppQd::kCmdViewFaults).m_bEnabled);  // no fault
    // Takes effect on the next update without another Invoke, whereas the change to offline below
    // is followed by one.
    p.reg.Set({0x5019, 0x2069}, 4);
    EXPECT_TRUE(p.Update(CUAppQd::kCmdViewErrors).m_bEnabled);
    p.reg.Set({0x5023, 0x2150}, 0);
    p.reg.online = false;
    p.uapp.GetCalcOnlineQd()->Invoke();
    plat::PumpMessages();
    // The bitmap still holds 4 here, so it is being offline that greys the View commands.
    for (UINT id : {CUAppQd::kCmdClearFaults, CUAppQd::kCmdClearErrors, CUAppQd::kCmdViewFaults, CUAppQd::kCmdViewErrors})
        EXPECT_FALSE(p.Update(id).m_bEnabled) << id;
    EXPECT_EQ(p.uapp.GetStatusText(), "");
}

// The device asks for the fault dialog on every run while it wants it: one
// dialog opens, a request while it is up is absorbed, and closing it takes
// the request back.
TEST_F(QdCommands, OneFaultDialogPerRequest) {
    // -1 means the dialog never ran, 0 that the nested request was not handled, 1 that it was.
    int nested = -1;
    p.onDialog = [&] {
        // Runs inside the open dialog. If the request were not absorbed, the runner would be
        // entered again and dialogs would pass 1.
        nested = p.uapp.OnCmdMsg(CUAppQd::kCmdFaultDialog, 0) == S_OK ? 1 : 0;
        EXPECT_EQ(p.uapp.IsFaultDialogOpen(), 1);
    };
    p.reg.Set({0x5019, 0x209C}, 1);
    p.uapp.DoTick(CUApp::kTimerId);
    p.uapp.DoTick(CUApp::kTimerId);  // asked twice before the messages are taken
    ASSERT_TRUE(vkt::PumpUntil([&] { return p.dialogs >= 1; }));
    // Drains what is left after the first dialog, so that a second one from the other tick would
    // show up in the count.
    plat::PumpMessages();
    EXPECT_EQ(p.dialogs, 1);
    EXPECT_EQ(nested, 1);
    // A single 0 written to the request item. The 1 put there by reg.Set is not in the list, as
    // Set does not record a write.
    const std::vector<std::pair<Address, int>> takenBack = {{Addr({0x5019, 0x209C}), 0}};
    EXPECT_EQ(p.reg.writes, takenBack);
    EXPECT_EQ(p.uapp.IsFaultDialogOpen(), 0);
    // Taken back: the next run shows the drive's state, no new dialog.
    p.uapp.DoTick(CUApp::kTimerId);
    plat::PumpMessages();
    EXPECT_EQ(p.dialogs, 1);
    EXPECT_EQ(p.uapp.GetStatusText(), "Drive Ready");
    // A batch run shows no dialog and takes the request back at once.
    p.uapp.SetBatchTestMode(1);
    // Raises the request again so that the batch run has something to take back.
    p.reg.Set({0x5019, 0x209C}, 1);
    p.reg.writes.clear();
    EXPECT_EQ(p.uapp.OnCmdMsg(CUAppQd::kCmdFaultDialog, 0), S_OK);
    EXPECT_EQ(p.dialogs, 1);
    EXPECT_EQ(p.reg.writes, takenBack);
}

TEST_F(QdCommands, StatusTextsAndTheRangeText) {
    // The last case has lines at 1 and still reads "Polling Stopped": stopped polling outranks the
    // drive's state.
    struct Case {
        int lines;
        bool polling;
        const char* text;
    } cases[] = {{1, true, "Drive Ready"}, {0, true, "Drive Disabled"}, {1, false, "Polling Stopped"}};
    for (const Case& c : cases) {
        p.reg.Set({0x509F, 0x23AB}, c.lines);
        p.reg.polling = c.polling;
        EXPECT_EQ(p.uapp._DoTick(CUApp::kTimerId), 1);
        EXPECT_EQ(p.uapp.GetStatusText(), c.text);
    }
    // Filled in completely before the next Add, so nothing depends on the reference surviving it.
    auto& pos = p.reg.Add(Addr({0x50A5, 0x204E}));
    pos.attrs[ATTR_cvxValue] = 123456;
    pos.attrs[ATTR_UnitString] = "Revs  ";
    auto& vel = p.reg.Add(Addr({0x50AE, 0x204F}));
    vel.attrs[ATTR_cvxValue] = 1234;
    vel.attrs[ATTR_UnitString] = "RPM";
    // Decimal places: 0 for the position leaves "123456." with its point, 2 for the velocity turns
    // 1234 into "12.34". The trailing spaces of "Revs  " are dropped in the text.
    p.reg.Set({0x50AD, 0x2355}, 0);
    p.reg.Set({0x50AD, 0x206E}, 2);
    // The items above were added after Open, so the calculation is given the registry afresh
    // before it is invoked.
    p.uapp.GetCalcOnlineQd()->ReleaseRegistry();
    p.uapp.GetCalcOnlineQd()->SetRegistry(&p.reg);
    p.uapp.GetCalcOnlineQd()->Invoke();
    std::string range;
    EXPECT_EQ(p.uapp.GetStatusBarRangeString(range), S_OK);
    EXPECT_EQ(range, "123456. Revs @ 12.34 RPM");
    // Starts non-empty to prove that the call clears the string rather than leaving it alone.
    std::string profiler = "x";
    EXPECT_EQ(p.uapp.GetStatusBarProfilerString(profiler, 0), S_OK);
    EXPECT_EQ(profiler, "");
}

TEST_F(QdCommands, MotionStopWritesOneOnlyForOne) {
    // The container keeps the value as given, so 2 reads back as 2, but the drive gets 1 for
    // exactly 1 and otherwise 0.
    struct Case {
        int stopped, written;
    } cases[] = {{1, 1}, {0, 0}, {2, 0}};
    for (const Case& c : cases) {
        p.reg.writes.clear();
        EXPECT_EQ(p.uapp.SetMotionStopped(c.stopped), 1);
        EXPECT_EQ(p.uapp.IsMotionStopped(), c.stopped);
        const std::vector<std::pair<Address, int>> expected = {{Addr({0x50A1, 0x21DE}), c.written}};
        EXPECT_EQ(p.reg.writes, expected);
    }
    // The last case left the state at 2; the toggle below needs a known 0 to start from. The write
    // this causes is cleared next.
    p.uapp.SetMotionStopped(0);
    p.reg.writes.clear();
    EXPECT_EQ(p.uapp.OnCmdMsg(CUApp::kCmdStopMotion, 0), S_OK);  // "Stop All" toggles it
    const std::vector<std::pair<Address, int>> stop = {{Addr({0x50A1, 0x21DE}), 1}};
    EXPECT_EQ(p.reg.writes, stop);
}

TEST(QdContainer, ConstructionShutDownAndTheAssignmentsSwitch) {
    vkt::AppInit init;
    const std::string ini = GetINIFileName();
    // Values other than 0 switch the display on, except 99, which acts like an absent key.
    struct Case {
        const char* value;  // null: absent
        int shown;
    } cases[] = {{nullptr, 0}, {"99", 0}, {"0", 0}, {"1", 1}, {"7", 1}};
    for (const Case& c : cases) {
        // A null value deletes the key, which is how the "absent" case is made. The file is
        // written before the container is constructed.
        WritePrivateProfileString("General", "DISPLAY_ASSIGNMENTS", c.value, ini.c_str());
        CUAppQd uapp;
        // Streaming a null char pointer is undefined, hence the substitute text.
        EXPECT_EQ(uapp.GetShowAssignments(), c.shown) << (c.value ? c.value : "absent");
    }
    // Removes the key again so that the last case does not carry over into later tests.
    WritePrivateProfileString("General", "DISPLAY_ASSIGNMENTS", nullptr, ini.c_str());

    QdProject p(11, 30);
    std::string name;
    // Asked before Open: the name does not depend on an initialised container.
    EXPECT_EQ(p.uapp.GetResourceDllName(name), S_OK);
    EXPECT_EQ(name, "QdRZ");
    EXPECT_EQ(p.uapp.GetControlTable().GetItem(47000) != nullptr || p.uapp.GetControlTable().GetItem(48104) != nullptr,
              true);
    ASSERT_TRUE(p.Open());
    EXPECT_FALSE(p.uapp.GetStandardImageList().empty());
    // An explicit shutdown; the fixture's destructor calls ShutDown once more at the end. The
    // registry object belongs to the fixture and survives, so the second Open can use it.
    EXPECT_EQ(p.uapp.ShutDown(), S_OK);
    EXPECT_EQ(p.uapp.GetUappRoot(), nullptr);
    EXPECT_EQ(p.uapp.GetIRegistry(), nullptr);
    EXPECT_EQ(p.uapp.GetUappCurrent(), nullptr);
    // Shut down, the container can be initialised again in full.
    ASSERT_TRUE(p.Open());
    EXPECT_NE(p.uapp.GetUappRoot()->FindNode(UAppNodeBase::idFaults), nullptr);
}

}  // namespace
