// Transfer by id between two registries: values follow, instances are made,
// what finds no place is listed, units items and system programs stay.
#include <gtest/gtest.h>

#include "RegFilesFixture.h"
#include "WholeTransfer.h"
#include "registry/ProgramBlob.h"

using namespace regfiles;

TEST(RegistryTransfer, ValuesFollowAndWhatFindsNoPlaceIsListed) {
    auto source = MakeRegistry(REG_KOR3, 28);
    auto dest = MakeRegistry(REG_KOR3, 28);
    const std::vector<Picked> picked = PickParameters(*source);
    ASSERT_GE(picked.size(), 3u);
    for (const Picked& p : picked) {
        TqlVariant v = p.value;
        ASSERT_EQ(source->SetAttribute(p.name.c_str(), ATTR_cvxValue, v), S_OK);
    }
    // A user program instance the destination lacks is made there.
    ASSERT_EQ(source->_CreateProgramInstances(RID_Program, 3), S_OK);
    // A system program never goes across.
    RegistryIdType sys = 0;
    ASSERT_EQ(source->GetEncodeProgramInstance(4, sys), S_OK);

    EXPECT_EQ(dest->GetRegistryInterface()->TransferIn(source->GetRegistryInterface()), S_OK);
    EXPECT_TRUE(dest->GetMissingParameters().empty());
    for (const Picked& p : picked) EXPECT_TRUE(ValueOf(*dest, p.name) == ValueOf(*source, p.name)) << p.name;
    EXPECT_TRUE(dest->GetRegNode(Addr{RID_Program, 0x8402}));
    EXPECT_FALSE(dest->GetRegNode(Addr{RID_SysProgram, sys}));

    // Into another registry type: the parameters it lacks are listed.
    auto other = MakeRegistry(REG_KORWYB, 20);
    EXPECT_EQ(other->GetRegistryInterface()->TransferIn(source->GetRegistryInterface()), S_FALSE);
    EXPECT_FALSE(other->GetMissingParameters().empty());
    for (const std::string& name : other->GetMissingParameters()) EXPECT_NE(name, "") << "an unnamed entry";
}

// A command given live (a jog started, gearing activated) is no change of
// the project: closing it afterwards asks no question. A setting of the same
// objects is one.
TEST(RegistryTransfer, ACommandGivenLiveIsNoChangeOfTheProjectAndASettingIs) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    if (!reg->GetRegNode(Addr{0x501D, 0xAC00, 0x200D})) {
        RegistryIdType made = 0;
        ASSERT_EQ(reg->CreateInstance(Addr{0x501D}, 0xACFF, made), S_OK);
    }
    struct Case {
        const char* what;
        std::vector<RegistryIdType> at;
        bool changes;
    };
    const Case cases[] = {
        {"Jog.JogInstance.SerialPlus", {0x501D, 0xAC00, 0x200D, 0, 0}, false},
        {"Jog.JogInstance.SerialMinus", {0x501D, 0xAC00, 0x2016, 0, 0}, false},
        {"Gear.SerialActivate", {0x5039, 0x21CE, 0, 0, 0}, false},
        {"Jog.FastVelocity", {0x501D, 0x2368, 0, 0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TqlVariant old, next;
        ASSERT_EQ(reg->GetAttribute(c.at.data(), ATTR_cvxValue, old), S_OK);
        ASSERT_TRUE(wholetransfer::Edited(old, 1, next));
        reg->ClearProjectChanged();
        ASSERT_EQ(reg->SetAttribute(c.at.data(), ATTR_cvxValue, next), S_OK);
        EXPECT_EQ(reg->IsProjectChanged(), c.changes);
    }
}
