// The registry-protocol stream end to end against the simulated device:
// registry packets through the vendor stream function over Modbus TCP and
// RTU, failed transmissions, and drive parameters through the CMP channel
// with the read running on the stream thread.
#include "StreamSimFixture.h"
#include "platform/serialport.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cKor3Stream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace ztest;

namespace {

constexpr WORD kUnit = 1;

// Tells the test when the stream thread starts a parameter read.
class SignallingStream : public cKor3Stream {
public:
    explicit SignallingStream(DWORD readWaitMs = kEventWaitMs)
        : cKor3Stream(std::make_unique<dltest::TestTransport>(), readWaitMs) {}
    ~SignallingStream() override { EndThread(); }
    void OnReadParameter(WPARAM w, LPARAM l) override {
        reading.Set();
        cKor3Stream::OnReadParameter(w, l);
    }
    plat::Event reading{true, false};
};

class Kor3StreamSim : public StreamSim<SignallingStream> {
protected:
    int CmpFrames() {
        const std::string log = sim.Command(R"({"cmd":"log"})");
        int n = 0;
        for (size_t at = log.find("\"frame\": \"0140"); at != std::string::npos; at = log.find("\"frame\": \"0140", at + 1))
            ++n;
        return n;
    }
};

TEST_P(Kor3StreamSim, PacketsGoWholeAndTheAnswerIsQueued) {
    Open(kUnit, FALSE);
    const auto request = Words({0x5001, 0x2001, 4});
    io->Write(request.data(), static_cast<int>(request.size()));
    EXPECT_EQ(io->Flush(), 0);
    // The device echoes the message; the answer reaches the registry unchanged.
    EXPECT_EQ(Received(io), request);
    EXPECT_EQ(registry.pending.load(), 1);
    // A datagram longer than one packet goes out as two.
    std::vector<BYTE> longer(300);
    for (size_t i = 0; i < longer.size(); ++i) longer[i] = static_cast<BYTE>(i * 3 + 1);
    io->Write(longer.data(), static_cast<int>(longer.size()));
    io->Flush();
    EXPECT_EQ(Received(io), longer);
    int in = -1, out = -1, spare = -1;
    UINT dispatched = 0, pending = 0;
    DWORD bytes = 0;
    io->GetStatistics(&in, &out, &dispatched, &pending, &spare, &bytes);
    EXPECT_EQ(dispatched, 3u);
    EXPECT_EQ(pending, 3u);
    EXPECT_EQ(bytes, 306u);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(out, 0);
    EXPECT_TRUE(registry.Errors().empty());
}

// A device handed to a project in memory (Upload All, a device chosen from
// the scanner's list) is reached on the line the stream is opened with, not
// on the one the user's settings name: here they name another serial port,
// and then none at all.
TEST_P(Kor3StreamSim, TheStreamReachesTheLineItIsOpenedWithWhateverTheSettingsName) {
    for (const char* settingsPort : {"5", static_cast<const char*>(nullptr)}) {
        SCOPED_TRACE(settingsPort ? settingsPort : "no port in the settings");
        WritePrivateProfileString("Serial", "Port", settingsPort, ini.Path().c_str());
        Begin();
        Open(kUnit, FALSE);
        const auto request = Words({0x5001, 0x2001, 4});
        io->Write(request.data(), static_cast<int>(request.size()));
        EXPECT_EQ(io->Flush(), 0);
        EXPECT_EQ(Received(io), request);
    }
}

TEST_P(Kor3StreamSim, ParametersGoThroughTheCmpChannel) {
    Open(kUnit, TRUE);
    ICmp* cmp = stream->GetICmp();
    EXPECT_TRUE(cmp->IsUsingCmp());
    int type = 0, value = 0, code = -5;
    ASSERT_EQ(cmp->ReadParameter(11, 29, &type, &value), S_OK);
    EXPECT_EQ(value, 106);
    EXPECT_EQ(type, 2);  // the device's type code 4
    std::string text = "x";
    EXPECT_EQ(cmp->GetLastErrorText(&text), S_OK);
    EXPECT_EQ(text, "");
    EXPECT_EQ(stream->GetLastErrorText(&text), 0);
    EXPECT_EQ(cmp->GetLastErrorCode(&code), S_OK);
    EXPECT_EQ(code, 0);
    ASSERT_EQ(cmp->WriteParameter(6, 1, 0, 77), S_OK);
    EXPECT_NE(sim.Command(R"({"cmd":"get_param","menu":6,"param":1})").find("\"value\": 77"), std::string::npos);
    // A parameter the drive lacks: the read fails, the item stays pending.
    EXPECT_EQ(cmp->ReadParameter(42, 42, &type, &value), E_FAIL);
    EXPECT_EQ(stream->GetLastErrorText(&text), -1);
    EXPECT_EQ(text, "No thread");
}

TEST_P(Kor3StreamSim, WithoutCmpParametersFailWithoutTraffic) {
    Open(kUnit, FALSE);
    sim.Cmd(R"({"cmd":"clear_log"})");
    int type = 0, value = 0, code = -5;
    std::string text;
    EXPECT_EQ(stream->GetICmp()->ReadParameter(11, 29, &type, &value), E_FAIL);
    EXPECT_EQ(stream->GetICmp()->WriteParameter(11, 29, 0, 1), E_FAIL);
    EXPECT_EQ(stream->GetLastErrorCode(&code), -1);
    EXPECT_EQ(stream->GetLastErrorText(&text), -1);
    EXPECT_EQ(CmpFrames(), 0);
}

TEST_P(Kor3StreamSim, DeletingTheStreamDuringAParameterRead) {
    Open(kUnit, TRUE);
    sim.Cmd(R"({"cmd":"fault","kind":"delay","ms":1500,"fn":64,"count":1})");
    ICmp* cmp = stream->GetICmp();
    int result = 1;
    std::thread page([&, cmp] {
        int type = 0, value = 0;
        result = cmp->ReadParameter(11, 29, &type, &value);
    });
    stream->reading.Wait();
    stream.reset();  // cancels the page's wait; the stream thread finishes its read first
    page.join();
    EXPECT_TRUE(result == S_OK || result == E_FAIL);
}

TEST_P(Kor3StreamSim, ALostDeviceDuringAReadLeavesTheThreadRunning) {
    Open(kUnit, TRUE);
    ReplyTimeout(300);  // over RTU a dropped request is a silent device
    sim.Cmd(R"({"cmd":"fault","kind":"drop","fn":64,"count":-1})");
    int type = 0, value = 0;
    EXPECT_EQ(stream->GetICmp()->ReadParameter(11, 29, &type, &value), E_FAIL);
    // The stream thread survived the failed read and still serves requests.
    stream->Purge();
    EXPECT_TRUE(stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
}

TEST_P(Kor3StreamSim, AReadGivenUpNeverAnswersTheNextOne) {
    // Reads are given up after 300 ms; the stream thread's transport waits
    // for the device's answer, which the device keeps back until the read
    // has been given up.
    Begin(DWORD{300});
    Open(kUnit, TRUE);
    sim.Cmd(R"({"cmd":"set_param","menu":6,"param":1,"value":4321})");
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":64,"cls":16,"count":1})"));
    ICmp* cmp = stream->GetICmp();
    int type = 0, value = 0;
    EXPECT_EQ(cmp->ReadParameter(11, 29, &type, &value), E_FAIL);
    // The device has the request (the stream thread may send it after the
    // read was given up, on a loaded machine); then it answers, late.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (sim.Command(R"({"cmd":"held"})").find("\"held\": 1") == std::string::npos &&
           std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    sim.Command(R"({"cmd":"release"})");
    // The given-up read of 11.29 (106) may still be running: a later read
    // gives up too or answers with its own parameter, never with 106.
    bool answered = false;
    for (int i = 0; i < 30 && !answered; ++i) {
        value = 0;
        if (cmp->ReadParameter(6, 1, &type, &value) == S_OK) {
            answered = true;
            EXPECT_EQ(value, 4321);
        }
    }
    EXPECT_TRUE(answered);
    std::string text = "x";
    EXPECT_EQ(stream->GetLastErrorText(&text), 0);
}

// A read whose answer the device keeps back ends at once, with a failure,
// when the owner cancels the reads or the stream goes offline from another
// thread; the answer released later completes nothing else.
TEST_P(Kor3StreamSim, AHeldReadEndsOnCancelAndOnGoingOffline) {
    Open(kUnit, TRUE);
    sim.Cmd(R"({"cmd":"set_param","menu":6,"param":1,"value":4321})");
    ICmp* cmp = stream->GetICmp();
    auto held = [&] { return sim.Command(R"({"cmd":"held"})").find("\"held\": 1") != std::string::npos; };
    const std::function<void()> ends[] = {[&] { stream->CancelReads(); }, [&] { stream->CloseStream(); }};
    for (const auto& end : ends) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"hold","fn":64,"cls":16,"count":1})"));
        int result = 1;
        std::thread page([&, cmp] {
            int type = 0, value = 0;
            result = cmp->ReadParameter(11, 29, &type, &value);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        bool seen = false;
        while (!(seen = held()) && std::chrono::steady_clock::now() < until) std::this_thread::yield();
        if (!seen) page.join();
        ASSERT_TRUE(seen) << "the device never took the read";
        // Going offline waits for the stream thread's exchange: on a thread of its own.
        std::thread owner(end);
        page.join();
        EXPECT_EQ(result, E_FAIL);
        // The read ended while the device still held its answer.
        EXPECT_TRUE(held());
        sim.Command(R"({"cmd":"release"})");
        owner.join();
        if (!stream->m_pTransport->IsConnected()) Open(kUnit, TRUE);
        int type = 0, value = 0;
        ASSERT_EQ(cmp->ReadParameter(6, 1, &type, &value), S_OK);
        EXPECT_EQ(value, 4321);
    }
}

INSTANTIATE_TEST_SUITE_P(Links, Kor3StreamSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

// A transmission that fails puts the stream in error until it is reopened.
TEST(Kor3StreamFailure, FailedTransmissionReportsAndBlocksLaterSends) {
    dltest::IniEnv ini;
    SimDevice sim(false);
    ASSERT_TRUE(sim.Ok());
    ini.Set("TCP", "Port", std::to_string(sim.TcpPort()));
    ini.Set("TCP", "NormalTimeout", "200");
    FakeRegistryIO registry;
    auto stream = cBaseStream::BeginThread<cKor3Stream>(std::make_unique<dltest::TestTransport>());
    stream->m_pRegistryIO = &registry;
    IStreamIO* io = stream->GetStreamIO();
    ASSERT_EQ(stream->OpenTcp(1, "127.0.0.1", FALSE), 0);
    ASSERT_TRUE(stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));

    sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":90,"count":-1})");
    const auto request = Words({0x5001, 0x2001, 4});
    io->Write(request.data(), static_cast<int>(request.size()));
    EXPECT_EQ(io->Flush(), -2);
    EXPECT_EQ(stream->GetLastStatusText(), "Message Failure: MsgItem failed");
    EXPECT_EQ(stream->GetState(), cBaseStream::STATE_ONLINE | cBaseStream::_ERROR);
    auto errors = registry.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Output Thread Error\n -", 0), 0u) << errors[0];
    int in = -1, out = -1, spare = 0;
    UINT dispatched = 0, pending = 0;
    DWORD bytes = 0;
    io->GetStatistics(&in, &out, &dispatched, &pending, &spare, &bytes);
    EXPECT_EQ(in, 0);
    EXPECT_EQ(pending, 1u);
    EXPECT_EQ(bytes, 6u);
    EXPECT_EQ(registry.pending.load(), 0);

    sim.Cmd(R"({"cmd":"clear_faults"})");
    io->Write(request.data(), static_cast<int>(request.size()));
    io->Flush();
    EXPECT_EQ(stream->GetLastStatusText(), "Fail: In STATE_ERROR");
    EXPECT_EQ(Received(io).size(), 0u);

    EXPECT_EQ(stream->CloseStream(), 0);
    EXPECT_EQ(stream->GetState(), cBaseStream::STATE_OFFLINE);
    ASSERT_EQ(stream->OpenStream(), 0);
    ASSERT_TRUE(stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    io->Write(request.data(), static_cast<int>(request.size()));
    EXPECT_EQ(io->Flush(), 0);
    EXPECT_EQ(Received(io), request);
}

}  // namespace
