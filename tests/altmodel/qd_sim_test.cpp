// The register-mapped families' container end to end: a Vyx-B registry
// online to the simulated register-mapped drive (unit 2) through the
// register-mapped stream, the project tree built and shown, the setup page
// shown from the tree and bound through the family's control table, and
// the project report printed to PDF and read back with pdftotext: the
// status snapshot holds the values the drive gave and marks those it did
// not give. A value changed online keeps its place against the polls until
// the update sends it. The faults page keeps its counts, log and power-up
// counters live while it is shown.
#include "QdOpen.h"
#include "QdShot.h"
#include "altmodel/CUAppQd.h"
#include "altmodel/pages/vmQdDeviceNet.h"
#include "altmodel/pages/vmQdFaults.h"
#include "altmodel/pages/vmQdJog.h"
#include "appframe/PrintJob.h"
#include "corelib/COleException.h"
#include "platform/gui/CDC.h"
#include "platform/gui/msgbox.h"
#include "projmodel/BaseViewManager.h"
#include "projmodel/CPrintOptionsDlg.h"
#include "projmodel/PressAndHold.h"
#include "registry/RegNode.h"
#include "tests/appframe/PrintedText.h"
#include "tests/platform/modal.h"
#include "tests/projmodel/UAppFixture.h"
#include "tests/registry/RegistryFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"
#include "viewkit/IViewkit.h"
#include "zentar/cQdStream.h"

#include <QAbstractButton>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QTest>
#include <QPainter>

#include <QPrinter>

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr RegistryIdType kBusVoltage[2] = {0x509B, 0x21D2};  // AxisStatus.BusVoltage

// A register-mapped registry online to the simulated drive (unit 2) over
// Modbus TCP, with its project view.
class QdSimBase : public ::testing::Test {
protected:
    // Connects a registry of the type and revision; prepare gives its items
    // the drive's registers before it goes online. The drive's replies get
    // two seconds on a loaded machine unless a case says otherwise.
    void Connect(RegTypeEnum type, int rev, const std::function<void(CoRegistry&)>& prepare,
                 const char* replyMs = "2000") {
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), 500);
        ini.Set("Commhub", "DirectReadTimeout", replyMs);
        conn.reg = MakeRegistry(type, rev);
        prepare(*conn.reg);
        ASSERT_FALSE(HasFatalFailure());
        conn.Open(Link::Tcp, 2, false);
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_EQ(uapp.Initialize(conn.reg->GetRegistryInterface(), &pv.tree, &pv.view, module.get()), 1);
    }
    void TearDown() override {
        uapp.ShutDown();
        conn.Close();
    }
    // Runs the view's ticks until done.
    bool Until(const std::function<bool()>& done) { return vkt::PumpUntil(done); }
    // Holding registers of the drive.
    std::vector<int> Holding(int address, int count) { return sim.RegisterMap("holding", address, count); }

    uapptest::ProjectView pv;
    std::shared_ptr<plat::ResModule> module = plat::ResModule::Load("QdRZ");
    dltest::IniEnv ini;
    SimDevice sim;
    RecordingSubscriber polls;  // outlives the registry it subscribes to
    SimConnection<cQdStream> conn;
    CUAppQd uapp;
};

class QdSim : public QdSimBase {
protected:
    void SetUp() override {
        Connect(REG_VYXB, 28, [this](CoRegistry& reg) {
            // The drive keeps its bus voltage in holding registers 40 and 41.
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0,480]})"));
            RegNode* node = reg.GetRegNode(Addr{kBusVoltage[0], kBusVoltage[1]});
            ASSERT_NE(node, nullptr);
            node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + 40));
            // Its segment display is at a register the drive does not have.
            reg.GetRegNode(Addr{0x509B, 0x2109})->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + 250));
            reg.GetRegNode(Addr{0x50A9, 0x2339})->SetAttribute(ATTR_cvxValue, TqlVariant("Axis S"));
        }, "1000");  // the report waits this long for each value the drive does not give
    }
};

TEST_F(QdSim, TheProjectOnlineToTheDriveShowsItsTreeAndPagesAndPrintsItsReport) {
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
    const std::vector<std::string> rows = pv.Rows();
    const std::vector<std::string> expected = {"Axis S", "Status", "Graph", "Setup", "Motor", "Position", "Velocity",
                                               "Ramps", "Torque", "Tuning", "Shunt", "Teach", "Faults", "I/O",
                                               "Digital Inputs", "Digital Outputs", "Analog Input", "Analog Outputs"};
    EXPECT_EQ(rows, expected);

    // The setup page from the tree, its controls bound through the family's table.
    UAppNodeBase* setup = uapp.GetUappRoot()->FindNode(UAppNodeBase::idSetup);
    ASSERT_NE(setup, nullptr);
    pv.Click(setup);
    ASSERT_TRUE(Until([&] { return uapp.GetBvmCurrent() && uapp.GetBvmCurrent()->IsDialogLoaded(); }));
    EXPECT_EQ(uapp.GetBvmCurrent()->GetuiDialog(), 4442u);
    EXPECT_NE(uapp.GetControlTable().GetRegistryAddress(47904), nullptr);  // Setup.AxisName
    qdtest::Shot(&pv.frame, "qd_sim_setup");

    // The report: setup sections only; the status snapshot is read afresh.
    const std::string pdf = QDir::tempPath().toStdString() + "/altmodel_sim_report_" + std::to_string(getpid()) + ".pdf";
    {
        PdfPrintJob printed(pdf);
        PrintJob& job = *printed.job;
        OnModal([](QWidget* dlg) {
            Click(dlg, CPrintOptionsDlg::kClearAll);
            Click(dlg, CPrintOptionsDlg::kSetup);
            Click(dlg, IDOK);
        });
        ASSERT_EQ(uapp.Print(&job), 1);
        printed.Finish();
    }
    const std::string text = PdfText(pdf);
    std::remove(pdf.c_str());
    for (const char* present : {"Vyx-B Drive", "Filename", "Status", "Setup", "Faults", "n/a"})
        EXPECT_NE(text.find(present), std::string::npos) << present << "\n" << text;
    EXPECT_EQ(text.find("Digital Inputs"), std::string::npos);  // the I/O sections were not chosen
    // The bus voltage the drive gave is printed, not marked.
    std::string busLine;
    for (size_t at = 0, end; at < text.size(); at = end + 1) {
        end = text.find('\n', at);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(at, end - at);
        if (line.find("480") != std::string::npos || line.find("48.0") != std::string::npos) busLine = line;
    }
    EXPECT_FALSE(busLine.empty()) << text;
    EXPECT_EQ(busLine.find("n/a"), std::string::npos) << busLine;
}

// Online to the drive, its own readings are shown read-only: typed keys
// reach neither the field nor the project. A setting's field takes the
// typed value into the project.
TEST_F(QdSim, OnlineTheDrivesReadingsRefuseTypingWhileASettingTakesIt) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    // The drive's shunt power reading, in holding registers 1565 and 1566.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":1565,"values":[0,37]})"));
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
    conn.reg->GetRegistryInterface()->InvokeAllCalcs();  // the document's release of polling
    auto number = [&](const RegistryIdType* at) {
        TqlVariant v;
        conn.reg->GetRegistryInterface()->GetAttribute(at, ATTR_cvxValue, v);
        try {
            return static_cast<long>(v);
        } catch (const COleException&) {
            return -1L;
        }
    };
    const RegistryIdType bus[] = {kBusVoltage[0], kBusVoltage[1], 0, 0, 0};
    const RegistryIdType shunt[] = {20635, 8456, 0, 0, 0};
    RegistryIdType stopDecel[] = {20654, 0x204B, 0, 0, 0};  // VelocityGroup.StopDecel
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idStatus)), nullptr);
    const struct {
        const char* what;
        UINT id;
        const RegistryIdType* address;
        long raw;  // what the drive holds
    } readings[] = {{"bus voltage", 47138, bus, 480}, {"shunt power", 47152, shunt, 37}};
    for (const auto& r : readings) {
        SCOPED_TRACE(r.what);
        QLineEdit* field = qdtest::ShownField(pv, r.id);
        ASSERT_NE(field, nullptr);
        EXPECT_TRUE(field->isReadOnly());
        // The page's polls bring the drive's reading to the project and the
        // field first: one arriving while the keys are typed is no typed change.
        TqlVariant lsb;
        const bool scaled = conn.reg->GetRegistryInterface()->GetAttribute(r.address, ATTR_LSBDigits, lsb) == S_OK;
        double scale = 1;
        for (long d = scaled ? static_cast<long>(lsb) : 0; d > 0; --d) scale *= 10;
        ASSERT_TRUE(Until([&] {
            bool ok = false;
            const double shown = field->text().toDouble(&ok);
            return number(r.address) == r.raw && ok && std::abs(shown * scale - static_cast<double>(r.raw)) < 0.5;
        })) << number(r.address) << " shown as " << field->text().toStdString();
        const QString shown = field->text();
        const long held = number(r.address);
        qdtest::TypeOver(field, "7");
        EXPECT_EQ(field->text(), shown);
        EXPECT_EQ(number(r.address), held);
    }

    TqlVariant zero(0L);
    ASSERT_EQ(conn.reg->GetRegistryInterface()->SetAttribute(stopDecel, ATTR_cvxValue, zero), S_OK);
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idAcceleration)), nullptr);
    QLineEdit* decel = qdtest::ShownField(pv, 48093);
    ASSERT_NE(decel, nullptr);
    EXPECT_FALSE(decel->isReadOnly());
    TqlVariant digits;
    ASSERT_EQ(conn.reg->GetRegistryInterface()->GetAttribute(stopDecel, ATTR_LSBDigits, digits), S_OK);
    long scaled = 7;
    for (int d = static_cast<int>(static_cast<long>(digits)); d > 0; --d) scaled *= 10;
    qdtest::TypeOver(decel, "7");
    EXPECT_EQ(decel->text(), "7");
    EXPECT_EQ(number(stopDecel), scaled);
}

// The status page shown online keeps the drive's readings live: the bus
// voltage the drive holds reaches the page's field, and so does a value the
// drive changes while the page is shown; once the page is left it is no
// longer polled.
TEST_F(QdSim, TheStatusPageShowsTheDrivesBusVoltageAsItChanges) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
    IRegistry* registry = conn.reg->GetRegistryInterface();
    registry->InvokeAllCalcs();  // the document's release of polling
    const RegistryIdType bus[] = {kBusVoltage[0], kBusVoltage[1], 0, 0, 0};
    TqlVariant digits;
    const int lsb = registry->GetAttribute(bus, ATTR_LSBDigits, digits) == S_OK ? static_cast<long>(digits) : 0;
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idStatus)), nullptr);
    QLineEdit* field = qdtest::ShownField(pv, 47138);
    ASSERT_NE(field, nullptr);
    // The field shows the drive's raw value scaled by its digits.
    auto shows = [&](long raw) {
        double scale = 1;
        for (int d = 0; d < lsb; ++d) scale *= 10;
        bool ok = false;
        const double shown = field->text().toDouble(&ok);
        return ok && std::abs(shown * scale - static_cast<double>(raw)) < 0.5;
    };
    EXPECT_TRUE(Until([&] { return shows(480); })) << field->text().toStdString();
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0,523]})"));
    EXPECT_TRUE(Until([&] { return shows(523); })) << field->text().toStdString();
    // Left for another page, the reading is no longer polled.
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idSetup)), nullptr);
    auto guard = conn.reg->Lock();
    EXPECT_EQ(conn.reg->GetRegNode(Addr{kBusVoltage[0], kBusVoltage[1]})->GetPollCount(), 0);
}

// A value changed while online and not yet sent stays as the user set it:
// the reply of a poll read that was out when it changed does not take it
// back; the update sends it, and the polls then read it from the drive.
TEST_F(QdSim, APollDoesNotTakeBackAValueChangedOnlineBeforeItIsSent) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
    RegistryIdType at[] = {kBusVoltage[0], kBusVoltage[1], 0};
    IRegistry* registry = conn.reg->GetRegistryInterface();
    IDataPublisher* publisher = nullptr;
    ASSERT_EQ(registry->GetPublisher(at, publisher), S_OK);
    ASSERT_EQ(publisher->Subscribe(&polls, ATTR_cvxValue, 1, 77), S_OK);
    // Polling starts as the document starts it after going online.
    registry->InvokeAllCalcs();
    auto value = [&] {
        TqlVariant v;
        registry->GetAttribute(at, ATTR_cvxValue, v);
        return static_cast<long>(v);
    };
    ASSERT_TRUE(Until([&] { return value() == 480; }));
    // The drive answers the next reads late: a poll read is out while the
    // value changes.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"delay","ms":600,"fn":3,"count":2})"));
    RegNode* node = conn.reg->GetRegNode(Addr{kBusVoltage[0], kBusVoltage[1]});
    auto readOut = [&] {
        auto guard = conn.reg->Lock();
        return node->GetCmdPending() == RID_Read;
    };
    ASSERT_TRUE(Until(readOut));
    TqlVariant changed(static_cast<long>(512));
    ASSERT_EQ(registry->SetAttribute(at, ATTR_cvxValue, changed), S_OK);
    ASSERT_EQ(registry->SetUpdateToRam(at, 0), S_OK);
    // The late reply comes in, and the next one; the value stays the user's.
    for (int reply = 0; reply < 2; ++reply) {
        ASSERT_TRUE(Until([&] { return !readOut(); }));
        EXPECT_EQ(value(), 512);
        if (reply == 0) {
            ASSERT_TRUE(Until(readOut));
        }
    }
    EXPECT_EQ(value(), 512);
    EXPECT_EQ(registry->IsUpdateToRamPending(), S_OK);
    // The update writes it between the guard value and 0 in the drive's key
    // register (holding register 50 here); the drive holds it, and the polls
    // read it back.
    conn.reg->GetRegNode(Addr{0x50A9, 0x2383})->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + 50));
    ASSERT_EQ(registry->UpdateModule(), S_OK);
    EXPECT_EQ(Holding(40, 2), (std::vector<int>{0, 512}));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":40,"values":[0,513]})"));
    EXPECT_TRUE(Until([&] { return value() == 513; }));
    publisher->Unsubscribe(&polls, ATTR_cvxValue);
    for (const auto& b : boxes.Shown())
        if (b.text != "No motors are defined in the motor ddf files.") ADD_FAILURE() << b.text;
}

// A Vyx-B drive online with its faults page: while the page is shown the
// registry polls a fault count, the log entry's fault, power-up count and
// time, and the three power-up counters, so each value the drive changes
// reaches the project; once the page is left none of them is polled.
class QdSimFaults : public QdSimBase {
protected:
    struct Item {
        const char* name;
        std::vector<RegistryIdType> address;
        int reg = 0;
        int words = 1;
    };
    void SetUp() override {
        Connect(REG_VYXB, 28, [this](CoRegistry& reg) {
            RegistryIdType fault = 0;
            for (RegistryIdType n = 0; n < 64 && !fault; ++n)
                if (reg.GetRegNode(Addr{0x5019, static_cast<RegistryIdType>(0x9C00 + n), 0x20A2})) fault = 0x9C00 + n;
            ASSERT_NE(fault, 0) << "the project knows a fault";
            if (!reg.GetRegNode(Addr{20500, 0xA400, 8336})) {
                const RegistryIdType log[5] = {20500, 0, 0, 0, 0};
                ASSERT_TRUE(SUCCEEDED(reg.CreateSpecificInstance(log, 0xA4FF, 0)));
            }
            items = {{"fault count", {0x5019, fault, 0x20A2}},
                     {"logged fault", {20500, 0xA400, 8336}},
                     {"logged power-up count", {20500, 0xA400, 8338}},
                     {"logged power-up time", {20500, 0xA400, 8339}},
                     {"power-up time", {0x509B, 0x2093}},
                     {"total power-up time", {0x509B, 0x210C}},
                     {"power-up count", {0x509B, 0x2300}}};
            int next = 200;
            for (Item& item : items) {
                RegNode* node = Node(reg, item);
                ASSERT_NE(node, nullptr) << item.name;
                item.reg = next;
                item.words = node->ReplyDataSize() > 2 ? 2 : 1;
                next += 2;
                node->SetAttribute(ATTR_ModbusAddrStart, TqlVariant(40001 + item.reg));
            }
            ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":200,"values":[)" +
                                std::string("0,0,0,0,0,0,0,0,0,0,0,0,0,0") + "]}"));
        });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
        conn.reg->GetRegistryInterface()->InvokeAllCalcs();  // the document's release of polling
    }
    static RegNode* Node(CoRegistry& reg, const Item& item) {
        Addr a{};
        for (size_t i = 0; i < item.address.size(); ++i) a.ids[i] = item.address[i];
        return reg.GetRegNode(a);
    }
    // The drive holds the value; the project has it once a poll brought it.
    void Give(const Item& item, int value) {
        const std::string words = item.words == 2 ? "0," + std::to_string(value) : std::to_string(value);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":)" + std::to_string(item.reg) +
                            R"(,"values":[)" + words + "]}"));
    }
    // Whether a poll brought the drive's value into the project (as the
    // device value or the project value, as the item is polled).
    bool Has(const Item& item, long value) {
        auto guard = conn.reg->Lock();
        RegNode* node = Node(*conn.reg, item);
        for (AttributeIdEnum a : {ATTR_korValue, ATTR_cvxValue}) {
            TqlVariant v;
            if (!node || !node->GetAttribute(a, v)) continue;
            try {
                if (static_cast<long>(v) == value) return true;
            } catch (...) {
            }
        }
        return false;
    }
    int Polls(const Item& item) {
        auto guard = conn.reg->Lock();
        RegNode* node = Node(*conn.reg, item);
        return node ? node->GetPollCount() : -1;
    }
    plat::ScopedMessageBoxAnswer boxes{IDOK};
    std::vector<Item> items;
};

TEST_F(QdSimFaults, TheShownPagePollsCountsLogAndPowerUpCountersAndStopsWhenLeft) {
    auto* page = dynamic_cast<vmQdFaults*>(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idFaults)));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(Until([&] { return page->IsPolling(); }));
    int value = 1000;
    for (const Item& item : items) {
        SCOPED_TRACE(item.name);
        EXPECT_GT(Polls(item), 0);
        value += 111;
        ASSERT_NO_FATAL_FAILURE(Give(item, value));
        EXPECT_TRUE(Until([&] { return Has(item, value); }));
    }
    qdtest::Shot(&pv.frame, "qd_sim_faults");
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idSetup)), nullptr);
    EXPECT_FALSE(page->IsPolling());
    for (const Item& item : items) EXPECT_EQ(Polls(item), 0) << item.name;
    for (const auto& b : boxes.Shown())
        if (b.text != "No motors are defined in the motor ddf files.") ADD_FAILURE() << b.text;
}

}  // namespace

namespace {

using qdtest::Shot;

// The drive's control panel, which the jog page writes: its opcode and its
// first argument, 32-bit values given holding registers 100-101 and 102-103
// of the drive.
constexpr RegistryIdType kOpcode[2] = {0x509C, 0x2385};
constexpr RegistryIdType kArgument1[2] = {0x509C, 0x2386};
constexpr int kOpcodeRegister = 100;

// An indexer drive (Vyx-I) online to the simulated drive, its jog page
// shown from the project tree.
class QdSimJog : public QdSimBase {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regmap_set","table":"holding","address":100,"values":[0,0,0,0]})"));
        Connect(REG_VYXI, 30, [](CoRegistry& reg) {
            for (const auto* item : {kOpcode, kArgument1}) {
                RegNode* node = reg.GetRegNode(Addr{item[0], item[1]});
                ASSERT_NE(node, nullptr);
                node->SetAttribute(ATTR_ModbusAddrStart,
                                   TqlVariant(40001 + kOpcodeRegister + (item == kArgument1 ? 2 : 0)));
            }
        });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
        page = dynamic_cast<vmQdJog*>(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idJog)));
        ASSERT_NE(page, nullptr);
    }
    QAbstractButton* Button(UINT id) {
        for (QWidget* w : pv.frame.findChildren<QWidget*>())
            if (w->property("ctrlId").toInt() == static_cast<int>(id))
                if (auto* b = w->findChild<QAbstractButton*>()) return b;
        return nullptr;
    }
    // What the drive's control panel holds: the opcode and the argument.
    std::vector<int> Panel() {
        const std::vector<int> r = Holding(kOpcodeRegister, 4);
        if (r.size() != 4) return r;
        return {r[0] << 16 | r[1], r[2] << 16 | r[3]};
    }
    // Presses a jog button and waits for the drive to have taken the start.
    void StartJog(UINT id, int command) {
        QAbstractButton* button = Button(id);
        ASSERT_NE(button, nullptr);
        QTest::mousePress(button, Qt::LeftButton);
        ASSERT_EQ(page->Hold().GetState(), PressAndHold::State::Running);
        EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStart, command}));
    }

    vmQdJog* page = nullptr;
};

// The jog the drive was given stops when the button is let go and when the
// page is left, each stop taken by the drive.
TEST_F(QdSimJog, AJogStartedOnThePageStopsOnButtonUpAndOnPageChange) {
    Shot(&pv.frame, "qd_sim_jog");
    ASSERT_NO_FATAL_FAILURE(StartJog(vmQdJog::kForwardFast, 1));
    QTest::mouseRelease(Button(vmQdJog::kForwardFast), Qt::LeftButton);
    EXPECT_EQ(page->Hold().GetState(), PressAndHold::State::Idle);
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStop, 1}));

    ASSERT_NO_FATAL_FAILURE(StartJog(vmQdJog::kReverse, 2));
    ASSERT_NE(qdtest::ShowNode(pv, uapp, uapp.GetUappRoot()->FindNode(UAppNodeBase::idPosition)), nullptr);
    EXPECT_EQ(page->Hold().GetState(), PressAndHold::State::Idle);
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStop, 2}));
}

// Going offline: the stop cannot reach the drive while the registry is
// offline; the user is told the drive may still move, and the stop is sent
// again until the drive takes it once the registry is back online.
TEST_F(QdSimJog, AJogStartedOnThePageIsStoppedWhenTheDeviceGoesOffline) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    ASSERT_NO_FATAL_FAILURE(StartJog(vmQdJog::kReverseFast, 3));
    ASSERT_EQ(conn.reg->_SetOnlineStatus(0), S_OK);
    ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() != 1; }));
    EXPECT_EQ(page->Hold().GetState(), PressAndHold::State::StopFailed);
    ASSERT_TRUE(Until([&] { return !boxes.Shown().empty(); }));
    EXPECT_NE(boxes.Shown().front().text.find("may still be moving"), std::string::npos);
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStart, 3}));
    ASSERT_EQ(conn.reg->_SetOnlineStatus(1), S_OK);
    ASSERT_TRUE(Until([&] { return page->Hold().GetState() == PressAndHold::State::Idle; }));
    EXPECT_EQ(Panel(), (std::vector<int>{vmQdJog::kOpcodeJogStop, 3}));
    EXPECT_EQ(boxes.Shown().size(), 1u);
}

// Each motion page of the indexer drive opened from the tree while online:
// its own template, its labels, and a picture of it.
TEST_F(QdSimJog, EachMotionPageOpensOnline) {
    const struct {
        const char* caption;
        UINT dialog;
        const char* shot;
    } pages[] = {{"Position", 4409, "qd_sim_position"}, {"Velocity", 4411, "qd_sim_velocity"},
                 {"Ramps", 4410, "qd_sim_ramps"},       {"Torque", 4413, "qd_sim_torque"},
                 {"Teach", 4459, "qd_sim_teach"},       {"Jog", 4405, "qd_sim_jog"}};
    for (const auto& p : pages) {
        SCOPED_TRACE(p.caption);
        BaseViewManager* shown =
            qdtest::ShowNode(pv, uapp, qdtest::FindNode(uapp.GetUappRoot(), qdtest::Captioned(p.caption)));
        ASSERT_NE(shown, nullptr);
        EXPECT_EQ(shown->GetuiDialog(), p.dialog);
        QStringList labels;
        for (QLabel* l : pv.view.GetWindow()->findChildren<QLabel*>())
            if (l->isVisibleTo(&pv.frame) && !l->text().isEmpty()) labels << l->text();
        for (QAbstractButton* b : pv.view.GetWindow()->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(&pv.frame) && !b->text().isEmpty()) labels << b->text();
        EXPECT_FALSE(labels.isEmpty());
        Shot(&pv.frame, p.shot);
    }
}

// An indexer drive with DeviceNet (Vyx-I DN) online to the simulated drive:
// every page of its tree opens on its own template, bound to the online
// registry, with its labels; the DeviceNet page's connection view is live.
class QdSimIndexerDn : public QdSimBase {
protected:
    void SetUp() override {
        Connect(REG_VYXIDN, 30, [](CoRegistry& reg) {
            // Two indexes of the project (the description data make none).
            const RegistryIdType indexes[5] = {20487, 0, 0, 0, 0};
            for (short n : {0, 1}) reg.CreateSpecificInstance(indexes, 0x80FF, n);
        });
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(Until([&] { return uapp.GetOnlineStatus() == 1; }));
    }
};

TEST_F(QdSimIndexerDn, EveryPageOpensOnlineWithItsLabels) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    std::vector<UAppNodeBase*> nodes;
    std::function<void(TqlNode<>*)> collect = [&](TqlNode<>* n) {
        for (; n; n = n->GetNext()) {
            if (auto* node = dynamic_cast<UAppNodeBase*>(n); node && node->GetViewManager()) nodes.push_back(node);
            if (n->GetChild()) collect(n->GetChild()->FindHead());
        }
    };
    collect(uapp.GetUappRoot());
    std::vector<std::string> shown;
    for (UAppNodeBase* node : nodes) {
        const std::string caption = node->GetCaption();
        if (node->GetNodeID() == UAppNodeBase::idIndex && node->GetNodeInstance() > 1) continue;
        SCOPED_TRACE(caption);
        BaseViewManager* page = qdtest::ShowNode(pv, uapp, node);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->_GetRegistryInterface(), conn.reg->GetRegistryInterface());
        page->ChangeOnlineStatus(1);
        QStringList labels;
        for (QLabel* l : pv.view.GetWindow()->findChildren<QLabel*>())
            if (l->isVisibleTo(&pv.frame) && !l->text().isEmpty()) labels << l->text();
        for (QAbstractButton* b : pv.view.GetWindow()->findChildren<QAbstractButton*>())
            if (b->isVisibleTo(&pv.frame) && !b->text().isEmpty()) labels << b->text();
        // The column titles of the tree lists.
        for (QHeaderView* h : pv.view.GetWindow()->findChildren<QHeaderView*>())
            if (h->isVisibleTo(&pv.frame) && h->model())
                for (int c = 0; c < h->count(); ++c) labels << h->model()->headerData(c, h->orientation()).toString();
        labels.removeAll(QString());
        EXPECT_FALSE(labels.isEmpty());
        shown.push_back(caption);
        if (auto* dn = dynamic_cast<vmQdDeviceNet*>(page)) {
            EXPECT_EQ(dn->Connection().IsActive(), 1);
            BOOL enabled = TRUE;
            ASSERT_NE(dn->GetControl(vmQdDeviceNet::kReceiveType0), nullptr);
            dn->GetControl(vmQdDeviceNet::kReceiveType0)->IsWindowEnabled(&enabled);
            EXPECT_FALSE(enabled);  // locked online
        }
        std::string shot = "qd_sim_dn_page_" + caption;
        for (char& c : shot)
            if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
        Shot(&pv.frame, shot.c_str());
    }
    for (const char* page : {"DeviceNet", "Indexes", "Index 0", "Digital Inputs", "Digital Outputs", "Graph", "Faults",
                             "Analog Input", "Analog Outputs", "Alternate Mode"})
        EXPECT_NE(std::find(shown.begin(), shown.end(), page), shown.end()) << page;
}

}  // namespace
