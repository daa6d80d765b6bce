/*
 * Checks the register tables used for flash programming and the rules that pick rows from them by
 * revision and type. The dictionary tests load a table and read back its items, address ranges and
 * status codes; the register tests call the lookup functions directly. Program keys come from the
 * shared INI file, so that test resets it first. The last test goes through the protocol engine,
 * which loads its own dictionary and then adjusts it to a sector size. No device is attached in
 * any of them.
 */
#include "CommhubEnv.h"
#include "commhub/FlashDictionary.h"
#include "commhub/FlashProtocol.h"
#include "commhub/ModbusDataItem.h"
#include "commhub/ProgramKeyRegisters.h"

#include <gtest/gtest.h>

namespace {

TEST(FlashDictionary, LoadsTheRowsOfRevisionAndType) {
    FlashDictionary d;
    ASSERT_TRUE(d.Load(3, 0x0105));
    // The vectors are compared in load order, so key 5 must come after 10. Keys 4 and 5 share
    // start register 9721, which is allowed.
    std::vector<std::pair<int, int>> got;  // key, start register
    for (const auto& item : d.GetItems()) got.emplace_back(static_cast<int>(item->GetId()), item->GetPDI()->m_nStartRegister);
    const std::vector<std::pair<int, int>> expected = {
        {0, 9994}, {2, 9703}, {3, 9711}, {4, 9721}, {6, 9996}, {8, 9704},  {9, 9710},
        {10, 9700}, {5, 9721}, {11, 9709}, {12, 9981}, {13, 9903}, {14, 9957}, {15, 9999}};
    EXPECT_EQ(got, expected);
    int32_t start = 0, count = 0;
    ASSERT_TRUE(d.GetAddressRange(5, start, count));
    EXPECT_EQ(start, 9721);
    EXPECT_EQ(count, 3);
    ASSERT_TRUE(d.GetAddressRange(11, start, count));
    EXPECT_EQ(d.GetItemProtoData(7), nullptr);  // not on this type
    FlashDictionary none;
    EXPECT_FALSE(none.Load(0, 0x0105));
    EXPECT_EQ(none.GetRevision(), 0);
}

TEST(FlashDictionary, StatusCodesByRevision) {
    struct Case {
        WORD revision;
        DWORD code;
        int32_t status;
    } cases[] = {
        {1, 0, 0},  {1, 1, 17}, {1, 4, 20}, {1, 5, 22},  {2, 1, 0},  {2, 0, 22},
        {2, 5, 20}, {3, 1, 0},  {3, 6, 29}, {3, 0, 30},  {3, 7, 22}, {9999, 2, 17},
    };
    // The same code means different things by revision: 0 gives status 0 under revision 1, 22
    // under 2 and 30 under 3. Each case therefore loads a fresh dictionary.
    for (const auto& c : cases) {
        FlashDictionary d;
        ASSERT_TRUE(d.Load(c.revision, 0x0102));
        EXPECT_EQ(d.GetErrorCode(c.code), c.status) << c.revision << ":" << c.code;
    }
}

TEST(FlashRegisters, TypeColumns) {
    const FshItemStruct* row0 = &FlashRegisterTable()[0];  // C0-C4, C6, C8
    const FshItemStruct* row1 = &FlashRegisterTable()[1];  // C5 only
    struct Case {
        WORD type;
        const FshItemStruct* row;
        bool match;
    } cases[] = {
        {0x0101, row0, true}, {0x0301, row0, true}, {0x0107, row0, true}, {0x0105, row1, true},
        {0x050B, row1, false}, {0x0506, row1, true}, {0x0201, row0, true}, {0x0203, row0, false},
        {0x0208, row0, true}, {0x0586, row0, true}, {0x0409, row0, false}, {0x0199, row0, false},
    };
    // A single bit can move a type to the other row: 0x0506 fits row1, while 0x0586 fits row0.
    for (const auto& c : cases) EXPECT_EQ(IsTypeMatch(c.row, c.type) != 0, c.match) << std::hex << c.type;
}

TEST(FlashRegisters, PlainReadItemsComeFromTheFirstEighteenRows) {
    std::unique_ptr<MsgItem> item;
    GetMsgItem(2, 0x0102, item, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_FALSE(item->IsFshItem());
    EXPECT_EQ(item->GetPDI()->m_nStartRegister, 9703);
    EXPECT_EQ(static_cast<ModbusDataItem*>(item->GetPDI())->m_group, FG_HOLDING_REGISTER);
    GetMsgItem(0, 0x0101, item, 1);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(static_cast<ModbusDataItem*>(item->GetPDI())->m_group, FG_INPUT_REGISTER);
    EXPECT_EQ(item->GetPDI()->m_nStartRegister, 101);
    // The item still holds the previous result, so null shows that a failed lookup clears it. Key
    // 11 is in the dictionary for this type, yet has no plain read item.
    GetMsgItem(11, 0x0105, item, 3);
    EXPECT_EQ(item, nullptr);
}

TEST(FlashRegisters, ProgramKeysAreASettingWithABuiltInDefault) {
    auto& env = chtest::Home();
    env.Reset();
    // Starting from 1 shows that the refused call sets both keys to zero.
    WORD a = 1, b = 1;
    EXPECT_FALSE(GetFshKeys(a, b, 0));
    EXPECT_EQ(a, 0);
    EXPECT_EQ(b, 0);
    ASSERT_TRUE(GetFshKeys(a, b, 1));
    EXPECT_NE(a, 0);
    EXPECT_NE(b, 0);
    // The INI holds decimal text: 4660 is 0x1234 and 22136 is 0x5678.
    env.Set("Commhub", "ProgramKey1", "4660");
    env.Set("Commhub", "ProgramKey2", "22136");
    ASSERT_TRUE(GetFshKeys(a, b, 9999));
    EXPECT_EQ(a, 0x1234);
    EXPECT_EQ(b, 0x5678);
}

TEST(FlashRegisters, KeyRegisterFramesAreRecognised) {
    // Builds an eight byte RTU frame with the high byte first, so 9710 goes out as 0x25, 0xEE. The
    // two checksum bytes stay zero.
    auto frame = [](BYTE function, WORD wire, WORD count) {
        return std::vector<BYTE>{1, function, static_cast<BYTE>(wire >> 8), static_cast<BYTE>(wire), static_cast<BYTE>(count >> 8),
                                 static_cast<BYTE>(count), 0, 0};
    };
    struct Case {
        std::vector<BYTE> f;
        bool secret;
    } cases[] = {
        {frame(16, 9710, 2), true}, {frame(6, 9711, 0), true}, {frame(3, 9505, 10), true},
        {frame(16, 9700, 10), false}, {frame(3, 9712, 4), false}, {frame(4, 9710, 2), false},
    };
    for (const auto& c : cases) EXPECT_EQ(TouchesProgramKey(c.f.data(), 8) != 0, c.secret);
}

TEST(FlashProtocol, SectorSizeSetsTheDataBlockCount) {
    chtest::Home().Reset();
    FlashProtocol engine(nullptr);
    engine.SetFshProgrammingRev(1, 0x0102);
    ASSERT_TRUE(engine.IsDictionaryLoaded());
    // The dictionary must be loaded by now, as the size becomes the count of its item 5: 64 here.
    engine.SetFshSectorSize(64);
    int32_t start = 0, count = 0;
    ASSERT_TRUE(engine.GetDictionary().GetAddressRange(5, start, count));
    EXPECT_EQ(start, 9722);
    EXPECT_EQ(count, 64);
}

}  // namespace
