// Registry ids, attribute ids and registry types.
#include <gtest/gtest.h>

#include <string>

#include "registry/AttributeIds.h"
#include "registry/RegistryIds.h"
#include "registry/RegistryTypes.h"

// The rows sit mostly on the edges of the id ranges, so moving a boundary by one breaks a row.
// Kind and flag do not map one to one: the root id 0xFFFF carries the instance flag, while
// attribute, null atomic and unused ids carry none.
TEST(RegistryIds, KindsByRange) {
    struct Case { RegistryIdType rid; RegistryIdKind kind; DWORD flag; };
    const Case cases[] = {
        {0x0000, RIDKIND_COMMAND, DESCKIND_COMMAND},   {0x0005, RIDKIND_COMMAND, DESCKIND_COMMAND},
        {0x0FFF, RIDKIND_COMMAND, DESCKIND_COMMAND},   {0x1FCE, RIDKIND_NULLATOMIC, DESCKIND_NONE},
        {0x1FCF, RIDKIND_UNUSED, DESCKIND_NONE},       {0x2000, RIDKIND_ATOMIC, DESCKIND_ATOMIC},
        {0x2FFF, RIDKIND_ATOMIC, DESCKIND_ATOMIC},     {0x3011, RIDKIND_ATTRIBUTE, DESCKIND_NONE},
        {0x4000, RIDKIND_UNUSED, DESCKIND_NONE},       {0x5006, RIDKIND_OBJECT, DESCKIND_OBJECT},
        {0x6002, RIDKIND_SELECTION, DESCKIND_SELECTION}, {0x7000, RIDKIND_UNUSED, DESCKIND_NONE},
        {0x80FF, RIDKIND_INSTANCE, DESCKIND_INSTANCE}, {0xFEFF, RIDKIND_INSTANCE, DESCKIND_INSTANCE},
        {0xFF00, RIDKIND_UNUSED, DESCKIND_NONE},       {0xFFFF, RIDKIND_ROOT, DESCKIND_INSTANCE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetRegistryIdKind(c.rid), c.kind) << std::hex << c.rid;
        EXPECT_EQ(GetDescKindFlag(c.rid), c.flag) << std::hex << c.rid;
    }
}

// An instance id keeps the placeholder's high byte and puts the number in the low byte, so 12
// under 0xD0FF gives 0xD00C. The kind is the high byte without its top bit: 0xC8 becomes 0x48.
TEST(RegistryIds, InstanceIdsFromPlaceholders) {
    EXPECT_EQ(MakeInstanceId(RID_UserVariablesInstance, 12), 0xD00Cu);
    EXPECT_EQ(MakeInstanceId(RID_IndexInstance, 0), 0x8000u);
    EXPECT_EQ(InstanceKindOf(0xC8FF), 0x48u);
    EXPECT_EQ(InstanceNumberOf(0x8403), 3u);
    EXPECT_TRUE(IsInstancePlaceholder(RID_HomeInstance));
    EXPECT_FALSE(IsInstancePlaceholder(0x8803));
    // The root id also ends in 0xFF, so a test of the low byte alone would wrongly accept it.
    EXPECT_FALSE(IsInstancePlaceholder(RID_Root));
    EXPECT_EQ(InstancePlaceholderOf(0x8403), 0x84FFu);
}

// Depth is not monotonic in the revision: 0 gives five levels, 1 and 7 give four, and 8 gives five
// again.
TEST(RegistryIds, DepthFollowsInterfaceRevision) {
    EXPECT_EQ(RegistryDepthForRevision(0), 5u);
    EXPECT_EQ(RegistryDepthForRevision(1), 4u);
    EXPECT_EQ(RegistryDepthForRevision(7), 4u);
    EXPECT_EQ(RegistryDepthForRevision(8), 5u);
    // Four ids stand before the terminating zero, hence length 4.
    const RegistryIdType full[5] = {0x5042, 0x84FF, 0x2010, 0x2011, 0};
    EXPECT_EQ(RegistryAddressLength(full), 4u);
    EXPECT_EQ(RegistryAddressLength(full, 2), 2u);  // never reads past the depth
}

TEST(AttributeIds, NamesAndValueTypes) {
    // Slot 0 lies outside the consecutive run; slots 1 to 91 hold 0x3000 to 0x305A. A new
    // attribute changes this count and the bounds checked below.
    EXPECT_EQ(kAttributeInfoCount, 92u);
    EXPECT_STREQ(AttributeIdName(ATTR_NULL), "NULL");
    EXPECT_STREQ(AttributeIdName(0x3057), "ATTR_PowerUpDefined");
    EXPECT_STREQ(AttributeIdName(ATTR_CmdOpBlendInitUsingCpt), "ATTR_CmdOpBlendInitUsingCpt");
    EXPECT_STREQ(AttributeIdName(ATTR_Title), "Title");
    // 0x305B and 0x2FFF are the nearest ids on either side of the run.
    EXPECT_STREQ(AttributeIdName(0x305B), "Unknown");
    EXPECT_STREQ(AttributeIdName(0x2FFF), "Unknown");
    EXPECT_EQ(AttributeIdValueType(ATTR_korValue), DTA_UNKNOWN);
    EXPECT_EQ(AttributeIdValueType(ATTR_cvxUnitsObject), DTA_INTERFACE);
    EXPECT_EQ(AttributeIdValueType(ATTR_DnAttr), DTA_UINT8);
    // This id lies past the table's end, yet its value type is DTA_BOOL, not DTA_UNKNOWN.
    EXPECT_EQ(AttributeIdValueType(0x3100), DTA_BOOL);
    EXPECT_EQ(ATTR_cvxValue, 12311u);
    EXPECT_EQ(ATTR_korValue, 12305u);
    EXPECT_EQ(AttributeSlot(ATTR_NyrParamPollType), 0x5Au);
    // ascending and complete from 0x3000 to 0x305A
    for (size_t i = 1; i < kAttributeInfoCount; ++i) EXPECT_EQ(kAttributeInfo[i].id, 0x3000 + i - 1);
}

TEST(RegistryTypes, RegTextsParseBackInAnyCase) {
    for (int t = REG_FIRST; t <= REG_LAST; ++t) {
        std::string text = RegistryTypeRegText(t);
        EXPECT_EQ(RegistryTypeFromText(text), t) << text;
        std::string mixed = text;
        // Lowering every second character turns REG_KOR3 into rEg_kOr3; digits and underscores
        // stay as they are.
        for (size_t i = 0; i < mixed.size(); i += 2)
            if (mixed[i] >= 'A' && mixed[i] <= 'Z') mixed[i] = static_cast<char>(mixed[i] - 'A' + 'a');
        EXPECT_EQ(RegistryTypeFromText(mixed), t) << mixed;
    }
    // REG_XOL4 is a prefix of the longer names, so the whole text has to match, not just its
    // start.
    EXPECT_EQ(RegistryTypeFromText("REG_XOL4_PELLOR_VRZ"), REG_XOL4_PELLOR_VRZ);
    EXPECT_EQ(RegistryTypeFromText("REG_XOL4_PELLOR_B"), REG_XOL4_PELLOR_B);
    EXPECT_EQ(RegistryTypeFromText("REG_XOL4"), REG_XOL4);
    for (const char* bad : {"REG_INVALID", "", "REG_KOR5", "REG_XOL", "REG_XOL4_", "REG_KOR3 "})
        EXPECT_EQ(RegistryTypeFromText(bad), REG_INVALID) << bad;
    EXPECT_STREQ(RegistryTypeRegText(0), "REG_INVALID");
    EXPECT_STREQ(RegistryTypeRegText(23), "REG_INVALID");
}

TEST(RegistryTypes, DisplayTextsAndCategories) {
    std::string text;
    EXPECT_EQ(RegistryTypeDisplayText(REG_XOL4, text), S_OK);
    EXPECT_EQ(text, "Vireo");
    EXPECT_EQ(RegistryTypeDisplayText(REG_VYXPPB, text), S_OK);
    EXPECT_EQ(text, "Vyx-PPB");
    // Failure still writes the text: type 0 yields REG_INVALID, while 23 empties the string left
    // by the call before.
    EXPECT_EQ(RegistryTypeDisplayText(0, text), E_FAIL);
    EXPECT_EQ(text, "REG_INVALID");
    EXPECT_EQ(RegistryTypeDisplayText(23, text), E_FAIL);
    EXPECT_EQ(text, "");
    // Indexed by type number, with 0 for no type; a new type needs an entry here and a larger loop
    // bound.
    const int categories[23] = {0, 1, 1, 1, 1, 1, 1, 2, 1, 1, 3, 3, 3, 4, 4, 4, 1, 1, 5, 5, 1, 2, 2};
    for (int t = 0; t <= 22; ++t) EXPECT_EQ(RegistryCategoryOf(t), categories[t]) << t;
    EXPECT_EQ(RegistryCategoryOf(-1), 0);
    EXPECT_EQ(RegistryCategoryOf(23), 0);
    EXPECT_EQ(RegistryTypeMask(REG_VYXPDN), 0x50080u);
    EXPECT_EQ(RegistryTypeMask(REG_KOR4EIP), 0x41000u);
}

// A type of 0 marks an identity that must be refused. The same options can differ by sub: 1/4/0 is
// refused, but 3/4/0 gives type 19. The row 4/99/99 shows that sub 4 accepts even unlisted
// options.
TEST(RegistryTypes, TypeOfDeviceIdentity) {
    struct Case { int sub, opt1, opt3, type; };
    const Case cases[] = {
        {1, 5, 0, 1}, {3, 5, 1, 2}, {1, 5, 2, 5}, {1, 5, 3, 0}, {1, 6, 0, 3}, {3, 6, 1, 4}, {3, 6, 2, 6},
        {1, 10, 7, 8}, {3, 11, 0, 9}, {3, 1, 9, 18}, {3, 4, 0, 19}, {1, 1, 0, 0}, {1, 4, 0, 0},
        {2, 1, 5, 10}, {2, 4, 0, 11}, {2, 4, 1, 0}, {2, 8, 3, 12}, {4, 99, 99, 7},
        {5, 1, 0, 13}, {5, 4, 0, 14}, {5, 4, 1, 15}, {5, 4, 2, 0}, {5, 6, 0, 16}, {5, 6, 1, 17}, {5, 6, 2, 20},
        {5, 6, 3, 0}, {6, 1, 0, 0}, {0, 5, 0, 0},
    };
    for (const Case& c : cases) {
        // Starting from a real type proves that a refused identity overwrites the output with 0
        // instead of leaving it alone.
        RegTypeEnum type = REG_KOR4;
        HRESULT hr = RegistryTypeFromIdentity(c.sub, c.opt1, c.opt3, type);
        EXPECT_EQ(type, c.type) << c.sub << "/" << c.opt1 << "/" << c.opt3;
        EXPECT_EQ(hr, c.type ? S_OK : E_FAIL);
    }
}

TEST(RegistryTypes, DriveTypeAddressByCategory) {
    RegistryIdType addr[MAX_REGISTRY_DEPTH];
    for (int t = REG_FIRST; t <= REG_LAST; ++t) {
        int cat = RegistryCategoryOf(t);
        // The assertion stops the test here on failure, before the address is read. The array
        // starts uninitialised, so the terminating RID_NULL must come from the call itself.
        ASSERT_TRUE(DriveTypeAddress(cat, addr)) << t;
        EXPECT_EQ(addr[0], cat <= REGCAT_XOL4 ? RID_MotorAxis : RID_Setup) << t;
        EXPECT_EQ(addr[1], RID_DriveType);
        EXPECT_EQ(addr[2], RID_NULL);
    }
    EXPECT_FALSE(DriveTypeAddress(REGCAT_NONE, addr));
    // The array still held the last valid address, so this shows that a refused category clears
    // the first id.
    EXPECT_EQ(addr[0], RID_NULL);
    EXPECT_FALSE(DriveTypeAddress(6, addr));
}
