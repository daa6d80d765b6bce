// The registry thread and direct access end to end: datagrams through the
// registry-protocol stream to the simulated device's parameter store, over
// Modbus TCP and over a pseudo-terminal.
#include "RegistryFixture.h"
#include "corelib/LockedBoxes.h"
#include "RegistryLink.h"
#include "platform/gui/StatusWnd.h"
#include "platform/gui/msgbox.h"
#include "platform/serialport.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cKor3Stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <future>
#include <unistd.h>
#include <chrono>
#include <functional>
#include <thread>

namespace {


constexpr RegistryIdType kUnits = 0x5001, kLength = 0x2017, kDecimal = 0x2018;
// A reading of the drive: the motor axis' position feedback.
constexpr RegistryIdType kAxis = 0x5006, kPosnFeedback = 0x204E;

class SignallingSubscriber : public RecordingSubscriber {
public:
    HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override {
        RecordingSubscriber::OnAttributeChange(attribute, cookie);
        changed.Set();
        return S_OK;
    }
    plat::Event changed{true, false};
};


class RegIoSim : public testing::TestWithParam<Link> {
protected:
    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kSimReplyMs);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
        conn.reg = MakeRegistry(REG_KOR3, 28);
        OpenLimits(*conn.reg, Addr{kUnits, kLength});
        OpenLimits(*conn.reg, Addr{kUnits, kDecimal});
        conn.Open(GetParam(), 1, true);
    }
    void TearDown() override { conn.Close(); }
    void Store(std::initializer_list<unsigned> path, const std::string& hex) {
        std::string ids;
        for (unsigned id : path) ids += (ids.empty() ? "" : ",") + std::to_string(id);
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set","path":[)" + ids + R"(],"value":")" + hex + "\"}"));
    }
    std::string Held(std::initializer_list<unsigned> path) {
        std::string ids;
        for (unsigned id : path) ids += (ids.empty() ? "" : ",") + std::to_string(id);
        return sim.Command(R"({"cmd":"regdev_get","path":[)" + ids + "]}");
    }

    dltest::IniEnv ini;
    SimDevice sim;
    SimConnection<cKor3Stream> conn;
    std::unique_ptr<CoRegistry>& reg = conn.reg;
};

TEST_P(RegIoSim, DirectReadsAndWritesReachTheDevice) {
    Store({kUnits, kDecimal}, "0007");
    TqlVariant v;
    ASSERT_EQ(reg->_ReadDirect(Addr{kUnits, kDecimal}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), S_OK);
    EXPECT_EQ(static_cast<int>(v), 7);

    TqlVariant nine(static_cast<unsigned short>(9));
    ASSERT_EQ(reg->_WriteDirect(Addr{kUnits, kDecimal}, nine, 1), S_OK);
    EXPECT_NE(Held({kUnits, kDecimal}).find("\"0009\""), std::string::npos);

    // A parameter the device lacks: the read fails and the local value
    // stays as it was, not passed off as fresh.
    EXPECT_EQ(reg->_ReadDirect(Addr{kUnits, kLength}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), E_FAIL);
    std::string messages;
    EXPECT_EQ(reg->ClearAllCommunicationErrorCodes(Addr{0}, messages), E_FAIL);
    EXPECT_NE(messages.find("DistUnits.CharacteristicLength had communication error: \"Illegal data address\""),
              std::string::npos)
        << messages;
    // An object is not written with a value.
    EXPECT_EQ(reg->_WriteDirect(Addr{kUnits}, nine, 1), E_INVALIDARG);
}

TEST_P(RegIoSim, AnErrorReplyFailsTheWaiter) {
    Store({kUnits, kDecimal}, "0001");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20481,8216],"code":28955})"));  // 0x711B
    TqlVariant v(static_cast<unsigned short>(2));
    EXPECT_EQ(reg->_WriteDirect(Addr{kUnits, kDecimal}, v, 1), E_FAIL);
    EXPECT_NE(Held({kUnits, kDecimal}).find("\"0001\""), std::string::npos);
    std::string messages;
    reg->ClearAllCommunicationErrorCodes(Addr{0}, messages);
    EXPECT_NE(messages.find("\"Illegal Data Value\""), std::string::npos) << messages;
    EXPECT_TRUE(reg->IsOnline());
}

TEST_P(RegIoSim, RepliesSplitAcrossBlocksDecode) {
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_set_key","key":"answer_chunk","value":3})"));
    reg->GetRegNode(Addr{kUnits, kLength})->SetAttribute(ATTR_FnRead, TqlVariant(1));
    reg->GetRegNode(Addr{kUnits, kDecimal})->SetAttribute(ATTR_FnRead, TqlVariant(1));
    Store({kUnits}, "0102030400ff");
    RegNode* units = reg->GetRegNode(Addr{kUnits});
    ASSERT_EQ(reg->_PutCmdDirect(*units, RID_Read, 1), S_OK);
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kLength}), 0x01020304);
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 0xFF);
}

TEST_P(RegIoSim, ALostReplyEndsTheWaitAndCancelEndsItSooner) {
    Store({kUnits, kDecimal}, "0003");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"empty"})"));
    TqlVariant v;
    ini.Set("Commhub", "DirectReadTimeout", "60000");
    std::thread canceller([this] {
        // Cancels once the read is queued and waiting (a minute at most:
        // a cancel that came before would leave the read to its time-out).
        RegNode* node = reg->GetRegNode(Addr{kUnits, kDecimal});
        for (int i = 0; i < 12000; ++i) {
            {
                auto guard = reg->Lock();
                if (node->GetCmdPending() == RID_Read) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        reg->CancelWaits();
    });
    EXPECT_EQ(reg->_ReadDirect(Addr{kUnits, kDecimal}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), E_ABORT);
    canceller.join();

    ini.Set("Commhub", "DirectReadTimeout", "400");
    EXPECT_EQ(reg->_ReadDirect(Addr{kUnits, kDecimal}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), E_FAIL);
    EXPECT_EQ(reg->GetRegNode(Addr{kUnits, kDecimal})->GetCmdPending(), RID_NULL);
}

// A command that gives up while its request is with the device: the late
// reply is read and dropped, and the next command on the same parameter goes
// out and is answered by its own reply. The device holds the first answer
// until the second command waits, so the late reply always meets it. Then a
// reply that never comes (the device answers nothing) holds nothing up for
// the commands after it.
TEST_P(RegIoSim, AReplyCompletesOnlyTheCommandItAnswers) {
    const Addr decimal{kUnits, kDecimal};
    RegNode* node = reg->GetRegNode(decimal);
    ASSERT_NE(node, nullptr);
    struct Case {
        const char* what;
        bool write;
        const char* request;  // the datagram's path and command, as the device receives it
    } cases[] = {{"write", true, "500120180005"}, {"read", false, "500120180004"}};
    ini.Set("Commhub", "DirectReadTimeout", "60000");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Store({kUnits, kDecimal}, "0001");
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":90,"contains":")" + std::string(c.request) +
                            "\"}"));
        // Polls until `done` or a minute passed (then the case fails on its results).
        auto waitFor = [](const std::function<bool()>& done) {
            const auto until = std::chrono::steady_clock::now() + std::chrono::minutes(1);
            while (!done() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        };
        auto held = [&] { return sim.Command(R"({"cmd":"held"})").find("\"held\": 1") != std::string::npos; };
        auto pendingTag = [&] {
            auto guard = reg->Lock();
            return node->GetCmdPending() == RID_NULL ? uint64_t{0} : node->GetCmdTag();
        };
        std::thread device([&] {
            // The first command gives up once its request is held...
            waitFor(held);
            const uint64_t first = pendingTag();
            reg->CancelWaits();
            // ... and its answer comes once the second command waits.
            uint64_t second = 0;
            waitFor([&] {
                second = pendingTag();
                return second != 0 && second != first;
            });
            sim.Command(R"({"cmd":"release"})");
        });
        TqlVariant v(static_cast<unsigned short>(2));
        const HRESULT first = c.write ? reg->_WriteDirect(decimal, v, 1)
                                      : reg->_ReadDirect(decimal, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0);
        EXPECT_EQ(first, E_ABORT) << "the first command did not give up while its request was with the device";
        // The device's value moves on; the second command must see it, not
        // the first one's late reply.
        Store({kUnits, kDecimal}, "0005");
        TqlVariant w(static_cast<unsigned short>(3));
        const HRESULT second = c.write ? reg->_WriteDirect(decimal, w, 1)
                                       : reg->_ReadDirect(decimal, w, CoRegistry::ONLINE_CVX_VALUE, 1, 0);
        device.join();
        ASSERT_EQ(second, S_OK);
        if (c.write) {
            EXPECT_NE(Held({kUnits, kDecimal}).find("\"0003\""), std::string::npos)
                << "the second write never reached the device: " << Held({kUnits, kDecimal});
        } else {
            EXPECT_EQ(static_cast<int>(w), 5) << "the second read took the first one's late reply";
        }
        EXPECT_EQ(node->GetCmdPending(), RID_NULL);
    }

    // A reply lost for good: the next commands are answered all the same.
    Store({kUnits, kDecimal}, "0006");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"empty"})"));
    ini.Set("Commhub", "DirectReadTimeout", "300");
    TqlVariant v;
    EXPECT_EQ(reg->_ReadDirect(decimal, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), E_FAIL);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set","key":"registry_mode","value":"datagram"})"));
    ini.Set("Commhub", "DirectReadTimeout", "5000");
    for (int i = 0; i < 2; ++i) {
        ASSERT_EQ(reg->_ReadDirect(decimal, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), S_OK) << i;
        EXPECT_EQ(static_cast<int>(v), 6);
    }
    TqlVariant seven(static_cast<unsigned short>(7));
    ASSERT_EQ(reg->_WriteDirect(decimal, seven, 1), S_OK);
    EXPECT_NE(Held({kUnits, kDecimal}).find("\"0007\""), std::string::npos);
}

TEST_P(RegIoSim, PolledValuesReachTheirSubscribers) {
    Store({kAxis, kPosnFeedback}, "00000005");
    RegNode* node = reg->GetRegNode(Addr{kAxis, kPosnFeedback});
    SignallingSubscriber sub;
    ASSERT_EQ(node->Subscribe(&sub, ATTR_cvxValue, 1, 3), S_OK);
    reg->SuspendPolling(0, "Release polling");
    ASSERT_TRUE(reg->IsPoll());
    ASSERT_EQ(sub.changed.Wait(60000), WAIT_OBJECT_0);
    EXPECT_EQ(IntOf(*reg, Addr{kAxis, kPosnFeedback}), 5);
    EXPECT_FALSE(sub.Changes().empty());
    node->_UnSubscribe(&sub, ATTR_cvxValue);
}

// A field that shows a value and takes no typing asks for it to be polled:
// a reading follows the drive, while a setting the project keeps (what it
// downloads and saves) is not read, keeps the project's value though the
// drive holds another, and the project stays unchanged.
TEST_P(RegIoSim, APollReadsWhatTheDriveReportsAndLeavesTheProjectsSettings) {
    const Addr reading{kAxis, kPosnFeedback}, setting{kUnits, kDecimal};
    RegNode* readingNode = reg->GetRegNode(reading);
    RegNode* settingNode = reg->GetRegNode(setting);
    ASSERT_NE(readingNode, nullptr);
    ASSERT_NE(settingNode, nullptr);
    ASSERT_FALSE(readingNode->IsKeptByProject());
    ASSERT_TRUE(settingNode->IsKeptByProject());
    const int64_t project = IntOf(*reg, setting);
    Store({kUnits, kDecimal}, project == 3 ? "0005" : "0003");
    Store({kAxis, kPosnFeedback}, "00001234");
    reg->ClearProjectChanged();
    SignallingSubscriber readingField, settingField;
    // The fields let go of their values however the test ends.
    struct Shown {
        RegNode* node;
        SignallingSubscriber* field;
        ~Shown() { node->_UnSubscribe(field, ATTR_cvxValue); }
    };
    ASSERT_EQ(readingNode->Subscribe(&readingField, ATTR_cvxValue, kPollIfReading, 3), S_OK);
    Shown readingShown{readingNode, &readingField};
    ASSERT_EQ(settingNode->Subscribe(&settingField, ATTR_cvxValue, kPollIfReading, 4), S_OK);
    Shown settingShown{settingNode, &settingField};
    EXPECT_EQ(readingNode->IsPolled(), S_OK);
    EXPECT_EQ(settingNode->IsPolled(), S_FALSE);
    reg->SuspendPolling(0, "Release polling");
    ASSERT_TRUE(reg->IsPoll());
    // Three poll cycles: the drive answers the reading's third read.
    auto reads = [&](std::initializer_list<unsigned> path) {
        std::string ids;
        for (unsigned id : path) ids += (ids.empty() ? "" : ",") + std::to_string(id);
        const std::string answer = sim.Command(R"({"cmd":"regdev_reads","path":[)" + ids + "]}");
        const size_t n = answer.find("\"reads\": ");
        return n == std::string::npos ? -1 : std::atoi(answer.c_str() + n + 9);
    };
    ASSERT_EQ(readingField.changed.Wait(60000), WAIT_OBJECT_0) << "the reading is not polled";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (reads({kAxis, kPosnFeedback}) < 3 && std::chrono::steady_clock::now() < deadline)
        readingField.changed.Wait(100);
    ASSERT_GE(reads({kAxis, kPosnFeedback}), 3) << "the reading is not polled";
    EXPECT_EQ(IntOf(*reg, reading), 0x1234);
    EXPECT_EQ(IntOf(*reg, setting), project);
    EXPECT_EQ(reads({kUnits, kDecimal}), 0);
    EXPECT_TRUE(settingField.Changes().empty());
    EXPECT_FALSE(reg->IsProjectChanged());
}

// The device slots of IRegistry, in the order a document uses them: each
// step is one call through the interface and the result it must give.
TEST_P(RegIoSim, TheInterfaceReachesTheDevice) {
    IRegistry* ir = reg->GetRegistryInterface();
    Store({kUnits, kDecimal}, "0007");
    std::vector<std::string> boxes;
    auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
        boxes.push_back(r.text);
        return IDOK;
    });
    TqlVariant v;
    auto read = [&](const Addr& address, int takeWhatWeCanGet = 0) {
        v.Clear();
        return ir->ReadDirect(address, v, CoRegistry::ONLINE_CVX_VALUE, takeWhatWeCanGet);
    };
    auto write = [&](const Addr& address, int value) {
        TqlVariant w(static_cast<unsigned short>(value));
        return ir->WriteDirect(address, w, 1);
    };
    auto truth = [](BOOL b) { return b ? S_OK : S_FALSE; };
    std::string messages;
    Addr decimal{kUnits, kDecimal};
    struct Step {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
    };
    const Step steps[] = {
        {"online and polling suspended until the document releases it", [&] { return truth(ir->IsPoll()); }, S_FALSE},
        {"released by running the calculation objects",
         [&] {
             ir->InvokeAllCalcs();
             return truth(ir->IsPoll());
         },
         S_OK},
        {"suspended by count", [&] { ir->SuspendPolling(1, "test"); return truth(ir->IsPoll()); }, S_FALSE},
        {"resumed by count", [&] { ir->SuspendPolling(0, "test"); return truth(ir->IsPoll()); }, S_OK},
        {"a poll cycle ends", [&] { return ir->WaitForPollToFinish(60000); }, S_OK},
        {"a direct read takes the device's value",
         [&] {
             const HRESULT hr = read(decimal);
             EXPECT_EQ(static_cast<int>(v), 7);
             return hr;
         },
         S_OK},
        {"a direct write reaches the device",
         [&] {
             const HRESULT hr = write(decimal, 9);
             EXPECT_NE(Held({kUnits, kDecimal}).find("\"0009\""), std::string::npos);
             return hr;
         },
         S_OK},
        {"a device value outside the limits is not passed off as read",
         [&] {
             reg->GetRegNode(decimal)->SetAttribute(ATTR_Max, TqlVariant(100));
             Store({kUnits, kDecimal}, "00c8");  // 200
             const HRESULT hr = read(decimal);
             EXPECT_EQ(IntOf(*reg, decimal), 9);
             OpenLimits(*reg, decimal);
             return hr;
         },
         E_FAIL},
        {"an unknown address", [&] { return read(Addr{kUnits, 0x2FFF}); }, E_INVALIDARG},
        {"an object takes no value", [&] { return write(Addr{kUnits}, 1); }, E_INVALIDARG},
        {"a parameter the device lacks", [&] { return read(Addr{kUnits, kLength}); }, E_FAIL},
        {"its error is collected once",
         [&] {
             const HRESULT hr = ir->ClearAllCommunicationErrorCodes(Addr{0}, messages);
             EXPECT_NE(messages.find("CharacteristicLength had communication error: \"Illegal data address\""),
                       std::string::npos)
                 << messages;
             messages.clear();
             return hr;
         },
         E_FAIL},
        {"and then no more", [&] { return ir->ClearAllCommunicationErrorCodes(Addr{0}, messages); }, S_OK},
        {"no update waits", [&] { return ir->IsUpdateToRamPending(); }, S_FALSE},
        {"a change marked for the device's RAM",
         [&] {
             TqlVariant four(static_cast<unsigned short>(4));
             ir->SetAttribute(decimal.ids, ATTR_cvxValue, four);
             return ir->SetUpdateToRam(decimal.ids, 0);
         },
         S_OK},
        {"waits for the update", [&] { return ir->IsUpdateToRamPending(); }, S_OK},
        {"the update writes it",
         [&] {
             const HRESULT hr = ir->UpdateModule();
             EXPECT_NE(Held({kUnits, kDecimal}).find("\"0004\""), std::string::npos);
             return hr;
         },
         S_OK},
        {"nothing waits after it", [&] { return ir->IsUpdateToRamPending(); }, S_FALSE},
        {"a second update has nothing to write", [&] { return ir->UpdateModule(); }, E_FAIL},
        {"a module without a user application uploads nothing",
         [&] {
             StatusWnd progress("Upload", nullptr, 10);
             reg->GetRegNode(decimal)->MarkForUpdate();
             const HRESULT hr = ir->Upload(&progress, 3);
             EXPECT_FALSE(reg->IsCreated());
             EXPECT_EQ(reg->GetRegistrySubstate(), REGSUB_ONLINE);
             EXPECT_EQ(reg->GetRegNode(decimal)->GetUpdateFlag(), 1);
             reg->_SetCreated();
             return hr;
         },
         E_FAIL},
        {"the transport fails: offline at the next heartbeat",
         [&] {
             RegistryLinkOf(*reg)->SetStreamError("line lost");
             EXPECT_EQ(ir->IsOnline(), E_FAIL);
             return ir->OnSysTimer(0, 0);
         },
         E_FAIL},
        {"the user was told once",
         [&] { return std::count_if(boxes.begin(), boxes.end(), [](const std::string& b) {
                          return b.find("line lost") != std::string::npos;
                      }) == 1 ? S_OK : E_FAIL; },
         S_OK},
        {"a handled request is not handled again", [&] { return truth(ir->CheckForGoOffineRequest()); }, S_FALSE},
        {"offline, direct access gives up at once", [&] { return read(decimal); }, E_FAIL},
        {"offline, no poll runs", [&] { return ir->HasPollFinished(); }, S_OK},
        {"offline, the graph settings are not written", [&] { return ir->UpdateGraphCommands(); }, E_FAIL},
        {"going online again", [&] { return ir->SetOnlineStatus(1); }, S_OK},
        {"is online", [&] { return ir->IsOnline(); }, S_OK},
        {"reads again", [&] { return read(decimal); }, S_OK},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_EQ(step.call(), step.expected);
    }
    plat::SetMessageBoxAnswerer(previous);
}

// A calculation recomputes a setting of the project (one the download
// sends) from a reading of the drive. What the drive's values set off,
// brought in by a poll or by a direct read, and a value written straight to
// the drive leave no update to the drive's RAM waiting, however the poll
// falls; the setting the user changes online waits, and the update writes it.
TEST_P(RegIoSim, OnlyTheUsersChangesWaitForTheUpdateToRam) {
    const Addr reading{kAxis, kPosnFeedback};
    Addr setting{kUnits, kDecimal};
    RegNode* readingNode = reg->GetRegNode(reading);
    RegNode* settingNode = reg->GetRegNode(setting);
    ASSERT_NE(readingNode, nullptr);
    ASSERT_NE(settingNode, nullptr);
    ASSERT_TRUE(settingNode->IsKeptByProject());
    IRegistry* ir = reg->GetRegistryInterface();
    // Sets the setting to the reading's low byte, as a calculation object
    // sets what it computes.
    class Recalculation : public SignallingSubscriber {
    public:
        Recalculation(CoRegistry& reg, const Addr& from, const Addr& to) : m_reg(reg), m_from(from), m_to(to) {}
        HRESULT OnAttributeChange(AttributeIdEnum attribute, ULONG cookie) override {
            TqlVariant v(static_cast<unsigned short>(IntOf(m_reg, m_from) & 0xFF));
            m_reg.GetRegNode(m_to)->SetAttribute(ATTR_cvxValue, v, this, FALSE);
            return SignallingSubscriber::OnAttributeChange(attribute, cookie);
        }

    private:
        CoRegistry& m_reg;
        Addr m_from, m_to;
    } calculation(*reg, reading, setting);
    struct Subscribed {
        RegNode* node;
        Recalculation* calculation;
        ~Subscribed() { node->_UnSubscribe(calculation, ATTR_cvxValue); }
    };
    // The setting has taken what the calculation made of the reading.
    auto recalculated = [&](int64_t to) {
        while (IntOf(*reg, setting) != to) {
            if (calculation.changed.Wait(60000) != WAIT_OBJECT_0) return false;
            calculation.changed.Reset();
        }
        return true;
    };
    auto waiting = [&] { return ir->IsUpdateToRamPending() == S_OK || settingNode->GetUpdateFlag() == 2; };
    ASSERT_FALSE(waiting());
    Store({kUnits, kDecimal}, "0001");  // as a download left it
    {
        ASSERT_EQ(readingNode->Subscribe(&calculation, ATTR_cvxValue, 1, 3), S_OK);
        Subscribed subscribed{readingNode, &calculation};
        ASSERT_NE(IntOf(*reg, setting), 0x21);
        Store({kAxis, kPosnFeedback}, "00000021");
        reg->SuspendPolling(0, "Release polling");
        ASSERT_TRUE(reg->IsPoll());
        ASSERT_TRUE(recalculated(0x21)) << "the polled reading set off no calculation";
        EXPECT_FALSE(waiting()) << "what a poll set off waits for the update";

        reg->SuspendPolling(1, "test");
        ASSERT_EQ(reg->WaitForPollToFinish(60000), S_OK);
        Store({kAxis, kPosnFeedback}, "00000022");
        TqlVariant v;
        ASSERT_EQ(reg->_ReadDirect(reading, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0), S_OK);
        ASSERT_TRUE(recalculated(0x22)) << "the reading read set off no calculation";
        EXPECT_FALSE(waiting()) << "what a direct read set off waits for the update";
        reg->SuspendPolling(0, "test");
    }

    TqlVariant five(static_cast<unsigned short>(5));
    ASSERT_EQ(reg->_WriteDirect(setting, five, 1), S_OK);
    EXPECT_NE(Held({kUnits, kDecimal}).find("\"0005\""), std::string::npos) << Held({kUnits, kDecimal});
    EXPECT_FALSE(waiting()) << "a value written straight to the drive waits for the update";

    TqlVariant six(static_cast<unsigned short>(6));
    ASSERT_EQ(ir->SetAttribute(setting.ids, ATTR_cvxValue, six), S_OK);
    EXPECT_EQ(ir->IsUpdateToRamPending(), S_OK) << "the user's change online waits for no update";
    EXPECT_EQ(settingNode->GetUpdateFlag(), 2);
    EXPECT_NE(Held({kUnits, kDecimal}).find("\"0005\""), std::string::npos) << "the change went to the drive at once";
    EXPECT_EQ(ir->UpdateModule(), S_OK);
    EXPECT_NE(Held({kUnits, kDecimal}).find("\"0006\""), std::string::npos) << Held({kUnits, kDecimal});
    EXPECT_FALSE(waiting()) << "an update still waits after it";
}

// A box the registry asks for while it holds its lock (a program too big to
// pack, the warnings of an XML merge, the motor selection's error, a box a
// subscriber asks for inside a notification) is shown once the lock is let
// go: while the box is up, the registry thread polls the device, bringing a
// value the device moved to its subscriber, and answers a read another
// thread asked for.
TEST_P(RegIoSim, TheRegistryThreadAnswersWhileARegistryBoxIsUp) {
    const Addr decimal{kAxis, kPosnFeedback};
    RegNode* polled = reg->GetRegNode(decimal);
    ASSERT_NE(polled, nullptr);
    // The device holds the value before the first poll asks for it: a poll
    // that the device refuses takes the value out of polling.
    Store({kAxis, kPosnFeedback}, "00000019");
    SignallingSubscriber watching;
    ASSERT_EQ(polled->Subscribe(&watching, ATTR_cvxValue, 1, 3), S_OK);
    reg->SuspendPolling(0, "Release polling");
    ASSERT_TRUE(reg->IsPoll());
    while (IntOf(*reg, decimal) != 0x19) {
        ASSERT_EQ(watching.changed.Wait(60000), WAIT_OBJECT_0) << "the first poll never came";
        watching.changed.Reset();
    }
    const std::string dir = ::testing::TempDir();
    const std::string older = dir + "regio_box_older_" + std::to_string(getpid()) + ".xml";
    const std::string broken = dir + "regio_box_broken_" + std::to_string(getpid()) + ".xml";
    {
        auto other = MakeRegistry(REG_KOR3, 20);
        other->_EncodeFile(older.c_str());
        std::ofstream(broken) << "<Registry><unclosed";
    }
    // A subscriber that asks for a box inside its notification, as a
    // calculation object does when an address it is given is refused.
    class BoxingSubscriber : public RecordingSubscriber {
    public:
        HRESULT OnAttributeChange(AttributeIdEnum, ULONG) override {
            lockedboxes::ShowBox("asked for inside a notification", MB_OK);
            return S_OK;
        }
    } boxing;
    RegNode* length = reg->GetRegNode(Addr{kUnits, kLength});
    ASSERT_NE(length, nullptr);
    struct Case {
        const char* what;
        std::function<void()> run;
        const char* box;
    };
    const Case cases[] = {
        {"an XML merge of another revision",
         [&] {
             std::string errors;
             reg->_XMLMergeFile(older.c_str(), errors);
         },
         "was saved for registry type"},
        {"an XML file with an error",
         [&] {
             std::string errors;
             EXPECT_FALSE(reg->_XMLMergeFile(broken.c_str(), errors));
         },
         "has an XML Error"},
        {"a program too big to pack",
         [&] {
             ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 1), S_OK);
             RegNode* code = reg->GetRegNode(Addr{RID_Program, 0x8400, RID_Code});
             ASSERT_NE(code, nullptr);
             CByteArray bytes(70000);
             for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<BYTE>('A' + i % 26);
             TqlVariant big;
             big = bytes;
             ASSERT_EQ(code->SetAttribute(ATTR_cvxValue, big), S_OK);
             EXPECT_EQ(reg->Encode(), E_FAIL);
         },
         "is to big"},
        {"a box a subscriber asks for",
         [&] {
             ASSERT_EQ(length->Subscribe(&boxing, ATTR_cvxValue, 0, 9), S_OK);
             TqlVariant v(static_cast<unsigned long>(12));
             length->SetAttribute(ATTR_cvxValue, v);
             length->_UnSubscribe(&boxing, ATTR_cvxValue);
         },
         "inside a notification"},
        {"a motor selection without a motor to select",
         [&] { EXPECT_EQ(reg->_SetXol4DefaultCustomMotorName(), E_FAIL); },
         "requires at least one valid motor definition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> shown;
        int held = -1, answered = -1;
        int64_t seen = -1;
        int device = 20;
        auto previous = plat::SetMessageBoxAnswerer([&](const plat::MessageBoxRequest& r) {
            shown.push_back(r.text);
            held = lockedboxes::HeldByThisThread();
            // The device's value moves on while the box is up: the next poll
            // brings it to the subscriber before the box goes.
            Store({kAxis, kPosnFeedback}, "000000" + std::to_string(++device));
            const int64_t moved = std::stoi(std::to_string(device), nullptr, 16);
            watching.changed.Reset();
            for (seen = IntOf(*reg, decimal); seen != moved; seen = IntOf(*reg, decimal)) {
                if (watching.changed.Wait(60000) != WAIT_OBJECT_0) break;
                watching.changed.Reset();
            }
            // A read asked for by another thread is answered too. It reads a
            // setting: a direct read of a value whose poll read is out fails
            // at once by design, and the polls go on meanwhile.
            Store({kUnits, kDecimal}, "00" + std::to_string(++device));
            auto read = std::async(std::launch::async, [&] {
                TqlVariant v;
                return reg->_ReadDirect(Addr{kUnits, kDecimal}, v, CoRegistry::ONLINE_CVX_VALUE, 1, 0) == S_OK
                           ? static_cast<int>(v)
                           : -2;
            });
            if (read.wait_for(std::chrono::seconds(60)) == std::future_status::ready) answered = read.get();
            else answered = -1, read.wait();
            return IDOK;
        });
        c.run();
        plat::SetMessageBoxAnswerer(previous);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_NE(shown[0].find(c.box), std::string::npos) << shown[0];
        EXPECT_EQ(held, 0) << "the box came up while the registry's lock was held";
        EXPECT_EQ(seen, std::stoi(std::to_string(device - 1), nullptr, 16))
            << "the registry thread did not poll while the box was up";
        // The device held "00<device>", hexadecimal.
        EXPECT_EQ(answered, std::stoi(std::to_string(device), nullptr, 16))
            << "the registry thread did not answer while the box was up";
    }
    polled->_UnSubscribe(&watching, ATTR_cvxValue);
    std::remove(older.c_str());
    std::remove(broken.c_str());
}

INSTANTIATE_TEST_SUITE_P(Links, RegIoSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
