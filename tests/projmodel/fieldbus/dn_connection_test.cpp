// The DeviceNet connection view and the online word views (Profibus,
// EtherNet/IP, option comms module, packed control and status words) over a
// small registry. The connection view: the rows and their
// state texts, the network and module lights by status, the connection
// lights by state, offline lights, and changes made on another thread that
// reach the rows and lights only when the GUI thread runs; going offline
// and destruction while changes are queued leave nothing behind.
#include "projmodel/fieldbus/DnConnectionCalcObject.h"
#include "projmodel/fieldbus/KorBitPack.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"
#include "projmodel/fieldbus/ModuleWordsView.h"
#include "projmodel/fieldbus/ZentarRkCommsModuleConfigurationManager.h"
#include "viewkit/ITreeList.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/viewkit/FakeLed.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <cstdio>
#include <thread>

namespace {

using Dn = DnConnectionCalcObject;

Address Rate(int instance) { return Addr({0x502E, 0x502F, static_cast<RegistryIdType>(0xBC00 + instance), 0x218A}); }
Address State(int instance) { return Addr({0x502E, 0x502F, static_cast<RegistryIdType>(0xBC00 + instance), 0x2170}); }
const Address kNetwork = Addr({0x502E, 0x5146, 0x218D});
const Address kModule = Addr({0x502E, 0x5146, 0x218E});

class DnConnection : public ::testing::Test {
protected:
    void SetUp() override {
        reg.interfaceRev = 36;
        reg.registryType = REG_KOR3DN;
        units.pairs = {{0, "Non-existent"}, {1, "Configuring"}, {3, "Established"}, {4, "Timed Out"}};
        for (int i = 0; i < 4; ++i) {
            Set(Rate(i), 0);
            Set(State(i), 0);
        }
        reg.Add(State(3)).attrs[ATTR_cvxUnitsObject] = static_cast<IUnknown*>(&units);
        Set(Addr({0x502E, 0x5024, 0x2048}), 5);
        Set(Addr({0x502E, 0x5024, 0x202C}), 0);
        Set(kNetwork, 1);
        Set(kModule, 1);
    }
    // The drive's value of a, as polling brings it.
    void Set(const Address& a, long v) {
        TqlVariant value(v);
        reg.Add(a).Set(nullptr, ATTR_korValue, value);
    }
    // The value of a the views other than the DeviceNet one read.
    void SetValue(const Address& a, long v) {
        TqlVariant value(v);
        reg.Add(a).Set(nullptr, ATTR_cvxValue, value);
    }
    void Pump() {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            plat::PumpMessages();
        }
    }
    std::unique_ptr<Dn> Make() {
        auto dn = std::make_unique<Dn>();
        dn->SetRegistry(&reg);
        dn->Invoke();
        dn->SetOnline(FALSE);
        dn->SetNetworkLight(&network);
        dn->SetModuleLight(&module);
        return dn;
    }
    int argc = 0;
    QCoreApplication app{argc, nullptr};
    FakeRegistry reg;
    FakeUnits units;
    FakeLed network, module;
};

TEST_F(DnConnection, RowsAndLightsFollowTheDevice) {
    auto dn = Make();
    const char* names[] = {"Explicit", "Polled", "Strobed", "COS/Cyclic"};
    for (int r = 0; r < 4; ++r) {
        EXPECT_EQ(dn->RowText(r, 0), names[r]);
        EXPECT_EQ(dn->RowText(r, 1), "Non-existent");
        EXPECT_EQ(dn->RowText(r, 2), "0");
    }
    // Offline both status lights are grey and steady.
    EXPECT_EQ(network.on, Dn::kGrey);
    EXPECT_FALSE(network.blink);
    EXPECT_EQ(module.on, Dn::kGrey);

    dn->SetOnline(TRUE);
    // Every row is polled as the drive's own value: the MAC id and the baud
    // rate are settings the project keeps, which a poll must not replace.
    for (const auto& [address, node] : reg.nodes)
        for (const auto& sub : node->subs) EXPECT_EQ(sub.a, ATTR_korValue);
    struct Case {
        int status;
        COLORREF netOn;
        bool netBlink;
        COLORREF modOn;
        bool modBlink;
    } cases[] = {{1, Dn::kGrey, false, Dn::kGrey, false},  {2, Dn::kGreen, true, Dn::kGreen, false},
                 {3, Dn::kGreen, false, Dn::kGreen, true}, {4, Dn::kRed, true, Dn::kRed, true},
                 {5, Dn::kRed, false, Dn::kGreen, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Set(kNetwork, c.status);
        Set(kModule, c.status);
        EXPECT_EQ(network.on, c.netOn);
        EXPECT_EQ(static_cast<bool>(network.blink), c.netBlink);
        EXPECT_EQ(module.on, c.modOn);
        EXPECT_EQ(static_cast<bool>(module.blink), c.modBlink);
        EXPECT_EQ(network.off, Dn::kGrey);
    }

    // Instance 1 established: the "Polled" row and the polled light.
    Set(State(1), 3);
    EXPECT_EQ(dn->RowText(1, 1), "Established");
    EXPECT_EQ(dn->ShownConnectionLight(0).on, Dn::kGreen);
    EXPECT_EQ(dn->ShownConnectionLight(1).on, Dn::kGrey);
    Set(Rate(1), 250);
    EXPECT_EQ(dn->RowText(1, 2), "250");
    // A state without a selection text shows empty; the MAC id changes nothing.
    Set(State(2), 9);
    EXPECT_EQ(dn->RowText(2, 1), "");
    Set(Addr({0x502E, 0x5024, 0x2048}), 7);
    EXPECT_EQ(dn->RowText(1, 1), "Established");

    // Offline: the status lights go grey, the connection lights keep their colours.
    dn->SetOnline(FALSE);
    EXPECT_EQ(network.on, Dn::kGrey);
    EXPECT_EQ(module.on, Dn::kGrey);
    EXPECT_EQ(dn->ShownConnectionLight(0).on, Dn::kGreen);
}

TEST_F(DnConnection, ChangesFromTheRegistryThreadReachTheRowsOnTheGuiThread) {
    auto dn = Make();
    dn->SetOnline(TRUE);
    std::thread([&] {
        for (int v = 1; v <= 200; ++v) Set(Rate(3), v);
        Set(State(3), 3);
        Set(kNetwork, 3);
    }).join();
    // Nothing changed yet: the changes wait for the GUI thread.
    EXPECT_EQ(dn->RowText(3, 2), "0");
    EXPECT_EQ(dn->RowText(3, 1), "Non-existent");
    EXPECT_EQ(network.on, Dn::kGrey);
    Pump();
    EXPECT_EQ(dn->RowText(3, 2), "200");
    EXPECT_EQ(dn->RowText(3, 1), "Established");
    EXPECT_EQ(network.on, Dn::kGreen);

    // Changes queued when the view goes offline, or is destroyed, are dropped.
    std::thread([&] { Set(Rate(0), 42); }).join();
    dn->SetOnline(FALSE);
    Pump();
    EXPECT_EQ(dn->RowText(0, 2), "0");
    dn->SetOnline(TRUE);
    std::thread([&] { Set(Rate(0), 43); }).join();
    dn.reset();
    Pump();
    for (const auto& [address, node] : reg.nodes) EXPECT_TRUE(node->subs.empty());
}

}  // namespace

// ---- the Profibus online data view ----


namespace {

// A list that records what it is asked to redraw.
class FakeList : public ITreeList {
public:
    HRESULT QueryInterface(const GUID&, void** out) override {
        *out = this;
        return S_OK;
    }
    ULONG AddRef() override { return 1; }
    ULONG Release() override { return 1; }
    HRESULT RemoveAll() override { return S_OK; }
    HRESULT RemoveAllData() override { return S_OK; }
    HRESULT LoadTree(TqlNode<>&) override { return S_OK; }
    HRESULT Reserved(void*) override { return E_NOTIMPL; }
    HRESULT LoadTree(TqlTree<>&) override { return S_OK; }
    HRESULT UpdateNode(TqlNode<>*) override {
        ++updates;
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
    HRESULT GetActivatedItem(int*) override { return E_FAIL; }
    HRESULT SortTree(int, int, TqlNode<>*) override { return S_OK; }
    HRESULT GetVisibleList(std::list<TqlNode<>*>&) override { return S_OK; }
    HRESULT SetOwner(IRegistry*) override { return S_OK; }
    HRESULT SetPersistence(const std::string&) override { return S_OK; }
    HRESULT CloseAllAttributes() override { return S_OK; }
    int updates = 0;
};

TEST_F(DnConnection, ProfibusWordsChangeOnlyOnTheGuiThread) {
    const Address xmit = Addr({0x503B, 0x5151, 0x21F8}), recv = Addr({0x503B, 0x5151, 0x21F7});
    CByteArray sendBytes{0, 0}, receiveBytes;
    TqlVariant v;
    v = &sendBytes;
    reg.Add(recv).attrs[ATTR_cvxValue] = v;  // the send words come from RawDataRecv
    v = &receiveBytes;
    reg.Add(xmit).attrs[ATTR_cvxValue] = v;
    ZentarProfibus map;  // unbound: its lists are edited as the page does
    map.GetSendList().emplace_back();
    map.GetSendList().back().SetWordCount(1);
    auto view = std::make_unique<PbConnectionCalcObject>();
    view->SetRegistry(&reg);
    view->SetMap(&map);
    view->Invoke();
    view->SetOnline(TRUE);
    FakeList list;
    view->SetListControl(&list);
    ASSERT_EQ(view->Records(0).size(), 1u);
    TqlNode<>* row = view->Records(0)[0].row;
    EXPECT_EQ(row->ElementAt(1).GetValue(), "0x0000");
    const int redrawn = list.updates;
    std::thread([&] {
        sendBytes = {0x12, 0x34};
        TqlVariant changed;
        changed = &sendBytes;
        reg.Add(recv).Set(nullptr, ATTR_cvxValue, changed);
    }).join();
    EXPECT_EQ(row->ElementAt(1).GetValue(), "0x0000") << "not before the GUI thread runs";
    Pump();
    EXPECT_EQ(row->ElementAt(1).GetValue(), "0x1234");
    EXPECT_EQ(row->ElementAt(2).GetValue(), "4660");
    EXPECT_EQ(list.updates, redrawn + 1);
    // A change queued before detaching is dropped; nothing stays subscribed.
    std::thread([&] {
        TqlVariant changed;
        changed = &sendBytes;
        reg.Add(recv).Set(nullptr, ATTR_cvxValue, changed);
    }).join();
    view->SetListControl(nullptr);
    view->SetOnline(FALSE);
    view.reset();
    Pump();
    for (const auto& [address, node] : reg.nodes) EXPECT_TRUE(node->subs.empty());
}

}  // namespace

namespace {

TEST_F(DnConnection, EthernetWordsByTheModulesAndThePagesWordSwap) {
    const Address recv = Addr({0x506F, 0x5169, 0x21F7}), xmit = Addr({0x506F, 0x5169, 0x21F8});
    const Address swap = Addr({0x506F, 0x5164, 0x220D});
    CByteArray consumed{0x01, 0x02, 0x03, 0x04}, produced;
    TqlVariant v;
    v = &consumed;
    reg.Add(recv).attrs[ATTR_cvxValue] = v;
    v = &produced;
    reg.Add(xmit).attrs[ATTR_cvxValue] = v;
    SetValue(swap, 0);
    ZentarEthernet map;  // unbound: a consumed block of 4 words with a 32-bit item in words 1 and 2
    map.GetConsumedList().emplace_back();
    tagModuleBlock& block = map.GetConsumedList().back();
    block.SetWordCount(4);
    block.words[1].type = kModWord32First;
    block.words[2].type = kModWord32Second;
    EthernetConnectionCalcObject view;
    view.SetRegistry(&reg);
    view.SetMap(&map);
    view.Invoke();
    view.SetOnline(TRUE);
    struct Case {
        int module, display;
        const char* hex;
    } cases[] = {{0, 0, "0x02010403"}, {1, 0, "0x04030201"}, {1, 1, "0x02010403"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.hex);
        SetValue(swap, c.module);
        view.SetDisplayWordSwap(c.display);
        FakeList list;
        view.SetListControl(&list);  // each attach builds the rows afresh
        ASSERT_EQ(view.Records(1).size(), 3u);  // Word 0-1, Word 2, Word 3
        EXPECT_EQ(view.Records(1)[0].row->ElementAt(0).GetValue(), "Word 0-1 - ");
        EXPECT_EQ(view.Records(1)[0].row->ElementAt(1).GetValue(), c.hex);
        view.SetListControl(nullptr);
    }
    EXPECT_EQ(view.Root()->ElementAt(0).GetValue(), "Produced");
}

}  // namespace

// ---- the option comms-module view and the packed words' views ----

namespace {

// The comms module's send words: a block of module variables, a block of
// drive parameters that numbers its words on, and a block that starts
// again; the raw data of data block instance 0, high byte first.
TEST_F(DnConnection, CommsModuleWordsAreLabelledByTheirBlocksAndChangeOnlyOnTheGuiThread) {
    reg.registryType = REG_XOL4;
    const Address send = Addr({20580, 20888, 0x9700, 0x2330}), receive = Addr({20580, 20888, 0x9701, 0x2330});
    CByteArray sendBytes{0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B}, receiveBytes;
    TqlVariant v;
    v = &sendBytes;
    reg.Add(send).attrs[ATTR_cvxValue] = v;
    v = &receiveBytes;
    reg.Add(receive).attrs[ATTR_cvxValue] = v;
    reg.variables.vars[5].attrs[ATTR_cvxUserAddr] = "Var.Var5";
    XolProfibus manager(20580);  // unbound: its blocks are set as the slot page edits them
    ModuleList& blocks = manager.Send().blocks;
    blocks.assign(3, tagModuleBlock{});
    blocks[0].caption = "Vireo Parameters";
    blocks[0].SetWordCount(2);
    blocks[0].words[1].type = kModWord32First;
    blocks[0].words[1].handle = 5;
    blocks[0].words[2].type = kModWord32Second;
    blocks[1].caption = "Rk Parameters";
    blocks[1].contentType = 1;
    blocks[1].continueNumbering = 1;
    blocks[1].SetWordCount(1);
    blocks[1].words[1].type = kModWord16;
    blocks[1].words[1].handle = 0;  // the first row of the drive's menu parameters
    blocks[2].contentType = 2;
    blocks[2].SetWordCount(2);
    blocks[2].words[2].type = kModWord16;
    manager.Receive().blocks.clear();

    auto view = std::make_unique<CommModuleConnectionCalcObject>();
    view->SetRegistry(&reg);
    view->SetConfigurationManager(&manager, 20580);
    EXPECT_EQ(view->Invoke(), 1);
    view->SetOnline(FALSE);
    view->SetOnline(TRUE);
    FakeList list;
    view->SetListControl(&list);
    ASSERT_NE(view->Root(), nullptr);
    EXPECT_EQ(view->Root()->ElementAt(0).GetValue(), "Master Send Data");
    ASSERT_NE(view->Root()->GetNext(), nullptr);
    EXPECT_EQ(view->Root()->GetNext()->ElementAt(0).GetValue(), "Master Receive Data");
    const auto& records = view->Records(0);
    ASSERT_EQ(records.size(), 4u);
    const CLibraDB drive;
    char driveRow[200];
    std::snprintf(driveRow, sizeof driveRow, "Word 2 - [%d.%2.2d] %s", drive.GetMenu(0), drive.GetParm(0),
                  drive.GetName(0));
    // Blocks 0 and 1 number on (words 0-1, then 2); block 2 starts again and
    // names its words by their place in the block.
    const std::vector<std::string> texts = {"Word 0-1 - Var.Var5", driveRow, "Word 0", "Word 1"};
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(records[i].row->ElementAt(0).GetValue(), texts[i]) << i;
    TqlNode<>* firstBlock = view->Root()->GetChild();
    ASSERT_NE(firstBlock, nullptr);
    EXPECT_EQ(firstBlock->ElementAt(0).GetValue(), "Vireo Parameters");
    ASSERT_NE(firstBlock->GetNext(), nullptr);
    ASSERT_NE(firstBlock->GetNext()->GetNext(), nullptr);
    EXPECT_EQ(firstBlock->GetNext()->GetNext()->ElementAt(0).GetValue(), "Block #2");
    // The bytes 01 02 03 04 are one 32-bit word, high byte first, no swap;
    // the data ends before the last word, which keeps its text.
    EXPECT_EQ(records[0].row->ElementAt(1).GetValue(), "0x01020304");
    EXPECT_EQ(records[1].row->ElementAt(1).GetValue(), "0x0A0B");
    EXPECT_EQ(records[1].row->ElementAt(2).GetValue(), "2571");
    EXPECT_EQ(records[3].row->ElementAt(1).GetValue(), "0x0000");

    // A change on the registry's thread reaches the rows when the GUI thread runs.
    std::thread([&] {
        sendBytes = {0x01, 0x02, 0x03, 0x04, 0x0A, 0x0B, 0x00, 0x07, 0x80, 0x01};
        TqlVariant changed;
        changed = &sendBytes;
        reg.Add(send).Set(nullptr, ATTR_cvxValue, changed);
    }).join();
    EXPECT_EQ(records[2].row->ElementAt(1).GetValue(), "0x0000") << "not before the GUI thread runs";
    Pump();
    EXPECT_EQ(view->Records(0)[2].row->ElementAt(1).GetValue(), "0x0007");
    EXPECT_EQ(view->Records(0)[3].row->ElementAt(1).GetValue(), "0x8001");

    // Going offline with a change queued, then destruction, leave nothing subscribed.
    std::thread([&] {
        TqlVariant changed;
        changed = &sendBytes;
        reg.Add(send).Set(nullptr, ATTR_cvxValue, changed);
    }).join();
    view->SwitchOnline(FALSE, nullptr);
    view.reset();
    Pump();
    for (const auto& [address, node] : reg.nodes) EXPECT_TRUE(node->subs.empty());

    // Another object than a slot's: no publishers, no rows.
    CommModuleConnectionCalcObject elsewhere;
    elsewhere.SetRegistry(&reg);
    elsewhere.SetConfigurationManager(&manager, 20579);
    EXPECT_EQ(elsewhere.Invoke(), 0);
    elsewhere.SwitchOnline(TRUE, &list);
    EXPECT_FALSE(elsewhere.IsOnline());
    EXPECT_EQ(elsewhere.Root(), nullptr);
    elsewhere.SwitchOnline(FALSE, nullptr);
}

// Word n of the packed words shows "Value" of word instance n: Hex, Dec and
// each bit in the Binary column of its bit row.
TEST_F(DnConnection, PackedWordsShowEachWordAndItsBitsFromTheGuiThread) {
    reg.variables.vars[9].attrs[ATTR_cvxUserAddr] = "Bit.Bit9";
    KorBitPack pack;  // unbound: two control words and one status word
    pack.SetWordCount(KorBitPack::kControlWords, 2, FALSE);
    pack.SetWordCount(KorBitPack::kStatusWords, 1, FALSE);
    pack.GetControlWords().front().words[1].bits[3].handle = 9;
    auto word = [](RegistryIdType object, RegistryIdType instance) {
        return Addr({KorBitPack::kObject, object, instance, 0x219B});
    };
    SetValue(word(KorBitPack::kControl, 0xAB00), 0x8001);
    SetValue(word(KorBitPack::kControl, 0xAB01), 0);
    SetValue(word(KorBitPack::kStatus, 0xAA00), 0x0010);

    auto control = std::make_unique<ControlWordConnectionCalcObject>();
    control->SetRegistry(&reg);
    control->SetBitPack(&pack);
    control->Invoke();
    control->SwitchOnline(TRUE, nullptr);
    FakeList list;
    control->SetListControl(&list);
    ASSERT_NE(control->Root(), nullptr);
    EXPECT_EQ(control->Root()->ElementAt(0).GetValue(), "Packed Bits Control Words");
    ASSERT_EQ(control->Records(0).size(), 2u);
    TqlNode<>* w0 = control->Records(0)[0].row;
    EXPECT_EQ(w0->ElementAt(0).GetValue(), "Word 0");
    EXPECT_EQ(w0->ElementAt(2).GetValue(), "0x8001");
    EXPECT_EQ(w0->ElementAt(3).GetValue(), "32769");
    std::vector<std::string> bits, names;
    for (TqlNode<>* b = w0->GetChild(); b; b = b->GetNext()) {
        bits.push_back(b->ElementAt(1).GetValue());
        names.push_back(b->ElementAt(0).GetValue());
    }
    ASSERT_EQ(bits.size(), 16u);
    EXPECT_EQ(bits[0], "1");
    EXPECT_EQ(bits[1], "0");
    EXPECT_EQ(bits[15], "1");
    EXPECT_EQ(names[3], "Bit 3 - Bit.Bit9");
    EXPECT_EQ(names[4], "Bit 4 - NA");
    EXPECT_EQ(control->Records(0)[1].row->ElementAt(0).GetValue(), "Word 1");

    // Word 1 changes on the registry's thread; the rows follow on the GUI thread.
    std::thread([&] { SetValue(word(KorBitPack::kControl, 0xAB01), 0x0002); }).join();
    TqlNode<>* w1 = control->Records(0)[1].row;
    EXPECT_EQ(w1->ElementAt(2).GetValue(), "0x0000");
    Pump();
    EXPECT_EQ(w1->ElementAt(2).GetValue(), "0x0002");
    EXPECT_EQ(w1->GetChild()->GetNext()->ElementAt(1).GetValue(), "1");
    std::thread([&] { SetValue(word(KorBitPack::kControl, 0xAB00), 0); }).join();
    control->SwitchOnline(FALSE, nullptr);
    control.reset();
    Pump();

    StatusWordConnectionCalcObject status;
    status.SetRegistry(&reg);
    status.SetBitPack(&pack);
    status.SwitchOnline(TRUE, &list);
    ASSERT_NE(status.Root(), nullptr);
    EXPECT_EQ(status.Root()->ElementAt(0).GetValue(), "Packed Bits Status Words");
    ASSERT_EQ(status.Records(0).size(), 1u);
    EXPECT_EQ(status.Records(0)[0].row->ElementAt(2).GetValue(), "0x0010");
    status.SwitchOnline(FALSE, nullptr);
    for (const auto& [address, node] : reg.nodes) EXPECT_TRUE(node->subs.empty());
}

}  // namespace
