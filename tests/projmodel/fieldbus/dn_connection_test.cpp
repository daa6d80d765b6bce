// The DeviceNet connection view and the Profibus online data view over a
// small registry. The connection view: the rows and their
// state texts, the network and module lights by status, the connection
// lights by state, offline lights, and changes made on another thread that
// reach the rows and lights only when the GUI thread runs; going offline
// and destruction while changes are queued leave nothing behind.
#include "projmodel/fieldbus/DnConnectionCalcObject.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"
#include "projmodel/fieldbus/ModuleWordsView.h"
#include "viewkit/ITreeList.h"
#include "tests/corelib/FakeRegistry.h"
#include "tests/viewkit/FakeLed.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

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
    void Set(const Address& a, long v) {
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
    Set(swap, 0);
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
        Set(swap, c.module);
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
