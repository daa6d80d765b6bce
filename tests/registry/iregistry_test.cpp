// The registry as pages, documents and calculation objects reach it:
// through its IRegistry part.
#include <gtest/gtest.h>

#include "corelib/CoreInterfaceIds.h"
#include "tests/netbus/trace_capture.h"
#include "tests/registry/RegistryFixture.h"

// Drives a registry through its IRegistry part: template addresses are turned into instance
// addresses, attributes are written and read by name or address, and states are asked. Each test
// makes its own CoRegistry, takes the part from it and must call Create before nodes can be
// reached. The part is used as long as the registry object lives and is not released here. Many
// answers come as the HRESULT itself, so S_FALSE is often a plain no and not a failure.
TEST(IRegistryPart, ConvertInstanceReplacesTheFirstPlaceholderOnly) {
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    ASSERT_EQ(ir->Create(REG_KOR3, static_cast<RevEnum>(28), 0, 0), S_OK);
    RegistryIdType created = 0;
    // Makes the instance under 0x5007 that the third row of the table needs in order to answer
    // S_OK. The cast is there because CreateInstance takes a pointer to non-const ids; the
    // temporary address lives until the call is over.
    ASSERT_EQ(ir->CreateInstance(const_cast<RegistryIdType*>(static_cast<const RegistryIdType*>(Addr{0x5007})),
                                 RID_IndexInstance, created),
              S_OK);
    struct Case {
        Addr templ;
        unsigned short instance;
        Addr expected;
        HRESULT result;
    };
    // The instance number replaces the low byte of the first id that ends in FF: 0x84FF with 3
    // gives 0x8403, and a later 0x88FF stays as it is. S_FALSE means that the address was made but
    // has no node. Without a placeholder, as in the last row, the call fails, yet the output still
    // holds the unchanged address.
    const Case cases[] = {
        {{0x5042, 0x84FF, 0x2010}, 3, {0x5042, 0x8403, 0x2010}, S_FALSE},  // no such node yet
        {{0x84FF, 0x88FF, 0x2010}, 3, {0x8403, 0x88FF, 0x2010}, S_FALSE},
        {{0x5007, 0x80FF, 0x2006}, 0, {0x5007, 0x8000, 0x2006}, S_OK},
        {{0x5006, 0x20F0}, 3, {0x5006, 0x20F0}, E_FAIL},
    };
    for (const Case& c : cases) {
        // Nines show whether the closing 0 was written: the comparison below takes n + 1 ids, the
        // address and its end.
        RegistryIdType out[MAX_REGISTRY_DEPTH] = {9, 9, 9, 9, 9};
        EXPECT_EQ(ir->ConvertInstance(c.templ, out, c.instance), c.result);
        size_t n = RegistryAddressLength(c.expected);
        EXPECT_EQ(std::vector<RegistryIdType>(out, out + n + 1),
                  std::vector<RegistryIdType>(c.expected.ids, c.expected.ids + n + 1));
    }
}

TEST(IRegistryPart, CreateThenReadWriteAndStateThroughTheInterface) {
    TraceCapture trace;
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    void* found = nullptr;
    EXPECT_EQ(ir->QueryInterface(IID_IRegistry, &found), S_OK);
    EXPECT_EQ(found, ir);
    // The pointer still holds the part from the query before, so the null proves that a refused id
    // clears it.
    EXPECT_EQ(ir->QueryInterface(IID_IDataPublisher, &found), E_FAIL);
    EXPECT_EQ(found, nullptr);

    // A type of 0 can't be created. The failure is traced once and leaves the registry fit for the
    // good Create that follows on the same object.
    EXPECT_EQ(ir->Create(static_cast<RegTypeEnum>(0), REV_2, 0, 0), E_FAIL);
    EXPECT_EQ(trace.Count("[CoRegistry::XRegistryCls::Create] ERROR 1 failed to create registry"), 1);
    EXPECT_EQ(reg.GetRegistryState(), REGSTATE_CREATED);

    // The last two arguments are the base revision and the drive type; the getters below must give
    // back the same 5 and 0x1234.
    ASSERT_EQ(ir->Create(REG_VYXB, static_cast<RevEnum>(28), 5, 0x1234), S_OK);
    EXPECT_TRUE(reg.IsCreated());
    unsigned short drive = 0;
    EXPECT_EQ(ir->GetDriveType(drive), S_OK);
    EXPECT_EQ(drive, 0x1234);
    RevEnum rev = REV_0;
    unsigned short base = 0;
    EXPECT_EQ(ir->GetInterfaceRev(rev, base), S_OK);
    EXPECT_EQ(rev, 28);
    EXPECT_EQ(base, 5);
    RegTypeEnum type = REG_INVALID;
    int category = 0;
    unsigned depth = 0;
    EXPECT_EQ(ir->GetCurrentRegistryType(type), S_OK);
    EXPECT_EQ(ir->GetRegistryCategory(category), S_OK);
    EXPECT_EQ(ir->GetRegistryDepth(depth), S_OK);
    EXPECT_EQ(type, REG_VYXB);
    EXPECT_EQ(category, REGCAT_VYX);
    EXPECT_EQ(depth, 5u);
    std::string name;
    EXPECT_EQ(ir->RidToName(RID_DriveType, name), S_OK);
    EXPECT_EQ(name, "DriveType");

    TqlVariant v(static_cast<unsigned short>(77));
    // Written by name and read back by address, which shows that both ways lead to the same node.
    EXPECT_EQ(ir->SetAttribute("Setup.DriveType", ATTR_cvxValue, v), S_OK);
    TqlVariant r;
    EXPECT_EQ(ir->GetAttribute(Addr{RID_Setup, RID_DriveType}, ATTR_cvxValue, r), S_OK);
    EXPECT_EQ(static_cast<int>(r), 77);
    EXPECT_EQ(ir->GetAttribute("Setup.NoSuchThing", ATTR_cvxValue, r), E_FAIL);
    IDataPublisher* pub = nullptr;
    EXPECT_EQ(ir->GetPublisher(Addr{RID_Setup, RID_DriveType}, pub), S_OK);
    EXPECT_NE(pub, nullptr);
    RegNode* root = nullptr;
    EXPECT_EQ(ir->GetRegNodeRoot(root), S_OK);
    EXPECT_EQ(root, reg.GetDataRoot());

    EXPECT_EQ(ir->SetTargetModified(1), S_OK);
    // Yes is S_OK and no is S_FALSE, which SUCCEEDED() can't tell apart. IsOnline below says no
    // with E_FAIL instead, so comparing with S_OK is what works for both.
    EXPECT_EQ(ir->IsTargetModified(), S_OK);
    EXPECT_EQ(ir->SetTargetModified(0), S_OK);
    EXPECT_EQ(ir->IsTargetModified(), S_FALSE);
    EXPECT_EQ(ir->IsOnline(), E_FAIL);
    reg._SetOnlineStatus(1);
    EXPECT_EQ(ir->IsOnline(), S_OK);
}

TEST(IRegistryPart, SlotTypesDebugPollAndHelpFile) {
    CoRegistry reg;
    IRegistry* ir = reg.GetRegistryInterface();
    // A base revision that the fallback motor of the option-module family fits.
    ASSERT_EQ(ir->Create(REG_XOL4_PELLOR_VRZ, static_cast<RevEnum>(28), 21, 10), S_OK);
    EnumXol4SlotType slot{};
    EXPECT_EQ(ir->GetXol4SlotType(3, slot), S_OK);
    EXPECT_EQ(static_cast<int>(slot), 2);
    // Slots are counted from 1, and 0 and 4 lie just outside. The type passed in is the one read
    // from slot 3, so the slot number is what gets refused.
    for (int bad : {0, 4}) {
        EXPECT_EQ(ir->SetXol4SlotType(bad, slot), E_FAIL);
        EXPECT_EQ(ir->GetXol4SlotType(bad, slot), E_FAIL);
    }
    // The question is whether polling is stopped, so S_FALSE means that it runs. One call stops it
    // and the next starts it again.
    EXPECT_EQ(ir->IsDbgPollStopped(), S_FALSE);
    EXPECT_EQ(ir->DbgTogglePoll(), S_OK);
    EXPECT_EQ(ir->IsDbgPollStopped(), S_OK);
    EXPECT_EQ(ir->DbgTogglePoll(), S_OK);
    EXPECT_EQ(ir->IsDbgPollStopped(), S_FALSE);

    struct Case {
        int type;
        UINT id;
    };
    // Several types share a help text: 7 and 22 give the same id, and so do 0 and 1. The function
    // is static and needs no registry.
    for (Case c : {Case{0, 14438}, Case{7, 14537}, Case{22, 14537}, Case{9, 14650}, Case{13, 14582},
                   Case{15, 14583}, Case{20, 14580}, Case{18, 14496}, Case{19, 14422}, Case{1, 14438}})
        EXPECT_EQ(XRegistryCls::HelpFileStringId(c.type), c.id) << c.type;
    std::string path;
    EXPECT_EQ(ir->SetHelpFile(path), S_OK);
}
