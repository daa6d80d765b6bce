// The node base and the owning object list, headless.
#include "appframe/PrintJob.h"
#include "appframe/Text.h"
#include "platform/gui/CDC.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CCopyList.h"
#include "projmodel/CUApp.h"
#include "projmodel/UAppNodeBase.h"
#include "registry/CoRegistry.h"
#include "tests/registry/RegistryFixture.h"

#include <gtest/gtest.h>

#include <QImage>
#include "tests/viewkit/ViewkitFakes.h"

namespace {

class Node : public UAppNodeBase {
public:
    Node(const char* caption, enumTypeID id, CUApp* uapp = nullptr) : UAppNodeBase(uapp, nullptr, nullptr) {
        SetCaption(caption);
        SetNodeID(id);
    }
    void AmIValid(int& ok, int flags, std::string& messages, int cont) override {
        ++asked;
        if (fails) {
            ok = 0;
            messages += GetCaption() + ";";
        }
        UAppNodeBase::AmIValid(ok, flags, messages, cont);
    }
    void Mark() { SetModified(); }
    int asked = 0;
    bool fails = false;
};

// root(22) -> a(24) -> [x(22)], b(40), c(5)
struct NodeTree : ::testing::Test {
    Node* root = new Node("root", UAppNodeBase::idRoot);
    Node* a = new Node("a", UAppNodeBase::idSetup);
    Node* b = new Node("b", UAppNodeBase::idHardware);
    Node* c = new Node("c", UAppNodeBase::idFaults);
    Node* x = new Node("x", UAppNodeBase::idRoot);
    void SetUp() override {
        for (Node* n : {a, b, c}) root->AddChild(n);
        a->AddChild(x);
    }
    void TearDown() override { delete root; }
};

TEST_F(NodeTree, FindNodeIsDepthFirstFromTheReceiver) {
    EXPECT_EQ(root->FindNode(UAppNodeBase::idRoot), root);  // not the network node of the same id
    EXPECT_EQ(a->FindNode(UAppNodeBase::idRoot), x);
    EXPECT_EQ(b->FindNode(UAppNodeBase::idSetup), nullptr);  // preceding siblings are not searched
    EXPECT_EQ(root->FindNode(UAppNodeBase::idFaults), c);
}

TEST_F(NodeTree, ValidationStopsAtTheFirstFailureUnlessToldToGoOn) {
    a->fails = true;
    b->fails = true;
    int ok = 1;
    std::string messages;
    root->AmIValid(ok, 1, messages, 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(messages, "a;");
    EXPECT_EQ(c->asked, 0);
    ok = 1;
    messages.clear();
    root->AmIValid(ok, 1, messages, 1);
    EXPECT_EQ(messages, "a;b;");
    EXPECT_EQ(c->asked, 1);
}

TEST_F(NodeTree, ModifiedMarksCoverFollowingSiblingsAndSubtrees) {
    x->Mark();
    EXPECT_EQ(root->IsModified(), 1);
    EXPECT_EQ(b->IsModified(), 0);  // a preceding sibling's subtree is not this node's
    a->Mark();
    c->Mark();
    b->ClearModified();  // b and c, not a
    EXPECT_EQ(c->IsModified(), 0);
    EXPECT_EQ(a->IsModified(), 1);
    a->ClearModified();
    EXPECT_EQ(root->IsModified(), 0);
}

TEST_F(NodeTree, DeletingANodeDeletesItsPage) {
    UAppNodeBase* blank = UAppNodeBase::CreateBlankNode(nullptr, nullptr, nullptr, "Devices / Vars", 2);
    ASSERT_NE(blank->GetViewManager(), nullptr);
    EXPECT_EQ(blank->GetViewManager()->GetuiDialog(), 4012u);
    EXPECT_EQ(blank->GetCaption(), "Devices / Vars");
    EXPECT_EQ(blank->GetAt(0).GetAttribute(UAppNodeBase::kAttrImage), 2u);
    b->AddChild(blank);
    delete b;  // the page goes with the node (the sanitizer reports a leak otherwise)
    EXPECT_EQ(root->CountChildren(), 2u);
}

TEST(UAppNodeStrings, ResourceStringsAndRegistryTexts) {
    Node plain("n", UAppNodeBase::idNone);
    EXPECT_EQ(plain.LoadStringA(19007), "Resource string (19007) not found!");
    EXPECT_EQ(plain.GetRegistryRev(), 0x7FFF);
    EXPECT_EQ(plain.GetRegistryString(0x5001, 0x2018, 0, 0, ATTR_cvxValue, 0), "");

    auto reg = MakeRegistry(REG_KOR3, 28);
    CUApp uapp;
    uapp.Initialize(reg->GetRegistryInterface(), nullptr, nullptr, nullptr);
    Node node("n", UAppNodeBase::idNone, &uapp);
    EXPECT_EQ(node.GetRegistryRev(), 28);
    const Addr distance{0x5001, 0x2017};
    OpenLimits(*reg, distance);
    ASSERT_EQ(reg->GetRegNode(distance)->SetAttribute(ATTR_cvxValue, TqlVariant(12345)), S_OK);
    const std::string units = [&] {
        TqlVariant u;
        return SUCCEEDED(reg->GetAttribute(distance, ATTR_UnitString, u)) ? u.GetText() : std::string();
    }();
    struct Case {
        int places;
        std::string text;
    } cases[] = {{2, "123.45"}, {0, "12345"}, {1, "1234.5"}};
    for (const Case& c : cases) {
        ASSERT_EQ(reg->GetRegNode(distance)->SetAttribute(ATTR_LSBDigits, TqlVariant(c.places)), S_OK);
        // A number whose unit is not known is given without one.
        const std::string expected = units.empty() || units == "?" ? c.text : c.text + " " + units;
        EXPECT_EQ(node.GetRegistryString(0x5001, 0x2017, 0, 0, ATTR_cvxValue, 0), expected) << c.places;
    }
    // A text attribute, and one the address lacks.
    TqlVariant title;
    ASSERT_EQ(reg->GetAttribute(distance, ATTR_Title, title), S_OK);
    std::string expected = title.GetText();
    while (!expected.empty() && expected.back() == ' ') expected.pop_back();
    std::erase(expected, '&');
    EXPECT_EQ(node.GetRegistryString(0x5001, 0x2017, 0, 0, ATTR_Title, 0), expected);
    EXPECT_EQ(node.GetRegistryString(0x5001, 0x2FFF, 0, 0, ATTR_Title, 0), "");
    uapp.ShutDown();
}

// Print tables: entries at the node's column positions, the line kept or
// ended as each entry says, a table ended by index -1.
TEST(UAppNodePrint, TablesPlaceTextsAtTheirColumnsAndLines) {
    vkt::AppInit init;
    QImage image(850, 1100, QImage::Format_RGB32);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    CDC dc(nullptr, &image);
    PrintJob job(&dc);
    Node node("n", UAppNodeBase::idNone);
    node.ColumnPositions() = {10, 300};
    const tagPrintColumn empty[] = {{-1, nullptr, {}, ATTR_Title, 0}};
    node.PrintGroup(&job, empty, 0);
    EXPECT_TRUE(job.Objects().empty());
    const tagPrintColumn table[] = {{0, "Distance", {}, ATTR_Title, 1},
                                    {-2, "skipped", {}, ATTR_Title, 0},
                                    {1, "12 revs", {}, ATTR_Title, 0},
                                    {0, "", {}, ATTR_Title, 0},  // nothing, not even a line
                                    {-1, "after the end", {}, ATTR_Title, 0}};
    const int top = job.GetY();
    node.PrintGroup(&job, table, 0);
    std::vector<const Text*> texts;
    for (const auto& o : job.Objects())
        if (auto* t = dynamic_cast<const Text*>(o.get())) texts.push_back(t);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0]->GetText(), "Distance");
    EXPECT_EQ(texts[0]->GetX(), 10);
    EXPECT_EQ(texts[1]->GetText(), "12 revs");
    EXPECT_EQ(texts[1]->GetX(), 300);
    EXPECT_EQ(texts[0]->GetY(), texts[1]->GetY());  // one line
    EXPECT_GT(job.GetY(), top);                      // then the next
    const tagPrintColumn outside[] = {{5, "x", {}, ATTR_Title, 0}, {-1, nullptr, {}, ATTR_Title, 0}};
    EXPECT_THROW(node.PrintGroup(&job, outside, 0), CInvalidArgException);
}

struct Item : CObject {
    explicit Item(int* deletions) : gone(deletions) {}
    ~Item() override { ++*gone; }
    int* gone;
};

TEST(CCopyListTest, WalksStepFromTheCursorAndOwnsItsElements) {
    int deleted = 0;
    auto list = std::make_unique<CCopyList>();
    Item* items[4];
    for (auto*& i : items) list->AddTail(i = new Item(&deleted));
    list->AddTail(nullptr);

    // A walk from the head takes each answer in turn.
    std::vector<CObject*> walked;
    for (CObject* o = list->GetHead(); o; o = list->GetNextItem(o)) {
        walked.push_back(o);
        if (walked.size() > 5) break;
    }
    EXPECT_EQ(walked.size(), 4u);  // the walk ends at the null element
    EXPECT_TRUE(list->HasCursor());

    // The last element has no next: null, the cursor is cleared.
    list->ResetCursor();
    EXPECT_EQ(list->GetNextItem(items[3]), nullptr);
    EXPECT_EQ(list->GetNextItem(nullptr), nullptr);  // the trailing null element, found by a search
    EXPECT_FALSE(list->HasCursor());
    // Before the head: null; before another: that one, and a step on from it.
    EXPECT_EQ(list->GetPrevItem(items[0]), nullptr);
    EXPECT_EQ(list->GetPrevItem(items[2]), items[1]);
    EXPECT_EQ(list->GetNextItem(items[1]), items[2]);

    Item stranger(&deleted);
    EXPECT_THROW(list->GetNextItem(&stranger), CInvalidArgException);
    EXPECT_THROW(list->GetPrevItem(&stranger), CInvalidArgException);
    EXPECT_EQ(list->DeleteItem(&stranger), 0);
    EXPECT_EQ(deleted, 0);

    EXPECT_EQ(list->DeleteItem(items[1]), 1);
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(list->GetCount(), 4u);
    list.reset();  // the rest, null element skipped
    EXPECT_EQ(deleted, 4);
}

}  // namespace
