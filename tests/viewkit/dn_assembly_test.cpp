// The DeviceNet assembly map on a page: parameters dropped from the page's
// parameter tree, moves and removals by dragging inside the map, colours,
// tips, and drags that the map must refuse (another document, another
// process, short data).
#include "FieldbusFixture.h"

#include "viewkit/editors/DnMoveTable.h"

#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using vkt::DragAndDrop;
using H = DnAssemblyCtrlHelper;

// The map's control id on the page. The sink receives it with each drop and change, which shows
// that a report came from the map.
constexpr ULONG kMapId = 40081;

// Gives the word the bit kind and fills one cell, with the last value marking it as in use.
// Calling it again for the same word adds a further bit and keeps the earlier ones.
void SetBit(DnAssemblyBlock& b, int word, int cell, int handle) {
    b.words[word].kind = kDnWordBits;
    b.words[word].cells[cell] = {handle, 0, 1};
}
void SetWord(DnAssemblyBlock& b, int word, int handle) {
    b.words[word].kind = kDnWord16;
    b.words[word].handle = handle;
}
// A 32-bit item takes two neighbouring words with the same handle in both. In a block of four
// words the first may therefore be word 2 at most.
void SetLong(DnAssemblyBlock& b, int word, int handle) {
    b.words[word].kind = kDnWord32First;
    b.words[word + 1].kind = kDnWord32Second;
    b.words[word].handle = b.words[word + 1].handle = handle;
}
// Turns a block into numbers for the tables below: 0 is an empty word, 1 bits, 2 a 16-bit item, 3
// and 4 the first and second word of a 32-bit item. A pair in words 1 and 2 alone reads {0, 3, 4,
// 0}.
std::vector<int> Kinds(const DnAssemblyBlock& b) {
    return {b.words[0].kind, b.words[1].kind, b.words[2].kind, b.words[3].kind};
}

// The block belongs to the fixture, and the map edits it through the pointer passed to
// SetBlockData. That is why the tests read results straight from block after a drag or a drop.
struct DnAssemblyTest : ::testing::Test {
    vkt::FieldbusPage fp;
    DnAssemblyBlock block{};
    QWidget* w = nullptr;

    void SetUp() override {
        ASSERT_TRUE(fp.Show());
        w = fp.map->GetWindow();
        ASSERT_TRUE(w);
        // The data source gives the map the page's notification sink, and the registry gives it
        // names and types for handles. Both are in place before the first block is shown.
        ASSERT_EQ(fp.map->GetViewkitInterface()->SetDataSource(&fp.publisher, 0), S_OK);
        ASSERT_EQ(fp.map->GetDnAssemblyInterface()->SetRegistry(&fp.registry), S_OK);
        Show();
    }
    // Hands over the same pointer again. Tests that edit block themselves call this afterwards, so
    // that the map takes in the new contents.
    void Show() { ASSERT_EQ(fp.map->GetDnAssemblyInterface()->SetBlockData(&block), S_OK); }
    // A fresh block made by setup, shown, with nothing reported yet.
    void Start(const std::function<void(DnAssemblyBlock&)>& setup) {
        block = {};
        setup(block);
        Show();
        // The sink is cleared last, so nothing reported while the block was being set up is
        // counted for the case.
        fp.sink.Clear();
    }
    H& Helper() { return fp.map->Helper(); }
    QPoint Cell(int word, int cell) { return Helper().CellRect(word, cell).center(); }
    // A point 20 pixels beyond the frame's lower right corner, which the map treats as outside
    // when a drag ends there.
    QPoint Outside() { return Helper().FrameRect().bottomRight() + QPoint(20, 20); }
    void MoveMouse(QPoint p) {
        // The event carries no pressed button even in the middle of a drag, so the map has to know
        // from its own press and release handling that a drag is going on.
        QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(w->mapToGlobal(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(w, &move);
    }
    // Moves to the start before pressing, as a real pointer does, and moves to the target before
    // releasing, so the map sees the same order of events as in use.
    void Drag(QPoint from, QPoint to) {
        MoveMouse(from);
        QTest::mousePress(w, Qt::LeftButton, {}, from);
        MoveMouse(to);
        QTest::mouseRelease(w, Qt::LeftButton, {}, to);
    }
};

TEST_F(DnAssemblyTest, TheMapComesFromItsTemplateItemAndAnswersOnlyItsOwnSlots) {
    void* p = nullptr;
    ASSERT_EQ(fp.map->GetViewkitInterface()->QueryInterface(IID_IDnAssembly, &p), S_OK);
    EXPECT_EQ(p, fp.map->GetDnAssemblyInterface());
    IViewkit* vk = fp.map->GetViewkitInterface();
    std::string text;
    // Starts at a value other than 0, to show that HelpHitTest clears the id although it answers
    // E_NOTIMPL.
    DWORD help = 5;
    EXPECT_EQ(vk->Update(), E_NOTIMPL);
    EXPECT_EQ(vk->SetValue(static_cast<LONG>(3)), E_NOTIMPL);
    EXPECT_EQ(vk->GetToolTipText(text), E_NOTIMPL);
    EXPECT_EQ(vk->SetReadOnly(TRUE), S_OK);
    EXPECT_EQ(vk->HelpHitTest(&help, 0, 0), E_NOTIMPL);
    EXPECT_EQ(help, 0u);
    EXPECT_EQ(vk->AttachControl(static_cast<QWidget*>(nullptr), 40081), E_FAIL);  // already attached
    // A control that was never attached has no window to draw a block in, and both calls must fail
    // instead of storing the pointers for later.
    CoSvcDnAssemblyCtrl loose;
    EXPECT_EQ(loose.GetDnAssemblyInterface()->SetBlockData(&block), E_FAIL);
    EXPECT_EQ(loose.GetDnAssemblyInterface()->SetRegistry(&fp.registry), E_FAIL);
}

TEST_F(DnAssemblyTest, ParametersDroppedFromTheTreeTakeTheCellsTheyFit) {
    struct Case {
        const char* what;
        std::function<void(DnAssemblyBlock&)> setup;
        // The first digit of a handle tells its kind in these tests: 1xx are bits, 2xx 16-bit, 3xx
        // 32-bit, 401 an 8-bit parameter and 501 a type that the map cannot hold.
        int handle, word, cell;
        bool accepted;
        std::vector<int> kinds;  // after the drop
    };
    // A 32-bit item needs the word it is dropped on and the next one, both empty. On word 0 of an
    // empty block, 301 gives {3, 4, 0, 0}; on word 3 there is no next word, and on word 1 with
    // word 2 in use there is no room, so both drops change nothing.
    const std::vector<Case> cases = {
        {"bit on a free cell of a bit word", [](auto& b) { SetBit(b, 0, 2, 102); }, 101, 0, 5, true, {1, 0, 0, 0}},
        {"bit on a used cell", [](auto& b) { SetBit(b, 0, 2, 102); }, 101, 0, 2, false, {1, 0, 0, 0}},
        {"bit on any cell of an empty word", [](auto&) {}, 103, 2, 9, true, {0, 0, 1, 0}},
        {"bit on a 16-bit word", [](auto& b) { SetWord(b, 1, 201); }, 101, 1, 4, false, {0, 2, 0, 0}},
        {"16-bit on an empty word", [](auto&) {}, 201, 3, 7, true, {0, 0, 0, 2}},
        {"16-bit on a bit word", [](auto& b) { SetBit(b, 0, 0, 101); }, 202, 0, 6, false, {1, 0, 0, 0}},
        {"32-bit on empty words 0-1", [](auto&) {}, 301, 0, 12, true, {3, 4, 0, 0}},
        {"32-bit on the empty word 3", [](auto&) {}, 302, 3, 0, false, {0, 0, 0, 0}},
        {"32-bit on an empty word before a used one", [](auto& b) { SetWord(b, 2, 201); }, 301, 1, 0, false, {0, 0, 2, 0}},
        {"8-bit never", [](auto&) {}, 401, 0, 0, false, {0, 0, 0, 0}},
        {"a type the map does not carry", [](auto&) {}, 501, 0, 0, false, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.setup);
        std::unique_ptr<QMimeData> data = fp.ParamDrag(c.handle);
        ASSERT_TRUE(data);
        vkt::DropResult r = DragAndDrop(w, data.get(), Cell(c.word, c.cell));
        // The answer while hovering must agree with the result of the drop, so the pointer never
        // promises a place that the drop then refuses.
        EXPECT_EQ(r.over, c.accepted);
        EXPECT_EQ(r.dropped, c.accepted);
        EXPECT_EQ(Kinds(block), c.kinds);
        EXPECT_EQ(fp.sink.drops, c.accepted ? std::vector<UINT>{kMapId} : std::vector<UINT>{});
        // A bit's handle goes to the cell under the pointer. For wider items the cell does not
        // matter, and the handle is kept in the word.
        if (c.accepted && c.kinds[c.word] == kDnWordBits) {
            EXPECT_EQ(block.words[c.word].cells[c.cell].handle, c.handle);
            EXPECT_EQ(block.words[c.word].cells[c.cell].inUse, 1);
        } else if (c.accepted) {
            EXPECT_EQ(block.words[c.word].handle, c.handle);
        }
    }
}

TEST_F(DnAssemblyTest, WithoutThePagesNotificationADropIsPlacedButReportsFailure) {
    ASSERT_EQ(fp.map->GetViewkitInterface()->SetDataSource(nullptr, 0), S_OK);
    std::unique_ptr<QMimeData> data = fp.ParamDrag(201);
    vkt::DropResult r = DragAndDrop(w, data.get(), Cell(1, 0));
    // The item is written into the block before the page is told. With no sink the drop therefore
    // reports failure although word 1 already holds the parameter.
    EXPECT_TRUE(r.over);
    EXPECT_FALSE(r.dropped);
    EXPECT_EQ(Kinds(block), (std::vector<int>{0, 2, 0, 0}));
    // A page that refuses the drop: the map still holds the item, the drop fails.
    ASSERT_EQ(fp.map->GetViewkitInterface()->SetDataSource(&fp.publisher, 0), S_OK);
    fp.sink.refuseDrop = true;
    // The same drag data is used again: handle 201 goes into word 2 while word 1 still has it, so
    // one parameter may stand in the block twice.
    EXPECT_FALSE(DragAndDrop(w, data.get(), Cell(2, 0)).dropped);
    EXPECT_EQ(Kinds(block), (std::vector<int>{0, 2, 2, 0}));
}

TEST_F(DnAssemblyTest, DragsOfAnotherDocumentOrProcessAndShortDataAreRefused) {
    // Serves only as the identity of a different document; nothing is looked up in it.
    FakeRegistry other;
    struct Case {
        const char* what;
        std::function<std::unique_ptr<QMimeData>()> make;
    };
    const std::vector<Case> cases = {
        {"another document's drag", [&] {
             auto d = std::make_unique<QMimeData>();
             // Handle 201 is known to the map's own registry, so the foreign document mark alone
             // must cause the refusal.
             SvcSetDragValue(*d, kSvcFormatHandle, 201);
             SvcMarkDragDocument(*d, &other);
             return d;
         }},
        {"no document at all (another process)", [&] {
             auto d = std::make_unique<QMimeData>();
             SvcSetDragValue(*d, kSvcFormatHandle, 201);
             return d;
         }},
        {"short handle data", [&] {
             auto d = std::make_unique<QMimeData>();
             // The byte C9 is 201, so filling up the missing fourth byte with zero would give a
             // valid handle. The map has to refuse on the length instead.
             d->setData(kSvcFormatHandle, QByteArray("\xC9\x00\x00", 3));
             SvcMarkDragDocument(*d, &fp.registry);
             return d;
         }},
        {"a handle this registry does not know", [&] {
             auto d = std::make_unique<QMimeData>();
             // Length and document mark are both right here, which leaves the failed lookup as the
             // reason for the refusal.
             SvcSetDragValue(*d, kSvcFormatHandle, 9999);
             SvcMarkDragDocument(*d, &fp.registry);
             return d;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        fp.sink.Clear();
        std::unique_ptr<QMimeData> d = c.make();
        vkt::DropResult r = DragAndDrop(w, d.get(), Cell(1, 0));
        EXPECT_FALSE(r.over);
        EXPECT_FALSE(r.dropped);
        EXPECT_EQ(Kinds(block), (std::vector<int>{0, 0, 0, 0}));
        EXPECT_TRUE(fp.sink.drops.empty());
    }
}

TEST_F(DnAssemblyTest, MovesInsideTheMapFollowTheMoveTableAndAreReported) {
    struct Case {
        const char* what;
        std::function<void(DnAssemblyBlock&)> setup;
        int fromWord, fromCell, toWord, toCell;
        std::vector<int> kinds;
        std::vector<int> handles;  // word handles after (bits: cell 3's)
        std::vector<ULONG> codes;
    };
    // A move is reported as one number: how many words moved in the top byte, the source word from
    // bit 8 up, the target word in the low byte. The first case, one word from 0 to 2, gives
    // 0x01000002.
    const std::vector<Case> cases = {
        {"16-bit word onto an empty word", [](auto& b) { SetWord(b, 0, 201); }, 0, 4, 2, 9, {0, 0, 2, 0}, {0, 0, 201, 0},
         {(1u << 24) | (0u << 8) | 2u}},
        {"second word of a 32-bit item in words 1-2 onto word 0",
         [](auto& b) {
             // Grabbing word 2 takes hold of the whole pair, so the reported source is its first
             // word, 1, and the code is 0x02000100. The 16-bit item that stood in word 0 moves to
             // word 2, which the pair has left.
             SetLong(b, 1, 301);
             SetWord(b, 0, 201);
         },
         2, 0, 0, 0, {3, 4, 2, 0}, {301, 301, 201, 0}, {(2u << 24) | (1u << 8) | 0u}},
        {"bit word 1 onto a 16-bit word 0",
         [](auto& b) {
             // Over a word that cannot hold a bit, the whole bit word changes places with the
             // 16-bit word instead of the single bit moving.
             SetWord(b, 0, 201);
             SetBit(b, 1, 3, 101);
         },
         1, 3, 0, 3, {1, 2, 0, 0}, {0, 201, 0, 0}, {(1u << 24) | (1u << 8) | 0u}},
        {"32-bit item in words 0-1 onto word 2 and 3",
         [](auto& b) {
             // Two 32-bit items exchange places as pairs. The code names only the dragged one: two
             // words from 0 to 2.
             SetLong(b, 0, 301);
             SetLong(b, 2, 302);
         },
         0, 0, 2, 0, {3, 4, 3, 4}, {302, 302, 301, 301}, {(2u << 24) | (0u << 8) | 2u}},
        {"press and release on the same cell", [](auto& b) { SetWord(b, 0, 201); }, 0, 4, 0, 4, {2, 0, 0, 0},
         {201, 0, 0, 0}, {}},
        {"first word of a 32-bit item onto its second word",
         [](auto& b) {
             // The pair moves down by one and overlaps its old place. It needs words 1 and 2, so
             // the 16-bit item from word 2 goes to word 0, the only word set free.
             SetLong(b, 0, 301);
             SetWord(b, 2, 201);
         },
         0, 0, 1, 0, {2, 3, 4, 0}, {201, 301, 301, 0}, {(2u << 24) | (0u << 8) | 1u}},
        {"another cell of the same 32-bit word: no move", [](auto& b) { SetLong(b, 0, 301); }, 0, 0, 0, 5,
         {3, 4, 0, 0}, {301, 301, 0, 0}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.setup);
        Drag(Cell(c.fromWord, c.fromCell), Cell(c.toWord, c.toCell));
        EXPECT_EQ(Kinds(block), c.kinds);
        std::vector<int> handles;
        // Bit words are entered as 0 here and skipped in the comparison below, so for them only
        // the kind is checked.
        for (const DnAssemblyWord& word : block.words) handles.push_back(word.kind == kDnWordBits ? 0 : word.handle);
        for (int k = 0; k < 4; ++k) {
            if (c.kinds[k] != kDnWordBits) {
                EXPECT_EQ(handles[k], c.handles[k]) << "word " << k;
            }
        }
        std::vector<ULONG> codes;
        for (auto& [ctrl, code] : fp.sink.changes) {
            EXPECT_EQ(ctrl, kMapId);
            codes.push_back(code);
        }
        // An empty list is expected where nothing moved: letting go on the starting cell or on
        // another cell of the same item must not report a change.
        EXPECT_EQ(codes, c.codes);
        EXPECT_FALSE(Helper().Dragging());
    }
}

TEST_F(DnAssemblyTest, BitsExchangeBetweenBitWordsAndEmptiedWordsBecomeEmpty) {
    SetBit(block, 0, 3, 101);
    Show();
    // The bit lands in the cell under the pointer, 5, and does not keep its old position 3. Word 0
    // loses its only bit and has to become empty, or it would go on refusing 16-bit items.
    Drag(Cell(0, 3), Cell(1, 5));
    EXPECT_EQ(block.words[0].kind, kDnWordEmpty);
    EXPECT_EQ(block.words[1].kind, kDnWordBits);
    EXPECT_EQ(block.words[1].cells[5].handle, 101);
    EXPECT_EQ(block.words[1].cells[5].inUse, 1);
    EXPECT_EQ(Helper().CellColor(1, 5), H::kPalette[0]);
    ASSERT_EQ(fp.sink.changes.size(), 1u);
    // The code names words and not cells, so the page learns only that something went from word 0
    // to word 1.
    EXPECT_EQ(fp.sink.changes[0].second, (1u << 24) | (0u << 8) | 1u);
}

TEST_F(DnAssemblyTest, ReleasingOutsideTheMapAsksBeforeRemovingAndReportsTheCell) {
    struct Case {
        const char* what;
        std::function<void(DnAssemblyBlock&)> setup;
        int word, cell;
        int answer;
        std::vector<int> kinds;
        std::vector<ULONG> codes;
    };
    // A removal is reported as the grabbed cell from bit 16 up and the word in the low part. Cell
    // 7 in the second half of a pair at words 2 and 3 gives 0x00070002, as the pair's first word
    // is named. The top byte stays 0, while a move has its word count there.
    const std::vector<Case> cases = {
        {"No keeps the item", [](auto& b) { SetWord(b, 1, 201); }, 1, 4, IDNO, {0, 2, 0, 0}, {}},
        {"Yes on a 16-bit item", [](auto& b) { SetWord(b, 1, 201); }, 1, 4, IDYES, {0, 0, 0, 0}, {(4u << 16) | 1u}},
        {"Yes on the second word of a 32-bit item", [](auto& b) { SetLong(b, 2, 301); }, 3, 7, IDYES, {0, 0, 0, 0},
         {(7u << 16) | 2u}},
        {"Yes on one of two bits", [](auto& b) { SetBit(b, 0, 1, 101), SetBit(b, 0, 2, 102); }, 0, 2, IDYES,
         {1, 0, 0, 0}, {(2u << 16) | 0u}},
        {"Yes on an empty word changes nothing but is reported", [](auto&) {}, 3, 15, IDYES, {0, 0, 0, 0},
         {(15u << 16) | 3u}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start(c.setup);
        // Lives for one case, so the list of shown boxes starts empty and exactly one prompt can
        // be required, even when the word holds no item.
        plat::ScopedMessageBoxAnswer answer(c.answer);
        Drag(Cell(c.word, c.cell), Outside());
        ASSERT_EQ(answer.Shown().size(), 1u);
        EXPECT_EQ(answer.Shown()[0].caption, "Delete Assembly Block Item");
        // The low byte of the type holds the button set and the icon, 0x04 for Yes and No with
        // 0x30 for the warning sign.
        EXPECT_EQ(answer.Shown()[0].type & 0xFF, static_cast<UINT>(MB_YESNO | MB_ICONWARNING));
        EXPECT_TRUE(answer.Shown()[0].type & 0x100);  // No is the default button
        EXPECT_EQ(Kinds(block), c.kinds);
        std::vector<ULONG> codes;
        for (auto& ch : fp.sink.changes) codes.push_back(ch.second);
        EXPECT_EQ(codes, c.codes);
    }
    // The prompt names the item; a removed bit keeps its handle.
    block = {};
    SetBit(block, 2, 0, 101);
    Show();
    plat::ScopedMessageBoxAnswer yes(IDYES);
    Drag(Cell(2, 0), Outside());
    ASSERT_EQ(yes.Shown().size(), 1u);
    EXPECT_EQ(yes.Shown()[0].text,
              "Do you want to remove the following parameter from this assembly block?\n\n\tBit.Enable\n");
    // Removing a bit only clears its inUse mark. Code that reads cells must therefore test inUse
    // and not whether the handle is 0.
    EXPECT_EQ(block.words[2].cells[0].handle, 101);
    EXPECT_EQ(block.words[2].cells[0].inUse, 0);
}

TEST_F(DnAssemblyTest, ItemsTakePaletteColoursAndDroppedBitsDifferFromTheirNeighbours) {
    SetBit(block, 0, 4, 101);
    SetBit(block, 0, 6, 102);
    SetWord(block, 1, 201);
    SetLong(block, 2, 301);
    Show();
    // Colours are handed out in order, separately for the bits of a word and for the whole words.
    // Both lists therefore start at the first palette entry, and the two halves of a 32-bit item
    // share one colour.
    EXPECT_EQ(Helper().CellColor(0, 4), H::kPalette[0]);
    EXPECT_EQ(Helper().CellColor(0, 6), H::kPalette[1]);
    EXPECT_EQ(Helper().WordColor(1), H::kPalette[0]);
    EXPECT_EQ(Helper().WordColor(2), H::kPalette[1]);
    EXPECT_EQ(Helper().WordColor(3), H::kPalette[1]);
    // Between red and green: blue.
    std::unique_ptr<QMimeData> d = fp.ParamDrag(103);
    // Cells 4 and 6 already have the first two colours, so the bit dropped between them has to
    // take the third.
    ASSERT_TRUE(DragAndDrop(w, d.get(), Cell(0, 5)).dropped);
    EXPECT_EQ(Helper().CellColor(0, 5), H::kPalette[2]);
    // Cell 14 next to a bit in cell 15 never takes its colour.
    block = {};
    SetBit(block, 3, 15, 101);
    Show();
    // Cell 15 is the last of the word, so this checks that the neighbour search also works at the
    // edge. The drag data from before serves again because dropping does not use it up.
    ASSERT_TRUE(DragAndDrop(w, d.get(), Cell(3, 14)).dropped);
    EXPECT_NE(Helper().CellColor(3, 14), Helper().CellColor(3, 15));
}

TEST_F(DnAssemblyTest, TheHighlightCoversWhatAMoveWouldTake) {
    // Words: 0 empty, 1 bits, 2 16-bit, 3 empty; then a 32-bit item in 0-1.
    enum Shape { kCell, kWord, kPairHere, kPairBefore };
    struct Case {
        const char* what;
        // Chooses between two blocks: a 32-bit item in words 0 and 1, or a bit in word 1 with a
        // 16-bit item in word 2.
        bool pairBlock;
        int fromWord;  // -1: no drag
        int word, cell;
        Shape shape;
    };
    // Without a drag the highlight follows the item under the pointer. During a drag it follows
    // the size of the dragged item at the target, except that a pair over word 3 has no second
    // word to cover and shows one word.
    const std::vector<Case> cases = {
        {"an empty word", false, -1, 0, 3, kWord},
        {"a bit word", false, -1, 1, 3, kCell},
        {"a 16-bit word", false, -1, 2, 3, kWord},
        {"the first word of a pair", true, -1, 0, 3, kPairHere},
        {"the second word of a pair", true, -1, 1, 3, kPairBefore},
        {"bits dragged over an empty word", false, 1, 0, 5, kCell},
        {"a word dragged over a bit word", false, 2, 1, 5, kWord},
        {"a pair dragged over an empty word", true, 0, 2, 5, kPairHere},
        {"a pair dragged over word 3", true, 0, 3, 5, kWord},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Start([&](DnAssemblyBlock& b) {
            if (c.pairBlock) {
                SetLong(b, 0, 301);
            } else {
                SetBit(b, 1, 3, 101);
                SetWord(b, 2, 201);
            }
        });
        // Presses without releasing, so the drag is still open when the highlight is asked for.
        // Cell 3 is pressed because that is where the block has its bit.
        if (c.fromWord >= 0) Helper().OnLButtonDown(Cell(c.fromWord, 3));
        const QRect shown = Helper().GetHighlightRect(c.word, c.cell);
        QRect expected;
        switch (c.shape) {
            case kCell: expected = Helper().CellRect(c.word, c.cell); break;
            case kWord: expected = Helper().WordRect(c.word); break;
            case kPairHere: expected = Helper().WordRect(c.word).united(Helper().WordRect(c.word + 1)); break;
            case kPairBefore: expected = Helper().WordRect(c.word - 1).united(Helper().WordRect(c.word)); break;
        }
        EXPECT_EQ(shown, expected);
    }
}

TEST_F(DnAssemblyTest, TipsNameTheItemUnderACell) {
    SetLong(block, 0, 301);
    SetBit(block, 2, 0, 101);
    SetWord(block, 3, 202);
    Show();
    // Cell 0 is the highest bit of its word, so cell 0 of word 2 is B15, and counted over the
    // whole block it is 2 * 16 + 15 = 47.
    EXPECT_EQ(fp.map->OnToolTipNeedText(H::ToolId(2, 0)), "Bit 47 (W2:B15) - Bit.Enable");
    EXPECT_EQ(fp.map->OnToolTipNeedText(H::ToolId(2, 1)), "");  // a free bit has no tip
    EXPECT_EQ(fp.map->OnToolTipNeedText(H::ToolId(0, 3)), "W0:1 - Long.Position");
    // The second half of a pair gives the same tip as the first, naming both words as W0:1.
    EXPECT_EQ(fp.map->OnToolTipNeedText(H::ToolId(1, 3)), "W0:1 - Long.Position");
    EXPECT_EQ(fp.map->OnToolTipNeedText(H::ToolId(3, 9)), "W3 - Word.Torque");
    block = {};
    Show();
    for (int word = 0; word < 4; ++word)
        for (int cell = 0; cell < 16; ++cell) EXPECT_EQ(fp.map->OnToolTipNeedText(H::ToolId(word, cell)), "");
}

TEST_F(DnAssemblyTest, PictureOfAMapWithEveryKindOfWord) {
    // Taken before anything is added to the block, so this picture shows the empty map.
    ASSERT_TRUE(vkt::SaveShot(w, "dn_assembly_empty"));
    SetBit(block, 0, 1, 101);
    SetBit(block, 0, 2, 102);
    SetBit(block, 0, 9, 103);
    SetWord(block, 1, 201);
    SetLong(block, 2, 301);
    Show();
    MoveMouse(Cell(1, 4));
    // Press and release on one cell select the word without moving it, which puts the selection
    // frame into the picture.
    QTest::mousePress(w, Qt::LeftButton, {}, Cell(1, 4));
    QTest::mouseRelease(w, Qt::LeftButton, {}, Cell(1, 4));
    MoveMouse(Cell(0, 9));  // the hover frame goes to the bit under the pointer
    QImage shot = w->grab().toImage();
    // The selected 16-bit word is drawn in its colour with the dark-blue frame around it.
    EXPECT_EQ(shot.pixelColor(Helper().WordRect(1).center() + QPoint(4, 0)), QColor(255, 0, 0));
    // Two pixels beyond the word's corner, because the selection frame is drawn around the word
    // and not inside it.
    EXPECT_EQ(shot.pixelColor(Helper().WordRect(1).topLeft() - QPoint(2, 2)), QColor(0, 0, 192));
    // Cell 9 holds the third bit of word 0, after cells 1 and 2, and so has the third colour,
    // blue.
    EXPECT_EQ(shot.pixelColor(Helper().CellRect(0, 9).center()), QColor(0, 0, 255));
    ASSERT_TRUE(vkt::SaveShot(w, "dn_assembly"));
    // The whole page, with a module list in the module tree beside the map.
    ModuleList modules(2);
    // The words of a module are addressed from 1 here: a count of 3 allows words[1] to words[3].
    modules[0].SetWordCount(3);
    modules[0].words[1].type = kModWord16;
    modules[0].words[1].handle = 201;
    modules[0].words[2].type = kModWord32First;
    modules[0].words[3].type = kModWord32Second;
    // As in the map's block, both halves of a 32-bit item carry the same handle.
    modules[0].words[2].handle = modules[0].words[3].handle = 301;
    modules[0].expanded = 1;
    modules[1].SetWordCount(1);
    modules[1].continueNumbering = 1;
    modules[1].expanded = 1;
    modules[1].words[1].type = kModWordBits;
    modules[1].words[1].expanded = 1;
    modules[1].words[1].bits[4].handle = 103;
    IPbModule* pb = fp.modules->GetPbModuleInterface();
    // The tree gets its data source and registry before the list, in the same order as the map in
    // SetUp, so it can look up the handles when the list arrives.
    ASSERT_EQ(fp.modules->GetViewkitInterface()->SetDataSource(&fp.publisher, 0), S_OK);
    ASSERT_EQ(pb->SetRegistry(&fp.registry), S_OK);
    ASSERT_EQ(pb->SetModuleList(modules, 0), S_OK);
    ASSERT_TRUE(vkt::SaveShot(&fp.page.frame, "fieldbus_page"));
}

}  // namespace
