// The system programs: encoding the registry's objects into the programs of
// their encode groups, the auto-start program that calls them, and decoding
// them back into values.
#include <gtest/gtest.h>
#include <algorithm>
#include <chrono>
#include <map>

#include "RegistryFixture.h"
#include "registry/ProgramBlob.h"
#include "registry/RegNode.h"

namespace {

constexpr RegistryIdType kUnits = 0x5001, kLength = 0x2017, kDecimal = 0x2018;
constexpr RegistryIdType kIndex = 0x5007, kDist = 0x2006;

class SysPrograms : public testing::Test {
protected:
    void SetUp() override {
        reg = MakeModule();
        // Only the objects given a group here (and the Modbus map, 11) are
        // encoded.
        for (const auto& c : reg->GetDataRoot()->Children())
            if (c->GetId() != 0x500D) static_cast<RegNode*>(c.get())->SetAttribute(ATTR_EncodeGroup, TqlVariant());
        // Units go into program 3; the index instances each into a program
        // of their own (the cam split of group 25).
        Node({kUnits})->SetAttribute(ATTR_EncodeGroup, TqlVariant(3));
        Node({kIndex})->SetAttribute(ATTR_EncodeGroup, TqlVariant(25));
        for (int n = 0; n < 2; ++n) {
            RegistryIdType made = 0;
            ASSERT_EQ(reg->CreateInstance(Addr{kIndex}, RID_IndexInstance, made), S_OK);
            instances.push_back(made);
        }
    }
    // A module registry whose description moves the items used here; a
    // program travels packed, its cabinet inside its code.
    static std::unique_ptr<CoRegistry> MakeModule() {
        auto made = MakeRegistry(REG_KOR3, 28);
        for (RegistryIdType object : {RID_SysProgram, static_cast<RegistryIdType>(RID_Program)})
            for (RegistryIdType item :
                 {static_cast<RegistryIdType>(RID_Name), RID_Code, RID_IPStartOffset, RID_CompressionType})
                MarkFunctionFlags(*made, {object, RID_ProgramInstance, item}, true);
        for (RegistryIdType id : {kLength, kDecimal}) MarkFunctionFlags(*made, {kUnits, id}, false);
        MarkFunctionFlags(*made, {kIndex, RID_IndexInstance, kDist}, false);
        return made;
    }
    RegNode* Node(std::initializer_list<RegistryIdType> ids) {
        RegNode* node = reg->GetRegNode(Addr(ids));
        EXPECT_NE(node, nullptr);
        return node;
    }
    void Set(std::initializer_list<RegistryIdType> ids, int value) {
        TqlVariant v(value);
        ASSERT_EQ(reg->SetAttribute(Addr(ids), ATTR_cvxValue, v), S_OK);
    }
    int64_t Get(std::initializer_list<RegistryIdType> ids) { return IntOf(*reg, Addr(ids)); }
    CByteArray Code(RegistryIdType instance) { return Blob(*reg, {RID_SysProgram, instance, RID_Code}); }
    static CByteArray Blob(CoRegistry& r, std::initializer_list<RegistryIdType> ids) {
        TqlVariant v;
        RegNode* node = r.GetRegNode(Addr(ids));
        if (!node || !node->GetAttribute(ATTR_cvxValue, v) || v.vt != VT_TQLBYTEARRAY) return {};
        return *v.pTqlBytes;
    }
    // The code of each system program by program number.
    std::map<size_t, CByteArray> Programs() {
        std::map<size_t, CByteArray> out;
        const auto table = reg->GetSysProgramTable();
        for (size_t p = 0; p < table.size(); ++p)
            if (table[p]) out[p] = Code(table[p]);
        return out;
    }

    std::unique_ptr<CoRegistry> reg;
    std::vector<RegistryIdType> instances;
};

TEST_F(SysPrograms, EncodeFillsTheGroupsProgramsAndDecodeGivesTheValuesBack) {
    Set({kUnits, kLength}, 1234);
    Set({kUnits, kDecimal}, 3);
    Set({kIndex, instances[0], kDist}, 111);
    Set({kIndex, instances[1], kDist}, 222);
    ASSERT_EQ(reg->Encode(), S_OK);

    // Programs 0, 3, 10, 11 (the Modbus map) and 25, and the two index
    // instances in the next numbers, 26 and 27, in the order the instances stand.
    const auto table = reg->GetSysProgramTable();
    ASSERT_EQ(table.size(), 28u);
    for (size_t p = 0; p < table.size(); ++p)
        EXPECT_EQ(table[p] != 0, p == 0 || p == 3 || p == 10 || p == 11 || p == 25 || p == 26 || p == 27) << p;
    // Seven instances: the highest instance number plus one.
    EXPECT_EQ(IntOf(*reg, Addr{RID_SysProgram, RID_TableSize}), 7);
    EXPECT_EQ(IntOf(*reg, Addr{RID_SysProgram, 0x21C3}), 28);  // the interface revision
    // Program 3 holds the units object's create datagram.
    const CByteArray units = Code(table[3]);
    const CByteArray head = {0x50, 0x01, 0x00, 0x02};
    ASSERT_GE(units.size(), head.size());
    EXPECT_TRUE(std::equal(head.begin(), head.end(), units.begin()));
    // Program 0 calls 3, 25, then the tail order 27, 26, 11, 10; packed with
    // an empty cabinet.
    EXPECT_EQ(IntOf(*reg, Addr{RID_SysProgram, 0x8400, RID_IPStartOffset}), 0);
    CByteArray expected;
    for (size_t p : {3, 25, 27, 26, 11, 10})
        expected.insert(expected.end(), {0x00, 0x0A, 0, 0, 0, static_cast<BYTE>(table[p] & 0xFF), 0, 0, 0x00, 0x3A});
    expected.insert(expected.end(), {0x00, 0x38});
    EXPECT_EQ(Code(0x8400), expected);

    // Encoding again gives the same programs.
    const auto first = Programs();
    ASSERT_EQ(reg->Encode(), S_OK);
    EXPECT_EQ(Programs(), first);

    Set({kUnits, kLength}, 1);
    Set({kUnits, kDecimal}, 0);
    Set({kIndex, instances[0], kDist}, 0);
    Set({kIndex, instances[1], kDist}, 0);
    ASSERT_EQ(reg->Decode(), S_OK);
    EXPECT_EQ(Get({kUnits, kLength}), 1234);
    EXPECT_EQ(Get({kUnits, kDecimal}), 3);
    EXPECT_EQ(Get({kIndex, instances[0], kDist}), 111);
    EXPECT_EQ(Get({kIndex, instances[1], kDist}), 222);
    EXPECT_EQ(reg->GetSysProgramTable(), table);
}

// A group whose datagrams outgrow what one program holds goes on in the
// lowest program number that no group and no fixed program takes (the
// auto-start program 0, the kept program 10 and the numbers of fixed
// meaning 11, 12, 19, 21, 22, 24 and 25), and decodes whole.
TEST_F(SysPrograms, AGroupTooLargeForOneProgramGoesOnInTheNextFreeNumber) {
    const struct {
        const char* what;
        std::vector<unsigned short> others;  // the groups of other objects
        size_t spill;
    } cases[] = {
        {"the lowest number free", {}, 1},
        {"past the fixed numbers", {1, 2, 4, 5, 6, 7, 8, 9}, 13},
    };
    // Objects of the module that encode into the groups given them here.
    constexpr RegistryIdType kOthers[] = {0x5002, 0x5003, 0x5004, 0x5006, 0x5008, 0x5009, 0x5013, 0x501D};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        reg.reset();
        instances.clear();
        SetUp();
        for (size_t i = 0; i < c.others.size(); ++i)
            Node({kOthers[i]})->SetAttribute(ATTR_EncodeGroup, TqlVariant(c.others[i]));
        Node({kIndex})->SetAttribute(ATTR_EncodeGroup, TqlVariant(3));
        RegistryIdType last = instances.back();
        for (int n = 0; n < 250; ++n) {
            ASSERT_EQ(reg->CreateInstance(Addr{kIndex}, RID_IndexInstance, last), S_OK);
            Set({kIndex, last, kDist}, 1000 + n);
        }
        size_t total = 0;
        reg->GetRegNode(Addr{kIndex})->EncodeObjectDatagrams([&total](const CByteArray& d) { total += d.size(); });
        ASSERT_GT(total, 65536u) << "the group must outgrow one program";
        ASSERT_EQ(reg->Encode(), S_OK);
        const auto table = reg->GetSysProgramTable();
        ASSERT_GT(table.size(), c.spill);
        EXPECT_NE(table[c.spill], 0u);
        EXPECT_NE(table[3], 0u);
        for (const auto& [number, code] : Programs()) {
            EXPECT_LE(code.size(), 65536u) << number;
            // Only the groups given, the Modbus map's (11), the auto-start
            // program, the kept program (10, a new registry's own) and the
            // spill hold programs.
            const bool given = number == 0 || number == 3 || number == 10 || number == 11 || number == c.spill ||
                               std::find(c.others.begin(), c.others.end(), number) != c.others.end();
            EXPECT_TRUE(given) << number;
        }
        Set({kIndex, last, kDist}, 0);
        ASSERT_EQ(reg->Decode(), S_OK);
        EXPECT_EQ(Get({kIndex, last, kDist}), 1249);
    }
}

TEST_F(SysPrograms, AnArchiveCarriesTheProgramsIntoAFreshRegistry) {
    Set({kUnits, kLength}, 1234);
    Set({kIndex, instances[1], kDist}, -7);
    ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 1), S_OK);
    TqlVariant cabinet;
    ASSERT_TRUE(Node({RID_Program, 0x8400, RID_cvxCabinet})->GetAttribute(ATTR_cvxValue, cabinet));
    ASSERT_EQ(cabinet.vt, VT_TQLBYTEARRAY);
    *cabinet.pTqlBytes = {'G', 'o', '\r', '\n'};
    ASSERT_EQ(reg->Encode(), S_OK);
    CArchive store;
    ASSERT_EQ(reg->_Serialize(store), S_OK);
    // A 32-bit little-endian byte count, then the datagrams, the system
    // programs' object first.
    const std::vector<BYTE>& bytes = store.Buffer();
    ASSERT_GT(bytes.size(), 6u);
    EXPECT_EQ(bytes[0] | bytes[1] << 8 | bytes[2] << 16 | static_cast<size_t>(bytes[3]) << 24, bytes.size() - 4);
    EXPECT_EQ(bytes[4] << 8 | bytes[5], RID_SysProgram);

    auto fresh = MakeModule();
    CArchive load(bytes);
    ASSERT_EQ(fresh->_Serialize(load), S_OK);
    EXPECT_TRUE(fresh->IsCreated());
    EXPECT_EQ(IntOf(*fresh, Addr{kUnits, kLength}), 1234);
    EXPECT_EQ(IntOf(*fresh, Addr{kIndex, instances[1], kDist}), -7);
    EXPECT_EQ(fresh->GetSysProgramTable(), reg->GetSysProgramTable());
    EXPECT_EQ(Blob(*fresh, {RID_Program, 0x8400, RID_cvxCabinet}), (CByteArray{'G', 'o', '\r', '\n'}));
    EXPECT_EQ(Blob(*fresh, {RID_Program, 0x8400, RID_Code}), (CByteArray{0x00, 0x38}));

    // A count beyond the bytes that follow is refused whole.
    std::vector<BYTE> cut(bytes.begin(), bytes.end() - 1);
    auto other = MakeModule();
    CArchive short_(cut);
    EXPECT_THROW(other->_Serialize(short_), CArchiveException);
    EXPECT_FALSE(other->IsCreated());
}

// An instance's own numbered instances (a jog's select lines) travel with
// it, each created after it, and come back into a fresh registry with their
// values; so does the instance without any.
TEST_F(SysPrograms, AnInstancesOwnInstancesTravelWithIt) {
    constexpr RegistryIdType kJog = 0x501D, kJogInstance = 0xACFF, kSelectLine = 0xE0FF, kSelect = 0x2046,
                             kVel = 0x2005;
    Node({kJog})->SetAttribute(ATTR_EncodeGroup, TqlVariant(3));
    struct Line {
        RegistryIdType jog, line;
        int select;
    };
    const Line lines[] = {{0xAC01, 0xE000, 7}, {0xAC01, 0xE002, -3}, {0xAC03, 0xE001, 0x12345678}};
    for (RegistryIdType jog : {0xAC00, 0xAC01, 0xAC03})
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{kJog}, kJogInstance, jog & 0xFF), S_OK);
    for (const Line& l : lines) {
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{kJog, l.jog}, kSelectLine, l.line & 0xFF), S_OK);
        Set({kJog, l.jog, l.line, kSelect}, l.select);
    }
    Set({kJog, 0xAC01, kVel}, 250);
    ASSERT_EQ(reg->Encode(), S_OK);
    CArchive store;
    ASSERT_EQ(reg->_Serialize(store), S_OK);

    auto fresh = MakeModule();
    CArchive load(store.Buffer());
    ASSERT_EQ(fresh->_Serialize(load), S_OK);
    for (RegistryIdType jog : {0xAC00, 0xAC01, 0xAC03}) EXPECT_NE(fresh->GetRegNode(Addr{kJog, jog}), nullptr) << jog;
    EXPECT_EQ(IntOf(*fresh, Addr{kJog, 0xAC01, kVel}), 250);
    for (const Line& l : lines)
        EXPECT_EQ(IntOf(*fresh, Addr{kJog, l.jog, l.line, kSelect}), l.select) << l.jog << "." << l.line;
    // No select line is made that was not sent.
    for (RegistryIdType jog : {0xAC00, 0xAC01, 0xAC03}) {
        size_t made = 0, sent = 0;
        for (const auto& c : fresh->GetRegNode(Addr{kJog, jog})->Children()) made += IsInstanceId(c->GetId());
        for (const Line& l : lines) sent += l.jog == jog;
        EXPECT_EQ(made, sent) << jog;
    }
}

// A text held as a byte array (an e-mail's message) is its instance's last
// created value: it travels whole, whatever its length, and the values
// before it keep theirs.
TEST_F(SysPrograms, TextsHeldAsByteArraysTravelWhole) {
    constexpr RegistryIdType kEthernet = 0x506F;
    struct Case {
        RegistryIdType part, placeholder, text, before;  // `before`: a text created ahead of it
        std::string bytes;
    };
    const Case cases[] = {
        {0x5167, 0x8FFF, 0x2512, 0x2511, std::string("Tank low\r\nCall the fitter\0", 26)},
        {0x5167, 0x8FFF, 0x2512, 0x2511, std::string("", 0)},
        {0x5167, 0x8FFF, 0x2512, 0x2511, std::string(300, 'm') + '\0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes.size());
        auto made = MakeModule();
        ASSERT_EQ(made->CreateSpecificInstance(Addr{kEthernet, c.part}, c.placeholder, 1), S_OK);
        const RegistryIdType instance = (c.placeholder & 0xFF00) | 1;
        TqlVariant bytes;
        bytes = CByteArray(c.bytes.begin(), c.bytes.end());
        ASSERT_EQ(made->SetAttribute(Addr{kEthernet, c.part, instance, c.text}, ATTR_cvxValue, bytes), S_OK);
        TqlVariant ahead("Ahead");
        ASSERT_EQ(made->SetAttribute(Addr{kEthernet, c.part, instance, c.before}, ATTR_cvxValue, ahead), S_OK);
        ASSERT_EQ(made->Encode(), S_OK);
        CArchive store;
        ASSERT_EQ(made->_Serialize(store), S_OK);
        auto fresh = MakeModule();
        CArchive load(store.Buffer());
        ASSERT_EQ(fresh->_Serialize(load), S_OK);
        const CByteArray back = Blob(*fresh, {kEthernet, c.part, instance, c.text});
        EXPECT_EQ(std::string(back.begin(), back.end()), c.bytes);
        TqlVariant text;
        ASSERT_EQ(fresh->GetAttribute(Addr{kEthernet, c.part, instance, c.before}, ATTR_cvxValue, text), S_OK);
        EXPECT_EQ(text.GetText().substr(0, 5), "Ahead");
    }
}

TEST_F(SysPrograms, ALeftOutGroupIsNotEncoded) {
    reg->AddSysProgramInstance(3);
    reg->AddSysProgramInstance(3);
    ASSERT_EQ(reg->Encode(), S_OK);
    const auto table = reg->GetSysProgramTable();
    ASSERT_GT(table.size(), 25u);
    EXPECT_EQ(table[3], 0);
    EXPECT_NE(table[25], 0);
}

TEST_F(SysPrograms, ANameThatGivesNoProgramNumberFailsTheDecode) {
    for (const char* name : {"AutoStart255", "AutoStart-1", "AutoStartX", "Auto"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(reg->Encode(), S_OK);
        const RegistryIdType program3 = reg->GetSysProgramTable()[3];
        TqlVariant text(name);
        ASSERT_TRUE(SUCCEEDED(reg->SetAttribute(Addr{RID_SysProgram, program3, RID_Name}, ATTR_cvxValue, text)));
        EXPECT_EQ(reg->Decode(), E_FAIL);
    }
}

// A user program's source travels compressed in front of its code: one
// that packs comes back whole, however large it is unpacked; one that cannot
// be unpacked fails the decode instead of coming back without its source.
TEST_F(SysPrograms, ALargeProgramSourceComesBackWholeAndAnUnpackableOneFailsTheDecode) {
    ASSERT_EQ(reg->_CreateProgramInstances(RID_Program, 1), S_OK);
    std::string text;
    for (int line = 0; text.size() < 70000; ++line) text += "Move Distance " + std::to_string(line % 977) + "\r\n";
    text.resize(70006, ' ');
    const CByteArray source(text.begin(), text.end());
    TqlVariant cabinet;
    ASSERT_TRUE(Node({RID_Program, 0x8400, RID_cvxCabinet})->GetAttribute(ATTR_cvxValue, cabinet));
    ASSERT_EQ(cabinet.vt, VT_TQLBYTEARRAY);
    *cabinet.pTqlBytes = source;
    ASSERT_EQ(reg->Encode(), S_OK);
    EXPECT_EQ(IntOf(*reg, Addr{RID_Program, 0x8400, RID_CompressionType}), ProgramBlob::COMPRESS_ZLIB);
    EXPECT_LT(Blob(*reg, {RID_Program, 0x8400, RID_Code}).size(), ProgramBlob::kMaxPackedSize);
    ASSERT_EQ(reg->Decode(), S_OK);
    EXPECT_EQ(Blob(*reg, {RID_Program, 0x8400, RID_cvxCabinet}), source);

    ASSERT_EQ(reg->Encode(), S_OK);
    TqlVariant past(static_cast<unsigned short>(0x7000));
    ASSERT_EQ(reg->SetAttribute(Addr{RID_Program, 0x8400, RID_IPStartOffset}, ATTR_cvxValue, past), S_OK);
    EXPECT_EQ(reg->Decode(), E_FAIL);
}

TEST_F(SysPrograms, ATruncatedDatagramFailsTheDecode) {
    Set({kUnits, kLength}, 1234);
    ASSERT_EQ(reg->Encode(), S_OK);
    const RegistryIdType program3 = reg->GetSysProgramTable()[3];
    TqlVariant v;
    RegNode* code = reg->GetRegNode(Addr{RID_SysProgram, program3, RID_Code});
    ASSERT_TRUE(code && code->GetAttribute(ATTR_cvxValue, v) && v.vt == VT_TQLBYTEARRAY);
    // Packed: the datagram, then Term. Cut the datagram's data short.
    v.pTqlBytes->resize(8);
    Set({kUnits, kLength}, 1);
    EXPECT_EQ(reg->Decode(), E_FAIL);
    EXPECT_EQ(Get({kUnits, kLength}), 1);
}

TEST_F(SysPrograms, AProjectOfAMegabyteOfSmallDatagramsLoadsInProportionToItsSize) {
    // Half a million two-byte datagrams after the programs: each word read
    // costs the same however much follows, so the project loads in seconds
    // where moving the rest of the stream forward at every word took minutes.
    Set({kUnits, kLength}, 1234);
    ASSERT_EQ(reg->Encode(), S_OK);
    CArchive store;
    ASSERT_EQ(reg->_Serialize(store), S_OK);
    std::vector<BYTE> bytes = store.Buffer();
    for (int i = 0; i < (1 << 19); ++i) bytes.insert(bytes.end(), {0x00, 0x38});
    const uint32_t count = static_cast<uint32_t>(bytes.size() - 4);
    for (int i = 0; i < 4; ++i) bytes[static_cast<size_t>(i)] = static_cast<BYTE>(count >> (8 * i));
    auto fresh = MakeModule();
    CArchive load(bytes);
    ASSERT_EQ(fresh->_Serialize(load), S_OK);
    EXPECT_EQ(IntOf(*fresh, Addr{kUnits, kLength}), 1234);
}

}  // namespace
