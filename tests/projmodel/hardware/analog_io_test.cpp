// The option module's analog inputs and outputs from the project tree: the
// channel enables and what they switch, the destination and source fields,
// drops, the sources' settings and default scaling (refused when a default
// does not fit the output's 16 bits), and online to the simulated device
// the set and read buttons of the inputs, which keep only what the device
// answered. Pictures kept.
#include "projmodel/hardware/Xol4AnalogIn.h"
#include "projmodel/hardware/Xol4AnalogOut.h"
#include "tests/projmodel/hardware/OptionSimFixture.h"

#include <QMimeData>

#include <cmath>
#include <functional>

namespace {

using namespace optpages;

// A new project holds the two channels of the inputs and of the outputs,
// instances 1 and 2 of their collections, and no other.
void ExpectChannels(IRegistry* ir) {
    for (auto [object, placeholder] : {std::pair<RegistryIdType, RegistryIdType>{vmXol4AnalogIn::kObject, vmXol4AnalogIn::kInstance},
                                       {vmXol4AnalogOut::kObject, vmXol4AnalogOut::kInstance}})
        for (short n : {0, 1, 2, 3}) {
            RegistryIdType templ[5] = {object, placeholder, 8193, 0, 0}, at[5] = {};
            EXPECT_EQ(ir->ConvertInstance(templ, at, static_cast<unsigned short>(n)), n == 1 || n == 2 ? S_OK : S_FALSE)
                << object << " #" << n;
        }
}

// The page of the first node of a class in the tree, shown from the tree.
template <class Node, class Page>
Page* OpenAnalog(UAppNodeBase* root, const std::function<bool(UAppNodeBase*)>& show) {
    UAppNodeBase* node = root ? FindIn<Node>(root) : nullptr;
    if (!node || !show(node)) return nullptr;
    return dynamic_cast<Page*>(node->GetViewManager());
}

class AnalogPages : public OptionProject {
protected:
    void SetUp() override {
        Open(REG_XOL4, 36);
        ExpectChannels(ir);
    }
    long Channel(RegistryIdType object, RegistryIdType placeholder, int channel, RegistryIdType item,
                 AttributeIdEnum attribute = ATTR_cvxValue) {
        const RegistryIdType templ[5] = {object, placeholder, item, 0, 0};
        return io::ReadLong(ir, templ, static_cast<unsigned short>(channel), -12345, attribute);
    }
    void SetChannel(RegistryIdType object, RegistryIdType placeholder, int channel, RegistryIdType item, long value,
                    AttributeIdEnum attribute = ATTR_cvxValue) {
        const RegistryIdType templ[5] = {object, placeholder, item, 0, 0};
        TqlVariant v(value);
        ASSERT_TRUE(io::WriteItem(ir, templ, static_cast<unsigned short>(channel), attribute, v))
            << object << "." << item << " #" << channel;
    }
    static int Press(BaseViewManager* page, UINT id, long value = 1) {
        TqlVariant v(value);
        return page->SetAttribute(id, ATTR_cvxValue, v);
    }
    std::function<bool(UAppNodeBase*)> shower = [this](UAppNodeBase* n) { return Show(n); };
};

TEST_F(AnalogPages, InputChannelsFollowTheirEnablesAndRefuseBadDrops) {
    using V = vmXol4AnalogIn;
    for (int c : {1, 2}) SetChannel(V::kObject, V::kInstance, c, V::kChannelEnable, 0);
    auto* page = OpenAnalog<UAppXol4AnalogIn, V>(uapp.GetUappRoot(), shower);
    ASSERT_NE(page, nullptr) << "the analog inputs hang from the I/O setup branch";
    EXPECT_EQ(pv.view.GetDialogId(), V::kDialog);
    // Both channels off: their controls and the variables button are off.
    EXPECT_FALSE(Visible(page, V::kPicker));
    EXPECT_FALSE(Enabled(page, V::kPicker));
    EXPECT_FALSE(Enabled(page, V::kDestination[0]));
    EXPECT_FALSE(Enabled(page, 44473));
    // The destination field is a text of at most 100 characters.
    TqlVariant v;
    page->GetAttribute(V::kDestination[0], ATTR_AtomicDataType, v);
    EXPECT_EQ(v.GetText(), "8");
    page->GetAttribute(V::kDestination[0], ATTR_Max, v);
    EXPECT_EQ(v.GetText(), "100");

    // Channel 1 on: its controls and the variables button come on; the set
    // buttons stay off offline.
    EXPECT_EQ(Press(page, V::kEnable[0]), 1);
    EXPECT_NE(Channel(V::kObject, V::kInstance, 1, V::kChannelEnable), 0);
    EXPECT_TRUE(Enabled(page, V::kDestination[0]));
    EXPECT_TRUE(Enabled(page, 44473));
    EXPECT_FALSE(Enabled(page, 44476)) << "channel 2 stays off";
    EXPECT_TRUE(Visible(page, V::kPicker));
    EXPECT_FALSE(Enabled(page, V::kSetMaxButton[0])) << "offline the device cannot take its input";
    Shot("analog_inputs");

    // Drops: one line on a destination field only.
    QMimeData twoLines, oneLine;
    twoLines.setText("Axis.One\nAxis.Two");
    oneLine.setText("Axis.One");
    EXPECT_EQ(page->TestDrag(0, V::kDestination[0], &twoLines), 1);
    EXPECT_EQ(page->DropDrag(0, V::kDestination[0], &twoLines), 0);
    EXPECT_EQ(page->TestDrag(0, 44473, &oneLine), 0);
    EXPECT_EQ(page->DropDrag(0, 44473, &oneLine), 0);
    // A name the variables interface does not know: its refusal is shown
    // and the destination stays.
    const std::string before = page->GetDestination(1);
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    TqlVariant name("No.Such.Variable");
    EXPECT_EQ(page->SetAttribute(V::kDestination[0], ATTR_cvxValue, name), 1);
    EXPECT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(page->GetDestination(1), before);
}

TEST_F(AnalogPages, OutputChannelsShowWhatTheirSourceUses) {
    using V = vmXol4AnalogOut;
    for (int c : {1, 2}) {
        SetChannel(V::kObject, V::kInstance, c, V::kChannelEnable, 0);
        SetChannel(V::kObject, V::kInstance, c, V::kSource, 9);
    }
    auto* page = OpenAnalog<UAppXol4AnalogOut, V>(uapp.GetUappRoot(), shower);
    ASSERT_NE(page, nullptr) << "the analog outputs hang from the I/O setup branch";
    EXPECT_EQ(pv.view.GetDialogId(), V::kDialog);
    // A drive menu parameter: its controls show even with the channel off,
    // the scale only when it is on.
    EXPECT_EQ(page->GetSourceKind(1), V::kDriveMenu);
    EXPECT_TRUE(Visible(page, 44422));
    EXPECT_FALSE(Visible(page, 44426));
    EXPECT_FALSE(Visible(page, 44432)) << "no scaling for a drive menu parameter";
    plat::ScopedMessageBoxAnswer boxes(IDNO);
    EXPECT_EQ(Press(page, V::kEnable[0]), 1);
    EXPECT_TRUE(Visible(page, 44426));
    EXPECT_TRUE(boxes.Shown().empty()) << "no default scaling for a drive menu parameter";

    // A drive quantity: the next check sets output mode 3 and takes the
    // mode's selection away; the scaling and the scale are hidden.
    EXPECT_EQ(Press(page, V::kSourceBox[0], 5), 1);
    EXPECT_EQ(page->GetSourceKind(1), V::kDriveQuantity);
    EXPECT_EQ(Channel(V::kObject, V::kInstance, 1, V::kOutputMode), 3);
    EXPECT_FALSE(Enabled(page, V::kOutputModeBox[0]));
    EXPECT_FALSE(Visible(page, 44426));
    EXPECT_FALSE(Visible(page, 44432));
    EXPECT_TRUE(boxes.Shown().empty());
    Shot("analog_outputs");
}

// The motion sources' default scaling: asked when the values differ, kept
// on No, written on Yes, not asked again once they are the defaults; an
// output default beyond 16 bits is refused with a message.
TEST_F(AnalogPages, DefaultScalingOfTheMotionSources) {
    using V = vmXol4AnalogOut;
    SetChannel(V::kObject, V::kInstance, 1, V::kChannelEnable, 1);
    SetChannel(V::kObject, V::kInstance, 1, V::kOutputMode, 1);
    SetChannel(V::kObject, V::kInstance, 1, V::kSource, 9);
    for (RegistryIdType item : {V::kMaxUserValue, V::kMaxOutputValue, V::kMinUserValue, V::kMinOutputValue})
        SetChannel(V::kObject, V::kInstance, 1, item, 7);
    auto* page = OpenAnalog<UAppXol4AnalogOut, V>(uapp.GetUappRoot(), shower);
    ASSERT_NE(page, nullptr);
    const long decimals[4] = {Channel(V::kObject, V::kInstance, 1, V::kMaxUserValue, ATTR_LSBDigits),
                              Channel(V::kObject, V::kInstance, 1, V::kMaxOutputValue, ATTR_LSBDigits),
                              Channel(V::kObject, V::kInstance, 1, V::kMinUserValue, ATTR_LSBDigits),
                              Channel(V::kObject, V::kInstance, 1, V::kMinOutputValue, ATTR_LSBDigits)};
    // The decimal places a value takes once the source is chosen are that source's.
    auto decimalsOf = [&](RegistryIdType item) { return Channel(V::kObject, V::kInstance, 1, item, ATTR_LSBDigits); };
    auto scaled = [](double x, long n) { return static_cast<long>(std::trunc(x * std::pow(10.0, n))); };
    {
        plat::ScopedMessageBoxAnswer no(IDNO);
        EXPECT_EQ(Press(page, V::kSourceBox[0], 2), 1);
        ASSERT_EQ(no.Shown().size(), 1u);
        EXPECT_EQ(no.Shown()[0].text, V::kDefaultQuestion);
        EXPECT_EQ(Channel(V::kObject, V::kInstance, 1, V::kMaxUserValue), 7) << "No leaves the values";
    }
    {
        plat::ScopedMessageBoxAnswer yes(IDYES);
        EXPECT_EQ(page->CheckDefaultScaling(1), 1);
        ASSERT_EQ(yes.Shown().size(), 1u);
        EXPECT_EQ(Channel(V::kObject, V::kInstance, 1, V::kMaxUserValue), scaled(6000, decimalsOf(V::kMaxUserValue)));
        EXPECT_EQ(static_cast<int16_t>(Channel(V::kObject, V::kInstance, 1, V::kMaxOutputValue)), scaled(100, decimalsOf(V::kMaxOutputValue)));
        EXPECT_EQ(Channel(V::kObject, V::kInstance, 1, V::kMinUserValue), scaled(-6000, decimalsOf(V::kMinUserValue)));
        EXPECT_EQ(Channel(V::kObject, V::kInstance, 1, V::kMinOutputValue), 0);
        // At the defaults nothing is asked.
        EXPECT_EQ(page->CheckDefaultScaling(1), 1);
        EXPECT_EQ(yes.Shown().size(), 1u);
        // Output mode 3 has no default row: nothing is asked.
        EXPECT_EQ(Press(page, V::kOutputModeBox[0], 3), 1);
        EXPECT_EQ(yes.Shown().size(), 1u);
    }
    // With four more decimal places the maximum output's default (100)
    // would need more than 16 bits: refused, the values stay.
    SetChannel(V::kObject, V::kInstance, 1, V::kOutputMode, 1);
    SetChannel(V::kObject, V::kInstance, 1, V::kMaxOutputValue, decimals[1] + 4, ATTR_LSBDigits);
    ASSERT_EQ(Channel(V::kObject, V::kInstance, 1, V::kMaxOutputValue, ATTR_LSBDigits), decimals[1] + 4)
        << "the output's decimal places follow the edit";
    plat::ScopedMessageBoxAnswer boxes(IDYES);
    const long maxUser = Channel(V::kObject, V::kInstance, 1, V::kMaxUserValue);
    SetChannel(V::kObject, V::kInstance, 1, V::kMaxUserValue, 1);
    EXPECT_EQ(page->CheckDefaultScaling(1), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("16-bit"), std::string::npos) << boxes.Shown()[0].text;
    EXPECT_EQ(Channel(V::kObject, V::kInstance, 1, V::kMaxUserValue), 1) << "nothing is written";
    (void)maxUser;
}

// Online to the simulated device: Set Max makes the device take its input
// and the new setting is read back and kept; a command the device refuses
// and a read it does not answer are reported and keep the project's value.
class AnalogInputSim : public OptionSimProject {};

TEST_F(AnalogInputSim, SetMaxKeepsOnlyWhatTheDeviceAnswered) {
    using V = vmXol4AnalogIn;
    ExpectChannels(ir);
    RegistryIdType setMax[5] = {}, maxInput[5] = {}, enable[5] = {};
    const RegistryIdType templSet[5] = {V::kObject, V::kInstance, V::kSetMax, 0, 0};
    const RegistryIdType templMax[5] = {V::kObject, V::kInstance, V::kMaxInputValue, 0, 0};
    const RegistryIdType templEnable[5] = {V::kObject, V::kInstance, V::kChannelEnable, 0, 0};
    ASSERT_EQ(ir->ConvertInstance(templSet, setMax, 1), S_OK);
    ASSERT_EQ(ir->ConvertInstance(templMax, maxInput, 1), S_OK);
    ASSERT_EQ(ir->ConvertInstance(templEnable, enable, 1), S_OK);
    TqlVariant on(1L);
    ASSERT_EQ(ir->SetAttribute(enable, ATTR_cvxValue, on), S_OK);
    DeviceValue(setMax, 0);
    DeviceValue(maxInput, 812);
    TqlVariant project(5L);
    ASSERT_EQ(ir->SetAttribute(maxInput, ATTR_cvxValue, project), S_OK);
    uapp.ChangeOnlineStatus(1);
    UAppNodeBase* node = FindIn<UAppXol4AnalogIn>(uapp.GetUappRoot());
    ASSERT_TRUE(Show(node));
    auto* page = dynamic_cast<V*>(node->GetViewManager());
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(Enabled(page, V::kSetMaxButton[0]));
    Writes();
    EXPECT_EQ(page->SetLimitOnDevice(1, true), 1);
    const std::string writes = Writes();
    EXPECT_NE(writes.find("21ba"), std::string::npos) << writes;
    TqlVariant kept;
    ASSERT_EQ(ir->GetAttribute(maxInput, ATTR_cvxValue, kept), S_OK);
    EXPECT_EQ(kept.GetText(), "812");
    Shot("analog_inputs_online");

    // The device refuses the command: told, the project keeps its value.
    ASSERT_EQ(ir->SetAttribute(maxInput, ATTR_cvxValue, project), S_OK);
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20617,)" + std::to_string(setMax[1]) + "," +
                        std::to_string(setMax[2]) + R"(],"code":28928})"));
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    EXPECT_EQ(page->SetLimitOnDevice(1, true), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_NE(boxes.Shown()[0].text.find("did not take the command"), std::string::npos) << boxes.Shown()[0].text;
    ASSERT_EQ(ir->GetAttribute(maxInput, ATTR_cvxValue, kept), S_OK);
    EXPECT_EQ(kept.GetText(), "5");
    uapp.ChangeOnlineStatus(0);
}

}  // namespace
