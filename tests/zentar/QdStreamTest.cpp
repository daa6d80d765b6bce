// The register-mapped stream end to end: registry requests turned into
// Modbus requests to the simulated device's register-mapped drive (unit 2),
// over Modbus TCP and over Modbus RTU on a pseudo-terminal, and the answers
// the registry gets back.
#include "StreamSimFixture.h"
#include "tests/drivelink/TransportFixture.h"
#include "tests/netbus/trace_capture.h"
#include "tests/sim/SimDevice.h"
#include "platform/serialport.h"
#include "zentar/cQdStream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace ztest;

namespace {

constexpr WORD kUnit = 2;
constexpr WORD kObj = 0x5001;

class QdStreamSim : public StreamSim<cQdStream> {
protected:
    void SetUp() override {
        const std::pair<WORD, FakeRegistryIO::Entry> entries[] = {
            {0x2001, {40100, DTA_UINT16, 2}}, {0x2002, {40001, DTA_INT32, 4}}, {0x2003, {1, DTA_BOOL, 2}},
            {0x2004, {10002, DTA_BOOL, 2}},   {0x2005, {30004, DTA_UINT16, 2}}, {0x2006, {6, DTA_BOOL, 2}},
            {0x2007, {40011, DTA_UINT16, 2}}, {0x2008, {40201, DTA_UINT16, 2}}, {0x2009, {50001, DTA_UINT16, 2}},
            {0x200A, {40021, DTA_UINT8, 1}},  {0x200B, {40031, DTA_BLOB2, 4}},  {0x200C, {40041, DTA_STRING, 3}},
            {0x200D, {10001, DTA_BOOL, 2}},   {0x200E, {40051, DTA_BLOB2, 600}},
            {0x2010, {0, DTA_BOOL, 2}},       {0x2011, {10000, DTA_BOOL, 2}},   {0x2012, {30000, DTA_UINT16, 2}},
            {0x2013, {40000, DTA_UINT16, 2}}, {0x2014, {20005, DTA_UINT16, 2}},
        };
        for (auto& [id, e] : entries) registry.entries[{kObj, id}] = e;
        ASSERT_NO_FATAL_FAILURE(StreamSim::SetUp());
        Open(kUnit, FALSE);
    }

    // Writes one request, flushes it and takes every answer byte.
    std::vector<BYTE> Ask(const std::vector<BYTE>& request) {
        EXPECT_EQ(io->Write(request.data(), static_cast<int>(request.size())), S_OK);
        io->Flush();
        return Received(io);
    }
    std::vector<int> Regmap(const char* table, int address, int count) { return sim.RegisterMap(table, address, count); }
};

TEST_P(QdStreamSim, ReadsAndWritesByAddressRange) {
    struct Case {
        const char* what;
        std::vector<BYTE> request;
        std::vector<BYTE> answer;
        const char* table = nullptr;  // checked in the device afterwards, when set
        int address = 0;
        std::vector<int> values = {};
    };
    const Case cases[] = {
        {"holding register 40100 is register 99", Words({kObj, 0x2001, 4}), Words({kObj, 0x2001, 4, 0x4063})},
        {"32-bit write to 40001 writes registers 0 and 1", Words({kObj, 0x2002, 5, 0x1234, 0x5678}),
         Words({kObj, 0x2002, 5}), "holding", 0, {0x1234, 0x5678}},
        {"coil 1 reads one coil", Words({kObj, 0x2003, 4}), Words({kObj, 0x2003, 4, 0})},
        {"discrete input 10002", Words({kObj, 0x2004, 4}), Words({kObj, 0x2004, 4, 1})},
        {"input register 30004", Words({kObj, 0x2005, 4}), Words({kObj, 0x2005, 4, 0x3003})},
        {"coil 6 is forced on", Words({kObj, 0x2006, 5, 1}), Words({kObj, 0x2006, 5}), "coils", 5, {1}},
        {"coil 6 reads back alone", Words({kObj, 0x2006, 4}), Words({kObj, 0x2006, 4, 1})},
        {"an input whose neighbour is on reads alone", Words({kObj, 0x200D, 4}), Words({kObj, 0x200D, 4, 0})},
        {"single register 40011", Words({kObj, 0x2007, 5, 0xBEEF}), Words({kObj, 0x2007, 5}), "holding", 10,
         {0xBEEF}},
        {"one-byte value is the low byte", Words({kObj, 0x200A, 4}), Concat(Words({kObj, 0x200A, 4}), {0x14})},
        {"Blob2 has its length first", Words({kObj, 0x200B, 4}), Words({kObj, 0x200B, 4, 4, 0x401E, 0x401F})},
        {"odd text length leaves the pad byte out", Words({kObj, 0x200C, 4}),
         Concat(Words({kObj, 0x200C, 4}), {0x40, 0x28, 0x40})},
        {"one-byte write is acknowledged without data", Words({kObj, 0x200A, 5, 0x0077}), Words({kObj, 0x200A, 5}),
         "holding", 20, {0x0077}},
        {"Blob2 write is acknowledged without data", Words({kObj, 0x200B, 5, 0x0102, 0x0304}),
         Words({kObj, 0x200B, 5}), "holding", 30, {0x0102, 0x0304}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Ask(c.request), c.answer) << c.what;
        EXPECT_EQ(stream->GetLastStatus(), 0) << c.what << ": " << stream->GetLastStatusText();
        if (c.table) {
            EXPECT_EQ(Regmap(c.table, c.address, static_cast<int>(c.values.size())), c.values) << c.what;
        }
    }
    EXPECT_TRUE(registry.Errors().empty());
    EXPECT_EQ(registry.pending.load(), static_cast<int>(std::size(cases)));
}

TEST_P(QdStreamSim, RefusalsAnswerAnErrorNeverAValue) {
    struct Case {
        const char* what;
        const char* fault;  // sim fault command, or null
        std::vector<BYTE> request;
        WORD code;
        int status;
        const char* statusText;
    };
    const Case cases[] = {
        {"register outside the map", nullptr, Words({kObj, 0x2008, 4}), 0x7100, -3,
         "Rejected: Read Modbus address 40201 was rejected by drive: exception code [Illegal data address]"},
        {"illegal data value on a write", R"({"cmd":"fault","kind":"exception","code":3,"fn":16})",
         Words({kObj, 0x2002, 5, 1, 2}), 0x711B, -3,
         "Rejected: Write Modbus address 40001 was rejected by drive: exception code [Illegal data value]"},
        {"illegal function", R"({"cmd":"fault","kind":"exception","code":1,"fn":3})", Words({kObj, 0x2001, 4}),
         0x7101, -3, "Rejected: Read Modbus address 40100 was rejected by drive: exception code [Illegal function]"},
        {"device failure", R"({"cmd":"fault","kind":"exception","code":4,"fn":4})", Words({kObj, 0x2005, 4}),
         0x7100, -3,
         "Rejected: Read Modbus address 30004 was rejected by drive: Modbus device return an exception code 4"},
        {"no register range holds the address", nullptr, Words({kObj, 0x2009, 4}), 0x7100, 0, "Ok: "},
        {"a command the device cannot answer", nullptr, Words({kObj, 0x2001, 2}), 0x7101, 0, "Ok: "},
        // 300 data words, more than one request may move: collected over
        // several flushes and refused without a Modbus request.
        {"write larger than the register buffer", nullptr,
         Concat(Words({kObj, 0x200E, 5}), std::vector<BYTE>(600, 0x11)), 0x711B, -3,
         "Rejected: Write Modbus address 40051 was rejected by drive: exception code [Illegal data value]"},
    };
    for (const Case& c : cases) {
        if (c.fault) sim.Cmd(c.fault);
        std::vector<BYTE> path(c.request.begin(), c.request.begin() + 4);
        EXPECT_EQ(Ask(c.request), Concat(path, Words({0x3C, c.code}))) << c.what;
        EXPECT_EQ(stream->GetLastStatus(), c.status) << c.what;
        EXPECT_EQ(stream->GetLastStatusText(), c.statusText) << c.what;
    }
    // A refusal leaves the stream usable and the registry online.
    EXPECT_TRUE(registry.Errors().empty());
    EXPECT_EQ(Ask(Words({kObj, 0x2001, 4})), Words({kObj, 0x2001, 4, 0x4063}));
    // The requests behind a rejected one in the same packet are answered too.
    EXPECT_EQ(Ask(Concat(Words({kObj, 0x2008, 4}), Words({kObj, 0x2001, 4}))),
              Concat(Words({kObj, 0x2008, 0x3C, 0x7100}), Words({kObj, 0x2001, 4, 0x4063})));
    EXPECT_EQ(stream->GetLastStatus(), -3);
}

// Addresses that name no register the request may reach (each table counts
// from 1, so x0000 is none) and the read-only tables: the registry gets an
// error answer and nothing goes on the line, so no other register changes.
TEST_P(QdStreamSim, AddressesWithoutTheRegisterAreRefusedWithoutTraffic) {
    struct Case {
        const char* what;
        std::vector<BYTE> request;
        WORD code;
    };
    const Case cases[] = {
        {"coil write to address 0", Words({kObj, 0x2010, 5, 1}), 0x7100},
        {"coil read of address 0", Words({kObj, 0x2010, 4}), 0x7100},
        {"input read of address 10000", Words({kObj, 0x2011, 4}), 0x7100},
        {"input register read of address 30000", Words({kObj, 0x2012, 4}), 0x7100},
        {"holding read of address 40000", Words({kObj, 0x2013, 4}), 0x7100},
        {"holding write to address 40000", Words({kObj, 0x2013, 5, 7}), 0x7100},
        {"write to a discrete input", Words({kObj, 0x2004, 5, 1}), 0x7101},
        {"write to an input register", Words({kObj, 0x2005, 5, 9}), 0x7101},
        {"write above the tables", Words({kObj, 0x2009, 5, 9}), 0x7100},
        {"write between the tables", Words({kObj, 0x2014, 5, 9}), 0x7100},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(sim.Cmd(R"({"cmd":"clear_log"})"));
        std::vector<BYTE> path(c.request.begin(), c.request.begin() + 4);
        EXPECT_EQ(Ask(c.request), Concat(path, Words({0x3C, c.code}))) << c.what;
        EXPECT_EQ(stream->GetLastStatus(), 0) << c.what << ": " << stream->GetLastStatusText();
        EXPECT_NE(sim.Command(R"({"cmd":"log"})").find(R"("log": [])"), std::string::npos) << c.what;
    }
    EXPECT_TRUE(registry.Errors().empty());
    EXPECT_EQ(Regmap("input_registers", 3, 1), std::vector<int>{0x3003});
    // A read of a parameter the drive maps to no register gets an error
    // answer and the read behind it in the same packet its value.
    EXPECT_EQ(Ask(Concat(Words({kObj, 0x8003, 0x2077, 4}), Words({kObj, 0x2001, 4}))),
              Concat(Words({kObj, 0x8003, 0x2077, 0x3C, 0x7100}), Words({kObj, 0x2001, 4, 0x4063})));
    EXPECT_EQ(stream->GetLastStatus(), 0) << stream->GetLastStatusText();
}

TEST_P(QdStreamSim, RequestSplitOverTwoFlushesIsAnsweredOnce) {
    std::vector<BYTE> first = Words({kObj, 0x2002});
    first.push_back(0x00);  // half of the command word
    EXPECT_TRUE(Ask(first).empty());
    EXPECT_EQ(Ask(Concat({0x05}, Words({0xAAAA, 0xBBBB}))), Words({kObj, 0x2002, 5}));
    EXPECT_EQ(Regmap("holding", 0, 2), (std::vector<int>{0xAAAA, 0xBBBB}));
    EXPECT_EQ(registry.pending.load(), 1);
}

TEST_P(QdStreamSim, HeldRequestsAreAnsweredInOrderOnUnhold) {
    stream->Hold();
    EXPECT_TRUE(Ask(Words({kObj, 0x2001, 4})).empty());
    EXPECT_TRUE(Ask(Words({kObj, 0x2005, 4})).empty());
    stream->Unhold();
    EXPECT_EQ(Received(io), Concat(Words({kObj, 0x2001, 4, 0x4063}), Words({kObj, 0x2005, 4, 0x3003})));
}

TEST_P(QdStreamSim, MalformedRequestsAreRefusedWithoutAnAnswer) {
    struct Case {
        const char* what;
        std::vector<BYTE> request;
        const char* statusText;
    };
    const Case cases[] = {
        {"six registry ids", Words({kObj, 0x8001, 0x8002, 0x8003, 0x8004, 0x2001, 4}),
         "Message Failure: Request address of 6 registry ids, more than 5"},
        {"no registry address", Words({4}), "Message Failure: Request command 4 without a registry address"},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(Ask(c.request).empty()) << c.what;
        EXPECT_EQ(stream->GetLastStatusText(), c.statusText) << c.what;
    }
    EXPECT_EQ(registry.pending.load(), 0);
    // Nothing of the refused requests is left over: the next one is answered.
    EXPECT_EQ(Ask(Words({kObj, 0x2001, 4})), Words({kObj, 0x2001, 4, 0x4063}));
    // A write whose data has not all come waits; a purge drops it.
    EXPECT_TRUE(Ask(Words({kObj, 0x2002, 5, 1})).empty());
    EXPECT_EQ(stream->GetLastStatus(), 0);
    stream->Purge();
    ASSERT_TRUE(stream->WaitForEvent(cBaseStream::WM_STREAM_PURGE, 60000));
    EXPECT_EQ(Ask(Words({kObj, 0x2005, 4})), Words({kObj, 0x2005, 4, 0x3003}));
}

// A purge (from the GUI thread or an open) while the registry's thread
// flushes requests: each empties the packet record under the stream's send
// lock, so neither sees the other's half-done work, and the stream answers
// the next request whole.
TEST_P(QdStreamSim, PurgesDuringFlushesLeaveTheStreamWhole) {
    std::atomic<int> flushed{0};
    std::atomic<bool> done{false};
    std::thread purger([&] {
        int seen = -1;
        while (!done.load()) {
            if (flushed.load() == seen) {
                std::this_thread::yield();
                continue;
            }
            seen = flushed.load();
            stream->Purge();
        }
    });
    std::thread flusher([&] {
        const std::vector<BYTE> request = Concat(Words({kObj, 0x2001, 4}), Words({kObj, 0x2007, 5, 0x0101}));
        for (int i = 0; i < 40; ++i) {
            io->Write(request.data(), static_cast<int>(request.size()));
            io->Flush();
            ++flushed;
        }
        done = true;
    });
    flusher.join();
    purger.join();
    Received(io);  // what the last purge left
    EXPECT_EQ(Ask(Words({kObj, 0x2005, 4})), Words({kObj, 0x2005, 4, 0x3003}));
    EXPECT_EQ(stream->GetLastStatus(), 0) << stream->GetLastStatusText();
}

TEST_P(QdStreamSim, OpeningAnOnlineStreamFails) {
    EXPECT_EQ(stream->OpenStream(), -1);
    EXPECT_EQ(stream->GetLastStatusText(), "Fail: Stream already online");
    EXPECT_TRUE(stream->m_pTransport->IsConnected());
    EXPECT_EQ(stream->CloseStream(), 0);
    EXPECT_FALSE(stream->m_pTransport->IsConnected());
    EXPECT_EQ(stream->GetState(), cBaseStream::STATE_OFFLINE);
    EXPECT_EQ(stream->WaitOffline(), 0);
}

// Five calls while the device stays silent, then an error answer and a
// stream error; four silent calls and the fifth answered give the value.
TEST_P(QdStreamSim, TimeOutsGiveAnErrorAnswerAndAStreamError) {
    // Short enough for nine silent calls, long enough for the answered one.
    ReplyTimeout(1500);
    TraceCapture trace;
    struct Case {
        int timeouts;
        std::vector<BYTE> answer;
        std::vector<const char*> retries;
    };
    const Case cases[] = {
        {4, Words({kObj, 0x2001, 4, 0x4063}), {"= 4, will", "= 3, will", "= 2, will", "= 1, will"}},
        {5, Words({kObj, 0x2001, 0x3C, 0x7100}), {"= 4, will", "= 3, will", "= 2, will", "= 1, will", "= 0, Exit"}},
    };
    for (const Case& c : cases) {
        trace.Clear();
        sim.Cmd(R"({"cmd":"fault","kind":"timeout","fn":3,"count":)" + std::to_string(c.timeouts) + "}");
        EXPECT_EQ(Ask(Words({kObj, 0x2001, 4})), c.answer) << c.timeouts;
        std::vector<std::string> seen;
        for (auto& line : trace.Lines())
            if (line.find("Retry Count") != std::string::npos) seen.push_back(line);
        ASSERT_EQ(seen.size(), c.retries.size()) << c.timeouts;
        for (size_t i = 0; i < seen.size(); ++i) EXPECT_NE(seen[i].find(c.retries[i]), std::string::npos) << seen[i];
    }
    auto errors = registry.Errors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].rfind("Read Modbus address 40100 communications failed with ", 0), 0u) << errors[0];
    EXPECT_EQ(stream->GetLastStatus(), -2);
}

INSTANTIATE_TEST_SUITE_P(Links, QdStreamSim, testing::Values(Link::Tcp, Link::Rtu), LinkName);

}  // namespace
