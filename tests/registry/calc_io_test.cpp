// I/O function and line instances of the drive families and the removal of
// placeholder I/O instances, on registries built from the shipped
// description data.
#include <gtest/gtest.h>

#include "tests/registry/CalcTestHelpers.h"

namespace {

// Numbers of the instances under a collection, found by their numbered names.
std::vector<unsigned> Numbers(CoRegistry& reg, const std::string& collection) {
    std::vector<unsigned> out;
    // Every number from 0 to 254 is tried in ascending order, so a comparison with the result
    // catches missing instances as well as surplus ones.
    for (unsigned n = 0; n < 255; ++n)
        if (reg.GetRegNode((collection + "." + std::to_string(n)).c_str(), -1)) out.push_back(n);
    return out;
}

std::vector<unsigned> Range(unsigned first, unsigned last) {
    std::vector<unsigned> out;
    // Both ends are included: Range(1, 3) gives 1, 2 and 3, and a last below first gives an empty
    // list.
    for (unsigned n = first; n <= last; ++n) out.push_back(n);
    return out;
}

std::vector<unsigned> Join(std::initializer_list<std::vector<unsigned>> parts) {
    std::vector<unsigned> out;
    // The parts are put one after the other without sorting. They must be passed in ascending
    // order, as Numbers returns its list that way.
    for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

}  // namespace

TEST(CalcIo, FunctionsAndLinesByDriveModel) {
    struct Case {
        RegTypeEnum type;
        int rev;
        std::vector<unsigned> inputFunctions, outputFunctions, inputLines, outputLines;
    };
    // The rows pin the gaps as well as the ends. REG_VYXI gains input functions 24 to 26 and
    // output function 22 between revisions 29 and 30, and REG_KOR2OVD has no output function 9.
    const Case cases[] = {
        {REG_KORWYB, 30, Join({Range(0, 10), Range(23, 25)}), Join({Range(0, 11), Range(15, 17)}), Range(1, 4),
         Range(1, 3)},
        {REG_VYXI, 29, Range(0, 22), Join({Range(0, 21), {25, 26}}), Range(1, 15), Range(1, 8)},
        {REG_VYXI, 30, Join({Range(0, 22), Range(24, 26)}), Join({Range(0, 22), {25, 26}}), Range(1, 15), Range(1, 8)},
        {REG_VYXB, 29, Join({Range(0, 10), Range(23, 25)}), Join({Range(0, 11), Range(15, 17), {22}}), Range(1, 4),
         Range(1, 3)},
        {REG_KOR2OVD, 30, Join({Range(0, 22), Range(24, 26)}), Join({Range(0, 8), Range(10, 23), {25, 26}}), Range(1, 12), Range(1, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + "@" + std::to_string(c.rev));
        // No instance is created by the test itself; what is found must come from building the
        // registry for this model and revision.
        auto reg = MakeRegistry(c.type, c.rev);
        EXPECT_EQ(Numbers(*reg, "InputFunction"), c.inputFunctions);
        EXPECT_EQ(Numbers(*reg, "OutputFunction"), c.outputFunctions);
        EXPECT_EQ(Numbers(*reg, "InputLine"), c.inputLines);
        EXPECT_EQ(Numbers(*reg, "OutputLine"), c.outputLines);
    }
}

TEST(CalcIo, NamesAndAbbreviations) {
    auto reg = MakeRegistry(REG_KOR2OVD, 30);
    struct Case {
        const char* instance;
        const char* name;
        const char* abbreviation;
    };
    const Case cases[] = {
        {"InputFunction.0", "ifnCWTravelLimit", "Travel Limit +"},
        {"InputFunction.3", "ifnHomeInitiate", "Home Initiate"},
        {"OutputFunction.25", "ofnIndexInPosition", "Index In Position"},
        {"InputLine.4", "Line04", "Line 04"},
        {"InputLine.5", "Line05", "Kor Line 01"},
        {"InputLine.12", "Line12", "Kor Line 08"},
        {"OutputLine.4", "Line04", "Kor Line 01"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TextByName(*reg, c.instance, ATTR_cvxUserName), c.name);
        EXPECT_EQ(TextByName(*reg, c.instance, ATTR_cvxAbbrevName), c.abbreviation);
    }
    auto vyxp = MakeRegistry(REG_VYXPDN, 30);  // has no drive I/O tables
    EXPECT_TRUE(Numbers(*vyxp, "InputFunction").empty());
}

TEST(CalcIo, FunctionObjectsOnAModuleMakeNothing) {
    auto reg = MakeRegistry(REG_KOR3, 30);
    for (int classId : {54, 55}) {
        // The two calculation objects are made straight from the factory, so that they run on a
        // model where they have nothing to do.
        auto object = CalcClassFactory::Default().Make(classId, *reg, Addr{0x509E});
        ASSERT_TRUE(object) << classId;
        // The object needs its registry before Invoke and gives it back afterwards, while the
        // registry still exists.
        object->SetRegistry(reg->GetRegistryInterface());
        // Having nothing to make still returns 1; the empty lists below show that no instance was
        // added.
        EXPECT_EQ(object->Invoke(), 1);
        object->ReleaseRegistry();
    }
    EXPECT_TRUE(Numbers(*reg, "InputFunction").empty());
    EXPECT_TRUE(Numbers(*reg, "OutputFunction").empty());
}

TEST(CalcIo, PlaceholderInstancesAreRemoved) {
    auto module = MakeRegistry(REG_KOR3, 28);
    // Both 0 and 1 are requested, but only 0 may disappear when the calculations run.
    for (short n : {0, 1}) ASSERT_EQ(module->CreateSpecificInstance(Addr{0x5008}, 0x8CFF, n), S_OK);
    ASSERT_EQ(module->_InvokeAllCalcs(FALSE), S_OK);
    // Instance 0 goes; the module's eight lines stay.
    EXPECT_EQ(Numbers(*module, "ModuleInput"), (std::vector<unsigned>{1, 2, 3, 4, 5, 6, 7, 8}));

    auto option = MakeRegistry(REG_XOL4, 28);
    // The low byte FF of the address is replaced by the instance number, so n = 3 gives 0x8103,
    // the form the lookup below uses. Here all seven have to go.
    for (short n = 0; n < 7; ++n) ASSERT_EQ(option->CreateSpecificInstance(Addr{0x5041, 0x5157}, 0x81FF, n), S_OK);
    ASSERT_EQ(option->_InvokeAllCalcs(FALSE), S_OK);
    for (RegistryIdType n = 0; n < 7; ++n)
        EXPECT_EQ(option->GetRegNode(Addr{0x5041, 0x5157, static_cast<RegistryIdType>(0x8100 | n)}), nullptr) << n;
}
