// Instance collections over a registry that keeps numbered instances: New
// and Delete with their registry and wiring steps, refusals that leave
// everything as it was, renumbering, rebuilding with bounded probing, the
// instance table in print, the collection page offscreen (kept as a PNG)
// and the family container's New and Delete routing.
#include "InstanceFakes.h"
#include "UAppFixture.h"
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "platform/gui/CDC.h"
#include "viewkit/SvcTreeListCtrl.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/vmCommonInstances.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QTreeView>

namespace {

using namespace uapptest;
using namespace instancetest;

// Fixture with a family container over a fake registry that knows the index template, and a wiring
// that records what it is asked to do. Members are destroyed in reverse order, so the container
// goes before the registry, wiring, view and node makers it was set up with.
class Instances : public ::testing::Test {
protected:
    void SetUp() override {
        // The template is held with no instances, so a case starts with an empty collection and
        // either presses New or holds numbers and calls Rebuild.
        reg.Hold(kIndexes, kIndexTemplate, {});
        // The wiring is set before Initialize because Initialize binds it; set later, the "bind"
        // checked below would not be recorded.
        uapp.SetWiring(&wiring);
        ASSERT_EQ(uapp.Initialize(&reg, &pv.tree, &pv.view, pv.module.get()), 1);
        // The container binds the wiring to the registry; the cases look at what follows.
        ASSERT_EQ(wiring.calls, std::vector<std::string>{"bind"});
        // Cleared so that the exact call lists in the cases start after the set-up.
        wiring.calls.clear();
        // The cast succeeds because the maker registered under "UApp3Motion" builds a TestIndexes;
        // with another maker in place it gives null and the next line stops the case.
        indexes = dynamic_cast<TestIndexes*>(uapp.GetUappRoot()->FindNode(UAppNodeBase::idIndexes));
        ASSERT_NE(indexes, nullptr);
    }
    void TearDown() override { uapp.ShutDown(); }
    // Brings the nodes in line after a case has changed the registry directly, then refreshes the
    // choice tree. ok stays 1 even when the registry lacks both count parameters: that failure is
    // told in a message box instead.
    void Rebuild() {
        int ok = 1;
        std::string messages;
        indexes->CreateUappFromRegistry(ok, messages, 0);
        EXPECT_EQ(ok, 1) << messages;
        uapp.RefreshChoiceTreeView();
    }
    std::vector<std::pair<int, std::string>> Children() {
        std::vector<std::pair<int, std::string>> out;
        for (UAppCommonInstance* i : indexes->Instances()) out.push_back({i->GetInstance(), i->GetName()});
        return out;
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> out;
        for (const auto& box : boxes.Shown()) out.push_back(box.text);
        return out;
    }
    // The page's tree list (the soft control's own window).
    QTreeView* PageList() { return pv.view.GetWindow()->findChild<SvcTreeListCtrl*>(); }
    // Pages come up through the message loop, so this pumps until the node is current and its
    // dialog is loaded. GetBvmCurrent is tested for null first because there may be no page yet
    // while the switch is under way.
    bool Shown(UAppNodeBase* node) {
        return vkt::PumpUntil([&] {
            return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded();
        });
    }

    // Stands in for the motion branch, so the container builds the test collection with its own
    // list page while it creates its tree. It has to be registered before SetUp calls Initialize,
    // which is why it is a member.
    UAppNodeFactory::Scoped motion{"UApp3Motion", [](CUApp* u, CSoftView* v, HINSTANCE r) -> UAppNodeBase* {
                                       auto* node = new TestIndexes(u, v, r);
                                       node->SetPage(new vmCommonInstances(vmCommonInstances::kDialog, node, v, r,
                                                                           "Indexes"));
                                       return node;
                                   }};
    // A page that has nothing to do with instances, used to show that New and Delete leave the
    // collection alone there.
    UAppNodeFactory::Scoped faults{"UApp3Setup", BranchMaker(UAppNodeBase::idFaults, "Faults", 4012)};
    ProjectView pv;
    // Questions are answered with Yes unless a case sets another answer, so deleting a wired
    // instance goes ahead by default.
    plat::ScopedMessageBoxAnswer boxes{IDYES};
    InstanceRegistry reg;
    RecordingWiring wiring;
    CUAppKor3 uapp;
    TestIndexes* indexes = nullptr;
};

TEST_F(Instances, NewInstancesTakeTheRegistrysNumbersUntilItsLimit) {
    // With a limit of 2, two New commands make instances 0 and 1, and the third has to be refused.
    reg.maximum = 2;
    EXPECT_EQ(indexes->OnCommand(19268, 0), 1);
    EXPECT_EQ(indexes->OnCommand(19268, 0), 1);
    const std::vector<std::pair<int, std::string>> two = {{0, "Index #0"}, {1, "Index #1"}};
    EXPECT_EQ(Children(), two);
    EXPECT_EQ(indexes->GetCurrentInstance(), indexes->Instances()[1]);
    EXPECT_EQ(indexes->Instances()[1]->GetAt(2).GetValue(), "100");  // key data read after the name
    // One call for each instance made, naming the collection's registry id. The refusals further
    // down must leave this list at two entries, since wiring follows a successful create.
    EXPECT_EQ(wiring.calls, (std::vector<std::string>{"add 20487", "add 20487"}));

    // At the limit: the registry's refusal is told and no node is made.
    EXPECT_EQ(indexes->OnCommand(19268, 0), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"Error: The maximum limit of Instances is reached."});
    EXPECT_EQ(Children(), two);
    EXPECT_EQ(indexes->GetCurrentInstance(), indexes->Instances()[1]);  // the last one made stays current
    // The refused New left instance 1 current, so it is cleared by hand to reach the state in
    // which Delete is greyed. style starts at 0, so the 1 has to come from GetStyle.
    indexes->SetCurrentInstance(nullptr);
    DWORD style = 0;
    indexes->GetCommandItems()->GetStyle(UApp3CommonInstances::kDeleteItem, style);
    EXPECT_EQ(style, 1u);  // nothing current: Delete is greyed

    // Any other refusal names its result.
    reg.createResult = E_ACCESSDENIED;
    EXPECT_EQ(indexes->OnCommand(19268, 0), 0);
    EXPECT_EQ(Texts().back(), "Internal Error: Registry Interface call failed, result = 80070005\n");
    EXPECT_EQ(wiring.calls.size(), 2u);
}

TEST_F(Instances, InsertingKeepsNumberOrder) {
    reg.Hold(kIndexes, kIndexTemplate, {0, 1, 3});
    Rebuild();
    struct Case {
        int number;
        std::vector<int> order;
    } cases[] = {{2, {0, 1, 2, 3}}, {5, {0, 1, 2, 3, 5}}};
    // The cases build on each other: 2 goes into the gap between 1 and 3, then 5 goes to the end
    // of the list that already holds 2. Changing their order would change the expected lists.
    for (const Case& c : cases) {
        auto* node = new TestIndex(&uapp, nullptr, nullptr);
        node->SetInstance(c.number);
        EXPECT_EQ(indexes->InsertInstance(node), 1);
        std::vector<int> order;
        for (UAppCommonInstance* i : indexes->Instances()) order.push_back(i->GetInstance());
        EXPECT_EQ(order, c.order) << c.number;
        EXPECT_EQ(indexes->GetCurrentInstance(), node);
    }
    // GetSize is not the number of instances: five are held at this point and it still answers 4.
    EXPECT_EQ(indexes->GetSize(), 4);
    EXPECT_EQ(indexes->GetAt(0).GetAttribute(UAppNodeBase::kAttrExpanded), 1u);
}

// The order under test is question, registry, wiring, node. Each stage is stopped in turn, and the
// stages after it must show no change.
TEST_F(Instances, DeletingAsksOnlyForWiredInstancesAndChangesTheRegistryFirst) {
    reg.Hold(kIndexes, kIndexTemplate, {0, 1, 2});
    Rebuild();
    // n is a position in the list. It equals the instance number here because the numbers held run
    // from 0 without gaps and deletes are taken from the end.
    auto current = [&](int n) { indexes->SetCurrentInstance(indexes->Instances()[static_cast<size_t>(n)]); };

    // Unwired: no question.
    current(2);
    EXPECT_EQ(indexes->DeleteCurrentInstance(), 1);
    EXPECT_TRUE(boxes.Shown().empty());
    EXPECT_EQ(reg.instances[kIndexes], (std::set<int>{0, 1}));
    // Wires are removed even for an instance reported as unwired; just the question is left out.
    // Instance 2 is recorded as 102, and instance 1 further down as 101.
    EXPECT_EQ(wiring.calls, std::vector<std::string>{"remove 102"});

    // Wired and declined: nothing changes anywhere.
    wiring.wired.insert(InstanceAddress(kIndexes, kIndexTemplate, 1));
    boxes.SetAnswer(IDNO);
    current(1);
    EXPECT_EQ(indexes->DeleteCurrentInstance(), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text,
              "Index #1 is currently wired in the assignments view.\n\nDo you want to continue deleting Index #1 and "
              "its associated wires?");
    EXPECT_EQ(boxes.Shown()[0].caption, "Deleting Index #1...");
    EXPECT_EQ(boxes.Shown()[0].type, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
    // The one delete counted is that of instance 2 above, so the declined question never reached
    // the registry.
    EXPECT_EQ(reg.deletes.size(), 1u);
    EXPECT_EQ(indexes->GetInstanceCount(), 2);

    // Accepted, but the registry refuses: the node and its wires stay.
    boxes.SetAnswer(IDYES);
    reg.deleteResult = E_ACCESSDENIED;
    EXPECT_EQ(indexes->DeleteCurrentInstance(), 0);
    EXPECT_EQ(Texts().back(), "Internal Error: Registry Interface call failed, result = 80070005\n");
    EXPECT_EQ(indexes->GetInstanceCount(), 2);
    EXPECT_EQ(indexes->GetCurrentInstance(), indexes->Instances()[1]);
    // No new "remove" after the registry's refusal shows that the registry is asked first. Were
    // the wires removed first, a refused delete would leave the instance standing without them.
    EXPECT_EQ(wiring.calls, std::vector<std::string>{"remove 102"});

    reg.deleteResult = S_OK;
    // The refused delete left instance 1 current, so the same call can be repeated without
    // selecting it again.
    EXPECT_EQ(indexes->DeleteCurrentInstance(), 1);
    EXPECT_EQ(wiring.calls, (std::vector<std::string>{"remove 102", "remove 101"}));
    EXPECT_EQ(Children(), (std::vector<std::pair<int, std::string>>{{0, "Index #0"}}));
    EXPECT_EQ(indexes->GetCurrentInstance(), nullptr);
    EXPECT_EQ(indexes->DeleteCurrentInstance(), 0);  // nothing current
}

TEST_F(Instances, DeleteAndRenumberMovesTheFollowingInstancesAndTheirWires) {
    reg.Hold(kIndexes, kIndexTemplate, {0, 1, 2, 3});
    Rebuild();
    indexes->SetCurrentInstance(indexes->Instances()[1]);
    EXPECT_EQ(indexes->DeleteCurrentAndRenumber(), 1);
    EXPECT_EQ(reg.instances[kIndexes], (std::set<int>{0, 1, 2}));
    // Deleting 1 of {0, 1, 2, 3} moves 2 to 1 and then 3 to 2. The lowest goes first so that each
    // target number is already free; the other way round, 3 would land on a 2 still in use.
    const std::vector<std::pair<Address, Address>> rewires = {
        {InstanceAddress(kIndexes, kIndexTemplate, 2), InstanceAddress(kIndexes, kIndexTemplate, 1)},
        {InstanceAddress(kIndexes, kIndexTemplate, 3), InstanceAddress(kIndexes, kIndexTemplate, 2)}};
    EXPECT_EQ(wiring.rewires, rewires);
    // The deleted instance's wires are removed, and the wiring is built once for the whole
    // renumbering, not once for each instance moved.
    EXPECT_EQ(wiring.calls, (std::vector<std::string>{"remove 101", "build"}));
    // The nodes are numbered densely, keeping their names until reloaded.
    const std::vector<std::pair<int, std::string>> after = {{0, "Index #0"}, {1, "Index #2"}, {2, "Index #3"}};
    EXPECT_EQ(Children(), after);

    // A node whose instance the registry no longer has.
    auto* stray = new TestIndex(&uapp, nullptr, nullptr);
    // The registry now holds 0 to 2, so 7 exists as a node alone. The message below shows the name
    // without its trailing blanks.
    stray->SetInstance(7);
    stray->SetName("Stray   ");
    indexes->InsertInstance(stray);
    EXPECT_EQ(indexes->DeleteAndRenumberInstance(stray), 0);
    EXPECT_EQ(Texts().back(), "Delete Fails: Stray (Instance 7) Instance does not exist in the registry.\n");
    // Null counts as nothing to do and answers 1, unlike DeleteCurrentInstance, which answers 0
    // when nothing is current.
    EXPECT_EQ(indexes->DeleteAndRenumberInstance(nullptr), 1);
}

TEST_F(Instances, RebuildingProbesOnlyTheNumbersTheRegistryCanHold) {
    // The gaps show how far the probing went: a count of 3 asks for 0, 1 and 2 and misses 6, while
    // an exponent of 3 asks for 2^3 = 8 numbers, 0 to 7, and finds it. An exponent of 31 or a
    // count of 2^30 is cut to 255 probes, so a wild value cannot stall the rebuild.
    reg.Hold(kIndexes, kIndexTemplate, {0, 2, 6});
    struct Case {
        const char* what;
        int count;       // -1: no count parameter
        int exponent;    // -1: no exponent parameter
        int probes;      // numbers asked for
        std::vector<int> found;
    } cases[] = {
        {"count", 3, -1, 3, {0, 2}},
        {"exponent 3", -1, 3, 8, {0, 2, 6}},
        {"exponent 31", -1, 31, 255, {0, 2, 6}},
        {"huge count", 1 << 30, -1, 255, {0, 2, 6}},
    };
    for (const Case& c : cases) {
        // Both parameters are removed first, since one left from the previous case could decide
        // the number of probes in this one.
        reg.nodes.erase(Addr({kIndexes, UApp3CommonInstances::kCountParameter}));
        reg.nodes.erase(Addr({kIndexes, UApp3CommonInstances::kCountExponentParameter}));
        if (c.count >= 0) reg.Add(Addr({kIndexes, UApp3CommonInstances::kCountParameter})).attrs[ATTR_cvxValue] = c.count;
        if (c.exponent >= 0)
            reg.Add(Addr({kIndexes, UApp3CommonInstances::kCountExponentParameter})).attrs[ATTR_cvxValue] = c.exponent;
        // Reset right before the rebuild so that the count covers this case alone; one conversion
        // stands for one number asked for.
        reg.conversions = 0;
        Rebuild();
        EXPECT_EQ(reg.conversions, c.probes) << c.what;
        std::vector<int> found;
        for (UAppCommonInstance* i : indexes->Instances()) found.push_back(i->GetInstance());
        EXPECT_EQ(found, c.found) << c.what;
    }
    // Neither parameter: the failure is told and no instance is made.
    reg.nodes.erase(Addr({kIndexes, UApp3CommonInstances::kCountParameter}));
    reg.nodes.erase(Addr({kIndexes, UApp3CommonInstances::kCountExponentParameter}));
    Rebuild();
    EXPECT_EQ(indexes->GetInstanceCount(), 0);
    // 80004005 is E_FAIL. Rebuild still saw ok as 1, so a caller that looks at ok alone does not
    // notice this failure.
    EXPECT_EQ(Texts().back(), "Internal Error: Registry Interface call failed, result = 80004005\n");
}

TEST_F(Instances, NamesReadBackFromADriveLoseTheirPadding) {
    reg.Hold(kIndexes, kIndexTemplate, {0, 1, 2});
    reg.Name(kIndexes, kIndexTemplate, 0, "CountIn     ");
    reg.Name(kIndexes, kIndexTemplate, 1, "Fast  ");
    reg.Name(kIndexes, kIndexTemplate, 2, "  Slow");
    Rebuild();
    // Trailing blanks are cut and leading ones kept, as "  Slow" shows.
    EXPECT_EQ(Children(), (std::vector<std::pair<int, std::string>>{{0, "CountIn"}, {1, "Fast"}, {2, "  Slow"}}));
}

TEST_F(Instances, InfoTextsListsAndLookups) {
    // Numbers 0 and 4 make position and number differ: instance 4 sits at position 1, so a lookup
    // that confuses the two fails below.
    reg.Hold(kIndexes, kIndexTemplate, {0, 4});
    reg.Name(kIndexes, kIndexTemplate, 4, "Fast");
    Rebuild();
    UAppCommonInstance* fast = indexes->Instances()[1];
    struct Case {
        int type;
        std::string text;
    } cases[] = {{1, "Fast"}, {2, "4\nFast"}, {3, "4\nFast   100"}, {9, "Internal Error: Unknown iInfotype code"}};
    // Type 1 gives the name, 2 puts the number on a line above it, and 3 adds the key data. An
    // unknown type answers with an error text, not an empty string.
    for (const Case& c : cases) EXPECT_EQ(fast->GetInfoText(c.type), c.text) << c.type;

    std::vector<std::string> texts;
    int found = 0;
    // 0x8004 is instance 4: 0x8000 plus the number. As a 16-bit short it becomes -32764, so the
    // lookup has to treat the id as unsigned to match it.
    short instanceRid[5] = {static_cast<short>(kIndexes), static_cast<short>(0x8004), 0, 0, 0};
    uapp.GetUappRoot()->PrgGetRIDInfo(instanceRid, 2, texts, found);
    EXPECT_EQ(found, 1);
    EXPECT_EQ(texts, std::vector<std::string>{"4\nFast"});
    short collectionRid[5] = {static_cast<short>(kIndexes), 0, 0, 0, 0};
    // found is reset by hand, but texts is not: the expected list no longer holds "4\nFast", so
    // the call replaces what was there. An address without an instance part answers for all
    // instances of the collection.
    found = 0;
    uapp.GetUappRoot()->PrgGetRIDInfo(collectionRid, 1, texts, found);
    EXPECT_EQ(texts, (std::vector<std::string>{"Index #0", "Fast"}));

    std::vector<TqlRes<std::string>> names;
    indexes->GetInstanceNameList(names);
    ASSERT_EQ(names.size(), 2u);
    EXPECT_EQ(names[1].GetValue(), "Fast");
    // Attribute 1 of a name carries the instance number, which lets a caller get from the chosen
    // name back to its instance.
    EXPECT_EQ(names[1].GetAttribute(1), 4u);
    indexes->GetInstanceNumberList(names);
    EXPECT_EQ(names[1].GetValue(), "4");

    RegistryIdType address[5] = {kIndexes, 0x8004, 0, 0, 0};
    EXPECT_EQ(uapp.GetUappRoot()->GetUAppNodeBaseFromInstance(address), fast);
    // Instance 3 lies in the gap between 0 and 4: the lookup gives null and not a neighbour, and
    // PostEditInstance answers 0.
    address[1] = 0x8003;
    EXPECT_EQ(indexes->GetUAppNodeBaseFromInstance(address), nullptr);
    EXPECT_EQ(indexes->PostEditInstance(address), 0);
    address[0] = 20499;
    EXPECT_EQ(indexes->GetUAppNodeBaseFromInstance(address), nullptr);
}

// The instance table prints when its print option is set; the instances'
// own sections print either way.
TEST_F(Instances, TheInstanceTablePrintsUnderItsOption) {
    reg.Hold(kIndexes, kIndexTemplate, {0, 1});
    Rebuild();
    indexes->Instances()[1]->SetName("Slow");  // reloaded from the registry before printing
    QImage image(850, 1100, QImage::Format_RGB32);
    // 3937 dots per metre is 100 dots per inch, so the 850 by 1100 image stands for a page of 8.5
    // by 11 inches.
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    CDC dc(nullptr, &image);
    PrintJob job(&dc);
    ASSERT_EQ(uapp.GetPrintOptions() & 0x08, 0x08u);  // every section until the user chooses
    indexes->Print(&job);
    // The job can hold objects other than text, so the list is filtered to non-empty texts. They
    // come in print order: title, three headings, then the rows with number, name and key data.
    std::vector<std::string> printed;
    for (const auto& o : job.Objects())
        if (auto* t = dynamic_cast<Text*>(o.get()); t && !t->GetText().empty()) printed.push_back(t->GetText());
    const std::vector<std::string> expected = {"Indexes", "Number",   "Name", "Key Data", "0",
                                               "Index #0", "100",     "1",    "Index #1", "100"};
    EXPECT_EQ(printed, expected);
    EXPECT_EQ(indexes->ColumnPositions(), (std::vector<int>{50, 100, 250}));
}

// A list with no instances prints no table and starts no page.
TEST_F(Instances, AnEmptyListPrintsNoTable) {
    Rebuild();
    ASSERT_TRUE(indexes->Instances().empty());
    QImage image(850, 1100, QImage::Format_RGB32);
    CDC dc(nullptr, &image);
    PrintJob job(&dc);
    // The print options are untouched, so the table's option is set and the empty list alone
    // accounts for the missing output.
    indexes->Print(&job);
    EXPECT_TRUE(job.Objects().empty()) << "the empty list printed " << job.Objects().size() << " objects";
}

TEST_F(Instances, ThePageListsTheInstancesAndFollowsClicks) {
    reg.Hold(kIndexes, kIndexTemplate, {0, 1, 2});
    reg.Name(kIndexes, kIndexTemplate, 1, "Registration move");
    Rebuild();
    uapp.RequestNodePage(indexes);
    ASSERT_TRUE(Shown(indexes));
    auto* page = dynamic_cast<vmCommonInstances*>(uapp.GetBvmCurrent());
    ASSERT_NE(page, nullptr);
    ASSERT_NE(page->GetTreeList(), nullptr);
    auto* list = PageList();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->model()->rowCount(), 3);
    // The page puts Name before Number, whereas the printed table starts with Number.
    EXPECT_EQ(list->model()->headerData(0, Qt::Horizontal).toString(), "Name");
    EXPECT_EQ(list->model()->headerData(1, Qt::Horizontal).toString(), "Number");
    EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), "Key Data");
    EXPECT_EQ(list->model()->index(1, 0).data().toString(), "Registration move");
    EXPECT_EQ(list->model()->index(1, 1).data().toString(), "1");
    EXPECT_EQ(list->model()->index(1, 2).data().toString(), "100");
    // The list fills the view.
    EXPECT_GE(list->width(), pv.view.GetWindow()->width() - 10);
    // The picture is written just when the variable names a directory; without it the case runs
    // the same checks and leaves no file.
    if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
        QDir().mkpath(dir);
        EXPECT_TRUE(pv.frame.grab().save(QString("%1/uapp_instances_page.png").arg(dir)));
    }

    // A click makes the instance current and ungreys Delete; a double click
    // shows its page.
    UAppCommonInstance* second = indexes->Instances()[1];
    // The page's clicks carry the choice tree's item value, not a row number. A value of 0 would
    // mean that the last Rebuild did not bring the node into the tree.
    const ULONG item = pv.tree.GetNodeValue(second);  // the choice tree holds the same node
    ASSERT_NE(item, 0u);
    EXPECT_EQ(page->LeftClick(vmCommonInstances::kTreeControl, item), 1);
    EXPECT_EQ(indexes->GetCurrentInstance(), second);
    // Starts at 1, so the 0 expected below has to come from GetStyle.
    DWORD style = 1;
    indexes->GetCommandItems()->GetStyle(UApp3CommonInstances::kDeleteItem, style);
    EXPECT_EQ(style, 0u);
    // A click from a control other than the page's tree list is not taken, even with a valid item.
    EXPECT_EQ(page->LeftClick(4711, item), 0);
    EXPECT_EQ(page->LeftDblClk(vmCommonInstances::kTreeControl, item), 1);
    EXPECT_TRUE(vkt::PumpUntil([&] { return uapp.GetUappCurrent() == second; }));

    // Without instances the list is empty but keeps its headings.
    uapp.RequestNodePage(indexes);
    ASSERT_TRUE(Shown(indexes));
    reg.instances[kIndexes].clear();
    Rebuild();
    uapp.GetBvmCurrent()->RefreshView();
    list = PageList();
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 0);
    EXPECT_EQ(list->model()->headerData(2, Qt::Horizontal).toString(), "Key Data");
}

TEST_F(Instances, TheFamilyRoutesNewAndDeleteToTheCollection) {
    reg.Hold(kIndexes, kIndexTemplate, {0, 1});
    Rebuild();
    UAppCommonInstance* first = indexes->Instances()[0];

    // New on the collection and on one of its instances.
    uapp.RequestNodePage(indexes);
    ASSERT_TRUE(Shown(indexes));
    // The container turns its general New into the collection's own command, 19268, and does the
    // same from an instance's page, so both entries in commands are equal.
    EXPECT_EQ(uapp.OnCommand(CUApp::kCmdNew), 1);
    uapp.RequestNodePage(first);
    ASSERT_TRUE(Shown(first));
    EXPECT_EQ(uapp.OnCommand(CUApp::kCmdNew), 1);
    EXPECT_EQ(indexes->commands, (std::vector<UINT>{19268, 19268}));
    EXPECT_EQ(indexes->GetInstanceCount(), 4);

    // Delete on an index: the collection is shown first, the index made
    // current there, and the collection deletes it.
    first = indexes->Instances()[0];
    uapp.RequestNodePage(first);
    ASSERT_TRUE(Shown(first));
    EXPECT_EQ(uapp.OnCommand(CUApp::kCmdDelete), 1);
    EXPECT_EQ(uapp.GetUappCurrent(), indexes);
    EXPECT_EQ(indexes->commands.back(), 19275u);
    EXPECT_EQ(indexes->GetInstanceCount(), 3);
    // Instance 0 was deleted from {0, 1, 2, 3}, and the result is {0, 1, 2}, not {1, 2, 3}: this
    // Delete renumbers the instances that follow.
    EXPECT_EQ(reg.instances[kIndexes], (std::set<int>{0, 1, 2}));

    // The collection's own delete command on the collection page; on a
    // page of another kind it does nothing.
    indexes->SetCurrentInstance(indexes->Instances()[2]);
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdDeleteIndex), 1);
    EXPECT_EQ(indexes->GetInstanceCount(), 2);
    UAppNodeBase* faultsNode = uapp.GetUappRoot()->FindNode(UAppNodeBase::idFaults);
    ASSERT_NE(faultsNode, nullptr);
    uapp.RequestNodePage(faultsNode);
    ASSERT_TRUE(Shown(faultsNode));
    const size_t commands = indexes->commands.size();
    // The return value does not tell whether anything changed: on this page Delete and New answer
    // 1 and the collection's own delete answers 0, yet none of them reaches the collection.
    EXPECT_EQ(uapp.OnCommand(CUApp::kCmdDelete), 1);
    EXPECT_EQ(uapp.OnCommand(CUAppKor3::kCmdDeleteIndex), 0);
    EXPECT_EQ(uapp.OnCommand(CUApp::kCmdNew), 1);
    EXPECT_EQ(indexes->commands.size(), commands);
    EXPECT_EQ(indexes->GetInstanceCount(), 2);

    // In secure mode the instances are not changed.
    uapp.SetModeSecure(1);
    // The Faults page is still showing, where New answered 1 a moment ago, so the 0 comes from
    // secure mode.
    EXPECT_EQ(uapp.OnCommand(CUApp::kCmdNew), 0);
    uapp.SetModeSecure(0);
}

}  // namespace
