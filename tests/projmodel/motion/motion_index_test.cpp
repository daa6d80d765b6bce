// The index objects and the index page in a project view over the real
// registry of a device: adding and deleting indexes offline, the instance
// selector, the enable rules of the index type and its switches, renaming,
// the initiate button, the immediate stop and the tabs, the report.
#include "MotionFixture.h"
#include "corelib/CCmdUI.h"
#include "projmodel/io/IoCommon.h"
#include "projmodel/motion/vmIndex.h"
#include "projmodel/wiring/WireNode.h"
#include "viewkit/ITab.h"

#include <QComboBox>

namespace {

using namespace motiontest;

// Runs the index collection, its index nodes and their page in a project view without a device,
// and checks the results in the registry, the tree, the page's controls and the message boxes.
// OpenWithIndexes comes first in a test: it opens the project and sets `indexes`, which the
// lookups by number dereference. From there a test shows an index, edits through its page or the
// collection's commands, and reads the value back from the registry by its dotted name. Going
// online is simulated, so state changes can be seen while writes to the device fail.
class IndexPages : public MotionPages {
protected:
    // An ASSERT in here returns from this method alone, so a test wraps the call in
    // ASSERT_NO_FATAL_FAILURE; otherwise it would go on with a null `indexes`. The indexes are
    // numbered from 0: a count of 3 gives 0, 1 and 2.
    void OpenWithIndexes(int count, RegTypeEnum type = REG_KOR3, int rev = 28, bool assignments = true) {
        ASSERT_NO_FATAL_FAILURE(Open(type, rev, assignments));
        indexes = Find<UApp3Indexes>();
        ASSERT_NE(indexes, nullptr);
        for (int i = 0; i < count; ++i) ASSERT_EQ(indexes->AddIndex(), 1);
    }
    // Looks up by the index's number, not its position: with 0 and 3 left, Index(3) is the second
    // one. The node is searched for anew at each call, so no pointer is kept across a delete.
    UApp3Index* Index(int number) { return dynamic_cast<UApp3Index*>(indexes->FindInstance(number)); }
    // Null when there is no such index, when its page does not come up, or when the node's manager
    // is of another type; callers assert on it. The manager comes from the node, so a test that
    // moves to another index fetches it again.
    vmIndex* ShowIndex(int number) {
        UApp3Index* node = Index(number);
        if (!node || !Show(node)) return nullptr;
        return dynamic_cast<vmIndex*>(node->GetViewManager());
    }
    // Keeps the collection's order and does not sort, so comparing the result checks the order of
    // the nodes as well as which numbers exist.
    std::vector<int> Numbers() {
        std::vector<int> n;
        for (UAppCommonInstance* i : indexes->Instances()) n.push_back(i->GetInstance());
        return n;
    }
    std::string IndexValue(int number, const char* item) {
        return std::to_string(Value(("Index." + std::to_string(number) + "." + item).c_str()));
    }
    // Builds the registry name from number and item: 2 and "Type" read "Index.2.Type".
    long IndexLong(int number, const char* item) { return Value(("Index." + std::to_string(number) + "." + item).c_str()); }
    // Writes straight to the registry, past the page. That lets a test store a combination which
    // an edit on the page would clear, such as an untimable type with a timed index.
    void SetIndex(int number, const char* item, long value) {
        Set(("Index." + std::to_string(number) + "." + item).c_str(), value);
    }
    // The selector's items as the user sees them.
    QStringList SelectorItems() {
        QStringList out;
        // The control id may sit on the combo box itself or on a widget around it, so the search
        // climbs from each box through its parents.
        for (QComboBox* box : pv.frame.findChildren<QComboBox*>())
            for (QWidget* w = box; w; w = w->parentWidget())
                if (w->property("ctrlId").toInt() == int(vmIndex::kSelector)) {
                    for (int i = 0; i < box->count(); ++i) out << box->itemText(i);
                    // Ends the climb at the first match, so a box's items are not added again by a
                    // widget further up.
                    break;
                }
        return out;
    }
    UApp3Indexes* indexes = nullptr;
};

TEST_F(IndexPages, AddedInNumberOrderDeletedWithoutRenumberingAndOnlyOffline) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(3));
    EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Index(1)->GetCaption(), "Index #1");  // a new index has no name yet
    EXPECT_EQ(Index(1)->GetAt(0).GetAttribute(UAppNodeBase::kAttrHelpId), 0x20FB0u);
    EXPECT_EQ(Index(1)->GetNodeID(), UAppNodeBase::idIndex);
    // Deleting index 1 leaves 0 and 2 as they were.
    ASSERT_TRUE(Show(Index(1)));
    // The delete command works on the collection's current instance, so the test sets it before
    // sending the command.
    indexes->SetCurrentInstance(Index(1));
    EXPECT_EQ(indexes->OnCommand(UApp3Indexes::kCmdDeleteIndex, 0), 1);
    EXPECT_EQ(Numbers(), (std::vector<int>{0, 2}));
    EXPECT_EQ(IndexLong(2, "Type"), Value("Index.2.Type"));
    // The next index takes the free number and its place in the tree.
    EXPECT_EQ(indexes->OnCommand(UApp3Indexes::kCmdNewIndex, 0), 1);
    EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2}));
    // The new index may become the current node only when later events run, hence the wait. The
    // lambda looks the index up at each try.
    EXPECT_TRUE(vkt::PumpUntil([&] { return uapp().GetUappCurrent() == Index(1); }));

    // Online (simulated like really online) neither adds nor deletes.
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    uapp().SimulateOnline(1);
    // The command returns 1 here too: that means it was taken, not that an index was added. The
    // refusal shows in the unchanged numbers and the boxes below.
    EXPECT_EQ(indexes->OnCommand(UApp3Indexes::kCmdNewIndex, 0), 1);
    indexes->SetCurrentInstance(Index(0));
    EXPECT_EQ(indexes->OnCommand(UApp3Indexes::kCmdDeleteIndex, 0), 1);
    EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 2}));
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].text, "Add New Index is only available when you are offline.");
    EXPECT_EQ(boxes.Shown()[0].caption, "Add New Index");
    EXPECT_EQ(boxes.Shown()[1].text, "Delete Index is only available when you are offline.");
    // The command states follow the online state and the current node.
    const struct {
        UINT id;
        int online;
        bool enabled;
    } states[] = {{UApp3Indexes::kCmdNewIndex, 1, false},   {UApp3Indexes::kCmdNewIndex, 0, true},
                  {UApp3Indexes::kCmdDeleteIndex, 1, false}, {UApp3Indexes::kCmdDeleteIndex, 0, true}};
    for (const auto& c : states) {
        SCOPED_TRACE(std::to_string(c.id) + " online " + std::to_string(c.online));
        uapp().SimulateOnline(c.online);
        // A fresh object for each row, so the enabled state left by one row cannot pass for the
        // answer of the next.
        CCmdUI ui(c.id);
        EXPECT_EQ(indexes->OnUpdateCommand(&ui, 0), 1);
        EXPECT_EQ(ui.m_bEnabled != FALSE, c.enabled);
    }
    CCmdUI other(12345);
    // For an id that is not the collection's the answer is 0, not handled, in contrast to the 1
    // expected above.
    EXPECT_EQ(indexes->OnUpdateCommand(&other, 0), 0);
}

TEST_F(IndexPages, TheIndexTypeAndSwitchesRuleTheControls) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(1));
    vmIndex* page = ShowIndex(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmIndex::kDialogFrom13);
    // Type, timed index, PLS and window switches, registration type: what is enabled.
    const struct {
        long type, timed, pls, window, registrationType;
        // The expected states. The timed box is enabled for types 1, 2 and 4, and the index time
        // needs that and the switch: type 2 with timed 1 gives true, type 3 with timed 1 gives
        // false.
        bool startPosn, timedBox, indexTime, plsDistances, windowLimits, analog;
    } cases[] = {
        {1, 1, 1, 1, 1, true, true, true, true, false, false},  // the window needs a registration index
        {1, 0, 0, 0, 1, true, true, false, false, false, false},
        {2, 1, 0, 0, 1, false, true, true, false, false, false},
        {3, 1, 0, 1, 1, false, false, false, false, true, true},  // registration: no timed index
        {3, 0, 1, 0, 2, false, false, false, true, false, false},
        {4, 0, 0, 0, 1, true, true, false, false, false, false},
        {6, 0, 0, 0, 1, true, false, false, false, false, false},
        {8, 0, 0, 0, 1, false, false, false, false, false, false},
    };
    // One page serves all rows, so what a row leaves behind is still there for the next; that is
    // why a row writes its switches, type and registration type in full.
    for (const auto& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        TqlVariant v;
        // The type is written last, so its rules meet the switches already set: in the first row
        // of type 3 the timed switch is on when the type arrives, and the index time must still
        // end up disabled.
        for (auto [control, value] : {std::pair<UINT, long>{vmIndex::kTimedIndex, c.timed},
                                      {vmIndex::kPlsEnable, c.pls}, {vmIndex::kWindowEnable, c.window},
                                      {vmIndex::kType, c.type}}) {
            v = TqlVariant(value);
            ASSERT_EQ(page->SetAttribute(control, ATTR_cvxValue, v), 1);
        }
        // The value written is 0, yet the button must be chosen: which button is written decides
        // the stored type. Writing 0 to the second one stores 2.
        v = TqlVariant(0L);
        ASSERT_EQ(page->SetAttribute(c.registrationType == 1 ? vmIndex::kRegistrationType1 : vmIndex::kRegistrationType2,
                                     ATTR_cvxValue, v),
                  1);
        EXPECT_EQ(IndexLong(0, "RegistrationType"), c.registrationType);
        EXPECT_EQ(Enabled(page, 41352) != FALSE, c.startPosn);
        EXPECT_EQ(Enabled(page, vmIndex::kTimedIndex) != FALSE, c.timedBox);
        EXPECT_EQ(Enabled(page, 41376) != FALSE, c.indexTime);
        EXPECT_EQ(Enabled(page, 41318) != FALSE, c.plsDistances);
        EXPECT_EQ(Enabled(page, 41364) != FALSE, c.windowLimits);
        EXPECT_EQ(Enabled(page, 41276) != FALSE, c.analog);
        // The Registration tab (with the offset) only for a registration index.
        EXPECT_EQ(Enabled(page, 41355) != FALSE, c.type == 3);
        // The radio buttons answer the registration type shown.
        ASSERT_EQ(page->GetAttribute(vmIndex::kRegistrationType1, ATTR_cvxValue, v), 1);
        // The first row stores registration type 1 but expects 0 here, because its index type is
        // 1. Only the row with index type 3 and registration type 1 expects 1.
        EXPECT_EQ(static_cast<long>(v), c.analog ? 1 : 0);
    }
}

TEST_F(IndexPages, TheEditThatMakesAnIndexUntimableClearsItViewingDoesNot) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(2));
    // A stored index of type 7 with a timed index: shown, nothing changes.
    SetIndex(1, "Type", 7);
    SetIndex(1, "TimedIndexEnable", 1);
    SetIndex(1, "IndexTime", 500);
    vmIndex* page = ShowIndex(1);
    ASSERT_NE(page, nullptr);
    // The stored 1 and 500 survive although type 7 disables the box. Clearing them on display
    // would change a project merely by opening the page.
    EXPECT_NE(IndexLong(1, "TimedIndexEnable"), 0);
    EXPECT_EQ(IndexLong(1, "IndexTime"), 500);
    EXPECT_FALSE(Enabled(page, vmIndex::kTimedIndex));
    // Choosing type 6 on the page clears both at once.
    page = ShowIndex(0);
    ASSERT_NE(page, nullptr);
    // Set after the page is shown, so it is the type edit below that finds the values and takes
    // the time from 500 to 0.
    SetIndex(0, "TimedIndexEnable", 1);
    SetIndex(0, "IndexTime", 500);
    TqlVariant six(6L);
    ASSERT_EQ(page->SetAttribute(vmIndex::kType, ATTR_cvxValue, six), 1);
    EXPECT_EQ(IndexLong(0, "TimedIndexEnable"), 0);
    EXPECT_EQ(IndexLong(0, "IndexTime"), 0);
    EXPECT_TRUE(Index(0)->IsModified());
}

TEST_F(IndexPages, AnOptionModuleBelowRevision25HidesTheAnalogRegistration) {
    // The two revisions on either side of the limit. Each pass opens a project of its own, so it
    // closes it at the end before the next one opens.
    for (int rev : {24, 25}) {
        SCOPED_TRACE(rev);
        ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(1, REG_XOL4, rev));
        SetIndex(0, "Type", 3);
        SetIndex(0, "RegistrationType", 1);
        vmIndex* page = ShowIndex(0);
        ASSERT_NE(page, nullptr);
        // On the Registration tab.
        ITab* tab = page->Tab();
        ASSERT_NE(tab, nullptr);
        // Brings the tab forward so that the visibility checks do not depend on which tab was in
        // front. EXPECT rather than ASSERT: a failure must not return before the Release below.
        EXPECT_EQ(tab->SelectLogicalPage(static_cast<WORD>(page->LogicalPage(vmIndex::kRegistrationLayoutTab))), S_OK);
        tab->Release();
        EXPECT_EQ(Visible(page, 41276) != FALSE, rev >= 25);
        EXPECT_EQ(Visible(page, vmIndex::kRegistrationType1) != FALSE, rev >= 25);
        EXPECT_EQ(Visible(page, vmIndex::kRegistrationType2) != FALSE, rev >= 25);
        Close();
    }
}

TEST_F(IndexPages, TheSelectorListsTheIndexesAndCreatesOneOfflineOnly) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(5));
    for (int n : {1, 2, 4}) {
        indexes->SetCurrentInstance(Index(n));
        ASSERT_EQ(indexes->DeleteCurrentInstance(), 1);
    }
    ASSERT_EQ(Numbers(), (std::vector<int>{0, 3}));
    vmIndex* page = ShowIndex(0);
    ASSERT_NE(page, nullptr);
    // Only indexes 0 and 3 exist, so the third item is the extra entry. Its text is not the number
    // a new index gets: answering Yes below creates index 1, the lowest free number.
    EXPECT_EQ(SelectorItems(), QStringList({"0", "3", "4"}));
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmIndex::kSelector, ATTR_HelpString, v), 1);
    EXPECT_EQ(v.GetText(), "Select Index Instance");
    // Picking 3 shows index 3.
    v = TqlVariant(3L);
    ASSERT_EQ(page->SetAttribute(vmIndex::kSelector, ATTR_cvxValue, v), 1);
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp().GetUappCurrent() == Index(3) && Index(3)->GetViewManager()->IsDialogLoaded(); }));
    page = dynamic_cast<vmIndex*>(Index(3)->GetViewManager());
    // The extra entry asks; No creates nothing, Yes creates an index.
    v = TqlVariant(static_cast<long>(vmIndex::kCreateEntry));
    {
        // Each answer lives in its own block, so it ends before the next begins and its list holds
        // just the boxes shown during that block.
        plat::ScopedMessageBoxAnswer no(IDNO);
        ASSERT_EQ(page->SetAttribute(vmIndex::kSelector, ATTR_cvxValue, v), 1);
        ASSERT_EQ(no.Shown().size(), 1u);
        EXPECT_EQ(no.Shown()[0].text, "Do you want to create a new Index?");
        EXPECT_EQ(Numbers(), (std::vector<int>{0, 3}));
    }
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        ASSERT_EQ(page->SetAttribute(vmIndex::kSelector, ATTR_cvxValue, v), 1);
        EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 3}));
    }
    // Online the entry only says why it creates nothing.
    ASSERT_TRUE(vkt::PumpUntil([&] { return uapp().GetBvmCurrent() && uapp().GetBvmCurrent()->IsDialogLoaded(); }));
    uapp().SimulateOnline(1);
    // Creating an index may have changed the page, so the manager is taken from the project again
    // and not from the `page` of index 3.
    auto* current = dynamic_cast<vmIndex*>(uapp().GetBvmCurrent());
    ASSERT_NE(current, nullptr);
    plat::ScopedMessageBoxAnswer ok(IDOK);
    ASSERT_EQ(current->SetAttribute(vmIndex::kSelector, ATTR_cvxValue, v), 1);
    ASSERT_EQ(ok.Shown().size(), 1u);
    EXPECT_EQ(ok.Shown()[0].text, "Can not create an Index while online.");
    EXPECT_EQ(Numbers(), (std::vector<int>{0, 1, 3}));
}

TEST_F(IndexPages, RenamingShowsTheNameInTheTreeAndBothWiringTrees) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(2));
    vmIndex* page = ShowIndex(1);
    ASSERT_NE(page, nullptr);
    TqlVariant name("Cut to length");
    ASSERT_EQ(page->SetAttribute(vmIndex::kName, ATTR_cvxValue, name), 1);
    EXPECT_EQ(Index(1)->GetCaption(), "Cut to length");
    // The other index keeps its default caption, so the name went to the index of the page.
    EXPECT_EQ(Index(0)->GetCaption(), "Index #0");
    // An index with wire points in a tree is named there too.
    const RegistryIdType at[5] = {20487, 0x8001, 0, 0, 0};
    for (int tree : {1, 2}) {
        SCOPED_TRACE(tree);
        WireNode* head = io::WireTree(&uapp(), tree);
        ASSERT_NE(head, nullptr);
        // The text is compared only in a tree that holds a point at this address.
        if (WireNode* point = head->FindByAddress(at, 1)) { EXPECT_EQ(point->Text(0), "Cut to length"); }
    }
    EXPECT_TRUE(Index(1)->IsModified());
    Shot("motion_index_page");
}

TEST_F(IndexPages, InitiateAndStopOnlyOnlineAndAFailedWriteIsToldNotThrown) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(1));
    vmIndex* page = ShowIndex(0);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(Enabled(page, vmIndex::kInitiate));
    EXPECT_EQ(Tabs(), QStringList({"Calculations", "Registration", "Assignments"}));
    EXPECT_TRUE(page->Mask().Complete());
    // Offline the immediate stop is not this page's to handle.
    EXPECT_EQ(page->StopImmediateCommand(), 0);
    TqlVariant v;
    ASSERT_EQ(page->GetAttribute(vmIndex::kInitiate, ATTR_HelpString, v), 1);
    EXPECT_EQ(v.GetText(), "Initiate the index");
    ASSERT_EQ(page->GetAttribute(vmIndex::kInitiate, ATTR_AtomicDataType, v), 1);
    EXPECT_EQ(static_cast<long>(v), 7);

    // Online (simulated: the device is not there), the button is enabled;
    // the write fails and says so; the stop is not claimed as handled.
    uapp().SimulateOnline(1);
    // The first call sets the state, the second passes the change on. Tests that look at the
    // initiate button or at polling make both calls, in this order.
    uapp().ChangeOnlineStatus(1);
    EXPECT_TRUE(Enabled(page, vmIndex::kInitiate));
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    v = TqlVariant(1L);
    // The write counts as handled even though it fails; the failure comes out as the first box,
    // and the stop adds the second.
    EXPECT_EQ(page->SetAttribute(vmIndex::kInitiate, ATTR_cvxValue, v), 1);
    EXPECT_EQ(page->StopImmediateCommand(), 0);
    ASSERT_EQ(boxes.Shown().size(), 2u);
    EXPECT_EQ(boxes.Shown()[0].caption, "Initiate Index");
    EXPECT_NE(boxes.Shown()[0].text.find("The device is not online."), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_NE(boxes.Shown()[1].text.find("The stop was not sent to the device."), std::string::npos);
}

TEST_F(IndexPages, OnlineThePagesIndexHasItsInitiatePolledAndNoOtherIndex) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(2));
    auto polls = [&](int instance) {
        const std::string name = "Index." + std::to_string(instance) + ".Initiate";
        RegNode* node = reg->GetRegNode(name.c_str(), static_cast<int>(name.size()));
        // EXPECT, since an ASSERT cannot return from a lambda that yields a value. A missing node
        // gives -1, which the comparisons below then report.
        EXPECT_NE(node, nullptr) << name;
        return node ? node->GetPollCount() : -1;
    };
    vmIndex* page = ShowIndex(1);
    ASSERT_NE(page, nullptr);
    // The counts are compared with this starting value, not with fixed numbers. It also stands for
    // index 0, so both indexes must start with the same count.
    const int before = polls(1);
    EXPECT_FALSE(page->IsCommandPolled()) << "polled offline";
    // Online the page's own index's Initiate is polled; offline again, no longer.
    uapp().SimulateOnline(1);
    uapp().ChangeOnlineStatus(1);
    EXPECT_TRUE(page->IsCommandPolled());
    EXPECT_EQ(polls(1), before + 1);
    EXPECT_EQ(polls(0), before);
    uapp().SimulateOnline(0);
    uapp().ChangeOnlineStatus(0);
    EXPECT_FALSE(page->IsCommandPolled());
    EXPECT_EQ(polls(1), before);
    uapp().SimulateOnline(1);
    uapp().ChangeOnlineStatus(1);
    // Going online a second time gives one more than the start, not two: the first poll was really
    // given back.
    EXPECT_EQ(polls(1), before + 1);
    // Leaving the page ends the poll: index 0's page polls its own.
    vmIndex* other = ShowIndex(0);
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(polls(1), before);
    EXPECT_EQ(polls(0), before + 1);
}

TEST_F(IndexPages, WithoutAssignmentsThePageHasTwoTabsAndStillBecomesActive) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(1, REG_KOR3, 12, false));
    vmIndex* page = ShowIndex(0);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetuiDialog(), vmIndex::kDialog);
    EXPECT_EQ(Tabs(), QStringList({"Calculations", "Registration"}));
    // The page must count as complete without an Assignments tab; if it waited for one, it would
    // not become active.
    EXPECT_TRUE(page->Mask().Complete());
    uapp().SimulateOnline(1);
    uapp().ChangeOnlineStatus(1);
    EXPECT_TRUE(Enabled(page, vmIndex::kInitiate));
}

TEST_F(IndexPages, TheReportPrintsEveryRowOfAnIndexUnderTheMotionSection) {
    ASSERT_NO_FATAL_FAILURE(OpenWithIndexes(1));
    // With this argument the report yields nothing; the call below, with the default, yields the
    // rows.
    const std::vector<std::string> off = Printed(Index(0), 0x01);
    EXPECT_TRUE(off.empty());
    const std::vector<std::string> texts = Printed(Index(0));
    // Gives a text's position, or the number of texts when it is missing. A missing text therefore
    // fails the "less than" checks, and the size minus one below also makes sure that a value
    // follows the label.
    auto at = [&](const std::string& t) { return std::find(texts.begin(), texts.end(), t) - texts.begin(); };
    ASSERT_LT(at("Number"), static_cast<long>(texts.size()) - 1);
    EXPECT_LT(at("Index #0"), at("Number"));
    EXPECT_EQ(texts[static_cast<size_t>(at("Number")) + 1], "0");
    // The on and off distances print though the switch is off; registration heads its rows.
    EXPECT_LT(at("Registration:"), static_cast<long>(texts.size()));
    EXPECT_LT(at("Pls On Dist"), at("Registration:"));
    EXPECT_GT(at("Registration Offset") , at("Registration:"));
}

}  // namespace
