// The wiring's two trees built from the branch tables over a small
// registry: revisions, flattening, collapsing, instances added and removed,
// the view of wired points only, and expanding.
#include "tests/projmodel/wiring/WireFixture.h"

#include <gtest/gtest.h>

using namespace wiretest;
using Rows_t = std::vector<std::string>;

namespace {

// Builds the source and destination trees over a small fake registry and compares them as rows of
// text, indented by depth, with the name, the other end and the wire type between bars. Tests
// change the registry's variables first and then have the trees follow by a load, a resync or an
// added instance. Points that leave the trees take their wires along, which the program bytes
// show. A separate view of the wired points can be taken from the trees, and edits on its rows
// reach the wires behind them.
class WireTrees : public WiringCase {};

TEST_F(WireTrees, BranchesInTableOrderWithTheInitiallyActivePointsAtTheTop) {
    model.Load(wiring, "empty");
    // Index A is the instance's own name, while its points keep the names of their variables, with
    // Index[1] in them.
    EXPECT_EQ(Rows(wiring.GetInputEvents()),
              (Rows_t{"PowerUp||", "Index||", "  Index A||", "    Index[1].Done||", "    Index[1].Started||",
                      "Inputs||", "  Input1||", "  Input2||"}));
    EXPECT_EQ(Rows(wiring.GetOutputEvents()),
              (Rows_t{"Index||", "  Index A||", "    Index[1].Start||", "Outputs||", "  Output1||", "  Output2||"}));
    EXPECT_EQ(In(model.powerUp)->GetSingleWire(), 1);
    EXPECT_EQ(In(model.input1)->GetSingleWire(), 0);
    EXPECT_EQ(In(model.input1)->GetGroup(), 15);
    EXPECT_EQ(In(model.input1)->Attr(0, WireNode::kAttrDrag), 2u);
    EXPECT_EQ(In(model.instance)->GetWireLimit(), 0);  // a branch of its variables
    EXPECT_EQ(wiring.GetInputEvents()->Next()->Next()->Attr(0, WireNode::kAttrDisplay), 1u);  // "Inputs"
}

TEST_F(WireTrees, RowsOfLaterRevisionsAreLeftOut) {
    model.reg.vars.Add(Addr({0x506F}), 0, 37, 0, "Ethernet");
    model.reg.vars.Add(Addr({0x506F, 0x2601}), 6, 37, 8, "Ethernet.Link");
    // The variables are there in both rounds, so only the revision can hide the branch: it is
    // missing at 17 and shown from 18 on, the limit included.
    for (int revision : {17, 18}) {
        SCOPED_TRACE(revision);
        model.reg.interfaceRev = revision;
        model.Load(wiring, "empty");
        const Rows_t rows = Rows(wiring.GetInputEvents());
        const bool shown = std::find(rows.begin(), rows.end(), "Ethernet||") != rows.end();
        EXPECT_EQ(shown, revision >= 18);
    }
}

TEST_F(WireTrees, AnInstanceWithOnePointCollapsesIntoIt) {
    EventVariables& v = model.reg.vars;
    v.Add(Addr({0x503F}), 0, 33, 0, "Bits");
    v.Add(Addr({0x503F, 0x8401}), 0, 33, 0, "Bits[1]", 256);
    const int on = v.Add(Addr({0x503F, 0x8401, 0x2701}), 6, 33, 8, "Bits[1].On");
    // The instance has this single point, and the point allows its parent to be left out, so the
    // row for Bits[1] goes and the point stands directly under Bits. The user name On, set next,
    // is not the one shown.
    v.vars[on].attrs[ATTR_ParentOptional] = 1;
    v.vars[on].attrs[ATTR_cvxUserName] = "On";
    model.Load(wiring, "empty");
    const Rows_t rows = Rows(wiring.GetInputEvents());
    // Replaced by its point, named by its address (the name rule of a collapsed point).
    EXPECT_EQ(Rows_t(rows.begin() + 1, rows.begin() + 3), (Rows_t{"Bits||", "  Bits[1].On||"}));
    EXPECT_NE(In(on), nullptr);
    // A limit above 0 tells a point that takes wires from a branch, whose limit is 0.
    EXPECT_GT(In(on)->GetWireLimit(), 0);
}

TEST_F(WireTrees, ResyncDropsADeletedInstanceWithItsWiresAndWritesOnce) {
    model.Load(wiring, "two_wires");
    // The instance is deleted in the registry.
    for (auto it = model.reg.vars.byAddress.begin(); it != model.reg.vars.byAddress.end();)
        it = it->first[0] == 0x5007 && it->first[1] == 0x8401 ? model.reg.vars.byAddress.erase(it) : std::next(it);
    // 4 is the group of the Index variables. The resync finds the instance gone from the registry
    // and drops its points from both trees together with the wire at Index[1].Start; the wire of
    // Input1 stays.
    EXPECT_EQ(wiring.ResyncGroup(4), 1);
    EXPECT_EQ(In(model.indexDone), nullptr);
    EXPECT_EQ(Out(model.indexStart), nullptr);
    EXPECT_EQ(model.reg.program, Vectors().at("only_input1"));
    // One point goes from each tree, yet the program is written only once, not once for each
    // removal.
    EXPECT_EQ(model.reg.modifiedMarks, 1);
    EXPECT_EQ(wiring.GetWireCounter(), 1);
    EXPECT_EQ(wiring.ResyncGroup(12345), 1);  // a group of no branch changes nothing
    // For a group of no branch the inner call returns 0, where ResyncGroup above still returned 1.
    EXPECT_EQ(wiring._ResyncGroup(12345, 0), 0);
}

TEST_F(WireTrees, AddedInstancesAppearAfterTheOnesShown) {
    model.Load(wiring, "empty");
    EventVariables& v = model.reg.vars;
    v.Add(Addr({0x5007, 0x8402}), 0, 4, 0, "Index[2]", 256);
    const int done2 = v.Add(Addr({0x5007, 0x8402, 0x2301}), 6, 4, 8, "Index[2].Done");
    const int start2 = v.Add(Addr({0x5007, 0x8402, 0x2303}), 5, 4, 8, "Index[2].Start");
    // The value at 0x2001 below the instance names its row: Index B, not Index[2].
    model.reg.Add(Addr({0x5007, 0x8402, 0x2001})).attrs[ATTR_cvxValue] = "Index B";
    EXPECT_EQ(wiring.AddInstance(0x5007), 1);
    EXPECT_EQ(Rows(wiring.GetOutputEvents()),
              (Rows_t{"Index||", "  Index A||", "    Index[1].Start||", "  Index B||", "    Index[2].Start||",
                      "Outputs||", "  Output1||", "  Output2||"}));
    ASSERT_NE(In(done2), nullptr);
    EXPECT_EQ(wiring.AddWire(Out(start2), In(done2), 14), 1);
    EXPECT_EQ(wiring._AddInstance(0x5555, -1, 0), 0);  // no branch row names it
    // Removing by address takes the points and their wires out of both trees.
    EXPECT_EQ(wiring.RemoveInstance(Addr({0x5007, 0x8402}).data()), 1);
    EXPECT_EQ(In(done2), nullptr);
    EXPECT_EQ(Out(start2), nullptr);
    // The only wire ran between two points of the removed instance, so the program is empty again.
    EXPECT_EQ(model.reg.program, CByteArray{});
}

TEST_F(WireTrees, TheWiredViewMergesBranchesAndEditsReachTheTrees) {
    model.Load(wiring, "only_input1");
    ASSERT_EQ(wiring.AddWire(Out(model.output1), In(model.input2), 14), 1);
    WireNode* list = nullptr;
    wiring.GetWireList(list, 1);
    EXPECT_EQ(Rows(list), (Rows_t{"Inputs||", "  Input1|Output1|Active On", "  Input2|Output1|Active On"}));
    wiring.GetWireList(list, 0);
    EXPECT_EQ(Rows(list), (Rows_t{"Outputs||", "  Output1|Input1|Active On", "    |Input2|Active On"}));
    // A type set on the view's row reaches the wire of the trees.
    WireNode* extra = list->FirstChild()->FirstChild();
    wiring.SetWireType(extra, 13);
    EXPECT_EQ(wiring.GetWireType(In(model.input2)), 13);
    EXPECT_EQ(In(model.input2)->Text(2), "Active Off");
    // So does a deletion: both ends lose the wire.
    wiring.DeleteWire(extra);
    EXPECT_EQ(In(model.input2)->IsWired(), 0);
    EXPECT_EQ(Out(model.output1)->GetWireCount(), 1);
    EXPECT_EQ(Out(model.output1)->FirstChild(), nullptr);
    EXPECT_EQ(model.reg.program, Vectors().at("only_input1"));
    // The view has nodes of its own, apart from the trees, and the caller frees them, siblings
    // included.
    list->DeleteMeAndMySiblings();
}

TEST_F(WireTrees, ExpandingAndCollapsing) {
    model.Load(wiring, "only_input1");
    WireNode* index = wiring.GetInputEvents()->Next();
    WireNode* inputs = index->Next();
    ASSERT_EQ(inputs->Text(0), "Inputs");
    wiring.MinusAll();
    EXPECT_EQ(index->Attr(0, WireNode::kAttrExpanded), 0u);
    EXPECT_EQ(inputs->Attr(0, WireNode::kAttrExpanded), 0u);
    wiring.PlusWired();
    EXPECT_EQ(inputs->Attr(0, WireNode::kAttrExpanded), 1u);
    EXPECT_EQ(index->Attr(0, WireNode::kAttrExpanded), 0u);
    wiring.PlusAll();
    EXPECT_EQ(index->Attr(0, WireNode::kAttrExpanded), 1u);
    // Despite its name this collapses the branches without wires: after PlusAll had opened both,
    // Index closes and Inputs, which holds the wired Input1, stays open.
    wiring.MinusWired();
    EXPECT_EQ(index->Attr(0, WireNode::kAttrExpanded), 0u);
    EXPECT_EQ(inputs->Attr(0, WireNode::kAttrExpanded), 1u);
}

TEST_F(WireTrees, CopiesAndSearches) {
    model.Load(wiring, "only_input1");
    WireNode copy;
    copy.CopyFrom(*In(model.input1));
    EXPECT_EQ(copy.IsEqual(*In(model.input1)), 1);
    EXPECT_EQ(copy.GetSingleWire(), 0);
    EXPECT_EQ(copy.Text(1), "Output1");
    EXPECT_EQ(copy.IsEqual(*In(model.input2)), 0);
    EXPECT_EQ(wiring.GetInputEvents()->FindByAddress(Addr({0x5008, 0x2102}).data(), 1), In(model.input2));
    // With 0 the search stays among the top nodes and misses Input2, which lies below Inputs; with
    // 1 it goes down into the branches. The next search finds Index with 0, since Index is a
    // sibling of the first node.
    EXPECT_EQ(wiring.GetInputEvents()->FindByAddress(Addr({0x5008, 0x2102}).data(), 0), nullptr);
    EXPECT_EQ(wiring.GetInputEvents()->FindByNodeType(4, 0)->Text(0), "Index");
    EXPECT_EQ(wiring.GetInputEvents()->FindByNodeType(15, 0), nullptr);  // "Inputs" holds no variables of its own
    EXPECT_EQ(WireNode::IsInTree(wiring.GetInputEvents(), In(model.input2)), 1);
    EXPECT_EQ(WireNode::IsInTree(wiring.GetOutputEvents(), In(model.input2)), 0);
    // A branch answers for the points below it: nothing under Index is wired, while Inputs has
    // Input1.
    EXPECT_EQ(wiring.GetInputEvents()->Next()->HasWires(), 0);
    EXPECT_EQ(wiring.GetInputEvents()->Next()->Next()->HasWires(), 1);
}

}  // namespace
