// The registry's own IRegistryIO part, which a device stream calls in the
// end-to-end tests, and a registry bound to the simulated device through a
// device stream, over Modbus TCP or a pseudo-terminal.
#pragma once
#include "registry/CoRegistry.h"
#include "registry/IRegistryIO.h"
#include "zentar/cBaseStream.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

inline IRegistryIO* RegistryLinkOf(CoRegistry& reg) {
    void* found = nullptr;
    reg.GetRegistryInterface()->QueryInterface(IID_IRegistryIO, &found);
    return static_cast<IRegistryIO*>(found);
}

enum class Link { Tcp, Rtu };
inline std::string LinkName(const testing::TestParamInfo<Link>& i) { return i.param == Link::Tcp ? "Tcp" : "Rtu"; }

// The settings must point at the simulated device (serial port 7).
template <class Stream>
struct SimConnection {
    std::unique_ptr<CoRegistry> reg;
    std::unique_ptr<Stream> stream;

    // Opens the stream to the unit and puts the registry online; with
    // waitPurge, first waits for the stream's purge of a fresh line.
    void Open(Link link, int unit, bool waitPurge) {
        stream = cBaseStream::BeginThread<Stream>();
        stream->m_pRegistryIO = RegistryLinkOf(*reg);
        const int opened = link == Link::Tcp ? stream->OpenTcp(unit, "127.0.0.1", FALSE)
                                             : stream->OpenSerial(unit, 7, 38400, FALSE);
        ASSERT_EQ(opened, 0) << stream->GetLastStatusText();
        if (waitPurge) {
            ASSERT_TRUE(stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
        }
        RegistryLinkOf(*reg)->SetStreamIO(stream->GetStreamIO());
        ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    }
    void Close() {
        if (reg) reg->_SetOnlineStatus(0);
        if (stream) {
            stream->CloseStream();
            stream->EndThread();
        }
        if (reg) reg->SetStreamIO(nullptr);
        stream.reset();
    }
};
