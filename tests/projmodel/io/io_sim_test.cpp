// The I/O pages end to end: a Kor-3 project online to the simulated device.
// Each page is reached from the project tree and takes the online state:
// the analog input's device buttons come on and Set Max Voltage sets the
// drive's maximum and shows the value the drive reads back; the selector's
// and the limit switches' counts are locked; the digital pages poll their
// points. The pages online are kept as PNGs.
#include "platform/gui/dialogbuilder.h"
#include "platform/gui/msgbox.h"
#include "projmodel/CUAppKor3.h"
#include "projmodel/IUAppWiring.h"
#include "projmodel/io/Analog.h"
#include "projmodel/io/DigitalIo.h"
#include "projmodel/io/Pls.h"
#include "projmodel/io/Selector.h"
#include "projmodel/wiring/AssignmentsCalcObject.h"
#include "tests/projmodel/SimProject.h"

#include <QDir>
#include <QLineEdit>

#include <gtest/gtest.h>

namespace {

using namespace uapptest;

class IoPagesSim : public SimProjectTest<CUAppKor3> {
protected:
    bool ShowFromTree(UAppNodeBase* node) {
        pv.Click(node);
        return Until([&] { return uapp.GetUappCurrent() == node && uapp.GetBvmCurrent()->IsDialogLoaded(); });
    }
    BOOL Enabled(UINT id) {
        BOOL on = FALSE;
        if (IViewkit* c = uapp.GetBvmCurrent()->GetControl(id)) c->IsWindowEnabled(&on);
        return on;
    }
    void Shot(const char* name) {
        if (const char* dir = std::getenv("CALDX_SHOT_DIR")) {
            QDir().mkpath(dir);
            EXPECT_TRUE(pv.frame.grab().save(QString("%1/%2.png").arg(dir, name)));
        }
    }
};

TEST_F(IoPagesSim, TheIoPagesTakeTheOnlineStateAndSetMaxReachesTheDrive) {
    plat::ScopedMessageBoxAnswer boxes(IDOK);
    uapp.ChangeOnlineStatus(1);
    ir->InvokeAllCalcs();

    // Analog input: the device buttons are live; Set Max Voltage commands the
    // drive and shows the maximum it reads back.
    auto* analogIn = FindIn<UApp3AnalogIn>(uapp.GetUappRoot());
    ASSERT_NE(analogIn, nullptr);
    ASSERT_TRUE(ShowFromTree(analogIn));
    EXPECT_TRUE(Enabled(vmAnalogIn::kSetMaxButton));
    EXPECT_TRUE(Enabled(vmAnalogIn::kReadBackButton));
    // The drive holds its analog input's commands and voltages; a set command
    // latches the input's present voltage (10.00 V) into the maximum or minimum.
    for (const char* item : {"8632", "8633", "8634", "8635"})
        ASSERT_TRUE(sim.Cmd(std::string(R"({"cmd":"regdev_set","path":[20533,)") + item + R"(],"value":"00000000"})"));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_script","trigger":[20533,8634],"target":[20533,8632],"values":[1000]})"));
    auto* page = dynamic_cast<vmAnalogIn*>(uapp.GetBvmCurrent());
    ASSERT_NE(page, nullptr);
    TqlVariant press(1L);
    ASSERT_EQ(page->SetAttribute(vmAnalogIn::kSetMaxButton, ATTR_cvxValue, press), 1);
    const std::string command = sim.Command(R"({"cmd":"regdev_get","path":[20533,8634]})");
    EXPECT_NE(command.find("00000001"), std::string::npos) << command;
    TqlVariant max;
    const RegistryIdType maxVoltage[5] = {vmAnalogIn::kObject, vmAnalogIn::kMaxVoltageValue, 0, 0, 0};
    ASSERT_TRUE(SUCCEEDED(ir->GetAttribute(maxVoltage, ATTR_cvxValue, max)));
    EXPECT_EQ(static_cast<long>(max), 1000) << "the drive's maximum, read back";
    EXPECT_TRUE(boxes.Shown().empty());
    auto* shown = qobject_cast<QLineEdit*>(plat::FindControl(pv.view.GetWindow(), 40029));
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(Until([&] { return shown->text() == "1000"; })) << shown->text().toStdString();
    // A drive that refuses the minimum's command: the page says so.
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"regdev_error","path":[20533,8635],"code":28928,"count":-1})"));
    EXPECT_EQ(page->SetVoltageOnDevice(false), 0);
    ASSERT_EQ(boxes.Shown().size(), 1u);
    EXPECT_EQ(boxes.Shown()[0].text, "Set Min Voltage failed: the drive did not take the command.");
    Shot("io_analog_input_online");

    // Selector and limit switches: their counts are locked while online.
    auto* selector = FindIn<UApp3Selector>(uapp.GetUappRoot());
    ASSERT_NE(selector, nullptr);
    ASSERT_TRUE(ShowFromTree(selector));
    EXPECT_FALSE(Enabled(vmSelector::kLines));
    auto* pls = FindIn<UApp3Pls>(uapp.GetUappRoot());
    ASSERT_NE(pls, nullptr);
    ASSERT_TRUE(ShowFromTree(pls));
    EXPECT_TRUE(Until([&] { return !Enabled(vmPls::kCount); }));

    // The digital pages poll their points through the wiring's online object.
    auto* inputs = FindIn<UApp3Input>(uapp.GetUappRoot());
    ASSERT_NE(inputs, nullptr);
    ASSERT_TRUE(ShowFromTree(inputs));
    ASSERT_NE(uapp.GetWiring(), nullptr);
    EXPECT_EQ(uapp.GetWiring()->GetAssignmentsCalcObject()->GetOnlineStatus(), 1);
    Shot("io_inputs_online");

    // Offline again the counts unlock.
    uapp.ChangeOnlineStatus(0);
    ASSERT_TRUE(ShowFromTree(selector));
    EXPECT_TRUE(Until([&] { return Enabled(vmSelector::kLines) == TRUE; }));
}

}  // namespace
