// The stream tests' fixture against the simulated device: kept out of
// StreamTestUtil.h, which the stream fuzz target shares without a test
// framework or a device.
#pragma once
#include "StreamTestUtil.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/registry/RegistryLink.h"
#include "tests/sim/SimDevice.h"
#include "zentar/cBaseStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>

namespace ztest {

// A stream of type Stream against the simulated device, once over Modbus TCP
// and once over Modbus RTU on its pseudo-terminal (serial port 7), the
// device's replies waited for kReplyMs on either line, long enough for a
// loaded machine; a case that tests a time-out sets its own with
// ReplyTimeout. The stream tells registry what it gets.
template <class Stream>
class StreamSim : public testing::TestWithParam<Link> {
protected:
    static constexpr int kReplyMs = 5000;

    void SetUp() override {
        ASSERT_TRUE(sim.Ok());
        dltest::PointAtSimulatedDevice(ini, sim.TcpPort(), sim.RtuPath(), kReplyMs);
        Begin();
    }
    // Starts a stream thread (args: the stream's own) in place of the one there.
    template <class... Args>
    void Begin(Args&&... args) {
        stream = cBaseStream::BeginThread<Stream>(std::forward<Args>(args)...);
        stream->m_pRegistryIO = &registry;
        io = stream->GetStreamIO();
    }
    // Opens the stream to the device's unit over the test's link and waits
    // for the purge of the fresh line.
    void Open(WORD unit, BOOL useCmp) {
        const int opened = GetParam() == Link::Tcp ? stream->OpenTcp(unit, "127.0.0.1", useCmp)
                                                   : stream->OpenSerial(unit, 7, 38400, useCmp);
        ASSERT_EQ(opened, 0) << stream->GetLastStatusText();
        ASSERT_TRUE(stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
        // The serial line's reply time-out the same as the TCP one.
        if (GetParam() == Link::Rtu) ReplyTimeout(kReplyMs);
    }
    // The reply time-out of the open stream's line.
    void ReplyTimeout(DWORD ms) { stream->m_pTransport->SetTimeout(ms); }

    dltest::IniEnv ini;
    SimDevice sim;
    FakeRegistryIO registry;
    std::unique_ptr<Stream> stream;
    IStreamIO* io = nullptr;
};

}  // namespace ztest
