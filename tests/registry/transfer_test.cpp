// Transfer by id between two registries: values follow, instances are made,
// what finds no place is listed, units items and system programs stay.
#include <gtest/gtest.h>

#include "RegFilesFixture.h"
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
