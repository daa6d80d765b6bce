/*
 * Checks the parts a Modbus request is made of, with no kernel, serial line or device. A MsgItem
 * carries the caller's command and atom, its ModbusDataItem names the registers, and a
 * ProtocolItem wraps one or more such items as a single frame. The tests follow that path: which
 * reads may merge, how the merged buffer is laid out, and how a reply loaded with CreateBuffer is
 * handed back to each atom by UpdateMsgAtoms. Settings, retry counting, copying and status labels
 * are checked on their own.
 */
#include "CommhubEnv.h"
#include "commhub/CDefaults.h"
#include "commhub/CommCodes.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/ModbusDesc.h"
#include "commhub/MsgItem.h"
#include "commhub/Packet.h"
#include "commhub/ProtocolItem.h"
#include "datacell/String.h"
#include "datacell/UInt16.h"

#include <gtest/gtest.h>

namespace {

TEST(CDefaults, MissingFileGivesTheDefaults) {
    chtest::Home().Reset();
    CDefaults d;
    // An absent port reads as -1, which differs from the 0 that an unparsable entry gives in the
    // next test.
    EXPECT_EQ(d.GetSerialPort(), -1);
    EXPECT_EQ(d.GetBaudRate(), -1);
    EXPECT_FALSE(d.GetTraceOption());
    EXPECT_EQ(d.GetMaxNode(), 4);
    EXPECT_EQ(d.GetMinNode(), 4);
    EXPECT_FALSE(d.GetFlashVerifyOption());
    EXPECT_EQ(d.GetMenuWatchID(), "0.0");
    // The second argument is the fallback, returned because the key is absent.
    EXPECT_EQ(d.GetCommhubInt("ErrorFlushTime", 200), 200);
}

TEST(CDefaults, WritesAndReadsTheKeys) {
    chtest::HomeEnv& env = chtest::Home();
    env.Reset();
    CDefaults d;
    EXPECT_TRUE(d.SetSerialPort(3));
    EXPECT_TRUE(d.SetMaxNode(31));
    EXPECT_TRUE(d.SetBaudRate(115200));
    EXPECT_EQ(env.Get("Serial", "Port"), "3");
    EXPECT_EQ(env.Get("Modbus", "MaxNode"), "31");
    EXPECT_EQ(env.Get("Serial", "Baud Rate"), "115200");
    env.Set("Serial", "Trace", "2");
    // A Trace value of 2 switches tracing on as well, so the option is not limited to 1.
    EXPECT_TRUE(CDefaults().GetTraceOption());
    env.Set("Serial", "Port", "abc");
    EXPECT_EQ(CDefaults().GetSerialPort(), 0);  // not a number: 0, which asks for the settings
    env.Set("Serial", "Port", "12");
    EXPECT_EQ(CDefaults().GetSerialPort(), 12);
}

// The leading digit picks the group and the rest is the register: 49711 gives holding register
// 9711. A leading 9 also means holding registers. With a leading 2 or 6 there is no group, and the
// address stays whole as the register.
TEST(ModbusDesc, FiveDigitAddressesMapToGroups) {
    struct Case {
        DWORD address;
        FUNCTION_GROUP group;
        DWORD reg;
    } cases[] = {
        {0, FG_COIL, 0},          {9999, FG_COIL, 9999},           {10001, FG_INPUT_STATUS, 1},
        {30101, FG_INPUT_REGISTER, 101}, {49711, FG_HOLDING_REGISTER, 9711}, {99999, FG_HOLDING_REGISTER, 9999},
        {20000, FG_NONE, 20000},  {60000, FG_NONE, 60000},
    };
    for (const auto& c : cases) {
        ModbusDesc desc("x", c.address, 2);
        EXPECT_EQ(desc.m_group, c.group) << c.address;
        EXPECT_EQ(desc.m_nRegister, c.reg) << c.address;
    }
}

// Two limits apply to a merge: the hole between the ranges, passed as 20 below, and the span of
// the merged range, which may reach 101 registers. For 10/5 and 30/5 the first range ends at 14,
// so registers 15 to 29 make a hole of 15. For 0/50 and 60/41 the last register is 100, so the
// span is 101.
TEST(ModbusDataItem, CompareDecidesWhichReadsCombine) {
    struct Case {
        int aStart, aCount, bStart, bCount;
        FUNCTION_GROUP group;
        BOOL overlap;
        bool combine;
    } cases[] = {
        {10, 5, 30, 5, FG_HOLDING_REGISTER, TRUE, true},    // hole of 15
        {10, 5, 40, 5, FG_HOLDING_REGISTER, TRUE, false},   // hole of 25
        {0, 61, 50, 61, FG_HOLDING_REGISTER, TRUE, false},  // spans 111 registers
        {0, 50, 60, 41, FG_INPUT_REGISTER, TRUE, true},     // spans exactly 101
        {0, 50, 60, 42, FG_INPUT_REGISTER, TRUE, false},    // spans 102
        {10, 5, 12, 5, FG_HOLDING_REGISTER, FALSE, false},  // overlap not allowed
        {10, 5, 12, 5, FG_HOLDING_REGISTER, TRUE, true},
        {30, 5, 10, 5, FG_HOLDING_REGISTER, TRUE, true},    // either order
        {10, 5, 11, 5, FG_COIL, TRUE, false},               // coils never combine
    };
    for (const auto& c : cases) {
        ModbusDataItem a("", c.aStart, c.aCount, c.group), b("", c.bStart, c.bCount, c.group);
        EXPECT_EQ(a.Compare(b, 20, c.overlap) != 0, c.combine) << c.aStart << "/" << c.bStart;
    }
    // These ranges overlap and would merge within one group; the different group alone forbids it.
    ModbusDataItem a("", 10, 5, FG_HOLDING_REGISTER), b("", 12, 5, FG_INPUT_REGISTER);
    EXPECT_FALSE(a.Compare(b, 20, TRUE));
    b = ModbusDataItem("", 12, 5, FG_HOLDING_REGISTER);
    // Group and ranges now allow the merge, so only the differing packet time-out can refuse it.
    b.m_nPacketTimeout = 150;
    EXPECT_FALSE(a.Compare(b, 20, TRUE));
}

// Builds a request whose atom and register range have the same count, so that reply words map one
// to one onto the atom. The null data pointer supplies no values, and the command can be replaced
// to try the merge rules on writes and flash reads.
std::unique_ptr<MsgItem> Read(int start, int count, DWORD id, COMMAND command = MSG_READ) {
    auto item = std::make_unique<MsgItem>();
    item->SetCommand(command);
    item->SetId(id);
    item->SetAtom(std::make_unique<UInt16>(count, nullptr));
    item->SetPDI(std::make_unique<ModbusDataItem>("", start, count, FG_HOLDING_REGISTER));
    return item;
}

// Registers 100 to 109 and 115 to 119 become one read of 100 to 119, which is 20 registers or 40
// bytes. The hole from 110 to 114 is read too and belongs to neither item. The second item's data
// starts at byte (115 - 100) * 2 = 30 of the reply.
TEST(ProtocolItem, CombinedReadsAnswerEachItemWithItsOwnRegisters) {
    ProtocolItem a(Read(100, 10, 1), {3}, 0);
    ProtocolItem b(Read(115, 5, 2), {3}, 0);
    ASSERT_TRUE(a.Combine(b));
    EXPECT_EQ(a.GetPDI()->m_nStartRegister, 100);
    EXPECT_EQ(a.GetPDI()->m_nCount, 20);
    EXPECT_EQ(a.GetBufSize(), 40);
    // The reply: register r holds r, big-endian on the wire.
    std::vector<BYTE> reply;
    for (int r = 100; r < 120; ++r) {
        reply.push_back(static_cast<BYTE>(r >> 8));
        reply.push_back(static_cast<BYTE>(r & 0xFF));
    }
    // The reply must be in the buffer before UpdateMsgAtoms, which copies from there into the
    // atoms.
    a.CreateBuffer(static_cast<int>(reply.size()), reply.data());
    a.UpdateMsgAtoms();
    const auto& items = a.GetMsgItems();
    ASSERT_EQ(items.size(), 2u);
    auto* first = static_cast<UInt16*>(items.front()->GetAtom());
    auto* second = static_cast<UInt16*>(items.back()->GetAtom());
    EXPECT_EQ(first->GetData(0), 100);
    EXPECT_EQ(first->GetData(9), 109);
    EXPECT_EQ(second->GetData(0), 115);
    EXPECT_EQ(second->GetData(4), 119);
}

TEST(ProtocolItem, WritesFlashAndOtherAddressesNeverCombine) {
    {
        // Same device and same registers: the write command alone forbids the merge.
        ProtocolItem a(Read(10, 2, 1, MSG_WRITE), {3}, 0), b(Read(10, 2, 2, MSG_WRITE), {3}, 0);
        EXPECT_FALSE(a.Combine(b));
    }
    {
        ProtocolItem a(Read(10, 2, 1, FSH_READ), {3}, 0), b(Read(10, 2, 2, FSH_READ), {3}, 0);
        EXPECT_FALSE(a.Combine(b));
    }
    {
        // The ranges touch, 10 to 11 and 12 to 13, but one frame can address only one device.
        ProtocolItem a(Read(10, 2, 1), {3}, 0), b(Read(12, 2, 2), {4}, 0);
        EXPECT_FALSE(a.Combine(b));
    }
    {
        ProtocolItem a(Read(10, 2, 1), {3}, 0), b(Read(12, 2, 2, MSG_WRITE), {3}, 0);
        EXPECT_FALSE(a.Combine(b));
        // A refused merge leaves the first item with just its own message.
        EXPECT_EQ(a.GetMsgItemCount(), 1u);
    }
}

// The first item holds 0x1234 and 0xABCD for registers 5 and 6, the second 0x5555 and 0x6666 for 6
// and 7. Merged, registers 5 to 7 take six bytes, and 0x5555 replaces 0xABCD in register 6. Both
// use the read command because writes would refuse to combine.
TEST(ProtocolItem, WriteBufferIsInWireOrderAndLaterBytesWinOverlaps) {
    auto item = Read(5, 2, 1);
    const uint16_t values[] = {0x1234, 0xABCD};
    static_cast<UInt16*>(item->GetAtom())->SetData(values, 2, 0);
    ProtocolItem a(std::move(item), {1}, 0);
    ASSERT_EQ(a.GetBufSize(), 4);
    EXPECT_EQ(a.GetBuffer()[0], 0x12);
    EXPECT_EQ(a.GetBuffer()[1], 0x34);
    auto other = Read(6, 2, 2);
    const uint16_t more[] = {0x5555, 0x6666};
    static_cast<UInt16*>(other->GetAtom())->SetData(more, 2, 0);
    ProtocolItem b(std::move(other), {1}, 0);
    ASSERT_TRUE(a.Combine(b));
    ASSERT_EQ(a.GetBufSize(), 6);
    EXPECT_EQ(a.GetBuffer()[2], 0x55);
    EXPECT_EQ(a.GetBuffer()[5], 0x66);
}

// A stream answer has no fixed length, so the atom takes the size of the reply: 10 characters
// shrink to 3. An empty reply removes the atom, so a reader must expect null.
TEST(ProtocolItem, StreamAnswersResizeOrDropTheAtom) {
    auto item = std::make_unique<MsgItem>();
    item->SetCommand(STREAM);
    item->SetAtom(std::make_unique<String>(10, nullptr));
    ProtocolItem p(std::move(item), {1}, 0);
    const BYTE reply[] = {'a', 'b', 'c'};
    p.CreateBuffer(3, reply);
    p.UpdateMsgAtoms();
    Atom* atom = p.GetMsgItems().front()->GetAtom();
    ASSERT_NE(atom, nullptr);
    EXPECT_EQ(atom->GetArraySize(), 3);
    EXPECT_EQ(atom->GetDataByString(0, 0), "abc");
    p.CreateBuffer(0, nullptr);
    p.UpdateMsgAtoms();
    EXPECT_EQ(p.GetMsgItems().front()->GetAtom(), nullptr);
}

// Four bytes fill the first two of ten registers; the others keep their zeros.
TEST(ProtocolItem, AShortReplyLoadsOnlyWhatItCarries) {
    ProtocolItem p(Read(1, 10, 1), {1}, 0);
    const BYTE reply[] = {0, 7, 0, 8};
    p.CreateBuffer(4, reply);
    p.UpdateMsgAtoms();
    auto* atom = static_cast<UInt16*>(p.GetMsgItems().front()->GetAtom());
    EXPECT_EQ(atom->GetData(0), 7);
    EXPECT_EQ(atom->GetData(1), 8);
    EXPECT_EQ(atom->GetData(2), 0);
}

TEST(Packet, RetriesThreeTimesThenFailsUntilReset) {
    Packet p;
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.Retry());
    EXPECT_FALSE(p.Retry());
    // The refused fourth call does not raise the count.
    EXPECT_EQ(p.m_nRetriesExecuted, 3);
    p.ResetRetries();
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(p.Retry());
    EXPECT_FALSE(p.Retry());
}

TEST(Packet, DumpAndCopy) {
    const BYTE frame[] = {0x01, 0x03, 0xAB};
    Packet p(3, frame, 7, 850);
    EXPECT_EQ(p.Dump(), "[ID: 7][Size: 0x3]01 03 ab ");
    p.m_bCompletePacket = FALSE;
    Packet q;
    q = p;
    // The assignment does not carry over the incomplete mark set on p, while the time-out, id and
    // bytes are copied.
    EXPECT_TRUE(q.m_bCompletePacket);
    EXPECT_EQ(q.m_iPacketTimeout, 850);
    EXPECT_EQ(q.Dump(), p.Dump());
}

TEST(MsgItem, AssignmentKeepsTheStreamFlagAndClonesTheAtom) {
    auto a = Read(1, 2, 5);
    a->SetStatus(12);
    MsgItem b;
    b.SetStreamComplete(FALSE);
    b = *a;
    EXPECT_FALSE(b.IsStreamComplete());
    EXPECT_EQ(b.GetId(), 5u);
    EXPECT_EQ(b.GetStatus(), 12);
    ASSERT_NE(b.GetAtom(), nullptr);
    // The copy needs an atom of its own, since each item owns the one it holds.
    EXPECT_NE(b.GetAtom(), a->GetAtom());
    EXPECT_EQ(b.GetCommandStr(), "MSG_READ");
    EXPECT_STREQ(MsgItem::CommandName(9), "Unknown");
}

TEST(CommCodes, StatusCountersFollowTheCodeTable) {
    EXPECT_STREQ(StatusCounterLabel(StatusCounterIndex(0)), "OK");
    EXPECT_STREQ(StatusCounterLabel(StatusCounterIndex(13)), "CRC");
    EXPECT_STREQ(StatusCounterLabel(StatusCounterIndex(29)), "Flash Busy");
    // These codes lie in gaps of the table or beyond its end. They share the "Unknown" counter, so
    // an unexpected status still has a valid index.
    for (int32_t unknown : {3, 6, 7, 8, 30, 33, 100}) EXPECT_STREQ(StatusCounterLabel(StatusCounterIndex(unknown)), "Unknown");
}

}  // namespace
