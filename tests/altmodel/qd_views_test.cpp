// The DeviceNet assembly view and the digital I/O connection views over a
// small registry, with a tree list and lamps that record what they are
// told: the trees built from the assembly tables and the wiring, the live
// images and captions, the lamps, short assembly blocks, the line masks,
// and changes notified on another thread, painted on the GUI thread.
#include "QdFixture.h"
#include "altmodel/views/DnQdAssemblyTables.h"
#include "altmodel/views/DnQdConnectionCalcObject.h"
#include "altmodel/views/QdIoConnectionCalcObject.h"
#include "tests/netbus/trace_capture.h"
#include "viewkit/ILed.h"
#include "viewkit/ITreeList.h"
#include "tests/viewkit/FakeLed.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <list>
#include <thread>

namespace {

using qdtest::QdRegistry;

// Built on first use and never deleted, so one application serves the whole program.
// QCoreApplication keeps a reference to argc and uses argv for as long as it lives, which is why
// both are static.
QCoreApplication& App() {
    static int argc = 1;
    static char name[] = "altmodel_views_tests";
    static char* argv[] = {name, nullptr};
    static auto* app = new QCoreApplication(argc, argv);
    return *app;
}

// A tree list that shows every row as visible unless told otherwise.
class FakeTree final : public ITreeList {
public:
    // Hands out this object for whatever interface is asked for and does not count it as a
    // reference.
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    // References and releases are counted separately and neither count deletes the object, so a
    // test can keep the tree on the stack or in a unique_ptr and still check how often it was
    // released.
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return ++releases; }
    HRESULT RemoveAll() override { return S_OK; }
    // Forgets the rows only: recorded updates and the hidden and collapsed sets stay as they are.
    HRESULT RemoveAllData() override {
        first = nullptr;
        ++clears;
        return S_OK;
    }
    // Keeps a pointer to the caller's first row, not a copy. Rows, Find and GetVisibleList
    // therefore read the live nodes, and those must still exist when they are called.
    HRESULT LoadTree(TqlNode<>& node) override {
        first = &node;
        return S_OK;
    }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT LoadTree(TqlTree<>&) override { return E_NOTIMPL; }
    // Only records which row was reported; its new caption or image is read from the node itself.
    HRESULT UpdateNode(TqlNode<>* node) override {
        updates.push_back(node);
        return S_OK;
    }
    HRESULT SelectNode(TqlNode<>&) override { return S_OK; }
    HRESULT SetColumns(const std::vector<std::string>&, const std::vector<float>&) override { return S_OK; }
    HRESULT SetColumns(const std::vector<std::string>&) override { return S_OK; }
    HRESULT RemoveAllColumns() override { return E_NOTIMPL; }
    HRESULT SetImageList(const std::vector<QIcon>*) override { return S_OK; }
    HRESULT SetImageList(UINT) override { return S_OK; }
    HRESULT SetMenu(TqlOnCmdItem*) override { return S_OK; }
    HRESULT SetDragType(int) override { return S_OK; }
    HRESULT SetTreeOption(int) override { return S_OK; }
    HRESULT SetProgressBar(CProgressBar*) override { return S_OK; }
    HRESULT AddDragFormat(int) override { return S_OK; }
    HRESULT GetActivatedItem(int* node) override {
        *node = -1;
        return S_OK;
    }
    HRESULT SortTree(int, int, TqlNode<>*) override { return S_OK; }
    // Walks depth first from the loaded row. A hidden row is left out but its children are still
    // visited, while a collapsed row stays in the list and its whole subtree is skipped. With
    // nothing loaded the list comes back empty.
    HRESULT GetVisibleList(std::list<TqlNode<>*>& list) override {
        list.clear();
        std::function<void(TqlNode<>*)> walk = [&](TqlNode<>* n) {
            for (; n; n = n->GetNext()) {
                if (!hidden.count(n)) list.push_back(n);
                // Each level starts from FindHead() because the loop only moves forward through
                // GetNext().
                if (n->GetChild() && !collapsed.count(n)) walk(n->GetChild()->FindHead());
            }
        };
        walk(first);
        return S_OK;
    }
    HRESULT SetOwner(IRegistry*) override { return S_OK; }
    HRESULT SetPersistence(const std::string&) override { return S_OK; }
    HRESULT CloseAllAttributes() override { return S_OK; }

    // Rows depth first, as "caption" with two spaces per level.
    std::vector<std::string> Rows(size_t column = 0) const {
        std::vector<std::string> out;
        std::function<void(TqlNode<>*, int)> walk = [&](TqlNode<>* n, int depth) {
            for (; n; n = n->GetNext()) {
                // A row with too few columns gives just its indent. In the line trees, a function
                // row one level down has no text in column 1, so Rows(1) shows it as two spaces.
                out.push_back(std::string(2 * depth, ' ') + (static_cast<size_t>(n->GetSize()) > column ? n->GetAt(static_cast<int>(column)).GetValue() : ""));
                if (n->GetChild()) walk(n->GetChild()->FindHead(), depth + 1);
            }
        };
        walk(first, 0);
        return out;
    }
    // Returns the first row in depth-first order whose caption matches exactly, or null if there
    // is none. A caption with a live value put in front is a different text and is not found by
    // its plain form.
    TqlNode<>* Find(const std::string& caption, size_t column = 0) const {
        TqlNode<>* found = nullptr;
        std::function<void(TqlNode<>*)> walk = [&](TqlNode<>* n) {
            // The test on found also ends the loops of the outer levels, so a later row with the
            // same caption cannot replace the first.
            for (; n && !found; n = n->GetNext()) {
                if (static_cast<size_t>(n->GetSize()) > column && n->GetAt(static_cast<int>(column)).GetValue() == caption) found = n;
                if (n->GetChild()) walk(n->GetChild()->FindHead());
            }
        };
        walk(first);
        return found;
    }

    TqlNode<>* first = nullptr;
    std::vector<TqlNode<>*> updates;
    // Filled in by the tests to steer what GetVisibleList reports.
    std::set<TqlNode<>*> hidden, collapsed;
    int refs = 0, releases = 0, clears = 0;
};

// The image shown in one cell. The row is not checked for null, so a caption looked up for it must
// exist.
DWORD Image(TqlNode<>* n, size_t column = 0) { return n->GetAt(column).GetAttribute(3); }

// Checks the tables through their number, which AssemblyTableNumber works out from direction (1
// receive, 0 send) and type, then spot-checks records whose position, mask or code table the tree
// depends on.
TEST(QdAssemblyTables, NineTablesFromTheData) {
    struct Case {
        int direction, type;
        size_t records;
        const char* header;
    } cases[] = {{1, 0, 33, "Master Receive Assembly Block - PreDef"},
                 {1, 1, 33, "Master Receive Assembly Block - UserDef"},
                 {1, 2, 33, "Master Receive Assembly Block - Index Type"},
                 {1, 3, 26, "Master Receive Assembly Block - Position Control"},
                 {0, 0, 29, "Master Send Assembly Block - PreDef"},
                 {0, 1, 29, "Master Send Assembly Block - UserDef"},
                 {0, 2, 29, "Master Send Assembly Block - Index Type"},
                 {0, 3, 18, "Master Send Assembly Block - Position Control"},
                 {0, 4, 1, "Master Send Assembly Block - No Operation"}};
    for (const Case& c : cases) {
        const auto* table = qd::AssemblyTable(qd::AssemblyTableNumber(c.direction, c.type));
        // Ends the test here, since the table is dereferenced right after.
        ASSERT_NE(table, nullptr);
        EXPECT_EQ(table->size(), c.records) << c.header;
        EXPECT_EQ((*table)[0].caption, c.header);
        EXPECT_EQ((*table)[0].kind, 7);
        for (const qd::AssemblyRecord& r : *table) EXPECT_EQ(r.direction, c.direction) << r.caption;
    }
    // No Operation exists for sending only, so type 4 has a table for direction 0 but none for
    // direction 1.
    EXPECT_EQ(qd::AssemblyTableNumber(1, 4), -1);
    EXPECT_EQ(qd::AssemblyTableNumber(0, 5), -1);
    // Records as the captions say.
    const auto& receive = *qd::AssemblyTable(0);
    // A field's value is its word shifted right by first and then masked, so the mask gives the
    // width and not the position: the five bits 8:12 have first 8 and mask 31.
    struct Rec {
        size_t index;
        const char* caption;
        uint16_t level, word, first, mask;
        int kind, codeTable;
    } recs[] = {{1, "Word 0", 1, 0, 0, 0xFFFF, 6, 0},
                {2, "Bit 0 - Drive OK", 2, 0, 0, 1, 0, 0},
                {27, "Bit 8:12 - Input Word Select Data Pointer", 2, 1, 8, 31, 5, 4},
                {31, "Word 2 - Data Low Word", 1, 2, 0, 0xFFFF, 6, 0}};
    for (const Rec& r : recs) {
        const qd::AssemblyRecord& a = receive[r.index];
        EXPECT_EQ(a.caption, r.caption);
        EXPECT_EQ(a.level, r.level) << r.caption;
        EXPECT_EQ(a.word, r.word) << r.caption;
        EXPECT_EQ(a.firstBit, r.first) << r.caption;
        EXPECT_EQ(a.mask, r.mask) << r.caption;
        EXPECT_EQ(a.kind, r.kind) << r.caption;
        EXPECT_EQ(a.codeTable, r.codeTable) << r.caption;
    }
    // The index-type block's input word select is the five-bit code of the
    // other tables: bits 13-15 of its word never enter it.
    const auto& receiveIndex = *qd::AssemblyTable(qd::AssemblyTableNumber(1, 2));
    // Looked up by caption, so the check does not depend on where the record stands in this table.
    const auto select = std::find_if(receiveIndex.begin(), receiveIndex.end(), [](const qd::AssemblyRecord& r) {
        return r.caption == "Bit 8:12 - Input Word Select Data Pointer";
    });
    ASSERT_NE(select, receiveIndex.end());
    EXPECT_EQ(select->mask, 0x1F);
    // 0xE300 shifted right by 8 is 0xE3, binary 11100011. The mask 0x1F drops the upper three bits
    // and leaves 3; an eight-bit mask would give 227.
    EXPECT_EQ((0xE300 >> select->firstBit) & select->mask, 3);
    const auto& sendPosition = *qd::AssemblyTable(qd::AssemblyTableNumber(0, 3));
    EXPECT_EQ(sendPosition[11].caption, "Word 1");
    EXPECT_EQ(sendPosition[11].kind, 0);  // shows no value
    EXPECT_EQ(sendPosition[12].caption, "Bit 0:4 - Command Assembly Code");
    EXPECT_EQ(sendPosition[12].codeTable, 1);
    EXPECT_EQ(sendPosition[13].caption, "Bit 5:7 - Reserved");
    // Three bits, 5 to 7, make the mask 7, just as the eight bits 8 to 15 below make 255.
    EXPECT_EQ(sendPosition[13].mask, 7);
    EXPECT_EQ((*qd::AssemblyTable(3))[10].mask, 255);  // "Bits 8:15 Reserved"
    const auto& sendPreDef = *qd::AssemblyTable(qd::AssemblyTableNumber(0, 0));
    EXPECT_EQ(sendPreDef[2].caption, "Bit 0 - DN Bit 0 MS");
    EXPECT_EQ(sendPreDef[2].kind, 1);
    EXPECT_EQ((*qd::AssemblyTable(1))[17].kind, 2);  // "Bit 15 - DN Bit 15 MR"
    EXPECT_EQ((*qd::AssemblyTable(1))[17].dnBit, 15);

    EXPECT_EQ(DnQdConnectionCalcObject::GetInputSelectText(3), "Velocity Feedback");
    // A code without a meaning of its own still gets a text, so the caption is never left with a
    // bare number.
    EXPECT_EQ(DnQdConnectionCalcObject::GetInputSelectText(5), "Reserved");
    EXPECT_EQ(DnQdConnectionCalcObject::GetCommandCodeText(30), "Reset");
    EXPECT_EQ(DnQdConnectionCalcObject::GetResponseCodeText(2), "Commanded Position");
    EXPECT_EQ(DnQdConnectionCalcObject::GetOutputSelectText(23), "RAM to NVM");
}

// Holds a registry, the view on it and a tree. The registry is declared before the view and so
// outlives it. Each test starts offline with no tree set, and chooses its own block types and
// values before calling SetTreeControl.
class QdDeviceNet : public ::testing::Test {
protected:
    // The registry is filled before the view is given it and invoked, so the view starts from
    // complete data.
    void SetUp() override {
        App();
        reg.Set({0x502E, 0x235A}, 0);  // receive PreDef
        reg.Set({0x502E, 0x235C}, 4);  // send No Operation
        for (RegistryIdType id : {0x2048, 0x202C, 0x2357, 0x2356, 0x216E, 0x218D, 0x218E}) reg.Set({0x502E, id}, 0);
        reg.Set({0x509E, 0x23AB}, 0);
        reg.Set({0x50A3, 0x23AB}, 0);
        reg.Set({0x509E, 0xA103}, "Start", ATTR_cvxAbbrevName);
        // The mapping value is the DeviceNet bit number plus one: 1 puts "Start" on bit 0, and 0
        // leaves "Stop" without a bit.
        reg.Set({0x509E, 0xA103, 0x2354}, 1);
        reg.Set({0x509E, 0xA104}, "Stop", ATTR_cvxAbbrevName);
        reg.Set({0x509E, 0xA104, 0x2354}, 0);
        dn.SetRegistry(&reg);
        dn.Invoke();
        dn.SetOnline(0);
    }
    // Stores raw bytes, two to a word with the high byte first, so 0x12, 0x34 is the word 0x1234.
    // The tests then call ApplyChange or OnAttributeChange with the block's row, 5 for the
    // received block and 4 for the sent one, to bring the bytes into the view.
    void Block(RegistryIdType id, std::vector<uint8_t> bytes) {
        TqlVariant v;
        v = CByteArray(bytes.begin(), bytes.end());
        reg.Set({0x502E, id}, v);
    }
    QdRegistry reg{15, 30};
    DnQdConnectionCalcObject dn;
    FakeTree tree;
};

TEST_F(QdDeviceNet, TheTreeOfTheChosenTypesAndItsLiveFields) {
    dn.SetTreeControl(&tree);
    std::vector<std::string> rows = tree.Rows();
    // 33 rows of the receive PreDef table and the single row of the send No Operation table. It is
    // an assertion because the rows are indexed below.
    ASSERT_EQ(rows.size(), 34u);
    EXPECT_EQ(rows[0], "Master Receive Assembly Block - PreDef");
    EXPECT_EQ(rows[1], "  Word 0");
    EXPECT_EQ(rows[2], "    Bit 0 - Drive OK");
    // The heading, "Word 0" and its sixteen bits take rows 0 to 17, which puts the next word at
    // 18.
    EXPECT_EQ(rows[18], "  Word 1");
    EXPECT_EQ(rows[33], "Master Send Assembly Block - No Operation");

    // Online: the received block's word 1 holds 0x0300.
    dn.SetOnline(1);
    // Word 0 is 0x8001, so bits 0 and 15 are set and bit 1 is clear. Word 2 is 0x1234, which its
    // caption shows in decimal as 4660.
    Block(0x2356, {0x80, 0x01, 0x03, 0x00, 0x12, 0x34, 0x00, 0x00});
    dn.ApplyChange(5);
    EXPECT_EQ(dn.MasterReceivedWords()[1], 0x0300);
    // The code is (0x0300 >> 8) & 31 = 3, and it goes in front of the table's caption together
    // with its text.
    EXPECT_NE(tree.Find("[3 - Velocity Feedback] Bit 8:12 - Input Word Select Data Pointer"), nullptr);
    EXPECT_EQ(Image(tree.Find("Bit 0 - Drive OK")), DWORD(DnQdConnectionCalcObject::kSet));
    EXPECT_EQ(Image(tree.Find("Bit 1 - Fault")), DWORD(DnQdConnectionCalcObject::kClear));
    EXPECT_EQ(Image(tree.Find("Bit 15 - End of Index")), DWORD(DnQdConnectionCalcObject::kSet));
    EXPECT_NE(tree.Find("[4660] Word 2 - Data Low Word"), nullptr);
    // Word 1 is now 0x0500, code 5. The new prefix must replace the earlier one rather than be
    // added to it, or the exact caption would not be found.
    Block(0x2356, {0x00, 0x00, 0x05, 0x00, 0, 0, 0, 0});
    dn.ApplyChange(5);
    EXPECT_NE(tree.Find("[5 - Reserved] Bit 8:12 - Input Word Select Data Pointer"), nullptr);
    // Offline: rebuilt with plain captions.
    dn.SetOnline(0);
    EXPECT_NE(tree.Find("Bit 8:12 - Input Word Select Data Pointer"), nullptr);
}

// A block shorter than its four words is refused and traced; a longer one
// counts with its first eight bytes.
TEST_F(QdDeviceNet, ShortBlocksAreRefused) {
    // Changed before SetTreeControl, so the tree is built from the PreDef send table instead of No
    // Operation.
    reg.Set({0x502E, 0x235C}, 0);
    dn.SetTreeControl(&tree);
    dn.SetOnline(1);
    // Ten bytes: the first eight make the four words and the two 0xFF at the end are dropped.
    Block(0x2357, {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC, 0xDE, 0xF0, 0xFF, 0xFF});
    dn.ApplyChange(4);
    EXPECT_EQ(dn.MasterSentWords(), (std::array<uint16_t, 4>{0x1234, 0x5678, 0x9ABC, 0xDEF0}));
    // Started only after the good block, so the count below belongs to the short one.
    TraceCapture trace;
    Block(0x2357, {0x12, 0x34, 0x56});
    dn.ApplyChange(4);
    // After a refusal the words are all zero. The values of the previous block do not stay behind,
    // where they could pass for current ones.
    EXPECT_EQ(dn.MasterSentWords(), (std::array<uint16_t, 4>{0, 0, 0, 0}));
    EXPECT_EQ(trace.Count("refused"), 1);
}

// A function mapped to a DeviceNet bit hangs as a child under that bit's row and shows its own on
// or off state.
TEST_F(QdDeviceNet, MappedFunctionsAndTheirState) {
    reg.Set({0x502E, 0x235C}, 0);  // send PreDef: "Bit 0 - DN Bit 0 MS" feeds input functions
    dn.SetTreeControl(&tree);
    TqlNode<>* bit0 = tree.Find("Bit 0 - DN Bit 0 MS");
    ASSERT_NE(bit0, nullptr);
    ASSERT_NE(bit0->GetChild(), nullptr);
    EXPECT_EQ(bit0->GetChild()->GetAt(0).GetValue(), "Start");
    EXPECT_EQ(bit0->GetChild()->GetNext(), nullptr);  // "Stop" has no DeviceNet bit
    EXPECT_EQ(tree.Find("Stop"), nullptr);
    dn.SetOnline(1);
    // With its halves exchanged, 0x00080000 becomes 0x00000008, which is bit 3. That is the bit of
    // "Start", whose instance 0xA103 is function 3.
    reg.Set({0x509E, 0x23AB}, 0x00080000);  // halves exchanged: bit 3
    dn.ApplyChange(9);
    EXPECT_EQ(Image(tree.Find("Start")), DWORD(DnQdConnectionCalcObject::kSet));
}

// The network and module lamps read separate values and do not share one meaning for them: value 2
// blinks green on the network lamp but is steady green on the module lamp, and value 3 is the
// other way round.
TEST_F(QdDeviceNet, LampsFollowTheStatusValues) {
    FakeLed network, module;
    dn.SetNetworkStatusLed(&network);
    dn.SetModuleStatusLed(&module);
    // A lamp is painted as soon as it is set, even while the view is offline.
    EXPECT_EQ(network.on, 0xC0C0C0u);  // inactive: as value 1
    EXPECT_EQ(module.period, 1000u);
    dn.SetOnline(1);
    // Colours are COLORREF values with red in the lowest byte, so 0x0000FF is red and 0x00FFFF is
    // yellow. The last case is a value beyond the known ones: it makes the network lamp steady
    // yellow and the module lamp steady green.
    struct Case {
        int value;
        COLORREF netColour;
        BOOL netBlink;
        COLORREF modColour;
        BOOL modBlink;
        UINT modPeriod;
    } cases[] = {{1, 0xC0C0C0, FALSE, 0xC0C0C0, FALSE, 1000}, {2, 0x00FF00, TRUE, 0x00FF00, FALSE, 1000},
                 {3, 0x00FF00, FALSE, 0x00FF00, TRUE, 500},   {4, 0x0000FF, TRUE, 0x0000FF, TRUE, 500},
                 {5, 0x0000FF, FALSE, 0x0000FF, FALSE, 500},  {9, 0x00FFFF, FALSE, 0x00FF00, FALSE, 500}};
    for (const Case& c : cases) {
        reg.Set({0x502E, 0x218D}, c.value);
        reg.Set({0x502E, 0x218E}, c.value);
        // Row 7 is the network status and row 8 the module status.
        dn.ApplyChange(7);
        dn.ApplyChange(8);
        EXPECT_EQ(network.on, c.netColour) << c.value;
        EXPECT_EQ(network.blink, c.netBlink) << c.value;
        EXPECT_EQ(network.period, 500u) << c.value;
        EXPECT_EQ(module.on, c.modColour) << c.value;
        EXPECT_EQ(module.blink, c.modBlink) << c.value;
        EXPECT_EQ(module.period, c.modPeriod) << c.value;
        EXPECT_EQ(network.off, 0xC0C0C0u);
    }
    // Going offline turns every lamp grey and steady.
    reg.Set({0x502E, 0x218D}, 4);
    dn.ApplyChange(7);
    dn.SetOnline(0);
    EXPECT_EQ(network.on, 0xC0C0C0u);
    EXPECT_EQ(network.blink, FALSE);
    EXPECT_EQ(dn.OnAttributeChange(ATTR_cvxValue, 7), S_OK);  // inactive: nothing
    dn.SetOnline(1);
    // Row 11 is not one the view handles, and it is refused even while online.
    EXPECT_EQ(dn.ApplyChange(11), E_FAIL);
}

// A polled change notified on the registry's thread is painted on the GUI
// thread: the tree sees its updates only there.
TEST_F(QdDeviceNet, NotificationsFromAnotherThreadArePaintedOnTheGuiThread) {
    dn.SetTreeControl(&tree);
    dn.SetOnline(1);
    Block(0x2356, {0xFF, 0xFF, 0, 0, 0, 0, 0, 0});
    // The thread captures the view by reference and is joined at once. After the join, the view
    // and the tree can be read here without a race.
    std::thread registry([&] { dn.OnAttributeChange(ATTR_cvxValue, 5); });
    registry.join();
    // This also relies on SetTreeControl and SetOnline not reporting any row updates themselves.
    EXPECT_TRUE(tree.updates.empty());  // nothing painted on the registry's thread
    QElapsedTimer t;
    t.start();
    // The queued change is delivered only when this thread processes events. The ten-second limit
    // lets the test fail instead of hang if it never arrives.
    while (dn.MasterReceivedWords()[0] != 0xFFFF && t.elapsed() < 10000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Checked again because the loop may also have ended by running out of time.
    EXPECT_EQ(dn.MasterReceivedWords()[0], 0xFFFF);
    EXPECT_FALSE(tree.updates.empty());
}

// Shares only the data set. Each test builds its own registry, because the device type passed to
// it differs: 12 for the inputs and 11 for the outputs.
class QdIoViews : public ::testing::Test {
protected:
    void SetUp() override { App(); }
    // Lines 1-3 exist (and line 0 on inputs), functions 0, 3, 9, 10.
    void Populate(QdRegistry& reg, RegistryIdType line, RegistryIdType lineInst, RegistryIdType fn, RegistryIdType fnInst,
                  bool lineZero) {
        for (int n = lineZero ? 0 : 1; n <= 3; ++n) {
            const auto l = static_cast<RegistryIdType>((lineInst & 0xFF00) + n);
            reg.Set({line, l}, ("Line" + std::to_string(n)).c_str(), ATTR_cvxAbbrevName);
            reg.Set({line, l, 0x23C6}, ("key" + std::to_string(n)).c_str());
        }
        for (int f : {0, 3, 9, 10}) {
            const auto i = static_cast<RegistryIdType>((fnInst & 0xFF00) + f);
            reg.Set({fn, i}, ("F" + std::to_string(f)).c_str(), ATTR_cvxAbbrevName);
            reg.Set({fn, i, 0x23C6}, "k");
            reg.Set({fn, i, 0x237C}, f == 0 ? 1 : 3);  // 0 wired to line 1; 3, 9 and 10 to line 3
            // Stored as the bit number plus one, with 0 for no bit.
            reg.Set({fn, i, 0x2354}, f == 9 ? 2 : 0);  // 9 mapped to DeviceNet bit 1
        }
        reg.Set({fn, 0x23AB}, 0);
        reg.Set({line, 0x23AB}, 0);
        reg.Set({0x502E, 0x235B}, 0);
        reg.Set({0x502E, 0x2359}, 0);
    }
};

// In the line tree a function hangs under the line it is wired to, and a mapped one also under its
// DeviceNet bit. In host mode, functions without a bit are marked as blocked.
TEST_F(QdIoViews, InputTreesWiringAndHostMode) {
    QdRegistry reg(12, 30);
    Populate(reg, 0x509F, 0x99FF, 0x509E, 0xA1FF, true);
    reg.Set({0x502E, 0x2358}, 1);  // DeviceNet host mode
    InputQdConnectionCalcObject in;
    in.SetRegistry(&reg);
    in.Invoke();
    in.SetOnline(0);
    auto* functions = new FakeTree;
    auto* lines = new FakeTree;
    // The trees need an owner here because FakeTree::Release only counts.
    std::unique_ptr<FakeTree> keepF(functions), keepL(lines);
    in.SetFunctionTree(functions);
    in.SetLineTree(lines);
    EXPECT_EQ(functions->Rows(1), (std::vector<std::string>{"F0", "F3", "F9", "F10"}));
    EXPECT_EQ(functions->Rows(2), (std::vector<std::string>{"k", "k", "k", "k"}));
    const std::vector<std::string> lineRows = lines->Rows(1);
    // Guards the iterator ranges below, which reach eight rows into the list.
    ASSERT_GE(lineRows.size(), 4u + 3u + 12u);
    // Column 1 holds line names, so the wired functions appear as bare indents: one under Line1,
    // none under Line2 and three under Line3.
    EXPECT_EQ(std::vector<std::string>(lineRows.begin(), lineRows.begin() + 8),
              (std::vector<std::string>{"Line0", "Line1", "  ", "Line2", "Line3", "  ", "  ", "  "}));
    const std::vector<std::string> wired = lines->Rows(2);
    EXPECT_EQ(std::vector<std::string>(wired.begin() + 5, wired.begin() + 8),
              (std::vector<std::string>{"  F3(Dn Blocked)", "  F9", "  F10(Dn Blocked)"}));
    // F0 has no DeviceNet bit either, but function 0 is not marked.
    EXPECT_EQ(wired[2], "  F0");
    EXPECT_NE(lines->Find("DN Bit0 MS", 1), nullptr);
    TqlNode<>* bit1 = lines->Find("DN Bit1 MS", 1);
    ASSERT_NE(bit1, nullptr);
    ASSERT_NE(bit1->GetChild(), nullptr);
    // F9's mapping value 2 means bit 1, so it is found here as well as under Line3.
    EXPECT_EQ(bit1->GetChild()->GetAt(2).GetValue(), "F9");
    // Type 12 offers bits 0 to 11, so the first one past the end must be missing.
    EXPECT_EQ(lines->Find("DN Bit12 MS", 1), nullptr);  // twelve bits

    // Input line n lights with bit n of the line status; bit 0 is the
    // drive-enable input, line 0. Each status lights exactly its own line.
    in.SetOnline(1);
    // The last case names no line, so with status 0 every line must show as unlit. Image 1 is lit
    // and image 2 is unlit.
    const struct Lamp {
        unsigned status;
        const char* lit;
    } lamps[] = {{0x0001, "Line0"}, {0x0002, "Line1"}, {0x0004, "Line2"}, {0x0008, "Line3"}, {0x0000, ""}};
    for (const Lamp& l : lamps) {
        reg.Set({0x509F, 0x23AB}, static_cast<int>(l.status));
        in.ApplyChange(1);
        for (const char* line : {"Line0", "Line1", "Line2", "Line3"})
            EXPECT_EQ(Image(lines->Find(line, 1), 1), std::string(line) == l.lit ? 1u : 2u)
                << line << " at status " << l.status;
    }
    EXPECT_EQ(in.Lines(), 17);
    // Lines run from 0 to 16 and line n has the mask 1 << n, so 16 is the last with a bit and 17
    // gets an empty mask.
    EXPECT_EQ(in.LineMask(16), 0x10000u);
    EXPECT_EQ(in.LineMask(17), 0u);
    // Function status with its halves exchanged: 0x00010000 is function 0.
    reg.Set({0x509E, 0x23AB}, 0x00010000);
    in.ApplyChange(0);
    EXPECT_EQ(Image(functions->Find("F0", 1), 1), 1u);
    EXPECT_EQ(Image(functions->Find("F3", 1), 1), 2u);
    // Each tree must be released exactly once.
    in.ReleaseTrees();
    EXPECT_EQ(functions->releases, 1);
    EXPECT_EQ(lines->releases, 1);
}

TEST_F(QdIoViews, OutputTreesWithoutDeviceNet) {
    QdRegistry reg(11, 30);
    Populate(reg, 0x50A4, 0x9DFF, 0x50A3, 0x9BFF, false);
    reg.Set({0x502E, 0x2358}, 1);  // host mode never marks outputs
    OutputQdConnectionCalcObject out;
    out.SetRegistry(&reg);
    out.Invoke();
    FakeTree functions, lines;
    out.SetFunctionTree(&functions);
    out.SetLineTree(&lines);
    EXPECT_EQ(functions.first->GetSize(), 2);  // number and name only
    EXPECT_EQ(lines.Rows(1), (std::vector<std::string>{"Line1", "  ", "Line2", "Line3", "  ", "  ", "  "}));
    // The exact match proves that no blocked mark was added, although host mode is on and F3 has
    // no bit.
    EXPECT_EQ(lines.Find("F3", 2) != nullptr, true);
    EXPECT_EQ(lines.Find("DN Bit0 MR", 1), nullptr);  // no DeviceNet on type 11
    out.SetOnline(1);
    // Output lines are 0-15, line n at bit n - 1 (line 0 at bit 31).
    EXPECT_EQ(out.Lines(), 16);
    EXPECT_EQ(out.LineMask(0), 0x80000000u);
    EXPECT_EQ(out.LineMask(1), 0x0001u);
    // 1 << (15 - 1) is 0x4000. Inputs use bit n instead, so the same line number has a different
    // mask in the two views.
    EXPECT_EQ(out.LineMask(15), 0x4000u);
    EXPECT_EQ(out.LineMask(16), 0u);
    // An output function wired to line 3 takes its state from the function
    // status; line 3 itself is bit 2 of the line status.
    reg.Set({0x50A4, 0x23AB}, 0x0004);
    // Exchanged, this is 0x00000008: function 3 on, and functions 0, 9 and 10 off.
    reg.Set({0x50A3, 0x23AB}, 0x00080000);
    out.RefreshAll();
    EXPECT_EQ(Image(lines.Find("Line3", 1), 1), 1u);
    EXPECT_EQ(Image(lines.Find("F3", 2), 2), 1u);
    // F9 hangs under the same lit line as F3 but stays unlit, because a function row follows its
    // own status and not that of its line.
    EXPECT_EQ(Image(lines.Find("F9", 2), 2), 2u);
    EXPECT_EQ(out.OnAttributeChange(ATTR_cvxValue, 2), S_OK);  // row 2 is not held: nothing changes
    EXPECT_EQ(out.OnAttributeChange(ATTR_cvxValue, 3), E_FAIL);
    // Collapsed rows are not repainted; expanding repaints the visible ones.
    TqlNode<>* line3 = lines.Find("Line3", 1);
    // Takes F3 out of GetVisibleList, so the change below leaves its old image in place although
    // its status is already 0.
    lines.collapsed.insert(line3);
    reg.Set({0x50A3, 0x23AB}, 0);
    out.ApplyChange(0);
    EXPECT_EQ(Image(lines.Find("F3", 2), 2), 1u);
    lines.collapsed.clear();
    // Expanding by itself repaints nothing in this fake tree; the refresh brings F3 up to date.
    out.RefreshAll();
    EXPECT_EQ(Image(lines.Find("F3", 2), 2), 2u);
    out.SetOnline(0);
    out.ReleaseTrees();
}

}  // namespace
