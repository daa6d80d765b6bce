// The registry object: creation for every registry type, rebuild at another
// revision, drive type and defaults, instances and the state word.
#include <gtest/gtest.h>

#include "drivelink/DevInfo.h"
#include "registry/db/DbSource.h"
#include "tests/netbus/trace_capture.h"
#include "tests/registry/RegistryFixture.h"

namespace {

// Nodes of a tree, counted.
int CountNodes(const DescNode* node) {
    int n = 1;
    for (const auto& c : node->Children()) n += CountNodes(c.get());
    return n;
}

// Every data node mirrors a description node of the same id, and only
// placeholders without default instances are left out.
void ExpectMirror(const RegNode* data, const DescNode* desc) {
    // The comparison is by pointer, so a description node with equal content elsewhere in the tree
    // does not pass. A fatal check leaves only the current level of the recursion; the callers go
    // on with their remaining children.
    ASSERT_EQ(data->GetDesc(), desc);
    for (const auto& c : data->Children()) {
        const RegNode* child = static_cast<const RegNode*>(c.get());
        ASSERT_NE(child->GetDesc(), nullptr);
        // The child's description must hang directly under the description of the data parent,
        // which catches a node attached to the wrong branch.
        EXPECT_EQ(child->GetDesc()->GetParent(), desc);
        ExpectMirror(child, child->GetDesc());
    }
}

}  // namespace

// A new registry is made for each pair of type and revision, so nothing is carried over from one
// build to the next.
TEST(CoRegistryCreate, EveryTypeAtEveryRevisionTheDataHolds) {
    for (int type = REG_FIRST; type <= REG_LAST; ++type)
        for (int rev : {0, 1, 2, 8, 18, 28, 36}) {
            SCOPED_TRACE("type " + std::to_string(type) + " rev " + std::to_string(rev));
            CoRegistry reg;
            ASSERT_EQ(reg.Create(static_cast<RegTypeEnum>(type), static_cast<RevEnum>(rev)), S_OK);
            ASSERT_NE(reg.GetDescRoot(), nullptr);
            ASSERT_NE(reg.GetDataRoot(), nullptr);
            EXPECT_GT(CountNodes(reg.GetDescRoot()), 10);
            ExpectMirror(reg.GetDataRoot(), reg.GetDescRoot());
            EXPECT_EQ(reg.GetCurrentRegistryType(), type);
            EXPECT_EQ(reg.GetInterfaceRevision(), rev);
            // Of the revisions tried here, 1 and 2 give a depth of four, while 0 and those from 8
            // on give five. Revision 0 is thus not treated as the oldest of the low ones.
            EXPECT_EQ(reg.GetRegistryDepth(), (rev >= 1 && rev <= 7) ? 4u : 5u);
            EXPECT_FALSE(reg.IsCreated());  // the caller finishes with _SetCreated
            reg._SetCreated();
            EXPECT_EQ(reg.GetRegistryState(), REGSTATE_CREATED);
        }
}

TEST(CoRegistryCreate, RevisionAboveTheHighestIsReportedAndBuiltAtTheHighest) {
    TraceCapture trace;
    CoRegistry reg;
    // Revision 40 is brought down to 36 and the trees are still built. The caller learns of it
    // from the return value, which is not plain S_OK, and from the trace line.
    EXPECT_EQ(reg.Create(REG_KOR3, static_cast<RevEnum>(40)), CoRegistry::S_REG_REVISION_LIMITED);
    EXPECT_EQ(reg.GetInterfaceRevision(), 36);
    EXPECT_NE(reg.GetDataRoot(), nullptr);
    EXPECT_EQ(trace.Count("Trying to create a registry(40) greater than that supported (36)."), 1);
}

TEST(CoRegistryCreate, UnknownTypeFailsWithoutTreesAndALaterCreateWorks) {
    TraceCapture trace;
    CoRegistry reg;
    // Both numbers lie outside the types that can be built. The same object is used for both
    // failures and for the good Create at the end, so a failed call must leave nothing behind that
    // disturbs the next one.
    for (int type : {0, 23}) {
        EXPECT_EQ(reg.Create(static_cast<RegTypeEnum>(type), REV_2), E_FAIL);
        EXPECT_EQ(reg.GetDescRoot(), nullptr);
        EXPECT_EQ(reg.GetDataRoot(), nullptr);
    }
    // Two calls fail but this text is expected once. REG_INVALID is the name of type 0, while
    // looking up a name for 23 fails, as the vocabulary test below shows.
    EXPECT_EQ(trace.Count("Failed to get a DbSource for REGType: REG_INVALID and InterfaceRev: 2"), 1);
    EXPECT_EQ(reg.Create(REG_KOR4, REV_2), S_OK);
    EXPECT_NE(reg.GetDataRoot(), nullptr);
}

TEST(CoRegistryCreate, CreatingAgainReplacesBothTrees) {
    CoRegistry reg;
    ASSERT_EQ(reg.Create(REG_KOR3, REV_2), S_OK);
    const CObject* oldDesc = reg.GetDescRoot();
    const CObject* oldData = reg.GetDataRoot();
    // The serial numbers have to be read before the second Create, because the old nodes cannot be
    // read once they are gone. Pointer and serial together identify a node; the address alone
    // could belong to a new one.
    const uint64_t descSerial = reg.GetDescRoot()->GetSerial(), dataSerial = reg.GetDataRoot()->GetSerial();
    ASSERT_EQ(reg.Create(REG_KOR3, REV_2), S_OK);
    // The old roots are gone, even where a new node reuses their memory;
    // the handles are checked against the live nodes, never dereferenced.
    EXPECT_EQ(DescNode::FromLiveHandle(oldDesc, descSerial), nullptr);
    EXPECT_EQ(DescNode::FromLiveHandle(oldData, dataSerial), nullptr);
    EXPECT_TRUE(DescNode::IsDescNode(reg.GetDataRoot()));
}

TEST(CoRegistryCreate, DefaultsOfTheOptionModuleTypesAndTheRevisionParameter) {
    struct Case {
        RegTypeEnum type;
        int rev;
        Addr address;
        int64_t expected;
    };
    // The pair of REG_KOR3 rows marks a boundary: at revision 9 the registry revision parameter
    // stays 0, at revision 10 it holds 10.
    const Case cases[] = {
        {REG_XOL4_PELLOR_VRZ, 28, {RID_Hardware, RID_Slot3ModuleType}, 2},
        {REG_XOL4_PELLOR_VRZ, 28, {RID_Hardware, RID_Slot1ModuleType}, 1},
        {REG_XOL4_PELLOR_VRZ, 28, {RID_MotorAxis, RID_DriveType}, 10},
        {REG_XOL4_PELLOR_B, 28, {RID_MotorAxis, RID_DriveType}, 1},
        {REG_XOL4_PELLOR_B, 28, {RID_ProductRevInfo, RID_UserAppRegRev}, 28},
        {REG_KOR3, 9, {RID_ProductRevInfo, RID_RegistryRevision}, 0},
        {REG_KOR3, 10, {RID_ProductRevInfo, RID_RegistryRevision}, 10},
        {REG_KORWYB, 2, {RID_ProductRevInfo, RID_cvxUserAppRegRev}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.rev));
        CoRegistry reg;
        ASSERT_EQ(reg.Create(c.type, static_cast<RevEnum>(c.rev)), S_OK);
        // The values are read without a call to _SetCreated, so these defaults must come from
        // Create itself.
        EXPECT_EQ(IntOf(reg, c.address), c.expected);
    }
}

TEST(CoRegistryVocabulary, TypeTextsIdentityCategoryAndDriveType) {
    RegTypeEnum t = static_cast<RegTypeEnum>(23);
    // The text starts out filled so that the check below can tell a cleared result from one that
    // was never touched.
    std::string text = "x";
    EXPECT_EQ(CoRegistry::_GetRegistryTypeString(t, text), E_FAIL);
    EXPECT_EQ(text, "");
    EXPECT_EQ(CoRegistry::_GetRegistryTypeFromString("reg_xol4_pellor_vrz"), REG_XOL4_PELLOR_VRZ);
    EXPECT_EQ(CoRegistry::_GetRegistryTypeFromString("REG_XOL4"), REG_XOL4);

    DevInfo device;
    device.SetProductSubGroup(2);
    device.SetOption3ID(1);
    EXPECT_EQ(CoRegistry::_GetRegistryType(t, device), E_FAIL);
    // The variable still held 23 from above, so a failed lookup must overwrite it and not merely
    // return an error.
    EXPECT_EQ(t, REG_INVALID);

    CoRegistry empty;
    unsigned short drive = 0;
    EXPECT_EQ(empty.GetDriveType(drive), E_FAIL);  // category 0
    EXPECT_EQ(empty._GetStrRegistryType(), "REG_INVALID");

    for (RegTypeEnum type : {REG_KOR3, REG_KORWYB, REG_VYXB}) {
        auto reg = MakeRegistry(type, 28);
        EXPECT_EQ(reg->_GetStrRegistryType(), RegistryTypeRegText(type));
        // 0xBEEF is above 32767, so a drive type limited to the signed 16-bit range on its way in
        // or out would not come back equal.
        EXPECT_EQ(reg->SetDriveType(0xBEEF), S_OK);
        EXPECT_EQ(reg->GetDriveType(drive), S_OK);
        EXPECT_EQ(drive, 0xBEEF);
    }
}

TEST(CoRegistryRecreate, KeepsValuesListsMissingParametersAndKeepsInstances) {
    // The option module has its drive type from revision 18 on.
    auto reg = MakeRegistry(REG_XOL4, 2);
    RegistryIdType instance = 0;
    // The id returned here is used in addresses after both rebuilds, so an instance must keep its
    // id and not only its values.
    ASSERT_EQ(reg->CreateInstance(Addr{0x5007}, RID_IndexInstance, instance), S_OK);
    TqlVariant dist(12345);
    ASSERT_EQ(reg->SetAttribute(Addr{0x5007, instance, 0x2006}, ATTR_cvxValue, dist), S_OK);
    TqlVariant drive(static_cast<unsigned short>(7));
    // At revision 2 the parameter does not exist yet, so the write fails. The same write succeeds
    // after the rebuild at 28.
    ASSERT_EQ(reg->SetAttribute(Addr{RID_MotorAxis, RID_DriveType}, ATTR_cvxValue, drive), E_FAIL);

    ASSERT_EQ(reg->Recreate(REG_XOL4, static_cast<RevEnum>(28), 0, 0), S_OK);
    EXPECT_TRUE(reg->IsCreated());
    EXPECT_EQ(reg->GetInterfaceRevision(), 28);
    EXPECT_TRUE(reg->GetMissingParameters().empty());
    EXPECT_EQ(IntOf(*reg, Addr{0x5007, instance, 0x2006}), 12345);
    // Only ATTR_cvxValue was written before the rebuild, yet ATTR_korValue must hold the value
    // afterwards too.
    EXPECT_EQ(IntOf(*reg, Addr{0x5007, instance, 0x2006}, ATTR_korValue), 12345);

    // Back to 2 loses the parameters that revision 2 lacks; each is listed once.
    ASSERT_EQ(reg->SetAttribute(Addr{RID_MotorAxis, RID_DriveType}, ATTR_cvxValue, drive), S_OK);
    ASSERT_EQ(reg->Recreate(REG_XOL4, REV_2, 0, 0), S_OK);
    const auto& missing = reg->GetMissingParameters();
    // Lost parameters are listed by their dotted name. The list was empty after the step up to 28,
    // so this entry comes from the step down.
    EXPECT_EQ(std::count(missing.begin(), missing.end(), "MotorAxis.DriveType"), 1);
    EXPECT_EQ(IntOf(*reg, Addr{0x5007, instance, 0x2006}), 12345);
}

// The rebuild copies values as a transfer does: the instances that the
// calculation objects make from their own data (faults) are not copied, and
// their absence is not a loss to report.
TEST(CoRegistryRecreate, CopiesAsATransferDoes) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x5019}, 0x9CFF, 5), S_OK);
    // Makes sure that the instance exists beforehand; otherwise its absence after the rebuild
    // would prove nothing.
    ASSERT_TRUE(reg->GetRegNode(Addr{0x5019, 0x9C05}));
    TqlVariant drive(static_cast<unsigned short>(42));
    ASSERT_EQ(reg->SetAttribute(Addr{RID_MotorAxis, RID_DriveType}, ATTR_cvxValue, drive), S_OK);
    // Type and revision are unchanged, so the final 1 is what forces the rebuild. With 0 the call
    // would keep the trees, as the next test shows, and the fault instance with them.
    ASSERT_EQ(reg->Recreate(REG_KOR3, static_cast<RevEnum>(28), 0, 1), S_OK);
    EXPECT_FALSE(reg->GetRegNode(Addr{0x5019, 0x9C05}));
    EXPECT_TRUE(reg->GetMissingParameters().empty());
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_DriveType}), 42);
}

TEST(CoRegistryRecreate, SameRevisionWithoutForceKeepsTheTrees) {
    auto reg = MakeRegistry(REG_KOR3, 28);
    DescNode* root = reg->GetDataRoot();
    // Having nothing to do counts as success, so a caller cannot tell from S_OK whether the trees
    // were replaced.
    ASSERT_EQ(reg->Recreate(REG_KOR3, static_cast<RevEnum>(28), 0, 0), S_OK);
    EXPECT_EQ(reg->GetDataRoot(), root);
    EXPECT_TRUE(reg->IsCreated());
}

TEST(CoRegistryRecreate, AFailedRebuildKeepsTheOldTreesAndValues) {
    TraceCapture trace;
    auto reg = MakeRegistry(REG_KOR3, 28);
    TqlVariant drive(static_cast<unsigned short>(42));
    ASSERT_EQ(reg->SetAttribute(Addr{RID_MotorAxis, RID_DriveType}, ATTR_cvxValue, drive), S_OK);
    RegNode* root = reg->GetDataRoot();
    // Type 0 cannot be built. The root, type, revision, created state and value checked below must
    // all survive, which rules out dropping the old trees before the new ones exist.
    EXPECT_EQ(reg->Recreate(static_cast<RegTypeEnum>(0), REV_2, 0, 0), E_FAIL);
    EXPECT_EQ(reg->GetDataRoot(), root);
    EXPECT_EQ(reg->GetCurrentRegistryType(), REG_KOR3);
    EXPECT_EQ(reg->GetInterfaceRevision(), 28);
    EXPECT_TRUE(reg->IsCreated());
    EXPECT_EQ(IntOf(*reg, Addr{RID_MotorAxis, RID_DriveType}), 42);
}

TEST(CoRegistryInstances, CreateSpecificNextFreeRenumberAndDelete) {
    TraceCapture trace;
    auto reg = MakeRegistry(REG_KOR3, 28);
    const Addr var{RID_Var};
    const Addr tableSize{RID_Var, RID_TableSize};
    EXPECT_EQ(reg->CreateSpecificInstance(var, RID_UserVariablesInstance, 5), S_OK);
    // The table size is the highest instance number plus one, not the number of instances:
    // instance 5 alone gives 6.
    EXPECT_EQ(IntOf(*reg, tableSize), 6);
    EXPECT_EQ(reg->CreateSpecificInstance(var, RID_UserVariablesInstance, 5), S_OK);  // present: no change
    // The registry is not in the created state while a specific instance is being built, so this
    // checks that the state is restored afterwards.
    EXPECT_TRUE(reg->IsCreated());

    // Instances 0, 2, 3: the next free one is 1; renumbering closes 0, 2, 3 up.
    auto fresh = MakeRegistry(REG_KOR3, 28);
    for (short n : {0, 2, 3}) ASSERT_EQ(fresh->CreateSpecificInstance(var, RID_UserVariablesInstance, n), S_OK);
    short moved = 0;
    // Each call moves at most one instance and reports its new number. E_PENDING asks for another
    // call: 2 becomes 1, then 3 becomes 2. When the numbers have no gap left, the call returns
    // S_OK with -1.
    EXPECT_EQ(fresh->RenumberInstance(var, moved), E_PENDING);
    EXPECT_EQ(moved, 1);
    EXPECT_EQ(fresh->RenumberInstance(var, moved), E_PENDING);
    EXPECT_EQ(moved, 2);
    EXPECT_EQ(fresh->RenumberInstance(var, moved), S_OK);
    EXPECT_EQ(moved, -1);
    EXPECT_EQ(IntOf(*fresh, tableSize), 3);
    RegistryIdType created = 0;
    EXPECT_EQ(fresh->CreateInstance(var, RID_UserVariablesInstance, created), S_OK);
    // After renumbering, 0 to 2 are taken, so the next free number is 3 and the id is 0xD000 + 3.
    EXPECT_EQ(created, 0xD003u);

    for (RegistryIdType id : {0xD000u, 0xD001u, 0xD002u, 0xD003u})
        EXPECT_EQ(fresh->DeleteInstance(Addr{RID_Var, id}), S_OK);
    EXPECT_EQ(IntOf(*fresh, tableSize), 0);
    // Deleting an instance that is already gone is an error, unlike creating one that is already
    // present.
    EXPECT_EQ(fresh->DeleteInstance(Addr{RID_Var, 0xD000}), E_INVALIDARG);

    // Above the limit: refused with a trace; motion profiles are ignored quietly.
    EXPECT_EQ(reg->CreateSpecificInstance(var, RID_UserVariablesInstance, 254), E_INVALIDARG);
    EXPECT_EQ(trace.Count("attempted to create Instance 254, max allowed is 253"), 1);
    EXPECT_EQ(reg->CreateSpecificInstance(Addr{0xFFFF}, RID_UserVariablesInstance, 1), E_INVALIDARG);
}

TEST(CoRegistryState, TargetModifiedStampsTheSequenceFromRevision24) {
    // The two revisions lie on either side of the boundary. Both get the modified mark, but only
    // 24 writes the sequence parameter.
    for (int rev : {23, 24}) {
        auto reg = MakeRegistry(REG_KOR3, rev);
        const Addr sequence{RID_ProductRevInfo, 0x22E2};
        int64_t before = IntOf(*reg, sequence);
        reg->SetTargetModified();
        EXPECT_TRUE(reg->IsTargetModified());
        if (rev == 23) {
            EXPECT_EQ(IntOf(*reg, sequence), before);
        }
        else EXPECT_GT(IntOf(*reg, sequence), 1600000000);
        reg->ClearTargetModified();
        EXPECT_FALSE(reg->IsTargetModified());
    }
    // While polling is suspended the registry is marked, but not stamped.
    auto suspended = MakeRegistry(REG_KOR3, 28);
    const Addr sequence{RID_ProductRevInfo, 0x22E2};
    const int64_t unstamped = IntOf(*suspended, sequence);
    suspended->SuspendPolling(1, "test");
    suspended->SetTargetModified();
    EXPECT_TRUE(suspended->IsTargetModified());
    EXPECT_EQ(IntOf(*suspended, sequence), unstamped);
    suspended->SuspendPolling(0, "test");
    // No ClearTargetModified comes between the two calls, so the stamp must be written even though
    // the registry had already been marked.
    suspended->SetTargetModified();
    EXPECT_GT(IntOf(*suspended, sequence), 1600000000);

    CoRegistry reg;
    reg.SetRegistryState(REGSTATE_DOWNLOADING, REGSUB_ONLINE);
    // State and substate share one word. The state getter returns only the upper part, without the
    // online bit, and the substate getter returns only the lower part.
    EXPECT_EQ(reg.GetRegistryState(), 0x30000u);
    EXPECT_EQ(reg.GetRegistrySubstate(), 1u);
    reg.SetRegistrySubstate(REGSUB_FULL_UPDATE);
    EXPECT_EQ(reg._RecalculateEnumRegistrySubstate(), S_OK);
    // The 3 still contains the online bit 1 set above, so neither setting the other substate nor
    // the recalculation may drop it.
    EXPECT_EQ(reg.GetRegistrySubstate(), 3u);
}
