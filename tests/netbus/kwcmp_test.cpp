// The tunnelled menu-parameter read against a scripted master.
#include "netbus/KwCmp.h"
#include "netbus/MbRemoteModbus.h"
#include "platform/winmsg.h"
#include "tests/sim/SimDevice.h"

#include <gtest/gtest.h>

#include <array>

namespace {

// Keeps a copy of each request, cut to the length passed in, and answers with a scripted reply or
// a scripted failure, so a test can check the exact bytes KwCmp sends.
class ScriptedMaster : public MbModbus {
public:
    std::vector<std::vector<BYTE>> sent;
    std::vector<BYTE> reply;
    WORD result = 0;
    WORD TxRxMessage(std::vector<BYTE>& q, WORD len, std::vector<BYTE>& r, WORD, WORD* count) override {
        sent.emplace_back(q.begin(), q.begin() + len);
        // A nonzero result leaves the reply and the count untouched. On success the buffer is
        // padded with zeros to 256 bytes while the count keeps the scripted length, 16 for a frame
        // from Reply().
        if (result == 0) {
            r = reply;
            r.resize(256, 0);
            if (count) *count = static_cast<WORD>(reply.size());
        }
        return result;
    }
    BOOL IsActive() override { return TRUE; }
};

class Reader : public KwCmp {
protected:
    void DoWork() override {}
};

// The value takes four bytes from offset 12, low byte first: {0x01, 0x02, 0, 0} is read back as
// 0x0201, which is 513.
std::vector<BYTE> Reply(BYTE status, std::array<BYTE, 4> value) {
    std::vector<BYTE> r(16, 0);
    r[5] = status;
    for (int i = 0; i < 4; ++i) r[12 + i] = value[i];
    return r;
}

}  // namespace

TEST(KwCmp, CommandLayoutSequenceAndValue) {
    ScriptedMaster m;
    Reader r;
    EXPECT_EQ(r.ReadMenuParam(1, 2), 0u);  // no master yet
    r.Connect(&m);
    m.reply = Reply(1, {0x01, 0x02, 0, 0});
    EXPECT_EQ(r.ReadMenuParam(1, 2), 513u);
    // The drive's unit first (never unit 0, the broadcast), then function 0x40.
    EXPECT_EQ(m.sent[0], (std::vector<BYTE>{1, 0x40, 0, 0, 0x10, 0, 0, 1, 2, 1, 0}));
    // sent[0] carries sequence number 0, so the read without a master used up none. These 255
    // reads fill sent[1] to sent[255], and the one after them is back at 0.
    for (int i = 1; i < 256; ++i) r.ReadMenuParam(1, 2);
    EXPECT_EQ(m.sent[255][6], 255);
    r.ReadMenuParam(1, 2);
    EXPECT_EQ(m.sent[256][6], 0);  // the sequence number wraps
    m.result = 1;
    EXPECT_EQ(r.ReadMenuParam(1, 2), 0u);
}

TEST(KwCmp, NotFoundIsPostedToTheWindowNotShownOnTheCallingThread) {
    ScriptedMaster m;
    // The value bytes are nonzero, so the 0 returned below must come from the status 0xFE and not
    // from the value.
    m.reply = Reply(0xFE, {9, 9, 9, 9});
    int menu = -1, param = -1;
    plat::FunctionWindow window([&](UINT msg, WPARAM w, LPARAM l) -> LRESULT {
        if (msg == KwCmp::NotFoundMessage()) {
            menu = static_cast<int>(w);
            param = static_cast<int>(l);
        }
        return 0;
    });
    Reader r;
    r.Connect(&m);
    r.SetNotifyWindow(window.Handle());
    EXPECT_EQ(r.ReadMenuParam(1, 2), 0u);
    // The notice is posted, so menu and param stay at -1 until the queue is pumped.
    plat::PumpMessages();
    EXPECT_EQ(menu, 1);
    EXPECT_EQ(param, 2);
    EXPECT_EQ(KwCmp::NotFoundText(menu, param), "#1.2 is not found.");
}

// Against the simulated drive over Modbus TCP: the value of #11.29 comes back,
// and an unknown parameter's status reports it as not found.
TEST(KwCmp, ReadsTheDrivesParameterThroughItsCmpChannel) {
    SimDevice sim(false);
    ASSERT_TRUE(sim.Ok());
    MbRemoteModbus master;
    ASSERT_TRUE(master.openConnection(TRUE, "127.0.0.1", static_cast<WORD>(sim.TcpPort()), 2000));
    Reader r;
    r.Connect(&master);
    EXPECT_EQ(r.ReadMenuParam(11, 29), 106u);
    EXPECT_EQ(sim.CountFrames("0140000010"), 1);
    EXPECT_EQ(sim.CountFrames("00"), 0);  // nothing went out as a broadcast
    int menu = -1;
    plat::FunctionWindow window([&](UINT msg, WPARAM w, LPARAM) -> LRESULT {
        if (msg == KwCmp::NotFoundMessage()) menu = static_cast<int>(w);
        return 0;
    });
    r.SetNotifyWindow(window.Handle());
    // 254 is 0xFE, the status used by the scripted test above.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"fault","kind":"cmp_status","status":254})"));
    EXPECT_EQ(r.ReadMenuParam(11, 29), 0u);
    plat::PumpMessages();
    EXPECT_EQ(menu, 11);
    master.CloseConnection(TRUE);
}
