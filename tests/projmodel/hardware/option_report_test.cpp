// The option module's own sections of the project report: each is printed
// only under its print option, the menu map lists its assignments, the
// absolute position prints the stored home reference only online, and the
// PID settings start on a new page.
#include "projmodel/hardware/UApp3Xol4MenuSetup.h"
#include "projmodel/hardware/Xol4AbsolutePosition.h"
#include "projmodel/hardware/Xol4AnalogIn.h"
#include "projmodel/hardware/Xol4AnalogOut.h"
#include "projmodel/hardware/Xol4PID.h"
#include "tests/projmodel/hardware/HardwareFixture.h"

#include <algorithm>

namespace {

using namespace hwtest;

class OptionReport : public HardwareProject {
protected:
    void SetUp() override { Open(REG_XOL4, 36); }
    // Matches a whole printed text exactly, so a caption inside a longer line does not count as
    // found.
    static bool Has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
};

TEST_F(OptionReport, EachSectionUnderItsOption) {
    // The nodes are looked up in the tree that SetUp opened. Two pairs share a bit (0x04 and
    // 0x01), which does not blur the result because each node is printed on its own.
    struct Case {
        UAppNodeBase* node;
        DWORD bit;
    } cases[] = {
        {FindIn<UApp3Xol4MenuSetup>(uapp.GetUappRoot()), 0x02},
        {FindIn<UAppXol4AnalogIn>(uapp.GetUappRoot()), 0x04},
        {FindIn<UAppXol4AnalogOut>(uapp.GetUappRoot()), 0x04},
        {FindIn<UAppXol4AbsolutePosition>(uapp.GetUappRoot()), 0x01},
        {FindIn<UApp3Xol4PID>(uapp.GetUappRoot()), 0x01},
    };
    for (const Case& c : cases) {
        // A node missing from the tree ends the test here, before its caption is read through the
        // pointer.
        ASSERT_NE(c.node, nullptr);
        SCOPED_TRACE(c.node->GetCaption());
        // Sets the low six option bits except the node's own: for 0x04 the mask is 0x3B. A section
        // that answered to another of these bits would print here and fail.
        EXPECT_TRUE(Printed(c.node, 0x3F & ~c.bit).empty()) << "nothing without its option";
        const auto texts = Printed(c.node, c.bit);
        EXPECT_TRUE(Has(texts, c.node->GetCaption())) << "the section header";
    }
}

TEST_F(OptionReport, MenuMapAndAbsolutePositionRows) {
    auto* map = FindIn<UApp3Xol4MenuSetup>(uapp.GetUappRoot());
    ASSERT_NE(map, nullptr);
    auto texts = Printed(map, 0x02);
    EXPECT_TRUE(Has(texts, "Variable"));
    EXPECT_TRUE(Has(texts, "Register"));

    auto* abs = FindIn<UAppXol4AbsolutePosition>(uapp.GetUappRoot());
    ASSERT_NE(abs, nullptr);
    texts = Printed(abs, 0x01);
    EXPECT_TRUE(Has(texts, "Motor Axis Parameters"));
    EXPECT_TRUE(Has(texts, "Master Axis Parameters"));
    TqlVariant title;
    const RegistryIdType homeCount[5] = {vmXol4AbsolutePosition::kMotorAxis, 9178, 0, 0, 0};
    // The title comes from the registry, so the check follows its wording. It must be read
    // successfully first, or the absence check below could pass on an empty title.
    ASSERT_EQ(ir->GetAttribute(homeCount, ATTR_Title, title), S_OK);
    EXPECT_FALSE(Has(texts, title.GetText())) << "offline: the two settings of each axis only";
}

}  // namespace
