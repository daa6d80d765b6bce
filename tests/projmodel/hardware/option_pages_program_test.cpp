// The option module's own pages in the program, as a user works them:
// File > New makes an option-module project; Path Change and Reconnect take
// it online to the simulated drive; each page is reached from the project
// tree and edited online: the menu Modbus map, the analog inputs (the drive
// takes its input as the maximum), the analog outputs, the absolute
// position, the PID loop, the drive menu watch (Read all through the
// drive's parameter channel) and the drive-initialise program.
#include "caldx/AServerApp.h"
#include "corelib/IRegistry.h"
#include "platform/gui/msgbox.h"
#include "platform/profile.h"
#include "platform/serialport.h"
#include "projmodel/CUApp.h"
#include "projmodel/hardware/UApp3RkInitialize.h"
#include "projmodel/hardware/UApp3Xol4MenuSetup.h"
#include "projmodel/hardware/Xol4AbsolutePosition.h"
#include "projmodel/hardware/Xol4AnalogIn.h"
#include "projmodel/hardware/Xol4AnalogOut.h"
#include "projmodel/hardware/Xol4PID.h"
#include "projmodel/hardware/vmRkMenuParameter.h"
#include "registry/CoRegistry.h"
#include "tests/appframe/AppframeTest.h"
#include "tests/caldx/NewDialog.h"
#include "tests/platform/qt_app.h"
#include "tests/sim/SimDevice.h"
#include "tests/projmodel/hardware/RkProgramFixture.h"
#include "tests/sim/SimValues.h"
#include "trace/Utils.h"
#include "viewkit/CoSvcTreeCtrl.h"
#include "zentar/ZentarBaseDoc.h"
#include "zentar/ZentarView.h"
#include "zentar/family/CmpFamilyDoc.h"

#include <QDir>

#include <gtest/gtest.h>

#include <fstream>
#include <unistd.h>

namespace option_pages_program {

using hardwaretest::kRkTemplate;

template <class Node>
Node* FindNodeOf(TqlNode<>* node) {
    for (; node; node = node->GetNext()) {
        if (auto* found = dynamic_cast<Node*>(node)) return found;
        if (TqlNode<>* child = node->GetChild())
            if (Node* found = FindNodeOf<Node>(child->FindHead())) return found;
    }
    return nullptr;
}

class OptionPagesProgram : public hardwaretest::RkProgram {};

TEST_F(OptionPagesProgram, ANewRkProjectEditsTheModulesPagesOnline) {
    AServerApp::Environment env;
    env.instanceName = "CaldxOptionPages-" + std::to_string(getpid());
    AServerApp app(env);
    ASSERT_TRUE(app.InitInstance({}));
    app.Frame()->resize(1100, 760);
    QdMultiDocTemplate* rk = FindTemplate(app, kRkTemplate);
    ASSERT_NE(rk, nullptr);
    auto* doc = dynamic_cast<CmpFamilyDoc*>(NewProjectThroughMenu(app, rk, QStringLiteral("Ostrel Rk Setup")));
    ASSERT_NE(doc, nullptr);
    CUApp* uapp = doc->GetUApp();
    ASSERT_NE(uapp, nullptr);
    CoRegistry& reg = doc->GetCoRegistry();
    auto* view = dynamic_cast<ZentarView*>(doc->GetFirstView());
    ASSERT_NE(view, nullptr);

    // The drive holds the project's module; Path Change and Reconnect.
    ASSERT_NO_FATAL_FAILURE(TakeOnline(app, *doc));
    boxes.clear();
    UAppNodeBase* root = uapp->GetUappRoot();

    // The menu Modbus map.
    auto* map = FindNodeOf<UApp3Xol4MenuSetup>(root);
    ASSERT_TRUE(Click(view, uapp, map)) << "the menu map is in the Network branch";
    Shot(app.Frame(), "option_program_menu_map");

    // The analog inputs: channel 1 on, and the drive takes its present
    // input as the maximum, which the project keeps.
    auto* input = FindNodeOf<UAppXol4AnalogIn>(root);
    ASSERT_TRUE(Click(view, uapp, input));
    auto* inputPage = dynamic_cast<vmXol4AnalogIn*>(input->GetViewManager());
    ASSERT_NE(inputPage, nullptr);
    // The channels as the drive's project has them (a new project's
    // description gives none).
    for (short n : {1, 2}) {
        RegistryIdType collection[5] = {vmXol4AnalogIn::kObject, 0, 0, 0, 0};
        RegistryIdType templ[5] = {vmXol4AnalogIn::kObject, vmXol4AnalogIn::kInstance, 8193, 0, 0}, at[5] = {};
        if (reg.GetRegistryInterface()->ConvertInstance(templ, at, static_cast<unsigned short>(n)) != S_OK) {
            ASSERT_TRUE(SUCCEEDED(reg.GetRegistryInterface()->CreateSpecificInstance(collection, vmXol4AnalogIn::kInstance, n)));
        }
    }
    TqlVariant on(1L);
    EXPECT_EQ(inputPage->SetAttribute(vmXol4AnalogIn::kEnable[0], ATTR_cvxValue, on), 1);
    RegistryIdType setMax[5] = {}, maxInput[5] = {};
    const RegistryIdType templSet[5] = {vmXol4AnalogIn::kObject, vmXol4AnalogIn::kInstance, vmXol4AnalogIn::kSetMax, 0, 0};
    const RegistryIdType templMax[5] = {vmXol4AnalogIn::kObject, vmXol4AnalogIn::kInstance, vmXol4AnalogIn::kMaxInputValue, 0, 0};
    if (reg.GetRegistryInterface()->ConvertInstance(templSet, setMax, 1) == S_OK &&
        reg.GetRegistryInterface()->ConvertInstance(templMax, maxInput, 1) == S_OK) {
        auto size = [&](RegistryIdType* at) {
            TqlVariant v;
            reg.GetRegistryInterface()->GetAttribute(at, ATTR_cvxValue, v);
            return static_cast<size_t>(v.GetSize());
        };
        SetSimValueAt(sim, {setMax[0], setMax[1], setMax[2]}, size(setMax), 0);
        SetSimValueAt(sim, {maxInput[0], maxInput[1], maxInput[2]}, size(maxInput), 917);
        EXPECT_EQ(inputPage->SetLimitOnDevice(1, true), 1) << AllBoxes();
        TqlVariant kept;
        ASSERT_EQ(reg.GetAttribute(maxInput, ATTR_cvxValue, kept), S_OK);
        EXPECT_EQ(kept.GetText(), "917");
    } else {
        ADD_FAILURE() << "a new project has analog input channel 1";
    }
    Shot(app.Frame(), "option_program_analog_inputs");

    // The analog outputs, the absolute position and the PID loop.
    ASSERT_TRUE(Click(view, uapp, FindNodeOf<UAppXol4AnalogOut>(root)));
    Shot(app.Frame(), "option_program_analog_outputs");
    ASSERT_TRUE(Click(view, uapp, FindNodeOf<UAppXol4AbsolutePosition>(root)));
    Shot(app.Frame(), "option_program_absolute_position");
    auto* pid = FindNodeOf<UApp3Xol4PID>(root);
    ASSERT_TRUE(Click(view, uapp, pid)) << "the PID loop is in Devices / Vars";
    auto* pidPage = dynamic_cast<vmXol4PID*>(pid->GetViewManager());
    ASSERT_NE(pidPage, nullptr);
    EXPECT_EQ(pidPage->SetAttribute(vmXol4PID::kUsed, ATTR_cvxValue, on), 1);
    TqlVariant used;
    ASSERT_EQ(reg.GetAttribute("PID.PIDUsed", ATTR_cvxValue, used), S_OK);
    EXPECT_NE(static_cast<long>(used), 0);
    Shot(app.Frame(), "option_program_pid");

    // The advanced views: the drive menu watch reads menu 3 from the drive.
    uapp->ShowAdvanceTab(1);
    auto* watchNode = uapp->GetUappRoot()->FindNode(UAppNodeBase::idRkMenuParameters);
    ASSERT_TRUE(Click(view, uapp, watchNode));
    auto* watch = dynamic_cast<vmRkMenuParameter*>(watchNode->GetViewManager());
    ASSERT_NE(watch, nullptr);
    ASSERT_NE(watch->GetMenuList(3), nullptr);
    unsigned m = 0, p = 0;
    ASSERT_TRUE(vmRkMenuParameter::ParseMenuParameter(watch->GetMenuList(3)->ElementAt(0).GetValue(), m, p));
    ASSERT_TRUE(sim.Cmd(R"({"cmd":"set_param","menu":3,"param":)" + std::to_string(p) + R"(,"value":1234})"));
    for (const char* item : {"RkMenu.MenuID", "RkMenu.ParamID"}) SetSimValue(sim, reg, item, 0);
    watch->SelectMenu(3);
    watch->ReadAll();
    const std::string memory = watch->GetMenuList(3)->ElementAt(vmRkMenuParameter::kMemory).GetValue();
    // The simulated drive gives its parameters two decimal places.
    EXPECT_EQ(memory, "12.34") << AllBoxes();
    Shot(app.Frame(), "option_program_menu_watch");
    auto* init = uapp->GetUappRoot()->FindNode(UAppNodeBase::idRkInitialize);
    ASSERT_TRUE(Click(view, uapp, init)) << "the drive-initialise program shows with the advanced views";
    Shot(app.Frame(), "option_program_drive_initialise");

    doc->DisconnectFromDevice(FALSE);
    app.CloseAllDocuments(TRUE);
    app.ExitInstance();
    delete app.Frame();
}

}  // namespace option_pages_program
