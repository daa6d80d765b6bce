// The comms-module configuration of an option slot: the word counts of a
// reset direction for DeviceNet and Profibus, the PPO block, the even module
// words, the DeviceNet encoding of the total, the mapping list against the
// worked example, reading a mapping back, a RegBlock whose variable is gone
// (reported and left out), the default drive parameters kept by each
// manager for its own registry's revision, and a stored configuration in
// normal form that loading leaves unwritten.
#include "projmodel/fieldbus/ZentarRkCommsModuleConfigurationManager.h"
#include "registry/VariantInt.h"
#include "tests/projmodel/fieldbus/FieldbusFakes.h"

#include <gtest/gtest.h>

namespace {

using namespace fieldbustest;
using Manager = ZentarRkCommsModuleConfigurationManager;
constexpr RegistryIdType kSlot = 0x5064;

class CommsSlot {
public:
    explicit CommsSlot(int revision = 36) {
        reg.interfaceRev = revision;
        for (int i = 0; i < 2; ++i) {
            reg.Table(At(i, Manager::kRegBlock), &regBlock[i]);
            Set(i, Manager::kTotalBlockSize, 0);
            Set(i, Manager::kPpoFourWordEnable, 0);
            for (int m = 0; m < 10; ++m) Set(i, Manager::GetMappingParameterId(m), 0);
        }
        reg.Add(Addr({kSlot, Manager::kCommModuleConfiguration, Manager::kEndianFormat})).attrs[ATTR_cvxValue] = 0;
        reg.Variable(3, "Axis.Int16", kInt16, kRW);
        reg.Variable(4, "Axis.Int32", kInt32, kRW);
    }
    static Address At(int instance, RegistryIdType parameter) {
        return Addr({kSlot, Manager::kDataBlock, static_cast<RegistryIdType>(Manager::kDataBlockInstance + instance),
                     parameter});
    }
    void Set(int instance, RegistryIdType parameter, int value) {
        reg.Add(At(instance, parameter)).attrs[ATTR_cvxValue] = value;
    }
    int64_t Get(int instance, RegistryIdType parameter) {
        TqlVariant v;
        reg.GetAttribute(At(instance, parameter).data(), ATTR_cvxValue, v);
        int64_t n = -1;
        VariantToInt64(v, n);
        return n;
    }
    std::vector<int64_t> Mapping(int instance) {
        std::vector<int64_t> out;
        for (int m = 0; m < 10; ++m) out.push_back(Get(instance, Manager::GetMappingParameterId(m)));
        return out;
    }
    CByteArray regBlock[2];
    FieldbusRegistry reg;
};

TEST(CommsModule, ResetDirectionsAndThePpoBlock) {
    CommsSlot slot;
    slot.Set(0, Manager::kTotalBlockSize, 28);
    slot.Set(1, Manager::kTotalBlockSize, 28);
    XolDeviceNet dn(kSlot);
    dn.SetRegistryPointer(&slot.reg);
    Manager::Direction& s = dn.Send();
    EXPECT_EQ(s.ModuleBlock().wordCount, 20);
    EXPECT_EQ(s.ModuleBlock().caption, "Vireo Parameters");
    EXPECT_EQ(s.DriveBlock().wordCount, 8);
    EXPECT_EQ(s.DriveBlock().caption, "Rk Parameters");
    EXPECT_EQ(Manager::TotalText(s), "28/28");
    EXPECT_EQ(s.module.max, 20);
    EXPECT_EQ(s.drive.max, 8);
    EXPECT_EQ(slot.Get(0, Manager::kTotalBlockSize), 2 * 28 + 105);
    EXPECT_EQ(slot.Get(1, Manager::kTotalBlockSize), 2 * 28 + 104);
    EXPECT_EQ(slot.reg.Find(Addr({kSlot, Manager::kCommModuleConfiguration, Manager::kEndianFormat}).data())
                  ->attrs[ATTR_cvxValue].GetText(),
              "1");

    // Odd module words become even, within the range.
    dn.SetSendModuleWords(15);
    EXPECT_EQ(s.module.value, 16);
    dn.SetSendModuleWords(21);
    EXPECT_EQ(s.module.value, 20);

    dn.SetSendPpo4Word(1);
    EXPECT_EQ(s.blocks.size(), 3u);
    EXPECT_EQ(s.blocks[0].caption, "PPO 4 WORD");
    EXPECT_EQ(s.blocks[0].locked, 1);
    EXPECT_EQ(s.ModuleBlock().wordCount, 16);
    EXPECT_EQ(s.DriveBlock().wordCount, 6);
    EXPECT_EQ(Manager::TotalText(s), "26/28");
    EXPECT_EQ(s.module.max, 18);
    EXPECT_EQ(s.drive.max, 6);
    EXPECT_EQ(slot.Mapping(0)[0], 6151);
    EXPECT_EQ(slot.Mapping(0)[1], 7001);
    EXPECT_EQ(slot.Mapping(0)[2], 7008);
    EXPECT_EQ(slot.Get(0, Manager::kTotalBlockSize), 157);  // 26 send words
    dn.SetSendPpo4Word(0);
    EXPECT_EQ(s.blocks.size(), 2u);
    EXPECT_EQ(s.drive.limit, 8);

    CommsSlot pbSlot;
    pbSlot.Set(0, Manager::kTotalBlockSize, 32);
    pbSlot.Set(1, Manager::kTotalBlockSize, 32);
    XolProfibus pb(kSlot);
    pb.SetRegistryPointer(&pbSlot.reg);
    EXPECT_EQ(pb.Send().ModuleBlock().wordCount, 24);
    EXPECT_EQ(pb.Send().DriveBlock().wordCount, 8);
    EXPECT_EQ(Manager::TotalText(pb.Receive()), "32/32");
    EXPECT_EQ(pbSlot.Get(0, Manager::kTotalBlockSize), 32);
}

TEST(CommsModule, MappingListOfTheWorkedExampleAndBack) {
    CommsSlot slot;
    slot.Set(0, Manager::kTotalBlockSize, 28 * 2 + 105);
    slot.Set(1, Manager::kTotalBlockSize, 28 * 2 + 104);
    XolDeviceNet dn(kSlot);
    dn.SetRegistryPointer(&slot.reg);
    Manager::Direction& s = dn.Send();
    const CLibraDB& db = dn.Database();
    tagModuleBlock& drive = s.DriveBlock();
    drive.words[1].type = kModWord16;
    drive.words[1].handle = db.GetHandle(1, 21);
    drive.words[3].type = kModWord32First;
    drive.words[4].type = kModWord32Second;
    drive.words[3].handle = drive.words[4].handle = db.GetHandle(3, 5);
    s.ModuleBlock().words[1].type = kModWord16;
    s.ModuleBlock().words[1].handle = 3;
    ASSERT_EQ(dn.SendToRegistry(), TRUE);
    EXPECT_EQ(slot.Mapping(0), (std::vector<int64_t>{7001, 7010, 121, 34, 305, 0, 0, 0, 0, 0}));
    // No drive word holds a parameter in the receive direction: no defaults are written.
    EXPECT_EQ(slot.Mapping(1), (std::vector<int64_t>{7101, 7110, 0, 0, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(slot.regBlock[0].size(), 2u * 2 + 2 * 3 + 4);  // W, N, one entry of a two-id address

    // Read back by a manager of its own: the same words, the default as an empty word.
    XolDeviceNet again(kSlot);
    slot.reg.sets.clear();
    again.SetRegistryPointer(&slot.reg);
    const tagModuleBlock& d2 = again.Send().DriveBlock();
    EXPECT_EQ(d2.words[1].type, kModWord16);
    EXPECT_EQ(d2.words[1].caption, "#1.21 - ");
    EXPECT_EQ(d2.words[2].type, kModWordEmpty);
    EXPECT_EQ(d2.words[3].type, kModWord32First);
    EXPECT_EQ(d2.words[4].type, kModWord32Second);
    EXPECT_EQ(d2.words[4].number, 3);
    EXPECT_EQ(again.Send().ModuleBlock().words[1].handle, 3);
    EXPECT_TRUE(again.GetLoadReport().dropped.empty());
    EXPECT_TRUE(slot.reg.sets.empty());  // a stored configuration in normal form is not written again
}

TEST(CommsModule, GoneVariablesAndUnknownParametersAreReported) {
    CommsSlot slot;
    slot.Set(0, Manager::kTotalBlockSize, 32);
    slot.Set(1, Manager::kTotalBlockSize, 32);
    CByteArray blob;
    fieldbus::EncodeRegBlock(blob, {24, {{{0x5001, 0x2003}, 0, 16}, {{0x5001, 0x2009}, 16, 16}}}, 5);
    slot.regBlock[0] = blob;
    slot.Set(0, Manager::GetMappingParameterId(2), 9999);  // 99.99: no such drive parameter
    XolProfibus pb(kSlot);
    pb.SetRegistryPointer(&slot.reg);
    EXPECT_EQ(pb.GetLoadReport().dropped.size(), 2u);
    EXPECT_EQ(pb.Send().ModuleBlock().words[1].handle, 3);
    EXPECT_EQ(pb.Send().ModuleBlock().words[2].type, kModWordEmpty);
    // Written back without the gone variable.
    fieldbus::RegBlockRecord record;
    fieldbus::DecodeNotes notes;
    ASSERT_TRUE(fieldbus::DecodeRegBlock(slot.regBlock[0], 5, record, notes));
    EXPECT_EQ(record.entries.size(), 1u);
}

// A RegBlock that claims more module words than the direction exchanges
// keeps what fits; entries the module tree would refuse (a 32-bit variable
// as 16 bits, a read-only variable in the master's send data) are left out
// and reported.
TEST(CommsModule, ARegBlockBeyondTheDirectionOrItsRulesIsCutAndReported) {
    CommsSlot slot;
    slot.reg.Variable(5, "Axis.RoInt16", kInt16, kRO);
    CByteArray blob;
    fieldbus::EncodeRegBlock(blob, {0xFFFF, {{{0x5001, 0x2003}, 0, 16}, {{0x5001, 0x2004}, 16, 16},
                                             {{0x5001, 0x2005}, 32, 16}}}, 5);
    slot.regBlock[0] = blob;
    XolDeviceNet dn(kSlot);
    dn.SetRegistryPointer(&slot.reg);
    const auto& dropped = dn.GetLoadReport().dropped;
    ASSERT_EQ(dropped.size(), 3u);
    EXPECT_EQ(dropped[0], "Master send data: 65535 module words stored, 28 kept");
    EXPECT_NE(dropped[1].find("a variable of 32 bits is stored as 16 bits"), std::string::npos) << dropped[1];
    EXPECT_NE(dropped[2].find("the master cannot write"), std::string::npos) << dropped[2];
    EXPECT_LE(dn.Send().ModuleBlock().wordCount, 28);
    EXPECT_EQ(dn.Send().ModuleBlock().words[1].handle, 3);
    fieldbus::RegBlockRecord record;
    fieldbus::DecodeNotes notes;
    ASSERT_TRUE(fieldbus::DecodeRegBlock(slot.regBlock[0], 5, record, notes));
    EXPECT_LE(record.words, 28);
    EXPECT_EQ(record.entries.size(), 1u);
}

// An odd number of module words is rounded up to even; with the direction
// full the drive words give way, so the total never passes the module's 28.
TEST(CommsModule, RoundingTheModuleWordsUpNeverPassesTheDirectionsWords) {
    CommsSlot slot;
    slot.Set(0, Manager::kTotalBlockSize, 2 * 28 + 105);
    CByteArray blob;
    fieldbus::EncodeRegBlock(blob, {27, {{{0x5001, 0x2003}, 0, 16}}}, 5);
    slot.regBlock[0] = blob;
    XolDeviceNet dn(kSlot);
    dn.SetRegistryPointer(&slot.reg);
    EXPECT_EQ(dn.Send().total.value, 28);
    EXPECT_EQ(dn.Send().ModuleBlock().wordCount, 28);
    EXPECT_EQ(dn.Send().DriveBlock().wordCount, 0);
    EXPECT_EQ(Manager::TotalText(dn.Send()), "28/28");
    EXPECT_EQ(slot.Get(0, Manager::kTotalBlockSize), 2 * 28 + 105);
}

TEST(CommsModule, EachManagerKeepsTheDefaultsOfItsOwnRegistry) {
    CommsSlot late(36), early(35);
    for (CommsSlot* s : {&late, &early})
        for (int i = 0; i < 2; ++i) s->Set(i, Manager::kTotalBlockSize, 28);
    XolDeviceNet a(kSlot), b(kSlot);
    a.SetRegistryPointer(&late.reg);
    b.SetRegistryPointer(&early.reg);
    a.Initialize();  // after the other one was bound
    EXPECT_EQ(a.DefaultParameters()[0], (std::pair<uint16_t, uint16_t>{0, 34}));
    EXPECT_EQ(a.DefaultParameters()[9], (std::pair<uint16_t, uint16_t>{0, 25}));
    EXPECT_EQ(b.DefaultParameters()[0], (std::pair<uint16_t, uint16_t>{18, 30}));
    EXPECT_EQ(b.DefaultParameters()[9], (std::pair<uint16_t, uint16_t>{18, 21}));
    // An empty drive word before a parameter writes the manager's own default.
    for (auto* m : {static_cast<Manager*>(&a), static_cast<Manager*>(&b)}) {
        tagModuleBlock& drive = m->Send().DriveBlock();
        drive.words[2].type = kModWord16;
        drive.words[2].handle = m->Database().GetHandle(1, 21);
        m->SendToRegistry();
    }
    EXPECT_EQ(late.Mapping(0)[2], 34);
    EXPECT_EQ(early.Mapping(0)[2], 1830);
}

}  // namespace
