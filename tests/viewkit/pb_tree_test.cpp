// The module assignment tree on a page: its labels, the assignment rules of
// the page's calls and of parameters dropped from the page's parameter tree,
// moves and removals by dragging its own nodes (the rules' outcomes as a
// table), the hover expansion, and drags it must refuse.
#include "FieldbusFixture.h"

#include "corelib/CLibraDB.h"
#include "platform/profile.h"
#include "trace/Utils.h"
#include "viewkit/editors/ModuleMoveRules.h"
#include "viewkit/editors/SvcPbTreeHelper.h"

#include <QApplication>
#include <QClipboard>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

using vkt::DragAndDrop;

// Drives the module tree through its COM-style calls, synthetic drags and expansion changes, then
// checks the block data, the labels and what the page's sink was told. Block and its flag helpers
// build small blocks, and Types and Handles read them back for comparison. The fixture owns the
// list that the tree edits in place, so a test calls Load first, acts on a node through
// SetCurrentItem or Move, and then looks straight into list. Drags are caught as data instead of
// being run, which lets one press be replayed over a chosen target. The last test checks the move
// rule table by itself, without a page.
constexpr UINT kTreeId = 40082;

// A block of words of the given types; 32-bit items and 16-bit words get handles.
tagModuleBlock Block(std::vector<int> types, std::vector<int> handles = {}) {
    // Word entries count from 1, so types[0] lands in words[1] and words[0] is left as it was.
    // Block({0, 4, 5}, {0, 301, 301}) makes an empty word and one 32-bit item, whose two halves
    // have types 4 and 5 and carry the same handle. Handles may be fewer than types; the remaining
    // words keep the handle they start with.
    tagModuleBlock m;
    m.SetWordCount(static_cast<int>(types.size()));
    for (size_t i = 0; i < types.size(); ++i) {
        m.words[i + 1].type = types[i];
        if (i < handles.size()) m.words[i + 1].handle = handles[i];
    }
    return m;
}
// A block with one header flag set.
tagModuleBlock With(tagModuleBlock m, int32_t tagModuleBlock::*flag) {
    // The block came in by value, so setting the flag leaves the caller's block as it was and the
    // wrappers can be nested inside a case table.
    m.*flag = 1;
    return m;
}
tagModuleBlock Locked(tagModuleBlock m) { return With(std::move(m), &tagModuleBlock::locked); }
tagModuleBlock MenuBlock(tagModuleBlock m) { return With(std::move(m), &tagModuleBlock::contentType); }
tagModuleBlock Refusing(tagModuleBlock m) { return With(std::move(m), &tagModuleBlock::refuseMoveIn); }

std::vector<int> Types(const tagModuleBlock& m) {
    // Reads entries 1 to wordCount, so the boundary entry after the last word never shows up in an
    // expected list.
    std::vector<int> t;
    for (int j = 1; j <= m.wordCount; ++j) t.push_back(m.words[static_cast<size_t>(j)].type);
    return t;
}
std::vector<int> Handles(const tagModuleBlock& m) {
    // A bit word keeps its assignments in bits, not in its own handle. It therefore reads as 0
    // here even when bits are assigned, and tests that care about a bit must look at the bit
    // itself.
    std::vector<int> h;
    for (int j = 1; j <= m.wordCount; ++j) h.push_back(m.words[static_cast<size_t>(j)].handle);
    return h;
}

// Shared state of the tree tests: the page, the list being edited, the current tree and the drags
// caught so far. Load refreshes tree, so a pointer to it or to its nodes should not be carried
// from one Load to the next.
struct PbTreeTest : ::testing::Test {
    vkt::FieldbusPage fp;
    ModuleList list;
    SvcPbTreeHelper* tree = nullptr;
    std::vector<std::unique_ptr<QMimeData>> drags;
    IPbModule* pb = nullptr;

    void SetUp() override {
        // The data source, tree context and registry are set before a module list arrives, so Load
        // always works on a fully connected control.
        ASSERT_TRUE(fp.Show());
        pb = fp.modules->GetPbModuleInterface();
        ASSERT_EQ(fp.modules->GetViewkitInterface()->SetDataSource(&fp.publisher, 0), S_OK);
        ASSERT_EQ(pb->SetTreeContext(7), S_OK);
        ASSERT_EQ(pb->SetRegistry(&fp.registry), S_OK);
    }
    void Load(ModuleList l, int direction = 0) {
        // The list moves into the fixture before the control gets it, because the control works on
        // that very object: later edits are read back from list, not from the argument.
        list = std::move(l);
        ASSERT_EQ(pb->SetModuleList(list, direction), S_OK);
        tree = fp.modules->Tree();
        ASSERT_TRUE(tree);
        // Replaces the running of a drag with a collector. A real drag would enter its own event
        // loop and wait for a mouse.
        tree->SetDragRunner([this](std::unique_ptr<QMimeData> d) { drags.push_back(std::move(d)); });
        // Qt gives no rectangle for an item under a closed parent, so the nodes are opened before
        // a test asks where they are. Clearing the sink comes last, so that what it holds
        // afterwards stems from the test's own steps.
        tree->expandAll();
        fp.sink.Clear();
    }
    std::vector<std::string> Labels() {
        std::vector<std::string> out;
        // Walks parent before children and indents by two spaces a level, so one flat list of
        // strings checks nesting, order and text together.
        std::function<void(QTreeWidgetItem*, int)> walk = [&](QTreeWidgetItem* n, int depth) {
            out.push_back(std::string(static_cast<size_t>(2 * depth), ' ') + n->text(0).toStdString());
            for (int i = 0; i < n->childCount(); ++i) walk(n->child(i), depth + 1);
        };
        for (int i = 0; i < tree->topLevelItemCount(); ++i) walk(tree->topLevelItem(i), 0);
        return out;
    }
    QPoint At(uint32_t item) {
        // A missing node fails the test but still returns a point, so the caller carries on with a
        // null position instead of a null pointer.
        QTreeWidgetItem* n = tree->NodeOf(item);
        EXPECT_TRUE(n) << std::hex << item;
        if (!n) return {};
        // Scrolling has to come before the rectangle is read, since the rectangle is in viewport
        // coordinates and shifts with the scroll position.
        tree->scrollToItem(n);
        return tree->visualItemRect(n).center();
    }
    // A point near the lower edge of the viewport, meant to hit no node. It works while the shown
    // tree is short enough to leave that strip empty.
    QPoint Beside() { return QPoint(5, tree->viewport()->height() - 3); }
    // Presses on a node: the drag it starts, with the data the tree made.
    std::unique_ptr<QMimeData> Press(uint32_t item) {
        QPoint p = At(item);
        size_t before = drags.size();
        QTest::mousePress(tree->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(tree->viewport(), Qt::LeftButton, {}, p);
        // Press and release at one point must yield exactly one new drag, with no mouse movement
        // between. This holds for block nodes too; their refusal shows only once the drag is over
        // a target.
        EXPECT_EQ(drags.size(), before + 1);
        if (drags.size() == before) return nullptr;
        std::unique_ptr<QMimeData> d = std::move(drags.back());
        drags.pop_back();
        return d;
    }
    vkt::DropResult Move(uint32_t from, uint32_t to) {
        std::unique_ptr<QMimeData> d = Press(from);
        if (!d) return {};
        // The target's position is worked out after the press, with the nodes open again, so that
        // At finds a visible rectangle. kPbNoItem stands for a drop beside the nodes.
        tree->expandAll();
        return DragAndDrop(tree->viewport(), d.get(), to == kPbNoItem ? Beside() : At(to));
    }
};

TEST_F(PbTreeTest, NodesAreLabelledByWordNumberAndAssignment) {
    // Four blocks cover the label forms. The second continues the numbering, so its one word
    // follows words 0 to 2 of the first and reads Word 3. The third has no block node, so its word
    // sits at the top level and starts again at 0. The fourth shows its caption in place of the
    // numbered name.
    ModuleList l;
    l.push_back(Block({0, 4, 5}, {0, 301, 301}));
    l.push_back(Block({0}));
    l[1].continueNumbering = 1;
    l.push_back(Block({2}, {201}));
    l[2].noModuleNode = 1;
    l.push_back(Block({1}));
    l[3].caption = "Inputs";
    l[3].words[1].bits[3].handle = 101;
    // Replaces the default prefix Module with Slot, and is set before the list so that the first
    // build of the labels already uses it.
    ASSERT_EQ(pb->SetPersistence("Slot"), S_OK);
    Load(std::move(l));
    std::vector<std::string> expected = {"Slot #0", "  Word 0", "  Word 1-2  Long.Position", "Slot #1", "  Word 3",
                                         "Word 0  Word.Speed", "Inputs", "  Word 0  Bit Encoded"};
    for (int k = 0; k < 16; ++k) expected.push_back(k == 3 ? "    Bit 3  Bit.Enable" : "    Bit " + std::to_string(k));
    EXPECT_EQ(Labels(), expected);
    EXPECT_EQ(SvcPbTreeHelper::ItemData(tree->topLevelItem(0)), PbItem(0, kPbNone, kPbNone));
    // A 32-bit item has one node for both words, and that node's data names the first of them.
    // Entry 2 of the block is labelled Word 1-2, because labels count from 0 while entries count
    // from 1.
    EXPECT_EQ(SvcPbTreeHelper::ItemData(tree->topLevelItem(0)->child(1)), PbItem(0, 2, kPbNone));
    // Block 3, word 1 has only bit 3 in use, so the lowest free bit is 0.
    EXPECT_EQ(tree->FirstFreeBit(3, 1), 0);
    ASSERT_TRUE(vkt::SaveShot(fp.modules->GetWindow(), "pb_tree"));
}

TEST_F(PbTreeTest, AssignmentsTestWhatTheyDoAndNeverOverwriteSplitOrIgnoreTheLock) {
    struct Case {
        const char* what;
        tagModuleBlock block;
        uint32_t item;
        int handle;
        bool testOk;
        std::vector<int> types;  // after AddHandle
        std::vector<int> handles;
        int direction = 0;
    };
    // Bit 0 is taken from the start, which gives the cases a used bit, a free bit and a word that
    // is neither empty nor a 16-bit item.
    tagModuleBlock bits = Block({1});
    bits.words[1].bits[0].handle = 102;
    // TestHandle and AddHandle differ on a block node: the test fails, yet the add looks for room
    // itself, so {2, 0, 0} becomes {2, 2, 0}. A 32-bit parameter needs two empty neighbours and
    // may reach back: on word 2 of {0, 0, 2} it fills words 1 and 2. Handles in the 100s are bits,
    // the 200s 16-bit and the 300s 32-bit parameters.
    const std::vector<Case> cases = {
        {"a bit on an empty word", Block({0}), PbItem(0, 1, kPbNone), 101, true, {1}, {0}},
        {"a bit on a free bit", bits, PbItem(0, 1, 5), 101, true, {1}, {0}},
        {"a bit on a used bit", bits, PbItem(0, 1, 0), 101, false, {1}, {0}},
        {"16 bits on an empty word", Block({0, 0}), PbItem(0, 2, kPbNone), 201, true, {0, 2}, {0, 201}},
        {"16 bits on an assigned word", Block({2}, {202}), PbItem(0, 1, kPbNone), 201, false, {2}, {202}},
        {"16 bits on a bit word", bits, PbItem(0, 1, kPbNone), 201, false, {1}, {0}},
        {"32 bits on the last word after a used one", Block({2, 0}, {202}), PbItem(0, 2, kPbNone), 301, false, {2, 0},
         {202, 0}},
        {"32 bits on an empty word before an empty one", Block({0, 0}), PbItem(0, 1, kPbNone), 301, true, {4, 5},
         {301, 301}},
        {"32 bits on an empty word after an empty one", Block({0, 0, 2}, {0, 0, 202}), PbItem(0, 2, kPbNone), 302, true,
         {4, 5, 2}, {302, 302, 202}},
        {"32 bits on the second word of a 32-bit item", Block({4, 5, 0}, {301, 301}), PbItem(0, 2, kPbNone), 302, false,
         {4, 5, 0}, {301, 301, 0}},
        {"a block node: placed in the first free word", Block({2, 0, 0}, {202}), PbItem(0, kPbNone, kPbNone), 201,
         false, {2, 2, 0}, {202, 201, 0}},
        {"a block node with no free word takes nothing", Block({2, 2}, {202, 201}), PbItem(0, kPbNone, kPbNone), 301,
         false, {2, 2}, {202, 201}},
        {"a locked block", Locked(Block({0})), PbItem(0, 1, kPbNone), 201, false, {0}, {0}},
        {"a locked block node", Locked(Block({0})), PbItem(0, kPbNone, kPbNone), 201, false, {0}, {0}},
        {"a menu-parameter block refuses parameters", MenuBlock(Block({0})), PbItem(0, 1, kPbNone), 201, false, {0}, {0}},
        {"8 bits never", Block({0}), PbItem(0, 1, kPbNone), 401, false, {0}, {0}},
        {"a type the blocks do not carry", Block({0}), PbItem(0, 1, kPbNone), 501, false, {0}, {0}},
        {"direction 1 refuses events", Block({0}), PbItem(0, 1, kPbNone), 103, false, {0}, {0}, 1},
        {"direction 1 takes Booleans it may write", Block({0}), PbItem(0, 1, kPbNone), 101, true, {1}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load({c.block}, c.direction);
        tree->SetCurrentItem(c.item);
        EXPECT_EQ(pb->TestHandle(c.handle), c.testOk ? S_OK : E_FAIL);
        // The item is chosen again so that the add starts from the same node whatever the test
        // call did to the selection.
        tree->SetCurrentItem(c.item);
        // The call returns S_OK even when nothing was assigned, so success has to be read from the
        // block and not from the result.
        EXPECT_EQ(pb->AddHandle(c.handle), S_OK);
        EXPECT_EQ(Types(list[0]), c.types);
        EXPECT_EQ(Handles(list[0]), c.handles);
        // One change is reported per add, refused or not. As Load cleared the sink, this also
        // shows that choosing the item and testing the handle report no change.
        EXPECT_EQ(fp.sink.changes, (std::vector<std::pair<UINT, ULONG>>{{kTreeId, 0}}));
    }
    // The assigned bit: the lowest free one on a word node, the named one on a bit node.
    Load({bits});
    // Bit 0 is in use, so an add on the word node goes to bit 1, while the later one on node 9
    // goes to exactly that bit.
    tree->SetCurrentItem(PbItem(0, 1, kPbNone));
    pb->AddHandle(101);
    EXPECT_EQ(list[0].words[1].bits[1].handle, 101);
    tree->SetCurrentItem(PbItem(0, 1, 9));
    pb->AddHandle(103);
    EXPECT_EQ(list[0].words[1].bits[9].handle, 103);
    tree->SetCurrentItem(kPbNoItem);
    EXPECT_EQ(pb->TestHandle(201), E_FAIL);
}

TEST_F(PbTreeTest, MenuParametersGoOnlyToMenuBlocksWithTheirMenuLabel) {
    CLibraDB db;
    ASSERT_GT(db.GetTotalCount(), 0u);
    // Looks for the first table row that is not 32 bits wide, because such a row fits one word;
    // the expected types below rely on that.
    int row16 = -1;
    for (unsigned r = 0; r < db.GetTotalCount() && row16 < 0; ++r)
        if (db.GetBitSize(r) != 32) row16 = static_cast<int>(r);
    ASSERT_GE(row16, 0);
    tagModuleBlock menuBlock = Block({2, 0, 0}, {5});
    menuBlock.contentType = 1;
    Load({Block({0}), menuBlock});
    tree->SetCurrentItem(PbItem(0, 1, kPbNone));
    pb->AddMenuParm(row16);
    EXPECT_EQ(Types(list[0]), std::vector<int>{0});
    // Adding at the menu block's own node fills its first empty word. Word 1 is taken, so the row
    // goes to word 2, and the word's handle then holds the table row rather than a parameter
    // handle.
    tree->SetCurrentItem(PbItem(1, kPbNone, kPbNone));
    pb->AddMenuParm(row16);
    EXPECT_EQ(Types(list[1]), (std::vector<int>{2, 2, 0}));
    EXPECT_EQ(list[1].words[2].handle, row16);
    char label[160];
    // The parameter number is padded to two digits: menu 7, parameter 3 would begin with #7.03.
    std::snprintf(label, sizeof label, "#%d.%2.2d - %s", db.GetMenu(static_cast<unsigned>(row16)),
                  db.GetParm(static_cast<unsigned>(row16)), db.GetName(static_cast<unsigned>(row16)));
    EXPECT_EQ(list[1].words[2].caption, label);
    // A menu row dragged over a parameter block is refused; a row past the table everywhere.
    auto drag = [&](int row) {
        auto d = std::make_unique<QMimeData>();
        SvcSetDragValue(*d, kSvcFormatMenuParam, static_cast<uint32_t>(row));
        // Marks the data as coming from this page's document, so that a refusal below is down to
        // the row or the block and not to a foreign origin.
        SvcMarkDragDocument(*d, &fp.registry);
        return d;
    };
    EXPECT_FALSE(vkt::DragOver(tree->viewport(), drag(row16).get(), At(PbItem(0, 1, kPbNone))));
    // Word 3 is still empty after the add to word 2, so the valid row is taken there. The next
    // check uses the same spot with a row equal to the row count, the first one past the end.
    EXPECT_TRUE(vkt::DragOver(tree->viewport(), drag(row16).get(), At(PbItem(1, 3, kPbNone))));
    EXPECT_FALSE(vkt::DragOver(tree->viewport(), drag(static_cast<int>(db.GetTotalCount())).get(), At(PbItem(1, 3, kPbNone))));
    // Emptying the word frees its caption with it.
    tree->SetCurrentItem(PbItem(1, 2, kPbNone));
    pb->DeleteAssignment();
    EXPECT_EQ(list[1].words[2].type, kModWordEmpty);
    EXPECT_EQ(list[1].words[2].caption, "");
}

TEST_F(PbTreeTest, DeletingAnAssignmentEmptiesWholeItemsExceptInALockedBlock) {
    tagModuleBlock m = Block({4, 5, 1, 2}, {301, 301, 0, 201});
    m.words[3].bits[2].handle = 101;
    m.words[3].bits[4].handle = 102;
    tagModuleBlock fixed = Block({2}, {202});
    fixed.locked = 1;
    Load({m, fixed});
    // Naming the second half of a 32-bit item empties both halves, since half an item left behind
    // would make the block malformed.
    tree->SetCurrentItem(PbItem(0, 2, kPbNone));
    pb->DeleteAssignment();
    EXPECT_EQ(Types(list[0]), (std::vector<int>{0, 0, 1, 2}));
    tree->SetCurrentItem(PbItem(0, 3, 2));
    pb->DeleteAssignment();
    // Bit 4 is still assigned, so the word stays a bit word. Only when that last bit goes does it
    // turn back into an empty word that can take other types.
    EXPECT_EQ(list[0].words[3].type, kModWordBits);
    tree->SetCurrentItem(PbItem(0, 3, 4));
    pb->DeleteAssignment();
    EXPECT_EQ(list[0].words[3].type, kModWordEmpty);
    tree->SetCurrentItem(PbItem(1, 1, kPbNone));
    pb->DeleteAssignment();
    EXPECT_EQ(Types(list[1]), std::vector<int>{2});
}

TEST_F(PbTreeTest, DraggingNodesMovesByTheRulesAndKeepsEveryBlockWellFormed) {
    struct Case {
        const char* what;
        ModuleList blocks;
        uint32_t from, to;
        bool accepted;
        std::vector<std::vector<int>> types;    // per block, after the drop
        std::vector<std::vector<int>> handles;  // per block
    };
    // Both words hold a bit, at positions 2 and 7. Exchanging them leaves types and word handles
    // unchanged, so the case table cannot see it; the check after the loop reads the bits.
    tagModuleBlock bitsA = Block({1, 1});
    bitsA.words[1].bits[2].handle = 101;
    bitsA.words[2].bits[7].handle = 102;
    tagModuleBlock bitsB = Block({1, 0});
    bitsB.words[1].bits[2].handle = 101;
    // A move is an exchange that may carry neighbours along. In {2, 2, 4, 5}, dropping word 1 on
    // word 3 swaps both single words with the 32-bit item and gives {4, 5, 2, 2}. A drop beside
    // the nodes removes the item, but one from a locked block is accepted and changes nothing in
    // the block.
    const std::vector<Case> cases = {
        {"a 16-bit word onto an empty word", {Block({2, 0, 0}, {201})}, PbItem(0, 1, kPbNone), PbItem(0, 3, kPbNone),
         true, {{0, 0, 2}}, {{0, 0, 201}}},
        {"a bit onto a bit of another bit word", {bitsA}, PbItem(0, 1, 2), PbItem(0, 2, 7), true, {{1, 1}}, {{0, 0}}},
        {"a bit onto an empty word moves its whole word", {bitsB}, PbItem(0, 1, 2), PbItem(0, 2, kPbNone), true,
         {{0, 1}}, {{0, 0}}},
        {"a single word onto the first word of a 32-bit item", {Block({2, 2, 4, 5}, {201, 202, 301, 301})},
         PbItem(0, 1, kPbNone), PbItem(0, 3, kPbNone), true, {{4, 5, 2, 2}}, {{301, 301, 201, 202}}},
        {"a 32-bit item onto the first word of another", {Block({4, 5, 4, 5}, {301, 301, 302, 302})},
         PbItem(0, 1, kPbNone), PbItem(0, 3, kPbNone), true, {{4, 5, 4, 5}}, {{302, 302, 301, 301}}},
        {"a 32-bit item onto an empty pair", {Block({4, 5, 0, 0}, {301, 301})}, PbItem(0, 1, kPbNone),
         PbItem(0, 3, kPbNone), true, {{0, 0, 4, 5}}, {{0, 0, 301, 301}}},
        {"a 32-bit item onto the last word would take the boundary", {Block({4, 5, 0}, {301, 301})},
         PbItem(0, 1, kPbNone), PbItem(0, 3, kPbNone), false, {{4, 5, 0}}, {{301, 301, 0}}},
        {"a 32-bit item onto a word before another 32-bit item would split it",
         {Block({4, 5, 2, 4, 5}, {301, 301, 201, 302, 302})}, PbItem(0, 1, kPbNone), PbItem(0, 3, kPbNone), false,
         {{4, 5, 2, 4, 5}}, {{301, 301, 201, 302, 302}}},
        {"into a block that refuses items from others", {Block({2}, {201}), Refusing(Block({0}))},
         PbItem(0, 1, kPbNone), PbItem(1, 1, kPbNone), false, {{2}, {0}}, {{201}, {0}}},
        {"into another block", {Block({2}, {201}), Block({0})}, PbItem(0, 1, kPbNone), PbItem(1, 1, kPbNone), true,
         {{0}, {2}}, {{0}, {201}}},
        {"into a locked block", {Block({2}, {201}), Locked(Block({0}))}, PbItem(0, 1, kPbNone), PbItem(1, 1, kPbNone),
         false, {{2}, {0}}, {{201}, {0}}},
        {"inside a locked block", {Locked(Block({2, 0}, {201}))}, PbItem(0, 1, kPbNone), PbItem(0, 2, kPbNone), false,
         {{2, 0}}, {{201, 0}}},
        {"onto a block node: into its first empty word", {Block({2}, {201}), Block({2, 0}, {202})},
         PbItem(0, 1, kPbNone), PbItem(1, kPbNone, kPbNone), true, {{0}, {2, 2}}, {{0}, {202, 201}}},
        {"a block node is never dragged", {Block({2, 0}, {201})}, PbItem(0, kPbNone, kPbNone), PbItem(0, 2, kPbNone),
         false, {{2, 0}}, {{201, 0}}},
        {"onto itself", {Block({2, 0}, {201})}, PbItem(0, 1, kPbNone), PbItem(0, 1, kPbNone), false, {{2, 0}},
         {{201, 0}}},
        {"beside the nodes: removed", {Block({4, 5}, {301, 301})}, PbItem(0, 1, kPbNone), kPbNoItem, true, {{0, 0}},
         {{0, 0}}},
        {"beside the nodes from a locked block: kept", {Locked(Block({2}, {201}))}, PbItem(0, 1, kPbNone), kPbNoItem,
         true, {{2}}, {{201}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Load(c.blocks);
        vkt::DropResult r = Move(c.from, c.to);
        EXPECT_EQ(r.over, c.accepted);
        for (size_t b = 0; b < c.types.size(); ++b) {
            EXPECT_EQ(Types(list[b]), c.types[b]) << "block " << b;
            EXPECT_EQ(Handles(list[b]), c.handles[b]) << "block " << b;
            // Numbers belong to positions, not to contents. The loop covers every entry, also
            // those outside the block's words, so an exchange that carried a number along would be
            // caught.
            for (int j = 0; j < tagModuleBlock::kEntries; ++j) EXPECT_EQ(list[b].words[static_cast<size_t>(j)].number, j);
        }
        // A press tells the page of the click; a drop of the tree's own data tells it of the change.
        ASSERT_FALSE(fp.sink.clicks.empty());
        // The first click names the node that was pressed, which is the source of the drag and not
        // its target.
        EXPECT_EQ(fp.sink.clicks.front(), (std::pair<UINT, ULONG>{kTreeId, c.from}));
        std::vector<std::pair<UINT, ULONG>> told;
        // The page is told of a change for each accepted drop, including the one beside a locked
        // block that leaves the words as they were.
        if (c.accepted) told.push_back({kTreeId, 0});
        EXPECT_EQ(fp.sink.changes, told);
    }
    // Exchanged bits keep their numbers with their positions.
    Load({bitsA});
    Move(PbItem(0, 1, 2), PbItem(0, 2, 7));
    EXPECT_EQ(list[0].words[2].bits[7].handle, 101);
    EXPECT_EQ(list[0].words[1].bits[2].handle, 102);
    EXPECT_EQ(list[0].words[2].bits[7].number, 7);
    // The word numbers of the tree follow a move.
    Load({Block({2, 0}, {201})});
    Move(PbItem(0, 1, kPbNone), PbItem(0, 2, kPbNone));
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Module #0", "  Word 0", "  Word 1  Word.Speed"}));
}

TEST_F(PbTreeTest, ParametersDroppedFromTheParameterTreeFollowTheAssignmentRules) {
    struct Case {
        const char* what;
        int handle;
        uint32_t target;
        bool accepted;
    };
    // Loaded once for the whole table, so the cases build on each other. The first fills word 1,
    // and by the 32-bit case word 4 has the bit word before it and the end of the block after it.
    Load({Block({0, 2, 1, 0}, {0, 201})});
    // A block node refuses a dropped parameter although AddHandle accepts one there, and although
    // a node of the tree itself may be dropped on it.
    const std::vector<Case> cases = {
        {"a 16-bit parameter on an empty word", 202, PbItem(0, 1, kPbNone), true},
        {"a parameter over a block node is refused", 202, PbItem(0, kPbNone, kPbNone), false},
        {"a parameter on an assigned word is refused", 202, PbItem(0, 2, kPbNone), false},
        {"a bit on a free bit", 101, PbItem(0, 3, 4), true},
        {"a 32-bit parameter with no empty neighbour", 301, PbItem(0, 4, kPbNone), false},
        {"an 8-bit parameter", 401, PbItem(0, 4, kPbNone), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fp.sink.Clear();
        std::unique_ptr<QMimeData> d = fp.ParamDrag(c.handle);
        ASSERT_TRUE(d);
        vkt::DropResult r = DragAndDrop(tree->viewport(), d.get(), At(c.target));
        EXPECT_EQ(r.over, c.accepted);
        if (c.accepted) {
            const ModuleWord& w = list[0].words[static_cast<size_t>(PbWordOf(c.target))];
            // A bit target has to be read from the bits, because the handle of a bit word does not
            // show which bit was assigned.
            const int got = PbBitOf(c.target) == kPbNone ? w.handle : w.bits[static_cast<size_t>(PbBitOf(c.target))].handle;
            EXPECT_EQ(got, c.handle);
        }
        // Opens the nodes again after a drop, so that the next target, which may be a bit under
        // its word, has a rectangle to aim at.
        tree->expandAll();
    }
    EXPECT_EQ(Types(list[0]), (std::vector<int>{2, 2, 1, 0}));
}

// A parameter dragged in over the block node, where it cannot go, and on
// to an empty word: the tree lets the drag in at its entry (Qt tells a
// widget that refused the entry nothing of the moves) and takes it on the word.
TEST_F(PbTreeTest, AParameterEnteringWhereItCannotGoIsTakenWhereItCan) {
    Load({Block({0, 2}, {0, 201})});
    tree->expandAll();
    std::unique_ptr<QMimeData> d = fp.ParamDrag(202);
    ASSERT_TRUE(d);
    constexpr Qt::DropActions kActions = Qt::CopyAction | Qt::MoveAction;
    QDragEnterEvent enter(At(PbItem(0, kPbNone, kPbNone)), kActions, d.get(), Qt::LeftButton, Qt::NoModifier);
    // The event starts out ignored, so an accepted state afterwards can only come from the tree's
    // handler. The move and drop events below are prepared the same way.
    enter.ignore();
    QCoreApplication::sendEvent(tree->viewport(), &enter);
    ASSERT_TRUE(enter.isAccepted());
    EXPECT_EQ(enter.dropAction(), Qt::IgnoreAction) << "nothing can be let go on the block node";
    QDragMoveEvent move(At(PbItem(0, 1, kPbNone)), kActions, d.get(), Qt::LeftButton, Qt::NoModifier);
    move.ignore();
    QCoreApplication::sendEvent(tree->viewport(), &move);
    ASSERT_TRUE(move.isAccepted());
    // Over the empty word the tree must offer a real action, in contrast to the entry, which was
    // accepted with none.
    EXPECT_NE(move.dropAction(), Qt::IgnoreAction);
    QDropEvent drop(QPointF(At(PbItem(0, 1, kPbNone))), kActions, d.get(), Qt::LeftButton, Qt::NoModifier);
    drop.ignore();
    QCoreApplication::sendEvent(tree->viewport(), &drop);
    EXPECT_TRUE(drop.isAccepted());
    EXPECT_EQ(list[0].words[1].handle, 202);
    // Data of no kind the tree takes is kept out at the entry.
    QMimeData text;
    text.setText("a word");
    QDragEnterEvent other(At(PbItem(0, 1, kPbNone)), kActions, &text, Qt::LeftButton, Qt::NoModifier);
    other.ignore();
    QCoreApplication::sendEvent(tree->viewport(), &other);
    EXPECT_FALSE(other.isAccepted());
}

TEST_F(PbTreeTest, DragsFromElsewhereShortDataAndTheClipboardAreLeftAlone) {
    QApplication::clipboard()->setText("user's text");
    Load({Block({2, 0}, {201})});
    // The clipboard was filled before this press so that the check below can show that starting a
    // drag leaves the user's text alone.
    std::unique_ptr<QMimeData> own = Press(PbItem(0, 1, kPbNone));
    ASSERT_TRUE(own);
    EXPECT_EQ(SvcDragValue(*own, kSvcFormatPbDrag), PbItem(0, 1, kPbNone));
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "user's text");
    FakeRegistry other;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QMimeData>()> make;
    };
    const std::vector<Case> cases = {
        {"a node of another module tree", [&] {
             // The value names an item that also exists in this tree, so only the origin of the
             // data can tell the two apart. The data outlives the tree that made it.
             SvcPbTreeHelper stranger;
             return stranger.MakeDragData(PbItem(0, 1, kPbNone));
         }},
        {"a node value without its tree's token", [&] {
             // Value and document mark are both right here; what is lacking is the token that
             // MakeDragData adds for its own tree.
             auto d = std::make_unique<QMimeData>();
             SvcSetDragValue(*d, kSvcFormatPbDrag, PbItem(0, 1, kPbNone));
             SvcMarkDragDocument(*d, &fp.registry);
             return d;
         }},
        {"a parameter of another document", [&] {
             auto d = std::make_unique<QMimeData>();
             SvcSetDragValue(*d, kSvcFormatHandle, 202);
             SvcMarkDragDocument(*d, &other);
             return d;
         }},
        {"short handle data", [&] {
             auto d = std::make_unique<QMimeData>();
             // The single byte 0xCA is 202, the handle of a 16-bit parameter that would fit the
             // target word. A reader that accepted fewer bytes than a full value would take it as
             // good.
             d->setData(kSvcFormatHandle, QByteArray("\xCA", 1));
             SvcMarkDragDocument(*d, &fp.registry);
             return d;
         }},
        {"an item of a block past the list", [&] {
             // Made by this very tree, so its origin is right, but the list has one block and the
             // item names block 9. The index has to be checked against the list before it is used.
             std::unique_ptr<QMimeData> d = tree->MakeDragData(PbItem(9, 1, kPbNone));
             return d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fp.sink.Clear();
        std::unique_ptr<QMimeData> d = c.make();
        // The target is an empty word in an unlocked block, so nothing about the target itself
        // gives a reason to refuse.
        vkt::DropResult r = DragAndDrop(tree->viewport(), d.get(), At(PbItem(0, 2, kPbNone)));
        EXPECT_FALSE(r.over);
        EXPECT_EQ(Types(list[0]), (std::vector<int>{2, 0}));
        EXPECT_EQ(Handles(list[0]), (std::vector<int>{201, 0}));
    }
}

TEST_F(PbTreeTest, HoveringOverACollapsedBlockOpensItOnceAfterTheSetTime) {
    int64_t now = 1000;
    ModuleList l = {Block({2, 0}, {201})};
    Load(std::move(l));
    // The clock is installed after Load, which fetches the tree. It reads now by reference, so the
    // test moves time on by changing the variable, without waiting.
    tree->SetClock([&] { return now; });
    tree->collapseAll();
    // Load opened the nodes, so the flag is put back by hand to start the test from a closed
    // block.
    list[0].expanded = 0;
    std::unique_ptr<QMimeData> d = fp.ParamDrag(202);
    QTreeWidgetItem* node = tree->topLevelItem(0);
    const QPoint p = tree->visualItemRect(node).center();
    // The wait starts at this first drag over the node, at time 1000, even though the drop itself
    // is refused there. At 1001 the second of waiting is over.
    EXPECT_FALSE(vkt::DragOver(tree->viewport(), d.get(), p));  // refused over a block node
    EXPECT_FALSE(node->isExpanded());
    now += 1;  // TREE_EXPAND_TIME: 1 second by default
    vkt::DragOver(tree->viewport(), d.get(), p);
    EXPECT_TRUE(node->isExpanded());
    EXPECT_EQ(list[0].expanded, 1);
    // Not again during the same drag.
    node->setExpanded(false);
    list[0].expanded = 0;
    now += 5;
    vkt::DragOver(tree->viewport(), d.get(), p);
    EXPECT_FALSE(node->isExpanded());
}

TEST_F(PbTreeTest, TheExpansionTheUserChoosesIsKeptInTheBlocksAndTheWaitIsASetting) {
    tagModuleBlock m = Block({1, 0});
    Load({m});
    // Load's opening of the nodes writes to these flags, so they are cleared and the tree rebuilt
    // to begin closed.
    list[0].expanded = 0;
    list[0].words[1].expanded = 0;
    tree->Rebuild();
    QTreeWidgetItem* block = tree->topLevelItem(0);
    QTreeWidgetItem* bits = block->child(0);
    // Building the nodes must not itself count as a choice by the user and write to the flags.
    EXPECT_EQ(list[0].expanded, 0);
    bits->setExpanded(true);  // a word: its flag and its block's
    EXPECT_EQ(list[0].words[1].expanded, 1);
    EXPECT_EQ(list[0].expanded, 1);
    bits->setExpanded(false);
    EXPECT_EQ(list[0].words[1].expanded, 0);
    block->setExpanded(true);
    EXPECT_EQ(list[0].expanded, 1);
    block->setExpanded(false);
    EXPECT_EQ(list[0].expanded, 0);
    // A rebuild shows what the flags say.
    list[0].expanded = 1;
    list[0].words[1].expanded = 1;
    tree->Rebuild();
    // The nodes are fetched from the tree again, as block and bits were taken before this rebuild.
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    EXPECT_TRUE(tree->topLevelItem(0)->child(0)->isExpanded());

    // The hover wait comes from TREE_EXPAND_TIME in the settings file.
    const std::string ini = GetINIFileName();
    // Written after the tree was loaded, so the test also shows that the new value reaches a tree
    // that already exists. With a wait of 3 starting at 50, the block is still closed at 52 and
    // opens at 53.
    WritePrivateProfileString("GENERAL", "TREE_EXPAND_TIME", "3", ini.c_str());
    int64_t now = 50;
    tree->SetClock([&] { return now; });
    list[0].expanded = 0;
    tree->Rebuild();
    std::unique_ptr<QMimeData> d = fp.ParamDrag(101);
    const QPoint p = tree->visualItemRect(tree->topLevelItem(0)).center();
    vkt::DragOver(tree->viewport(), d.get(), p);
    now += 2;
    vkt::DragOver(tree->viewport(), d.get(), p);
    EXPECT_FALSE(tree->topLevelItem(0)->isExpanded());
    now += 1;
    vkt::DragOver(tree->viewport(), d.get(), p);
    EXPECT_TRUE(tree->topLevelItem(0)->isExpanded());
    // A null value deletes the key, so later tests get the default wait of one second again.
    WritePrivateProfileString("GENERAL", "TREE_EXPAND_TIME", nullptr, ini.c_str());
}

TEST_F(PbTreeTest, ItsInterfacesFailWhileDetachedAndAnswerTheirFixedSlots) {
    Load({Block({0})});
    IViewkit* vk = fp.modules->GetViewkitInterface();
    std::string text;
    // Starts at a value other than 0 to prove that HelpHitTest clears its result even though it
    // answers E_NOTIMPL.
    DWORD help = 9;
    EXPECT_EQ(vk->Update(), E_NOTIMPL);
    EXPECT_EQ(vk->SetCheck(TRUE), E_NOTIMPL);
    EXPECT_EQ(vk->GetToolTipText(text), E_NOTIMPL);
    EXPECT_EQ(vk->GetWindowText(text), E_NOTIMPL);
    EXPECT_EQ(vk->SetReadOnly(TRUE), S_OK);
    EXPECT_EQ(vk->HelpHitTest(&help, 0, 0), E_NOTIMPL);
    EXPECT_EQ(help, 0u);
    EXPECT_EQ(pb->MakeWidthsEven(), S_OK);
    EXPECT_EQ(pb->SetName("Produced"), S_OK);
    EXPECT_EQ(fp.modules->Name(), "Produced");
    // This control was never attached to a window, so its module calls have no tree to work on and
    // must fail rather than reach for one.
    CoSvcPbCtrl loose;
    IPbModule* p = loose.GetPbModuleInterface();
    ModuleList l;
    EXPECT_EQ(p->SetModuleList(l, 0), E_FAIL);
    EXPECT_EQ(p->SetRegistry(&fp.registry), E_FAIL);
    EXPECT_EQ(p->TestHandle(201), E_FAIL);
    EXPECT_EQ(p->AddHandle(201), E_FAIL);
    EXPECT_EQ(p->DeleteAssignment(), E_FAIL);
    EXPECT_EQ(p->MakeWidthsEven(), E_FAIL);
    EXPECT_EQ(loose.GetViewkitInterface()->SetResourceInstance(HINSTANCE{}), E_NOTIMPL);
    // Detaching empties the tree and lets go of the list.
    ASSERT_EQ(vk->UnattachWindow(), S_OK);
    EXPECT_FALSE(fp.modules->Tree());
    EXPECT_EQ(pb->SetModuleList(list, 0), E_FAIL);
}

TEST_F(PbTreeTest, ABlockThatClaimsMoreWordsThanItHoldsShowsAndTakesOnlyItsOwn) {
    tagModuleBlock m = Block(std::vector<int>(32, kModWordEmpty));
    // Only the count is raised; the storage still describes 32 words. Code that trusted the count
    // would run past the boundary entry.
    m.wordCount = 60;
    Load({m});
    // One block node plus 32 words makes 33 labels, so the claimed 60 is cut down to what the
    // block holds.
    EXPECT_EQ(Labels().size(), 33u);
    // Word 40 lies within the claimed count but outside the block. Testing, adding and deleting
    // there must leave the boundary in entry 33 untouched.
    tree->SetCurrentItem(PbItem(0, 40, kPbNone));
    EXPECT_EQ(pb->TestHandle(201), E_FAIL);
    pb->AddHandle(201);
    pb->DeleteAssignment();
    EXPECT_EQ(list[0].words[33].type, kModWordBoundary);
    tree->SetCurrentItem(PbItem(0, kPbNone, kPbNone));
    pb->AddHandle(301);
    EXPECT_EQ(list[0].words[1].type, kModWord32First);
    EXPECT_EQ(list[0].words[2].type, kModWord32Second);
}

TEST(ModuleMoveRulesTest, TheGeneratedTableHoldsTheRulesForWellFormedBlocks) {
    using R = ModuleMoveRules;
    // The codes are two groups of three: the word before the moved one, the moved word and the one
    // after it, then the same around the target. 0 is empty, 1 bits, 2 a 16-bit word, 3 a
    // boundary, and 4 and 5 the halves of a 32-bit item.
    struct Case {
        int a, b, c, d, e, f;
        int action;
    };
    // A refusal is a rule for a possible block, as when a single word stands between two 32-bit
    // items and has no neighbour to move with it. No rule means the codes cannot occur together: a
    // 4 that is not followed by 5, or a 5 that does not follow a 4.
    const std::vector<Case> cases = {
        // single onto single: exchange; bits onto an empty or bit word: exchange bits
        {3, 2, 0, 0, 0, 3, R::kExchangeWords},    {0, 1, 2, 2, 1, 0, R::kExchangeBits},
        {2, 1, 0, 3, 0, 2, R::kExchangeBits},     {0, 1, 2, 0, 2, 0, R::kExchangeWords},
        // single onto the first word of a pair
        {3, 2, 0, 3, 4, 5, R::kExchangePairUp},   {0, 2, 4, 3, 4, 5, R::kExchangeAcross},
        {5, 2, 4, 0, 4, 5, R::kRefused},
        // single onto the second word
        {1, 2, 3, 4, 5, 3, R::kExchangeBefore},   {5, 2, 0, 4, 5, 0, R::kExchangePairDown},
        {5, 2, 4, 4, 5, 0, R::kRefused},
        // a pair onto a single word, with the three exceptions
        {2, 4, 5, 1, 0, 2, R::kExchangePairUp},   {0, 4, 5, 0, 0, 3, R::kExchangePairDown},
        {3, 4, 5, 0, 0, 1, R::kExchangePairDown}, {0, 4, 5, 5, 0, 2, R::kRefused},
        {3, 4, 5, 4, 5, 0, R::kExchangePairDown}, {0, 4, 5, 3, 4, 5, R::kExchangePairUp},
        // a second word
        {4, 5, 0, 2, 2, 0, R::kExchangeAcross},   {4, 5, 3, 0, 4, 5, R::kExchangeAcross},
        // boundaries never move; blocks that cannot be never match
        {3, 3, 0, 0, 2, 0, R::kRefused},          {0, 2, 0, 0, 3, 0, R::kRefused},
        {0, 4, 2, 0, 2, 0, R::kNoRule},           {2, 5, 0, 0, 2, 0, R::kNoRule},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.c << c.d << c.e << c.f);
        R::Cell cell = R::Lookup(c.a, c.b, c.c, c.d, c.e, c.f);
        EXPECT_EQ(cell.action, c.action);
        EXPECT_EQ(cell.offered, c.action == R::kRefused || c.action == R::kNoRule ? 0 : 1);
        // The six codes are the digits of a base 6 number, the first being the highest. The first
        // case, 3 2 0 0 0 3, gives 23328 + 2592 + 3 = 25923. Changing the order of the arguments
        // would pick another rule without any error.
        EXPECT_EQ(R::Index(c.a, c.b, c.c, c.d, c.e, c.f), 7776 * c.a + 1296 * c.b + 216 * c.c + 36 * c.d + 6 * c.e + c.f);
    }
    // Codes run from 0 to 5. A first code of 6 would give index 46656, one past the last of the
    // 6^6 combinations, so the lookup has to answer that nothing is offered.
    EXPECT_EQ(R::Lookup(6, 0, 0, 0, 0, 0).offered, 0);
}

}  // namespace
