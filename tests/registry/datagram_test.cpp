// Registry datagrams: the request writer of the data nodes and the
// incremental decoder of replies, fed through a stream in memory.
#include "tests/registry/MemoryStreamIO.h"
#include "RegistryFixture.h"
#include "corelib/BlobStream.h"
#include "platform/gui/msgbox.h"
#include "registry/DatagramDecoder.h"
#include "registry/EncodeCam.h"
#include "registry/RegNode.h"

#include <gtest/gtest.h>

namespace {

std::vector<BYTE> operator+(std::vector<BYTE> a, const std::vector<BYTE>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

constexpr RegistryIdType kUnits = 0x5001;     // DistUnits
constexpr RegistryIdType kName = 0x2001;      // text, at most 32 characters
constexpr RegistryIdType kLength = 0x2017;    // 32-bit
constexpr RegistryIdType kDecimal = 0x2018;   // 16-bit unsigned
constexpr RegistryIdType kDistance = 0x212F;  // 32-bit
constexpr RegistryIdType kIndexObject = 0x5007;

class Datagrams : public testing::Test {
protected:
    void SetUp() override {
        reg = MakeRegistry(REG_KOR3, 28);
        OpenLimits(*reg, Addr{kUnits, kLength});
        OpenLimits(*reg, Addr{kUnits, kDecimal});
        reg->SetStreamIO(&io);
        // The object moves its length and decimal on reads, its decimal on writes.
        Node({kUnits, kLength})->SetAttribute(ATTR_FnRead, TqlVariant(1));
        Node({kUnits, kDecimal})->SetAttribute(ATTR_FnRead, TqlVariant(1));
        Node({kUnits, kDecimal})->SetAttribute(ATTR_FnWrite, TqlVariant(1));
        // The cases choose the children a create carries themselves: the
        // marks a project's download gives these objects are taken off.
        for (RegistryIdType object : {kUnits, kIndexObject})
            for (const auto& c : Node({object})->Children()) c->SetAttribute(ATTR_FnCreate, TqlVariant(0));
        ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    }
    void TearDown() override { reg->SetStreamIO(nullptr); }
    RegNode* Node(std::initializer_list<RegistryIdType> ids) {
        RegNode* node = reg->GetRegNode(Addr(ids));
        EXPECT_NE(node, nullptr);
        return node;
    }
    void Set(std::initializer_list<RegistryIdType> ids, const TqlVariant& v) {
        TqlVariant copy(v);
        ASSERT_EQ(Node(ids)->SetAttribute(ATTR_cvxValue, copy, static_cast<IDataSubscriber*>(nullptr), TRUE), S_OK);
    }
    std::vector<BYTE> Encode(RegNode* node, int command, BOOL* result = nullptr) {
        CByteArray bytes;
        BlobStream stream(&bytes);
        const BOOL r = node->EncodeNode(stream, command);
        if (result) *result = r;
        return std::vector<BYTE>(bytes.begin(), bytes.end());
    }
    // The node's command, as the registry thread sends it.
    void Sent(RegNode* node, RegistryIdType command, int origin) {
        node->SetCmdPending(command, origin);
        reg->NoteSent(node);
    }
    void Feed(const std::vector<BYTE>& bytes, size_t piece) {
        for (size_t at = 0; at < bytes.size(); at += piece) {
            io.Receive(std::vector<BYTE>(bytes.begin() + static_cast<long>(at),
                                         bytes.begin() + static_cast<long>(std::min(bytes.size(), at + piece))));
            reg->GetDataPending();
        }
    }

    MemoryStreamIO io;
    std::unique_ptr<CoRegistry> reg;
};

TEST_F(Datagrams, RequestsAreWrittenByCommand) {
    Set({kUnits, kDecimal}, TqlVariant(static_cast<unsigned short>(3)));
    Set({kUnits, kLength}, TqlVariant(0x01020304));
    struct Case {
        std::initializer_list<RegistryIdType> node;
        int command;
        BOOL result;
        std::vector<BYTE> bytes;
    } cases[] = {
        {{kUnits, kDecimal}, RID_Read, TRUE, Words({kUnits, kDecimal, RID_Read})},
        {{kUnits, kDecimal}, RID_Write, TRUE, Words({kUnits, kDecimal, RID_Write, 3})},
        {{kUnits, kLength}, RID_Write, TRUE, Words({kUnits, kLength, RID_Write, 0x0102, 0x0304})},
        // An object carries a length and the values of its write children.
        {{kUnits}, RID_Write, TRUE, Words({kUnits, RID_Write, 2, 3})},
        {{kUnits}, RID_Read, TRUE, Words({kUnits, RID_Read})},
        {{kUnits}, RID_Delete, FALSE, {}},
    };
    for (const auto& c : cases) {
        BOOL result = -1;
        EXPECT_EQ(Encode(Node(c.node), c.command, &result), c.bytes) << c.command;
        EXPECT_EQ(result, c.result) << c.command;
    }
}

TEST_F(Datagrams, AnEmptyCreateWritesNothingButMarksTheNodeSent) {
    RegNode* units = Node({kUnits});
    for (const auto& c : units->Children()) ASSERT_FALSE(c->GetFunctionFlags() & FUNCTION_CREATE);
    RecordingSubscriber sub;
    units->Subscribe(&sub, ATTR_cvxValue, 0, 7);
    units->SetCmdPending(RID_Create, CMD_DIRECT_CREATE);
    BOOL result = FALSE;
    EXPECT_TRUE(Encode(units, RID_Create, &result).empty());
    EXPECT_TRUE(result);
    EXPECT_EQ(IntOf(*reg, Addr{kUnits}, ATTR_cvxDirty), 1);
    EXPECT_EQ(sub.Changes().size(), 1u);
    // No reply will come for it: the command is done here.
    EXPECT_EQ(units->GetCmdPending(), RID_NULL);
    EXPECT_FALSE(units->LastCmdFailed());
    units->_UnSubscribe(&sub, ATTR_cvxValue);
}

TEST_F(Datagrams, ObjectsEncodeTheirInstancesInChildOrder) {
    std::vector<RegistryIdType> ids;
    for (int i = 0; i < 3; ++i) {
        RegistryIdType id = 0;
        ASSERT_EQ(reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, id), S_OK);
        ids.push_back(id);
        Node({0x5007, id, 0x2002})->SetAttribute(ATTR_FnCreate, TqlVariant(1));
    }
    std::vector<BYTE> expected;
    for (RegistryIdType id : ids) expected = expected + Encode(Node({0x5007, id}), RID_Create);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(expected[0], 0x50);
    CByteArray bytes;
    BlobStream stream(&bytes);
    EXPECT_EQ(Node({0x5007})->EncodeObject(stream), 0);
    EXPECT_EQ(std::vector<BYTE>(bytes.begin(), bytes.end()), expected);

    // The system-program encoder takes the instances aside instead.
    CByteArray top;
    BlobStream topStream(&top);
    EncodeCam cam;
    EXPECT_EQ(cam.EncodeTopLevel(Node({0x5007}), topStream), 0);
    EXPECT_TRUE(top.empty());
    for (RegistryIdType id : ids) EXPECT_EQ(cam.PopNextInstance(), Node({0x5007, id}));
    EXPECT_EQ(cam.PopNextInstance(), nullptr);
}

TEST_F(Datagrams, PiecesDecodeLikeAWholeReply) {
    const auto reply = Words({kUnits, kDecimal, RID_Read, 7}) +
                       Words({kUnits, RID_Read, 6, 0x0001, 0x0002, 9}) + Words({kUnits, kDistance, RID_Write});
    for (size_t piece : {reply.size(), size_t{1}, size_t{3}}) {
        SCOPED_TRACE(piece);
        Set({kUnits, kDecimal}, TqlVariant(static_cast<unsigned short>(0)));
        Set({kUnits, kLength}, TqlVariant(0));
        Sent(Node({kUnits, kDecimal}), RID_Read, CMD_DIRECT_READ);
        Sent(Node({kUnits}), RID_Read, CMD_DIRECT_READ);
        Sent(Node({kUnits, kDistance}), RID_Write, CMD_DIRECT_WRITE);
        Feed(reply, piece);
        // The object's reply is its read children in order; the last word is
        // the decimal again.
        EXPECT_EQ(IntOf(*reg, Addr{kUnits, kLength}), 0x00010002);
        EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 9);
        for (auto ids : {std::initializer_list<RegistryIdType>{kUnits, kDecimal}, {kUnits}, {kUnits, kDistance}}) {
            EXPECT_EQ(Node(ids)->GetCmdPending(), RID_NULL);
            EXPECT_FALSE(Node(ids)->LastCmdFailed());
        }
        EXPECT_EQ(reg->GetDecoder().GetState(), DatagramDecoder::DG_WAIT);
        EXPECT_EQ(io.Waiting(), 0u);
    }
}

// A command that gave up after its request went out, then a second one on
// the same node, queued and not yet sent: the first one's late reply is read
// and dropped (its value not taken), and only the second one's reply
// completes the second command.
TEST_F(Datagrams, ALateReplyCompletesOnlyTheCommandItAnswers) {
    struct Case {
        RegistryIdType command;
        int origin;
        std::vector<BYTE> first, second;
    } cases[] = {
        {RID_Read, CMD_DIRECT_READ, Words({kUnits, kDecimal, RID_Read, 7}), Words({kUnits, kDecimal, RID_Read, 8})},
        {RID_Write, CMD_DIRECT_WRITE, Words({kUnits, kDecimal, RID_Write}), Words({kUnits, kDecimal, RID_Write})},
        {RID_Read, CMD_DIRECT_READ, Words({kUnits, kDecimal, RID_Error, 0x711B}), Words({kUnits, kDecimal, RID_Read, 8})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        Set({kUnits, kDecimal}, TqlVariant(static_cast<unsigned short>(1)));
        RegNode* node = Node({kUnits, kDecimal});
        Sent(node, c.command, c.origin);
        node->CompleteCmd(RID_Error);  // gave up
        node->SetCmdPending(c.command, c.origin);
        Feed(c.first, c.first.size());
        EXPECT_EQ(node->GetCmdPending(), c.command) << "the late reply completed the next command";
        EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 1) << "the late reply's value was taken";
        EXPECT_EQ(node->GetErrorCode(), 0);
        EXPECT_FALSE(node->IsBadPoll());
        reg->NoteSent(node);
        Feed(c.second, c.second.size());
        EXPECT_EQ(node->GetCmdPending(), RID_NULL);
        EXPECT_FALSE(node->LastCmdFailed());
        if (c.command == RID_Read) {
            EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 8);
        }
        EXPECT_EQ(reg->GetDecoder().GetState(), DatagramDecoder::DG_WAIT);
        EXPECT_EQ(io.Waiting(), 0u);
    }
}

TEST_F(Datagrams, DeviceErrorRepliesFailTheCommand) {
    struct Case {
        WORD code;
        bool badPoll;
        bool online;
        std::string error;
    } cases[] = {
        {0x7100, true, true, "Illegal command"},
        {0x7101, true, true, "Illegal command"},
        {0x711B, false, true, "Value out of range"},
        {0x7777, true, true, "Error Reported by Drive/Module 0x7777"},
        {0x711E, false, false, "Out of Ram Memory"},
        {0x7120, false, false, "Out of Flash Memory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code);
        ASSERT_EQ(reg->_SetOnlineStatus(0), S_OK);
        ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
        Set({kUnits, kDecimal}, TqlVariant(static_cast<unsigned short>(4)));
        RegNode* node = Node({kUnits, kDecimal});
        Sent(node, RID_Write, CMD_DIRECT_WRITE);
        Feed(Words({kUnits, kDecimal, RID_Error, c.code}), 64);
        EXPECT_EQ(node->GetCmdPending(), RID_NULL);
        EXPECT_TRUE(node->LastCmdFailed());
        EXPECT_EQ(node->GetErrorCode(), c.code);
        EXPECT_EQ(node->IsBadPoll(), c.badPoll);
        EXPECT_EQ(reg->IsOnline(), c.online);
        EXPECT_EQ(reg->GetDecoder().LastError(), c.online ? std::string() : c.error);
        EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 4);
    }
}

TEST_F(Datagrams, AnObjectNotFoundOnAProgramInstanceStoresNoCode) {
    RegistryIdType id = 0;
    ASSERT_EQ(reg->CreateInstance(Addr{0x500A}, 0x84FF, id), S_OK);
    RegNode* instance = Node({0x500A, id});
    Sent(instance, RID_Read, CMD_DIRECT_READ);
    Feed(Words({0x500A, id, RID_Error, 0x7100}), 64);
    EXPECT_EQ(instance->GetCmdPending(), RID_NULL);
    EXPECT_TRUE(instance->LastCmdFailed());
    EXPECT_TRUE(instance->IsBadPoll());
    EXPECT_EQ(instance->GetErrorCode(), 0);
}

TEST_F(Datagrams, AFifthAddressIdEndsTheConnection) {
    Sent(Node({kUnits, kDecimal}), RID_Read, CMD_DIRECT_READ);
    Feed(Words({kUnits, 0x8001, 0x5002, 0x2001, RID_Read}) + Words({kUnits, kDecimal, RID_Read, 5}), 64);
    // Four ids that name no node: a soft error, the next datagram decodes.
    EXPECT_TRUE(reg->IsOnline());
    EXPECT_EQ(reg->GetDecoder().LastError(), "Cannot find node in registry 8001");
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 5);

    Feed(Words({kUnits, 0x8001, 0x5002, 0x8002, 0x2001, RID_Read}), 64);
    EXPECT_FALSE(reg->IsOnline());
    EXPECT_EQ(reg->GetRequestOffline(), CoRegistry::REQ_GO_OFFLINE);
    EXPECT_EQ(reg->GetDecoder().LastError(), "Ran beyond address depth looking for command.");
    plat::ScopedMessageBoxAnswer ok(IDOK);
    EXPECT_EQ(reg->OnSysTimer(0, 0), E_FAIL);
    EXPECT_EQ(reg->GetRequestOffline(), CoRegistry::REQ_OFFLINE);
}

TEST_F(Datagrams, ASoftErrorSkipsToTheNextObjectWord) {
    // A path the registry lacks, then junk, then a good datagram.
    Sent(Node({kUnits, kDecimal}), RID_Read, CMD_DIRECT_READ);
    Feed(Words({kUnits, kDecimal, 0x2222, RID_Read, 0x1234, 0x0042}) + Words({kUnits, kDecimal, RID_Read, 6}), 1);
    EXPECT_EQ(reg->GetDecoder().LastError(), "Cannot find node in registry 2222");
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 6);
    EXPECT_TRUE(reg->IsOnline());
}

TEST_F(Datagrams, BytesWaitWhileOffline) {
    ASSERT_EQ(reg->_SetOnlineStatus(0), S_OK);
    io.Receive(Words({kUnits, kDecimal, RID_Read, 8}));
    reg->GetDataPending();
    EXPECT_EQ(io.Waiting(), 8u);
    ASSERT_EQ(reg->_SetOnlineStatus(1), S_OK);
    Sent(Node({kUnits, kDecimal}), RID_Read, CMD_DIRECT_READ);
    reg->GetDataPending();
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 8);
}

// What the decoder keeps of a datagram for the trace stays within its
// bound however long the reply goes on: a million words skipped while it
// looks for the next datagram, and an object's value that arrives in tens
// of thousands of pieces. The next datagram is decoded as ever, and going
// back to the start (online afresh) forgets the text.
TEST_F(Datagrams, TheTraceOfAReplyThatNeverEndsStaysBounded) {
    const auto bounded = [&](const char* what) {
        const std::string trace = reg->GetDecoder().TraceText();
        EXPECT_LE(trace.size(), DatagramDecoder::kMaxTraceText) << what;
        EXPECT_EQ(trace.substr(trace.size() - 4), " ...") << what;
    };
    // A path the registry lacks, then a million words none of which begins
    // a datagram.
    std::vector<BYTE> junk = Words({kUnits, 0x2222, RID_Read});
    junk.resize(junk.size() + 2'000'000, 0x12);
    io.Receive(junk);
    reg->GetDataPending();
    EXPECT_EQ(reg->GetDecoder().GetState(), DatagramDecoder::DG_RECOVER);
    bounded("skipped words");
    Sent(Node({kUnits, kDecimal}), RID_Read, CMD_DIRECT_READ);
    Feed(Words({kUnits, kDecimal, RID_Read, 6}), 2);
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 6);
    EXPECT_LT(reg->GetDecoder().TraceText().size(), 200u);

    // An object's read of 65,534 bytes, two bytes a piece.
    Feed(Words({kUnits, RID_Read, 0xFFFE}) + std::vector<BYTE>(0xFFFC, 0x12), 2);
    EXPECT_EQ(reg->GetDecoder().GetState(), DatagramDecoder::GET_READ_DATA);
    bounded("a value in pieces");
    reg->GetDecoder().Reset();
    EXPECT_EQ(reg->GetDecoder().TraceText(), "");
}

TEST_F(Datagrams, ATextReplyIsFramedByItsDescription) {
    RegNode* name = Node({kUnits, kName});
    // The local text is shorter than the description's 32 characters.
    name->SetAttribute(ATTR_Max, TqlVariant(8));
    Set({kUnits, kName}, TqlVariant("ab"));
    name->SetAttribute(ATTR_Max, TqlVariant(32));
    std::vector<BYTE> text(32, ' ');
    std::copy_n("Spindle", 7, text.begin());
    Sent(name, RID_Read, CMD_DIRECT_READ);
    Sent(Node({kUnits, kDecimal}), RID_Read, CMD_DIRECT_READ);
    Feed(Words({kUnits, kName, RID_Read}) + text + Words({kUnits, kDecimal, RID_Read, 2}), 5);
    TqlVariant v;
    ASSERT_EQ(reg->GetAttribute(Addr{kUnits, kName}, ATTR_cvxValue, v), S_OK);
    EXPECT_EQ(v.GetText().substr(0, 7), "Spindle");
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 2);
}

TEST_F(Datagrams, ABlobCountBeyondTheReplyIsNeverStored) {
    constexpr RegistryIdType kModbus = 0x500D, kTable = 0x20FC;
    RegNode* table = Node({kModbus, kTable});
    table->SetAttribute(ATTR_AtomicDataType, TqlVariant(static_cast<int>(DTA_BLOB2)));  // a counted byte array
    Sent(table, RID_Read, CMD_DIRECT_READ);
    Feed(Words({kModbus, kTable, RID_Read, 3}) + std::vector<BYTE>{1, 2, 3}, 2);
    TqlVariant v;
    ASSERT_TRUE(table->GetAttribute(ATTR_cvxValue, v));
    ASSERT_EQ(v.vt, VT_TQLBYTEARRAY);
    EXPECT_EQ(*v.pTqlBytes, (CByteArray{1, 2, 3}));
    EXPECT_FALSE(table->LastCmdFailed());

    // An object reply whose length cannot hold the blob's count.
    table->SetAttribute(ATTR_FnRead, TqlVariant(1));
    RegNode* modbus = Node({kModbus});
    Sent(modbus, RID_Read, CMD_DIRECT_READ);
    std::vector<BYTE> data = Words({100}) + std::vector<BYTE>{9, 9, 9, 9};
    for (const auto& c : modbus->Children())
        if (c.get() != table) {
            ASSERT_FALSE(c->GetFunctionFlags() & FUNCTION_READ) << "the table is the only read child";
        }
    Sent(Node({kUnits, kDecimal}), RID_Read, CMD_DIRECT_READ);
    Feed(Words({kModbus, RID_Read, static_cast<unsigned>(data.size())}) + data + Words({kUnits, kDecimal, RID_Read, 11}), 64);
    ASSERT_TRUE(table->GetAttribute(ATTR_cvxValue, v));
    EXPECT_EQ(*v.pTqlBytes, (CByteArray{1, 2, 3}));
    EXPECT_TRUE(modbus->LastCmdFailed());
    EXPECT_EQ(reg->GetDecoder().LastError(), "Problem reading data");
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 11);
}

TEST_F(Datagrams, StoredSequencesCreateInstancesAndStopAtTerm) {
    Node({kUnits, kDecimal})->SetAttribute(ATTR_FnCreate, TqlVariant(1));
    CByteArray bytes;
    BlobStream stream(&bytes);
    const auto seq = Words({kUnits, RID_Create, 2, 12}) + Words({kUnits, RID_Term});
    stream.Put(seq.data(), static_cast<int>(seq.size()));
    EXPECT_EQ(reg->_DecodeRegNode(stream), S_OK);
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 12);
    EXPECT_EQ(reg->_DecodeRegNode(stream), S_OK);  // the end marker
    EXPECT_EQ(reg->_DecodeRegNode(stream), E_FAIL);  // nothing left
    // A length longer than the bytes that follow.
    const auto cut = Words({kUnits, RID_Create, 4, 13});
    stream.Put(cut.data(), static_cast<int>(cut.size()));
    EXPECT_EQ(reg->_DecodeRegNode(stream), E_FAIL);
    EXPECT_EQ(IntOf(*reg, Addr{kUnits, kDecimal}), 12);
}

// A stored object carries its table size, but an instance without create
// data has no datagram of its own: the size must not claim instances that
// were never made, or the instance counter takes them for made. In a live
// registry the count makes its instances while its object is decoded.
TEST_F(Datagrams, AStoredTableSizeCountsOnlyTheInstancesMade) {
    constexpr RegistryIdType kCapture = 0x5031, kCount = 0x20AE, kCaptureOne = 0xCC01, kCaptureTwo = 0xCC02;
    Node({kCapture, kCount})->SetAttribute(ATTR_FnCreate, TqlVariant(1));
    Node({kCapture, RID_TableSize})->SetAttribute(ATTR_FnCreate, TqlVariant(1));
    ASSERT_EQ(Node({kCapture})->FindChild(kCaptureOne), nullptr);
    auto decode = [&](unsigned count) {
        CByteArray bytes;
        BlobStream stream(&bytes);
        const auto seq = Words({kCapture, RID_Create, 4, count, count});
        stream.Put(seq.data(), static_cast<int>(seq.size()));
        return reg->_DecodeRegNode(stream);
    };
    // Loading a project: the registry is not created while its share is read.
    reg->_ClearCreated();
    ASSERT_EQ(decode(2), S_OK);
    EXPECT_EQ(IntOf(*reg, Addr{kCapture, RID_TableSize}), 0);
    EXPECT_EQ(IntOf(*reg, Addr{kCapture, kCount}), 2);
    reg->_SetCreated();
    reg->_InvokeAllCalcs(1);
    EXPECT_NE(Node({kCapture})->FindChild(kCaptureOne), nullptr);
    EXPECT_EQ(IntOf(*reg, Addr{kCapture, RID_TableSize}), 2);

    ASSERT_EQ(decode(3), S_OK);
    EXPECT_NE(Node({kCapture})->FindChild(kCaptureTwo), nullptr);
    EXPECT_EQ(IntOf(*reg, Addr{kCapture, RID_TableSize}), 3);
}

}  // namespace
