// Every thread of a document at once, against the simulated device: the
// registry thread polls the parameters a page shows (and, as the device's
// selector lines go up and down, creates and deletes the selection instances
// the page is bound to), the stream thread reads drive parameters through
// the CMP channel for another page, the communications server's tick thread
// drives its engine (over TCP the server also reads the drive over the serial
// line), and the GUI thread runs a Qt event loop: a page of message windows
// and a real page control bound to a selection, each reading on every change
// message, and direct reads and writes of the page (of selections the
// registry thread may delete while the command waits). The connection is
// dropped by the device (over TCP the connection closes, over RTU the device
// falls silent) and then closed by the user while all of it runs. Bounded in
// time; it must end with every thread stopped, every read answered by its own
// parameter and nothing reached after it was deleted.
#include "../platform/qt_app.h"
#include "RegistryFixture.h"
#include "RegistryLink.h"
#include "commhub/CKernel.h"
#include "commhub/CommChannel.h"
#include "commhub/CommCodes.h"
#include "commhub/CommMessages.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/MsgItem.h"
#include "corelib/IPublisherHold.h"
#include "corelib/RegistryMessages.h"
#include "datacell/UInt16.h"
#include "platform/gui/msgloop.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"
#include "viewkit/CoSvcStaticCtrl.h"
#include "zentar/cKor3Stream.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QLabel>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <string>
#include <vector>

namespace {

using Address = std::array<RegistryIdType, MAX_REGISTRY_DEPTH>;
constexpr RegistryIdType kSelector = 0x500C, kLinesUsed = 0x2546, kSelection = 0x2094;
const Address kLines = {kSelector, kLinesUsed};
const Address kDecimal = {0x5001, 0x2018};
const Address kLength = {0x5001, 0x2017};
Address SelectionOf(int n) { return {kSelector, static_cast<RegistryIdType>(0xB000 + n), kSelection}; }

std::string Path(const Address& a) {
    std::string ids;
    for (RegistryIdType id : a)
        if (id) ids += (ids.empty() ? "" : ",") + std::to_string(id);
    return ids;
}

// A page as the registry sees it: a window on this thread bound to polled
// parameters, holding each publisher while bound and reading it again on
// every change message, as a control does. A closed binding is made again
// once its node is back.
class Page {
public:
    Page(CoRegistry& reg, std::vector<Address> shown) : m_reg(reg), m_shown(std::move(shown)) {
        for (size_t i = 0; i < m_shown.size(); ++i) Bind(i);
    }
    ~Page() {
        for (size_t i = 0; i < m_shown.size(); ++i) Unbind(i);
    }
    void Rebind() {
        for (size_t i = 0; i < m_shown.size(); ++i)
            if (!m_bound.count(i)) Bind(i);
    }
    int reads = 0, failedReads = 0, closes = 0;

private:
    struct Binding {
        IDataPublisher* publisher;
        IPublisherHold* hold;
    };
    void Bind(size_t i) {
        IDataPublisher* publisher = nullptr;
        if (FAILED(m_reg.GetPublisher(m_shown[i].data(), publisher)) || !publisher) return;
        void* hold = nullptr;
        if (FAILED(publisher->QueryInterface(IID_IPublisherHold, &hold)) || !hold) return;
        static_cast<IPublisherHold*>(hold)->Hold();
        // The node may have gone between the two calls: then the hold is let go.
        if (FAILED(publisher->Subscribe(m_wnd.Handle(), ATTR_cvxValue, 1, static_cast<ULONG>(i)))) {
            static_cast<IPublisherHold*>(hold)->Let();
            return;
        }
        m_bound[i] = {publisher, static_cast<IPublisherHold*>(hold)};
    }
    void Unbind(size_t i) {
        auto it = m_bound.find(i);
        if (it == m_bound.end()) return;
        it->second.publisher->Unsubscribe(m_wnd.Handle(), ATTR_cvxValue);
        it->second.hold->Let();
        m_bound.erase(it);
    }
    LRESULT OnMessage(UINT msg, WPARAM, LPARAM cookie) {
        auto it = m_bound.find(static_cast<size_t>(cookie));
        if (it == m_bound.end()) return 0;
        if (msg == CoRegistryAttributeChangedMsg()) {
            TqlVariant v;
            ++(SUCCEEDED(it->second.publisher->GetAttribute(m_wnd.Handle(), ATTR_cvxValue, v)) ? reads : failedReads);
        } else if (msg == CoRegistryCloseAttributeMsg()) {
            ++closes;
            it->second.hold->Let();
            m_bound.erase(it);
        }
        return 0;
    }

    CoRegistry& m_reg;
    std::vector<Address> m_shown;
    std::map<size_t, Binding> m_bound;
    plat::FunctionWindow m_wnd{[this](UINT m, WPARAM w, LPARAM l) { return OnMessage(m, w, l); }};
};

// A real page control: a static text of a page widget bound to a selection,
// bound again once the registry thread made the selection anew. The control
// lets go of its binding when the node's close message arrives.
class ShownSelection {
public:
    ShownSelection(CoRegistry& reg, const Address& shown) : m_reg(reg), m_shown(shown) {
        auto* label = new QLabel(&m_page);
        label->setProperty("ctrlId", 2001);
        m_page.show();
        EXPECT_EQ(m_vk->AttachControl(&m_page, 2001), S_OK);
        Rebind();
    }
    ~ShownSelection() { m_vk->UnattachWindow(); }
    void Rebind() {
        if (m_ctrl.GetPublisher()) return;
        IDataPublisher* publisher = nullptr;
        if (FAILED(m_reg.GetPublisher(m_shown.data(), publisher)) || !publisher) return;
        if (m_vk->SetDataSource(publisher, ATTR_cvxValue) == S_OK) ++binds;
    }
    int binds = 0;

private:
    CoRegistry& m_reg;
    Address m_shown;
    QWidget m_page;
    CoSvcStaticCtrl m_ctrl;
    IViewkit* m_vk = m_ctrl.GetViewkitInterface();
};

// A client of the communications server reading one drive parameter (a
// holding register) again and again through the server's tick.
class KernelReader {
public:
    KernelReader() {
        m_channel = new CommChannel("Modbus");
        m_channel->SetClientWnd(m_wnd.Handle());
    }
    ~KernelReader() { m_channel->DestroyWindow(); }
    bool Connect() { return m_channel->Connect({1}, nullptr, FALSE) == CS_CONNECTED; }
    // Asks again once the last answer came.
    void Read(int reg) {
        if (m_pending) return;
        auto* item = new MsgItem;
        item->SetCommand(MSG_READ);
        item->SetId(++m_id);
        uint16_t zero = 0;
        item->SetAtom(std::make_unique<UInt16>(1, &zero));
        item->SetPDI(std::make_unique<ModbusDataItem>("", reg, 1, FG_HOLDING_REGISTER));
        m_pending = m_channel->OnRequest(item) != FALSE;
    }
    int answered = 0, wrong = 0;
    int expected = 0;

private:
    LRESULT OnMessage(UINT msg, LPARAM l) {
        if (msg != Qd_CC_EVENT) return 0;
        std::unique_ptr<MsgItem> item(reinterpret_cast<MsgItem*>(l));
        m_pending = false;
        if (item->GetStatus() == ER_OK)
            ++(static_cast<UInt16*>(item->GetAtom())->GetData(0) == expected ? answered : wrong);
        return 1;
    }
    CommChannel* m_channel = nullptr;
    bool m_pending = false;
    DWORD m_id = 0;
    plat::FunctionWindow m_wnd{[this](UINT m, WPARAM, LPARAM l) { return OnMessage(m, l); }};
};

class ThreadsStress : public testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        TestApp();
        // Window messages of this thread arrive through the Qt event loop, as in the program.
        static const bool delivered = (plat::InstallQtMessageDelivery(), true);
        (void)delivered;
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ini.Set("General", "POLL_RATE", "20");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":6,"param":1,"value":4321})"));
        Store(kLines, "00000002");
        Store(kDecimal, "0003");
        Store(kLength, "00000004");
        for (int n = 0; n < 4; ++n) Store(SelectionOf(n), "00000001");
        reg = MakeRegistry(REG_KOR3, 28);
        OpenLimits(*reg, kDecimal.data());
        OpenLimits(*reg, kLength.data());
        TqlVariant two(2L);
        ASSERT_EQ(reg->SetAttribute(kLines.data(), ATTR_cvxValue, two), S_OK);
        for (int n = 0; n < 4; ++n) OpenLimits(*reg, SelectionOf(n).data());
    }
    void Store(const Address& a, const std::string& hex) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + Path(a) + R"(],"value":")" + hex + "\"}"));
    }

    dltest::IniEnv ini;
    SimDevice sim;
    std::unique_ptr<CoRegistry> reg;
};

TEST_P(ThreadsStress, PollingReadsAPageAndADisconnectTogether) {
    auto stream = cBaseStream::BeginThread<cKor3Stream>(std::make_unique<dltest::TestTransport>(), DWORD{2000});
    stream->m_pRegistryIO = RegistryLinkOf(*reg);
    const int opened = GetParam() == Link::Tcp ? stream->OpenTcp(1, "127.0.0.1", TRUE)
                                               : stream->OpenSerial(1, 7, 38400, TRUE);
    ASSERT_EQ(opened, 0) << stream->GetLastStatusText();
    ASSERT_TRUE(stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    RegistryLinkOf(*reg)->SetStreamIO(stream->GetStreamIO());
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);

    std::vector<Address> shown = {kLines, kDecimal, kLength};
    for (int n = 0; n < 4; ++n) shown.push_back(SelectionOf(n));
    auto page = std::make_unique<Page>(*reg, shown);
    reg->SuspendPolling(0, "Release polling");

    // Another page reads drive parameters on its own thread, two in turn:
    // each answer must be its own parameter's.
    std::atomic<bool> stop{false};
    std::atomic<int> cmpAnswered{0};
    auto reader = std::async(std::launch::async, [&] {
        int wrong = 0;
        ICmp* cmp = stream->GetICmp();
        for (int i = 0; !stop.load(); ++i) {
            int type = 0, value = 0;
            const bool first = i % 2 == 0;
            if (cmp->ReadParameter(first ? 11 : 6, first ? 29 : 1, &type, &value) == S_OK) {
                ++cmpAnswered;
                if (value != (first ? 106 : 4321)) ++wrong;
            }
        }
        return wrong;
    });

    // The communications server ticks on this thread, posted by its own
    // thread; over TCP it also reads the drive over the serial line.
    auto kernel = std::make_unique<CKernel>();
    ASSERT_TRUE(kernel->Initiate());
    std::unique_ptr<KernelReader> server;
    if (GetParam() == Link::Tcp) {
        ini.Set("Commhub", "ExtraPacketTimeout", "2000");
        server = std::make_unique<KernelReader>();
        server->expected = 4321;
        ASSERT_TRUE(server->Connect());
    }
    // A real control of a page shows the last selection.
    auto control = std::make_unique<ShownSelection>(*reg, SelectionOf(3));

    // The page runs here in a Qt event loop: messages are handled, the
    // selector's lines go up and down, then the device drops the connection
    // (TCP) and at last the user closes it, while everything else goes on.
    const int phase = 1500;
    int lines = 2, toggles = 0, downs = 0, directs = 0, directsAnswered = 0;
    // Direct commands wait briefly: the device goes silent over RTU.
    ini.Set("Commhub", "DirectReadTimeout", "3000");
    QEventLoop loop;
    // Now and then a direct command of the page: a selection that may go
    // while the command waits, or a write of a parameter that stays. A timer
    // that comes while a command waits finds the registry busy.
    int stage = 0, flipsInStage = 0;
    QTimer direct;
    // In the first phase, now and then a write that gives up while the device
    // answers late, then a write of another value that must reach the
    // device: the first one's late reply must not pass for the second's.
    int lateWrites = 0, lateLanded = 0;
    std::vector<std::string> lateLost;
    QObject::connect(&direct, &QTimer::timeout, [&] {
        if (stage == 0 && directs % 5 == 4) {
            ++directs;
            sim.Cmd(R"({"cmd":"fault","kind":"delay","ms":500,"fn":90,"count":1})");
            ini.Set("Commhub", "DirectReadTimeout", "60");
            TqlVariant first(static_cast<unsigned short>(40 + lateWrites % 10));
            reg->_WriteDirect(kDecimal.data(), first, 1);
            ini.Set("Commhub", "DirectReadTimeout", "3000");
            const unsigned second = 60 + static_cast<unsigned>(lateWrites % 10);
            TqlVariant value(static_cast<unsigned short>(second));
            ++lateWrites;
            if (reg->_WriteDirect(kDecimal.data(), value, 1) != S_OK) return;
            char hex[8];
            std::snprintf(hex, sizeof hex, "%04x", second);
            const std::string held = sim.Command(R"({"cmd":"regdev_get","path":[)" + Path(kDecimal) + "]}");
            if (held.find(std::string("\"") + hex + "\"") != std::string::npos) ++lateLanded;
            else lateLost.push_back(std::string(hex) + " answered, the device holds " + held);
            return;
        }
        TqlVariant v(static_cast<unsigned short>(3));
        const HRESULT hr = directs % 3 == 2 ? reg->_WriteDirect(kDecimal.data(), v, 1)
                                            : reg->_ReadDirect(SelectionOf(directs % 4).data(), v,
                                                               CoRegistry::ONLINE_CVX_VALUE, 1, 0);
        ++directs;
        if (hr == S_OK) ++directsAnswered;
    });
    // The selector's lines flip once the registry has seen the device's last
    // count, so that every flip is polled: going down deletes selections the
    // pages show, going up makes them anew and the pages bind again. They go
    // down again only once the control was bound to the selection made anew:
    // its close message may still be on its way when the lines go up, and a
    // quick flip down would delete the new selection before it could bind. The
    // TCP connection is dropped once the first phase saw three flips (the
    // stream connects again); the serial device falls silent for the last
    // phase.
    QElapsedTimer since;
    since.start();
    QTimer step;
    QObject::connect(&step, &QTimer::timeout, [&] {
        page->Rebind();
        control->Rebind();
        TqlVariant seen;
        if (stage < 2 && reg->GetAttribute(kLines.data(), ATTR_cvxValue, seen) == S_OK &&
            static_cast<long>(seen) == lines && (lines == 1 || control->binds > downs)) {
            if (lines == 2) ++downs;
            lines = lines == 2 ? 1 : 2;
            Store(kLines, lines == 2 ? "00000002" : "00000001");
            ++toggles;
            ++flipsInStage;
        }
        if (since.elapsed() > 120000) {
            ADD_FAILURE() << "stage " << stage << " saw " << flipsInStage << " flips of the lines, the control bound " << control->binds << " times, " << lateLanded
                          << " of " << lateWrites << " late writes landed";
            loop.quit();
            return;
        }
        // The first phase also lasts until a write after a late one landed:
        // on a loaded machine its three flips may come before the fifth
        // direct command that makes the late one.
        if (since.elapsed() < phase || (stage == 0 && (flipsInStage < 3 || lateLanded == 0))) return;
        if (stage == 0 && GetParam() == Link::Tcp) sim.Cmd(R"({"cmd":"drop"})");
        if (stage == 1 && GetParam() == Link::Rtu) sim.Cmd(R"({"cmd":"fault","kind":"drop","count":-1})");
        if (stage == 2) loop.quit();
        ++stage;
        flipsInStage = 0;
        since.restart();
    });
    QTimer serverRead;
    QObject::connect(&serverRead, &QTimer::timeout, [&] {
        if (server) server->Read(601);  // the drive's 6.01 at register 600
    });
    direct.start(100);
    step.start(50);
    serverRead.start(50);
    loop.exec();
    direct.stop();
    step.stop();
    serverRead.stop();
    const int answeredBeforeClose = cmpAnswered.load();
    // The user disconnects while the threads still run.
    reg->_SetOnlineStatus(0);
    stream->CloseStream();
    EXPECT_FALSE(stream->m_pTransport->IsConnected());
    stop = true;
    if (reader.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
        ADD_FAILURE() << "a parameter read never ended after the disconnect";
        std::_Exit(1);
    }
    EXPECT_EQ(reader.get(), 0) << "a read was answered with another parameter's value";
    plat::PumpMessages();
    sim.Cmd(R"({"cmd":"clear_faults"})");
    EXPECT_GT(answeredBeforeClose, 0);
    EXPECT_GT(directsAnswered, 0);
    EXPECT_GT(lateLanded, 0) << lateWrites << " late writes";
    for (const std::string& lost : lateLost) ADD_FAILURE() << "a write answered S_OK never reached the device: " << lost;
    EXPECT_GT(page->reads, 0);
    EXPECT_GE(toggles, 3);
    EXPECT_GT(page->closes, 0);  // the registry thread deleted selections the page showed
    EXPECT_GT(control->binds, 1);  // the control's selection went and came back
    if (server) {
        EXPECT_GT(server->answered, 0);
        EXPECT_EQ(server->wrong, 0) << "the server's read was answered with another value";
    }
    server.reset();
    kernel.reset();
    control.reset();
    page.reset();
    RegistryLinkOf(*reg)->SetStreamIO(nullptr);
    stream->EndThread();
    stream.reset();
    reg.reset();
}

INSTANTIATE_TEST_SUITE_P(Links, ThreadsStress, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
