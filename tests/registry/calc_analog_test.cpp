// Analog channel scaling on registries built from the shipped description
// data.
#include <gtest/gtest.h>

#include "corelib/IKor3Variables.h"
#include "tests/registry/CalcTestHelpers.h"

namespace {

// ASSERT_EQ in a void helper leaves only the helper: a failed write is recorded with the
// attribute's owner name, and the calling test goes on to its next line.
void SetAttr(CoRegistry& reg, const char* name, AttributeIdEnum attribute, TqlVariant value) {
    ASSERT_EQ(reg.SetAttribute(name, attribute, value), S_OK) << name;
}

}  // namespace

// For each row a new registry gets channel 1, its Source is written, and the result is read from
// the two units items that serve the channel's Offset and Scale. A fresh registry per row keeps
// one row's units from passing for the next row's.
TEST(CalcAnalog, DriveOutputTakesTheUnitsOfItsSource) {
    struct Case {
        RegTypeEnum type;
        int rev, source;
        // These four describe the offset's units item. The scale's item is derived from them: the
        // same decimals, and the units with "/volt" added, so "rpm" becomes "rpm/volt".
        const char* units;
        int min, max, decimals;
    };
    // Stored limits are whole numbers read together with the decimals: 10000 with three decimals
    // is 10.000 volts, and 100000 with four is 10.0000 revs. Source 6 appears three times because
    // its units depend on both the type and the revision: REG_VYXI gives fixed revs at 29 and the
    // following error's units at 30.
    const Case cases[] = {
        {REG_KORWYB, 30, 2, "rpm", -13000, 13000, 0},
        {REG_KORWYB, 30, 6, "revs", -100000, 100000, 4},
        {REG_KORWYB, 30, 11, "volts", -10000, 10000, 3},
        {REG_KORWYB, 30, 4, "%cont.", -300, 300, 0},
        {REG_VYXI, 30, 6, "mm", -5000, 5000, 3},  // the following error's own units
        {REG_VYXI, 29, 6, "revs", -100000, 100000, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "@" + std::to_string(c.rev) + " source " + std::to_string(c.source));
        auto reg = MakeRegistry(c.type, c.rev);
        // These four values are written for every row, although only the REG_VYXI row at revision
        // 30 expects them back. In the other source 6 rows "revs" with four decimals shows that
        // they are not copied there. They are in place before Source is written, so that the
        // calculation can find them.
        SetAttr(*reg, "PositionGroup.FollowingError", ATTR_UnitString, TqlVariant("mm"));
        SetAttr(*reg, "PositionGroup.FollowingError", ATTR_LSBDigits, TqlVariant(3));
        SetAttr(*reg, "PositionGroup.FollowingError", ATTR_Min, TqlVariant(-5000));
        SetAttr(*reg, "PositionGroup.FollowingError", ATTR_Max, TqlVariant(5000));
        // The channel has to exist before its items can be reached by name. The instance number
        // replaces the low byte of the placeholder, so 0xA0FF with number 1 becomes 0xA001.
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x501C}, 0xA0FF, 1), S_OK);
        SetByName(*reg, "DriveAnalogOutput.1.Source", c.source);
        // UnitsSelection holds the id of a units item, not the units themselves. The ids are
        // checked here, and the contents of the items are read by name below.
        EXPECT_EQ(IntByName(*reg, "DriveAnalogOutput.1.Offset", ATTR_UnitsSelection), 0x51D6);
        EXPECT_EQ(IntByName(*reg, "DriveAnalogOutput.1.Scale", ATTR_UnitsSelection), 0x51B6);
        const std::string offset = "cvxUnits.UnitAnalOutOffsetCh1Qd", scale = "cvxUnits.UnitAnalOutScaleCh1Qd";
        EXPECT_EQ(TextByName(*reg, offset, ATTR_UnitString), c.units);
        EXPECT_EQ(IntByName(*reg, offset, ATTR_Min), c.min);
        EXPECT_EQ(IntByName(*reg, offset, ATTR_Max), c.max);
        EXPECT_EQ(IntByName(*reg, offset, ATTR_LSBDigits), c.decimals);
        EXPECT_EQ(TextByName(*reg, scale, ATTR_UnitString), std::string(c.units) + "/volt");
        // The scale's limits are the same for every source and symmetric, so the lower one is one
        // above the smallest 32-bit integer.
        EXPECT_EQ(IntByName(*reg, scale, ATTR_Max), 2147483647);
        EXPECT_EQ(IntByName(*reg, scale, ATTR_Min), -2147483647);
        EXPECT_EQ(IntByName(*reg, scale, ATTR_LSBDigits), c.decimals);
    }
}

TEST(CalcAnalog, FactorySourcesNeedTheSystemLevel) {
    auto reg = MakeRegistry(REG_KORWYB, 30);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x501C}, 0xA0FF, 2), S_OK);
    // Each of these sources reads back as 2, so a refused write must not leave the new number in
    // the item. The test sets no access level, which is the state in which they are refused.
    for (int source : {0, 1, 7, 8}) {
        SetByName(*reg, "DriveAnalogOutput.2.Source", source);
        EXPECT_EQ(IntByName(*reg, "DriveAnalogOutput.2.Source"), 2) << source;
    }
    // The units must belong to the source that is kept: rpm is what source 2 gives in the table of
    // the first test. This also covers channel 2, whose units item is separate from that of
    // channel 1.
    EXPECT_EQ(TextByName(*reg, "cvxUnits.UnitAnalOutOffsetCh2Qd", ATTR_UnitString), "rpm");
}

// An instance numbered 0 can be created, but only 1 and 2 are used as channels in these tests.
// Source 7, which channel 2 refuses on the same type and revision, is therefore kept here.
TEST(CalcAnalog, ObjectsOffTheirChannelsChangeNothing) {
    auto reg = MakeRegistry(REG_KORWYB, 30);
    ASSERT_EQ(reg->CreateSpecificInstance(Addr{0x501C}, 0xA0FF, 0), S_OK);
    // The marker 0x1234 goes in before Source is written, so a calculation that wrongly handled
    // instance 0 would replace it and fail the last check.
    SetAttr(*reg, "DriveAnalogOutput.0.Offset", ATTR_UnitsSelection, TqlVariant(0x1234));
    SetByName(*reg, "DriveAnalogOutput.0.Source", 7);
    EXPECT_EQ(IntByName(*reg, "DriveAnalogOutput.0.Source"), 7);
    EXPECT_EQ(IntByName(*reg, "DriveAnalogOutput.0.Offset", ATTR_UnitsSelection), 0x1234);
}

TEST(CalcAnalog, ModuleChannelsAttachTheirLimits) {
    struct Case {
        RegTypeEnum type;
        int rev;
        RegistryIdType collection, placeholder;
        const char* channel;
        short number;
        int units;  // 0: left alone
    };
    // The first three rows hold the revision boundary for REG_KOR4: channel 1 gets 0x5180 at 25
    // and nothing at 24. Output channel 2 expects 0x5181 in both families, while the inputs have
    // ids of their own. The last row covers an instance number that is not a channel.
    const Case cases[] = {
        {REG_KOR4, 25, 0x501C, 0xA0FF, "DriveAnalogOutput", 1, 0x5180},
        {REG_KOR4, 25, 0x501C, 0xA0FF, "DriveAnalogOutput", 2, 0x5181},
        {REG_KOR4, 24, 0x501C, 0xA0FF, "DriveAnalogOutput", 1, 0},  // before the revision that has them
        {REG_XOL4, 25, 0x5089, 0x92FF, "RkAnalogInput", 1, 0x517E},
        {REG_XOL4, 25, 0x5089, 0x92FF, "RkAnalogInput", 2, 0x517F},
        {REG_XOL4, 25, 0x5088, 0x91FF, "RkAnalogOutput", 2, 0x5181},
        {REG_XOL4, 25, 0x5088, 0x91FF, "RkAnalogOutput", 0, 0},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.channel) + "." + std::to_string(c.number) + ".";
        SCOPED_TRACE(name + " @" + std::to_string(c.rev));
        auto reg = MakeRegistry(c.type, c.rev);
        ASSERT_EQ(reg->CreateSpecificInstance(Addr{c.collection}, c.placeholder, c.number), S_OK);
        // A row that expects nothing still needs something to observe. The marker is written first
        // and then all calculations run, so its survival shows that none of them attached a units
        // item.
        if (c.units == 0) {
            SetAttr(*reg, (name + "MaxUserValue").c_str(), ATTR_UnitsSelection, TqlVariant(0x1234));
            ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);
        }
        EXPECT_EQ(IntByName(*reg, name + "MaxUserValue", ATTR_UnitsSelection), c.units ? c.units : 0x1234);
        // Both limits of a channel must select the same units item; the marker rows set only the
        // maximum, so the minimum is not checked for them.
        if (c.units) {
            EXPECT_EQ(IntByName(*reg, name + "MinUserValue", ATTR_UnitsSelection), c.units);
        }
    }
}

// The module's analog channels and the alternate-master scaling describe
// their units items from the parameter that their address item points to,
// read through the variables proxy: its units, decimal places and limits
// (a scaling never below one); the user's limits of a channel are clamped to
// the parameter's.
TEST(CalcAnalog, UnitsComeFromThePointedToParameter) {
    struct Case {
        const char* what;
        RegTypeEnum type;
        int rev;
        RegistryIdType collection, placeholder;  // 0: no channel instance to make
        const char* item;                        // the address item
        const char* unitsItem;
        int min;                                 // the units item's minimum
    };
    // The two channel rows leave unitsItem null, because their item is found through the channel's
    // limits further down. The alternate master names its item directly. Its minimum is 1 where
    // the target has -5000, since a scaling is raised to one.
    const Case cases[] = {
        {"module analog output", REG_KOR4, 25, 0x501C, 0xA0FF, "DriveAnalogOutput.1.ModuleSource",
         nullptr, -5000},
        {"option-module analog input", REG_XOL4, 25, 0x5089, 0x92FF, "RkAnalogInput.1.ModuleDestination", nullptr,
         -5000},
        {"alternate master", REG_KOR3, 32, 0, 0, "MasterEncoder.ModuleSource", "cvxUnits.UnitsAlternateMasterScaling",
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto reg = MakeRegistry(c.type, c.rev);
        if (c.collection) {
            ASSERT_EQ(reg->CreateSpecificInstance(Addr{c.collection}, c.placeholder, 1), S_OK);
        }
        const char* target = "MotorAxis.FollowingError";
        // Units, decimals and limits are given to the target before it is assigned, and they are
        // distinctive enough that finding them in the units item later shows they came from this
        // parameter.
        SetAttr(*reg, target, ATTR_UnitString, TqlVariant("mm"));
        SetAttr(*reg, target, ATTR_LSBDigits, TqlVariant(3));
        SetAttr(*reg, target, ATTR_Min, TqlVariant(-5000));
        SetAttr(*reg, target, ATTR_Max, TqlVariant(5000));
        // The description data gives no parameter to user programs; a
        // device's description does, and only such a parameter can be pointed to.
        SetAttr(*reg, target, ATTR_UserLevelPgm, TqlVariant(0xF));

        IKor3Variables* vars = nullptr;
        ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
        int handle = 0;
        const std::string item = c.item;
        EXPECT_EQ(vars->GetVarHandle(item.c_str(), static_cast<int>(item.size()), handle), S_OK);
        // The text after the check is built only when the check fails, so GetErrorMessage is
        // called right after the failing call and not on success.
        EXPECT_EQ(vars->AssignAddressVariable(handle, TqlVariant(target), FALSE, TRUE, FALSE, FALSE), S_OK)
            << [&] {
                   std::string error;
                   vars->GetErrorMessage(error);
                   return error;
               }();
        int pointed = 0;
        TqlVariant name;
        std::string units;
        int decimals = 0;
        // Reading the address item back shows that the assignment was stored under the target's
        // full name, apart from what the calculations then did with it.
        EXPECT_EQ(vars->GetAddressVariable(handle, pointed, name, units, decimals), S_OK);
        EXPECT_EQ(name.GetText(), target);
        // Gives back the interface that GetZentarVariables handed out; vars must not be used
        // below. The checks since then are EXPECTs, so a failed one still reaches this call.
        vars->Release();

        // The units item the channel's limits are attached to.
        std::string unitsItem = c.unitsItem ? c.unitsItem : "";
        if (unitsItem.empty()) {
            // Everything up to and including the last dot is kept:
            // "DriveAnalogOutput.1.ModuleSource" gives "DriveAnalogOutput.1.MaxUserValue".
            const std::string limit = item.substr(0, item.rfind('.') + 1) + "MaxUserValue";
            const int64_t id = IntByName(*reg, limit, ATTR_UnitsSelection);
            // The selection is only the last id of the address, so it is joined to the collection
            // 0x5100 to find the node. The node's full name then lets both kinds of row share the
            // checks below.
            RegNode* node = reg->GetRegNode(Addr{0x5100, static_cast<RegistryIdType>(id)});
            ASSERT_TRUE(node) << std::hex << id;
            node->GetFullName(unitsItem);
        }
        EXPECT_EQ(TextByName(*reg, unitsItem, ATTR_UnitString), "mm");
        EXPECT_EQ(IntByName(*reg, unitsItem, ATTR_LSBDigits), 3);
        EXPECT_EQ(IntByName(*reg, unitsItem, ATTR_Max), 5000);
        EXPECT_EQ(IntByName(*reg, unitsItem, ATTR_Min), c.min);
        if (c.collection) {
            const std::string channel = item.substr(0, item.rfind('.') + 1);
            // The user's limits may be narrower than the parameter's, so only the bounds are
            // checked and not equality.
            EXPECT_LE(IntByName(*reg, channel + "MaxUserValue"), 5000);
            EXPECT_GE(IntByName(*reg, channel + "MinUserValue"), -5000);
        }
    }
}

// The drive's analog outputs of the module family and the Vyx-P drives: a
// project holds both channels, each with its own switch and output range,
// and each fixed source points the channel's source variable at the motor
// axis's (or the analog input's) variable by its full name, which the
// variables take; the custom source and an unknown value leave it as it was.
TEST(CalcAnalog, ModuleOutputSourcesPointAtTheirVariablesByFullName) {
    struct Case {
        RegTypeEnum type;
        const char* sourceItem;
    };
    // The address item that receives the variable has a different name on REG_VYXP; the numbering
    // of the sources is the same for all three types.
    const Case kinds[] = {{REG_KOR3, "ModuleSource"}, {REG_KOR4, "ModuleSource"}, {REG_VYXP, "CustomSourceVariable"}};
    // The order matters: 4 and 9 come last, so that a variable is already set when they are
    // written. Both must still show "DriveAnalogInput.RawValue", left there by source 7.
    const struct {
        int source;
        const char* variable;  // "" : the variable stays as it was
    } sources[] = {
        {1, "MotorAxis.FollowingError"}, {2, "MotorAxis.TorqueCommand"}, {3, "MotorAxis.TorqueCommandLimited"},
        {5, "MotorAxis.VelFeedback"},    {6, "MotorAxis.VelCommand"},    {7, "DriveAnalogInput.RawValue"},
        {4, ""},                         {9, ""},
    };
    for (const Case& k : kinds) {
        SCOPED_TRACE(k.type);
        auto reg = MakeRegistry(k.type, 28);
        for (int channel : {1, 2}) {
            const std::string name = "DriveAnalogOutput." + std::to_string(channel) + ".";
            SCOPED_TRACE(name);
            // Created with the project.
            for (const char* item : {"ChannelEnable", "MaxOutputValue", "MinOutputValue", "Source"})
                EXPECT_NE(IntByName(*reg, name + item), INT64_MIN) << item;
            // Neither channel is created by this test, so these writes also need both instances to
            // be there already.
            SetByName(*reg, name + "ChannelEnable", 1);
            SetByName(*reg, name + "MaxOutputValue", 10);
            EXPECT_EQ(IntByName(*reg, name + "ChannelEnable"), 1);
            EXPECT_EQ(IntByName(*reg, name + "MaxOutputValue"), 10);

            IKor3Variables* vars = nullptr;
            ASSERT_EQ(reg->GetRegistryInterface()->GetZentarVariables(&vars), S_OK);
            const std::string item = name + k.sourceItem;
            int handle = 0;
            ASSERT_EQ(vars->GetVarHandle(item.c_str(), static_cast<int>(item.size()), handle), S_OK);
            // Holds the name expected at each step. It is declared inside the channel loop, so
            // channel 2 starts from empty and cannot inherit what channel 1 ended with.
            std::string last;
            for (const auto& s : sources) {
                SCOPED_TRACE(s.source);
                SetByName(*reg, name + "Source", s.source);
                // All calculations run before the variable is read, so the check sees the settled
                // state and a later calculation has had its chance to undo the assignment.
                ASSERT_EQ(reg->_InvokeAllCalcs(FALSE), S_OK);
                int pointed = 0, decimals = 0;
                TqlVariant variable;
                std::string units;
                // The result is not checked, because an address item may point at nothing; the
                // variant then stays empty and is shown as an empty string below.
                vars->GetAddressVariable(handle, pointed, variable, units, decimals);
                const std::string shown = variable.vt == VT_EMPTY ? "" : variable.GetText();
                // Entries with an empty name skip this line, so the expectation carries over from
                // the source before them.
                if (*s.variable) last = s.variable;
                EXPECT_EQ(shown, last);
            }
            vars->Release();
        }
    }
}
