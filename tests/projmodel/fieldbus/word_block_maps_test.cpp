// The word-block fieldbus maps and their blobs: both address styles at both
// depths, the packed-bits blob of the control and status words, the DeviceNet
// assembly table and the module blob of the Profibus and EtherNet/IP maps,
// each against bytes written by hand from its layout, then malformed blobs
// (count 0, an entry cut short, depth 6, bit 16, word 34, a 32-bit item over
// a taken word), and loading a stored map that the registry cannot fully
// resolve: the dropped mappings are reported and the table rewritten, while
// a map that loads whole is left untouched.
#include "platform/gui/msgbox.h"
#include "projmodel/fieldbus/FieldbusBlobCodec.h"
#include "projmodel/fieldbus/KorBitPack.h"
#include "projmodel/fieldbus/ModuleBlobMap.h"
#include "projmodel/fieldbus/ZentarDeviceNet.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/fieldbus/FieldbusFakes.h"

#include <gtest/gtest.h>

namespace {

using namespace fieldbustest;
using fieldbus::RegAddress;

CByteArray Words(const std::vector<uint32_t>& values) {
    CByteArray out;
    for (uint32_t v : values) fieldbus::PutWord(out, v);
    return out;
}

RegAddress A(std::initializer_list<RegistryIdType> ids) {
    RegAddress a{};
    size_t i = 0;
    for (RegistryIdType id : ids) a[i++] = id;
    return a;
}

// ---- the two address styles ----

TEST(WordBlockAddress, BothStylesAtBothDepths) {
    struct Case {
        unsigned depth;
        RegAddress address;
        CByteArray toZero, padded;
    } cases[] = {
        {5, A({0x5001, 0x2002}), Words({0x5001, 0x2002, 0}), Words({0x5001, 0x2002, 0, 0, 0})},
        {4, A({0x5001, 0x2002}), Words({0x5001, 0x2002, 0}), Words({0x5001, 0x2002, 0, 0})},
        {5, A({1, 2, 3, 4, 5}), Words({1, 2, 3, 4, 5}), Words({1, 2, 3, 4, 5})},
        {4, A({1, 2, 3, 4}), Words({1, 2, 3, 4}), Words({1, 2, 3, 4})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.depth);
        CByteArray zero, padded;
        fieldbus::PutAddressToZero(zero, c.address, c.depth);
        fieldbus::PutAddressPadded(padded, c.address, c.depth);
        EXPECT_EQ(zero, c.toZero);
        EXPECT_EQ(padded, c.padded);
        RegAddress back{};
        size_t at = 0;
        ASSERT_TRUE(fieldbus::TakeAddressToZero(zero, at, c.depth, back));
        EXPECT_EQ(back, c.address);
        EXPECT_EQ(at, zero.size());
        at = 0;
        ASSERT_TRUE(fieldbus::TakeAddressPadded(padded, at, c.depth, back));
        EXPECT_EQ(back, c.address);
        EXPECT_EQ(at, padded.size());
        // Cut one byte short: refused, the position unchanged.
        CByteArray cut(zero.begin(), zero.end() - 1);
        at = 0;
        EXPECT_FALSE(fieldbus::TakeAddressToZero(cut, at, c.depth, back));
        EXPECT_EQ(at, 0u);
    }
    // Depth 6 has no place in a five-id address: refused by both readers.
    CByteArray six = Words({1, 2, 3, 4, 5, 6});
    RegAddress back{};
    size_t at = 0;
    EXPECT_FALSE(fieldbus::TakeAddressToZero(six, at, 6, back));
    EXPECT_FALSE(fieldbus::TakeAddressPadded(six, at, 6, back));
}

// ---- packed bits ----

TEST(PackedBitsBlob, WorkedExamplesAndMalformedBlobs) {
    // Bits 2 and 9: N = 2, then the entry of bit 2 and that of bit 9.
    CByteArray blob;
    fieldbus::EncodePackedBits(blob, {{A({0x5001, 0x2003}), 2}, {A({1, 2, 3, 4, 5}), 9}}, 5);
    EXPECT_EQ(blob, Words({2, 0x5001, 0x2003, 0, 2, 1, 1, 2, 3, 4, 5, 9, 1}));
    std::vector<fieldbus::PackedBitEntry> e;
    fieldbus::DecodeNotes notes;
    ASSERT_TRUE(fieldbus::DecodePackedBits(blob, 5, e, notes));
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].bit, 2);
    EXPECT_EQ(e[1].bit, 9);
    EXPECT_EQ(e[1].address, A({1, 2, 3, 4, 5}));
    EXPECT_EQ(notes.dropped, 0);
    // The description's own example: bit 3 from a two-id address is six values.
    blob.clear();
    fieldbus::EncodePackedBits(blob, {{A({7, 8}), 3}}, 5);
    EXPECT_EQ(blob, Words({1, 7, 8, 0, 3, 1}));

    struct Bad {
        const char* name;
        CByteArray blob;
        unsigned depth;
        size_t kept;
        int dropped;
    } bad[] = {
        {"count 0", Words({0, 7, 8, 0, 3, 1}), 5, 0, 0},
        {"empty", {}, 5, 0, 0},
        {"short entry", Words({2, 7, 8, 0, 3, 1, 7, 9}), 5, 1, 1},
        {"depth 6", Words({1, 1, 2, 3, 4, 5, 6, 3, 1}), 6, 0, 0},
        {"bit 16", Words({2, 7, 8, 0, 16, 1, 7, 9, 0, 15, 1}), 5, 1, 1},
        {"flag 0", Words({1, 7, 8, 0, 3, 0}), 5, 0, 0},
        {"bit twice", Words({2, 7, 8, 0, 3, 1, 7, 9, 0, 3, 1}), 5, 1, 1},
        {"count above the data", Words({0xFFFF, 7, 8, 0, 3, 1}), 5, 1, 1},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.name);
        fieldbus::DecodeNotes n;
        e.clear();
        EXPECT_EQ(fieldbus::DecodePackedBits(b.blob, b.depth, e, n), b.depth != 6);
        EXPECT_EQ(e.size(), b.kept);
        EXPECT_EQ(n.dropped, b.dropped);
        for (const auto& x : e) EXPECT_LE(x.bit, 15);
    }
}

class BitPack : public ::testing::Test {
protected:
    static Address Blob(int kind, int word) {
        return Addr({KorBitPack::kObject, kind == 1 ? KorBitPack::kControl : KorBitPack::kStatus,
                     static_cast<RegistryIdType>((kind == 1 ? 0xAB00 : 0xAA00) + word - 1),
                     KorBitPack::kPackedBitsBlob});
    }
    void SetUp() override {
        for (int kind : {1, 2}) {
            const RegistryIdType k = kind == 1 ? KorBitPack::kControl : KorBitPack::kStatus;
            reg.Add(Addr({KorBitPack::kObject, k, KorBitPack::kTableSize})).attrs[ATTR_cvxValue] = 0;
            reg.Add(Addr({KorBitPack::kObject, k, KorBitPack::kCvxTableSize})).attrs[ATTR_Max] = 4;
            for (int w = 1; w <= 4; ++w) reg.Table(Blob(kind, w), &blobs[kind - 1][w - 1]);
        }
        reg.Variable(1, "Io.Bool1", kBool, kRW);
        reg.Variable(2, "Io.Bool2", kBool, kRW);
        reg.Variable(3, "Io.Full", kBool, kRW).address = Addr({1, 2, 3, 4, 5});
        reg.Add(Addr({1, 2, 3, 4, 5}));
    }
    void Count(int kind, int n) {
        reg.Add(Addr({KorBitPack::kObject, kind == 1 ? KorBitPack::kControl : KorBitPack::kStatus,
                      KorBitPack::kTableSize}))
            .attrs[ATTR_cvxValue] = n;
    }
    CByteArray blobs[2][4];
    FieldbusRegistry reg;
    KorBitPack pack;
};

TEST_F(BitPack, WordCountsEncodeEveryInstanceInThePlace) {
    pack.SetRegistryPointer(&reg);
    pack.SetWordCount(KorBitPack::kControlWords, 3, FALSE);
    const tagModuleBlock& b = pack.GetControlWords().front();
    EXPECT_EQ(b.wordCount, 3);
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(b.words[k].type, kModWordBits);
        EXPECT_EQ(b.words[k].caption, "value");
    }
    EXPECT_EQ(b.words[4].type, kModWordBoundary);
    pack.SetWordCount(KorBitPack::kControlWords, 1, FALSE);
    for (int k = 2; k <= 4; ++k) EXPECT_EQ(b.words[k].type, kModWordBoundary);

    pack.SetWordCount(KorBitPack::kControlWords, 2, FALSE);
    ModuleWord& w1 = pack.GetControlWords().front().words[1];
    w1.bits[2].handle = 1;
    w1.bits[9].handle = 3;
    ASSERT_EQ(pack.EncodeControlWords(), 1);
    // The registry's own arrays changed: bit 2 (two ids and 0), bit 9 (full depth, no 0).
    EXPECT_EQ(blobs[0][0], Words({2, 0x5001, 0x2001, 0, 2, 1, 1, 2, 3, 4, 5, 9, 1}));
    EXPECT_EQ(blobs[0][1], Words({0}));  // bit-encoded without bits
    EXPECT_EQ(blobs[0][2], Words({0}));  // beyond the word count
    EXPECT_EQ(blobs[0][3], Words({0}));
}

TEST_F(BitPack, LoadsWholeWordsWithoutWritingAndReportsDroppedBits) {
    Count(1, 2);
    blobs[0][0] = Words({2, 0x5001, 0x2001, 0, 2, 1, 1, 2, 3, 4, 5, 9, 1});
    blobs[0][1] = Words({1, 0x5001, 0x2002, 0, 15, 1});
    Count(2, 40);  // more words than a block holds: 32 are kept
    const CByteArray before = blobs[0][0];
    pack.SetRegistryPointer(&reg);
    const tagModuleBlock& c = pack.GetControlWords().front();
    EXPECT_EQ(c.wordCount, 2);
    EXPECT_EQ(c.words[1].bits[2].handle, 1);
    EXPECT_EQ(c.words[1].bits[9].handle, 3);
    EXPECT_EQ(c.words[2].bits[15].handle, 2);
    EXPECT_EQ(pack.GetStatusWords().front().wordCount, 32);
    EXPECT_EQ(blobs[0][0], before);
    EXPECT_FALSE(pack.GetLoadReport().rewritten);
    ASSERT_EQ(pack.GetLoadReport().dropped.size(), 1u);  // the status count

    // Against a registry that lacks variable 2 the bit is reported and the word written without it.
    reg.Remove(2);
    blobs[0][1] = Words({2, 0x5001, 0x2002, 0, 15, 1, 0x5001, 0x2001, 0, 16, 1});
    Count(2, 0);
    int ok = 1;
    std::string error;
    pack.Initialize(ok, error, 0);
    EXPECT_EQ(ok, 1);
    EXPECT_EQ(pack.GetLoadReport().dropped.size(), 2u);  // the gone variable and bit 16
    EXPECT_TRUE(pack.GetLoadReport().rewritten);
    EXPECT_EQ(blobs[0][1], Words({0}));
    EXPECT_EQ(blobs[0][0], before);  // a whole word is not rewritten

    // An empty blob leaves the word's type and frees its bits.
    fieldbus::DecodeNotes notes;
    pack.DecodeWord(KorBitPack::kControlWords, 1, {}, notes);
    EXPECT_EQ(c.words[1].type, kModWordBits);
    EXPECT_FALSE(c.words[1].AnyBitInUse());
}

// A bit holds what the word's tree would take there by drag and drop: a
// 16-bit variable, or a read-only Boolean in a control word (the master
// writes those), is left out and reported.
TEST_F(BitPack, BitsTheTreeWouldRefuseAreDroppedAndReported) {
    reg.Variable(4, "Axis.Int16", kInt16, kRW);
    reg.Variable(5, "Io.RoBool", kBool, kRO);
    Count(1, 1);
    Count(2, 1);
    blobs[0][0] = Words({3, 0x5001, 0x2004, 0, 1, 1, 0x5001, 0x2005, 0, 2, 1, 0x5001, 0x2001, 0, 3, 1});
    blobs[1][0] = Words({1, 0x5001, 0x2005, 0, 4, 1});
    pack.SetRegistryPointer(&reg);
    const auto& dropped = pack.GetLoadReport().dropped;
    ASSERT_EQ(dropped.size(), 2u);
    EXPECT_NE(dropped[0].find("a variable of 16 bits is stored as 1 bits"), std::string::npos) << dropped[0];
    EXPECT_NE(dropped[1].find("the master cannot write"), std::string::npos) << dropped[1];
    EXPECT_TRUE(pack.GetLoadReport().rewritten);
    EXPECT_EQ(pack.GetControlWords().front().words[1].bits[3].handle, 1);
    EXPECT_EQ(pack.GetStatusWords().front().words[1].bits[4].handle, 5) << "the master reads a read-only bit";
    EXPECT_EQ(blobs[0][0], Words({1, 0x5001, 0x2001, 0, 3, 1}));
}

TEST_F(BitPack, WithoutVariablesItReportsAndWritesNothing) {
    reg.variablesAvailable = false;
    pack.SetRegistryPointer(&reg);
    int ok = 1;
    std::string error;
    pack.Initialize(ok, error, 0);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(error, "Internal error: Must have a valid IVariable pointer");
    EXPECT_EQ(pack.EncodeControlWords(), 0);
}

// ---- DeviceNet assembly table ----

class DeviceNetMap : public ::testing::Test {
protected:
    void SetUp() override {
        reg.Table(Addr({ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly, ZentarDeviceNet::kAssemblyTable}),
                  &table);
        Count(0);
        reg.Variable(1, "Io.Bool1", kBool, kRW);
        reg.Variable(2, "Io.Bool2", kBool, kRW);
        reg.Variable(3, "Axis.Int16", kInt16, kRW);
        reg.Variable(4, "Axis.Int32", kInt32, kRW);
    }
    void Count(int n) {
        reg.Add(Addr({ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly, ZentarDeviceNet::kTableSize}))
            .attrs[ATTR_cvxValue] = n;
    }
    int64_t StoredCount() {
        TqlVariant v;
        reg.GetAttribute(Addr({ZentarDeviceNet::kDevicenet, ZentarDeviceNet::kDnAssembly, ZentarDeviceNet::kTableSize})
                             .data(),
                         ATTR_cvxValue, v);
        int64_t n = -1;
        VariantToInt64(v, n);
        return n;
    }
    static CByteArray Entry(uint32_t code, uint32_t var, uint32_t bitAddress, uint32_t size) {
        return Words({code, 0x5001, 0x2000 + var, 0, 0, 0, bitAddress, size});
    }
    static CByteArray Join(std::initializer_list<CByteArray> parts) {
        CByteArray out;
        for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    }
    CByteArray table;
    FieldbusRegistry reg;
    ZentarDeviceNet map;
};

TEST_F(DeviceNetMap, EncodesTheWorkedExamples) {
    map.SetRegistryPointer(&reg);
    tagAssemblyBlock* b7 = map.GetAssemblyBlock(7);
    b7->words[1].kind = kDnWord32First;
    b7->words[2].kind = kDnWord32Second;
    b7->words[1].handle = b7->words[2].handle = 4;
    tagAssemblyBlock* b1 = map.GetAssemblyBlock(1);
    b1->words[0].kind = kDnWordBits;
    b1->words[0].cells[0] = {1, 0, 1};   // bit 15
    b1->words[0].cells[15] = {2, 0, 1};  // bit 0
    EXPECT_EQ(map.EncodeAssemblyTable(8), 0);
    EXPECT_TRUE(table.empty());
    ASSERT_EQ(map.EncodeAssemblyTable(7), 1);
    EXPECT_EQ(table, Join({Entry(17, 1, 15, 1), Entry(17, 2, 0, 1), Entry(65, 4, 16, 32)}));
    EXPECT_EQ(table.size(), 48u);  // three entries at depth 5
    EXPECT_EQ(StoredCount(), 3);

    // Read back: the blocks come back the same, and a stored count of 5 gives way to the table's 3.
    Count(5);
    int ok = 1;
    std::string error;
    map.Initialize(ok, error, 0);
    EXPECT_EQ(map.GetEntryCount(), 3);
    EXPECT_TRUE(map.GetLoadReport().dropped.empty());
    EXPECT_EQ(map.GetAssemblyBlock(1)->words[0].cells[0].handle, 1);
    EXPECT_EQ(map.GetAssemblyBlock(1)->words[0].cells[15].handle, 2);
    EXPECT_EQ(map.GetAssemblyBlock(7)->words[2].kind, kDnWord32Second);

    // Depth 4: entries of 14 bytes.
    reg.depth = 4;
    map.EncodeAssemblyTable(0);
    EXPECT_EQ(table.size(), 42u);
}

TEST_F(DeviceNetMap, LeavesOutWhatDoesNotFitAndSaysSo) {
    struct Case {
        const char* name;
        CByteArray table;
        int dropped;
    } cases[] = {
        {"32-bit from word 3", Entry(17, 4, 48, 32), 1},
        {"word 34", Entry(17, 3, 34 * 16, 16), 1},
        {"bit twice", Join({Entry(17, 1, 3, 1), Entry(17, 2, 3, 1)}), 1},
        {"32-bit over a taken word", Join({Entry(17, 3, 16, 16), Entry(17, 4, 0, 32)}), 1},
        {"size 8", Entry(17, 3, 0, 8), 1},
        {"short entry", Join({Entry(17, 3, 0, 16), Words({17, 1})}), 1},
        {"gone variable", Entry(17, 9, 0, 16), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table = c.table;
        Count(0);
        map.SetRegistryPointer(&reg);
        EXPECT_EQ(static_cast<int>(map.GetLoadReport().dropped.size()), c.dropped);
        EXPECT_TRUE(map.GetLoadReport().rewritten);
        // Written back without the dropped entry: every kept entry decodes again without loss.
        int ok = 1;
        std::string error;
        map.Initialize(ok, error, 0);
        EXPECT_TRUE(map.GetLoadReport().dropped.empty());
    }
    // The 32-bit entry over the taken word left the 16-bit word as it was.
    table = Join({Entry(17, 3, 16, 16), Entry(17, 4, 0, 32)});
    map.SetRegistryPointer(&reg);
    EXPECT_EQ(map.GetAssemblyBlock(1)->words[1].kind, kDnWord16);
    EXPECT_EQ(map.GetAssemblyBlock(1)->words[0].kind, kDnWordEmpty);
    // An empty table with a stored count resets the count.
    table.clear();
    Count(4);
    map.SetRegistryPointer(&reg);
    EXPECT_EQ(StoredCount(), 0);
}

TEST_F(DeviceNetMap, AWholeTableIsNotRewrittenOnLoad) {
    table = Join({Entry(65, 4, 16, 32), Entry(0x10, 3, 0, 16)});
    Count(2);
    const CByteArray before = table;
    reg.sets.clear();
    map.SetRegistryPointer(&reg);
    EXPECT_EQ(table, before);
    EXPECT_TRUE(reg.sets.empty());
    EXPECT_EQ(map.GetAssemblyBlock(0)->words[0].kind, kDnWord16);
}

// A table of 64 KB (4,096 entries of a Boolean, all in the first COS block):
// the block keeps the 64 bits its four words hold, the rest is left out and
// reported, and the table written back holds only what was kept.
TEST_F(DeviceNetMap, ATableOf64KBKeepsWhatItsBlocksHold) {
    table.clear();
    for (uint32_t i = 0; i < 4096; ++i) {
        const CByteArray e = Entry(0x10, 1 + i % 2, i % 80, 1);
        table.insert(table.end(), e.begin(), e.end());
    }
    ASSERT_EQ(table.size(), 65536u);
    Count(4096);
    map.SetRegistryPointer(&reg);
    EXPECT_EQ(map.GetEntryCount(), 64);
    EXPECT_EQ(map.GetLoadReport().dropped.size(), 4096u - 64u);
    EXPECT_TRUE(map.GetLoadReport().rewritten);
    EXPECT_EQ(table.size(), 64u * 16u);
    EXPECT_EQ(StoredCount(), 64);
}

// Entries the assembly tree would refuse by drag and drop: an unknown
// connection code (it names no block: it does not land in the block before),
// a 32-bit variable stored as one bit, a Boolean stored as a 32-bit item, a
// 16-bit variable stored as 32 bits, and a string.
TEST_F(DeviceNetMap, EntriesTheTreeWouldRefuseAreDroppedAndReported) {
    reg.Variable(5, "Axis.Name", kString, kRW);
    struct Case {
        const char* name;
        CByteArray entry;
        const char* says;
    } cases[] = {
        {"unknown code", Entry(0x99, 3, 0, 16), "connection code 153 names no assembly block"},
        {"32-bit as a bit", Entry(0x10, 4, 3, 1), "a variable of 32 bits is stored as 1 bits"},
        {"Boolean as 32 bits", Entry(0x10, 1, 0, 32), "a variable of 1 bits is stored as 32 bits"},
        {"16-bit as 32 bits", Entry(0x10, 3, 0, 32), "a variable of 16 bits is stored as 32 bits"},
        {"string", Entry(0x10, 5, 0, 16), "no block size"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        table = Join({Entry(65, 4, 16, 32), c.entry});
        Count(2);
        map.SetRegistryPointer(&reg);
        ASSERT_EQ(map.GetLoadReport().dropped.size(), 1u);
        EXPECT_NE(map.GetLoadReport().dropped[0].find(c.says), std::string::npos) << map.GetLoadReport().dropped[0];
        EXPECT_TRUE(map.GetLoadReport().rewritten);
        EXPECT_EQ(map.GetEntryCount(), 1);
        EXPECT_EQ(StoredCount(), 1);
        EXPECT_EQ(map.GetAssemblyBlock(7)->words[1].kind, kDnWord32First);
        for (int b = 0; b < 7; ++b)
            for (int w = 0; w < 4; ++w) EXPECT_EQ(map.GetAssemblyBlock(b)->words[w].kind, kDnWordEmpty) << b << w;
    }
}

// ---- Profibus and EtherNet/IP module blob ----

class ModuleMaps : public ::testing::Test {
protected:
    void SetUp() override {
        for (RegistryIdType object : {ZentarProfibus::kProfibus, ZentarEthernet::kEthernet}) {
            const RegistryIdType modules = object == ZentarProfibus::kProfibus ? ZentarProfibus::kModules
                                                                                : ZentarEthernet::kEthernetModules;
            reg.Table(Addr({object, modules, ModuleBlobMap::kAssignments}),
                      object == ZentarProfibus::kProfibus ? &pbBlob : &ethBlob);
            reg.Add(Addr({object, modules, ModuleBlobMap::kSendWordCount})).attrs[ATTR_cvxValue] = "";
            reg.Add(Addr({object, modules, ModuleBlobMap::kRecvWordCount})).attrs[ATTR_cvxValue] = "";
            reg.Add(Addr({object, modules, ModuleBlobMap::kNrModuleInstances})).attrs[ATTR_cvxValue] = 7;
        }
        reg.Variable(1, "Io.Bool1", kBool, kRW);
        reg.Variable(3, "Axis.Int16", kInt16, kRW);
        reg.Variable(4, "Axis.Int32", kInt32, kRW);
    }
    std::string Text(RegistryIdType object, RegistryIdType modules, RegistryIdType parameter) {
        TqlVariant v;
        reg.GetAttribute(Addr({object, modules, parameter}).data(), ATTR_cvxValue, v);
        return v.GetText();
    }
    CByteArray pbBlob, ethBlob;
    FieldbusRegistry reg;
};

TEST_F(ModuleMaps, ProfibusWorkedExamples) {
    ZentarProfibus map;
    map.SetRegistryPointer(&reg);
    EXPECT_TRUE(pbBlob.empty());
    EXPECT_EQ(Text(ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kSendWordCount), "0/122");
    EXPECT_EQ(Text(ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kNrModuleInstances), "0");

    const int send = map.AddSendModule(2);
    map.GetSendList()[0].words[2].type = kModWord16;  // word 1
    map.GetSendList()[0].words[2].handle = 3;
    const int receive = map.AddReceiveModule(4);
    tagModuleBlock& r = map.GetReceiveList()[0];
    r.words[1].type = kModWord32First;
    r.words[2].type = kModWord32Second;
    r.words[1].handle = r.words[2].handle = 4;
    r.words[3].type = kModWordBits;  // bit 5 of word 2
    r.words[3].bits[5].handle = 1;
    ASSERT_EQ(map.SendToRegistry(), TRUE);
    EXPECT_EQ(pbBlob, Words({0xF002, 1, 0x5001, 0x2003, 0, 16, 16,  //
                             3, 2, 0x5001, 0x2004, 0, 0, 32, 0x5001, 0x2001, 0, 37, 1}));
    EXPECT_EQ(Text(ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kSendWordCount), "2/122");
    EXPECT_EQ(Text(ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kRecvWordCount), "4/122");
    EXPECT_EQ(send, 1);
    EXPECT_EQ(receive, 2);

    // Read back: ids from 1, send modules first; types 4 and 5 in slots 1 and 2.
    ZentarProfibus again;
    again.SetRegistryPointer(&reg);
    ASSERT_EQ(again.GetSendList().size(), 1u);
    ASSERT_EQ(again.GetReceiveList().size(), 1u);
    const tagModuleBlock& rr = again.GetReceiveList()[0];
    EXPECT_EQ(rr.wordCount, 4);
    EXPECT_EQ(rr.words[1].type, kModWord32First);
    EXPECT_EQ(rr.words[2].type, kModWord32Second);
    EXPECT_EQ(rr.words[3].bits[5].handle, 1);
    EXPECT_EQ(again.GetSendList()[0].words[2].handle, 3);
    EXPECT_TRUE(again.GetLoadReport().dropped.empty());

    // Deleting an id that is not there still rewrites the blob.
    pbBlob.clear();
    again.DeleteSendModule(99);
    EXPECT_FALSE(pbBlob.empty());

    // The registry holds a short text blank-padded: a send that changes no
    // total leaves the count as it is held.
    const Address sendCount = Addr({ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kSendWordCount});
    reg.Add(sendCount).attrs[ATTR_cvxValue] = "2/122   ";
    ASSERT_EQ(again.SendToRegistry(), TRUE);
    EXPECT_EQ(Text(ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kSendWordCount), "2/122   ");
}

TEST_F(ModuleMaps, MalformedBlobsLoadWhatFitsAndSaySo) {
    struct Case {
        const char* name;
        CByteArray blob;
        size_t modules;
        int dropped;
    } cases[] = {
        {"count 0", Words({0xF001, 0}), 1, 0},
        {"unknown code skipped and noted", Words({9, 0xF001, 0}), 1, 1},
        {"code without count", Words({0xF001}), 0, 1},
        {"short entry", Words({0xF002, 2, 0x5001, 0x2003, 0, 16, 16, 0x5001}), 1, 1},
        {"word 34", Words({6, 1, 0x5001, 0x2003, 0, 34 * 16, 16}), 1, 1},
        {"word beyond a 2-word module", Words({2, 1, 0x5001, 0x2003, 0, 2 * 16, 16}), 1, 1},
        {"32-bit in the last word", Words({2, 1, 0x5001, 0x2004, 0, 16, 32}), 1, 1},
        {"32-bit over a taken word", Words({3, 2, 0x5001, 0x2003, 0, 16, 16, 0x5001, 0x2004, 0, 0, 32}), 1, 1},
        {"bit twice", Words({1, 2, 0x5001, 0x2001, 0, 4, 1, 0x5001, 0x2001, 0, 4, 1}), 1, 1},
        {"16-bit over a bit-encoded word", Words({1, 2, 0x5001, 0x2001, 0, 4, 1, 0x5001, 0x2003, 0, 0, 16}), 1, 1},
        {"gone variable", Words({1, 1, 0x5001, 0x2009, 0, 0, 16}), 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pbBlob = c.blob;
        ZentarProfibus map;
        map.SetRegistryPointer(&reg);
        EXPECT_EQ(map.GetSendList().size() + map.GetReceiveList().size(), c.modules);
        EXPECT_EQ(static_cast<int>(map.GetLoadReport().dropped.size()), c.dropped);
        EXPECT_EQ(map.GetLoadReport().rewritten, c.dropped > 0);
        for (const tagModuleBlock& m : map.GetReceiveList()) {
            EXPECT_EQ(m.words[0].type, kModWordBoundary);
            EXPECT_EQ(m.words[m.wordCount + 1].type, kModWordBoundary);
        }
    }
    // The 32-bit entry over the taken word left the 16-bit word alone.
    pbBlob = Words({3, 2, 0x5001, 0x2003, 0, 16, 16, 0x5001, 0x2004, 0, 0, 32});
    ZentarProfibus map;
    map.SetRegistryPointer(&reg);
    EXPECT_EQ(map.GetReceiveList()[0].words[2].type, kModWord16);
    EXPECT_EQ(map.GetReceiveList()[0].words[1].type, kModWordEmpty);
    // Depth 6 is refused outright.
    std::vector<fieldbus::ModuleRecord> records;
    fieldbus::DecodeNotes notes;
    EXPECT_FALSE(fieldbus::DecodeModuleBlob(Words({1, 0}), 6, records, notes));
}

// The most a 16-bit counted array carries: 16,383 one-word send modules in
// 65,532 bytes. The map keeps the 122 the page allows a direction, leaves
// out the rest and says so; five 32-word receive modules keep three (96
// words), as the page would.
TEST_F(ModuleMaps, ADirectionNeverPassesItsWords) {
    std::vector<uint32_t> words;
    for (int i = 0; i < 16383; ++i) words.insert(words.end(), {0xF001, 0});
    pbBlob = Words(words);
    ASSERT_EQ(pbBlob.size(), 65532u);
    ZentarProfibus map;
    map.SetRegistryPointer(&reg);
    EXPECT_EQ(map.GetSendList().size(), 122u);
    EXPECT_EQ(map.GetSendTotal(), 122);
    EXPECT_EQ(map.GetLoadReport().dropped.size(), 16383u - 122u);
    EXPECT_NE(map.GetLoadReport().dropped[0].find("past 122 words"), std::string::npos);
    EXPECT_TRUE(map.GetLoadReport().rewritten);
    EXPECT_EQ(pbBlob.size(), 122u * 4u);
    EXPECT_EQ(Text(ZentarProfibus::kProfibus, ZentarProfibus::kModules, ModuleBlobMap::kSendWordCount), "122/122");

    words.clear();
    for (int i = 0; i < 5; ++i) words.insert(words.end(), {6, 1, 0x5001, 0x2003, 0, 0, 16});
    ethBlob = Words(words);
    ZentarEthernet eth;
    eth.SetRegistryPointer(&reg);
    EXPECT_EQ(eth.GetProducedList().size(), 3u);
    EXPECT_EQ(eth.GetReceiveTotal(), 96);
    EXPECT_EQ(eth.GetLoadReport().dropped.size(), 2u);
    EXPECT_EQ(Text(ZentarEthernet::kEthernet, ZentarEthernet::kEthernetModules, ModuleBlobMap::kRecvWordCount),
              "96/122");
}

// Entries the module tree would refuse by drag and drop are left out on
// loading: a size other than the variable's, a read-only variable or an
// output event in a send module (the master writes those), an input event in
// a receive module, an 8-bit variable anywhere.
TEST_F(ModuleMaps, EntriesTheTreeWouldRefuseAreDroppedAndReported) {
    reg.Variable(5, "Axis.RoInt16", kInt16, kRO);
    reg.Variable(6, "Io.OutEvent", 6, kRW);
    reg.Variable(7, "Io.InEvent", 5, kRW);
    reg.Variable(8, "Axis.Int8", kInt8, kRW);
    struct Case {
        const char* name;
        uint32_t code, var, bitAddress, size;
        const char* says;  // empty: kept
    } cases[] = {
        {"32-bit as a bit", 1, 4, 3, 1, "a variable of 32 bits is stored as 1 bits"},
        {"Boolean as 32 bits", 2, 1, 0, 32, "a variable of 1 bits is stored as 32 bits"},
        {"16-bit as 32 bits", 2, 3, 0, 32, "a variable of 16 bits is stored as 32 bits"},
        {"read-only sent", 0xF001, 5, 0, 16, "the master cannot write"},
        {"output event sent", 0xF001, 6, 0, 1, "the master cannot write"},
        {"input event received", 1, 7, 0, 1, "the master cannot read"},
        {"8-bit", 1, 8, 0, 16, "the master cannot read"},
        {"read-only received", 1, 5, 0, 16, ""},
        {"input event sent", 0xF001, 7, 0, 1, ""},
        {"output event received", 1, 6, 0, 1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pbBlob = Words({c.code, 1, 0x5001, 0x2000 + c.var, 0, c.bitAddress, c.size});
        ZentarProfibus map;
        map.SetRegistryPointer(&reg);
        const auto& dropped = map.GetLoadReport().dropped;
        EXPECT_EQ(map.GetSendList().size() + map.GetReceiveList().size(), 1u);
        if (!*c.says) {
            EXPECT_TRUE(dropped.empty()) << dropped[0];
            continue;
        }
        ASSERT_EQ(dropped.size(), 1u);
        EXPECT_NE(dropped[0].find(c.says), std::string::npos) << dropped[0];
        EXPECT_TRUE(map.GetLoadReport().rewritten);
        EXPECT_EQ(pbBlob, Words({c.code, 0}));
    }
}

TEST_F(ModuleMaps, EthernetBlocksAndTotals) {
    ZentarEthernet map;
    map.SetRegistryPointer(&reg);
    const int a = map.AddConsumedBlock(32), b = map.AddConsumedBlock(32), c = map.AddConsumedBlock(32);
    EXPECT_EQ(map.GetSendTotal(), 96);
    EXPECT_EQ(Text(ZentarEthernet::kEthernet, ZentarEthernet::kEthernetModules, ModuleBlobMap::kSendWordCount),
              "96/122");
    map.DeleteConsumedBlock(b);
    ASSERT_EQ(map.GetConsumedList().size(), 2u);
    EXPECT_EQ(map.GetConsumedList()[0].id, a);
    EXPECT_EQ(map.GetConsumedList()[1].id, c);
    EXPECT_EQ(map.GetSendTotal(), 64);
    map.AddProducedBlock(1);
    EXPECT_EQ(ethBlob, Words({0xF006, 0, 0xF006, 0, 1, 0}));
    EXPECT_TRUE(pbBlob.empty());  // the two maps keep to their own parameters

    ZentarEthernet again;
    again.SetRegistryPointer(&reg);
    ASSERT_EQ(again.GetConsumedList().size(), 2u);
    EXPECT_EQ(again.GetConsumedList()[0].id, 1);
    EXPECT_EQ(again.GetConsumedList()[1].id, 2);
    EXPECT_EQ(again.GetProducedList()[0].id, 3);
    EXPECT_EQ(again.AddProducedBlock(2), 4);
}

}  // namespace
