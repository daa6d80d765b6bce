// The tree list on a page: loading model trees, sorting, events to the
// owner, column widths kept in the INI file, drags that never touch the
// clipboard, and drops that accept only nodes of this process.
#include "TreeFixture.h"
#include "corelib/TqlOnCmdItem.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "viewkit/SvcDragFormats.h"
#include "viewkit/SvcTreeModel.h"

#include <QApplication>
#include <QClipboard>
#include <QHeaderView>
#include <QLineEdit>
#include <QMimeData>
#include <QPixmap>
#include <QScrollBar>
#include <QContextMenuEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using vkt::MakeNode;
using vkt::RowTexts;
using vkt::TreeNode;

// Attribute numbers that the tests set and read on a node's cells. The expanded and sort
// attributes are read back from cell 0, which speaks for the whole node, while kChanged and kHelp
// are set on single columns.
constexpr DWORD kExpanded = 9, kDragKind = 11, kChanged = 12, kSorted = 13, kAscending = 14, kSortColumn = 15, kHelp = 16;

// The owner that the tree reports to. It records the calls so that a test can compare their order
// and arguments, and it answers the drag questions from values the test can change. The events
// list and acceptDrag come from the base class.
class TreeSink : public vkt::FakeNotification {
public:
    HRESULT Expand(UINT, ULONG item) override {
        events.push_back("expand " + std::to_string(item));
        return S_OK;
    }
    HRESULT LeftDblClk(UINT, ULONG item) override {
        events.push_back("dblclk " + std::to_string(item));
        return S_OK;
    }
    HRESULT KeyPressed(UINT, ULONG item, UINT key, LONG) override {
        keys.push_back({item, key});
        return S_OK;
    }
    // The text carries the item's value, so a recorded drag shows which row it came from.
    HRESULT GetDragData(UINT, ULONG item, std::string& text) override {
        text = "node " + std::to_string(item);
        return S_OK;
    }
    // The overload for drags that carry a number. The drag test expects this 0x1234 back in the
    // handle format.
    HRESULT GetDragData(UINT, ULONG, int& value) override {
        value = 0x1234;
        return S_OK;
    }
    // Decides the format only when the list's own drag type leaves the choice to the owner, which
    // is type 5 in the drag test.
    HRESULT GetDragDataType(UINT, ULONG, int& type) override {
        type = perItemType;
        return S_OK;
    }
    // The item is recorded before the answer, so an owner's refusal leaves a trace as well. An
    // empty list therefore proves that the tree refused without asking. Item 0 means the point was
    // on no row.
    HRESULT TestDrag(ULONG item, UINT, const QMimeData*) override {
        tested.push_back(item);
        return acceptDrag ? S_OK : E_FAIL;
    }
    HRESULT DropDrag(ULONG item, UINT, const QMimeData*) override {
        dropped.push_back(item);
        return S_OK;
    }
    std::vector<std::pair<ULONG, UINT>> keys;
    std::vector<ULONG> tested, dropped;
    // Type 3 is the menu parameter format, which is why the drag test expects that format for both
    // type 3 and type 5.
    int perItemType = 3;
};

// A shown page with one tree list, an owner and five nodes. Members are destroyed in reverse
// order, so pub and sink would go before the page; TearDown cleans up the view while both still
// exist. The nodes are plain pointers that the test frees itself, after the rows that refer to
// them.
struct TreeTest : ::testing::Test {
    std::vector<std::unique_ptr<QMimeData>> drags;
    vkt::TreePage tp;
    TreeSink sink;
    vkt::FakePublisher pub;
    // Three top-level rows; "a10" has children "x10", "x2".
    TreeNode* b = MakeNode({"b", "1"});
    // The names are chosen so that text order and number order differ: as text "a10" comes before
    // "a2", by number after it. The same holds for x10 and x2. The values in column 1 rise in load
    // order, which lets a test tell the two columns' sorts apart.
    TreeNode* a10 = MakeNode({"a10", "2"}, {{kExpanded, 1}});
    TreeNode* a2 = MakeNode({"a2", "3"});
    TreeNode* x10 = MakeNode({"x10", "4"});
    TreeNode* x2 = MakeNode({"x2", "5"});

    // The page must be shown first, since the list exists only on it. InsertAfter puts its
    // argument behind the node it is called on, giving b, a10, a2, and AddChild appends, giving
    // x10 before x2.
    void SetUp() override {
        ASSERT_TRUE(tp.Show());
        b->InsertAfter(a10);
        a10->InsertAfter(a2);
        a10->AddChild(x10);
        a10->AddChild(x2);
        pub.notification = &sink;
        // Attribute 0 binds no value, so clicks show up only as calls on the sink. One test below
        // binds a real attribute instead.
        ASSERT_EQ(tp.tree->GetViewkitInterface()->SetDataSource(&pub, 0), S_OK);
        ASSERT_EQ(tp.list->SetColumns({"Name", "Value"}), S_OK);
    }
    // The order matters: rows hold pointers to their nodes, so the view goes first. The delete
    // starts from b because it is the head of the sibling chain.
    void TearDown() override {
        tp.page.view.CleanUp();
        b->DeleteMeAndMySiblings();
    }
    SvcTreeListCtrl& List() { return tp.List(); }
    // Clicks the centre of the cell. The event goes to the viewport because visualRect answers in
    // viewport coordinates.
    void Click(TreeNode* n, int column = 0) {
        QRect r = List().visualRect(tp.Index(n, column));
        QTest::mouseClick(List().viewport(), Qt::LeftButton, {}, r.center());
    }
};

TEST_F(TreeTest, LoadShowsEveryNodeOnceWithItsOwnValue) {
    // Loading from b takes in b, the siblings after it and their children: three top-level rows
    // and two below, five items.
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"b", "a10", "a2"}));
    EXPECT_EQ(RowTexts(List(), {}, 1), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(RowTexts(List(), tp.Index(a10)), (std::vector<std::string>{"x10", "x2"}));
    EXPECT_EQ(List().Model().ItemCount(), 5u);
    // Attribute 9 expands; a node without it is collapsed.
    EXPECT_TRUE(List().isExpanded(tp.Index(a10)));
    EXPECT_FALSE(List().isExpanded(tp.Index(b)));
    // A node value is the number that stands for a loaded node in events and drags. It is never 0
    // for a row, which leaves 0 free to mean "no node".
    ULONG first = tp.tree->GetNodeValue(x2);
    EXPECT_NE(first, 0u);
    EXPECT_EQ(tp.tree->GetNode(first), x2);
    // The static lookup finds the node from its value alone, without being told which tree shows
    // it.
    EXPECT_EQ(CoSvcTreeCtrl::FindNode(first), x2);

    // Loading again starts from empty: the same rows, new values.
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    EXPECT_EQ(List().Model().ItemCount(), 5u);
    // The node x2 itself still exists and is loaded again, yet its former value leads nowhere. A
    // number kept from before a reload can therefore not reach a row by mistake.
    EXPECT_EQ(tp.tree->GetNode(first), nullptr);
    EXPECT_EQ(tp.tree->GetNode(tp.tree->GetNodeValue(x2)), x2);
}

TEST_F(TreeTest, RecordedSortStateIsAppliedAfterEveryLoad) {
    // The arguments are the column, 1 for ascending, and the node on which the order is recorded.
    // There are no rows yet, so only the three attributes change.
    ASSERT_EQ(tp.list->SortTree(0, 1, b), S_OK);  // before loading: only recorded
    EXPECT_EQ((*b)[0].GetAttribute(kSorted), 1u);
    EXPECT_EQ((*b)[0].GetAttribute(kAscending), 1u);
    EXPECT_EQ((*b)[0].GetAttribute(kSortColumn), 0u);
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    // b's own level stays; the children of b and of the siblings after it are sorted.
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"b", "a10", "a2"}));
    // Loaded as x10, x2; ascending by number puts 2 before 10.
    EXPECT_EQ(RowTexts(List(), tp.Index(a10)), (std::vector<std::string>{"x2", "x10"}));
    // Descending by column 1 on a node without a row sorts the top level.
    TreeNode stray;
    // Column 1 holds 1, 2 and 3 for b, a10 and a2, so descending gives a2, a10, b.
    ASSERT_EQ(tp.list->SortTree(1, 0, &stray), S_OK);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"a2", "a10", "b"}));
}

TEST(TreeCompare, NumbersAfterTheSamePrefixCompareAsNumbers) {
    struct Case {
        const char* a;
        const char* b;
        int order;
    };
    // The order is the sign expected of the comparison. "Index2" and "Index10" share the prefix
    // "Index", so 2 against 10 gives -1. "index2" and "Index10" do not share it exactly, so they
    // compare as text without regard to case, where '2' comes after '1' and the answer is 1.
    const Case cases[] = {
        {"Index2", "Index10", -1},  // same prefix: by number
        {"Index10", "Index2", 1},
        {"index2", "Index10", 1},   // prefixes differ in case: text order, case-insensitive
        {"Jog", "home", 1},         // no digits: case-insensitive
        {"abc", "ABC", 0},
        {"x7", "x07", 1},           // equal numbers: the whole texts ('7' after '0')
        {"", "a", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        int r = SvcTreeModel::Compare(c.a, c.b);
        // Only the sign is compared, reduced to -1, 0 or 1, so the comparison may return any size
        // of number.
        EXPECT_EQ((r > 0) - (r < 0), c.order);
    }
}

// The clicks are emitted as the header's signal, so no pixel positions are involved. The expected
// rows follow from the fixture: values 1, 2, 3 on the top level and 4, 5 below a10.
TEST_F(TreeTest, HeaderClicksSortTheWholeTreeAndToggle) {
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    QHeaderView* h = List().header();
    // Column 1 is unsorted: the first click sorts ascending, the second descending.
    emit h->sectionClicked(1);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"b", "a10", "a2"}));
    EXPECT_EQ(RowTexts(List(), tp.Index(a10)), (std::vector<std::string>{"x10", "x2"}));
    EXPECT_EQ(h->sortIndicatorSection(), 1);
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::AscendingOrder);
    emit h->sectionClicked(1);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"a2", "a10", "b"}));
    // The descending order reaches the children too: x2 holds 5 and x10 holds 4.
    EXPECT_EQ(RowTexts(List(), tp.Index(a10)), (std::vector<std::string>{"x2", "x10"}));
    EXPECT_EQ(h->sortIndicatorOrder(), Qt::DescendingOrder);
    // Column 0 by its natural order.
    emit h->sectionClicked(0);
    // The rows look the same as after the last click, but for another reason: ascending by name
    // gives a2, a10, b, and the values happen to run the opposite way. The new column starts
    // ascending again.
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"a2", "a10", "b"}));
    EXPECT_EQ(RowTexts(List(), tp.Index(a10)), (std::vector<std::string>{"x2", "x10"}));
    // The nodes keep no sort state from a header click.
    EXPECT_EQ((*b)[0].GetAttribute(kSorted), 0u);
}

TEST_F(TreeTest, ListTreeReloadRefreshesMarkedElementsAndDropsMissingRows) {
    TqlTree<> tree;
    // Builds the cells of one row. Attribute 1 on cell 0 holds the row's number, by which a later
    // load recognises the row even when its text has changed.
    auto row = [](const std::string& text, DWORD value, const std::string& col1) {
        TqlArray<TqlRes<std::string>> r;
        r.Add(TqlRes<std::string>(text));
        r.Add(TqlRes<std::string>(col1));
        r[0].SetAttribute(1, value);
        return r;
    };
    auto* top = tree.Add(nullptr, row("one", 101, "v1"));
    tree.Add(top, row("child", 102, "v2"));
    tree.Add(nullptr, row("two", 103, "v3"));
    ASSERT_EQ(tp.list->LoadTree(tree), S_OK);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"one", "two"}));

    TqlTree<> next;
    auto r1 = row("ONE", 101, "V1");
    // The new tree says "ONE" and "V1" for row 101, but only the marked cell is taken over, so the
    // row ends as "one" and "V1". Row 103 has no mark and keeps "v3".
    r1[1].SetAttribute(kChanged, 1);  // only column 1 is marked changed
    auto* t1 = next.Add(nullptr, r1);
    next.Add(nullptr, row("TWO", 103, "V3"));  // nothing marked: kept as it was
    ASSERT_EQ(tp.list->LoadTree(next), S_OK);
    EXPECT_EQ(RowTexts(List()), (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(RowTexts(List(), {}, 1), (std::vector<std::string>{"V1", "v3"}));
    // Loading clears the mark in the caller's tree, so handing over the same tree again does not
    // count the cell as changed once more.
    EXPECT_EQ(t1->GetData()[1].GetAttribute(kChanged), 0u);
    // The child is not in the new tree: its row went.
    EXPECT_EQ(List().Model().rowCount(List().Model().index(0, 0)), 0);
    EXPECT_EQ(List().Model().ItemCount(), 2u);
}

TEST_F(TreeTest, UserActionsReachTheOwnerWithTheSelectedNode) {
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    Click(a2);
    ULONG v = tp.tree->GetNodeValue(a2);
    ASSERT_FALSE(sink.events.empty());
    // Only the last event is compared, because a single click may be reported by more than one
    // call.
    EXPECT_EQ(sink.events.back(), "click 40070 " + std::to_string(v));
    int activated = 0;
    tp.list->GetActivatedItem(&activated);
    EXPECT_EQ(static_cast<ULONG>(activated), v);
    QTest::mouseDClick(List().viewport(), Qt::LeftButton, {}, List().visualRect(tp.Index(a2)).center());
    EXPECT_EQ(sink.events.back(), "dblclk " + std::to_string(v));
    // a2 is the last visible row, so the key has no row to move to and is reported with a2's
    // value. The owner gets the Windows key code, not Qt's.
    QTest::keyClick(List().viewport(), Qt::Key_Down);
    ASSERT_FALSE(sink.keys.empty());
    EXPECT_EQ(sink.keys.front(), (std::pair<ULONG, UINT>{v, VK_DOWN}));

    // A collapse by the user is remembered on the node and reported.
    List().collapse(tp.Index(a10));
    // The node is written as well as the row. LoadTree reads the same attribute, so the collapse
    // outlasts a reload.
    EXPECT_EQ((*a10)[0].GetAttribute(kExpanded), 0u);
    // The report carries the value of the selected node, which need not be the row that was
    // collapsed.
    EXPECT_EQ(sink.events.back(), "expand " + std::to_string(tp.tree->GetNodeValue(List().SelectedItem()->Node())));

    // Without an owner interface a click sets the bound attribute to the node value.
    vkt::FakePublisher plain;
    // This publisher is given no notification, so the tree has nobody to call and writes to the
    // bound attribute instead.
    ASSERT_EQ(tp.tree->GetViewkitInterface()->SetDataSource(&plain, ATTR_cvxValue), S_OK);
    Click(b);
    ASSERT_FALSE(plain.writes.empty());
    EXPECT_EQ(static_cast<unsigned long>(plain.writes.back().second), tp.tree->GetNodeValue(b));
    // The local publisher ends with this test while the tree lives on until TearDown, so the
    // fixture's publisher is put back first.
    tp.tree->GetViewkitInterface()->SetDataSource(&pub, 0);
}

TEST_F(TreeTest, ColumnWidthsComeBackFromTheIniFile) {
    std::string ini;
    GetINIFileName(ini);
    ASSERT_EQ(tp.list->SetPersistence("TreeWidths"), S_OK);
    List().header()->resizeSection(0, 123);
    // The default of -1 would come back as a huge unsigned number, so 123 proves that the entry
    // was written, and at once on the resize.
    EXPECT_EQ(GetPrivateProfileInt("TreeWidths", "COLUMN_0", -1, ini.c_str()), 123u);
    // Another tree list with the same section, after a "restart".
    ASSERT_EQ(tp.list->SetColumns({"Name", "Value"}, {1.0f, 1.0f}), S_OK);
    // The stored 123 wins over the width given to SetColumns.
    EXPECT_EQ(tp.tree->ColumnWidth(0), 123);
    // Without a section nothing is written.
    ASSERT_EQ(tp.list->SetPersistence(""), S_OK);
    List().header()->resizeSection(0, 77);
    EXPECT_EQ(GetPrivateProfileInt("TreeWidths", "COLUMN_0", -1, ini.c_str()), 123u);
}

// Each column but the last widens to show its cells whole, those loaded
// and those written later, and keeps a width given wider than they need.
TEST_F(TreeTest, ColumnsWidenToShowTheirCellsWhole) {
    // A negative width is a width in pixels: -200 shows up as 200 below. The third column holds
    // just "+", so it has no need to grow and shows that a generous width is kept.
    ASSERT_EQ(tp.list->SetColumns({"#", "Name", "Polarity", "Where Used"}, {1.0f, 1.5f, -200.0f, 1.0f}), S_OK);
    TreeNode* first = MakeNode({"Drive Output 1", "Output 1", "+", "Brake"});
    TreeNode* second = MakeNode({"Drive Output 2", "Output 2", "+", "Brake Release Output Line"});
    first->InsertAfter(second);
    // A cell is whole when the width its content asks for fits its rectangle, with one pixel of
    // tolerance: a hint of 101 passes in a cell of 100, one of 102 fails.
    const auto whole = [&](TreeNode* n, int column) {
        const QModelIndex index = tp.Index(n, column);
        return List().sizeHintForIndex(index).width() <= List().visualRect(index).width() + 1;
    };
    ASSERT_EQ(tp.list->LoadTree(*first), S_OK);
    for (TreeNode* n : {first, second})
        for (int column : {0, 1}) EXPECT_TRUE(whole(n, column)) << column;
    EXPECT_EQ(tp.tree->ColumnWidth(2), 200) << "a column wider than its cells keeps its width";
    // A cell written after the load (a longer name, a lamp's icon beside the
    // line as online): its column has widened by the time the list learns
    // of the change, before it paints the row.
    QPixmap lamp(16, 16);
    lamp.fill(Qt::green);
    // The list is indexed by the cell's image attribute, so the value 1 set below picks the lamp.
    const std::vector<QIcon> images = {QIcon(), QIcon(lamp)};  // image 0 is none
    ASSERT_EQ(tp.list->SetImageList(&images), S_OK);
    // Messages still queued from the load are delivered now, so that they cannot be taken for the
    // changes that follow.
    QCoreApplication::sendPostedEvents();
    const struct {
        TreeNode* row;
        int column;
        std::function<void()> change;
    } changes[] = {
        {second, 1, [&] { second->ElementAt(1).SetValue("Output 2 of the conveyor's brake"); }},
        {first, 0, [&] { first->ElementAt(0).SetAttribute(2, 1); }},  // a lamp's icon
    };
    for (const auto& c : changes) {
        SCOPED_TRACE(c.column);
        const int before = tp.tree->ColumnWidth(c.column);
        int seen = 0;
        bool wholeWhenSeen = false;
        // The handler runs inside the signal, so it measures the column at the very moment the
        // list hears of the change. Measuring after the pump would also pass if the column widened
        // too late.
        const QMetaObject::Connection watch =
            QObject::connect(&List().Model(), &QAbstractItemModel::dataChanged, [&](const QModelIndex& at) {
                // Changes to other rows and to child rows are ignored; a child could have the same
                // row number under another parent.
                if (at.row() != tp.Index(c.row, 0).row() || at.parent().isValid()) return;
                ++seen;
                wholeWhenSeen = whole(c.row, c.column);
            });
        c.change();
        ASSERT_EQ(tp.list->UpdateNode(c.row), S_OK);
        // UpdateNode only posts a message, so the signal comes while the queue is pumped.
        ASSERT_TRUE(vkt::PumpUntil([&] { return seen > 0; }));
        // The handler holds references to locals of this round, so it must be cut off before they
        // go out of scope.
        QObject::disconnect(watch);
        EXPECT_TRUE(wholeWhenSeen);
        EXPECT_GT(tp.tree->ColumnWidth(c.column), before);
    }
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);  // the rows go before their nodes
    // These two nodes are outside the fixture's chain, so TearDown would not free them.
    first->DeleteMeAndMySiblings();
}

TEST_F(TreeTest, InterfaceAnswers) {
    std::string tip;
    // The text is filled in even though the call answers E_NOTIMPL, so a caller must not take that
    // code to mean an untouched argument.
    EXPECT_EQ(tp.tree->GetViewkitInterface()->GetToolTipText(tip), E_NOTIMPL);
    EXPECT_EQ(tip, "CTree");
    void* p = nullptr;
    for (const GUID& iid : {IID_ITreeList, IID_IViewkit, IID_IControlData}) EXPECT_EQ(tp.list->QueryInterface(iid, &p), S_OK);
    EXPECT_EQ(tp.list->QueryInterface(IID_ITab, &p), E_FAIL);
    EXPECT_EQ(tp.list->Reserved(nullptr), E_NOTIMPL);
    TreeNode unloaded;
    EXPECT_EQ(tp.list->SelectNode(unloaded), E_FAIL);
    // The same holds here: the headings do go, whatever the return code says.
    EXPECT_EQ(tp.list->RemoveAllColumns(), E_NOTIMPL);
    EXPECT_EQ(List().Model().Headings().size(), 0u);

    // A control that was never attached has no list. Each call has to notice that and answer
    // E_FAIL.
    CoSvcTreeCtrl detached;
    ITreeList* d = detached.GetTreeListInterface();
    std::list<TreeNode*> visible;
    EXPECT_EQ(d->LoadTree(*b), E_FAIL);
    EXPECT_EQ(d->GetVisibleList(visible), E_FAIL);
    EXPECT_EQ(d->SetColumns({"x"}), E_FAIL);
    EXPECT_EQ(d->RemoveAll(), E_FAIL);
}

TEST_F(TreeTest, SelectNodeSelectsWhenTheQueueComesRound) {
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    ASSERT_EQ(tp.list->SelectNode(*x2), S_OK);
    int activated = 0;
    // The activated item changes at once, while the row itself is selected only when the posted
    // message arrives. Code that reads both must expect them to differ for a moment.
    tp.list->GetActivatedItem(&activated);
    EXPECT_EQ(static_cast<ULONG>(activated), tp.tree->GetNodeValue(x2));
    ASSERT_TRUE(vkt::PumpUntil([&] { return List().SelectedItem() && List().SelectedItem()->Node() == x2; }));
    std::list<TreeNode*> visible;
    ASSERT_EQ(tp.list->GetVisibleList(visible), S_OK);
    // The order is that of the screen: a10 is expanded, so its children stand between it and a2.
    EXPECT_EQ(visible, (std::list<TreeNode*>{b, a10, x10, x2, a2}));
}

TEST_F(TreeTest, DragsCarryTheirDataAndNeverTouchTheClipboard) {
    QApplication::clipboard()->setText("user's text");
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    ULONG v = tp.tree->GetNodeValue(a2);
    struct Case {
        int type;
        const char* format;
    };
    // Types 1 to 4 each name a format. Type 5 asks the owner for each row, and the sink answers 3,
    // so it ends in the same format as type 3.
    for (const Case& c : {Case{1, "text/plain"}, Case{2, kSvcFormatHandle}, Case{3, kSvcFormatMenuParam},
                          Case{4, kSvcFormatNode}, Case{5, kSvcFormatMenuParam}}) {
        SCOPED_TRACE(c.type);
        tp.list->SetDragType(c.type);
        std::unique_ptr<QMimeData> d = tp.tree->_GetDragObject(v);
        ASSERT_TRUE(d);
        EXPECT_TRUE(d->hasFormat(c.format));
        EXPECT_TRUE(SvcIsOwnDrag(*d));
        if (c.type == 1) {
            EXPECT_EQ(d->text().toStdString(), "node " + std::to_string(v));
        }
        if (c.type == 4) {
            EXPECT_EQ(SvcDragValue(*d, kSvcFormatNode), v);
        }
        if (c.type == 2) {
            EXPECT_EQ(SvcDragValue(*d, kSvcFormatHandle), 0x1234u);
        }
    }
    // The loop left the list on type 5, so this answer from the owner is the one that counts.
    sink.perItemType = 9;  // an owner answer outside 1 to 4 drags nothing
    EXPECT_FALSE(tp.tree->_GetDragObject(v));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "user's text");
}

// Works without the fixture, because the drag runner has to be handed to the tree's constructor.
TEST(TreeDragTest, CtrlVDragsOnlyDraggableRowsAndKeepsTheClipboard) {
    vkt::AppInit init;
    std::vector<std::string> dragged;
    vkt::SoftPage page;
    ASSERT_TRUE(page.Show(4108));
    // A tree list of its own on the page, with a recording drag runner.
    auto* host = new QWidget(page.view.GetWindow());
    // AttachControl looks up the widget by this number, so it must match the one passed below.
    host->setProperty("ctrlId", 40099);
    host->setGeometry(0, 0, 200, 150);
    // The runner takes the place of a real drag, which would wait for the mouse. It keeps the
    // text, which names the dragged node.
    CoSvcTreeCtrl tree([&](std::unique_ptr<QMimeData> d) { dragged.push_back(d->text().toStdString()); });
    ASSERT_EQ(tree.GetViewkitInterface()->AttachControl(page.view.GetWindow(), 40099), S_OK);
    TreeSink sink;
    vkt::FakePublisher pub;
    pub.notification = &sink;
    tree.GetViewkitInterface()->SetDataSource(&pub, 0);
    TreeNode* still = MakeNode({"still"});
    TreeNode* movable = MakeNode({"movable"}, {{kDragKind, 2}});
    still->InsertAfter(movable);
    ASSERT_EQ(tree.GetTreeListInterface()->LoadTree(*still), S_OK);
    QApplication::clipboard()->setText("keep me");
    SvcTreeListCtrl& list = *tree.List();
    for (TreeNode* n : {still, movable}) {
        list.SelectItem(tree.ItemOf(n));
        QTest::keyClick(list.viewport(), Qt::Key_V, Qt::ControlModifier);
    }
    EXPECT_EQ(dragged, (std::vector<std::string>{"node " + std::to_string(tree.GetNodeValue(movable))}));
    size_t ctrlV = 0;
    // 22 is the control character of Ctrl+V, V being the 22nd letter. The owner sees it once for
    // the draggable row and not at all for the other.
    for (auto& [node, key] : sink.keys) ctrlV += key == 22 && node == tree.GetNodeValue(movable);
    EXPECT_EQ(ctrlV, 1u);
    for (auto& [node, key] : sink.keys) EXPECT_FALSE(key == 22 && node == tree.GetNodeValue(still));
    // A press on a draggable row starts a drag as well.
    QTest::mousePress(list.viewport(), Qt::LeftButton, {}, list.visualRect(list.Model().IndexOf(tree.ItemOf(movable))).center());
    // One drag came from the key and one from the press; the press needed neither a move nor a
    // release.
    EXPECT_EQ(dragged.size(), 2u);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "keep me");
    // The tree is detached while the sink and the publisher still exist, and the nodes are freed
    // only after that.
    tree.GetViewkitInterface()->UnattachWindow();
    still->DeleteMeAndMySiblings();
}

TEST_F(TreeTest, DropsOfNodesAreAcceptedOnlyFromThisProcessAndForLiveNodes) {
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    QPoint onA2 = List().visualRect(tp.Index(a2)).center();
    // A point near the lower edge of the viewport, under the last row, so it hits no node.
    QPoint below(5, List().viewport()->height() - 2);
    ULONG live = tp.tree->GetNodeValue(x2);
    // Builds a drag as a tree would, marked either as this process's own or with a foreign origin.
    // The callers pass get() on the temporary, which lives until the end of the full expression.
    auto nodeDrag = [](ULONG value, bool own) {
        auto d = std::make_unique<QMimeData>();
        SvcSetDragValue(*d, kSvcFormatNode, value);
        if (own) SvcMarkOwnDrag(*d);
        else d->setData(kSvcFormatOrigin, "4242:feedbeef");
        return d;
    };
    // No accepted format: everything is refused without asking the owner.
    EXPECT_FALSE(tp.tree->TestDrag(nodeDrag(live, true).get(), onA2));
    // Format 4 is the one that carries a node value.
    ASSERT_EQ(tp.list->AddDragFormat(4), S_OK);
    struct Case {
        const char* what;
        ULONG value;
        bool own;
        bool accepted;
    };
    // The case with the cleared load must stay last: it reloads the tree, after which the value in
    // live no longer stands for a node.
    for (const Case& c : {Case{"own live node", live, true, true}, Case{"another process", live, false, false},
                          Case{"a node no tree shows", 0x7FFFFFF0u, true, false},
                          Case{"a node of a cleared load", live, true, false}}) {
        SCOPED_TRACE(c.what);
        if (std::string(c.what) == "a node of a cleared load") {
            ASSERT_EQ(tp.list->LoadTree(*b), S_OK);  // the old values are gone
            // The rows were rebuilt, so the position is worked out again.
            onA2 = List().visualRect(tp.Index(a2)).center();
        }
        sink.tested.clear();
        EXPECT_EQ(tp.tree->TestDrag(nodeDrag(c.value, c.own).get(), onA2), c.accepted ? TRUE : FALSE);
        // The tree checks origin and node before it turns to the owner, so a refused drag leaves
        // no call in the sink.
        EXPECT_EQ(sink.tested.size(), c.accepted ? 1u : 0u);
        if (c.accepted) {
            EXPECT_EQ(sink.tested.back(), tp.tree->GetNodeValue(a2));
        }
    }
    // A drop after a refused test does nothing, even when the owner would accept now.
    EXPECT_FALSE(tp.tree->DropDrag(nodeDrag(tp.tree->GetNodeValue(x2), true).get(), onA2));
    EXPECT_TRUE(sink.dropped.empty());
    // Between rows: the owner is asked with no node.
    ASSERT_TRUE(tp.tree->TestDrag(nodeDrag(tp.tree->GetNodeValue(x2), true).get(), below));
    EXPECT_EQ(sink.tested.back(), 0u);
    ASSERT_TRUE(tp.tree->DropDrag(nodeDrag(tp.tree->GetNodeValue(x2), true).get(), below));
    EXPECT_EQ(sink.dropped, (std::vector<ULONG>{0u}));
}

TEST_F(TreeTest, PostedUpdatesFollowTheNodeWhileItIsLoaded) {
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    a2->ElementAt(0).SetValue("a2 renamed");
    a2->ElementAt(1).SetValue("33");
    // a2 had no children and no expanded attribute. Its first child arrives with the update, and
    // the row is then shown expanded.
    a2->AddChild(MakeNode({"new child", ""}));
    ASSERT_EQ(tp.list->UpdateNode(a2), S_OK);
    EXPECT_EQ(RowTexts(List()).back(), "a2");  // not before the message arrives
    ASSERT_TRUE(vkt::PumpUntil([&] { return RowTexts(List()).back() == "a2 renamed"; }));
    EXPECT_EQ(RowTexts(List(), {}, 1).back(), "33");
    EXPECT_EQ(RowTexts(List(), tp.Index(a2)), (std::vector<std::string>{"new child"}));
    EXPECT_TRUE(List().isExpanded(tp.Index(a2)));
    // An update still queued when the rows go finds nothing.
    ASSERT_EQ(tp.list->UpdateNode(a10), S_OK);
    ASSERT_EQ(tp.list->RemoveAllData(), S_OK);
    // The queued message is delivered only now, after the rows went. It must neither bring a row
    // back nor use one.
    vkt::Pump();
    EXPECT_EQ(List().Model().ItemCount(), 0u);
}

TEST_F(TreeTest, ReloadingWithNoEditorOpenLeavesTheKeyboardWhereItIs) {
    // The project tree beside the page keeps the keyboard while the page's
    // lists fill and empty.
    QLineEdit beside(&tp.page.frame);
    beside.move(0, tp.page.frame.height() - 30);
    beside.show();
    // A widget has the focus only while its window is active, so the window is activated first.
    QApplication::setActiveWindow(&tp.page.frame);
    beside.setFocus();
    ASSERT_TRUE(vkt::PumpUntil([&] { return beside.hasFocus(); }));
    // The second round fills a list that has already been emptied once.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
        ASSERT_EQ(tp.list->RemoveAllData(), S_OK);
        vkt::Pump();
        EXPECT_TRUE(beside.hasFocus()) << "round " << round;
    }
    // Filling and emptying are not user actions, so the owner hears nothing. The message after the
    // macro is evaluated only on failure, when there is a first event to show.
    EXPECT_TRUE(sink.events.empty()) << sink.events.front();
}

TEST_F(TreeTest, HorizontalScrollingLandsWhereAsked) {
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    // Without this the last column would adjust itself to the viewport. With both columns at 900
    // the content is 1800 wide and the bar gets a range.
    List().header()->setStretchLastSection(false);
    List().header()->resizeSection(0, 900);
    List().header()->resizeSection(1, 900);
    vkt::Pump();
    QScrollBar* bar = List().horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 12);
    // 6 and 7 are neighbours, so a bar that rounds to steps would miss one of them. The check
    // above makes sure that 13 is within the range.
    for (int asked : {6, 7, 13, bar->maximum()}) {
        bar->setValue(asked);
        EXPECT_EQ(List().header()->offset(), asked);
    }
}

TEST_F(TreeTest, HelpIdsComeFromTheCellUnderThePoint) {
    (*a2)[0].SetAttribute(kHelp, 0x501);
    (*a2)[1].SetAttribute(kHelp, 0x502);
    ASSERT_EQ(tp.list->LoadTree(*b), S_OK);
    List().header()->resizeSection(0, 100);
    QRect r0 = List().visualRect(tp.Index(a2, 0)), r1 = List().visualRect(tp.Index(a2, 1));
    DWORD id = 0;
    EXPECT_EQ(tp.tree->HelpHitTest(&id, List().viewport()->mapToGlobal(r0.center()).x(), List().viewport()->mapToGlobal(r0.center()).y()), S_OK);
    EXPECT_EQ(id, 0x501u);
    EXPECT_EQ(tp.tree->DoHelpHitTest(List().viewport()->mapToGlobal(r1.center())), 0x502u);
    QRect rb = List().visualRect(tp.Index(b, 0));
    // b has no help number, so the call fails and also resets id, which still held 0x501 from the
    // first call.
    EXPECT_EQ(tp.tree->HelpHitTest(&id, List().viewport()->mapToGlobal(rb.center()).x(), List().viewport()->mapToGlobal(rb.center()).y()), E_NOTIMPL);
    EXPECT_EQ(id, 0u);
    List().SelectItem(tp.tree->ItemOf(a2));
    // Without a point to go by, the selected row answers with the number of its first column.
    EXPECT_EQ(tp.tree->OnCommandHelp(), 0x501u);
}

}  // namespace

// The page goes while the tree's context menu is open: the menu goes with
// it, once, and the tree uses nothing of itself afterwards.
TEST(TreeMenu, ThePageGoingWhileTheContextMenuIsOpenLeavesNothingBehind) {
    // Held by a pointer so that the page can be destroyed in the middle of the event below.
    auto tp = std::make_unique<vkt::TreePage>();
    ASSERT_TRUE(tp->Show());
    TqlOnCmdItem menu;
    menu.SetItem(0, 100, "Open", 0, 1);
    menu.SetItem(1, 101, "Close", 0, 1);
    ASSERT_EQ(tp->tree->SetMenu(&menu), S_OK);
    QWidget* viewport = tp->List().viewport();
    // The timer fires inside the menu's own event loop, while sendEvent has not yet returned. The
    // view is cleaned up first, then the page with its tree is destroyed.
    QTimer::singleShot(50, [&] {
        tp->page.view.CleanUp();
        tp.reset();
    });
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(5, 5), viewport->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(viewport, &event);  // returns once the menu went with its page
    // An empty pointer shows that the timer ran before sendEvent returned, so the menu really was
    // open when its page went.
    EXPECT_EQ(tp, nullptr);
}
