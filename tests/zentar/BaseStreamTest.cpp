// The stream base: writing, flushing and sending, the state word and
// statuses, paths, interfaces, the thread's posted requests, and ending the
// stream while callers are inside it.
#include "StreamTestUtil.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/netbus/trace_capture.h"
#include "trace/TraceFilter.h"
#include "trace/TraceShared.h"
#include "zentar/cBaseStream.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>

using namespace ztest;

namespace {

// A stream whose transmitter records the packets; it can hold a
// transmission until the test releases it.
class RecordingStream : public cBaseStream {
public:
    RecordingStream() : cBaseStream(std::make_unique<CTransportLayer>()) {}
    ~RecordingStream() override { EndThread(); }
    using cBaseStream::m_state;

    int TransmitMsg(const std::vector<BYTE>& packet, int* status) override {
        packets.push_back(packet);
        if (holdTransmit) {
            inTransmit.Set();
            release.Wait();
            *finished = true;
        }
        *status = 0;
        return 0;
    }
    // Holds a use of the stream before telling the test it waits.
    int WaitOffline() override {
        StreamUse use(*this);
        waiting.Set();
        return cBaseStream::WaitOffline();
    }
    void GoOnline() { m_state = STATE_ONLINE; }

    std::vector<std::vector<BYTE>> packets;
    bool holdTransmit = false;
    plat::Event inTransmit{true, false};
    plat::Event release{true, false};
    plat::Event waiting{true, false};
    std::shared_ptr<std::atomic<bool>> finished = std::make_shared<std::atomic<bool>>(false);
};

// A stream whose thread holds inside each purge until the test releases it.
class PurgeHoldingStream : public RecordingStream {
public:
    void OnPurge(WPARAM w, LPARAM l) override {
        cBaseStream::OnPurge(w, l);
        inPurge.Set();
        releasePurge.Wait();
    }
    plat::Event inPurge{true, false};
    plat::Event releasePurge{true, false};
};

std::vector<BYTE> Bytes(size_t n) {
    std::vector<BYTE> v(n);
    for (size_t i = 0; i < n; ++i) v[i] = static_cast<BYTE>(i);
    return v;
}

}  // namespace

TEST(BaseStreamTest, StateAndStatusTexts) {
    dltest::IniEnv ini;
    RecordingStream s;
    EXPECT_EQ(s.GetStateText(), "STATE_UNINITIALIZED_MOD_CLEAR");
    const std::pair<DWORD, const char*> states[] = {
        {0xFFFF, "STATE_SHUTTING_DOWN"}, {0x0502, "STATE_ONLINE_ERROR"}, {0x0601, "STATE_OFFLINE_PURGE"},
        {0x0300, "STATE_UNINITIALIZED_SEND"}, {0x0107, "_IDLE"}, {0x0902, "STATE_ONLINE"}};
    for (auto& [word, text] : states) EXPECT_EQ(cBaseStream::GetStateText(word), text) << std::hex << word;
    const std::pair<int, const char*> statuses[] = {{0, "Ok"}, {1, "Dispatched"}, {-1, "Fail"},
                                                    {-2, "Message Failure"}, {-3, "Rejected"},
                                                    {-9999, "Internal Error"}, {5, ""}};
    for (auto& [status, name] : statuses) EXPECT_EQ(cBaseStream::GetStatusName(status), name) << status;
    EXPECT_EQ(cBaseStream::GetCommandName(32774), "Stream Resysnc");
    EXPECT_EQ(cBaseStream::GetCommandName(32778), "");
}

TEST(BaseStreamTest, WritesFlushOnlyWhenTheOutBufferIsFull) {
    dltest::IniEnv ini;
    struct Case {
        size_t bytes;
        bool asArray;
        std::vector<size_t> packets;
        int left;
    };
    const Case cases[] = {
        {240, false, {}, 240},        {241, false, {240}, 1},     {600, false, {240, 240}, 120},
        {3, true, {3}, 0},           {0, true, {}, 0},            {500, true, {240, 240, 20}, 0},
    };
    for (const Case& c : cases) {
        RecordingStream s;
        s.GoOnline();
        const auto data = Bytes(c.bytes);
        IStreamIO* io = s.GetStreamIO();
        EXPECT_EQ(c.asArray ? io->WriteArray(&data) : io->Write(data.data(), static_cast<int>(data.size())), 0);
        std::vector<size_t> sizes;
        std::vector<BYTE> sent;
        for (auto& p : s.packets) {
            sizes.push_back(p.size());
            sent.insert(sent.end(), p.begin(), p.end());
        }
        EXPECT_EQ(sizes, c.packets) << c.bytes;
        EXPECT_TRUE(std::equal(sent.begin(), sent.end(), data.begin())) << c.bytes;
        int in = 0, out = 0, spare = -1;
        UINT dispatched = 0, pending = 0;
        DWORD xfered = 0;
        io->GetStatistics(&in, &out, &dispatched, &pending, &spare, &xfered);
        EXPECT_EQ(out, c.left) << c.bytes;
        EXPECT_EQ(dispatched, c.packets.size()) << c.bytes;
        EXPECT_EQ(spare, 0);
    }
}

// The packet trace shows the registry datagrams but never the guard key:
// its write shows the ids and the command, then stars, also where the write
// is split over two packets; what follows in later packets shows again.
TEST(BaseStreamTest, PacketTraceMasksTheGuardKey) {
    dltest::IniEnv ini;
    TraceCapture trace;
    tqlTraceDlg::SetFilter(TRACE_COMMS_LEVEL1);
    tracelib::SetCachedMask(-1);  // read again from this test's settings, as the trace window does
    RecordingStream s;
    s.GoOnline();
    IStreamIO* io = s.GetStreamIO();
    auto sentLines = [&] {
        std::string all;
        for (const std::string& line : trace.Lines())
            if (line.find("RIDs: ") != std::string::npos) all += line.substr(line.find("RIDs: ") + 6);
        trace.Clear();
        return all;
    };
    const std::vector<BYTE> key = Words({0x50A9, 0x2383, 5, 0x5A3C});
    std::vector<BYTE> packet = Concat(Words({0x5001, 0x2001, 4}), key);
    ASSERT_EQ(io->WriteArray(&packet), 0);
    EXPECT_EQ(sentLines(), "50 01 20 01 00 04 50 a9 23 83 00 05 ** ** ");

    // 240 bytes go in one packet: the key's first byte ends the first.
    std::vector<BYTE> split(240 - 7, 0x11);
    split.insert(split.end(), key.begin(), key.end());
    split.resize(300, 0x22);
    ASSERT_EQ(io->WriteArray(&split), 0);
    ASSERT_EQ(s.packets.size(), 3u);
    const std::string lines = sentLines();
    EXPECT_EQ(lines.find("5a"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("3c"), std::string::npos) << lines;
    EXPECT_NE(lines.find("50 a9 23 83 00 05 ** "), std::string::npos) << lines;
    // The block ended inside the key's write: the rest of it is not shown either.
    EXPECT_EQ(lines.find("22"), std::string::npos) << lines;

    packet = Words({0x5001, 0x2001, 5, 0x5A3C});
    ASSERT_EQ(io->WriteArray(&packet), 0);
    EXPECT_EQ(sentLines(), "50 01 20 01 00 05 5a 3c ");
    tqlTraceDlg::ClearFilter(TRACE_COMMS_LEVEL1);
    tracelib::SetCachedMask(-1);
}

TEST(BaseStreamTest, FlushOfAnEmptyBufferSendsNothing) {
    dltest::IniEnv ini;
    RecordingStream s;
    s.GoOnline();
    EXPECT_EQ(s.GetStreamIO()->Flush(), 0);
    UINT dispatched = 9, pending = 9;
    EXPECT_EQ(s.GetStreamIO()->GetQueueCounts(&dispatched, &pending), S_OK);
    EXPECT_EQ(dispatched, 0u);
    EXPECT_EQ(s.GetStreamIO()->GetQueueCounts(nullptr, &pending), E_POINTER);
    EXPECT_TRUE(s.packets.empty());
}

TEST(BaseStreamTest, SendIsDroppedOfflineWhilePurgingAndInError) {
    dltest::IniEnv ini;
    const std::pair<DWORD, const char*> cases[] = {
        {cBaseStream::STATE_OFFLINE, "Message Failure: Send msg being dropped"},
        {cBaseStream::STATE_ONLINE | cBaseStream::_PURGE, "Message Failure: Send msg being dropped"},
        {cBaseStream::STATE_ONLINE | cBaseStream::_ERROR, "Fail: In STATE_ERROR"},
        {cBaseStream::STATE_ONLINE, "Ok: "},
    };
    for (auto& [state, text] : cases) {
        RecordingStream s;
        s.m_state = state;
        BYTE b = 0x51;
        s.Write(&b, 1);
        s.Flush();
        EXPECT_EQ(s.GetLastStatusText(), text);
        EXPECT_EQ(s.packets.size(), state == cBaseStream::STATE_ONLINE ? 1u : 0u) << text;
        // The packet is gone either way.
        int in = 0, out = 0, spare = 0;
        UINT d = 0, p = 0;
        DWORD x = 0;
        s.GetStreamIO()->GetStatistics(&in, &out, &d, &p, &spare, &x);
        EXPECT_EQ(out, 0);
    }
}

TEST(BaseStreamTest, HoldAndUnhold) {
    dltest::IniEnv ini;
    RecordingStream s;
    s.GoOnline();
    BYTE b[2] = {1, 2};
    s.Write(b, 2);
    // Unhold at a count of 0 still flushes.
    EXPECT_EQ(s.Unhold(), 0);
    EXPECT_EQ(s.packets.size(), 1u);
    s.Hold();
    s.Hold();
    s.Write(b, 2);
    s.Unhold();
    EXPECT_EQ(s.GetHoldCount(), 1);
    EXPECT_EQ(s.packets.size(), 1u);
    s.Unhold();
    EXPECT_EQ(s.GetHoldCount(), 0);
    EXPECT_EQ(s.packets.size(), 2u);
}

TEST(BaseStreamTest, PathTexts) {
    dltest::IniEnv ini;
    struct Case {
        bool tcp;
        const char* text;
        const char* ip;
        WORD id;
        WORD port;
        DWORD method;
    };
    const Case cases[] = {
        {true, "10.0.0.7=3", "10.0.0.7", 3, 4, 1},
        // A serial text given as a TCP path is only stored.
        {true, "COM2=5", "192.168.1.100", 9, 4, 0},
        {false, "COM2=5", "192.168.1.100", 5, 2, 0},
        {false, "10.0.0.7=3", "192.168.1.100", 9, 4, 0},
    };
    for (const Case& c : cases) {
        RecordingStream s;
        s.m_open.deviceId = 9;
        s.m_open.comPort = 4;
        if (c.tcp)
            s.SetTcpPath(c.text);
        else
            s.SetSerialPath(c.text);
        EXPECT_EQ(s.m_open.path, c.text);
        EXPECT_EQ(s.m_open.ipAddress, c.ip) << c.text;
        EXPECT_EQ(s.m_open.deviceId, c.id) << c.text;
        EXPECT_EQ(s.m_open.comPort, c.port) << c.text;
        EXPECT_EQ(s.m_open.method, c.method) << c.text;
    }
    RecordingStream s;
    s.SetSerialPath("COM3=7");
    EXPECT_EQ(s.GetPath(), "COM3=7");
    s.SetTcpPath("127.0.0.1=12");
    EXPECT_EQ(s.GetPath(), "127.0.0.1=12");
}

TEST(BaseStreamTest, DefaultsComeFromTheIniFile) {
    dltest::IniEnv ini;
    {
        RecordingStream s;
        EXPECT_EQ(s.m_open.baud, 19200);
        EXPECT_EQ(s.m_open.comPort, 0xFFFF);
    }
    ini.Set("Serial", "Port", "3");
    // Every rate a serial line takes is kept whole, the fast ones above
    // 65535 among them.
    for (DWORD baud : {9600u, 38400u, 57600u, 115200u}) {
        ini.Set("Serial", "Baud Rate", std::to_string(baud).c_str());
        RecordingStream s;
        EXPECT_EQ(s.m_open.baud, baud);
        EXPECT_EQ(s.m_open.comPort, 3);
    }
}

TEST(BaseStreamTest, InterfacesFindEachOther) {
    dltest::IniEnv ini;
    RecordingStream s;
    for (IUnknown* from : {static_cast<IUnknown*>(s.GetStreamIO()), static_cast<IUnknown*>(s.GetICmp())}) {
        void* out = reinterpret_cast<void*>(1);
        EXPECT_EQ(from->QueryInterface(IID_IStreamIO, &out), S_OK);
        EXPECT_EQ(out, s.GetStreamIO());
        EXPECT_EQ(from->QueryInterface(IID_ICmp, &out), S_OK);
        EXPECT_EQ(out, s.GetICmp());
        EXPECT_EQ(from->QueryInterface(IID_IUnknown, &out), E_FAIL);
        EXPECT_EQ(out, nullptr);
    }
    // The base stream has no parameter channel.
    int type = 0, value = 0, code = 0;
    std::string text;
    EXPECT_EQ(s.GetICmp()->ReadParameter(11, 29, &type, &value), E_FAIL);
    EXPECT_EQ(s.GetICmp()->GetLastErrorText(&text), S_OK);
    EXPECT_EQ(text, "UNKOWN");
    EXPECT_EQ(s.GetICmp()->GetLastErrorCode(&code), S_OK);
    EXPECT_EQ(code, -1);
}

TEST(BaseStreamTest, ResetQueueCountersClearsCountersAndModState) {
    dltest::IniEnv ini;
    RecordingStream s;
    s.m_state = cBaseStream::STATE_ONLINE;
    BYTE b = 1;
    s.Write(&b, 1);
    s.Flush();
    s.m_state = cBaseStream::STATE_ONLINE | cBaseStream::_ERROR;
    EXPECT_EQ(s.GetStreamIO()->ResetQueueCounters(), S_OK);
    UINT d = 9, p = 9;
    EXPECT_EQ(s.GetStreamIO()->GetQueueCounts(&d, &p), S_OK);
    EXPECT_EQ(d, 0u);
    EXPECT_EQ(s.GetState(), cBaseStream::STATE_ONLINE);
    EXPECT_TRUE(s.IsEventSet(cBaseStream::WM_STREAM_RESYNC));
}

TEST(BaseStreamTest, FailedConnectLeavesTheStreamInError) {
    dltest::IniEnv ini;
    // A port bound for the test's whole run but never listening: connects are refused.
    struct Bound {
        int fd = socket(AF_INET, SOCK_STREAM, 0);
        ~Bound() { close(fd); }
    } bound;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(bind(bound.fd, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(getsockname(bound.fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    ini.Set("TCP", "Port", std::to_string(ntohs(a.sin_port)));
    ini.Set("TCP", "NormalTimeout", "500");
    RecordingStream s;
    EXPECT_EQ(s.OpenTcp(1, "127.0.0.1", FALSE), -1);
    EXPECT_EQ(s.GetLastStatusText(), "Fail: failed to connect");
    EXPECT_EQ(s.GetState() & 0xFF00, cBaseStream::_ERROR);
    EXPECT_NE(s.GetState() & 0xFF, cBaseStream::STATE_ONLINE);
    BYTE b = 1;
    s.Write(&b, 1);
    s.Flush();
    EXPECT_EQ(s.GetLastStatusText(), "Fail: In STATE_ERROR");
    EXPECT_TRUE(s.packets.empty());
    // Closing a stream that never connected.
    EXPECT_EQ(s.CloseStream(), -1);
    s.OnGoOffline(0, 0);
    EXPECT_EQ(s.GetLastStatusText(), "Fail: Already offline");
    EXPECT_EQ(s.m_idle.load(), 1);
}

TEST(BaseStreamTest, ThreadRunsPostedPurgeAndIdles) {
    dltest::IniEnv ini;
    auto s = cBaseStream::BeginThread<RecordingStream>();
    ASSERT_NE(s->GetThreadId(), 0u);
    s->GoOnline();
    EXPECT_EQ(s->Purge(), 1);
    ASSERT_TRUE(s->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    EXPECT_EQ(s->GetLastStatusText(), "Ok: Purge Complete");
    EXPECT_EQ(s->GetState(), cBaseStream::STATE_ONLINE);
    EXPECT_EQ(s->m_idle.load(), 1);
    s->m_idle = 0;
    s->NotifyIdle();
    s->EndThread();  // the idle step ran before the quit message was taken, or never: both end
    EXPECT_EQ(s->GetThreadId(), 0u);
    // Nothing runs posted requests any more; nothing hangs.
    EXPECT_EQ(s->Purge(), 1);
    EXPECT_FALSE(s->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 10000));
}

// The purge of a fresh connection runs on the stream thread, maybe after the
// first request of the connection is flushed on another thread: that request
// waits for the purge's end and goes out, where it used to be dropped and
// left its reader waiting for an answer that never came.
TEST(BaseStreamTest, ASendWaitsForThePurgeAskedBeforeIt) {
    dltest::IniEnv ini;
    auto s = cBaseStream::BeginThread<PurgeHoldingStream>();
    s->GoOnline();
    EXPECT_FALSE(s->IsPurgePending());
    s->Purge();
    EXPECT_TRUE(s->IsPurgePending());  // also before the thread takes it
    s->inPurge.Wait();
    std::string status;
    std::thread sender([&] {
        BYTE b = 0x51;
        s->Write(&b, 1);
        s->Flush();
        status = s->GetLastStatusText();
    });
    s->releasePurge.Set();
    sender.join();
    EXPECT_EQ(status, "Ok: ");
    ASSERT_EQ(s->packets.size(), 1u);
    EXPECT_EQ(s->packets[0], std::vector<BYTE>{0x51});
    EXPECT_FALSE(s->IsPurgePending());
    // A purge the thread never takes holds nothing back once the stream ends.
    s->EndThread();
    s->Purge();
    EXPECT_FALSE(s->IsPurgePending());
}

TEST(BaseStreamTest, EndingCancelsAWaitInProgress) {
    dltest::IniEnv ini;
    auto s = cBaseStream::BeginThread<RecordingStream>();
    int result = 0;
    std::thread waiter([&] { result = s->WaitOffline(); });
    s->waiting.Wait();
    s.reset();  // cancels the 10-second wait and waits for the caller to leave
    waiter.join();
    EXPECT_EQ(result, -1);
}

TEST(BaseStreamTest, DeletingWaitsForAFlushInFlight) {
    dltest::IniEnv ini;
    auto s = cBaseStream::BeginThread<RecordingStream>();
    s->GoOnline();
    s->holdTransmit = true;
    auto finished = s->finished;
    BYTE b[3] = {1, 2, 3};
    s->Write(b, 3);
    IStreamIO* io = s->GetStreamIO();
    std::thread registry([io] { io->Flush(); });
    s->inTransmit.Wait();
    RecordingStream* raw = s.get();
    std::thread owner([&] { s.reset(); });
    // The owner cannot finish while the flush is inside the stream; let it go.
    raw->release.Set();
    owner.join();
    registry.join();
    EXPECT_TRUE(*finished);
}
