// The tree list on a page bound to a live registry: bound cells show and
// follow their variables, their subscriptions end before their rows go (a
// change message that arrives late finds nothing), check boxes toggle and
// write, editors store into the registry, and a tree of a few hundred bound
// rows loads and sorts quickly.
#include "TreeFixture.h"
#include "platform/gui/dialogbuilder.h"
#include "registry/CoRegistry.h"
#include "registry/RegNode.h"
#include "registry/RegistryIds.h"
#include "tests/corelib/FakeRegistry.h"
#include "viewkit/CoSvcEditCtrl.h"

#include <QElapsedTimer>
#include <QHeaderView>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>

namespace {

// Variables that record what is written to them.
struct WritingVariables : FakeVariables {
    HRESULT SetVarHandleAttribute(int handle, AttributeIdEnum id, TqlVariant& value) override {
        writes.emplace_back(handle, id);
        vars[handle].attrs[id] = value;
        return S_OK;
    }
    std::vector<std::pair<int, AttributeIdEnum>> writes;
};

using vkt::MakeNode;
using vkt::TreeNode;
using Addr = std::array<RegistryIdType, MAX_REGISTRY_DEPTH>;
const Addr kIndex = {0x5007};
const Addr kDist = {0x5007, 0x8000, 0x2006};    // Index.0.Dist, 32-bit signed
const Addr kName = {0x5007, 0x8000, RID_Name};  // Index.0.Name, text
const Addr kFlag = {0x5006, 0x2035};            // MotorAxis.TorqueLimitEnable, Boolean
constexpr DWORD kBinding = 18;

struct LiveTree : ::testing::Test {
    std::unique_ptr<CoRegistry> reg = std::make_unique<CoRegistry>();
    plat::ScopedMessageBoxAnswer boxes;
    vkt::TreePage tp;
    IKor3Variables* vars = nullptr;
    std::vector<DWORD> keys;
    std::vector<std::unique_ptr<tagTreeControl>> records;
    TreeNode* rows = nullptr;

    void SetUp() override {
        ASSERT_TRUE(SUCCEEDED(reg->Create(REG_KOR3, static_cast<RevEnum>(28))));
        RegistryIdType instance = 0;
        ASSERT_EQ(reg->CreateInstance(kIndex.data(), RID_IndexInstance, instance), S_OK);
        reg->_SetCreated();
        Set(kDist, TqlVariant(1000L));
        Set(kName, TqlVariant("Feed"));
        Set(kFlag, TqlVariant(0L));
        ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
        ASSERT_TRUE(tp.Show());
        ASSERT_EQ(tp.list->SetColumns({"Name", "Value"}), S_OK);
        ASSERT_EQ(tp.list->SetOwner(reg->GetRegistryInterface()), S_OK);
    }
    void TearDown() override {
        tp.page.view.CleanUp();  // the tree lets go of the registry before it goes
        if (rows) rows->DeleteMeAndMySiblings();
        for (DWORD k : keys) tagTreeControl::Unregister(k);
        if (vars) vars->Release();
    }
    void Set(const Addr& a, TqlVariant v) { ASSERT_EQ(reg->SetAttribute(const_cast<RegistryIdType*>(a.data()), ATTR_cvxValue, v), S_OK); }
    long Long(const Addr& a) {
        TqlVariant v;
        EXPECT_EQ(reg->GetAttribute(a.data(), ATTR_cvxValue, v), S_OK);
        return static_cast<long>(v);
    }
    size_t Subscribers(const Addr& a) { return reg->GetRegNode(a.data())->GetSubscriberCount(); }
    // A row whose column 1 is bound to the variable at a.
    TreeNode* BoundRow(const std::string& caption, const Addr& a, int kind = 0, IKor3Variables* v = nullptr, int handle = 0) {
        auto rec = std::make_unique<tagTreeControl>();
        rec->pVariables = v ? v : vars;
        rec->nHandle = handle;
        if (!v) {
            EXPECT_EQ(vars->GetVarHandle(a.data(), rec->nHandle), S_OK);
        }
        rec->eAttribute = ATTR_cvxValue;
        rec->bSubscribe = 1;
        rec->nRequestedKind = kind;
        keys.push_back(tagTreeControl::Register(*rec));
        TreeNode* n = MakeNode({caption, ""});
        n->ElementAt(1).SetAttribute(kBinding, keys.back());
        records.push_back(std::move(rec));
        if (rows) rows->FindTail()->InsertAfter(n);
        else rows = n;
        return n;
    }
    std::string CellText(TreeNode* n) { return tp.Index(n, 1).data().toString().toStdString(); }
    std::string Expected(const Addr& a, long stored) {
        TqlVariant d;
        reg->GetAttribute(a.data(), ATTR_LSBDigits, d);
        int digits = static_cast<int>(static_cast<long>(d));
        double x = static_cast<double>(stored);
        for (int i = 0; i < digits; ++i) x /= 10;
        char buf[64];
        std::snprintf(buf, sizeof buf, "%#.*f", digits, x);
        std::string text = buf;
        if (digits <= 0 && text.back() == '.') text.pop_back();  // a whole number shows no point
        return text;
    }
};

TEST_F(LiveTree, BoundCellsShowAndFollowTheirVariables) {
    TreeNode* dist = BoundRow("Dist", kDist);
    TreeNode* name = BoundRow("Name", kName);
    TreeNode* flag = BoundRow("Flag", kFlag);
    ASSERT_EQ(tp.list->LoadTree(*rows), S_OK);
    EXPECT_EQ(CellText(dist), Expected(kDist, 1000));
    EXPECT_EQ(CellText(name), "Feed");
    EXPECT_EQ(CellText(flag), "");
    EXPECT_EQ(tp.tree->ItemOf(flag)->Cell(1).image, SvcTreeItem::kUnchecked);
    // Kinds by data type: numbers and texts edit in a box, Booleans are check boxes.
    EXPECT_EQ(tp.tree->ItemOf(dist)->GetEditKind(1), SvcTreeItem::kEdit);
    EXPECT_EQ(tp.tree->ItemOf(name)->GetEditKind(1), SvcTreeItem::kEdit);
    EXPECT_EQ(tp.tree->ItemOf(flag)->GetEditKind(1), SvcTreeItem::kCheck);
    EXPECT_EQ(tp.tree->ItemOf(dist)->GetEditKind(0), SvcTreeItem::kNone);

    Set(kDist, TqlVariant(2500L));
    Set(kName, TqlVariant("Return"));
    Set(kFlag, TqlVariant(1L));
    ASSERT_TRUE(vkt::PumpUntil([&] {
        return CellText(dist) == Expected(kDist, 2500) && CellText(name) == "Return" &&
               tp.tree->ItemOf(flag)->Cell(1).image == SvcTreeItem::kChecked;
    }));
}

TEST_F(LiveTree, SubscriptionsEndBeforeTheirRowsGo) {
    const size_t before = Subscribers(kDist);
    BoundRow("Dist", kDist);
    BoundRow("Dist again", kDist);
    ASSERT_EQ(tp.list->LoadTree(*rows), S_OK);
    EXPECT_EQ(Subscribers(kDist), before + 2);
    EXPECT_EQ(tp.tree->SubscriptionCount(), 2u);
    // A change is queued for the rows, then the rows go before it arrives.
    Set(kDist, TqlVariant(7L));
    ASSERT_EQ(tp.list->LoadTree(*rows), S_OK);  // a full load starts empty
    EXPECT_EQ(Subscribers(kDist), before + 2);  // the old rows' subscriptions ended, the new rows' began
    ASSERT_EQ(tp.list->RemoveAllData(), S_OK);
    EXPECT_EQ(Subscribers(kDist), before);
    EXPECT_EQ(tp.tree->SubscriptionCount(), 0u);
    // Late messages with the old cookies find nothing (ASan would report a stale row).
    for (LPARAM cookie = 1; cookie < 8; ++cookie)
        ::PostMessage(tp.tree->GetSafeHwnd(), CoRegistryAttributeChangedMsg(), ATTR_cvxValue, cookie);
    vkt::Pump();
    EXPECT_EQ(tp.list->LoadTree(*rows), S_OK);
    tp.tree->GetViewkitInterface()->UnattachWindow();
    EXPECT_EQ(Subscribers(kDist), before);
}

TEST_F(LiveTree, RowsDroppedFromAListTreeEndTheirSubscriptions) {
    const size_t before = Subscribers(kDist);
    BoundRow("Dist", kDist);
    auto entry = [&](DWORD value, bool bound) {
        TqlArray<TqlRes<std::string>> r;
        r.Add(TqlRes<std::string>(std::string("row")));
        r.Add(TqlRes<std::string>(std::string()));
        r[0].SetAttribute(1, value);
        if (bound) r[1].SetAttribute(kBinding, keys.back());
        return r;
    };
    TqlTree<> first;
    first.Add(nullptr, entry(1, true));
    first.Add(nullptr, entry(2, false));
    ASSERT_EQ(tp.list->LoadTree(first), S_OK);
    EXPECT_EQ(Subscribers(kDist), before + 1);
    TqlTree<> second;
    second.Add(nullptr, entry(2, false));
    ASSERT_EQ(tp.list->LoadTree(second), S_OK);
    EXPECT_EQ(tp.List().Model().ItemCount(), 1u);
    EXPECT_EQ(Subscribers(kDist), before);
}

TEST_F(LiveTree, CheckBoxesToggleAndWriteOnlyWhatTheyCanEncode) {
    TreeNode* flag = BoundRow("Flag", kFlag);
    WritingVariables untyped;  // its data type cannot be read
    untyped.vars[7].attrs[ATTR_cvxValue] = TqlVariant(0L);
    TreeNode* odd = BoundRow("Odd", kFlag, 3, &untyped, 7);
    ASSERT_EQ(tp.list->LoadTree(*rows), S_OK);
    SvcTreeListCtrl& list = tp.List();
    // A click on a check-box cell toggles it at once and writes the registry.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(tp.Index(flag, 1)).center());
    EXPECT_NE(Long(kFlag), 0);
    EXPECT_EQ(tp.tree->ItemOf(flag)->Cell(1).image, SvcTreeItem::kChecked);
    // A double click toggles twice, so the value stays.
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(tp.Index(flag, 1)).center());
    EXPECT_NE(Long(kFlag), 0);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(tp.Index(flag, 1)).center());
    EXPECT_EQ(Long(kFlag), 0);
    // Requested as a check box, but the type is unknown: the images flip, nothing is written.
    ASSERT_EQ(tp.tree->ItemOf(odd)->GetEditKind(1), SvcTreeItem::kCheck);
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(tp.Index(odd, 1)).center());
    EXPECT_EQ(tp.tree->ItemOf(odd)->Cell(1).image, SvcTreeItem::kChecked);
    EXPECT_TRUE(untyped.writes.empty());
}

TEST_F(LiveTree, AnEditBoxOpensOnTheSecondClickAndStoresIntoTheRegistry) {
    TreeNode* dist = BoundRow("Dist", kDist);
    TreeNode* name = BoundRow("Name", kName);
    ASSERT_EQ(tp.list->LoadTree(*rows), S_OK);
    SvcTreeListCtrl& list = tp.List();
    QPoint cell = list.visualRect(tp.Index(dist, 1)).center();
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_FALSE(list.Editor());  // the first click only marks the cell
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, list.visualRect(tp.Index(name, 1)).center());
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_FALSE(list.Editor());  // a click elsewhere in between restarts the count
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell);
    ASSERT_TRUE(list.Editor());
    auto* edit = list.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    edit->setText("4321");
    QTest::keyClick(edit, Qt::Key_Return);
    ASSERT_TRUE(vkt::PumpUntil([&] { return !list.Editor(); }));
    EXPECT_EQ(Long(kDist), 4321 * [&] {
        TqlVariant d;
        reg->GetAttribute(kDist.data(), ATTR_LSBDigits, d);
        long f = 1;
        for (long i = 0; i < static_cast<long>(d); ++i) f *= 10;
        return f;
    }());
    ASSERT_TRUE(vkt::PumpUntil([&] { return CellText(dist) == Expected(kDist, Long(kDist)); }));
}

TEST_F(LiveTree, KeysMoveTheCurrentColumnAndTypingOpensTheEditBox) {
    TreeNode* dist = BoundRow("Dist", kDist);
    TreeNode* name = BoundRow("Name", kName);
    ASSERT_EQ(tp.list->LoadTree(*rows), S_OK);
    SvcTreeListCtrl& list = tp.List();
    list.SelectItem(tp.tree->ItemOf(dist));
    list.setFocus();
    QTest::keyClick(&list, Qt::Key_Tab);
    EXPECT_EQ(list.CurrentColumn(), 1);
    // From the last column: column 0 of the next row.
    QTest::keyClick(&list, Qt::Key_Right);
    EXPECT_EQ(list.CurrentColumn(), 0);
    EXPECT_EQ(list.SelectedItem(), tp.tree->ItemOf(name));
    QTest::keyClick(&list, Qt::Key_Up);
    QTest::keyClick(&list, Qt::Key_Right);
    ASSERT_EQ(list.CurrentColumn(), 1);
    QTest::keyClick(&list, Qt::Key_5);
    ASSERT_TRUE(list.Editor());
    auto* edit = list.viewport()->findChild<QLineEdit*>();
    ASSERT_TRUE(edit);
    EXPECT_EQ(edit->text(), "5");
    // Tab in the last column stores, closes the editor and keeps the column.
    QTest::keyClick(edit, Qt::Key_Tab);
    ASSERT_TRUE(vkt::PumpUntil([&] { return !list.Editor(); }));
    EXPECT_EQ(list.CurrentColumn(), 1);
    TqlVariant d;
    reg->GetAttribute(kDist.data(), ATTR_LSBDigits, d);
    long scale = 1;
    for (long i = 0; i < static_cast<long>(d); ++i) scale *= 10;
    EXPECT_EQ(Long(kDist), 5 * scale);
}

TEST_F(LiveTree, HundredsOfBoundRowsLoadAndSort) {
    const int kRows = 400;
    for (int i = 0; i < kRows; ++i) BoundRow("Row " + std::to_string((i * 7919) % kRows), i % 2 ? kDist : kName);
    QElapsedTimer t;
    t.start();
    ASSERT_EQ(tp.list->LoadTree(*rows), S_OK);
    const qint64 loadMs = t.restart();
    emit tp.List().header()->sectionClicked(0);
    vkt::Pump();
    const qint64 sortMs = t.elapsed();
    std::printf("tree list: %d bound rows loaded in %lld ms, sorted in %lld ms\n", kRows, static_cast<long long>(loadMs),
                static_cast<long long>(sortMs));
    EXPECT_EQ(tp.List().Model().ItemCount(), static_cast<size_t>(kRows));
    EXPECT_EQ(tp.tree->SubscriptionCount(), static_cast<size_t>(kRows));
    // The first click on column 0 sorts it descending (it starts ascending).
    EXPECT_EQ(vkt::RowTexts(tp.List()).front(), "Row " + std::to_string(kRows - 1));
}

}  // namespace
